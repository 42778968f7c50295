// Printer's marks and sheet texts whose colour text names no ink ("None", what the windows and
// the standard presets open with, and the pickers' "Random" and "Gradient", or an empty text)
// are printed, in registration colour, by every imposition tool: each sheet is read back and
// rendered, and every mark must show where it is drawn.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <utility>

#include "common/common.h"
#include "common/progress.h"
#include "imposition/booklet/booklet_writer.h"
#include "imposition/single_copy/single_copy_writer.h"
#include "imposition/ups/ups_writer.h"
#include "pdf/pdf_engine.h"
#include "support/fixtures.h"
#include "support/pdf_inspector.h"
#include "support/scripted_prompter.h"
#include "support/temp_dir.h"

using namespace testsupport;

namespace {

// Pages shaped like a real job: a crop box inside the media box, a page turned a quarter,
// text on every page.
std::vector<FixturePage> job_pages(int n, double w, double h) {
  std::vector<FixturePage> pages = numberedPages(n, w, h);
  for (int i = 0; i < n; ++i) {
    pages[i].media = Box{-9, -9, w + 9, h + 9};
    pages[i].crop = Box{0, 0, w, h};
  }
  if (n > 1) {
    FixturePage turned = makePage(h, w, 90);
    turned.text = "Page 2";
    pages[1] = turned;
  }
  return pages;
}

class MarkColour : public ::testing::Test {
 protected:
  void SetUp() override {
    common::unit = "pt";
    common::tolerance = 1;
    common::default_font = "Helvetica";
  }
  void TearDown() override { common::unit = "mm"; }

