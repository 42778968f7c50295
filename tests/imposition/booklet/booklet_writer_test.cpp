// Booklet sheets through the output inspector: page placement with creep and centre bleed,
// the marks and slug line, refusals before any output, and the round trip back to reading order.
#include "imposition/booklet/booklet_writer.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/progress.h"
#include "imposition/booklet/reading_order_writer.h"
#include "pdf/pdf_engine.h"
#include "support/fixtures.h"
#include "support/pdf_inspector.h"
#include "support/scripted_prompter.h"
#include "support/temp_dir.h"

using namespace testsupport;
using namespace booklet;

namespace {

class BookletWriter : public ::testing::Test {
 protected:
  void SetUp() override {
    common::unit = "mm";
    common::tolerance = 1;
    common::default_font = "Helvetica";
  }
  void TearDown() override { common::unit = saved_unit; }

  BookletSettings settings(Layout layout = Layout::SideBySide) {
    BookletSettings s;
    s.input = input;
    s.layout = layout;
    s.sections.add_blanks = true;
    return s;
  }
  InspectedPdf impose(const BookletSettings& s) {
    BookletResult r;
    EXPECT_TRUE(write_booklet(s, pdf, ui, Progress::none(), out, r));
    result = r;
    return inspectPdf(out.string());
  }

  std::string saved_unit = common::unit;
  TempDir dir;
  PdfEngine pdf;
  ScriptedPrompter ui;
  std::string input = dir.file("book.pdf");
  common::Path out;
  BookletResult result;
};

// Left (or lower) page first, as the writer places them.
struct Placed {
  double x, y, w, h;
};
// The sheet's marks come as one form reaching past the whole sheet; the rest are its pages.
bool sheet_marks(const InspectedPage& page, const PlacedXObject& form) {
  const Box& a = form.pageBox;
  const Box& b = page.media;
  return a.left < b.left && a.bottom < b.bottom && a.right > b.right && a.top > b.top;
}
std::vector<const PlacedXObject*> page_forms(const InspectedPage& page) {
  std::vector<const PlacedXObject*> out;
  for (const auto* f : page.leafForms())
    if (!sheet_marks(page, *f)) out.push_back(f);
  return out;
}
std::vector<Placed> placed(const InspectedPage& page) {
  std::vector<Placed> out;
  for (const auto* f : page_forms(page))
    out.push_back({f->pageBox.left, f->pageBox.bottom, f->pageBox.width(), f->pageBox.height()});
  return out;
}

TEST_F(BookletWriter, SideBySideCreepAndCentreBleedAsWorkedOut) {
  writePdf(input, numberedPages(16, 432, 648));
  struct Case {
    bool scale, centre;
    double page_w, left_x, left_w, right_x, right_w;
  };
  // Side 6 (fourth sheet, creep 3 x 0.28) with a 14.17 margin, 3 mm bleed, 0.1 mm creep.
  const std::vector<Case> cases = {
      {false, true, 875.34, 0.84, 432, 414.16, 432},
      {true, true, 875.34, 0.84, 431.16, 415, 431.16},
      {false, false, 892.34, 0.84, 432, 431.16, 432},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.scale ? "scale" : "shift") + (c.centre ? " centre bleed" : ""));
    BookletSettings s = settings();
    s.cut_marks = true;
    s.extra = "5";
    s.bleed = "3";
    s.centre_bleed = c.centre;
    s.thick = "0.1";
    s.creep_scale = c.scale;
    InspectedPdf doc = impose(s);
    ASSERT_EQ(doc.pageCount(), 8);
    for (const auto& page : doc.pages) {
      EXPECT_NEAR(page.media.width(), c.page_w, 0.01);
      EXPECT_NEAR(page.media.height(), 676.34, 0.01);
    }
    auto p = placed(doc.pages[6]);
    ASSERT_EQ(p.size(), 2u);
    EXPECT_NEAR(p[0].x, 14.17 + c.left_x, 0.01);
    EXPECT_NEAR(p[0].w, c.left_w, 0.01);
    EXPECT_NEAR(p[0].y, 14.17, 0.01);
    EXPECT_NEAR(p[1].x, 14.17 + c.right_x, 0.01);
    EXPECT_NEAR(p[1].w, c.right_w, 0.01);
    // The outer sheet has no creep; its back has the creep of its front.
    auto first = placed(doc.pages[0]);
    EXPECT_NEAR(first[0].x, 14.17, 0.01);
    EXPECT_NEAR(placed(doc.pages[7])[0].x, 14.17 + c.left_x, 0.01);
    EXPECT_NEAR(placed(doc.pages[2])[0].x, 14.17 + 0.28, 0.01);
  }
  EXPECT_TRUE(qpdfCheck(out.string()));
  EXPECT_TRUE(ui.all.empty());
}

