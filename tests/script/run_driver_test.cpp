// A run driven without any window: the driver over a stand-in window and stand-in tools that
// write their outputs beside their inputs, and the hot-folder job handling over real folders.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "common/common.h"
#include "common/step_params.h"
#include "script/hot_jobs.h"
#include "script/run_driver.h"
#include "support/fixtures.h"
#include "support/scripted_prompter.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using testsupport::namesIn;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

// The window as a run sees it: a list of scripts in a folder, the files to process, files at a
// time and variables.
class StandInWindow : public run_driver::Window {
 public:
  explicit StandInWindow(fs::path folder) : scripts_folder(std::move(folder)) {}
  std::string chosen_script() const override { return chosen; }
  bool chosen_script_exists() const override { return !chosen.empty() && fs::is_regular_file(common::script_file); }
  common::StringList file_rows() const override { return rows; }
  void list_files(const common::PathList& files) override { rows.assign(files.begin(), files.end()); }
  std::string files_at_a_time() const override { return at_a_time; }
  void set_files_at_a_time(const std::string& text) override { at_a_time = text; }
  std::vector<std::pair<std::string, std::string>> variables() const override { return vars; }
  bool choose_script(const std::string& name) override {
    // Loading a script empties the files at a time.
    at_a_time.clear();
    chosen = fs::exists(scripts_folder / (name + ".sts")) ? name : "";
    if (!chosen.empty()) common::script_file = scripts_folder / (name + ".sts");
    return !chosen.empty();
  }
  void press_execute() override { driver->do_script(); }
  void script_gone() override { ++gone; }

  fs::path scripts_folder;
  run_driver::Driver* driver = nullptr;
  std::string chosen;
  common::StringList rows;
  std::string at_a_time;
  std::vector<std::pair<std::string, std::string>> vars;
  int gone = 0;
};

// Tools that replace each file of the batch by "<name>_<module>.pdf" written beside it, and fail
// a file whose name holds "broken"; "split" makes one file of each part its line names. The
// launcher's buttons are only noted.
class StandInTools : public run_driver::Steps {
 public:
  bool is_open(const std::string& module) const override { return open_now.count(module) > 0; }
  void open(const std::string& module) override {
    const std::string line = common::script_in.read_line();
    done.push_back(module + " " + line + (common::script_mode == "r" && !common::view_imposed ? "" : " (not a run)"));
    common::PathList out;
    for (const common::Path& f : common::input_files) {
      if (f.filename().string().find("broken") != std::string::npos) {
        common::script_failures.push_back({f, module, "it is damaged."});
        continue;
      }
      const common::StringList parts = module == "split" ? common::split(line, ',') : common::StringList{module};
      for (const std::string& part : parts) {
        const common::Path made = f.parent_path() / (f.stem().string() + "_" + part + ".pdf");
        writeFile(made.string(), "from " + f.filename().string());
        out.push_back(made);
      }
    }
    common::input_files = out;
  }
  void press(const std::string& button) override { done.push_back("press " + button); }

  std::set<std::string> open_now;
  common::StringList done;
};

class RunDriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    common::script_mode.clear();
    common::view_imposed = true;
    common::input_files.clear();
    common::base_file.clear();
    common::script_failures.clear();
    window.driver = &driver;
  }
  void TearDown() override {
    common::script_in.close();
    common::script_mode.clear();
    common::input_files.clear();
    common::saved_files.clear();
    common::base_file.clear();
    common::script_failures.clear();
    common::script_var_names.clear();
    common::script_var_values.clear();
    common::script_file.clear();
  }
  void script(const std::string& name, const std::string& text) {
    ASSERT_TRUE(writeFile(tmp.subdir("scripts") + "/" + name + ".sts", text));
  }
  std::string file(const std::string& name) {
    const std::string path = tmp.subdir("files") + "/" + name;
    writeFile(path, name);
    return path;
  }
  std::string in_files(const std::string& name) { return tmp.path() + "/files/" + name; }

  testsupport::TempDir tmp;
  testsupport::ScriptedPrompter prompter;
  StandInWindow window{tmp.path() + "/scripts"};
  StandInTools tools;
  std::string next_script;
  run_driver::Driver driver{window, tools, next_script};
};

}  // namespace

