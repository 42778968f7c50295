// One rule for page sizes in every writer, run through the writers themselves: a page without
// a usable size is refused by the writers that lay pages out in cells and copied unchanged
// (and named) by those that go page by page; a page or sheet a run would make outside what a
// PDF page can be is refused before any output, while a page copied whole keeps its size.
#include <gtest/gtest.h>

#include <functional>

#include "common/common.h"
#include "common/progress.h"
#include "common/writer_support.h"
#include "imposition/booklet/booklet_writer.h"
#include "imposition/booklet/reading_order_writer.h"
#include "imposition/single_copy/single_copy_writer.h"
#include "imposition/tile/tile_writer.h"
#include "imposition/ups/ups_writer.h"
#include "pdf/pdf_engine.h"
#include "support/fixtures.h"
#include "support/pdf_inspector.h"
#include "support/scripted_prompter.h"
#include "support/temp_dir.h"
#include "tools/add_text/stamp_writer.h"
#include "tools/combine/combine_writer.h"
#include "tools/join/join_writer.h"
#include "tools/page/page_writer.h"
#include "tools/pagetools/blank_page_writer.h"
#include "tools/pagetools/duplicate_writer.h"
#include "tools/pagetools/rotate_writer.h"
#include "tools/resize/resize_writer.h"
#include "tools/scale/scale_writer.h"
#include "tools/split/split_writer.h"

using namespace testsupport;

namespace {

// How page 3 of the job lacks a size; the last kind has one (its media box), for contrast.
struct Kind {
  const char* name;
  bool sized;
  std::function<void(FixturePage&)> make;
  Box copied;  // the media box of the page copied whole
};
const std::vector<Kind>& kinds() {
  static const std::vector<Kind> all = {
      // Read back as readers show a page without a media box.
      {"no media box", false, [](FixturePage& p) { p.noMedia = true; }, Box{0, 0, 612, 792}},
      {"zero media box", false,
       [](FixturePage& p) {
         p.media = Box{0, 0, 0, 0};
       },
       Box{0, 0, 0, 0}},
      {"media box under a point wide", false,
       [](FixturePage& p) {
         p.media = Box{0, 0, 0.5, 792};
       },
       Box{0, 0, 0.5, 792}},
      {"crop box of nothing, media box usable",
       true,
       [](FixturePage& p) {
         p.crop = Box{0, 0, 0.4, 0.4};
       },
       {}},
  };
  return all;
}

class PageSizes : public ::testing::Test {
 public:
  void SetUp() override {
    common::unit = "pt";
    common::tolerance = 1;
    common::default_font = "Helvetica";
    ui.defaultAnswer = true;  // "Over write ...?", "Add ... pages?"
  }
  void TearDown() override { common::unit = ""; }

  // A job as shops get them, every page shown 612 x 792: page 1 cropped out of a larger media
  // box, page 2 with a filled field, page 4 turned a quarter; labels i, ii, 1, 2 and bookmarks.
  void write_job(const Kind& kind) {
    std::vector<FixturePage> pages = numberedPages(4, 612, 792);
    pages[0].media = Box{0, 0, 700, 900};
    pages[0].crop = Box{44, 54, 656, 846};
    pages[3] = makePage(792, 612, 90);
    pages[3].text = "Page 4";
    kind.make(pages[2]);
    FixtureOptions o;
    o.parts.labels = {{1, "r", "", 1}, {3, "D", "", 1}};
    o.parts.outlines = {{"Cover", 1, {}, true}, {"Order form", 3, {}, true}};
    o.parts.fields = {{2, "customer", "Ada"}};
    writePdf(job, pages, o);
  }

