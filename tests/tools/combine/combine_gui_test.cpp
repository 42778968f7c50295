// The combine window: its list, the operation boxes, the run and the script step.
#include "tools/combine/gui/combine_window.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QProgressBar>
#include <QTimer>

#include "combine_test_helpers.h"
#include "support/fixtures.h"
#include "support/gui/scripted_prompter.h"
#include "support/pdf_inspector.h"
#include "support/temp_dir.h"
#include "tools/pagetools/window_test_helpers.h"

using namespace testsupport;
using combinetest::labels;
using combinetest::write_lettered;

namespace {

using Strings = std::vector<std::string>;

// Shared helpers for the tests below. Script mode, batch files and script variables are globals in
// common, so a test sets them before open() or replay() where the window should start with them.
class CombineWindow : public pagetest::WindowTest<combine, combine_instance> {
 protected:
  // A marked row gets a trailing "*", so one comparison checks order and constant marks together:
  // b.pdf marked in row 0 reads "b.pdf*".
  Strings names() const {
    Strings n;
    for (int r = 0; r < w->row_count(); ++r) n.push_back(w->row_name(r) + (w->row_marked(r) ? "*" : ""));
    return n;
  }
  // Builds paths inside the test's directory without creating anything, so list tests can use
  // names with no file behind them. A test that expects a run to succeed must write the files
  // first.
  std::vector<common::Path> files(const Strings& list) {
    std::vector<common::Path> p;
    for (const auto& f : list) p.emplace_back(dir.file(f));
    return p;
  }
  // Plays one recorded step. The line holds just the fields, without the "combine" line that
  // stands above them in a recording. The script must be open and the mode "r" before open(), and
  // callers set common::input_files before calling. A failed ASSERT_TRUE leaves this helper, not
  // the calling test.
  void replay(const std::string& line) {
    writeFile(dir.file("step.sts"), line + "\n");
    ASSERT_TRUE(common::script_in.open(dir.file("step.sts")));
    common::script_mode = "r";
    open();
  }
};

TEST_F(CombineWindow, OpensEmptyWithConstantFilesOnlyWhileRecording) {
  open();
  EXPECT_EQ(w->windowTitle(), "Combine PDF");
  EXPECT_EQ(w->file_list->horizontalHeaderItem(0)->text(), "Files to combine");
  EXPECT_EQ(w->row_count(), 0);
  EXPECT_EQ(w->action_button->text(), "Combine PDF");
  EXPECT_FALSE(w->constant->isVisible());
  EXPECT_FALSE(w->action_button->acceptDrops());
  w->close();
  // The closed window has to be deleted before a second one opens in the other script mode.
  pagetest::flush_deletes();
  common::script_mode = "n";
  open();
  EXPECT_TRUE(w->constant->isVisible());
  EXPECT_FALSE(w->constant->isChecked());
}

TEST_F(CombineWindow, ListRowsAreAddedMovedAndRemoved) {
  open();
  // The same file may be listed twice. After the drop crow stands on the last row added, here 2.
  w->file_list_DropObject(files({"c.pdf", "a.pdf", "c.pdf"}));
  EXPECT_EQ(names(), (Strings{"c.pdf", "a.pdf", "c.pdf"}));
  EXPECT_EQ(w->crow, 2);
  EXPECT_EQ(w->row_path(1), dir.file("a.pdf"));
  // Removes row 2, the second c.pdf. crow stays at 2 while the rows are now 0 and 1.
  w->PushButton1_Action();
  EXPECT_EQ(names(), (Strings{"c.pdf", "a.pdf"}));
  // crow is past the end now: the row buttons do nothing.
  w->PushButton1_Action();
  w->PushButton2_Action();
  w->PushButton3_Action();
  EXPECT_EQ(names(), (Strings{"c.pdf", "a.pdf"}));

  // Sorting happens as files are added and ignores case: B.pdf lands between a.pdf and c.pdf,
  // where plain byte order would put the capital first.
  w->name_sort->setChecked(true);
  w->file_list_DropObject(files({"B.pdf"}));
  EXPECT_EQ(names(), (Strings{"a.pdf", "B.pdf", "c.pdf"}));

  // The dialog appends without moving crow; a cancel adds nothing.
  w->name_sort->setChecked(false);
  // One answer is queued for two presses. The first press takes it and adds d.pdf; the second
  // finds none and counts as a cancel, though its dialog is still recorded.
  ui.answerOpenFiles({dir.file("d.pdf")});
  w->PushButton4_Action();
  w->PushButton4_Action();
  EXPECT_EQ(names(), (Strings{"a.pdf", "B.pdf", "c.pdf", "d.pdf"}));
  ASSERT_EQ(ui.dialogs.size(), 2u);
  EXPECT_EQ(ui.dialogs[0].title, "Select PDF files to combine");

  // The click sets crow to 0, so moving up has no effect. Moving down swaps a.pdf with B.pdf, and
  // crow and the table's current row follow the moved file to 1.
  w->file_list_CellClick(0, 0);
  w->PushButton2_Action();  // nothing above row 0
  w->PushButton3_Action();
  EXPECT_EQ(names(), (Strings{"B.pdf", "a.pdf", "c.pdf", "d.pdf"}));
  EXPECT_EQ(w->crow, 1);
  EXPECT_EQ(w->file_list->currentRow(), 1);
}

// file_count must equal the number of marked rows after every toggle, move, sort and removal; a
// recording depends on these marks to tell constant files from batch files.
TEST_F(CombineWindow, ConstantMarksTravelWithTheirRows) {
  common::script_mode = "n";
  open();
  w->file_list_DropObject(files({"a.pdf", "b.pdf", "c.pdf"}));
  w->constant->setChecked(true);
  w->file_list_CellClick(1, 0);
  EXPECT_EQ(w->file_count, 1);
  w->file_list_CellClick(1, 1);  // the path column toggles the same row
  EXPECT_EQ(w->file_count, 0);
  // The third click marks b.pdf again, so the move up has a mark to carry from row 1 to row 0.
  w->file_list_CellClick(1, 0);
  w->PushButton2_Action();
  EXPECT_EQ(names(), (Strings{"b.pdf*", "a.pdf", "c.pdf"}));
  w->name_sort->setChecked(true);
  w->file_list_DropObject(files({"0.pdf"}));
  EXPECT_EQ(names(), (Strings{"0.pdf", "a.pdf", "b.pdf*", "c.pdf"}));
  EXPECT_EQ(w->file_count, 1);
  // b.pdf is now in row 2. This click still toggles and takes its mark off, bringing the count to
  // 0; the next one, with the box off, must leave it there.
  w->file_list_CellClick(2, 0);
  w->constant->setChecked(false);
  w->file_list_CellClick(2, 0);  // without the box a click only picks the row
  EXPECT_EQ(w->file_count, 0);
  w->file_list_CellClick(0, 0);
  w->constant->setChecked(true);
  // Marks 0.pdf so that the removal takes out a marked row. The count has to drop with it, or it
  // would stay at 1 with no marked row left.
  w->file_list_CellClick(0, 0);
  w->PushButton1_Action();
  EXPECT_EQ(w->file_count, 0);
}

// Ticking a box runs its check at once: a refused box shows a message and unticks itself. Insert
// and replace want exactly two files, the other operations two or more.
TEST_F(CombineWindow, OperationBoxesWantEnoughFiles) {
  open();
  struct Case {
    int rows;
    Strings messages;
  };
  const std::string two = "Two files should be selected.", least = "Atleast two files should be selected.",
                    lease = "Atlease two files should be selected.";
  // Messages are listed in the order of the boxes below. With three files just last_insert and
  // last_replace are refused, which gives the two entries of the last case.
  const std::vector<Case> cases = {
      {0, {least, two, two, least, least, least, least, least, least, least, least, lease}},
      {1, {least, two, two, least, least, least, least, least, least, least, least, lease}},
      {2, {}},
      {3, {two, two}},
  };
  // Each-with-last last: while it is ticked the others pass whatever the list holds.
  const std::vector<QCheckBox*> boxes = {w->odd_even,    w->last_insert, w->last_replace, w->back_ground,
                                         w->fore_ground, w->left_side,   w->top_side,     w->right_side,
                                         w->bottom_side, w->join_hor,    w->join_ver,     w->last_pdf};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rows);
    w->PushButton5_Action();
    for (int i = 0; i < c.rows; ++i) w->file_list_DropObject(files({"f.pdf"}));
    // Cleared after the files are added, so the messages compared below come from the boxes alone.
    ui.clearRecords();
    int ticked = 0;
    for (QCheckBox* b : boxes) {
      b->setChecked(true);
      // Read back after setChecked, because a refused box has already unticked itself. Three rows
      // give 12 - 2 = 10 accepted boxes.
      ticked += b->isChecked() ? 1 : 0;
      // Never two boxes at once.
      int on = 0;
      for (QCheckBox* o : boxes) on += o->isChecked() ? 1 : 0;
      EXPECT_LE(on, 1);
    }
    EXPECT_EQ(ui.messages, c.messages);
    EXPECT_EQ(ticked, 12 - static_cast<int>(c.messages.size()));
  }
  // While each-with-last is ticked, the other boxes pass whatever the list holds.
  w->PushButton5_Action();
  w->file_list_DropObject(files({"a.pdf", "b.pdf"}));
  w->last_pdf->setChecked(true);
  w->PushButton5_Action();
  // Ticking last_pdf on an empty list would be refused. Blocking its signals sets the tick without
  // running that check, which gives the state the test needs: ticked, with no files.
  w->last_pdf->blockSignals(true);
  w->last_pdf->setChecked(true);
  w->last_pdf->blockSignals(false);
  ui.clearRecords();
  w->join_hor->setChecked(true);
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_TRUE(w->join_hor->isChecked());
  EXPECT_FALSE(w->last_pdf->isChecked());
}