TEST_F(BookletWriter, StackedCreepRestartsEachSectionAndTurnsTheLastPage) {
  writePdf(input, numberedPages(16, 300, 200));
  BookletSettings s = settings(Layout::Stacked);
  s.sections.custom_sec = "2x8";
  s.thick = "1";  // 2.83 pt
  s.last_rotate = true;
  InspectedPdf doc = impose(s);
  ASSERT_EQ(doc.pageCount(), 8);
  EXPECT_NEAR(doc.pages[0].media.width(), 300, 0.01);
  EXPECT_NEAR(doc.pages[0].media.height(), 400, 0.01);
  // Sheet 2 of each section: the lower page moves up by the creep, the upper one down.
  for (int side : {2, 3, 6, 7}) {
    auto p = placed(doc.pages[side]);
    ASSERT_EQ(p.size(), 2u);
    EXPECT_NEAR(p[0].y, 2.83, 0.01);
    EXPECT_NEAR(p[1].y, 200 - 2.83, 0.01);
  }
  EXPECT_NEAR(placed(doc.pages[4])[0].y, 0, 0.01);
  // Side 0's upper page (page 8) stands head to the fold: turned by 180 degrees in its cell.
  const auto forms = page_forms(doc.pages[0]);
  ASSERT_EQ(forms.size(), 2u);
  EXPECT_TRUE(forms[1]->matrix.near({-1, 0, 0, -1, 300, 400}));
  EXPECT_TRUE(page_forms(doc.pages[1])[1]->matrix.near({1, 0, 0, 1, 0, 200}));
  EXPECT_EQ(result.sec_details, "2x8");

  // Squeeze with centre bleed: heights shrink, the fold edges stay, the bleed goes at the fold.
  s.creep_scale = true;
  s.bleed = "10pt";
  s.centre_bleed = true;
  common::unit = "pt";
  s.bleed = "10";
  s.last_rotate = false;
  doc = impose(s);
  EXPECT_NEAR(doc.pages[2].media.height(), 380, 0.01);
  auto p = placed(doc.pages[2]);
  EXPECT_NEAR(p[0].y, 1, 0.01);
  EXPECT_NEAR(p[0].h, 199, 0.01);
  EXPECT_NEAR(p[1].y, 180, 0.01);
  EXPECT_NEAR(p[1].h, 199, 0.01);

  // Stacked crop marks: the fold marks stand where both trim lines meet, 190 pt up.
  s.cut_marks = true;
  doc = impose(s);
  const double m = 11;
  std::vector<const InspectedPath*> marks;
  for (const auto* path : doc.pages[0].strokedPaths())
    if (path->xobject < 0 || sheet_marks(doc.pages[0], doc.pages[0].xobjects[path->xobject])) marks.push_back(path);
  ASSERT_EQ(marks.size(), 1u);
  ASSERT_EQ(marks[0]->subpaths.size(), 10u);
  EXPECT_NEAR(marks[0]->subpaths[1][0].x, m - 2.83, 0.01);
  EXPECT_NEAR(marks[0]->subpaths[1][0].y, m + 190, 0.01);
  EXPECT_NEAR(marks[0]->subpaths[4][1].x, m + 300 + 5.66, 0.01);
  EXPECT_NEAR(marks[0]->subpaths[9][1].y, m + 380 + 5.66, 0.01);
  EXPECT_NEAR(doc.pages[0].media.height(), 380 + 2 * m, 0.01);
}

