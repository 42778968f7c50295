// The hot-folder watch's file work: a job is taken only once it has stopped changing, copied
// and moved in, and the working folder is left as it was after the result went out.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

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
  EXPECT_FALSE(watch.ready_job(folders));  // first look: nothing has been seen twice yet
  // A file still growing waits.
  writeFile((folders.input / "old.pdf").string(), "oo");
  age(folders.input / "old.pdf", 60);
  EXPECT_EQ(watch.ready_job(folders), folders.input / "new.pdf");
  EXPECT_EQ(watch.ready_job(folders), folders.input / "old.pdf");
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
  EXPECT_FALSE(watch.ready_job(folders));
  ASSERT_EQ(watch.ready_job(folders), folders.input / "job.pdf");
  std::string error;
  EXPECT_FALSE(watch.take(folders, folders.input / "job.pdf", error));
  // The same fault would come back at every look: the job waits until it is replaced.
  fs::create_directories(folders.ok);
  EXPECT_FALSE(watch.ready_job(folders));
  EXPECT_FALSE(watch.ready_job(folders));
  writeFile((folders.input / "job.pdf").string(), "job, sent again");
  EXPECT_FALSE(watch.ready_job(folders));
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
