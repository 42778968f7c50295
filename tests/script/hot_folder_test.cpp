// The hot-folder watch's file work: a job is taken only once it has stopped changing, copied
// and moved in, and the working folder is left as it was after the result went out.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>

#include "script/hot_folder.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using testsupport::fileExists;
using testsupport::namesIn;
using testsupport::readFile;
using testsupport::writeFile;

class HotFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folders = hot_folder::Folders::on_desktop(tmp.path());
    for (const auto& f : {folders.input, folders.ok, folders.temp, folders.output}) fs::create_directories(f);
    writeFile((folders.temp / "keep.txt").string(), "keep");
  }
  void age(const fs::path& file, int seconds) {
    fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::seconds(seconds));
  }
  testsupport::TempDir tmp;
  hot_folder::Folders folders;
  hot_folder::Watch watch;
};

TEST_F(HotFolderTest, FoldersLieInHotFoldersOnTheDesktop) {
  EXPECT_EQ(folders.input, fs::path(tmp.path()) / "hot folders" / "hot1_in");
  EXPECT_EQ(folders.ok.filename(), "hot1_ok");
  EXPECT_EQ(folders.temp.filename(), "hot_temp");
  EXPECT_EQ(folders.output.filename(), "hot1_out");
}

TEST_F(HotFolderTest, OnlySettledRegularVisibleFilesAreJobsOldestFirst) {
  writeFile((folders.input / "new.pdf").string(), "n");
  writeFile((folders.input / "old.pdf").string(), "o");
  writeFile((folders.input / ".hidden.pdf").string(), "h");
  fs::create_directory(folders.input / "folder");
  age(folders.input / "old.pdf", 60);
  age(folders.input / ".hidden.pdf", 120);
  // The first look sees the files; then three looks in a row must find them unchanged.
  for (int look = 1; look <= 3; ++look) EXPECT_FALSE(watch.ready_job(folders)) << look;
  // A file still growing starts again.
  writeFile((folders.input / "old.pdf").string(), "oo");
  age(folders.input / "old.pdf", 60);
  EXPECT_EQ(watch.ready_job(folders), folders.input / "new.pdf");
  EXPECT_EQ(watch.ready_job(folders), folders.input / "new.pdf");
  EXPECT_EQ(watch.ready_job(folders), folders.input / "new.pdf");
  fs::remove(folders.input / "new.pdf");
  EXPECT_EQ(watch.ready_job(folders), folders.input / "old.pdf");
}

TEST_F(HotFolderTest, AJobIsTakenAfterThreeLooksInARowFoundItUnchanged) {
  const fs::path job = folders.input / "job.pdf";
  struct Case {
    const char* name;
    std::vector<int> changed_at;  // looks (from 1) just before which the file changes
    int taken_at;                 // the first look that offers it
  };
  for (const Case& c : {Case{"untouched", {}, 4}, Case{"changed before the second look", {2}, 5},
                        Case{"changed before the fourth look", {4}, 7}, Case{"only its time changes", {3, 6}, 9}}) {
    SCOPED_TRACE(c.name);
    hot_folder::Watch fresh;
    writeFile(job.string(), "%PDF-1.4 first half");
    age(job, 100);
    int taken = 0;
    for (int look = 1; look <= 12 && !taken; ++look) {
      for (int at : c.changed_at)
        if (at == look) {
          if (std::string(c.name) != "only its time changes") writeFile(job.string(), readFile(job.string()) + "+");
          age(job, 100 - look);
        }
      if (fresh.ready_job(folders)) taken = look;
    }
    EXPECT_EQ(taken, c.taken_at);
  }
}

TEST_F(HotFolderTest, MissingInputFolderFindsNothing) {
  fs::remove_all(folders.input);
  EXPECT_FALSE(watch.ready_job(folders));
  EXPECT_FALSE(watch.ready_job(folders));
}

TEST_F(HotFolderTest, TakeAndFinishLeaveOnlyTheCopyAndTheResult) {
  writeFile((folders.input / "job.pdf").string(), "job");
  writeFile((folders.ok / "job.pdf").string(), "an older copy");
  std::string error;
  const auto job = watch.take(folders, folders.input / "job.pdf", error);
  ASSERT_TRUE(job) << error;
  EXPECT_EQ(job->file, folders.temp / "job.pdf");
  EXPECT_FALSE(fileExists((folders.input / "job.pdf").string()));
  EXPECT_EQ(readFile((folders.ok / "job.pdf").string()), "job");
  // What the steps write beside the job.
  writeFile((folders.temp / "job_rotated.pdf").string(), "r");
  writeFile((folders.temp / "job_rotated_duplicated.pdf").string(), "result");
  ASSERT_TRUE(watch.finish(folders, *job, {folders.temp / "job_rotated_duplicated.pdf"}, error)) << error;
  EXPECT_EQ(readFile((folders.output / "job_rotated_duplicated.pdf").string()), "result");
  EXPECT_EQ(namesIn(folders.temp), std::vector<std::string>{"keep.txt"});
}

