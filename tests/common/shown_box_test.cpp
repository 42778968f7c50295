// A page is shown, measured and placed as viewers show it: its crop box within its media box, the
// media box where the two hardly meet. Each kind of crop box goes through the engine and through
// the writers that size pages from it (scale, split, n-up, the stamp), whose outputs are read
// back and rendered; a whole-page copy keeps the boxes as the input held them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/common.h"
#include "common/progress.h"
#include "imposition/ups/ups_writer.h"
#include "pdf/pdf_engine.h"
#include "support/fixtures.h"
#include "support/pdf_inspector.h"
#include "support/scripted_prompter.h"
#include "support/temp_dir.h"
#include "tools/add_text/stamp_writer.h"
#include "tools/scale/scale_writer.h"
#include "tools/split/split_writer.h"

using namespace testsupport;

namespace {

constexpr double kW = 595, kH = 842;  // the media box of every case
const Box kMedia{0, 0, kW, kH};

struct CropCase {
  const char* name;
  Box crop;
  Box shown;  // what a viewer shows, unrotated
  int rotate = 0;
};

const std::vector<CropCase>& cropCases() {
  static const std::vector<CropCase> cases = {
      {"larger than the media box on every side", {-10, -10, 605, 852}, kMedia},
      {"offset", {50, 60, 645, 902}, {50, 60, kW, kH}},
      {"partly overlapping", {-100, 400, 300, 1000}, {0, 400, 300, kH}},
      {"far outside", {1e9, 1e9, 1.5e9, 1.5e9}, kMedia},
      {"beside it, no intersection", {600, 0, 900, kH}, kMedia},
      {"meeting it in a sliver under a point", {594.5, 0, 900, kH}, kMedia},
      {"inside", {44, 54, 500, 700}, {44, 54, 500, 700}},
      {"larger, turned a quarter", {-10, -10, 605, 852}, kMedia, 90},
  };
  return cases;
}

// Grey over the whole media box and a black square at the shown box's lower-left corner: a
// rendering shows where the page's shown box went and whether anything outside the paper did.
FixturePage cropPage(const CropCase& c) {
  FixturePage p = makePage(kW, kH, c.rotate);
  p.crop = c.crop;
  p.background = Colour::gray(0.5);
  p.rects.push_back({{c.shown.left, c.shown.bottom, c.shown.left + 20, c.shown.bottom + 20}, Colour::gray(0), {}});
  return p;
}

double shownW(const CropCase& c) { return c.rotate % 180 ? c.shown.height() : c.shown.width(); }
double shownH(const CropCase& c) { return c.rotate % 180 ? c.shown.width() : c.shown.height(); }

bool near(double a, double b) { return std::abs(a - b) < 0.01; }
bool boxNear(const Box& a, const Box& b) {
  return near(a.left, b.left) && near(a.bottom, b.bottom) && near(a.right, b.right) && near(a.top, b.top);
}
std::string text(const Box& b) {
  return "[" + std::to_string(b.left) + " " + std::to_string(b.bottom) + " " + std::to_string(b.right) + " " +
         std::to_string(b.top) + "]";
}

class ShownBox : public ::testing::Test {
 protected:
  void SetUp() override {
    common::unit = "pt";
    common::tolerance = 1;
    common::default_font = "Helvetica";
    ui.defaultAnswer = true;
  }
  void TearDown() override { common::unit = ""; }

  // The case's page alone in "<n>.pdf".
  std::string job(std::size_t n) {
    const std::string path = dir.file("crop" + std::to_string(n) + ".pdf");
    writePdf(path, {cropPage(cropCases()[n])});
    return path;
  }

