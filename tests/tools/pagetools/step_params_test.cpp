// Reading and writing the parameter line of a script step.
#include "common/step_params.h"

#include <gtest/gtest.h>

#include "common/common.h"

namespace {

using step_params::Item;

// Pins the text form of a step's parameter line in both directions. One side cuts a line into key
// and value items, fills in script variables and turns the values into flags or popup rows; the
// other side builds such a line with Writer. Placeholders are looked up in global name and value
// lists, which a test must fill before reading and empty afterwards. This helper reduces items to
// plain pairs so that a whole line compares in one expectation.
std::vector<std::pair<std::string, std::string>> pairs(const std::vector<Item>& items) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const Item& i : items) out.emplace_back(i.key, i.value);
  return out;
}

struct SplitCase {
  std::string line;
  std::vector<std::pair<std::string, std::string>> items;
};

TEST(StepParams, SplitsAtBarsAndTakesTheValueBetweenTheFirstTwoTildes) {
  const std::vector<SplitCase> cases = {
      {"rot~2|ex_pages~1,3", {{"rot", "2"}, {"ex_pages", "1,3"}}},
      {"vpage", {{"vpage", ""}}},                                          // bare key: empty value
      {"times~3~extra", {{"times", "3"}}},                                 // text after a second "~" dropped
      {"a~1||b~2|", {{"a", "1"}, {"", ""}, {"b", "2"}, {"", ""}}},         // empty items kept
      {"pg_no~1|5|times~2", {{"pg_no", "1"}, {"5", ""}, {"times", "2"}}},  // a typed "|" splits
      {"", {{"", ""}}},
  };
  for (const auto& c : cases) EXPECT_EQ(pairs(step_params::split(c.line)), c.items) << c.line;
}

TEST(StepParams, ReadExpandsPlaceholdersBeforeFlagListsAreCut) {
  // The names match whatever their case: {N} finds "n" and {sides} finds "Sides". The two lists
  // run in parallel, so a value belongs to the name at the same index.
  common::script_var_names = {"n", "Sides"};
  common::script_var_values = {"4", "1,0,0,0,0,0"};
  auto items = step_params::read("page_nos~{N}|sides~{sides}|times~{missing}x");
  // Cleared before the first ASSERT, which leaves the test on failure and would otherwise hand
  // these globals to later tests.
  common::script_var_names.clear();
  common::script_var_values.clear();

  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].value, "4");
  // Six flags can only come out if the variable's commas were put in first; the bare text
  // "{sides}" has none to cut at.
  EXPECT_EQ(step_params::flags(items[1].value, 6), (std::vector<bool>{true, false, false, false, false, false}));
  // An unknown name expands to nothing and the text around it stays.
  EXPECT_EQ(items[2].value, "x");
  EXPECT_TRUE(items[0].is("PAGE_NOS"));
  // Case is ignored but the key must match whole, so a shorter key does not find a longer one.
  EXPECT_FALSE(items[0].is("page_no"));
}

TEST(StepParams, FlagListsFitTheGroup) {
  EXPECT_EQ(step_params::flags("0,1", 2), (std::vector<bool>{false, true}));
  EXPECT_EQ(step_params::flags("1", 6), (std::vector<bool>{true}));               // the rest keep their state
  EXPECT_EQ(step_params::flags("0,1,1,1", 2), (std::vector<bool>{false, true}));  // surplus ignored
  // The word "true" and an empty entry both count as off, yet each still takes up its position, so
  // "01" lands third.
  EXPECT_EQ(step_params::flags("true,,01", 3), (std::vector<bool>{false, false, true}));
  EXPECT_TRUE(step_params::flag("1"));
  EXPECT_FALSE(step_params::flag("true"));
  EXPECT_FALSE(step_params::flag(""));
}

TEST(StepParams, PopupRowsOutsideThePopupAreIgnored) {
  struct Case {
    std::string value;
    std::optional<int> row;
  };
  // The popup has three rows, 0 to 2. A fraction is cut off (1.9 gives 1) and text that is no
  // number gives row 0, while a number outside the rows gives no row at all.
  const std::vector<Case> cases = {
      {"2", 2}, {"1.9", 1}, {"abc", 0}, {"", 0}, {"3", std::nullopt}, {"-1", std::nullopt}, {"99", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(step_params::popup_index(c.value, 3), c.row) << c.value;
}

TEST(StepParams, WriterJoinsItemsWithoutATrailingBar) {
  const std::string line = step_params::Writer()
                               .flags("rotate_flip", {true, false})
                               .flags("hor_ver", {true, false})
                               .index("rot", 0)
                               .flags("sides", {false, false, true, false, false, false})
                               .text("ex_pages", "All")
                               .line();
  // Items stand in the order of the calls. A bar at the end would matter, because split turns it
  // into one more empty item.
  EXPECT_EQ(line, "rotate_flip~1,0|hor_ver~1,0|rot~0|sides~0,0,1,0,0,0|ex_pages~All");
  EXPECT_EQ(step_params::Writer().text("a", "").flag("b", false).line(), "a~|b~0");
}

}  // namespace
