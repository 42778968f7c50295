/*
 * Tests the file helpers of common on real files: output names, whole-file replacement, script
 * line streams and the data and desktop folders. Tests that touch the disk work in a temporary
 * folder, and two of the replacement tests list it afterwards to see what stayed. The folder
 * lookups depend on the environment and common::app_name, both shared by the whole process, so the
 * last test restores them.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/common.h"
#include "pdf/pdf_engine.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using testsupport::TempDir;

namespace {

TEST(OutputNames, FinalPdfOnlyInAnyCase) {
  // One .pdf at the end is cut, in any case: a.pdf.final.pdf gives a.pdf.final, while notes.txt,
  // x.pdfx and the dotless name pdf stay whole.
  const std::pair<const char*, const char*> names[] = {
      {"/in/job.pdf", "job"},
      {"/in/JOB.PDF", "JOB"},
      {"/in/a.pdf.final.pdf", "a.pdf.final"},
      {"/in/a.pdf_v2.Pdf", "a.pdf_v2"},
      {"/in/notes.txt", "notes.txt"},
      {"/in/pdf", "pdf"},
      {"/in/x.pdfx", "x.pdfx"},
      {"rel.pdf", "rel"},
  };
  for (const auto& [path, name] : names) EXPECT_EQ(common::name_without_extension(path), name) << path;
  EXPECT_EQ(common::output_path("/in/a.pdf.final.pdf", "_imposed.pdf"), fs::path("/in/a.pdf.final_imposed.pdf"));
  EXPECT_EQ(common::output_path("job.PDF", "_2up.pdf"), fs::path("job_2up.pdf"));
}

TEST(AtomicWrite, ReplacesWholeFileAndLeavesNoTemporary) {
  TempDir dir;
  const std::string path = dir.file("pref.txt");
  ASSERT_TRUE(common::write_file_atomic(path, "first\n"));
  ::chmod(path.c_str(), 0600);
  // The file's mode was narrowed after the first write; the new content has to come under that
  // same mode, 0600.
  ASSERT_TRUE(common::write_file_atomic(path, "second\n"));
  EXPECT_EQ(testsupport::readFile(path), "second\n");
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  std::string content;
  EXPECT_TRUE(common::read_file(path, content));
  EXPECT_EQ(content, "second\n");
  EXPECT_EQ(testsupport::namesIn(dir.path()).size(), 1u);
}

TEST(AtomicWrite, FailureLeavesOldFileAlone) {
  TempDir dir;
  EXPECT_FALSE(common::write_file_atomic(dir.file("missing/pref.txt"), "x"));
  EXPECT_FALSE(common::write_file_atomic("", "x"));
  std::string content = "kept";
  EXPECT_FALSE(common::read_file(dir.file("none.txt"), content));
  // Linux lets a folder be opened for reading and fails only at the read itself, so a successful
  // open is no proof of a readable file.
  EXPECT_FALSE(common::read_file(dir.path(), content));
  EXPECT_EQ(content, "kept");
}

// A write killed half-way leaves ".<name>.plivane-XXXXXX" beside its target; the next write in
// that folder clears exactly such files and folders, of any target, and only those no write
// still holds.
TEST(AtomicWrite, LeftoversInTheFolderAreClearedByItsNextWrite) {
  TempDir dir;
  const std::string target = dir.file("pref.txt");
  const std::vector<std::string> leftovers = {".pref.txt.plivane-AbC123",  ".pref.txt.plivane-000000",
                                              ".pref.txt.plivane-zzzzzz",  ".other.txt.plivane-AbC123",
                                              "..pref.txt.plivane-AbC123", ".pref.tx.plivane-AbC123"};
  // Most miss the shape by one thing: five letters, seven, a hyphen among the six, something after
  // them, no leading dot, or no mark. The held12 entry has the full shape and stays only through
  // its lock.
  const std::vector<std::string> others = {
      ".pref.txt.plivane-AbC12",
      ".pref.txt.plivane-AbC1234",
      ".pref.txt.plivane-AbC-12",
      ".pref.txt.plivane-AbC123.bak",
      "pref.txt.plivane-AbC123",
      ".pref.txt.plivane-held12",  // a write of the same file still going on elsewhere
      // An operator's hidden files, of the shape without the mark.
      ".pref.txt.AbC123",
      ".pref.txt.backup",
  };
  for (const auto& n : leftovers) testsupport::writeFile(dir.file(n), "half");
  for (const auto& n : others) testsupport::writeFile(dir.file(n), "keep");
  fs::create_directory(dir.file(".pref.txt.plivane-Dir123"));
  testsupport::writeFile(dir.file("outside.txt"), "keep");
  fs::create_symlink(dir.file("outside.txt"), dir.file(".pref.txt.plivane-Lnk123"));
  // flock belongs to the open file description, so this lock also stands against an open made by
  // the write below in the same process. It has to last until that write returns.
  const int held = ::open(dir.file(".pref.txt.plivane-held12").c_str(), O_RDONLY);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);

  ASSERT_TRUE(common::write_file_atomic(target, "new\n"));
  ::close(held);
  const std::vector<std::string> names = testsupport::namesIn(dir.path());
  std::set<std::string> want(others.begin(), others.end());
  // The link has a leftover's exact shape but stays; the marked folder Dir123 is absent here
  // because it must go.
  want.insert({"pref.txt", "outside.txt", ".pref.txt.plivane-Lnk123"});
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), want);
  EXPECT_EQ(testsupport::readFile(target), "new\n");
  EXPECT_EQ(testsupport::readFile(dir.file("outside.txt")), "keep");

  // The engine's outputs go the same way.
  testsupport::writeFile(dir.file(".job.pdf.plivane-Q1w2E3"), "%PDF-1.4 half");
  testsupport::writeFile(dir.file(".job.pdf.Q1w2E3"), "an operator's");
  PdfEngine engine;
  ASSERT_TRUE(engine.CreateNewPDF(dir.file("job.pdf")));
  ASSERT_TRUE(engine.Append());
  ASSERT_TRUE(engine.CloseFile());
  EXPECT_FALSE(fs::exists(dir.file(".job.pdf.plivane-Q1w2E3")));
  EXPECT_EQ(testsupport::readFile(dir.file(".job.pdf.Q1w2E3")), "an operator's");
  EXPECT_TRUE(fs::exists(dir.file("job.pdf")));
}

TEST(ScriptStreams, WriteAppendAndReadAnyLineEnd) {
  TempDir dir;
  const std::string path = dir.file("job.sts");
  common::ScriptWriter out;
  ASSERT_TRUE(out.open(path, false));
  EXPECT_TRUE(fs::exists(path));  // created at once, empty
  EXPECT_TRUE(out.write_line("Description~two steps"));
  EXPECT_TRUE(out.write_line("rotate"));
  out.close();
  EXPECT_FALSE(out.write_line("late"));
  EXPECT_EQ(testsupport::readFile(path), "Description~two steps\nrotate\n");

  ASSERT_TRUE(out.open(path, true));
  out.write_line("90|1");
  out.close();
  EXPECT_EQ(testsupport::readFile(path), "Description~two steps\nrotate\n90|1\n");

  // A new recording starts the file afresh.
  ASSERT_TRUE(out.open(path, false));
  out.close();
  EXPECT_EQ(testsupport::readFile(path), "");

  // Appending to a file whose last line has no line end starts a new line.
  testsupport::writeFile(path, "a\r\nb\rc\n\nd");
  // The file ends in d without a line end, so a bare append would give one line, de, instead of d
  // and e.
  ASSERT_TRUE(out.open(path, true));
  out.write_line("e");
  out.close();

  common::ScriptReader in;
  EXPECT_TRUE(in.eof());
  ASSERT_TRUE(in.open(path));
  common::StringList lines;
  while (!in.eof()) lines.push_back(in.read_line());
  EXPECT_EQ(lines, (common::StringList{"a", "b", "c", "", "d", "e"}));
  // Past the end the result is an empty string, just as for a blank line, so callers need eof() to
  // tell them apart.
  EXPECT_EQ(in.read_line(), "");
  in.close();
  EXPECT_FALSE(in.is_open());
  EXPECT_FALSE(in.open(dir.file("none.sts")));
}

// Sets a variable for the life of the object, or unsets it when value is null, then restores what
// was there. Scopes on one variable nest: the inner one ends first and brings back the outer one's
// value.
struct EnvScope {
  EnvScope(const char* variable, const char* value) : name(variable) {
    // Copied at once, because setenv may invalidate what getenv returned; had keeps a variable set
    // to nothing apart from one not set.
    if (const char* v = std::getenv(variable)) old = v, had = true;
    if (value) ::setenv(variable, value, 1);
    else ::unsetenv(variable);
  }
  ~EnvScope() {
    if (had) ::setenv(name, old.c_str(), 1);
    else ::unsetenv(name);
  }
  const char* name;
  std::string old;
  bool had = false;
};

TEST(XdgFolders, DataAndDesktop) {
  TempDir dir;
  EnvScope home("HOME", dir.path().c_str());
  EnvScope data("XDG_DATA_HOME", nullptr);
  EnvScope desk("XDG_DESKTOP_DIR", nullptr);
  EnvScope config("XDG_CONFIG_HOME", nullptr);
  const std::string old_name = common::app_name;
  common::app_name = "Plivane";

  EXPECT_EQ(common::data_folder(), fs::path(dir.path()) / ".local/share/Plivane");
  {
    // XDG paths must be absolute; a relative one is ignored in favour of the default under HOME.
    EnvScope relative("XDG_DATA_HOME", "relative/path");
    EXPECT_EQ(common::data_folder(), fs::path(dir.path()) / ".local/share/Plivane");
  }
  {
    EnvScope set("XDG_DATA_HOME", "/srv/data");
    EXPECT_EQ(common::data_folder(), fs::path("/srv/data/Plivane"));
  }

  EXPECT_EQ(common::desktop_folder(), fs::path(dir.path()) / "Desktop");
  // Without this file the answer was Desktop. Now the lookup has to pass over the comment and the
  // download entry and expand $HOME, which gives Bureau; the earlier answer must not be kept.
  testsupport::writeFile(dir.subdir(".config") + "/user-dirs.dirs",
                         "# comment\nXDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\nXDG_DESKTOP_DIR=\"$HOME/Bureau\"\n");
  EXPECT_EQ(common::desktop_folder(), fs::path(dir.path()) / "Bureau");
  {
    EnvScope set("XDG_DESKTOP_DIR", "/srv/desk");
    EXPECT_EQ(common::desktop_folder(), fs::path("/srv/desk"));
  }
  // The checks above are EXPECTs, which carry on after a failure, so the name is put back even
  // then.
  common::app_name = old_name;
}

}  // namespace
