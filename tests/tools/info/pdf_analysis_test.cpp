// The PDF information analysis: shown sizes, rotations, the two report forms and the box table.
#include <gtest/gtest.h>

#include "common/common.h"
#include "pdf/pdf_engine.h"
#include "support/fixtures.h"
#include "support/temp_dir.h"
#include "tools/info/pdf_analysis.h"

using namespace testsupport;

namespace {

// Each test builds its PDFs from page descriptions and compares the analysis with them. The unit
// is a global, so it is set before and after every test.
class Analysis : public ::testing::Test {
 protected:
  void SetUp() override { common::unit = "mm"; }
  void TearDown() override { common::unit = "mm"; }

  // Writes the pages to a file and analyses it. The engine must hold no document afterwards, so
  // the returned result can be used without it.
  info::PdfAnalysis analyse(const std::vector<FixturePage>& pages, const FixtureOptions& options = {}) {
    const std::string path = dir.file("in.pdf");
    writePdf(path, pages, options);
    info::PdfAnalysis a;
    std::string reason;
    EXPECT_TRUE(info::analyze_pdf(pdf, path, a, reason)) << reason;
    EXPECT_FALSE(pdf.HasDocument());
    return a;
  }

  TempDir dir;
  PdfEngine pdf;
};

TEST_F(Analysis, OneSizeGivesTheShortReportInEveryUnit) {
  const std::vector<FixturePage> letter(4, makePage(612, 792));
  struct Case {
    const char* unit;
    const char* report;
  } cases[] = {
      {"in", "Page Size : 8.500 x 11.000 in     Rotation : 0\n\nPage Count : 4"},
      {"mm", "Page Size : 215.900 x 279.400 mm     Rotation : 0\n\nPage Count : 4"},
      {"pt", "Page Size : 612.000 x 792.000 pt     Rotation : 0\n\nPage Count : 4"},
  };
  // The file is analysed once, before the unit changes. The reports convert when they are made:
  // 612 pt is 612 / 72 = 8.5 in, or 215.9 mm.
  const info::PdfAnalysis a = analyse(letter);
  for (const Case& c : cases) {
    common::unit = c.unit;
    // Starts with the opposite of the expected value, so the check fails if the report does not
    // set it.
    bool left = true;
    EXPECT_EQ(info::size_report(a, &left), c.report) << c.unit;
    EXPECT_FALSE(left);
  }
}

// Min and Max are taken for width and height separately. Pages of 100 x 300 and 200 x 200 give a
// Min of 100 x 200, a size that neither page has.
TEST_F(Analysis, DifferentSizesOrRotationsGiveThePageTable) {
  common::unit = "pt";
  {
    const info::PdfAnalysis a = analyse({makePage(100, 300), makePage(200, 200)});
    bool left = false;
    EXPECT_EQ(info::size_report(a, &left),
              "Page Size - Min : 100.000 x 200.000 pt     Max : 200.000 x 300.000 pt\n"
              "Page Count : 2\n\n"
              "Page\tSize (pt)\n"
              "1\t\t100.000 x 300.000\n"
              "2\t\t200.000 x 200.000\n");
    EXPECT_TRUE(left);
  }
  {
    // A half turn leaves the shown size alone, so only the rotation differs. That is still enough
    // to bring up the page table.
    const info::PdfAnalysis a = analyse({makePage(300, 400), makePage(300, 400, 180)});
    EXPECT_TRUE(a.diff_rot);
    EXPECT_FALSE(a.diff_size);
    EXPECT_EQ(info::size_report(a),
              "Page Size - Min : 300.000 x 400.000 pt     Max : 300.000 x 400.000 pt\n"
              "Page Count : 2     Different Page Orientation\n\n"
              "Page\tSize (pt) & Orientation\n"
              "1\t\t300.000 x 400.000\t0\n"
              "2\t\t300.000 x 400.000\t180\n");
  }
}

// A quarter turn in either direction swaps the crop box's 842 x 595, and a half turn does not. A
// crop box only 0.5 wide is ignored in favour of the 1000 x 900 media box, while a width of 1 is
// accepted.
TEST_F(Analysis, ShownSizeFollowsCropBoxAndRotation) {
  struct Case {
    int rotate;
    double crop_w;
    double w, h;
  } cases[] = {
      {90, 842, 595, 842},  {-90, 842, 595, 842}, {270, 842, 595, 842}, {-270, 842, 595, 842},
      {180, 842, 842, 595}, {0, 0.5, 1000, 900},  {0, 1, 1, 595},
  };
  for (const Case& c : cases) {
    FixturePage p = makePage(1000, 900, c.rotate);
    p.crop = Box{10, 10, 10 + c.crop_w, 605};
    const info::PdfAnalysis a = analyse({p});
    ASSERT_EQ(a.pc, 1);
    // The size arrays are indexed by page number, so the first page is at 1.
    EXPECT_NEAR(a.pg_w[1], c.w, 0.01) << c.rotate << " " << c.crop_w;
    EXPECT_NEAR(a.pg_h[1], c.h, 0.01) << c.rotate << " " << c.crop_w;
  }
}

TEST_F(Analysis, BoxTableListsTheBoxesEachPageHas) {
  common::unit = "pt";
  FixturePage all = makePage(600, 800);
  all.crop = Box{10, 20, 590, 780};
  all.trim = Box{20, 30, 580, 770};
  all.bleed = Box{15, 25, 585, 775};
  all.art = Box{30, 40, 570, 760};
  // The rotation is there to show that the box table ignores it: the media box stays 600 x 800.
  all.rotate = 90;
  FixturePage bare = makePage(400, 500);
  const info::PdfAnalysis a = analyse({all, bare});

  using Rows = std::vector<std::vector<std::string>>;
  // The last four columns are left, bottom, width and height. The crop box from 10 to 590 and from
  // 20 to 780 becomes 580 by 760. The empty row ends the page.
  const Rows page1 = {
      {"Media Box", "1", "0.00", "0.00", "600.00", "800.00"},   {"Crop Box", "1", "10.00", "20.00", "580.00", "760.00"},
      {"Art Box", "1", "30.00", "40.00", "540.00", "720.00"},   {"Trim Box", "1", "20.00", "30.00", "560.00", "740.00"},
      {"Bleed Box", "1", "15.00", "25.00", "570.00", "750.00"}, {},
  };
  EXPECT_EQ(info::box_rows(a, "1"), page1);
  // A fraction is cut off and not rounded, so 2.9 means page 2. That page has only a media box, so
  // one row and the separator remain.
  EXPECT_EQ(info::box_rows(a, "2.9"), (Rows{{"Media Box", "2", "0.00", "0.00", "400.00", "500.00"}, {}}));
  EXPECT_EQ(info::box_rows(a, "").size(), page1.size() + 2);
  for (const char* outside : {"0", "-1", "3", "x"}) EXPECT_TRUE(info::box_rows(a, outside).empty()) << outside;
}

TEST_F(Analysis, InheritedBoxesAreReported) {
  common::unit = "pt";
  FixtureOptions o;
  o.inheritedMedia = Box{0, 0, 500, 700};
  o.inheritedCrop = Box{5, 5, 495, 695};
  // The page sets no box of its own here, so both rows have to come from the inherited ones. The
  // crop width is 495 - 5 = 490.
  FixturePage p;
  const info::PdfAnalysis a = analyse({p}, o);
  EXPECT_EQ(info::box_rows(a, "1"),
            (std::vector<std::vector<std::string>>{{"Media Box", "1", "0.00", "0.00", "500.00", "700.00"},
                                                   {"Crop Box", "1", "5.00", "5.00", "490.00", "690.00"},
                                                   {}}));
}

TEST_F(Analysis, UnreadableFilesGiveAReasonAndNoResults) {
  struct Case {
    void (*make)(const std::string&);
    const char* reason;
  } cases[] = {
      {makeNotPdf, "the file is not a PDF or is damaged."},
      {[](const std::string& p) { makeEncrypted(p); }, "the PDF is password protected."},
      {makeNoPages, "the PDF has no pages."},
      {makeEmptyFile, "the file is not a PDF or is damaged."},
  };
  // Starts from a filled result, so the checks below prove that a failed analysis empties it and
  // does not just leave it unset.
  info::PdfAnalysis a = analyse({makePage(100, 100)});
  for (const Case& c : cases) {
    const std::string path = dir.file("bad.pdf");
    c.make(path);
    std::string reason;
    EXPECT_FALSE(info::analyze_pdf(pdf, path, a, reason));
    EXPECT_EQ(reason, c.reason);
    EXPECT_EQ(a.pc, 0);
    EXPECT_EQ(info::size_report(a), "");
    EXPECT_TRUE(info::box_rows(a, "").empty());
  }
  std::string reason;
  EXPECT_FALSE(info::analyze_pdf(pdf, dir.file("missing.pdf"), a, reason));
  EXPECT_EQ(reason, "the file cannot be found or read.");
}

}  // namespace