TEST_F(BookletWriter, MarksAndSlugLine) {
  writePdf(input, numberedPages(24, 400, 600));
  common::default_font = "Helvetica";
  BookletSettings s = settings();
  s.sections.custom_sec = "1x16,1x8";
  s.cut_marks = true;
  s.cut_color = "0 1 0 0";
  s.ecut_marks = true;
  s.ecut_color = "1 0 0 0";
  s.extra = "20pt";
  common::unit = "pt";
  s.extra = "20";
  s.bleed = "9";
  s.sec_mark = true;
  s.scut_color = "0 0 1 0";
  s.sm_width = "2";
  s.desc = "Job [filename] [date]";
  InspectedPdf doc = impose(s);
  ASSERT_EQ(doc.pageCount(), 12);
  const double m = 20;  // the margin is the extra space (above 11)
  for (int side : {0, 1, 8}) {
    const auto& page = doc.pages[side];
    std::vector<InspectedText> slug;
    for (const auto& t : page.texts)
      if (t.xobject < 0) slug.push_back(t);
    ASSERT_EQ(slug.size(), 1u);
    const bool first_of_second = side == 8;
    EXPECT_EQ(slug[0].text, "Job book.pdf " + common::today_dmy() + "     Section : " + (first_of_second ? "2" : "1") +
                                "   Sheet : " + (side == 1 ? "2" : "1"));
    EXPECT_NEAR(slug[0].matrix.e, m + 9 + 5.67, 0.01);
    EXPECT_NEAR(slug[0].matrix.f, m - 8, 0.01);
    EXPECT_NEAR(slug[0].size, 7, 0.01);
    EXPECT_TRUE(slug[0].fillColour.isCmyk(0, 1, 0, 0));

    std::vector<const InspectedPath*> crop, external, section;
    for (const auto* path : page.strokedPaths()) {
      if (path->strokeColour.isCmyk(0, 1, 0, 0)) crop.push_back(path);
      else if (path->strokeColour.isCmyk(1, 0, 0, 0)) external.push_back(path);
      else if (path->strokeColour.isCmyk(0, 0, 1, 0)) section.push_back(path);
    }
    ASSERT_EQ(crop.size(), 1u);
    ASSERT_EQ(external.size(), 1u);
    EXPECT_EQ(crop[0]->subpaths.size(), 10u);
    EXPECT_EQ(external[0]->subpaths.size(), 10u);
    EXPECT_NEAR(crop[0]->lineWidth, 0.5, 0.001);
    // Crop mark 1: on the left trim line, 1 mm below the content, 1 mm long.
    EXPECT_NEAR(crop[0]->subpaths[0][0].x, m + 9, 0.01);
    EXPECT_NEAR(crop[0]->subpaths[0][0].y, m - 2.83, 0.01);
    EXPECT_NEAR(crop[0]->subpaths[0][1].y, m - 5.66, 0.01);
    // External marks at 20 pt sit on the sheet's corners.
    const Box eb = external[0]->bounds();
    EXPECT_NEAR(eb.left, 0, 0.01);
    EXPECT_NEAR(eb.bottom, 0, 0.01);
    EXPECT_NEAR(eb.right, page.media.right, 0.01);
    EXPECT_NEAR(eb.top, page.media.top, 0.01);
    // Section marks step up the spine: the first from 0 to h/2, the second from h/2 to h.
    if (side == 1) {
      EXPECT_TRUE(section.empty());
    } else {
      ASSERT_EQ(section.size(), 1u);
      EXPECT_NEAR(section[0]->lineWidth, 2, 0.001);
      const auto& pts = section[0]->subpaths[0];
      EXPECT_NEAR(pts[0].x, m + 400, 0.01);
      EXPECT_NEAR(pts[0].y, m + (first_of_second ? 300 : 0), 0.01);
      EXPECT_NEAR(pts[1].y, m + (first_of_second ? 600 : 300), 0.01);
    }
  }

  // Without cut marks: no slug, no crop or external marks, no margin.
  s.cut_marks = false;
  s.extra = "0";
  doc = impose(s);
  for (const auto& t : doc.pages[1].texts) EXPECT_GE(t.xobject, 0);
  for (const auto* path : doc.pages[1].strokedPaths()) EXPECT_GE(path->xobject, 0);
  EXPECT_NEAR(doc.pages[1].media.width(), 800, 0.01);
}

