// Cutting pages into parts: sizes, the stretch of the page each part shows, the band and its
// labels, the page choice, the cover, and the settings that are refused before any output.
#include "tools/split/split_writer.h"

#include <gtest/gtest.h>

#include "common/progress.h"
#include "pdf/pdf_engine.h"
#include "support/fixtures.h"
#include "support/pdf_inspector.h"
#include "support/scripted_prompter.h"
#include "support/temp_dir.h"

using namespace testsupport;
using splitting::SplitSettings;

namespace {

constexpr double kA4W = 595.28, kA4H = 841.89;

// Serves for the expected pages and for those read back. x and y turn negative when the source
// page reaches past the left or lower edge of the output: the right half of this A4 page has x =
// -297.64.
struct Shown {
  double width, height;  // output page
  double x, y;           // where the source page's lower-left corner lands
};

class SplitWriter : public ::testing::Test {
 protected:
  // Unit and font are globals. TearDown puts the unit back to mm, so that tests run later in the
  // same program do not have their lengths read in points.
  void SetUp() override {
    common::unit = "pt";
    common::default_font = "Helvetica";
  }
  void TearDown() override { common::unit = "mm"; }

  // Writes the one-page input anew on each call, so loops can use it for every case. Axis, order,
  // overlap and band stay at their defaults.
  SplitSettings a4(std::vector<std::string> cells, int type = splitting::Parts) {
    writePdf(input, {makePage(kA4W, kA4H)});
    SplitSettings s;
    s.input = input;
    s.val_type = type;
    s.parts = std::move(cells);
    return s;
  }

  // The output pages with the one placed page on each.
  std::vector<Shown> run(const SplitSettings& s) {
    EXPECT_TRUE(splitting::write_split(s, pdf, ui, Progress::none(), out)) << ui.lastMessage();
    EXPECT_EQ(out, common::Path(dir.file("in_split.pdf")));
    EXPECT_TRUE(qpdfCheck(out.string()));
    std::vector<Shown> shown;
    for (const auto& page : inspectPdf(out.string()).pages) {
      auto forms = page.leafForms();
      EXPECT_EQ(forms.size(), 1u);
      // Without a placed page there is no forms[0] to read. The page is left out, so the count
      // compared in expect_pages falls short as well.
      if (forms.empty()) continue;
      // Never stretched: the source keeps its shown size.
      EXPECT_NEAR(forms[0]->pageBox.width(), s_width, 0.01);
      EXPECT_NEAR(forms[0]->pageBox.height(), s_height, 0.01);
      shown.push_back({page.media.width(), page.media.height(), forms[0]->pageBox.left, forms[0]->pageBox.bottom});
    }
    return shown;
  }

  std::vector<std::string> labels() {
    std::vector<std::string> l;
    for (const auto& page : inspectPdf(out.string()).pages) l.push_back(page.texts.empty() ? "" : page.texts[0].text);
    return l;
  }

