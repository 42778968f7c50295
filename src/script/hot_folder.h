#pragma once
// The hot-folder watch's file work, apart from the window that drives it: spotting a job that
// has finished arriving, taking it in, and putting its result out and the working folder back.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/common.h"
#include "pdf/io/atomic_file.h"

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
// How many unchanged looks a job that could not be taken waits before it is tried again: a
// minute at the window's pace of a look a second.
constexpr int kRetryLooks = 60;
// When something comes back after `looks` looks at that pace, as the operator is told: "in a
// minute", "in 2 minutes", "in 30 seconds".
std::string in_looks(int looks);

// A job taken in: the file in a folder of its own in "hot_temp", under the name it arrived
// with (its results are named from that), its size and time once there; the name it arrived
// under and its copy in "hot1_ok". `told_before`: an earlier take of it was told as left in
// "hot_temp", so what becomes of it now is told too.
struct Job {
  common::Path file;
  Stamp taken;
  std::string arrived_as;
  common::Path copy;
  bool told_before = false;
};

// What take did, and what the operator is told of it (`tell`, empty when nothing).
enum class Took {
  taken,          // `job` is in its folder in "hot_temp", its copy in "hot1_ok"
  refused,        // it stays in "hot1_in", and `tell` says why and when it is tried again
  refused_again,  // the same, for the reason its last refusal gave: nothing new to tell
  gone,           // it left "hot1_in" first (another watch over these folders took it): nothing to tell
};
struct Taken {
  Took how = Took::refused;
  std::optional<Job> job;
  std::string tell;
};

// What finish did with a job.
enum class Finished {
  out,      // its results are in "hot1_out"; the job and what its run wrote are gone
  changed,  // it changed since it was taken: nothing went out, what its run wrote is gone,
            // and it goes back into "hot1_in" as fail puts it back
  stuck,    // a result could not be moved: the job stays with it, and every look tries again
};
struct Finish {
  Finished how = Finished::stuck;
  std::string tell;
};

// What fail found.
enum class Change {
  none,   // the job is as it was taken (or the operator removed it)
  back,   // it had changed, and is back in "hot1_in"
  waits,  // it has changed, but a file of its name is in "hot1_in": it goes back at the first
          // look that finds the name free
};
struct Back {
  Change how = Change::none;
  std::string tell;
};

// A watch holds every job folder it works in (from its take until the job is out or back) with
// a lock the kernel drops when the process ends, so that a second watch over the same folders,
// in another program, leaves its jobs alone and a job folder no live watch holds is known as a
// stopped watch's.
class Watch {
 public:
  Watch() = default;
  Watch(const Watch&) = delete;
  Watch& operator=(const Watch&) = delete;

  // One look at the input folder, at the caller's pace (the window looks once a second): the
  // oldest regular, non-hidden file whose size and modification time the last kSettledLooks
  // looks found unchanged and which is whole, or which kUnfinishedLooks looks found unchanged.
  // Whether it is whole is read once each time it settles. Nothing when there is none or the
  // folder is missing.
  // Every look picks up what a watch that was stopped mid-job (killed, or the program closed)
  // left, in the job folders of "hot_temp" that no live watch holds: every job there (a file
  // whose name the folder was made from) goes back into "hot1_in" under its name (once that is
  // free there), to be run again, replacing its own copy in "hot1_ok"; unfinished copies (the
  // program's marked names) in those folders, and empty ones, are cleared. The first look, and
  // any that finds such a folder, also clears the unfinished copies in "hot1_ok", "hot1_out",
  // "hot1_in" and "hot_temp" that no write going on holds; nothing else. Each look then tries
  // again the results of stuck jobs, puts back the jobs left in "hot_temp" that have changed
  // since, and forgets what it knew of names no longer in "hot1_in". What there is to tell of
  // all this waits in to_tell().
  std::optional<common::Path> look(const Folders& folders);

  // What the looks since the last call found to tell the operator, a text each.
  std::vector<std::string> to_tell();

  // Makes the job a folder of its own in "hot_temp", copies the job into "hot1_ok" and moves it
  // into that folder under its own name. The copy takes the job's name or, when an earlier
  // job's file has that name there, the first free numbered one: nothing there is replaced,
  // except the copy of a job that went back (changed, or left by a restart). A job another
  // watch is taking, or has taken, is gone.
  // When it cannot, the job stays in "hot1_in": it is offered again kRetryLooks looks later or
  // once it has settled after a change (a name too long to be numbered only after a change).
  Taken take(const Folders& folders, const common::Path& file);

