// The hot-folder watch's file work: a job is taken only once it has stopped changing and is
// whole, copied and moved in without replacing an earlier job's files, and the working folder
// is left as it was after the result went out.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>

#include "script/hot_folder.h"
#include "support/fixtures.h"
#include "support/other_writers.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using testsupport::fileExists;
using testsupport::namesIn;
using testsupport::readFile;
using testsupport::writeFile;
using testsupport::writeNumberedPdf;
using testsupport::writeStructuredPdf;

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
  // A whole PDF of `pages` numbered pages at `file`; its bytes.
  std::string pdf(const fs::path& file, int pages = 1) { return readFile(writeNumberedPdf(file.string(), pages)); }
  // Looks until a job is offered, at most `looks` times; the look that offered it, or 0.
  int looks_until_ready(int looks) {
    for (int look = 1; look <= looks; ++look)
      if (watch.ready_job(folders)) return look;
    return 0;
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
  pdf(folders.input / "new.pdf");
  pdf(folders.input / "old.pdf");
  pdf(folders.input / ".hidden.pdf");
  fs::create_directory(folders.input / "folder");
  age(folders.input / "old.pdf", 60);
  age(folders.input / ".hidden.pdf", 120);
  // The first look sees the files; then three looks in a row must find them unchanged.
  for (int look = 1; look <= 3; ++look) EXPECT_FALSE(watch.ready_job(folders)) << look;
  // A file still growing starts again.
  pdf(folders.input / "old.pdf", 2);
  age(folders.input / "old.pdf", 60);
  EXPECT_EQ(watch.ready_job(folders), folders.input / "new.pdf");
  EXPECT_EQ(watch.ready_job(folders), folders.input / "new.pdf");
  EXPECT_EQ(watch.ready_job(folders), folders.input / "new.pdf");
  fs::remove(folders.input / "new.pdf");
  EXPECT_EQ(watch.ready_job(folders), folders.input / "old.pdf");
}

TEST_F(HotFolderTest, OfJobsSettledAtOnceTheOlderIsTakenFirst) {
  pdf(folders.input / "b later.pdf");
  pdf(folders.input / "a earlier.pdf");
  pdf(folders.input / "c latest.pdf");
  age(folders.input / "a earlier.pdf", 300);
  age(folders.input / "b later.pdf", 200);
  age(folders.input / "c latest.pdf", 100);
  for (const char* name : {"a earlier.pdf", "b later.pdf", "c latest.pdf"}) {
    SCOPED_TRACE(name);
    std::optional<fs::path> ready;
    for (int look = 1; look <= hot_folder::kSettledLooks + 1 && !ready; ++look) ready = watch.ready_job(folders);
    ASSERT_EQ(ready, folders.input / name);
    std::string error;
    ASSERT_TRUE(watch.take(folders, *ready, error)) << error;
  }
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
    pdf(job);
    age(job, 100);
    int taken = 0;
    for (int look = 1; look <= 12 && !taken; ++look) {
      for (int at : c.changed_at)
        if (at == look) {
          if (std::string(c.name) != "only its time changes") writeFile(job.string(), readFile(job.string()) + "\n");
          age(job, 100 - look);
        }
      if (fresh.ready_job(folders)) taken = look;
    }
    EXPECT_EQ(taken, c.taken_at);
  }
}

// A copy over a slow network pauses: the first piece settles, but is no whole file yet.
TEST_F(HotFolderTest, ACopyThatPausesIsTakenOnceWhole) {
  const fs::path job = folders.input / "job.pdf";
  std::vector<std::pair<std::string, std::string>> sources = {
      {"fixture", readFile(writeStructuredPdf(tmp.file("table.pdf")))}};
  for (const testsupport::OtherWriter& w : testsupport::otherWriters())
    if (testsupport::rewriteWith(w, tmp.file("table.pdf"), tmp.file(w.name + ".pdf")))
      sources.emplace_back(w.name, readFile(tmp.file(w.name + ".pdf")));
  ASSERT_EQ(sources.size(), 4u) << "Ghostscript, pdftocairo and mutool are needed";
  for (const auto& [writer, whole] : sources)
    for (int pause : {5, 20}) {
      SCOPED_TRACE(writer + ", a pause of " + std::to_string(pause) + " looks");
      hot_folder::Watch fresh;
      writeFile(job.string(), whole.substr(0, whole.size() / 2));
      int taken = 0, after = 0;
      for (int look = 1; look <= hot_folder::kUnfinishedLooks + 20; ++look) {
        if (look == pause + 1) {
          std::ofstream rest(job, std::ios::binary | std::ios::app);
          rest << whole.substr(whole.size() / 2);
        }
        const std::optional<fs::path> ready = fresh.ready_job(folders);
        if (!ready) continue;
        ++taken;
        after = look - pause;
        std::string error;
        const auto taken_job = fresh.take(folders, *ready, error);
        ASSERT_TRUE(taken_job) << error;
        EXPECT_TRUE(readFile(taken_job->file.string()) == whole);
        EXPECT_TRUE(readFile(taken_job->copy.string()) == whole);
        fs::remove(taken_job->file);
        fs::remove(taken_job->copy);
      }
      EXPECT_EQ(taken, 1);
      EXPECT_EQ(after, hot_folder::kSettledLooks + 1);  // as soon as the rest has settled
    }
}

