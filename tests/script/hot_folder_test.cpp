// The hot-folder watch's file work: a job is taken only once it has stopped changing and is
// whole, copied and moved in without replacing an earlier job's files, and the working folder
// is left as it was after the result went out; a job that was still arriving when it was taken
// goes back to be taken whole, and a job that could not be taken is tried again.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "pdf/pdf_engine.h"
#include "script/hot_folder.h"
#include "support/bounded_run.h"
#include "support/fixtures.h"
#include "support/obey_permissions.h"
#include "support/other_writers.h"
#include "support/pdf_inspector.h"
#include "support/pdf_update.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using hot_folder::Change;
using hot_folder::Finished;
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
  int looks_until_ready(int looks) { return looks_until_ready(watch, looks); }
  int looks_until_ready(hot_folder::Watch& w, int looks) {
    for (int look = 1; look <= looks; ++look)
      if (w.look(folders)) return look;
    return 0;
  }
  // Takes the job in; what is told of that in `told`.
  std::optional<hot_folder::Job> take(hot_folder::Watch& w, const fs::path& file, std::string& told) {
    hot_folder::Taken taken = w.take(folders, file);
    told = taken.tell;
    return taken.job;
  }
  Finished finish(hot_folder::Watch& w, const hot_folder::Job& job, const common::PathList& results,
                  std::string& told) {
    const hot_folder::Finish finished = w.finish(folders, job, results);
    told = finished.tell;
    return finished.how;
  }
  // A file the job's run writes beside it.
  static std::string beside(const hot_folder::Job& job, const std::string& name) {
    return (job.file.parent_path() / name).string();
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
  for (int look = 1; look <= 3; ++look) EXPECT_FALSE(watch.look(folders)) << look;
  // A file still growing starts again.
  pdf(folders.input / "old.pdf", 2);
  age(folders.input / "old.pdf", 60);
  EXPECT_EQ(watch.look(folders), folders.input / "new.pdf");
  EXPECT_EQ(watch.look(folders), folders.input / "new.pdf");
  EXPECT_EQ(watch.look(folders), folders.input / "new.pdf");
  fs::remove(folders.input / "new.pdf");
  EXPECT_EQ(watch.look(folders), folders.input / "old.pdf");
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
    for (int look = 1; look <= hot_folder::kSettledLooks + 1 && !ready; ++look) ready = watch.look(folders);
    ASSERT_EQ(ready, folders.input / name);
    std::string error;
    ASSERT_TRUE(take(watch, *ready, error)) << error;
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
      if (fresh.look(folders)) taken = look;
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
        const std::optional<fs::path> ready = fresh.look(folders);
        if (!ready) continue;
        ++taken;
        after = look - pause;
        std::string error;
        const auto taken_job = take(fresh, *ready, error);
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
  const testsupport::Updated updated = testsupport::withUpdate(whole);
  // Its last bytes end as a revision does, but that end is an embedded file's, in a stream.
  const testsupport::Updated embedding = testsupport::withUpdate(whole, 3000, testsupport::MarkIn::EmbeddedEnd);
  struct Case {
    const char* name;
    std::string content;
  };
  for (const Case& c :
       {Case{"half a PDF", whole.substr(0, whole.size() / 2)}, Case{"no PDF", "a letter"},
        Case{"a second half", whole.substr(whole.size() / 2)},
        // The first revision's end and cross-reference still read clean.
        Case{"cut 60 bytes into an update", updated.bytes.substr(0, updated.update_at + 60)},
        Case{"cut after an embedded file's end in an update", embedding.bytes.substr(0, embedding.mark_at + 6)},
        Case{"a mail boundary after its end", whole + "\r\n--=_part_1--\r\n"}}) {
    SCOPED_TRACE(c.name);
    hot_folder::Watch fresh;
    writeFile((folders.input / "job.pdf").string(), c.content);
    int taken = 0;
    for (int look = 1; look <= hot_folder::kUnfinishedLooks + 5 && !taken; ++look)
      if (fresh.look(folders)) taken = look;
    EXPECT_EQ(taken, hot_folder::kUnfinishedLooks + 1);
  }
}

// Junk before the header (a mail gateway's lines) keeps no whole job waiting.
TEST_F(HotFolderTest, AJobWithJunkBeforeItsHeaderIsTakenOnceSettled) {
  const std::string whole = pdf(tmp.file("whole.pdf"), 2);
  writeFile((folders.input / "job.pdf").string(), std::string(1100, 'J') + whole);
  EXPECT_EQ(looks_until_ready(hot_folder::kSettledLooks + 5), hot_folder::kSettledLooks + 1);
}

// Whether a job is whole is read when it settles, not at every look: a file whose bytes change
// under the same size and time is not read again.
TEST_F(HotFolderTest, WhetherAJobIsWholeIsReadOnceItSettles) {
  const fs::path job = folders.input / "job.pdf";
  const std::string whole = pdf(job, 2);
  std::string marred = whole;
  marred.replace(marred.rfind("%%EOF"), 5, "%%EOX");
  writeFile(job.string(), marred);
  age(job, 100);
  const auto time = fs::last_write_time(job);
  const int before = hot_folder::kSettledLooks + 2;
  for (int look = 1; look <= before; ++look) ASSERT_FALSE(watch.look(folders)) << look;
  writeFile(job.string(), whole);
  fs::last_write_time(job, time);
  EXPECT_EQ(looks_until_ready(hot_folder::kUnfinishedLooks), hot_folder::kUnfinishedLooks + 1 - before);
}

