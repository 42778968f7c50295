// The combine writers: which source page lands where, page sizes, refusals and failures.
#include "tools/combine/combine_writer.h"

#include <gtest/gtest.h>

#include "combine_test_helpers.h"
#include "common/progress.h"
#include "pdf/pdf_engine.h"
#include "support/fixtures.h"
#include "support/pdf_inspector.h"
#include "support/scripted_prompter.h"
#include "support/temp_dir.h"

using namespace testsupport;
using combinetest::labels;
using combinetest::placed;
using combinetest::write_lettered;
using combining::CombineResult;
using combining::CombineSettings;
using combining::Operation;

namespace {

using Labels = std::vector<std::string>;

// Checks combining::write by building small lettered PDFs, running one operation and reading the
// output back. Tests pass file names through listed() to get settings, set the options they need
// and call run(), which leaves its outcome in the fixture's result. Page order is judged by
// labels() and geometry by placed() with expect_box(). Output names derive from a base file's
// name, so later runs in a test often overwrite earlier outputs, and the checks must stand between
// them.
Labels seq(const std::string& letter, int from, int to) {
  Labels l;
  for (int i = from; i <= to; ++i) l.push_back(letter + std::to_string(i));
  return l;
}

// Lets expected page lists read like the output, for example seq("F", 1, 2) + S + seq("F", 3, 10).
// The left list is taken by value, so appending leaves the caller's list unchanged.
Labels operator+(Labels a, const Labels& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Edges come in the order left, bottom, right, top, in PDF units with the origin at the bottom
// left. The tolerance absorbs rounding in the numbers stored in the file. Failures are reported at
// these lines, so callers in a loop need a SCOPED_TRACE to show which case failed.
void expect_box(const Box& b, double l, double bo, double r, double t) {
  EXPECT_NEAR(b.left, l, 0.01);
  EXPECT_NEAR(b.bottom, bo, 0.01);
  EXPECT_NEAR(b.right, r, 0.01);
  EXPECT_NEAR(b.top, t, 0.01);
}

// GoogleTest builds a new fixture for each test, so files, prompter records and the engine do not
// carry over from one test to the next, but they do between runs inside one test.
class CombineWriter : public ::testing::Test {
 protected:
  TempDir dir;
  PdfEngine pdf;
  ScriptedPrompter ui;
  CombineResult result;

  // The order of names matters: the first file names a single output, and Merge, SideJoin and
  // EachWithLast treat the last one as the template, the joined page or the follower. Names are
  // relative to the temporary directory and may include a subfolder.
  CombineSettings listed(const std::vector<std::string>& files) {
    CombineSettings s;
    for (const auto& f : files) s.files.push_back(dir.file(f));
    return s;
  }
  // The shared result describes the latest run, so read it before calling this again.
  bool run(Operation op, const CombineSettings& s) {
    return combining::write(op, s, pdf, ui, Progress::none(), result);
  }
};

TEST_F(CombineWriter, CombinesWithBlanksAfterOddFiles) {
  write_lettered(dir.file("a.pdf"), "A", 3, 300, 400);
  write_lettered(dir.file("b.pdf"), "B", 2);
  // The last page of c is shown turned: its blank follows it as shown.
  auto c = combinetest::lettered("C", 5);
  // A 500 by 200 page turned by 90 degrees is seen as 200 by 500, which is the size its blank must
  // have.
  c.back() = makePage(500, 200, 90);
  c.back().text = "C5";
  writePdf(dir.file("c.pdf"), c);
  auto s = listed({"a.pdf", "b.pdf", "c.pdf"});
  std::vector<int> marks;
  s.taken = [&](int row) { marks.push_back(row); };

  ASSERT_TRUE(run(Operation::Combine, s));
  const std::string out = dir.file("a_Combined.pdf");
  EXPECT_EQ(result.output, common::Path(out));
  EXPECT_EQ(labels(out), seq("A", 1, 3) + seq("B", 1, 2) + seq("C", 1, 5));
  // The callback gets the row of each file once, in list order, not once per page. This is checked
  // before the next run, which would append to the same vector.
  EXPECT_EQ(marks, (std::vector<int>{0, 1, 2}));

  s.add_blank = true;
  ASSERT_TRUE(run(Operation::Combine, s));
  // Blanks follow A with 3 pages and C with 5, but not B with 2, so every file starts on an odd
  // page.
  EXPECT_EQ(labels(out), seq("A", 1, 3) + Labels{""} + seq("B", 1, 2) + seq("C", 1, 5) + Labels{""});
  const auto doc = inspectPdf(out);
  expect_box(doc.pages[3].media, 0, 0, 300, 400);
  // Index 11 is the final blank: three A pages, a blank, two B pages and five C pages come before
  // it. It has the turned size directly in its media box, with no rotation.
  expect_box(doc.pages[11].media, 0, 0, 200, 500);
  EXPECT_EQ(doc.pages[11].rotate, 0);
  EXPECT_TRUE(qpdfCheck(out));
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(CombineWriter, InterleavesRepeatingShorterFiles) {
  write_lettered(dir.file("a.pdf"), "A", 3);
  write_lettered(dir.file("b.pdf"), "B", 1);
  write_lettered(dir.file("c.pdf"), "C", 2);
  const auto s = listed({"a.pdf", "b.pdf", "c.pdf"});
  // Two answers are queued because two files, b and c, are shorter than a, and each brings its own
  // question.
  ui.answer(true);
  ui.answer(true);
  ASSERT_TRUE(run(Operation::Interleave, s));
  EXPECT_EQ(ui.questions, Labels(2, "Uneven page count. Repeat pages ?"));
  const std::string out = dir.file("a_Combined.pdf");
  // There are as many rounds as the longest file has pages, and shorter files start over: in round
  // 3 the two-page file C is back at C1, while the single page B1 comes in each round.
  EXPECT_EQ(labels(out), (Labels{"A1", "B1", "C1", "A2", "B1", "C2", "A3", "B1", "C1"}));
  EXPECT_TRUE(qpdfCheck(out));

  // Declining stops before anything is written.
  std::filesystem::remove(out);
  ui.clearRecords();
  ui.answer(false);
  EXPECT_FALSE(run(Operation::Interleave, s));
  // The first refusal ends the run, so the question for the second short file is not asked.
  EXPECT_EQ(ui.questions.size(), 1u);
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_FALSE(fileExists(out));

  // Equal counts ask nothing; one file is copied.
  write_lettered(dir.file("d.pdf"), "D", 3);
  // No answer is queued from here on; the empty question list at the end covers both runs.
  ui.clearRecords();
  ASSERT_TRUE(run(Operation::Interleave, listed({"a.pdf", "d.pdf"})));
  EXPECT_EQ(labels(out), (Labels{"A1", "D1", "A2", "D2", "A3", "D3"}));
  ASSERT_TRUE(run(Operation::Interleave, listed({"b.pdf"})));
  EXPECT_EQ(labels(dir.file("b_Combined.pdf")), Labels{"B1"});
  EXPECT_TRUE(ui.questions.empty());
}

TEST_F(CombineWriter, FollowsEachFileWithTheLast) {
  // A base file in another folder shows that each output is written beside its own base file, not
  // beside the first one.
  const std::string sub = dir.subdir("other");
  write_lettered(dir.file("a.pdf"), "A", 2);
  write_lettered(sub + "/b.pdf", "B", 3);
  write_lettered(dir.file("l.pdf"), "L", 1);
  auto s = listed({"a.pdf", "other/b.pdf", "l.pdf"});
  std::vector<int> marks;
  s.taken = [&](int row) { marks.push_back(row); };
  ASSERT_TRUE(run(Operation::EachWithLast, s));
  EXPECT_EQ(labels(dir.file("a_Combined.pdf")), (Labels{"A1", "A2", "L1"}));
  EXPECT_EQ(labels(sub + "/b_Combined.pdf"), (Labels{"B1", "B2", "B3", "L1"}));
  EXPECT_FALSE(fileExists(dir.file("l_Combined.pdf")));
  // With several outputs, the result names the last one written and counts them all.
  EXPECT_EQ(result.output, common::Path(sub + "/b_Combined.pdf"));
  EXPECT_EQ(result.written, 2);
  // Only the base rows are reported; row 2, the file that follows each of them, is not.
  EXPECT_EQ(marks, (std::vector<int>{0, 1}));
}

TEST_F(CombineWriter, InsertsAndReplacesAtTypedPositions) {
  write_lettered(dir.file("f.pdf"), "F", 10);
  write_lettered(dir.file("s.pdf"), "S", 2);
  const Labels S = seq("S", 1, 2);
  struct Case {
    Operation op;
    std::string text;
    Labels expected;
  };
  // Fractions are cut off, not rounded: " 2.7" inserts after page 2, and "2.9 - 4.1" replaces
  // pages 2 to 4. An open end runs to the first or last page, so "8-" covers 8 to 10. For "6-3"
  // the first part stops before page 6 and the second starts after page 3, which puts pages 4 and
  // 5 in the output twice.
  const std::vector<Case> cases = {
      {Operation::Insert, "5", seq("F", 1, 5) + S + seq("F", 6, 10)},
      {Operation::Insert, "", S + seq("F", 1, 10)},
      {Operation::Insert, "0", S + seq("F", 1, 10)},
      {Operation::Insert, "10", seq("F", 1, 10) + S},
      {Operation::Insert, " 2.7", seq("F", 1, 2) + S + seq("F", 3, 10)},
      {Operation::Replace, "5", seq("F", 1, 4) + S + seq("F", 6, 10)},
      {Operation::Replace, "3-6", seq("F", 1, 2) + S + seq("F", 7, 10)},
      {Operation::Replace, "8-", seq("F", 1, 7) + S},
      {Operation::Replace, "-2", S + seq("F", 3, 10)},
      {Operation::Replace, "1-10", S},
      {Operation::Replace, "2.9 - 4.1", Labels{"F1"} + S + seq("F", 5, 10)},
      // Typed downwards: the pages between come before and after the second file.
      {Operation::Replace, "6-3", seq("F", 1, 5) + S + seq("F", 4, 10)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto s = listed({"f.pdf", "s.pdf"});
    // One typed text fills both fields, so a single table serves Insert and Replace.
    s.after = s.replace_page = c.text;
    ASSERT_TRUE(run(c.op, s));
    const std::string out = dir.file(c.op == Operation::Insert ? "f_Inserted.pdf" : "f_Replaced.pdf");
    EXPECT_EQ(result.output, common::Path(out));
    EXPECT_EQ(labels(out), c.expected);
  }
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(CombineWriter, RefusesPositionsOutsideTheFirstFile) {
  write_lettered(dir.file("f.pdf"), "F", 10);
  write_lettered(dir.file("s.pdf"), "S", 2);
  // These texts name the file without its folder and give the limits taken from its page count.
  // Insert allows 0, meaning before the first page, while Replace starts at 1.
  const std::string outside_insert = "Insert after page must be a page from 0 to 10 of f.pdf.";
  const std::string outside_replace = "Replace pages must lie within pages 1 to 10 of f.pdf, e.g. 5 or 10-15.";
  const std::string not_number = "Insert after page must be a page number, e.g. 5.";
  const std::string not_range = "Replace pages must be a page or a range of pages, e.g. 5 or 10-15.";
  struct Case {
    Operation op;
    std::string text, message;
  };
  // A minus sign makes an Insert position malformed, not out of range. For Replace both ends must
  // exist, so "12-9" fails although page 9 does. An empty field is refused here, whereas Insert
  // accepts it as 0.
  const std::vector<Case> cases = {
      {Operation::Insert, "11", outside_insert},     {Operation::Insert, "5abc", not_number},
      {Operation::Insert, "-1", not_number},         {Operation::Insert, "x", not_number},
      {Operation::Replace, "0", outside_replace},    {Operation::Replace, "11", outside_replace},
      {Operation::Replace, "12-9", outside_replace}, {Operation::Replace, "9-12", outside_replace},
      {Operation::Replace, "", not_range},           {Operation::Replace, "-", not_range},
      {Operation::Replace, "2-4-6", not_range},      {Operation::Replace, "a-b", not_range},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The whole message list is compared below, so messages of the previous case must be gone.
    ui.clearRecords();
    auto s = listed({"f.pdf", "s.pdf"});
    s.after = s.replace_page = c.text;
    EXPECT_FALSE(run(c.op, s));
    // The flag marks a run turned down because of its input; a file that fails to open during the
    // run leaves it false.
    EXPECT_TRUE(result.refused);
    EXPECT_EQ(ui.messages, Labels{c.message});
    EXPECT_FALSE(fileExists(dir.file("f_Inserted.pdf")));
    EXPECT_FALSE(fileExists(dir.file("f_Replaced.pdf")));
  }
}

TEST_F(CombineWriter, MergesTemplatePagesUnderOrOverEveryPage) {
  write_lettered(dir.file("a.pdf"), "A", 3);
  write_lettered(dir.file("b.pdf"), "B", 2);
  struct Case {
    int template_pages;
    bool back;
    std::vector<Labels> a, b;
  };
  // Each output page lists the base page and the template page in drawing order.
  const std::vector<Case> cases = {
      {1, true, {{"T1", "A1"}, {"T1", "A2"}, {"T1", "A3"}}, {{"T1", "B1"}, {"T1", "B2"}}},
      {1, false, {{"A1", "T1"}, {"A2", "T1"}, {"A3", "T1"}}, {{"B1", "T1"}, {"B2", "T1"}}},
      {2, false, {{"A1", "T1"}, {"A2", "T2"}, {"A3", "T1"}}, {{"B1", "T1"}, {"B2", "T2"}}},
      {3, true, {{"T1", "A1"}, {"T1", "A2"}, {"T1", "A3"}}, {{"T1", "B1"}, {"T1", "B2"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.template_pages) + (c.back ? " back" : " fore"));
    // The template is twice the base page in each direction, so it fills the 300 by 400 box only
    // if it is scaled by one half.
    write_lettered(dir.file("t.pdf"), "T", c.template_pages, 600, 800);
    auto s = listed({"a.pdf", "b.pdf", "t.pdf"});
    s.back_ground = c.back;
    s.fore_ground = !c.back;
    ASSERT_TRUE(run(Operation::Merge, s));
    EXPECT_EQ(result.written, 2);
    EXPECT_EQ(result.output, common::Path(dir.file("b_Merged.pdf")));
    for (const auto& [file, expected] : {std::pair{"a_Merged.pdf", c.a}, std::pair{"b_Merged.pdf", c.b}}) {
      const auto doc = inspectPdf(dir.file(file));
      // The loop indexes the expected list by page, so a differing page count has to stop the test
      // first.
      ASSERT_EQ(doc.pageCount(), static_cast<int>(expected.size()));
      for (int p = 0; p < doc.pageCount(); ++p) {
        Labels got;
        for (const auto& x : placed(doc, p)) {
          got.push_back(x.label);
          // The template is stretched to the base page; both cover the whole page.
          expect_box(x.box, 0, 0, 300, 400);
        }
        // The order of the labels is the drawing order, which is what separates a background from
        // a foreground template.
        EXPECT_EQ(got, expected[p]);
      }
    }
  }
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(CombineWriter, MergePlacesTurnedPagesAsShown) {
  // Stored as 400 by 300 and turned by 90 degrees, the base page is seen as 300 by 400, the size
  // expected for the output.
  write_lettered(dir.file("a.pdf"), "A", 1, 400, 300, 90);
  write_lettered(dir.file("t.pdf"), "T", 1, 300, 400);
  auto s = listed({"a.pdf", "t.pdf"});
  s.fore_ground = true;
  ASSERT_TRUE(run(Operation::Merge, s));
  const auto doc = inspectPdf(dir.file("a_Merged.pdf"));
  expect_box(doc.pages[0].media, 0, 0, 300, 400);
  const auto forms = placed(doc, 0);
  ASSERT_EQ(forms.size(), 2u);
  // Turned a quarter, unscaled: the base page is not squeezed into the exchanged box.
  EXPECT_NEAR(std::abs(forms[0].matrix.b), 1, 0.001);
  EXPECT_NEAR(forms[0].matrix.a, 0, 0.001);
  expect_box(forms[0].box, 0, 0, 300, 400);
  EXPECT_TRUE(forms[1].matrix.near(Matrix{}));
}

TEST_F(CombineWriter, JoinsTheLastPageAtASide) {
  write_lettered(dir.file("a.pdf"), "A", 2, 595, 842);
  struct Case {
    const char* side;
    double jw, jh;
    double pw, ph;
    Box page, joined;
  };
  // The output is the sum of both sizes along the joining direction and the larger of the two
  // across it: at the right, 595 + 200 = 795 wide and max(842, 1000) = 1000 high. Pages line up at
  // the left or bottom edge. Joining at the left or bottom moves the base page by the joined
  // page's width or height.
  const std::vector<Case> cases = {
      {"left", 200, 300, 795, 842, {200, 0, 795, 842}, {0, 0, 200, 300}},
      {"right", 200, 300, 795, 842, {0, 0, 595, 842}, {595, 0, 795, 300}},
      {"right", 200, 1000, 795, 1000, {0, 0, 595, 842}, {595, 0, 795, 1000}},
      {"top", 595, 100, 595, 942, {0, 0, 595, 842}, {0, 842, 595, 942}},
      {"bottom", 700, 100, 700, 942, {0, 100, 595, 942}, {0, 0, 700, 100}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.side) + " " + std::to_string(c.jh));
    // The joined file is rewritten for each case because its size is part of the case.
    write_lettered(dir.file("j.pdf"), "J", 1, c.jw, c.jh);
    auto s = listed({"a.pdf", "j.pdf"});
    const std::string side = c.side;
    s.left_side = side == "left";
    s.right_side = side == "right";
    s.top_side = side == "top";
    s.bottom_side = side == "bottom";
    ASSERT_TRUE(run(Operation::SideJoin, s));
    const std::string out = dir.file("a_Join_" + side + ".pdf");
    EXPECT_EQ(result.output, common::Path(out));
    const auto doc = inspectPdf(out);
    ASSERT_EQ(doc.pageCount(), 2);
    for (int p = 0; p < 2; ++p) {
      expect_box(doc.pages[p].media, 0, 0, c.pw, c.ph);
      for (const auto& x : placed(doc, p)) {
        if (x.label == "J1") expect_box(x.box, c.joined.left, c.joined.bottom, c.joined.right, c.joined.top);
        else expect_box(x.box, c.page.left, c.page.bottom, c.page.right, c.page.top);
      }
    }
  }
}

TEST_F(CombineWriter, SideJoinWantsAOnePageLastFile) {
  write_lettered(dir.file("a.pdf"), "A", 3);
  write_lettered(dir.file("j.pdf"), "J", 2);
  auto s = listed({"a.pdf", "j.pdf"});
  s.right_side = true;
  EXPECT_FALSE(run(Operation::SideJoin, s));
  EXPECT_EQ(ui.messages, Labels{"Last PDF should have only one page."});
  EXPECT_FALSE(fileExists(dir.file("a_Join_right.pdf")));

  // Base files may have any number of pages; a turned base page is placed as shown.
  write_lettered(dir.file("j.pdf"), "J", 1, 100, 100);
  write_lettered(dir.file("r.pdf"), "R", 1, 400, 300, 270);
  ui.clearRecords();
  // No side is chosen here, and the output name shows that the bottom is used in that case.
  ASSERT_TRUE(run(Operation::SideJoin, listed({"r.pdf", "j.pdf"})));
  EXPECT_EQ(result.output, common::Path(dir.file("r_Join_bottom.pdf")));
  const auto doc = inspectPdf(dir.file("r_Join_bottom.pdf"));
  // Turned by 270 degrees, the base page is seen as 300 by 400; the 100 high joined page below it
  // makes 500.
  expect_box(doc.pages[0].media, 0, 0, 300, 500);
  const auto forms = placed(doc, 0);
  ASSERT_EQ(forms.size(), 2u);
  // In this output the base page is the second form, lifted by the height of the joined page.
  expect_box(forms[1].box, 0, 100, 300, 500);
  EXPECT_NEAR(std::abs(forms[1].matrix.c), 1, 0.001);
}

TEST_F(CombineWriter, AttachesPageByPage) {
  write_lettered(dir.file("a.pdf"), "A", 3, 595, 842);
  write_lettered(dir.file("b.pdf"), "B", 5, 842, 595);
  write_lettered(dir.file("c.pdf"), "C", 2, 595, 842);
  auto s = listed({"a.pdf", "b.pdf", "c.pdf"});
  s.join_hor = true;
  ASSERT_TRUE(run(Operation::Attach, s));
  const std::string hor = dir.file("a_Join_Hor.pdf");
  // The longest file sets the number of pages. A file that has run out leaves its cell empty,
  // unlike Interleave, which repeats pages.
  EXPECT_EQ(labels(hor), (Labels{"A1+B1+C1", "A2+B2+C2", "A3+B3", "B4", "B5"}));
  auto doc = inspectPdf(hor);
  // Widths add up to 595 + 842 + 595 = 2032 and the tallest page gives 842. Pages with empty cells
  // keep this full size.
  for (const auto& page : doc.pages) expect_box(page.media, 0, 0, 2032, 842);
  auto cells = placed(doc, 3);
  ASSERT_EQ(cells.size(), 1u);
  // B4 stands alone on its page but stays in the second column, which starts at 595, the width of
  // the first.
  expect_box(cells[0].box, 595, 0, 1437, 595);

  s.join_hor = false;
  ASSERT_TRUE(run(Operation::Attach, listed({"a.pdf", "b.pdf"})));
  doc = inspectPdf(dir.file("a_Join_Ver.pdf"));
  ASSERT_EQ(doc.pageCount(), 5);
  // Stacked, the widest page gives 842 and the heights add up to 842 + 595 = 1437.
  expect_box(doc.pages[0].media, 0, 0, 842, 1437);
  cells = placed(doc, 0);
  ASSERT_EQ(cells.size(), 2u);
  expect_box(cells[0].box, 0, 0, 595, 842);
  // Stacking goes upwards: the first file lies at the bottom and the second starts at its top
  // edge, 842.
  expect_box(cells[1].box, 0, 842, 842, 1437);
}

TEST_F(CombineWriter, AttachFitsOtherSizesIntoTheFirstPageCell) {
  // Page 2 is half the size and page 3 is shown turned: both keep their proportions.
  auto a = combinetest::lettered("A", 1, 400, 400);
  // Three pages are built just to take the second, which already carries the text "A2".
  auto extra = combinetest::lettered("A", 3, 200, 100);
  a.push_back(extra[1]);
  a.push_back(makePage(200, 400, 90));
  a.back().text = "A3";
  writePdf(dir.file("a.pdf"), a);
  write_lettered(dir.file("b.pdf"), "B", 3, 100, 400);
  auto s = listed({"a.pdf", "b.pdf"});
  s.join_hor = true;
  ASSERT_TRUE(run(Operation::Attach, s));
  const auto doc = inspectPdf(dir.file("a_Join_Hor.pdf"));
  // The 200 by 100 page is doubled to 400 by 200 to fill the width of the 400 by 400 cell, then
  // centred, leaving 100 above and below.
  expect_box(placed(doc, 1)[0].box, 0, 100, 400, 300);
  const auto turned = placed(doc, 2)[0];
  // Seen as 400 by 200 after its turn, this page already fits the width, so it ends in the same
  // box without scaling.
  expect_box(turned.box, 0, 100, 400, 300);
  EXPECT_NEAR(std::abs(turned.matrix.b), 1, 0.001);
  // The second column begins where the first file's cell ends and is as wide as b's own first
  // page.
  expect_box(placed(doc, 2)[1].box, 400, 0, 500, 400);
}

TEST_F(CombineWriter, RefusesListsNothingCanBeWrittenFrom) {
  write_lettered(dir.file("a.pdf"), "A", 2);
  // This file has the name that Combine would give the output for a.pdf, and the last case lists
  // it as a source too.
  write_lettered(dir.file("a_Combined.pdf"), "X", 1);
  struct Case {
    Operation op;
    std::vector<std::string> files;
    std::string message;
  };
  const std::vector<Case> cases = {
      {Operation::Combine, {}, "The list of files to combine is empty."},
      {Operation::Attach, {}, "The list of files to combine is empty."},
      {Operation::EachWithLast, {"a.pdf"}, "Atlease two files should be selected."},
      {Operation::Merge, {"a.pdf"}, "Atleast two files should be selected."},
      {Operation::SideJoin, {"a.pdf"}, "Atleast two files should be selected."},
      {Operation::Insert, {"a.pdf"}, "Two files should be selected."},
      {Operation::Replace, {"a.pdf"}, "Two files should be selected."},
      {Operation::Combine,
       {"a.pdf", "a_Combined.pdf"},
       "The output a_Combined.pdf would replace the listed file a_Combined.pdf. Rename or move that file first."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    ui.clearRecords();
    auto s = listed(c.files);
    // A valid page is typed so that Replace is refused for its list of files and not for its
    // position.
    s.replace_page = "1";
    EXPECT_FALSE(run(c.op, s));
    EXPECT_TRUE(result.refused);
    EXPECT_EQ(ui.messages, Labels{c.message});
  }
  // The listed file still holds its own page, so the clash was noticed before anything was written
  // over it.
  EXPECT_EQ(labels(dir.file("a_Combined.pdf")), Labels{"X1"});
  EXPECT_FALSE(fileExists(dir.file("a_Merged.pdf")));
}

TEST_F(CombineWriter, ABadFileIsNamedAndNothingHalfWritten) {
  write_lettered(dir.file("a.pdf"), "A", 2);
  write_lettered(dir.file("l.pdf"), "L", 1);
  makeEncrypted(dir.file("locked.pdf"));
  makeNotPdf(dir.file("note.pdf"));
  // An older output under the same name shows whether a failed run disturbs it.
  write_lettered(dir.file("a_Combined.pdf"), "OLD", 1);

  // One output: the run stops at the file and the old output stays as it was.
  EXPECT_FALSE(run(Operation::Combine, listed({"a.pdf", "locked.pdf", "l.pdf"})));
  // The list itself was acceptable and the failure came from opening a file, so this does not
  // count as a refusal.
  EXPECT_FALSE(result.refused);
  EXPECT_EQ(ui.messages, Labels{"Unable to open locked.pdf : the PDF is password protected."});
  EXPECT_EQ(labels(dir.file("a_Combined.pdf")), Labels{"OLD1"});

  // One output per file: the bad base file is skipped, the others are written.
  ui.clearRecords();
  // The run succeeds because one of the three base files produced an output; the two that failed
  // are only reported, in list order.
  ASSERT_TRUE(run(Operation::EachWithLast, listed({"note.pdf", "a.pdf", "missing.pdf", "l.pdf"})));
  EXPECT_EQ(ui.messages, (Labels{"Unable to open note.pdf : the file is not a PDF or is damaged.",
                                 "Unable to open missing.pdf : the file cannot be found or read."}));
  EXPECT_EQ(result.written, 1);
  // This time the old output is replaced, since a.pdf itself was processed.
  EXPECT_EQ(labels(dir.file("a_Combined.pdf")), (Labels{"A1", "A2", "L1"}));
  EXPECT_FALSE(fileExists(dir.file("note_Combined.pdf")));

  // A bad last file is refused before any output.
  ui.clearRecords();
  auto s = listed({"a.pdf", "locked.pdf"});
  s.back_ground = true;
  EXPECT_FALSE(run(Operation::Merge, s));
  EXPECT_EQ(ui.messages, Labels{"Unable to open locked.pdf : the PDF is password protected."});
  EXPECT_FALSE(fileExists(dir.file("a_Merged.pdf")));

  // The engine serves the next writer cleanly.
  ui.clearRecords();
  // Listing one file twice gives equal page counts, so no question comes up and each page appears
  // twice in a row.
  ASSERT_TRUE(run(Operation::Interleave, listed({"a.pdf", "a.pdf"})));
  EXPECT_EQ(labels(dir.file("a_Combined.pdf")), (Labels{"A1", "A1", "A2", "A2"}));
}

}  // namespace
