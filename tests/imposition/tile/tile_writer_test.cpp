// Tiling: tile counts, the turned sheet, where each tile shows its page, guides and labels,
// duplex backs, and the settings refused before any output.
#include "imposition/tile/tile_writer.h"

#include <gtest/gtest.h>

#include "common/progress.h"
#include "pdf/pdf_engine.h"
#include "support/fixtures.h"
#include "support/pdf_inspector.h"
#include "support/scripted_prompter.h"
#include "support/temp_dir.h"

using namespace testsupport;
using tiling::TileSettings;

namespace {

class TileWriter : public ::testing::Test {
 protected:
  void SetUp() override {
    common::unit = "pt";
    common::default_font = "Helvetica";
  }
  void TearDown() override { common::unit = "mm"; }

  // The worked example's sheet: 600 x 800, print area 560 x 760, overlap 20.
  TileSettings sheet(double info) {
    TileSettings s;
    s.input = input;
    s.sh_wd = "600";
    s.sh_ht = "800";
    s.prt_wd = "560";
    s.prt_ht = "760";
    s.overlap = "20";
    s.info_space = common::number_text(info);
    return s;
  }

  InspectedPdf run(const TileSettings& s) {
    EXPECT_TRUE(tiling::write_tiles(s, pdf, ui, Progress::none(), out)) << ui.lastMessage();
    EXPECT_EQ(out, common::Path(dir.file("plan_tile.pdf")));
    EXPECT_TRUE(qpdfCheck(out.string()));
    return inspectPdf(out.string());
  }

  TempDir dir;
  PdfEngine pdf;
  ScriptedPrompter ui;
  std::string input = dir.file("plan.pdf");
  common::Path out;
};

struct Guides {
  int vertical = 0, horizontal = 0;
  double at_x = 0, at_y = 0;
};

Guides guides(const InspectedPage& page) {
  Guides g;
  for (const auto* p : page.strokedPaths()) {
    if (p->dash.empty()) continue;
    EXPECT_TRUE(p->strokeColour.isCmyk(0, 0, 0, 0.3));
    EXPECT_NEAR(p->lineWidth, 0.25, 1e-6);
    for (const auto& sub : p->subpaths) {
      if (sub.size() != 2) continue;
      if (std::abs(sub[0].x - sub[1].x) < 1e-6) {
        ++g.vertical;
        g.at_x = sub[0].x;
      } else {
        ++g.horizontal;
        g.at_y = sub[0].y;
      }
    }
  }
  return g;
}

TEST(TileCounts, SmallestCountThatCoversThePage) {
  struct Case {
    double length, span, overlap;
    long long count;
  };
  for (const Case& c : std::vector<Case>{{900, 520, 20, 2}, {990, 760, 20, 2}, {520, 520, 20, 2}, {519, 520, 20, 1},
                                         {1059.99, 520, 20, 2}, {1060, 520, 20, 3}, {0, 100, 0, 1}})
    EXPECT_EQ(tiling::count_needed(c.length, c.span, c.overlap), c.count) << c.length << " / " << c.span;
}

TEST_F(TileWriter, WorkedExampleUpright) {
  writePdf(input, {makePage(900, 990)});
  auto pdf = run(sheet(40));
  ASSERT_EQ(pdf.pageCount(), 4);
  struct Want {
    double x, y;
    int vertical, horizontal;
    const char* label;
  };
  const std::vector<Want> want = {{0, 0, 1, 1, "PAGE : 1     ROW : 1     COLUMN : 1"},
                                  {-500, 0, 0, 1, "PAGE : 1     ROW : 1     COLUMN : 2"},
                                  {0, -740, 1, 0, "PAGE : 1     ROW : 2     COLUMN : 1"},
                                  {-500, -740, 0, 0, "PAGE : 1     ROW : 2     COLUMN : 2"}};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE("tile " + std::to_string(i + 1));
    const auto& page = pdf.pages[i];
    EXPECT_EQ(page.media, (Box{0, 0, 600, 800}));
    auto forms = page.leafForms();
    ASSERT_EQ(forms.size(), 1u);
    EXPECT_NEAR(forms[0]->pageBox.left, 20 + want[i].x, 0.01);
    EXPECT_NEAR(forms[0]->pageBox.bottom, 20 + want[i].y, 0.01);
    EXPECT_NEAR(forms[0]->pageBox.width(), 900, 0.01);
    // Clipped to the content area: 520 wide, 760 high from (20, 20).
    bool clip = false;
    for (const auto& p : page.paths)
      if (p.clip && !p.rects.empty() && p.xobject < 0) {
        clip = true;
        EXPECT_NEAR(p.rects[0].left, 20, 0.01);
        EXPECT_NEAR(p.rects[0].right, 540, 0.01);
        EXPECT_NEAR(p.rects[0].top, 780, 0.01);
      }
    EXPECT_TRUE(clip);
    Guides g = guides(page);
    EXPECT_EQ(g.vertical, want[i].vertical);
    EXPECT_EQ(g.horizontal, want[i].horizontal);
    if (g.vertical) EXPECT_NEAR(g.at_x, 20 + 500, 0.01);
    if (g.horizontal) EXPECT_NEAR(g.at_y, 20 + 740, 0.01);
    ASSERT_EQ(page.texts.size(), 1u);
    EXPECT_EQ(page.texts[0].text, want[i].label);
    EXPECT_NEAR(page.texts[0].matrix.e, 551.34, 0.01);
    EXPECT_NEAR(page.texts[0].matrix.f, 34.17, 0.01);
    EXPECT_NEAR(page.texts[0].matrix.b, 1, 1e-6);  // running upwards
  }
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(TileWriter, SheetTurnsWhenThatNeedsFewerTilesAndStaysTurned) {
  writePdf(input, {makePage(730, 990), makePage(730, 990), makePage(700, 540)});
  auto pdf = run(sheet(0));
  ASSERT_EQ(pdf.pageCount(), 4);  // two tiles for each of the first two pages
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(pdf.pages[i].media, (Box{0, 0, 800, 600}));
    EXPECT_NEAR(pdf.pages[i].leafForms()[0]->pageBox.bottom, 20 + (i % 2 ? -540 : 0), 0.01);
    EXPECT_NEAR(pdf.pages[i].texts[0].matrix.e, 791.34, 0.01);
  }
  Guides first = guides(pdf.pages[0]);
  EXPECT_EQ(first.vertical, 0);
  EXPECT_EQ(first.horizontal, 1);
  EXPECT_NEAR(first.at_y, 20 + 540, 0.01);  // page coordinates: the print area starts at 20
  EXPECT_EQ(ui.messages, std::vector<std::string>{"Page 3 does not need tiling."});
}

