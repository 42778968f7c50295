#pragma once
// The hot-folder watch's file work, apart from the window that drives it: spotting a job that
// has finished arriving, taking it in, and putting its result out and the working folder back.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "common/common.h"

namespace hot_folder {

struct Folders {
  common::Path input;   // "hot1_in": jobs arrive here
  common::Path ok;      // "hot1_ok": a copy of every job as it arrived
  common::Path temp;    // "hot_temp": where a job is run
  common::Path output;  // "hot1_out": the result of every job
  // The four folders inside "hot folders" on the desktop.
  static Folders on_desktop(const common::Path& desktop);
};

// A file's size and modification time, as a look at it found them.
using Stamp = std::pair<std::uintmax_t, std::filesystem::file_time_type>;

// How many looks in a row must find a job's size and time unchanged before it is taken: a copy
// from a network share or a spooler can pause for seconds in the middle.
constexpr int kSettledLooks = 3;

// A job taken in: the file in the working folder, its size and time once there, and what the
// folder held before it came.
struct Job {
  common::Path file;
  Stamp taken;
  std::set<std::string> temp_before;
};

class Watch {
 public:
  // One look at the input folder: the oldest regular, non-hidden file whose size and
  // modification time the last kSettledLooks looks found unchanged (so a file still being
  // copied waits). Nothing when there is none or the folder is missing.
  std::optional<common::Path> ready_job(const Folders& folders);

  // Copies the job into "hot1_ok" (replacing a copy of the same name) and moves it into
  // "hot_temp". On failure returns nothing and sets `error` to a message; a job whose copy
  // failed stays where it was, and is not offered again until it changes.
  std::optional<Job> take(const Folders& folders, const common::Path& file, std::string& error);

  // Moves the results into "hot1_out" (a folder whole; each replacing a file or folder of the
  // same name), then removes the job and whatever else appeared in "hot_temp" since the job
  // came, nothing more. False with a message when a result could not be moved (the working
  // folder is then left as it is, with what was not moved).
  bool finish(const Folders& folders, const Job& job, const common::PathList& results, std::string& error);

  // A job whose run failed: it stays in "hot_temp" (its copy is in "hot1_ok"); what its run
  // wrote beside it is removed.
  void abandon(const Folders& folders, const Job& job);

  // A job whose run failed and which has changed in "hot_temp" since it was taken was still
  // arriving: it goes back into "hot1_in" to be taken again whole. True when it went back.
  bool put_back_if_changed(const Folders& folders, const Job& job);

 private:
  struct Seen {
    Stamp stamp;
    int unchanged = 0;  // looks in a row that found the stamp as the look before
  };
  std::map<std::string, Seen> seen_;
  std::map<std::string, Stamp> refused_;  // jobs that could not be taken, as they were then
};

// Moves a file, across file systems too, replacing a file of the same name at `to`.
bool move_file(const common::Path& from, const common::Path& to);
// Moves a file or a whole folder, across file systems too, replacing what has that name at
// `to`; what was there goes only once the new one is in its place.
bool move_entry(const common::Path& from, const common::Path& to);

}  // namespace hot_folder
