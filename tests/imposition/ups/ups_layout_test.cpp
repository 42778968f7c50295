// The n-up sheet, grid and page-plan arithmetic against worked examples.
#include "imposition/ups/ups_layout.h"

#include <gtest/gtest.h>

#include <functional>

#include "common/common.h"

using ups::StepLayout;
using ups::UpsJob;
using ups::WorkLayout;

namespace {

class UpsLayout : public ::testing::Test {
 protected:
  void SetUp() override {
    common::unit = "pt";
    common::tolerance = 1;
  }
  void TearDown() override { common::unit = ""; }

  // Sheet 850 x 1150 with an 800 x 1100 print area, gaps 10 across and 20 up.
  static UpsJob job() {
    UpsJob j;
    j.osx = 850;
    j.osy = 1150;
    j.opx = 800;
    j.opy = 1100;
    j.xg = "10";
    j.yg = "20";
    return j;
  }
};

TEST_F(UpsLayout, SheetAndPrintAreaOfAFile) {
  UpsJob a;
  a.auto_ = true;
  a.columns = "3";
  a.rows = "2";
  a.xg = "10";
  a.yg = "20";
  a.cut_marks = true;
  a.bleed_length = "14.17";
  a.bleed_offset = "8.5";
  ups::prepare_sheet(a, 210, 297);
  EXPECT_NEAR(a.osx, 695.34, 0.001);
  EXPECT_NEAR(a.osy, 659.34, 0.001);
  EXPECT_NEAR(a.opx, 650, 0.001);
  EXPECT_NEAR(a.opy, 614, 0.001);

  // A negative offset cancelling the mark length reserves nothing.
  a.bleed_offset = "-14.17";
  ups::prepare_sheet(a, 210, 297);
  EXPECT_NEAR(a.blo, -14.17, 0.001);
  EXPECT_NEAR(a.opx, a.osx, 0.001);

  common::unit = "mm";
  UpsJob t;
  t.sh_wd = "320";
  t.sh_ht = "330";
  t.prt_wd = "310";
  t.prt_ht = "320";
  t.bleed = "3";
  t.bleed_length = "5";
  ups::prepare_sheet(t, 100, 100);
  EXPECT_NEAR(t.osx, 907.09, 0.001);
  EXPECT_NEAR(t.osy, 935.43, 0.001);
  EXPECT_NEAR(t.opx, 879.74, 0.001);
  EXPECT_NEAR(t.opy, 908.09, 0.001);
  EXPECT_EQ(t.bl, 0);  // cut marks off
  EXPECT_EQ(t.bll, 0);
}

TEST_F(UpsLayout, StepAndRepeatGrids) {
  struct Case {
    std::string name;
    std::function<void(UpsJob&)> set;
    double w, h;
    std::string pmode;
    long long ocol, orow, aocol, aorow, total;
    double cw, ch, plm, pbm, ogx, ogy;
  };
  const std::vector<Case> cases = {
      {"upright 3 x 3", [](UpsJob&) {}, 200, 300, "p", 3, 3, 0, 0, 9, 200, 300, 115, 105, 10, 20},
      {"turned 2 x 5 beats 9", [](UpsJob& j) { j.auto_rotate = true; }, 200, 300, "l", 2, 5, 0, 0, 10, 300, 200, 115,
       55, 20, 10},
      {"typed 2 x 2 loses to the turned grid",
       [](UpsJob& j) {
         j.auto_rotate = true;
         j.columns = "2";
         j.rows = "2";
       },
       200, 300, "l", 2, 5, 0, 0, 10, 300, 200, 115, 55, 20, 10},
      // Turned cells take the gaps turned with them: 3 x 5 against 3 x 4 upright. Counted with the
      // gaps left on their axes the turned grid would be 2 x 6 (columns) or 3 x 6 (rows).
      {"turned cells count with turned gaps",
       [](UpsJob& j) {
         j.auto_rotate = true;
         j.xg = "70";
         j.yg = "10";
       },
       150, 250, "l", 3, 5, 0, 0, 15, 250, 150, 40, 60, 10, 70},
      {"centre page", [](UpsJob& j) { j.centre_page = true; }, 200, 300, "p", 3, 3, 0, 0, 9, 200, 300, 41.6667, 41.6667,
       83.3333, 83.3333},
      {"equal margins win",
       [](UpsJob& j) {
         j.centre_page = true;
         j.equal_margins = true;
       },
       200, 300, "p", 3, 3, 0, 0, 9, 200, 300, 62.5, 62.5, 62.5, 62.5},
      {"left margin typed",
       [](UpsJob& j) {
         j.left_margin = "12";
         j.bottom_margin = "7";
       },
       200, 300, "p", 3, 3, 0, 0, 9, 200, 300, 12, 7, 10, 20},
      {"mixed extra column",
       [](UpsJob& j) {
         j.mixed = true;
         j.osx = 1050;
         j.opx = 1000;
         j.yg = "10";
       },
       200, 150, "p", 4, 6, 1, 5, 29, 200, 150, 30, 100, 10, 10},
      {"mixed extra row",
       [](UpsJob& j) {
         j.mixed = true;
         j.osx = 900;
         j.osy = 1200;
         j.opx = 850;
         j.opy = 1150;
         j.yg = "10";
       },
       200, 300, "p", 4, 3, 2, 1, 14, 200, 300, 35, 35, 10, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UpsJob j = job();
    c.set(j);
    StepLayout L;
    ASSERT_EQ(ups::layout_step(j, c.w, c.h, L), "");
    EXPECT_EQ(L.pmode, c.pmode);
    EXPECT_EQ(L.ocol, c.ocol);
    EXPECT_EQ(L.orow, c.orow);
    if (j.mixed) {
      EXPECT_EQ(L.aocol, c.aocol);
      EXPECT_EQ(L.aorow, c.aorow);
    }
    EXPECT_EQ(L.total, c.total);
    EXPECT_NEAR(L.cw, c.cw, 0.01);
    EXPECT_NEAR(L.ch, c.ch, 0.01);
    EXPECT_NEAR(L.plm, c.plm, 0.01);
    EXPECT_NEAR(L.pbm, c.pbm, 0.01);
    EXPECT_NEAR(L.ogx, c.ogx, 0.01);
    EXPECT_NEAR(L.ogy, c.ogy, 0.01);
  }
}

// Fit to page on a landscape sheet of 450 x 320 mm, the print area the whole sheet: the copies
// fill the typed columns across its width, or the typed rows up its height, whichever is less.
TEST_F(UpsLayout, FitToPageOnALandscapeSheet) {
  common::unit = "mm";
  common::tolerance = 0;
  auto mm = [](double v) { return v * 72 / 25.4; };
  struct Case {
    std::string name;
    bool turn;  // work and turn, else step and repeat
    double w, h;
    std::string columns, rows, gap_x, gap_y;
    double copy_w, copy_h;  // mm
    long long ocol, orow;
  };
  const std::vector<Case> cases = {
      // 2 x 210 widened to 450: 225 x 318.21, one row.
      {"two A4 columns", false, 210, 297, "2", "", "0", "0", 225, 297 * 225.0 / 210, 2, 1},
      // 320 / 297 would widen more, so the columns decide.
      {"two A4 columns and a row", false, 210, 297, "2", "1", "0", "0", 225, 297 * 225.0 / 210, 2, 1},
      // 450 = 3 x 10 + 4 x 105: half size, and two rows of 148.5 with a 10 gap fit in 320.
      {"four A4 columns with gaps", false, 210, 297, "4", "", "10", "10", 105, 148.5, 4, 2},
      // 3 x 150 = 450: 150 x 75, and four rows of 75 fit in 320.
      {"three wide columns", false, 200, 100, "3", "", "0", "0", 150, 75, 3, 4},
      // An enlargement counts the gaps as scaled: up 320 / (20 + 2 x 140) = 16 / 15; across
      // 450 / (20 + 2 x 200) would widen more.
      {"the rows decide", false, 200, 140, "2", "2", "20", "20", 200 * 16.0 / 15, 140 * 16.0 / 15, 2, 2},
      // 160 high fills 320 in two rows; five columns of 80 fit in 450.
      {"two rows", false, 100, 200, "", "2", "0", "0", 80, 160, 5, 2},
      // 2 x 225 = 450, and two rows of 112.5 fit in 320.
      {"work and turn, two columns", true, 200, 100, "2", "", "0", "0", 225, 112.5, 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UpsJob j;
    j.sh_wd = j.prt_wd = "450";
    j.sh_ht = j.prt_ht = "320";
    j.fit_page = true;
    j.columns = c.columns;
    j.rows = c.rows;
    j.xg = c.gap_x;
    j.yg = c.gap_y;
    ups::prepare_sheet(j, mm(c.w), mm(c.h));
    double w = 0, h = 0;
    long long ocol = 0, orow = 0;
    if (c.turn) {
      WorkLayout L;
      ASSERT_EQ(ups::layout_work(j, false, mm(c.w), mm(c.h), L), "");
      w = L.page_wd, h = L.page_ht, ocol = L.ocol, orow = L.orow;
    } else {
      StepLayout L;
      ASSERT_EQ(ups::layout_step(j, mm(c.w), mm(c.h), L), "");
      w = L.page_wd, h = L.page_ht, ocol = L.ocol, orow = L.orow;
    }
    EXPECT_NEAR(w, mm(c.copy_w), 0.01);
    EXPECT_NEAR(h, mm(c.copy_h), 0.01);
    EXPECT_EQ(ocol, c.ocol);
    EXPECT_EQ(orow, c.orow);
  }
}

TEST_F(UpsLayout, MixedStripsStandBesideOrAboveTheGrid) {
  UpsJob j = job();
  j.mixed = true;
  j.osx = 1050;
  j.opx = 1000;
  j.yg = "10";
  StepLayout L;
  ASSERT_EQ(ups::layout_step(j, 200, 150, L), "");
  EXPECT_TRUE(L.has_extra_columns);
  EXPECT_NEAR(L.strip_x, 870, 0.01);
  EXPECT_NEAR(L.strip_y, 55, 0.01);
  EXPECT_NEAR(L.strip_gap_y, 10, 0.01);

  j = job();
  j.mixed = true;
  j.osx = 900;
  j.osy = 1200;
  j.opx = 850;
  j.opy = 1150;
  j.yg = "10";
  ASSERT_EQ(ups::layout_step(j, 200, 300, L), "");
  EXPECT_TRUE(L.has_extra_rows);
  EXPECT_NEAR(L.strip_y, 35 + 3 * 300 + 20 + 10, 0.01);
  EXPECT_NEAR(L.strip_x, 145, 0.01);
  EXPECT_NEAR(L.strip_gap_x, 10, 0.01);
}

TEST_F(UpsLayout, SpreadMixedLayoutsStayOnTheSheet) {
  // Grid and extra column share the sheet's width: 4 x 200 + 1 x 150 in 1050 leaves 100.
  for (bool equal : {false, true}) {
    SCOPED_TRACE(equal ? "equal margins" : "centre page");
    UpsJob j = job();
    j.mixed = true;
    j.osx = 1050;
    j.opx = 1000;
    j.yg = "10";
    (equal ? j.equal_margins : j.centre_page) = true;
    StepLayout L;
    ASSERT_EQ(ups::layout_step(j, 200, 150, L), "");
    const double gap = equal ? 100.0 / 6 : 100.0 / 5;
    EXPECT_NEAR(L.ogx, gap, 0.01);
    EXPECT_NEAR(L.plm, equal ? gap : gap / 2, 0.01);
    EXPECT_NEAR(L.strip_x, L.plm + 4 * 200 + 4 * gap, 0.01);
    EXPECT_NEAR(L.strip_x + 150 + L.plm, 1050, 0.01);  // the strip ends one margin from the edge
    EXPECT_NEAR(L.strip_y + 5 * 200 + 4 * L.strip_gap_y + L.strip_y, 1150, 0.01);
  }
}

TEST_F(UpsLayout, PlateGripperRaisesTheBottomMargin) {
  common::unit = "mm";
  UpsJob j = job();
  j.xg = j.yg = "";
  j.rows = "1";
  j.plate_index = 1;
  j.pl_g = 10;
  j.bll = 14.17;
  j.blo = 8.5;
  StepLayout L;
  ASSERT_EQ(ups::layout_step(j, 200, 1080, L), "");
  EXPECT_NEAR(L.pbm, 51.02, 0.001);  // centred 35
  ASSERT_EQ(ups::layout_step(j, 200, 990, L), "");
  EXPECT_NEAR(L.pbm, 80, 0.001);
}

TEST_F(UpsLayout, StepRefusals) {
  struct Case {
    std::string name;
    std::function<void(UpsJob&)> set;
    double w, h;
    std::string refusal;
  };
  const std::vector<Case> cases = {
      {"page wider than the print area", [](UpsJob&) {}, 900, 300, "Sheet size is small."},
      {"no columns", [](UpsJob& j) { j.columns = "0"; }, 200, 300, "Sheet size is small."},
      {"fit without counts", [](UpsJob& j) { j.fit_page = true; }, 200, 300,
       "Please enter the number of rows and/or columns"},
      {"tiny copies", [](UpsJob& j) { j.xg = j.yg = ""; }, 0.5, 0.5, "A sheet can hold at most 10,000 cells."},
      {"huge typed grid",
       [](UpsJob& j) {
         j.columns = "100000";
         j.rows = "100000";
       },
       200, 300, "A sheet can hold at most 10,000 cells."},
      {"huge mixed grid",
       [](UpsJob& j) {
         j.xg = j.yg = "";
         j.mixed = true;
         j.columns = "99";
         j.rows = "101";
       },
       1, 10, "A sheet can hold at most 10,000 cells."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UpsJob j = job();
    c.set(j);
    StepLayout L;
    EXPECT_EQ(ups::layout_step(j, c.w, c.h, L), c.refusal);
  }
}

TEST_F(UpsLayout, GridsThatRunOffTheSheetAreRefused) {
  // 200 x 300 copies on the 850 x 1150 sheet; each case fits once the fault is taken away.
  struct Case {
    std::string name;
    std::function<void(UpsJob&)> fault, fix;
    int writer = 0;  // 0 step and repeat, 1 work and turn, 2 work and tumble
  };
  const std::vector<Case> cases = {
      {"typed columns overrun the sheet", [](UpsJob& j) { j.columns = "5"; }, [](UpsJob& j) { j.columns = "4"; }},
      {"typed rows overrun the sheet", [](UpsJob& j) { j.rows = "4"; }, [](UpsJob& j) { j.rows = "3"; }},
      {"typed left margin", [](UpsJob& j) { j.left_margin = "250"; }, [](UpsJob& j) { j.left_margin = "200"; }},
      {"typed bottom margin", [](UpsJob& j) { j.bottom_margin = "250"; }, [](UpsJob& j) { j.bottom_margin = "200"; }},
      // 4 columns (830) fit alone, not with marks 25 beyond each side.
      {"marks beyond the edge",
       [](UpsJob& j) {
         j.columns = "4";
         j.cut_marks = true;
         j.bll = 20;
         j.blo = 5;
       },
       [](UpsJob& j) { j.blo = -10; }},
      {"gripper lifts the grid off the top",
       [](UpsJob& j) {
         j.plate_index = 1;
         j.pl_g = 230;
       },
       [](UpsJob& j) { j.pl_g = 200; }},
      // Centred, 4 typed columns (800) leave 25 a side for marks once the gaps give way.
      {"centred page without room for marks",
       [](UpsJob& j) {
         j.centre_page = true;
         j.columns = "4";
         j.cut_marks = true;
         j.bll = 24;
         j.blo = 2;
       },
       [](UpsJob& j) { j.bll = 23; }},
      // Page 200 x 150: 4 columns and an extra column of turned cells, pushed right by the margin.
      {"extra column pushed off by a margin",
       [](UpsJob& j) {
         j.mixed = true;
         j.osx = 1050;
         j.opx = 1000;
         j.yg = "10";
         j.left_margin = "100";
       },
       [](UpsJob& j) { j.left_margin = "60"; }},
      {"work and turn, typed columns", [](UpsJob& j) { j.columns = "6"; }, [](UpsJob& j) { j.columns = "4"; }, 1},
      {"work and turn, typed margin",
       [](UpsJob& j) {
         j.columns = "2";
         j.left_margin = "500";
       },
       [](UpsJob& j) { j.left_margin = "400"; }, 1},
      {"work and tumble, typed rows", [](UpsJob& j) { j.rows = "4"; }, [](UpsJob& j) { j.rows = "2"; }, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UpsJob j = job();
    j.ogx = 10;
    j.ogy = 20;
    c.fault(j);
    const double h = j.mixed ? 150 : 300;
    StepLayout step;
    WorkLayout work;
    auto lay = [&] {
      return c.writer ? ups::layout_work(j, c.writer == 2, 200, h, work) : ups::layout_step(j, 200, h, step);
    };
    const char* refusal[] = {"Sheet size is small.", "Cannot impose for Work and Turn on this sheet size.",
                             "Cannot impose for Work and Tumble on this sheet size."};
    EXPECT_EQ(lay(), refusal[c.writer]);
    c.fix(j);
    EXPECT_EQ(lay(), "");
  }
}

TEST_F(UpsLayout, OnlyAnOverhangNoEyeSeesStandsWhateverTheTolerance) {
  // A4 pages of 595 x 842 on a 595.28 x 841.89 sheet: 0.11 too high, and still taken.
  UpsJob j = job();
  j.osx = 595.28;
  j.osy = 841.89;
  j.opx = 595.28 + 1;
  j.opy = 841.89 + 1;
  StepLayout L;
  ASSERT_EQ(ups::layout_step(j, 595, 842, L), "");
  EXPECT_EQ(L.ocol * L.orow, 1);
  // An operator's size tolerance of 20 lets no grid run 15 off the sheet: three 200 columns
  // from a typed 15 margin on a 600 wide sheet.
  common::tolerance = 20;
  j = job();
  j.osx = 600;
  j.opx = 620;
  j.xg = "0";
  j.left_margin = "15";
  EXPECT_EQ(ups::layout_step(j, 200, 300, L), "Sheet size is small.");
  j.left_margin = "0";
  ASSERT_EQ(ups::layout_step(j, 200, 300, L), "");
  EXPECT_EQ(L.ocol, 3);
}

TEST_F(UpsLayout, PlatesMustCarryTheWholeSheet) {
  struct Case {
    double w, h, offset;
    std::string refusal;
  };
  // The 850 x 1150 sheet, centred across the plate, its bottom edge `offset` up.
  for (const Case& c : {Case{1000, 1400, 250, ""}, Case{1000, 1400, 251.5, "The sheet does not fit on the plate."},
                        Case{847, 1400, 0, "The sheet does not fit on the plate."}, Case{849, 1150, 0, ""}}) {
    SCOPED_TRACE(c.offset);
    UpsJob j = job();
    j.plate_index = 1;
    j.pl_x = c.w;
    j.pl_y = c.h;
    j.pl_o = c.offset;
    EXPECT_EQ(ups::plate_fit_error(j), c.refusal);
    j.plate_index = 0;
    EXPECT_EQ(ups::plate_fit_error(j), "");
  }
}

TEST_F(UpsLayout, WorkGridsPairTheirColumnsOrRows) {
  struct Case {
    bool tumble;
    std::string columns, rows;
    bool auto_rotate;
    long long ocol, orow;
    std::string pmode;
  };
  const std::vector<Case> cases = {
      {false, "3", "2", false, 2, 2, "P"}, {false, "", "", false, 2, 3, "P"},  // 3 columns fit: 2
      {true, "3", "3", false, 3, 2, "P"},  {true, "", "", false, 3, 2, "P"},  {false, "", "", true, 2, 5, "L"},
  };
  UpsJob j = job();
  j.ogx = 10;
  j.ogy = 20;
  WorkLayout L;
  for (const Case& c : cases) {
    j.columns = c.columns;
    j.rows = c.rows;
    j.auto_rotate = c.auto_rotate;
    const std::string refusal = ups::layout_work(j, c.tumble, 200, 300, L);
    if (c.auto_rotate) {
      // Turned cells 300 wide: 2 columns (paired) x 5 rows = 10 against 2 x 3 = 6.
      EXPECT_EQ(refusal, "");
      EXPECT_EQ(L.pmode, "L");
      EXPECT_EQ(L.ocol, 2);
      EXPECT_EQ(L.orow, 5);
      continue;
    }
    ASSERT_EQ(refusal, "") << c.columns << c.rows;
    EXPECT_EQ(L.ocol, c.ocol) << c.columns << c.rows;
    EXPECT_EQ(L.orow, c.orow) << c.columns << c.rows;
    EXPECT_EQ(L.pmode, c.pmode);
  }
  j.auto_rotate = false;
  j.columns = "1";
  j.rows = "";
  EXPECT_EQ(ups::layout_work(j, false, 200, 300, L), "Cannot impose for Work and Turn on this sheet size.");
  j.columns = "";
  j.rows = "1";
  EXPECT_EQ(ups::layout_work(j, true, 200, 300, L), "Cannot impose for Work and Tumble on this sheet size.");
}

TEST_F(UpsLayout, PagePlansMirrorFrontsAndBacks) {
  struct Case {
    bool tumble;
    int pages;
    long long ocol, orow;
    bool fill;
    std::vector<std::string> sheets;
    std::vector<int> fillers;
  };
  const std::vector<Case> cases = {
      {false, 6, 2, 2, false, {"1 2 3 4", "5 6 7 8"}, {0, 0}},
      {false, 6, 2, 2, true, {"1 2 3 4", "5 6 7 8"}, {1, 2}},
      {false, 10, 4, 2, true, {"1 3 4 2 5 7 8 6", "9 11 12 10 13 15 16 14"}, {1, 2, 3, 4, 5, 6}},
      {true, 10, 2, 4, false, {"1 3 4 2 5 7 8 6", "9 11 12 10 13 15 16 14"}, {0, 0, 0, 0, 0, 0}},
      {true, 2, 2, 4, true, {"1 3 4 2 5 7 8 6"}, {1, 2, 1, 2, 1, 2}},
      {false, 8, 2, 2, false, {"1 2 3 4", "5 6 7 8"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.pages) + (c.tumble ? " tumble" : " turn"));
    UpsJob j;
    j.fill_blanks = c.fill;
    j.p_p.assign(1, 0);
    j.p_w.assign(1, 0);
    j.p_h.assign(1, 0);
    j.p_r.assign(1, 0);
    for (int p = 1; p <= c.pages; ++p) {
      j.p_p.push_back(p);
      j.p_w.push_back(200);
      j.p_h.push_back(300);
      j.p_r.push_back(90);
    }
    WorkLayout L;
    L.ocol = c.ocol;
    L.orow = c.orow;
    L.page_wd = 100;
    L.page_ht = 150;
    ups::plan_slots(j, c.tumble, c.pages, L);
    EXPECT_EQ(j.ipage, c.sheets);
    std::vector<int> fillers(j.p_p.begin() + 1 + c.pages, j.p_p.end());
    EXPECT_EQ(fillers, c.fillers);
    EXPECT_EQ(j.p_w.size(), j.p_p.size());
    if (!c.fillers.empty()) {
      EXPECT_EQ(j.p_w.back(), 100);
      EXPECT_EQ(j.p_r.back(), 90);
    }
  }
}

}  // namespace
