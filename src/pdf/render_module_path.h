#pragma once
// Where the engine looks for its renderer module: apart from the loading, so that the choice
// can be checked for any place the program may be run from.
#include <filesystem>
#include <string>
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

// Empty when the file `path` (absolute, links resolved) can be changed only by the user `user`
// or root: the file and every folder above it belong to one of them and no one else may write
// them, except a sticky folder (as /tmp), where others cannot replace what is not theirs.
// Otherwise why the file is not trusted.
std::string untrusted(const std::filesystem::path& path, unsigned user);

}  // namespace render_module
