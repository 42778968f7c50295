// The listing of a set of PDFs: the page-count rules and the listing PDF's layout.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/common.h"
#include "pdf/pdf_engine.h"
#include "support/fixtures.h"
#include "support/pdf_inspector.h"
#include "support/scripted_prompter.h"
#include "support/temp_dir.h"
#include "tools/info/listing.h"

using namespace testsupport;

namespace {

// The suffix counts only at the very end of the name, in either letter case and with its
// underscore: imposed.pdf and book_imposed.pdf.bak both stay at 1.
TEST(ListingRules, PagesPerSideFollowsTheImposedSuffix) {
  struct Case {
    const char* name;
    const char* per_side;
  } cases[] = {
      {"book_imposed.pdf", "2"}, {"BOOK_IMPOSED.PDF", "2"}, {"_imposed.pdf", "2"},
      {"imposed.pdf", "1"},      {"book.pdf", "1"},         {"book_imposed.pdf.bak", "1"},
  };
  for (const Case& c : cases) EXPECT_EQ(info::pages_per_side_for(c.name), c.per_side) << c.name;
}

// Checks that whole results carry no decimals and fractions no trailing digits.
TEST(ListingRules, PagesCellAndDefaultName) {
  EXPECT_EQ(info::pages_cell(8, 2), "16");
  EXPECT_EQ(info::pages_cell(3, 1.5), "4.5");
  EXPECT_EQ(info::pages_cell(3, 0), "0");
  // In binary floating point 3 * 1.1 is slightly more than 3.3, so the cell has to be rounded
  // before it is shown.
  EXPECT_EQ(info::pages_cell(3, 1.1), "3.3");
  EXPECT_EQ(info::listing_default_name("12", "05-03-2024"), "SET OF 05-03-2024  (12 PDFs).pdf");
}

// Uses one engine for all the files in turn, so a failed or unclosed import would disturb the
// count that follows.
TEST(ListingCount, CountsReadableFilesAndNamesTheReasonOtherwise) {
  TempDir dir;
  PdfEngine pdf;
  std::string reason;
  EXPECT_EQ(info::count_pages(pdf, writeNumberedPdf(dir.file("a.pdf"), 3), reason), 3);
  EXPECT_EQ(reason, "");
  // The import is closed again: nothing stays open for the next user.
  EXPECT_LE(pdf.GetInPageCount(), 0);
  makeNotPdf(dir.file("bad.pdf"));
  // A count of 0 stands for failure, and the reason tells a damaged file from a valid one without
  // pages.
  EXPECT_EQ(info::count_pages(pdf, dir.file("bad.pdf"), reason), 0);
  EXPECT_EQ(reason, "the file is not a PDF or is damaged.");
  makeNoPages(dir.file("empty.pdf"));
  EXPECT_EQ(info::count_pages(pdf, dir.file("empty.pdf"), reason), 0);
  EXPECT_EQ(reason, "the PDF has no pages.");
}

class ListingPdf : public ::testing::Test {
 protected:
  // Row i has serial i and i * 2 pages, so row 3 reads "3", the name, "6".
  std::vector<info::ListingRow> rows(int n, const std::string& name = "file.pdf") {
    std::vector<info::ListingRow> r;
    for (int i = 1; i <= n; ++i) r.push_back({std::to_string(i), name, std::to_string(i * 2)});
    return r;
  }
  // Texts of a page, by what they say.
  static const InspectedText* find(const InspectedPage& page, const std::string& text) {
    // Only an exact match counts, and the first one wins. The returned pointer refers into the
    // page, so the inspected document must be kept in a variable while it is used.
    for (const auto& t : page.texts)
      if (t.text == text) return &t;
    return nullptr;
  }
  // Writes the listing, checks the file and reads it back. The file name is fixed because its stem
  // becomes the title on the page, whatever the number of rows. The total is printed as passed in
  // and need not match the rows.
  InspectedPdf write(const std::vector<info::ListingRow>& r, const std::string& total = "99") {
    const std::string out = dir.file("SET OF 05-03-2024  (3 PDFs).pdf");
    // EXPECT is used because ASSERT cannot leave a function that returns a value.
    EXPECT_TRUE(info::write_listing(pdf, ui, out, r, total, "Helvetica"));
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_TRUE(qpdfCheck(out));
    return inspectPdf(out);
  }
  TempDir dir;
  PdfEngine pdf;
  ScriptedPrompter ui;
};

// Positions are in points from the lower left corner of the page, so a smaller y lies further
// down.
TEST_F(ListingPdf, OneRowPageLayout) {
  const InspectedPdf doc = write(rows(1));
  ASSERT_EQ(doc.pageCount(), 1);
  const InspectedPage& p = doc.pages[0];
  EXPECT_NEAR(p.media.width(), 420.94, 0.01);
  EXPECT_NEAR(p.media.height(), 595.28, 0.01);
  const InspectedText* title = find(p, "SET OF 05-03-2024  (3 PDFs)");
  ASSERT_TRUE(title);
  EXPECT_NEAR(title->matrix.f, 552.76, 0.01);
  // 210.47 is half the page width, so the title has to start in the left half.
  EXPECT_LT(title->matrix.e, 210.47);
  const InspectedText* page_no = find(p, "Page : 1");
  ASSERT_TRUE(page_no);
  EXPECT_NEAR(page_no->matrix.f, 552.76, 0.01);
  struct Where {
    const char* text;
    double x, y;
  } at[] = {{"SL.", 28.35, 524.41},
            {"FILE NAME", 70.87, 524.41},
            {"file.pdf", 70.87, 496.06},
            {"TOTAL PAGES", 70.87, 467.72}};
  for (const Where& w : at) {
    const InspectedText* t = find(p, w.text);
    ASSERT_TRUE(t) << w.text;
    EXPECT_NEAR(t->matrix.e, w.x, 0.01) << w.text;
    EXPECT_NEAR(t->matrix.f, w.y, 0.01) << w.text;
  }
  ASSERT_TRUE(find(p, "99"));
  EXPECT_NEAR(find(p, "99")->matrix.f, 467.72, 0.01);
  // Rules above and below the heads and above the total, across the table.
  ASSERT_EQ(p.strokedPaths().size(), 3u);
  for (const InspectedPath* path : p.strokedPaths()) {
    EXPECT_NEAR(path->bounds().left, 28.35, 0.01);
    EXPECT_NEAR(path->bounds().right, 396.85, 0.01);
  }
  // The second rule lies between the heads at 524.41 and the first row at 496.06.
  EXPECT_NEAR(p.strokedPaths()[1]->bounds().top, 518.74, 0.01);
  const std::string text = extractText(dir.file("SET OF 05-03-2024  (3 PDFs).pdf"));
  for (const char* s : {"SET OF 05-03-2024", "(3 PDFs)", "FILE NAME", "file.pdf", "TOTAL PAGES"})
    EXPECT_NE(text.find(s), std::string::npos) << s;
}

// Fixes the page break from both sides: 32 rows still leave room for the total, and one more row
// opens a second page.
TEST_F(ListingPdf, ThirtyTwoRowsFillAPageAndTheThirtyThirdStartsTheNext) {
  {
    const InspectedPdf doc = write(rows(32));
    ASSERT_EQ(doc.pageCount(), 1);
    const InspectedText* total = find(doc.pages[0], "TOTAL PAGES");
    ASSERT_TRUE(total);
    // Rows are 14.17 points apart. One row puts the total at 467.72, and 31 more lower it by
    // 439.27 to 28.45, near the foot of the page.
    EXPECT_NEAR(total->matrix.f, 28.45, 0.01);
  }
  {
    const InspectedPdf doc = write(rows(33));
    ASSERT_EQ(doc.pageCount(), 2);
    EXPECT_TRUE(find(doc.pages[1], "Page : 2"));
    EXPECT_TRUE(find(doc.pages[1], "FILE NAME"));
    const InspectedText* row33 = find(doc.pages[1], "33");
    ASSERT_TRUE(row33);
    // The new page repeats the heads and starts its rows at the same height as the first, so row
    // 33 stands where row 1 did.
    EXPECT_NEAR(row33->matrix.f, 496.06, 0.01);
    EXPECT_NEAR(find(doc.pages[1], "TOTAL PAGES")->matrix.f, 467.72, 0.01);
  }
}

TEST_F(ListingPdf, ALongNameShrinksToTheTableWidthAlone) {
  // A separate engine measures the name, so the one under test starts without a document. Text can
  // be measured only once a document and a font are set, here the listing's font at size 10.
  PdfEngine measure;
  measure.CreateNewPDF("");
  measure.SetFont("Helvetica", PdfEngine::StyleNormal, 10);
  std::string name = "A";
  while (measure.GetTextWidth(name) < 566.92) name += "W";
  const double w = measure.GetTextWidth(name);
  measure.FreePDF();
  auto r = rows(2);
  r[0].name = name;
  const InspectedPdf doc = write(r);
  const InspectedText* long_name = find(doc.pages[0], name);
  const InspectedText* next = find(doc.pages[0], "file.pdf");
  ASSERT_TRUE(long_name && next);
  // The name column is 283.46 points wide and the name at least twice that, so the size is scaled
  // by column width over text width. A name 570 points wide would get 283.46 / 570 * 10 = 4.97.
  EXPECT_NEAR(long_name->size, 283.46 / w * 10, 0.001);
  // The row after it must be back at size 10, which shows that the reduced size does not carry
  // over.
  EXPECT_NEAR(next->size, 10, 0.001);
}

TEST_F(ListingPdf, RefusesAnOutputThatCannotBeWrittenAndAnEmptyList) {
  const std::string out = dir.file("no such folder/list.pdf");
  EXPECT_FALSE(info::write_listing(pdf, ui, out, rows(1), "2", "Helvetica"));
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_NE(ui.messages[0].find("list.pdf"), std::string::npos);
  EXPECT_FALSE(fileExists(out));
  // The document is given up when the output fails, so the same engine can be used again for the
  // next call.
  EXPECT_FALSE(pdf.HasDocument());
  EXPECT_FALSE(info::write_listing(pdf, ui, dir.file("empty.pdf"), {}, "", "Helvetica"));
  EXPECT_FALSE(fileExists(dir.file("empty.pdf")));
}

}  // namespace