TEST_F(BookletWriter, RefusalsComeBeforeTheQuestionAndLeaveTheOldOutput) {
  writePdf(input, numberedPages(13, 200, 300));
  writeFile(dir.file("book_imposed.pdf"), "old");
  struct Case {
    std::string what;
    BookletSettings s;
    std::string message;
  };
  std::vector<Case> cases;
  {
    BookletSettings s = settings();
    s.sections.add_blanks = false;
    s.thick = "24";  // 16 pages on 4 sheets: 3 x 68.03 pt >= the 200 pt half
    cases.push_back({"creep", s,
                     "Creep Value is too large for book.pdf: the pages of the innermost sheet would leave their "
                     "half of the sheet."});
    s.thick = "";
    s.bleed = "80";
    s.centre_bleed = true;
    cases.push_back({"bleed", s, "Bleed is too large for the pages of book.pdf."});
    s = settings();
    s.sections.custom_sec = "1x12";
    cases.push_back({"custom", s, "Custom Sections hold 12 pages, but book.pdf has 13 pages."});
    s = settings();
    s.sections.sec_pages = "4.9";
    s.sections.min_pages = "4";
    cases.push_back({"section size", s, "Pages per section should be in multiples of 4."});
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ui.clearRecords();
    BookletResult r;
    EXPECT_FALSE(write_booklet(c.s, pdf, ui, Progress::none(), out, r));
    EXPECT_EQ(ui.all, std::vector<std::string>{c.message});
    EXPECT_EQ(readFile(dir.file("book_imposed.pdf")), "old");
  }
  // "No" to the blank pages: nothing written, the old output kept.
  ui.clearRecords();
  ui.answer(false);
  BookletSettings s = settings();
  s.sections.add_blanks = false;
  BookletResult r;
  EXPECT_FALSE(write_booklet(s, pdf, ui, Progress::none(), out, r));
  EXPECT_EQ(ui.all, std::vector<std::string>{"Add 3 blank pages at the end and proceed ?"});
  EXPECT_EQ(readFile(dir.file("book_imposed.pdf")), "old");
  // "Yes": the new output replaces it.
  ui.answer(true);
  EXPECT_TRUE(write_booklet(s, pdf, ui, Progress::none(), out, r));
  EXPECT_EQ(pageCount(out.string()), 8);

  // An old output that cannot be replaced stops the file before the question.
  std::filesystem::remove(dir.file("book_imposed.pdf"));
  std::filesystem::create_directories(dir.file("book_imposed.pdf") + "/inside");
  ui.clearRecords();
  EXPECT_FALSE(write_booklet(s, pdf, ui, Progress::none(), out, r));
  EXPECT_EQ(ui.all, std::vector<std::string>{"Unable to delete existing book_imposed.pdf\nI/O Error Code : 21"});
  EXPECT_TRUE(std::filesystem::is_directory(dir.file("book_imposed.pdf")));

  // Pages of another size, beyond the tolerance.
  std::vector<FixturePage> pages = numberedPages(4, 200, 300);
  pages[2] = makePage(201.5, 300);
  writePdf(input, pages);
  ui.clearRecords();
  EXPECT_FALSE(write_booklet(settings(), pdf, ui, Progress::none(), out, r));
  EXPECT_EQ(ui.messages, std::vector<std::string>{
                             "Cannot impose files with different page sizes. Use Resize module to make all pages the "
                             "same size."});
}

