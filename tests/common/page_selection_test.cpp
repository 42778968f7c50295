#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/page_selection.h"

namespace {

struct Case {
  const char* spec;
  std::int64_t pages;
  const char* set;
};

class PageSpec : public ::testing::TestWithParam<Case> {};

TEST_P(PageSpec, ExpandsToPageSet) {
  const Case& c = GetParam();
  EXPECT_EQ(common::expand_page_spec(c.spec, c.pages), c.set) << "spec \"" << c.spec << "\", " << c.pages << " pages";
}

INSTANTIATE_TEST_SUITE_P(Keywords, PageSpec,
                         ::testing::Values(Case{"", 10, ",1,2,3,4,5,6,7,8,9,10,"},
                                           Case{"All", 10, ",1,2,3,4,5,6,7,8,9,10,"}, Case{"all", 3, ",1,2,3,"},
                                           Case{"   ", 3, ",1,2,3,"}, Case{"Odd", 10, ",1,3,5,7,9,"},
                                           Case{"O dd", 10, ",1,3,5,7,9,"}, Case{"odd", 1, ",1,"},
                                           Case{"Even", 10, ",2,4,6,8,10,"}, Case{"even", 5, ",2,4,"},
                                           Case{"Right,Left", 4, ",1,2,3,4,"}, Case{"Bottom,Top", 2, ",1,2,"},
                                           Case{"right, left", 2, ",1,2,"},
                                           // A keyword with anything else is a list item that selects nothing.
                                           Case{"Odd,2", 10, ",Odd,2,"},
                                           // No pages: keywords select nothing, list items still pass.
                                           Case{"Odd", 0, ","}, Case{"Even", 0, ","}, Case{"All", 0, ","},
                                           Case{"", 0, ","}, Case{"3", 0, ",3,"}));

INSTANTIATE_TEST_SUITE_P(Lists, PageSpec,
                         ::testing::Values(Case{"1,5-7,10", 10, ",1,5,6,7,10,"}, Case{"3, 1", 10, ",3,1,"},
                                           Case{"2,2", 10, ",2,2,"}, Case{"8-", 10, ",8,9,10,"}, Case{"7-3", 10, ","},
                                           Case{"12", 10, ",12,"}, Case{"-3", 10, ",0,1,2,3,"},
                                           Case{"2.5-4", 10, ",2,3,4,"}, Case{"1-3-5", 10, ",1,2,3,"},
                                           Case{"03", 10, ",03,"}, Case{"1,,3", 10, ",1,,3,"}, Case{"x", 10, ",x,"},
                                           Case{"2-x", 10, ","}, Case{"x-2", 10, ",0,1,2,"}, Case{"1,", 10, ",1,,"}));

INSTANTIATE_TEST_SUITE_P(LastButOne, PageSpec,
                         ::testing::Values(Case{"L-1", 10, ",9,"}, Case{"l-1", 10, ",9,"}, Case{"L - 1", 10, ",9,"},
                                           Case{"5-L-1", 10, ",5,6,7,8,9,"}, Case{"L-1-", 10, ",9,10,"},
                                           // Only the first is replaced; the second reads as the range 0 to 1.
                                           Case{"L-1,L-1", 10, ",9,0,1,"}, Case{"L-1", 1, ",0,"},
                                           Case{"2,L-1", 100, ",2,99,"}));

// Ranges stop at the last page: entries above it select nothing, and a typed end in the
// billions must not build a string of billions of entries.
INSTANTIATE_TEST_SUITE_P(BoundedByDocument, PageSpec,
                         ::testing::Values(Case{"9-12", 10, ",9,10,"}, Case{"1-2000000000", 3, ",1,2,3,"},
                                           Case{"2000000000-", 3, ","}, Case{"1-99999999999999999999999", 2, ",1,2,"},
                                           Case{"99999999999999999999999-1", 2, ","}, Case{"5-9", 3, ","}));

TEST(PageSpecMembership, AnsweredByCommaSearch) {
  // Writers ask "," + n + ",": 1 must not match inside 10 or 11.
  const std::string set = common::expand_page_spec("10-11", 12);
  EXPECT_EQ(set.find(",1,"), std::string::npos);
  EXPECT_NE(set.find(",10,"), std::string::npos);
  EXPECT_NE(set.find(",11,"), std::string::npos);
}

// ---- Every grammar side by side --------------------------------------------------------------

// A split plan in one line: its tags joined by " " (P form: "P"), or "refused".
std::string plan_of(const std::string& text, int pages) {
  const common::SplitPlan plan = common::split_plan(text, pages);
  if (!plan.refusal.empty()) return "refused";
  if (plan.orientation) return "P";
  std::string tags;
  for (const common::SplitPart& part : plan.parts) tags += (tags.empty() ? "" : " ") + part.tag;
  return tags;
}

// The same text typed into the page window's field (page list), a page_list field
// (page_spec) and the split field. Each row is a place where they part ways.
TEST(PageGrammars, OneTextReadByEveryGrammar) {
  struct Row {
    const char* text;
    int pages;
    const char* list;   // expand_page_list
    bool list_ok;       // is_page_list
    const char* set;    // expand_page_spec
    bool spec_ok;       // is_page_spec
    const char* split;  // split_plan
    const char* why;
  };
  const Row rows[] = {
      {"1,3-4", 5, "1,3,4", true, ",1,3,4,", true, "refused", "the same pages; a split needs ranges only"},
      {"5-", 5, "5,4,3,2,1,0", false, ",5,", true, "refused",
       "an empty end: 0 (the range runs down) in a page list, the last page in a page_spec"},
      {"4-2", 5, "4,3,2", true, ",", true, "refused", "a page list runs down; a page_spec range only up"},
      {"", 3, "", true, ",1,2,3,", true, "refused",
       "empty: no page in a page list, every page in a page_spec, no count for a split"},
      {"Others", 3, "1,2,3", true, ",Others,", false, "refused", "\"Others\" is a keyword of the page window only"},
      {"L-1", 5, "0,1", false, ",4,", true, "refused", "\"L-1\" is the last page but one only in a page_spec"},
      {"Odd", 5, "1,3,5", true, ",1,3,5,", true, "refused", "keywords mean nothing to a split"},
      {"2", 5, "2", true, ",2,", true, "1-2 3-4 5-5", "a lone number is a page, but a page count to a split"},
      {"1-2", 5, "1,2", true, ",1,2,", true, "1-2", "a range: one file of those pages in a split"},
      {"1-2, 4-5", 5, "1,2,4,5", true, ",1,2,4,5,", true, "1-2  4-5",
       "blanks go everywhere but in a split, whose tags keep them"},
      {"-3", 5, "0,1,2,3", false, ",0,1,2,3,", true, "refused", "an empty start is 0; only the page window refuses it"},
      {"P", 5, "P", false, ",P,", false, "P", "P splits by orientation; elsewhere it is no page"},
      {"S5", 5, "S5", false, ",S5,", false, "1 2 3 4 5", "S<k> splits into k sections"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string("\"") + r.text + "\" on " + std::to_string(r.pages) + " pages: " + r.why);
    EXPECT_EQ(common::expand_page_list(r.text, r.pages), r.list);
    EXPECT_EQ(common::is_page_list(r.text), r.list_ok);
    EXPECT_EQ(common::expand_page_spec(r.text, r.pages), r.set);
    EXPECT_EQ(common::is_page_spec(r.text), r.spec_ok);
    EXPECT_EQ(plan_of(r.text, r.pages), r.split);
  }
}

}  // namespace
