// The single-copy writer: cells filled by the page plan, mirrored backs, the shared furniture
// measured from each side's own grid, and refusals before anything is written.
#include "imposition/single_copy/single_copy_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

#include "common/progress.h"
#include "imposition/common/sheet_check.h"
#include "imposition/common/sheet_marks.h"
#include "pdf/pdf_engine.h"
#include "support/fixtures.h"
#include "support/pdf_inspector.h"
#include "support/scripted_prompter.h"
#include "support/temp_dir.h"

using namespace testsupport;
using namespace singlecopy;

namespace {

// One filled cell: input page, lower-left corner in points, and the PDF object of its form, which
// tells a shared form from a second copy. Page 0 means that no "Page i" text was found in the
// form.
struct Cell {
  int page;
  double x, y;
  int object;
};

// The input page each placed form shows (by the "Page i" text inside it) and where its box's
// lower-left corner lands, in placing order.
std::vector<Cell> cells_of(const InspectedPage& page) {
  // Blank cells place no form and so do not appear here: a side planned as 1 3 5 0 yields three
  // entries, not four.
  std::vector<Cell> cells;
  for (std::size_t i = 0; i < page.xobjects.size(); ++i) {
    const PlacedXObject& x = page.xobjects[i];
    // Other objects are skipped without renumbering, because the texts refer to their form by its
    // index in the full list.
    if (!x.isForm) continue;
    int number = 0;
    for (const InspectedText& t : page.texts)
      if (t.xobject == static_cast<int>(i) && t.text.rfind("Page ", 0) == 0) number = std::stoi(t.text.substr(5));
    cells.push_back({number, x.pageBox.left, x.pageBox.bottom, x.objectId});
  }
  return cells;
}

// Works in points, so the text values in a job can be compared directly with PDF coordinates; the
// unit goes back to millimetres afterwards.
class SingleCopyWriter : public ::testing::Test {
 protected:
  void SetUp() override {
    common::unit = "pt";
    common::tolerance = 1;
  }
  void TearDown() override { common::unit = "mm"; }

  // A 500 x 700 pt sheet, 2 x 2 cells of 200 x 300 pt pages, gutters 10 and 20, left margin 30.
  SingleCopyJob job() {
    // The numbers most tests build on: the grid is 200 + 10 + 200 = 410 wide and 300 + 20 + 300 =
    // 620 high. A left margin of 30 leaves 60 at the right, and centring leaves (700 - 620) / 2 =
    // 40 below. Clearing left_margin centres the grid sideways too, at 45. Duplex is not set here
    // and is on by default, so single-sided tests switch it off.
    SingleCopyJob j;
    j.pdf_in = input;
    j.sh_wd = j.prt_wd = "500";
    j.sh_ht = j.prt_ht = "700";
    j.columns = j.rows = "2";
    j.auto_rotate = false;
    j.auto_rotate_caption = "Rotate";
    j.xg = "10";
    j.yg = "20";
    j.left_margin = "30";
    j.cut_marks = false;
    j.side_lay = false;
    j.cut_stack = false;
    return j;
  }
  // The job is passed by reference because the writer hands results back in it, such as pdf_out
  // and found_scale.
  bool run(SingleCopyJob& j) { return write_single_copy(j, pdf, ui, Progress::none()); }

