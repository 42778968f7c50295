// Cut and fold marks, OPA and L marks, side lay, register targets, furniture texts and the
// cell-grid arithmetic, drawn on a blank sheet and read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "common/common.h"
#include "imposition/common/cell_grid.h"
#include "imposition/common/sheet_furniture.h"
#include "imposition/common/sheet_marks.h"
#include "pdf/pdf_engine.h"
#include "support/pdf_inspector.h"
#include "support/temp_dir.h"

using namespace testsupport;
using namespace imposition;

namespace {

using Segment = std::pair<Point, Point>;

class SheetMarks : public ::testing::Test {
 protected:
  void SetUp() override {
    common::unit = "mm";
    common::default_font = "Helvetica";
  }
  void TearDown() override { common::unit = ""; }

  // Draws on one 1000 x 800 sheet and reads it back.
  InspectedPage draw(const std::function<void(PdfEngine&)>& paint) {
    const std::string file = dir.file("marks.pdf");
    PdfEngine pdf;
    pdf.CreateNewPDF(file);
    pdf.Append();
    pdf.SetPageWidth(1000);
    pdf.SetPageHeight(800);
    paint(pdf);
    EXPECT_TRUE(pdf.CloseFile());
    pdf.FreePDF();
    auto result = inspectPdf(file);
    EXPECT_TRUE(result.ok) << result.error;
    return result.pageCount() == 1 ? result.pages[0] : InspectedPage{};
  }

  static std::vector<Segment> segments(const InspectedPath& path) {
    std::vector<Segment> out;
    for (const auto& sp : path.subpaths)
      if (sp.size() == 2) out.push_back({sp[0], sp[1]});
    return out;
  }