TEST_F(HotFolderTest, MissingInputFolderFindsNothing) {
  fs::remove_all(folders.input);
  EXPECT_FALSE(watch.look(folders));
  EXPECT_FALSE(watch.look(folders));
}

TEST_F(HotFolderTest, TakeAndFinishLeaveOnlyTheCopyAndTheResult) {
  writeFile((folders.input / "job.pdf").string(), "job");
  std::string error;
  const auto job = take(watch, folders.input / "job.pdf", error);
  ASSERT_TRUE(job) << error;
  EXPECT_EQ(job->file, folders.temp / "job" / "job.pdf");
  EXPECT_EQ(job->copy, folders.ok / "job.pdf");
  EXPECT_FALSE(fileExists((folders.input / "job.pdf").string()));
  EXPECT_EQ(readFile((folders.ok / "job.pdf").string()), "job");
  // What the steps write beside the job.
  writeFile(beside(*job, "job_rotated.pdf"), "r");
  writeFile(beside(*job, "job_rotated_duplicated.pdf"), "result");
  ASSERT_EQ(finish(watch, *job, {beside(*job, "job_rotated_duplicated.pdf")}, error), Finished::out) << error;
  EXPECT_EQ(readFile((folders.output / "job_rotated_duplicated.pdf").string()), "result");
  EXPECT_EQ(namesIn(folders.temp), std::vector<std::string>{"keep.txt"});
}

// Each job keeps its copy, its place in "hot_temp" and its results: a later job of the same
// name takes the next free name wherever an earlier one's file is. It runs under the name it
// came with, so its results are named from that, numbered only where an earlier job's are.
TEST_F(HotFolderTest, JobsOfOneNameKeepTheirCopiesAndResults) {
  std::string error;
  auto send = [&](const std::string& content) {
    writeFile((folders.input / "job.pdf").string(), content);
    return take(watch, folders.input / "job.pdf", error);
  };
  // The first fails and stays in "hot_temp"; the second runs beside it.
  const auto first = send("first");
  ASSERT_TRUE(first) << error;
  watch.fail(folders, *first, "");
  const auto second = send("second");
  ASSERT_TRUE(second) << error;
  EXPECT_EQ(second->file, folders.temp / "job (2)" / "job.pdf");
  EXPECT_EQ(second->copy, folders.ok / "job (2).pdf");
  writeFile(beside(*second, "job_Black.pdf"), "second black");
  writeFile(beside(*second, "job_Color.pdf"), "second colour");
  ASSERT_EQ(finish(watch, *second, {beside(*second, "job_Black.pdf"), beside(*second, "job_Color.pdf")}, error),
            Finished::out)
      << error;
  // The third runs beside the first too; of its pair, both names are taken in "hot1_out" and
  // one of them numbered too, so both take the next number free for the two.
  const auto third = send("third");
  ASSERT_TRUE(third) << error;
  EXPECT_EQ(third->file, folders.temp / "job (2)" / "job.pdf");
  EXPECT_EQ(third->copy, folders.ok / "job (3).pdf");
  writeFile((folders.output / "job_Color (2).pdf").string(), "someone's");
  writeFile(beside(*third, "job_Black.pdf"), "third black");
  writeFile(beside(*third, "job_Color.pdf"), "third colour");
  ASSERT_EQ(finish(watch, *third, {beside(*third, "job_Black.pdf"), beside(*third, "job_Color.pdf")}, error),
            Finished::out)
      << error;

  EXPECT_EQ(namesIn(folders.temp), (std::vector<std::string>{"job", "keep.txt"}));
  EXPECT_EQ(readFile((folders.temp / "job" / "job.pdf").string()), "first");
  EXPECT_EQ(namesIn(folders.ok), (std::vector<std::string>{"job (2).pdf", "job (3).pdf", "job.pdf"}));
  EXPECT_EQ(readFile((folders.ok / "job.pdf").string()), "first");
  EXPECT_EQ(readFile((folders.ok / "job (2).pdf").string()), "second");
  EXPECT_EQ(readFile((folders.ok / "job (3).pdf").string()), "third");
  EXPECT_EQ(namesIn(folders.output),
            (std::vector<std::string>{"job_Black (3).pdf", "job_Black.pdf", "job_Color (2).pdf", "job_Color (3).pdf",
                                      "job_Color.pdf"}));
  EXPECT_EQ(readFile((folders.output / "job_Black.pdf").string()), "second black");
  EXPECT_EQ(readFile((folders.output / "job_Black (3).pdf").string()), "third black");
  EXPECT_EQ(readFile((folders.output / "job_Color (3).pdf").string()), "third colour");
  EXPECT_EQ(readFile((folders.output / "job_Color (2).pdf").string()), "someone's");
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
  const auto job = take(watch, folders.input / "job.pdf", error);
  ASSERT_TRUE(job) << error;
  fs::create_directory(beside(*job, "Pages from job"));
  writeFile(beside(*job, "Pages from job") + "/job_1.pdf", "part");
  ASSERT_EQ(finish(watch, *job, {beside(*job, "Pages from job")}, error), Finished::out) << error;
  EXPECT_EQ(namesIn(folders.ok), (std::vector<std::string>{".job.pdf.part", "job.pdf"}));
  EXPECT_EQ(readFile((folders.ok / ".job.pdf.part").string()), "mine");
  EXPECT_EQ(namesIn(folders.output),
            (std::vector<std::string>{".Pages from job.old", ".Pages from job.part", "Pages from job"}));
  EXPECT_EQ(readFile((folders.output / ".Pages from job.part" / "a.pdf").string()), "mine too");
}

