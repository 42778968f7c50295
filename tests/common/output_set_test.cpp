// A set of outputs replaced together: the old set stays until the whole new one is written,
// members the new run did not write go with it, and nothing of a failed run is left behind.
#include "common/output_set.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "pdf/io/atomic_file.h"
#include "support/temp_dir.h"
#include "support/traced_child.h"

namespace fs = std::filesystem;
using testsupport::Call;
using testsupport::isRename;
using testsupport::namesIn;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::traced;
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

// What a set holds under its names: a file's content, "folder:" and the content of a folder's
// one file, "" for a name with nothing.
using Contents = std::map<std::string, std::string>;
const std::string kFolder = "folder:";

Contents contentsOf(const std::string& dir, const Members& members) {
  Contents found;
  for (const auto& m : members) {
    const std::string p = dir + "/" + m.name;
    if (!m.folder) found[m.name] = readFile(p);
    else if (fs::is_directory(p)) found[m.name] = kFolder + readFile(p + "/page.pdf");
    else found[m.name] = "";
  }
  return found;
}

bool writeSet(const std::string& dir, const Contents& contents) {
  for (const auto& [name, content] : contents) {
    if (content.empty()) continue;
    if (content.rfind(kFolder, 0) != 0) {
      if (!writeFile(dir + "/" + name, content)) return false;
      continue;
    }
    std::error_code ec;
    fs::create_directory(dir + "/" + name, ec);
    if (ec || !writeFile(dir + "/" + name + "/page.pdf", content.substr(kFolder.size()))) return false;
  }
  return true;
}

const Contents oldPair = {{"job_Black.pdf", "old black"}, {"job_Color.pdf", "old colour"}};
const Contents newPair = {{"job_Black.pdf", "new black"}, {"job_Color.pdf", "new colour"}};

