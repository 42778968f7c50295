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
// A settled job is taken once it is whole (whole_file::is_whole), which a pause in the middle
// of a copy never is. One that never becomes whole (damaged, or no PDF) is taken after this
// many unchanged looks all the same, and its run says what is wrong with it.
constexpr int kUnfinishedLooks = 60;

// A job taken in: the file in the working folder, its size and time once there, and what the
// folder held before it came; the name it arrived under and its copy in "hot1_ok".
struct Job {
  common::Path file;
  Stamp taken;
  std::set<std::string> temp_before;
  std::string arrived_as;
  common::Path copy;
};

// Where a job or a result goes in `folder` when `name` is taken there by an earlier one:
// `name` itself for 1, else "<stem> (n)<ext>".
std::string numbered(const std::string& name, int n);

class Watch {
 public:
  // One look at the input folder, at the caller's pace (the window looks once a second): the
  // oldest regular, non-hidden file whose size and modification time the last kSettledLooks
  // looks found unchanged and which is whole, or which kUnfinishedLooks looks found unchanged.
  // Whether it is whole is read once each time it settles. Nothing when there is none or the
  // folder is missing.
  std::optional<common::Path> ready_job(const Folders& folders);

  // Copies the job into "hot1_ok" and moves it into "hot_temp", each under its own name or,
  // when an earlier job's file has that name there, the first free numbered one: nothing there
  // is replaced, except the copy of a job that went back still arriving (put_back_if_changed).
  // On failure returns nothing and sets `error` to a message; a job whose copy failed stays
  // where it was, and is not offered again until it changes.
  std::optional<Job> take(const Folders& folders, const common::Path& file, std::string& error);

  // Moves the results into "hot1_out" (a folder whole) under their own names or, when an
  // earlier job's result has one of them, all under the first number free for every one, then
  // removes the job and whatever else appeared in "hot_temp" since the job came, nothing more.
  // False with a message when a result could not be moved (the working folder is then left as
  // it is, with what was not moved).
  bool finish(const Folders& folders, const Job& job, const common::PathList& results, std::string& error);

  // A job whose run failed: it stays in "hot_temp" (its copy is in "hot1_ok"); what its run
  // wrote beside it is removed.
  void abandon(const Folders& folders, const Job& job);

  // A job whose run failed and which has changed in "hot_temp" since it was taken was still
  // arriving: it goes back into "hot1_in" under the name it came with, to be taken again whole;
  // its next take replaces its copy. True when it went back.
  bool put_back_if_changed(const Folders& folders, const Job& job);

 private:
  struct Seen {
    Stamp stamp;
    int unchanged = 0;          // looks in a row that found the stamp as the look before
    std::optional<bool> whole;  // read once the stamp has settled
  };
  std::map<std::string, Seen> seen_;
  std::map<std::string, Stamp> refused_;          // jobs that could not be taken, as they were then
  std::map<std::string, common::Path> returned_;  // jobs put back, with their copies in "hot1_ok"
};

// Moves a file or a whole folder, across file systems too, into `folder` under
// numbered(name, n) for the first n from `first` that is free there, never replacing anything;
// with `renumber` off under numbered(name, first) only. Where it went, or empty.
common::Path move_in(const common::Path& from, const common::Path& folder, const std::string& name, int first = 1,
                     bool renumber = true);

}  // namespace hot_folder
