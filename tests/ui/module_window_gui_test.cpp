// The module-window frame under the offscreen platform: file entry, the batch loop in its
// three modes, replayed steps with and without a pending wait, and closing.
#include "ui/module_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressBar>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <deque>

#include "common/common.h"
#include "support/gui/paints.h"
#include "support/gui/scripted_prompter.h"
#include "support/gui/wait_until.h"
#include "support/temp_dir.h"

using namespace testsupport;

namespace {

// A tool whose writer does what the test queues.
class probe : public ModuleWindow {
 public:
  probe() : ModuleWindow("Probe", "PROBE") {}
  std::string module_name() const override { return "probe"; }

  // One entry is taken from the front for each call of write_file, in batch order. {true, false}
  // lets the first file succeed and the second fail, and from the third call on the queue is empty
  // and files succeed again.
  std::deque<bool> results;    // empty: succeed
  // Read in step with the write_file calls whether or not the write succeeded. Once it is empty,
  // this writer leaves output_unchanged alone.
  std::deque<bool> unchanged;  // written without a page changed
  std::string writer_message;  // shown by a failing writer
  // Each input handed to write_file, added before its result is known, so failed files are in it
  // too. Tests compare it with the batch to see which files were tried and in what order.
  std::vector<common::Path> seen;
  // Returned as it stands by settings_error(). Setting a text here makes do_action refuse the
  // batch before write_file is reached.
  std::string refusal;
  // The writer's own work between its caption and its result.
  std::function<void(Progress&)> work;
  int loaded = 0;
  std::vector<std::string> items;

 protected:
  QString action_caption() const override { return "Probe Pages"; }
  QString open_dialog_title() const override { return "Select PDF files to probe"; }
  std::string settings_error() override { return refusal; }
  // Stands in for a real writer: it takes the input from pdf_in and leaves the output's path in
  // pdf_out, so a.pdf gives a_probed.pdf. pdf_out is set even when the write then fails, but the
  // file itself appears on success alone, which lets tests judge a run by what is on the disk.
  bool write_file() override {
    seen.push_back(pdf_in);
    pdf_out = common::output_path(pdf_in, "_probed.pdf");
    // The progress bar is shown and captioned here, and never hidden again by this class. Tests
    // can therefore tell whether the window clears it after a run or leaves it in place.
    feedback().setVisible(true);
    feedback().caption("Writing probed PDF");
    if (work) work(feedback());
    // The front is read before it is popped, and both steps are guarded, because front() and
    // pop_front() on an empty deque are undefined.
    const bool ok = results.empty() || results.front();
    if (!results.empty()) results.pop_front();
    if (ok) writeFile(pdf_out.string(), "%PDF-1.4\n");
    // The message goes through the prompter rather than straight to a box, so that the window can
    // turn it into a recorded failure reason during a replay.
    if (!ok && !writer_message.empty()) prompter().message(writer_message);
    if (!unchanged.empty()) {
      output_unchanged = unchanged.front();
      unchanged.pop_front();
    }
    return ok;
  }
  // The name passed in is that of the output, so the text for a.pdf reads "Probed a_probed.pdf
  // file created."
  std::string one_file_message(const std::string& name) const override { return "Probed " + name + " file created."; }
  // The count is of outputs written, not of files in the batch: three files with one failure give
  // 2.
  std::string several_files_message(int count) const override {
    return std::to_string(count) + " Probed files created.";
  }
  void apply_script_item(const step_params::Item& item) override { items.push_back(item.key + "=" + item.value); }
  // The settings half of a recorded step: pairs are parted by "|", and key and value by "~". A
  // replay hands the same form back through apply_script_item, one call for each pair.
  std::string script_params() const override { return "level~2|name~x"; }
};

// Deferred deletions are asked for by type because an ordinary processEvents() does not deliver
// them. Called after close(), it clears away a window waiting to be deleted before a test makes
// another one or the shared state is reset.
void flush_deletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

class Frame : public ::testing::Test {
 protected:
  // The run state lives in globals in common, so it is put back to an interactive run before the
  // window is made. A test that needs the window to start in another mode has to close this one,
  // change the globals and make a new probe.
  void SetUp() override {
    common::input_files.clear();
    common::script_mode.clear();
    common::script_wait = false;
    common::view_imposed = false;
    common::script_failures.clear();
    common::open_modules = {"probe"};
    // Output to be viewed is noted in `viewed` instead of starting a program on the machine.
    ModuleWindow::viewer() = [this](const common::Path& p) { viewed.push_back(p); };
    w = new probe;
    w->show();
  }
  // The window is closed and deleted first, while the globals it may still use are in place. The
  // script files are closed here because the fixture's members, the temporary folder among them,
  // are destroyed after TearDown.
  void TearDown() override {
    if (w) w->close();
    flush_deletes();
    common::script_in.close();
    common::script_out.close();
    common::script_mode.clear();
    common::script_wait = false;
    common::view_imposed = false;
    common::input_files.clear();
  }
  // Makes a stub file for each name in the test's folder and returns the paths in the order given.
  // The same name gives the same path, so a second call can also serve as the expected value of a
  // comparison.
  std::vector<common::Path> batch(std::initializer_list<const char*> names) {
    std::vector<common::Path> files;
    for (const char* n : names) {
      files.emplace_back(dir.file(n));
      writeFile(dir.file(n), "%PDF-1.4\n");
    }
    return files;
  }
  // The caller owns the returned data and has to keep it alive for the whole drag call. The files
  // need not exist, since just their paths are put into the URLs.
  QMimeData* drag(const std::vector<std::string>& files) {
    auto* m = new QMimeData;
    QList<QUrl> urls;
    for (const auto& f : files) urls << QUrl::fromLocalFile(QString::fromStdString(f));
    m->setUrls(urls);
    return m;
  }