  // Must stay above input and output: members are initialised in the order of declaration, and
  // both paths are built from this folder.
  TempDir dir;
  PdfEngine pdf;
  ScriptedPrompter ui;
  std::string input = dir.file("proof.pdf");
  std::string output = dir.file("proof_single.pdf");
};

TEST_F(SingleCopyWriter, DuplexBacksAreMirroredBehindTheirFronts) {
  writePdf(input, numberedPages(6, 200, 300));
  SingleCopyJob j = job();
  // Six pages on a duplex sheet of 8 cells leave 2 blanks, which the writer asks about before it
  // goes on; the answer has to be queued before the run.
  ui.answer(true);
  ASSERT_TRUE(run(j));
  EXPECT_EQ(ui.questions, (std::vector<std::string>{"Add 2 pages at end and proceed ?"}));
  EXPECT_EQ(j.pdf_out, common::Path(output));
  const InspectedPdf out = inspectPdf(output);
  ASSERT_EQ(out.pageCount(), 2);
  EXPECT_NEAR(out.pages[0].media.width(), 500, 0.01);
  EXPECT_NEAR(out.pages[0].media.height(), 700, 0.01);

  // Front [1 3 5 0] from x = 30; back [4 2 0 6] from the front's right margin, 60.
  const std::vector<std::vector<Cell>> expected = {{{1, 30, 40, 0}, {3, 240, 40, 0}, {5, 30, 360, 0}},
                                                   {{4, 60, 40, 0}, {2, 270, 40, 0}, {6, 270, 360, 0}}};
  // The sizes are compared with ASSERT because the loop reads both lists by the same index. The
  // object number, 0 in the expected rows, is left out of the comparison.
  for (int side = 0; side < 2; ++side) {
    const auto got = cells_of(out.pages[side]);
    ASSERT_EQ(got.size(), expected[side].size()) << side;
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].page, expected[side][i].page) << side << " " << i;
      EXPECT_NEAR(got[i].x, expected[side][i].x, 0.01) << side << " " << i;
      EXPECT_NEAR(got[i].y, expected[side][i].y, 0.01) << side << " " << i;
    }
  }
  // Each pair prints back to back: the back cell behind a front cell covers its mirror image.
  const auto front = cells_of(out.pages[0]), back = cells_of(out.pages[1]);
  // Turning the sheet sideways maps a cell at x to 500 - (x + 200): the front cell at 30 lands at
  // 270, where page 2 stands.
  EXPECT_NEAR(500 - (front[0].x + 200), back[1].x, 0.01);  // page 1 behind page 2
  EXPECT_NEAR(500 - (front[1].x + 200), back[0].x, 0.01);  // page 3 behind page 4
  EXPECT_TRUE(qpdfCheck(output));
}

TEST_F(SingleCopyWriter, EachPageIsWrittenOnceHoweverManyCellsShowIt) {
  writePdf(input, numberedPages(3, 200, 300));
  SingleCopyJob j = job();
  // Three pages in four cells come out as 1 2 3 3, so page 3 is the one whose form can be shared.
  j.repeat = "Page Wise";
  j.duplex = false;
  ASSERT_TRUE(run(j));
  const InspectedPdf out = inspectPdf(output);
  ASSERT_EQ(out.pageCount(), 1);
  const auto cells = cells_of(out.pages[0]);
  ASSERT_EQ(cells.size(), 4u);
  std::map<int, std::set<int>> objects;
  for (const Cell& c : cells) objects[c.page].insert(c.object);
  EXPECT_EQ(objects.size(), 3u);
  EXPECT_EQ(objects[3].size(), 1u);  // page 3 in two cells, one form
}

TEST_F(SingleCopyWriter, TurnedPagesFillTheirCellsAsShown) {
  // "Rotate": every page turned a quarter into cells 300 wide and 200 high.
  writePdf(input, numberedPages(2, 200, 300));
  // With the caption "Rotate" the turn is an order for all pages, not a search for the better fit.
  SingleCopyJob j = job();
  j.columns = "1";
  j.rows = "2";
  j.auto_rotate = true;
  j.duplex = false;
  j.left_margin.clear();
  ASSERT_TRUE(run(j));
  const InspectedPdf out = inspectPdf(output);
  const auto& forms = out.pages[0].xobjects;
  ASSERT_EQ(forms.size(), 2u);
  EXPECT_NEAR(forms[0].pageBox.width(), 300, 0.01);
  EXPECT_NEAR(forms[0].pageBox.height(), 200, 0.01);
  EXPECT_NEAR(forms[0].pageBox.left, 100, 0.01);    // (500 - 300) / 2
  EXPECT_NEAR(forms[0].pageBox.bottom, 140, 0.01);  // (700 - 400 - 20) / 2
}