// The field after belongs to last_insert and replace_page to last_replace. A field is enabled
// while its box is ticked, and is emptied when another operation takes over, so an old page number
// cannot reach a later run.
TEST_F(CombineWindow, PageFieldsFollowTheirBoxes) {
  open();
  w->file_list_DropObject(files({"a.pdf", "b.pdf"}));
  w->last_insert->setChecked(true);
  EXPECT_TRUE(w->after->isEnabled());
  w->after->setText("4");
  w->last_replace->setChecked(true);
  EXPECT_FALSE(w->last_insert->isChecked());
  EXPECT_EQ(w->after->text(), "");
  EXPECT_FALSE(w->after->isEnabled());
  EXPECT_TRUE(w->replace_page->isEnabled());
  w->replace_page->setText("2-3");
  w->join_ver->setChecked(true);
  w->add_blank->setChecked(true);
  // Adding files resets the choice, except attaching and the blank pages.
  w->back_ground->setChecked(true);
  EXPECT_FALSE(w->join_ver->isChecked());
  w->join_ver->setChecked(true);
  w->file_list_DropObject(files({"c.pdf"}));
  EXPECT_TRUE(w->join_ver->isChecked());
  EXPECT_TRUE(w->add_blank->isChecked());
  EXPECT_EQ(w->replace_page->text(), "");
  // Emptying the list keeps the chosen operation, unlike adding files, which resets choices other
  // than the joins.
  w->PushButton5_Action();
  EXPECT_EQ(w->row_count(), 0);
  EXPECT_TRUE(w->join_ver->isChecked());
}