// A job that never becomes whole still runs in the end, so that its fault is told.
TEST_F(HotFolderTest, AJobThatNeverBecomesWholeIsTakenAfterSixtyLooks) {
  const std::string whole = pdf(tmp.file("whole.pdf"), 3);
  struct Case {
    const char* name;
    std::string content;
  };
  for (const Case& c : {Case{"half a PDF", whole.substr(0, whole.size() / 2)}, Case{"no PDF", "a letter"},
                        Case{"a second half", whole.substr(whole.size() / 2)}}) {
    SCOPED_TRACE(c.name);
    hot_folder::Watch fresh;
    writeFile((folders.input / "job.pdf").string(), c.content);
    int taken = 0;
    for (int look = 1; look <= hot_folder::kUnfinishedLooks + 5 && !taken; ++look)
      if (fresh.ready_job(folders)) taken = look;
    EXPECT_EQ(taken, hot_folder::kUnfinishedLooks + 1);
  }
}

TEST_F(HotFolderTest, MissingInputFolderFindsNothing) {
  fs::remove_all(folders.input);
  EXPECT_FALSE(watch.ready_job(folders));
  EXPECT_FALSE(watch.ready_job(folders));
}

TEST_F(HotFolderTest, TakeAndFinishLeaveOnlyTheCopyAndTheResult) {
  writeFile((folders.input / "job.pdf").string(), "job");
  std::string error;
  const auto job = watch.take(folders, folders.input / "job.pdf", error);
  ASSERT_TRUE(job) << error;
  EXPECT_EQ(job->file, folders.temp / "job.pdf");
  EXPECT_EQ(job->copy, folders.ok / "job.pdf");
  EXPECT_FALSE(fileExists((folders.input / "job.pdf").string()));
  EXPECT_EQ(readFile((folders.ok / "job.pdf").string()), "job");
  // What the steps write beside the job.
  writeFile((folders.temp / "job_rotated.pdf").string(), "r");
  writeFile((folders.temp / "job_rotated_duplicated.pdf").string(), "result");
  ASSERT_TRUE(watch.finish(folders, *job, {folders.temp / "job_rotated_duplicated.pdf"}, error)) << error;
  EXPECT_EQ(readFile((folders.output / "job_rotated_duplicated.pdf").string()), "result");
  EXPECT_EQ(namesIn(folders.temp), std::vector<std::string>{"keep.txt"});
}

