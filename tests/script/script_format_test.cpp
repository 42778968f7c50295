// Script files as the window lists them, variable values, batches and captions, and the
// line-break mappings.
#include <gtest/gtest.h>

#include "common/common.h"
#include "script/line_breaks.h"
#include "script/script_format.h"
#include "support/temp_dir.h"

using namespace script_format;

// Pins the text rules of scripts with fixed inputs and expected results, without opening a window.
// A variable's value goes through expand_value before it is stored, and expand_variables then puts
// the stored text into a parameter line. Listings go the long way, from a file in a temporary
// folder through ScriptReader to read_listing, while render covers the way back to text. The batch
// and caption tables take the number of files as typed text, so malformed numbers are cases too.
TEST(RepeatValue, Table) {
  // The item runs to the first comma and the count to the first ")". So "repeat(repeat(a,2),2)"
  // repeats "repeat(a" twice and drops the rest. A count is cut to its whole part, 2.7 to 2; one
  // that is missing, negative or not a number gives an empty value. A leading space makes the
  // value plain text.
  const std::pair<std::string, std::string> cases[] = {
      {"repeat(A4,3)", "A4,A4,A4"}, {"Repeat(x,2)", "x,x"},
      {"REPEAT(x,2)", "x,x"},       {"repeat(x,0)", ""},
      {"repeat(x,abc)", ""},        {"repeat(x)", ""},
      {"repeat(x,2.7)", "x,x"},     {"repeat(a,b,3)", ""},
      {"repeat(a,2,9)", "a,a"},     {"repeat(a,3)zz", "a,a,a"},
      {"repeat(,3)", ",,"},         {"repeat(repeat(a,2),2)", "repeat(a,repeat(a"},
      {"repeat( a ,2)", " a , a "}, {" repeat(a,2)", " repeat(a,2)"},
      {"plain text", "plain text"}, {"", ""},
      {"repeat(x,-3)", ""},         {"repeat(x,3", "x,x,x"},  // no ")": the form runs to the end
  };
  for (const auto& [value, stored] : cases) EXPECT_EQ(expand_value(value), stored) << value;
}

TEST(RepeatValue, CountsAreCappedSoARunCannotExhaustMemory) {
  const std::string v = expand_value("repeat(ab,1000000000000)");
  // The item holds no comma, so n copies show n - 1 of them.
  EXPECT_EQ(std::count(v.begin(), v.end(), ','), max_repeat - 1);
  // Twenty nines do not fit in 64 bits: such a count must end at the cap too, not wrap round or
  // read as zero.
  EXPECT_EQ(expand_value("repeat(ab,99999999999999999999)").size(), expand_value("repeat(ab,10000)").size());
}

TEST(ScriptVariables, ExpandedFromTheStoredValues) {
  // Names and values are paired by position, so both lists need the same length and order.
  common::script_var_names = {"size", "copies", "never"};
  common::script_var_values = {expand_value("repeat(A4,2)"), "3", expand_value("")};
  EXPECT_EQ(common::expand_variables("sheet~{size}|n~{copies}|x~{never}|y~{unknown}"), "sheet~A4,A4|n~3|x~|y~");
  // These lists are global and would otherwise leak into later tests.
  common::script_var_names.clear();
  common::script_var_values.clear();
}

class ListingTest : public ::testing::Test {
 protected:
  Listing list(const std::string& text) {
    const std::string file = tmp.file("s.sts");
    testsupport::writeFile(file, text);
    common::ScriptReader in;
    // An ASSERT cannot stand here, since it returns without a value and this method returns a
    // Listing.
    EXPECT_TRUE(in.open(file));
    return read_listing(in);
  }
  testsupport::TempDir tmp;
};

TEST_F(ListingTest, StepsParametersDescriptionAndVariables) {
  // The unknown "rotat" still takes the next line as its parameters, while "save" and "recall"
  // take none. The description stops at its second "~".
  const Listing l = list(
      "description~x\r\n"
      "save\nwait\nCheck {sheet}\nrecall\n"
      "rotate\na~{x}|b~{y}\n"
      "Description~first|second~ignored\n"
      "rotat\nc~{x}|d~{}|e~{open\n"
      "continue\nB|2\n");
  EXPECT_TRUE(l.has_description);
  EXPECT_EQ(l.description, "first|second");
  std::vector<std::pair<std::string, std::string>> steps;
  for (const Step& s : l.steps) steps.emplace_back(s.id, s.params);
  EXPECT_EQ(steps, (std::vector<std::pair<std::string, std::string>>{{"save", ""},
                                                                     {"wait", "Check {sheet}"},
                                                                     {"recall", ""},
                                                                     {"rotate", "a~{x}|b~{y}"},
                                                                     {"rotat", "c~{x}|d~{}|e~{open"},
                                                                     {"continue", "B|2"}}));
  // Names come in order of first use, and the repeated "x" counts once. "{}" gives an empty name,
  // and the unclosed "{open" gives none.
  EXPECT_EQ(l.variables, (common::StringList{"sheet", "x", "y", ""}));
}