  TempDir dir;
  ScriptedPrompter ui;
  // Becomes null by itself when Qt deletes the window, so TearDown and the waiting conditions can
  // test it after a close.
  QPointer<probe> w;
  std::vector<common::Path> viewed;
};

TEST_F(Frame, OpensWithTheCommonControls) {
  EXPECT_EQ(w->size(), QSize(900, 600));
  EXPECT_EQ(w->action_button->text(), "Probe Pages");
  EXPECT_FALSE(w->progress->isVisible());
  EXPECT_FALSE(w->script_button->isVisible());
  // This timer starts a replayed step. Being single-shot, it cannot start the same step a second
  // time.
  EXPECT_TRUE(w->Timer1->isSingleShot());
  EXPECT_EQ(w->Timer1->interval(), 100);
  EXPECT_FALSE(w->pdf_file->isEnabled());
}

TEST_F(Frame, InteractiveBatchReportsOnlyFilesWritten) {
  struct Case {
    std::deque<bool> results;
    std::vector<std::string> messages;
  };
  // Each case queues one result for each file. With {true, false, true} the writer handles a.pdf,
  // fails on b.pdf and goes on to c.pdf, so the summary counts 2 and names b.pdf. When nothing was
  // written there is no summary at all.
  const std::vector<Case> cases = {
      {{true}, {"Probed a_probed.pdf file created."}},
      {{true, true, true}, {"3 Probed files created."}},
      {{true, false, true}, {"2 Probed files created.\n\nNot processed (see the messages before): b.pdf."}},
      {{false, true, false},
       {"Probed b_probed.pdf file created.\n\nNot processed (see the messages before): a.pdf, c.pdf."}},
      {{false, false, false}, {}},
  };
  for (const auto& c : cases) {
    ui.clearRecords();
    common::input_files = batch({"a.pdf", "b.pdf", "c.pdf"});
    // Cuts the batch of three down to the number of queued results, so that no file succeeds
    // merely because the queue ran out. The case {true} runs a.pdf alone.
    common::input_files.resize(c.results.size());
    w->results = c.results;
    w->seen.clear();
    w->do_action();
    EXPECT_EQ(ui.messages, c.messages);
    EXPECT_EQ(w->seen.size(), c.results.size());  // a failed file does not stop the batch
    // An interactive run leaves the inputs in the batch. Recording and replay put the outputs
    // there instead, for the step that follows.
    EXPECT_EQ(common::input_files[0], common::Path(dir.file("a.pdf")));
    EXPECT_EQ(w->action_button->text(), "Probe Pages");
    EXPECT_FALSE(w->progress->isVisible());
    EXPECT_TRUE(w->pdf_file->text().isEmpty());
  }
}

TEST_F(Frame, OpenDialogReplacesTheBatchOrKeepsItWhenCancelled) {
  common::input_files = batch({"old.pdf"});
  // No answer has been queued for the dialog, and the prompter treats that as a cancel.
  w->action_button_Action();  // cancelled
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_EQ(ui.dialogs[0].title, "Select PDF files to probe");
  EXPECT_EQ(ui.dialogs[0].startDir, common::desktop_folder().string());
  EXPECT_EQ(ui.dialogs[0].filter, common::pdf_file_type().dialog_filter());
  EXPECT_EQ(common::input_files, batch({"old.pdf"}));
  EXPECT_TRUE(w->seen.empty());

  auto files = batch({"x.pdf", "y.pdf"});
  ui.answerOpenFiles({files[0].string(), files[1].string()});
  w->action_button_Action();
  // old.pdf was still in the batch before this dialog, so its absence here shows that the chosen
  // files replace the batch and are not added to it.
  EXPECT_EQ(w->seen, files);
}

TEST_F(Frame, DragColoursTheCaptionAndDropQueuesEveryFile) {
  struct Case {
    std::vector<std::string> files;
    QColor colour;
  };
  const QColor green(0, 255, 0), red(255, 0, 0), black(0, 0, 0);
  // The extension is matched whatever its case, so PLAN.PDF counts as a PDF. The paths need not
  // exist, because the colour is chosen from the name.
  const std::vector<Case> cases = {
      {{"/tmp/PLAN.PDF"}, green},
      {{"/tmp/notes.txt"}, red},
      {{"/tmp/notes.txt", "/tmp/plan.pdf"}, red},  // only the first item counts
  };
  for (const auto& c : cases) {
    std::unique_ptr<QMimeData> m(drag(c.files));
    w->action_button_DragEnter(m.get());
    EXPECT_EQ(w->action_button->captionColor(), c.colour) << c.files[0];
    w->action_button_DragExit();
    EXPECT_EQ(w->action_button->captionColor(), black);
  }
  QMimeData text;
  text.setText("no file here");
  // Turns the caption red first, so that the next call can be seen to leave it alone; from black,
  // a reset would look the same as no change. The temporary pointer keeps the drag data alive
  // until the end of this statement.
  w->action_button_DragEnter(std::unique_ptr<QMimeData>(drag({"/tmp/a.txt"})).get());
  w->action_button_DragEnter(&text);
  EXPECT_EQ(w->action_button->captionColor(), red);  // a drag without files changes nothing
  w->action_button_DropObject(&text);
  EXPECT_EQ(w->action_button->captionColor(), black);
  EXPECT_TRUE(w->seen.empty());

  // Unlike the colour, the drop does not look at the extension: q.txt is queued as well, and it is
  // left to the writer to accept or reject it.
  auto files = batch({"p.pdf", "q.txt"});
  std::unique_ptr<QMimeData> m(drag({files[0].string(), files[1].string()}));
  w->action_button_DropObject(m.get());
  EXPECT_EQ(w->seen, files);
}

TEST_F(Frame, RecordingWritesOneStepAndHandsOnTheOutputs) {
  // Mode "n" records: the batch is run as usual and the step is also written to script_out, which
  // has to be open before do_action.
  common::script_mode = "n";
  ASSERT_TRUE(common::script_out.open(dir.file("s.sts"), false));
  common::input_files = batch({"a.pdf", "b.pdf"});
  w->do_action();
  // Closing brings any buffered text to the disk before the file is read back.
  common::script_out.close();
  // The batch of two files makes one step of two lines, the module name and then its settings. The
  // file names are not recorded.
  EXPECT_EQ(readFile(dir.file("s.sts")), "probe\nlevel~2|name~x\n");
  EXPECT_EQ(common::input_files, (std::vector<common::Path>{dir.file("a_probed.pdf"), dir.file("b_probed.pdf")}));
  EXPECT_EQ(ui.messages, std::vector<std::string>{"2 Probed files created."});
  EXPECT_EQ(w->action_button->text(), "Writing probed PDF");  // the writer's last state stays
  EXPECT_TRUE(w->progress->isVisible());
  EXPECT_EQ(w->pdf_file->text(), "b.pdf");
}

TEST_F(Frame, ReplayedStepLoadsRunsAndCloses) {
  // The window from SetUp was made for an interactive run. It has to go before the replay state is
  // set, since the new window picks up its step as it opens.
  w->close();
  flush_deletes();
  // Traced through: {v} is filled from the variable V whatever its case, giving level=7. In
  // name~x~y the part after the second "~" is dropped, giving name=x, and the carriage return does
  // not end up in a value.
  writeFile(dir.file("s.sts"), "level~{v}|name~x~y\r\nnext\r\n");
  common::script_var_names = {"V"};
  common::script_var_values = {"7"};
  ASSERT_TRUE(common::script_in.open(dir.file("s.sts")));
  common::script_mode = "r";
  common::input_files = batch({"a.pdf", "b.pdf"});
  // Closing the first window took "probe" off this list. It is put back so that the empty list at
  // the end shows the replayed window removing itself.
  common::open_modules = {"probe"};
  w = new probe;
  w->show();
  // Checked straight after show(), with no events run in between: the settings are loaded on
  // opening, and the timer starts just the work.
  EXPECT_EQ(w->items, (std::vector<std::string>{"level=7", "name=x"}));
  // The window closes itself and may already be deleted by the time this looks, so the pointer is
  // tested before it is used.
  EXPECT_TRUE(wait_until([&] { return !w || w->is_closed(); }));
  // SetUp and TearDown do not reset the script variables, so they are cleared here to keep them
  // out of later tests.
  common::script_var_names.clear();
  common::script_var_values.clear();
  EXPECT_EQ(common::input_files, (std::vector<common::Path>{dir.file("a_probed.pdf"), dir.file("b_probed.pdf")}));
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_TRUE(common::open_modules.empty());
  EXPECT_EQ(common::script_in.read_line(), "next");  // exactly one line consumed
}

TEST_F(Frame, PendingWaitShowsResumeAndTheClickRunsWithoutADialog) {
  w->close();
  flush_deletes();
  common::script_mode = "r";
  // A pending wait makes the replayed step stop and hold its batch until the operator clicks,
  // instead of running when the timer fires.
  common::script_wait = true;
  common::input_files = batch({"a.pdf"});
  w = new probe;
  w->show();
  EXPECT_TRUE(wait_until([&] { return w->action_button->text() == "RESUME"; }));
  EXPECT_FALSE(w->is_closed());
  EXPECT_TRUE(w->seen.empty());
  w->action_button->click();
  // In an interactive run the same click would ask for files. Here the batch already came from the
  // step before, and the click just lets it go on.
  EXPECT_TRUE(ui.dialogs.empty());
  EXPECT_EQ(w->seen.size(), 1u);
  EXPECT_TRUE(w->is_closed());
  EXPECT_FALSE(common::script_wait);
}

TEST_F(Frame, EmptyBatchInAReplayLeavesTheWindowOpen) {
  w->close();
  flush_deletes();
  common::script_mode = "r";
  w = new probe;
  w->show();
  // The replay starts from the window's timer: once it has fired, whatever it set going has
  // had its round of events.
  ASSERT_TRUE(wait_until([&] { return !w->Timer1->isActive(); }));
  QApplication::processEvents();
  EXPECT_FALSE(w->is_closed());
  EXPECT_TRUE(w->seen.empty());
}

TEST_F(Frame, AScriptRunGoesPastFailedFilesAndKeepsTheirReasons) {
  common::script_mode = "r";
  common::input_files = batch({"a.pdf", "b.pdf", "c.pdf"});
  // The batch is now a.pdf, b.pdf, the empty path and c.pdf. The empty entry never reaches the
  // writer, so the three queued results still fall to a, b and c, and the failure text counts
  // places from 1, giving "entry 3".
  common::input_files.insert(common::input_files.begin() + 2, common::Path());  // an entry without a file
  w->results = {true, false, true};
  w->writer_message = "Unable to open b.pdf : the file is not a PDF or is damaged.";
  w->do_action();
  EXPECT_EQ(w->seen.size(), 3u);
  // Only outputs go on to the next step; no box waits on the operator.
  EXPECT_EQ(common::input_files, (std::vector<common::Path>{dir.file("a_probed.pdf"), dir.file("c_probed.pdf")}));
  EXPECT_TRUE(ui.messages.empty());
  ASSERT_EQ(common::script_failures.size(), 2u);
  EXPECT_EQ(common::script_failures[0].file, common::Path(dir.file("b.pdf")));
  EXPECT_EQ(common::script_failures[0].step, "probe");
  // During a replay the writer's message is kept as the reason for the failure instead of being
  // shown, which is why ui.messages stays empty.
  EXPECT_EQ(common::script_failures[0].reason, w->writer_message);
  EXPECT_EQ(common::script_failures[1].reason, "entry 3 of the batch names no file.");
  EXPECT_EQ(common::script_failures_message(common::script_failures),
            "The script went on without this file, which could not be processed:\n"
            "b.pdf at the probe step: Unable to open b.pdf : the file is not a PDF or is damaged.\n"
            "the probe step: entry 3 of the batch names no file.");
}

TEST_F(Frame, RecordingGoesPastAFailedFileAndRecordsTheStep) {
  common::script_mode = "n";
  ASSERT_TRUE(common::script_out.open(dir.file("s.sts"), false));
  common::input_files = batch({"good.pdf", "bad.pdf", "other.pdf"});
  w->results = {true, false, true};
  w->writer_message = "Unable to open bad.pdf : the file is not a PDF or is damaged.";
  w->do_action();
  common::script_out.close();
  EXPECT_EQ(w->seen.size(), 3u);
  // Failures are collected during a replay alone. While recording, the operator is present and is
  // told through the two messages checked below.
  EXPECT_TRUE(common::script_failures.empty());
  EXPECT_EQ(readFile(dir.file("s.sts")), "probe\nlevel~2|name~x\n");
  EXPECT_EQ(ui.messages,
            (std::vector<std::string>{"Unable to open bad.pdf : the file is not a PDF or is damaged.",
                                      "2 Probed files created.\n\nNot processed (see the messages before): bad.pdf."}));
  // The next recorded step works on what was written.
  EXPECT_EQ(common::input_files,
            (std::vector<common::Path>{dir.file("good_probed.pdf"), dir.file("other_probed.pdf")}));
  EXPECT_FALSE(w->is_closed());
}

TEST_F(Frame, AnOutputWrittenUnchangedIsNamedInTheResult) {
  common::input_files = batch({"a.pdf", "short.pdf"});
  // Both files are written and counted. The flag on the second one just adds the sentence about
  // short.pdf to the summary.
  w->unchanged = {false, true};
  w->do_action();
  EXPECT_EQ(ui.messages, std::vector<std::string>{"2 Probed files created.\n\nNo page of short.pdf matched the page "
                                                  "selection, so no page was changed."});
}

// The operator's input during a run is thrown away, not kept for afterwards: a second click on
// the action button starts no second run and Escape does not close the window. No timer fires
// while the run lasts, though the window is painted meanwhile.
TEST_F(Frame, InputDuringARunIsThrownAwayAndNoTimerFires) {
  auto files = batch({"long.pdf"});
  QTimer timer;
  timer.setSingleShot(true);
  bool fired = false, fired_during_run = false;
  QObject::connect(&timer, &QTimer::timeout, [&] { fired = true; });
  Paints paints(w->progress);
  int painted = 0;
  w->work = [&](Progress& progress) {
    // Started inside the run, so that it falls due while the writer is still busy. If it fired
    // before the run, the test would show nothing.
    timer.start(1);
    const QPoint middle = w->action_button->rect().center();
    const QPoint global = w->action_button->mapToGlobal(middle);
    // Posted rather than sent, so the press and release wait in the queue until the run lets
    // events through, as a real click would. Qt takes ownership of posted events, hence the plain
    // new.
    QCoreApplication::postEvent(w->action_button, new QMouseEvent(QEvent::MouseButtonPress, middle, global,
                                                                  Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(w->action_button, new QMouseEvent(QEvent::MouseButtonRelease, middle, global,
                                                                  Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
    QCoreApplication::postEvent(w, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    progress.setMaximum(100);
    // Reports until the timer is due and two more rounds of paints have gone by, however long
    // that takes (the guard only ends a run that never paints).
    QElapsedTimer guard;
    guard.start();
    // The number of paints seen when the timer fell due, or -1 until then. If it fell due at 3
    // paints, the loop goes on until 5, which proves that events were handled while the timer was
    // overdue and still held back.
    int painted_when_due = -1;
    for (int i = 0; guard.elapsed() < 60000; ++i) {
      progress.setValue(i % 100);
      progress.yield();
      // remainingTime() is 0 for a timer that is overdue but has not fired, and -1 for one that is
      // no longer running.
      if (painted_when_due < 0 && timer.remainingTime() == 0) painted_when_due = paints.count;
      if (painted_when_due >= 0 && paints.count >= painted_when_due + 2) break;
      QThread::msleep(1);
    }
    painted = paints.count;
    EXPECT_GE(painted_when_due, 0);
    // Copied while the run is still on, because the timer is expected to fire soon afterwards.
    fired_during_run = fired;
  };
  ui.answerOpenFiles({files[0].string()});
  w->action_button->click();
  EXPECT_FALSE(fired_during_run);
  EXPECT_GE(painted, 2);
  // The timer is put off and not lost: it fires once normal event handling resumes.
  EXPECT_TRUE(wait_until([&] { return fired; }));
  QApplication::processEvents();
  // A second click that had been kept would have opened a second dialog by now, since the batch is
  // asked for on each click.
  EXPECT_EQ(ui.dialogs.size(), 1u);
  EXPECT_EQ(w->seen.size(), 1u);
  EXPECT_FALSE(w->is_closed());
  EXPECT_EQ(ui.messages, std::vector<std::string>{"Probed long_probed.pdf file created."});
}

TEST_F(Frame, RealDragAndDropEventsOnTheActionButton) {
  auto files = batch({"p.pdf", "q.pdf"});
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QString::fromStdString(files[0].string())),
                QUrl::fromLocalFile(QString::fromStdString(files[1].string()))});
  const QPoint at(10, 10);
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  // Sent to the button itself, so the test covers the way from Qt's drag events to the handlers
  // that the earlier test calls directly.
  QApplication::sendEvent(w->action_button, &enter);
  EXPECT_TRUE(enter.isAccepted());
  EXPECT_EQ(w->action_button->captionColor(), QColor(0, 255, 0));
  QDragLeaveEvent leave;
  QApplication::sendEvent(w->action_button, &leave);
  EXPECT_EQ(w->action_button->captionColor(), QColor(0, 0, 0));

  QMimeData text_file;
  text_file.setUrls({QUrl::fromLocalFile(QString::fromStdString(dir.file("notes.txt")))});
  QDragEnterEvent enter_text(at, Qt::CopyAction, &text_file, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w->action_button, &enter_text);
  EXPECT_EQ(w->action_button->captionColor(), QColor(255, 0, 0));

  QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w->action_button, &drop);
  EXPECT_EQ(w->action_button->captionColor(), QColor(0, 0, 0));
  // The drop runs the whole batch before sendEvent returns, so no waiting is needed.
  EXPECT_EQ(w->seen, files);
  EXPECT_EQ(ui.messages, std::vector<std::string>{"2 Probed files created."});
  EXPECT_TRUE(fileExists(dir.file("q_probed.pdf")));
}

TEST_F(Frame, RefusedSettingsRunNothing) {
  common::input_files = batch({"a.pdf"});
  w->refusal = "Bad settings.";
  w->do_action();
  EXPECT_EQ(ui.messages, std::vector<std::string>{"Bad settings."});
  EXPECT_TRUE(w->seen.empty());
  EXPECT_FALSE(fileExists(dir.file("a_probed.pdf")));
  EXPECT_TRUE(common::script_failures.empty());  // outside scripts the operator just corrects it

  // In a script run every file of the batch fails with the refusal; the run goes on without them.
  ui.clearRecords();
  // The refusal is still set. In replay mode it is filed against each file instead of being shown,
  // the batch is left empty for the next step, and the window closes.
  common::script_mode = "r";
  common::input_files = batch({"a.pdf", "b.pdf"});
  w->do_action();
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_TRUE(w->is_closed());
  EXPECT_TRUE(common::input_files.empty());
  // Files that share both step and reason are joined on one line instead of repeating the reason.
  EXPECT_EQ(common::script_failures_message(common::script_failures),
            "The script went on without these files, which could not be processed:\n"
            "a.pdf, b.pdf at the probe step: Bad settings.");
}

TEST_F(Frame, ViewerOpensTheLastOutputWritten) {
  common::view_imposed = true;
  common::input_files = batch({"a.pdf", "b.pdf"});
  // The last file of the batch fails, so the viewer has to get the output of a.pdf and not a path
  // for b.pdf, which was never written.
  w->results = {true, false};
  w->do_action();
  EXPECT_EQ(viewed, std::vector<common::Path>{dir.file("a_probed.pdf")});
  viewed.clear();
  w->results = {false};
  common::input_files = batch({"c.pdf"});
  w->do_action();  // a_probed.pdf is still there, but this run wrote nothing
  EXPECT_TRUE(viewed.empty());
}

TEST_F(Frame, WithoutAViewerTheOperatorIsTold) {
  // The offscreen platform has no desktop services, as a machine without a PDF viewer.
  auto files = batch({"a.pdf"});
  // Calls the real opener directly, going round the recording function that SetUp puts in
  // viewer().
  ModuleWindow::open_in_viewer(files[0]);
  EXPECT_EQ(ui.messages, std::vector<std::string>{"No PDF viewer could be started to show a.pdf."});
}

TEST_F(Frame, ClosingRemovesTheModuleOnce) {
  // Two windows of the same module may be open, so closing one removes a single "probe" and keeps
  // the order of the rest.
  common::open_modules = {"rotate", "probe", "probe"};
  w->close();
  EXPECT_EQ(common::open_modules, (std::vector<std::string>{"rotate", "probe"}));
}

}  // namespace