// A set killed at each rename of its commit, then another write in its folder: under the set's
// names the whole old set or the whole new one, and nothing of the run beside them.
TEST(OutputSet, ACommitKilledAtAnyRenameLeavesAWholeSetOnceCleared) {
  const Members folder = {{"Pages from book", true}};
  const Contents onlyBlack = {{"job_Black.pdf", "old black"}, {"job_Color.pdf", ""}};
  const Contents onlyColour = {{"job_Black.pdf", ""}, {"job_Color.pdf", "new colour"}};
  const Contents oldFolder = {{"Pages from book", kFolder + "old pages"}};
  const Contents newFolder = {{"Pages from book", kFolder + "new pages"}};
  struct Case {
    const char* what;
    Members members;
    Contents before, written;
    int rename;  // of the commit, counted from 1
    bool after;  // killed once it is done, else on its way in
    bool replaced;
  };
  const Case cases[] = {
      {"before the first old member goes aside", kPair, oldPair, newPair, 1, false, false},
      {"with one old member aside", kPair, oldPair, newPair, 2, false, false},
      {"with the old pair aside", kPair, oldPair, newPair, 3, false, false},
      {"with one new member in", kPair, oldPair, newPair, 4, false, false},
      {"with the new pair in", kPair, oldPair, newPair, 4, true, true},
      {"an old member the new set lacks aside", kPair, onlyBlack, onlyColour, 2, false, false},
      {"a new member the old set lacked in", kPair, onlyBlack, onlyColour, 2, true, true},
      {"an old folder aside", folder, oldFolder, newFolder, 2, false, false},
      {"a new folder in", folder, oldFolder, newFolder, 2, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string d = dir.subdir("jobs");
    ASSERT_TRUE(writeSet(d, c.before));
    writeFile(d + "/other.pdf", "another job");
    std::optional<common::OutputSet> set;
    std::string why;
    int renames = 0;
    const int status = traced(
        [&] {
          set.emplace(d, c.members);
          return set->begin(why) && writeSet(set->staged("").string(), c.written);
        },
        [&] { return set->commit(why); },
        [&](const Call& call) {
          if (!isRename(call.nr)) return false;
          if (call.entering) ++renames;
          return renames == c.rename && call.entering != c.after;
        });
    if (status == -1) GTEST_SKIP() << "a child of the test cannot be traced here";
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "not killed, status " << status;

    EXPECT_TRUE(common::write_file_atomic(d + "/later.pdf", "a later job")) << "the next write in the folder";
    EXPECT_EQ(contentsOf(d, c.members), c.replaced ? c.written : c.before);
    std::vector<std::string> names = {"later.pdf", "other.pdf"};
    for (const auto& [name, content] : c.replaced ? c.written : c.before)
      if (!content.empty()) names.push_back(name);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(namesIn(d), names);
  }
}

// What a killed swap left, copied elsewhere (a hot folder's copy of a job's folder, a backup):
// its record names the folder it was written in, so the copy puts nothing back where it lies.
TEST(OutputSet, ACopyOfAKilledSwapPutsNothingBack) {
  TempDir dir;
  const std::string d = dir.subdir("jobs"), elsewhere = dir.subdir("elsewhere");
  writeSet(d, oldPair);
  std::optional<common::OutputSet> set;
  std::string why;
  int renames = 0;
  const int status = traced(
      [&] {
        set.emplace(d, kPair);
        return set->begin(why) && writeSet(set->staged("").string(), newPair);
      },
      [&] { return set->commit(why); },
      [&](const Call& call) { return isRename(call.nr) && call.entering && ++renames == 3; });
  if (status == -1) GTEST_SKIP() << "a child of the test cannot be traced here";
  ASSERT_TRUE(WIFSIGNALED(status));
  // The old pair stands aside; its folder, copied whole beside nothing of the set.
  for (const std::string& name : namesIn(d))
    fs::copy(d + "/" + name, elsewhere + "/" + name, fs::copy_options::recursive);
  ASSERT_TRUE(common::write_file_atomic(elsewhere + "/later.pdf", "a later job"));
  EXPECT_EQ(namesIn(elsewhere), std::vector<std::string>{"later.pdf"});
  // Where it was written, the old pair comes back.
  ASSERT_TRUE(common::write_file_atomic(d + "/later.pdf", "a later job"));
  EXPECT_EQ(namesIn(d), (std::vector<std::string>{"job_Black.pdf", "job_Color.pdf", "later.pdf"}));
  EXPECT_EQ(readFile(d + "/job_Black.pdf"), "old black");
}

// Another write in the folder clears a new staging entry that is not locked yet, right after
// its making or its opening: the write makes another and lands.
TEST(OutputSet, AStagingEntryClearedBeforeItsLockIsMadeAgain) {
  enum class Taken { AfterMaking, AfterOpening };
  struct Case {
    const char* what;
    bool set;  // a set staged in a folder, else one file
    Taken when;
  };
  const Case cases[] = {
      {"a set's folder, made", true, Taken::AfterMaking},
      {"a set's folder, opened", true, Taken::AfterOpening},
      {"a file, made", false, Taken::AfterMaking},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string d = dir.subdir("jobs");
    bool made = false, cleared = false;
    int flags = 0;
    const int status = traced([] { return true; },
                              [&] {
                                if (!c.set) return common::write_file_atomic(d + "/job.pdf", "one file");
                                common::OutputSet set(d, kPair);
                                std::string why;
                                return set.begin(why) && writeSet(set.staged("").string(), newPair) && set.commit(why);
                              },
                              [&](const Call& call) {
                                if (cleared) return false;
                                const bool opening = call.nr == SYS_openat || call.nr == SYS_open;
                                if (call.entering) {
                                  if (opening) flags = static_cast<int>(call.args[call.nr == SYS_openat ? 2 : 1]);
                                  return false;
                                }
                                const bool making = call.nr == SYS_mkdir || call.nr == SYS_mkdirat;
                                const bool creating = opening && (flags & O_CREAT) && (flags & O_EXCL);
                                if (c.set && making) made = true;
                                const bool now = c.when == Taken::AfterMaking
                                                     ? (c.set ? making : creating)
                                                     : made && opening && (flags & O_DIRECTORY);
                                if (!now) return false;
                                const std::size_t before = namesIn(d).size();
                                atomic_file::clear_unfinished(d);
                                cleared = before == 1 && namesIn(d).empty();
                                return false;
                              });
    if (status == -1) GTEST_SKIP() << "a child of the test cannot be traced here";
    EXPECT_TRUE(cleared) << "the clearing never took the new entry";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the write failed, status " << status;
    if (c.set) {
      EXPECT_EQ(namesIn(d), (std::vector<std::string>{"job_Black.pdf", "job_Color.pdf"}));
      EXPECT_EQ(readFile(d + "/job_Color.pdf"), "new colour");
    } else {
      EXPECT_EQ(namesIn(d), std::vector<std::string>{"job.pdf"});
      EXPECT_EQ(readFile(d + "/job.pdf"), "one file");
    }
  }
}

// An old member another run takes away between its sight and its move is told as a missing
// file, not a missing folder; the rest of the old set stays.
TEST(OutputSet, AMemberGoneBeforeItsMoveIsToldAsAMissingFile) {
  TempDir dir;
  const std::string d = dir.subdir("jobs");
  writeSet(d, oldPair);
  const std::string told = dir.file("told.txt");
  std::optional<common::OutputSet> set;
  std::string why;
  bool taken = false;
  const int status = traced(
      [&] {
        set.emplace(d, kPair);
        return set->begin(why) && writeSet(set->staged("").string(), newPair);
      },
      [&] {
        const bool ok = set->commit(why);
        set.reset();
        writeFile(told, why);
        return ok;
      },
      [&](const Call& call) {
        if (taken || !call.entering || !isRename(call.nr)) return false;
        taken = fs::remove(d + "/job_Black.pdf");
        return false;
      });
  if (status == -1) GTEST_SKIP() << "a child of the test cannot be traced here";
  ASSERT_TRUE(taken);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "status " << status;
  EXPECT_EQ(readFile(told), "Unable to replace job_Black.pdf : the file cannot be found.");
  EXPECT_EQ(namesIn(d), std::vector<std::string>{"job_Color.pdf"});
  EXPECT_EQ(readFile(d + "/job_Color.pdf"), "old colour");
}

}  // namespace
