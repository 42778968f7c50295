#include "script/hot_folder.h"

#include <algorithm>
#include <vector>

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
}  // namespace

std::optional<common::Path> Watch::ready_job(const Folders& folders) {
  std::error_code ec;
  std::map<std::string, Seen> now;
  std::vector<std::pair<fs::file_time_type, common::Path>> stable;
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
    if (auto before = seen_.find(name); before != seen_.end() && before->second.stamp == *stamp)
      seen.unchanged = before->second.unchanged + 1;
    if (auto r = refused_.find(name); r != refused_.end() && r->second == *stamp) continue;
    if (seen.unchanged >= kSettledLooks) stable.emplace_back(stamp->second, p);
  }
  seen_ = std::move(now);
  if (stable.empty()) return std::nullopt;
  std::sort(stable.begin(), stable.end());
  return stable.front().second;
}

bool move_file(const common::Path& from, const common::Path& to) {
  std::error_code ec;
  fs::rename(from, to, ec);
  if (!ec) return true;
  // Another file system: copy beside the target, rename it in, then remove the original.
  const common::Path part = to.parent_path() / ("." + to.filename().string() + ".part");
  if (!fs::copy_file(from, part, fs::copy_options::overwrite_existing, ec)) {
    fs::remove(part, ec);
    return false;
  }
  fs::rename(part, to, ec);
  if (ec) {
    fs::remove(part, ec);
    return false;
  }
  fs::remove(from, ec);
  return true;
}

bool move_entry(const common::Path& from, const common::Path& to) {
  std::error_code ec;
  if (!fs::is_directory(fs::symlink_status(from, ec))) return move_file(from, to);
  // The folder goes in beside the target under a hidden name first, whole: renamed, or copied
  // from another file system.
  const std::string name = to.filename().string();
  const common::Path part = to.parent_path() / ("." + name + ".part");
  const common::Path old = to.parent_path() / ("." + name + ".old");
  fs::remove_all(part, ec);
  fs::remove_all(old, ec);
  bool copied = false;
  fs::rename(from, part, ec);
  if (ec) {
    copied = true;
    fs::copy(from, part, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
    if (ec) {
      fs::remove_all(part, ec);
      return false;
    }
  }
  auto undo = [&] {
    std::error_code e;
    if (copied) fs::remove_all(part, e);
    else fs::rename(part, from, e);
    return false;
  };
  const bool replacing = fs::exists(fs::symlink_status(to, ec));
  if (replacing && (fs::rename(to, old, ec), ec)) return undo();
  if (fs::rename(part, to, ec), ec) {
    std::error_code e;
    if (replacing) fs::rename(old, to, e);
    return undo();
  }
  if (replacing) fs::remove_all(old, ec);
  if (copied) fs::remove_all(from, ec);
  return true;
}

std::optional<Job> Watch::take(const Folders& folders, const common::Path& file, std::string& error) {
  const std::string name = file.filename().string();
  // A job that cannot be taken is offered again only once it has changed, so that one fault
  // is told once rather than at every look.
  auto refuse = [&](const std::string& why) {
    if (auto s = seen_.find(name); s != seen_.end()) refused_[name] = s->second.stamp;
    error = why;
    return std::nullopt;
  };
  std::error_code ec;
  Job job;
  for (fs::directory_iterator it(folders.temp, ec), end; !ec && it != end; it.increment(ec))
    job.temp_before.insert(it->path().filename().string());
  if (ec) return refuse("The hot folder " + folders.temp.string() + " cannot be read, so " + name + " was not taken.");
  // The copy first: a job never leaves the input folder without one.
  const common::Path kept = folders.ok / name;
  const common::Path part = folders.ok / ("." + name + ".part");
  if (!fs::copy_file(file, part, fs::copy_options::overwrite_existing, ec) || (fs::rename(part, kept, ec), ec)) {
    fs::remove(part, ec);
    return refuse("Unable to copy " + name + " into " + folders.ok.string() + ".");
  }
  job.file = folders.temp / name;
  job.temp_before.erase(name);
  if (!move_file(file, job.file))
    return refuse("Unable to move " + name + " into " + folders.temp.string() + ". Its copy is in " +
                  folders.ok.string() + ".");
  // Taken after the move: a copy across file systems has a time of its own.
  job.taken = stamp_of(job.file).value_or(Stamp{});
  seen_.erase(name);
  return job;
}

bool Watch::finish(const Folders& folders, const Job& job, const common::PathList& results, std::string& error) {
  const std::string name = job.file.filename().string();
  std::string stayed;
  for (const common::Path& r : results)
    if (!move_entry(r, folders.output / r.filename())) stayed += (stayed.empty() ? "" : ", ") + r.filename().string();
  if (results.empty() || (results.size() == 1 && !stayed.empty())) {
    error = "Unable to move the result of " + name + " into " + folders.output.string() + ". The job is left in " +
            folders.temp.string() + " and its copy is in " + folders.ok.string() + ".";
    return false;
  }
  if (!stayed.empty()) {
    error = "Unable to move " + stayed + ", of the results of " + name + ", into " + folders.output.string() +
            ". It is left in " + folders.temp.string() + " with the job, whose copy is in " + folders.ok.string() + ".";
    return false;
  }
  std::error_code ec;
  std::vector<common::Path> written;
  for (fs::directory_iterator it(folders.temp, ec), end; !ec && it != end; it.increment(ec))
    if (!job.temp_before.count(it->path().filename().string())) written.push_back(it->path());
  for (const common::Path& p : written) fs::remove_all(p, ec);  // never follows a link
  return true;
}

void Watch::abandon(const Folders& folders, const Job& job) {
  std::error_code ec;
  std::vector<common::Path> written;
  for (fs::directory_iterator it(folders.temp, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!job.temp_before.count(name) && name != job.file.filename().string()) written.push_back(it->path());
  }
  for (const common::Path& p : written) fs::remove_all(p, ec);  // never follows a link
}

bool Watch::put_back_if_changed(const Folders& folders, const Job& job) {
  const std::optional<Stamp> now = stamp_of(job.file);
  if (!now || *now == job.taken) return false;
  // A newer job of the same name that arrived meanwhile is never replaced.
  const common::Path back = folders.input / job.file.filename();
  std::error_code ec;
  if (fs::exists(fs::symlink_status(back, ec))) return false;
  return move_file(job.file, back);
}

}  // namespace hot_folder
