/*
 * These tests pin down how page selections are typed, refused and looked up. `is_page_spec` judges
 * what a user types, ignoring case and blanks in keywords, while `selects_any`, `listed` and
 * `ListedPages` read sets of numbers between commas. The two notations differ: "03" is accepted as
 * typed text, yet ",03," selects nothing.
 */
#include <gtest/gtest.h>

#include "common/writer_support.h"

namespace {

TEST(PageSpecs, PageListsAndKeywordsAreAcceptedLettersAreNot) {
  const std::pair<const char*, bool> cases[] = {
      {"", true},           {"All", true},          {"odd", true},      {"EVEN", true},   {"O dd", true},
      {"Right,Left", true}, {"bottom , top", true}, {"1,5-7,10", true}, {"8-", true},     {"L-1", true},
      {"5-L-1", true},      {"l-1-", true},         {"2.5-4", true},    {"1,,3", true},   {"03", true},
      {"xyz", false},       {"Odddd", false},       {"Evenn", false},   {"Odd,2", false}, {"1-x", false},
      {"L", false},         {"page 3", false},
  };
  for (const auto& [text, ok] : cases) EXPECT_EQ(writer::is_page_spec(text), ok) << '"' << text << '"';
  EXPECT_EQ(writer::page_spec_refusal("xyz"),
            "The page selection \"xyz\" is not a page list. Type All, Odd or Even, or page numbers and ranges such "
            "as 1,5-7,10 (8- runs to the last page, L-1 is the last page but one).");
}

TEST(PageSpecs, ASetSelectsAPageOnlyWhenItNamesOneOfTheDocument) {
  // The number is the document's page count. Page 9 of 3 and page 0 select nothing, whereas the
  // empty entry in ",,3," and the letter in ",x,4," don't stop the valid page beside them from
  // counting.
  const std::tuple<const char*, int, bool> cases[] = {
      {",1,2,3,", 3, true}, {",9,", 3, false}, {",", 3, false},    {",03,", 3, false},
      {",0,", 3, false},    {",,3,", 3, true}, {",x,4,", 4, true}, {",99999999999,", 3, false},
  };
  for (const auto& [set, n, any] : cases) EXPECT_EQ(writer::selects_any(set, n), any) << set << " of " << n;
}

// Writers that ask about every page read the set once; the answer must be the one `listed`
// gives, odd sets included.
TEST(PageSpecs, ASetReadOnceListsThePagesAPageByPageSearchFinds) {
  const char* sets[] = {",1,3,5,",         "1,2,",   ",2",     "",       ",",
                        ",,3,,",           ",03,3,", ",0,",    ",-2,2,", ",x,4,",
                        ",99999999999,7,", ",5,5,",  ",12,1,", " ,6, ,", ",8 ,9,"};
  for (const char* set : sets) {
    const writer::ListedPages pages(set);
    // Pages 0 and 13 lie just outside the valid numbers used in the sets, whose highest is 12, so
    // lookups at both ends are compared too.
    for (int page = 0; page <= 13; ++page)
      EXPECT_EQ(pages.has(page), writer::listed(set, page)) << set << " page " << page;
  }
}

}  // namespace
