// The uninstaller's removal on a scratch data folder: what goes, what stays, what it says.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "support/temp_dir.h"
#include "uninstall/removal.h"

namespace fs = std::filesystem;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

// Exercises removal against a real file system instead of mocks. Before each test the fixture
// builds a data folder holding only an empty scripts folder, inside a scratch folder that also has
// room for neighbours such as link targets. Most tests then plant files, folders or links, call
// remove_installation on a path they pass in, and check both what is left on disk and the sentence
// result_message makes of the returned Result. Permissions are restored after the test body and
// before the scratch folder object is destroyed.
class Removal : public ::testing::Test {
 protected:
  void SetUp() override {
    data = fs::path(dir.path()) / "Plivane";
    fs::create_directories(data / "scripts");
  }
  void TearDown() override {
    // Give back write permission so the scratch folder can be cleaned.
    std::error_code ec;
    // The loop body runs before the iterator descends, so a folder gets its owner bits back before
    // it is listed.
    for (auto& p : fs::recursive_directory_iterator(dir.path(), ec))
      fs::permissions(p.path(), fs::perms::owner_all, fs::perm_options::add, ec);
  }
  void all_named_files() {
    // Taking the names from the uninstaller's own list keeps this in step with it; the scripts are
    // added by hand.
    for (const auto& n : uninstall::removal_list()) writeFile((data / n).string(), "x");
    writeFile((data / "scripts" / "a.sts").string(), "rotate\n");
    writeFile((data / "scripts" / "b.sts").string(), "");
  }
  TempDir dir;
  fs::path data;
};

TEST_F(Removal, DataFolderFollowsTheProgramsRule) {
  const char* old = std::getenv("XDG_DATA_HOME");
  // Copied because setenv may invalidate the pointer getenv returned; from here on, old only tells
  // unset from empty.
  const std::string keep = old ? old : "";
  setenv("XDG_DATA_HOME", dir.path().c_str(), 1);
  EXPECT_EQ(uninstall::data_folder(), data);
  setenv("XDG_DATA_HOME", "relative/path", 1);
  // A relative XDG_DATA_HOME is ignored in favour of the default under HOME, which must be set for
  // this line to build a path.
  EXPECT_EQ(uninstall::data_folder(), fs::path(std::getenv("HOME")) / ".local/share/Plivane");
  if (old) setenv("XDG_DATA_HOME", keep.c_str(), 1);
  else unsetenv("XDG_DATA_HOME");
}

TEST_F(Removal, ACompleteInstallationGoesAway) {
  all_named_files();
  // An empty subfolder does not hold scripts back, unlike the filled one in
  // WhatCouldNotBeDeletedIsNamed.
  fs::create_directory(data / "scripts" / "empty");
  const auto r = uninstall::remove_installation(data);
  EXPECT_FALSE(fs::exists(data));
  EXPECT_EQ(uninstall::result_message(r), "Plivane Uninstalled.");
  // A second run finds nothing.
  EXPECT_EQ(uninstall::result_message(uninstall::remove_installation(data)), "Plivane installation files not found.");
}

TEST_F(Removal, FilesItDoesNotNameStayWithTheirFolder) {
  all_named_files();
  writeFile((data / "mine.txt").string(), "keep");
  fs::remove(data / "crop.txt");  // some listed files missing: passed over
  const auto r = uninstall::remove_installation(data);
  EXPECT_TRUE(fs::exists(data / "mine.txt"));
  EXPECT_FALSE(fs::exists(data / "defaults.txt"));
  EXPECT_FALSE(fs::exists(data / "scripts"));
  // An unlisted file keeps the data folder in place but does not count as a failure.
  EXPECT_EQ(uninstall::result_message(r), "Plivane Uninstalled.");
}

