// Section plans, the pairing of book positions on sheet sides, and creep per side.
#include "imposition/booklet/booklet_plan.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace booklet;

namespace {

// Builds the fields in the order section size, minimum, sections before last, custom list, then
// the two flags for blank pages. Values stay strings, just as typed, because parsing them is part
// of what is tested.
SectionFields fields(const std::string& sec, const std::string& min, const std::string& odd,
                     const std::string& custom = "", bool before_last = false, bool add_blanks = false) {
  SectionFields f;
  f.sec_pages = sec;
  f.min_pages = min;
  f.odd_sec_no = odd;
  f.custom_sec = custom;
  f.before_last = before_last;
  f.add_blanks = add_blanks;
  return f;
}

// Writes sides as "8,1; 2,7" so that a whole pairing fits in one readable string. A 0 is a blank
// page.
std::string text(const std::vector<Side>& sides) {
  std::ostringstream s;
  for (std::size_t i = 0; i < sides.size(); ++i) s << (i ? "; " : "") << sides[i].first << "," << sides[i].second;
  return s.str();
}

// Chains the three steps: plan the sections, place the pages at book positions, then pair
// positions into sides. A plan error is reported here but doesn't stop the test.
std::string sides_of(long long pages, const SectionFields& f, Layout layout) {
  SectionPlan plan = plan_sections(f, pages, "book.pdf");
  EXPECT_EQ(plan.error, "");
  return text(pair_sides(plan.sizes, book_positions(static_cast<int>(pages), plan), layout).sides);
}

TEST(SectionPlan, WorkedPlans) {
  // Take 37 pages in 16s with minimum 4 and 1 section before last. Two full sections hold 32, the
  // other 5 pages need two sections of 4, and 3 blanks fill them up. The short ones go before the
  // last full section: 16, 4, 4, 16. With 0 before last they come at the end, and the details keep
  // the empty item as "0x16". In the single-section rows either flag spares the question, but the
  // 37-page row asks even with both set. A custom list is returned exactly as typed.
  struct Case {
    long long pages;
    SectionFields f;
    int blanks;
    bool ask;
    std::vector<int> sizes;
    std::string details;
  };
  const std::vector<Case> cases = {
      {12, fields("", "", "1"), 0, false, {12}, ""},
      {13, fields("", "", "1"), 3, true, {16}, ""},
      {13, fields("", "", "1", "", true, false), 3, false, {16}, ""},
      {15, fields("", "", "1", "", false, true), 1, false, {16}, ""},
      {64, fields("16", "4", "1"), 0, false, {16, 16, 16, 16}, "4x16"},
      {37, fields("16", "4", "1"), 3, true, {16, 4, 4, 16}, "1x16,2x4,1x16"},
      {37, fields("16", "4", "1", "", true, true), 3, true, {16, 4, 4, 16}, "1x16,2x4,1x16"},
      {40, fields("16", "8", "1"), 0, false, {16, 8, 16}, "1x16,1x8,1x16"},
      {40, fields("16", "8", "0"), 0, false, {16, 16, 8}, "2x16,1x8,0x16"},
      // An empty odd-section field reads 0: the short sections come last.
      {40, fields("16", "8", ""), 0, false, {16, 16, 8}, "2x16,1x8,0x16"},
      {10, fields("16", "4", "0"), 2, true, {4, 4, 4}, "0x16,3x4,0x16"},
      {30, fields("16", "12", "1"), 10, true, {16, 16}, "1x16,1x16"},
      {10, fields("4", "8", "1"), 6, true, {4, 4, 4, 4}, "4x4"},
      {152, fields("", "4", "1", "8x16,1x8,1x16"), 0, false, {16, 16, 16, 16, 16, 16, 16, 16, 8, 16}, "8x16,1x8,1x16"},
      {24, fields("16", "4", "1", "1X16, 2x4,"), 0, false, {16, 4, 4}, "1X16, 2x4,"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.pages) + " pages, " + c.f.sec_pages + "/" + c.f.min_pages + "/" + c.f.odd_sec_no +
                 " " + c.f.custom_sec);
    SectionPlan p = plan_sections(c.f, c.pages, "book.pdf");
    EXPECT_EQ(p.error, "");
    EXPECT_EQ(p.blanks, c.blanks);
    EXPECT_EQ(p.ask, c.ask);
    EXPECT_EQ(p.sizes, c.sizes);
    EXPECT_EQ(p.details, c.details);
  }
  // One page has its own wording, without a number.
  EXPECT_EQ(blank_question(1), "Add a blank page at the end and proceed ?");
  EXPECT_EQ(blank_question(3), "Add 3 blank pages at the end and proceed ?");
}

