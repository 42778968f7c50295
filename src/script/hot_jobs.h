#pragma once
// The hot-folder watch's handling of a job, apart from the window it belongs to: a tick looks
// into "hot1_in" and, when a job is ready, takes it in, runs the chosen script on it alone and
// puts its result out, or leaves it where the operator finds it and says why. The window gives
// the watch its clock and the "Hot-folder jobs" window through `Host`.
#include <functional>
#include <string>

#include "script/hot_folder.h"
#include "script/run_driver.h"

namespace hot_jobs {

// What the job handling needs of the script window.
class Host {
 public:
  virtual ~Host() = default;
  // The watch's clock, `check_input`: off while a job is handled, repeating again after it.
  virtual void stop_watch() = 0;
  virtual void start_watch() = 0;
  // Adds a text to the "Hot-folder jobs" window and shows it: unattended, a box would hold
  // the watch until someone clicks it.
  virtual void tell(const std::string& text) = 0;
  // Runs `run` with what it says to the operator held back, and returns that, a message a line.
  virtual std::string held(const std::function<void()>& run) = 0;
};

class Jobs {
 public:
  // `folders` is the window's: set when it opens.
  Jobs(Host& host, run_driver::Driver& driver, const hot_folder::Folders& folders);

  // `hot_action`: one tick of the watch.
  void hot_action();

 private:
  Host& host_;
  run_driver::Driver& driver_;
  const hot_folder::Folders& folders_;
  hot_folder::Watch watch_;
};

}  // namespace hot_jobs