  TempDir dir;
};

bool has_segment(const std::vector<Segment>& s, double x1, double y1, double x2, double y2) {
  return std::any_of(s.begin(), s.end(), [&](const Segment& g) {
    return std::abs(g.first.x - x1) < 0.01 && std::abs(g.first.y - y1) < 0.01 && std::abs(g.second.x - x2) < 0.01 &&
           std::abs(g.second.y - y2) < 0.01;
  });
}

TEST_F(SheetMarks, CropAndFoldMarksFollowTheTrimLines) {
  // Cell 200 x 300 at (100, 50), bleed 9, offset 5, length 20; two fold marks up the
  // height, one across the width; then the same cell with the counts exchanged.
  CutMarkStyle style{9, 20, 5, {0, 0, 0, 1}};
  struct Case {
    long long folds_v, folds_h;
    std::vector<double> heights, abscissas;
  };
  const std::vector<Case> cases = {{2, 1, {9, 291, 103, 197}, {9, 191, 100}},
                                   {1, 2, {9, 291, 150}, {9, 191, 69.67, 130.33}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folds_v);
    auto page = draw([&](PdfEngine& pdf) {
      draw_cell_marks(pdf, style, 100, 50, 200, 300, {true, true, true, true}, c.folds_v, c.folds_h);
    });
    auto stroked = page.strokedPaths();
    ASSERT_EQ(stroked.size(), 1u);  // one stroke for the whole cell
    EXPECT_TRUE(stroked[0]->strokeColour.isCmyk(0, 0, 0, 1));
    auto s = segments(*stroked[0]);
    EXPECT_EQ(s.size(), 2 * (c.heights.size() + c.abscissas.size()));
    for (double h : c.heights) {
      EXPECT_TRUE(has_segment(s, 95, 50 + h, 75, 50 + h)) << h;
      EXPECT_TRUE(has_segment(s, 305, 50 + h, 325, 50 + h)) << h;
    }
    for (double a : c.abscissas) {
      EXPECT_TRUE(has_segment(s, 100 + a, 45, 100 + a, 25)) << a;
      EXPECT_TRUE(has_segment(s, 100 + a, 355, 100 + a, 375)) << a;
    }
  }
}

TEST_F(SheetMarks, GridEdgesAreTheOuterOnesMirroredOnABack) {
  struct Case {
    bool from_right;
    long long col, row;
    bool inner;
    bool left, right, bottom, top;
  };
  // A 3 x 2 grid.
  const std::vector<Case> cases = {
      {false, 1, 1, false, true, false, true, false}, {false, 2, 1, false, false, false, true, false},
      {false, 3, 2, false, false, true, false, true}, {true, 3, 1, false, true, false, true, false},
      {true, 1, 2, false, false, true, false, true},  {false, 2, 1, true, true, true, true, true},
  };
  for (const Case& c : cases) {
    CellEdges e = grid_edges(c.from_right, c.col, c.row, 3, 2, c.inner);
    EXPECT_EQ(e.left, c.left) << c.col << "," << c.row;
    EXPECT_EQ(e.right, c.right) << c.col << "," << c.row;
    EXPECT_EQ(e.bottom, c.bottom) << c.col << "," << c.row;
    EXPECT_EQ(e.top, c.top) << c.col << "," << c.row;
  }
  EXPECT_TRUE(grid_edges(false, 1, 1, 1, 1, false).left && grid_edges(false, 1, 1, 1, 1, false).top);
}

TEST_F(SheetMarks, InteriorCellSetsItsColourAndStrokesNothing) {
  auto page = draw([](PdfEngine& pdf) {
    draw_cell_marks(pdf, {9, 20, 5, cmyk_of("None")}, 0, 0, 10, 10, {}, 3, 3);
    pdf.MoveTo(0, 0);
    pdf.LineTo(1, 1);
    pdf.StrokePath();
  });
  ASSERT_EQ(page.strokedPaths().size(), 1u);
  EXPECT_TRUE(page.strokedPaths()[0]->strokeColour.isCmyk(1, 1, 1, 1));  // "None": registration
}

TEST_F(SheetMarks, OpaDotsInWhiteRingsAndLMarks) {
  // Sheet 1000 x 800, margins 3 mm and 12.5 mm, dot 4 mm, ring 2 mm.
  OpaMarks m = opa_marks(true, true, "4", "3", "12.5", "2");
  EXPECT_DOUBLE_EQ(m.side, 8.5);
  EXPECT_DOUBLE_EQ(m.bottom, 35.43);
  EXPECT_DOUBLE_EQ(m.radius, 5.67);
  EXPECT_DOUBLE_EQ(m.ring, 5.67);
  auto page = draw([&](PdfEngine& pdf) { draw_opa(pdf, m, 1000, 800); });
  auto filled = page.filledPaths();
  ASSERT_EQ(filled.size(), 8u);
  const double cx[4] = {14.17, 985.83, 14.17, 985.83}, cy[4] = {41.1, 41.1, 758.9, 758.9};
  for (int i = 0; i < 8; ++i) {
    const double r = i < 4 ? 11.34 : 5.67;
    Box b = filled[i]->bounds();
    EXPECT_NEAR((b.left + b.right) / 2, cx[i % 4], 0.01) << i;
    EXPECT_NEAR((b.bottom + b.top) / 2, cy[i % 4], 0.01) << i;
    EXPECT_NEAR(b.width(), 2 * r, 0.01) << i;
    EXPECT_TRUE(filled[i]->fillColour.isCmyk(0, 0, 0, i < 4 ? 0 : 1)) << i;
  }
  auto stroked = page.strokedPaths();
  ASSERT_EQ(stroked.size(), 1u);
  auto s = segments(*stroked[0]);
  ASSERT_EQ(s.size(), 8u);
  EXPECT_TRUE(has_segment(s, 8.5, 35.43, 19.84, 35.43));
  EXPECT_TRUE(has_segment(s, 8.5, 35.43, 8.5, 46.77));
  EXPECT_TRUE(has_segment(s, 991.5, 764.57, 980.16, 764.57));
  EXPECT_TRUE(has_segment(s, 991.5, 764.57, 991.5, 753.23));
}

TEST_F(SheetMarks, SideLayGaugesAccumulateTheirMillimetreStep) {
  auto page = draw([](PdfEngine& pdf) { draw_side_lay(pdf, cmyk_of("1 1 1 1"), 100, 600, "Helvetica"); });
  auto stroked = page.strokedPaths();
  ASSERT_EQ(stroked.size(), 4u);  // ticks and lines of each gauge
  auto ticks = segments(*stroked[0]);
  ASSERT_EQ(ticks.size(), 18u);
  EXPECT_TRUE(has_segment(ticks, 11.34, 185.04, 11.34, 255.91));
  EXPECT_TRUE(has_segment(ticks, 9.92, 185.04, 9.92, 114.17));
  // The ninth pair stands at -22.64 and -24.06 from the origin: 2.83 added up eight times.
  EXPECT_TRUE(has_segment(ticks, 11.34 - 22.64, 185.04, 11.34 - 22.64, 255.91));
  EXPECT_TRUE(has_segment(ticks, 11.34 - 24.06, 185.04, 11.34 - 24.06, 114.17));
  EXPECT_DOUBLE_EQ(stroked[0]->lineWidth, 0.25);
  EXPECT_DOUBLE_EQ(stroked[1]->lineWidth, 0.5);
  EXPECT_TRUE(stroked[0]->strokeColour.isCmyk(1, 1, 1, 1));
  auto second = segments(*stroked[2]);
  EXPECT_TRUE(has_segment(second, 611.34, 185.04, 611.34, 255.91));
  ASSERT_EQ(page.texts.size(), 12u);
  EXPECT_EQ(page.texts[0].text, "0.0");
  EXPECT_EQ(page.texts[6].text, "8.0");
  EXPECT_DOUBLE_EQ(page.texts[0].size, 5);
  EXPECT_TRUE(page.texts[0].fillColour.isCmyk(0, 0, 0, 1));
  EXPECT_NEAR(page.texts[0].matrix.f, 185.04 + 72.28, 0.01);
}

TEST_F(SheetMarks, FurnitureMeasuresFromTheGrid) {
  SheetFrame frame{850, 1150, 115, 105, 200, 300, 10, 20, 3, 3};
  SheetFurniture f;
  f.job_color_picker = "Green";
  f.job_color = "";
  f.sheet_outline = true;
  f.cut_mark_color = "0 0 0 1";
  f.sheet_centre = true;
  f.r_mark = true;
  f.r_offset = length_pt("3");
  f.job_desc = "[filename] [page] [pageof]";
  f.job_desc_size = 12;
  f.plate_desc = "Plate [page]";
  f.plate_desc_size = 24;
  f.file_name = "job.pdf";
  auto page = draw([&](PdfEngine& pdf) {
    furniture_under(pdf, f, frame, 3, 10);
    furniture_over(pdf, f, frame, 3, 10);
  });
  // Job colour strip: white band 5 mm wide along the right edge.
  auto filled = page.filledPaths();
  ASSERT_GE(filled.size(), 1u);
  ASSERT_EQ(filled[0]->rects.size(), 1u);
  EXPECT_NEAR(filled[0]->rects[0].left, 850 - 14.17, 0.01);
  EXPECT_NEAR(filled[0]->rects[0].top, 1150, 0.01);
  EXPECT_TRUE(filled[0]->fillColour.isCmyk(0, 0, 0, 0));
  // Outline, two vertical and two horizontal division lines, register targets.
  auto stroked = page.strokedPaths();
  ASSERT_EQ(stroked.size(), 1u + 4u + 2u + 1u);
  EXPECT_NEAR(stroked[1]->bounds().left, 850.0 / 3, 0.01);
  EXPECT_NEAR(stroked[3]->bounds().bottom, 1150.0 / 3, 0.01);
  Box left_target = stroked[5]->bounds();
  EXPECT_NEAR((left_target.left + left_target.right) / 2, 115 - 8.5, 0.01);
  EXPECT_NEAR(left_target.width(), 8.5, 0.01);
  EXPECT_NEAR((stroked[6]->bounds().left + stroked[6]->bounds().right) / 2, 115 + 620 + 8.5, 0.01);
  auto cross = segments(*stroked[7]);
  EXPECT_TRUE(has_segment(cross, 115 - 8.5 + 7.08, 575, 115 - 8.5 - 7.08, 575));
  EXPECT_DOUBLE_EQ(stroked[7]->lineWidth, 0.25);
  // Job description turned up the sheet beside the grid; plate description flat below it.
  ASSERT_EQ(page.texts.size(), 6u);
  EXPECT_EQ(page.texts[0].text, "job.pdf 3 3 of 10");
  EXPECT_TRUE(page.texts[0].matrix.near({0, 1, -1, 0, 735 + 14.17, 105 + 14.17}, 0.01));
  EXPECT_DOUBLE_EQ(page.texts[0].size, 12);
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(page.texts[i].text, std::string(1, "CMYK"[i - 1]));
  EXPECT_EQ(page.texts[5].text, "Plate 3");
  EXPECT_NEAR(page.texts[5].matrix.f, -56.69, 0.01);
  EXPECT_DOUBLE_EQ(page.texts[5].size, 24);
  // The colour key: four 10 mm squares from 20 mm left of the centre, straddling the edge.
  std::vector<const InspectedPath*> keys;
  for (auto* p : filled)
    if (!p->rects.empty() && std::abs(p->rects[0].width() - 28.35) < 0.01) keys.push_back(p);
  ASSERT_EQ(keys.size(), 4u);
  EXPECT_NEAR(keys[0]->rects[0].left, 425 - 56.69, 0.01);
  EXPECT_NEAR(keys[0]->rects[0].bottom, -14.17, 0.01);
  EXPECT_TRUE(keys[0]->fillColour.isCmyk(1, 0, 0, 0));
  EXPECT_TRUE(keys[3]->fillColour.isCmyk(0, 0, 0, 1));
}

TEST_F(SheetMarks, PlaceholdersAreReplacedInOrder) {
  const std::string date = common::today_dmy();
  EXPECT_EQ(expand_placeholders("[filename] [page]", "job.pdf", 3, 10), "job.pdf 3");
  EXPECT_EQ(expand_placeholders("[pageof]", "job.pdf", 3, 10), "3 of 10");
  EXPECT_EQ(expand_placeholders("[date]/[page][page]", "x", 2, 2), date + "/22");
  // A file name bringing in a placeholder gets it replaced in its turn.
  EXPECT_EQ(expand_placeholders("[filename]", "a[date].pdf", 1, 1), "a" + date + ".pdf");
  EXPECT_EQ(expand_placeholders("plain", "x", 1, 1), "plain");
}

TEST_F(SheetMarks, CountsAreBoundedAndNeverDivideByZero) {
  EXPECT_EQ(fit_count(800, 10, 200), 3);
  EXPECT_EQ(fit_count(100, 0, 0), 0);
  EXPECT_EQ(fit_count(100, 0, -5), 0);
  EXPECT_EQ(fit_count(1e300, 0, 1e-300), 0);  // no finite count
  EXPECT_EQ(fit_count(1e12, 0, 1), 1000000000);
  EXPECT_EQ(floor_count(-5, 2), -3);
}

// Cells a whole number of millimetres long, as another program writes them in points
// (104 mm: 104 * 72 / 25.4), count in full in a length that holds them exactly, though the
// quotient in points comes out a rounding error short.
TEST_F(SheetMarks, WholeMillimetreCellsCountInFull) {
  auto pt = [](double mm) { return mm * 72 / 25.4; };
  struct Case {
    double extent, gap, cell;  // mm
    long long count;
  };
  const std::vector<Case> cases = {
      {312, 0, 104, 3}, {165, 0, 55, 3},   {330, 0, 110, 3},
      {375, 0, 125, 3}, {430, 10, 210, 2},                    // two A4 widths and a 10 mm gap
      {260, 10, 80, 3}, {205, 5, 100, 2},  {311, 0, 104, 2},  // a millimetre short
  };
  for (const Case& c : cases)
    EXPECT_EQ(fit_count(pt(c.extent), pt(c.gap), pt(c.cell)), c.count) << c.extent << " / " << c.cell;
  // Short of three by a hundredth of a point is short.
  EXPECT_EQ(fit_count(3 * pt(104) - 0.01, 0, pt(104)), 2);
}

TEST_F(SheetMarks, ABlockAndItsMarksLieOnTheSheetOnEverySide) {
  // A 580 x 780 block with marks 10 beyond it on a 600 x 800 sheet: each row leaves one side
  // short of the marks' room, or past the sheet by at most the slack.
  struct Case {
    const char* name;
    CellBlock block;
    bool on;
  };
  const double nan = std::nan("");
  const std::vector<Case> cases = {
      {"exactly", {10, 10, 580, 780}, true},
      {"room on the right only", {9, 10, 580, 780}, false},
      {"room on the left only", {10, 10, 581, 780}, false},
      {"room at the top only", {10, 9, 580, 780}, false},
      {"room at the bottom only", {10, 10, 580, 781}, false},
      {"within the slack on every side", {9.5, 9.5, 581, 781}, true},
      {"past the slack", {9.4, 10, 580, 780}, false},
      {"not a number", {nan, 10, 580, 780}, false},
  };
  // The operator's size tolerance has no say in it.
  for (double tolerance : {0.0, 1.0, 20.0}) {
    common::tolerance = tolerance;
    for (const Case& c : cases) EXPECT_EQ(on_sheet(c.block, 10, 600, 800), c.on) << c.name << " " << tolerance;
    // A4 pages of 595 x 842 on a sheet of 210 x 297 mm.
    EXPECT_TRUE(on_sheet({0, 0, 595, 842}, 0, 595.28, 841.89));
    EXPECT_EQ(plate_fit_error(600, 1000, 0.5, 600, 1000), "");
    EXPECT_EQ(plate_fit_error(600, 1000, 1, 600, 1000), kSheetOffPlate);
    EXPECT_EQ(plate_fit_error(598, 1000, 0, 600, 1000), kSheetOffPlate);
  }
  common::tolerance = 1;
}

TEST_F(SheetMarks, SpreadsKeepTheCountsAndTheMarksOnTheSheet) {
  struct Case {
    const char* name;
    double sheet, cells;
    long long n;
    bool equal;
    double room, gap, margin;
  };
  const std::vector<Case> cases = {
      {"centred, no marks", 850, 600, 3, false, 0, 83.333, 41.667},
      {"equal margins, no marks", 850, 600, 3, true, 0, 62.5, 62.5},
      {"centred, share above the marks' room", 850, 600, 3, false, 40, 83.333, 41.667},
      {"centred, marks take the edges", 850, 600, 3, false, 50, 75, 50},
      {"equal margins, marks take the edges", 850, 600, 3, true, 70, 55, 70},
      {"one cell stays centred", 850, 800, 1, false, 30, 50, 25},
      {"typed cells that leave no room", 850, 800, 4, false, 30, 12.5, 6.25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    double margin = -1;
    EXPECT_NEAR(spread_cells(c.sheet, c.cells, c.n, c.equal, c.room, margin), c.gap, 0.001);
    EXPECT_NEAR(margin, c.margin, 0.001);
  }
}

TEST_F(SheetMarks, FitAndScaleTheCopy) {
  common::unit = "pt";
  struct Case {
    CellScaling s;
    double w, h;
    std::string refusal;
  };
  const std::vector<Case> cases = {
      // 800 / (3 x 200 + 2 x 10) enlarges: 3 copies and 2 gaps take 794.19 of 800.
      {{true, "3", "", false, "", ""}, 258.06, 387.10, ""},
      {{true, "", "2", false, "", ""}, 354.84, 532.26, ""},
      {{true, "3", "2", false, "", ""}, 258.06, 387.10, ""},
      // A reduction fills the length exactly: (800 - 7 x 10) / (8 x 200), 8 x 91.25 + 70 = 800.
      {{true, "8", "", false, "", ""}, 91.25, 136.875, ""},
      {{true, "81", "", false, "", ""}, 0, 0, "Sheet size is small."},  // gaps take the width
      {{true, "1", "", false, "", ""}, 500, 3000, ""},                  // a 5 pt wide page: capped at 100
      {{false, "", "", true, "50", ""}, 100, 150, ""},
      {{false, "", "", false, "100", ""}, 100, 150, ""},
      {{false, "", "", false, "100", "50"}, 100, 50, ""},
      {{false, "", "", true, "", "200"}, 400, 600, ""},
      {{true, "", "", false, "", ""}, 0, 0, "Please enter the number of rows and/or columns"},
      {{false, "", "", false, "0", ""}, 0, 0, "Sheet size is small."},
      {{false, "", "", true, "-10", ""}, 0, 0, "Sheet size is small."},
  };
  for (const Case& c : cases) {
    double w = c.s.columns == "1" ? 5 : 200, h = c.s.columns == "1" ? 30 : 300;
    const std::string refusal = scale_cell(c.s, 800, 1100, 10, 20, w, h);
    EXPECT_EQ(refusal, c.refusal) << c.s.scale_x;
    if (c.refusal.empty()) {
      EXPECT_NEAR(w, c.w, 0.01) << c.s.columns << c.s.scale_x;
      EXPECT_NEAR(h, c.h, 0.01) << c.s.columns << c.s.scale_x;
    }
  }
}

}  // namespace