TEST(SectionPlan, RefusesFieldsThatPlanNoBook) {
  const std::string sec = "Pages per section should be in multiples of 4.";
  const std::string min = "Minimum pages per section should be in multiples of 4.";
  const std::string custom_size = "Pages/Section should be in multiples of 4.";
  const std::string custom_form =
      "Custom Sections should be items such as 8x16: a whole number of sections, x, and the pages of each.";
  const std::string odd = "Sections before last should be a whole number of 0 or more.";
  // "4.9" has to be refused rather than cut down to 4. The minimum is checked even when the
  // section size is empty, and may not be left out once a size is given. In custom lists a bad
  // page count and a bad form have separate messages: "2x-8" has the right form but a wrong size,
  // while "0x16" fails on the number of sections.
  struct Case {
    long long pages;
    SectionFields f;
    std::string message;
  };
  const std::vector<Case> cases = {
      {32, fields("18", "4", "1"), sec},
      {32, fields("4.9", "4", "1"), sec},
      {32, fields("-4", "4", "1"), sec},
      {32, fields("0", "4", "1"), sec},
      {32, fields(" ", "4", "1"), sec},
      {32, fields("16", "6", "1"), min},
      {32, fields("16", "", "1"), min},
      {32, fields("", "6", "1"), min},
      {32, fields("16", "4", "1.5"), odd},
      {32, fields("16", "4", "-1"), odd},
      {32, fields("", "4", "1", "8x16,2x10"), custom_size},
      {32, fields("", "4", "1", "2x-8"), custom_size},
      {32, fields("", "4", "1", "16"), custom_form},
      {32, fields("", "4", "1", "0x16"), custom_form},
      {32, fields("", "4", "1", "1.5x16"), custom_form},
      {32, fields("", "4", "1", ","), custom_form},
      // Custom lists add no blanks: their sizes must hold the file's pages exactly.
      {34, fields("", "4", "1", "2x16"), "Custom Sections hold 32 pages, but book.pdf has 34 pages."},
      {32, fields("", "4", "1", "1x16"), "Custom Sections hold 16 pages, but book.pdf has 32 pages."},
      // Short sections may not stand before more full sections than the book has.
      {12, fields("16", "4", "1"), "The odd sections cannot go 1 sections before last: book.pdf has 0 full sections."},
      {37, fields("16", "4", "3"), "The odd sections cannot go 3 sections before last: book.pdf has 2 full sections."},
      {10, fields("16", "400000000", "0"),
       "Too many pages: this run would create 200000000 pages; a run may create at most 100000."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.f.sec_pages + "/" + c.f.min_pages + "/" + c.f.odd_sec_no + " " + c.f.custom_sec);
    EXPECT_EQ(plan_sections(c.f, c.pages, "book.pdf").error, c.message);
  }
  // A full book with odd set high plans no short section, so it stands.
  EXPECT_EQ(plan_sections(fields("16", "4", "5"), 64, "book.pdf").error, "");
}

