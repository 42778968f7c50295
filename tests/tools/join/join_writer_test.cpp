// Joining pages: the group list and its refusals, where every page lands on the joined page,
// the cut marks, and a split followed by a join giving the page back.
#include "tools/join/join_writer.h"

#include <gtest/gtest.h>

#include "common/progress.h"
#include "pdf/pdf_engine.h"
#include "support/fixtures.h"
#include "support/pdf_inspector.h"
#include "support/scripted_prompter.h"
#include "support/temp_dir.h"
#include "tools/split/split_writer.h"

using namespace testsupport;
using joining::JoinSettings;

namespace {

// Checks page joining on two levels: the group tests call group_list and read_item and compare
// returned text and values, while the writer tests put PDFs in a temporary folder, join them and
// measure the result. A list of groups is flattened here into one bracketed string, so a wrong
// split, order or count shows in a single comparison. In the writer tests two_pages writes the
// input and returns the settings, and run joins it, checks the file and hands back its page. The
// input must therefore exist before run is called, and the output path stays in the shared member
// out for later checks. The global unit is points during those tests, so lengths typed as text
// equal page coordinates.
std::string listed(const std::vector<std::string>& groups) {
  std::string s;
  for (const auto& g : groups) s += "[" + g + "]";
  return s;
}

TEST(JoinGroups, RulesBuildTheGroups) {
  struct Case {
    const char* what;
    int n;
    std::function<void(JoinSettings&)> set;
    std::string groups;
  };
  // The returned setter keeps a copy of the pointer, not of the characters; that holds because the
  // callers pass string literals, which live for the whole program.
  auto text = [](const char* t) { return [t](JoinSettings& s) { s.jpages = t; }; };
  // Stacking reverses the order inside a group: runs of 3 over 7 pages give [3,2,1][6,5,4][7]
  // instead of [1,2,3][4,5,6][7].
  auto vertical = [](JoinSettings& s) { s.members = {false, true, false}; };
  const std::vector<Case> cases = {
      {"facing, cover", 8, [](JoinSettings& s) { s.facing = s.cover = true; }, "[8,1][2,3][4,5][6,7]"},
      {"facing, cover, vertical", 8,
       [&](JoinSettings& s) {
         // With a cover the last page is paired with the first, so 8 pages begin with [8,1];
         // stacked, the same pairs come out turned round, beginning with [1,8].
         s.facing = s.cover = true;
         vertical(s);
       },
       "[1,8][3,2][5,4][7,6]"},
      {"facing", 8,
       [](JoinSettings& s) {
         // Without a cover the first page stands alone, and with an even count so does the last.
         // The typed "1,2" must have no effect: the facing choice wins over the page field.
         s.facing = true;
         s.jpages = "1,2";
       },
       "[1][2,3][4,5][6,7][8]"},
      // Odd counts never list a page twice.
      {"facing, odd", 7, [](JoinSettings& s) { s.facing = true; }, "[1][2,3][4,5][6,7]"},
      {"facing, cover, odd", 7, [](JoinSettings& s) { s.facing = s.cover = true; }, "[7,1][2,3][4,5][6]"},
      {"left & right", 8,
       [](JoinSettings& s) {
         // The field gives the group size and the flags reverse alternate groups. With both flags
         // set, left_right decides: the first pair stays [1,2] and the second turns to [4,3].
         s.jpages = "2";
         s.left_right = s.right_left = true;
       },
       "[1,2][4,3][5,6][8,7]"},
      {"right & left", 8,
       [](JoinSettings& s) {
         // With right_left alone the reversal starts at the first pair, so the result is the
         // mirror of the case before.
         s.jpages = "2";
         s.right_left = true;
       },
       "[2,1][3,4][6,5][7,8]"},
      {"left & right, odd", 5,
       [](JoinSettings& s) {
         // The fifth page has no partner and forms a group of one; no page is repeated or added to
         // fill it.
         s.jpages = "2";
         s.left_right = true;
       },
       "[1,2][4,3][5]"},
      {"last before", 4, [](JoinSettings& s) { s.constant_start = true; }, "[4,1][4,2][4,3]"},
      {"last after", 4, [](JoinSettings& s) { s.constant_end = true; }, "[1,4][2,4][3,4]"},
      {"odd/even behind", 6, [](JoinSettings& s) { s.template_oe = true; }, "[5,1][6,2][5,3][6,4]"},
      {"odd/even in front", 6, [](JoinSettings& s) { s.template_oe_f = true; }, "[1,5][2,6][3,5][4,6]"},
      {"odd/even, odd count", 5, [](JoinSettings& s) { s.template_oe = true; }, "[4,1][5,2][4,3]"},
      {"last behind odd", 5,
       [](JoinSettings& s) {
         // Pages named by mpages get the last page put in front of them, the others stand alone.
         // Page 5 is in the list too, but as the repeated last page it gets no group of its own.
         s.templ = true;
         s.mpages = [](int) { return std::string(",1,3,5,"); };
       },
       "[5,1][2][5,3][4]"},
      {"last in front of all", 5, [](JoinSettings& s) { s.template_f = true; }, "[1,5][2,5][3,5][4,5]"},
      {"pattern", 7, text("2,1..."), "[2,1][4,3][6,5][7]"},
      {"pattern of groups", 8, text("1,4;2,3..."), "[1,4][2,3][5,8][6,7]"},
      {"pattern with turns", 6, text("1R90,2..."), "[1R90,2][3R90,4][5R90,6]"},
      {"pattern with empty cells", 3, text("1,0..."), "[1,0][2,0][3,0]"},
      {"pattern with breaks", 8, text("1,2,^,3R,4R..."), "[1,2,^,3R,4R][5,6,^,7R,8R]"},
      {"all pages", 3, text(""), "[1,2,3]"},
      {"runs of 3", 7, text("3"), "[1,2,3][4,5,6][7]"},
      {"runs of 3, vertical", 7,
       [&](JoinSettings& s) {
         s.jpages = "3";
         vertical(s);
       },
       "[3,2,1][6,5,4][7]"},
      {"a range reads as its first number", 2, text("1-3"), "[1][2]"},
      {"typed groups", 4, text("1,^,2,3;4R90,0"), "[1,^,2,3][4R90,0]"},
      {"words are empty cells", 2, text("1,x;2"), "[1,x][2]"},
  };
  for (const auto& c : cases) {
    // Settings start fresh for each case, so a flag set by one row cannot change the groups of the
    // next.
    JoinSettings s;
    c.set(s);
    std::vector<std::string> groups;
    // group_list returns its refusal as text, so an empty string means that the groups were built.
    EXPECT_EQ(joining::group_list(s, c.n, groups), "") << c.what;
    EXPECT_EQ(listed(groups), c.groups) << c.what;
  }
}

TEST(JoinGroups, RefusesWhatCannotBePlaced) {
  struct Case {
    std::string jpages;
    std::string message;
  };
  // The page count passed in is 4, so page 5 is the first number out of range. A trailing
  // semicolon counts as one more, empty group. "0" is refused, although other single numbers are
  // read as run lengths and an empty field takes the whole file as one group.
  const std::vector<Case> cases = {
      {"1,2;;3", "Join pages \"1,2;;3\": a group is empty."},
      {"1,2;", "Join pages \"1,2;\": a group is empty."},
      {"1,5", "Join pages: page 5 of the group \"1,5\" is not in in.pdf, which has 4 pages."},
      {"-1,2", "Join pages: page -1 of the group \"-1,2\" is not in in.pdf, which has 4 pages."},
      {"0...", "Join pages \"0...\": the pattern names no page to repeat."},
      {"...", "Join pages \"...\": the pattern names no page to repeat."},
      {"0", "Join pages \"0\": a group needs at least 1 page."},
      {"abc", "Join pages \"abc\": a group needs at least 1 page."},
      {"1,3R45", "Join pages: \"3R45\" cannot be turned by 45 degrees; use 90, 180 or 270."},
  };
  for (const auto& c : cases) {
    JoinSettings s;
    s.input = "/x/in.pdf";
    s.jpages = c.jpages;
    std::vector<std::string> groups;
    EXPECT_EQ(joining::group_list(s, 4, groups), c.message) << c.jpages;
  }
}

// A bare R means half a turn, in either case, and a negative angle is brought into the positive
// range: -90 becomes 270. Text that is not a number reads as page 0, the empty cell, and 2.7 loses
// its fraction and becomes page 2.
TEST(JoinGroups, ReadsTurns) {
  struct Case {
    const char* text;
    int page, angle;
  };
  for (const Case& c : std::vector<Case>{{"3", 3, 0},
                                         {"3R", 3, 180},
                                         {"3r", 3, 180},
                                         {"3R90", 3, 90},
                                         {"3r270", 3, 270},
                                         {"3R-90", 3, 270},
                                         {"x", 0, 0},
                                         {"2.7R180", 2, 180}}) {
    joining::Item item;
    EXPECT_EQ(joining::read_item(c.text, item), "") << c.text;
    EXPECT_EQ(item.page, c.page) << c.text;
    EXPECT_EQ(item.angle, c.angle) << c.text;
  }
}

class JoinWriter : public ::testing::Test {
 protected:
  // The unit is global, and the writer reads "10" and "9" in it. It is put back to mm after each
  // test, because later tests in the same process share it.
  void SetUp() override { common::unit = "pt"; }
  void TearDown() override { common::unit = "mm"; }

