#pragma once
// The run of a script, apart from the window that shows it: the run driver (`do_script`: the
// variables, the batch or batches of files at a time), the step dispatcher (`do_action`: each
// step of the script file in turn) and the chaining of a "continue" step into the next run. The
// window is reached through `Window`, the tool windows and the launcher's step buttons through
// `Steps`, so a run can be followed here in one place and driven without any window.
#include <string>
#include <utility>
#include <vector>

#include "common/common.h"

namespace run_driver {

// What a run needs of the script window.
class Window {
 public:
  virtual ~Window() = default;
  // The chosen script's name, "" when none is chosen.
  virtual std::string chosen_script() const = 0;
  // A script is chosen and its file (common::script_file) is there.
  virtual bool chosen_script_exists() const = 0;
  // The files to process, in run order (column 1 of `file_list`).
  virtual common::StringList file_rows() const = 0;
  // The files to process become these (a "continue" step lists its batch).
  virtual void list_files(const common::PathList& files) = 0;
  // The text of `no_files`: the number of files at a time, "" for all at once.
  virtual std::string files_at_a_time() const = 0;
  virtual void set_files_at_a_time(const std::string& text) = 0;
  // The rows of `var_list`: each variable's name and its value as typed.
  virtual std::vector<std::pair<std::string, std::string>> variables() const = 0;
  // Chooses the listed script of that name, which loads it; false (and row 0 chosen) when no
  // script of that name is listed.
  virtual bool choose_script(const std::string& name) = 0;
  // Enables and presses `execute_button` (a chain's run starts there, nested in the one ending).
  virtual void press_execute() = 0;
  // The chosen script's file went: the window lets go of the steps it had loaded.
  virtual void script_gone() = 0;
};

// Where the steps are carried out: the tool windows, by module name, and the launcher's step
// buttons ("info", "wait", "save", "recall", "base", "new").
class Steps {
 public:
  virtual ~Steps() = default;
  virtual bool is_open(const std::string& module) const = 0;
  // Shows the module's window modally; returns once it has closed. The window reads its own
  // parameter line from common::script_in and replaces its inputs by its outputs.
  virtual void open(const std::string& module) = 0;
  virtual void press(const std::string& button) = 0;
};

// How a hot-folder job's run ended.
struct JobRun {
  bool done = false;         // every step went through and left a result
  common::PathList results;  // entry 0 of the batch when it ended, or what a step that wrote
                             // several outputs for it (a folder, a pair of files) wrote
  std::string failures;      // the files that failed, with their steps and reasons
};

class Driver {
 public:
  // `next_script` is the window's property of that name, which a "continue" step sets.
  Driver(Window& window, Steps& steps, std::string& next_script);

  // `do_script`: the chosen script over the files to process, all at once or in batches of
  // `no_files`. Files that fail leave the batch and the run goes on; the outermost run names
  // them once it is over.
  void do_script();
  // `do_action`: the script once over common::input_files; false when the run stopped (a
  // missing script file or a refused chain).
  bool do_action();
  // A hot-folder job's run: the chosen script over the job alone, unattended (its failures are
  // returned, not shown). The window's files, script and files at a time are as before after.
  JobRun run_job(const common::Path& job);

  // A run is in progress (a tick of the watch or a press of Execute must wait).
  bool running() const { return run_depth_ > 0; }
  bool script_chosen() const { return window_.chosen_script_exists(); }

 private:
  // The run over given files, in batches of `no_files_text`.
  void run_files(const common::PathList& files, const std::string& no_files_text);
  void chain_to(const std::string& step);
  void script_gone();

  Window& window_;
  Steps& steps_;
  std::string& next_script_;
  int run_depth_ = 0;
  bool run_stopped_ = false;      // the script file went or a chain looped: nothing more runs
  bool hot_job_running_ = false;  // the run is a hot-folder job's
  common::StringList chain_;      // scripts of the runs now in progress, outermost first
};

}  // namespace run_driver