TEST_F(RunDriverTest, BatchesRunEveryStepAndTheFilesThatFailedAreNamedOnceAtTheEnd) {
  script("s", "Description~two steps\nrotate\nrot~{turn}\ninfo\nChecked|twice\nduplicate\ntimes~2\n");
  ASSERT_TRUE(window.choose_script("s"));
  window.rows = {file("a.pdf"), file("broken.pdf"), file("c.pdf"), file("d.pdf"), file("e.pdf")};
  window.at_a_time = "2";
  window.vars = {{"turn", "repeat(90,2)"}};
  driver.do_script();

  EXPECT_EQ(common::script_var_names, common::StringList{"turn"});
  EXPECT_EQ(common::script_var_values, common::StringList{"90,90"});
  // Two full batches; e.pdf is left over. The broken file leaves the first batch at rotate.
  EXPECT_EQ(tools.done, (common::StringList{"rotate rot~{turn}", "press info", "duplicate times~2", "rotate rot~{turn}",
                                            "press info", "duplicate times~2"}));
  EXPECT_EQ(prompter.messages,
            (std::vector<std::string>{"Checked\ntwice", "Checked\ntwice",
                                      "Only full batches of 2 files were run. Not run: e.pdf.",
                                      "The script went on without this file, which could not be processed:\n"
                                      "broken.pdf at the rotate step: it is damaged."}));
  EXPECT_EQ(common::input_files,
            (common::PathList{in_files("c_rotate_duplicate.pdf"), in_files("d_rotate_duplicate.pdf")}));
  EXPECT_TRUE(fs::exists(in_files("a_rotate_duplicate.pdf")));
  EXPECT_EQ(common::script_mode, "");
  EXPECT_TRUE(common::view_imposed);
  EXPECT_EQ(window.rows.size(), 5u);  // a run leaves the files to process as they were
}

TEST_F(RunDriverTest, FailuresThatEmptiedTheBatchPassLaterStepsOverButASaveMakesThemWait) {
  script("s", "rotate\nr\nduplicate\nd\nsave\nrotate\nr2\n");
  ASSERT_TRUE(window.choose_script("s"));
  window.rows = {file("broken.pdf")};
  driver.do_script();
  // duplicate has nothing to work on and is passed over; after "save" the empty batch waits
  // for the operator in the step's window, as an operator's run does.
  EXPECT_EQ(tools.done, (common::StringList{"rotate r", "press save", "rotate r2"}));
  EXPECT_EQ(common::base_file, fs::path(in_files("broken.pdf")));  // one listed file is the base
}

TEST_F(RunDriverTest, AContinueStepNestsTheNextRunAndAChainBackIsRefused) {
  script("A", "rotate\nr\ncontinue\nB|1\nduplicate\nd\n");
  script("B", "info\nB ran\ncontinue\nC|\n");
  script("C", "continue\nA|\n");
  ASSERT_TRUE(window.choose_script("A"));
  window.rows = {file("a.pdf"), file("b.pdf")};
  driver.do_script();
  // The steps after "continue" still run; B then runs one file at a time over the batch as it
  // stood at the step. Its first run chains on to C, which would come back to A: the chain
  // stops there, and the whole run with it.
  EXPECT_EQ(tools.done, (common::StringList{"rotate r", "duplicate d", "press info"}));
  EXPECT_EQ(prompter.messages,
            (std::vector<std::string>{"B ran",
                                      "The script A continues with itself through its chain of scripts, "
                                      "so the chain stops here."}));
  EXPECT_EQ(window.rows, common::StringList{in_files("a_rotate.pdf")});  // as B's "continue" listed them
  EXPECT_EQ(window.chosen, "C");
  EXPECT_EQ(common::script_mode, "");
  EXPECT_FALSE(driver.running());

  // A chain to a script that is not listed ends there and says so.
  script("lost", "continue\nnowhere|2\n");
  ASSERT_TRUE(window.choose_script("lost"));
  prompter.clearRecords();
  driver.do_script();
  EXPECT_EQ(prompter.messages, std::vector<std::string>{"The script nowhere to continue with does not exist."});
  EXPECT_EQ(window.chosen, "");
}

