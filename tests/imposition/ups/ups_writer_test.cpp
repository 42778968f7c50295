// The n-up writers end to end: sheets read back from the output with their placed pages,
// marks and texts, mirrored backs, turn and tumble plans, and refusals that leave no output.
#include "imposition/ups/ups_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>

#include "common/common.h"
#include "common/progress.h"
#include "imposition/common/sheet_check.h"
#include "pdf/pdf_engine.h"
#include "support/fixtures.h"
#include "support/pdf_inspector.h"
#include "support/scripted_prompter.h"
#include "support/temp_dir.h"

using namespace testsupport;
using ups::UpsJob;

namespace {

// Writes small input files, runs the n-up writer on them and reads the output back to compare
// placed boxes, matrices, marks and texts with positions worked out by hand. Most tests take a job
// from job(), alter a few fields and pass it to run(), which also checks the file with qpdf. The
// writer stores its layout in the job it is given, so counts and margins are read from that job
// after the run. The fixture's input, output, engine and message recorder are shared by the
// successive runs within a test.
class UpsWriter : public ::testing::Test {
 protected:
  // Lengths typed into a job are points unless a test changes the unit, which makes them directly
  // comparable with the page boxes. The tolerance of 1 is what job() allows for.
  void SetUp() override {
    common::unit = "pt";
    common::tolerance = 1;
    common::default_font = "Helvetica";
  }
  void TearDown() override { common::unit = ""; }

  // A typed sheet whose print area is 1 pt smaller, so the tolerance makes it the sheet's
  // size less `margin` on each side.
  UpsJob job(double sheet_w, double sheet_h, double margin = 25) {
    UpsJob j;
    j.pdf_in = input;
    j.sh_wd = common::number_text(sheet_w);
    j.sh_ht = common::number_text(sheet_h);
    // For a sheet 850 wide and a margin of 25 this types 799, and with the tolerance the grid has
    // 800 to fill. Three cells of 200 with gaps of 10 take 620; a fourth would need 830 and does
    // not fit.
    j.prt_wd = common::number_text(sheet_w - 2 * margin - 1);
    j.prt_ht = common::number_text(sheet_h - 2 * margin - 1);
    // The two gaps differ on purpose: if they were equal, a layout that failed to exchange them
    // when the grid turns would go unnoticed.
    j.xg = "10";
    j.yg = "20";
    return j;
  }

  // Takes the job by reference because the layout results come back in it. A refused run returns
  // an empty result, so callers assert the page count before they index a page.
  InspectedPdf run(UpsJob& j, bool expect = true) {
    const bool ok = ups::write_file(j, pdf, ui, Progress::none());
    EXPECT_EQ(ok, expect) << ui.lastMessage();
    if (!ok) return {};
    EXPECT_TRUE(qpdfCheck(output));
    return inspectPdf(output);
  }

  static std::vector<const PlacedXObject*> forms(const InspectedPage& page) { return page.leafForms(); }

  // Edges may differ by up to 0.01 pt, which absorbs the rounding of numbers written to the file.
  static bool near_box(const Box& a, double l, double b, double r, double t) {
    return std::abs(a.left - l) < 0.01 && std::abs(a.bottom - b) < 0.01 && std::abs(a.right - r) < 0.01 &&
           std::abs(a.top - t) < 0.01;
  }

  // The form whose box lands with its lower-left corner nearest (x, y).
  static const PlacedXObject* at(const InspectedPage& page, double x, double y) {
    // Both coordinates must agree within 0.01, and the first such form is returned. A null result
    // means that nothing was placed at that corner, so callers assert before they use it.
    for (auto* f : page.leafForms())
      if (std::abs(f->pageBox.left - x) < 0.01 && std::abs(f->pageBox.bottom - y) < 0.01) return f;
    return nullptr;
  }

