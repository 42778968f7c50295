#include "common/output_set.h"

#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <utility>
#include <vector>
#include <fcntl.h>
#include <sys/stat.h>

#include "pdf/io/atomic_file.h"

namespace common {

namespace fs = std::filesystem;

namespace {

// A new hidden folder in `folder` named like a temporary file of `member`
// (".<member>.plivane-XXXXXX", shortened as those are), so that one a killed run left is known as a leftover of this
// set. Its descriptor, locked, goes to `lock` and marks a run still using it. Empty, with `err` set, when none could be
// made.
Path hidden_folder(const Path& folder, const std::string& member, atomic_file::Lock& lock, int& err) {
  std::string name = (folder / atomic_file::temporary_pattern(member)).string();
  const int fd = atomic_file::make_locked(name, atomic_file::Leftover::Folder);
  if (fd < 0) {
    err = errno;
    return {};
  }
  lock = atomic_file::Lock(fd);
  return Path(name);
}

// symlink_status: a link is an entry of its own, never what it points to.
fs::file_status entry(const Path& p) {
  std::error_code ec;
  return fs::symlink_status(p, ec);
}

}  // namespace

OutputSet::OutputSet(Path folder, std::vector<Member> members)
    : folder_(folder.empty() ? Path(".") : std::move(folder)), members_(std::move(members)) {}

OutputSet::~OutputSet() {
  if (!staging_.empty()) {
    std::error_code ec;
    fs::remove_all(staging_, ec);  // never follows a link
  }
  // lock_ goes once the staging folder is gone.
}

bool OutputSet::begin(std::string& why) {
  why.clear();
  for (const Member& m : members_) {
    const fs::file_status st = entry(folder_ / m.name);
    if (!fs::exists(st)) continue;
    if (m.folder && !fs::is_directory(st) && !fs::is_symlink(st)) {
      why = (folder_ / m.name).string() + " is a file, not a folder.";
      return false;
    }
    if (!m.folder && fs::is_directory(st)) {
      why = "Unable to write " + m.name + " : a folder has that name.";
      return false;
    }
  }
  if (members_.empty()) {
    why = "Nothing was written.";
    return false;
  }
  for (const Member& m : members_)
    if (m.name.size() > atomic_file::kNameMax) {
      why = "Unable to write in " + folder_.string() + " : " + atomic_file::reason(ENAMETOOLONG) + ".";
      return false;
    }
  atomic_file::clear_unfinished(folder_.string());
  int err = 0;
  staging_ = hidden_folder(folder_, members_.front().name, lock_, err);
  if (staging_.empty()) {
    why = "Unable to write in " + folder_.string() + " : " + atomic_file::reason(err) + ".";
    return false;
  }
  return true;
}

Path OutputSet::staged(const std::string& name) const { return staging_ / name; }

bool OutputSet::commit(std::string& why) {
  why.clear();
  if (staging_.empty()) {
    why = "Nothing was written.";
    return false;
  }
  int err = 0;
  atomic_file::Lock old_lock;
  const Path old = hidden_folder(folder_, members_.front().name, old_lock, err);
  // Recorded before anything moves: a clearing that finds this swap killed part-way puts the
  // old set back from it (atomic_file::clear_leftovers).
  Path aside;
  if (!old.empty()) {
    std::vector<std::string> names;
    for (const Member& m : members_) names.push_back(m.name);
    aside = atomic_file::record_swap(old_lock.fd(), old.string(), folder_.string(), staging_.string(), names);
    if (aside.empty()) {
      err = errno;
      std::error_code ec;
      fs::remove_all(old, ec);
    }
  }
  if (aside.empty()) {
    why = "Unable to replace the earlier outputs in " + folder_.string() + " : " + atomic_file::reason(err) + ".";
    return false;
  }
  std::vector<std::string> moved, placed;
  auto put_back = [&] {
    std::error_code ec;
    bool whole = true;
    for (const std::string& n : placed) {
      fs::rename(folder_ / n, staging_ / n, ec);
      if (ec) whole = false;
    }
    for (const std::string& n : moved) {
      fs::rename(aside / n, folder_ / n, ec);
      if (ec) whole = false;
    }
    // What could not go back stays with its record, for the next clearing to put back.
    if (whole) fs::remove_all(old, ec);
  };
  // The old set goes aside whole before any new member comes in, so that a failure can put
  // every old member back.
  for (const Member& m : members_) {
    if (!fs::exists(entry(folder_ / m.name))) continue;
    std::error_code ec;
    fs::rename(folder_ / m.name, aside / m.name, ec);
    if (ec) {
      // Gone since it was seen (another run of the same set took it): a missing file.
      const bool gone = ec.value() == ENOENT && !fs::exists(entry(folder_ / m.name)) && fs::is_directory(aside);
      why = "Unable to replace " + m.name + " : " +
            (gone ? atomic_file::read_reason(ENOENT) : atomic_file::reason(ec.value())) + ".";
      put_back();
      return false;
    }
    moved.push_back(m.name);
  }
  for (const Member& m : members_) {
    if (!fs::exists(entry(staging_ / m.name))) continue;
    std::error_code ec;
    fs::rename(staging_ / m.name, folder_ / m.name, ec);
    if (ec) {
      why = "Unable to write " + m.name + " : " + atomic_file::reason(ec.value()) + ".";
      put_back();
      return false;
    }
    placed.push_back(m.name);
  }
  std::error_code ec;
  fs::remove_all(old, ec);  // never follows a link
  if (ec || fs::exists(entry(old))) {
    why = "The earlier " + joined(moved) + " could not be removed completely; what is left of it is in " +
          old.string() + ".";
  }
  fs::remove_all(staging_, ec);
  staging_.clear();
  lock_ = atomic_file::Lock();
  return true;
}

}  // namespace common