// What is told names the job's own copy and where the job is, which need not bear its name.
TEST_F(HotFolderTest, AResultThatDoesNotGoOutLeavesTheJobAndSaysWhere) {
  writeFile((folders.ok / "job.pdf").string(), "an earlier job");
  writeFile((folders.input / "job.pdf").string(), "job");
  std::string error;
  const auto job = take(watch, folders.input / "job.pdf", error);
  ASSERT_TRUE(job) << error;
  const std::string where = "The job is left at " + (folders.temp / "job" / "job.pdf").string() + " and its copy is " +
                            (folders.ok / "job (2).pdf").string() + ".";
  // A run whose result cannot go out.
  fs::remove_all(folders.output);
  EXPECT_EQ(finish(watch, *job, {job->file}, error), Finished::stuck);
  EXPECT_EQ(error, "Unable to move the result of job.pdf into " + folders.output.string() +
                       ": the folder does not exist. " + where + " Every look tries again.");
  EXPECT_TRUE(fileExists(job->file.string()));
  EXPECT_EQ(readFile((folders.ok / "job.pdf").string()), "an earlier job");
}

TEST_F(HotFolderTest, AnAbandonedJobStaysAndWhatItsRunWroteGoes) {
  writeFile((folders.temp / "earlier.pdf").string(), "a job that failed before");
  writeFile((folders.input / "job.pdf").string(), "job");
  std::string error;
  const auto job = take(watch, folders.input / "job.pdf", error);
  ASSERT_TRUE(job) << error;
  writeFile(beside(*job, "job_rotated.pdf"), "half way");
  watch.fail(folders, *job, "");
  EXPECT_EQ(namesIn(folders.temp), (std::vector<std::string>{"earlier.pdf", "job", "keep.txt"}));
  EXPECT_EQ(namesIn(folders.temp / "job"), std::vector<std::string>{"job.pdf"});
  EXPECT_EQ(readFile((folders.ok / "job.pdf").string()), "job");
  EXPECT_TRUE(fs::is_empty(folders.output));
  // Left unchanged, it stays however long the watch looks.
  for (int look = 1; look <= hot_folder::kUnfinishedLooks + 5; ++look) EXPECT_FALSE(watch.look(folders));
  EXPECT_EQ(readFile(job->file.string()), "job");
}

// A sender that holds the file open goes on writing into it in "hot_temp" (a move keeps the
// file), after a run that finished as after one that failed, and a same-size rewrite counts
// as much as a file that grew. Nothing of the job is lost: it goes back to "hot1_in", nothing
// goes out, and its next take replaces the copy of the part that had come.
TEST_F(HotFolderTest, AJobThatChangesAfterItWasTakenGoesBackToBeTakenWhole) {
  const fs::path arriving = folders.input / "job.pdf";
  const std::string whole = pdf(tmp.file("whole.pdf"), 3);
  const std::string first_half = whole.substr(0, whole.size() / 2);
  struct Case {
    const char* name;
    bool run_finished;
    bool same_size;
  };
  for (const Case& c :
       {Case{"it grows after a run that finished", true, false}, Case{"it grows after a run that failed", false, false},
        Case{"rewritten at its size after a run that finished", true, true},
        Case{"rewritten at its size after a run that failed", false, true}}) {
    SCOPED_TRACE(c.name);
    for (const fs::path& f : {folders.ok, folders.output, folders.input, folders.temp}) {
      fs::remove_all(f);
      fs::create_directories(f);
    }
    writeFile((folders.temp / "keep.txt").string(), "keep");
    // An earlier job of that name, whose copy stays.
    writeFile((folders.ok / "job.pdf").string(), "an earlier job");
    const std::string sent = c.same_size ? std::string(whole.size(), ' ') : first_half;
    const std::string finally = whole;
    hot_folder::Watch fresh;
    std::string error;
    const int fd = ::open(arriving.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, sent.data(), sent.size()), static_cast<ssize_t>(sent.size()));
    age(arriving, 100);
    const auto job = take(fresh, arriving, error);
    ASSERT_TRUE(job) << error;
    EXPECT_EQ(job->copy, folders.ok / "job (2).pdf");
    writeFile(beside(*job, "job_rotated.pdf"), "what its run wrote");
    if (!c.run_finished) {
      fresh.fail(folders, *job, "");
      // Unchanged, it stays.
      for (int look = 1; look <= 5; ++look) EXPECT_FALSE(fresh.look(folders));
      EXPECT_TRUE(fileExists(job->file.string()));
    }
    // The rest arrives.
    ASSERT_EQ(::pwrite(fd, finally.data(), finally.size(), 0), static_cast<ssize_t>(finally.size()));
    ::close(fd);
    if (c.same_size) {
      ASSERT_EQ(fs::file_size(job->file), sent.size());
    }
    if (c.run_finished) {
      EXPECT_EQ(finish(fresh, *job, {beside(*job, "job_rotated.pdf")}, error), Finished::changed);
      EXPECT_EQ(error, "");
    }
    // Back at the look that finds it changed, taken again once it has settled there.
    EXPECT_EQ(looks_until_ready(fresh, hot_folder::kSettledLooks + 1), hot_folder::kSettledLooks + 1);
    EXPECT_TRUE(readFile(arriving.string()) == finally);
    EXPECT_EQ(namesIn(folders.temp), std::vector<std::string>{"keep.txt"});
    EXPECT_TRUE(fs::is_empty(folders.output));
    EXPECT_TRUE(readFile((folders.ok / "job (2).pdf").string()) == sent);
    const auto again = take(fresh, arriving, error);
    ASSERT_TRUE(again) << error;
    EXPECT_EQ(again->copy, folders.ok / "job (2).pdf");
    EXPECT_EQ(namesIn(folders.ok), (std::vector<std::string>{"job (2).pdf", "job.pdf"}));
    EXPECT_TRUE(readFile((folders.ok / "job (2).pdf").string()) == finally);
    EXPECT_EQ(readFile((folders.ok / "job.pdf").string()), "an earlier job");
    writeFile(beside(*again, "job_rotated.pdf"), "from the whole job");
    ASSERT_EQ(finish(fresh, *again, {beside(*again, "job_rotated.pdf")}, error), Finished::out) << error;
    EXPECT_EQ(namesIn(folders.output), std::vector<std::string>{"job_rotated.pdf"});
    EXPECT_EQ(readFile((folders.output / "job_rotated.pdf").string()), "from the whole job");

    // A different job of that name, later, is a job of its own: its copy replaces none.
    writeFile(arriving.string(), "a later job");
    const auto later = take(fresh, arriving, error);
    ASSERT_TRUE(later) << error;
    EXPECT_EQ(later->copy, folders.ok / "job (3).pdf");
    EXPECT_TRUE(readFile((folders.ok / "job (2).pdf").string()) == finally);
  }
}