TEST_F(Removal, LinksAreRemovedNeverFollowed) {
  const fs::path outside = fs::path(dir.path()) / "outside";
  fs::create_directories(outside);
  writeFile((outside / "precious.txt").string(), "x");
  // This bears a listed name, so a removal that followed a linked data folder would delete it.
  writeFile((outside / "defaults.txt").string(), "x");
  fs::create_directory_symlink(outside, data / "scripts" / "link");
  fs::create_symlink(outside / "defaults.txt", data / "pref.txt");
  const auto r = uninstall::remove_installation(data);
  EXPECT_TRUE(r.not_deleted.empty());
  EXPECT_FALSE(fs::exists(data));
  EXPECT_TRUE(fs::exists(outside / "precious.txt"));
  EXPECT_TRUE(fs::exists(outside / "defaults.txt"));

  // The scripts folder and the data folder themselves as links.
  fs::create_directories(data);
  // The name is free because the first removal took the whole data folder; otherwise creating the
  // link would throw.
  fs::create_directory_symlink(outside, data / "scripts");
  uninstall::remove_installation(data);
  EXPECT_TRUE(fs::exists(outside / "precious.txt"));
  const fs::path linked = fs::path(dir.path()) / "Linked";
  fs::create_directory_symlink(outside, linked);
  EXPECT_EQ(uninstall::result_message(uninstall::remove_installation(linked)), "Plivane Uninstalled.");
  // symlink_status looks at the link itself; plain exists would also be false for a link left
  // dangling.
  EXPECT_FALSE(fs::exists(fs::symlink_status(linked)));
  EXPECT_TRUE(fs::exists(outside / "defaults.txt"));
}

TEST_F(Removal, WhatCouldNotBeDeletedIsNamed) {
  all_named_files();
  fs::create_directories(data / "scripts" / "full");
  writeFile((data / "scripts" / "full" / "x.sts").string(), "");
  uninstall::Result r = uninstall::remove_installation(data);
  // Paths are relative to the data folder, the inner one first: scripts fails only because full is
  // still in it. The data folder stays too but is not named.
  EXPECT_EQ(r.not_deleted, (std::vector<std::string>{"scripts/full", "scripts"}));
  EXPECT_EQ(uninstall::result_message(r),
            "Plivane was not completely uninstalled. These could not be deleted:\nscripts/full\nscripts");
  // One failure does not stop the other scripts from going.
  EXPECT_FALSE(fs::exists(data / "scripts" / "a.sts"));
  EXPECT_TRUE(fs::exists(data / "scripts" / "full" / "x.sts"));

  // A named data file that cannot go (here a folder of that name with something in it, which
  // root cannot remove either): named, and the data folder stays with it.
  fs::remove_all(data / "scripts");
  all_named_files();
  // The plain file has to go first, since a folder cannot be created under a name it holds.
  fs::remove(data / "pref.txt");
  fs::create_directories(data / "pref.txt");
  writeFile((data / "pref.txt" / "old").string(), "x");
  r = uninstall::remove_installation(data);
  EXPECT_EQ(r.not_deleted, (std::vector<std::string>{"pref.txt"}));
  EXPECT_EQ(uninstall::result_message(r),
            "Plivane was not completely uninstalled. These could not be deleted:\npref.txt");
  EXPECT_FALSE(fs::exists(data / "defaults.txt"));
  EXPECT_FALSE(fs::exists(data / "scripts"));
  EXPECT_TRUE(fs::exists(data / "pref.txt" / "old"));

  // Only another user sees a read-only folder refuse.
  if (geteuid() != 0) {
    fs::remove_all(data / "pref.txt");
    writeFile((data / "defaults.txt").string(), "x");
    // Deleting a file needs write permission on its folder, not on the file, so this comes after
    // defaults.txt is written.
    fs::permissions(data, fs::perms::owner_write, fs::perm_options::remove);
    r = uninstall::remove_installation(data);
    EXPECT_EQ(r.not_deleted, (std::vector<std::string>{"defaults.txt"}));
  }
}

}  // namespace
