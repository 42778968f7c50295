#pragma once
// Where the engine looks for its modules (the renderer, the fonts): apart from the loading, so
// that the choice can be checked for any place the program may be run from.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace module_path {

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

// What the trust rule reads of the system, apart so that it can be tried on accounts and
// groups a test cannot make. system_lookups() reads lstat and the account databases.
struct FileDetails {
  unsigned owner = 0, group = 0, mode = 0;  // mode: the permission bits, as st_mode has them
};
struct GroupDetails {
  std::string name;
  std::vector<std::string> members;  // the accounts listed, not those whose primary group it is
};
struct Lookups {
  std::function<std::optional<FileDetails>(const std::filesystem::path&)> file;  // a link itself
  std::function<std::optional<GroupDetails>(unsigned group)> group;
  std::function<std::optional<std::string>(unsigned user)> account_name;
  // The accounts whose primary group is `group`: reads every account, so it is asked only for
  // a place its group may write.
  std::function<std::vector<unsigned>(unsigned group)> primary_members;
};
const Lookups& system_lookups();

// Empty when the file `path` (absolute, links resolved) can be changed only by the user `user`
// or root: the file and every folder above it belong to one of them and no one else may write
// them, except a sticky folder (as /tmp), where others cannot replace what is not theirs. A
// place its group may write is trusted when that group has its owner as its one member (a
// user's own group, under a umask of 002): no other account has it as primary group, and it
// lists no one else. Otherwise why the file is not trusted.
std::string untrusted(const std::filesystem::path& path, unsigned user, const Lookups& system);
inline std::string untrusted(const std::filesystem::path& path, unsigned user) {
  return untrusted(path, user, system_lookups());
}

}  // namespace module_path
