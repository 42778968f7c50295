#include "script/hot_jobs.h"

#include <optional>

#include "common/common.h"

namespace hot_jobs {

Jobs::Jobs(Host& host, run_driver::Driver& driver, const hot_folder::Folders& folders)
    : host_(host), driver_(driver), folders_(folders) {}

void Jobs::hot_action() {
  // Never inside a run (the operator's own) or a recording: the job would share its batch and
  // script stream. It waits for a tick after them.
  if (driver_.running() || !common::script_mode.empty()) return;
  // A job waits until a script is chosen whose file is there.
  if (!driver_.script_chosen()) return;
  const std::optional<common::Path> ready = watch_.ready_job(folders_);
  if (!ready) return;
  host_.stop_watch();
  std::string error;
  const std::optional<hot_folder::Job> job = watch_.take(folders_, *ready, error);
  if (!job) {
    if (!error.empty()) host_.tell(error);
    host_.start_watch();
    return;
  }
  // The job runs unattended: what its steps tell the operator is kept for the hot-folder window
  // instead of boxes that would hold the watch until someone clicks them.
  run_driver::JobRun run;
  const std::string said = host_.held([&] { run = driver_.run_job(job->file); });
  if (!run.done) {
    failed(*job, run, said);
  } else if (const hot_folder::Finished f = watch_.finish(folders_, *job, run.results, error);
             f != hot_folder::Finished::out) {
    // A job that went back still arriving is run again once whole, without a word.
    if (!error.empty()) host_.tell(error);
  } else if (!said.empty()) {
    host_.tell("The hot-folder job " + job->arrived_as + " was processed; its run said:\n" + said);
  }
  host_.start_watch();
}

void Jobs::failed(const hot_folder::Job& job, const run_driver::JobRun& run, const std::string& said) {
  // The job stays for the operator; what its run wrote beside it goes.
  watch_.abandon(folders_, job);
  // Still arriving when it was taken: it is taken again once whole, and nothing is told.
  switch (watch_.put_back_if_changed(folders_, job)) {
    case hot_folder::Change::back: return;
    case hot_folder::Change::waits: host_.tell(hot_folder::waits_to_go_back(folders_, job)); return;
    case hot_folder::Change::none: break;
  }
  std::string why = run.failures.empty() ? "Its run wrote no file." : run.failures;
  if (!said.empty()) why += "\n" + said;
  host_.tell("The hot-folder job " + job.arrived_as + " was not processed. It is left at " + job.file.string() +
             " and its copy is " + job.copy.string() + ".\n" + why);
}

}  // namespace hot_jobs
