// The page window: its operations and fields, per-file messages, and its script step.
#include "tools/page/gui/page_window.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QKeyEvent>

#include "support/fixtures.h"
#include "support/pdf_inspector.h"
#include "tools/pagetools/window_test_helpers.h"
#include "tools/pagetools/writer_test_helpers.h"

using namespace testsupport;

namespace {

// Drives the page window through its widgets and through replayed script steps, then compares the
// messages shown, the shared file list and the PDFs on disk. The inherited fixture supplies
// open(), the window w, the prompter ui and the temporary folder dir. Input files go into
// common::input_files before a run, and outputs take their place there so that a following step
// can work on them. In the replay tests the script file, its mode and the inputs must be set
// before open(), because opening the window starts the step. The window then closes by itself, so
// w may be null afterwards.
class PageWindow : public pagetest::WindowTest<page, page_instance> {};

TEST_F(PageWindow, OpensOnSelectPages) {
  open();
  EXPECT_EQ(w->windowTitle(), "Document Pages");
  EXPECT_EQ(w->ex_index, 0);
  EXPECT_TRUE(w->even_odd->isSelected(0));
  EXPECT_TRUE(w->ex_pages->isVisible());
  EXPECT_EQ(w->ex_pages->text(), "");
  EXPECT_EQ(w->Label13->text(), "e.g. 1,5-7,10");
  EXPECT_TRUE(w->back->isVisible());
  EXPECT_FALSE(w->back->isChecked());
  EXPECT_FALSE(w->last_page->isVisible());
  EXPECT_FALSE(w->inter_pages->isVisible());
  EXPECT_FALSE(w->progress->isVisible());
  EXPECT_FALSE(w->script_button->isVisible());
  // The Sections field holds its value even while it is hidden.
  EXPECT_EQ(w->inter_pages->text(), "2");
  EXPECT_EQ(w->action_button->text(), "Extract PDF");
}

TEST_F(PageWindow, EachOperationShowsItsFields) {
  open();
  struct Case {
    int op;
    bool field, back, back_ticked, sections, last_page;
    const char* inter;
  };
  // The rows run on one window in this order, so a state left by one operation can carry into the
  // next. Sections reads "2" up to operation 4 and "1" from operation 7 on; a row that is moved
  // may need another expected value.
  const std::vector<Case> cases = {
      {8, false, true, true, false, false, "2"},  {4, false, false, true, true, true, "2"},
      {7, false, false, true, true, false, "1"},  {5, true, true, false, false, false, "1"},
      {6, true, false, false, false, false, "1"}, {2, false, false, false, false, false, "1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.op);
    // Text is put in first so that the check for an empty field proves that changing the operation
    // clears it, even where the field is hidden.
    w->ex_pages->setText("3");
    w->even_odd->member(c.op)->click();
    EXPECT_EQ(w->ex_index, c.op);
    EXPECT_EQ(w->ex_pages->isVisible(), c.field);
    EXPECT_EQ(w->ex_pages->text(), "");
    EXPECT_EQ(w->back->isVisible(), c.back);
    EXPECT_EQ(w->back->isChecked(), c.back_ticked);
    EXPECT_EQ(w->inter_pages->isVisible(), c.sections);
    EXPECT_EQ(w->sec_label->isVisible(), c.sections);
    EXPECT_EQ(w->last_page->isVisible(), c.last_page);
    EXPECT_FALSE(w->last_page->isChecked());
    EXPECT_EQ(w->inter_pages->text(), c.inter);
  }
  w->even_odd->select(6);
  EXPECT_TRUE(w->Label13->text().startsWith("30 (Split into 30 page files)"));
}

TEST_F(PageWindow, LastPageAndIncludeBackInterlock) {
  open();
  w->even_odd->select(4);
  // Last Page pairs pages with the last one and needs no section count, so the Sections field is
  // locked while it is ticked.
  w->last_page->setChecked(true);
  EXPECT_FALSE(w->inter_pages->isEnabled());
  w->last_page->setChecked(false);
  EXPECT_TRUE(w->inter_pages->isEnabled());
  w->last_page->setChecked(true);
  // Include Back is hidden for this operation, but ticking it still unticks Last Page: the two
  // exclude each other whatever is on show.
  w->back->setChecked(true);
  EXPECT_FALSE(w->last_page->isChecked());
  w->last_page->setChecked(true);
  w->even_odd->select(7);  // calendar order clears "Last Page" and enables the Sections field
  EXPECT_FALSE(w->last_page->isChecked());
  EXPECT_TRUE(w->inter_pages->isEnabled());
}

// Types `keys` into the field one key at a time, as press and release.
void type(QLineEdit* field, const QString& keys) {
  for (QChar ch : keys) {
    // Qt's key codes for Latin letters and digits equal the upper-case character code. The event's
    // text keeps the character as typed, so "dd" is not turned into capitals.
    const int key = ch.toUpper().unicode();
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(ch));
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(ch));
    // sendEvent delivers at once and does not take ownership, which is why events on the stack
    // will do; postEvent would need them on the heap.
    QApplication::sendEvent(field, &press);
    QApplication::sendEvent(field, &release);
  }
}