// A job that changed goes back only under its own name, and never over a newer job of that
// name: it waits for the name to be free.
TEST_F(HotFolderTest, AChangedJobGoesBackOnlyOnceItsNameIsFree) {
  const fs::path arriving = folders.input / "job.pdf";
  writeFile(arriving.string(), "half");
  std::string error;
  const auto job = take(watch, arriving, error);
  ASSERT_TRUE(job) << error;
  watch.fail(folders, *job, "");
  const std::string newer_job = pdf(arriving);
  writeFile(job->file.string(), "half and the rest");
  // The look that finds it changed finds its name taken.
  EXPECT_FALSE(watch.look(folders));
  EXPECT_EQ(watch.to_tell(),
            std::vector<std::string>{
                "The hot-folder job job.pdf changed after it was taken, so it was not processed. It is left at " +
                job->file.string() + " and goes back into " + folders.input.string() +
                " once no file there is named job.pdf."});
  for (int look = 2; look <= 3; ++look) EXPECT_FALSE(watch.look(folders));
  EXPECT_TRUE(readFile(arriving.string()) == newer_job);
  EXPECT_EQ(readFile(job->file.string()), "half and the rest");
  // The newer job is taken and runs; the look after, the changed one goes back.
  EXPECT_EQ(watch.look(folders), arriving);
  const auto newer = take(watch, arriving, error);
  ASSERT_TRUE(newer) << error;
  EXPECT_EQ(newer->file, folders.temp / "job (2)" / "job.pdf");
  writeFile(beside(*newer, "job_rotated.pdf"), "newer");
  ASSERT_EQ(finish(watch, *newer, {beside(*newer, "job_rotated.pdf")}, error), Finished::out) << error;
  EXPECT_FALSE(watch.look(folders));
  EXPECT_EQ(readFile(arriving.string()), "half and the rest");
  EXPECT_EQ(namesIn(folders.temp), std::vector<std::string>{"keep.txt"});
}

TEST_F(HotFolderTest, FinishPutsOutEveryResultAFolderWholeBesideOneOfItsName) {
  writeFile((folders.input / "job.pdf").string(), "job");
  std::string error;
  const auto job = take(watch, folders.input / "job.pdf", error);
  ASSERT_TRUE(job) << error;
  writeFile(beside(*job, "job_Selected.pdf"), "on the way");
  const fs::path parts = beside(*job, "Pages from job");
  fs::create_directory(parts);
  writeFile((parts / "job_1-2.pdf").string(), "first");
  writeFile((parts / "job_3-4.pdf").string(), "second");
  fs::create_directory(folders.output / "Pages from job");
  writeFile((folders.output / "Pages from job" / "job_5-6.pdf").string(), "an older job's");
  ASSERT_EQ(finish(watch, *job, {parts}, error), Finished::out) << error;
  EXPECT_EQ(namesIn(folders.output), (std::vector<std::string>{"Pages from job", "Pages from job (2)"}));
  EXPECT_EQ(namesIn(folders.output / "Pages from job (2)"), (std::vector<std::string>{"job_1-2.pdf", "job_3-4.pdf"}));
  EXPECT_EQ(readFile((folders.output / "Pages from job (2)" / "job_3-4.pdf").string()), "second");
  EXPECT_EQ(readFile((folders.output / "Pages from job" / "job_5-6.pdf").string()), "an older job's");
  EXPECT_EQ(namesIn(folders.temp), std::vector<std::string>{"keep.txt"});
}

