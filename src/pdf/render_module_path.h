#pragma once
// Where the engine looks for its renderer module: apart from the loading, so that the choice
// can be checked for any place the program may be run from.
#include <filesystem>
#include <vector>

namespace render_module {

// The files to load the module from, in order, for the running program `program` (as the
// system reports it: absolute, links resolved): `installed`, a path relative to the program's
// folder; then `built`, only when the program itself lies inside the build tree `build_tree`
// (the test programs link the engine and live there). Nowhere else: a module found by any
// other path could be anyone's code. None when `program` is not an absolute path.
std::vector<std::filesystem::path> candidates(const std::filesystem::path& program,
                                              const std::filesystem::path& installed,
                                              const std::filesystem::path& build_tree,
                                              const std::filesystem::path& built);

// Whether `path` lies inside the folder `folder`, compared name by name (a folder "build-old"
// is not inside "build"); both absolute, "." and ".." taken lexically.
bool inside(const std::filesystem::path& path, const std::filesystem::path& folder);

}  // namespace render_module
