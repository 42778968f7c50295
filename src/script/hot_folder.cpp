#include "script/hot_folder.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "pdf/atomic_file.h"
#include "pdf/whole_file.h"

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
    const common::Path to = folder / numbered(name, n);
    err = rename_new(from, to);
    if (err == 0) return to;
    if (err != EEXIST || !renumber) return {};
  }
}

// A copy of `from` (a file, or a folder whole) in `folder` under a hidden name that is the
// program's alone, so that no file of the operator's is ever replaced by it. Empty when it
// could not be made.
common::Path stage_copy(const common::Path& from, const common::Path& folder, const std::string& name) {
  const std::string pattern = (folder / atomic_file::temporary_pattern(name)).string();
  std::vector<char> made(pattern.begin(), pattern.end());
  made.push_back('\0');
  std::error_code ec;
  const fs::file_status st = fs::symlink_status(from, ec);
  if (fs::is_directory(st)) {
    if (!::mkdtemp(made.data())) return {};
  } else {
    const int fd = ::mkstemp(made.data());
    if (fd < 0) return {};
    ::close(fd);
  }
  const common::Path stage(made.data());
  if (fs::is_directory(st)) fs::copy(from, stage, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
  else fs::copy_file(from, stage, fs::copy_options::overwrite_existing, ec);
  // mkstemp and mkdtemp make it private; it takes the original's permissions.
  if (!ec) fs::permissions(stage, st.permissions(), ec);
  if (ec) {
    fs::remove_all(stage, ec);
    return {};
  }
  return stage;
}

// A folder of its own for a job in "hot_temp", named from the job's name (short enough to be
// numbered) and never one that is there. Empty when it could not be made.
common::Path job_folder(const common::Path& temp, const std::string& name) {
  std::string base = fs::path(name).stem().string();
  if (base.empty()) base = name;
  std::size_t cut = std::min<std::size_t>(base.size(), 200);
  // Never inside a character: a continuation byte (10xxxxxx) is not cut from its lead.
  while (cut > 0 && cut < base.size() && (static_cast<unsigned char>(base[cut]) & 0xC0) == 0x80) --cut;
  base.resize(cut);
  for (int n = 1;; ++n) {
    const common::Path folder = temp / numbered(base, n);
    if (::mkdir(folder.c_str(), 0777) == 0) return folder;
    if (errno != EEXIST) return {};
  }
}

// Removes what a job's run wrote: everything in the job's folder but the job, and whatever
// appeared in "hot_temp" beside that folder since the job came.
void remove_written(const Folders& folders, const Job& job, bool with_job) {
  std::error_code ec;
  const common::Path folder = job.file.parent_path();
  std::vector<common::Path> written;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (with_job || it->path() != job.file) written.push_back(it->path());
  for (fs::directory_iterator it(folders.temp, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!job.temp_before.count(name) && it->path() != folder) written.push_back(it->path());
  }
  if (with_job) written.push_back(folder);
  for (const common::Path& p : written) fs::remove_all(p, ec);  // never follows a link
}

}  // namespace

std::string waits_to_go_back(const Folders& folders, const Job& job) {
  return "The hot-folder job " + job.arrived_as +
         " changed after it was taken, so it was not processed. It is left at " + job.file.string() +
         " and goes back into " + folders.input.string() + " once no file there is named " + job.arrived_as + ".";
}

std::string numbered(const std::string& name, int n) {
  if (n <= 1) return name;
  const fs::path p(name);
  return p.stem().string() + " (" + std::to_string(n) + ")" + p.extension().string();
}

std::optional<common::Path> Watch::ready_job(const Folders& folders) {
  // A job left by a failed run that has changed since was still arriving.
  for (std::size_t i = left_.size(); i-- > 0;) {
    const Job job = left_[i];
    if (!stamp_of(job.file)) left_.erase(left_.begin() + static_cast<std::ptrdiff_t>(i));  // the operator took it
    else put_back_if_changed(folders, job);
  }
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
      if (r->second.until_changed || ++r->second.looks < kUnfinishedLooks) continue;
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
                     bool renumber) {
  int err = 0;
  common::Path to = place(from, folder, name, first, renumber, err);
  if (!to.empty() || err != EXDEV) return to;
  // Another file system: a copy goes in beside the target first, whole, then takes its name.
  const common::Path stage = stage_copy(from, folder, name);
  if (stage.empty()) return {};
  to = place(stage, folder, name, first, renumber, err);
  std::error_code ec;
  if (to.empty()) {
    fs::remove_all(stage, ec);
    return {};
  }
  fs::remove_all(from, ec);  // never follows a link
  return to;
}

std::optional<Job> Watch::refuse(const common::Path& file, const std::string& why, bool until_changed,
                                 std::string& error) {
  Refusal& r = refused_[file.filename().string()];
  // The same fault found again is not told again.
  error = r.why == why ? "" : why;
  r = Refusal{stamp_of(file).value_or(Stamp{}), 0, why, until_changed};
  return std::nullopt;
}

