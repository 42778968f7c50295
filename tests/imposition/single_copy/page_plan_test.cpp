// The page plan: repeat modes, duplex pairing with mirrored backs, cut-and-stack order.
#include "imposition/single_copy/single_copy_plan.h"

#include <gtest/gtest.h>

using namespace singlecopy;

namespace {

// A row of the worked-example table. The six values after the name go into PlanInput in this same
// order, so a field moved here or there needs the rows changed too. In sides, each string is one
// side of a sheet, its numbers are the cells row by row, and 0 is a blank cell.
struct PlanCase {
  const char* name;
  int pages, columns, rows;
  bool duplex, cut_stack;
  Repeat repeat;
  std::vector<std::string> sides;  // side_text of each side, in output order
};

// The status is checked with EXPECT because gtest's ASSERT macros need a void function; after a
// wrong status the texts are still returned and compared.
std::vector<std::string> plan_texts(const PlanInput& in) {
  std::vector<Side> sides;
  EXPECT_EQ(page_plan(in, sides), PlanStatus::Ok);
  std::vector<std::string> out;
  for (const Side& s : sides) out.push_back(side_text(s));
  return out;
}

// With duplex, sides come in pairs, and a back has the numbers of each row reversed so that it
// lies behind its front. In "off duplex" the front takes 1 3 5 0; the pages behind them are 2 4 6
// 0, written 4 2 0 6.
TEST(PagePlan, WorkedExamples) {
  // Cut and stack steps from cell to cell by the pages in one pile: 20 pages in 4 cells make piles
  // of 5, hence 1 6 11 16. Column wise deals pages over the columns, repeats that row downwards,
  // and goes on until pages and columns come out even: 4 pages on 3 columns need 12 places, so 4
  // sides.
  const std::vector<PlanCase> cases = {
      // 2 x 2 grid, 6 pages.
      {"off", 6, 2, 2, false, false, Repeat::Off, {"1 2 3 4", "5 6 0 0"}},
      {"off duplex", 6, 2, 2, true, false, Repeat::Off, {"1 3 5 0", "4 2 0 6"}},
      {"on", 6, 2, 2, false, false, Repeat::On, {"1 2 3 4", "5 6 1 2"}},
      {"on duplex", 6, 2, 2, true, false, Repeat::On, {"1 3 5 1", "4 2 2 6"}},
      {"page wise duplex", 6, 2, 2, true, false, Repeat::PageWise, {"1 3 5 5", "4 2 6 6"}},
      {"column wise", 6, 2, 2, false, false, Repeat::ColumnWise, {"1 2 1 2", "3 4 3 4", "5 6 5 6"}},
      {"column wise duplex",
       6,
       2,
       2,
       true,
       false,
       Repeat::ColumnWise,
       {"1 3 1 3", "4 2 4 2", "5 1 5 1", "2 6 2 6", "3 5 3 5", "6 4 6 4"}},
      {"row wise", 6, 2, 2, false, false, Repeat::RowWise, {"1 1 2 2", "3 3 4 4", "5 5 6 6"}},
      {"row wise duplex",
       6,
       2,
       2,
       true,
       false,
       Repeat::RowWise,
       {"1 1 3 3", "2 2 4 4", "5 5 1 1", "6 6 2 2", "3 3 5 5", "4 4 6 6"}},
      // Cut and stack.
      {"stack duplex", 16, 2, 2, true, true, Repeat::Off, {"1 5 9 13", "6 2 14 10", "3 7 11 15", "8 4 16 12"}},
      {"stack", 20, 2, 2, false, true, Repeat::Off, {"1 6 11 16", "2 7 12 17", "3 8 13 18", "4 9 14 19", "5 10 15 20"}},
      // Further cases.
      {"off five pages", 5, 2, 2, false, false, Repeat::Off, {"1 2 3 4", "5 0 0 0"}},
      {"on one page", 1, 2, 2, false, false, Repeat::On, {"1 1 1 1"}},
      {"page wise 3x2", 4, 3, 2, false, false, Repeat::PageWise, {"1 2 3 4 4 4"}},
      {"page wise pair", 2, 2, 2, true, false, Repeat::PageWise, {"1 1 1 1", "2 2 2 2"}},
      {"page wise whole sheets", 8, 2, 2, false, false, Repeat::PageWise, {"1 2 3 4", "5 6 7 8"}},
      {"column wise 3x1", 4, 3, 1, false, false, Repeat::ColumnWise, {"1 2 3", "4 1 2", "3 4 1", "2 3 4"}},
      {"column wise ignores stack", 6, 2, 2, false, true, Repeat::ColumnWise, {"1 2 1 2", "3 4 3 4", "5 6 5 6"}},
      // Blank fills where the document has no page: a last odd page gets a blank back.
      {"page wise odd duplex", 3, 2, 2, true, false, Repeat::PageWise, {"1 1 3 3", "2 2 0 0"}},
      {"column wise one page duplex", 1, 2, 1, true, false, Repeat::ColumnWise, {"1 1", "0 0"}},
      {"row wise 3 pages duplex", 3, 1, 1, true, false, Repeat::RowWise, {"1", "2", "3", "0"}},
      {"column wise odd duplex pads", 5, 1, 1, true, false, Repeat::ColumnWise, {"1", "2", "3", "4", "5", "0"}},
      // Odd pages whose least common multiple covers them cycle as the slot numbers give.
      {"column wise odd duplex cycles", 5, 3, 1, true, false, Repeat::ColumnWise, {"1 3 5", "1 4 2", "2 4 1", "2 5 3"}},
  };
  for (const PlanCase& c : cases) {
    SCOPED_TRACE(c.name);
    PlanInput in{c.pages, c.columns, c.rows, c.duplex, c.cut_stack, c.repeat};
    const auto got = plan_texts(in);
    EXPECT_EQ(got, c.sides);
    EXPECT_EQ(side_count(in), static_cast<std::int64_t>(c.sides.size()));
  }
}

// Blanks needed: 6 pages on sides of 4 cells take 8 cells, so 2 are missing. Column wise reuses
// pages instead and leaves none.
TEST(PagePlan, MissingSlotsDecideTheQuestionAndTheRefusal) {
  EXPECT_EQ(missing_slots({6, 2, 2, false, false, Repeat::Off}), 2);
  EXPECT_EQ(missing_slots({6, 2, 2, true, false, Repeat::Off}), 2);
  EXPECT_EQ(missing_slots({5, 2, 2, false, false, Repeat::Off}), 3);
  EXPECT_EQ(missing_slots({8, 2, 2, false, false, Repeat::Off}), 0);
  EXPECT_EQ(missing_slots({6, 2, 2, false, false, Repeat::ColumnWise}), 0);

  // Starts with a side in it, so the emptiness check below shows that a refused plan clears what
  // the caller passed in.
  std::vector<Side> sides{{1}};
  // Page wise needs the pages to fit one sheet or to fill whole sheets; 6 pages on 4 cells do
  // neither.
  EXPECT_EQ(page_plan({6, 2, 2, false, false, Repeat::PageWise}, sides), PlanStatus::InvalidRepeat);
  EXPECT_TRUE(sides.empty());
  EXPECT_EQ(side_count({6, 2, 2, false, false, Repeat::PageWise}), 0);
  // More pages than one sheet holds is fine when they fill whole sheets.
  EXPECT_EQ(page_plan({12, 2, 2, false, false, Repeat::PageWise}, sides), PlanStatus::Ok);
  EXPECT_EQ(sides.size(), 3u);
}

TEST(PagePlan, ModeNamesIgnoreCase) {
  EXPECT_EQ(repeat_of("repeat on"), Repeat::On);
  EXPECT_EQ(repeat_of("PAGE WISE"), Repeat::PageWise);
  EXPECT_EQ(repeat_of("Column Wise"), Repeat::ColumnWise);
  EXPECT_EQ(repeat_of("Row Wise"), Repeat::RowWise);
  EXPECT_EQ(repeat_of("Repeat Off"), Repeat::Off);
}

}  // namespace