  // Unless the job has changed since it was taken (then it is handled as fail does): moves the
  // results (at least one: a run that went through leaves its entry, or the outputs a step wrote
  // for it) into "hot1_out" (a folder whole) under their own names or, when an earlier job's
  // result has one of them, all under the first number free for every one, then removes the
  // job's folder, nothing more.
  // A result that could not be moved leaves the job where it is, with what was not moved,
  // until a look moves it (or the job changes, and goes back).
  Finish finish(const Folders& folders, const Job& job, const common::PathList& results);

  // A job whose run failed, `why` saying how: what its run wrote is removed and, unless it had
  // changed since it was taken, it stays in its folder in "hot_temp" (its copy is in
  // "hot1_ok"). Every later look checks it, and puts it back should it change. A job that has
  // changed since it was taken was still arriving: it goes back into "hot1_in" under the name
  // it came with, never replacing a file there, to be taken again whole; its next take
  // replaces its copy. A job the operator removed during its run leaves no folder.
  Back fail(const Folders& folders, const Job& job, const std::string& why);

 private:
  struct Seen {
    Stamp stamp;
    int unchanged = 0;          // looks in a row that found the stamp as the look before
    std::optional<bool> whole;  // read once the stamp has settled
  };
  // A job that could not be taken, as it was then.
  struct Refusal {
    Stamp stamp;
    int looks = 0;  // looks since, that found it unchanged
    std::string why;
    bool until_changed = false;
  };
  // A job left in "hot_temp": after a failed run (no results), or with the results that could
  // not go out. Either was told.
  struct Left {
    Job job;
    common::PathList results;
    bool told_waits = false;  // it changed and waits for its name in "hot1_in", and was told so
  };
  // The copy in "hot1_ok" of a job that went back, which its next take replaces.
  struct Returned {
    common::Path copy;
    bool told = false;  // what became of it before was told
  };
  // Picks up the jobs in the job folders no live watch holds, holding their folders, and tells
  // what became of them all.
  void pick_up_stopped(const Folders& folders);
  // The job folders in "hot_temp" a stopped watch left, in name order, each now held.
  std::vector<common::Path> stopped_watch_folders(const Folders& folders);
  // Puts back the jobs a stopped watch left whose names are free in "hot1_in"; their names go
  // to `back` when given, else what became of each is told. The jobs that wait for their names.
  std::vector<Job> put_back(const Folders& folders, std::vector<Job> jobs, std::vector<std::string>* back = nullptr);
  // Removes a job's folder, and only then lets go of it: once the job has left it, when nothing
  // but unfinished writes is in it; or whole, the job and what its run wrote.
  void remove_folder(const Job& job);
  void remove_folder_whole(const Job& job);
  void look_at_left(const Folders& folders);
  Taken refuse(const common::Path& file, const std::string& why, bool until_changed);
  void leave(const Job& job, const common::PathList& results);
  // Moves a changed job back; what was copied of it is then no job of its own.
  Change go_back_if_changed(const Folders& folders, const Job& job, bool told);

  bool looked_ = false;
  std::map<common::Path, atomic_file::Lock> held_;  // the job folders this watch holds
  std::map<std::string, Seen> seen_;
  std::map<std::string, Refusal> refused_;
  std::map<std::string, Returned> returned_;
  std::vector<Left> left_;
  std::vector<Job> restarted_;  // jobs a stopped watch left, waiting for their names in "hot1_in"
  std::vector<std::string> to_tell_;
};

// What is told of a job that changed after it was taken and cannot go back yet.
std::string waits_to_go_back(const Folders& folders, const Job& job);

// Moves a file or a whole folder, across file systems too, into `folder` under
// numbered_name(name, n) for the first n from `first` that is free there, never replacing anything;
// with `renumber` off under numbered_name(name, first) only. Where it went, or empty with `why` (when
// given) the reason in plain words.
common::Path move_in(const common::Path& from, const common::Path& folder, const std::string& name, int first = 1,
                     bool renumber = true, std::string* why = nullptr);

}  // namespace hot_folder