  // Declared first because input and output below call dir.file() in their initialisers, and
  // members are initialised in the order of declaration.
  TempDir dir;
  PdfEngine pdf;
  ScriptedPrompter ui;
  std::string input = dir.file("proof.pdf");
  // The name the writer derives from proof.pdf; nothing in the job sets it.
  std::string output = dir.file("proof_ups.pdf");
};

TEST_F(UpsWriter, StepAndRepeatFillsEachSheetWithOnePage) {
  // The second page is turned a quarter: it fills the same cells as shown.
  writePdf(input, {makePage(200, 300), makePage(300, 200, 270)});
  struct Case {
    bool auto_rotate;
    int cols, rows;
    // Cell size, first cell's corner and gaps. Upright, 3 x 200 + 2 x 10 = 620 leaves (850 - 620)
    // / 2 = 115 at the side. Turned, the gaps change places, and 5 x 200 + 4 x 10 = 1040 leaves
    // (1150 - 1040) / 2 = 55 below.
    double cw, ch, plm, pbm, gx, gy;
    double b;  // matrix b: 0 upright, 1 turned a quarter counter-clockwise
  };
  for (const Case& c :
       {Case{false, 3, 3, 200, 300, 115, 105, 10, 20, 0}, Case{true, 2, 5, 300, 200, 115, 55, 20, 10, 1}}) {
    SCOPED_TRACE(c.auto_rotate);
    UpsJob j = job(850, 1150);
    j.auto_rotate = c.auto_rotate;
    auto out = run(j);
    ASSERT_EQ(out.pageCount(), 2);
    EXPECT_EQ(j.ocol, c.cols);
    EXPECT_EQ(j.orow, c.rows);
    EXPECT_EQ(j.total, c.cols * c.rows);
    // Turning is chosen here because it holds more: 2 x 5 = 10 cells against 3 x 3 = 9.
    EXPECT_EQ(j.pmode, c.auto_rotate ? "l" : "p");
    std::set<int> objects;
    for (const auto& page : out.pages) {
      // Pages are told apart by address. The second input page has a quarter turn of its own, so
      // its matrix does not show the grid's turn alone and just its box is compared.
      const bool turned_input = &page == &out.pages[1];
      EXPECT_TRUE(near_box(page.media, 0, 0, 850, 1150));
      ASSERT_EQ(forms(page).size(), std::size_t(c.cols * c.rows));
      for (int r = 0; r < c.rows; ++r)
        for (int col = 0; col < c.cols; ++col) {
          const double x = c.plm + col * (c.cw + c.gx), y = c.pbm + r * (c.ch + c.gy);
          const PlacedXObject* f = at(page, x, y);
          ASSERT_NE(f, nullptr) << x << "," << y;
          EXPECT_TRUE(near_box(f->pageBox, x, y, x + c.cw, y + c.ch));
          if (!turned_input) {
            EXPECT_NEAR(f->matrix.b, c.b, 0.001);
          }
        }
      std::set<int> on_page;
      for (auto* f : forms(page)) on_page.insert(f->objectId);
      EXPECT_EQ(on_page.size(), 1u);  // one form serves every cell
      objects.insert(on_page.begin(), on_page.end());
    }
    // Two input pages give two form objects for the whole file, however many cells are filled.
    EXPECT_EQ(objects.size(), 2u);
  }
  EXPECT_EQ(ups::result_message(UpsJob{}, 3), "3 files imposed.");
}

// Two A4 pages one above the other do not fit a 310 x 450 mm sheet upright (594 mm); turned,
// 297 x 420 mm, they do, and Rotate turns them though the turned grid holds no more cells.
TEST_F(UpsWriter, RotateTurnsATypedGridThatFitsOnlyTurned) {
  writePdf(input, {makePage(595.28, 841.89)});
  for (const bool rotate : {false, true}) {
    SCOPED_TRACE(rotate);
    // Sheet lengths are typed in millimetres here, while the input page and the boxes read back
    // are in points: 310 mm is 878.74 pt.
    common::unit = "mm";
    UpsJob j;
    j.pdf_in = input;
    j.sh_wd = j.prt_wd = "310";
    j.sh_ht = j.prt_ht = "450";
    j.rows = "2";
    j.columns = "1";
    j.auto_rotate = rotate;
    if (!rotate) {
      // The upright pass is expected to fail and has no output to look at, hence the continue.
      run(j, false);
      EXPECT_EQ(ui.lastMessage(), "Sheet size is small.");
      continue;
    }
    auto out = run(j);
    ASSERT_EQ(out.pageCount(), 1);
    const InspectedPage& sheet = out.pages[0];
    EXPECT_TRUE(near_box(sheet.media, 0, 0, 878.74, 1275.59)) << sheet.media.right << " " << sheet.media.top;
    ASSERT_EQ(forms(sheet).size(), 2u);
    // Centred: 18.43 pt either side of the 841.89 pt wide cells, 42.52 pt below and above.
    for (const double y : {42.52, 637.80}) {
      const PlacedXObject* f = at(sheet, 18.43, y);
      ASSERT_NE(f, nullptr) << y;
      EXPECT_TRUE(near_box(f->pageBox, 18.43, y, 860.32, y + 595.28));
      // The sign is left open, so a quarter turn in either direction passes.
      EXPECT_NEAR(std::abs(f->matrix.b), 1, 0.001);  // turned a quarter
    }
  }
}

TEST_F(UpsWriter, CopiesTurnHeadToHeadAndOnFlippedBacks) {
  writePdf(input, {makePage(200, 300), makePage(200, 300)});
  // Turns read from the placed matrix: 0 (a 1), 90 (b 1), 180 (a -1), 270 (b -1).
  auto turn_of = [](const PlacedXObject& f) {
    // The tests run in turn and 270 is what remains, so a scaled or skewed matrix would also be
    // reported as 270.
    if (std::abs(f.matrix.a - 1) < 0.001) return 0;
    if (std::abs(f.matrix.b - 1) < 0.001) return 90;
    if (std::abs(f.matrix.a + 1) < 0.001) return 180;
    return 270;
  };
  struct Case {
    std::string name;
    bool auto_rotate, head, duplex, flip;
    // Index of the output page; 1 is the even sheet, which is a back in the duplex cases and a
    // front in the others.
    int sheet;
    std::vector<std::pair<Point, int>> cells;  // lower-left corner and turn
  };
  // Head-to-head turns alternate along rows in an upright grid and along columns in a turned one.
  // The corners follow from the cell steps: 105 + 320 = 425 upward, 115 + 320 = 435 across when
  // turned. On an upright back column 1 lies at 115 + 2 x 210 = 535.
  const std::vector<Case> cases = {
      {"upright, head", false, true, false, false, 0, {{{115, 105}, 0}, {{115, 425}, 180}, {{115, 745}, 0}}},
      {"upright back, head and flip",
       false,
       true,
       true,
       true,
       1,
       {{{535, 105}, 180}, {{535, 425}, 0}, {{535, 745}, 180}}},
      {"turned, head", true, true, false, false, 0, {{{115, 55}, 90}, {{435, 55}, 270}}},
      // Backs: column 1 is the rightmost (x 435).
      {"turned back", true, false, true, false, 1, {{{435, 55}, 270}, {{115, 55}, 270}}},
      {"turned back, head", true, true, true, false, 1, {{{435, 55}, 270}, {{115, 55}, 90}}},
      {"turned back, flip", true, false, true, true, 1, {{{435, 55}, 90}, {{115, 55}, 90}}},
      {"turned back, head and flip", true, true, true, true, 1, {{{435, 55}, 90}, {{115, 55}, 270}}},
      // Without duplex an even sheet is a front: flip back alone turns it a half.
      {"turned even front, flip", true, false, false, true, 1, {{{115, 55}, 270}, {{435, 55}, 270}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UpsJob j = job(850, 1150);
    j.auto_rotate = c.auto_rotate;
    j.head = c.head;
    j.flip_back = c.flip;
    j.duplex = c.duplex;
    auto out = run(j);
    ASSERT_EQ(out.pageCount(), 2);
    for (const auto& [corner, turn] : c.cells) {
      const PlacedXObject* f = at(out.pages[c.sheet], corner.x, corner.y);
      ASSERT_NE(f, nullptr) << corner.x << "," << corner.y;
      EXPECT_EQ(turn_of(*f), turn) << corner.x << "," << corner.y;
    }
  }
}

TEST_F(UpsWriter, DuplexBacksBackUpTheirFrontsHeadToHead) {
  // Seen through the sheet turned over sideways (the back mirrored about its vertical centre
  // line), each copy's head meets its front's head; with flip back it lies on the opposite
  // edge of the cell instead. Upright and turned grids, head-to-head rows or columns, and the
  // extra cells of mixed layouts beside either grid.
  struct Case {
    std::string name;
    double w, h, sheet_w, sheet_h;
    // Applied on top of job() and before duplex and flip back are set, so a case describes the
    // layout alone.
    std::function<void(UpsJob&)> set;
    // The expected orientation confirms that the case produced the grid its name promises; without
    // it a turned case could pass on an upright layout.
    std::string pmode;
  };
  const std::vector<Case> cases = {
      {"upright", 200, 300, 850, 1150, [](UpsJob&) {}, "p"},
      {"upright, head", 200, 300, 850, 1150, [](UpsJob& j) { j.head = true; }, "p"},
      {"turned", 200, 300, 850, 1150, [](UpsJob& j) { j.auto_rotate = true; }, "l"},
      {"turned, head", 200, 300, 850, 1150,
       [](UpsJob& j) {
         j.auto_rotate = true;
         j.head = true;
       },
       "l"},
      {"extra column", 200, 150, 1050, 1150,
       [](UpsJob& j) {
         j.mixed = true;
         j.yg = "10";
       },
       "p"},
      {"extra row", 200, 300, 900, 1200,
       [](UpsJob& j) {
         j.mixed = true;
         j.yg = "10";
       },
       "p"},
      {"extra row beside a turned grid", 200, 150, 1050, 1470,
       [](UpsJob& j) {
         j.mixed = true;
         j.auto_rotate = true;
         j.yg = "10";
       },
       "l"},
  };
  for (const Case& c : cases) {
    for (bool flip : {false, true}) {
      SCOPED_TRACE(c.name + (flip ? ", flip back" : ""));
      writePdf(input, {makePage(c.w, c.h), makePage(c.w, c.h)});
      UpsJob j = job(c.sheet_w, c.sheet_h);
      c.set(j);
      j.duplex = true;
      j.flip_back = flip;
      auto out = run(j);
      ASSERT_EQ(out.pageCount(), 2);
      EXPECT_EQ(j.pmode, c.pmode);
      const auto front = forms(out.pages[0]), back = forms(out.pages[1]);
      ASSERT_EQ(back.size(), front.size());
      // More than one copy is required, so that a layout with a lone cell cannot satisfy the
      // pairing below.
      ASSERT_GT(front.size(), 1u);
      for (const PlacedXObject* f : front) {
        // The back partner of a front box has its left and right edges mirrored and its height
        // kept. On an 850 sheet a front cell from 115 to 315 is sought on the back from 535 to
        // 735.
        const Box& fb = f->pageBox;
        const PlacedXObject* b = nullptr;
        for (const PlacedXObject* cand : back)
          if (near_box(cand->pageBox, c.sheet_w - fb.right, fb.bottom, c.sheet_w - fb.left, fb.top)) b = cand;
        ASSERT_NE(b, nullptr) << fb.left << "," << fb.bottom;
        const Point hf = f->head(), hb = b->head();
        const Point seen{c.sheet_w - hb.x, hb.y};  // the back's head, seen through the sheet
        // With flip back the head is reflected through the centre of the front cell. In a cell
        // from 105 to 405 high, a head at y 405 is expected at 105, and x is mirrored likewise.
        const Point want = flip ? Point{fb.left + fb.right - hf.x, fb.bottom + fb.top - hf.y} : hf;
        EXPECT_NEAR(seen.x, want.x, 0.01) << fb.left << "," << fb.bottom;
        EXPECT_NEAR(seen.y, want.y, 0.01) << fb.left << "," << fb.bottom;
      }
    }
  }
}

TEST_F(UpsWriter, DuplexBacksLieMirroredOnTheirFrontsGrid) {
  // The front fits 2 columns; the back, half a point narrower, alone would fit 3.
  writePdf(input, {makePage(260.5, 300), makePage(260, 300)});
  for (bool flip : {false, true}) {
    SCOPED_TRACE(flip);
    // The usable width is 800. Three fronts need 3 x 260.5 + 20 = 801.5 and do not fit, whereas
    // three backs need exactly 3 x 260 + 20 = 800. The back must follow the front's 2 x 3 grid, or
    // the copies would not meet.
    UpsJob j = job(850, 1150);
    j.duplex = true;
    j.flip_back = flip;
    auto out = run(j);
    ASSERT_EQ(out.pageCount(), 2);
    auto front = forms(out.pages[0]), back = forms(out.pages[1]);
    ASSERT_EQ(front.size(), 6u);
    ASSERT_EQ(back.size(), front.size());
    EXPECT_EQ(j.fb, "b");
    for (auto* b : back) {
      // Centres are compared instead of boxes, because the back page is half a point narrower than
      // its front and the edges cannot coincide.
      const double cx = (b->pageBox.left + b->pageBox.right) / 2, cy = (b->pageBox.bottom + b->pageBox.top) / 2;
      const bool backs_a_front = std::any_of(front.begin(), front.end(), [&](const PlacedXObject* f) {
        return std::abs(850 - (f->pageBox.left + f->pageBox.right) / 2 - cx) < 0.01 &&
               std::abs((f->pageBox.bottom + f->pageBox.top) / 2 - cy) < 0.01;
      });
      EXPECT_TRUE(backs_a_front) << cx << "," << cy;
      EXPECT_NEAR(b->pageBox.width(), 260, 0.01);  // its own size, not stretched
      EXPECT_NEAR(b->matrix.a, flip ? -1 : 1, 0.001);
    }
  }
}

TEST_F(UpsWriter, MixedLayoutAddsTurnedCellsBesideTheGrid) {
  writePdf(input, {makePage(200, 150), makePage(200, 150)});
  UpsJob j = job(1050, 1150);
  j.yg = "10";
  j.mixed = true;
  j.duplex = true;
  auto out = run(j);
  ASSERT_EQ(out.pageCount(), 2);
  // The upright grid holds 4 x 6 = 24 pages of 200 x 150, and a column of five turned ones fills
  // the strip beside it, which makes 29.
  EXPECT_EQ(j.total, 29);
  EXPECT_EQ(ups::result_message(j, 1), "proof_ups.pdf file created with 29 cards.");
  // Five turned cells 200 high with gaps of 10 take 1040 of the 1150, so they start at 55 and step
  // by 210.
  const double ys[5] = {55, 265, 475, 685, 895};
  for (int side = 0; side < 2; ++side) {
    SCOPED_TRACE(side == 0 ? "front" : "back");
    const auto& page = out.pages[side];
    ASSERT_EQ(forms(page).size(), 29u);
    // Grid and strip take 830 + 10 + 150 = 990 of 1050, which leaves 30 on either side. The strip
    // starts at 30 + 830 + 10 = 870 on the front and mirrors to 1050 - 870 - 150 = 30 on the back.
    const double strip_x = side == 0 ? 870 : 30;
    for (double y : ys) {
      const PlacedXObject* f = at(page, strip_x, y);
      ASSERT_NE(f, nullptr) << y;
      EXPECT_TRUE(near_box(f->pageBox, strip_x, y, strip_x + 150, y + 200));
      EXPECT_NEAR(f->matrix.b, side == 0 ? 1 : -1, 0.001);  // 90 on the front, 270 on the back
    }
    for (double x : side == 0 ? std::vector<double>{30, 240, 450, 660} : std::vector<double>{820, 610, 400, 190})
      EXPECT_NE(at(page, x, 100), nullptr) << x;
  }
}

TEST_F(UpsWriter, MixedBacksMirrorTheirFrontsBesideATypedMargin) {
  writePdf(input, {makePage(200, 150), makePage(200, 150)});
  UpsJob j = job(1050, 1150);
  j.yg = "10";
  j.mixed = true;
  j.duplex = true;
  // A typed margin puts the layout off centre. Its 990 run from 12 to 1002 on the front, so the
  // back has to start at 48; repeating 12 there would put the copies out of register.
  j.left_margin = "12";
  auto out = run(j);
  ASSERT_EQ(out.pageCount(), 2);
  auto front = forms(out.pages[0]), back = forms(out.pages[1]);
  ASSERT_EQ(back.size(), front.size());
  for (auto* b : back) {
    // Searches for a front by position instead of pairing by index, so the order in which the
    // cells are written does not matter.
    const bool mirrored = std::any_of(front.begin(), front.end(), [&](const PlacedXObject* f) {
      return near_box(b->pageBox, 1050 - f->pageBox.right, f->pageBox.bottom, 1050 - f->pageBox.left, f->pageBox.top);
    });
    EXPECT_TRUE(mirrored) << b->pageBox.left << "," << b->pageBox.bottom;
  }
}

TEST_F(UpsWriter, MixedCellsBesideATurnedGridStandUpright) {
  // Turned cells (6 x 6) beat upright ones (4 x 8); the row left above them takes 4 upright copies.
  writePdf(input, {makePage(200, 150)});
  UpsJob j = job(1050, 1470);
  j.yg = "10";
  j.mixed = true;
  j.auto_rotate = true;
  auto out = run(j);
  EXPECT_EQ(j.pmode, "l");
  // 36 turned cells and the 4 upright ones above them.
  EXPECT_EQ(j.total, 40);
  ASSERT_EQ(out.pageCount(), 1);
  int upright = 0;
  for (auto* f : forms(out.pages[0])) {
    EXPECT_GE(f->pageBox.left, -0.01);
    EXPECT_LE(f->pageBox.right, 1050.01);
    EXPECT_GE(f->pageBox.bottom, -0.01);
    EXPECT_LE(f->pageBox.top, 1470.01);
    // A matrix a of 1 picks out the upright copies; those in the turned grid have a near 0.
    if (std::abs(f->matrix.a - 1) < 0.001) {
      ++upright;
      // Six turned rows take 6 x 200 + 5 x 10 = 1250, and with the extra row 1410 of the 1470. The
      // stack starts at 30, which puts the row at 30 + 1250 + 10 = 1290.
      EXPECT_NEAR(f->pageBox.bottom, 1290, 0.01);
    }
  }
  EXPECT_EQ(upright, 4);
}

// Everything drawn on a page lies on it: placed pages, marks and the page's own paths.
void expect_all_on_the_page(const InspectedPage& page) {
  const Box& m = page.media;
  auto inside = [&](const Box& b) {
    return b.left >= m.left - 0.01 && b.bottom >= m.bottom - 0.01 && b.right <= m.right + 0.01 && b.top <= m.top + 0.01;
  };
  for (const PlacedXObject* f : page.leafForms()) EXPECT_TRUE(inside(f->pageBox)) << f->pageBox.left;
  for (const InspectedPath* p : page.strokedPaths()) {
    // A negative index marks a path drawn by the page itself, such as a cut mark. Paths inside a
    // form are left out, since the loop above looks at the boxes of the placed forms.
    if (p->xobject < 0) {
      EXPECT_TRUE(inside(p->bounds())) << p->bounds().left << "," << p->bounds().bottom;
    }
  }
}

TEST_F(UpsWriter, AutomaticSheetHoldsTheLargestPageOfAMixedFile) {
  // A job as it comes: a cropped page, a page turned a quarter and a smaller last page, with
  // bookmarks, page labels and a form field. The sheet takes the widest (320, the turned page
  // as shown) and the highest (380, the cropped page) of them.
  std::vector<FixturePage> pages = numberedPages(3, 200, 300);
  pages[0].width = 300;
  pages[0].height = 400;
  pages[0].crop = Box{10, 10, 290, 390};
  pages[1].width = 200;
  pages[1].height = 320;
  pages[1].rotate = 90;
  FixtureOptions options;
  options.parts.outlines = {{"One", 1, {}}, {"Three", 3, {}}};
  options.parts.labels = {{1, "r", "", 1}};
  options.parts.fields = {{2, "name", "Ada"}};
  writePdf(input, pages, options);
  UpsJob j = job(850, 1150);
  j.auto_ = true;
  // The automatic size needs both counts; with one missing the writer refuses, as the refusal
  // cases show.
  j.columns = j.rows = "2";
  j.cut_marks = true;
  j.bleed_length = "10";
  j.bleed_offset = "4";
  auto out = run(j);
  ASSERT_EQ(out.pageCount(), 3);
  for (const auto& page : out.pages) {
    // Two cells each way with one gap, plus room for the marks: 10 long and 4 off the cell need 14
    // on each side, 28 in all. The sheet is therefore 678 x 808 for the three pages alike, not
    // sized anew per page.
    EXPECT_TRUE(near_box(page.media, 0, 0, 2 * 320 + 10 + 28, 2 * 380 + 20 + 28));
    EXPECT_EQ(page.topLevel().size(), 4u);
    expect_all_on_the_page(page);
  }
  // The first page's copies are its crop box, 280 x 380, and fill the sheet's height.
  const Box first = out.pages[0].topLevel()[0]->pageBox;
  EXPECT_NEAR(first.width(), 280, 0.01);
  EXPECT_NEAR(first.height(), 380, 0.01);
}

TEST_F(UpsWriter, CutAndFoldMarksOfALoneCell) {
  writePdf(input, {makePage(200, 300)});
  // With no margin the 200 x 300 cell is centred on the 300 x 400 sheet at (50, 50), the origin of
  // the offsets below.
  UpsJob j = job(300, 400, 0);
  j.columns = j.rows = "1";
  j.cut_marks = true;
  j.bleed = "9";
  j.bleed_length = "20";
  j.bleed_offset = "5";
  j.fold_v = "2";
  j.fold_h = "1";
  j.cut_mark_color = "0 1 0 0";
  auto out = run(j);
  ASSERT_EQ(out.pageCount(), 1);
  auto stroked = out.pages[0].strokedPaths();
  // The marks share one stroked path in one colour, so the separate lines have to be read from its
  // subpaths.
  ASSERT_EQ(stroked.size(), 1u);
  EXPECT_TRUE(stroked[0]->strokeColour.isCmyk(0, 1, 0, 0));
  std::vector<std::pair<Point, Point>> s;
  for (const auto& sp : stroked[0]->subpaths) s.push_back({sp.front(), sp.back()});
  // Four heights with a mark at either side make 8, and three positions across with one above and
  // one below make 6.
  ASSERT_EQ(s.size(), 14u);
  // The direction counts: a mark has to start near the cell and run outward.
  auto has = [&](double x1, double y1, double x2, double y2) {
    return std::any_of(s.begin(), s.end(), [&](const auto& g) {
      return std::abs(g.first.x - x1) < 0.01 && std::abs(g.first.y - y1) < 0.01 && std::abs(g.second.x - x2) < 0.01 &&
             std::abs(g.second.y - y2) < 0.01;
    });
  };
  // With a bleed of 9 the cut lines lie at 9 and 291 in the 300 high cell. Two folds divide the
  // 282 between them into thirds of 94, at 103 and 197. A mark starts 5 off the cell at 45 and
  // ends 20 further on at 25.
  for (double h : {9.0, 291.0, 103.0, 197.0}) {
    EXPECT_TRUE(has(45, 50 + h, 25, 50 + h)) << h;
    EXPECT_TRUE(has(255, 50 + h, 275, 50 + h)) << h;
  }
  // The single fold across the width is the middle of 9 and 191, which is 100.
  for (double a : {9.0, 191.0, 100.0}) {
    EXPECT_TRUE(has(50 + a, 45, 50 + a, 25)) << a;
    EXPECT_TRUE(has(50 + a, 355, 50 + a, 375)) << a;
  }
}

TEST_F(UpsWriter, ExtraCellsMarkOnlyTheEdgesAwayFromTheGrid) {
  // Marks 10 long, 2 off the cell; the print area keeps the mixed examples' 1000 x 1100 and
  // 850 x 1150 once the mark room is taken.
  struct Segment {
    double x1, y1, x2, y2;
  };
  struct Case {
    std::string name;
    double page_w, page_h, sheet_w, sheet_h;
    int side;
    std::vector<Segment> present;
    // Starting points where a mark facing the grid or a neighbouring cell would begin. In the
    // front column the cells' left edge is 870, so a mark 2 off it toward the grid would start at
    // 868.
    std::vector<Point> absent;  // no mark starts here
  };
  const std::vector<Case> cases = {
      // Extra column at x 870 (front) or 30 (back), cells 150 x 200 from y 55.
      {"column front",
       200,
       150,
       1050,
       1150,
       0,
       {{1022, 55, 1032, 55}, {870, 53, 870, 43}, {1020, 1097, 1020, 1107}},
       {{868, 55}, {870, 257}, {868, 475}}},
      {"column back", 200, 150, 1050, 1150, 1, {{28, 55, 18, 55}, {30, 53, 30, 43}}, {{182, 55}, {182, 475}}},
      // Extra row at y 965, cells 300 x 200 at x 145 and 455.
      {"row front",
       200,
       300,
       900,
       1200,
       0,
       {{143, 965, 133, 965}, {757, 965, 767, 965}, {145, 1167, 145, 1177}},
       {{145, 963}, {447, 965}, {453, 965}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writePdf(input, {makePage(c.page_w, c.page_h), makePage(c.page_w, c.page_h)});
    // The margin of 13 combines with 12 for a mark and its offset to give the 25 of the other
    // mixed tests, which keeps the cell positions the same.
    UpsJob j = job(c.sheet_w, c.sheet_h, 13);
    j.yg = "10";
    j.mixed = true;
    j.duplex = true;
    j.cut_marks = true;
    j.bleed_length = "10";
    j.bleed_offset = "2";
    auto out = run(j);
    ASSERT_EQ(out.pageCount(), 2);
    std::vector<std::pair<Point, Point>> segments;
    for (auto* path : out.pages[c.side].strokedPaths())
      for (const auto& sp : path->subpaths) segments.push_back({sp.front(), sp.back()});
    // Present marks are matched at both ends, so length and direction are checked too. Absent ones
    // are matched at the start alone, which catches a mark of any length there.
    for (const Segment& g : c.present)
      EXPECT_TRUE(std::any_of(segments.begin(), segments.end(),
                              [&](const auto& s) {
                                return std::abs(s.first.x - g.x1) < 0.01 && std::abs(s.first.y - g.y1) < 0.01 &&
                                       std::abs(s.second.x - g.x2) < 0.01 && std::abs(s.second.y - g.y2) < 0.01;
                              }))
          << g.x1 << "," << g.y1;
    for (const Point& a : c.absent)
      EXPECT_FALSE(std::any_of(
          segments.begin(), segments.end(),
          [&](const auto& s) { return std::abs(s.first.x - a.x) < 0.01 && std::abs(s.first.y - a.y) < 0.01; }))
          << a.x << "," << a.y;
  }
}

TEST_F(UpsWriter, PlateCarriesTheSheetAndItsDescriptions) {
  writePdf(input, {makePage(200, 300), makePage(200, 300)});
  UpsJob j = job(900, 1150);
  j.plate_index = 1;
  // The plate is 100 wider than the sheet, so the sheet lies 50 in from the left, and pl_o raises
  // it by 30.
  j.pl_x = 1000;
  j.pl_y = 1400;
  j.pl_o = 30;
  j.pl_g = 0;
  j.job_desc = "[filename] [pageof]";
  j.job_desc_size = "12";
  j.plate_desc = "[page]";
  j.plate_desc_size = "20";
  auto out = run(j);
  ASSERT_EQ(out.pageCount(), 2);
  // The second page is inspected because its number shows that the placeholders are filled anew
  // for each sheet; on page 1 a fixed 1 would pass.
  const auto& page = out.pages[1];
  EXPECT_TRUE(near_box(page.media, 0, 0, 1000, 1400));
  // The grid (4 x 3 of 200 x 300) centred on the sheet, the sheet at (50, 30) on the plate.
  EXPECT_NE(at(page, 50 + 35, 30 + 105), nullptr);
  ASSERT_EQ(page.texts.size(), 6u);
  EXPECT_EQ(page.texts[0].text, "proof.pdf 2 of 2");
  // The matrix is a quarter turn counter-clockwise, so the job description reads upward. It starts
  // 14.17 to the right of the grid, whose right edge on the sheet is 35 + 830 = 865.
  EXPECT_TRUE(page.texts[0].matrix.near({0, 1, -1, 0, 50 + 865 + 14.17, 30 + 105 + 14.17}, 0.01));
  EXPECT_EQ(page.texts[5].text, "2");
  EXPECT_NEAR(page.texts[5].matrix.f, 30 - 56.69, 0.01);
}

TEST_F(UpsWriter, ColourBarIsWrittenOnceForTheSheetsThatShareIt) {
  writePdf(input, {makePage(200, 300), makePage(200, 300)});
  UpsJob j = job(850, 1150);
  j.top_strip = true;
  auto out = run(j);
  ASSERT_EQ(out.pageCount(), 2);
  std::set<int> bar_forms;
  for (const auto& page : out.pages) {
    ASSERT_EQ(forms(page).size(), 10u);  // nine copies and the bar
    const InspectedPath* target = nullptr;
    // Takes the first stroked path that lies inside a form as the target, and through it finds the
    // form that holds the bar.
    for (const auto& p : page.paths)
      if (p.stroked && p.xobject >= 0) target = target ? target : &p;
    ASSERT_NE(target, nullptr);
    bar_forms.insert(page.xobjects[target->xobject].objectId);
    Box b = target->bounds();  // the target's circle, centred above the grid
    EXPECT_NEAR((b.left + b.right) / 2, 425, 0.01);
    // The grid's upper edge is 105 + 3 x 300 + 2 x 20 = 1045, and the target is centred 14.17
    // above it.
    EXPECT_NEAR((b.bottom + b.top) / 2, 1045 + 14.17, 0.01);
    double leftmost = 425;
    for (const auto& p : page.paths)
      if (p.filled && p.xobject >= 0) leftmost = std::min(leftmost, p.bounds().left);
    EXPECT_GE(leftmost, 115 - 0.01);  // the squares stay within the margin
    // Together with the line above this confines the leftmost square: not outside the grid's left
    // edge at 115, yet less than 11.34 from it, so a bar that stops well short fails too.
    EXPECT_LT(leftmost, 115 + 11.34);
  }
  EXPECT_EQ(bar_forms.size(), 1u);
}

// Pages told apart by their width, all within the 1 pt tolerance of page 1.
std::vector<FixturePage> work_pages(int n, int rotate = 0) {
  std::vector<FixturePage> pages;
  for (int i = 1; i <= n; ++i) {
    // Page 4 is 200.6 wide, still within the tolerance. The tolerance of 1 is reached at page 6,
    // so the scheme serves up to six pages.
    const double w = 200 + 0.2 * (i - 1);
    // For a quarter turn the sides are exchanged, so that the page as shown is again about 200
    // wide and 300 high.
    pages.push_back(rotate % 180 ? makePage(300, w, rotate) : makePage(w, 300));
  }
  return pages;
}

// Undoes the width rule of work_pages(): a form 200.4 wide gives 0.4 / 0.2 + 1 = page 3. Rounding
// absorbs the inexact division. It reads the form's own box, since the placed box has been brought
// to page 1's size.
int page_of(const PlacedXObject& f) { return int(std::lround((f.bbox.width() - 200) / 0.2)) + 1; }

TEST_F(UpsWriter, WorkAndTurnMirrorsAcrossTheVerticalCentreLine) {
  struct Case {
    bool flip;
    int rotate;
    std::vector<double> turns;  // matrix a of columns 1 to 4
  };
  for (const Case& c : {Case{false, 0, {1, 1, 1, 1}}, Case{true, 0, {1, 1, -1, -1}}, Case{false, 90, {1, 1, 1, 1}}}) {
    SCOPED_TRACE(std::to_string(c.flip) + " rotate " + std::to_string(c.rotate));
    writePdf(input, work_pages(4, c.rotate));
    UpsJob j = job(900, 400);
    j.turn = true;
    j.columns = "4";
    j.rows = "1";
    j.flip_back = c.flip;
    auto out = run(j);
    ASSERT_EQ(out.pageCount(), 1);
    // Columns 1 and 4 are mirror partners and so are 2 and 3, so page 2 goes opposite page 1 and
    // page 4 opposite page 3. Once the sheet is turned sideways, each pair falls back to back.
    EXPECT_EQ(j.ipage, std::vector<std::string>{"1 3 4 2"});
    const std::vector<int> pages = {1, 3, 4, 2};
    for (int col = 0; col < 4; ++col) {
      // The step is one cell of 200 plus the gap of 10. The first position comes from the job
      // because run() has stored the margin there.
      const double x = j.plm + col * 210;
      const PlacedXObject* f = at(out.pages[0], x, 50);
      ASSERT_NE(f, nullptr) << col;
      EXPECT_TRUE(near_box(f->pageBox, x, 50, x + 200, 350)) << col;  // a turned input fills its cell as shown
      // page_of() reads the page from an unrotated width near 200; a page with a quarter turn has
      // a form 300 wide, and its matrix carries that turn as well.
      if (c.rotate == 0) {
        EXPECT_EQ(page_of(*f), pages[col]);
        EXPECT_NEAR(f->matrix.a, c.turns[col], 0.01);  // pages within the tolerance take page 1's size
      }
    }
  }
}

TEST_F(UpsWriter, WorkAndTumbleMirrorsAcrossTheHorizontalCentreLine) {
  writePdf(input, work_pages(4));
  for (bool flip : {false, true}) {
    UpsJob j = job(400, 1350);
    j.tumble = true;
    j.columns = "1";
    j.rows = "4";
    j.flip_back = flip;
    j.job_desc = "x";
    // Larger than the 10 expected below, which shows that the typed size has no effect in this
    // mode.
    j.job_desc_size = "24";
    auto out = run(j);
    ASSERT_EQ(out.pageCount(), 1);
    const std::vector<int> pages = {1, 3, 4, 2};
    for (int row = 0; row < 4; ++row) {
      // Here the mirror partners are rows 1 and 4 and rows 2 and 3, stepping by 300 + 20.
      const PlacedXObject* f = at(out.pages[0], 100, j.pbm + row * 320);
      ASSERT_NE(f, nullptr) << row;
      EXPECT_EQ(page_of(*f), pages[row]);
      // The upper half is turned over when flip back is off, the reverse of work and turn, where
      // it is flip back that turns the second half.
      EXPECT_NEAR(f->matrix.a, row >= 2 && !flip ? -1 : 1, 0.01) << row;
    }
    ASSERT_EQ(out.pages[0].texts.size(), 1u);
    EXPECT_DOUBLE_EQ(out.pages[0].texts[0].size, 10);  // the tumble's job description is always 10 pt
  }
}

TEST_F(UpsWriter, WorkSheetsReuseOneFormPerPageAndCountSheets) {
  writePdf(input, work_pages(2));
  UpsJob j = job(900, 400);
  j.turn = true;
  j.columns = "4";
  j.rows = "1";
  // Two pages cannot fill four columns, so this repeats them: four placed forms from two objects.
  j.fill_blanks = true;
  j.sheet_centre = true;
  j.plate_desc = "[pageof]";
  j.plate_desc_size = "10";
  auto out = run(j);
  ASSERT_EQ(out.pageCount(), 1);
  const auto& page = out.pages[0];
  ASSERT_EQ(forms(page).size(), 4u);
  std::set<int> objects;
  for (auto* f : forms(page)) objects.insert(f->objectId);
  EXPECT_EQ(objects.size(), 2u);
  ASSERT_EQ(page.strokedPaths().size(), 1u);  // the turning axis only
  EXPECT_NEAR(page.strokedPaths()[0]->bounds().left, 450, 0.01);
  // There are two input pages but a single output sheet, so 1 of 1 shows that sheets are counted
  // and not pages.
  EXPECT_EQ(page.texts.back().text, "1 of 1");

  // Reuses the job that already holds the first run's results, so the layout has to be worked out
  // afresh from the typed fields.
  j.fill_blanks = false;
  out = run(j);
  EXPECT_EQ(forms(out.pages[0]).size(), 2u);  // pages 1 and 2 at the ends of the row
}

TEST_F(UpsWriter, AutomaticWorkSheetHoldsTheLargestPage) {
  // Pages within the tolerance of page 1, the first the widest: cells take page 1's size.
  writePdf(input, {makePage(201, 300), makePage(200, 300), makePage(200, 300), makePage(200, 300)});
  UpsJob j = job(850, 1150);
  j.turn = true;
  j.auto_ = true;
  j.columns = "4";
  j.rows = "1";
  auto out = run(j);
  ASSERT_EQ(out.pageCount(), 1);
  // The width is four cells of page 1's 201 plus three gaps of 10. Cells sized from a narrower
  // later page would leave the sheet too small for page 1.
  EXPECT_TRUE(near_box(out.pages[0].media, 0, 0, 4 * 201 + 30, 300));
  EXPECT_EQ(forms(out.pages[0]).size(), 4u);
  expect_all_on_the_page(out.pages[0]);
}

TEST_F(UpsWriter, TurnWinsOverTumble) {
  writePdf(input, work_pages(2));
  UpsJob j = job(400, 1350);
  j.turn = j.tumble = true;
  // A single column has no mirror partner across the vertical line, so work and turn must refuse
  // it. Getting that message while both modes are set proves which one was used.
  j.columns = "1";
  run(j, false);
  EXPECT_EQ(ui.lastMessage(), "Cannot impose for Work and Turn on this sheet size.");
  // Tumble is still set, and the same column now works: 4 x 300 + 3 x 20 = 1260 fits the 1300
  // available.
  j.turn = false;
  run(j);
  EXPECT_EQ(ups::result_message(j, 1), "proof_ups.pdf file created with 1 columns and 4 rows.");
}

TEST_F(UpsWriter, StandardJobsTheProgramLaysOutFitWithTheirMarks) {
  // SRA3 sheets (320 x 450 mm) whose print area is the sheet, marks 1 mm long 1 mm off the
  // cells; the program finds the counts or the size itself, at any size tolerance.
  struct Case {
    std::string name;
    double w, h;  // page, mm
    std::function<void(UpsJob&)> set;
    long long ocol, orow;
  };
  const std::vector<Case> cases = {
      {"business cards, centre page", 91, 61, [](UpsJob& j) { j.centre_page = true; }, 3, 7},
      {"business cards, equal margins", 91, 61, [](UpsJob& j) { j.equal_margins = true; }, 3, 7},
      {"business cards with gutters", 91, 61, [](UpsJob& j) { j.xg = j.yg = "2"; }, 3, 7},
      {"A4 fit to page 2 x 2", 210, 297,
       [](UpsJob& j) {
         j.fit_page = true;
         j.columns = j.rows = "2";
       },
       2, 2},
      {"A4 fit to page 2 x 2, work and turn", 210, 297,
       [](UpsJob& j) {
         j.fit_page = true;
         j.columns = j.rows = "2";
         j.turn = true;
         j.fill_blanks = true;
       },
       2, 2},
  };
  // The counts expected are the same at both settings: a generous size tolerance must not squeeze
  // in another row or column.
  for (double tolerance : {1.0, 20.0}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name + ", tolerance " + std::to_string(tolerance));
      // Set again because SetUp() chose points; the sheet, the marks and the 2 mm gaps are all
      // typed in millimetres.
      common::unit = "mm";
      common::tolerance = tolerance;
      // The input file is measured in points, so the page size is converted before it is written.
      const double w = common::val(common::mm_to_pt_str(c.w)), h = common::val(common::mm_to_pt_str(c.h));
      writePdf(input, bled_pages(2, w, h));
      UpsJob j;
      j.pdf_in = input;
      j.sh_wd = j.prt_wd = "320";
      j.sh_ht = j.prt_ht = "450";
      j.cut_marks = true;
      // Marks take 1 + 1 mm on each side, which leaves 316 x 446. Three cards of 91 make 273 and
      // seven of 61 make 427; even with gaps of 2 they need just 277 x 439.
      j.bleed_length = j.bleed_offset = "1";
      j.fold_h = "1";
      c.set(j);
      const InspectedPdf out = run(j);
      EXPECT_EQ(j.ocol, c.ocol);
      EXPECT_EQ(j.orow, c.orow);
      expect_on_sheets(out, c.ocol * c.orow);
    }
  }
}

TEST_F(UpsWriter, RefusalsLeaveTheOldOutputAlone) {
  struct Case {
    std::string name;
    std::vector<FixturePage> pages;
    // Breaks one thing in a job that starts from the same sheet each time, so the message can be
    // traced to that change.
    std::function<void(UpsJob&)> set;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"no sheet", {makePage(200, 300)}, [](UpsJob& j) { j.sh_wd = ""; }, "Please specify Sheet size and Print area"},
      {"negative sheet",
       {makePage(200, 300)},
       [](UpsJob& j) {
         j.sh_ht = "-5";
         j.prt_ht = "-10";
       },
       "Please specify Sheet size and Print area"},
      {"print area", {makePage(200, 300)}, [](UpsJob& j) { j.prt_wd = "850.01"; }, "Improper Print area"},
      {"auto rows",
       {makePage(200, 300)},
       [](UpsJob& j) {
         j.auto_ = true;
         j.columns = "2";
       },
       "Auto Page Size requires both rows and columns to be specified."},
      {"negative columns",
       {makePage(200, 300)},
       [](UpsJob& j) { j.columns = "-2"; },
       "The number of rows and columns cannot be negative."},
      {"folds",
       {makePage(200, 300)},
       [](UpsJob& j) { j.fold_h = "101"; },
       "A cell edge can have at most 100 fold marks."},
      {"too many cells",
       {makePage(2, 2)},
       [](UpsJob& j) { j.xg = j.yg = ""; },
       "A sheet can hold at most 10,000 cells."},
      {"second page too big", {makePage(200, 300), makePage(900, 300)}, [](UpsJob&) {}, "Sheet size is small."},
      {"duplex sizes",
       {makePage(200, 300), makePage(200, 301.5)},
       [](UpsJob& j) { j.duplex = true; },
       "Pages 1 and 2 are of different sizes."},
      {"odd count", work_pages(3), [](UpsJob& j) { j.turn = true; }, "Page count is not even."},
      {"turn sizes",
       {makePage(200, 300), makePage(200, 300), makePage(202, 300), makePage(200, 300)},
       [](UpsJob& j) { j.tumble = true; },
       "Pages 2 and 3 are of different sizes."},
      {"tumble rows", work_pages(2),
       [](UpsJob& j) {
         j.tumble = true;
         // One row has no partner across the horizontal line, the counterpart of a single column
         // in work and turn.
         j.rows = "1";
       },
       "Cannot impose for Work and Tumble on this sheet size."},
      // Layouts whose cells, marks or sheet would run off the sheet or the plate.
      {"typed columns", {makePage(200, 300)}, [](UpsJob& j) { j.columns = "5"; }, "Sheet size is small."},
      {"typed margin", {makePage(200, 300)}, [](UpsJob& j) { j.bottom_margin = "250"; }, "Sheet size is small."},
      {"marks",
       {makePage(200, 300)},
       [](UpsJob& j) {
         // Four columns alone take 830 and would fit the 850 wide sheet; marks of 20 + 5 on both
         // sides raise this to 880.
         j.columns = "4";
         j.cut_marks = true;
         j.bleed_length = "20";
         j.bleed_offset = "5";
       },
       "Sheet size is small."},
      {"gripper",
       {makePage(200, 300)},
       [](UpsJob& j) {
         j.plate_index = 1;
         j.pl_x = 900;
         j.pl_y = 1200;
         j.pl_g = 230;
       },
       "Sheet size is small."},
      {"plate offset",
       {makePage(200, 300)},
       [](UpsJob& j) {
         j.plate_index = 1;
         j.pl_x = 900;
         j.pl_y = 1200;
         // The sheet would reach 60 + 1150 = 1210 on a plate 1200 high. In this case the plate is
         // wide enough, so the height alone is at fault.
         j.pl_o = 60;
       },
       "The sheet does not fit on the plate."},
      {"narrow plate",
       {makePage(200, 300)},
       [](UpsJob& j) {
         j.plate_index = 1;
         // The sheet is 850 wide and the plate 800, while the height would do.
         j.pl_x = 800;
         j.pl_y = 1200;
       },
       "The sheet does not fit on the plate."},
      {"later page overruns typed counts",
       {makePage(200, 300), makePage(200, 400)},
       [](UpsJob& j) { j.rows = "3"; },
       "Sheet size is small."},
      {"turn columns", work_pages(4),
       [](UpsJob& j) {
         j.turn = true;
         // Six columns of about 200 with five gaps need some 1250, more than the sheet's 850. The
         // number is even, so it is the width that causes the refusal.
         j.columns = "6";
       },
       "Cannot impose for Work and Turn on this sheet size."},
      {"turn plate offset", work_pages(4),
       [](UpsJob& j) {
         j.turn = true;
         j.plate_index = 1;
         j.pl_x = 900;
         j.pl_y = 1200;
         j.pl_o = 60;
       },
       "The sheet does not fit on the plate."},
      {"tumble margin", work_pages(4),
       [](UpsJob& j) {
         j.tumble = true;
         j.left_margin = "300";
       },
       "Cannot impose for Work and Tumble on this sheet size."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writePdf(input, c.pages);
    // Stands in for the result of an earlier run; finding it unchanged afterwards shows that a
    // refusal writes nothing over it, even when it comes from the second page.
    writeFile(output, "old output");
    UpsJob j = job(850, 1150);
    c.set(j);
    // Cleared for each case so that the comparison below covers exactly the messages of this run,
    // one and no more.
    ui.clearRecords();
    EXPECT_FALSE(ups::write_file(j, pdf, ui, Progress::none()));
    EXPECT_EQ(ui.messages, std::vector<std::string>{c.message});
    EXPECT_EQ(readFile(output), "old output");
    // The engine is shared by the cases, so a document left loaded after a refusal would carry
    // over into the next one.
    EXPECT_FALSE(pdf.HasDocument());
  }
  // Kept out of the table because the input is made differently: a file without pages fails on
  // opening, and the message names the file.
  makeNoPages(input);
  UpsJob j = job(850, 1150);
  j.turn = true;
  ui.clearRecords();
  EXPECT_FALSE(ups::write_file(j, pdf, ui, Progress::none()));
  EXPECT_EQ(ui.lastMessage(), "Unable to open proof.pdf : the PDF has no pages.");
}

}  // namespace