  TempDir dir;
  PdfEngine pdf;
  ScriptedPrompter ui;
  std::string input = dir.file("job.pdf");
};

TEST(MarkColourText, OnlyATextOpeningWithANumberIsReadAsInks) {
  using C = std::array<double, 4>;
  const C reg{1, 1, 1, 1};
  const std::vector<std::pair<std::string, C>> cases = {
      {"None", reg},
      {"none", reg},
      {"Random", reg},
      {"Gradient", reg},
      {"", reg},
      {"Black", reg},
      {"0 0 0 0", {0, 0, 0, 0}},
      {"0 0 0 1", {0, 0, 0, 1}},
      {"1 0", {1, 0, 0, 0}},
      {".5 0 1 0", {0.5, 0, 1, 0}},
      {"-0 1 0 0", {0, 1, 0, 0}},
  };
  for (const auto& [text, inks] : cases) EXPECT_EQ(common::mark_cmyk(text), inks) << '"' << text << '"';
  // The job colour strip is no mark: its text is read as it stands.
  EXPECT_EQ(common::cmyk_of("Random"), (C{0, 0, 0, 0}));
}

TEST_F(MarkColour, TextsNamingNoInkArePrintedInRegistrationColourByEveryTool) {
  std::string colour;  // the case's mark colour text
  struct Case {
    std::string what, colour;
    double page_w, page_h;
    int pages;
    std::function<bool(common::Path&)> write;  // sets the output
    bool texts;                                // the sheet's own texts (slug line) take the mark colour too
  };
  auto ups_job = [&](bool turn) {
    ups::UpsJob j;
    j.pdf_in = input;
    j.sh_wd = "700";
    j.sh_ht = "800";
    j.prt_wd = "640";
    j.prt_ht = "740";
    j.xg = j.yg = "20";
    j.cut_marks = true;
    j.bleed_length = "8";
    j.bleed_offset = "3";
    j.fold_h = "1";
    j.inner = true;
    j.cut_mark_color = colour;
    j.sheet_outline = true;
    j.sheet_centre = true;
    j.side_lay = true;
    j.turn = turn;
    return j;
  };
  const std::vector<Case> cases = {
      {"n-up step and repeat", "None", 200, 300, 2,
       [&](common::Path& out) {
         ups::UpsJob j = ups_job(false);
         const bool ok = ups::write_file(j, pdf, ui, Progress::none());
         out = j.pdf_out;
         return ok;
       },
       false},
      {"n-up work and turn", "Random", 200, 300, 2,
       [&](common::Path& out) {
         ups::UpsJob j = ups_job(true);
         const bool ok = ups::write_file(j, pdf, ui, Progress::none());
         out = j.pdf_out;
         return ok;
       },
       false},
      {"single copy", "Gradient", 200, 300, 4,
       [&](common::Path& out) {
         singlecopy::SingleCopyJob j;
         j.pdf_in = input;
         j.sh_wd = "700";
         j.sh_ht = "800";
         j.prt_wd = "640";
         j.prt_ht = "740";
         j.xg = j.yg = "20";
         j.bleed_length = "8";
         j.bleed_offset = "3";
         j.fold_v = "1";
         j.cut_mark_color = colour;
         j.sheet_outline = true;
         ui.answer(true);  // blank cells to complete the duplex stacks
         const bool ok = singlecopy::write_single_copy(j, pdf, ui, Progress::none());
         out = j.pdf_out;
         return ok;
       },
       false},
      {"booklet side by side", "", 200, 300, 8,
       [&](common::Path& out) {
         booklet::BookletSettings s;
         s.input = input;
         s.sections.custom_sec = "1x4,1x4";
         s.cut_marks = s.ecut_marks = s.sec_mark = true;
         s.cut_color = s.ecut_color = s.scut_color = colour;
         s.extra = "10";  // external marks 1 pt inside the sheet edge
         s.bleed = "6";
         s.desc = "Job [filename]";
         booklet::BookletResult r;
         return booklet::write_booklet(s, pdf, ui, Progress::none(), out, r);
       },
       true},
      {"booklet stacked, crop marks alone", "none", 200, 300, 8,
       [&](common::Path& out) {
         booklet::BookletSettings s;
         s.input = input;
         s.layout = booklet::Layout::Stacked;
         s.cut_marks = true;
         s.cut_color = colour;
         booklet::BookletResult r;
         return booklet::write_booklet(s, pdf, ui, Progress::none(), out, r);
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what + ", \"" + c.colour + "\"");
    colour = c.colour;
    ui.clearRecords();
    writePdf(input, job_pages(c.pages, c.page_w, c.page_h));
    common::Path out;
    ASSERT_TRUE(c.write(out)) << ui.lastMessage();
    const InspectedPdf doc = inspectPdf(out.string());
    ASSERT_GE(doc.pageCount(), 1);
    for (int p = 0; p < doc.pageCount(); ++p) {
      SCOPED_TRACE("sheet " + std::to_string(p + 1));
      const InspectedPage& page = doc.pages[p];
      const RenderedPage shown = renderPage(out.string(), p + 1, 144);
      ASSERT_TRUE(shown.ok());
      int lines = 0;
      for (const InspectedPath* path : page.strokedPaths()) {
        // The placed pages' own drawing; a form reaching past the whole sheet holds its marks.
        if (path->xobject >= 0) {
          const Box& f = page.xobjects[path->xobject].pageBox;
          const Box& m = page.media;
          if (!(f.left < m.left && f.bottom < m.bottom && f.right > m.right && f.top > m.top)) continue;
        }
        EXPECT_TRUE(path->strokeColour.isCmyk(1, 1, 1, 1));
        for (const auto& sub : path->subpaths) {
          if (sub.size() != 2) continue;
          const double x = (sub[0].x + sub[1].x) / 2, y = (sub[0].y + sub[1].y) / 2;
          if (x < 0 || y < 0 || x > page.media.right || y > page.media.top) continue;  // side lay overhang
          ++lines;
          EXPECT_GT(shown.darkestIn({x - 1, y - 1, x + 1, y + 1}), 60) << "mark at " << x << ", " << y;
        }
      }
      EXPECT_GE(lines, 8);
      if (c.texts) {
        int slugs = 0;
        for (const InspectedText& t : page.texts) {
          if (t.xobject >= 0) continue;
          ++slugs;
          EXPECT_TRUE(t.fillColour.isCmyk(1, 1, 1, 1)) << t.text;
          EXPECT_GT(shown.darkestIn({t.matrix.e, t.matrix.f, t.matrix.e + 40, t.matrix.f + 5}), 60) << t.text;
        }
        EXPECT_EQ(slugs, 1);
      }
    }
    EXPECT_TRUE(qpdfCheck(out.string()));
  }
}

}  // namespace