TEST_F(HotFolderTest, AResultThatCannotGoOutStaysWithTheJob) {
  writeFile((folders.input / "job.pdf").string(), "job");
  std::string error;
  const auto job = take(watch, folders.input / "job.pdf", error);
  ASSERT_TRUE(job) << error;
  // A colour file whose name, near the limit, an earlier job's result has: numbered, it would
  // pass 255 bytes.
  const std::string colour = std::string(252 - 10, 'j') + "_Color.pdf";
  writeFile(beside(*job, "job_Black.pdf"), "grey");
  writeFile(beside(*job, colour), "colour");
  writeFile((folders.output / colour).string(), "theirs");
  EXPECT_EQ(finish(watch, *job, {beside(*job, "job_Black.pdf"), beside(*job, colour)}, error), Finished::stuck);
  EXPECT_EQ(error, "Unable to move " + colour + ", of the results of job.pdf, into " + folders.output.string() +
                       " (the name is too long): it stays in " + (folders.temp / "job").string() +
                       ". The job is left at " + (folders.temp / "job" / "job.pdf").string() + " and its copy is " +
                       (folders.ok / "job.pdf").string() + ". Every look tries again.");
  EXPECT_EQ(namesIn(folders.temp), (std::vector<std::string>{"job", "keep.txt"}));
  EXPECT_EQ(namesIn(folders.temp / "job"), (std::vector<std::string>{colour, "job.pdf"}));
  EXPECT_EQ(namesIn(folders.output), (std::vector<std::string>{colour, "job_Black (2).pdf"}));
  EXPECT_EQ(readFile((folders.output / "job_Black (2).pdf").string()), "grey");
  EXPECT_EQ(readFile((folders.output / colour).string()), "theirs");
}

// A job that cannot be taken stays where it is and is tried again: a minute later, or as soon
// as it has settled after a change. The same fault found again is not told again.
TEST_F(HotFolderTest, AJobThatCannotBeTakenIsTriedAgain) {
  const fs::path job = folders.input / "job.pdf";
  pdf(job);
  fs::remove_all(folders.ok);
  const std::string refused = "Unable to copy job.pdf into " + folders.ok.string() +
                              ": the folder does not exist. It stays in " + folders.input.string() +
                              " and is tried again in a minute.";
  ASSERT_EQ(looks_until_ready(hot_folder::kSettledLooks + 1), hot_folder::kSettledLooks + 1);
  std::string error;
  EXPECT_FALSE(take(watch, job, error));
  EXPECT_EQ(error, refused);
  EXPECT_TRUE(fileExists(job.string()));  // not moved without its copy
  EXPECT_EQ(namesIn(folders.temp), std::vector<std::string>{"keep.txt"});
  // Tried again a minute later; still no copy folder: nothing new to tell.
  EXPECT_EQ(looks_until_ready(hot_folder::kRetryLooks + 5), hot_folder::kRetryLooks);
  error = "not cleared";
  EXPECT_FALSE(take(watch, job, error));
  EXPECT_EQ(error, "");
  // The folder is back: the next try takes it.
  fs::create_directories(folders.ok);
  EXPECT_EQ(looks_until_ready(hot_folder::kRetryLooks + 5), hot_folder::kRetryLooks);
  const auto taken = take(watch, job, error);
  ASSERT_TRUE(taken) << error;
  EXPECT_EQ(namesIn(folders.ok), std::vector<std::string>{"job.pdf"});

  // Refused, then changed: tried as soon as it has settled.
  pdf(job, 2);
  fs::remove_all(folders.ok);
  ASSERT_EQ(looks_until_ready(hot_folder::kSettledLooks + 1), hot_folder::kSettledLooks + 1);
  EXPECT_FALSE(take(watch, job, error));
  EXPECT_EQ(error, refused);
  fs::create_directories(folders.ok);
  pdf(job, 3);
  EXPECT_EQ(looks_until_ready(hot_folder::kSettledLooks + 1), hot_folder::kSettledLooks + 1);

  // A name that leaves the folder and comes back, the file unchanged, is a new job.
  fs::remove_all(folders.ok);
  EXPECT_FALSE(take(watch, job, error));
  fs::rename(job, tmp.file("away.pdf"));
  EXPECT_FALSE(watch.look(folders));
  fs::rename(tmp.file("away.pdf"), job);
  fs::create_directories(folders.ok);
  EXPECT_EQ(looks_until_ready(hot_folder::kSettledLooks + 1), hot_folder::kSettledLooks + 1);
}

