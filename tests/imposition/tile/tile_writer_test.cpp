// Tiling: tile counts, the turned sheet, where each tile shows its page, guides and labels,
// duplex backs, and the settings refused before any output.
#include "imposition/tile/tile_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>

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
  for (const Case& c : std::vector<Case>{{900, 520, 20, 2},
                                         {990, 760, 20, 2},
                                         {520, 520, 20, 2},
                                         {519, 520, 20, 1},
                                         {1059.99, 520, 20, 2},
                                         {1060, 520, 20, 3},
                                         {0, 100, 0, 1}})
    EXPECT_EQ(tiling::count_needed(c.length, c.span, c.overlap), c.count) << c.length << " / " << c.span;
}

TEST_F(TileWriter, WorkedExampleUpright) {
  writePdf(input, {makePage(900, 990)});
  auto tiled = run(sheet(40));
  ASSERT_EQ(tiled.pageCount(), 4);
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
    const auto& page = tiled.pages[i];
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
    if (g.vertical) {
      EXPECT_NEAR(g.at_x, 20 + 500, 0.01);
    }
    if (g.horizontal) {
      EXPECT_NEAR(g.at_y, 20 + 740, 0.01);
    }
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
  auto tiled = run(sheet(0));
  ASSERT_EQ(tiled.pageCount(), 4);  // two tiles for each of the first two pages
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(tiled.pages[i].media, (Box{0, 0, 800, 600}));
    EXPECT_NEAR(tiled.pages[i].leafForms()[0]->pageBox.bottom, 20 + (i % 2 ? -540 : 0), 0.01);
    EXPECT_NEAR(tiled.pages[i].texts[0].matrix.e, 791.34, 0.01);
  }
  Guides first = guides(tiled.pages[0]);
  EXPECT_EQ(first.vertical, 0);
  EXPECT_EQ(first.horizontal, 1);
  EXPECT_NEAR(first.at_y, 20 + 540, 0.01);  // page coordinates: the print area starts at 20
  EXPECT_EQ(ui.messages, std::vector<std::string>{"Page 3 does not need tiling."});
}

// A duplex pair as a job prints it: 20 pt squares on the front and, turned over sideways, the
// same squares on the back at the same places of the sheet. The front is cyan, the back
// magenta. `turned`: both stored a quarter turned, so that they show w x h.
std::vector<FixturePage> duplex_pair(double w, double h, bool turned) {
  const double squares[][2] = {{60, 80}, {450, 500}, {820, 900}, {300, 940}, {700, 40}, {480, 20}};
  std::vector<FixturePage> pair;
  for (bool back : {false, true}) {
    FixturePage p = turned ? makePage(h, w, 90) : makePage(w, h);
    p.background = back ? Colour::cmyk(0, 1, 0, 0) : Colour::cmyk(1, 0, 0, 0);
    for (const auto& sq : squares) {
      const double x = back ? w - sq[0] - 20 : sq[0], y = sq[1];
      FixtureRect r;
      // Shown (x, y) lies at (h - y, x) on a page stored turned a quarter.
      r.rect = turned ? Box{h - y - 20, x, h - y, x + 20} : Box{x, y, x + 20, y + 20};
      r.fill = Colour::cmyk(0, 0, 0, 1);
      p.rects.push_back(r);
    }
    pair.push_back(p);
  }
  return pair;
}

// What a rendered pixel shows: 1 page (a colour), else 0 bare sheet or 2 a square (greys:
// light or dark, so guides and text edges count as what they are drawn over or in).
int shows(const RenderedPage& r, int px, int py) {
  const unsigned char* c = &r.rgb[(static_cast<size_t>(py) * r.width + px) * 3];
  const int hi = std::max({c[0], c[1], c[2]}), lo = std::min({c[0], c[1], c[2]});
  if (hi - lo > 80) return 1;
  return (c[0] + c[1] + c[2]) / 3 > 128 ? 0 : 2;
}

