// Where the renderer module is looked for, by the running program's place.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pdf/render_module_path.h"
#include "support/temp_dir.h"

namespace {

// Only the program's path and the build tree vary between cases; the relative module path and the
// built module's path are fixed here. The candidates become strings so that a whole list can be
// compared with literals, order included.
std::vector<std::string> places(const std::string& program, const std::string& tree) {
  std::vector<std::string> out;
  for (const auto& p : render_module::candidates(program, "../lib/plivane/libplivane_render.so", tree,
                                                 "/src/plivane/build/libplivane_render.so"))
    out.push_back(p.string());
  return out;
}

}  // namespace

TEST(RenderModulePath, BesideTheProgramThenTheBuildTreeOnlyForItsOwnPrograms) {
  const std::string tree = "/src/plivane/build";
  // Has to match the literal passed in places(). It is expected only in rows whose program lies
  // inside the tree, and then second, after the path worked out from the program's own folder.
  const std::string built = "/src/plivane/build/libplivane_render.so";
  // The relative path starts at the program's folder: /opt/plivane/bin plus ../lib/plivane gives
  // /opt/plivane/lib/plivane. Being inside the tree goes by whole path components after .. is
  // resolved, so build-old is outside, and build/../elsewhere counts as /src/plivane/elsewhere. An
  // empty or relative program path yields no candidates at all.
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

// A module another user could change is not loaded: the file, or a folder above it that is
// not sticky, writable by others, or either belonging to someone else.
TEST(RenderModulePath, OnlyAModuleNoOtherUserCanChangeIsTrusted) {
  namespace fs = std::filesystem;
  testsupport::TempDir tmp;
  const fs::path base = fs::canonical(tmp.path());
  const unsigned me = ::geteuid();
  // An empty answer means accepted, otherwise it is the reason for refusal. Folders above the
  // module count too, so a base that is refused would fail the rows expecting acceptance whatever
  // their own modes.
  if (std::string why = render_module::untrusted(base, me); !why.empty())
    GTEST_SKIP() << "the test folder itself is open to others: " << why;
  struct Case {
    const char* what;
    // Octal modes: 0757 gives others the write bit, 0775 gives it to the group. The leading 1 in
    // 01777 is the sticky bit, which keeps users from renaming or deleting files they don't own.
    fs::perms folder, file;
    bool trusted;
  } cases[] = {
      {"kept to its owner", fs::perms(0755), fs::perms(0755), true},
      {"a module others may write", fs::perms(0755), fs::perms(0757), false},
      {"a module its group may write", fs::perms(0755), fs::perms(0775), false},
      {"in a folder others may write", fs::perms(0777), fs::perms(0755), false},
      {"in a sticky folder others may write", fs::perms(01777), fs::perms(0755), true},
  };
  int n = 0;
  for (const Case& c : cases) {
    // A new folder for each row, so no modes carry over from the one before.
    const fs::path folder = base / ("lib" + std::to_string(n++));
    fs::create_directory(folder);
    const fs::path module = folder / "libplivane_render.so";
    std::ofstream(module) << "x";
    // Set explicitly, because the mode a file is created with depends on the umask.
    fs::permissions(module, c.file);
    fs::permissions(folder, c.folder);
    EXPECT_EQ(render_module::untrusted(module, me).empty(), c.trusted) << c.what;
    // Reached even when the check above fails, since EXPECT carries on, so no folder stays
    // writable by others.
    fs::permissions(folder, fs::perms(0755));
  }
  // Another user's module, in a folder of ours: only root can make one to try.
  if (me == 0) {
    const fs::path theirs = base / "theirs.so";
    std::ofstream(theirs) << "x";
    // Without the change of owner the next check would look at a file of our own, so a failure
    // ends the test here.
    ASSERT_EQ(::chown(theirs.c_str(), 12345, 12345), 0);
    EXPECT_NE(render_module::untrusted(theirs, me), "");
  }
  // A file that does not exist must also give a reason, not the empty answer that means accepted.
  EXPECT_NE(render_module::untrusted(base / "missing.so", me), "");
}