  TempDir dir;
  PdfEngine pdf;
  ScriptedPrompter ui;
  common::Path out;
};

TEST_F(ShownBox, TheEngineMeasuresAndPlacesTheCropBoxWithinTheMediaBox) {
  for (std::size_t n = 0; n < cropCases().size(); ++n) {
    const CropCase& c = cropCases()[n];
    SCOPED_TRACE(c.name);
    const std::string in = job(n);
    ASSERT_TRUE(pdf.CreateNewPDF(dir.file("placed.pdf")));
    ASSERT_GE(pdf.OpenImportFile(in), 0);
    double w = 0, h = 0;
    ASSERT_TRUE(pdf.GetInShownSize(1, w, h));
    EXPECT_NEAR(w, shownW(c), 0.01);
    EXPECT_NEAR(h, shownH(c), 0.01);
    auto box = pdf.GetInShownBox(1);
    ASSERT_TRUE(box);
    EXPECT_TRUE(boxNear({box->Left, box->Bottom, box->Right, box->Top}, c.shown));
    // The raw boxes are what the page holds.
    auto crop = pdf.GetInBBox(1, PdfEngine::CropBox);
    ASSERT_TRUE(crop);
    EXPECT_NEAR(crop->Left, c.crop.left, 0.01);

    const int t = pdf.ImportPage(1);
    ASSERT_GE(t, 0) << pdf.LastError();
    ASSERT_TRUE(pdf.Append());
    ASSERT_TRUE(pdf.SetPageWidth(c.shown.width()) && pdf.SetPageHeight(c.shown.height()));
    ASSERT_TRUE(pdf.PlaceTemplateEx(t, 0, 0, c.shown.width(), c.shown.height()));
    ASSERT_TRUE(pdf.CloseFile()) << pdf.LastError();
    const InspectedPdf placed = inspectPdf(dir.file("placed.pdf"));
    ASSERT_EQ(placed.pageCount(), 1);
    ASSERT_EQ(placed.pages[0].leafForms().size(), 1u);
    const PlacedXObject& form = *placed.pages[0].leafForms()[0];
    EXPECT_TRUE(boxNear(form.bbox, c.shown)) << text(form.bbox);
    EXPECT_TRUE(boxNear(form.pageBox, {0, 0, c.shown.width(), c.shown.height()})) << text(form.pageBox);
  }
}

// Scale at 50 %: the page is half its shown size, the shown box fills it (grey to every corner,
// the black square in the lower-left one) and nothing beyond the paper is drawn.
TEST_F(ShownBox, ScaleSizesAndDrawsThePageAsShown) {
  for (std::size_t n = 0; n < cropCases().size(); ++n) {
    const CropCase& c = cropCases()[n];
    SCOPED_TRACE(c.name);
    scaling::ScaleSettings s;
    s.input = job(n);
    s.percentage = true;
    s.width = "50";
    scaling::Survey survey;
    ASSERT_TRUE(scaling::write_scaled(s, pdf, ui, Progress::none(), out, survey)) << ui.lastMessage();
    const std::string output = out.string();
    EXPECT_TRUE(qpdfCheck(output));
    const InspectedPdf scaled = inspectPdf(output);
    ASSERT_EQ(scaled.pageCount(), 1);
    const InspectedPage& page = scaled.pages[0];
    const double w = page.rotate % 180 ? page.media.height() : page.media.width();
    const double h = page.rotate % 180 ? page.media.width() : page.media.height();
    EXPECT_NEAR(w, shownW(c) / 2, 0.01);
    EXPECT_NEAR(h, shownH(c) / 2, 0.01);
    if (c.rotate) continue;
    const RenderedPage shown = renderPage(output, 1);
    ASSERT_TRUE(shown.ok());
    EXPECT_GT(shown.darkness(2, 2), 200) << "the shown box's corner is not at the page's";
    for (auto [x, y] : {std::pair{w - 2, 2.0}, {2.0, h - 2}, {w - 2, h - 2}}) {
      EXPECT_GT(shown.darkness(x, y), 60) << "paper at " << x << ", " << y;
      EXPECT_LT(shown.darkness(x, y), 200) << x << ", " << y;
    }
  }
}

// Split into four side by side: every part is a quarter of the shown width, the shown height.
TEST_F(ShownBox, SplitPartsAreQuartersOfThePageAsShown) {
  for (std::size_t n = 0; n < cropCases().size(); ++n) {
    const CropCase& c = cropCases()[n];
    SCOPED_TRACE(c.name);
    splitting::SplitSettings s;
    s.input = job(n);
    s.parts = {"1", "1", "1", "1"};
    ASSERT_TRUE(splitting::write_split(s, pdf, ui, Progress::none(), out)) << ui.lastMessage();
    EXPECT_TRUE(qpdfCheck(out.string()));
    const InspectedPdf parts = inspectPdf(out.string());
    ASSERT_EQ(parts.pageCount(), 4);
    for (const InspectedPage& part : parts.pages) {
      EXPECT_NEAR(part.media.width(), shownW(c) / 4, 0.01);
      EXPECT_NEAR(part.media.height(), shownH(c), 0.01);
    }
  }
}

// N-up: every cell shows the shown box at its shown size.
TEST_F(ShownBox, NUpCellsHoldThePageAsShown) {
  for (std::size_t n = 0; n < cropCases().size(); ++n) {
    const CropCase& c = cropCases()[n];
    SCOPED_TRACE(c.name);
    ups::UpsJob j;
    j.pdf_in = job(n);
    j.sh_wd = "1300";
    j.sh_ht = "1800";
    j.prt_wd = "1260";
    j.prt_ht = "1760";
    j.xg = j.yg = "10";
    ASSERT_TRUE(ups::write_file(j, pdf, ui, Progress::none())) << ui.lastMessage();
    const std::string output = dir.file("crop" + std::to_string(n) + "_ups.pdf");
    EXPECT_TRUE(qpdfCheck(output));
    const InspectedPdf sheet = inspectPdf(output);
    ASSERT_GE(sheet.pageCount(), 1);
    const auto forms = sheet.pages[0].leafForms();
    ASSERT_GE(forms.size(), 2u);
    for (const PlacedXObject* form : forms) {
      EXPECT_TRUE(boxNear(form->bbox, c.shown)) << text(form->bbox);
      EXPECT_NEAR(form->pageBox.width(), shownW(c), 0.01) << text(form->pageBox);
      EXPECT_NEAR(form->pageBox.height(), shownH(c), 0.01) << text(form->pageBox);
    }
  }
}

// The stamp stands 10 pt in from the shown box's lower-left corner; the page, copied whole,
// keeps its boxes as they were.
TEST_F(ShownBox, TheStampStandsOnThePageAsShownWhichKeepsItsBoxes) {
  for (std::size_t n = 0; n < cropCases().size(); ++n) {
    const CropCase& c = cropCases()[n];
    if (c.rotate) continue;
    SCOPED_TRACE(c.name);
    textstamp::StampSettings s;
    s.input = job(n);
    s.pg_no = "All";
    s.prefix_text = "Proof";
    s.num_start = "";
    s.p_x = s.p_y = "10";
    ASSERT_TRUE(textstamp::write_text(s, pdf, ui, Progress::none(), out)) << ui.lastMessage();
    EXPECT_TRUE(qpdfCheck(out.string()));
    const InspectedPdf stamped = inspectPdf(out.string());
    ASSERT_EQ(stamped.pageCount(), 1);
    const InspectedPage& page = stamped.pages[0];
    ASSERT_EQ(page.texts.size(), 1u);
    EXPECT_NEAR(page.texts[0].matrix.e, c.shown.left + 10, 0.01);
    EXPECT_NEAR(page.texts[0].matrix.f, c.shown.bottom + 10, 0.01);
    EXPECT_TRUE(page.hasCrop);
    EXPECT_EQ(page.crop, c.crop);
    EXPECT_EQ(page.media, kMedia);
  }
}

}  // namespace