TEST_F(RunDriverTest, AScriptFileThatWentStopsTheRunBeforeAnythingChanges) {
  script("gone", "rotate\nr\n");
  ASSERT_TRUE(window.choose_script("gone"));
  window.rows = {file("a.pdf")};
  fs::remove(common::script_file);
  driver.do_script();
  EXPECT_EQ(prompter.messages, std::vector<std::string>{"This script does not exist."});
  EXPECT_EQ(window.gone, 1);
  EXPECT_TRUE(tools.done.empty());
  EXPECT_TRUE(common::view_imposed);
  EXPECT_EQ(common::script_mode, "");
}

// ---- The hot-folder job handling ---------------------------------------------------------------

namespace {
// The window's side of the watch: its clock and the jobs window, and messages held as the
// window holds them.
class StandInHost : public hot_jobs::Host {
 public:
  void stop_watch() override { watching = false; }
  void start_watch() override { watching = true; }
  void tell(const std::string& text) override { told.push_back(text); }
  std::string held(const std::function<void()>& run) override {
    testsupport::ScriptedPrompter holding;
    run();
    std::string all;
    for (const std::string& m : holding.messages) all += (all.empty() ? "" : "\n") + m;
    return all;
  }
  bool watching = true;
  common::StringList told;
};
}  // namespace

class HotJobsTest : public RunDriverTest {
 protected:
  void SetUp() override {
    RunDriverTest::SetUp();
    folders = hot_folder::Folders::on_desktop(tmp.path());
    for (const auto& f : {folders.input, folders.ok, folders.temp, folders.output}) fs::create_directories(f);
    writeFile((folders.temp / "keep.txt").string(), "keep");
  }
  void look(int ticks = hot_folder::kSettledLooks + 1) {
    for (int i = 0; i < ticks; ++i) jobs.hot_action();
  }
  std::vector<std::string> in(const fs::path& folder) { return namesIn(folder.string()); }
  // A whole job of three pages in "hot1_in"; its bytes.
  std::string send(const std::string& name) {
    return readFile(testsupport::writeNumberedPdf((folders.input / name).string(), 3));
  }

  StandInHost host;
  hot_folder::Folders folders;
  hot_jobs::Jobs jobs{host, driver, folders};
};

TEST_F(HotJobsTest, AJobWaitsWhileAScriptIsRecordedAndRunsAloneAfter) {
  script("turn", "rotate\nr\ncontinue\nthen|\n");
  script("then", "duplicate\nd\n");
  ASSERT_TRUE(window.choose_script("turn"));
  window.rows = {file("listed.pdf")};
  window.at_a_time = "3";
  send("job.pdf");
  common::script_mode = "n";
  look(hot_folder::kSettledLooks + 3);
  EXPECT_EQ(in(folders.input), std::vector<std::string>{"job.pdf"});
  EXPECT_TRUE(tools.done.empty());

  common::script_mode.clear();
  look();
  EXPECT_EQ(tools.done, (common::StringList{"rotate r", "duplicate d"}));
  EXPECT_TRUE(in(folders.input).empty());
  EXPECT_EQ(in(folders.ok), std::vector<std::string>{"job.pdf"});
  EXPECT_EQ(in(folders.output), std::vector<std::string>{"job_rotate_duplicate.pdf"});
  EXPECT_EQ(in(folders.temp), std::vector<std::string>{"keep.txt"});
  EXPECT_TRUE(host.told.empty());
  EXPECT_TRUE(host.watching);
  // The window's own files, script and files at a time are as they were, after the chain too.
  EXPECT_EQ(window.rows, common::StringList{in_files("listed.pdf")});
  EXPECT_EQ(window.at_a_time, "3");
  EXPECT_EQ(window.chosen, "turn");
  EXPECT_EQ(common::script_file, fs::path(tmp.path()) / "scripts" / "turn.sts");
}

TEST_F(HotJobsTest, AJobSplitInTwoThatFailsOnOnePartStaysAndTheFailureIsTold) {
  script("split and turn", "split\nleft,broken\nrotate\nr\n");
  ASSERT_TRUE(window.choose_script("split and turn"));
  const std::string job = send("job.pdf");
  look();
  EXPECT_EQ(tools.done, (common::StringList{"split left,broken", "rotate r"}));
  EXPECT_TRUE(prompter.messages.empty());
  EXPECT_EQ(in(folders.temp), (std::vector<std::string>{"job", "keep.txt"}));
  EXPECT_EQ(in(folders.temp / "job"), std::vector<std::string>{"job.pdf"});
  EXPECT_TRUE(readFile((folders.temp / "job" / "job.pdf").string()) == job);
  EXPECT_EQ(in(folders.ok), std::vector<std::string>{"job.pdf"});
  EXPECT_TRUE(in(folders.output).empty());
  EXPECT_EQ(host.told, common::StringList{"The hot-folder job job.pdf was not processed. It is left at " +
                                          (folders.temp / "job" / "job.pdf").string() + " and its copy is " +
                                          (folders.ok / "job.pdf").string() +
                                          ".\nThe script went on without this file, which could not be processed:\n"
                                          "job_broken.pdf at the rotate step: it is damaged."});
  EXPECT_TRUE(host.watching);
}