TEST(Pairing, SideBySideAndStackedOrders) {
  struct Case {
    long long pages;
    SectionFields f;
    Layout layout;
    std::string sides;
  };
  // The two settings differ in where blanks go. For 6 pages on 8 positions, this one puts them at
  // the end: 1 to 6, then two blanks.
  const SectionFields whole = fields("", "", "1", "", false, true);
  // Here the blanks stand before the last page: 1 to 5, two blanks, then 6, so page 6 stays on the
  // outside beside page 1.
  const SectionFields before = fields("", "", "1", "", true, false);
  const std::vector<Case> cases = {
      {8, whole, Layout::SideBySide, "8,1; 2,7; 6,3; 4,5"},
      {16, fields("", "4", "1", "2x8"), Layout::SideBySide, "8,1; 2,7; 6,3; 4,5; 16,9; 10,15; 14,11; 12,13"},
      {16, fields("", "", "1"), Layout::SideBySide, "16,1; 2,15; 14,3; 4,13; 12,5; 6,11; 10,7; 8,9"},
      {6, whole, Layout::SideBySide, "0,1; 2,0; 6,3; 4,5"},
      {6, before, Layout::SideBySide, "6,1; 2,0; 0,3; 4,5"},
      {2, before, Layout::SideBySide, "2,1; 0,0"},
      {8, whole, Layout::Stacked, "1,8; 7,2; 3,6; 5,4"},
      {16, fields("", "4", "1", "2x8"), Layout::Stacked, "1,8; 7,2; 3,6; 5,4; 9,16; 15,10; 11,14; 13,12"},
      {37, whole, Layout::Stacked,
       "1,0; 0,2; 3,0; 37,4; 5,36; 35,6; 7,34; 33,8; 9,32; 31,10; 11,30; 29,12; 13,28; 27,14; 15,26; "
       "25,16; 17,24; 23,18; 19,22; 21,20"},
      {37, fields("16", "4", "1"), Layout::Stacked,
       "1,16; 15,2; 3,14; 13,4; 5,12; 11,6; 7,10; 9,8; 17,20; 19,18; 21,24; 23,22; "
       "25,0; 0,26; 27,0; 37,28; 29,36; 35,30; 31,34; 33,32"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.pages) + (c.layout == Layout::Stacked ? " stacked" : " side by side"));
    // In a section of n positions the two on a side add up to n + 1, and the order flips from side
    // to side. For n = 8 side by side that gives 8,1 then 2,7 then 6,3 then 4,5. Stacked sheets
    // have the same pairs with each one turned round. A second section of 8 adds 8 to both
    // numbers, so it starts with 16,9.
    EXPECT_EQ(sides_of(c.pages, c.f, c.layout), c.sides);
  }
  // 37 pages fill 40 positions. With the three blanks at 37 to 39, page 37 takes position 40 and
  // lands beside page 1; the start of the string is enough to show it.
  EXPECT_EQ(sides_of(37, before, Layout::Stacked).substr(0, 26), "1,37; 0,2; 3,0; 0,4; 5,36;");
}

TEST(Pairing, SectionStartsAndCreepRestartPerSection) {
  // 10 pages in sections of 4 with minimum 8: the last section holds blanks only and carries on
  // with the creep of the section before it.
  SectionPlan plan = plan_sections(fields("4", "8", "1"), 10, "b.pdf");
  // 10 pages and 6 blanks fill four sections of 4, two sides each. Positions 13 to 16 are all
  // blank.
  Pairing p = pair_sides(plan.sizes, book_positions(10, plan), Layout::SideBySide);
  EXPECT_EQ(text(p.sides), "4,1; 2,3; 8,5; 6,7; 0,9; 10,0; 0,0; 0,0");
  EXPECT_EQ(p.section_starts, (std::vector<int>{1, 5, 9, 13}));
  // Side 6 opens the fourth section but isn't marked as a start, since no page of the book is in
  // it.
  EXPECT_EQ(p.starts, (std::vector<bool>{true, false, true, false, true, false, false, false}));
  // Both sides of a sheet share one creep, and it returns to 0 at each marked start. Without a
  // mark at side 6 the count runs on from side 4, so the last sheet gets one step of 0.28.
  EXPECT_EQ(side_creep(p, 0.28), (std::vector<double>{0, 0, 0, 0, 0, 0, 0.28, 0.28}));

  SectionPlan two = plan_sections(fields("", "4", "1", "1x16,1x8"), 24, "b.pdf");
  Pairing q = pair_sides(two.sizes, book_positions(24, two), Layout::Stacked);
  const std::vector<double> c = side_creep(q, 1.5);
  // The section of 16 has four sheets with 0, 1.5, 3 and 4.5, each listed for front and back. The
  // section of 8 then begins at 0 again.
  EXPECT_EQ(c, (std::vector<double>{0, 0, 1.5, 1.5, 3, 3, 4.5, 4.5, 0, 0, 1.5, 1.5}));
  EXPECT_EQ(side_creep(q, 0), std::vector<double>(12, 0.0));
  // A sheet carries four pages, so the largest section of 16 takes 4 sheets.
  EXPECT_EQ(largest_section_sheets(two.sizes), 4);
}

}  // namespace
