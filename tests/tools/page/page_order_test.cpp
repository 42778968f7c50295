// The page orders of the page window: one table per dialect, and the split entries as typed.
#include <gtest/gtest.h>

#include "tools/page/page_writer.h"

using pageops::SelectSettings;

namespace {

// Checks the page orders and split plans as plain calculations: the functions get typed text and a
// page count, or a list of flags, and no PDF is opened. Rows of this type go through check(),
// which puts the text into the field that the operation reads and compares either the resulting
// pages or the refusal. Split plans have a table and loop of their own further down, built on the
// same idea. Refusals are compared by their beginning, so a row may quote as little of the message
// as it needs.
struct OrderCase {
  char code;
  int pages;
  std::string text;  // page field, or the Sections field for interleave and calendar order
  bool option;       // "Include Back" for select, "Last Page" for interleave
  std::vector<int> expected;
  std::string refusal;  // the start of the refusal, when refused
};

void check(const std::vector<OrderCase>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(1, c.code) + " \"" + c.text + "\" on " + std::to_string(c.pages));
    SelectSettings s;
    // The path is used for its file name alone, which the refusals quote; the file need not exist.
    s.input = "/work/in/brochure.pdf";
    s.code = c.code;
    // Interleave and calendar order read the Sections field, the other codes read the page field.
    if (c.code == 'i' || c.code == 'c') s.sections = c.text;
    else s.pages_text = c.text;
    // One column serves two flags, and the code decides which of them it sets; for the remaining
    // codes it has no effect.
    s.back = c.code == 's' && c.option;
    s.last_page = c.code == 'i' && c.option;
    const pageops::PageOrder o = pageops::select_order(s, c.pages);
    if (c.refusal.empty()) {
      EXPECT_EQ(o.refusal, "");
      EXPECT_EQ(o.pages, c.expected);
    } else {
      // The message is cut to the length of the expected text. A shorter message is left whole by
      // substr and then fails the comparison.
      EXPECT_EQ(o.refusal.substr(0, c.refusal.size()), c.refusal) << o.refusal;
      // A refused order must hand back no pages, so that a caller cannot go on with half a list.
      EXPECT_TRUE(o.pages.empty());
    }
  }
}

// Include Back works in leaves of two: page 4 brings page 3, "3,1" becomes 3, 4, 1, 2, and "3,4"
// adds its leaf once. Page 5 of 5 has no second side and is refused. Selecting keeps the typed
// order and repeats, while deleting keeps the document's order whatever order was typed.
TEST(PageOrder, SelectAndDeleteInTheWindowsOwnDialect) {
  check({
      {'s', 6, "3,1", false, {3, 1}, ""},
      {'s', 6, "2,2", false, {2, 2}, ""},
      {'s', 6, "5-3, 1", false, {5, 4, 3, 1}, ""},  // a downward range; blanks ignored
      {'s', 5, "Odd", false, {1, 3, 5}, ""},
      {'s', 3, "others", false, {1, 2, 3}, ""},
      {'s', 6, "4", true, {3, 4}, ""},
      {'s', 6, "3,4", true, {3, 4}, ""},
      {'s', 6, "3,1", true, {3, 4, 1, 2}, ""},
      {'s', 5, "5", true, {}, "Invalid page numbers. Page 5 of brochure.pdf has no back page."},
      {'s', 6, "7", false, {}, "Invalid page numbers. brochure.pdf has no page 7."},
      {'s', 6, "0,2", false, {}, "Invalid page numbers. brochure.pdf has no page 0."},
      {'s', 6, "", false, {}, "No page of brochure.pdf would remain."},
      {'s', 6, "L-1", false, {}, "\"L-1\" is not a page list."},
      {'s', 6, "2-", false, {}, "\"2-\" is not a page list."},
      {'s', 6, "1,,3", false, {}, "\"1,,3\" is not a page list."},
      {'s', 6, "O,E", false, {}, "\"O,E\" is not a page list."},
      {'d', 6, "2,5", false, {1, 3, 4, 6}, ""},
      {'d', 6, "5,2", false, {1, 3, 4, 6}, ""},
      {'d', 6, "2,2", false, {1, 3, 4, 5, 6}, ""},  // a repeated number is deleted once
      {'d', 6, "", false, {1, 2, 3, 4, 5, 6}, ""},
      {'d', 6, "6-1", false, {}, "No page of brochure.pdf would remain."},
      {'d', 6, "9", false, {}, "Invalid page numbers."},
  });
}