TEST_F(PageWindow, PageFieldShortcutIsPortraitLandscapeOnly) {
  open();
  type(w->ex_pages, "Odd");
  EXPECT_EQ(w->ex_pages->text(), "Odd");  // no "O,E" shortcut: the word types as it is
  // One L key replaces the whole text by "PL"; the "Odd" typed before it is gone, not added to.
  type(w->ex_pages, "l");
  EXPECT_EQ(w->ex_pages->text(), "PL");
  w->ex_pages->clear();
  type(w->ex_pages, "S2");
  EXPECT_EQ(w->ex_pages->text(), "S2");
}

TEST_F(PageWindow, TellsTheOutcomeOfEveryFileAndGoesOn) {
  open();
  // The missing file stands in the middle so that the third message proves that the run went on
  // after the failure.
  common::input_files = {writeNumberedPdf(dir.file("a.pdf"), 3), dir.file("missing.pdf"),
                         writeNumberedPdf(dir.file("c.pdf"), 2)};
  w->ex_pages->setText("2");
  w->do_action();
  EXPECT_EQ(ui.messages, (std::vector<std::string>{
                             "a.pdf created with selected pages.",
                             "Unable to open missing.pdf : the file cannot be found or read.",
                             "c.pdf created with selected pages.",
                         }));
  // A file that worked is replaced in the list by its output, while the failed one keeps its own
  // path and place.
  EXPECT_EQ(common::input_files[0], common::Path(dir.file("a_Selected.pdf")));
  EXPECT_EQ(common::input_files[1], common::Path(dir.file("missing.pdf")));
  EXPECT_EQ(w->action_button->text(), "Extract PDF");
  EXPECT_EQ(w->pdf_file->text(), "");

  ui.clearRecords();
  common::input_files = {writeNumberedPdf(dir.file("d.pdf"), 2), writeNumberedPdf(dir.file("e.pdf"), 2)};
  // The numbered pages hold no colour, so there is a note for each file, followed by one closing
  // message that counts both.
  w->even_odd->select(8);
  w->do_action();
  EXPECT_EQ(ui.messages, (std::vector<std::string>{"No page of d.pdf is in colour: d_Color.pdf was not written.",
                                                   "No page of e.pdf is in colour: e_Color.pdf was not written.",
                                                   "2 PDFs separated into B&W and Color pages."}));

  ui.clearRecords();
  common::input_files = {dir.file("e.pdf")};
  w->even_odd->select(6);
  // One page per file: the two pages of e.pdf become two parts, and a part of a single page is
  // still named as a range, here 2-2.
  w->ex_pages->setText("1");
  w->do_action();
  EXPECT_EQ(ui.messages,
            std::vector<std::string>{"e.pdf split and saved as separated PDFs in a folder named 'Pages from e'"});
  EXPECT_TRUE(fileExists(dir.file("Pages from e/e_2-2.pdf")));
}