// Each job keeps its copy, its place in "hot_temp" and its results: a later job of the same
// name takes the next free name wherever an earlier one's file is.
TEST_F(HotFolderTest, JobsOfOneNameKeepTheirCopiesAndResults) {
  std::string error;
  auto send = [&](const std::string& content) {
    writeFile((folders.input / "job.pdf").string(), content);
    return watch.take(folders, folders.input / "job.pdf", error);
  };
  // The first fails and stays in "hot_temp"; the second runs beside it.
  const auto first = send("first");
  ASSERT_TRUE(first) << error;
  watch.abandon(folders, *first);
  const auto second = send("second");
  ASSERT_TRUE(second) << error;
  EXPECT_EQ(second->file, folders.temp / "job (2).pdf");
  EXPECT_EQ(second->copy, folders.ok / "job (2).pdf");
  writeFile((folders.temp / "job (2)_Black.pdf").string(), "second black");
  writeFile((folders.temp / "job (2)_Color.pdf").string(), "second colour");
  ASSERT_TRUE(
      watch.finish(folders, *second, {folders.temp / "job (2)_Black.pdf", folders.temp / "job (2)_Color.pdf"}, error))
      << error;
  // The third runs beside the first too; of its pair, one name is taken in "hot1_out" twice,
  // so both take the next number free for the two.
  const auto third = send("third");
  ASSERT_TRUE(third) << error;
  EXPECT_EQ(third->file, folders.temp / "job (2).pdf");
  EXPECT_EQ(third->copy, folders.ok / "job (3).pdf");
  writeFile((folders.output / "job (2)_Color (2).pdf").string(), "someone's");
  writeFile((folders.temp / "job (2)_Black.pdf").string(), "third black");
  writeFile((folders.temp / "job (2)_Color.pdf").string(), "third colour");
  ASSERT_TRUE(
      watch.finish(folders, *third, {folders.temp / "job (2)_Black.pdf", folders.temp / "job (2)_Color.pdf"}, error))
      << error;

  EXPECT_EQ(namesIn(folders.temp), (std::vector<std::string>{"job.pdf", "keep.txt"}));
  EXPECT_EQ(readFile((folders.temp / "job.pdf").string()), "first");
  EXPECT_EQ(namesIn(folders.ok), (std::vector<std::string>{"job (2).pdf", "job (3).pdf", "job.pdf"}));
  EXPECT_EQ(readFile((folders.ok / "job.pdf").string()), "first");
  EXPECT_EQ(readFile((folders.ok / "job (2).pdf").string()), "second");
  EXPECT_EQ(readFile((folders.ok / "job (3).pdf").string()), "third");
  EXPECT_EQ(namesIn(folders.output),
            (std::vector<std::string>{"job (2)_Black (3).pdf", "job (2)_Black.pdf", "job (2)_Color (2).pdf",
                                      "job (2)_Color (3).pdf", "job (2)_Color.pdf"}));
  EXPECT_EQ(readFile((folders.output / "job (2)_Black.pdf").string()), "second black");
  EXPECT_EQ(readFile((folders.output / "job (2)_Black (3).pdf").string()), "third black");
  EXPECT_EQ(readFile((folders.output / "job (2)_Color (3).pdf").string()), "third colour");
  EXPECT_EQ(readFile((folders.output / "job (2)_Color (2).pdf").string()), "someone's");
}

// The names the watch works under beside a job are its own: an operator's hidden files of
// the shape it once used stay as they are.
TEST_F(HotFolderTest, AnOperatorsHiddenFilesBesideAJobStay) {
  writeFile((folders.ok / ".job.pdf.part").string(), "mine");
  fs::create_directory(folders.output / ".Pages from job.part");
  writeFile((folders.output / ".Pages from job.part" / "a.pdf").string(), "mine too");
  fs::create_directory(folders.output / ".Pages from job.old");
  writeFile((folders.input / "job.pdf").string(), "job");
  std::string error;
  const auto job = watch.take(folders, folders.input / "job.pdf", error);
  ASSERT_TRUE(job) << error;
  fs::create_directory(folders.temp / "Pages from job");
  writeFile((folders.temp / "Pages from job" / "job_1.pdf").string(), "part");
  ASSERT_TRUE(watch.finish(folders, *job, {folders.temp / "Pages from job"}, error)) << error;
  EXPECT_EQ(namesIn(folders.ok), (std::vector<std::string>{".job.pdf.part", "job.pdf"}));
  EXPECT_EQ(readFile((folders.ok / ".job.pdf.part").string()), "mine");
  EXPECT_EQ(namesIn(folders.output),
            (std::vector<std::string>{".Pages from job.old", ".Pages from job.part", "Pages from job"}));
  EXPECT_EQ(readFile((folders.output / ".Pages from job.part" / "a.pdf").string()), "mine too");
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
  pdf(folders.input / "job.pdf");
  fs::remove_all(folders.ok);
  for (int look = 1; look <= 3; ++look) EXPECT_FALSE(watch.ready_job(folders));
  ASSERT_EQ(watch.ready_job(folders), folders.input / "job.pdf");
  std::string error;
  EXPECT_FALSE(watch.take(folders, folders.input / "job.pdf", error));
  // The same fault would come back at every look: the job waits until it is replaced.
  fs::create_directories(folders.ok);
  for (int look = 1; look <= 5; ++look) EXPECT_FALSE(watch.ready_job(folders));
  pdf(folders.input / "job.pdf", 2);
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
  const std::string whole = pdf(tmp.file("whole.pdf"), 3);
  const std::string first_half = whole.substr(0, whole.size() / 2);
  // An earlier job of that name, whose copy stays.
  writeFile((folders.ok / "job.pdf").string(), "an earlier job");
  std::string error;
  {
    // The sender still holds the file open: what it writes after the take lands in "hot_temp".
    std::ofstream sender(arriving, std::ios::binary);
    sender << first_half << std::flush;
    const auto job = watch.take(folders, arriving, error);
    ASSERT_TRUE(job) << error;
    EXPECT_FALSE(watch.put_back_if_changed(folders, *job));  // unchanged: it stays
    sender << whole.substr(first_half.size()) << std::flush;
    writeFile((folders.temp / "job_rotated.pdf").string(), "what its run wrote");
    watch.abandon(folders, *job);
    ASSERT_TRUE(watch.put_back_if_changed(folders, *job));
  }
  EXPECT_TRUE(readFile(arriving.string()) == whole);
  EXPECT_EQ(namesIn(folders.temp), std::vector<std::string>{"keep.txt"});
  EXPECT_TRUE(readFile((folders.ok / "job (2).pdf").string()) == first_half);
  // Taken again once settled; its copy is now the whole job, and the earlier job's stays.
  EXPECT_EQ(looks_until_ready(hot_folder::kSettledLooks + 1), hot_folder::kSettledLooks + 1);
  const auto again = watch.take(folders, arriving, error);
  ASSERT_TRUE(again) << error;
  EXPECT_EQ(namesIn(folders.ok), (std::vector<std::string>{"job (2).pdf", "job.pdf"}));
  EXPECT_TRUE(readFile((folders.ok / "job (2).pdf").string()) == whole);
  EXPECT_EQ(readFile((folders.ok / "job.pdf").string()), "an earlier job");

  // A job of the same name that arrived meanwhile is not replaced: the changed one stays.
  writeFile(again->file.string(), "changed once more");
  writeFile(arriving.string(), "a newer job");
  EXPECT_FALSE(watch.put_back_if_changed(folders, *again));
  EXPECT_EQ(readFile(arriving.string()), "a newer job");
  EXPECT_EQ(readFile(again->file.string()), "changed once more");
}