TEST_F(HotFolderTest, FailuresSayWhereTheJobIs) {
  writeFile((folders.input / "job.pdf").string(), "job");
  fs::remove_all(folders.ok);
  std::string error;
  EXPECT_FALSE(watch.take(folders, folders.input / "job.pdf", error));
  EXPECT_EQ(error, "Unable to copy job.pdf into " + folders.ok.string() + ".");
  EXPECT_TRUE(fileExists((folders.input / "job.pdf").string()));  // not moved without its copy

  fs::create_directories(folders.ok);
  const auto job = watch.take(folders, folders.input / "job.pdf", error);
  ASSERT_TRUE(job);
  fs::remove_all(folders.output);
  EXPECT_FALSE(watch.finish(folders, *job, {job->file}, error));
  EXPECT_EQ(error, "Unable to move the result of job.pdf into " + folders.output.string() + ". The job is left in " +
                       folders.temp.string() + " and its copy is in " + folders.ok.string() + ".");
  EXPECT_TRUE(fileExists(job->file.string()));
}

TEST_F(HotFolderTest, AJobThatCannotBeTakenIsOfferedAgainOnlyOnceItChanges) {
  writeFile((folders.input / "job.pdf").string(), "job");
  fs::remove_all(folders.ok);
  for (int look = 1; look <= 3; ++look) EXPECT_FALSE(watch.ready_job(folders));
  ASSERT_EQ(watch.ready_job(folders), folders.input / "job.pdf");
  std::string error;
  EXPECT_FALSE(watch.take(folders, folders.input / "job.pdf", error));
  // The same fault would come back at every look: the job waits until it is replaced.
  fs::create_directories(folders.ok);
  for (int look = 1; look <= 5; ++look) EXPECT_FALSE(watch.ready_job(folders));
  writeFile((folders.input / "job.pdf").string(), "job, sent again");
  for (int look = 1; look <= 3; ++look) EXPECT_FALSE(watch.ready_job(folders));
  EXPECT_EQ(watch.ready_job(folders), folders.input / "job.pdf");
}

TEST_F(HotFolderTest, AnAbandonedJobStaysAndWhatItsRunWroteGoes) {
  writeFile((folders.temp / "earlier.pdf").string(), "a job that failed before");
  writeFile((folders.input / "job.pdf").string(), "job");
  std::string error;
  const auto job = watch.take(folders, folders.input / "job.pdf", error);
  ASSERT_TRUE(job) << error;
  writeFile((folders.temp / "job_rotated.pdf").string(), "half way");
  watch.abandon(folders, *job);
  EXPECT_EQ(namesIn(folders.temp), (std::vector<std::string>{"earlier.pdf", "job.pdf", "keep.txt"}));
  EXPECT_EQ(readFile((folders.ok / "job.pdf").string()), "job");
  EXPECT_TRUE(fs::is_empty(folders.output));
}

TEST_F(HotFolderTest, AJobThatChangedAfterItWasTakenGoesBackToBeTakenWhole) {
  const fs::path arriving = folders.input / "job.pdf";
  std::string error;
  {
    // The sender still holds the file open: what it writes after the take lands in "hot_temp".
    std::ofstream sender(arriving, std::ios::binary);
    sender << "%PDF-1.4 first half" << std::flush;
    const auto job = watch.take(folders, arriving, error);
    ASSERT_TRUE(job) << error;
    EXPECT_FALSE(watch.put_back_if_changed(folders, *job));  // unchanged: it stays
    sender << " and the rest" << std::flush;
    writeFile((folders.temp / "job_rotated.pdf").string(), "what its run wrote");
    watch.abandon(folders, *job);
    ASSERT_TRUE(watch.put_back_if_changed(folders, *job));
  }
  EXPECT_EQ(readFile(arriving.string()), "%PDF-1.4 first half and the rest");
  EXPECT_EQ(namesIn(folders.temp), std::vector<std::string>{"keep.txt"});
  EXPECT_EQ(readFile((folders.ok / "job.pdf").string()), "%PDF-1.4 first half");
  // Taken again once settled; the copy kept is now the whole job.
  std::optional<fs::path> ready;
  for (int look = 1; look <= 4 && !ready; ++look) ready = watch.ready_job(folders);
  ASSERT_EQ(ready, arriving);
  const auto again = watch.take(folders, arriving, error);
  ASSERT_TRUE(again) << error;
  EXPECT_EQ(readFile((folders.ok / "job.pdf").string()), "%PDF-1.4 first half and the rest");

  // A job of the same name that arrived meanwhile is not replaced: the changed one stays.
  writeFile(again->file.string(), "changed once more");
  writeFile(arriving.string(), "a newer job");
  EXPECT_FALSE(watch.put_back_if_changed(folders, *again));
  EXPECT_EQ(readFile(arriving.string()), "a newer job");
  EXPECT_EQ(readFile(again->file.string()), "changed once more");
}