// Imposing a numbered document and converting it back gives every page in order, at its size.
TEST_F(BookletWriter, RoundTripBackToReadingOrder) {
  struct Case {
    std::string what;
    int pages;
    Layout layout;
    std::string custom;
    bool last_rotate;
    std::string sec_pages = "", min_pages = "", odd_sec_no = "";
    std::string details = "";  // the plan the booklet tool reports, converted back as it stands
    int blanks = 0;
  };
  const std::vector<Case> cases = {
      {"saddle stitch side by side", 12, Layout::SideBySide, "", false},
      {"saddle stitch stacked, last page turned", 12, Layout::Stacked, "", true},
      {"sections side by side", 24, Layout::SideBySide, "1x16,2x4", false},
      {"sections stacked", 24, Layout::Stacked, "1x8,1x16", true},
      {"fixed sections, none after the odd one", 40, Layout::SideBySide, "", false, "16", "8", "0", "2x16,1x8,0x16"},
      {"fixed sections stacked", 40, Layout::Stacked, "", false, "16", "8", "0", "2x16,1x8,0x16"},
      {"odd sections only, blanks added", 10, Layout::SideBySide, "", false, "16", "4", "0", "0x16,3x4,0x16", 2},
      {"an odd section before the last", 37, Layout::SideBySide, "", false, "16", "4", "1", "1x16,2x4,1x16", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    writePdf(input, numberedPages(c.pages, 200, 300));
    BookletSettings s = settings(c.layout);
    s.sections.custom_sec = c.custom;
    s.sections.sec_pages = c.sec_pages;
    s.sections.min_pages = c.min_pages;
    s.sections.odd_sec_no = c.odd_sec_no;
    s.last_rotate = c.last_rotate;
    if (c.blanks) ui.answer(true);
    impose(s);
    EXPECT_EQ(result.sec_details, c.custom.empty() ? c.details : c.custom);
    ReadingOrderSettings r;
    r.input = out;
    r.saddle_stitch = result.sec_details.empty();
    r.ex_pages = result.sec_details;
    r.horizontal = c.layout == Layout::SideBySide;
    r.last_rotate = c.last_rotate;
    common::Path back;
    ASSERT_TRUE(write_reading_order(r, pdf, ui, Progress::none(), back)) << ui.lastMessage();
    EXPECT_EQ(back, common::Path(dir.file("book_imposed_perfect.pdf")));
    InspectedPdf doc = inspectPdf(back.string());
    ASSERT_EQ(doc.pageCount(), c.pages + c.blanks);
    for (int k = 0; k < c.pages + c.blanks; ++k) {
      const auto& page = doc.pages[k];
      EXPECT_NEAR(page.media.width(), 200, 0.01);
      EXPECT_NEAR(page.media.height(), 300, 0.01);
      std::vector<std::string> shown;
      for (const auto& t : page.texts) {
        if (t.matrix.e > 0 && t.matrix.e < 200 && t.matrix.f > 0 && t.matrix.f < 300) {
          shown.push_back(t.text);
          EXPECT_NEAR(t.matrix.e, 36, 0.01);
          EXPECT_NEAR(t.matrix.f, 36, 0.01);
          EXPECT_NEAR(t.matrix.a, 1, 0.001);
        }
      }
      if (k < c.pages) {
        EXPECT_EQ(shown, std::vector<std::string>{"Page " + std::to_string(k + 1)}) << "output page " << k + 1;
      } else {
        EXPECT_TRUE(shown.empty()) << "blank page " << k + 1;
      }
    }
    EXPECT_TRUE(qpdfCheck(back.string()));
  }
  EXPECT_TRUE(ui.messages.empty());
}

}  // namespace
