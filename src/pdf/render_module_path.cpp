#include "pdf/render_module_path.h"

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

}  // namespace render_module
