// Turning pages by their rotation and mirroring them through a placed template.
#include "tools/pagetools/rotate_writer.h"

#include <gtest/gtest.h>

#include "common/progress.h"
#include "support/fixtures.h"
#include "pdf/pdf_engine.h"
#include "support/pdf_inspector.h"
#include "support/scripted_prompter.h"
#include "support/temp_dir.h"
#include "writer_test_helpers.h"

using namespace testsupport;
using pagetools::FlipSettings;
using pagetools::RotateSettings;

namespace {

// Upright, wide, upright shown wide (90), upright shown upside down (180), upright at 270.
std::vector<FixturePage> mixed_pages() {
  // The order counts: the page sets and expected rotations of the first test go by position, and
  // that test adds a sixth page at the end.
  return {makePage(595, 842, 0), makePage(842, 595, 0), makePage(595, 842, 90), makePage(595, 842, 180),
          makePage(595, 842, 270)};
}

// Reads the stored rotations back from the file on disk, in page order, so a test checks what was
// written and not what the engine holds in memory.
std::vector<int> rotations(const std::string& path) {
  std::vector<int> r;
  for (const auto& p : inspectPdf(path).pages) r.push_back(p.rawRotate);
  return r;
}

class RotateWriter : public ::testing::Test {
 protected:
  TempDir dir;
  PdfEngine pdf;
  ScriptedPrompter ui;
  // The upper-case extension is deliberate input: the outputs are expected as Plan_rotated.pdf and
  // Plan_flipped.pdf.
  std::string input = dir.file("Plan.PDF");
  common::Path out;
};

TEST_F(RotateWriter, TurnsChosenPagesAndKeepsTheOthers) {
  std::vector<FixturePage> pages = mixed_pages();
  pages.push_back(makePage(842, 595));
  pages.back().crop = Box{0, 0, 400, 595};  // a wide sheet cropped to an upright page
  writePdf(input, pages);
  struct Case {
    const char* what;
    bool all;
    std::string set;
    int side;
    int angle;
    std::vector<int> expected;
  };
  // Angles add up modulo 360: page 5 at 270 turned by 180 is 450, so 90. Sides 4 and 5 pick pages
  // by how they show, not by their sheet. For side 4 page 3 is an upright sheet that shows wide,
  // so it keeps its 90, while page 4 goes from 180 to 450, so 90. The cropped sixth page counts as
  // upright.
  const std::vector<Case> cases = {
      {"all by 90", true, "", 0, 90, {90, 90, 180, 270, 0, 90}},
      {"odd by 180", false, ",1,3,5,", 0, 180, {180, 0, 270, 180, 90, 0}},
      {"list ignored for All Pages", true, ",2,", 0, 180, {180, 180, 270, 0, 90, 180}},
      {"landscape: upright pages only", false, ",1,2,3,4,5,6,", 4, 270, {270, 0, 90, 90, 270, 270}},
      {"portrait: wide pages only", false, ",1,2,3,4,5,6,", 5, 90, {0, 90, 180, 180, 0, 0}},
  };
  for (const auto& c : cases) {
    RotateSettings s;
    s.input = input;
    s.all_pages = c.all;
    s.pages = [&c](int) { return c.set; };
    s.side_index = c.side;
    s.angle = c.angle;
    ASSERT_TRUE(pagetools::write_rotated(s, pdf, ui, Progress::none(), out)) << c.what;
    EXPECT_EQ(out, common::Path(dir.file("Plan_rotated.pdf")));
    EXPECT_EQ(rotations(out.string()), c.expected) << c.what;
    EXPECT_TRUE(qpdfCheck(out.string())) << c.what;
  }
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(RotateWriter, KeepsPageOrderAndBoxes) {
  writePdf(input, pagetest::sized_pages(3));
  // Side, angle and page choice stay at their defaults, which turn all pages by 90.
  RotateSettings s;
  s.input = input;
  ASSERT_TRUE(pagetools::write_rotated(s, pdf, ui, Progress::none(), out));
  auto result = inspectPdf(out.string());
  ASSERT_EQ(result.pageCount(), 3);
  for (int i = 0; i < 3; ++i) {
    // The media box keeps its width: the turn is stored as a rotation and the sheet's sides are
    // not swapped.
    EXPECT_NEAR(result.pages[i].media.width(), pagetest::width_of(i + 1), 0.01);
    EXPECT_EQ(result.pages[i].rotate, 90);
  }
  EXPECT_NE(extractText(out.string(), 3).find("Page 3"), std::string::npos);
}

FixturePage cropped(double w, double h, int rotate, Box crop) {
  FixturePage p = makePage(w, h, rotate);
  p.crop = crop;
  return p;
}

// Flipping rebuilds the page at the size a viewer shows, so the turn goes into the placed content
// and the output page has no rotation.
TEST_F(RotateWriter, FlipMirrorsAtTheShownSize) {
  writePdf(input, {makePage(595, 842), cropped(595.28, 841.89, 90, {0, 0, 595.28, 841.89}),
                   cropped(595, 842, 0, {10, 10, 585, 832}), cropped(595, 842, 0, {10, 10, 10.5, 832}),
                   makePage(595, 842, 180), makePage(595, 842, 270)});
  struct Case {
    bool horizontal;
    int page;
    double w, h;
    Point corner;  // where the lower-left corner of the page's own box lands
  };
  // Follow page 2: a quarter turn brings the lower-left corner to the top left, (0, 595.28), and
  // the horizontal mirror moves it across to (841.89, 595.28). Page 5, upside down, has it at the
  // top right, (595, 842); mirrored sideways it lands at (0, 842), mirrored top to bottom at (595,
  // 0).
  const std::vector<Case> cases = {
      {true, 1, 595, 842, {595, 0}},
      {false, 1, 595, 842, {0, 842}},
      {true, 2, 841.89, 595.28, {841.89, 595.28}},  // shown turned, then mirrored
      {true, 3, 575, 822, {575, 0}},                // crop box
      {true, 4, 595, 842, {595, 0}},                // crop narrower than 1 pt: media box
      {true, 5, 595, 842, {0, 842}},                // upside down, then mirrored
      {false, 5, 595, 842, {595, 0}},
      {true, 6, 842, 595, {0, 0}},  // turned three quarters, then mirrored
      {false, 6, 842, 595, {842, 595}},
  };
  for (bool horizontal : {true, false}) {
    FlipSettings s;
    s.input = input;
    s.horizontal = horizontal;
    ASSERT_TRUE(pagetools::write_flipped(s, pdf, ui, Progress::none(), out));
    EXPECT_EQ(out, common::Path(dir.file("Plan_flipped.pdf")));
    EXPECT_TRUE(qpdfCheck(out.string()));
    auto result = inspectPdf(out.string());
    ASSERT_EQ(result.pageCount(), 6);
    for (const auto& c : cases) {
      // Each direction is written once to the same output name, so rows for the other direction do
      // not apply to the file now open.
      if (c.horizontal != horizontal) continue;
      const auto& page = result.pages[c.page - 1];
      SCOPED_TRACE("page " + std::to_string(c.page) + (horizontal ? " horizontal" : " vertical"));
      EXPECT_EQ(page.rotate, 0);
      EXPECT_NEAR(page.media.width(), c.w, 0.01);
      EXPECT_NEAR(page.media.height(), c.h, 0.01);
      auto forms = page.leafForms();
      ASSERT_EQ(forms.size(), 1u);
      Point p = pagetest::lands(*forms[0], forms[0]->bbox.left, forms[0]->bbox.bottom);
      EXPECT_NEAR(p.x, c.corner.x, 0.01);
      EXPECT_NEAR(p.y, c.corner.y, 0.01);
      // Not stretched: the page's box covers the output page exactly.
      EXPECT_NEAR(forms[0]->pageBox.width(), c.w, 0.01);
      EXPECT_NEAR(forms[0]->pageBox.height(), c.h, 0.01);
    }
  }
}

TEST_F(RotateWriter, FlipLeavesPagesNotChosenAsTheyAre) {
  writePdf(input, pagetest::sized_pages(4));
  FlipSettings s;
  s.input = input;
  s.all_pages = false;
  // Page sets are page numbers with a comma before, between and after them.
  s.pages = [](int) { return std::string(",1,3,"); };
  ASSERT_TRUE(pagetools::write_flipped(s, pdf, ui, Progress::none(), out));
  auto result = inspectPdf(out.string());
  ASSERT_EQ(result.pageCount(), 4);
  for (int i = 0; i < 4; ++i) {
    auto forms = result.pages[i].leafForms();
    // Pages that were not chosen are placed as a form too, so the same measurement works for all
    // four.
    ASSERT_EQ(forms.size(), 1u);
    Point p = pagetest::lands(*forms[0], forms[0]->bbox.left, forms[0]->bbox.bottom);
    // Even indexes are the chosen pages 1 and 3. Mirrored sideways, their left corner lands at the
    // right edge, x = page width; on the others it stays at 0.
    EXPECT_NEAR(p.x, i % 2 == 0 ? pagetest::width_of(i + 1) : 0, 0.01) << "page " << i + 1;
  }
}

// /Rotate inherited from the page tree, or stored as -90 or 450: turned from what a viewer
// shows, and written as 0, 90, 180 or 270.
TEST_F(RotateWriter, ReadsInheritedAndOddRotations) {
  FixtureOptions opts;
  // The first page has no turn of its own and takes this one. The others store their own value,
  // which has to win over it.
  opts.inheritedRotate = 90;
  opts.inheritedCrop = Box{0, 0, 400, 600};
  writePdf(input,
           {makePage(400, 600), makePage(400, 600, -90), makePage(400, 600, 450), makePage(400, 600, -180),
            makePage(400, 600, -270)},
           opts);
  RotateSettings s;
  s.input = input;
  s.angle = 180;
  ASSERT_TRUE(pagetools::write_rotated(s, pdf, ui, Progress::none(), out));
  // Read as shown, the pages stand at 90, 270, 90, 180 and 90. Adding 180 gives 270, 450, 270, 360
  // and 270, written as 270, 90, 270, 0 and 270.
  EXPECT_EQ(rotations(out.string()), (std::vector<int>{270, 90, 270, 0, 270}));
  EXPECT_TRUE(qpdfCheck(out.string()));
  s.angle = 90;
  // The input is the source file again, not the first result, so page 1 goes from 90 to 180.
  ASSERT_TRUE(pagetools::write_rotated(s, pdf, ui, Progress::none(), out));
  EXPECT_EQ(rotations(out.string()), (std::vector<int>{180, 0, 180, 270, 180}));

  FlipSettings f;
  f.input = input;
  ASSERT_TRUE(pagetools::write_flipped(f, pdf, ui, Progress::none(), out));
  auto result = inspectPdf(out.string());
  ASSERT_EQ(result.pageCount(), 5);
  // Page 4 is upside down and still shows upright, 400 wide; the others are turned a quarter
  // either way and show 600 wide.
  const double shown_width[] = {600, 600, 600, 400, 600};
  for (int i = 0; i < 5; ++i) {
    const auto& page = result.pages[i];
    EXPECT_EQ(page.rawRotate, 0);
    EXPECT_NEAR(page.media.width(), shown_width[i], 0.01) << "page " << i + 1;
    // Sheet sides are 400 and 600, so the height is whatever the width leaves of 1000.
    EXPECT_NEAR(page.media.height(), 1000 - shown_width[i], 0.01) << "page " << i + 1;
  }
}

}  // namespace
