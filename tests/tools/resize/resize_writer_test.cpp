// The resize writers' geometry to 0.01 pt through the inspector: margins with fill, cut marks
// and caption; set size by anchor; mirrored bleed.
#include "tools/resize/resize_writer.h"

#include <gtest/gtest.h>

#include <cmath>

#include "common/progress.h"
#include "pdf/pdf_engine.h"
#include "support/fixtures.h"
#include "support/pdf_inspector.h"
#include "support/scripted_prompter.h"
#include "support/temp_dir.h"

using namespace testsupport;

namespace {

// Runs the margin, set size and bleed writers on small made-up PDFs and measures the pages they
// produce. Each test writes its input, fills in a settings struct, calls one writer and passes the
// result to check(), which inspects the file the writer named in out. Typed lengths are in
// common::unit, while boxes read back are in points, 1 mm being 2.8346 pt. The tests for refusals
// look at the message and at the absence of a file instead. These two constants are A4, 210 by 297
// mm, in points.
constexpr double kA4W = 595.28, kA4H = 841.89;

class ResizeWriter : public ::testing::Test {
 protected:
  // The unit is global and some tests switch it to points, so it is set again for each test.
  void SetUp() override { common::unit = "mm"; }
  TempDir dir;
  PdfEngine pdf;
  ScriptedPrompter ui;
  common::Path out;
  // Built from dir, which has to stay declared above it: members are initialised in the order of
  // their declaration.
  std::string input = dir.file("flyer.pdf");

