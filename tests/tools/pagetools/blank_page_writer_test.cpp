// Inserting blank pages.
#include "tools/pagetools/blank_page_writer.h"

#include <gtest/gtest.h>

#include "common/progress.h"
#include "support/fixtures.h"
#include "pdf/pdf_engine.h"
#include "support/pdf_inspector.h"
#include "support/scripted_prompter.h"
#include "support/temp_dir.h"
#include "writer_test_helpers.h"

using namespace testsupport;
using pagetools::BlankPageSettings;

namespace {

// Builds the expanded form of a page selection: the numbers with a comma on both sides, so 2 gives
// ",1,2,". The outer commas are part of the format, and 0 pages give just ",".
std::string every_page(int n) {
  std::string s = ",";
  for (int i = 1; i <= n; ++i) s += std::to_string(i) + ",";
  return s;
}

// Gives each test its own folder, engine and message recorder. The input is book.pdf in that
// folder and the writer puts book_blank.pdf beside it, reporting the path through out.
class BlankPageWriter : public ::testing::Test {
 protected:
  TempDir dir;
  PdfEngine pdf;
  ScriptedPrompter ui;
  // Initialised from dir, so dir has to stay declared above it.
  std::string input = dir.file("book.pdf");
  common::Path out;

  // Takes the fields as typed text, in the order beginning, end, after listed pages, the list,
  // interval count and interval. An empty set stands for all pages.
  BlankPageSettings settings(std::string f, std::string l, std::string a, std::string set, std::string v,
                             std::string vp) {
    BlankPageSettings s;
    s.input = input;
    s.fblanks = f;
    s.lblanks = l;
    s.ablanks = a;
    // The page count is known only when the writer calls back, so the selection is a function. It
    // captures set by value, because the settings outlive this call.
    s.pages = [set](int n) { return set.empty() ? every_page(n) : set; };
    s.vblanks = v;
    s.vpage = vp;
    return s;
  }
};

TEST_F(BlankPageWriter, InsertsBlanksWhereTheRowsSay) {
  struct Case {
    const char* what;
    int pages;
    BlankPageSettings s;
    std::vector<int> expected;  // 0 is a blank page
  };
  // Fractions are cut, not rounded: 2.9 becomes an interval of 2 and 1.7 becomes one blank. An
  // interval also puts a blank after the last page, as 8 pages by 4 show. When both kinds are
  // filled, the listed pages win and the interval count is ignored.
  const std::vector<Case> cases = {
      {"nothing asked: a copy", 5, settings("", "", "", "", "", ""), {1, 2, 3, 4, 5}},
      {"beginning and end", 5, settings("2", "1", "", "", "", ""), {0, 0, 1, 2, 3, 4, 5, 0}},
      {"after listed pages", 5, settings("", "", "1", ",2,4,", "", ""), {1, 2, 0, 3, 4, 0, 5}},
      {"after every page", 2, settings("", "", "2", "", "", ""), {1, 0, 0, 2, 0, 0}},
      {"after the last page", 3, settings("", "", "1", ",3,", "", ""), {1, 2, 3, 0}},
      {"every 4 pages", 8, settings("", "", "", "", "1", "4"), {1, 2, 3, 4, 0, 5, 6, 7, 8, 0}},
      {"interval 2.9 counts as 2", 4, settings("", "", "", "", "1", "2.9"), {1, 2, 0, 3, 4, 0}},
      {"fractional count", 2, settings("1.7", "", "", "", "", ""), {0, 1, 2}},
      {"after-listed wins over every-n", 4, settings("", "", "1", ",1,", "1", "2"), {1, 0, 2, 3, 4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one path, so the input is written anew with the page count of the case.
    writePdf(input, pagetest::sized_pages(c.pages));
    ASSERT_TRUE(pagetools::write_blank_pages(c.s, pdf, ui, Progress::none(), out));
    EXPECT_EQ(out, common::Path(dir.file("book_blank.pdf")));
    EXPECT_EQ(pagetest::source_order(inspectPdf(out.string())), c.expected);
    EXPECT_TRUE(qpdfCheck(out.string()));
  }
  EXPECT_TRUE(ui.messages.empty());
}

// The crop box is 410 - 10 = 400 wide and 620 - 20 = 600 high, and the 90 degree turn shows it as
// 600 x 400. The blanks get that size directly, with no rotation and the origin at 0, 0. The last
// blank uses it as well, although it follows a 300 x 300 page.
TEST_F(BlankPageWriter, BlankPagesTakePageOnesShownSize) {
  FixturePage first = makePage(500, 700, 90);
  first.crop = Box{10, 20, 410, 620};  // 400 x 600, shown 600 x 400
  FixturePage second = makePage(300, 300);
  writePdf(input, {first, second});
  ASSERT_TRUE(pagetools::write_blank_pages(settings("1", "1", "", "", "", ""), pdf, ui, Progress::none(), out));
  auto result = inspectPdf(out.string());
  ASSERT_EQ(result.pageCount(), 4);
  for (int i : {0, 3}) {
    const auto& blank = result.pages[i];
    EXPECT_EQ(blank.rotate, 0);
    EXPECT_EQ(blank.media, (Box{0, 0, 600, 400}));
    EXPECT_TRUE(blank.hasCrop);
    EXPECT_EQ(blank.crop, (Box{0, 0, 600, 400}));
  }
  EXPECT_EQ(result.pages[1].rotate, 90);  // imported pages keep their rotation
}

TEST_F(BlankPageWriter, RefusesBeforeWritingAnything) {
  writePdf(input, pagetest::sized_pages(10));
  struct Case {
    BlankPageSettings s;
    std::string message;
  };
  // Ten pages leave a remainder of 2 when divided by 4. The second case shows that a filled
  // interval is checked even when no interval count is given. An empty interval and 0.5, which is
  // cut to 0, both fall below 1.
  const std::vector<Case> cases = {
      {settings("", "", "", "", "1", "4"), "Number of pages not multiples of 4"},
      {settings("1", "", "", "", "", "4"), "Number of pages not multiples of 4"},
      {settings("", "", "", "", "1", "0"), "Number of pages after which blank pages are added must be 1 or more."},
      {settings("", "", "", "", "2", ""), "Number of pages after which blank pages are added must be 1 or more."},
      {settings("", "", "", "", "1", "0.5"), "Number of pages after which blank pages are added must be 1 or more."},
  };
  for (const auto& c : cases) {
    ui.clearRecords();
    EXPECT_FALSE(pagetools::write_blank_pages(c.s, pdf, ui, Progress::none(), out));
    EXPECT_EQ(ui.messages, std::vector<std::string>{c.message});
    EXPECT_FALSE(fileExists(dir.file("book_blank.pdf")));
  }
  // The check on the settings alone accepts the same values, since they are wrong only for this
  // file's ten pages. The multiple is tested later, in write_blank_pages.
  EXPECT_TRUE(pagetools::blank_page_settings_error(settings("", "", "", "", "1", "4")).empty());
}

}  // namespace
