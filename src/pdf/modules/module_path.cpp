/*
 * Chooses the files a module may be loaded from, and decides whether such a file could be altered
 * by someone else. The choice is pure work on names and touches no file. The trust check climbs
 * from the file to the root and asks its questions through a table of functions, so the rule
 * itself makes no system call; system_lookups fills that table with the real ones. Links must be
 * resolved before the check, because the climb follows the names of the path alone.
 */
#include "pdf/modules/module_path.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

namespace module_path {

namespace fs = std::filesystem;

namespace {

// The names of an absolute path after lexical normalising, without the empty last name a
// trailing separator leaves.
std::vector<fs::path> names(const fs::path& p) {
  std::vector<fs::path> out;
  for (const fs::path& name : p.lexically_normal())
    if (!name.empty()) out.push_back(name);
  return out;
}

}  // namespace

bool inside(const fs::path& path, const fs::path& folder) {
  if (!path.is_absolute() || !folder.is_absolute()) return false;
  const std::vector<fs::path> p = names(path), f = names(folder);
  // The sizes must differ, so a folder is not inside itself: /a/build/x is inside /a/build,
  // /a/build is not.
  return p.size() > f.size() && std::equal(f.begin(), f.end(), p.begin());
}

std::vector<fs::path> candidates(const fs::path& program, const fs::path& installed, const fs::path& build_tree,
                                 const fs::path& built) {
  std::vector<fs::path> out;
  if (!program.is_absolute()) return out;
  // For the program /opt/p/bin/tool and "../lib/m.so" this gives /opt/p/lib/m.so.
  out.push_back((program.parent_path() / installed).lexically_normal());
  if (inside(program, build_tree)) out.push_back(built);
  return out;
}

namespace {

// The account databases' _r calls fill a caller's buffer; grown until the entry fits.
template <typename Entry, typename Call>
std::optional<Entry> look_up(Call call, std::vector<char>& buf) {
  // The entry's pointers lead into `buf`, so the caller must keep it unchanged while it uses the
  // entry. The size doubles from 1024 bytes to at most 1 MiB; if that is still too small, the
  // entry counts as not found.
  buf.resize(1024);
  for (;;) {
    Entry entry{};
    Entry* found = nullptr;
    const int err = call(&entry, buf.data(), buf.size(), &found);
    if (err == ERANGE && buf.size() < (1u << 20)) {
      buf.resize(buf.size() * 2);
      continue;
    }
    if (err != 0 || !found) return std::nullopt;
    return entry;
  }
}

Lookups make_system_lookups() {
  Lookups l;
  l.file = [](const fs::path& p) -> std::optional<FileDetails> {
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0) return std::nullopt;
    return FileDetails{st.st_uid, st.st_gid, st.st_mode & 07777u};
  };
  l.group = [](unsigned gid) -> std::optional<GroupDetails> {
    std::vector<char> buf;
    const auto gr = look_up<struct group>(
        [gid](struct group* g, char* b, std::size_t n, struct group** r) { return ::getgrgid_r(gid, g, b, n, r); },
        buf);
    if (!gr) return std::nullopt;
    GroupDetails out{gr->gr_name ? gr->gr_name : "", {}};
    for (char** m = gr->gr_mem; m && *m; ++m) out.members.emplace_back(*m);
    return out;
  };
  l.account_name = [](unsigned uid) -> std::optional<std::string> {
    std::vector<char> buf;
    const auto pw = look_up<struct passwd>(
        [uid](struct passwd* p, char* b, std::size_t n, struct passwd** r) { return ::getpwuid_r(uid, p, b, n, r); },
        buf);
    if (!pw || !pw->pw_name) return std::nullopt;
    return std::string(pw->pw_name);
  };
  l.primary_members = [](unsigned gid) {
    std::vector<unsigned> out;
    ::setpwent();
    while (const struct passwd* pw = ::getpwent())
      if (pw->pw_gid == gid) out.push_back(pw->pw_uid);
    ::endpwent();
    return out;
  };
  return l;
}

// "" when the group of `f` has its owner as its one member; otherwise who else can write.
std::string group_writers(const FileDetails& f, const Lookups& system) {
  const std::optional<GroupDetails> group = system.group(f.group);
  if (!group) return "members of unknown group " + std::to_string(f.group);
  const std::string others = "members of group " + group->name;
  const std::optional<std::string> owner = system.account_name(f.owner);
  bool owner_in = false;
  for (const std::string& member : group->members) {
    // An owner without an account name cannot be matched, so any listed member then counts as
    // someone else.
    if (!owner || member != *owner) return others;
    owner_in = true;
  }
  for (unsigned account : system.primary_members(f.group)) {
    if (account != f.owner) return others;
    owner_in = true;
  }
  // A group no one is in may be given to anyone later.
  return owner_in ? "" : others;
}

}  // namespace

const Lookups& system_lookups() {
  static const Lookups lookups = make_system_lookups();
  return lookups;
}

std::string untrusted(const fs::path& path, unsigned user, const Lookups& system) {
  // True for the first step only: the sticky bit excuses a folder, not the file itself.
  bool file = true;
  for (fs::path p = path;; p = p.parent_path()) {
    const std::optional<FileDetails> st = system.file(p);
    if (!st) return p.string() + ": cannot be examined";
    if (st->owner != 0 && st->owner != user) return p.string() + ": belongs to another user";
    // Others may write a sticky folder, but not replace what is not theirs in it.
    if (file || !(st->mode & S_ISVTX)) {
      if (st->mode & S_IWOTH) return p.string() + ": other users can write there";
      if (st->mode & S_IWGRP) {
        if (std::string who = group_writers(*st, system); !who.empty())
          return p.string() + ": " + who + " can write there";
      }
    }
    file = false;
    // The root itself has been examined by the time the climb ends here.
    if (p == p.root_path() || !p.has_relative_path()) return {};
  }
}

}  // namespace module_path