TEST_F(HotFolderTest, FinishPutsOutEveryResultAFolderWholeReplacingOneOfItsName) {
  writeFile((folders.input / "job.pdf").string(), "job");
  std::string error;
  const auto job = watch.take(folders, folders.input / "job.pdf", error);
  ASSERT_TRUE(job) << error;
  writeFile((folders.temp / "job_Selected.pdf").string(), "on the way");
  const fs::path parts = folders.temp / "Pages from job";
  fs::create_directory(parts);
  writeFile((parts / "job_1-2.pdf").string(), "first");
  writeFile((parts / "job_3-4.pdf").string(), "second");
  fs::create_directory(folders.output / "Pages from job");
  writeFile((folders.output / "Pages from job" / "job_5-6.pdf").string(), "an older job's");
  ASSERT_TRUE(watch.finish(folders, *job, {parts}, error)) << error;
  EXPECT_EQ(namesIn(folders.output), std::vector<std::string>{"Pages from job"});
  EXPECT_EQ(namesIn(folders.output / "Pages from job"), (std::vector<std::string>{"job_1-2.pdf", "job_3-4.pdf"}));
  EXPECT_EQ(readFile((folders.output / "Pages from job" / "job_3-4.pdf").string()), "second");
  EXPECT_EQ(namesIn(folders.temp), std::vector<std::string>{"keep.txt"});
}

TEST_F(HotFolderTest, AResultThatCannotGoOutStaysWithTheJob) {
  writeFile((folders.input / "job.pdf").string(), "job");
  std::string error;
  const auto job = watch.take(folders, folders.input / "job.pdf", error);
  ASSERT_TRUE(job) << error;
  writeFile((folders.temp / "job_Black.pdf").string(), "grey");
  writeFile((folders.temp / "job_Color.pdf").string(), "colour");
  // A folder of that name in the way, holding someone's files.
  fs::create_directory(folders.output / "job_Color.pdf");
  writeFile((folders.output / "job_Color.pdf" / "theirs.pdf").string(), "theirs");
  EXPECT_FALSE(watch.finish(folders, *job, {folders.temp / "job_Black.pdf", folders.temp / "job_Color.pdf"}, error));
  EXPECT_EQ(error, "Unable to move job_Color.pdf, of the results of job.pdf, into " + folders.output.string() +
                       ". It is left in " + folders.temp.string() + " with the job, whose copy is in " +
                       folders.ok.string() + ".");
  EXPECT_EQ(namesIn(folders.temp), (std::vector<std::string>{"job.pdf", "job_Color.pdf", "keep.txt"}));
  EXPECT_EQ(readFile((folders.output / "job_Black.pdf").string()), "grey");
  EXPECT_EQ(readFile((folders.output / "job_Color.pdf" / "theirs.pdf").string()), "theirs");
}

TEST_F(HotFolderTest, AFolderMovesWholeFromAnotherFileSystem) {
  // Memory-backed storage is another file system than the test's folder on most machines.
  const fs::path elsewhere = "/dev/shm";
  struct stat here_st {
  }, there_st{};
  if (::stat(tmp.path().c_str(), &here_st) != 0 || ::stat(elsewhere.c_str(), &there_st) != 0 ||
      here_st.st_dev == there_st.st_dev)
    GTEST_SKIP() << "no second file system to move from";
  const fs::path from = elsewhere / ("hot-folder-test-" + std::to_string(::getpid()));
  fs::create_directories(from / "inner");
  writeFile((from / "a.pdf").string(), "a");
  writeFile((from / "inner" / "b.pdf").string(), "b");
  fs::create_directory(folders.output / "parts");
  writeFile((folders.output / "parts" / "old.pdf").string(), "old");
  const bool moved = hot_folder::move_entry(from, folders.output / "parts");
  std::error_code ec;
  const bool left = fs::exists(from, ec);
  fs::remove_all(from, ec);
  ASSERT_TRUE(moved);
  EXPECT_FALSE(left);
  EXPECT_EQ(namesIn(folders.output), std::vector<std::string>{"parts"});
  EXPECT_EQ(namesIn(folders.output / "parts"), (std::vector<std::string>{"a.pdf", "inner"}));
  EXPECT_EQ(readFile((folders.output / "parts" / "inner" / "b.pdf").string()), "b");
}
