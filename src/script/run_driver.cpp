#include "script/run_driver.h"

#include <cctype>
#include <thread>

#include "common/prompter.h"
#include "common/step_params.h"
#include "script/line_breaks.h"
#include "script/script_format.h"

namespace run_driver {

namespace {
void yield_once() { std::this_thread::yield(); }
}  // namespace

Driver::Driver(Window& window, Steps& steps, std::string& next_script)
    : window_(window), steps_(steps), next_script_(next_script) {}

void Driver::script_gone() {
  next_script_.clear();
  window_.script_gone();
}

void Driver::do_script() {
  if (!window_.chosen_script_exists()) {
    prompter().message("This script does not exist.");
    script_gone();
    return;
  }
  common::PathList files;
  for (const std::string& row : window_.file_rows()) files.emplace_back(row);
  if (files.size() == 1) common::base_file = files.front();
  run_files(files, window_.files_at_a_time());
}

void Driver::run_files(const common::PathList& files, const std::string& no_files_text) {
  const bool outermost = run_depth_ == 0;
  if (outermost) {
    run_stopped_ = false;
    common::script_failures.clear();
  }
  common::script_var_values.clear();
  common::script_var_names.clear();
  common::input_files.clear();
  common::saved_files.clear();
  common::script_outputs.clear();
  for (const auto& [name, value] : window_.variables()) {
    common::script_var_names.push_back(name);
    common::script_var_values.push_back(script_format::expand_value(value));
  }
  // This run's own script and rows: a chained run started from one of its batches selects
  // another script and lists other files, and the later batches must not follow them.
  const common::Path own_file = common::script_file;
  chain_.push_back(window_.chosen_script());
  ++run_depth_;
  const script_format::Batches plan = script_format::plan_batches(files.size(), no_files_text);
  if (!plan.all_at_once && plan.size == 0) {
    prompter().message("No file was run: the number of files at a time (" + no_files_text + ") is less than 1.");
  }
  for (const auto& batch : plan.runs) {
    if (run_stopped_) break;
    common::script_file = own_file;
    common::input_files.clear();
    common::saved_files.clear();
    common::script_outputs.clear();
    for (std::size_t row : batch) common::input_files.push_back(files[row]);
    common::script_wait = false;
    do_action();
  }
  if (!run_stopped_ && plan.size > 0 && !plan.left.empty()) {
    std::string names;
    for (std::size_t row : plan.left) names += (names.empty() ? "" : ", ") + files[row].filename().string();
    prompter().message("Only full batches of " + std::to_string(plan.size) + " files were run. Not run: " + names +
                       ".");
  }
  --run_depth_;
  chain_.pop_back();
  // The files that failed, named once the whole run is over; a hot-folder job tells its own.
  if (outermost && !hot_job_running_ && !common::script_failures.empty())
    prompter().message(common::script_failures_message(common::script_failures));
}

bool Driver::do_action() {
  if (!common::script_in.open(common::script_file)) {
    // Mode and viewer setting are not touched before the file is open.
    prompter().message("This script does not exist.");
    script_gone();
    run_stopped_ = true;
    return false;
  }
  const bool view = common::view_imposed;
  common::view_imposed = false;
  common::script_mode = "r";
  next_script_.clear();
  // Set while failures have left the batch empty: later tool steps have nothing to work on and
  // are passed over instead of waiting for the operator. An empty batch that "save" made still
  // waits.
  bool emptied_by_failures = false;
  bool emptied_at_continue = false;
  while (!common::script_in.eof()) {
    const std::string id = common::script_in.read_line();
    if (script_format::is_tool_step(id)) {
      if (emptied_by_failures && common::input_files.empty()) {
        (void)common::script_in.read_line();  // the step's parameter line
        common::script_wait = false;          // a pause was for this step
      } else if (!steps_.is_open(id)) {
        const std::size_t failures_before = common::script_failures.size();
        steps_.open(id);
        if (!common::input_files.empty()) emptied_by_failures = false;
        else if (common::script_failures.size() > failures_before) emptied_by_failures = true;
      }
    } else if (common::equals_ci(id, "info") || common::equals_ci(id, "wait")) {
      const std::string message = common::script_in.read_line();
      if (!message.empty()) prompter().message(line_breaks::from_bars(message, line_breaks::FromBars::message));
      steps_.press(common::equals_ci(id, "info") ? "info" : "wait");
    } else if (script_format::takes_no_parameter(id)) {
      std::string button = id;
      for (char& c : button) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      steps_.press(button);
      if (button == "save" || !common::input_files.empty()) emptied_by_failures = false;
    } else if (common::equals_ci(id, "continue")) {
      next_script_ = common::script_in.read_line();
      window_.list_files(common::input_files);
      emptied_at_continue = emptied_by_failures && common::input_files.empty();
    }
    yield_once();
  }
  common::script_in.close();
  common::script_mode.clear();
  common::view_imposed = view;
  // A chain whose files all failed before its "continue" step has nothing to work on.
  if (!next_script_.empty() && !emptied_at_continue) chain_to(next_script_);
  return !run_stopped_;
}

void Driver::chain_to(const std::string& step) {
  const common::StringList fields = common::split(step, '|');
  const std::string name = fields[0];
  const std::string at_a_time = fields.size() > 1 ? fields[1] : std::string();
  if (common::index_of(chain_, name) >= 0) {
    prompter().message("The script " + name +
                       " continues with itself through its chain of scripts, so the chain stops here.");
    run_stopped_ = true;
    return;
  }
  if (!window_.choose_script(name)) {
    prompter().message("The script " + name + " to continue with does not exist.");
    return;
  }
  // Listed but without its file: loading it has told the operator.
  if (!window_.chosen_script_exists()) return;
  window_.set_files_at_a_time(at_a_time);
  window_.press_execute();
}

JobRun Driver::run_job(const common::Path& job) {
  // The job runs alone; the files listed in the window stay as they are.
  const common::StringList rows = window_.file_rows();
  const std::string at_a_time = window_.files_at_a_time();
  const common::Path own_file = common::script_file;
  const std::string own_script = window_.chosen_script();
  common::base_file = job;
  hot_job_running_ = true;
  run_files({job}, "");
  hot_job_running_ = false;
  JobRun run;
  run.done = !run_stopped_ && common::script_failures.empty() && !common::input_files.empty();
  if (!common::input_files.empty()) {
    // A last step that wrote several outputs for the entry kept it: its outputs are the result.
    const common::Path& entry = common::input_files.front();
    run.results = {entry};
    for (const common::ScriptOutputs& o : common::script_outputs)
      if (o.entry == entry) run.results = o.files;
  }
  run.failures = common::script_failures_message(common::script_failures);

  if (window_.chosen_script() != own_script) window_.choose_script(own_script);
  common::script_file = own_file;
  window_.set_files_at_a_time(at_a_time);
  window_.list_files(common::PathList(rows.begin(), rows.end()));
  return run;
}

}  // namespace run_driver
