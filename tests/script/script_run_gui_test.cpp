// The script window driving real tool windows offscreen: a recorded session replayed, special
// steps, chaining, batches, a failed file, a missing script and the hot-folder watch.
#include <QCheckBox>
#include <QElapsedTimer>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <cmath>
#include <functional>
#include <map>

#include "script_window_fixture.h"
#include "imposition/ups/gui/ups_window.h"
#include "script/gui/script_window.h"
#include "support/damaged_files.h"
#include "support/fixtures.h"
#include "support/gui/wait_until.h"
#include "support/other_writers.h"
#include "support/pdf_inspector.h"
#include "tools/pagetools/gui/blank_page_window.h"
#include "tools/pagetools/gui/duplicate_window.h"
#include "tools/pagetools/gui/rotate_window.h"
#include "tools/add_text/gui/add_text_window.h"
#include "tools/split/gui/split_window.h"

namespace fs = std::filesystem;
using testsupport::Box;
using testsupport::fileExists;
using testsupport::FixturePage;
using testsupport::makePage;
using testsupport::readFile;
using testsupport::wait_until;
using testsupport::writeFile;
using testsupport::writeNumberedPdf;
using testsupport::writePdf;
using testsupport::writeStructuredPdf;

using ScriptRunTest = ScriptWindowTest;

// The hang guard of the hot-folder runs, twice the usual one.
constexpr int hotFolderBound = 120000;

TEST_F(ScriptRunTest, RecordedSessionReplaysToTheSameBytes) {
  // Record rotate -> blank pages -> duplicate on three files by hand.
  w->new_script->setText("session");
  w->add_button->click();
  ASSERT_EQ(w->scripts->currentText(), "session");
  w->description->setPlainText("Turn, pad\nand double\r\nthe proofs");  // Qt gives LF; a pasted CR LF too
  w->record_button->click();
  ASSERT_EQ(common::script_mode, "n");
  EXPECT_EQ(launcher->menu(199)->text(), "STOP SCRIPT");

  const std::string hand = dir("hand"), run = dir("run");
  std::vector<std::string> names = {"a.pdf", "b.pdf", "c.pdf"};
  for (std::size_t i = 0; i < names.size(); ++i) {
    writeNumberedPdf(hand + "/" + names[i], static_cast<int>(i) + 2, 400, 600);
    writeNumberedPdf(run + "/" + names[i], static_cast<int>(i) + 2, 400, 600);
  }
  common::input_files.clear();
  for (const auto& n : names) common::input_files.push_back(hand + "/" + n);
  {
    rotate* r = rotate_instance();
    r->show();
    r->rot->setCurrentIndex(1);
    r->do_action();
    r->close();
    blank_page* b = blank_page_instance();
    b->show();
    b->fblanks->setText("1");
    b->lblanks->setText("2");
    b->do_action();
    b->close();
    duplicate* d = duplicate_instance();
    d->show();
    d->times->setText("2");
    d->do_action();
    d->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  const common::PathList by_hand = common::input_files;
  ASSERT_EQ(by_hand.size(), 3u);
  launcher->menu(199)->click();  // STOP SCRIPT
  ASSERT_EQ(common::script_mode, "");

  const std::string recorded = readFile(dataFile("scripts/session.sts"));
  EXPECT_EQ(recorded.substr(0, recorded.find('\n')), "Description~Turn, pad|and double|the proofs");

  // Replay on the same three files elsewhere.
  reopen();
  choose_script("session");
  EXPECT_EQ(w->seq_name, (common::StringList{"rotate", "blank_page", "duplicate"}));
  EXPECT_EQ(w->description->toPlainText().toStdString(), "Turn, pad\nand double\nthe proofs");
  list({run + "/a.pdf", run + "/b.pdf", run + "/c.pdf"});
  EXPECT_EQ(w->execute_button->text(), "Execute Script - 3 Files");
  ASSERT_TRUE(w->execute_button->isEnabled());
  common::view_imposed = true;
  prompter.clearRecords();
  w->execute_button->click();

  EXPECT_TRUE(prompter.messages.empty()) << prompter.lastMessage();
  EXPECT_EQ(common::script_mode, "");
  EXPECT_TRUE(common::view_imposed);
  EXPECT_TRUE(viewed.empty());
  EXPECT_TRUE(common::open_modules.empty());
  ASSERT_EQ(common::input_files.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(common::input_files[i].filename(), by_hand[i].filename());
    EXPECT_EQ(common::input_files[i].parent_path(), fs::path(run));
    const std::string replayed = readFile(common::input_files[i].string());
    EXPECT_FALSE(replayed.empty());
    EXPECT_TRUE(replayed == readFile(by_hand[i].string())) << common::input_files[i];
  }
}

TEST_F(ScriptRunTest, ImpositionStepAndSpecialStepsReplay) {
  const std::string first = dir("first"), second = dir("second");
  writeNumberedPdf(first + "/in.pdf", 4, 200, 300);
  writeNumberedPdf(second + "/in.pdf", 4, 200, 300);
  // Record one n-up step by hand.
  {
    ups_window* u = ups_instance();
    u->show();
    u->rows->setText("1");
    u->columns->setText("2");
    u->auto_->setChecked(true);
    common::script_mode = "n";
    ASSERT_TRUE(common::script_out.open(tmp.file("ups.sts"), false));
    common::input_files = {first + "/in.pdf"};
    u->do_action();
    common::script_out.close();
    common::script_mode.clear();
    u->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  ASSERT_TRUE(fileExists(first + "/in_ups.pdf"));
  addScript("impose",
            "Description~n-up\n"
            "new\n"
            "info\nImposing|now\n"
            "save\n"
            "info\n\n"
            "recall\n" +
                readFile(tmp.file("ups.sts")) + "not_a_step\n");
  list({second + "/in.pdf"});
  prompter.clearRecords();
  w->execute_button->click();
  EXPECT_EQ(prompter.messages, std::vector<std::string>{"Imposing\nnow"});
  EXPECT_EQ(common::base_file, fs::path(second + "/in.pdf"));
  ASSERT_EQ(common::input_files, std::vector<common::Path>{second + "/in_ups.pdf"});
  EXPECT_TRUE(readFile(second + "/in_ups.pdf") == readFile(first + "/in_ups.pdf"));
  EXPECT_TRUE(common::saved_files.empty());
}

// A tool window a run opened on an empty batch waits for the operator; this hand closes such
// windows and counts them, so that a run that should have passed them over cannot hang a test.
class EmptyStepCloser {
 public:
  explicit EmptyStepCloser(std::initializer_list<const char*> modules) : modules_(modules) {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      for (const char* m : modules_) {
        auto* step = qobject_cast<ModuleWindow*>(module_host::moduleWindow(m));
        if (step && !step->is_closed() && common::input_files.empty()) {
          ++closed;
          step->close();
        }
      }
    });
    timer_.start(30);
  }
  int closed = 0;

 private:
  std::vector<const char*> modules_;
  QTimer timer_;
};