TEST_F(CombineWindow, RunsTheChosenOperationOnTheList) {
  write_lettered(dir.file("a.pdf"), "A", 1);
  write_lettered(dir.file("b.pdf"), "B", 2);
  write_lettered(dir.file("l.pdf"), "L", 1);
  std::vector<common::Path> viewed;
  // The viewer is replaced by a recorder that holds a reference to the local viewed, so it must
  // not be called once this test has ended.
  ModuleWindow::viewer() = [&](const common::Path& p) { viewed.push_back(p); };
  common::view_imposed = true;
  open();
  struct Case {
    QCheckBox* box;
    std::string message, output;
    Strings pages;
  };
  // Built after open() because the table holds pointers to the window's boxes. B has two pages and
  // A and L one, so interleaving repeats A1 and L1 around B2, while join_hor leaves B2 alone on
  // its second page. last_pdf puts L behind a.pdf and b.pdf in turn; the output checked is the
  // later one.
  const std::vector<Case> cases = {
      {nullptr, "3 PDFs combined in a_Combined.pdf", "a_Combined.pdf", {"A1", "B1", "B2", "L1"}},
      {w->odd_even,
       "Interleaved PDF named a_Combined.pdf created.",
       "a_Combined.pdf",
       {"A1", "B1", "L1", "A1", "B2", "L1"}},
      {w->last_pdf, "2 combined PDFs created.", "b_Combined.pdf", {"B1", "B2", "L1"}},
      {w->back_ground, "Merged PDF named b_Merged.pdf created.", "b_Merged.pdf", {"L1+B1", "L1+B2"}},
      {w->top_side, "Joined PDF named b_Join_top.pdf created.", "b_Join_top.pdf", {"B1+L1", "B2+L1"}},
      {w->join_hor, "Joined PDF named a_Join_Hor.pdf created.", "a_Join_Hor.pdf", {"A1+B1+L1", "B2"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    ui.clearRecords();
    // Answers yes to questions, so that odd_even may repeat the pages of the shorter files.
    ui.defaultAnswer = true;
    w->file_list_DropObject(files({"a.pdf", "b.pdf", "l.pdf"}));
    if (c.box) c.box->setChecked(true);
    w->do_action();
    EXPECT_EQ(ui.messages, Strings{c.message});
    EXPECT_EQ(labels(dir.file(c.output)), c.pages);
    // The output replaces the input list for the next step. With last_pdf two files are made, yet
    // the list holds just the last one.
    EXPECT_EQ(common::input_files, std::vector<common::Path>{dir.file(c.output)});
    ASSERT_FALSE(viewed.empty());
    EXPECT_EQ(viewed.back(), common::Path(dir.file(c.output)));
    // A finished run empties the list, so the next case starts with its own three files and no
    // leftovers.
    EXPECT_EQ(w->row_count(), 0);
    EXPECT_EQ(w->action_button->text(), "Combine PDF");
    EXPECT_FALSE(w->progress->isVisible());
    w->join_hor->setChecked(false);
  }
}

// A merged page without a size goes across as it is; the window names it after its result,
// and a script run takes it as a note, not as a failure.
TEST_F(CombineWindow, APageCopiedUnchangedIsNamedAfterTheResult) {
  auto pages = combinetest::lettered("B", 3);
  // An empty box gives page 2 neither width nor height. L1 can then go behind pages 1 and 3, while
  // page 2 comes out as plain B2.
  pages[1].media = Box{0, 0, 0, 0};
  writePdf(dir.file("b.pdf"), pages);
  write_lettered(dir.file("l.pdf"), "L", 1);
  const std::string note = "Page 2 of b.pdf has no width or height and was copied unchanged.";
  open();
  w->file_list_DropObject(files({"b.pdf", "l.pdf"}));
  w->back_ground->setChecked(true);
  w->do_action();
  EXPECT_EQ(ui.messages, (Strings{"Merged PDF named b_Merged.pdf created.", note}));
  EXPECT_EQ(labels(dir.file("b_Merged.pdf")), (Strings{"L1+B1", "B2", "L1+B3"}));
  w->close();
  pagetest::flush_deletes();

  ui.clearRecords();
  // The same merge as a script step. The result message is left out and the note alone appears,
  // with no failure entered and the output handed on.
  common::input_files = files({"b.pdf", "l.pdf"});
  replay("back_ground~1");
  // A replayed step closes its own window when done. w may already be null by then, so it is
  // tested before is_closed() is called.
  ASSERT_TRUE(pagetest::wait_until([&] { return !w || w->is_closed(); }));
  EXPECT_EQ(ui.messages, Strings{note});
  EXPECT_TRUE(pagetest::failures().empty());
  EXPECT_EQ(common::input_files, std::vector<common::Path>{dir.file("b_Merged.pdf")});
}

// Two outcomes differ here. A refusal comes before the run and keeps the list and boxes; a failure
// during the run empties both the list and common::input_files.
TEST_F(CombineWindow, RefusalsAndFailuresWriteNothingAndOpenNothing) {
  write_lettered(dir.file("a.pdf"), "A", 2);
  write_lettered(dir.file("b.pdf"), "B", 3);
  write_lettered(dir.file("a_Combined.pdf"), "OLD", 1);  // an earlier run's output
  int viewed = 0;
  ModuleWindow::viewer() = [&](const common::Path&) { ++viewed; };
  common::view_imposed = true;
  open();
  // A leftover entry, so that the later check for an empty list shows the failed run cleared it.
  common::input_files = {dir.file("earlier.pdf")};

  // Refused: the list and the boxes stay for the operator to mend.
  w->do_action();
  EXPECT_EQ(ui.messages, Strings{"The list of files to combine is empty."});
  w->file_list_DropObject(files({"a.pdf", "b.pdf"}));
  w->last_replace->setChecked(true);
  // a.pdf has two pages, so 3-9 lies outside it and is refused before a_Replaced.pdf is created.
  w->replace_page->setText("3-9");
  ui.clearRecords();
  w->do_action();
  EXPECT_EQ(ui.messages, Strings{"Replace pages must lie within pages 1 to 2 of a.pdf, e.g. 5 or 10-15."});
  EXPECT_FALSE(fileExists(dir.file("a_Replaced.pdf")));
  EXPECT_EQ(w->row_count(), 2);
  EXPECT_TRUE(w->last_replace->isChecked());

  // The operator declines to repeat pages: the operation's own failure text.
  w->odd_even->setChecked(true);
  ui.clearRecords();
  // a.pdf has two pages and b.pdf three, so interleaving has to ask about repeating. The queued no
  // ends the run.
  ui.answer(false);
  w->do_action();
  EXPECT_EQ(ui.messages, Strings{"Unable to interleave PDFs"});
  EXPECT_TRUE(common::input_files.empty());
  EXPECT_EQ(w->row_count(), 0);

  // A missing file: one message naming it.
  w->file_list_DropObject(files({"a.pdf", "gone.pdf"}));
  ui.clearRecords();
  w->do_action();
  EXPECT_EQ(ui.messages, Strings{"Unable to open gone.pdf : the file cannot be found or read."});
  // Adding files reset odd_even, so this was a plain combine aimed at a_Combined.pdf. The earlier
  // page is still in it: a failed run does not replace an existing output.
  EXPECT_EQ(labels(dir.file("a_Combined.pdf")), Strings{"OLD1"});
  EXPECT_EQ(viewed, 0);
}

TEST_F(CombineWindow, RecordsTheListWithItsConstantFiles) {
  common::script_mode = "n";
  ASSERT_TRUE(common::script_out.open(dir.file("rec.sts"), false));
  write_lettered(dir.file("a.pdf"), "A", 1);
  write_lettered(dir.file("cover.pdf"), "K", 1);
  write_lettered(dir.file("c.pdf"), "C", 1);
  open();
  w->file_list_DropObject(files({"a.pdf", "cover.pdf", "c.pdf"}));
  w->constant->setChecked(true);
  w->file_list_CellClick(1, 0);
  w->odd_even->setChecked(true);
  w->do_action();
  // No constant file: sixteen items.
  w->file_list_DropObject(files({"a.pdf", "c.pdf"}));
  // The second click undoes whatever the first did to the mark, so no row is constant and
  // file_list is left out of the second step.
  w->file_list_CellClick(0, 0);
  w->file_list_CellClick(0, 0);
  w->last_insert->setChecked(true);
  w->after->setText("1");
  w->do_action();
  common::script_out.close();
  // In file_list "@" separates rows, "^^" is a slot for a batch file and name^path is a constant
  // file. The first step has seventeen items, the second sixteen. Recording also runs the
  // operation, as the outputs below show.
  EXPECT_EQ(readFile(dir.file("rec.sts")),
            "combine\nname_sort~0|file_list~^^@cover.pdf^" + dir.file("cover.pdf") +
                "@^^|add_blank~0|odd_even~1|back_ground~0|fore_ground~0|last_pdf~0|join_hor~0|join_ver~0|"
                "left_side~0|right_side~0|top_side~0|bottom_side~0|last_insert~0|after~|last_replace~0|"
                "replace_page~\n"
                "combine\nname_sort~0|add_blank~0|odd_even~0|back_ground~0|fore_ground~0|last_pdf~0|"
                "join_hor~0|join_ver~0|left_side~0|right_side~0|top_side~0|bottom_side~0|last_insert~1|"
                "after~1|last_replace~0|replace_page~\n");
  EXPECT_EQ(labels(dir.file("a_Combined.pdf")), (Strings{"A1", "K1", "C1"}));
  EXPECT_EQ(labels(dir.file("a_Inserted.pdf")), (Strings{"A1", "C1"}));
}

// A "^" in the name would be read as the separator between name and path on replay. The refusal
// comes before both the recording and the run, so neither file gets content and the list stays.
TEST_F(CombineWindow, RefusesToRecordAConstantFileTheStepCannotHold) {
  common::script_mode = "n";
  ASSERT_TRUE(common::script_out.open(dir.file("rec.sts"), false));
  write_lettered(dir.file("a.pdf"), "A", 1);
  write_lettered(dir.file("v1^draft.pdf"), "V", 1);
  open();
  w->file_list_DropObject(files({"a.pdf", "v1^draft.pdf"}));
  w->constant->setChecked(true);
  w->file_list_CellClick(1, 0);
  w->do_action();
  common::script_out.close();
  EXPECT_EQ(ui.messages, Strings{"The constant file v1^draft.pdf cannot be recorded: its name or folder holds one "
                                 "of the characters | ~ @ ^."});
  EXPECT_EQ(readFile(dir.file("rec.sts")), "");
  EXPECT_FALSE(fileExists(dir.file("a_Combined.pdf")));
  EXPECT_EQ(w->row_count(), 2);
}

TEST_F(CombineWindow, ReplayRebuildsTheListFromConstantsAndBatch) {
  struct Case {
    std::string line;
    Strings rows;
  };
  // Slots take batch files in order and leftover files follow at the end: a.pdf, K.pdf, b.pdf,
  // then c.pdf. Name sorting moves K.pdf last instead. Field names match in either case, and an
  // empty or absent file_list gives just the batch.
  const std::vector<Case> cases = {
      {"odd_even~1|file_list~^^@K.pdf^/k/K.pdf@^^|last_pdf~1", {"a.pdf", "K.pdf", "b.pdf", "c.pdf"}},
      {"NAME_SORT~1|file_list~^^@K.pdf^/k/K.pdf@^^", {"a.pdf", "b.pdf", "c.pdf", "K.pdf"}},
      {"file_list~{list}|after~{page}", {"a.pdf", "V.pdf", "b.pdf", "c.pdf"}},
      {"file_list~", {"a.pdf", "b.pdf", "c.pdf"}},
      {"", {"a.pdf", "b.pdf", "c.pdf"}},
  };
  // Names and values pair up by position: {list} becomes a slot followed by V.pdf, and {page}
  // becomes 7.
  common::script_var_names = {"list", "page"};
  common::script_var_values = {"^^@V.pdf^/v/V.pdf", "7"};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    common::input_files = files({"a.pdf", "b.pdf", "c.pdf"});
    common::script_wait = true;  // the operator resumes: the window waits with the list
    replay(c.line);
    // The rows are in place as soon as the window has opened; the change of the button to RESUME
    // comes later and has to be waited for.
    EXPECT_EQ(names(), c.rows);
    EXPECT_FALSE(w->constant->isVisible());
    ASSERT_TRUE(pagetest::wait_until([&] { return w->action_button->text() == "RESUME"; }));
    if (c.line.rfind("odd_even", 0) == 0) {
      // Boxes stand as recorded, both ticked, with no message.
      EXPECT_TRUE(w->odd_even->isChecked());
      EXPECT_TRUE(w->last_pdf->isChecked());
    }
    if (c.line.find("{page}") != std::string::npos) {
      EXPECT_EQ(w->after->text(), "7");
    }
    EXPECT_TRUE(ui.messages.empty());
    w->close();
    pagetest::flush_deletes();
    // replay() rewrites and reopens the same step file, so the old script is closed first.
    common::script_in.close();
  }
}

// Both files have two pages, so interleaving needs no repeats and no question. The output becomes
// the one input of the next step.
TEST_F(CombineWindow, ReplayRunsTheStepAndHandsOnTheOutput) {
  write_lettered(dir.file("a.pdf"), "A", 2);
  write_lettered(dir.file("b.pdf"), "B", 2);
  common::input_files = files({"a.pdf", "b.pdf"});
  replay("odd_even~1");
  ASSERT_TRUE(pagetest::wait_until([&] { return !w || w->is_closed(); }));
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_EQ(common::input_files, std::vector<common::Path>{dir.file("a_Combined.pdf")});
  EXPECT_EQ(labels(dir.file("a_Combined.pdf")), (Strings{"A1", "B1", "A2", "B2"}));
  EXPECT_TRUE(common::script_failures.empty());
}

// a.pdf and l.pdf can be read, but they are reported with the same reason as gone.pdf, and the
// batch is emptied so that the next step gets none of them.
TEST_F(CombineWindow, AFailedReplayFailsItsWholeBatch) {
  write_lettered(dir.file("a.pdf"), "A", 2);
  write_lettered(dir.file("l.pdf"), "L", 1);
  common::input_files = files({"a.pdf", "gone.pdf", "l.pdf"});
  replay("last_pdf~1");
  ASSERT_TRUE(pagetest::wait_until([&] { return !w || w->is_closed(); }));
  EXPECT_TRUE(ui.messages.empty());
  // Every file of the batch went into the one output that could not be made.
  const std::string why = "combine: Unable to open gone.pdf : the file cannot be found or read.";
  EXPECT_EQ(pagetest::failures(), (Strings{"a.pdf at " + why, "gone.pdf at " + why, "l.pdf at " + why}));
  EXPECT_TRUE(common::input_files.empty());
}

TEST_F(CombineWindow, ReplayFailsWhenTheBatchIsShort) {
  write_lettered(dir.file("a.pdf"), "A", 1);
  common::input_files = files({"a.pdf"});
  // Three slots and no constant file, against a batch of one. The step fails before any output is
  // written.
  replay("file_list~^^@^^@^^");
  ASSERT_TRUE(pagetest::wait_until([&] { return !w || w->is_closed(); }));
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_EQ(pagetest::failures(),
            Strings{"a.pdf at combine: The combine step takes 3 files from the batch, but the batch holds 1."});
  EXPECT_FALSE(fileExists(dir.file("a_Combined.pdf")));

  // A step that cannot run on its batch is refused for the batch.
  common::script_failures.clear();
  common::input_files = files({"a.pdf"});
  common::script_in.close();
  // Replacing needs exactly two files. A person at the window would get this text as a message; in
  // a replay it becomes the failure of the batch file.
  replay("last_replace~1|replace_page~1");
  ASSERT_TRUE(pagetest::wait_until([&] { return !w || w->is_closed(); }));
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_EQ(pagetest::failures(), Strings{"a.pdf at combine: Two files should be selected."});

  // An empty batch runs nothing: the window waits for the operator.
  ui.clearRecords();
  common::input_files.clear();
  common::script_in.close();
  replay("odd_even~1");
  // Once the window's timer has fired the replay has begun; a round of events more for what it
  // set going.
  ASSERT_TRUE(pagetest::wait_until([&] { return !w || !w->Timer1->isActive(); }));
  QApplication::processEvents();
  // Stops the test if the window is gone, since the next line would then use a null pointer.
  ASSERT_TRUE(w);
  EXPECT_FALSE(w->is_closed());
  EXPECT_TRUE(ui.messages.empty());
}

}  // namespace