std::optional<Job> Watch::take(const Folders& folders, const common::Path& file, std::string& error) {
  const std::string name = file.filename().string();
  const std::string stays = " It stays in " + folders.input.string() + " and is tried again ";
  const std::string cannot_move =
      "Unable to move " + name + " into " + folders.temp.string() + "." + stays + "in a minute.";
  std::error_code ec;
  Job job;
  job.arrived_as = name;
  for (fs::directory_iterator it(folders.temp, ec), end; !ec && it != end; it.increment(ec))
    job.temp_before.insert(it->path().filename().string());
  if (ec) return refuse(file, cannot_move, false, error);
  const common::Path folder = job_folder(folders.temp, name);
  if (folder.empty()) return refuse(file, cannot_move, false, error);
  // The copy first: a job never leaves the input folder without one. It never replaces an
  // earlier job's copy, only what this job left of itself when it went back still arriving.
  int err = 0;
  const common::Path stage = stage_copy(file, folders.ok, name);
  if (!stage.empty()) {
    if (auto own = returned_.find(name); own != returned_.end()) {
      if (fs::rename(stage, own->second, ec), !ec) job.copy = own->second;
    } else {
      job.copy = place(stage, folders.ok, name, 1, true, err);
    }
    if (job.copy.empty()) fs::remove(stage, ec);
  }
  if (job.copy.empty()) {
    fs::remove(folder, ec);
    if (err == ENAMETOOLONG)
      return refuse(file,
                    "Unable to copy " + name + " into " + folders.ok.string() +
                        ": a file of its name is there, and its name is too long to be numbered." + stays +
                        "once it has changed.",
                    true, error);
    return refuse(file, "Unable to copy " + name + " into " + folders.ok.string() + "." + stays + "in a minute.", false,
                  error);
  }
  job.file = move_in(file, folder, name);
  if (job.file.empty()) {
    fs::remove(folder, ec);
    // Its copy is no job of its own: the next take replaces it.
    returned_[name] = job.copy;
    return refuse(file, cannot_move, false, error);
  }
  // Taken after the move: a copy across file systems has a time of its own.
  job.taken = stamp_of(job.file).value_or(Stamp{});
  seen_.erase(name);
  refused_.erase(name);
  returned_.erase(name);
  return job;
}

Finished Watch::finish(const Folders& folders, const Job& job, const common::PathList& results, std::string& error) {
  error.clear();
  // Still arriving while it ran: the results are of part of it, and the rest must not be lost.
  if (const std::optional<Stamp> now = stamp_of(job.file); now && *now != job.taken) {
    abandon(folders, job);
    if (put_back_if_changed(folders, job) == Change::waits) error = waits_to_go_back(folders, job);
    return Finished::changed;
  }
  const std::string name = job.arrived_as;
  // One number for all of a job's results, so that a black and a colour file stay a pair.
  auto all_free = [&](int n) {
    std::error_code ec;
    for (const common::Path& r : results)
      if (fs::exists(fs::symlink_status(folders.output / numbered(r.filename().string(), n), ec))) return false;
    return true;
  };
  int first = 1;
  while (!all_free(first)) ++first;
  std::string stayed;
  for (const common::Path& r : results)
    if (move_in(r, folders.output, r.filename().string(), first).empty())
      stayed += (stayed.empty() ? "" : ", ") + r.filename().string();
  if (results.empty() || (results.size() == 1 && !stayed.empty())) {
    error = "Unable to move the result of " + name + " into " + folders.output.string() + ". The job is left at " +
            job.file.string() + " and its copy is " + job.copy.string() + ".";
    left_.push_back(job);
    return Finished::stuck;
  }
  if (!stayed.empty()) {
    error = "Unable to move " + stayed + ", of the results of " + name + ", into " + folders.output.string() +
            ". It is left in " + job.file.parent_path().string() + " with the job, whose copy is " + job.copy.string() +
            ".";
    left_.push_back(job);
    return Finished::stuck;
  }
  remove_written(folders, job, true);
  return Finished::out;
}

void Watch::abandon(const Folders& folders, const Job& job) {
  remove_written(folders, job, false);
  if (std::none_of(left_.begin(), left_.end(), [&](const Job& j) { return j.file == job.file; })) left_.push_back(job);
}

Change Watch::put_back_if_changed(const Folders& folders, const Job& job) {
  const std::optional<Stamp> now = stamp_of(job.file);
  if (!now || *now == job.taken) return Change::none;
  // A newer job of the same name that arrived meanwhile is never replaced.
  if (move_in(job.file, folders.input, job.arrived_as, 1, false).empty()) return Change::waits;
  std::error_code ec;
  fs::remove(job.file.parent_path(), ec);  // its folder, when nothing else is in it
  std::erase_if(left_, [&](const Job& j) { return j.file == job.file; });
  // What was copied of it is no job of its own: its next take replaces it.
  returned_[job.arrived_as] = job.copy;
  return Change::back;
}

}  // namespace hot_folder