  TempDir dir;
  PdfEngine pdf;
  ScriptedPrompter ui;
  common::Path out;
  std::string job = dir.file("job.pdf");
};

// ---- Pages laid out in cells: refused ------------------------------------------------------

struct CellWriter {
  const char* name;
  std::string output;  // its file name
  std::function<bool(PageSizes&)> run;
};

TEST_F(PageSizes, CellWritersRefuseAPageWithoutASizeBeforeAnyOutput) {
  auto ups_job = [](PageSizes& t, double w, double h) {
    ups::UpsJob j;
    j.pdf_in = t.job;
    j.sh_wd = common::number_text(w);
    j.sh_ht = common::number_text(h);
    j.prt_wd = common::number_text(w - 40);
    j.prt_ht = common::number_text(h - 40);
    j.xg = j.yg = "10";
    return j;
  };
  const std::vector<CellWriter> writers = {
      {"n-up", "job_ups.pdf",
       [&](PageSizes& t) {
         auto j = ups_job(t, 1300, 1700);
         return ups::write_file(j, t.pdf, t.ui, Progress::none());
       }},
      {"work and turn", "job_ups.pdf",
       [&](PageSizes& t) {
         auto j = ups_job(t, 2600, 1700);
         j.turn = true;
         return ups::write_file(j, t.pdf, t.ui, Progress::none());
       }},
      {"work and tumble", "job_ups.pdf",
       [&](PageSizes& t) {
         auto j = ups_job(t, 1300, 3400);
         j.tumble = true;
         return ups::write_file(j, t.pdf, t.ui, Progress::none());
       }},
      {"single copy", "job_single.pdf",
       [](PageSizes& t) {
         singlecopy::SingleCopyJob j;
         j.pdf_in = t.job;
         j.sh_wd = j.prt_wd = "1300";
         j.sh_ht = j.prt_ht = "1700";
         j.columns = j.rows = "2";
         j.auto_rotate = false;
         j.xg = j.yg = "10";
         j.duplex = j.cut_stack = j.cut_marks = j.side_lay = false;
         return singlecopy::write_single_copy(j, t.pdf, t.ui, Progress::none());
       }},
      {"booklet", "job_imposed.pdf",
       [](PageSizes& t) {
         booklet::BookletSettings s;
         s.input = t.job;
         booklet::BookletResult r;
         return booklet::write_booklet(s, t.pdf, t.ui, Progress::none(), t.out, r);
       }},
      {"reading order", "job_perfect.pdf",
       [](PageSizes& t) {
         booklet::ReadingOrderSettings s;
         s.input = t.job;
         return booklet::write_reading_order(s, t.pdf, t.ui, Progress::none(), t.out);
       }},
      {"tile", "job_tile.pdf",
       [](PageSizes& t) {
         tiling::TileSettings s;
         s.input = t.job;
         s.sh_wd = "400";
         s.sh_ht = "500";
         s.prt_wd = "380";
         s.prt_ht = "480";
         s.info_space = "15";
         return tiling::write_tiles(s, t.pdf, t.ui, Progress::none(), t.out);
       }},
      {"join", "job_joined.pdf",
       [](PageSizes& t) {
         joining::JoinSettings s;
         s.input = t.job;
         s.jpages = "2";
         std::string mess;
         return joining::write_joined(s, t.pdf, t.ui, Progress::none(), t.out, mess);
       }},
      {"split", "job_split.pdf",
       [](PageSizes& t) {
         splitting::SplitSettings s;
         s.input = t.job;
         s.parts = {"1", "1"};
         return splitting::write_split(s, t.pdf, t.ui, Progress::none(), t.out);
       }},
      {"combine: attach", "job_Join_Hor.pdf",
       [](PageSizes& t) {
         combining::CombineSettings s;
         s.files = {t.job, writeNumberedPdf(t.dir.file("other.pdf"), 2, 612, 792)};
         s.join_hor = true;
         combining::CombineResult r;
         return combining::write(combining::Operation::Attach, s, t.pdf, t.ui, Progress::none(), r);
       }},
      {"combine: side join", "job_Join_bottom.pdf",
       [](PageSizes& t) {
         combining::CombineSettings s;
         s.files = {t.job, writeNumberedPdf(t.dir.file("slip.pdf"), 1, 612, 200)};
         combining::CombineResult r;
         return combining::write(combining::Operation::SideJoin, s, t.pdf, t.ui, Progress::none(), r);
       }},
  };
  for (const Kind& kind : kinds()) {
    write_job(kind);
    for (const CellWriter& w : writers) {
      SCOPED_TRACE(std::string(w.name) + ", page 3 with " + kind.name);
      ui.clearRecords();
      const std::string output = dir.file(w.output);
      writeFile(output, "old");
      const bool written = w.run(*this);
      if (kind.sized) {
        EXPECT_TRUE(written) << ui.lastMessage();
        EXPECT_TRUE(qpdfCheck(output));
        continue;
      }
      EXPECT_FALSE(written);
      EXPECT_EQ(ui.messages, std::vector<std::string>{"Page 3 of job.pdf has no size."});
      EXPECT_TRUE(readFile(output) == "old") << "the old output was replaced";
    }
  }
}

// ---- Pages written one by one: copied unchanged and named ----------------------------------

struct PageWriter {
  const char* name;
  std::string output;
  std::vector<int> from_page_3;  // the output pages (from 1) that come from page 3
  std::function<bool(PageSizes&, std::vector<std::string>& notes)> run;
};

TEST_F(PageSizes, PageByPageWritersCopyAPageWithoutASizeUnchangedAndNameIt) {
  auto all = [](int n) {
    std::string set = ",";
    for (int i = 1; i <= n; ++i) set += std::to_string(i) + ",";
    return set;
  };
  auto said = [](PageSizes& t, std::vector<std::string>& notes, bool ok) {
    notes = t.ui.messages;
    return ok;
  };
  const std::vector<PageWriter> writers = {
      {"rotate",
       "job_rotated.pdf",
       {3},
       [&](PageSizes& t, auto& notes) {
         pagetools::RotateSettings s;
         s.input = t.job;
         return said(t, notes, pagetools::write_rotated(s, t.pdf, t.ui, Progress::none(), t.out));
       }},
      {"flip",
       "job_flipped.pdf",
       {3},
       [&](PageSizes& t, auto& notes) {
         pagetools::FlipSettings s;
         s.input = t.job;
         return said(t, notes, pagetools::write_flipped(s, t.pdf, t.ui, Progress::none(), t.out));
       }},
      {"duplicate",
       "job_duplicated.pdf",
       {3, 7},
       [&](PageSizes& t, auto& notes) {
         pagetools::DuplicateSettings s;
         s.input = t.job;
         return said(t, notes, pagetools::write_duplicated(s, t.pdf, t.ui, Progress::none(), t.out));
       }},
      {"resize: margins",
       "job_resized.pdf",
       {3},
       [&](PageSizes& t, auto& notes) {
         resizing::MarginSettings s;
         s.input = t.job;
         s.left = s.bottom = "20";
         s.fill_col = "None";
         return said(t, notes, resizing::write_margins(s, t.pdf, t.ui, Progress::none(), t.out));
       }},
      {"resize: set size",
       "job_resized.pdf",
       {3},
       [&](PageSizes& t, auto& notes) {
         resizing::SetSizeSettings s;
         s.input = t.job;
         s.width = "700";
         s.height = "900";
         s.fill_col = "None";
         resizing::Survey survey;
         return said(t, notes, resizing::write_set_size(s, t.pdf, t.ui, Progress::none(), t.out, survey));
       }},
      {"resize: bleed",
       "job_bleed.pdf",
       {3},
       [&](PageSizes& t, auto& notes) {
         resizing::BleedSettings s;
         s.input = t.job;
         s.top = s.bottom = s.left = s.right = "9";
         return said(t, notes, resizing::write_bleed(s, t.pdf, t.ui, Progress::none(), t.out));
       }},
      {"scale",
       "job_scaled.pdf",
       {3},
       [&](PageSizes& t, auto& notes) {
         scaling::ScaleSettings s;
         s.input = t.job;
         s.percentage = true;
         s.width = "50";
         scaling::Survey survey;
         return said(t, notes, scaling::write_scaled(s, t.pdf, t.ui, Progress::none(), t.out, survey));
       }},
      {"add text",
       "job_text.pdf",
       {3},
       [&](PageSizes& t, auto& notes) {
         textstamp::StampSettings s;
         s.input = t.job;
         s.prefix_text = "No. ";
         s.p_x = s.p_y = "20";
         s.pages = all;
         return said(t, notes, textstamp::write_text(s, t.pdf, t.ui, Progress::none(), t.out));
       }},
      {"split into files by shape",
       "Pages from job/job_Portrait.pdf",
       {3},
       [&](PageSizes& t, auto& notes) {
         pageops::SplitSettings s;
         s.input = t.job;
         s.spec = "P";
         std::vector<common::Path> written;
         const bool ok = pageops::write_split(s, t.pdf, t.ui, Progress::none(), written);
         // Every page is upright, which it also says.
         const std::string upright = "job.pdf has no landscape page: job_Landscape.pdf was not written.";
         EXPECT_EQ(std::erase(t.ui.messages, upright), 1u);
         return said(t, notes, ok);
       }},
      {"combine: merge",
       "job_Merged.pdf",
       {3},
       [&](PageSizes& t, auto& notes) {
         combining::CombineSettings s;
         s.files = {t.job, writeNumberedPdf(t.dir.file("form.pdf"), 1, 612, 792)};
         s.back_ground = true;
         combining::CombineResult r;
         const bool ok = combining::write(combining::Operation::Merge, s, t.pdf, t.ui, Progress::none(), r);
         EXPECT_TRUE(t.ui.messages.empty());  // said by the window, after the result
         notes = r.notes;
         return ok;
       }},
  };
  for (const Kind& kind : kinds()) {
    write_job(kind);
    for (const PageWriter& w : writers) {
      SCOPED_TRACE(std::string(w.name) + ", page 3 with " + kind.name);
      ui.clearRecords();
      std::vector<std::string> notes;
      ASSERT_TRUE(w.run(*this, notes)) << ui.lastMessage();
      const std::string output = dir.file(w.output);
      std::string report;
      EXPECT_TRUE(qpdfCheck(output, &report)) << report;
      const InspectedPdf result = inspectPdf(output);
      if (kind.sized) {
        EXPECT_TRUE(notes.empty());
        continue;
      }
      EXPECT_EQ(notes, std::vector<std::string>{"Page 3 of job.pdf has no width or height and was copied unchanged."});
      for (int p : w.from_page_3) {
        ASSERT_LE(p, result.pageCount());
        const InspectedPage& copy = result.pages[p - 1];
        // Its own content and boxes, unturned, with nothing placed, stamped or drawn.
        EXPECT_EQ(copy.media, kind.copied) << p;
        EXPECT_EQ(copy.rawRotate, 0) << p;
        EXPECT_TRUE(copy.xobjects.empty() && copy.paths.empty()) << p;
        ASSERT_EQ(copy.texts.size(), 1u) << p;
        EXPECT_EQ(copy.texts[0].text, "Page 3") << p;
      }
    }
  }
}

// Blank pages take their size from a page of the document: without one they are refused.
TEST_F(PageSizes, BlankPagesNeedAPageWithASize) {
  auto pages = numberedPages(3, 612, 792);
  pages[2].media = Box{0, 0, 0, 0};
  writePdf(job, pages);
  combining::CombineSettings c;
  c.files = {job, writeNumberedPdf(dir.file("more.pdf"), 2)};
  c.add_blank = true;
  combining::CombineResult r;
  writeFile(dir.file("job_Combined.pdf"), "old");
  EXPECT_FALSE(combining::write(combining::Operation::Combine, c, pdf, ui, Progress::none(), r));
  EXPECT_EQ(ui.messages, std::vector<std::string>{"Page 3 of job.pdf has no size."});
  EXPECT_EQ(readFile(dir.file("job_Combined.pdf")), "old");

  // Without blanks the same files combine, the page going across as it is.
  c.add_blank = false;
  ASSERT_TRUE(combining::write(combining::Operation::Combine, c, pdf, ui, Progress::none(), r));
  EXPECT_EQ(pageCount(dir.file("job_Combined.pdf")), 5);

  pages[0].media = Box{0, 0, 0, 0};
  pages[2].media.reset();
  writePdf(job, pages);
  pagetools::BlankPageSettings b;
  b.input = job;
  b.lblanks = "2";
  ui.clearRecords();
  EXPECT_FALSE(pagetools::write_blank_pages(b, pdf, ui, Progress::none(), out));
  EXPECT_EQ(ui.messages, std::vector<std::string>{"Page 1 of job.pdf has no size."});
  EXPECT_FALSE(fileExists(dir.file("job_blank.pdf")));
}

// ---- Sizes a run sets: within what a PDF page can be ---------------------------------------

struct SizeCase {
  const char* name;
  std::string output;
  std::function<bool(PageSizes&)> run;
  std::string message;
};

TEST_F(PageSizes, PagesAndSheetsOutsideWhatAPdfPageCanBeAreRefusedBeforeAnyOutput) {
  common::unit = "mm";
  writePdf(job, numberedPages(2, 612, 792));
  writePdf(dir.file("strip.pdf"), numberedPages(2, 5, 800));
  writePdf(dir.file("banner.pdf"), numberedPages(1, 8000, 500));
  writePdf(dir.file("wide.pdf"), numberedPages(1, 15000, 500));
  auto limit = [](const std::string& what, const std::string& w, const std::string& h) {
    return what + " would be " + w + " by " + h + " mm: a PDF page can be from 1.06 to 5080.00 mm on each side.";
  };
  auto ups_job = [](PageSizes& t) {
    ups::UpsJob j;
    j.pdf_in = t.job;
    j.sh_wd = j.prt_wd = "640";
    j.sh_ht = j.prt_ht = "450";
    return j;
  };
  const std::vector<SizeCase> cases = {
      {"scale at 100000 %", "job_scaled.pdf",
       [](PageSizes& t) {
         scaling::ScaleSettings s;
         s.input = t.job;
         s.percentage = true;
         s.width = "100000";
         scaling::Survey survey;
         return scaling::write_scaled(s, t.pdf, t.ui, Progress::none(), t.out, survey);
       },
       limit("Page 1 of job.pdf", "215900.00", "279400.00")},
      {"join with a 100000 mm mark length", "job_joined.pdf",
       [](PageSizes& t) {
         joining::JoinSettings s;
         s.input = t.job;
         s.jpages = "2";
         s.bleed_len = "100000";
         s.stroke_col = "0 0 0 1";
         std::string mess;
         return joining::write_joined(s, t.pdf, t.ui, Progress::none(), t.out, mess);
       },
       limit("The joined page of the group \"1,2\"", "200431.80", "200279.40")},
      {"resize with huge margins", "job_resized.pdf",
       [](PageSizes& t) {
         resizing::MarginSettings s;
         s.input = t.job;
         s.left = s.right = "3000";
         s.fill_col = "None";
         return resizing::write_margins(s, t.pdf, t.ui, Progress::none(), t.out);
       },
       limit("Page 1 of job.pdf", "6215.90", "279.40")},
      {"set size too large", "job_resized.pdf",
       [](PageSizes& t) {
         resizing::SetSizeSettings s;
         s.input = t.job;
         s.width = "6000";
         s.height = "297";
         s.fill_col = "None";
         resizing::Survey survey;
         return resizing::write_set_size(s, t.pdf, t.ui, Progress::none(), t.out, survey);
       },
       limit("Page 1 of job.pdf", "6000.00", "297.00")},
      {"bleed too large", "job_bleed.pdf",
       [](PageSizes& t) {
         resizing::BleedSettings s;
         s.input = t.job;
         s.top = s.bottom = "2500";
         return resizing::write_bleed(s, t.pdf, t.ui, Progress::none(), t.out);
       },
       limit("Page 1 of job.pdf", "215.90", "5279.40")},
      {"n-up sheet typed too large", "job_ups.pdf",
       [&](PageSizes& t) {
         auto j = ups_job(t);
         j.sh_wd = j.prt_wd = "6000";
         return ups::write_file(j, t.pdf, t.ui, Progress::none());
       },
       limit("The sheet", "6000.00", "450.00")},
      {"n-up sheet sized for 30 x 30 pages", "job_ups.pdf",
       [&](PageSizes& t) {
         auto j = ups_job(t);
         j.auto_ = true;
         j.columns = j.rows = "30";
         return ups::write_file(j, t.pdf, t.ui, Progress::none());
       },
       limit("The sheet", "6477.00", "8382.00")},
      {"n-up plate too large", "job_ups.pdf",
       [&](PageSizes& t) {
         auto j = ups_job(t);
         j.plate_index = 1;
         j.pl_x = 6000;
         j.pl_y = 500;
         return ups::write_file(j, t.pdf, t.ui, Progress::none());
       },
       limit("The plate", "6000.00", "500.00")},
      {"work and turn on a sheet too large", "job_ups.pdf",
       [&](PageSizes& t) {
         auto j = ups_job(t);
         j.sh_ht = j.prt_ht = "5500";
         j.turn = true;
         return ups::write_file(j, t.pdf, t.ui, Progress::none());
       },
       limit("The sheet", "640.00", "5500.00")},
      {"single copy sheet too large", "job_single.pdf",
       [](PageSizes& t) {
         singlecopy::SingleCopyJob j;
         j.pdf_in = t.job;
         j.sh_wd = j.prt_wd = "6000";
         j.sh_ht = j.prt_ht = "450";
         j.duplex = false;
         return singlecopy::write_single_copy(j, t.pdf, t.ui, Progress::none());
       },
       limit("The sheet", "6000.00", "450.00")},
      {"booklet with 2600 mm around the pages", "job_imposed.pdf",
       [](PageSizes& t) {
         booklet::BookletSettings s;
         s.input = t.job;
         s.extra = "2600";
         s.sections.add_blanks = true;
         booklet::BookletResult r;
         return booklet::write_booklet(s, t.pdf, t.ui, Progress::none(), t.out, r);
       },
       limit("The sheet", "5631.80", "5479.40")},
      {"reading order from 5 pt wide sheets", "strip_perfect.pdf",
       [](PageSizes& t) {
         booklet::ReadingOrderSettings s;
         s.input = t.dir.file("strip.pdf");
         return booklet::write_reading_order(s, t.pdf, t.ui, Progress::none(), t.out);
       },
       limit("The pages cut from strip.pdf", "0.88", "282.22")},
      {"tile onto a sheet too large", "banner_tile.pdf",
       [](PageSizes& t) {
         tiling::TileSettings s;
         s.input = t.dir.file("banner.pdf");
         s.sh_wd = s.prt_wd = "6000";
         return tiling::write_tiles(s, t.pdf, t.ui, Progress::none(), t.out);
       },
       limit("The sheet", "6000.00", "475.00")},
      {"split with a band of 5000 mm", "job_split.pdf",
       [](PageSizes& t) {
         splitting::SplitSettings s;
         s.input = t.job;
         s.parts = {"1", "1"};
         s.margin = "5000";
         return splitting::write_split(s, t.pdf, t.ui, Progress::none(), t.out);
       },
       limit("Page 1 of job.pdf part 1", "107.95", "5279.40")},
      {"split into parts narrower than 3 pt", "job_split.pdf",
       [](PageSizes& t) {
         splitting::SplitSettings s;
         s.input = t.job;
         s.parts.assign(300, "1");
         return splitting::write_split(s, t.pdf, t.ui, Progress::none(), t.out);
       },
       limit("Page 1 of job.pdf part 1", "0.72", "279.40")},
      {"combine: side join of two banners", "banner_Join_right.pdf",
       [](PageSizes& t) {
         combining::CombineSettings s;
         s.files = {t.dir.file("banner.pdf"), t.dir.file("banner.pdf")};
         s.right_side = true;
         combining::CombineResult r;
         return combining::write(combining::Operation::SideJoin, s, t.pdf, t.ui, Progress::none(), r);
       },
       limit("Page 1 of banner.pdf joined with banner.pdf", "5644.44", "176.39")},
      {"combine: attach of two banners", "job_Join_Hor.pdf",
       [](PageSizes& t) {
         combining::CombineSettings s;
         s.files = {t.job, t.dir.file("banner.pdf"), t.dir.file("banner.pdf")};
         s.join_hor = true;
         combining::CombineResult r;
         return combining::write(combining::Operation::Attach, s, t.pdf, t.ui, Progress::none(), r);
       },
       limit("The joined page", "5860.34", "279.40")},
      {"blank pages the size of a 15000 pt page", "wide_blank.pdf",
       [](PageSizes& t) {
         pagetools::BlankPageSettings s;
         s.input = t.dir.file("wide.pdf");
         s.fblanks = "1";
         return pagetools::write_blank_pages(s, t.pdf, t.ui, Progress::none(), t.out);
       },
       limit("A blank page the size of page 1 of wide.pdf", "5291.67", "176.39")},
  };
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(c.name);
    ui.clearRecords();
    const std::string output = dir.file(c.output);
    writeFile(output, "old");
    EXPECT_FALSE(c.run(*this));
    EXPECT_EQ(ui.messages, std::vector<std::string>{c.message});
    EXPECT_TRUE(readFile(output) == "old") << "the old output was replaced";
  }
}

