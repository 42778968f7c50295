// A set of outputs replaced together: the old set stays until the whole new one is written,
// members the new run did not write go with it, and nothing of a failed run is left behind.
#include "common/output_set.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "support/temp_dir.h"

namespace fs = std::filesystem;
using testsupport::namesIn;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

using Members = std::vector<common::OutputSet::Member>;
const Members kPair = {{"job_Black.pdf"}, {"job_Color.pdf"}};

TEST(OutputSet, TheNewSetReplacesTheOldOneWhole) {
  TempDir dir;
  const std::string d = dir.subdir("jobs");
  writeFile(d + "/job_Black.pdf", "old black");
  writeFile(d + "/job_Color.pdf", "old colour");
  writeFile(d + "/other_Black.pdf", "another job");
  {
    common::OutputSet set(d, kPair);
    std::string why;
    ASSERT_TRUE(set.begin(why)) << why;
    writeFile(set.staged("job_Color.pdf").string(), "new colour");
    // Until the commit the old pair is what a reader finds.
    EXPECT_EQ(readFile(d + "/job_Black.pdf"), "old black");
    EXPECT_EQ(readFile(d + "/job_Color.pdf"), "old colour");
    ASSERT_TRUE(set.commit(why)) << why;
    EXPECT_EQ(why, "");
  }
  // The new run wrote no black file, so the old one is gone with its partner.
  EXPECT_EQ(namesIn(d), (std::vector<std::string>{"job_Color.pdf", "other_Black.pdf"}));
  EXPECT_EQ(readFile(d + "/job_Color.pdf"), "new colour");
  EXPECT_EQ(readFile(d + "/other_Black.pdf"), "another job");
}

TEST(OutputSet, ARunThatStopsPartWayKeepsTheOldSetAndLeavesNothing) {
  TempDir dir;
  const std::string d = dir.subdir("jobs");
  writeFile(d + "/job_Black.pdf", "old black");
  writeFile(d + "/job_Color.pdf", "old colour");
  {
    common::OutputSet set(d, kPair);
    std::string why;
    ASSERT_TRUE(set.begin(why)) << why;
    writeFile(set.staged("job_Black.pdf").string(), "new black");  // then the colour file fails
  }
  EXPECT_EQ(namesIn(d), (std::vector<std::string>{"job_Black.pdf", "job_Color.pdf"}));
  EXPECT_EQ(readFile(d + "/job_Black.pdf"), "old black");
  EXPECT_EQ(readFile(d + "/job_Color.pdf"), "old colour");
}

TEST(OutputSet, AFolderIsSwappedInWholeAndLinksAreNeverFollowed) {
  TempDir dir;
  const std::string d = dir.subdir("jobs");
  const std::string elsewhere = dir.subdir("elsewhere");
  writeFile(elsewhere + "/keep.pdf", "not ours");
  dir.subdir("jobs/Pages from book");
  writeFile(d + "/Pages from book/book_1-3.pdf", "old");
  fs::create_directory_symlink(elsewhere, d + "/Pages from book/linked");

  const Members folder = {{"Pages from book", true}};
  common::OutputSet set(d, folder);
  std::string why;
  ASSERT_TRUE(set.begin(why)) << why;
  fs::create_directory(set.staged("Pages from book"));
  writeFile((set.staged("Pages from book") / "book_1.pdf").string(), "new");
  ASSERT_TRUE(set.commit(why)) << why;
  EXPECT_EQ(namesIn(d), std::vector<std::string>{"Pages from book"});
  EXPECT_EQ(namesIn(d + "/Pages from book"), std::vector<std::string>{"book_1.pdf"});
  EXPECT_EQ(readFile(elsewhere + "/keep.pdf"), "not ours");

  // A link where the folder goes is replaced as a link; what it points to stays.
  fs::remove_all(d + "/Pages from book");
  fs::create_directory_symlink(elsewhere, d + "/Pages from book");
  common::OutputSet again(d, folder);
  ASSERT_TRUE(again.begin(why)) << why;
  fs::create_directory(again.staged("Pages from book"));
  ASSERT_TRUE(again.commit(why)) << why;
  EXPECT_FALSE(fs::is_symlink(d + "/Pages from book"));
  EXPECT_EQ(namesIn(elsewhere), std::vector<std::string>{"keep.pdf"});
}

TEST(OutputSet, ANameTakenByTheOtherKindIsRefusedAndKept) {
  TempDir dir;
  const std::string d = dir.subdir("jobs");
  dir.subdir("jobs/job_Color.pdf");
  writeFile(d + "/job_Color.pdf/notes.txt", "mine");
  writeFile(d + "/Pages from book", "a file");
  std::string why;
  common::OutputSet pair(d, kPair);
  EXPECT_FALSE(pair.begin(why));
  EXPECT_EQ(why, "Unable to write job_Color.pdf : a folder has that name.");
  common::OutputSet folder(d, {{"Pages from book", true}});
  EXPECT_FALSE(folder.begin(why));
  EXPECT_EQ(why, d + "/Pages from book is a file, not a folder.");
  EXPECT_EQ(namesIn(d), (std::vector<std::string>{"Pages from book", "job_Color.pdf"}));
  EXPECT_EQ(readFile(d + "/job_Color.pdf/notes.txt"), "mine");
}

