// The script window's own handlers: the list and loading, creation and deletion, export and
// import, the step editor, the files to process and the start of a recording.
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTimer>

#include "script_window_fixture.h"

namespace fs = std::filesystem;
using testsupport::fileExists;
using testsupport::namesIn;
using testsupport::readFile;
using testsupport::writeFile;

namespace {
// Returns the texts in list order, placeholder row included, so expected lists below begin with
// "Select a Script" and a script's row is its place in script_array plus one.
common::StringList rows_of(const QComboBox* c) {
  common::StringList out;
  for (int i = 0; i < c->count(); ++i) out.push_back(c->itemText(i).toStdString());
  return out;
}
}  // namespace

TEST_F(ScriptWindowTest, OpensWithTheListAndEverythingElseAtRest) {
  EXPECT_EQ(rows_of(w->scripts), common::StringList{"Select a Script"});
  EXPECT_EQ(w->scripts->currentIndex(), 0);
  EXPECT_TRUE(w->script_array.empty());
  // Row 0 is no script, so these start disabled: loading a script enables record_button, typing a
  // name enables add_button and import_button, and an edit enables modify_script.
  for (QWidget* b : std::initializer_list<QWidget*>{w->record_button, w->write_script, w->execute_button, w->add_button,
                                                    w->import_button, w->modify_script})
    EXPECT_FALSE(b->isEnabled());
  // isHidden() is used because it reports a widget's own hidden state; isVisible() would also be
  // false merely because a parent was not shown.
  for (QWidget* h : std::initializer_list<QWidget*>{w->var_list, w->no_files, w->c_script, w->PushButton10, w->params,
                                                    w->description, w->modify_script, w->mod_params})
    EXPECT_TRUE(h->isHidden());
  EXPECT_FALSE(w->check_input->isActive());
  // The path follows XDG_DESKTOP_DIR, which SetUp sets before the first window opens. Opening
  // works out the hot folder's name but must not create the folder on disk.
  EXPECT_EQ(w->hot.input, fs::path(tmp.path()) / "Desktop" / "hot folders" / "hot1_in");
  EXPECT_FALSE(fs::exists(tmp.path() + "/Desktop/hot folders"));
  EXPECT_EQ(common::open_modules, common::StringList{});
}

TEST_F(ScriptWindowTest, ListingAndLoading) {
  writeFile(dataFile("scripts/notes.txt"), "x");
  // What a write of a.sts killed half-way left behind is not listed; other hidden files are.
  writeFile(dataFile("scripts/.a.sts.plivane-Xy12Z9"), "rotate\n");
  writeFile(dataFile("scripts/.b.sts"), "");
  // save and recall take no parameter line, while wait and rotate take the line after them, so
  // these eight lines give four steps. Either spelling of the description key is read, wherever it
  // stands, and the later one wins: "first|second" is shown as two lines.
  addScript("a",
            "description~x\nsave\nwait\nCheck {sheet}|twice\nrecall\nDescription~first|second\n"
            "rotate\na~{x}|b~{y}\n");
  EXPECT_EQ(rows_of(w->scripts), (common::StringList{"Select a Script", ".b", "a", "notes"}));
  EXPECT_EQ(w->seq_name, (common::StringList{"save", "wait", "recall", "rotate"}));
  EXPECT_EQ(w->seq_params, (common::StringList{"", "Check {sheet}|twice", "", "a~{x}|b~{y}"}));
  EXPECT_EQ(w->sequence->count(), 4);
  EXPECT_EQ(w->description->toPlainText().toStdString(), "first\nsecond");
  ASSERT_EQ(w->var_list->rowCount(), 3);
  EXPECT_EQ(w->var_list->item(1, 0)->text(), "x");
  EXPECT_TRUE(w->record_button->isEnabled());
  // The first step here is save and no files are listed, so there is nothing to run on yet; the
  // script "w" below shows the case that needs no files.
  EXPECT_FALSE(w->execute_button->isEnabled());
  EXPECT_FALSE(w->mod_params->isEnabled());

  prompter.clearRecords();
  // The list drops extensions, so notes.txt appears as "notes", but loading looks for a .sts file
  // of that name. The failed load must also empty the step list, or the steps of "a" would stay
  // under another name.
  choose_script("notes");
  EXPECT_EQ(prompter.messages, std::vector<std::string>{"This script does not exist."});
  EXPECT_EQ(w->sequence->count(), 0);

  // The blank lines are the empty parameters of wait and rotate. Without the first one, "rotate"
  // would be read as the parameter of wait.
  addScript("w", "wait\n\nrotate\n\n");
  EXPECT_TRUE(w->execute_button->isEnabled());  // a first wait step runs without files
  EXPECT_EQ(w->description->toPlainText().toStdString(), "No description available");
}

