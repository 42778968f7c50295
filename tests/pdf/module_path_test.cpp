// Where the renderer module is looked for, by the running program's place.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "pdf/modules/module_path.h"
#include "support/temp_dir.h"

namespace {

std::vector<std::string> places(const std::string& program, const std::string& tree) {
  std::vector<std::string> out;
  for (const auto& p : module_path::candidates(program, "../lib/plivane/libplivane_render.so", tree,
                                               "/src/plivane/build/libplivane_render.so"))
    out.push_back(p.string());
  return out;
}

}  // namespace

TEST(ModulePath, BesideTheProgramThenTheBuildTreeOnlyForItsOwnPrograms) {
  const std::string tree = "/src/plivane/build";
  const std::string built = "/src/plivane/build/libplivane_render.so";
  struct Case {
    const char* what;
    std::string program, tree;
    std::vector<std::string> want;
  } cases[] = {
      {"installed under a prefix", "/opt/plivane/bin/plivane", tree, {"/opt/plivane/lib/plivane/libplivane_render.so"}},
      {"installed under the configured prefix",
       "/usr/local/bin/plivane",
       tree,
       {"/usr/local/lib/plivane/libplivane_render.so"}},
      {"the program in the build tree",
       "/src/plivane/build/plivane",
       tree,
       {"/src/plivane/lib/plivane/libplivane_render.so", built}},
      {"a test program deeper in it",
       "/src/plivane/build/tests/test_pdf",
       tree,
       {"/src/plivane/build/lib/plivane/libplivane_render.so", built}},
      {"the tree named with a trailing separator",
       "/src/plivane/build/tests/test_pdf",
       tree + "/",
       {"/src/plivane/build/lib/plivane/libplivane_render.so", built}},
      {"a folder whose name only starts like the tree's",
       "/src/plivane/build-old/plivane",
       tree,
       {"/src/plivane/lib/plivane/libplivane_render.so"}},
      {"a name that only starts like the tree's",
       "/src/plivane/buildplivane",
       tree,
       {"/src/lib/plivane/libplivane_render.so"}},
      {"out of the tree through ..",
       "/src/plivane/build/../elsewhere/plivane",
       tree,
       {"/src/plivane/lib/plivane/libplivane_render.so"}},
      {"the tree's parent", "/src/plivane/plivane", tree, {"/src/lib/plivane/libplivane_render.so"}},
      {"no build tree known", "/src/plivane/build/plivane", "", {"/src/plivane/lib/plivane/libplivane_render.so"}},
      {"a relative build tree",
       "/src/plivane/build/plivane",
       "build",
       {"/src/plivane/lib/plivane/libplivane_render.so"}},
      {"the program's place unknown", "", tree, {}},
      {"a relative program path", "build/plivane", "build", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(places(c.program, c.tree), c.want) << c.what;
}

// A module another user could change is not loaded: the file, or a folder anywhere above it
// that is not sticky, writable by others, or either belonging to someone else.
TEST(ModulePath, OnlyAModuleNoOtherUserCanChangeIsTrusted) {
  namespace fs = std::filesystem;
  testsupport::TempDir tmp;
  const fs::path base = fs::canonical(tmp.path());
  const unsigned me = ::geteuid();
  if (std::string why = module_path::untrusted(base, me); !why.empty())
    GTEST_SKIP() << "the test folder itself is open to others: " << why;
  // lib<n>/plivane/libplivane_render.so, each with its own permissions.
  struct Case {
    const char* what;
    fs::perms outer, folder, file;
    bool trusted;
  } cases[] = {
      {"kept to its owner", fs::perms(0755), fs::perms(0755), fs::perms(0755), true},
      {"a module others may write", fs::perms(0755), fs::perms(0755), fs::perms(0757), false},
      {"in a folder others may write", fs::perms(0755), fs::perms(0777), fs::perms(0755), false},
      {"in a folder inside one others may write", fs::perms(0777), fs::perms(0755), fs::perms(0755), false},
      {"in a sticky folder others may write", fs::perms(0755), fs::perms(01777), fs::perms(0755), true},
      {"inside a sticky folder others may write", fs::perms(01777), fs::perms(0755), fs::perms(0755), true},
      {"a sticky module others may write", fs::perms(0755), fs::perms(0755), fs::perms(01757), false},
  };
  int n = 0;
  for (const Case& c : cases) {
    const fs::path outer = base / ("lib" + std::to_string(n++));
    const fs::path folder = outer / "plivane";
    fs::create_directories(folder);
    const fs::path module = folder / "libplivane_render.so";
    std::ofstream(module) << "x";
    fs::permissions(module, c.file);
    fs::permissions(folder, c.folder);
    fs::permissions(outer, c.outer);
    EXPECT_EQ(module_path::untrusted(module, me).empty(), c.trusted) << c.what;
    fs::permissions(outer, fs::perms(0755));
    fs::permissions(folder, fs::perms(0755));
  }
  // Another user's module, in a folder of ours: only root can make one to try.
  if (me == 0) {
    const fs::path theirs = base / "theirs.so";
    std::ofstream(theirs) << "x";
    ASSERT_EQ(::chown(theirs.c_str(), 12345, 12345), 0);
    EXPECT_NE(module_path::untrusted(theirs, me), "");
  }
  EXPECT_NE(module_path::untrusted(base / "missing.so", me), "");
}

namespace {

// Accounts and groups as a machine might have them, for the group rule:
//   alice 1000, own group alice (1000);  dave 1003, own group dave listing dave;
//   bob 1001 and carol 1002, both in users (100);  erin 1004, own group erin listing bob too;
//   render (1005) lists alice alone and is no one's primary group;  print (1006) has no one;
//   staff (50) lists bob;  root's group (0) is root's alone.
struct Machine {
  struct Account {
    std::string name;
    unsigned group;
  };
  std::map<unsigned, Account> accounts = {{0, {"root", 0}},       {1000, {"alice", 1000}}, {1001, {"bob", 100}},
                                          {1002, {"carol", 100}}, {1003, {"dave", 1003}},  {1004, {"erin", 1004}}};
  std::map<unsigned, module_path::GroupDetails> groups = {
      {0, {"root", {}}},
      {50, {"staff", {"bob"}}},
      {100, {"users", {}}},
      {1000, {"alice", {}}},
      {1003, {"dave", {"dave"}}},
      {1004, {"erin", {"erin", "bob"}}},
      {1005, {"render", {"alice"}}},
      {1006, {"print", {}}},
  };
  std::map<std::string, module_path::FileDetails> files;
  int scans = 0;  // how often every account was read

  module_path::Lookups lookups() {
    module_path::Lookups l;
    l.file = [this](const std::filesystem::path& p) -> std::optional<module_path::FileDetails> {
      const auto it = files.find(p.string());
      if (it == files.end()) return std::nullopt;
      return it->second;
    };
    l.group = [this](unsigned gid) -> std::optional<module_path::GroupDetails> {
      const auto it = groups.find(gid);
      if (it == groups.end()) return std::nullopt;
      return it->second;
    };
    l.account_name = [this](unsigned uid) -> std::optional<std::string> {
      const auto it = accounts.find(uid);
      if (it == accounts.end()) return std::nullopt;
      return it->second.name;
    };
    l.primary_members = [this](unsigned gid) {
      ++scans;
      std::vector<unsigned> out;
      for (const auto& [uid, account] : accounts)
        if (account.group == gid) out.push_back(uid);
      return out;
    };
    return l;
  }
};

}  // namespace

// Where each user has a group of their own, a place their group may write is still theirs
// alone; a group that holds, or may be given, anyone else is not.
TEST(ModulePath, AGroupMayWriteOnlyWhenItIsTheOwnersAlone) {
  const std::string lib = "/home/u/plivane/lib", module = lib + "/plivane/libplivane_render.so";
  struct Case {
    const char* what;
    std::string place;  // the one place given these details; everything else 0755 and the user's
    unsigned owner, group, mode;
    std::string why;  // "" when trusted
  } cases[] = {
      {"kept to its owner", lib, 1000, 100, 0755, ""},
      {"the owner's own group", lib, 1000, 1000, 0775, ""},
      {"the owner's own group, listing the owner", lib, 1003, 1003, 0775, ""},
      {"a group listing only the owner", lib, 1000, 1005, 0775, ""},
      {"root's own group on a folder of root's", lib, 0, 0, 0775, ""},
      {"a module its owner's own group may write", module, 1000, 1000, 0664, ""},
      {"a shared primary group", lib, 1001, 100, 0775, lib + ": members of group users can write there"},
      {"a group listing another member", lib, 1004, 1004, 0775, lib + ": members of group erin can write there"},
      {"another's group", lib, 1000, 50, 0775, lib + ": members of group staff can write there"},
      {"a group no one is in", lib, 1000, 1006, 0775, lib + ": members of group print can write there"},
      {"an unknown group", lib, 1000, 4242, 0775, lib + ": members of unknown group 4242 can write there"},
      {"an owner with no account, a group listing another", lib, 2000, 1005, 0775,
       lib + ": members of group render can write there"},
      {"an owner with no account, another's primary group", lib, 2000, 1000, 0775,
       lib + ": members of group alice can write there"},
      {"a module a shared group may write", module, 1001, 100, 0664,
       module + ": members of group users can write there"},
      {"writable by every user", lib, 1000, 1000, 0777, lib + ": other users can write there"},
      {"writable by every user, higher up", "/home", 0, 0, 0777, "/home: other users can write there"},
      {"sticky, writable by every user", lib, 1000, 1000, 01777, ""},
      {"sticky, a shared group", lib, 1001, 100, 01775, ""},
      {"a sticky module every user may write", module, 1000, 1000, 01666, module + ": other users can write there"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Machine m;
    // The user owns the place (or root does); root owns /, /home and the rest of the way.
    const unsigned user = c.owner == 0 ? 1000 : c.owner;
    for (std::filesystem::path p = module;; p = p.parent_path()) {
      const bool users = p.string().rfind("/home/u", 0) == 0;
      m.files[p.string()] = {users ? user : 0, 0, p == module ? 0644u : 0755u};
      if (p == p.root_path()) break;
    }
    m.files[c.place] = {c.owner, c.group, c.mode};
    EXPECT_EQ(module_path::untrusted(module, user, m.lookups()), c.why);
    // Every account is read only for a place its group may write, and not for a sticky folder.
    const bool guarded = (c.mode & 01000) && c.place != module;
    if (!(c.mode & 020) || guarded) {
      EXPECT_EQ(m.scans, 0);
    }
  }
}

// The system's own look-ups read this machine's accounts: root and its group exist everywhere.
TEST(ModulePath, TheSystemLookupsReadTheAccounts) {
  const module_path::Lookups& sys = module_path::system_lookups();
  EXPECT_EQ(sys.account_name(0), std::optional<std::string>("root"));
  const auto group = sys.group(0);
  ASSERT_TRUE(group);
  EXPECT_FALSE(group->name.empty());
  const std::vector<unsigned> primary = sys.primary_members(0);
  EXPECT_NE(std::find(primary.begin(), primary.end(), 0u), primary.end());
  const auto root = sys.file("/");
  ASSERT_TRUE(root);
  EXPECT_EQ(root->owner, 0u);
  EXPECT_FALSE(sys.file("/no/such/place"));
}