// A file that fails is told once: by the writer, which names the file and the cause, or by the
// operation's own message when the writer had nothing to say (a folder the operator chose to keep).
TEST_F(PageWindow, AFailedFileIsToldInOneMessage) {
  makeTruncated(dir.file("truncated.pdf"));
  writeNumberedPdf(dir.file("kept.pdf"), 4);
  // An existing folder, even an empty one, is enough to bring up the question whether to write
  // over it.
  std::filesystem::create_directories(dir.file("Pages from kept"));
  const struct {
    int operation;
    const char* file;
    const char* mode;
    std::string message;
  } cases[] = {
      {0, "truncated.pdf", "", "Unable to open truncated.pdf : the file is not a PDF or is damaged."},
      {5, "truncated.pdf", "", "Unable to open truncated.pdf : the file is not a PDF or is damaged."},
      {6, "truncated.pdf", "", "Unable to open truncated.pdf : the file is not a PDF or is damaged."},
      {7, "truncated.pdf", "", "Unable to open truncated.pdf : the file is not a PDF or is damaged."},
      {6, "kept.pdf", "", "Unable to split pages in kept.pdf"},
      // In a script run the one message is the file's reason, named when the run ends.
      {0, "truncated.pdf", "r", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.operation) + " " + c.file + " " + c.mode);
    open();
    w->even_odd->select(c.operation);
    // Selecting an operation clears the page field, so the text has to be set after the selection.
    if (c.operation == 6) w->ex_pages->setText("2");
    // The mode is set after open() so that the window does not begin a replay by itself; the run
    // under test is the do_action call below.
    common::script_mode = c.mode;
    common::input_files = {dir.file(c.file)};
    ui.clearRecords();
    ui.answer(false);  // keep the old split folder
    w->do_action();
    if (c.message.empty()) {
      EXPECT_TRUE(ui.messages.empty());
      EXPECT_EQ(pagetest::failures(),
                std::vector<std::string>{
                    "truncated.pdf at page: Unable to open truncated.pdf : the file is not a PDF or is damaged."});
    } else {
      EXPECT_EQ(ui.messages, std::vector<std::string>{c.message});
    }
    // The mode is global and must be empty before the next case opens its window. The old window
    // may already be gone, hence the test of w, and pending deletes are carried out so that the
    // next case does not meet it.
    common::script_mode.clear();
    if (w) w->close();
    pagetest::flush_deletes();
  }
  EXPECT_FALSE(fileExists(dir.file("truncated_Selected.pdf")));
  // The operator's "no" leaves the old folder exactly as it was, with no part files in it.
  EXPECT_TRUE(std::filesystem::is_empty(dir.file("Pages from kept")));
}

TEST_F(PageWindow, RecordsItsStep) {
  open();
  common::script_mode = "n";
  ASSERT_TRUE(common::script_out.open(dir.file("rec.sts"), false));
  common::input_files = {writeNumberedPdf(dir.file("a.pdf"), 12)};
  w->ex_pages->setText("1,5-7,10");
  w->do_action();
  // The recording is closed before it is read back, so that buffered text is on disk.
  common::script_out.close();
  // Items are written as name~value and end with a bar, which lets the page list keep its own
  // commas. The first of the even_odd flags is set for operation 0, and the hidden Last Page and
  // Sections fields are recorded too.
  EXPECT_EQ(readFile(dir.file("rec.sts")),
            "page\neven_odd~1,0,0,0,0,0,0,0,0|ex_pages~1,5-7,10|back~0|last_page~0|inter_pages~2|\n");
  EXPECT_EQ(common::input_files, std::vector<common::Path>{dir.file("a_Selected.pdf")});
  EXPECT_EQ(ui.messages, std::vector<std::string>{"a.pdf created with selected pages."});
}