  // The four margins stay empty, which counts as 0, so a test sets only the sides it is about.
  resizing::MarginSettings margins() {
    resizing::MarginSettings s;
    s.input = input;
    s.fill_col = "White";
    s.font = "Helvetica";
    s.font_size = "10";
    return s;
  }
  // EXPECT is used because ASSERT cannot stand in a function that returns a value. After a failed
  // write the inspection still runs, so the prompter's message in the first failure is the one to
  // read.
  InspectedPdf check(bool written) {
    EXPECT_TRUE(written) << ui.lastMessage();
    EXPECT_TRUE(qpdfCheck(out.string()));
    return inspectPdf(out.string());
  }
};

void expect_box(const Box& b, double l, double bo, double r, double t) {
  EXPECT_NEAR(b.left, l, 0.01);
  EXPECT_NEAR(b.bottom, bo, 0.01);
  EXPECT_NEAR(b.right, r, 0.01);
  EXPECT_NEAR(b.top, t, 0.01);
}

TEST_F(ResizeWriter, MarginsWorkedExampleWithCutMarks) {
  FixturePage page = makePage(700, 900);
  // The crop box is smaller than the 700 by 900 sheet and off the origin. The output must be sized
  // from it and must move its corner to the new margins.
  page.crop = Box{10, 20, 10 + kA4W, 20 + kA4H};
  writePdf(input, {page});
  resizing::MarginSettings s = margins();
  s.left = s.right = "5";
  s.top = s.bottom = "10";
  s.cut_mark_length = "-3";  // its size counts
  s.fill_col = "0 0 1";
  const InspectedPdf r = check(resizing::write_margins(s, pdf, ui, Progress::none(), out));
  EXPECT_EQ(out, common::Path(dir.file("flyer_resized.pdf")));
  const InspectedPage& p = r.pages[0];
  // 5 mm is 14.17 pt and 10 mm is 28.35 pt, so the width is 595.28 + 2 × 14.17 = 623.62 and the
  // height 841.89 + 2 × 28.35, about 898.59.
  expect_box(p.media, 0, 0, 623.62, 898.59);
  expect_box(p.leafForms()[0]->pageBox, 14.17, 28.35, 609.45, 870.24);
  // Four strips in 0 0 1 0 (a missing black counts 0), drawn before the page.
  ASSERT_EQ(p.filledPaths().size(), 4u);
  EXPECT_TRUE(p.filledPaths()[0]->fillColour.isCmyk(0, 0, 1, 0));
  // The second strip is the right margin, and it runs the full height of the sheet, corners
  // included.
  expect_box(p.filledPaths()[1]->bounds(), 609.45, 0, 623.62, 898.59);
  // Eight marks stroked in black; the first runs from (11.34, 28.35) to (2.84, 28.35).
  ASSERT_EQ(p.strokedPaths().size(), 1u);
  const InspectedPath& marks = *p.strokedPaths()[0];
  EXPECT_TRUE(marks.strokeColour.isCmyk(0, 0, 0, 1));
  ASSERT_EQ(marks.subpaths.size(), 8u);
  // A mark starts 1 mm (2.83 pt) away from the page edge, 14.17 − 2.83 = 11.34, and runs outwards
  // for 3 mm (8.50 pt) to 2.84.
  EXPECT_NEAR(marks.subpaths[0][0].x, 11.34, 0.01);
  EXPECT_NEAR(marks.subpaths[0][1].x, 2.84, 0.01);
  EXPECT_NEAR(marks.subpaths[0][1].y, 28.35, 0.01);
  EXPECT_NEAR(marks.subpaths[7][1].y, 870.24 + 2.83 + 8.5, 0.01);
}

TEST_F(ResizeWriter, MarginsCutMirrorAndFollowTheShownPage) {
  // Page 2 is shown upright: 300 × 200 turned a quarter.
  writePdf(input, {makePage(200, 300), makePage(300, 200, 90), makePage(200, 300)});
  // The media and placed lists hold one box for each of the three pages, in page order.
  struct Case {
    const char* what;
    std::string left, right, pages;
    bool all;
    std::vector<Box> media, placed;
  };
  // 5 mm is 14.17 pt, so the cut page is 200 − 14.17 = 185.83 wide and the placed page starts left
  // of the sheet. 10 mm is 28.35 pt: mirrored, page 2 has its margin on the right and so starts at
  // 0, yet is as wide as the others. With odd pages only, page 2 stays 200 wide.
  const std::vector<Case> cases = {
      {"negative left margin cuts",
       "-5",
       "",
       "All",
       true,
       {{0, 0, 185.83, 300}, {0, 0, 185.83, 300}, {0, 0, 185.83, 300}},
       {{-14.17, 0, 185.83, 300}, {-14.17, 0, 185.83, 300}, {-14.17, 0, 185.83, 300}}},
      {"Right,Left mirrors even pages",
       "10",
       "0",
       "Right,Left",
       false,
       {{0, 0, 228.35, 300}, {0, 0, 228.35, 300}, {0, 0, 228.35, 300}},
       {{28.35, 0, 228.35, 300}, {0, 0, 200, 300}, {28.35, 0, 228.35, 300}}},
      {"odd pages only",
       "10",
       "0",
       "Odd",
       false,
       {{0, 0, 228.35, 300}, {0, 0, 200, 300}, {0, 0, 228.35, 300}},
       {{28.35, 0, 228.35, 300}, {0, 0, 200, 300}, {28.35, 0, 228.35, 300}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    resizing::MarginSettings s = margins();
    s.left = c.left;
    s.right = c.right;
    s.fill_col = "0 0 0 1";
    s.choice.all_pages = c.all;
    s.choice.text = c.pages;
    // Stands in for the page parser: it ignores the page count it is given and returns the chosen
    // numbers with a comma at both ends.
    s.choice.pages = [&c](int) { return c.pages == "Odd" ? std::string(",1,3,") : std::string(",1,2,3,"); };
    const InspectedPdf r = check(resizing::write_margins(s, pdf, ui, Progress::none(), out));
    for (int i = 0; i < 3; ++i) {
      expect_box(r.pages[i].media, c.media[i].left, c.media[i].bottom, c.media[i].right, c.media[i].top);
      expect_box(r.pages[i].leafForms()[0]->pageBox, c.placed[i].left, c.placed[i].bottom, c.placed[i].right,
                 c.placed[i].top);
    }
  }
}

TEST_F(ResizeWriter, CaptionSitsOneMillimetreAboveTheEdge) {
  writePdf(input, {makePage(200, 300), makePage(200, 300), makePage(200, 300)});
  resizing::MarginSettings s = margins();
  s.bottom = "10";
  s.desc = "[FileName] - page [page]";
  const InspectedPdf r = check(resizing::write_margins(s, pdf, ui, Progress::none(), out));
  // The third page is read so that [page] has to be the running number and not a constant 1.
  ASSERT_EQ(r.pages[2].texts.size(), 1u);
  const InspectedText& t = r.pages[2].texts[0];
  EXPECT_EQ(t.text, "flyer.pdf - page 3");
  // A second engine measures the text in the same font and size, so the expected place follows
  // from the font's own figures.
  PdfEngine probe;
  probe.CreateNewPDF("");
  probe.Append();
  probe.SetFont("Helvetica", PdfEngine::StyleNormal, 10);
  const double width = probe.GetTextWidth("flyer.pdf - page 3");
  // The lowest letters end 2.83 pt (1 mm) above the edge, so the baseline is higher by the depth
  // of the descent. The descent is negative, hence fabs.
  EXPECT_NEAR(t.matrix.f, std::fabs(probe.GetDescent()) + 2.83, 0.01);
  EXPECT_NEAR(t.matrix.e, (200 - width) / 2, 0.01);
  // Confirms that the descent is in points at size 10, less than the size itself, as the sum above
  // takes for granted.
  EXPECT_GT(probe.GetDescent(), -10);
}

TEST_F(ResizeWriter, RefusesAPageOfNoSizeBeforeAnyOutput) {
  writePdf(input, {makePage(200, 300)});
  resizing::MarginSettings s = margins();
  // The page is 200 pt or 70.56 mm wide, and 70.56 − 50 − 25 = −4.44. The limits in the message,
  // 1.06 and 5080 mm, are 3 and 14400 pt.
  s.left = "-50";
  s.right = "-25";
  EXPECT_FALSE(resizing::write_margins(s, pdf, ui, Progress::none(), out));
  EXPECT_EQ(ui.lastMessage(),
            "Page 1 of flyer.pdf would be -4.44 by 105.83 mm: a PDF page can be from 1.06 to 5080.00 mm on each side.");
  EXPECT_FALSE(fileExists(dir.file("flyer_resized.pdf")));

  resizing::SetSizeSettings z;
  z.input = input;
  z.width = "0";
  z.height = "100";
  resizing::Survey unused;
  EXPECT_FALSE(resizing::write_set_size(z, pdf, ui, Progress::none(), out, unused));
  EXPECT_EQ(ui.lastMessage(), "The page width must be more than 0, not \"0\".");

  resizing::BleedSettings b;
  b.input = input;
  // The page is 105.83 mm high, so taking 200 mm off both ends leaves less than nothing.
  b.top = "-200";
  b.bottom = "-200";
  EXPECT_FALSE(resizing::write_bleed(b, pdf, ui, Progress::none(), out));
  EXPECT_FALSE(fileExists(dir.file("flyer_bleed.pdf")));
}

TEST_F(ResizeWriter, PagesWithoutASizeAreCopiedUnchanged) {
  common::unit = "pt";
  writePdf(input, {makePage(100, 150), makePage(0, 150)});
  const std::string note = "Page 2 of flyer.pdf has no width or height and was copied unchanged.";
  resizing::MarginSettings m = margins();
  m.left = "10";
  InspectedPdf r = check(resizing::write_margins(m, pdf, ui, Progress::none(), out));
  EXPECT_NEAR(r.pages[0].media.width(), 110, 0.01);
  EXPECT_NEAR(r.pages[1].media.width(), 0, 0.01);  // copied whole, its box as it was

  resizing::SetSizeSettings z;
  z.input = input;
  z.max = true;
  z.fill_col = "None";
  resizing::Survey survey;
  r = check(resizing::write_set_size(z, pdf, ui, Progress::none(), out, survey));
  // Only the width can show this, since both pages are 150 pt high.
  EXPECT_NEAR(survey.max_wd, 100, 0.01);           // the page without a size takes no part
  EXPECT_NEAR(r.pages[1].media.width(), 0, 0.01);  // copied whole, its box as it was

  resizing::BleedSettings b;
  b.input = input;
  b.left = "5";
  r = check(resizing::write_bleed(b, pdf, ui, Progress::none(), out));
  EXPECT_NEAR(r.pages[0].media.width(), 105, 0.01);
  EXPECT_NEAR(r.pages[1].media.width(), 0, 0.01);  // copied whole, its box as it was
  // Each of the three writers reports the page once, although the run itself succeeds.
  EXPECT_EQ(ui.messages, (std::vector<std::string>{note, note, note}));
}

TEST_F(ResizeWriter, SetSizeAnchors) {
  common::unit = "pt";
  writePdf(input, {makePage(100, 50)});
  // Anchors count from the top left, row by row. The sheet leaves 300 − 100 = 200 pt across and
  // 200 − 50 = 150 pt upwards, so a centred page starts at (100, 75) and a top one at y = 150.
  const double expected[9][2] = {{0, 150},  {100, 150}, {200, 150}, {0, 75}, {100, 75},
                                 {200, 75}, {0, 0},     {100, 0},   {200, 0}};
  // One band for each side where the sheet shows: two at a corner, three at the middle of an edge,
  // four at the centre.
  const int bands[9] = {2, 3, 2, 3, 4, 3, 2, 3, 2};
  for (int a = 0; a < 9; ++a) {
    SCOPED_TRACE(a);
    resizing::SetSizeSettings s;
    s.input = input;
    s.width = "300";
    s.height = "200";
    s.anchor = a;
    s.fill_col = "Random";
    resizing::Survey survey;
    const InspectedPdf r = check(resizing::write_set_size(s, pdf, ui, Progress::none(), out, survey));
    expect_box(r.pages[0].media, 0, 0, 300, 200);
    expect_box(r.pages[0].leafForms()[0]->pageBox, expected[a][0], expected[a][1], expected[a][0] + 100,
               expected[a][1] + 50);
    ASSERT_EQ(r.pages[0].filledPaths().size(), static_cast<std::size_t>(bands[a]));
    // A random colour cannot be compared with a fixed one; what holds is that it has four parts
    // and that black stays at 0.3 or less.
    const auto& c = r.pages[0].filledPaths()[0]->fillColour;
    ASSERT_EQ(c.values.size(), 4u);
    EXPECT_LE(c.values[3], 0.3);
  }
}

TEST_F(ResizeWriter, SetSizeTargets) {
  writePdf(input, {makePage(kA4W, kA4H), makePage(kA4H, kA4W), makePage(320, 240)});
  struct Case {
    const char* what;
    bool max, min;
    std::string w, h;
    double W, H;
  };
  // Width and height are surveyed separately: the largest width comes from the landscape page and
  // the largest height from the portrait one, which gives a square that no input page has. 100 by
  // 150 mm is 283.46 by 425.20 pt.
  const std::vector<Case> cases = {
      {"largest width and height", true, false, "", "", kA4H, kA4H},
      {"smallest", false, true, "", "", 320, 240},
      {"typed in mm", false, false, "100", "150", 283.46, 425.2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    resizing::SetSizeSettings s;
    s.input = input;
    s.max = c.max;
    s.min = c.min;
    s.width = c.w;
    s.height = c.h;
    s.fill_col = "None";
    resizing::Survey survey;
    const InspectedPdf r = check(resizing::write_set_size(s, pdf, ui, Progress::none(), out, survey));
    for (const auto& p : r.pages) expect_box(p.media, 0, 0, c.W, c.H);
    EXPECT_TRUE(r.pages[0].filledPaths().empty());
  }
  // A page larger than the target, centred, runs over evenly.
  common::unit = "pt";
  writePdf(input, {makePage(320, 240)});
  resizing::SetSizeSettings s;
  s.input = input;
  s.width = "300";
  s.height = "200";
  s.fill_col = "0 0 0 1";
  resizing::Survey survey;
  const InspectedPdf r = check(resizing::write_set_size(s, pdf, ui, Progress::none(), out, survey));
  // (300 − 320) / 2 = −10 and (200 − 240) / 2 = −20. The page covers the whole sheet, so no band
  // is drawn even though a fill colour is set.
  expect_box(r.pages[0].leafForms()[0]->pageBox, -10, -20, 310, 220);
  EXPECT_TRUE(r.pages[0].filledPaths().empty());
}

TEST_F(ResizeWriter, MirroredBleed) {
  // Only the last extension is replaced, whatever its case, so the dot inside the name survives.
  const std::string dotted = dir.file("a.b.PDF");
  FixturePage turned = makePage(842, 595, 90);
  writePdf(dotted, {makePage(kA4W, kA4H), turned});
  resizing::BleedSettings s;
  s.input = dotted;
  s.top = s.right = s.bottom = s.left = "2.00";
  const InspectedPdf r = check(resizing::write_bleed(s, pdf, ui, Progress::none(), out));
  EXPECT_EQ(out, common::Path(dir.file("a.b_bleed.pdf")));
  const InspectedPage& p = r.pages[0];
  expect_box(p.media, 0, 0, 606.62, 853.23);
  // The page itself comes first, followed by eight mirrored copies for the four sides and four
  // corners. The sheet's edge trims them to the bleed.
  ASSERT_EQ(p.leafForms().size(), 9u);
  expect_box(p.leafForms()[0]->pageBox, 5.67, 5.67, 600.95, 847.56);
  // Right: mirrored left to right about x = L + w; upper-left corner: turned about (L, B + h).
  const Matrix& right = p.leafForms()[1]->matrix;
  EXPECT_NEAR(right.a, -1, 1e-6);
  // The mirror maps x to e − x. With e = 5.67 + 2 × 595.28 = 1196.23, the page's right edge lands
  // at 600.95, where the original ends, so the two meet without a gap.
  EXPECT_NEAR(right.e, 5.67 + 2 * kA4W, 0.01);
  expect_box(p.leafForms()[1]->pageBox, 600.95, 5.67, 600.95 + kA4W, 847.56);
  // The corner copy lies wholly to the left of and above the page, touching it only at the point
  // (5.67, 847.56).
  expect_box(p.leafForms()[8]->pageBox, 5.67 - kA4W, 847.56, 5.67, 847.56 + kA4H);
  // A page shown turned gets its margins round the upright page.
  expect_box(r.pages[1].media, 0, 0, 595 + 11.34, 842 + 11.34);
}

}  // namespace