// A job whose name is too long to be numbered beside an earlier one's copy cannot be taken
// until it changes (or is renamed); nothing of it stays in "hot1_ok".
TEST_F(HotFolderTest, AJobWhoseNameCannotBeNumberedWaitsUntilItChanges) {
  const std::string name = std::string(255 - 4, 'n') + ".pdf";
  const fs::path job = folders.input / name;
  pdf(job);
  writeFile((folders.ok / name).string(), "an earlier job");
  ASSERT_EQ(looks_until_ready(hot_folder::kSettledLooks + 1), hot_folder::kSettledLooks + 1);
  std::string error;
  EXPECT_FALSE(take(watch, job, error));
  EXPECT_EQ(error, "Unable to copy " + name + " into " + folders.ok.string() +
                       ": a file of its name is there, and its name is too long to be numbered. It stays in " +
                       folders.input.string() + " and is tried again once it has changed.");
  EXPECT_EQ(namesIn(folders.ok), std::vector<std::string>{name});
  EXPECT_EQ(namesIn(folders.temp), std::vector<std::string>{"keep.txt"});
  EXPECT_EQ(looks_until_ready(2 * hot_folder::kRetryLooks), 0);
  pdf(job, 2);
  EXPECT_EQ(looks_until_ready(hot_folder::kSettledLooks + 1), hot_folder::kSettledLooks + 1);
  EXPECT_FALSE(take(watch, job, error));
  EXPECT_EQ(error, "");  // told already
  EXPECT_EQ(namesIn(folders.ok), std::vector<std::string>{name});
}

// A Ghostscript file written by one process that stops half way for longer than a job waits
// to become whole, holding the file open, then writes the rest.
TEST_F(HotFolderTest, AJobThatPausesPastAMinuteGoesBackAndRunsOnceWhole) {
  const testsupport::OtherWriter* gs = nullptr;
  for (const testsupport::OtherWriter& w : testsupport::otherWriters())
    if (w.name == "Ghostscript") gs = &w;
  ASSERT_TRUE(gs);
  ASSERT_TRUE(testsupport::rewriteWith(*gs, writeStructuredPdf(tmp.file("table.pdf")), tmp.file("gs.pdf")))
      << "Ghostscript is needed";
  const std::string whole = readFile(tmp.file("gs.pdf"));
  const int pages = testsupport::pageCount(tmp.file("gs.pdf"));
  const fs::path arriving = folders.input / "job.pdf";
  const int fd = ::open(arriving.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, whole.data(), whole.size() / 2), static_cast<ssize_t>(whole.size() / 2));
  // A tick as the window runs one, with a script that copies the job's pages.
  std::vector<std::string> happened;
  auto tick = [&](int look) {
    const std::optional<fs::path> ready = watch.look(folders);
    if (!ready) return;
    std::string error;
    const auto job = take(watch, *ready, error);
    ASSERT_TRUE(job) << error;
    const std::string result = beside(*job, "job_copied.pdf");
    PdfEngine engine;
    const bool done = engine.CreateNewPDF(result) && engine.OpenImportFile(job->file.string()) >= 0 &&
                      engine.ImportPDFFile(1) > 0 && engine.CloseFile();
    engine.FreePDF();
    if (!done) {
      happened.push_back("failed at " + std::to_string(look) +
                         (watch.fail(folders, *job, "").how == Change::none ? "" : " and went back"));
    } else {
      const Finished f = finish(watch, *job, {result}, error);
      happened.push_back((f == Finished::out ? "done at " : "not done at ") + std::to_string(look));
    }
  };
  for (int look = 1; look <= 90; ++look) {
    if (look == 71) {
      const std::string rest = whole.substr(whole.size() / 2);
      ASSERT_EQ(::write(fd, rest.data(), rest.size()), static_cast<ssize_t>(rest.size()));
      ::close(fd);
    }
    // The look that finds it grown in "hot_temp" has put it back.
    if (look == 72) {
      EXPECT_TRUE(readFile(arriving.string()) == whole);
    }
    tick(look);
  }
  EXPECT_EQ(happened, (std::vector<std::string>{"failed at " + std::to_string(hot_folder::kUnfinishedLooks + 1),
                                                "done at " + std::to_string(71 + hot_folder::kSettledLooks)}));
  EXPECT_TRUE(fs::is_empty(folders.input));
  EXPECT_EQ(namesIn(folders.ok), std::vector<std::string>{"job.pdf"});
  EXPECT_TRUE(readFile((folders.ok / "job.pdf").string()) == whole);
  EXPECT_EQ(namesIn(folders.output), std::vector<std::string>{"job_copied.pdf"});
  EXPECT_EQ(testsupport::pageCount((folders.output / "job_copied.pdf").string()), pages);
  EXPECT_EQ(namesIn(folders.temp), std::vector<std::string>{"keep.txt"});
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