// Upright, the height takes 3 x 200 + 2 x 20 = 640 of 700 but the width just one column. Turned, 2
// x 2 cells of 200 x 300 fit, and 4 beats 3. Eight pages then give two sides in the duplex and the
// single-sided cases alike.
TEST_F(SingleCopyWriter, TurnedCellsFaceTheWayTheirSideNeeds) {
  // 300 x 200 pages: 3 fit upright, 2 x 2 turned, so the cells turn.
  writePdf(input, numberedPages(8, 300, 200));
  struct Case {
    bool duplex, flip_back;
    int front, back;  // quarter turns of the first page of sides 1 and 2 (counter-clockwise)
  };
  const std::vector<Case> cases = {
      {true, false, 270, 90}, {true, true, 270, 270}, {false, false, 270, 270}, {false, true, 90, 90}};
  // Reads the quarter turn from the matrix: b is positive when the page's x axis points up the
  // sheet and negative when it points down. The forms stand at full size here, so a limit of 0.5
  // parts a real turn from rounding.
  auto turn_of = [](const PlacedXObject& x) {
    if (x.matrix.b > 0.5) return 90;
    if (x.matrix.b < -0.5) return 270;
    return x.matrix.a < 0 ? 180 : 0;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.duplex) + std::to_string(c.flip_back));
    SingleCopyJob j = job();
    // Empty counts let the program find the grid itself, and the caption "Auto Rotate" lets it
    // turn the cells where that fits more pages.
    j.columns.clear();
    j.rows.clear();
    j.left_margin.clear();
    j.auto_rotate = true;
    j.auto_rotate_caption = "Auto Rotate";
    j.duplex = c.duplex;
    j.flip_back = c.flip_back;
    ASSERT_TRUE(run(j));
    const InspectedPdf out = inspectPdf(output);
    ASSERT_EQ(out.pageCount(), 2);
    EXPECT_EQ(turn_of(out.pages[0].xobjects.at(0)), c.front);
    EXPECT_EQ(turn_of(out.pages[1].xobjects.at(0)), c.back);
    // Turned, each page still fills its 200 x 300 cell.
    EXPECT_NEAR(out.pages[0].xobjects[0].pageBox.width(), 200, 0.01);
    EXPECT_NEAR(out.pages[0].xobjects[0].pageBox.height(), 300, 0.01);
  }
}

// The placed form showing input page `number` ("Page n" inside it).
const PlacedXObject* form_of(const InspectedPage& page, int number) {
  // Compares the whole text, so that "Page 1" does not match "Page 12". The result points into the
  // page passed in, which must outlive it; a page that is not on this side gives null, so callers
  // test for that first.
  for (std::size_t i = 0; i < page.xobjects.size(); ++i)
    for (const InspectedText& t : page.texts)
      if (t.xobject == static_cast<int>(i) && t.text == "Page " + std::to_string(number)) return &page.xobjects[i];
  return nullptr;
}

TEST_F(SingleCopyWriter, DuplexBacksBackUpTheirFrontsHeadToHead) {
  // Seen through the sheet turned over sideways (the back mirrored about its vertical centre
  // line), page 2's head meets page 1's; with flip back it lies on the opposite edge instead.
  struct Case {
    const char* name;
    double w, h;
    std::function<void(SingleCopyJob&)> set;
  };
  const std::vector<Case> cases = {
      {"upright", 200, 300, [](SingleCopyJob&) {}},
      {"turned to fit more", 300, 200,
       [](SingleCopyJob& j) {
         j.columns.clear();
         j.rows.clear();
         j.auto_rotate = true;
         j.auto_rotate_caption = "Auto Rotate";
       }},
      {"every page turned", 300, 200, [](SingleCopyJob& j) { j.auto_rotate = true; }},
  };
  for (const Case& c : cases) {
    for (bool flip : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (flip ? ", flip back" : ""));
      writePdf(input, numberedPages(8, c.w, c.h));
      SingleCopyJob j = job();
      j.left_margin.clear();
      // The case changes the job after the margin is cleared, so a grid found by the program is
      // centred like a typed one.
      c.set(j);
      j.flip_back = flip;
      ASSERT_TRUE(run(j)) << ui.lastMessage();
      const InspectedPdf out = inspectPdf(output);
      ASSERT_EQ(out.pageCount(), 2);
      // Eight pages fill both sides of one sheet: odd pages are on the front, and the page behind
      // each has the next number.
      for (int front_page : {1, 3, 5, 7}) {
        const PlacedXObject* f = form_of(out.pages[0], front_page);
        const PlacedXObject* b = form_of(out.pages[1], front_page + 1);
        ASSERT_NE(f, nullptr) << front_page;
        ASSERT_NE(b, nullptr) << front_page;
        // The back cell must cover the mirrored front cell whatever flip back says; just the
        // direction of the head depends on it.
        const Box& fb = f->pageBox;
        EXPECT_NEAR(b->pageBox.left, 500 - fb.right, 0.01) << front_page;
        EXPECT_NEAR(b->pageBox.bottom, fb.bottom, 0.01) << front_page;
        const Point hf = f->head(), hb = b->head();
        // Flip back asks for a half turn about the centre of the cell, which takes a point x to
        // left + right - x and y to bottom + top - y.
        const Point want = flip ? Point{fb.left + fb.right - hf.x, fb.bottom + fb.top - hf.y} : hf;
        // 500 - x is the back's point as seen from the front through the sheet, so it can be
        // compared with the front's own coordinates.
        EXPECT_NEAR(500 - hb.x, want.x, 0.01) << front_page;
        EXPECT_NEAR(hb.y, want.y, 0.01) << front_page;
      }
    }
  }
}