TEST_F(ListingTest, EmptyFileAndEmptyLinesWhereAStepBelongs) {
  EXPECT_TRUE(list("").steps.empty());
  EXPECT_FALSE(list("").has_description);
  const Listing l = list("\nrotate\n\n\nsave\n");
  ASSERT_EQ(l.steps.size(), 2u);
  EXPECT_EQ(l.steps[0].params, "");  // its own (empty) parameter line
  EXPECT_EQ(l.steps[1].id, "save");
}

TEST(ScriptRender, DescriptionThenStepsEachEndingInLineFeed) {
  // "wait" keeps its empty parameter line; without it, a reader would take "recall" as the text of
  // the wait.
  EXPECT_EQ(render("Description~a|b", {{"rotate", "r~1"}, {"save", "ignored"}, {"wait", ""}, {"recall", ""}}),
            "Description~a|b\nrotate\nr~1\nsave\nwait\n\nrecall\n");
  EXPECT_EQ(render("", {}), "");
}

TEST(ScriptNames, StayInsideTheScriptsFolder) {
  // Only a slash or a name that is wholly "." or ".." is refused here; "..x" is an ordinary file
  // name.
  for (const char* bad : {"", ".", "..", "../x", "a/b", "/etc/passwd"}) EXPECT_FALSE(valid_script_name(bad)) << bad;
  for (const char* good : {"job", "Job 2", "..x", "a.b", "~"}) EXPECT_TRUE(valid_script_name(good)) << good;
}

TEST(FilesAtATime, Batches) {
  struct Case {
    std::size_t rows;
    std::string no_files;
    // Row indexes, one inner list for each batch.
    std::vector<std::vector<std::size_t>> runs;
    std::vector<std::size_t> left;
  };
  // With 7 rows by 3, two full batches take rows 0 to 5 and row 6 is left. An empty number means
  // one batch of everything, even of no rows, whereas a single space is no number and runs
  // nothing.
  const Case cases[] = {
      {6, "2", {{0, 1}, {2, 3}, {4, 5}}, {}},
      {7, "3", {{0, 1, 2}, {3, 4, 5}}, {6}},
      {2, "3", {}, {0, 1}},
      {3, "0", {}, {0, 1, 2}},
      {3, "-2", {}, {0, 1, 2}},
      {3, "a", {}, {0, 1, 2}},
      {3, " ", {}, {0, 1, 2}},
      {5, "2.5", {{0, 1}, {2, 3}}, {4}},
      {0, "", {{}}, {}},
      {3, "", {{0, 1, 2}}, {}},
  };
  for (const Case& c : cases) {
    const Batches b = plan_batches(c.rows, c.no_files);
    EXPECT_EQ(b.all_at_once, c.no_files.empty()) << c.rows << "/" << c.no_files;
    EXPECT_EQ(b.runs, c.runs) << c.rows << "/" << c.no_files;
    EXPECT_EQ(b.left, c.left) << c.rows << "/" << c.no_files;
  }
}

TEST(FilesAtATime, CaptionAndLabel) {
  // The number is shown as typed but its value picks the singular, hence "01 file".
  const std::tuple<std::size_t, std::string, std::string> cases[] = {
      {0, "3", "Execute Script"},
      {3, "", "Execute Script - 3 Files"},
      {3, "2", "Execute Script - 3 Files, 2 files at a time."},
      {7, "3", "Execute Script - 7 Files, 3 files at a time."},
      {1, "1", "Execute Script - 1 File, 1 file at a time."},
      {2, "01", "Execute Script - 2 Files, 01 file at a time."},
      {2, "0", "Execute Script - 2 Files"},
      {2, "x", "Execute Script - 2 Files"},
  };
  for (const auto& [rows, n, caption] : cases) EXPECT_EQ(execute_caption(rows, n), caption) << rows << "/" << n;
  EXPECT_EQ(files_at_a_time_label("1"), "file at at time");
  EXPECT_EQ(files_at_a_time_label("01"), "file at at time");
  EXPECT_EQ(files_at_a_time_label(""), "files at a time");
  EXPECT_EQ(files_at_a_time_label("2"), "files at a time");
}

TEST(LineBreaks, EachModeByTable) {
  using line_breaks::FromBars;
  using line_breaks::ToBars;
  // The collapse column fits turning each CR and LF into a bar and then halving pairs of bars:
  // "\r\n\r\n" becomes four bars, then two, but "\n\n" ends as one.
  const std::tuple<std::string, std::string, std::string> to[] = {
      // text, collapse (WAIT, rewrite), each_break (recording, export)
      {"a\r\nb", "a|b", "a|b"},       {"a\rb", "a|b", "a|b"},       {"a\nb", "a|b", "a|b"}, {"a\n\nb", "a|b", "a||b"},
      {"a\r\n\r\nb", "a||b", "a||b"}, {"a||||b", "a||b", "a||||b"}, {"", "", ""},
  };
  for (const auto& [text, collapse, each] : to) {
    EXPECT_EQ(line_breaks::to_bars(text, ToBars::collapse), collapse) << text;
    EXPECT_EQ(line_breaks::to_bars(text, ToBars::each_break), each) << text;
  }
  EXPECT_EQ(line_breaks::from_bars("a|b||c", FromBars::description), "a\r\nb\r\n\r\nc");
  EXPECT_EQ(line_breaks::from_bars("Check the sheet|then resume", FromBars::message), "Check the sheet\nthen resume");
}
