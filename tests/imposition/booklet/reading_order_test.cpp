// The reading-order writers: breakups, refusals, and pages cut from each half of a sheet side.
#include "imposition/booklet/reading_order_writer.h"

#include <gtest/gtest.h>

#include "common/progress.h"
#include "pdf/pdf_engine.h"
#include "support/fixtures.h"
#include "support/pdf_inspector.h"
#include "support/scripted_prompter.h"
#include "support/temp_dir.h"

using namespace testsupport;
using namespace booklet;

namespace {

const std::string kBad =
    "Section Breakup should be items such as 8x16 or 1x8+4: a whole number of sections, x, and an even "
    "number of pages.";

TEST(Breakup, SizesAndRefusals) {
  struct Case {
    std::string text;
    std::vector<int> sizes;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"8x16,1x8,1x8", {16, 16, 16, 16, 16, 16, 16, 16, 8, 8}, ""},
      {"2X8, 1x8+4 ,", {8, 8, 12}, ""},
      {"1x6", {6}, ""},
      // As the booklet tool writes its plans: items of no sections add nothing.
      {"2x16,1x8,0x16", {16, 16, 8}, ""},
      {"0x16,3x4,0x16", {4, 4, 4}, ""},
      {"2x8,0x16", {8, 8}, ""},
      {"2x8,16", {8, 8}, ""},  // sixteen sections of no pages
      {"0x16", {}, ""},
      {"1x0,1x4", {4}, ""},
      // A count below one gives no section at all, whatever its size.
      {"-1x16", {}, ""},
      {"-2x8,1x8", {8}, ""},
      {"16a", {}, kBad},
      {"1x8+", {}, kBad},
      {"1x7", {}, kBad},
      {"1x8+3", {}, kBad},
      {"1.5x16", {}, kBad},
      {"1x16.5", {}, kBad},
      {"2x-8", {}, kBad},
      {"1x8a", {}, kBad},
      {"", {}, kBad},
      {"500000000x2", {}, "Too many pages: this run would create 1000000000 pages; a run may create at most 100000."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<int> sizes;
    EXPECT_EQ(parse_breakup(c.text, sizes), c.error);
    if (c.error.empty()) {
      EXPECT_EQ(sizes, c.sizes);
    }
  }
}

class ReadingOrder : public ::testing::Test {
 protected:
  TempDir dir;
  PdfEngine pdf;
  ScriptedPrompter ui;
  std::string input = dir.file("sheets.pdf");
  common::Path out;