TEST_F(SingleCopyWriter, BacksTakeTheGutterListInMirroredOrder) {
  // Three columns 100 wide with gaps of 10 and 30 pt: every back cell lies behind its front.
  writePdf(input, numberedPages(12, 100, 300));
  SingleCopyJob j = job();
  j.columns = "3";
  j.xg = "10,30";
  j.left_margin.clear();
  ASSERT_TRUE(run(j)) << ui.lastMessage();
  const InspectedPdf out = inspectPdf(output);
  ASSERT_EQ(out.pageCount(), 2);
  // The front columns start at 80, 190 and 320. Their mirrored places are 320, 210 and 80, so the
  // back's gaps from left to right are 30 and then 10. With the list used in its given order, page
  // 4 would stand at 190 instead of 210.
  for (int front_page = 1; front_page <= 11; front_page += 2) {
    const PlacedXObject* f = form_of(out.pages[0], front_page);
    const PlacedXObject* b = form_of(out.pages[1], front_page + 1);
    ASSERT_NE(f, nullptr) << front_page;
    ASSERT_NE(b, nullptr) << front_page;
    EXPECT_NEAR(b->pageBox.left, 500 - f->pageBox.right, 0.01) << front_page;
    EXPECT_NEAR(b->pageBox.bottom, f->pageBox.bottom, 0.01) << front_page;
  }
  // The front's gaps as listed, from its left margin of (500 - 340) / 2.
  EXPECT_NEAR(form_of(out.pages[0], 1)->pageBox.left, 80, 0.01);
  EXPECT_NEAR(form_of(out.pages[0], 3)->pageBox.left, 190, 0.01);
  EXPECT_NEAR(form_of(out.pages[0], 5)->pageBox.left, 320, 0.01);
}

TEST_F(SingleCopyWriter, AutomaticSheetHoldsTheLargestPage) {
  // A job as it comes, its pages one size within the tolerance: the first a point wider, the
  // second turned a quarter, the third cropped, with bookmarks and page labels.
  std::vector<FixturePage> pages = numberedPages(4, 200, 300);
  // The four pages count as one size: 201 is within the tolerance of 1, the 300 x 200 page is
  // shown as 200 x 300 by its rotation, and the crop box cuts 220 x 320 down to 200 x 300.
  pages[0].width = 201;
  pages[1].width = 300;
  pages[1].height = 200;
  pages[1].rotate = 270;
  pages[2].width = 220;
  pages[2].height = 320;
  pages[2].crop = Box{10, 10, 210, 310};
  FixtureOptions options;
  options.parts.outlines = {{"One", 1, {}}, {"Four", 4, {}}};
  options.parts.labels = {{1, "A", "", 1}};
  writePdf(input, pages, options);
  SingleCopyJob j = job();
  // The automatic sheet takes the place of the typed 500 x 700. With no gutters it is 2 x 201 =
  // 402 wide and 2 x 300 = 600 high, measured by the widest page and not by the first common size.
  j.auto_ = true;
  j.left_margin.clear();
  j.xg = j.yg = "0";
  j.duplex = false;
  ASSERT_TRUE(run(j)) << ui.lastMessage();
  const InspectedPdf out = inspectPdf(output);
  ASSERT_EQ(out.pageCount(), 1);
  const InspectedPage& sheet = out.pages[0];
  EXPECT_NEAR(sheet.media.width(), 402, 0.01);
  EXPECT_NEAR(sheet.media.height(), 600, 0.01);
  // Counts the forms placed directly on the sheet, so a form nested within another does not add to
  // the four.
  ASSERT_EQ(sheet.topLevel().size(), 4u);
  for (const PlacedXObject* f : sheet.topLevel()) {
    EXPECT_GE(f->pageBox.left, -0.01);
    EXPECT_GE(f->pageBox.bottom, -0.01);
    EXPECT_LE(f->pageBox.right, 402.01);
    EXPECT_LE(f->pageBox.top, 600.01);
  }
}