TEST_F(ScriptWindowTest, AddingAndDeleting) {
  addScript("Report", "");
  // The name differs from the listed "Report" only in case, so this checks that the duplicate test
  // ignores case; the message repeats the name as typed.
  w->new_script->setText("report");
  EXPECT_EQ(w->scripts->currentIndex(), 0);  // typing unloads the script
  EXPECT_TRUE(w->add_button->isEnabled());
  EXPECT_TRUE(w->import_button->isEnabled());
  prompter.clearRecords();
  w->add_button->click();
  EXPECT_EQ(prompter.messages, std::vector<std::string>{"report script already exists."});

  // Names that would leave the scripts folder or point into a subfolder are refused before a file
  // is made. "../escape" would otherwise land beside the scripts folder, which is where the check
  // after the loop looks.
  for (const char* bad : {"../escape", "a/b", ".."}) {
    prompter.clearRecords();
    w->new_script->setText(bad);
    w->add_button->click();
    EXPECT_EQ(prompter.messages, std::vector<std::string>{"Unable to create script file."}) << bad;
  }
  EXPECT_FALSE(fileExists(data() + "/escape.sts"));

  w->new_script->setText("new one");
  w->add_button->click();
  EXPECT_EQ(rows_of(w->scripts).back(), "new one");
  EXPECT_EQ(w->scripts->currentText(), "new one");
  // Adding makes an empty file at once, selects it and stores its path in common::script_file,
  // which is shared state outside the window.
  EXPECT_EQ(testsupport::fileSize(dataFile("scripts/new one.sts")), 0);
  EXPECT_EQ(common::script_file, fs::path(dataFile("scripts/new one.sts")));

  w->delete_button->click();
  EXPECT_FALSE(fileExists(dataFile("scripts/new one.sts")));
  EXPECT_EQ(w->scripts->currentIndex(), 0);
  // The deletion above went back to row 0, so a second click has no script to act on and must give
  // a message instead.
  prompter.clearRecords();
  w->delete_button->click();
  EXPECT_EQ(prompter.messages, std::vector<std::string>{"Please select a script to delete."});

  prompter.clearRecords();
  // Answers are queued before the click because the question is asked and answered inside it.
  prompter.answer(false);
  w->PushButton9->click();
  EXPECT_EQ(prompter.questions, std::vector<std::string>{"Delete all available scritps ?"});
  EXPECT_TRUE(fileExists(dataFile("scripts/Report.sts")));
  prompter.answer(true);
  w->PushButton9->click();
  EXPECT_EQ(prompter.lastMessage(), "All scripts deleted.");
  // is_empty() throws on a missing path, so this also shows that the scripts folder itself
  // survives the deletion.
  EXPECT_TRUE(fs::is_empty(dataFile("scripts")));
  EXPECT_EQ(rows_of(w->scripts), common::StringList{"Select a Script"});

  // Files, links and empty folders go; a folder with contents stays with everything in it, and
  // a link's target is never touched.
  const std::string outside = tmp.subdir("outside");
  writeFile(outside + "/keep.sts", "rotate\nrot~0\n");
  writeFile(dataFile("scripts/a.sts"), "");
  fs::create_directory(dataFile("scripts/kept"));
  writeFile(dataFile("scripts/kept/inner.sts"), "save\n");
  fs::create_directory(dataFile("scripts/empty"));
  // The link leads to a folder that has contents, so it would be kept like "kept" if the link were
  // followed; it has to be removed as a link.
  fs::create_directory_symlink(outside, dataFile("scripts/linked"));
  fs::create_symlink(outside + "/keep.sts", dataFile("scripts/shortcut.sts"));
  prompter.clearRecords();
  prompter.answer(true);
  w->PushButton9->click();
  // Only what remains is named. One entry that cannot go does not stop the rest from being
  // deleted.
  EXPECT_EQ(prompter.lastMessage(), "These scripts could not be deleted: kept.");
  EXPECT_EQ(namesIn(dataFile("scripts")), std::vector<std::string>{"kept"});
  EXPECT_EQ(readFile(dataFile("scripts/kept/inner.sts")), "save\n");
  EXPECT_EQ(readFile(outside + "/keep.sts"), "rotate\nrot~0\n");
}