  // Sheet sides 400 x 300 whose text names the page each half carries ("L3" at 36, "R5" at 236).
  void sheets(const std::vector<std::pair<int, int>>& sides) {
    std::vector<FixturePage> pages;
    for (auto [l, r] : sides) {
      FixturePage p = makePage(400, 300);
      p.rawContent = "BT /F1 12 Tf 36 36 Td (" + std::to_string(l) + ") Tj ET BT /F1 12 Tf 236 36 Td (" +
                     std::to_string(r) + ") Tj ET";
      p.text = " ";
      pages.push_back(p);
    }
    writePdf(input, pages);
  }
  // The text shown on each output page (inside its 200 x 300 box).
  std::vector<std::string> order() {
    std::vector<std::string> shown;
    for (const auto& page : inspectPdf(out.string()).pages) {
      std::string s;
      for (const auto& t : page.texts)
        if (t.matrix.e > 0 && t.matrix.e < page.media.right && t.text != " ") s += t.text;
      shown.push_back(s);
    }
    return shown;
  }
};

TEST_F(ReadingOrder, AnInsertAtASectionsCentrePairsAsOneSection) {
  // One 12-page section: 12,1; 2,11; 10,3; 4,9; 8,5; 6,7.
  sheets({{12, 1}, {2, 11}, {10, 3}, {4, 9}, {8, 5}, {6, 7}});
  ReadingOrderSettings s;
  s.input = input;
  s.saddle_stitch = false;
  s.ex_pages = "1x8+4";
  ASSERT_TRUE(write_reading_order(s, pdf, ui, Progress::none(), out));
  EXPECT_EQ(out, common::Path(dir.file("sheets_perfect.pdf")));
  EXPECT_EQ(order(), (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"}));
  s.ex_pages = "-2x8,1x12";  // no sections of 8 before the one of 12
  ASSERT_TRUE(write_reading_order(s, pdf, ui, Progress::none(), out));
  EXPECT_EQ(order().size(), 12u);
  s.saddle_stitch = true;
  s.ex_pages = "nonsense";  // ignored for a saddle stitch
  ASSERT_TRUE(write_reading_order(s, pdf, ui, Progress::none(), out));
  EXPECT_EQ(order().size(), 12u);
  EXPECT_TRUE(ui.all.empty());
}

TEST_F(ReadingOrder, RefusesBreakupsAndSizesThatDoNotFit) {
  sheets({{4, 1}, {2, 3}});
  writeFile(dir.file("sheets_perfect.pdf"), "old");
  ReadingOrderSettings s;
  s.input = input;
  s.saddle_stitch = false;
  struct Case {
    std::string breakup, message;
  };
  const std::vector<Case> cases = {
      {"1x8", "Section Breakup holds 8 pages, but the 2 sheet sides of sheets.pdf hold 4 pages."},
      {"1x2", "Section Breakup holds 2 pages, but the 2 sheet sides of sheets.pdf hold 4 pages."},
      {"0x4", "Section Breakup holds 0 pages, but the 2 sheet sides of sheets.pdf hold 4 pages."},
      {"1x5", kBad},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.breakup);
    ui.clearRecords();
    s.ex_pages = c.breakup;
    EXPECT_FALSE(write_reading_order(s, pdf, ui, Progress::none(), out));
    EXPECT_EQ(ui.messages, std::vector<std::string>{c.message});
    EXPECT_EQ(readFile(dir.file("sheets_perfect.pdf")), "old");
  }
  // Sizes are compared exactly.
  writePdf(input, {makePage(400, 300), makePage(400.01, 300)});
  s.saddle_stitch = true;
  ui.clearRecords();
  EXPECT_FALSE(write_reading_order(s, pdf, ui, Progress::none(), out));
  EXPECT_EQ(ui.messages, std::vector<std::string>{"Cannot impose files with different page sizes. Use Resize module "
                                                  "to make all pages the same size."});
}

TEST_F(ReadingOrder, TurnedSheetSidesAreCutAsShown) {
  // Sheets stored upright 300 x 400 with /Rotate 90 show as 400 x 300.
  std::vector<FixturePage> pages = {makePage(300, 400, 90), makePage(300, 400, 90)};
  writePdf(input, pages);
  ReadingOrderSettings s;
  s.input = input;
  ASSERT_TRUE(write_reading_order(s, pdf, ui, Progress::none(), out));
  InspectedPdf doc = inspectPdf(out.string());
  ASSERT_EQ(doc.pageCount(), 4);
  for (const auto& page : doc.pages) {
    EXPECT_NEAR(page.media.width(), 200, 0.01);
    EXPECT_NEAR(page.media.height(), 300, 0.01);
    ASSERT_EQ(page.leafForms().size(), 1u);
    EXPECT_NEAR(page.leafForms()[0]->pageBox.width(), 400, 0.01);
    EXPECT_NEAR(page.leafForms()[0]->pageBox.height(), 300, 0.01);
  }
  // Page 1 is the right half of side 1; page 2 the left half of side 2.
  EXPECT_NEAR(doc.pages[0].leafForms()[0]->pageBox.left, -200, 0.01);
  EXPECT_NEAR(doc.pages[1].leafForms()[0]->pageBox.left, 0, 0.01);
}

}  // namespace