// Four cells printed on both sides take 8 pages to a sheet, so 16 pages make two sheets and each
// pile holds 4 pages. The pile under the first front cell reads 1, 2 behind it, then 3 and 4 from
// the second sheet. This checks the order in the written PDF, where the plan test checks it as
// numbers.
TEST_F(SingleCopyWriter, CutAndStackPilesReadInPageOrder) {
  writePdf(input, numberedPages(16, 200, 300));
  SingleCopyJob j = job();
  j.cut_stack = true;
  ASSERT_TRUE(run(j));
  const InspectedPdf out = inspectPdf(output);
  ASSERT_EQ(out.pageCount(), 4);
  std::vector<std::vector<int>> pages;
  for (const auto& p : out.pages) {
    std::vector<int> v;
    for (const Cell& c : cells_of(p)) v.push_back(c.page);
    pages.push_back(v);
  }
  EXPECT_EQ(pages, (std::vector<std::vector<int>>{{1, 5, 9, 13}, {6, 2, 14, 10}, {3, 7, 11, 15}, {8, 4, 16, 12}}));
}

TEST_F(SingleCopyWriter, RegisterMarksOfTheBackLineUpWithTheFront) {
  writePdf(input, numberedPages(8, 200, 300));
  SingleCopyJob j = job();
  j.xg = "10,30";  // the listed gap decides the grid's extent, not the single value
  j.left_margin.clear();
  j.r_mark = true;
  j.r_offset = "12";
  ASSERT_TRUE(run(j));
  const InspectedPdf out = inspectPdf(output);
  // Finds how far the register targets reach to the left and right. They are told from other lines
  // by their stroke, full in all four inks; the starting bounds are far outside, so the first
  // target found replaces them.
  auto targets = [](const InspectedPage& p) {
    double lo = 1e9, hi = -1e9;
    for (const InspectedPath* path : p.strokedPaths()) {
      // Cut marks and other strokes would widen the bounds, so a path in another colour is passed
      // over.
      if (!path->strokeColour.isCmyk(1, 1, 1, 1)) continue;
      lo = std::min(lo, path->bounds().left);
      hi = std::max(hi, path->bounds().right);
    }
    return std::make_pair(lo, hi);
  };
  const auto front = targets(out.pages[0]), back = targets(out.pages[1]);
  // Grid 200 + 10 + 200 = 410 wide, centred: 45 from each edge; targets 12 beyond, arm 7.08.
  EXPECT_NEAR(front.first, 45 - 12 - 7.08, 0.01);
  EXPECT_NEAR(front.second, 500 - 45 + 12 + 7.08, 0.01);
  // The front runs from 25.92 to 474.08, and the back is compared with its mirror image: the
  // back's left end against the front's right end, and the other way round.
  EXPECT_NEAR(back.first, 500 - front.second, 0.01);
  EXPECT_NEAR(back.second, 500 - front.first, 0.01);
}

TEST_F(SingleCopyWriter, JobDescriptionStandsBesideEachSidesGridBeyondTheMarks) {
  writePdf(input, numberedPages(8, 200, 300));
  // A second engine measures the text with the same font and size as the writer, so the expected
  // position follows the font that is really used instead of fixed numbers.
  PdfEngine metrics;
  metrics.CreateNewPDF();
  metrics.Append();
  metrics.SetFont(imposition::sheet_font(), PdfEngine::StyleNormal, 10);
  const double d = metrics.GetDescent();
  const double w = metrics.GetTextWidth("proof.pdf 2 of 2");
  for (int location : {0, 1}) {
    SCOPED_TRACE(location);
    SingleCopyJob j = job();
    j.cut_marks = true;
    // Cut marks end 8 + 4 = 12 pt from the grid, and the text has to start beyond that. This is
    // the 12 in the expected positions below; the 10 there is the text size.
    j.bleed_length = "8";
    j.bleed_offset = "4";
    j.job_desc = "[filename] [pageof]";
    j.job_location = location;
    ASSERT_TRUE(run(j));
    const InspectedPdf out = inspectPdf(output);
    // The back's grid runs from 60 to 470, the front's from 30 to 440; both 40 above the edge.
    const InspectedText* text = nullptr;
    // Looks on the second side, because the back's grid lies 30 pt further right than the front's;
    // text placed from the front's grid would be found out here.
    for (const InspectedText& t : out.pages[1].texts)
      if (t.text == "proof.pdf 2 of 2") text = &t;
    ASSERT_NE(text, nullptr);
    // Location 0 runs up the right side of the grid, beginning level with its foot. Location 1
    // stands below the grid and ends 12 pt short of its right edge, so the text width is
    // subtracted from 470.
    if (location == 0) {
      EXPECT_NEAR(text->matrix.e, 10 + 470 + 12 - d, 0.01);
      EXPECT_NEAR(text->matrix.f, 10 + 40 + 12 - d, 0.01);
      EXPECT_GT(text->matrix.b, 0);  // reads upwards
    } else {
      EXPECT_NEAR(text->matrix.e, 470 - 12 - w, 0.01);
      EXPECT_NEAR(text->matrix.f, d + 40 - 12 - 10, 0.01);
    }
  }
}

