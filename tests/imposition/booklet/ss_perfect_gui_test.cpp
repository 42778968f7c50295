// The reading-order window: its choices, the step it loads and its script run.
#include "imposition/booklet/gui/ss_perfect_window.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

#include "support/fixtures.h"
#include "support/pdf_inspector.h"
#include "tools/pagetools/window_test_helpers.h"

using namespace testsupport;

namespace {

// Drives the window through its widgets, as a script step that converts and closes by itself, and
// through do_action() with a file that fails. A script step is picked up by open(), so the step
// file, its variables and the input list are set in common before that call. Results are read from
// common::input_files and common::script_failures as well as from the written PDF.
class SsPerfectWindow : public pagetest::WindowTest<ss_perfect, ss_perfect_instance> {};

TEST_F(SsPerfectWindow, ChoicesShowTheirControls) {
  open();
  EXPECT_TRUE(w->ss_or_perfect->isSelected(0));
  EXPECT_TRUE(w->hor_ver->isSelected(0));
  EXPECT_TRUE(w->ex_pages->isHidden());
  EXPECT_TRUE(w->last_rotate->isHidden());
  EXPECT_EQ(w->action_button->text(), "Saddle Stitch to Perfect");
  w->ss_or_perfect->select(1);
  EXPECT_FALSE(w->ex_pages->isHidden());
  EXPECT_EQ(w->Label13->text(), "e.g. 8x16,1x8+4,1x8");
  EXPECT_EQ(w->action_button->text(), "Section Sewed Perfect to Perfect");
  // This text is typed to be lost: going to choice 0 and back must empty the field.
  w->ex_pages->setText("2x8");
  w->ss_or_perfect->select(0);
  w->ss_or_perfect->select(1);
  EXPECT_EQ(w->ex_pages->text(), "");
  w->hor_ver->select(1);
  // The cleared tick must not survive the round trip through hor_ver 0, which hides the box;
  // returning to 1 ticks it again.
  w->last_rotate->setChecked(false);
  w->hor_ver->select(0);
  EXPECT_TRUE(w->last_rotate->isHidden());
  w->hor_ver->select(1);
  EXPECT_TRUE(w->last_rotate->isChecked());
}

TEST_F(SsPerfectWindow, AScriptStepConvertsItsBatch) {
  // Two stacked sections of 4 pages, sheet sides 1,4; 3,2; 5,8; 7,6 (lower, upper).
  std::vector<FixturePage> sides;
  for (auto [lo, up] : std::vector<std::pair<int, int>>{{1, 4}, {3, 2}, {5, 8}, {7, 6}}) {
    // Each side is two 300 pt halves stacked. Both numbers sit 36 pt up their own half, the lower
    // at y 36 and the upper at 336.
    FixturePage p = makePage(200, 600);
    p.text = std::to_string(up);
    p.textY = 336;
    p.rawContent = "BT /F1 12 Tf 36 36 Td (" + std::to_string(lo) + ") Tj ET";
    sides.push_back(p);
  }
  writePdf(dir.file("s.pdf"), sides);
  writeFile(dir.file("step.sts"), "ss_or_perfect~0,1|ex_pages~{sections}|hor_ver~0,1|last_rotate~0\n");
  ASSERT_TRUE(common::script_in.open(dir.file("step.sts")));
  // Names and values pair up by position, so {sections} in the step becomes 2x4: two sections of 4
  // pages, 8 in all.
  common::script_var_names = {"sections"};
  common::script_var_values = {"2x4"};
  common::script_mode = "r";
  common::input_files = {dir.file("s.pdf")};
  open();
  EXPECT_EQ(w->ex_pages->text(), "2x4");
  EXPECT_FALSE(w->last_rotate->isChecked());
  // The window closes itself after a script run and w may already be null, so both ends count.
  ASSERT_TRUE(pagetest::wait_until([&] { return !w || w->is_closed(); }));
  EXPECT_EQ(common::input_files, common::PathList{dir.file("s_perfect.pdf")});
  InspectedPdf doc = inspectPdf(dir.file("s_perfect.pdf"));
  ASSERT_EQ(doc.pageCount(), 8);
  for (int k = 0; k < 8; ++k) {
    std::string shown;
    // Text outside the 300 pt high page is skipped, as the other half's number may still be in the
    // content. Two visible numbers would join up and fail the comparison.
    for (const auto& t : doc.pages[k].texts)
      if (t.matrix.f > 0 && t.matrix.f < 300) shown += t.text;
    EXPECT_EQ(shown, std::to_string(k + 1));
  }
  EXPECT_TRUE(ui.all.empty());
  EXPECT_TRUE(common::script_failures.empty());
}

TEST_F(SsPerfectWindow, AFileThatCannotBeConvertedLeavesTheRun) {
  open();
  // Script mode starts after open(), so no step is loaded and do_action() is called by hand. The
  // failure must then be recorded without a message, and only the good file's output passed on.
  common::script_mode = "r";
  makeNotPdf(dir.file("bad.pdf"));
  common::input_files = {dir.file("bad.pdf"), writeNumberedPdf(dir.file("good.pdf"), 2)};
  w->do_action();
  EXPECT_TRUE(ui.messages.empty());
  ASSERT_EQ(common::script_failures.size(), 1u);
  EXPECT_EQ(common::script_failures[0].file, common::Path(dir.file("bad.pdf")));
  EXPECT_EQ(common::script_failures[0].step, "ss_perfect");
  EXPECT_EQ(common::input_files, common::PathList{dir.file("good_perfect.pdf")});
}

}  // namespace