// A page copied whole, or placed at its own size, keeps it: the limit is for sizes a run sets.
TEST_F(PageSizes, APageLargerThanTheLimitKeepsItsSizeWhenCopied) {
  FixturePage huge = makePage(20000, 500);
  huge.text = "Page 2";
  auto pages = numberedPages(3, 612, 792);
  pages[1] = huge;
  writePdf(job, pages);
  auto second = [](int) { return std::string(",2,"); };
  auto first = [](int) { return std::string(",1,"); };
  struct Copy {
    const char* name;
    std::string output;
    int page;  // where page 2 lands
    std::function<bool(PageSizes&)> run;
  };
  const std::vector<Copy> copies = {
      {"rotate", "job_rotated.pdf", 2,
       [&](PageSizes& t) {
         pagetools::RotateSettings s;
         s.input = t.job;
         s.angle = 180;
         return pagetools::write_rotated(s, t.pdf, t.ui, Progress::none(), t.out);
       }},
      {"flip", "job_flipped.pdf", 2,
       [&](PageSizes& t) {
         pagetools::FlipSettings s;
         s.input = t.job;
         s.all_pages = false;
         s.pages = second;
         return pagetools::write_flipped(s, t.pdf, t.ui, Progress::none(), t.out);
       }},
      {"select", "job_Selected.pdf", 1,
       [](PageSizes& t) {
         pageops::SelectSettings s;
         s.input = t.job;
         s.pages_text = "2,1";
         return pageops::write_selected(s, t.pdf, t.ui, Progress::none(), t.out);
       }},
      {"combine", "job_Combined.pdf", 2,
       [](PageSizes& t) {
         combining::CombineSettings s;
         s.files = {t.job, writeNumberedPdf(t.dir.file("more.pdf"), 1)};
         combining::CombineResult r;
         return combining::write(combining::Operation::Combine, s, t.pdf, t.ui, Progress::none(), r);
       }},
      {"add text", "job_text.pdf", 2,
       [&](PageSizes& t) {
         textstamp::StampSettings s;
         s.input = t.job;
         s.p_x = s.p_y = "20";
         return textstamp::write_text(s, t.pdf, t.ui, Progress::none(), t.out);
       }},
      {"scale of another page", "job_scaled.pdf", 2,
       [&](PageSizes& t) {
         scaling::ScaleSettings s;
         s.input = t.job;
         s.percentage = true;
         s.width = "50";
         s.all_pages = false;
         s.pages = first;
         scaling::Survey survey;
         return scaling::write_scaled(s, t.pdf, t.ui, Progress::none(), t.out, survey);
       }},
  };
  for (const Copy& c : copies) {
    SCOPED_TRACE(c.name);
    ui.clearRecords();
    ASSERT_TRUE(c.run(*this)) << ui.lastMessage();
    const InspectedPdf result = inspectPdf(dir.file(c.output));
    ASSERT_GE(result.pageCount(), c.page);
    EXPECT_NEAR(result.pages[c.page - 1].crop.width(), 20000, 0.01);
    EXPECT_TRUE(ui.messages.empty());
  }
}

}  // namespace
