#include "script/hot_folder.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "pdf/io/atomic_file.h"
#include "pdf/io/whole_file.h"
#include "pdf/numbered_name.h"

namespace fs = std::filesystem;

namespace hot_folder {

Folders Folders::on_desktop(const common::Path& desktop) {
  const common::Path hot = desktop / "hot folders";
  return {hot / "hot1_in", hot / "hot1_ok", hot / "hot_temp", hot / "hot1_out"};
}

namespace {

std::optional<Stamp> stamp_of(const common::Path& file) {
  std::error_code e;
  const auto size = fs::file_size(file, e);
  if (e) return std::nullopt;
  const auto time = fs::last_write_time(file, e);
  if (e) return std::nullopt;
  return Stamp{size, time};
}

// Renames `from` to `to` unless something has that name: 0, or the errno.
int rename_new(const common::Path& from, const common::Path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system that does not take the flag: look first.
  std::error_code ec;
  if (fs::exists(fs::symlink_status(to, ec))) return EEXIST;
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

// Renames `from` into `folder` as move_in does, on one file system. `err` is the errno when it
// could not.
common::Path place(const common::Path& from, const common::Path& folder, const std::string& name, int first,
                   bool renumber, int& err) {
  for (int n = first;; ++n) {
    const common::Path to = folder / numbered_name(name, n);
    err = rename_new(from, to);
    if (err == 0) return to;
    if (err != EEXIST || !renumber) return {};
  }
}

// A copy of `from` (a file, or a folder whole) in `folder` under a hidden name that is the
// program's alone, so that no file of the operator's is ever replaced by it. Empty, with `why`
// in plain words, when it could not be made. `lock` holds it until it has its name or is gone,
// so that no clearing of killed writes' leftovers takes it for one.
common::Path stage_copy(const common::Path& from, const common::Path& folder, const std::string& name,
                        atomic_file::Lock& lock, std::string& why) {
  std::error_code ec;
  const fs::file_status st = fs::symlink_status(from, ec);
  const bool whole_folder = fs::is_directory(st);
  if (!whole_folder) {
    // What cannot be read is told as that, not as a fault of the folder it goes to.
    const int fd = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      why = atomic_file::read_reason(errno);
      return {};
    }
    ::close(fd);
  }
  std::string made = (folder / atomic_file::temporary_pattern(name)).string();
  const int fd =
      atomic_file::make_locked(made, whole_folder ? atomic_file::Leftover::Folder : atomic_file::Leftover::File);
  if (fd < 0) {
    why = atomic_file::reason(errno);
    return {};
  }
  lock = atomic_file::Lock(fd);
  const common::Path stage(made);
  if (whole_folder) fs::copy(from, stage, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
  else fs::copy_file(from, stage, fs::copy_options::overwrite_existing, ec);
  // mkstemp and mkdtemp make it private; it takes the original's permissions.
  if (!ec) fs::permissions(stage, st.permissions(), ec);
  if (ec) {
    why = atomic_file::reason(ec.value());
    fs::remove_all(stage, ec);
    return {};
  }
  return stage;
}

// How much of a job's stem its folder's name keeps: room is left for any number a folder can
// take, " (n)", within the longest name a folder can have.
constexpr std::size_t kFolderBaseBytes = 200;
static_assert(kFolderBaseBytes + sizeof(" (2147483647)") - 1 <= NAME_MAX);

// The name a job's folder in "hot_temp" is made from: the job's stem, short enough to be
// numbered.
std::string folder_base(const std::string& name) {
  std::string base = fs::path(name).stem().string();
  if (base.empty()) base = name;
  std::size_t cut = std::min<std::size_t>(base.size(), kFolderBaseBytes);
  // Never inside a character: a continuation byte (10xxxxxx) is not cut from its lead.
  while (cut > 0 && cut < base.size() && (static_cast<unsigned char>(base[cut]) & 0xC0) == 0x80) --cut;
  base.resize(cut);
  return base;
}

using atomic_file::Locked;

// Locks a job folder as a write locks its staging folder: the kernel drops the lock when the
// process ends, so a watch killed mid-job holds nothing. Elsewhere is a live watch.
Locked lock_folder(const common::Path& folder, atomic_file::Lock& lock) {
  lock = atomic_file::Lock(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (lock.fd() < 0) return Locked::gone;
  const Locked how = atomic_file::lock_held(lock.fd(), folder.c_str());
  if (how == Locked::elsewhere || how == Locked::gone) lock = atomic_file::Lock();
  return how;
}

// A folder of its own for a job in "hot_temp", never one that is there, locked by `lock`. Empty
// when it could not be made.
common::Path job_folder(const common::Path& temp, const std::string& name, atomic_file::Lock& lock) {
  const std::string base = folder_base(name);
  for (int n = 1, tries = 0;; ++n) {
    const common::Path folder = temp / numbered_name(base, n);
    if (::mkdir(folder.c_str(), 0777) != 0) {
      if (errno != EEXIST) return {};
      continue;
    }
    // Until it is locked, another watch's look takes it for a stopped watch's empty folder,
    // and removes it once it holds it.
    const Locked how = lock_folder(folder, lock);
    if (how == Locked::here || how == Locked::untested) return folder;
    if (how == Locked::gone) --n;  // removed so: the name is free again
    if (++tries == 100) {
      errno = EAGAIN;
      return {};
    }
  }
}

bool same_bytes(const common::Path& a, const common::Path& b) {
  std::error_code ea, eb;
  if (fs::file_size(a, ea) != fs::file_size(b, eb) || ea || eb) return false;
  std::ifstream x(a, std::ios::binary), y(b, std::ios::binary);
  std::vector<char> bx(1 << 16), by(1 << 16);
  while (x && y) {
    x.read(bx.data(), static_cast<std::streamsize>(bx.size()));
    y.read(by.data(), static_cast<std::streamsize>(by.size()));
    if (x.gcount() != y.gcount() || !std::equal(bx.begin(), bx.begin() + x.gcount(), by.begin())) return false;
  }
  return x.eof() && y.eof();
}

// What a write that never finished left in `folder`: only the program's marked names.
void clear_unfinished(const common::Path& folder) { atomic_file::clear_unfinished(folder.string()); }

// Removes what a job's run left beside it in its folder (never the job).
void clear_beside(const Job& job) {
  std::error_code ec;
  std::vector<common::Path> found;
  for (fs::directory_iterator it(job.file.parent_path(), ec), end; !ec && it != end; it.increment(ec))
    if (it->path() != job.file) found.push_back(it->path());
  for (const common::Path& p : found) fs::remove_all(p, ec);  // never follows a link
}

bool changed(const Job& job) {
  const std::optional<Stamp> now = stamp_of(job.file);
  return now && *now != job.taken;
}

// Moves a job's results into "hot1_out", all under the first number free for every one, so that
// a black and a colour file stay a pair. What could not be moved; `went` gets the names the
// others took, `why` the reason the first that stayed did.
common::PathList move_out(const Folders& folders, const common::PathList& results, std::vector<std::string>& went,
                          std::string& why) {
  auto all_free = [&](int n) {
    std::error_code ec;
    for (const common::Path& r : results)
      if (fs::exists(fs::symlink_status(folders.output / numbered_name(r.filename().string(), n), ec))) return false;
    return true;
  };
  int first = 1;
  while (!all_free(first)) ++first;
  common::PathList stayed;
  for (const common::Path& r : results) {
    std::string not_moved;
    const common::Path to = move_in(r, folders.output, r.filename().string(), first, true, &not_moved);
    if (!to.empty()) {
      went.push_back(to.filename().string());
      continue;
    }
    stayed.push_back(r);
    if (why.empty()) why = not_moved;
  }
  return stayed;
}

// Where a job that did not go through is, as it is told; `it` names the job.
std::string where(const Job& job, const std::string& it) {
  if (!stamp_of(job.file))
    return it + " was removed from " + job.file.string() + " during its run; its copy is " + job.copy.string() + ".";
  return it + " is left at " + job.file.string() + " and its copy is " + job.copy.string() + ".";
}

// The job in a job folder a stopped watch left: the file the folder's name was made from, not
// what its run wrote, which is named otherwise. Nothing when there is none.
std::optional<common::Path> job_in(const common::Path& folder) {
  std::error_code ec;
  std::vector<common::Path> jobs;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    std::error_code e;
    if (!name.empty() && name[0] != '.' && fs::is_regular_file(fs::symlink_status(it->path(), e)) &&
        number_of_name(folder.filename().string(), folder_base(name)) > 0)
      jobs.push_back(it->path());
  }
  if (jobs.empty()) return std::nullopt;
  return *std::min_element(jobs.begin(), jobs.end());
}

// A job's copy in "hot1_ok": the latest of its name that has its bytes. Empty when there is none.
common::Path copy_of(const Folders& folders, const Job& job) {
  const fs::path as(job.arrived_as);
  std::error_code ec;
  int latest = 0;
  common::Path copy;
  for (fs::directory_iterator it(folders.ok, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    const int n = number_of_name(name, job.arrived_as);
    if (n == 0) continue;
    if (n > latest && same_bytes(it->path(), job.file)) {
      latest = n;
      copy = it->path();
    }
  }
  return copy;
}

}  // namespace

std::string in_looks(int looks) {
  if (looks % 60 == 0) return looks == 60 ? "in a minute" : "in " + std::to_string(looks / 60) + " minutes";
  return "in " + std::to_string(looks) + (looks == 1 ? " second" : " seconds");
}

std::string waits_to_go_back(const Folders& folders, const Job& job) {
  return "The hot-folder job " + job.arrived_as +
         " changed after it was taken, so it was not processed. It is left at " + job.file.string() +
         " and goes back into " + folders.input.string() + " once no file there is named " + job.arrived_as + ".";
}

std::vector<std::string> Watch::to_tell() { return std::exchange(to_tell_, {}); }

void Watch::remove_folder(const Job& job) {
  const common::Path folder = job.file.parent_path();
  clear_unfinished(folder);
  std::error_code ec;
  fs::remove(folder, ec);  // only when empty
  held_.erase(folder);
}

void Watch::remove_folder_whole(const Job& job) {
  const common::Path folder = job.file.parent_path();
  std::error_code ec;
  fs::remove_all(folder, ec);  // never follows a link
  held_.erase(folder);
}

std::vector<common::Path> Watch::stopped_watch_folders(const Folders& folders) {
  std::error_code ec;
  std::vector<common::Path> subfolders;
  for (fs::directory_iterator it(folders.temp, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    std::error_code e;
    if (!name.empty() && name[0] != '.' && !held_.count(it->path()) &&
        fs::is_directory(fs::symlink_status(it->path(), e)))
      subfolders.push_back(it->path());
  }
  std::sort(subfolders.begin(), subfolders.end());
  std::vector<common::Path> stopped;
  for (const common::Path& folder : subfolders) {
    atomic_file::Lock lock;
    const Locked how = lock_folder(folder, lock);
    // Where no locks are taken a live watch's folder looks like a stopped one's: only a watch's
    // first look takes it for one.
    if (how == Locked::here || (how == Locked::untested && !looked_)) {
      held_.emplace(folder, std::move(lock));
      stopped.push_back(folder);
    }
  }
  return stopped;
}

void Watch::pick_up_stopped(const Folders& folders) {
  std::vector<Job> found;
  bool stopped = !looked_;
  for (const common::Path& folder : stopped_watch_folders(folders)) {
    clear_unfinished(folder);  // a run's writes the stop cut short
    const std::optional<common::Path> file = job_in(folder);
    if (!file) {
      std::error_code ec;
      stopped = fs::remove(folder, ec) || stopped;  // an empty job folder; anything else stays
      held_.erase(folder);
      continue;
    }
    stopped = true;
    Job job;
    job.file = *file;
    job.arrived_as = job.file.filename().string();
    job.taken = stamp_of(job.file).value_or(Stamp{});
    job.copy = copy_of(folders, job);
    found.push_back(job);
  }
  // Copies a stopped watch was making: into "hot1_ok", and into "hot1_out" or "hot1_in" from
  // another file system; and what killed writes left in "hot_temp".
  if (stopped)
    for (const common::Path& f : {folders.ok, folders.output, folders.input, folders.temp}) clear_unfinished(f);
  std::vector<std::string> back, waiting;
  found = put_back(folders, std::move(found), &back);
  if (!back.empty())
    to_tell_.push_back("The hot-folder watch had not finished these jobs when it stopped, and put them back into " +
                       folders.input.string() + " to be run again: " + common::joined(back) + ".");
  for (const Job& job : found) waiting.push_back(job.arrived_as + " (at " + job.file.string() + ")");
  if (!waiting.empty())
    to_tell_.push_back("The hot-folder watch had not finished these jobs when it stopped; they go back into " +
                       folders.input.string() +
                       " to be run again once no file there has their name: " + common::joined(waiting) + ".");
  restarted_.insert(restarted_.end(), found.begin(), found.end());
}

std::vector<Job> Watch::put_back(const Folders& folders, std::vector<Job> jobs, std::vector<std::string>* back) {
  std::vector<Job> still;
  for (const Job& job : jobs) {
    if (!stamp_of(job.file)) {  // the operator took it
      remove_folder(job);
      continue;
    }
    if (move_in(job.file, folders.input, job.arrived_as, 1, false).empty()) {
      still.push_back(job);
      continue;
    }
    remove_folder(job);
    std::error_code ec;
    const std::string stays = fs::exists(job.file.parent_path(), ec)
                                  ? " (what its run had written stays in " + job.file.parent_path().string() + ")"
                                  : "";
    // Its next take replaces its copy; its run, as planned, is told only should it fail.
    if (!job.copy.empty()) returned_[job.arrived_as] = Returned{job.copy, false};
    if (back) back->push_back(job.arrived_as + stays);
    else
      to_tell_.push_back("The hot-folder job " + job.arrived_as +
                         ", which the watch had not finished when it stopped, is back in " + folders.input.string() +
                         " to be run again" + stays + ".");
  }
  return still;
}

void Watch::look_at_left(const Folders& folders) {
  std::vector<Left> still;
  for (Left& left : std::exchange(left_, {})) {
    const Job& job = left.job;
    if (changed(job)) {
      // Still arriving: what its run made of part of it goes, and it goes back.
      clear_beside(job);
      left.results.clear();
      if (go_back_if_changed(folders, job, true) == Change::back) {
        to_tell_.push_back("The hot-folder job " + job.arrived_as + ", left at " + job.file.string() +
                           ", changed since: it was still arriving. It is back in " + folders.input.string() +
                           " and is run again once whole.");
        continue;
      }
      if (!left.told_waits) to_tell_.push_back(waits_to_go_back(folders, job));
      left.told_waits = true;
      still.push_back(left);
      continue;
    }
    std::error_code ec;
    std::erase_if(left.results, [&](const common::Path& r) { return !fs::exists(fs::symlink_status(r, ec)); });
    if (!left.results.empty()) {
      std::vector<std::string> went;
      std::string why;
      left.results = move_out(folders, left.results, went, why);
      if (left.results.empty()) {
        remove_folder_whole(job);  // the job, as it was taken, and its folder
        to_tell_.push_back("The results of the hot-folder job " + job.arrived_as + " are now in " +
                           folders.output.string() + ": " + common::joined(went) + ".");
        continue;
      }
      if (!went.empty())
        to_tell_.push_back("Of the results of the hot-folder job " + job.arrived_as + ", these are now in " +
                           folders.output.string() + ": " + common::joined(went) + ".");
      still.push_back(left);
      continue;
    }
    if (!stamp_of(job.file)) {  // the operator took it
      remove_folder(job);
      continue;
    }
    still.push_back(left);
  }
  // Nothing above leaves a job anew.
  left_ = std::move(still);
}

std::optional<common::Path> Watch::look(const Folders& folders) {
  restarted_ = put_back(folders, std::exchange(restarted_, {}));
  pick_up_stopped(folders);
  looked_ = true;
  look_at_left(folders);
  std::error_code ec;
  std::map<std::string, Seen> now;
  std::vector<std::pair<fs::file_time_type, common::Path>> ready;
  for (fs::directory_iterator it(folders.input, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& p = it->path();
    const std::string name = p.filename().string();
    if (name.empty() || name[0] == '.') continue;
    std::error_code e;
    if (!fs::is_regular_file(fs::symlink_status(p, e))) continue;
    const std::optional<Stamp> stamp = stamp_of(p);
    if (!stamp) continue;
    Seen& seen = now[name];
    seen.stamp = *stamp;
    if (auto before = seen_.find(name); before != seen_.end() && before->second.stamp == *stamp) {
      seen.unchanged = before->second.unchanged + 1;
      seen.whole = before->second.whole;
    }
    // Refused as it is now: tried again a while later, unless only a change can help. Once
    // changed it is a job like any other.
    if (auto r = refused_.find(name); r != refused_.end() && r->second.stamp == *stamp)
      if (r->second.until_changed || ++r->second.looks < kRetryLooks) continue;
    if (seen.unchanged < kSettledLooks) continue;
    // A copy that pauses settles too; only a whole file is taken at once. Read once for each
    // state it settles in, not at every look.
    if (!seen.whole) seen.whole = whole_file::is_whole(p.string());
    if (*seen.whole || seen.unchanged >= kUnfinishedLooks) ready.emplace_back(stamp->second, p);
  }
  seen_ = std::move(now);
  // A name that left the folder comes back as a new job.
  std::erase_if(refused_, [&](const auto& r) { return !seen_.count(r.first); });
  std::erase_if(returned_, [&](const auto& r) { return !seen_.count(r.first); });
  if (ready.empty()) return std::nullopt;
  std::sort(ready.begin(), ready.end());
  return ready.front().second;
}

common::Path move_in(const common::Path& from, const common::Path& folder, const std::string& name, int first,
                     bool renumber, std::string* why) {
  int err = 0;
  std::string not_copied;
  auto could_not = [&](const std::string& reason) {
    if (why) *why = reason;
    return common::Path();
  };
  common::Path to = place(from, folder, name, first, renumber, err);
  if (!to.empty()) return to;
  if (err != EXDEV) return could_not(atomic_file::reason(err));
  // Another file system: a copy goes in beside the target first, whole, then takes its name.
  atomic_file::Lock lock;
  const common::Path stage = stage_copy(from, folder, name, lock, not_copied);
  if (stage.empty()) return could_not(not_copied);
  to = place(stage, folder, name, first, renumber, err);
  std::error_code ec;
  if (to.empty()) {
    fs::remove_all(stage, ec);
    return could_not(atomic_file::reason(err));
  }
  fs::remove_all(from, ec);  // never follows a link
  return to;
}

Taken Watch::refuse(const common::Path& file, const std::string& why, bool until_changed) {
  Refusal& r = refused_[file.filename().string()];
  const bool again = r.why == why;
  r = Refusal{stamp_of(file).value_or(Stamp{}), 0, why, until_changed};
  // The same fault found again is not told again.
  if (again) return Taken{Took::refused_again, std::nullopt, ""};
  return Taken{Took::refused, std::nullopt, why};
}

Taken Watch::take(const Folders& folders, const common::Path& file) {
  const std::string name = file.filename().string();
  const std::string stays = " It stays in " + folders.input.string() + " and is tried again ";
  auto cannot_move = [&](const std::string& why) {
    return refuse(file,
                  "Unable to move " + name + " into " + folders.temp.string() + ": " + why + "." + stays +
                      in_looks(kRetryLooks) + ".",
                  false);
  };
  auto gone = [&] {
    seen_.erase(name);
    return Taken{Took::gone, std::nullopt, ""};
  };
  // Claimed first: another watch over these folders that offers it too finds it held, or no
  // longer there. What cannot be read is told as that, not as a fault of the folder it goes to.
  atomic_file::Lock claim(::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (claim.fd() < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return gone();
    return refuse(file,
                  "Unable to copy " + name + " into " + folders.ok.string() + ": " + atomic_file::read_reason(errno) +
                      "." + stays + in_looks(kRetryLooks) + ".",
                  false);
  }
  if (const Locked how = atomic_file::lock_held(claim.fd(), file.c_str());
      how == Locked::elsewhere || how == Locked::gone)
    return gone();
  std::error_code ec;
  Job job;
  job.arrived_as = name;
  atomic_file::Lock hold;
  const common::Path folder = job_folder(folders.temp, name, hold);
  if (folder.empty()) return cannot_move(atomic_file::reason(errno));
  // The copy first: a job never leaves the input folder without one. It never replaces an
  // earlier job's copy, only what this job left of itself when it went back.
  int err = 0;
  std::string not_copied;
  atomic_file::Lock lock;
  const common::Path stage = stage_copy(file, folders.ok, name, lock, not_copied);
  const auto own = returned_.find(name);
  if (!stage.empty()) {
    if (own != returned_.end()) {
      if (fs::rename(stage, own->second.copy, ec), !ec) job.copy = own->second.copy;
      else err = ec.value();
    } else {
      job.copy = place(stage, folders.ok, name, 1, true, err);
    }
    if (job.copy.empty()) {
      not_copied = atomic_file::reason(err);
      fs::remove(stage, ec);
    }
  }
  if (job.copy.empty()) {
    fs::remove(folder, ec);
    if (err == ENAMETOOLONG)
      return refuse(file,
                    "Unable to copy " + name + " into " + folders.ok.string() +
                        ": a file of its name is there, and its name is too long to be numbered." + stays +
                        "once it has changed.",
                    true);
    return refuse(file,
                  "Unable to copy " + name + " into " + folders.ok.string() + ": " + not_copied + "." + stays +
                      in_looks(kRetryLooks) + ".",
                  false);
  }
  job.told_before = own != returned_.end() && own->second.told;
  std::string not_moved;
  job.file = move_in(file, folder, name, 1, true, &not_moved);
  if (job.file.empty()) {
    fs::remove(folder, ec);
    // Its copy is no job of its own: the next take replaces it.
    returned_[name] = Returned{job.copy, job.told_before};
    if (!stamp_of(file)) return gone();  // the operator took it meanwhile
    return cannot_move(not_moved);
  }
  held_.insert_or_assign(folder, std::move(hold));
  // Taken after the move: a copy across file systems has a time of its own.
  job.taken = stamp_of(job.file).value_or(Stamp{});
  seen_.erase(name);
  refused_.erase(name);
  returned_.erase(name);
  return Taken{Took::taken, job, ""};
}

void Watch::leave(const Job& job, const common::PathList& results) {
  // Once for each job, however often it is left.
  for (Left& left : left_)
    if (left.job.file == job.file) {
      left.results = results;
      return;
    }
  left_.push_back(Left{job, results});
}

Finish Watch::finish(const Folders& folders, const Job& job, const common::PathList& results) {
  // Still arriving while it ran: the results are of part of it, and the rest must not be lost.
  if (changed(job)) {
    const Back back = fail(folders, job, "");
    return Finish{Finished::changed, back.how == Change::waits ? back.tell : ""};
  }
  const std::string name = job.arrived_as;
  std::vector<std::string> went;
  std::string why;
  const common::PathList stayed = move_out(folders, results, went, why);
  if (stayed.empty()) {
    remove_folder_whole(job);  // the job, as it was taken, and what its run wrote
    std::erase_if(left_, [&](const Left& l) { return l.job.file == job.file; });
    if (!job.told_before) return Finish{Finished::out, ""};
    return Finish{Finished::out, "The hot-folder job " + name + " was processed once whole; its results are in " +
                                     folders.output.string() + ": " + common::joined(went) + "."};
  }
  leave(job, stayed);
  const std::string again = " Every look tries again.";
  if (results.size() == 1)
    return Finish{Finished::stuck, "Unable to move the result of " + name + " into " + folders.output.string() + ": " +
                                       why + ". " + where(job, "The job") + again};
  std::vector<std::string> names;
  for (const common::Path& r : stayed) names.push_back(r.filename().string());
  return Finish{Finished::stuck, "Unable to move " + common::joined(names) + ", of the results of " + name + ", into " +
                                     folders.output.string() + " (" + why +
                                     "): " + (stayed.size() == 1 ? "it stays" : "they stay") + " in " +
                                     job.file.parent_path().string() + ". " + where(job, "The job") + again};
}

Back Watch::fail(const Folders& folders, const Job& job, const std::string& why) {
  clear_beside(job);
  const std::string said = why.empty() ? "" : "\n" + why;
  if (!stamp_of(job.file)) {
    // The operator removed it during its run: nothing of it stays.
    remove_folder(job);
    std::erase_if(left_, [&](const Left& l) { return l.job.file == job.file; });
    return Back{Change::none,
                "The hot-folder job " + job.arrived_as + " was not processed. " + where(job, "It") + said};
  }
  switch (go_back_if_changed(folders, job, job.told_before)) {
    case Change::back:
      std::erase_if(left_, [&](const Left& l) { return l.job.file == job.file; });
      return Back{Change::back, ""};
    case Change::waits:
      leave(job, {});
      for (Left& l : left_)
        if (l.job.file == job.file) l.told_waits = true;
      return Back{Change::waits, waits_to_go_back(folders, job)};
    case Change::none: break;
  }
  leave(job, {});
  return Back{Change::none, "The hot-folder job " + job.arrived_as + " was not processed. " + where(job, "It") + said};
}

Change Watch::go_back_if_changed(const Folders& folders, const Job& job, bool told) {
  if (!changed(job)) return Change::none;
  // A newer job of the same name that arrived meanwhile is never replaced.
  if (move_in(job.file, folders.input, job.arrived_as, 1, false).empty()) return Change::waits;
  remove_folder(job);
  // What was copied of it is no job of its own: its next take replaces it.
  returned_[job.arrived_as] = Returned{job.copy, told};
  return Change::back;
}

}  // namespace hot_folder