// A job that cannot be read is told as that, not as a folder it could not be written in:
// taken in, and moved in from another file system. Root reads whatever the permissions say, so
// these run with that power set aside.
TEST_F(HotFolderTest, AJobThatCannotBeReadIsToldSo) {
  struct Case {
    const char* name;
    fs::path from;
    std::function<std::string()> try_it;  // what is told
    std::string told;
  };
  const fs::path job = folders.input / "job.pdf";
  const fs::path elsewhere = fs::path("/dev/shm") / ("hot-folder-test-" + std::to_string(::getpid()) + ".pdf");
  struct stat here_st {
  }, there_st{};
  const bool other_file_system = ::stat(tmp.path().c_str(), &here_st) == 0 &&
                                 ::stat(elsewhere.parent_path().c_str(), &there_st) == 0 &&
                                 here_st.st_dev != there_st.st_dev;
  std::vector<Case> cases = {{"taken in", job,
                              [&] {
                                hot_folder::Watch fresh;
                                return fresh.take(folders, job).tell;
                              },
                              "Unable to copy job.pdf into " + folders.ok.string() +
                                  ": no permission to read it. It stays in " + folders.input.string() +
                                  " and is tried again in a minute."}};
  if (other_file_system)
    cases.push_back({"moved from another file system", elsewhere,
                     [&] {
                       std::string why;
                       return hot_folder::move_in(elsewhere, folders.output, "job.pdf", 1, true, &why).empty()
                                  ? why
                                  : "moved";
                     },
                     "no permission to read it"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string bytes = pdf(c.from);
    fs::permissions(c.from, fs::perms::owner_write, fs::perm_options::replace);
    std::string told;
    {
      testsupport::ObeyPermissions obey;
      ASSERT_TRUE(readFile(c.from.string()).empty()) << "the job cannot be made unreadable";
      told = c.try_it();
    }
    fs::permissions(c.from, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
    EXPECT_EQ(told, c.told);
    EXPECT_TRUE(readFile(c.from.string()) == bytes);
    EXPECT_TRUE(namesIn(folders.ok).empty());
    EXPECT_TRUE(namesIn(folders.output).empty());
    EXPECT_EQ(namesIn(folders.temp), std::vector<std::string>{"keep.txt"});
    fs::remove(c.from);
  }
}

// A job whose result cannot go out stays with it, however often it is finished; the sender was
// still writing, so it changes: the next look puts it back, and nothing made of its first part
// goes out. Taken again whole, it goes out, and the operator, told before where it was left,
// is told so.
TEST_F(HotFolderTest, AStuckJobThatChangesGoesBackAtTheNextLook) {
  const fs::path arriving = folders.input / "job.pdf";
  const std::string whole = pdf(tmp.file("whole.pdf"), 3);
  for (int finishes : {1, 2}) {
    SCOPED_TRACE(std::to_string(finishes) + " finish calls");
    for (const fs::path& f : {folders.ok, folders.output, folders.input, folders.temp}) {
      fs::remove_all(f);
      fs::create_directories(f);
    }
    hot_folder::Watch fresh;
    writeFile(arriving.string(), whole.substr(0, whole.size() / 2));
    std::string told;
    const auto job = take(fresh, arriving, told);
    ASSERT_TRUE(job) << told;
    writeFile(beside(*job, "job_rotated.pdf"), "from its first half");
    fs::remove_all(folders.output);
    for (int i = 0; i < finishes; ++i)
      EXPECT_EQ(finish(fresh, *job, {beside(*job, "job_rotated.pdf")}, told), Finished::stuck);
    EXPECT_FALSE(fresh.look(folders));
    EXPECT_TRUE(fresh.to_tell().empty());
    std::ofstream(job->file, std::ios::binary | std::ios::app) << whole.substr(whole.size() / 2);
    fs::create_directory(folders.output);
    EXPECT_FALSE(fresh.look(folders));
    EXPECT_EQ(fresh.to_tell(), std::vector<std::string>{"The hot-folder job job.pdf, left at " + job->file.string() +
                                                        ", changed since: it was still arriving. It is back in " +
                                                        folders.input.string() + " and is run again once whole."});
    EXPECT_TRUE(readFile(arriving.string()) == whole);
    EXPECT_TRUE(namesIn(folders.temp).empty());
    EXPECT_TRUE(namesIn(folders.output).empty());
    ASSERT_EQ(looks_until_ready(fresh, hot_folder::kSettledLooks), hot_folder::kSettledLooks);
    const auto again = take(fresh, arriving, told);
    ASSERT_TRUE(again) << told;
    writeFile(beside(*again, "job_rotated.pdf"), "from the whole job");
    EXPECT_EQ(finish(fresh, *again, {beside(*again, "job_rotated.pdf")}, told), Finished::out);
    EXPECT_EQ(told, "The hot-folder job job.pdf was processed once whole; its results are in " +
                        folders.output.string() + ": job_rotated.pdf.");
    EXPECT_FALSE(fresh.look(folders));
    EXPECT_TRUE(fresh.to_tell().empty());
    EXPECT_EQ(namesIn(folders.output), std::vector<std::string>{"job_rotated.pdf"});
    EXPECT_EQ(readFile((folders.output / "job_rotated.pdf").string()), "from the whole job");
    EXPECT_EQ(namesIn(folders.ok), std::vector<std::string>{"job.pdf"});
    EXPECT_TRUE(readFile((folders.ok / "job.pdf").string()) == whole);
    EXPECT_TRUE(namesIn(folders.temp).empty());
  }
}

// A "hot_temp" so deep that no folder for a job fits in it: the job is refused at once, with
// nothing of it copied, instead of the watch trying name after name for ever.
TEST_F(HotFolderTest, AJobFolderThatCannotBeMadeIsRefusedAtOnce) {
  hot_folder::Folders deep = folders;
  while (deep.temp.string().size() < PATH_MAX - 150) deep.temp /= std::string(100, 'd');
  fs::create_directories(deep.temp);
  const std::string name = std::string(200, 'n') + ".pdf";
  const fs::path job = folders.input / name;
  pdf(job);
  const testsupport::BoundedRun run = testsupport::runBounded(
      [&] {
        hot_folder::Watch fresh;
        const hot_folder::Taken taken = fresh.take(deep, job);
        return std::vector<std::string>{taken.job ? "taken" : taken.tell};
      },
      20);
  ASSERT_TRUE(run.finished) << run.why;
  EXPECT_EQ(run.lines, std::vector<std::string>{"Unable to move " + name + " into " + deep.temp.string() +
                                                ": the name is too long. It stays in " + folders.input.string() +
                                                " and is tried again in a minute."});
  EXPECT_TRUE(fileExists(job.string()));
  EXPECT_TRUE(namesIn(folders.ok).empty());
  EXPECT_TRUE(namesIn(deep.temp).empty());
}

// A watch stopped mid-job, and writes killed in its folders. The next watch's first look clears
// what those left in every folder of the watch ("hot_temp" and its job folders too), of any
// name and of both kinds, but nothing a write still going on holds and nothing only alike; and
// it knows the job's copy in "hot1_ok" by its bytes, not its name: the next take of the job
// replaces that copy and no other.
TEST_F(HotFolderTest, AWatchStartedAgainClearsWhatKilledWritesLeftAndKnowsTheJobsCopyByItsBytes) {
  const std::string job_bytes = pdf(folders.input / "job.pdf", 2);
  pdf(folders.input / "waits.pdf", 1);
  std::string error;
  fs::path job_folder, waiting_folder;
  {
    hot_folder::Watch stopped;
    const auto job = take(stopped, folders.input / "job.pdf", error);
    ASSERT_TRUE(job) << error;
    job_folder = job->file.parent_path();
    const auto waits = take(stopped, folders.input / "waits.pdf", error);
    ASSERT_TRUE(waits) << error;
    waiting_folder = waits->file.parent_path();
  }
  // A later copy of that name in "hot1_ok", of another job; a newer job of the other name,
  // which keeps that one in its folder.
  writeFile((folders.ok / "job (2).pdf").string(), "another job of that name");
  pdf(folders.input / "waits.pdf", 3);
  const std::vector<fs::path> places = {folders.ok,   folders.output, folders.input,
                                        folders.temp, job_folder,     waiting_folder};
  const std::vector<std::string> alike = {".job_rotated.pdf.backup", ".job_rotated.pdf.plivane-K1l2D",
                                          ".job_rotated.pdf.K1l2D3"};
  for (const fs::path& f : places) {
    writeFile((f / ".job_rotated.pdf.plivane-K1l2D3").string(), "half written");
    fs::create_directory(f / ".job_Black.pdf.plivane-F0l2D3");
    writeFile((f / ".job_Black.pdf.plivane-F0l2D3" / "job_Color.pdf").string(), "half written");
    for (const std::string& n : alike) writeFile((f / n).string(), "mine");
  }
  const fs::path held = folders.output / ".held.pdf.plivane-H0l2D3";
  writeFile(held.string(), "being written");
  const int lock = ::open(held.c_str(), O_RDONLY);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(::flock(lock, LOCK_EX), 0);
  hot_folder::Watch fresh;
  EXPECT_FALSE(fresh.look(folders));
  ::close(lock);
  for (const fs::path& f : places) {
    SCOPED_TRACE(f.string());
    std::error_code ec;
    EXPECT_FALSE(fs::exists(f / ".job_rotated.pdf.plivane-K1l2D3", ec));
    EXPECT_FALSE(fs::exists(f / ".job_Black.pdf.plivane-F0l2D3", ec));
    for (const std::string& n : alike) EXPECT_EQ(readFile((f / n).string()), "mine") << n;
  }
  EXPECT_EQ(readFile(held.string()), "being written");

  ASSERT_GT(looks_until_ready(fresh, hot_folder::kSettledLooks + 1), 0);
  const auto again = take(fresh, folders.input / "job.pdf", error);
  ASSERT_TRUE(again) << error;
  EXPECT_EQ(again->copy, folders.ok / "job.pdf");
  EXPECT_EQ(namesIn(folders.ok),
            (std::vector<std::string>{".job_rotated.pdf.K1l2D3", ".job_rotated.pdf.backup",
                                      ".job_rotated.pdf.plivane-K1l2D", "job (2).pdf", "job.pdf", "waits.pdf"}));
  EXPECT_TRUE(readFile((folders.ok / "job.pdf").string()) == job_bytes);
  EXPECT_EQ(readFile((folders.ok / "job (2).pdf").string()), "another job of that name");
}

// Job folders are numbered before the stem's last dot ("a.b" then "a (2).b"), and a watch
// started again knows its jobs in either and puts them back, with their copies.
TEST_F(HotFolderTest, AWatchStartedAgainKnowsJobsWhoseNamesHaveDots) {
  const std::string bytes = pdf(folders.input / "plan.v2.pdf", 2);
  std::string error;
  fs::path folder;
  {
    hot_folder::Watch stopped;
    fs::create_directory(folders.temp / "plan.v2");  // an earlier job's folder
    const auto job = take(stopped, folders.input / "plan.v2.pdf", error);
    ASSERT_TRUE(job) << error;
    folder = job->file.parent_path();
  }
  ASSERT_EQ(folder.filename(), "plan (2).v2");
  hot_folder::Watch fresh;
  EXPECT_FALSE(fresh.look(folders));
  const std::vector<std::string> told = fresh.to_tell();
  ASSERT_EQ(told.size(), 1u);
  EXPECT_NE(told[0].find("put them back into " + folders.input.string() + " to be run again: plan.v2.pdf."),
            std::string::npos)
      << told[0];
  EXPECT_EQ(readFile((folders.input / "plan.v2.pdf").string()), bytes);
  EXPECT_FALSE(fs::exists(folder));
}
