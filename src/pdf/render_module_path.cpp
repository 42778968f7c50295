/*
 * Chooses the places a module may be loaded from by comparing paths as text, and separately asks
 * the file system who could alter a given file. The path choice never touches the disk; the
 * ownership check climbs from the file to the root and returns the first objection as text.
 */
#include "pdf/render_module_path.h"

#include <sys/stat.h>

#include <algorithm>

namespace render_module {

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
  // The strict size test means a folder is not inside itself, and keeps std::equal from reading
  // past the end of p.
  return p.size() > f.size() && std::equal(f.begin(), f.end(), p.begin());
}

std::vector<fs::path> candidates(const fs::path& program, const fs::path& installed, const fs::path& build_tree,
                                 const fs::path& built) {
  std::vector<fs::path> out;
  if (!program.is_absolute()) return out;
  out.push_back((program.parent_path() / installed).lexically_normal());
  if (inside(program, build_tree)) out.push_back(built);
  return out;
}

std::string untrusted(const fs::path& path, unsigned user) {
  bool file = true;
  for (fs::path p = path;; p = p.parent_path()) {
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0) return p.string() + ": cannot be examined";
    if (st.st_uid != 0 && st.st_uid != user) return p.string() + ": belongs to another user";
    const bool others_write = (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    // The sticky bit excuses folders only: mode 1777 passes for a parent folder, 0775 does not.
    if (others_write && (file || !(st.st_mode & S_ISVTX))) return p.string() + ": other users can write there";
    file = false;
    if (p == p.root_path() || !p.has_relative_path()) return {};
  }
}

}  // namespace render_module