TEST_F(TileWriter, DuplexBacksFollowTheirFronts) {
  writePdf(input, {makePage(900, 990), makePage(900, 990), makePage(900, 990, 90), makePage(900, 990, 90)});
  TileSettings s = sheet(40);
  s.duplex = true;
  s.auto_rotate = false;
  auto pdf = run(s);
  // Pages 1-2: 2 x 2 tiles, each front followed by its back; pages 3-4 shown 990 x 900.
  ASSERT_EQ(pdf.pageCount(), 16);
  EXPECT_EQ(pdf.pages[1].texts[0].text, "PAGE : 2     ROW : 1     COLUMN : 1     BACK");
  EXPECT_EQ(pdf.pages[2].texts[0].text, "PAGE : 1     ROW : 1     COLUMN : 2     FRONT");
  EXPECT_NEAR(pdf.pages[1].leafForms()[0]->pageBox.left, 20 - 360, 0.01);
  EXPECT_NEAR(pdf.pages[3].leafForms()[0]->pageBox.left, 20 + 140, 0.01);
  EXPECT_TRUE(guides(pdf.pages[1]).vertical == 0 && pdf.pages[1].strokedPaths().empty());  // a back has no frame
  // A turned pair shows as a viewer shows it, front and back alike, never stretched.
  for (int i : {8, 9}) {
    auto f = pdf.pages[i].leafForms()[0];
    EXPECT_NEAR(f->pageBox.width(), 990, 0.01) << i;
    EXPECT_NEAR(f->pageBox.height(), 900, 0.01) << i;
  }
}

TEST_F(TileWriter, RefusesBeforeAnyOutput) {
  struct Case {
    const char* what;
    std::function<void(TileSettings&)> set;
    std::vector<FixturePage> pages;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"print area larger than the sheet", [](TileSettings& s) { s.prt_wd = "700"; }, {makePage(900, 990)},
       "The Print Size 700 pt x 760 pt is larger than the Sheet Size 600 pt x 800 pt."},
      {"no step across", [](TileSettings& s) { s.overlap = "520"; }, {makePage(900, 990)},
       "The Overlap 520 pt and the Info Space 40 pt leave no room for a tile across the Print Size 560 pt."},
      {"no step across when turned", [](TileSettings& s) { s.prt_ht = "50"; s.overlap = "10"; }, {makePage(900, 990)},
       "The Overlap 10 pt and the Info Space 40 pt leave no room for a tile across the Print Size 50 pt."},
      {"no step up", [](TileSettings& s) { s.info_space = "0"; s.prt_ht = "20"; s.auto_rotate = false; }, {makePage(900, 990)},
       "The Overlap 20 pt leaves no room for a tile along the Print Size 20 pt."},
      {"odd duplex", [](TileSettings& s) { s.duplex = true; }, {makePage(900, 990)}, "Page count is not even."},
      {"different back", [](TileSettings& s) { s.duplex = true; }, {makePage(900, 990), makePage(901, 990)},
       "Cannot impose pages with different page sizes. Please use Scale of Resize module to set it right."},
      {"every page fits", [](TileSettings&) {}, {makePage(500, 700), makePage(100, 100)}, ""},
      {"too many tiles", [](TileSettings& s) { s.overlap = "0"; s.prt_wd = "41"; s.prt_ht = "1"; s.auto_rotate = false; },
       {makePage(14400, 14400)},
       "Too many pages: this run would create 207388801 pages; a run may create at most 100000."},
  };
  writeFile(dir.file("plan_tile.pdf"), "old");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ui.clearRecords();
    writePdf(input, c.pages);
    TileSettings s = sheet(40);
    c.set(s);
    EXPECT_FALSE(tiling::write_tiles(s, pdf, ui, Progress::none(), out));
    if (!c.message.empty()) EXPECT_EQ(ui.messages, std::vector<std::string>{c.message});
    else
      EXPECT_EQ(ui.messages, (std::vector<std::string>{"Page 1 does not need tiling.", "Page 2 does not need tiling.",
                                                       "No page of plan.pdf needs tiling, so nothing was written."}));
    EXPECT_EQ(readFile(dir.file("plan_tile.pdf")), "old");
  }
}

TEST_F(TileWriter, OutputNames) {
  for (const auto& [in, name] : std::vector<std::pair<std::string, std::string>>{
           {"a.pdf.pdf", "a.pdf_tile.pdf"}, {"plan", "plan_tile.pdf"}, {"Plan.PDF", "Plan_tile.pdf"}}) {
    writePdf(dir.file(in), {makePage(900, 990)});
    TileSettings s = sheet(40);
    s.input = dir.file(in);
    ASSERT_TRUE(tiling::write_tiles(s, pdf, ui, Progress::none(), out)) << in;
    EXPECT_EQ(out.filename().string(), name);
  }
}

}  // namespace
