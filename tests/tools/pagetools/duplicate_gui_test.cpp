// The duplicate window: the page-list rule, its script step and its run.
#include "tools/pagetools/gui/duplicate_window.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>

#include "controls/page_list.h"
#include "support/fixtures.h"
#include "support/gui/scripted_prompter.h"
#include "support/pdf_inspector.h"
#include "support/temp_dir.h"
#include "window_test_helpers.h"

using namespace testsupport;

namespace {

// Works the duplicate window through its controls and the script state in common, then checks the
// controls, the messages and the PDFs written. A replayed step has to be in place before open(),
// because the window reads script_in and the script variables while it opens. A recording is set
// up after open() and is written by do_action(), which takes its files from common::input_files.
class DuplicateWindow : public pagetest::WindowTest<duplicate, duplicate_instance> {};

TEST_F(DuplicateWindow, DeleteOthersFollowsThePageList) {
  open();
  EXPECT_EQ(w->times->text(), "2");
  EXPECT_FALSE(w->delete_others->isEnabled());
  w->pg_no->setText("2");
  EXPECT_TRUE(w->delete_others->isEnabled());
  w->delete_others->setChecked(true);
  // Editing the list keeps the box enabled but takes the tick off, so a tick set for one list does
  // not carry over to another.
  w->pg_no->setText("2-");
  EXPECT_TRUE(w->delete_others->isEnabled());
  EXPECT_FALSE(w->delete_others->isChecked());
  w->pg_no->setText("");
  EXPECT_FALSE(w->delete_others->isEnabled());
}

TEST_F(DuplicateWindow, LoadOrderDecidesDeleteOthers) {
  struct Case {
    const char* line;
    bool enabled, checked;
    const char* times;
  };
  // Items apply in line order. In the second row the tick is set first and then cleared when pg_no
  // changes; in the first it comes after the list and stays. Names and variables match in any
  // case, and the unknown {none} becomes empty text.
  const std::vector<Case> cases = {
      {"pg_no~2-3|delete_others~1|times~{n}|page_wise~1", true, true, "4"},
      {"delete_others~1|pg_no~2-3", true, false, "2"},
      {"DELETE_OTHERS~true|Times~{none}", false, false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    writeFile(dir.file("step.sts"), std::string(c.line) + "\n");
    ASSERT_TRUE(common::script_in.open(dir.file("step.sts")));
    common::script_var_names = {"N"};
    common::script_var_values = {"4"};
    common::script_mode = "r";
    open();
    EXPECT_EQ(w->delete_others->isEnabled(), c.enabled);
    EXPECT_EQ(w->delete_others->isChecked(), c.checked);
    EXPECT_EQ(w->times->text(), c.times);
    w->close();
    pagetest::flush_deletes();
    // The step file is closed before the next row rewrites it under the same name.
    common::script_in.close();
  }
}

TEST_F(DuplicateWindow, RecordsAFreshWindow) {
  open();
  common::script_mode = "n";
  ASSERT_TRUE(common::script_out.open(dir.file("rec.sts"), false));
  common::input_files = {writeNumberedPdf(dir.file("a.pdf"), 2)};
  w->do_action();
  common::script_out.close();
  EXPECT_EQ(readFile(dir.file("rec.sts")), "duplicate\npg_no~|delete_others~0|times~2|page_wise~0\n");
  EXPECT_EQ(ui.messages, std::vector<std::string>{"a_duplicated.pdf file created with page duplicated 2 times."});
  // The count is the total, not the extra copies: 2 pages x 2 = 4.
  EXPECT_EQ(pageCount(dir.file("a_duplicated.pdf")), 4);
}

TEST_F(DuplicateWindow, RefusesABadCountBeforeAnyFile) {
  open();
  w->times->setText("0");
  common::input_files = {writeNumberedPdf(dir.file("a.pdf"), 2), writeNumberedPdf(dir.file("b.pdf"), 2)};
  w->do_action();
  // Two files give one message, since the count is checked once before the file loop.
  EXPECT_EQ(ui.messages, std::vector<std::string>{"Number of times must be 1 or more."});
  EXPECT_FALSE(fileExists(dir.file("a_duplicated.pdf")));
  w->times->setText("3");
  w->page_wise->setChecked(true);
  ui.clearRecords();
  w->do_action();
  EXPECT_EQ(ui.messages, std::vector<std::string>{"Pages duplicated from 2 files."});
  EXPECT_EQ(pageCount(dir.file("b_duplicated.pdf")), 6);
  EXPECT_EQ(w->action_button->text(), "Duplicate Pages");
}

}  // namespace