TEST_F(SingleCopyWriter, FitSearchHandsItsScaleBack) {
  writePdf(input, numberedPages(8, 200, 300));
  SingleCopyJob j = job();
  j.columns.clear();
  j.rows.clear();
  j.left_margin.clear();
  j.duplex = false;
  // One single-sided sheet has to take all 8 pages. At 73 % three rows need 3 x 219 + 2 x 20 = 697
  // of 700 pt, while 74 % would need 706. The 3 x 3 grid has 9 cells, hence the question about one
  // blank.
  j.fit_page = true;
  j.no_pg = "1";
  ui.answer(true);
  ASSERT_TRUE(run(j));
  // By columns 4 x 3 cells at 58 %, by rows 3 x 3 at 73 %: the larger wins.
  ASSERT_TRUE(j.found_scale);
  EXPECT_EQ(*j.found_scale, "73");
  EXPECT_EQ(ui.questions, (std::vector<std::string>{"Add 1 pages at end and proceed ?"}));
  const InspectedPdf out = inspectPdf(output);
  ASSERT_EQ(out.pageCount(), 1);
  EXPECT_NEAR(out.pages[0].xobjects.at(0).pageBox.width(), 146, 0.01);
}

TEST_F(SingleCopyWriter, RotateTurnsEveryPageOfASingleSidedJobAlike) {
  // "Rotate", no duplex, no flip back: three sheets of two cells, every page the same quarter turn.
  auto pages = bled_pages(6, 200, 300);
  // Page 2 becomes a copy of page 1, so that a difference in the input cannot pass for a different
  // turn; its text is then set again to keep the numbering.
  pages[1] = pages[0];
  pages[1].text = "Page 2";
  writePdf(input, pages);
  SingleCopyJob j = job();
  j.columns = "1";
  j.rows = "2";
  j.auto_rotate = true;
  j.duplex = false;
  j.flip_back = false;
  j.left_margin.clear();
  ASSERT_TRUE(run(j));
  const InspectedPdf out = inspectPdf(output);
  ASSERT_EQ(out.pageCount(), 3);
  for (int side = 0; side < 3; ++side) {
    // Looks at the innermost forms, whose matrix shows how the page itself lies on the sheet.
    for (const PlacedXObject* f : out.pages[side].leafForms()) {
      SCOPED_TRACE("sheet " + std::to_string(side + 1));
      // A quarter turn counter-clockwise: the page's x axis runs up the sheet.
      EXPECT_NEAR(f->matrix.a, 0, 1e-6);
      // "Rotate" turns a single-sided job counter-clockwise, whereas cells turned by "Auto Rotate"
      // to fit more stand the other way, at 270 degrees.
      EXPECT_NEAR(f->matrix.b, 1, 1e-6);
      EXPECT_NEAR(f->pageBox.width(), 300, 0.01);
    }
  }
}