TEST_F(ScriptWindowTest, ExportWritesTheWindowsCopyAndImportAddsANewScript) {
  addScript("job", "Description~old\nrotate\nr~1\nsave\nwait\nx\nrecall\n");
  // The mixed line breaks both count as one break each, so the export holds "a|b|c" with no stray
  // carriage return.
  w->description->setPlainText("a\nb\r\nc");
  w->sequence->item(3)->setSelected(true);
  w->sequence_CellClick(3);
  // recall moves from row 3 to row 2. The parameter "x" has to travel with wait, which the
  // exported text shows by keeping the two lines together.
  w->PushButton8->click();  // recall before wait
  const std::string out = tmp.file("exported.txt");
  prompter.answerSaveFile(out);
  prompter.clearRecords();
  w->write_script->click();
  EXPECT_EQ(prompter.dialogs.at(0).suggestedName, "job.sts");
  EXPECT_EQ(prompter.messages, std::vector<std::string>{"Modified script file job.sts created."});
  EXPECT_EQ(readFile(out), "Description~a|b|c\nrotate\nr~1\nsave\nrecall\nwait\nx\n");
  // Export writes the edited steps and description to the chosen file alone; the stored script
  // keeps its old description and order.
  EXPECT_EQ(readFile(dataFile("scripts/job.sts")), "Description~old\nrotate\nr~1\nsave\nwait\nx\nrecall\n");

  w->new_script->setText("copy");
  prompter.answerOpenFile(out);
  prompter.clearRecords();
  w->import_button->click();
  EXPECT_EQ(prompter.messages, std::vector<std::string>{"Script file copy imported."});
  EXPECT_EQ(w->scripts->currentText(), "copy");
  EXPECT_TRUE(w->new_script->text().isEmpty());
  // The steps come from the imported file, so recall stands before wait, as exported.
  EXPECT_EQ(w->seq_name, (common::StringList{"rotate", "save", "recall", "wait"}));

  // A second import under a listed name fails and adds no row.
  const int rows = w->scripts->count();
  w->new_script->setText("copy");
  prompter.answerOpenFile(out);
  prompter.clearRecords();
  w->import_button->click();
  // This message names the chosen file, while the success message names the new script.
  EXPECT_EQ(prompter.messages, std::vector<std::string>{"Unable to import script file exported.txt"});
  EXPECT_EQ(w->scripts->count(), rows);
}

TEST_F(ScriptWindowTest, ModifyParamsTurnsTheParameterRowsIntoTheStepsLine) {
  addScript("p", "rotate\nrotate_flip~1,0|rot~0\ninfo\nhi\n");
  // Replaces the table's rows and then calls the change handler once, when both cells of each row
  // are filled. That call makes mod_params clickable. The table takes ownership of the new items.
  auto fill = [&](const std::vector<std::pair<std::string, std::string>>& rows) {
    w->params->setRowCount(0);
    for (const auto& [key, value] : rows) {
      const int r = w->params->rowCount();
      w->params->insertRow(r);
      w->params->setItem(r, 0, new QTableWidgetItem(QString::fromStdString(key)));
      w->params->setItem(r, 1, new QTableWidgetItem(QString::fromStdString(value)));
    }
    w->params_CellTextChange();
  };
  // Each row keeps its key; an "Info" row is the message alone.
  w->sequence->setCurrentRow(0);
  // Each row becomes key~value and rows are joined with "|": rotate_flip with 0,1 and rot with 2
  // give "rotate_flip~0,1|rot~2".
  fill({{"rotate_flip", "0,1"}, {"rot", "2"}});
  ASSERT_TRUE(w->mod_params->isEnabled());
  w->mod_params->click();
  EXPECT_EQ(w->seq_params, (common::StringList{"rotate_flip~0,1|rot~2", "hi"}));
  EXPECT_FALSE(w->mod_params->isEnabled());
  // mod_params changes the step in memory only, so modify_script becomes available to write it to
  // the file.
  EXPECT_TRUE(w->modify_script->isEnabled());
  w->sequence->setCurrentRow(1);
  fill({{"info", "hello"}});
  w->mod_params->click();
  EXPECT_EQ(w->seq_params, (common::StringList{"rotate_flip~0,1|rot~2", "hello"}));

  prompter.answer(true);
  w->modify_script->click();
  EXPECT_EQ(readFile(dataFile("scripts/p.sts")), "rotate\nrotate_flip~0,1|rot~2\ninfo\nhello\n");
}