// Duplex tiles back up: held against the light, every tile's back shows its page exactly
// behind the front's, square behind square, and bare sheet behind bare sheet.
TEST_F(TileWriter, DuplexBacksLieBehindTheirFronts) {
  struct Case {
    const char* what;
    double info, overlap;
    bool turned;
  };
  const std::vector<Case> cases = {{"info space", 40, 20, false},
                                   {"info space, pages turned a quarter", 40, 20, true},
                                   {"no info space", 0, 20, false},
                                   {"info space wider than the overlap", 60, 10, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<FixturePage> pages = duplex_pair(900, 990, c.turned);
    writePdf(input, pages);
    TileSettings s = sheet(c.info);
    s.overlap = common::number_text(c.overlap);
    s.duplex = true;
    s.auto_rotate = false;
    auto doc = run(s);
    ASSERT_GE(doc.pageCount(), 8);
    ASSERT_EQ(doc.pageCount() % 2, 0);
    const double cw = 560 - c.info;
    for (int i = 0; i < doc.pageCount(); i += 2) {
      SCOPED_TRACE("tile " + std::to_string(i / 2 + 1));
      EXPECT_EQ(doc.pages[i + 1].texts.back().text.substr(0, 8), "PAGE : 2");
      EXPECT_TRUE(doc.pages[i + 1].strokedPaths().empty());  // a back has no frame or guides
      for (int k : {i, i + 1}) {                             // shown as a viewer shows it, never stretched
        ASSERT_EQ(doc.pages[k].leafForms().size(), 1u);
        EXPECT_NEAR(doc.pages[k].leafForms()[0]->pageBox.width(), 900, 0.01);
        EXPECT_NEAR(doc.pages[k].leafForms()[0]->pageBox.height(), 990, 0.01);
      }
      const RenderedPage front = renderPage(out.string(), i + 1);
      const RenderedPage back = renderPage(out.string(), i + 2).mirrored();
      ASSERT_TRUE(front.ok() && back.ok());
      int page = 0, squares = 0, apart = 0;
      for (int py = 0; py < front.height; ++py) {
        for (int px = 0; px < front.width; ++px) {
          const double x = px + 0.5, y = front.height - py - 0.5;
          // The front's frame on its content area's edge and its guides hide what lies under them.
          auto on = [](double v, double line) { return std::abs(v - line) < 2; };
          if (on(x, 20) || on(x, 20 + cw) || on(y, 20) || on(y, 780) || on(x, 20 + cw - c.overlap) ||
              on(y, 780 - c.overlap))
            continue;
          const bool content = x > 20 && x < 20 + cw && y > 20 && y < 780;
          int f = shows(front, px, py), b = shows(back, px, py);
          // Outside the content area only the labels are black: what counts there is no page.
          if (!content) {
            if (f == 2) f = 0;
            if (b == 2) b = 0;
          }
          if (f == 1) ++page;
          if (f == 2) ++squares;
          if (f != b) ++apart;
        }
      }
      EXPECT_GT(page, 1000);
      EXPECT_LE(apart, 40) << "pixels whose front and back differ";
      if (i == 0) {
        EXPECT_GT(squares, 100);
      }
    }
  }
}

// Where a rendered tile shows its label: the box around its black pixels away from the
// front's frame (the page is cyan, its guides light grey).
std::optional<Box> label_ink(const RenderedPage& r, const Box& frame) {
  std::optional<Box> ink;
  for (int py = 0; py < r.height; ++py) {
    for (int px = 0; px < r.width; ++px) {
      const unsigned char* c = &r.rgb[(static_cast<size_t>(py) * r.width + px) * 3];
      const int hi = std::max({c[0], c[1], c[2]}), lo = std::min({c[0], c[1], c[2]});
      if (hi - lo > 60 || (c[0] + c[1] + c[2]) / 3 > 100) continue;
      const double x = (px + 0.5) / r.scale, y = (r.height - py - 0.5) / r.scale;
      auto on = [](double v, double line) { return std::abs(v - line) < 1.5; };
      const bool on_frame = (on(x, frame.left) || on(x, frame.right)) && y > frame.bottom - 1.5 && y < frame.top + 1.5;
      const bool on_frame_h =
          (on(y, frame.bottom) || on(y, frame.top)) && x > frame.left - 1.5 && x < frame.right + 1.5;
      if (on_frame || on_frame_h) continue;
      const double half = 0.5 / r.scale;
      if (!ink) ink = Box{x, y, x, y};
      ink->left = std::min(ink->left, x - half);
      ink->right = std::max(ink->right, x + half);
      ink->bottom = std::min(ink->bottom, y - half);
      ink->top = std::max(ink->top, y + half);
    }
  }
  return ink;
}

// Every tile's label is printed on its sheet and clear of the page: in the info space, in the
// sheet's margin when the info space cannot hold it, and a back's in the mirror image of its
// front's place.
TEST_F(TileWriter, LabelsStayOnTheSheetClearOfThePage) {
  struct Case {
    const char* what;
    std::function<void(TileSettings&)> set;
    double page_w, page_h;
    Box strip;  // where the front's label belongs, on the sheet as written
  };
  const std::vector<Case> cases = {
      {"in the info space", [](TileSettings&) {}, 900, 990, {540, 20, 580, 780}},
      {"no info space, turned sheet: its right margin",
       [](TileSettings& s) { s.info_space = "0"; },
       730,
       990,
       {780, 0, 800, 600}},
      {"no info space, narrow side margins: the bottom margin",
       [](TileSettings& s) {
         s.sh_wd = "907.09";
         s.sh_ht = "1346.46";
         s.prt_wd = "892.91";
         s.prt_ht = "1275.59";
         s.overlap = "28.35";
         s.info_space = "0";
       },
       1684,
       2384,
       {0, 0, 907.09, 35.43}},
      {"an info space too narrow: the margin",
       [](TileSettings& s) { s.info_space = "6"; },
       900,
       990,
       {580, 0, 600, 800}},
      {"an info space too short for the label: the right margin",
       [](TileSettings& s) {
         s.sh_wd = "300";
         s.sh_ht = "240";
         s.prt_wd = "260";
         s.prt_ht = "200";
         s.overlap = "10";
         s.info_space = "25";
       },
       400,
       180,
       {280, 0, 300, 240}},
      {"an info space that holds the back's label but not the front's: both in the margin",
       [](TileSettings& s) {
         s.sh_wd = "300";
         s.sh_ht = "252";
         s.prt_wd = "260";
         s.prt_ht = "212";
         s.overlap = "10";
         s.info_space = "25";
       },
       400,
       180,
       {280, 0, 300, 252}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<FixturePage> pair = {makePage(c.page_w, c.page_h), makePage(c.page_w, c.page_h)};
    for (auto& p : pair) p.background = Colour::cmyk(1, 0, 0, 0);
    writePdf(input, pair);
    TileSettings s = sheet(40);
    s.duplex = true;
    c.set(s);
    auto doc = run(s);
    ASSERT_GE(doc.pageCount(), 2);
    for (int i = 0; i < doc.pageCount(); i += 2) {
      SCOPED_TRACE("tile " + std::to_string(i / 2 + 1));
      const Box sheet_box = doc.pages[i].media;
      Box content[2];
      for (int k : {0, 1}) {
        const auto& clip = std::find_if(doc.pages[i + k].paths.begin(), doc.pages[i + k].paths.end(),
                                        [](const InspectedPath& p) { return p.clip && !p.rects.empty(); });
        ASSERT_NE(clip, doc.pages[i + k].paths.end());
        content[k] = clip->rects[0];
      }
      // The back's content area is the mirror image of its front's.
      EXPECT_NEAR(content[1].left, sheet_box.right - content[0].right, 0.01);
      std::optional<Box> ink[2];
      for (int k : {0, 1}) {
        const RenderedPage r = renderPage(out.string(), i + k + 1);
        ASSERT_TRUE(r.ok());
        ink[k] = label_ink(r, content[0]);
        ASSERT_TRUE(ink[k]) << "no label on " << (k ? "the back" : "the front");
        const Box& b = *ink[k];
        EXPECT_TRUE(b.left > 0.5 && b.bottom > 0.5 && b.right < sheet_box.right - 0.5 && b.top < sheet_box.top - 0.5)
            << b.left << " " << b.bottom << " " << b.right << " " << b.top;
        const bool overlaps = b.left < content[k].right && b.right > content[k].left && b.bottom < content[k].top &&
                              b.top > content[k].bottom;
        EXPECT_FALSE(overlaps) << "the label lies over the page";
      }
      EXPECT_TRUE(ink[0]->left >= c.strip.left && ink[0]->right <= c.strip.right && ink[0]->bottom >= c.strip.bottom &&
                  ink[0]->top <= c.strip.top)
          << ink[0]->left << " " << ink[0]->bottom << " " << ink[0]->right << " " << ink[0]->top;
      // Held against the light, the back's label stands where the front's does (the text reads
      // the same way on both sides, so its ink mirrors to within the font's descent).
      EXPECT_NEAR(ink[1]->right, sheet_box.right - ink[0]->left, 3);
      EXPECT_NEAR(ink[1]->bottom, ink[0]->bottom, 1.5);
    }
  }
}

// A label goes only where a strip of the sheet holds all of it; a tile with no such strip is
// written without one, and the run names those pages once the output is written. Here the
// info space holds the label when the sheet is turned and is too short for it upright, and
// the sheet has no margins: the wide pages keep the sheet upright, the tall one turns it.
TEST_F(TileWriter, LabelsOnlyWhereAStripHoldsThemAndTheRunNamesThePagesWithout) {
  struct Case {
    const char* what;
    std::vector<FixturePage> pages;
    bool duplex;
    std::vector<int> labelled;  // source pages whose tiles carry a label
    std::string note;
  };
  const std::vector<Case> cases = {
      {"simplex",
       {makePage(500, 140), makePage(120, 560), makePage(500, 140)},
       false,
       {2},
       "Tiles of page 1, 3 of plan.pdf carry no label: neither the Info Space nor a margin of the sheet has room "
       "for one."},
      {"duplex: a back goes as its front does",
       {makePage(500, 140), makePage(500, 140), makePage(120, 560), makePage(120, 560), makePage(500, 140),
        makePage(500, 140)},
       true,
       {3, 4},
       "Tiles of page 1, 2, 5, 6 of plan.pdf carry no label: neither the Info Space nor a margin of the sheet has "
       "room for one."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ui.clearRecords();
    std::vector<FixturePage> pages = c.pages;
    for (auto& p : pages) p.background = Colour::cmyk(1, 0, 0, 0);
    writePdf(input, pages);
    TileSettings s = sheet(25);
    s.sh_wd = s.prt_wd = "300";
    s.sh_ht = s.prt_ht = "160";
    s.overlap = "10";
    s.duplex = c.duplex;
    auto doc = run(s);
    EXPECT_EQ(ui.messages, std::vector<std::string>{c.note});
    int labels = 0;
    for (int i = 0; i < doc.pageCount(); ++i) {
      SCOPED_TRACE("tile page " + std::to_string(i + 1));
      const auto& page = doc.pages[i];
      ASSERT_EQ(page.leafForms().size(), 1u);
      // The tall pages are the ones whose labels fit.
      if (page.leafForms()[0]->pageBox.height() < 500) {
        EXPECT_TRUE(page.texts.empty()) << page.texts.at(0).text;
        continue;
      }
      ASSERT_EQ(page.texts.size(), 1u);
      const std::string& text = page.texts[0].text;
      EXPECT_TRUE(std::any_of(c.labelled.begin(), c.labelled.end(), [&](int n) {
        return text.rfind("PAGE : " + std::to_string(n) + " ", 0) == 0;
      })) << text;
      ++labels;
      // Turned, 160 x 300: the info space is the strip from 135 to 160 the whole height up, and
      // a back's is its mirror image.
      EXPECT_EQ(page.media, (Box{0, 0, 160, 300}));
      const bool back = text.find("BACK") != std::string::npos;
      const Box strip = back ? Box{0, 0, 25, 300} : Box{135, 0, 160, 300};
      const Box content = back ? Box{25, 0, 160, 300} : Box{0, 0, 135, 300};
      const RenderedPage r = renderPage(out.string(), i + 1);
      ASSERT_TRUE(r.ok());
      const std::optional<Box> ink = label_ink(r, content);
      ASSERT_TRUE(ink);
      EXPECT_TRUE(ink->left >= strip.left && ink->right <= strip.right && ink->bottom > 0.5 && ink->top < 299.5)
          << ink->left << " " << ink->bottom << " " << ink->right << " " << ink->top;
    }
    EXPECT_EQ(labels, c.duplex ? 4 : 2);  // two tiles of the tall page, and as many backs
  }
}

// An A2 poster tiled on A3 whose print area leaves no margin that holds a label, and no info
// space: every tile is written on its sheet, the tiles of each page together show all of it,
// and the run names the pages whose tiles carry no label.
TEST_F(TileWriter, APosterWhoseLabelsFindNoRoomIsStillTiled) {
  const double a2w = 1190.55, a2h = 1683.78;
  // The poster as a shop gets it: trimmed by a crop box out of a page with bleed, a second
  // version stored landscape and turned, and a leaflet that fits the sheet.
  FixturePage trimmed = makePage(a2w + 17, a2h + 17);
  trimmed.crop = Box{8.5, 8.5, 8.5 + a2w, 8.5 + a2h};
  std::vector<FixturePage> job = {trimmed, makePage(a2h, a2w, 90), makePage(595.28, 841.89)};
  FixtureOptions options;
  options.objectStreams = true;
  options.parts.labels = {{1, "", "Poster ", 1}};
  options.parts.outlines = {{"Poster", 1, {}, true}, {"Leaflet", 3, {}, true}};
  std::vector<FixturePage> pair = {makePage(a2w, a2h), makePage(a2w, a2h)};
  const std::string note =
      " of plan.pdf carry no label: neither the Info Space nor a margin of the sheet has room for one.";
  struct Case {
    const char* prt_wd;
    const char* prt_ht;
    bool duplex;
    std::vector<std::string> messages;
  };
  const std::vector<Case> cases = {
      {"291", "414", false, {"Page 3 does not need tiling.", "Tiles of page 1, 2" + note}},
      {"295", "418", false, {"Page 3 does not need tiling.", "Tiles of page 1, 2" + note}},
      {"297", "420", false, {"Page 3 does not need tiling.", "Tiles of page 1, 2" + note}},
      {"291", "414", true, {"Tiles of page 1, 2" + note}},
  };
  common::unit = "mm";
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.prt_wd) + " x " + c.prt_ht + (c.duplex ? " duplex" : ""));
    ui.clearRecords();
    if (c.duplex) writePdf(input, pair);
    else writePdf(input, job, options);
    TileSettings s;
    s.input = input;
    s.sh_wd = "297";
    s.sh_ht = "420";
    s.prt_wd = c.prt_wd;
    s.prt_ht = c.prt_ht;
    s.overlap = "10";
    s.duplex = c.duplex;
    auto doc = run(s);
    EXPECT_EQ(ui.messages, c.messages);
    // The tiles of each source page, by the form that shows it.
    std::map<int, std::vector<std::pair<Box, Box>>> shown;  // form -> (where the page lies, clip)
    for (int i = 0; i < doc.pageCount(); ++i) {
      SCOPED_TRACE("tile page " + std::to_string(i + 1));
      const auto& page = doc.pages[i];
      EXPECT_TRUE(page.media == (Box{0, 0, 841.89, 1190.55}) || page.media == (Box{0, 0, 1190.55, 841.89}));
      EXPECT_TRUE(page.texts.empty());
      ASSERT_EQ(page.leafForms().size(), 1u);
      const auto* form = page.leafForms()[0];
      EXPECT_NEAR(form->pageBox.width(), a2w, 0.01);
      EXPECT_NEAR(form->pageBox.height(), a2h, 0.01);
      const auto clip = std::find_if(page.paths.begin(), page.paths.end(),
                                     [](const InspectedPath& p) { return p.clip && !p.rects.empty(); });
      ASSERT_NE(clip, page.paths.end());
      const Box& area = clip->rects[0];
      EXPECT_TRUE(area.left >= -0.01 && area.bottom >= -0.01 && area.right <= page.media.right + 0.01 &&
                  area.top <= page.media.top + 0.01);
      shown[form->objectId].push_back({form->pageBox, area});
    }
    ASSERT_EQ(shown.size(), 2u);
    // Every point of each page shows on one of its tiles.
    for (const auto& [form, tiles] : shown) {
      int missing = 0;
      for (int u = 0; u <= 40; ++u) {
        for (int v = 0; v <= 40; ++v) {
          const double x = 0.5 + u * (a2w - 1) / 40, y = 0.5 + v * (a2h - 1) / 40;
          const bool on_a_tile = std::any_of(tiles.begin(), tiles.end(), [&](const auto& t) {
            const double sx = t.first.left + x, sy = t.first.bottom + y;
            return sx > t.second.left && sx < t.second.right && sy > t.second.bottom && sy < t.second.top;
          });
          if (!on_a_tile) ++missing;
        }
      }
      EXPECT_EQ(missing, 0) << "form " << form;
    }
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
      {"print area larger than the sheet",
       [](TileSettings& s) { s.prt_wd = "700"; },
       {makePage(900, 990)},
       "The Print Size 700 pt x 760 pt is larger than the Sheet Size 600 pt x 800 pt."},
      {"no step across",
       [](TileSettings& s) { s.overlap = "520"; },
       {makePage(900, 990)},
       "The Overlap 520 pt and the Info Space 40 pt leave no room for a tile across the Print Size 560 pt."},
      {"no step across when turned",
       [](TileSettings& s) {
         s.prt_ht = "50";
         s.overlap = "10";
       },
       {makePage(900, 990)},
       "The Overlap 10 pt and the Info Space 40 pt leave no room for a tile across the Print Size 50 pt."},
      {"no step up",
       [](TileSettings& s) {
         s.info_space = "0";
         s.prt_ht = "20";
         s.auto_rotate = false;
       },
       {makePage(900, 990)},
       "The Overlap 20 pt leaves no room for a tile along the Print Size 20 pt."},
      {"odd duplex", [](TileSettings& s) { s.duplex = true; }, {makePage(900, 990)}, "Page count is not even."},
      {"different back",
       [](TileSettings& s) { s.duplex = true; },
       {makePage(900, 990), makePage(901, 990)},
       "Cannot impose pages with different page sizes. Please use Scale of Resize module to set it right."},
      {"back turned differently, shown the same size",
       [](TileSettings& s) { s.duplex = true; },
       {makePage(900, 990), makePage(990, 900, 90)},
       "Cannot impose pages with different page sizes. Please use Scale of Resize module to set it right."},
      {"back turned the other way",
       [](TileSettings& s) { s.duplex = true; },
       {makePage(990, 900, 90), makePage(990, 900, 270)},
       "Cannot impose pages with different page sizes. Please use Scale of Resize module to set it right."},
      {"every page fits", [](TileSettings&) {}, {makePage(500, 700), makePage(100, 100)}, ""},
      {"too many tiles",
       [](TileSettings& s) {
         s.overlap = "0";
         s.prt_wd = "41";
         s.prt_ht = "1";
         s.auto_rotate = false;
       },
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
    if (!c.message.empty()) {
      EXPECT_EQ(ui.messages, std::vector<std::string>{c.message});
    } else {
      EXPECT_EQ(ui.messages, (std::vector<std::string>{"Page 1 does not need tiling.", "Page 2 does not need tiling.",
                                                       "No page of plan.pdf needs tiling, so nothing was written."}));
    }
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