// The eight-page case shows why the marks count: at 67 % four rows take 281.4 mm, three gutters 9
// and the marks 2 at either end, 294.4 of 297 in all. At 68 % it would be 298.6.
TEST_F(SingleCopyWriter, StandardJobsTheProgramLaysOutFitWithTheirMarks) {
  // Sheets whose print area is the sheet, marks 1 mm long 1 mm off the cells (the window's
  // defaults); the program finds the counts or the size itself, at any size tolerance.
  struct Case {
    std::string name;
    int pages;
    double w, h;  // page, mm
    std::function<void(SingleCopyJob&)> set;
    int ocol, orow;
    const char* scale;  // the fit search's, if any
  };
  const std::vector<Case> cases = {
      {"eight 148 x 105 mm pages onto one A4 sheet", 8, 148, 105,
       [](SingleCopyJob& j) {
         j.sh_wd = j.prt_wd = "210";
         j.sh_ht = j.prt_ht = "297";
         j.xg = j.yg = "3";
         j.fit_page = true;
         j.no_pg = "1";
       },
       2, 4, "67"},
      {"A4 fit to page 2 x 2 on SRA3", 4, 210, 297,
       [](SingleCopyJob& j) {
         j.fit_to_page = true;
         j.columns = j.rows = "2";
       },
       2, 2, nullptr},
      {"business cards, centre page", 21, 91, 61,
       [](SingleCopyJob& j) {
         j.centre_page = true;
         j.auto_rotate = false;
       },
       3, 7, nullptr},
  };
  for (double tolerance : {1.0, 20.0}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name + ", tolerance " + std::to_string(tolerance));
      // The fixture has set points, but the sizes and the default marks of these cases are in
      // millimetres; TearDown leaves this same unit behind.
      common::unit = "mm";
      common::tolerance = tolerance;
      // The page size goes through the program's own conversion to text and back, so it carries
      // the same rounding as the sizes the writer works out.
      const double w = common::val(common::mm_to_pt_str(c.w)), h = common::val(common::mm_to_pt_str(c.h));
      auto pages = bled_pages(c.pages, w, h);
      pages[1] = pages[0];  // every page of one size; the turned one shown alike
      pages[1].text = "Page 2";
      writePdf(input, pages);
      // Built from the defaults and not from job(), since the default marks are part of what has
      // to fit.
      SingleCopyJob j;
      j.pdf_in = input;
      j.sh_wd = j.prt_wd = "320";
      j.sh_ht = j.prt_ht = "450";
      j.duplex = false;
      j.auto_rotate_caption = "Auto Rotate";
      j.side_lay = false;
      c.set(j);
      ASSERT_TRUE(run(j)) << ui.lastMessage();
      // A null scale marks a case without a fit search, where no found value is looked at.
      if (c.scale) {
        ASSERT_TRUE(j.found_scale);
        EXPECT_EQ(*j.found_scale, c.scale);
      }
      // The cells per side are columns times rows, for example 3 x 7 = 21 for the cards, which is
      // also their page count.
      expect_on_sheets(inspectPdf(output), c.ocol * c.orow);
    }
  }
}