TEST(PageOrder, ARunMakesAtMostAHundredThousandPages) {
  // The first range and 50000 more make 50001 times 2 = 100002 pages, the first total over the
  // limit that steps of two can reach. The document has just 2 pages, so the limit is on what the
  // run creates, not on the input.
  std::string text = "1-2";
  for (int i = 0; i < 50000; ++i) text += ",1-2";
  check({{'s', 2, text, false, {}, "Too many pages: this run would create 100002 pages"}});
}

TEST(PageOrder, EvenOddReverse) {
  check({
      {'e', 5, "", false, {2, 4}, ""},
      {'o', 5, "", false, {1, 3, 5}, ""},
      {'r', 3, "", false, {3, 2, 1}, ""},
      {'e', 1, "", false, {}, "No page of brochure.pdf would remain."},
  });
}

// Sections cut the document into equal runs and take one page from each in turn: 6 pages in 2
// sections are 1-3 and 4-6, giving 1, 4, 2, 5, 3, 6. The count must divide evenly, so 4 sections
// of 6 pages are refused. With Last Page the Sections text is not needed, and a document of one
// page has nothing to put in front of it.
TEST(PageOrder, Interleave) {
  check({
      {'i', 4, "", true, {1, 4, 2, 4, 3, 4}, ""},
      {'i', 6, "2", false, {1, 4, 2, 5, 3, 6}, ""},
      {'i', 6, "3", false, {1, 3, 5, 2, 4, 6}, ""},
      {'i', 6, "1", false, {1, 2, 3, 4, 5, 6}, ""},
      {'i', 6, "4", false, {}, "Insufficient number of pages."},
      {'i', 6, "12", false, {}, "Insufficient number of pages."},
      {'i', 6, "0", false, {}, "Sections must be a whole number of 1 or more, not \"0\"."},
      {'i', 6, "1.5", false, {}, "Sections must be a whole number"},
      {'i', 6, "two", false, {}, "Sections must be a whole number"},
      {'i', 1, "", true, {}, "No page of brochure.pdf would remain."},
  });
}

// Calendar order works from both ends towards the middle, by single pages for 1 and by pairs for
// 2. With 8 pages and 2, the pairs are 1-2, 7-8, 3-4, 5-6. With 6 pages the middle pair 3-4 is
// left without a partner and comes last.
TEST(PageOrder, CalendarOrder) {
  check({
      {'c', 8, "1", false, {1, 8, 2, 7, 3, 6, 4, 5}, ""},
      {'c', 8, "2", false, {1, 2, 7, 8, 3, 4, 5, 6}, ""},
      {'c', 6, "2", false, {1, 2, 5, 6, 3, 4}, ""},
      {'c', 10, "2", false, {1, 2, 9, 10, 3, 4, 7, 8, 5, 6}, ""},
      {'c', 7, "3", false, {}, "Insufficient number of pages."},  // the odd count is tested first
      {'c', 8, "3", false, {}, "Sectons should be 1 or 2"},
      {'c', 8, "0", false, {}, "Sectons should be 1 or 2"},
  });
}

TEST(PageOrder, PageListsOfThePageWindow) {
  // An empty field, blanks, downward ranges and the side words are accepted in either case of
  // letters.
  for (const char* ok : {"", " 1, 5-7 ,10", "7-2", "Odd", "EVEN", "All", "Others", "Right,Left", "bottom,top"})
    EXPECT_TRUE(pageops::is_page_list(ok)) << ok;
  // "PL" and "S2" are split entries, accepted by split_plan below but not by this page list.
  for (const char* bad : {"x", "1-2-3", "-3", "1;2", "L-1", "1,", "PL", "S2"})
    EXPECT_FALSE(pageops::is_page_list(bad)) << bad;
}

struct SplitCase {
  std::string spec;
  int pages;
  // A tag is the part's piece of the file name, taken from the typed range where there is one;
  // that is why " 4-6" keeps its blank.
  std::vector<std::string> tags;
  std::vector<std::vector<int>> lists;  // checked when given
  std::string refusal;
};

