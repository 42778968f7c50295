/*
 * Drawing helpers are tested here through their output: a callback draws on a real page, the PDF
 * is closed and parsed again, and the assertions look at the paths found in it. The colour bar
 * tests cover geometry, colours, the limit on its length and the caller's graphics state. The
 * rotation tests check where a turned shape lands. The last test replaces the shared engine in
 * `common::pdf`, which outlives it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "common/common.h"
#include "support/pdf_inspector.h"
#include "support/temp_dir.h"

using testsupport::InspectedPage;
using testsupport::TempDir;

namespace {

// Draws on one A4 page of a fresh document and reads the page back.
template <typename Draw>
InspectedPage drawn(Draw draw, int colour_space = PdfEngine::DeviceCMYK) {
  TempDir dir;
  const std::string file = dir.file("bar.pdf");
  PdfEngine pdf;
  // EXPECT is used here because the ASSERT macros return without a value and so can't be used in a
  // function that returns a page.
  EXPECT_TRUE(pdf.CreateNewPDF(file));
  EXPECT_TRUE(pdf.Append());
  pdf.SetColorSpace(colour_space);
  draw(pdf);
  EXPECT_TRUE(pdf.CloseFile()) << pdf.LastError();
  pdf.FreePDF();
  auto doc = testsupport::inspectPdf(file);
  EXPECT_TRUE(doc.ok) << doc.error;
  // A failed read yields an empty page, so the caller's own checks fail instead of an index
  // running past the end.
  return doc.pages.empty() ? InspectedPage{} : doc.pages[0];
}

struct Square {
  double left, right;
  std::array<double, 4> cmyk;
};

// The filled squares of the bar, in drawing order, with edges relative to the target centre.
std::vector<Square> squares(const InspectedPage& page, double cx, double cy) {
  std::vector<Square> out;
  for (const auto* p : page.filledPaths()) {
    // A square is a path made of exactly one rectangle; other filled paths are passed over.
    if (p->rects.size() != 1) continue;
    const auto& r = p->rects[0];
    EXPECT_NEAR(r.bottom - cy, -5.67, 0.01);
    EXPECT_NEAR(r.top - cy, 5.67, 0.01);
    const auto& v = p->fillColour.values;
    EXPECT_EQ(p->fillColour.family, "DeviceCMYK");
    // The size check guards the four reads. A fill with another number of components is left out,
    // which then shows up as a wrong count in the caller.
    if (v.size() == 4) out.push_back({r.left - cx, r.right - cx, {v[0], v[1], v[2], v[3]}});
  }
  return out;
}

// Fill colours in order outward from the target, the same on both sides. Tests index them modulo
// 12, so the 13th square has the first colour again.
const std::array<double, 4> kCycle[12] = {{1, 0, 0, 0},       {0, 1, 0, 0},  {.65, .57, .5, 0}, {0, 0, 0, .7},
                                          {0, 0, 1, 0},       {0, 0, 0, 1},  {.5, 0, 0, 0},     {0, .5, 0, 0},
                                          {.27, .20, .18, 0}, {0, 0, 0, .3}, {0, 0, .5, 0},     {0, 0, 0, .5}};

void expect_colour(const std::array<double, 4>& got, int index) {
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], kCycle[index][i], 0.001) << "colour " << index;
}

TEST(ColourBar, TargetAndSixSquaresEachSide) {
  InspectedPage page = drawn([](PdfEngine& pdf) { common::draw_colour_bar(pdf, 100, 400, 0, 10); });

  // Target: circle and cross, stroked in registration colour at 0.25.
  auto stroked = page.strokedPaths();
  ASSERT_FALSE(stroked.empty());
  for (const auto* p : stroked) {
    EXPECT_TRUE(p->strokeColour.isCmyk(1, 1, 1, 1));
    EXPECT_DOUBLE_EQ(p->lineWidth, 0.25);
  }
  testsupport::Box all = stroked[0]->bounds();
  for (const auto* p : stroked) {
    auto b = p->bounds();
    all.left = std::min(all.left, b.left);
    all.right = std::max(all.right, b.right);
    all.bottom = std::min(all.bottom, b.bottom);
    all.top = std::max(all.top, b.top);
  }
  EXPECT_NEAR(all.left, 100 - 5.67, 0.01);
  EXPECT_NEAR(all.right, 100 + 5.67, 0.01);
  EXPECT_NEAR(all.bottom, 400 - 5.67, 0.01);
  EXPECT_NEAR(all.top, 400 + 5.67, 0.01);

  auto sq = squares(page, 100, 400);
  // The left squares come first, then the right ones, each side running outward. Square k, from 0,
  // ends 25.51 + 11.34k from the centre. With x 100 and margin 10 there is room for 90: the sixth
  // ends at 82.21 and fits, a seventh would end at 93.55.
  ASSERT_EQ(sq.size(), 12u);
  const double left_edges[] = {-25.51, -36.85, -48.19, -59.53, -70.87, -82.21};
  const double right_edges[] = {25.51, 36.85, 48.19, 59.53, 70.87, 82.21};
  for (int i = 0; i < 6; ++i) {
    EXPECT_NEAR(sq[i].left, left_edges[i], 0.01) << i;
    EXPECT_NEAR(sq[6 + i].right, right_edges[i], 0.01) << i;
    EXPECT_NEAR(sq[6 + i].right - sq[6 + i].left, 11.34, 0.01);
    expect_colour(sq[i].cmyk, i);
    expect_colour(sq[6 + i].cmyk, i);
  }
}

TEST(ColourBar, LimitDecidesTheSquares) {
  struct {
    double x, margin;
    std::size_t per_side;
  } cases[] = {{100, 75, 0}, {25.51, 0, 1}, {25.5, 0, 0}, {180, 0, 14}, {100, 10, 6}};
  // The room is x minus the margin, and a square counts only if it fits whole. A room of 25 holds
  // none, exactly 25.51 holds one, and 180 holds 14, the last ending at 172.93. That case also
  // passes the end of the colour cycle.
  for (const auto& c : cases) {
    InspectedPage page = drawn([&](PdfEngine& pdf) { common::draw_colour_bar(pdf, c.x, 300, 0, c.margin); });
    EXPECT_FALSE(page.strokedPaths().empty()) << "target always drawn";
    auto sq = squares(page, c.x, 300);
    ASSERT_EQ(sq.size(), 2 * c.per_side) << c.x << " " << c.margin;
    for (std::size_t i = 0; i < c.per_side; ++i) {
      expect_colour(sq[i].cmyk, int(i % 12));
      expect_colour(sq[c.per_side + i].cmyk, int(i % 12));
      // The outer edge is the left one on the left side and the right one on the right side, hence
      // the different members.
      EXPECT_LE(std::abs(sq[i].left), c.x - c.margin + 1e-9);
      EXPECT_LE(std::abs(sq[c.per_side + i].right), c.x - c.margin + 1e-9);
    }
  }
}

TEST(ColourBar, LeavesTheCallersStateAsItWas) {
  int space_after = -1;
  InspectedPage page = drawn(
      [&](PdfEngine& pdf) {
        pdf.SetLineWidth(2);
        common::draw_colour_bar(pdf, 100, 400, 0, 10);
        space_after = pdf.GetColorSpace();
        // Drawn after the bar with no state set in between, so this rectangle shows which line
        // width and stroke colour the bar left behind. It is the last stroked path on the page.
        pdf.Rectangle(0, 0, 10, 20, PdfEngine::Stroke);
      },
      PdfEngine::DeviceRGB);
  EXPECT_EQ(space_after, PdfEngine::DeviceRGB);
  auto stroked = page.strokedPaths();
  ASSERT_FALSE(stroked.empty());
  const auto* last = stroked.back();
  ASSERT_EQ(last->rects.size(), 1u);
  EXPECT_NEAR(last->rects[0].left, 0, 0.01);
  EXPECT_NEAR(last->rects[0].bottom, 0, 0.01);
  EXPECT_NEAR(last->rects[0].top, 20, 0.01);
  EXPECT_DOUBLE_EQ(last->lineWidth, 2);
  EXPECT_FALSE(last->strokeColour.isCmyk(1, 1, 1, 1));
}

TEST(RotateCoords, TemplateLandsInTheCell) {
  // A 200 x 300 shape placed at the origin after the turn, as a page template would be.
  struct {
    std::int64_t angle;
    testsupport::Box expected;
  } cases[] = {{90, {0, 0, 300, 200}}, {180, {0, 0, 200, 300}}, {270, {0, 0, 300, 200}},
               {0, {0, 0, 200, 300}},  {-90, {0, 0, 200, 300}}, {360, {0, 0, 200, 300}}};
  // Quarter turns swap the sides, so 200 x 300 fills 300 x 200; at 90 the box runs from (50, 60)
  // to (350, 260). The angles 0, -90 and 360 leave the shape upright.
  for (const auto& c : cases) {
    InspectedPage page = drawn([&](PdfEngine& pdf) {
      pdf.SaveGraphicState();
      // The shift must come before the turn, so that it is measured along the page's own axes.
      pdf.TranslateCoords(50, 60);
      common::rotate_coords(pdf, c.angle, 200, 300);
      pdf.Rectangle(0, 0, 200, 300, PdfEngine::Stroke);
      pdf.RestoreGraphicState();
    });
    auto stroked = page.strokedPaths();
    ASSERT_EQ(stroked.size(), 1u) << c.angle;
    auto b = stroked[0]->rects[0];
    EXPECT_NEAR(b.left, 50 + c.expected.left, 0.01) << c.angle;
    EXPECT_NEAR(b.bottom, 60 + c.expected.bottom, 0.01) << c.angle;
    EXPECT_NEAR(b.right, 50 + c.expected.right, 0.01) << c.angle;
    EXPECT_NEAR(b.top, 60 + c.expected.top, 0.01) << c.angle;
  }
}

TEST(RotateCoords, QuarterTurnMovesTheOriginToTheRightCorner) {
  // Where the shape's own corner (0, 0) lands tells the turn apart from a mirror.
  struct {
    std::int64_t angle;
    double x, y;
  } cases[] = {{90, 300, 0}, {180, 200, 300}, {270, 0, 200}};
  // At 90 a point (x, y) goes to (300 - y, x), which puts the origin at (300, 0). At 270 it goes
  // to (y, 200 - x), which puts it at (0, 200).
  for (const auto& c : cases) {
    InspectedPage page = drawn([&](PdfEngine& pdf) {
      pdf.SaveGraphicState();
      common::rotate_coords(pdf, c.angle, 200, 300);
      pdf.MoveTo(0, 0);
      // The short segment gives the stroke something to draw; only its starting point is checked.
      pdf.LineTo(1, 0);
      pdf.StrokePath();
      pdf.RestoreGraphicState();
    });
    auto stroked = page.strokedPaths();
    ASSERT_EQ(stroked.size(), 1u);
    const auto& pts = stroked[0]->subpaths.at(0);
    EXPECT_NEAR(pts.at(0).x, c.x, 0.01) << c.angle;
    EXPECT_NEAR(pts.at(0).y, c.y, 0.01) << c.angle;
  }
}

// One engine for the whole program: made on first use, then kept with what it holds, and an
// engine installed before is the one used.
TEST(SharedEngine, CreatedOnFirstUseThenKept) {
  // Drops an engine left by earlier code, so that the next call has to make one.
  common::pdf.reset();
  PdfEngine& first = common::engine();
  EXPECT_EQ(common::pdf.get(), &first);
  ASSERT_TRUE(first.CreateNewPDF(""));
  EXPECT_TRUE(common::engine().HasDocument());
  first.Abandon();

  auto own = std::make_unique<PdfEngine>();
  // The address is taken before the move, which leaves `own` null. The assignment also destroys
  // the engine behind `first`, so that reference must not be used afterwards.
  PdfEngine* installed = own.get();
  common::pdf = std::move(own);
  EXPECT_EQ(&common::engine(), installed);
}

}  // namespace