  TempDir dir;
  PdfEngine pdf;
  ScriptedPrompter ui;
  std::string input = dir.file("in.pdf");
  common::Path out;
  // The size the source page must keep in run(); a test that cuts a page of another size sets
  // these first.
  double s_width = kA4W, s_height = kA4H;
};

// Returns void so that ASSERT_EQ may be used: on a different page count it leaves before an index
// could run past got. It ends only this helper, and the calling test goes on.
void expect_pages(const std::vector<Shown>& got, const std::vector<Shown>& want, const std::string& what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (std::size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(what + ", output page " + std::to_string(i + 1));
    EXPECT_NEAR(got[i].width, want[i].width, 0.01);
    EXPECT_NEAR(got[i].height, want[i].height, 0.01);
    EXPECT_NEAR(got[i].x, want[i].x, 0.01);
    EXPECT_NEAR(got[i].y, want[i].y, 0.01);
  }
}

// from_start picks which end of the axis comes first. With overlap 10 each part is 297.64 + 10 =
// 307.64 wide, and the right one begins 10 earlier, at 287.64. In T-B the upper part reaches 10
// further down, so its y is -(420.945 - 10) = -410.945.
TEST_F(SplitWriter, PartsByCountInEveryAxisAndOrder) {
  struct Case {
    const char* what;
    bool horizontal, from_start;
    std::string overlap;
    std::vector<Shown> pages;
  };
  const double hw = kA4W / 2, hh = kA4H / 2;
  const std::vector<Case> cases = {
      {"L-R", true, true, "0", {{hw, kA4H, 0, 0}, {hw, kA4H, -hw, 0}}},
      {"R-L", true, false, "0", {{hw, kA4H, -hw, 0}, {hw, kA4H, 0, 0}}},
      {"B-T", false, true, "0", {{kA4W, hh, 0, 0}, {kA4W, hh, 0, -hh}}},
      {"T-B", false, false, "0", {{kA4W, hh, 0, -hh}, {kA4W, hh, 0, 0}}},
      // The overlap widens every part; it lies towards the neighbour.
      {"L-R overlap 10", true, true, "10", {{307.64, kA4H, 0, 0}, {307.64, kA4H, -287.64, 0}}},
      {"R-L overlap 10", true, false, "10", {{307.64, kA4H, -287.64, 0}, {307.64, kA4H, 0, 0}}},
      {"T-B overlap 10", false, false, "10", {{kA4W, hh + 10, 0, -hh + 10}, {kA4W, hh + 10, 0, 0}}},
  };
  for (const auto& c : cases) {
    SplitSettings s = a4({"1", "1"});
    s.horizontal = c.horizontal;
    s.from_start = c.from_start;
    s.overlap = c.overlap;
    expect_pages(run(s), c.pages, c.what);
  }
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(SplitWriter, PercentagesAndLengthsWithTheirRemainder) {
  struct Case {
    const char* what;
    int type;
    std::vector<std::string> cells;
    std::string unit;
    std::vector<Shown> pages;
    std::vector<std::string> messages;
  };
  // A part starts after the sizes of those before it, dropped ones included: 30 + 50 % puts the
  // third at 476.224. For 400, ? and 300 the rest is 595.28 - 700 = -104.72; its size still
  // counts, so the last part starts at 400 + 104.72 = 504.72.
  const std::vector<Case> cases = {
      {"60 and 30 %",
       splitting::Percentage,
       {"60", "30"},
       "pt",
       {{357.168, kA4H, 0, 0}, {178.584, kA4H, -357.168, 0}},
       {"Warning : Split value covers only 90 %"}},
      {"60 % and the rest",
       splitting::Percentage,
       {"60", "?"},
       "pt",
       {{357.168, kA4H, 0, 0}, {238.112, kA4H, -357.168, 0}},
       {"Warning : Split value covers only 60 %"}},
      {"100 mm and the rest",
       splitting::Value,
       {"100", "?"},
       "mm",
       {{283.46, kA4H, 0, 0}, {311.81, kA4H, -283.46, 0}},
       {}},
      // A dropped part still moves the next one on.
      {"30, -50, 20 %",
       splitting::Percentage,
       {"30", "-50", "20"},
       "pt",
       {{178.584, kA4H, 0, 0}, {119.056, kA4H, -476.224, 0}},
       {}},
      {"the rest left out",
       splitting::Value,
       {"100", "-?", "50"},
       "pt",
       {{100, kA4H, 0, 0}, {50, kA4H, -545.28, 0}},
       {}},
      // Other parts larger than the page: the remainder is negative, so that part is dropped
      // (and, like every dropped part, still moves the next one on by its size).
      {"negative rest", splitting::Value, {"400", "?", "300"}, "pt", {{400, kA4H, 0, 0}, {300, kA4H, -504.72, 0}}, {}},
  };
  for (const auto& c : cases) {
    common::unit = c.unit;
    ui.clearRecords();
    SplitSettings s = a4(c.cells, c.type);
    expect_pages(run(s), c.pages, c.what);
    EXPECT_EQ(ui.messages, c.messages) << c.what;
  }
}

// [page] becomes the output page number, with the source page and the part in brackets; a page
// copied whole has the number alone. Splitting page 2 of three therefore gives 1, 2 (2-1), 3
// (2-2), 4. With ignore set the copies are left out and the numbering starts at the split page.
TEST_F(SplitWriter, BandLabelsFollowPageChoiceAndCover) {
  writePdf(input, {makePage(kA4W, kA4H), makePage(kA4W, kA4H), makePage(kA4W, kA4H)});
  struct Case {
    const char* what;
    bool all, ignore, cover;
    std::vector<std::string> labels;
  };
  const std::vector<Case> cases = {
      {"page 2 split, others copied", false, false, false, {"1", "2 (2-1)", "3 (2-2)", "4"}},
      {"page 2 alone", false, true, false, {"1 (2-1)", "2 (2-2)"}},
      {"cover", true, false, true, {"1(1-2)", "2 (2-1)", "3 (2-2)", "4 (3-1)", "5 (3-2)", "6 (1-1)"}},
  };
  for (const auto& c : cases) {
    SplitSettings s;
    s.input = input;
    s.parts = {"1", "1"};
    s.margin = "20";
    s.desc = "[page]";
    s.all_pages = c.all;
    s.pages = [](int) { return std::string(",2,"); };
    s.ignore_other_pages = c.ignore;
    s.cover = c.cover;
    ASSERT_TRUE(splitting::write_split(s, pdf, ui, Progress::none(), out)) << c.what;
    EXPECT_EQ(labels(), c.labels) << c.what;
  }
  // The cover halves: the right half first, the left half last.
  auto pages = inspectPdf(out.string()).pages;
  // out still names the file of the last case, so the cover row has to stay at the end of the
  // table. Its first source page is wrapped around the others: part 2 opens the file and part 1
  // closes it.
  EXPECT_NEAR(pages.front().media.width(), kA4W / 2, 0.01);
  EXPECT_NEAR(pages.front().leafForms()[0]->pageBox.left, -kA4W / 2, 0.01);
  EXPECT_NEAR(pages.back().leafForms()[0]->pageBox.left, 0, 0.01);
  EXPECT_TRUE(ui.messages.empty());
}

// The 10 mm band adds 28.35 pt to the height of a part and lifts the page by as much. The second
// part begins at 420.945 in the source, so its y is 28.35 - 420.945 = -392.595.
TEST_F(SplitWriter, BandRaisesThePageAndShowsNoneOfIt) {
  common::unit = "mm";
  SplitSettings s = a4({"1", "1"});
  s.horizontal = false;
  s.margin = "10";
  s.desc = "[filename] [page]";
  auto shown = run(s);
  ASSERT_EQ(shown.size(), 2u);
  // Vertical: the second part's page is drawn below its band, clipped away there.
  EXPECT_NEAR(shown[1].height, kA4H / 2 + 28.35, 0.01);
  EXPECT_NEAR(shown[1].y, 28.35 - kA4H / 2, 0.01);
  auto page = inspectPdf(out.string()).pages[1];
  // Records that a clip rectangle was met; otherwise a page without one would pass the loop
  // unchecked.
  bool clipped = false;
  for (const auto& p : page.paths)
    if (p.clip && !p.rects.empty()) {
      clipped = true;
      EXPECT_NEAR(p.rects[0].bottom, 28.35, 0.01);
      EXPECT_NEAR(p.rects[0].top, page.media.top, 0.01);
    }
  EXPECT_TRUE(clipped);
  ASSERT_EQ(page.texts.size(), 1u);
  EXPECT_EQ(page.texts[0].text, "in.pdf 2 (1-2)");
  EXPECT_NEAR(page.texts[0].size, 10, 0.001);
  // Centred over the part, the top of its letters 1 mm below the band's upper edge.
  PdfEngine fonts;
  // A second engine measures the label in the same font and size, so the expected position follows
  // the real text width. Its document is abandoned at the end.
  fonts.CreateNewPDF("");
  fonts.Append();
  fonts.SetFont("Helvetica", PdfEngine::StyleNormal, 10);
  EXPECT_NEAR(page.texts[0].matrix.e, (kA4W - fonts.GetTextWidth("in.pdf 2 (1-2)")) / 2, 0.01);
  EXPECT_NEAR(page.texts[0].matrix.f, 28.35 - fonts.GetAscent() - 2.83, 0.01);
  fonts.Abandon();
}

// Turned by 90, the page is 400 wide, so the halves are 200 × 600. run() compares with s_width and
// s_height, which is why they are set first.
TEST_F(SplitWriter, RotatedPagesAreCutAsShown) {
  writePdf(input, {makePage(600, 400, 90)});  // shown 400 wide, 600 high
  s_width = 400;
  s_height = 600;
  SplitSettings s;
  s.input = input;
  s.parts = {"1", "1"};
  expect_pages(run(s), {{200, 600, 0, 0}, {200, 600, -200, 0}}, "turned page");
}

// A part is refused when it comes out without a size: 0, empty text, text that is no number, or a
// rest of nothing, as ? after 50 + 50 %. With two ? the first is named. The message counts parts
// from 1 and quotes the cell as typed.
TEST_F(SplitWriter, RefusesPartsWithoutSizeBeforeWriting) {
  struct Case {
    int type;
    std::vector<std::string> cells;
    std::string message;
  };
  const std::vector<Case> cases = {
      {splitting::Percentage,
       {"50", "0"},
       "Part 2 \"0\" has no size on page 1: every part needs a width and a height."},
      {splitting::Value, {"100", ""}, "Part 2 \"\" has no size on page 1: every part needs a width and a height."},
      {splitting::Value, {"abc", "?"}, "Part 1 \"abc\" has no size on page 1: every part needs a width and a height."},
      {splitting::Percentage,
       {"50", "50", "?"},
       "Part 3 \"?\" has no size on page 1: every part needs a width and a height."},
      {splitting::Value,
       {"?", "100", "?"},
       "Part 1 \"?\" has no size on page 1: every part needs a width and a height."},
      {splitting::Parts, {}, "The parts list is empty: add at least one part."},
      {splitting::Parts, std::vector<std::string>(1001, "1"),
       "Split into 1001 parts: at most 1000 parts per page are possible."},
  };
  writeFile(dir.file("in_split.pdf"), "old output");
  for (const auto& c : cases) {
    ui.clearRecords();
    SplitSettings s = a4(c.cells, c.type);
    EXPECT_FALSE(splitting::write_split(s, pdf, ui, Progress::none(), out));
    EXPECT_EQ(ui.messages, std::vector<std::string>{c.message});
    EXPECT_EQ(readFile(dir.file("in_split.pdf")), "old output");
  }
}

// 101 pages of 1000 parts make 101000, over the limit of 100000, which 100 such pages would just
// reach. The total has to be known before writing, as no file may be left behind.
TEST_F(SplitWriter, StopsAtThePageCap) {
  writeNumberedPdf(input, 101, 3000, 100);
  SplitSettings s;
  s.input = input;
  s.parts.assign(1000, "1");  // parts of 3 pt, the smallest page there is
  EXPECT_FALSE(splitting::write_split(s, pdf, ui, Progress::none(), out));
  EXPECT_EQ(ui.messages, std::vector<std::string>{
                             "Too many pages: this run would create 101000 pages; a run may create at most 100000."});
  EXPECT_FALSE(fileExists(dir.file("in_split.pdf")));
}

TEST_F(SplitWriter, ReportsUnreadableInputsAndEmptyChoices) {
  makeNotPdf(input);
  SplitSettings s;
  s.input = input;
  s.parts = {"1", "1"};
  EXPECT_FALSE(splitting::write_split(s, pdf, ui, Progress::none(), out));
  EXPECT_EQ(ui.lastMessage(), "Unable to open in.pdf : the file is not a PDF or is damaged.");

  writePdf(input, {makePage(300, 300), makePage(300, 300)});
  s.all_pages = false;
  // With the other pages ignored, choosing page 5 of two leaves nothing to write, and the run
  // fails. Further down the same choice without ignore copies both pages and succeeds.
  s.ignore_other_pages = true;
  s.pages = [](int) { return std::string(",5,"); };
  EXPECT_FALSE(splitting::write_split(s, pdf, ui, Progress::none(), out));
  EXPECT_EQ(ui.lastMessage(), "No page of in.pdf was chosen, so nothing was written.");
  EXPECT_FALSE(fileExists(dir.file("in_split.pdf")));

  s.ignore_other_pages = false;  // pages copied whole: written, and told that none was split
  ui.clearRecords();
  // The optional last argument reports a run that split nothing. It starts as false, so true can
  // only come from the writer.
  bool unchanged = false;
  EXPECT_TRUE(splitting::write_split(s, pdf, ui, Progress::none(), out, &unchanged));
  EXPECT_TRUE(unchanged);
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_EQ(pageCount(out.string()), 2);
}

}  // namespace
