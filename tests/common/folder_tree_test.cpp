/*
 * Tests the yes/no questions and the deletion of a whole folder tree. The ScriptedPrompter is not
 * passed to the functions under test, so it has to exist before they are called; it supplies the
 * answers and records the questions and messages. Each deletion also leaves its work lists in
 * common::tree_folders and common::tree_files, which the tests read after the call.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/common.h"
#include "support/scripted_prompter.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using testsupport::ScriptedPrompter;
using testsupport::TempDir;

namespace {

TEST(Questions, YesOnlyForYes) {
  ScriptedPrompter p;
  p.answer(true);
  p.answer(false);
  EXPECT_TRUE(common::ask_yes_no("Over write /x ?"));
  EXPECT_FALSE(common::confirm_yes_no("Quit ?"));
  // Only two answers were queued, so this third question gets none, and that has to count as no.
  EXPECT_FALSE(common::ask_yes_no("closed with the close box"));
  EXPECT_EQ(p.questions, (std::vector<std::string>{"Over write /x ?", "Quit ?", "closed with the close box"}));
}

TEST(DeleteFolderTree, FilesFirstThenInnerFoldersThenTheFolder) {
  TempDir dir;
  const std::string root = dir.subdir("out");
  dir.subdir("out/a/b");
  dir.subdir("out/c");
  testsupport::writeFile(root + "/f1.pdf", "1");
  testsupport::writeFile(root + "/a/f2.pdf", "2");
  testsupport::writeFile(root + "/a/b/f3.pdf", "3");
  ScriptedPrompter p;

  EXPECT_TRUE(common::delete_folder_tree(root));
  EXPECT_FALSE(fs::exists(root));
  EXPECT_TRUE(p.messages.empty());
  // The four are out, out/a, out/a/b and out/c. The size is an ASSERT because the next check
  // indexes the list.
  ASSERT_EQ(common::tree_folders.size(), 4u);
  EXPECT_EQ(common::tree_folders[0], fs::path(root));
  EXPECT_EQ(common::tree_files.size(), 3u);
  // Every folder is listed before the folders inside it.
  for (std::size_t i = 0; i < common::tree_folders.size(); ++i)
    for (std::size_t j = i + 1; j < common::tree_folders.size(); ++j)
      EXPECT_NE(common::tree_folders[i].string().rfind(common::tree_folders[j].string() + "/", 0), 0u);

  // An empty folder; the lists start afresh at every call.
  const std::string empty = dir.subdir("empty");
  EXPECT_TRUE(common::delete_folder_tree(empty));
  EXPECT_EQ(common::tree_folders, (common::PathList{empty}));
  EXPECT_TRUE(common::tree_files.empty());
  EXPECT_FALSE(fs::exists(empty));
}

TEST(DeleteFolderTree, SymbolicLinksAreRemovedNotFollowed) {
  TempDir dir;
  const std::string keep = dir.subdir("keep");
  testsupport::writeFile(keep + "/precious.pdf", "x");
  testsupport::writeFile(dir.file("keep.pdf"), "y");
  const std::string root = dir.subdir("out");
  fs::create_directory_symlink(keep, root + "/linked_folder");
  fs::create_symlink(dir.file("keep.pdf"), root + "/linked_file.pdf");
  ScriptedPrompter p;

  EXPECT_TRUE(common::delete_folder_tree(root));
  EXPECT_FALSE(fs::exists(root));
  EXPECT_TRUE(fs::exists(keep + "/precious.pdf"));
  EXPECT_TRUE(fs::exists(dir.file("keep.pdf")));

  // A link given as the folder itself goes, its target stays.
  const std::string link = dir.file("out_link");
  fs::create_directory_symlink(keep, link);
  EXPECT_TRUE(common::delete_folder_tree(link));
  // symlink_status looks at the link itself; a plain exists on the path would follow it and miss a
  // link whose target is gone.
  EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
  EXPECT_TRUE(fs::exists(keep + "/precious.pdf"));
}

TEST(DeleteFolderTree, PlainFileAndMissingFolder) {
  TempDir dir;
  testsupport::writeFile(dir.file("a.pdf"), "x");
  ScriptedPrompter p;
  EXPECT_FALSE(common::delete_folder_tree(dir.file("a.pdf")));
  EXPECT_EQ(p.messages, (std::vector<std::string>{"Not a Directory"}));
  EXPECT_TRUE(fs::exists(dir.file("a.pdf")));

  p.clearRecords();
  // A folder that is not there counts as deleted, and the operator is told nothing.
  EXPECT_TRUE(common::delete_folder_tree(dir.file("never_made")));
  EXPECT_TRUE(p.messages.empty());
}

// Makes a file undeletable: a read-only folder for a normal user, the immutable flag for root.
class Undeletable {
 public:
  // Removing a file needs write permission on its folder, which mode 0555 takes away. Root is not
  // bound by that, so for root the file itself is made immutable.
  Undeletable(const std::string& folder, const std::string& file) : folder_(folder), file_(file) {
    if (::geteuid() != 0) {
      ok_ = ::chmod(folder.c_str(), 0555) == 0;
      return;
    }
    int fd = ::open(file.c_str(), O_RDONLY);
    int flags = 0;
    // The present flags are read first so that setting the new one keeps the others. If the file
    // system or the privileges do not allow it, ok_ stays false and the test is skipped.
    if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
      flags |= FS_IMMUTABLE_FL;
      ok_ = immutable_ = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    if (fd >= 0) ::close(fd);
  }
  // Undoes whichever lock was set, as told by immutable_. A read-only open is enough for the
  // ioctl, and an immutable file could not be opened for writing.
  ~Undeletable() {
    if (!immutable_) {
      ::chmod(folder_.c_str(), 0755);
      return;
    }
    int fd = ::open(file_.c_str(), O_RDONLY);
    int flags = 0;
    if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
      flags &= ~FS_IMMUTABLE_FL;
      ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
    }
    if (fd >= 0) ::close(fd);
  }
  bool ok() const { return ok_; }

 private:
  std::string folder_, file_;
  bool ok_ = false, immutable_ = false;
};

TEST(DeleteFolderTree, StopsAtTheFirstItemItCannotDelete) {
  TempDir dir;
  const std::string root = dir.subdir("out");
  const std::string locked = dir.subdir("out/locked");
  testsupport::writeFile(locked + "/held.pdf", "x");
  ScriptedPrompter p;
  {
    // The inner block ends the lock before dir goes out of scope, so that the temporary folder can
    // be removed again.
    Undeletable held(locked, locked + "/held.pdf");
    if (!held.ok()) GTEST_SKIP() << "cannot make a file undeletable here";
    EXPECT_FALSE(common::delete_folder_tree(root));
  }
  // One message only, with the bare file name and not its path.
  EXPECT_EQ(p.messages, (std::vector<std::string>{"Aborting process. Unable to delete held.pdf"}));
  // No folder goes once a file has failed.
  EXPECT_TRUE(fs::exists(locked));
  EXPECT_TRUE(fs::exists(root));
}

}  // namespace