TEST_F(HotFolderTest, FinishPutsOutEveryResultAFolderWholeBesideOneOfItsName) {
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
  EXPECT_EQ(namesIn(folders.output), (std::vector<std::string>{"Pages from job", "Pages from job (2)"}));
  EXPECT_EQ(namesIn(folders.output / "Pages from job (2)"), (std::vector<std::string>{"job_1-2.pdf", "job_3-4.pdf"}));
  EXPECT_EQ(readFile((folders.output / "Pages from job (2)" / "job_3-4.pdf").string()), "second");
  EXPECT_EQ(readFile((folders.output / "Pages from job" / "job_5-6.pdf").string()), "an older job's");
  EXPECT_EQ(namesIn(folders.temp), std::vector<std::string>{"keep.txt"});
}

TEST_F(HotFolderTest, AResultThatCannotGoOutStaysWithTheJob) {
  writeFile((folders.input / "job.pdf").string(), "job");
  std::string error;
  const auto job = watch.take(folders, folders.input / "job.pdf", error);
  ASSERT_TRUE(job) << error;
  // A colour file whose name, near the limit, an earlier job's result has: numbered, it would
  // pass 255 bytes.
  const std::string colour = std::string(252 - 10, 'j') + "_Color.pdf";
  writeFile((folders.temp / "job_Black.pdf").string(), "grey");
  writeFile((folders.temp / colour).string(), "colour");
  writeFile((folders.output / colour).string(), "theirs");
  EXPECT_FALSE(watch.finish(folders, *job, {folders.temp / "job_Black.pdf", folders.temp / colour}, error));
  EXPECT_EQ(error, "Unable to move " + colour + ", of the results of job.pdf, into " + folders.output.string() +
                       ". It is left in " + folders.temp.string() + " with the job, whose copy is in " +
                       folders.ok.string() + ".");
  EXPECT_EQ(namesIn(folders.temp), (std::vector<std::string>{colour, "job.pdf", "keep.txt"}));
  EXPECT_EQ(namesIn(folders.output), (std::vector<std::string>{colour, "job_Black (2).pdf"}));
  EXPECT_EQ(readFile((folders.output / "job_Black (2).pdf").string()), "grey");
  EXPECT_EQ(readFile((folders.output / colour).string()), "theirs");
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
  writeFile((folders.output / ".parts.part").string(), "an operator's");
  const fs::path moved = hot_folder::move_in(from, folders.output, "parts");
  std::error_code ec;
  const bool left = fs::exists(from, ec);
  fs::remove_all(from, ec);
  EXPECT_EQ(moved, folders.output / "parts (2)");
  EXPECT_FALSE(left);
  EXPECT_EQ(namesIn(folders.output), (std::vector<std::string>{".parts.part", "parts", "parts (2)"}));
  EXPECT_EQ(namesIn(folders.output / "parts (2)"), (std::vector<std::string>{"a.pdf", "inner"}));
  EXPECT_EQ(readFile((folders.output / "parts (2)" / "inner" / "b.pdf").string()), "b");
  EXPECT_EQ(namesIn(folders.output / "parts"), std::vector<std::string>{"old.pdf"});
  EXPECT_EQ(readFile((folders.output / ".parts.part").string()), "an operator's");
}