TEST_F(ScriptWindowTest, EditorRemovesMovesAndRewrites) {
  addScript("ed", "rotate\nr~1\nsave\nwait\n\ninfo\nhi\nrecall\n");
  w->sequence->setCurrentRow(2);
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  // Row 2 is wait, and Escape removes that step instead of closing the window. Its empty parameter
  // goes too, since seq_name and seq_params are parallel lists; save and recall keep empty entries
  // to hold their places.
  QApplication::sendEvent(w, &escape);  // "X"
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(w->seq_name, (common::StringList{"rotate", "save", "info", "recall"}));
  EXPECT_EQ(w->seq_params, (common::StringList{"r~1", "", "hi", ""}));
  EXPECT_TRUE(w->modify_script->isEnabled());

  w->sequence_CellClick(1);
  w->PushButton8->click();
  w->PushButton8->click();  // already first: nothing
  EXPECT_EQ(w->seq_name, (common::StringList{"save", "rotate", "info", "recall"}));
  // The current row follows the moved step, so repeated clicks keep moving the same one until it
  // reaches the end of the list.
  EXPECT_EQ(w->sequence->currentRow(), 0);
  w->sequence_CellClick(3);
  w->PushButton7->click();  // already last: nothing
  EXPECT_EQ(w->seq_name.back(), "recall");

  w->description->setPlainText("one\n\ntwo");
  EXPECT_TRUE(w->mod_params->isEnabled());
  // A follow-on script and its file count are saved as a last step: "continue", then the parameter
  // line "next|2". The file is loaded again after the write, so that step shows up in seq_name.
  w->c_script->setText("next");
  w->no_files->setText("2");
  prompter.answer(true);
  w->modify_script->click();
  EXPECT_EQ(prompter.lastQuestion(), "Modify existing script ?");
  EXPECT_EQ(readFile(dataFile("scripts/ed.sts")),
            "description~one||two\nsave\nrotate\nr~1\ninfo\nhi\nrecall\ncontinue\nnext|2\n");
  EXPECT_EQ(w->seq_name.back(), "continue");
  EXPECT_FALSE(w->modify_script->isEnabled());

  // "No" reloads the file and drops the edits.
  w->sequence_CellClick(1);
  w->PushButton7->click();
  prompter.answer(false);
  w->modify_script->click();
  EXPECT_EQ(w->seq_name, (common::StringList{"save", "rotate", "info", "recall", "continue"}));
}