// An old member that cannot be moved: the immutable flag (root only).
class Immovable {
 public:
  explicit Immovable(const std::string& file) : file_(file) { ok_ = set(true); }
  ~Immovable() {
    if (ok_) set(false);
  }
  bool ok() const { return ok_; }

 private:
  bool set(bool on) {
    const int fd = ::open(file_.c_str(), O_RDONLY);
    int flags = 0;
    bool done = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
      flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
      done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    if (fd >= 0) ::close(fd);
    return done;
  }
  std::string file_;
  bool ok_ = false;
};

TEST(OutputSet, ACommitThatCannotMoveTheOldSetPutsEverythingBack) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make a file immovable";
  TempDir dir;
  const std::string d = dir.subdir("jobs");
  writeFile(d + "/job_Black.pdf", "old black");
  writeFile(d + "/job_Color.pdf", "old colour");
  std::string why;
  {
    common::OutputSet set(d, kPair);
    ASSERT_TRUE(set.begin(why)) << why;
    writeFile(set.staged("job_Black.pdf").string(), "new black");
    writeFile(set.staged("job_Color.pdf").string(), "new colour");
    Immovable held(d + "/job_Color.pdf");
    if (!held.ok()) GTEST_SKIP() << "cannot set the immutable flag here";
    EXPECT_FALSE(set.commit(why));
  }
  EXPECT_EQ(why, "Unable to replace job_Color.pdf : no permission to write in that folder.");
  EXPECT_EQ(namesIn(d), (std::vector<std::string>{"job_Black.pdf", "job_Color.pdf"}));
  EXPECT_EQ(readFile(d + "/job_Black.pdf"), "old black");
  EXPECT_EQ(readFile(d + "/job_Color.pdf"), "old colour");
}

TEST(OutputSet, WhatKilledRunsLeftIsClearedAtTheNextWriteOfASet) {
  TempDir dir;
  const std::string d = dir.subdir("jobs");
  const std::string elsewhere = dir.subdir("elsewhere");
  writeFile(elsewhere + "/keep.pdf", "not ours");
  writeFile(d + "/job_Black.pdf", "old black");
  // A run killed while staging, and one killed while its old set stood aside.
  dir.subdir("jobs/.job_Black.pdf.plivane-a1B2c3");
  writeFile(d + "/.job_Black.pdf.plivane-a1B2c3/job_Color.pdf", "half written");
  fs::create_directory_symlink(elsewhere, d + "/.job_Black.pdf.plivane-a1B2c3/linked");
  dir.subdir("jobs/.job_Black.pdf.plivane-Zz9Yy8");
  // Names that only look alike (an operator's own hidden folders among them) and a link of the
  // leftover's shape stay.
  const std::vector<std::string> kept = {".job_Black.pdf.plivane-abc", ".job_Black.pdf.plivane-a1B2c3d",
                                         ".job_Black.pdf.a1B2c3", ".job_Black.pdf.photos",
                                         ".job_Black.pdf.plivane-Q1w2E3"};
  // Those of other sets and a killed write of another file go too.
  dir.subdir("jobs/.job_Color.pdf.plivane-a1B2c3");
  dir.subdir("jobs/.other.pdf.plivane-a1B2c3");
  for (std::size_t i = 0; i + 1 < kept.size(); ++i) dir.subdir("jobs/" + kept[i]);
  writeFile(d + "/.job_Black.pdf.photos/holiday.jpg", "mine");
  fs::create_directory_symlink(elsewhere, d + "/" + kept.back());
  writeFile(d + "/.job_Black.pdf.plivane-F1l2E3", "a killed write of one file");

  common::OutputSet set(d, kPair);
  std::string why;
  ASSERT_TRUE(set.begin(why)) << why;
  writeFile(set.staged("job_Color.pdf").string(), "new colour");
  ASSERT_TRUE(set.commit(why)) << why;

  std::vector<std::string> expected = kept;
  expected.push_back("job_Color.pdf");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(namesIn(d), expected);
  EXPECT_EQ(readFile(d + "/.job_Black.pdf.photos/holiday.jpg"), "mine");
  EXPECT_EQ(readFile(elsewhere + "/keep.pdf"), "not ours");
}

TEST(OutputSet, TheStagingOfARunStillGoingOnIsLeftAlone) {
  TempDir dir;
  const std::string d = dir.subdir("jobs");
  std::string why;
  common::OutputSet first(d, kPair);
  ASSERT_TRUE(first.begin(why)) << why;
  writeFile(first.staged("job_Black.pdf").string(), "first black");
  {
    common::OutputSet second(d, kPair);
    ASSERT_TRUE(second.begin(why)) << why;
    writeFile(second.staged("job_Color.pdf").string(), "second colour");
    ASSERT_TRUE(second.commit(why)) << why;
  }
  ASSERT_TRUE(first.commit(why)) << why;
  // The later commit replaces the earlier set whole.
  EXPECT_EQ(namesIn(d), std::vector<std::string>{"job_Black.pdf"});
  EXPECT_EQ(readFile(d + "/job_Black.pdf"), "first black");
}

}  // namespace