TEST_F(ScriptRunTest, ABrokenFileLeavesTheRunAndEveryOtherFileReachesTheLastStep) {
  // Record a quarter turn, a blank first page and every page twice, by hand on one file.
  w->new_script->setText("three");
  w->add_button->click();
  w->record_button->click();
  ASSERT_EQ(common::script_mode, "n");
  common::input_files = {writeNumberedPdf(dir("hand") + "/proof.pdf", 2, 400, 600)};
  {
    rotate* r = rotate_instance();
    r->show();
    r->do_action();
    r->close();
    blank_page* b = blank_page_instance();
    b->show();
    b->fblanks->setText("1");
    b->do_action();
    b->close();
    duplicate* d = duplicate_instance();
    d->show();
    d->times->setText("2");
    d->do_action();
    d->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  launcher->menu(199)->click();  // STOP SCRIPT
  reopen();
  addScript("each", "continue\nthree|1\n", false);

  // Five jobs shaped as they come: bookmarks, links, labels and a form; a crop box on a turned
  // page; plain pages; and a damaged file in the middle.
  auto jobs = [](const std::string& d) {
    writeStructuredPdf(d + "/a.pdf");
    FixturePage turned = makePage(842, 595, 90);
    turned.crop = Box{20, 20, 822, 575};
    writePdf(d + "/b.pdf", {turned, makePage(595, 842)});
    testsupport::makeTruncated(d + "/broken.pdf");
    writeNumberedPdf(d + "/d.pdf", 3, 300, 500);
    writeNumberedPdf(d + "/e.pdf", 1);
    std::vector<std::string> listed;
    for (const char* n : {"a", "b", "broken", "d", "e"}) listed.push_back(d + "/" + n + ".pdf");
    return listed;
  };
  const std::map<std::string, int> pages = {{"a", 4}, {"b", 2}, {"d", 3}, {"e", 1}};

  struct Case {
    const char* name;
    const char* script;  // "three" runs all files at once; "each" chains to it one file at a time
  };
  for (const Case c : {Case{"whole", "three"}, Case{"one at a time", "each"}}) {
    SCOPED_TRACE(c.name);
    const std::string d = dir(c.name);
    choose_script(c.script);
    w->PushButton5->click();
    list(jobs(d));
    EmptyStepCloser hand({"rotate", "blank_page", "duplicate"});
    prompter.clearRecords();
    w->execute_button->click();

    EXPECT_EQ(hand.closed, 0);  // the broken file's later steps were passed over, not opened to wait
    ASSERT_EQ(prompter.messages.size(), 1u) << prompter.lastMessage();
    EXPECT_EQ(prompter.messages[0].rfind("The script went on without this file, which could not be processed:\n"
                                         "broken.pdf at the rotate step: ",
                                         0),
              0u)
        << prompter.messages[0];
    for (const auto& [name, n] : pages) {
      const std::string out = d + "/" + name + "_rotated_blank_duplicated.pdf";
      ASSERT_TRUE(fileExists(out)) << out;
      const testsupport::InspectedPdf doc = testsupport::inspectPdf(out);
      EXPECT_EQ(doc.pageCount(), 2 * (n + 1)) << out;
      EXPECT_TRUE(doc.pages[1].texts.size() > 0 || doc.pages[1].leafForms().size() > 0) << out;
    }
    EXPECT_FALSE(fileExists(d + "/broken_rotated.pdf"));
    EXPECT_EQ(common::script_mode, "");
    EXPECT_TRUE(common::open_modules.empty());
  }
}

TEST_F(ScriptRunTest, AfterFailuresEmptiedTheBatchASaveStillMakesTheNextStepWait) {
  const std::string d = dir("files");
  testsupport::makeNotPdf(d + "/broken.pdf");
  addScript("s",
            "rotate\nrotate_flip~1,0|rot~0\n"
            "duplicate\ntimes~2\n"  // nothing left to work on: passed over
            "save\n"
            "rotate\nrotate_flip~1,0|rot~0\n");  // an empty batch after "save": waits
  list({d + "/broken.pdf"});
  EmptyStepCloser hand({"rotate", "duplicate"});
  prompter.clearRecords();
  w->execute_button->click();
  EXPECT_EQ(hand.closed, 1);
  EXPECT_FALSE(module_host::isModuleOpen("duplicate"));
  ASSERT_EQ(prompter.messages.size(), 1u);
  EXPECT_NE(prompter.messages[0].find("broken.pdf at the rotate step: "), std::string::npos);
}

TEST_F(ScriptRunTest, RecordingRefusesATextTheStepLineCannotCarry) {
  w->new_script->setText("texts");
  w->add_button->click();
  w->record_button->click();
  ASSERT_EQ(common::script_mode, "n");
  const std::string d = dir("files");
  writeStructuredPdf(d + "/a.pdf");
  struct Case {
    const char* text;
    std::function<ModuleWindow*(const QString&)> set;  // opens the window with the text typed
    const char* output;
  };
  const std::vector<Case> cases = {
      {"Job A|B~C",
       [](const QString& t) {
         ups_window* u = ups_instance();
         u->show();
         u->auto_->setChecked(true);
         u->job_desc->setText(t);
         return static_cast<ModuleWindow*>(u);
       },
       "a_ups.pdf"},
      {"Cut|here",
       [](const QString& t) {
         split* sp = split_instance();
         sp->show();
         sp->desc->setText(t);
         return static_cast<ModuleWindow*>(sp);
       },
       "a_split.pdf"},
      {"No~1",
       [](const QString& t) {
         add_text* a = add_text_instance();
         a->show();
         a->prefix_text->setText(t);
         return static_cast<ModuleWindow*>(a);
       },
       "a_text.pdf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    common::input_files = {d + "/a.pdf"};
    ModuleWindow* tool = c.set(QString::fromUtf8(c.text));
    prompter.clearRecords();
    tool->do_action();
    EXPECT_EQ(prompter.messages,
              std::vector<std::string>{"The text \"" + std::string(c.text) +
                                       "\" holds \"|\" or \"~\", which a script step cannot keep: the step is not "
                                       "recorded and nothing was written. Change the text and run the step again."});
    EXPECT_FALSE(fileExists(d + "/" + c.output));
    EXPECT_EQ(common::input_files, common::PathList{d + "/a.pdf"});
    tool->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  launcher->menu(199)->click();  // STOP SCRIPT
  EXPECT_EQ(readFile(dataFile("scripts/texts.sts")), "Description~No description available\n");
}

TEST_F(ScriptRunTest, ChainsRunNestedAndCyclesAreRefused) {
  const std::string d = dir("files");
  for (const char* n : {"a.pdf", "b.pdf", "c.pdf", "d.pdf", "e.pdf"}) writeFile(d + "/" + n, "x");
  addScript("B", "info\nB ran\ncontinue\nC|\n", false);
  addScript("C", "info\nC ran\ncontinue\nA|\n", false);
  addScript("A", "info\nA ran\ncontinue\nB|\n");
  list({d + "/a.pdf"});
  prompter.clearRecords();
  w->execute_button->click();
  EXPECT_EQ(prompter.messages,
            (std::vector<std::string>{"A ran", "B ran", "C ran",
                                      "The script A continues with itself through its chain of scripts, so the "
                                      "chain stops here."}));
  EXPECT_EQ(common::script_mode, "");

  // Batches chaining to a script: each batch chains once, the outer loop keeps its own rows
  // and script, and the rows no full batch takes are named.
  addScript("one", "info\none ran\n", false);
  addScript("outer", "info\nouter ran\ncontinue\none|\n");
  w->PushButton5->click();
  list({d + "/a.pdf", d + "/b.pdf", d + "/c.pdf", d + "/d.pdf", d + "/e.pdf"});
  w->no_files->setText("2");
  EXPECT_EQ(w->execute_button->text(), "Execute Script - 5 Files, 2 files at a time.");
  prompter.clearRecords();
  w->execute_button->click();
  EXPECT_EQ(prompter.messages, (std::vector<std::string>{"outer ran", "one ran", "outer ran", "one ran",
                                                         "Only full batches of 2 files were run. Not run: e.pdf."}));
  EXPECT_EQ(w->file_rows(), (common::StringList{d + "/c.pdf", d + "/d.pdf"}));
  EXPECT_EQ(w->scripts->currentText(), "one");

  // A continue naming no listed script ends the chain with row 0 chosen.
  addScript("lost", "continue\nnowhere|3\n");
  prompter.clearRecords();
  w->do_script();
  EXPECT_EQ(prompter.messages, std::vector<std::string>{"The script nowhere to continue with does not exist."});
  EXPECT_EQ(w->scripts->currentIndex(), 0);
  EXPECT_FALSE(w->execute_button->isEnabled());
}

TEST_F(ScriptRunTest, NoFullBatchRunsNothingAndSaysSo) {
  addScript("x", "info\nx ran\n");
  list({tmp.file("a.pdf"), tmp.file("b.pdf")});
  for (const char* n : {"0", "-2", "a"}) {
    w->no_files->setText(n);
    prompter.clearRecords();
    w->do_script();
    EXPECT_EQ(prompter.messages, std::vector<std::string>{"No file was run: the number of files at a time (" +
                                                          std::string(n) + ") is less than 1."});
  }
  w->no_files->setText("3");
  prompter.clearRecords();
  w->do_script();
  EXPECT_EQ(prompter.messages,
            std::vector<std::string>{"Only full batches of 3 files were run. Not run: a.pdf, b.pdf."});
}

TEST_F(ScriptRunTest, AMissingScriptFileStopsBeforeTheRun) {
  addScript("gone", "info\nran\nrotate\nrot~0\n");
  list({tmp.file("a.pdf")});
  ASSERT_TRUE(w->execute_button->isEnabled());
  fs::remove(dataFile("scripts/gone.sts"));
  common::view_imposed = true;
  common::script_mode = "";
  prompter.clearRecords();
  w->do_script();
  EXPECT_EQ(prompter.messages, std::vector<std::string>{"This script does not exist."});
  EXPECT_EQ(common::script_mode, "");
  EXPECT_TRUE(common::view_imposed);
  EXPECT_EQ(w->sequence->count(), 0);
  EXPECT_TRUE(w->seq_name.empty());
  EXPECT_TRUE(w->seq_params.empty());
  EXPECT_FALSE(w->execute_button->isEnabled());
  // The list no longer lets it run.
  w->PushButton5->click();
  list({tmp.file("a.pdf")});
  EXPECT_FALSE(w->execute_button->isEnabled());
}

TEST_F(ScriptRunTest, VariablesReachTheToolsParameterLines) {
  const std::string d = dir("files");
  writeNumberedPdf(d + "/a.pdf", 1);
  addScript("vars", "duplicate\ntimes~{n}|page_wise~{flags}\n");
  ASSERT_EQ(w->var_list->rowCount(), 2);
  w->var_list->item(0, 1)->setText("repeat(3,1)");
  list({d + "/a.pdf"});
  w->execute_button->click();
  EXPECT_EQ(common::script_var_names, (common::StringList{"n", "flags"}));
  EXPECT_EQ(common::script_var_values, (common::StringList{"3", ""}));
  EXPECT_EQ(testsupport::inspectPdf(d + "/a_duplicated.pdf").pageCount(), 3);
}

// ---- Hot folders -------------------------------------------------------------------------------

class HotFolderRun : public ScriptRunTest {
 protected:
  void SetUp() override {
    ScriptRunTest::SetUp();
    hot = tmp.path() + "/Desktop/hot folders";
    for (const char* f : {"hot1_in", "hot1_ok", "hot_temp", "hot1_out"})
      tmp.subdir(std::string("Desktop/hot folders/") + f);
    writeFile(hot + "/hot_temp/keep.txt", "keep");
    addScript("turn", "rotate\nrotate_flip~1,0|rot~0\n");
    w->PushButton10->click();
  }
  std::vector<std::string> entries(const std::string& folder) { return testsupport::namesIn(hot + "/" + folder); }
  // As many ticks as a job that has stopped changing needs to be taken.
  void look(int ticks = hot_folder::kSettledLooks + 1) {
    for (int i = 0; i < ticks; ++i) w->hot_action();
  }
  std::string hot;
};

TEST_F(HotFolderRun, AJobLandsInTheOutputWithItsCopyKept) {
  EXPECT_TRUE(w->check_input->isActive());
  EXPECT_EQ(w->PushButton10->text(), "Disable Hot Folders");
  EXPECT_TRUE(w->PushButton10->isHidden());
  list({tmp.file("listed.pdf")});
  writeNumberedPdf(hot + "/hot1_in/job.pdf", 2);
  look(hot_folder::kSettledLooks);  // the file may still be arriving
  EXPECT_TRUE(fileExists(hot + "/hot1_in/job.pdf"));
  w->hot_action();
  EXPECT_TRUE(prompter.messages.empty()) << prompter.lastMessage();
  EXPECT_TRUE(entries("hot1_in").empty());
  EXPECT_EQ(entries("hot1_ok"), std::vector<std::string>{"job.pdf"});
  EXPECT_EQ(entries("hot1_out"), std::vector<std::string>{"job_rotated.pdf"});
  EXPECT_EQ(entries("hot_temp"), std::vector<std::string>{"keep.txt"});
  EXPECT_EQ(testsupport::inspectPdf(hot + "/hot1_out/job_rotated.pdf").pageCount(), 2);
  EXPECT_EQ(w->file_rows(), common::StringList{tmp.file("listed.pdf")});  // listed rows untouched
  EXPECT_TRUE(w->check_input->isActive());
}

// A watch stopped mid-job (the program was killed) leaves a Ghostscript job and the same job
// through cairo and MuPDF in their folders in "hot_temp", and a half copy in "hot1_ok". The
// window opened again runs each through the real tool, tells once what it put back, and leaves
// one copy and one result of each, their pages all there. A damaged job it left is run again
// too, and refused again, and stays.
TEST_F(HotFolderRun, AWatchOpenedAgainRunsTheJobsAStoppedOneLeft) {
  const std::string gs = tmp.file("gs.pdf");
  ASSERT_TRUE(testsupport::writeGhostscriptJob(gs, 3)) << "Ghostscript is needed";
  std::vector<std::string> names = {"Ghostscript job.pdf"};
  fs::copy_file(gs, hot + "/hot1_in/Ghostscript job.pdf");
  for (const testsupport::OtherWriter& other : testsupport::otherWriters())
    if (other.name != "Ghostscript") {
      ASSERT_TRUE(testsupport::rewriteWith(other, gs, hot + "/hot1_in/" + other.name + " job.pdf")) << other.name;
      names.push_back(other.name + " job.pdf");
    }
  std::string why;
  ASSERT_TRUE(testsupport::writeCairoTail(hot + "/hot1_in/cairo_tail.pdf", tmp.subdir("cairo tail"), &why)) << why;
  std::sort(names.begin(), names.end());
  std::map<std::string, std::string> bytes;
  std::string listed;
  for (const std::string& name : names) {
    bytes[name] = readFile(hot + "/hot1_in/" + name);
    listed += (listed.empty() ? "" : ", ") + name;
  }
  const hot_folder::Folders folders{hot + "/hot1_in", hot + "/hot1_ok", hot + "/hot_temp", hot + "/hot1_out"};
  {
    hot_folder::Watch stopped;
    for (const std::string& name : names) ASSERT_TRUE(stopped.take(folders, folders.input / name).job) << name;
    ASSERT_TRUE(stopped.take(folders, folders.input / "cairo_tail.pdf").job);
  }
  writeFile(hot + "/hot1_ok/.next.pdf.plivane-Ab3dE9", "the start of a copy");
  look(hot_folder::kUnfinishedLooks + 5);
  EXPECT_TRUE(prompter.messages.empty()) << prompter.lastMessage();
  ASSERT_TRUE(w->hot_failures);
  const std::string told = w->hot_failures_text->toPlainText().toStdString();
  EXPECT_EQ(told.substr(0, told.find('\n')),
            "The hot-folder watch had not finished these jobs when it stopped, and put them back into " + hot +
                "/hot1_in to be run again: " + listed + ", cairo_tail.pdf.");
  EXPECT_NE(told.find("\nThe hot-folder job cairo_tail.pdf was not processed. It is left at " + hot +
                      "/hot_temp/cairo_tail/cairo_tail.pdf and its copy is " + hot + "/hot1_ok/cairo_tail.pdf.\n"),
            std::string::npos)
      << told;
  EXPECT_TRUE(entries("hot1_in").empty());
  names.push_back("cairo_tail.pdf");
  EXPECT_EQ(entries("hot1_ok"), names);
  names.pop_back();
  EXPECT_EQ(entries("hot_temp"), (std::vector<std::string>{"cairo_tail", "keep.txt"}));
  EXPECT_EQ(entries("hot_temp/cairo_tail"), std::vector<std::string>{"cairo_tail.pdf"});
  std::vector<std::string> results;
  for (const std::string& name : names) {
    const std::string result = fs::path(name).stem().string() + "_rotated.pdf";
    results.push_back(result);
    EXPECT_TRUE(readFile(hot + "/hot1_ok/" + name) == bytes[name]) << name;
    EXPECT_EQ(testsupport::inspectPdf(hot + "/hot1_out/" + result).pageCount(), 3) << result;
    EXPECT_NE(testsupport::extractLetters(hot + "/hot1_ok/" + name), "") << name;
    EXPECT_EQ(testsupport::extractLetters(hot + "/hot1_out/" + result),
              testsupport::extractLetters(hot + "/hot1_ok/" + name))
        << result;
  }
  std::sort(results.begin(), results.end());
  EXPECT_EQ(entries("hot1_out"), results);
  EXPECT_TRUE(w->check_input->isActive());
}

TEST_F(HotFolderRun, AFailingJobStaysWhileTheWatchGoesOnToTheNext) {
  addScript("turn twice", "rotate\nrotate_flip~1,0|rot~0\nduplicate\ntimes~2\n");
  testsupport::makeTruncated(hot + "/hot1_in/bad.pdf");
  const std::string original = readFile(hot + "/hot1_in/bad.pdf");
  // Never whole, it is taken once it has been still for long.
  look(hot_folder::kUnfinishedLooks);
  prompter.clearRecords();
  w->hot_action();
  // No box waits for someone to click it: the reason is in the failures window.
  EXPECT_TRUE(prompter.messages.empty()) << prompter.lastMessage();
  ASSERT_TRUE(w->hot_failures);
  EXPECT_TRUE(w->hot_failures->isVisible());
  EXPECT_FALSE(w->hot_failures->isModal());
  const std::string reported = w->hot_failures_text->toPlainText().toStdString();
  EXPECT_NE(reported.find("The hot-folder job bad.pdf was not processed. It is left at " + hot +
                          "/hot_temp/bad/bad.pdf and its copy is " + hot + "/hot1_ok/bad.pdf."),
            std::string::npos)
      << reported;
  EXPECT_NE(reported.find("bad.pdf at the rotate step: "), std::string::npos) << reported;
  EXPECT_TRUE(w->check_input->isActive());
  EXPECT_EQ(w->PushButton10->text(), "Disable Hot Folders");
  EXPECT_EQ(entries("hot_temp"), (std::vector<std::string>{"bad", "keep.txt"}));
  EXPECT_EQ(readFile(hot + "/hot_temp/bad/bad.pdf"), original);
  EXPECT_EQ(readFile(hot + "/hot1_ok/bad.pdf"), original);
  EXPECT_TRUE(entries("hot1_out").empty());

  // The next job runs through; the failed one stays where it is.
  writeStructuredPdf(hot + "/hot1_in/good.pdf");
  look();
  EXPECT_TRUE(prompter.messages.empty()) << prompter.lastMessage();
  EXPECT_EQ(entries("hot1_out"), std::vector<std::string>{"good_rotated_duplicated.pdf"});
  EXPECT_EQ(testsupport::inspectPdf(hot + "/hot1_out/good_rotated_duplicated.pdf").pageCount(), 8);
  EXPECT_EQ(entries("hot_temp"), (std::vector<std::string>{"bad", "keep.txt"}));
  EXPECT_EQ(entries("hot1_ok"), (std::vector<std::string>{"bad.pdf", "good.pdf"}));
  EXPECT_TRUE(w->check_input->isActive());
  EXPECT_EQ(w->hot_failures_text->toPlainText().toStdString(), reported);  // nothing more went wrong
}

TEST_F(HotFolderRun, WhatAJobsRunSaysGoesToTheWindowNotToABox) {
  // A page without a size is copied unchanged, and said so; a message step says its text.
  addScript("turn and tell", "rotate\nrotate_flip~1,0|rot~0\ninfo\nTurned\n");
  testsupport::FixturePage bare = makePage(300, 400);
  bare.noMedia = true;
  writePdf(hot + "/hot1_in/job.pdf", {bare, makePage(300, 400)});
  look(hot_folder::kSettledLooks);
  prompter.clearRecords();
  w->hot_action();
  EXPECT_TRUE(prompter.messages.empty()) << prompter.lastMessage();
  EXPECT_EQ(entries("hot1_out"), std::vector<std::string>{"job_rotated.pdf"});
  ASSERT_TRUE(w->hot_failures);
  EXPECT_FALSE(w->hot_failures->isModal());
  EXPECT_EQ(w->hot_failures_text->toPlainText().toStdString(),
            "The hot-folder job job.pdf was processed; its run said:\n"
            "Page 1 of job.pdf has no width or height and was copied unchanged.\nTurned\n");
  EXPECT_TRUE(w->check_input->isActive());
}

TEST_F(HotFolderRun, ATickDuringARunWaitsForTheRunToEnd) {
  const std::string d = dir("files");
  writeNumberedPdf(d + "/mine.pdf", 2);
  writeNumberedPdf(hot + "/hot1_in/job.pdf", 1);
  addScript("mine", "wait\n\nrotate\nrotate_flip~1,0|rot~0\nduplicate\ntimes~2\n");
  list({d + "/mine.pdf"});
  // While the operator's run waits on its rotate step, the watch ticks many times: the hand
  // resumes after it has counted them, however long they take to come.
  constexpr int kTicks = 20;
  w->check_input->setInterval(20);
  int ticks_while_waiting = -1;
  bool resumed = false;
  QObject::connect(w->check_input, &QTimer::timeout, [&] {
    if (ticks_while_waiting >= 0 && !resumed) ++ticks_while_waiting;
  });
  QElapsedTimer waiting;
  QTimer operator_hand;
  QObject::connect(&operator_hand, &QTimer::timeout, [&] {
    for (const char* m : {"duplicate", "rotate"}) {
      auto* step = qobject_cast<ModuleWindow*>(module_host::moduleWindow(m));
      if (step && waiting.isValid() && waiting.elapsed() > 60000) step->close();  // a run gone astray
      if (!step || step->action_button->text() != "RESUME") continue;
      if (std::string(m) == "rotate" && !waiting.isValid()) {
        waiting.start();
        ticks_while_waiting = 0;
      }
      if (std::string(m) == "rotate" && ticks_while_waiting < kTicks) return;
      resumed = true;
      step->action_button->click();
      return;
    }
  });
  operator_hand.start(30);
  w->execute_button->click();
  operator_hand.stop();
  w->check_input->setInterval(1000);
  EXPECT_GE(ticks_while_waiting, kTicks);
  EXPECT_EQ(entries("hot1_in"), std::vector<std::string>{"job.pdf"});
  EXPECT_TRUE(entries("hot1_out").empty());
  EXPECT_EQ(entries("hot_temp"), std::vector<std::string>{"keep.txt"});
  // The operator's run did all its steps.
  EXPECT_EQ(common::input_files, common::PathList{d + "/mine_rotated_duplicated.pdf"});
  EXPECT_TRUE(common::open_modules.empty());

  // After the run, the job is taken at the next ticks (by a script that does not pause).
  choose_script("turn");
  look();
  EXPECT_EQ(entries("hot1_out"), std::vector<std::string>{"job_rotated.pdf"});
  EXPECT_TRUE(entries("hot1_in").empty());
}

TEST_F(HotFolderRun, NoScriptChosenLeavesTheJobWaiting) {
  w->scripts->setCurrentIndex(0);
  writeNumberedPdf(hot + "/hot1_in/job.pdf", 1);
  look();
  EXPECT_TRUE(fileExists(hot + "/hot1_in/job.pdf"));
  EXPECT_TRUE(w->check_input->isActive());
}

TEST_F(ScriptRunTest, WaitPausesTheNextStepUntilResumeAndAnEmptyBatchWaitsForTheOperator) {
  const std::string d = dir("files");
  writeNumberedPdf(d + "/a.pdf", 2);
  addScript("pause",
            "wait\nCheck the sheet|then resume\n"
            "rotate\nrotate_flip~1,0|rot~0\n"
            "save\n"
            "rotate\nrotate_flip~1,0|rot~0\n"
            "recall\n");
  list({d + "/a.pdf"});
  // The operator: presses RESUME when a step waits, closes a step that has no files.
  int resumed = 0, closed = 0;
  QTimer operator_hand;
  QObject::connect(&operator_hand, &QTimer::timeout, [&] {
    auto* r = qobject_cast<ModuleWindow*>(module_host::moduleWindow("rotate"));
    if (!r) return;
    if (r->action_button->text() == "RESUME") {
      ++resumed;
      r->action_button->click();
    } else if (common::input_files.empty()) {
      ++closed;
      r->close();
    }
  });
  operator_hand.start(30);
  prompter.clearRecords();
  w->execute_button->click();
  operator_hand.stop();
  EXPECT_EQ(prompter.messages, std::vector<std::string>{"Check the sheet\nthen resume"});
  EXPECT_EQ(resumed, 1);
  EXPECT_EQ(closed, 1);
  EXPECT_FALSE(common::script_wait);
  EXPECT_EQ(common::input_files, std::vector<common::Path>{d + "/a_rotated.pdf"});
  EXPECT_FALSE(fileExists(d + "/a_rotated_rotated.pdf"));
  EXPECT_TRUE(common::open_modules.empty());
}

TEST_F(HotFolderRun, TheTimerTakesAJobOnItsOwnAndTheSwitchTurnsItOff) {
  writeNumberedPdf(hot + "/hot1_in/job.pdf", 1);
  ASSERT_TRUE(wait_until([&] { return fileExists(hot + "/hot1_out/job_rotated.pdf"); }, hotFolderBound));
  EXPECT_TRUE(w->check_input->isActive());
  w->PushButton10->click();
  EXPECT_FALSE(w->check_input->isActive());
  EXPECT_EQ(w->PushButton10->text(), "Enable Hot Folders");
}

// Where a sender that writes a job in pieces pauses: every cut lies inside the file's first
// object, so nothing before the last piece can be read as a PDF.
std::vector<std::string> in_pieces(const std::string& whole, int pieces) {
  const std::size_t first_object = whole.find("endobj");
  std::vector<std::string> out;
  std::size_t at = 0;
  for (int i = 1; i < pieces; ++i) {
    const std::size_t cut = first_object * static_cast<std::size_t>(i) / static_cast<std::size_t>(pieces);
    out.push_back(whole.substr(at, cut - at));
    at = cut;
  }
  out.push_back(whole.substr(at));
  return out;
}

TEST_F(HotFolderRun, AJobSentInTwoPiecesWithAPauseIsRunOnceWhole) {
  // A sender that pauses half-way, as a network share or a spooler does, starting right after
  // a tick of the watch, for as many of its own ticks as the first piece needs to settle and be
  // read, and one more. The job has bookmarks, links, labels and a form.
  const std::string whole = readFile(writeStructuredPdf(tmp.file("job.pdf")));
  const std::vector<std::string> pieces = in_pieces(whole, 2);
  std::ofstream sender;
  int looks_at_the_piece = 0;
  bool sent = false, waiting_at_the_pause = false;
  // Connected after the window's own: each tick here follows the watch's look.
  QObject::connect(w->check_input, &QTimer::timeout, [&] {
    if (sent) return;
    if (!sender.is_open()) {
      sender.open(hot + "/hot1_in/job.pdf", std::ios::binary);
      sender << pieces[0] << std::flush;
      return;
    }
    if (++looks_at_the_piece < hot_folder::kSettledLooks + 2) return;
    waiting_at_the_pause = entries("hot1_in") == std::vector<std::string>{"job.pdf"} && entries("hot1_ok").empty();
    sender << pieces[1] << std::flush;
    sender.close();
    sent = true;
  });
  ASSERT_TRUE(wait_until([&] { return fileExists(hot + "/hot1_out/job_rotated.pdf"); }, hotFolderBound));
  ASSERT_TRUE(sent);
  EXPECT_TRUE(waiting_at_the_pause);  // not taken half-written
  EXPECT_EQ(testsupport::inspectPdf(hot + "/hot1_out/job_rotated.pdf").pageCount(), 4);
  EXPECT_TRUE(readFile(hot + "/hot1_ok/job.pdf") == whole);
  EXPECT_EQ(entries("hot_temp"), std::vector<std::string>{"keep.txt"});
  EXPECT_FALSE(w->hot_failures);  // nothing failed or was told
}

// The same at the window's looks, the second piece appended after a pause of 5 and of 20
// looks: the first piece settles but is not whole, so nothing is taken before the rest.
TEST_F(HotFolderRun, AJobAppendedAfterAPauseOfLooksIsTakenOnceWhole) {
  const std::string whole = readFile(writeStructuredPdf(tmp.file("whole.pdf")));
  for (int pause : {5, 20}) {
    SCOPED_TRACE("a pause of " + std::to_string(pause) + " looks");
    for (const char* f : {"hot1_ok", "hot1_out"}) {
      fs::remove_all(hot + "/" + f);
      fs::create_directory(hot + "/" + f);
    }
    writeFile(hot + "/hot1_in/job.pdf", whole.substr(0, whole.size() / 2));
    look(pause);
    EXPECT_EQ(entries("hot1_in"), std::vector<std::string>{"job.pdf"});
    std::ofstream(hot + "/hot1_in/job.pdf", std::ios::binary | std::ios::app) << whole.substr(whole.size() / 2);
    look(hot_folder::kUnfinishedLooks + 5);
    EXPECT_TRUE(entries("hot1_in").empty());
    EXPECT_EQ(entries("hot1_ok"), std::vector<std::string>{"job.pdf"});
    EXPECT_TRUE(readFile(hot + "/hot1_ok/job.pdf") == whole);
    EXPECT_EQ(entries("hot1_out"), std::vector<std::string>{"job_rotated.pdf"});
    EXPECT_EQ(testsupport::extractLetters(hot + "/hot1_out/job_rotated.pdf"), "Page1AdaPage2Page3Page4");
    EXPECT_EQ(entries("hot_temp"), std::vector<std::string>{"keep.txt"});
    EXPECT_FALSE(w->hot_failures);  // nothing failed or was told
  }
}

TEST_F(HotFolderRun, AJobThatGrewWhileItsRunFailedGoesBackAndIsTakenAgainWhole) {
  const std::string whole = readFile(writeNumberedPdf(tmp.file("job.pdf"), 2));
  const std::vector<std::string> pieces = in_pieces(whole, 3);
  std::ofstream sender(hot + "/hot1_in/job.pdf", std::ios::binary);
  sender << pieces[0] << std::flush;
  // A pause so long that the piece is taken as it is.
  look(hot_folder::kUnfinishedLooks);
  // The sender goes on while the run of what was taken fails (the step's window is the first
  // to hand events round, before it reads the job).
  QTimer::singleShot(0, [&] { sender << pieces[1] << std::flush; });
  w->hot_action();
  EXPECT_EQ(entries("hot1_in"), std::vector<std::string>{"job.pdf"});
  EXPECT_EQ(readFile(hot + "/hot1_in/job.pdf"), pieces[0] + pieces[1]);
  EXPECT_EQ(entries("hot_temp"), std::vector<std::string>{"keep.txt"});
  EXPECT_EQ(readFile(hot + "/hot1_ok/job.pdf"), pieces[0]);
  EXPECT_TRUE(entries("hot1_out").empty());
  EXPECT_FALSE(w->hot_failures);  // nothing is told
  EXPECT_TRUE(prompter.messages.empty()) << prompter.lastMessage();
  EXPECT_TRUE(w->check_input->isActive());

  sender << pieces[2] << std::flush;
  sender.close();
  look();
  EXPECT_EQ(entries("hot1_out"), std::vector<std::string>{"job_rotated.pdf"});
  EXPECT_EQ(testsupport::inspectPdf(hot + "/hot1_out/job_rotated.pdf").pageCount(), 2);
  EXPECT_TRUE(readFile(hot + "/hot1_ok/job.pdf") == whole);  // the copy kept is replaced
  EXPECT_EQ(entries("hot_temp"), std::vector<std::string>{"keep.txt"});
  EXPECT_FALSE(w->hot_failures);
}

TEST_F(HotFolderRun, AJobDroppedWhileAScriptIsRecordedWaitsForTheRecordingToEnd) {
  w->new_script->setText("rec");
  w->add_button->click();
  w->record_button->click();
  ASSERT_EQ(common::script_mode, "n");
  writeNumberedPdf(hot + "/hot1_in/job.pdf", 1);
  // Ticks that still reach the window while the recording runs take nothing.
  look(hot_folder::kSettledLooks + 3);
  EXPECT_EQ(entries("hot1_in"), std::vector<std::string>{"job.pdf"});
  EXPECT_TRUE(entries("hot1_ok").empty());
  EXPECT_TRUE(entries("hot1_out").empty());
  EXPECT_EQ(common::script_mode, "n");
  EXPECT_TRUE(common::open_modules.empty());
  launcher->menu(199)->click();  // STOP SCRIPT
  EXPECT_EQ(readFile(dataFile("scripts/rec.sts")), "Description~No description available\n");

  // Once it has ended, the watch takes the job.
  reopen();
  choose_script("turn");
  w->PushButton10->click();
  look();
  EXPECT_EQ(entries("hot1_out"), std::vector<std::string>{"job_rotated.pdf"});
  EXPECT_TRUE(entries("hot1_in").empty());
  EXPECT_EQ(readFile(dataFile("scripts/rec.sts")), "Description~No description available\n");
}

TEST_F(HotFolderRun, AJobMadeIntoTwoFilesThatFailsOnOneStaysWithThatFailureShown) {
  // The job and its doubled copy go on together; page 3 is in the copy only.
  addScript("two of it",
            "new\n"
            "duplicate\ntimes~2\n"
            "base\n"
            "page\neven_odd~1,0,0,0,0,0,0,0,0|ex_pages~3|back~0|last_page~0|inter_pages~2|\n");
  writeNumberedPdf(hot + "/hot1_in/job.pdf", 2);
  const std::string original = readFile(hot + "/hot1_in/job.pdf");
  look();
  EXPECT_TRUE(prompter.messages.empty()) << prompter.lastMessage();
  EXPECT_EQ(entries("hot_temp"), (std::vector<std::string>{"job", "keep.txt"}));
  EXPECT_EQ(readFile(hot + "/hot_temp/job/job.pdf"), original);
  EXPECT_EQ(entries("hot1_ok"), std::vector<std::string>{"job.pdf"});
  EXPECT_TRUE(entries("hot1_out").empty());
  ASSERT_TRUE(w->hot_failures);
  EXPECT_TRUE(w->hot_failures->isVisible());
  EXPECT_EQ(w->hot_failures->windowTitle(), "Hot-folder jobs");
  const std::string reported = w->hot_failures_text->toPlainText().toStdString();
  EXPECT_NE(reported.find("The hot-folder job job.pdf was not processed. It is left at " + hot +
                          "/hot_temp/job/job.pdf and its copy is " + hot + "/hot1_ok/job.pdf."),
            std::string::npos)
      << reported;
  EXPECT_NE(reported.find("job.pdf at the page step: Invalid page numbers. job.pdf has no page 3."), std::string::npos)
      << reported;
  EXPECT_TRUE(w->check_input->isActive());
}

// A last step that writes several files for the job: a folder of parts, or grey pages apart
// from colour ones. What it wrote is the result; an older result of the same name stays, and
// the new one takes the next free name.
TEST_F(HotFolderRun, AJobSplitIntoAFolderPutsOutTheWholeFolder) {
  addScript("split", "page\neven_odd~0,0,0,0,0,0,1,0,0|ex_pages~2|back~0|last_page~0|inter_pages~2|\n");
  const std::string older = hot + "/hot1_out/Pages from job", out = older + " (2)";
  tmp.subdir("Desktop/hot folders/hot1_out/Pages from job");
  writeFile(older + "/job_1-2.pdf", "an older part");
  writeFile(older + "/job_5-6.pdf", "a part of an older job");
  // Bookmarks, links, labels and a form.
  writeStructuredPdf(hot + "/hot1_in/job.pdf");
  look();
  EXPECT_TRUE(prompter.messages.empty()) << prompter.lastMessage();
  EXPECT_FALSE(w->hot_failures);  // nothing failed or was told
  EXPECT_TRUE(entries("hot1_in").empty());
  EXPECT_EQ(entries("hot1_ok"), std::vector<std::string>{"job.pdf"});
  EXPECT_EQ(entries("hot_temp"), std::vector<std::string>{"keep.txt"});
  EXPECT_EQ(entries("hot1_out"), (std::vector<std::string>{"Pages from job", "Pages from job (2)"}));
  EXPECT_EQ(testsupport::namesIn(older), (std::vector<std::string>{"job_1-2.pdf", "job_5-6.pdf"}));
  EXPECT_EQ(readFile(older + "/job_1-2.pdf"), "an older part");
  EXPECT_EQ(testsupport::namesIn(out), (std::vector<std::string>{"job_1-2.pdf", "job_3-4.pdf"}));
  EXPECT_EQ(testsupport::extractLetters(out + "/job_1-2.pdf"), "Page1AdaPage2");  // with its form
  EXPECT_EQ(testsupport::extractLetters(out + "/job_3-4.pdf"), "Page3Page4");
  for (const char* part : {"/job_1-2.pdf", "/job_3-4.pdf"}) EXPECT_TRUE(testsupport::qpdfCheck(out + part)) << part;
  EXPECT_TRUE(w->check_input->isActive());
}

TEST_F(HotFolderRun, AJobSeparatedIntoGreyAndColourPutsOutBothFilesAndNothingBetween) {
  addScript("turn and separate",
            "rotate\nrotate_flip~1,0|rot~0\n"
            "page\neven_odd~0,0,0,0,0,0,0,0,1|ex_pages~|back~0|last_page~0|inter_pages~2|\n");
  std::vector<FixturePage> pages;
  for (int i = 1; i <= 4; ++i) {
    FixturePage p = makePage(300 + 20 * i, 400);
    p.text = "Page " + std::to_string(i);
    if (i % 2 == 0) p.rects.push_back({{50, 50, 150, 250}, testsupport::Colour::rgb(1, 0, 0), {}});
    pages.push_back(p);
  }
  writePdf(hot + "/hot1_in/job.pdf", pages);
  writeFile(hot + "/hot1_out/job_rotated_Black.pdf", "an older result");
  look();
  EXPECT_TRUE(prompter.messages.empty()) << prompter.lastMessage();
  EXPECT_FALSE(w->hot_failures);
  EXPECT_EQ(entries("hot_temp"), std::vector<std::string>{"keep.txt"});  // the turned job went too
  // The pair takes the first number free for both.
  EXPECT_EQ(entries("hot1_out"), (std::vector<std::string>{"job_rotated_Black (2).pdf", "job_rotated_Black.pdf",
                                                           "job_rotated_Color (2).pdf"}));
  EXPECT_EQ(readFile(hot + "/hot1_out/job_rotated_Black.pdf"), "an older result");
  // Each page known by its width, which the quarter turn shows as its height.
  const auto shown_heights = [](const std::string& file) {
    std::vector<long> heights;
    for (const auto& p : testsupport::inspectPdf(file).pages)
      heights.push_back(std::lround(p.rotate % 180 ? p.media.width() : p.media.height()));
    return heights;
  };
  EXPECT_EQ(shown_heights(hot + "/hot1_out/job_rotated_Black (2).pdf"), (std::vector<long>{320, 360}));
  EXPECT_EQ(shown_heights(hot + "/hot1_out/job_rotated_Color (2).pdf"), (std::vector<long>{340, 380}));
}
