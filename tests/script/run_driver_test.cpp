// A run driven without any window: the driver over a stand-in window and stand-in tools that
// write their outputs beside their inputs, and the hot-folder job handling over real folders.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include "common/common.h"
#include "common/step_params.h"
#include "pdf/io/whole_file.h"
#include "script/hot_jobs.h"
#include "script/run_driver.h"
#include "support/fixtures.h"
#include "support/obey_permissions.h"
#include "support/pdf_update.h"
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
// a file whose name holds "broken" ("resize" fails one that is no whole PDF); "split" makes one
// file of each part its line names; `during` is done to each file before it is worked on. The
// launcher's buttons are only noted.
class StandInTools : public run_driver::Steps {
 public:
  bool is_open(const std::string& module) const override { return open_now.count(module) > 0; }
  void open(const std::string& module) override {
    const std::string line = common::script_in.read_line();
    done.push_back(module + " " + line + (common::script_mode == "r" && !common::view_imposed ? "" : " (not a run)"));
    common::PathList out;
    for (const common::Path& f : common::input_files) {
      if (during) during(f);
      if (f.filename().string().find("broken") != std::string::npos ||
          (module == "resize" && !whole_file::is_whole(f.string()))) {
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
  std::function<void(const common::Path&)> during;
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

  void empty_folders() {
    for (const fs::path& f : {folders.ok, folders.output, folders.input, folders.temp}) {
      fs::remove_all(f);
      fs::create_directories(f);
    }
    writeFile((folders.temp / "keep.txt").string(), "keep");
    host.told.clear();
  }
  // Once the jobs are done: each job that arrived whole has its one copy in "hot1_ok" (`copies`:
  // its name there and its bytes) and its one result in "hot1_out"; nothing is left in
  // "hot1_in", nothing in "hot_temp" but `temp`, and nothing hidden anywhere but `hidden`.
  void expect_done(const std::vector<std::pair<std::string, std::string>>& copies, std::vector<std::string> results,
                   const std::vector<std::string>& temp = {"keep.txt"}, const std::vector<std::string>& hidden = {}) {
    std::vector<std::string> names;
    for (const auto& [name, bytes] : copies) {
      names.push_back(name);
      EXPECT_TRUE(readFile((folders.ok / name).string()) == bytes) << name;
    }
    for (const std::string& h : hidden)
      if (h.find('/') == std::string::npos) names.push_back(h);
    std::sort(names.begin(), names.end());
    std::sort(results.begin(), results.end());
    EXPECT_EQ(in(folders.ok), names);
    EXPECT_EQ(in(folders.output), results);
    EXPECT_TRUE(in(folders.input).empty());
    EXPECT_EQ(in(folders.temp), temp);
    std::vector<std::string> found;
    const fs::path hot = folders.input.parent_path();
    for (auto it = fs::recursive_directory_iterator(hot); it != fs::recursive_directory_iterator(); ++it)
      if (it->path().filename().string()[0] == '.') found.push_back(it->path().lexically_relative(hot).string());
    std::vector<std::string> allowed;
    for (const std::string& h : hidden) allowed.push_back(h.find('/') == std::string::npos ? "hot1_ok/" + h : h);
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, allowed);
  }
  std::string stuck(const std::string& job, const std::string& why) {
    const std::string stem = fs::path(job).stem().string();
    return "Unable to move the result of " + job + " into " + folders.output.string() + ": " + why +
           ". The job is left at " + (folders.temp / stem / job).string() + " and its copy is " +
           (folders.ok / job).string() + ". Every look tries again.";
  }

  StandInHost host;
  hot_folder::Folders folders;
  hot_jobs::Jobs jobs{host, driver, folders};
};

using testsupport::ObeyPermissions;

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

// A watch stopped mid-job (killed, or the program closed) leaves jobs in their folders in
// "hot_temp", a half copy on its way into "hot1_ok" and an empty job folder. The next watch's
// first look puts the jobs back to be run again (one whose name a newer job has in "hot1_in"
// once that one has been taken), clears the program's unfinished copies and the empty folder,
// says once what it put back, and leaves the operator's own files alone.
TEST_F(HotJobsTest, AWatchStartedAgainRunsWhatTheStoppedOneLeft) {
  script("turn", "rotate\nr\n");
  ASSERT_TRUE(window.choose_script("turn"));
  const std::string a = send("a.pdf"), d_old = send("d.pdf"), e = send("e.pdf");
  {
    hot_folder::Watch stopped;
    const hot_folder::Taken ta = stopped.take(folders, folders.input / "a.pdf");
    const hot_folder::Taken td = stopped.take(folders, folders.input / "d.pdf");
    const hot_folder::Taken te = stopped.take(folders, folders.input / "e.pdf");
    ASSERT_TRUE(ta.job && td.job && te.job);
    // a.pdf was half way through a step's write; e.pdf had its result written, which stays.
    writeFile((ta.job->file.parent_path() / ".a_rotate.pdf.plivane-Q1w2E3").string(), "half written");
    writeFile((te.job->file.parent_path() / "e_rotate.pdf").string(), "from e.pdf");
  }
  // b.pdf was being copied into "hot1_ok"; c.pdf had its folder made.
  const std::string b = send("b.pdf");
  writeFile((folders.ok / ".b.pdf.plivane-Zx9Yq8").string(), b.substr(0, 100));
  fs::create_directory(folders.temp / "c");
  const std::string c = send("c.pdf");
  // A newer d.pdf has come since.
  const std::string d_new = readFile(testsupport::writeNumberedPdf((folders.input / "d.pdf").string(), 5));
  // The operator's own.
  writeFile((folders.ok / ".notes").string(), "mine");
  fs::create_directory(folders.temp / "mine");
  writeFile((folders.temp / "mine" / "notes.txt").string(), "mine");

  jobs.hot_action();
  const std::string left_d = (folders.temp / "d" / "d.pdf").string();
  EXPECT_EQ(host.told,
            (common::StringList{"The hot-folder watch had not finished these jobs when it stopped, and put them back "
                                "into " +
                                    folders.input.string() +
                                    " to be run again: a.pdf, e.pdf (what its run had written stays in " +
                                    (folders.temp / "e").string() + ").",
                                "The hot-folder watch had not finished these jobs when it stopped; they go back into " +
                                    folders.input.string() +
                                    " to be run again once no file there has their name: d.pdf (at " + left_d + ")."}));
  EXPECT_EQ(in(folders.input), (std::vector<std::string>{"a.pdf", "b.pdf", "c.pdf", "d.pdf", "e.pdf"}));
  EXPECT_TRUE(readFile((folders.input / "a.pdf").string()) == a);
  EXPECT_TRUE(readFile((folders.input / "d.pdf").string()) == d_new);
  EXPECT_EQ(in(folders.temp), (std::vector<std::string>{"d", "e", "keep.txt", "mine"}));
  EXPECT_EQ(in(folders.ok), (std::vector<std::string>{".notes", "a.pdf", "d.pdf", "e.pdf"}));

  look(5 * (hot_folder::kSettledLooks + 1));
  EXPECT_EQ(host.told.size(), 3u);
  EXPECT_EQ(host.told.back(),
            "The hot-folder job d.pdf, which the watch had not finished when it stopped, is back in " +
                folders.input.string() + " to be run again.");
  EXPECT_EQ(tools.done.size(), 6u);
  // The copies of the jobs put back were replaced, not made again.
  expect_done({{"a.pdf", a}, {"b.pdf", b}, {"c.pdf", c}, {"d.pdf", d_old}, {"d (2).pdf", d_new}, {"e.pdf", e}},
              {"a_rotate.pdf", "b_rotate.pdf", "c_rotate.pdf", "d_rotate.pdf", "d_rotate (2).pdf", "e_rotate.pdf"},
              {"e", "keep.txt", "mine"}, {".notes"});
  EXPECT_EQ(in(folders.temp / "e"), std::vector<std::string>{"e_rotate.pdf"});
  EXPECT_EQ(readFile((folders.output / "d_rotate (2).pdf").string()), "from d.pdf");
}

// "hot1_out" goes away, cannot be written in or is replaced by a file while jobs run: their
// results wait in "hot_temp" with the jobs (told once each), and the first look after it is back
// puts them out and says so. A read-only folder does not stop root, so the looks of that case run
// with root's power over permissions set aside.
TEST_F(HotJobsTest, ResultsThatCouldNotGoOutGoOnceTheOutputFolderIsBack) {
  script("turn", "rotate\nr\n");
  ASSERT_TRUE(window.choose_script("turn"));
  const fs::path out = folders.output;
  struct Outage {
    const char* name;
    std::function<void()> make, mend;
    bool read_only;
    const char* why;  // as told
  };
  const std::vector<Outage> outages = {
      {"removed", [&] { fs::remove_all(out); }, [&] { fs::create_directory(out); }, false, "the folder does not exist"},
      {"read-only",
       [&] { fs::permissions(out, fs::perms::owner_read | fs::perms::owner_exec, fs::perm_options::replace); },
       [&] { fs::permissions(out, fs::perms::owner_all, fs::perm_options::replace); }, true,
       "no permission to write in that folder"},
      {"replaced by a file", [&] { fs::remove_all(out), writeFile(out.string(), "not a folder"); },
       [&] { fs::remove(out), fs::create_directory(out); }, false, "the folder does not exist"}};
  for (const Outage& o : outages) {
    SCOPED_TRACE(o.name);
    empty_folders();
    o.make();
    std::optional<ObeyPermissions> obey;
    if (o.read_only) {
      obey.emplace();
      ASSERT_FALSE(writeFile((out / "probe").string(), "")) << "the folder cannot be made read-only";
    }
    const std::string a = send("a.pdf");
    look();
    const std::string b = send("b.pdf");
    look();
    look(5);
    EXPECT_EQ(host.told, (common::StringList{stuck("a.pdf", o.why), stuck("b.pdf", o.why)}));
    EXPECT_EQ(in(folders.temp), (std::vector<std::string>{"a", "b", "keep.txt"}));
    EXPECT_EQ(in(folders.temp / "a"), (std::vector<std::string>{"a.pdf", "a_rotate.pdf"}));
    obey.reset();
    o.mend();
    host.told.clear();
    jobs.hot_action();
    EXPECT_EQ(
        host.told,
        (common::StringList{"The results of the hot-folder job a.pdf are now in " + out.string() + ": a_rotate.pdf.",
                            "The results of the hot-folder job b.pdf are now in " + out.string() + ": b_rotate.pdf."}));
    expect_done({{"a.pdf", a}, {"b.pdf", b}}, {"a_rotate.pdf", "b_rotate.pdf"});
  }
}

// The operator removes a job from "hot_temp" while it runs: a run that fails then says the job
// was removed, not where it is left, and no empty folder of it stays; one that goes through
// puts its result out as usual.
TEST_F(HotJobsTest, AJobRemovedDuringItsRunLeavesNoFolder) {
  script("turn", "rotate\nr\n");
  ASSERT_TRUE(window.choose_script("turn"));
  tools.during = [](const common::Path& f) {
    if (f.filename().string().find("gone") != std::string::npos) fs::remove(f);
  };
  const std::string broken = send("broken gone.pdf");
  look();
  EXPECT_EQ(in(folders.temp), std::vector<std::string>{"keep.txt"});  // at once, not a look later
  const std::string ran = send("gone.pdf");
  look();
  const std::string kept = send("job.pdf");
  look();
  EXPECT_EQ(host.told, common::StringList{"The hot-folder job broken gone.pdf was not processed. It was removed from " +
                                          (folders.temp / "broken gone" / "broken gone.pdf").string() +
                                          " during its run; its copy is " + (folders.ok / "broken gone.pdf").string() +
                                          ".\nThe script went on without this file, which could not be processed:\n"
                                          "broken gone.pdf at the rotate step: it is damaged."});
  expect_done({{"broken gone.pdf", broken}, {"gone.pdf", ran}, {"job.pdf", kept}},
              {"gone_rotate.pdf", "job_rotate.pdf"});
}

// A copy that pauses for longer than a job waits to become whole is run on its first part and
// refused as damaged; then the rest arrives, in "hot_temp". What the operator is told ends with
// what happened last: the job went back, and was processed once whole.
TEST_F(HotJobsTest, AJobRefusedWhileItWasArrivingIsToldOnceItIsProcessedWhole) {
  script("resize", "resize\nr\n");
  ASSERT_TRUE(window.choose_script("resize"));
  const std::string whole = readFile(testsupport::writeStructuredPdf(tmp.file("whole.pdf")));
  const fs::path arriving = folders.input / "job.pdf";
  const int fd = ::open(arriving.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, whole.data(), whole.size() / 2), static_cast<ssize_t>(whole.size() / 2));
  look(hot_folder::kUnfinishedLooks + 1);
  const std::string left = (folders.temp / "job" / "job.pdf").string();
  EXPECT_EQ(host.told, common::StringList{"The hot-folder job job.pdf was not processed. It is left at " + left +
                                          " and its copy is " + (folders.ok / "job.pdf").string() +
                                          ".\nThe script went on without this file, which could not be processed:\n"
                                          "job.pdf at the resize step: it is damaged."});
  const std::string rest = whole.substr(whole.size() / 2);
  ASSERT_EQ(::write(fd, rest.data(), rest.size()), static_cast<ssize_t>(rest.size()));
  ::close(fd);
  look(hot_folder::kSettledLooks + 2);
  ASSERT_EQ(host.told.size(), 3u);
  EXPECT_EQ(host.told[1], "The hot-folder job job.pdf, left at " + left +
                              ", changed since: it was still arriving. It is back in " + folders.input.string() +
                              " and is run again once whole.");
  EXPECT_EQ(host.told[2], "The hot-folder job job.pdf was processed once whole; its results are in " +
                              folders.output.string() + ": job_resize.pdf.");
  expect_done({{"job.pdf", whole}}, {"job_resize.pdf"});
}

// A job that changes during its run (its sender appends an update) while a newer job of its name
// has come into "hot1_in": whether its run went through or failed, the operator is told that it
// waits to go back, never that it was processed. It goes back once the newer one is taken, and
// each ends with its own copy and result.
TEST_F(HotJobsTest, AJobThatChangesDuringItsRunWhileItsNameIsTakenIsToldItWaits) {
  script("turn and tell", "rotate\nr\ninfo\nTurned\n");
  ASSERT_TRUE(window.choose_script("turn and tell"));
  for (const std::string name : {"job.pdf", "broken.pdf"}) {
    SCOPED_TRACE(name);
    empty_folders();
    const testsupport::Updated updated =
        testsupport::withUpdate(readFile(testsupport::writeNumberedPdf(tmp.file("whole.pdf"), 3)));
    const fs::path arriving = folders.input / name;
    writeFile(arriving.string(), updated.bytes.substr(0, updated.update_at));
    std::string newer;
    tools.during = [&](const common::Path& f) {
      if (!newer.empty()) return;
      std::ofstream(f, std::ios::binary | std::ios::app) << updated.bytes.substr(updated.update_at);
      newer = readFile(testsupport::writeNumberedPdf(arriving.string(), 5));
    };
    look();
    ASSERT_FALSE(newer.empty());
    const std::string stem = fs::path(name).stem().string();
    EXPECT_EQ(host.told, common::StringList{"The hot-folder job " + name +
                                            " changed after it was taken, so it was not processed. It is left at " +
                                            (folders.temp / stem / name).string() + " and goes back into " +
                                            folders.input.string() + " once no file there is named " + name + "."});
    EXPECT_TRUE(in(folders.output).empty());
    EXPECT_EQ(in(folders.temp / stem), std::vector<std::string>{name});
    if (name != "job.pdf") continue;
    look(3 * (hot_folder::kSettledLooks + 1));
    EXPECT_EQ(host.told.size(), 5u);
    EXPECT_EQ(std::count(host.told.begin(), host.told.end(),
                         "The hot-folder job job.pdf was processed; its run said:\nTurned"),
              2);
    expect_done({{"job.pdf", updated.bytes}, {"job (2).pdf", newer}}, {"job_rotate.pdf", "job_rotate (2).pdf"});
    EXPECT_EQ(readFile((folders.output / "job_rotate (2).pdf").string()), "from job.pdf");
  }
  tools.during = nullptr;
}

// A job that cannot be taken ("hot1_ok" is missing) is tried again every minute; the operator is
// told once, not at every try, and it runs once the folder is back.
TEST_F(HotJobsTest, AJobRefusedAgainAndAgainIsToldOnce) {
  script("turn", "rotate\nr\n");
  ASSERT_TRUE(window.choose_script("turn"));
  fs::remove_all(folders.ok);
  const std::string job = send("job.pdf");
  look(hot_folder::kSettledLooks + 1 + 3 * hot_folder::kRetryLooks);
  EXPECT_EQ(host.told, common::StringList{"Unable to copy job.pdf into " + folders.ok.string() +
                                          ": the folder does not exist. It stays in " + folders.input.string() +
                                          " and is tried again in a minute."});
  EXPECT_TRUE(tools.done.empty());
  fs::create_directories(folders.ok);
  look(hot_folder::kRetryLooks);
  EXPECT_EQ(host.told.size(), 1u);
  expect_done({{"job.pdf", job}}, {"job_rotate.pdf"});
}
