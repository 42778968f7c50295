// A write killed half-way leaves its hidden temporary file beside the input; the next write in
// that folder, of any output, clears it, unless a write still going on holds it, and never
// touches what only looks like one.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "pdf/io/atomic_file.h"
#include "pdf/pdf_engine.h"
#include "support/fixtures.h"
#include "support/pdf_inspector.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using namespace testsupport;

namespace {

// Waits up to a minute for one byte on `fd`; whether it came.
bool signalled(int fd) {
  pollfd p{fd, POLLIN, 0};
  char c = 0;
  return ::poll(&p, 1, 60000) == 1 && ::read(fd, &c, 1) == 1;
}

// The temporary files of writes of `target` in `dir`.
std::vector<std::string> temporaries(const std::string& dir, const std::string& target) {
  std::vector<std::string> found;
  for (const std::string& n : namesIn(dir))
    if (atomic_file::is_temporary(n, target)) found.push_back(n);
  return found;
}

// Copies every page of `in` into `out` through the engine, as the writers do.
bool copyPages(PdfEngine& engine, const std::string& in, const std::string& out) {
  if (!engine.CreateNewPDF(out) || engine.OpenImportFile(in) < 0) return false;
  if (engine.ImportPDFFile(1) < 1) return false;
  const bool written = engine.CloseFile();
  engine.FreePDF();
  return written;
}

// A child process writing `out` from `in` that tells `ready` once it is part-way through
// writing, and then stops there until killed.
pid_t writeUntilKilled(const std::string& in, const std::string& out, int ready) {
  const pid_t child = ::fork();
  if (child != 0) return child;
  PdfEngine engine;
  bool told = false;
  engine.SetWriteProgress([&](int percent) {
    if (told || percent < 30) return;
    told = true;
    (void)!::write(ready, "w", 1);
    for (;;) ::pause();
  });
  copyPages(engine, in, out);
  ::_exit(1);
}

TEST(KilledWrites, TheNextWriteInTheFolderOfAnyOutputClearsWhatTheyLeft) {
  TempDir dir;
  const std::string in = writeNumberedPdf(dir.file("job.pdf"), 400);
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = writeUntilKilled(in, dir.file("big_ups.pdf"), ready[1]);
  ASSERT_GT(child, 0);
  const bool midway = signalled(ready[0]);
  ::kill(child, SIGKILL);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ::close(ready[0]);
  ::close(ready[1]);
  ASSERT_TRUE(midway) << "the child never got part-way through its write";
  ASSERT_TRUE(WIFSIGNALED(status));
  const std::vector<std::string> left = temporaries(dir.path(), "big_ups.pdf");
  ASSERT_EQ(left.size(), 1u);
  EXPECT_FALSE(fileExists(dir.file("big_ups.pdf")));

  // A set of outputs killed while staged, and what only looks like a leftover: an operator's
  // hidden files, names a letter short or long of the mark, and a link of the leftover's shape.
  fs::create_directory(dir.file(".job_Black.pdf.plivane-a1B2c3"));
  writeFile(dir.file(".job_Black.pdf.plivane-a1B2c3/job_Color.pdf"), "half written");
  const std::vector<std::string> operators = {".big_ups.pdf.backup",          ".big_ups.pdf.plivane-abc12",
                                              ".big_ups.pdf.plivane-abc1234", ".big_ups.pdf.plivane-abc123.bak",
                                              "big_ups.pdf.plivane-abc123",   ".x.pdf.AbC123"};
  for (const std::string& n : operators) writeFile(dir.file(n), "mine");
  const std::string outside = dir.subdir("outside");
  writeFile(outside + "/kept.pdf", "not ours");
  fs::create_symlink(outside + "/kept.pdf", dir.file(".linked.pdf.plivane-L1n2k3"));
  fs::create_directory_symlink(outside, dir.file(".folder.pdf.plivane-D1r2k3"));

  // Another output written in that folder, after a restart (another process than the one killed).
  PdfEngine engine;
  ASSERT_TRUE(copyPages(engine, in, dir.file("job_rotated.pdf"))) << engine.LastError();
  std::set<std::string> want(operators.begin(), operators.end());
  want.insert({"job.pdf", "job_rotated.pdf", "outside", ".linked.pdf.plivane-L1n2k3", ".folder.pdf.plivane-D1r2k3"});
  const std::vector<std::string> names = namesIn(dir.path());
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), want);
  for (const std::string& n : operators) EXPECT_EQ(readFile(dir.file(n)), "mine") << n;
  EXPECT_EQ(readFile(outside + "/kept.pdf"), "not ours");
  EXPECT_EQ(inspectPdf(dir.file("job_rotated.pdf")).pageCount(), 400);
}

// A write going on in another process holds its temporary file: a write of another output in
// the folder leaves it, and the held write ends as it would have.
TEST(KilledWrites, WhatAWriteGoingOnHoldsStays) {
  TempDir dir;
  const std::string in = writeNumberedPdf(dir.file("job.pdf"), 3);
  int ready[2], go[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(go), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::string why;
    const bool ok = atomic_file::replace(
        dir.file("held.pdf"),
        [&](int fd, std::string&) {
          const bool half = ::write(fd, "first half, ", 12) == 12;
          (void)!::write(ready[1], "w", 1);
          char c = 0;
          return half && ::read(go[0], &c, 1) == 1 && ::write(fd, "second half", 11) == 11;
        },
        why);
    ::_exit(ok ? 0 : 1);
  }
  ASSERT_TRUE(signalled(ready[0]));
  ASSERT_EQ(temporaries(dir.path(), "held.pdf").size(), 1u);
  PdfEngine engine;
  const bool written = copyPages(engine, in, dir.file("other.pdf"));
  const std::size_t still = temporaries(dir.path(), "held.pdf").size();
  (void)!::write(go[1], "g", 1);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  for (int fd : {ready[0], ready[1], go[0], go[1]}) ::close(fd);
  EXPECT_TRUE(written) << engine.LastError();
  EXPECT_EQ(still, 1u);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(readFile(dir.file("held.pdf")), "first half, second half");
  EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"held.pdf", "job.pdf", "other.pdf"}));
}

}  // namespace