// A description goes through the rewrite as it was stored: each line break is CR LF, and each
// "||" the bars make of them one "|", so a blank line stays.
TEST_F(ScriptWindowTest, TheRewriteKeepsTheDescriptionsLines) {
  struct Case {
    const char* stored;
    const char* shown;
  };
  // In the last case three bars mean three line breaks, so two blank lines stand between a and b.
  // They become six bars on the way out and three again after pairing; collapsing the whole run
  // would lose the blank lines.
  const Case cases[] = {{"one|two", "one\ntwo"}, {"one||two", "one\n\ntwo"}, {"a|||b|c", "a\n\n\nb\nc"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    // c refers to an element of the array, so the pointer difference is its index and the scripts
    // are d0, d1 and d2.
    const std::string name = "d" + std::to_string(&c - cases);
    addScript(name, std::string("description~") + c.stored + "\nsave\n");
    EXPECT_EQ(w->description->toPlainText().toStdString(), c.shown);
    prompter.answer(true);
    // Nothing was edited, and click() does nothing on a disabled button, so the button is enabled
    // by hand to force a rewrite.
    w->modify_script->setEnabled(true);
    w->modify_script->click();
    EXPECT_EQ(readFile(dataFile("scripts/" + name + ".sts")), std::string("description~") + c.stored + "\nsave\n");
    EXPECT_EQ(w->description->toPlainText().toStdString(), c.shown);
  }
}

TEST_F(ScriptWindowTest, FilesToProcessAndTheExecuteCaption) {
  addScript("s", "rotate\n\n");
  prompter.answerOpenFiles({"/x/a.pdf", "/x/b.pdf"});
  w->PushButton4->click();
  EXPECT_EQ(prompter.dialogs.at(0).title, "Select PDF files to combine");
  // Dropped files are added after those already listed, and crow moves to the last one, row 2.
  w->file_list_DropObject({"/x/c.jpg"});
  EXPECT_EQ(w->file_rows(), (common::StringList{"/x/a.pdf", "/x/b.pdf", "/x/c.jpg"}));
  EXPECT_EQ(w->crow, 2);
  EXPECT_EQ(w->execute_button->text(), "Execute Script - 3 Files");
  EXPECT_TRUE(w->execute_button->isEnabled());
  w->PushButton3->click();  // last row: nothing
  w->file_list_CellClick(0);
  // The first file trades places with the second, and crow goes from 0 to 1 with it.
  w->PushButton3->click();
  EXPECT_EQ(w->file_rows(), (common::StringList{"/x/b.pdf", "/x/a.pdf", "/x/c.jpg"}));
  EXPECT_EQ(w->crow, 1);
  w->file_list_CellClick(2);
  w->PushButton1->click();
  // Removing the last row, 2, leaves two files, so crow falls back to the new last row.
  EXPECT_EQ(w->crow, 1);
  EXPECT_EQ(w->file_rows(), (common::StringList{"/x/b.pdf", "/x/a.pdf"}));
  w->no_files->setText("1");
  EXPECT_EQ(w->no_files_label->text(), "file at at time");
  EXPECT_EQ(w->execute_button->text(), "Execute Script - 2 Files, 1 file at a time.");
  w->PushButton5->click();
  // With no files left the caption loses its batch part as well, although no_files still holds
  // "1". The button is disabled because the script starts with rotate, not wait.
  EXPECT_EQ(w->execute_button->text(), "Execute Script");
  EXPECT_FALSE(w->execute_button->isEnabled());
  w->PushButton2->click();  // empty list: nothing
  EXPECT_TRUE(w->file_rows().empty());
}

TEST_F(ScriptWindowTest, RecordingStartsAfreshOrAppends) {
  prompter.clearRecords();
  // The handler is called directly because record_button is disabled while no script is chosen,
  // and a click would be ignored.
  w->record_button_Action();
  EXPECT_EQ(prompter.messages, std::vector<std::string>{"First select a script to record."});

  addScript("rec", "Description~kept\nsave\n");
  // The two answers are used in order, first for replacing and then for appending. Refusing both
  // leaves script_mode empty and the window open.
  prompter.answer(false);
  prompter.answer(false);
  w->record_button->click();
  EXPECT_EQ(prompter.questions, (std::vector<std::string>{"Replace existing script ?", "Append to existing script ?"}));
  EXPECT_EQ(common::script_mode, "");
  EXPECT_TRUE(w->isVisible());

  prompter.answer(false);
  prompter.answer(true);
  w->record_button->click();
  // Appending hides the window and turns launcher button 199 into the stop button, which ends the
  // recording when clicked below.
  EXPECT_EQ(common::script_mode, "n");
  EXPECT_FALSE(w->isVisible());
  EXPECT_EQ(launcher->menu(199)->text(), "STOP SCRIPT");
  prompter.answer(false);
  launcher->save_button->click();
  launcher->menu(199)->click();
  // The old lines stay in place and the recorded save follows them, so the second "save" is the
  // new step.
  EXPECT_EQ(readFile(dataFile("scripts/rec.sts")), "Description~kept\nsave\nsave\n");

  // Recording hid the window, so a fresh one is opened before the script is chosen again.
  reopen();
  choose_script("rec");
  w->description->setPlainText("a\n\nb");
  prompter.answer(true);
  w->record_button->click();
  launcher->menu(199)->click();
  // Replacing drops both save steps but keeps the description as edited in the window, not as
  // stored. No step was recorded before the stop, so that line is the whole file.
  EXPECT_EQ(readFile(dataFile("scripts/rec.sts")), "Description~a||b\n");
}