TEST(SplitPlan, FormsAndRefusals) {
  // A plain number is a part size: 65 pages by 30 end in a short part 61-65, and a size of 100 is
  // cut back to 1-65. S with a number deals pages out in turn, so S2 gives odd and even pages, and
  // the number must divide the count. Ranges may overlap. The lists for PL stay empty because the
  // plan knows the page count but not the page shapes. A slash is refused because the tag becomes
  // part of a file name.
  const std::vector<SplitCase> cases = {
      {"30", 65, {"1-30", "31-60", "61-65"}, {}, ""},
      {"100", 65, {"1-65"}, {}, ""},
      {"1-20", 65, {"1-20"}, {}, ""},  // one range without a comma is still a range
      {"2-4", 7, {"2-4"}, {{2, 3, 4}}, ""},
      {"1-20,35-60", 65, {"1-20", "35-60"}, {}, ""},
      {"1-3, 4-6", 6, {"1-3", " 4-6"}, {{1, 2, 3}, {4, 5, 6}}, ""},
      {"1-10,5-15", 20, {"1-10", "5-15"}, {}, ""},
      {"S2", 10, {"1", "2"}, {{1, 3, 5, 7, 9}, {2, 4, 6, 8, 10}}, ""},
      {"s5", 10, {"1", "2", "3", "4", "5"}, {{1, 6}, {2, 7}, {3, 8}, {4, 9}, {5, 10}}, ""},
      {"PL", 3, {"Portrait", "Landscape"}, {{}, {}}, ""},
      {"portrait", 3, {"Portrait", "Landscape"}, {}, ""},
      {"1-90", 20, {}, {}, "Invalid page numbers. \"1-90\" is not a range within the 20 pages."},
      {"1-20,60-70", 65, {}, {}, "Invalid page numbers."},
      {"5,7", 65, {}, {}, "Invalid page numbers. \"5\""},
      {"3-1", 65, {}, {}, "Invalid page numbers."},
      {"0-3", 65, {}, {}, "Invalid page numbers."},
      {"1-3,", 65, {}, {}, "Invalid page numbers."},
      {"1-3/..", 65, {}, {}, "Invalid page numbers. \"1-3/..\" cannot name a file in the folder."},
      {"S2", 9, {}, {}, "Insufficient number of pages."},
      {"S", 10, {}, {}, "Insufficient number of pages."},
      {"S0", 10, {}, {}, "Insufficient number of pages."},
      {"S20", 10, {}, {}, "Insufficient number of pages."},
      {"", 10, {}, {}, "Please specify number of pages in each file"},
      {"abc", 10, {}, {}, "Please specify number of pages in each file"},
      {"1-100000,1-100000",
       100000,
       {},
       {},
       "Too many pages: this run would create 200000 pages; a run may create at most 100000."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("\"" + c.spec + "\" on " + std::to_string(c.pages));
    const pageops::SplitPlan plan = pageops::split_plan(c.spec, c.pages);
    if (!c.refusal.empty()) {
      EXPECT_EQ(plan.refusal.substr(0, c.refusal.size()), c.refusal) << plan.refusal;
      // A refused plan has nothing further to compare, so the tag checks are skipped.
      continue;
    }
    EXPECT_EQ(plan.refusal, "");
    std::vector<std::string> tags;
    for (const auto& p : plan.parts) tags.push_back(p.tag);
    EXPECT_EQ(tags, c.tags);
    if (!c.lists.empty()) {
      std::vector<std::vector<int>> lists;
      for (const auto& p : plan.parts) lists.push_back(p.pages);
      EXPECT_EQ(lists, c.lists);
    }
  }
}

TEST(Separation, LeavesStayTogetherWithIncludeBack) {
  // True marks a page without colour, counted from page 1, so pages 2 and 3 are the coloured ones.
  // With Include Back, page 1 follows its back, page 2, out of the black set, and page 4 follows
  // page 3.
  const std::vector<bool> grey = {true, false, false, true, true, true, true};
  EXPECT_EQ(pageops::black_pages(grey, false), grey);
  // Leaves (1,2) and (3,4) hold colour; (5,6) is grey; the lone last page is judged alone.
  EXPECT_EQ(pageops::black_pages(grey, true), (std::vector<bool>{false, false, false, false, true, true, true}));
  EXPECT_EQ(pageops::black_pages({false}, true), std::vector<bool>{false});
}

}  // namespace