// Each case breaks one thing in a job that would otherwise run. An output file with known content
// is put in place first and must be unchanged afterwards, so a refusal has to come before the
// writer touches it.
TEST_F(SingleCopyWriter, RefusalsLeaveAnEarlierOutputAlone) {
  struct Case {
    const char* name;
    int pages;
    bool mixed_sizes;
    std::function<void(SingleCopyJob&)> set;
    std::vector<std::string> messages;
    std::vector<std::string> questions;
  };
  const std::vector<Case> cases = {
      {"sizes differ",
       2,
       true,
       [](SingleCopyJob&) {},
       {"Cannot impose pages with different page sizes. Please use Scale of Resize module to set it right."},
       {}},
      {"blanks declined", 6, false, [](SingleCopyJob&) {}, {}, {"Add 2 pages at end and proceed ?"}},
      {"page wise",
       6,
       false,
       [](SingleCopyJob& j) {
         // Duplex has to go off as well: a sheet printed on both sides has 8 cells and would take
         // the 6 pages.
         j.repeat = "Page Wise";
         j.duplex = false;
       },
       {"Invalid Repeat option"},
       {}},
      {"sheet small",
       2,
       false,
       [](SingleCopyJob& j) {
         // A 200 pt page does not fit across 150, and with the columns left to the program there
         // is no count it could choose.
         j.sh_wd = j.prt_wd = "150";
         j.columns.clear();
         j.left_margin.clear();
       },
       {"Sheet size is small."},
       {}},
      {"no sheets",
       2,
       false,
       [](SingleCopyJob& j) {
         j.fit_page = true;
         j.no_pg = "0";
       },
       {"Number of sheets should be more than 0"},
       {}},
      {"gutter", 2, false, [](SingleCopyJob& j) { j.yg = "2,x"; }, {"The Gutter Y entry \"x\" is not a number."}, {}},
      {"plate without size",
       2,
       false,
       [](SingleCopyJob& j) {
         j.plate = true;
         j.pl_x = 600;
       },
       {"The plate has no width or height."},
       {}},
      {"plate too small",
       2,
       false,
       [](SingleCopyJob& j) {
         // The plate is wide enough at 600, but the 700 pt sheet is taller than 650.
         j.plate = true;
         j.pl_x = 600;
         j.pl_y = 650;
       },
       {"The sheet does not fit on the plate."},
       {}},
      {"plate offset",
       2,
       false,
       [](SingleCopyJob& j) {
         // Here the plate itself is large enough: 800 - 700 leaves 100 pt, and the offset of 102
         // is more than that.
         j.plate = true;
         j.pl_x = 600;
         j.pl_y = 800;
         j.pl_o = 102;
       },
       {"The sheet does not fit on the plate."},
       {}},
      {"typed columns",
       2,
       false,
       [](SingleCopyJob& j) {
         // Three columns need 3 x 200 + 2 x 10 = 620 pt on a sheet 500 wide. Typed counts are
         // refused, not reduced.
         j.columns = "3";
         j.left_margin.clear();
       },
       {"Sheet size is small."},
       {}},
      {"typed margin", 2, false, [](SingleCopyJob& j) { j.left_margin = "-100"; }, {"Sheet size is small."}, {}},
      {"marks",
       2,
       false,
       [](SingleCopyJob& j) {
         // The pages fit, but the marks reach 35 + 2 = 37 pt out, past the left margin of 30. The
         // 40 pt above and below would have been enough.
         j.cut_marks = true;
         j.bleed_length = "35";
         j.bleed_offset = "2";
       },
       {"Sheet size is small."},
       {}},
      {"gripper",
       2,
       false,
       [](SingleCopyJob& j) {
         // The sheet does fit this plate, so the message speaks of the sheet: 620 pt of grid and
         // 100 of pl_g come to more than its 700.
         j.plate = true;
         j.pl_x = 600;
         j.pl_y = 800;
         j.pl_g = 100;
       },
       {"Sheet size is small."},
       {}},
      {"folds",
       2,
       false,
       [](SingleCopyJob& j) { j.fold_v = "101"; },
       {"A cell edge can have at most 100 fold marks."},
       {}},
      {"too many placements",
       1000,
       false,
       [](SingleCopyJob& j) {
         // 1000 pages and 999 columns share no factor, so the pages come out even after 1000
         // sides. With 999 x 20 cells a side that is 19,980,000 placements. The scale of 1 % and
         // the 2100 pt sheet make the grid fit (999 x 2 = 1998), so that this limit is the one
         // reached.
         j.columns = "999";
         j.rows = "20";
         j.repeat = "Column Wise";
         j.scale_x = "1";
         j.percent = true;
         j.sh_wd = j.prt_wd = "2100";
         j.xg = j.yg = "0";
         j.left_margin.clear();
       },
       {"The imposition of proof.pdf would place more than 10000000 pages."},
       {}},
      {"not a pdf",
       0,
       false,
       [](SingleCopyJob&) {},
       {"Unable to open proof.pdf : the file is not a PDF or is damaged."},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.pages == 0) {
      makeNotPdf(input);
    } else {
      auto pages = numberedPages(c.pages, 200, 300);
      // 2 pt wider than the rest, which is over the tolerance of 1.
      if (c.mixed_sizes) pages[1].width = 202;
      writePdf(input, pages);
    }
    ASSERT_TRUE(writeFile(output, "old"));
    ui.clearRecords();
    // Queued for every case, though few ask anything. An answer that was not used is cleared at
    // the end of the loop, or the next case would find it.
    ui.answer(false);
    SingleCopyJob j = job();
    c.set(j);
    EXPECT_FALSE(run(j));
    EXPECT_EQ(ui.messages, c.messages);
    EXPECT_EQ(ui.questions, c.questions);
    EXPECT_EQ(readFile(output), "old");
    // The engine is shared by all cases, so a refusal must not leave a document open in it for the
    // next run.
    EXPECT_FALSE(pdf.HasDocument());
    ui.answers.clear();
  }
}

// The output counts as a single stack: [stack] becomes 1 and [stackpage] disappears. The two
// numbers passed in are the current side and the total, used by [page] and [pageof].
TEST(SingleCopyDescriptions, StackPlaceholdersReadAsOneOutput) {
  EXPECT_EQ(description_text("[filename] [pageof] stack [stack][stackpage].", "a.pdf", 3, 8), "a.pdf 3 of 8 stack 1.");
  EXPECT_EQ(description_text("[FileName] [PAGEOF] [Page] [Stack][STACKPAGE]", "a.pdf", 3, 8), "a.pdf 3 of 8 3 1");
  // What the file name brings in is replaced by the placeholders after it, in any letter case.
  EXPECT_EQ(description_text("[filename]", "[DATE] [Page] [StackPage].pdf", 3, 8), common::today_dmy() + " 3 .pdf");
  // The file name is put in once and not searched again for its own placeholder, so a name
  // containing it stays as it is and cannot send the replacement round in circles.
  EXPECT_EQ(description_text("[FILENAME]", "[filename].pdf", 3, 8), "[filename].pdf");
}

}  // namespace
