/*
 * Pins the text and number helpers down with tables of inputs and exact results: page lists, brace
 * variables, line ends, flags, Roman numerals, least common multiples and trigonometry in degrees.
 * The variable tests work through two global lists, which VarScope fills and empties around them.
 * The other helpers get what they need as arguments, apart from the date, where the text is
 * checked for its shape alone.
 */
#include <gtest/gtest.h>

#include <regex>

#include "common/common.h"
#include "common/page_selection.h"

namespace {

// A word such as Odd counts when it is the whole text; inside a list, as in "1,Odd", it stays as
// typed. A range uses its first two numbers, cut to whole ones, and a missing end reads as 0, so
// "5-" runs down to 0. The result can therefore hold page 0, pages past the end or plain text, and
// is not yet a checked list of pages.
TEST(ExpandPageList, WorkedExamples) {
  struct {
    const char* typed;
    std::int64_t pages;
    const char* result;
  } cases[] = {
      {"", 5, ""},
      {"   ", 5, ""},
      {"Odd", 7, "1,3,5,7"},
      {"odd", 6, "1,3,5"},
      {"Even", 7, "2,4,6"},
      {"Even", 1, ""},
      {"All", 4, "1,2,3,4"},
      {"Right, Left", 3, "1,2,3"},
      {"bottom , top", 2, "1,2"},
      {"Others", 2, "1,2"},
      {"All", 0, ""},
      {"1, 5-7, 10", 8, "1,5,6,7,10"},
      {"7-5", 9, "7,6,5"},
      {"3-3", 9, "3"},
      {"5-", 9, "5,4,3,2,1,0"},
      {"-3", 9, "0,1,2,3"},
      {"L-1", 9, "0,1"},
      {"2.7-4.9", 9, "2,3,4"},
      {"1-3-5", 9, "1,2,3"},
      {"3,1,3", 9, "3,1,3"},
      {"1,,2,", 9, "1,,2,"},
      {",5", 9, ",5"},
      {"12abc", 9, "12abc"},
      {"Odd,Even", 4, "Odd,Even"},
      {"1,Odd", 4, "1,Odd"},
      {"2.5", 9, "2.5"},
      {"1\t2", 9, "1\t2"},
      // ranges ignore the page count up to one page beyond it
      {"8-10", 9, "8,9,10"},
      {"10-8", 9, "10,9,8"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(common::expand_page_list(c.typed, c.pages), c.result) << "'" << c.typed << "' " << c.pages;
}

TEST(ExpandPageList, HugeRangesStopJustPastTheDocument) {
  // Any number above the page count is refused by the caller, so one is enough to show it.
  EXPECT_EQ(common::expand_page_list("1-2000000000", 3), "1,2,3,4");
  EXPECT_EQ(common::expand_page_list("2000000000-2", 3), "4,3,2");
  // The start has 23 digits, more than 64 bits can hold, and must still end at the cap of 2 + 1 =
  // 3.
  EXPECT_EQ(common::expand_page_list("99999999999999999999999-1", 2), "3,2,1");
  // With no pages the cap is 0 + 1, so the range ends at 1.
  EXPECT_EQ(common::expand_page_list("1-5", 0), "1");
}

// Names and values pair up by index. The destructor empties both lists instead of restoring them,
// so the end of an inner scope also clears what an outer one had set.
struct VarScope {
  VarScope(common::StringList names, common::StringList values) {
    common::script_var_names = std::move(names);
    common::script_var_values = std::move(values);
  }
  ~VarScope() {
    common::script_var_names.clear();
    common::script_var_values.clear();
  }
};

// A name runs from an opening brace to the next closing one, so "{{size}}" looks up "{size", finds
// nothing and leaves the last brace. An opening brace that is never closed is dropped and the text
// after it kept. Inserted values are not expanded again: "{Name}" gives "job {size}".
TEST(ExpandVariables, WorkedExamples) {
  VarScope vars({"size", "Name"}, {"A4", "job {size}"});
  const std::pair<const char*, const char*> cases[] = {
      {"{size}", "A4"},
      {"a{size}b{SIZE}c", "aA4bA4c"},
      {"{other}x", "x"},
      {"{}", ""},
      {"{{size}}", "}"},
      {"a{b", "ab"},
      {"x{size", "xsize"},
      {"a}b", "a}b"},
      {"{Name}", "job {size}"},
      {"no braces", "no braces"},
      {"{{{", ""},
      {"{a{size}", ""},
  };
  for (const auto& [text, result] : cases) EXPECT_EQ(common::expand_variables(text), result) << text;
}

TEST(ExpandVariables, UnknownOrNoVariablesVanish) {
  VarScope vars({}, {});
  EXPECT_EQ(common::expand_variables("a{size}b"), "ab");
  // A value list shorter than the names (never written so, but read defensively).
  VarScope broken({"x"}, {});
  EXPECT_EQ(common::expand_variables("[{x}]"), "[]");
}

TEST(TextHelpers, SmallConversions) {
  EXPECT_EQ(common::repeat_text("0", 3), "000");
  EXPECT_EQ(common::repeat_text("ab", 0), "");
  EXPECT_EQ(common::repeat_text("ab", -2), "");

  // CR LF is one line end, but LF CR is two, so the text ends in two line feeds.
  EXPECT_EQ(common::unify_line_ends("a\r\nb\rc\n\r"), "a\nb\nc\n\n");
  EXPECT_EQ(common::split_lines("a\rb\r\nc"), (common::StringList{"a", "b", "c"}));
  // A final line end yields one more, empty line, and empty text still yields one line.
  EXPECT_EQ(common::split_lines("a\rb\r\nc\n"), (common::StringList{"a", "b", "c", ""}));
  EXPECT_EQ(common::split_lines(""), (common::StringList{""}));

  // The number has to be 1, however it is written; words and other numbers are false.
  for (const char* t : {"1", "1.0", "01"}) EXPECT_TRUE(common::variant_to_bool(t)) << t;
  for (const char* t : {"0", "", "True", "yes", "2", "0.5"}) EXPECT_FALSE(common::variant_to_bool(t)) << t;
  EXPECT_EQ(common::bool_to_flag(true), "1");
  EXPECT_EQ(common::bool_to_flag(false), "0");

  EXPECT_TRUE(std::regex_match(common::today_dmy(), std::regex(R"(\d\d-\d\d-\d{4})")));
}

TEST(RomanNumeral, Table) {
  // Values run from 0, which is empty, to 1000; anything outside gives a question mark. The first
  // letter of the style sets the case, so "rR" is lower case, as is an empty style. 944 is CM + XL
  // + IV.
  struct {
    std::int64_t n;
    const char* style;
    const char* result;
  } cases[] = {
      {0, "R", ""},          {1000, "R", "M"},     {1001, "R", "?"},     {1001, "r", "?"},
      {3, "R", "III"},       {944, "R", "CMXLIV"}, {4, "r", "iv"},       {888, "r", "dccclxxxviii"},
      {49, "Roman", "XLIX"}, {49, "", "xlix"},     {14, "R", "XIV"},     {40, "R", "XL"},
      {90, "R", "XC"},       {400, "R", "CD"},     {444, "R", "CDXLIV"}, {999, "R", "CMXCIX"},
      {9, "rR", "ix"},       {-1, "R", "?"},       {-5, "r", "?"},
  };
  for (const auto& c : cases) EXPECT_EQ(common::roman_numeral(c.n, c.style), c.result) << c.n << c.style;
}

TEST(Lcm, Table) {
  struct {
    // The sign is dropped and a zero on either side gives 0. The LL in the last row makes the
    // product, about 10 to the 12th, a 64-bit one.
    std::int64_t a, b, result;
  } cases[] = {{4, 6, 12},
               {6, 4, 12},
               {12, 18, 36},
               {2, 9, 18},
               {5, 5, 5},
               {1, 7, 7},
               {3, 0, 0},
               {0, 3, 0},
               {0, 0, 0},
               {-3, 0, 0},
               {-4, 6, 12},
               // large coprime counts answer at once
               {1000003, 999983, 1000003LL * 999983}};
  for (const auto& c : cases) EXPECT_EQ(common::lcm(c.a, c.b), c.result) << c.a << "," << c.b;
}

TEST(Trigonometry, FourDecimalsWithShortPi) {
  struct {
    double deg, sin, cos;
  } cases[] = {{30, 0.5, 0.866}, {45, 0.7071, 0.7071}, {90, 1, 0},         {180, 0, -1},
               {60, 0.866, 0.5}, {15, 0.2588, 0.9659}, {1, 0.0175, 0.9998}};
  for (const auto& c : cases) {
    // The comparison is exact, so the helper has to round: the sine of 1 degree, 0.01745, must
    // come back as the very double written 0.0175.
    EXPECT_EQ(common::sin_deg(c.deg), c.sin) << c.deg;
    EXPECT_EQ(common::cos_deg(c.deg), c.cos) << c.deg;
  }
}

}  // namespace