  JoinSettings two_pages(const std::string& groups) {
    writePdf(input, {makePage(200, 300), makePage(200, 300)});
    JoinSettings s;
    s.input = input;
    s.jpages = groups;
    // Gutter and mark length show up in the sizes expected below: two 200 wide pages side by side
    // take 9 + 200 + 10 + 200 + 9 = 428, and the height is 9 + 300 + 9 = 318.
    s.gutter = "10";
    s.bleed_len = "9";
    return s;
  }

  // The checks are EXPECT ones because the fatal ASSERT macros can be used only in functions that
  // return void. For the same reason an output without pages gives back an empty page instead of
  // indexing into an empty list.
  InspectedPage run(const JoinSettings& s) {
    std::string mess;
    EXPECT_TRUE(joining::write_joined(s, pdf, ui, Progress::none(), out, mess)) << ui.lastMessage();
    EXPECT_EQ(mess, "Joined file in_joined.pdf created.");
    EXPECT_TRUE(qpdfCheck(out.string()));
    auto joined = inspectPdf(out.string());
    EXPECT_EQ(joined.pageCount(), 1);
    return joined.pages.empty() ? InspectedPage{} : joined.pages[0];
  }

  // Members are built in the order they are declared, and input calls dir.file(), so dir has to
  // stay above it.
  TempDir dir;
  PdfEngine pdf;
  ScriptedPrompter ui;
  std::string input = dir.file("in.pdf");
  common::Path out;
};

TEST_F(JoinWriter, PlacesTheGroupsPages) {
  struct Case {
    const char* groups;
    // The flags choose the layout: the first puts pages side by side, the second stacks them, the
    // third lays them over one another.
    std::array<bool, 3> members;
    double width, height;
    std::vector<Box> boxes;  // where each placed page lands, as shown
  };
  // Stacking runs upwards: page 1 lies at 9 to 309 and page 2 starts at 319, above the gutter. The
  // rows made by "^" touch instead, the second starting at 309 where the first ends. A quarter
  // turn swaps a page's sides, so "1,2R90" is 9 + 200 + 10 + 300 + 9 = 528 wide.
  const std::vector<Case> cases = {
      {"1,2", {true, false, false}, 428, 318, {{9, 9, 209, 309}, {219, 9, 419, 309}}},
      {"1,2", {false, true, false}, 218, 628, {{9, 9, 209, 309}, {9, 319, 209, 619}}},
      {"1,2,^,1,2",
       {true, false, false},
       458,
       618,
       {{9, 9, 209, 309}, {219, 9, 419, 309}, {9, 309, 209, 609}, {219, 309, 419, 609}}},
      {"1,2R90", {true, false, false}, 528, 318, {{9, 9, 209, 309}, {219, 9, 519, 209}}},
      {"1,2R", {true, false, false}, 428, 318, {{9, 9, 209, 309}, {219, 9, 419, 309}}},
      {"2,1", {false, false, true}, 218, 318, {{9, 9, 209, 309}, {9, 9, 209, 309}}},
      // Overlaid, the page is sized from the pages as turned.
      {"1R90,2", {false, false, true}, 318, 318, {{9, 9, 309, 209}, {9, 9, 209, 309}}},
      // An empty cell takes the last page's size; the next page keeps its place.
      {"0,1", {true, false, false}, 428, 318, {{219, 9, 419, 309}}},
      {"1,^,1,2", {true, false, false}, 448, 618, {{9, 9, 209, 309}, {9, 309, 209, 609}, {219, 309, 419, 609}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.groups);
    JoinSettings s = two_pages(c.groups);
    s.members = c.members;
    s.jpages = std::string(c.groups) + ";";  // typed groups; the ";" makes one more, refused
    std::string mess;
    // The refusal must reach the caller through mess and the user through the prompter in the same
    // words. The same settings then succeed once the extra ";" is gone.
    EXPECT_FALSE(joining::write_joined(s, pdf, ui, Progress::none(), out, mess));
    EXPECT_EQ(mess, ui.lastMessage());
    s.jpages = c.groups;
    const InspectedPage page = run(s);
    EXPECT_NEAR(page.media.width(), c.width, 0.01);
    EXPECT_NEAR(page.media.height(), c.height, 0.01);
    auto forms = page.leafForms();
    // This one is fatal because the loop indexes both lists by i. Comparing by position also fixes
    // the order in which the pages are drawn.
    ASSERT_EQ(forms.size(), c.boxes.size());
    for (std::size_t i = 0; i < forms.size(); ++i) {
      EXPECT_NEAR(forms[i]->pageBox.left, c.boxes[i].left, 0.01) << i;
      EXPECT_NEAR(forms[i]->pageBox.bottom, c.boxes[i].bottom, 0.01) << i;
      EXPECT_NEAR(forms[i]->pageBox.right, c.boxes[i].right, 0.01) << i;
      EXPECT_NEAR(forms[i]->pageBox.top, c.boxes[i].top, 0.01) << i;
    }
  }
}

TEST_F(JoinWriter, RotatedInputsArePlacedAsShown) {
  writePdf(input, {makePage(300, 200, 90), makePage(200, 300)});  // both shown 200 x 300
  JoinSettings s;
  s.input = input;
  s.jpages = "1,2";
  const InspectedPage page = run(s);
  // No gutter or mark length is set here, so the width is just 200 + 200. Had the rotation been
  // ignored, the first page would count as 300 wide and the sum would be 500.
  EXPECT_NEAR(page.media.width(), 400, 0.01);
  EXPECT_NEAR(page.media.height(), 300, 0.01);
  auto forms = page.leafForms();
  ASSERT_EQ(forms.size(), 2u);
  EXPECT_NEAR(forms[0]->pageBox.width(), 200, 0.01);
  EXPECT_NEAR(forms[0]->pageBox.height(), 300, 0.01);
}

// Segments of the stroked mark paths, each as {x1, y1, x2, y2} in page coordinates.
std::vector<std::array<double, 4>> marks(const InspectedPage& page, InspectedColour* colour = nullptr) {
  std::vector<std::array<double, 4>> m;
  for (const auto* p : page.strokedPaths()) {
    if (colour) *colour = p->strokeColour;
    // Cut marks are single lines, so subpaths with a number of points other than two are passed
    // over.
    for (const auto& sub : p->subpaths)
      if (sub.size() == 2) m.push_back({sub[0].x, sub[0].y, sub[1].x, sub[1].y});
  }
  return m;
}

// With a bleed of 3 the trim lines lie 3 inside each page: page 1 spans 9 to 209, so its marks
// stand at 12 and 206, and page 2 has 222 and 416. The marks start at the group's edge and run 9
// outwards, for example from y = 9 down to 0.
TEST_F(JoinWriter, CutMarksStandOutsideTheGroup) {
  JoinSettings s = two_pages("1,2");
  s.bleed = "3";
  s.stroke_col = "0 0 0 1";
  InspectedColour colour;
  auto got = marks(run(s), &colour);
  EXPECT_TRUE(colour.isCmyk(0, 0, 0, 1));
  // Every page: its trim lines below and above the group; the row's ends: their side marks.
  const std::vector<std::array<double, 4>> want = {{12, 9, 12, 0},       {206, 9, 206, 0},   {12, 309, 12, 318},
                                                   {206, 309, 206, 318}, {9, 12, 0, 12},     {9, 306, 0, 306},
                                                   {222, 9, 222, 0},     {416, 9, 416, 0},   {222, 309, 222, 318},
                                                   {416, 309, 416, 318}, {419, 12, 428, 12}, {419, 306, 428, 306}};
  // Marks are compared by index, so their drawing order counts as well: page 1 with the left end
  // of the row, then page 2 with the right end.
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i)
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(got[i][k], want[i][k], 0.01) << "mark " << i;

  // Stacked: the roles change; no marks without a length.
  s.members = {false, true, false};
  // The count stays 12: two pages with four marks each, and two for either end of the stack.
  EXPECT_EQ(marks(run(s)).size(), 12u);
  s.stroke_col = "0 0 0 1";
  s.bleed_len = "0";
  EXPECT_TRUE(marks(run(s)).empty());

  s.bleed_len = "-5";
  std::string mess;
  // The writer is called directly here because run expects success.
  EXPECT_FALSE(joining::write_joined(s, pdf, ui, Progress::none(), out, mess));
  EXPECT_EQ(mess, "Mark Length \"-5\" cannot be negative.");
}

// "None", what the window opens with, prints the marks in registration colour: each one shows.
TEST_F(JoinWriter, CutMarksInColourNoneShowInRegistration) {
  for (const char* colour : {"None", "none"}) {
    SCOPED_TRACE(colour);
    JoinSettings s = two_pages("1,2");
    s.bleed = "3";
    s.stroke_col = colour;
    InspectedColour ink;
    const auto got = marks(run(s), &ink);
    ASSERT_EQ(got.size(), 12u);
    EXPECT_TRUE(ink.isCmyk(1, 1, 1, 1));
    const RenderedPage shown = renderPage(out.string(), 1, 144);
    ASSERT_TRUE(shown.ok());
    for (const auto& m : got) {
      // Samples a 2 by 2 square round the middle of the mark, away from its ends: the mark from
      // (12, 9) to (12, 0) is read round (12, 4.5).
      const double x = (m[0] + m[2]) / 2, y = (m[1] + m[3]) / 2;
      EXPECT_GT(shown.darkestIn({x - 1, y - 1, x + 1, y + 1}), 60) << x << ", " << y;
    }
  }
}

TEST_F(JoinWriter, RefusalsLeaveTheOldOutput) {
  JoinSettings s = two_pages("1,3");
  // This is the name the writer would give its output, so a write started before the groups were
  // checked would destroy the old text.
  writeFile(dir.file("in_joined.pdf"), "old");
  std::string mess;
  EXPECT_FALSE(joining::write_joined(s, pdf, ui, Progress::none(), out, mess));
  EXPECT_EQ(ui.messages,
            std::vector<std::string>{"Join pages: page 3 of the group \"1,3\" is not in in.pdf, which has 2 pages."});
  EXPECT_EQ(readFile(dir.file("in_joined.pdf")), "old");
  // The settings still ask for page 3, yet the password is what gets reported: the input has to
  // open before its groups can be checked.
  makeEncrypted(input);
  EXPECT_FALSE(joining::write_joined(s, pdf, ui, Progress::none(), out, mess));
  EXPECT_EQ(mess, "Unable to open in.pdf : the PDF is password protected.");
}

TEST_F(JoinWriter, SplitThenJoinGivesThePageBack) {
  writePdf(input, {makePage(595.28, 841.89), makePage(400, 300)});
  splitting::SplitSettings split;
  split.input = input;
  split.parts = {"1", "1"};
  common::Path parts;
  ASSERT_TRUE(splitting::write_split(split, pdf, ui, Progress::none(), parts));
  JoinSettings s;
  s.input = parts;
  // Splitting in two gives four half pages, and runs of 2 bring them together as [1,2][3,4], one
  // group for each original page.
  s.jpages = "2";
  std::string mess;
  ASSERT_TRUE(joining::write_joined(s, pdf, ui, Progress::none(), out, mess));
  EXPECT_EQ(out, common::Path(dir.file("in_split_joined.pdf")));
  auto joined = inspectPdf(out.string());
  ASSERT_EQ(joined.pageCount(), 2);
  const std::vector<Box> sizes = {{0, 0, 595.28, 841.89}, {0, 0, 400, 300}};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(joined.pages[i].media.width(), sizes[i].width(), 0.01);
    EXPECT_NEAR(joined.pages[i].media.height(), sizes[i].height(), 0.01);
    // Both halves show the original page at its own place.
    auto forms = joined.pages[i].leafForms();
    ASSERT_EQ(forms.size(), 2u);
    // Each half carries the whole original page, so both boxes start at 0,0 with the full width. A
    // half placed by its own size would be 297.64 wide on the first page, and the second would not
    // line up.
    for (const auto* f : forms) {
      EXPECT_NEAR(f->pageBox.left, 0, 0.01);
      EXPECT_NEAR(f->pageBox.bottom, 0, 0.01);
      EXPECT_NEAR(f->pageBox.width(), sizes[i].width(), 0.01);
    }
  }
  EXPECT_TRUE(ui.messages.empty());
}

}  // namespace