// A copy over a slow network pauses half way: the watch waits for the rest, then the job runs
// once, whole.
TEST_F(HotJobsTest, AJobCopiedWithAPauseRunsOnceWhole) {
  script("turn", "rotate\nr\n");
  ASSERT_TRUE(window.choose_script("turn"));
  const std::string whole = readFile(testsupport::writeStructuredPdf(tmp.file("whole.pdf")));
  const fs::path job = folders.input / "job.pdf";
  for (int pause : {5, 20}) {
    SCOPED_TRACE("a pause of " + std::to_string(pause) + " looks");
    tools.done.clear();
    for (const fs::path& f : {folders.ok, folders.output}) {
      fs::remove_all(f);
      fs::create_directories(f);
    }
    writeFile(job.string(), whole.substr(0, whole.size() / 2));
    look(pause);
    std::ofstream(job, std::ios::binary | std::ios::app) << whole.substr(whole.size() / 2);
    look(hot_folder::kUnfinishedLooks + 5);
    EXPECT_EQ(tools.done, common::StringList{"rotate r"});
    EXPECT_TRUE(in(folders.input).empty());
    EXPECT_EQ(in(folders.ok), std::vector<std::string>{"job.pdf"});
    EXPECT_TRUE(readFile((folders.ok / "job.pdf").string()) == whole);
    EXPECT_EQ(in(folders.output), std::vector<std::string>{"job_rotate.pdf"});
    EXPECT_EQ(in(folders.temp), std::vector<std::string>{"keep.txt"});
    EXPECT_TRUE(host.told.empty());
  }
}

TEST_F(HotJobsTest, JobsOfOneNameOneAfterTheOtherKeepTheirFiles) {
  script("turn", "rotate\nr\n");
  ASSERT_TRUE(window.choose_script("turn"));
  // Two that fail (the stand-in fails a name holding "broken") stay side by side.
  const std::string first = send("broken.pdf");
  look();
  const std::string second = readFile(testsupport::writeNumberedPdf((folders.input / "broken.pdf").string(), 5));
  look();
  EXPECT_EQ(in(folders.temp), (std::vector<std::string>{"broken", "broken (2)", "keep.txt"}));
  EXPECT_TRUE(readFile((folders.temp / "broken" / "broken.pdf").string()) == first);
  EXPECT_TRUE(readFile((folders.temp / "broken (2)" / "broken.pdf").string()) == second);
  EXPECT_EQ(in(folders.ok), (std::vector<std::string>{"broken (2).pdf", "broken.pdf"}));
  EXPECT_TRUE(readFile((folders.ok / "broken.pdf").string()) == first);
  EXPECT_TRUE(readFile((folders.ok / "broken (2).pdf").string()) == second);
  // Each message names where that job is and its own copy.
  ASSERT_EQ(host.told.size(), 2u);
  EXPECT_EQ(host.told[1].substr(0, host.told[1].find('\n')),
            "The hot-folder job broken.pdf was not processed. It is left at " +
                (folders.temp / "broken (2)" / "broken.pdf").string() + " and its copy is " +
                (folders.ok / "broken (2).pdf").string() + ".");
  // Two that run keep their results.
  send("job.pdf");
  look();
  send("job.pdf");
  look();
  EXPECT_EQ(tools.done, (common::StringList{"rotate r", "rotate r", "rotate r", "rotate r"}));
  EXPECT_EQ(in(folders.ok), (std::vector<std::string>{"broken (2).pdf", "broken.pdf", "job (2).pdf", "job.pdf"}));
  EXPECT_EQ(in(folders.output), (std::vector<std::string>{"job_rotate (2).pdf", "job_rotate.pdf"}));
  EXPECT_EQ(host.told.size(), 2u);
}