TEST_F(PageWindow, ReplayedStepAppliesItsItemsInLineOrderAndRuns) {
  // The order of the items matters: operation 7 resets Sections to "1", so the value from {k} has
  // to come after it. The placeholder is filled from the two variable lists below, matched by
  // position.
  writeFile(dir.file("step.sts"), "even_odd~0,0,0,0,0,0,0,1,0|inter_pages~{k}|back~1|\n");
  ASSERT_TRUE(common::script_in.open(dir.file("step.sts")));
  common::script_var_names = {"k"};
  common::script_var_values = {"2"};
  common::script_mode = "r";
  writePdf(dir.file("a.pdf"), pagetest::sized_pages(4));
  common::input_files = {dir.file("a.pdf")};
  common::open_modules = {"page"};
  open();
  EXPECT_EQ(w->ex_index, 7);
  EXPECT_EQ(w->inter_pages->text(), "2");
  // The step runs from the event loop after open() has returned, so the test waits until the
  // window is closed or deleted.
  EXPECT_TRUE(pagetest::wait_until([&] { return w.isNull() || w->is_closed(); }));
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_EQ(common::input_files, std::vector<common::Path>{dir.file("a_Calendar.pdf")});
  // This order proves that Sections 2 was in force: with 1, four pages would come out as 1, 4, 2,
  // 3.
  EXPECT_EQ(pagetest::source_order(inspectPdf(dir.file("a_Calendar.pdf"))), (std::vector<int>{1, 2, 3, 4}));
}

TEST_F(PageWindow, AReplayedStepGoesPastAFileItCannotWork) {
  writeFile(dir.file("step.sts"), "even_odd~0,0,0,1,0,0,0,0,0|\n");
  ASSERT_TRUE(common::script_in.open(dir.file("step.sts")));
  common::script_mode = "r";
  writeStructuredPdf(dir.file("a.pdf"));
  makeEncrypted(dir.file("locked.pdf"));
  writePdf(dir.file("c.pdf"), pagetest::sized_pages(3));
  common::input_files = {dir.file("a.pdf"), dir.file("locked.pdf"), dir.file("c.pdf")};
  open();
  EXPECT_TRUE(pagetest::wait_until([&] { return w.isNull() || w->is_closed(); }));
  EXPECT_TRUE(ui.messages.empty());
  // In a replay the failed file leaves the list, so later steps get just the two outputs. In a run
  // by hand it would have kept its place.
  EXPECT_EQ(common::input_files, (std::vector<common::Path>{dir.file("a_Reverse.pdf"), dir.file("c_Reverse.pdf")}));
  EXPECT_EQ(pagetest::source_order(inspectPdf(dir.file("c_Reverse.pdf"))), (std::vector<int>{3, 2, 1}));
  // Fatal, because the checks below read the first entry.
  ASSERT_EQ(common::script_failures.size(), 1u);
  EXPECT_EQ(common::script_failures[0].file, common::Path(dir.file("locked.pdf")));
  EXPECT_EQ(common::script_failures[0].step, "page");
  // The writer's own message, and no second one from the window.
  EXPECT_EQ(common::script_failures[0].reason, "Unable to open locked.pdf : the PDF is password protected.");
}

TEST_F(PageWindow, AStepWritingSeveralFilesCannotHandOnToALaterStep) {
  // The rotate step behind it is what makes this split fail; the same operation run by hand, with
  // nothing after it, succeeds.
  writeFile(dir.file("step.sts"), "even_odd~0,0,0,0,0,0,1,0,0|ex_pages~1|\nrotate\nrot~0\n");
  ASSERT_TRUE(common::script_in.open(dir.file("step.sts")));
  common::script_mode = "r";
  common::input_files = {writeNumberedPdf(dir.file("a.pdf"), 2)};
  open();
  EXPECT_TRUE(pagetest::wait_until([&] { return w.isNull() || w->is_closed(); }));
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_EQ(pagetest::failures(), std::vector<std::string>{"a.pdf at page: \"Split into N Files\" writes several "
                                                           "files, so no later step can work on its output."});
  // With the list empty, the rotate step has nothing to work on. The missing folder shows that the
  // refusal came before a part was written.
  EXPECT_TRUE(common::input_files.empty());
  EXPECT_FALSE(fileExists(dir.file("Pages from a")));
}

}  // namespace
