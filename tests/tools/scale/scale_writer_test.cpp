// Scaling: placements as a table, and the writer on files (targets in points, survey, page
// choice, fill, refusals).
#include "tools/scale/scale_writer.h"

#include <gtest/gtest.h>

#include "common/progress.h"
#include "pdf/pdf_engine.h"
#include "support/fixtures.h"
#include "support/pdf_inspector.h"
#include "support/scripted_prompter.h"
#include "support/temp_dir.h"
#include "tools/pagetools/writer_test_helpers.h"

using namespace testsupport;
using scaling::Placement;
using scaling::ScaleSettings;

namespace {

// Sends one 595 × 842 page through place_page for each row. With one size given, the other follows
// from the page's proportions: height 421 is half of 842, so the width becomes 297.5. With both
// given, the fit rows keep scale 1, because the height already fills the target, and centre the
// page at x = (842 - 595) / 2 = 123.5.
TEST(ScalePlacement, FivePlacementsOnA4) {
  struct Case {
    const char* what;
    double W, H;  // target, 0 = not given
    bool exact, crop, stretch, repeat, side;
    Placement::Kind kind;
    // pw and ph are the expected output page, x to h the rectangle the source page takes on it.
    // Crop gives a negative y because the page is larger than its target and overhangs it.
    double pw, ph, x, y, w, h;
    int copies;
    bool fill;
  };
  const double s = 842.0 / 595;
  const std::vector<Case> cases = {
      {"width alone keeps proportions", 842, 0, 0, 0, 0, 0, 0, Placement::Scaled, 842, 842 * s, 0, 0, 842, 842 * s, 1,
       false},
      {"height alone", 0, 421, 0, 0, 0, 0, 0, Placement::Scaled, 297.5, 421, 0, 0, 297.5, 421, 1, false},
      {"stretch side: width only", 842, 0, 0, 0, 0, 0, 1, Placement::StretchSide, 842, 842, 0, 0, 842, 842, 1, false},
      {"stretch side: height only", 0, 1000, 0, 0, 0, 0, 1, Placement::StretchSide, 595, 1000, 0, 0, 595, 1000, 1,
       false},
      {"fit", 842, 842, 1, 0, 0, 0, 0, Placement::Scaled, 842, 842, 123.5, 0, 595, 842, 1, true},
      {"no placement chosen fits", 842, 842, 0, 0, 0, 0, 0, Placement::Scaled, 842, 842, 123.5, 0, 595, 842, 1, true},
      {"crop", 842, 842, 0, 1, 0, 0, 0, Placement::Scaled, 842, 842, 0, (842 - 842 * s) / 2, 842, 842 * s, 1, false},
      {"stretch", 842, 842, 0, 0, 1, 0, 0, Placement::Scaled, 842, 842, 0, 0, 842, 842, 1, false},
      {"fit on its own size", 595, 842, 1, 0, 0, 0, 0, Placement::Scaled, 595, 842, 0, 0, 595, 842, 1, false},
      {"crop on its own size", 595, 842, 0, 1, 0, 0, 0, Placement::Scaled, 595, 842, 0, 0, 595, 842, 1, false},
      {"repeat along the width", 2.5 * 595, 0, 0, 0, 0, 1, 0, Placement::Repeat, 2.5 * 595, 842, 0, 0, 595, 842, 2,
       false},
      {"repeat up the height", 0, 3 * 842, 0, 0, 0, 1, 0, Placement::Repeat, 595, 3 * 842, 0, 0, 595, 842, 3, false},
      // Repeat and stretch side act on one size only: with both, the page is fitted.
      {"repeat with both sizes fits", 842, 842, 0, 0, 0, 1, 0, Placement::Scaled, 842, 842, 123.5, 0, 595, 842, 1,
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScaleSettings st;
    st.exact = c.exact;
    st.crop = c.crop;
    st.stretch = c.stretch;
    st.repeat = c.repeat;
    st.stretch_side = c.side;
    std::string refusal;
    const Placement p = scaling::place_page(595, 842, {c.W, c.H}, st, refusal);
    EXPECT_EQ(refusal, "");
    EXPECT_EQ(p.kind, c.kind);
    EXPECT_NEAR(p.W, c.pw, 0.01);
    EXPECT_NEAR(p.H, c.ph, 0.01);
    EXPECT_NEAR(p.x, c.x, 0.01);
    EXPECT_NEAR(p.y, c.y, 0.01);
    EXPECT_NEAR(p.w, c.w, 0.01);
    EXPECT_NEAR(p.h, c.h, 0.01);
    // Only the repeat rows check copies; the 1 in the other rows just fills the column.
    if (c.kind == Placement::Repeat) {
      EXPECT_EQ(p.copies, c.copies);
    }
    EXPECT_EQ(p.fill, c.fill);
  }
  // Pins the crop offset as a plain number: 842 × 842 / 595 = 1191.54 is 349.54 too high, and half
  // of that hangs over at each end. This checks the table's own formula, not place_page.
  EXPECT_NEAR((842 - 842 * s) / 2, -174.77, 0.005);
}

// The copy count is the target divided by the page size, cut to a whole number: 10100 / 100 = 101
// is refused, 50 / 100 gives 0 and is refused too, and 10000 / 100 = 100 is the last count
// accepted.
TEST(ScalePlacement, RepeatTakesOneToAHundredCopies) {
  ScaleSettings st;
  st.repeat = true;
  std::string refusal;
  scaling::place_page(100, 100, {10100, 0}, st, refusal);
  EXPECT_EQ(refusal, "Repeat to size fits 101 copies of a 100.00 pt page into 10100.00 pt; it takes 1 to 100.");
  // One string serves the three calls, so it is emptied to keep an earlier refusal from being
  // taken for a new one.
  refusal.clear();
  scaling::place_page(100, 100, {0, 50}, st, refusal);
  EXPECT_EQ(refusal, "Repeat to size fits 0 copies of a 100.00 pt page into 50.00 pt; it takes 1 to 100.");
  refusal.clear();
  EXPECT_EQ(scaling::place_page(100, 100, {10000, 0}, st, refusal).copies, 100);
  EXPECT_EQ(refusal, "");
}

class ScaleWriter : public ::testing::Test {
 protected:
  // The unit is a global that tests below switch to inches or points, and sizes typed as text are
  // read in it. Setting it before each test keeps one test's choice out of the next.
  void SetUp() override { common::unit = "mm"; }
  TempDir dir;
  PdfEngine pdf;
  ScriptedPrompter ui;
  common::Path out;
  scaling::Survey survey;
  // Built from dir, so dir has to stay declared above it: members are initialised in the order of
  // declaration.
  std::string input = dir.file("flyer.pdf");

  ScaleSettings settings() {
    ScaleSettings s;
    s.input = input;
    s.fill_name = "White";
    s.fill_col = "0 0 0 0";
    return s;
  }
  // Uses EXPECT because a gtest ASSERT returns without a value and cannot stand in a function that
  // returns one. out and survey stay in the fixture for the test to look at afterwards.
  InspectedPdf run(const ScaleSettings& s) {
    EXPECT_TRUE(scaling::write_scaled(s, pdf, ui, Progress::none(), out, survey)) << ui.lastMessage();
    EXPECT_TRUE(qpdfCheck(out.string()));
    return inspectPdf(out.string());
  }
};

TEST_F(ScaleWriter, PercentagesStayInPointsInEveryUnit) {
  writePdf(input, {makePage(595.28, 841.89)});
  for (const char* unit : {"in", "mm", "pt"}) {
    common::unit = unit;
    ScaleSettings s = settings();
    s.percentage = true;
    s.width = "100";
    const InspectedPdf r = run(s);
    EXPECT_NEAR(r.pages[0].media.width(), 595.28, 0.005) << unit;
    EXPECT_NEAR(r.pages[0].media.height(), 841.89, 0.005) << unit;
  }
  ScaleSettings half = settings();
  half.percentage = true;
  half.width = "50";
  const InspectedPdf r = run(half);
  EXPECT_NEAR(r.pages[0].media.width(), 297.64, 0.005);
  EXPECT_NEAR(r.pages[0].media.height(), 420.945, 0.005);
  EXPECT_EQ(out, common::Path(dir.file("flyer_scaled.pdf")));
}

TEST_F(ScaleWriter, LargestPageFromDifferentPagesAndChosenPagesOnly) {
  // 400 × 300, 300 × 500 shown turned (media 500 × 300 at 270), 200 × 200.
  writePdf(input, {makePage(400, 300), makePage(500, 300, 270), makePage(200, 200)});
  ScaleSettings s = settings();
  s.max = true;
  s.exact = true;
  s.fill_name = "Black";
  s.fill_col = "0 0 0 1";
  InspectedPdf r = run(s);
  // Largest width and height are found separately: 400 comes from page 1 and 500 from page 2 as
  // shown, so the target of 400 × 500 is the size of no page in the file.
  EXPECT_NEAR(survey.max_wd, 400, 0.01);
  EXPECT_NEAR(survey.max_ht, 500, 0.01);
  EXPECT_NEAR(survey.min_wd, 200, 0.01);
  EXPECT_NEAR(survey.min_ht, 200, 0.01);
  ASSERT_EQ(r.pageCount(), 3);
  for (const auto& p : r.pages) {
    EXPECT_NEAR(p.media.width(), 400, 0.01);
    EXPECT_NEAR(p.media.height(), 500, 0.01);
    EXPECT_EQ(p.rotate, 0);
  }
  // Page 1 fitted at 400 × 300, centred up and down with two black bands of 100.
  const Box placed = r.pages[0].leafForms()[0]->pageBox;
  EXPECT_NEAR(placed.bottom, 100, 0.01);
  EXPECT_NEAR(placed.top, 400, 0.01);
  ASSERT_EQ(r.pages[0].filledPaths().size(), 2u);
  EXPECT_TRUE(r.pages[0].filledPaths()[0]->fillColour.isCmyk(0, 0, 0, 1));
  EXPECT_NEAR(r.pages[0].filledPaths()[1]->bounds().bottom, 400, 0.01);
  // Page 2, shown 300 × 500, fills the height with its template turned as a viewer shows it.
  const Box turned = r.pages[1].leafForms()[0]->pageBox;
  // At scale 1 the shown width of 300 leaves (400 - 300) / 2 = 50 pt at each side.
  EXPECT_NEAR(turned.left, 50, 0.01);
  EXPECT_NEAR(turned.right, 350, 0.01);
  EXPECT_NEAR(turned.top - turned.bottom, 500, 0.01);

  // Only page 2 chosen: pages 1 and 3 keep their own size.
  s = settings();
  s.width = "100";
  s.all_pages = false;
  s.pages = [](int) { return std::string(",2,"); };
  r = run(s);
  EXPECT_NEAR(r.pages[0].media.width(), 400, 0.01);
  EXPECT_NEAR(r.pages[1].media.width(), 283.46, 0.01);
  // The proportions are those of the page as shown, 300 × 500, and not of its media box: 100 mm is
  // 283.46 pt, times 5 / 3 gives 472.43.
  EXPECT_NEAR(r.pages[1].media.height(), 283.46 * 500 / 300, 0.01);
  EXPECT_NEAR(r.pages[2].media.width(), 200, 0.01);
}

// 250 / 100 = 2.5, so two whole copies fit. The page still gets the full 250 pt; the second copy
// starts at 100 and the last 50 pt hold none.
TEST_F(ScaleWriter, RepeatsCopiesSideBySide) {
  writePdf(input, {makePage(100, 150)});
  ScaleSettings s = settings();
  common::unit = "pt";
  s.width = "250";
  s.repeat = true;
  const InspectedPdf r = run(s);
  EXPECT_NEAR(r.pages[0].media.width(), 250, 0.01);
  EXPECT_NEAR(r.pages[0].media.height(), 150, 0.01);
  ASSERT_EQ(r.pages[0].leafForms().size(), 2u);
  EXPECT_NEAR(r.pages[0].leafForms()[1]->pageBox.left, 100, 0.01);
}

// An older output is put in place first and read once at the end, so a refusal that came only
// after the writer had replaced the file would show.
TEST_F(ScaleWriter, RefusesBeforeAnyOutput) {
  writePdf(input, {makePage(100, 150)});
  writeFile(dir.file("flyer_scaled.pdf"), "old");
  struct Case {
    bool pct;
    std::string w, h;
    const char* message;
  };
  const std::vector<Case> cases = {
      {true, "0", "", "The percentage must be more than 0, not \"0\"."},
      {true, "50", "-5", "The percentage must be more than 0, not \"-5\"."},
      {false, "0", "", "The page size must be more than 0, not \"0\"."},
      {false, "", "", "Please give a page width or height."},
      {true, "", "", "Please give a width or a height percentage."},
  };
  for (const auto& c : cases) {
    ui.clearRecords();
    ScaleSettings s = settings();
    s.percentage = c.pct;
    s.width = c.w;
    s.height = c.h;
    EXPECT_FALSE(scaling::write_scaled(s, pdf, ui, Progress::none(), out, survey));
    EXPECT_EQ(ui.messages, std::vector<std::string>{c.message});
  }
  ScaleSettings s = settings();
  common::unit = "pt";
  // This refusal depends on the size of a page, 20000 / 100 = 200 copies, so its message also
  // names the page and the file.
  s.width = "20000";
  s.repeat = true;
  EXPECT_FALSE(scaling::write_scaled(s, pdf, ui, Progress::none(), out, survey));
  EXPECT_EQ(
      ui.lastMessage(),
      "Page 1 of flyer.pdf: Repeat to size fits 200 copies of a 100.00 pt page into 20000.00 pt; it takes 1 to 100.");
  EXPECT_EQ(readFile(dir.file("flyer_scaled.pdf")), "old");
}

// A page 0 pt wide must not stop the run: page 1 doubles from 100 to 200, page 2 is carried over,
// and a single message tells of it.
TEST_F(ScaleWriter, PagesWithoutASizeAreCopiedUnchanged) {
  writePdf(input, {makePage(100, 150), makePage(0, 150)});
  ScaleSettings s = settings();
  s.percentage = true;
  s.width = "200";
  const InspectedPdf r = run(s);
  ASSERT_EQ(r.pageCount(), 2);
  EXPECT_NEAR(r.pages[0].media.width(), 200, 0.01);
  EXPECT_NEAR(r.pages[1].media.width(), 0, 0.01);  // copied whole, its box as it was
  EXPECT_EQ(ui.messages,
            std::vector<std::string>{"Page 2 of flyer.pdf has no width or height and was copied unchanged."});

  // To the largest page: the page without a size takes no part, so page 1 stays as it is.
  ScaleSettings largest = settings();
  largest.max = true;
  const InspectedPdf m = run(largest);
  EXPECT_NEAR(survey.max_wd, 100, 0.01);
  EXPECT_NEAR(m.pages[0].media.width(), 100, 0.01);
  EXPECT_NEAR(m.pages[0].media.height(), 150, 0.01);
}

}  // namespace
