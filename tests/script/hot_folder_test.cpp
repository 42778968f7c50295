// The hot-folder watch's file work: a job is taken only once it has stopped changing, copied
// and moved in, and the working folder is left as it was after the result went out.
#include <gtest/gtest.h>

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
                        Case{"changed before the fourth look", {4}, 7},
                        Case{"only its time changes", {3, 6}, 9}}) {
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
  ASSERT_TRUE(watch.finish(folders, *job, folders.temp / "job_rotated_duplicated.pdf", error)) << error;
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
  EXPECT_FALSE(watch.finish(folders, *job, job->file, error));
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
