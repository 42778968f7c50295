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
  const std::optional<common::Path> ready = watch_.look(folders_);
  for (const std::string& text : watch_.to_tell()) host_.tell(text);
  if (!ready) return;
  host_.stop_watch();
  const hot_folder::Taken taken = watch_.take(folders_, *ready);
  if (!taken.job) {
    if (taken.how == hot_folder::Took::refused) host_.tell(taken.tell);
    host_.start_watch();
    return;
  }
  const hot_folder::Job& job = *taken.job;
  // The job runs unattended: what its steps tell the operator is kept for the hot-folder window
  // instead of boxes that would hold the watch until someone clicks them.
  run_driver::JobRun run;
  const std::string said = host_.held([&] { run = driver_.run_job(job.file); });
  if (!run.done) {
    // The job stays for the operator, or goes back when it was still arriving.
    std::string why = run.failures.empty() ? "Its run wrote no file." : run.failures;
    if (!said.empty()) why += "\n" + said;
    const hot_folder::Back back = watch_.fail(folders_, job, why);
    if (!back.tell.empty()) host_.tell(back.tell);
  } else {
    const hot_folder::Finish finish = watch_.finish(folders_, job, run.results);
    if (!finish.tell.empty()) host_.tell(finish.tell);
    if (finish.how == hot_folder::Finished::out && !said.empty())
      host_.tell("The hot-folder job " + job.arrived_as + " was processed; its run said:\n" + said);
  }
  host_.start_watch();
}

}  // namespace hot_jobs
