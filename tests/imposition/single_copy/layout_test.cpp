// Sheet, scale and grid: the automatic sheet, the fit searches, gutter lists, margins and the
// refusals before any output.
#include "imposition/single_copy/single_copy_layout.h"

#include <gtest/gtest.h>

using namespace singlecopy;

namespace {

// Feeds typed job settings to sheet_layout() and checks the geometry it returns in points, or the
// refusal text in error; no PDF is written. Tests start from the plain job of job(), change the
// fields they are about, and pass the page count, the size of page 1 and the largest page size.
// Typed lengths are read in the unit that SetUp() chooses, millimetres, so 1 mm is about 2.835 pt
// in the expected figures. The error is checked before the geometry, which has a meaning here only
// for an accepted layout.
class Layout : public ::testing::Test {
 protected:
  // Both settings are global and change the results: the unit converts typed lengths, and the
  // tolerance is set so that a value left by another test cannot leak in.
  void SetUp() override {
    common::unit = "mm";
    common::tolerance = 1;
  }
  // Gaps, duplex and cut marks start switched off, so a case shows only the effect of what it
  // turns on. Columns, rows and margins keep the job's own defaults unless a test types them.
  SingleCopyJob job() {
    SingleCopyJob j;
    j.sh_wd = "320";
    j.sh_ht = "475";
    j.prt_wd = "315";
    j.prt_ht = "450";
    j.xg = j.yg = "0";
    j.duplex = false;
    j.cut_marks = false;
    return j;
  }
};

TEST_F(Layout, AutomaticSheetGrowsByTheMarkRoom) {
  SingleCopyJob j = job();
  j.auto_ = true;
  j.columns = "2";
  j.rows = "1";
  j.auto_rotate = false;
  j.auto_rotate_caption = "Rotate";
  j.xg = j.yg = "5";
  j.cut_marks = true;
  j.bleed_length = "3";
  j.bleed_offset = "2";
  const LayoutOutcome o = sheet_layout(j, 2, 297.64, 419.53, 297.64, 419.53);
  ASSERT_EQ(o.error, "");
  // Two cells and a 5 mm gap take 2 x 297.64 + 14.17 = 609.45. Marks 3 mm long and 2 mm off need
  // 14.17 on each side, which gives 637.79.
  EXPECT_NEAR(o.g.osx, 637.79, 0.01);
  EXPECT_NEAR(o.g.osy, 447.87, 0.01);
  // The print area grows by the marks' room once, not twice: 609.45 + 14.17 = 623.62 across and
  // 419.53 + 14.17 = 433.70 up.
  EXPECT_NEAR(o.g.opx, 623.62, 0.01);
  EXPECT_NEAR(o.g.opy, 433.70, 0.01);
}

TEST_F(Layout, FitSearchTakesTheLargerScaleOfColumnsAndRows) {
  // Eight 419.53 x 297.64 pages onto one 210 x 297 mm sheet that is all print area. Cut marks
  // 1 mm long 1 mm off the cells reach 5.66 beyond the grid, which the search leaves them on
  // each side of the sheet: 67 % instead of 68 %.
  struct Case {
    bool marks;
    const char* scale;
    double w, h;
  };
  // The height decides. Four rows at 68 % with three 8.5 gaps take 4 x 202.40 + 25.5 = 835.1 of
  // 841.89, and 69 % would take about 847. With marks only about 830.6 is left, so 67 % (823.2) is
  // the largest that fits.
  for (const Case& c : {Case{false, "68", 285.28, 202.40}, Case{true, "67", 281.09, 199.42}}) {
    SCOPED_TRACE(c.marks);
    SingleCopyJob j = job();
    j.sh_wd = j.prt_wd = "210";
    j.sh_ht = j.prt_ht = "297";
    j.xg = j.yg = "3";
    j.fit_page = true;
    j.no_pg = "1";
    j.cut_marks = c.marks;
    j.bleed_length = j.bleed_offset = "1";
    const LayoutOutcome o = sheet_layout(j, 8, 419.53, 297.64, 419.53, 297.64);
    ASSERT_EQ(o.error, "");
    // found_scale is asserted before it is dereferenced, since a layout may carry none.
    ASSERT_TRUE(o.found_scale);
    EXPECT_EQ(*o.found_scale, c.scale);
    EXPECT_NEAR(o.g.scaled_w, c.w, 0.01);
    EXPECT_NEAR(o.g.scaled_h, c.h, 0.01);
    EXPECT_EQ(o.g.ocol, 2);
    EXPECT_EQ(o.g.orow, 4);
    EXPECT_FALSE(o.g.turned);
  }
}

TEST_F(Layout, FitSearchEndsForEveryInput) {
  struct Case {
    const char* no_pg;
    long long pages;
    double w, h;
    const char* error;
    // nullptr means that no scale may be reported, which goes with each refusal in the table.
    const char* scale;
  };
  const std::vector<Case> cases = {
      {"", 8, 100, 100, "Number of sheets should be more than 0", nullptr},
      {"0", 8, 100, 100, "Number of sheets should be more than 0", nullptr},
      {"-2", 8, 100, 100, "Number of sheets should be more than 0", nullptr},
      {"0.5", 8, 100, 100, "Number of sheets should be more than 0", nullptr},
      // Every page already fits at one cell per sheet: full size, never 0.
      {"8", 8, 100, 100, "", "100"},
      {"20", 3, 100, 100, "", "100"},
      // So many cells that even the smallest scale rounds down to 0 per cent.
      {"1", 200000, 100, 100, "Sheet size is small.", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.no_pg);
    SingleCopyJob j = job();
    j.fit_page = true;
    // The sheet count is passed as typed text, so empty, negative and fractional entries reach the
    // check as an operator would enter them.
    j.no_pg = c.no_pg;
    j.xg = j.yg = "3";
    const LayoutOutcome o = sheet_layout(j, c.pages, c.w, c.h, c.w, c.h);
    EXPECT_EQ(o.error, c.error);
    if (c.scale) {
      ASSERT_TRUE(o.found_scale);
      EXPECT_EQ(*o.found_scale, c.scale);
    } else {
      EXPECT_FALSE(o.found_scale);
    }
  }
}

TEST_F(Layout, GutterListsSpaceTheGapsAndCentreTheGrid) {
  struct Case {
    const char* xg;
    int columns;
    // The expected gaps between columns, one fewer than the columns. Empty means that the entry
    // was a single number, kept in ogx instead of a list.
    std::vector<double> gaps_mm;
  };
  // The last entry repeats for the remaining gaps, so "5,3" over 5 columns gives 5, 3, 3, 3. Spare
  // entries are dropped, as the 8 is with 3 columns, and an empty entry counts as 0, also when it
  // is the one repeated.
  const std::vector<Case> cases = {
      {"5,3,8", 3, {5, 3}}, {"5,3", 5, {5, 3, 3, 3}}, {"5,", 4, {5, 0, 0}}, {"5", 3, {}}, {",2", 3, {0, 2}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xg);
    SingleCopyJob j = job();
    j.xg = c.xg;
    j.columns = std::to_string(c.columns);
    j.rows = "1";
    j.auto_rotate = false;
    j.duplex = true;
    const LayoutOutcome o = sheet_layout(j, 4, 50, 50, 50, 50);
    ASSERT_EQ(o.error, "");
    ASSERT_EQ(o.g.gax.size(), c.gaps_mm.size());
    double sum = 0;
    for (std::size_t i = 0; i < c.gaps_mm.size(); ++i) {
      // The expected gap goes through the same millimetre to point conversion as typed lengths, so
      // its rounding cannot cause a difference.
      EXPECT_NEAR(o.g.gax[i], common::val(common::mm_to_pt_str(c.gaps_mm[i])), 0.001);
      sum += o.g.gax[i];
    }
    // Without a list every gap is ogx, so the sum comes from there and the width check below
    // serves both forms.
    if (c.gaps_mm.empty()) sum = (c.columns - 1) * o.g.ogx;
    EXPECT_NEAR(o.g.grid_width(), c.columns * 50 + sum, 0.001);
    // Centred on the sheet, and the back's grid lies behind the front's.
    EXPECT_NEAR(o.g.plm, (o.g.osx - o.g.grid_width()) / 2, 0.001);
    // The back's left margin, the grid and the front's left margin add up to the sheet width. This
    // is what makes the two grids coincide when the sheet is turned over.
    EXPECT_NEAR(o.g.plmb + o.g.grid_width() + o.g.plm, o.g.osx, 0.001);
  }
}

TEST_F(Layout, BackMarginMirrorsATypedLeftMargin) {
  SingleCopyJob j = job();
  j.duplex = true;
  j.left_margin = "10";
  j.columns = "2";
  j.rows = "2";
  j.auto_rotate = false;
  const LayoutOutcome o = sheet_layout(j, 4, 200, 300, 200, 300);
  ASSERT_EQ(o.error, "");
  EXPECT_NEAR(o.g.plm, 28.35, 0.001);
  // The typed 10 mm is on the right of the back, so its left margin is what remains: 907.09 - 400
  // - 28.35 = 478.74.
  EXPECT_NEAR(o.g.plmb, 907.09 - 400 - 28.35, 0.01);
}

TEST_F(Layout, RotateCaptionTurnsCellsAutoRotateOnlyWhenMoreFit) {
  SingleCopyJob j = job();  // 315 x 450 mm print area: 893.86 x 1276.57 pt usable
  j.columns = "2";
  j.auto_rotate = true;
  // The caption text selects the behaviour: "Rotate" turns the cells whatever the count, while
  // "Auto Rotate" compares both ways up.
  j.auto_rotate_caption = "Rotate";
  LayoutOutcome o = sheet_layout(j, 4, 300, 200, 300, 200);
  ASSERT_EQ(o.error, "");
  EXPECT_TRUE(o.g.forced_turn);
  EXPECT_FALSE(o.g.turned);
  EXPECT_DOUBLE_EQ(o.g.cw, 200);
  EXPECT_DOUBLE_EQ(o.g.ch, 300);
  EXPECT_EQ(o.g.orow, 4);  // rows counted for the turned cells (1276.59 / 300), not 6 of 200

  // The typed column count must go, so that both orientations are counted freely: 3 cells upright
  // against 4 turned.
  j.columns.clear();
  j.auto_rotate_caption = "Auto Rotate";
  o = sheet_layout(j, 4, 600, 400, 600, 400);  // upright 1 x 3, turned 2 x 2
  ASSERT_EQ(o.error, "");
  EXPECT_TRUE(o.g.turned);
  EXPECT_EQ(o.g.ocol, 2);
  EXPECT_EQ(o.g.orow, 2);
  EXPECT_DOUBLE_EQ(o.g.cw, 400);
}

TEST_F(Layout, RefusalsBeforeAnyOutput) {
  struct Case {
    const char* name;
    // Changes a fresh job only in what the case needs to be refused; the pages stay 200 x 300 pt.
    std::function<void(SingleCopyJob&)> set;
    const char* error;
  };
  const std::vector<Case> cases = {
      {"no sheet width", [](SingleCopyJob& j) { j.sh_wd = ""; }, "Please specify Sheet size and Print area"},
      {"negative print", [](SingleCopyJob& j) { j.prt_ht = "-4"; }, "Please specify Sheet size and Print area"},
      {"auto without rows",
       [](SingleCopyJob& j) {
         j.auto_ = true;
         j.columns = "2";
       },
       "Auto Page Size requires both rows and columns to be specified."},
      {"no counts to fit", [](SingleCopyJob& j) { j.fit_to_page = true; },
       "Please enter the number of rows and/or columns"},
      {"page larger than sheet", [](SingleCopyJob& j) { j.sh_wd = j.prt_wd = "10"; }, "Sheet size is small."},
      {"zero columns", [](SingleCopyJob& j) { j.columns = "0"; }, "Sheet size is small."},
      {"zero scale",
       [](SingleCopyJob& j) {
         j.scale_x = "0";
         j.percent = true;
       },
       "Scale should be more than 0"},
      {"gutter word", [](SingleCopyJob& j) { j.xg = "5,abc"; }, "The Gutter X entry \"abc\" is not a number."},
      {"gutter unit", [](SingleCopyJob& j) { j.yg = "5mm"; }, "The Gutter Y entry \"5mm\" is not a number."},
      {"tiny pages",
       [](SingleCopyJob& j) {
         // At 1 per cent the cells are 2 x 3 pt and about 190,000 would fit the print area, well
         // past the limit.
         j.scale_x = "1";
         j.scale_y = "1";
         j.percent = true;
       },
       "Too many pages on one sheet side: at most 100000 cells."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SingleCopyJob j = job();
    c.set(j);
    EXPECT_EQ(sheet_layout(j, 4, 200, 300, 200, 300).error, c.error);
  }
}

TEST_F(Layout, GridsThatRunOffTheSheetAreRefused) {
  // The 320 x 475 mm sheet (907.09 x 1346.46 pt), 200 x 300 pt pages unless said; each case
  // fits once its fault is taken away.
  struct Case {
    const char* name;
    double w, h;
    // fix runs on the job that fault has already changed, so it resets just the offending field
    // and relies on the rest of fault's settings.
    std::function<void(SingleCopyJob&)> fault, fix;
  };
  const std::vector<Case> cases = {
      {"typed columns of A5", 419.53, 595.28,
       [](SingleCopyJob& j) {
         // Three columns need 3 x 419.53 = 1258.59 of the 907.09 width; two need 839.06.
         j.columns = "3";
         j.rows = "2";
       },
       [](SingleCopyJob& j) { j.columns = "2"; }},
      {"typed rows", 200, 300, [](SingleCopyJob& j) { j.rows = "5"; }, [](SingleCopyJob& j) { j.rows = "4"; }},
      // The sign of a typed margin is dropped: "-40" reads as 40 mm.
      {"left margin", 200, 300,
       [](SingleCopyJob& j) {
         // Four columns take 800, and 40 mm adds 113.39 for 913.39, past 907.09. With 20 mm the
         // total is 856.69.
         j.columns = "4";
         j.left_margin = "-40";
       },
       [](SingleCopyJob& j) { j.left_margin = "-20"; }},
      {"bottom margin on a duplex sheet", 200, 300,
       [](SingleCopyJob& j) {
         // Four rows take 1200. A 60 mm margin brings that to 1370.08, over 1346.46, and 50 mm to
         // 1341.73, just inside.
         j.duplex = true;
         j.rows = "4";
         j.bottom_margin = "60";
       },
       [](SingleCopyJob& j) { j.bottom_margin = "50"; }},
      {"gutter list", 200, 300,
       [](SingleCopyJob& j) {
         // The repeated last entry makes the gaps 2, 20 and 20 mm, 119.06 pt on top of 800, which
         // is too wide. With 10 mm they come to 62.36 and fit.
         j.columns = "4";
         j.xg = "2,20";
       },
       [](SingleCopyJob& j) { j.xg = "2,10"; }},
      // 4 columns (800) centred leave 53.55 a side: room for marks 18 mm long, not 20.
      {"marks", 200, 300,
       [](SingleCopyJob& j) {
         j.columns = "4";
         j.cut_marks = true;
         j.bleed_length = "20";
         j.bleed_offset = "0";
       },
       [](SingleCopyJob& j) { j.bleed_length = "18"; }},
      {"gripper", 200, 300,
       [](SingleCopyJob& j) {
         j.plate = true;
         // Two rows take 600. A 380 mm gripper adds 1077.17 and overruns the height, while 250 mm
         // gives 1308.66.
         j.pl_g = 380;
         j.rows = "2";
       },
       [](SingleCopyJob& j) { j.pl_g = 250; }},
      // Centred, the 4 typed columns keep marks 18 mm long on the sheet (the gaps give way), not 20.
      {"centred typed columns beside marks", 200, 300,
       [](SingleCopyJob& j) {
         j.centre_page = true;
         j.columns = "4";
         j.cut_marks = true;
         j.bleed_length = "20";
         j.bleed_offset = "0";
       },
       [](SingleCopyJob& j) { j.bleed_length = "18"; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SingleCopyJob j = job();
    j.auto_rotate = false;
    c.fault(j);
    // The refusal comes first and the same job must then pass, which shows that the faulty field
    // alone caused it.
    EXPECT_EQ(sheet_layout(j, 4, c.w, c.h, c.w, c.h).error, "Sheet size is small.");
    c.fix(j);
    EXPECT_EQ(sheet_layout(j, 4, c.w, c.h, c.w, c.h).error, "");
  }
}

TEST_F(Layout, AutomaticSheetHoldsTheLargestPage) {
  // Pages within the tolerance of page 1; the last, smaller, does not size the sheet.
  SingleCopyJob j = job();
  j.auto_ = true;
  j.columns = "3";
  j.rows = "1";
  j.auto_rotate = false;
  // The last two arguments are the largest page, here half a point taller than page 1. The sheet
  // takes its height from them, 300.5 and not 300.
  const LayoutOutcome o = sheet_layout(j, 3, 200, 300, 200, 300.5);
  ASSERT_EQ(o.error, "");
  EXPECT_NEAR(o.g.osx, 600, 0.001);
  EXPECT_NEAR(o.g.osy, 300.5, 0.001);
  EXPECT_NEAR(o.g.plm, 0, 0.001);
}

TEST_F(Layout, PlateGripperRaisesTheBottomMargin) {
  SingleCopyJob j = job();
  j.rows = "1";
  j.auto_rotate = false;
  j.plate = true;
  j.pl_g = 300;  // mm
  j.cut_marks = true;
  j.bleed_length = "3";
  j.bleed_offset = "2";
  const LayoutOutcome o = sheet_layout(j, 4, 200, 300, 200, 300);
  ASSERT_EQ(o.error, "");
  // The marks below the grid must clear the gripper, so their length (8.5) and offset (5.67) are
  // added to the 300 mm, 850.39 pt.
  EXPECT_NEAR(o.g.pbm, 850.39 + 8.5 + 5.67, 0.01);
}

}  // namespace
