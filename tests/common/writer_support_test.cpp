/*
 * Checks the helpers around a writer's run: the output name, the cap on pages, the limits on page
 * size, and the messages for files that fail. The failure cases go through the whole path of
 * opening the input, importing its pages and closing the output. That path runs in a forked child,
 * which sends its error code and last message back through a pipe. The parent compares both and
 * then looks at what the run left in the folder.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <optional>

#include "common/writer_support.h"
#include "support/fixtures.h"
#include "support/obey_permissions.h"
#include "support/scripted_prompter.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// One final ".pdf" in any case is taken off, so "x.pdf.pdf" keeps its first one; another extension
// stays in the name.
TEST(WriterSupport, OutputBesideTheInputWithoutItsFinalPdf) {
  const std::pair<const char*, const char*> cases[] = {
      {"/jobs/a4x3.pdf", "/jobs/a4x3_rotated.pdf"},
      {"/jobs/A4X3.PDF", "/jobs/A4X3_rotated.pdf"},
      {"/jobs/x.pdf.pdf", "/jobs/x.pdf_rotated.pdf"},
      {"/jobs/report.pdf.v2.Pdf", "/jobs/report.pdf.v2_rotated.pdf"},
      {"/jobs/notes.txt", "/jobs/notes.txt_rotated.pdf"},
  };
  for (const auto& [input, output] : cases) EXPECT_EQ(writer::output_path(input, "_rotated.pdf"), fs::path(output));
}

TEST(WriterSupport, PageCapRefusesOnlyAboveTheLimitWithOneMessage) {
  testsupport::ScriptedPrompter ui;
  // The limit itself still passes, without a message.
  EXPECT_TRUE(writer::within_page_cap(ui, writer::kMaxOutputPages));
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_FALSE(writer::within_page_cap(ui, 10000000));
  EXPECT_EQ(ui.messages, std::vector<std::string>{
                             "Too many pages: this run would create 10000000 pages; a run may create at most 100000."});
}

TEST(WriterSupport, PageSizesFromThreeTo14400PointsOnEachSide) {
  common::unit = "pt";
  const std::pair<double, double> fit[] = {{3, 3}, {14400, 14400}, {3, 14400}, {595.28, 841.89}};
  for (const auto& [w, h] : fit) EXPECT_EQ(writer::page_size_refusal("The sheet", w, h), "") << w << " x " << h;
  // Every comparison with NaN is false, so a test for too small or too large would let it through;
  // the size must be refused unless it is shown to fit.
  const std::pair<double, double> beyond[] = {{2.99, 800}, {800, 14400.01}, {0, 0}, {-10, 800}, {std::nan(""), 800}};
  for (const auto& [w, h] : beyond) EXPECT_NE(writer::page_size_refusal("The sheet", w, h), "") << w << " x " << h;
  EXPECT_EQ(writer::page_size_refusal("The sheet", 500000, 707.09),
            "The sheet would be 500000.00 by 707.09 pt: a PDF page can be from 3.00 to 14400.00 pt on each side.");
  common::unit = "in";
  // Sizes come in as points and are told in the current unit: 14472 / 72 is 201.00 in, and the
  // lower limit of 3 pt shows as 0.04 in.
  EXPECT_EQ(writer::page_size_refusal("Page 2 of job.pdf", 14472, 720),
            "Page 2 of job.pdf would be 201.00 by 10.00 in: a PDF page can be from 0.04 to 200.00 in on each side.");
  common::unit = "";
}

}  // namespace

namespace {

// What a writer's run on `in` into `out` told the operator, and the engine's code, run in a
// child process: as a user held to the file permissions when `obey`, with writes past 4 KiB
// failing as on a full disk when `full`. `during` runs once the input is open.
std::pair<PdfError, std::string> runWriter(const std::string& in, const std::string& out,
                                           const std::function<void()>& during, bool obey, bool full) {
  // The limits, the signal setting and the change of user end with the child, so they do not touch
  // the tests that follow. Its result comes back as the code, a line feed and the message.
  int report[2];
  if (::pipe(report) != 0) return {PdfError::Other, "no pipe"};
  const pid_t child = ::fork();
  if (child == 0) {
    // Declared outside the condition so that the restriction lasts for the whole run, not just for
    // the if.
    std::optional<testsupport::ObeyPermissions> held;
    if (obey) held.emplace();
    if (full) {
      ::signal(SIGXFSZ, SIG_IGN);
      // With SIGXFSZ ignored, a write past the limit fails with an error instead of killing the
      // child. The limit applies to files, not to the pipe, so the report still gets through.
      const rlimit limit{4096, 4096};
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    PdfEngine pdf;
    testsupport::ScriptedPrompter ui;
    // A failed open has already given its message, so nothing more is called. After a good open,
    // either fail_output or close_output ends the run, depending on whether the import worked.
    if (writer::open_input(pdf, ui, in, out) > 0) {
      if (during) during();
      if (pdf.ImportPDFFile(1) < 1) writer::fail_output(pdf, ui, out);
      else writer::close_output(pdf, ui, out);
    }
    const std::string said = std::to_string(static_cast<int>(pdf.LastErrorCode())) + "\n" +
                             (ui.messages.empty() ? "written" : ui.messages.back());
    (void)!::write(report[1], said.data(), said.size());
    ::_exit(0);
  }
  ::close(report[1]);
  std::string said;
  char buf[512];
  // The loop ends once no write end is open, which is why the parent closed its own first. Reading
  // before waitpid also keeps the child from blocking on a full pipe.
  for (ssize_t n; (n = ::read(report[0], buf, sizeof buf)) > 0;) said.append(buf, static_cast<std::size_t>(n));
  ::close(report[0]);
  ::waitpid(child, nullptr, 0);
  const std::size_t line = said.find('\n');
  // No line feed means that the child ended before it could report.
  if (line == std::string::npos) return {PdfError::Other, said};
  return {static_cast<PdfError>(std::stoi(said.substr(0, line))), said.substr(line + 1)};
}

// Every failure a run meets on its files, in the words the operator reads: the step (opening
// the input, reading it, writing the output) and what the system or the file said. Nothing is
// left of a failed run.
TEST(WriterSupport, EachFailureOfARunSaysItsStepAndItsCause) {
  // The make step builds the input before the run and during changes it while it is open; either
  // may be null.
  struct Case {
    const char* what;
    std::function<void(const std::string&in)> make, during;
    bool obey, full;
    PdfError code;
    std::string said;
  };
  // The count is captured by value because the returned function outlives the call that made it.
  auto pages = [](int n) { return [n](const std::string& in) { testsupport::writeNumberedPdf(in, n); }; };
  const std::vector<Case> cases = {
      {"missing", nullptr, nullptr, false, false, PdfError::FileNotFound,
       "Unable to open job.pdf : the file cannot be found or read."},
      {"no permission",
       [&](const std::string& in) {
         // Mode 0 does not stop root from reading, so this row also sets obey.
         pages(2)(in);
         ::chmod(in.c_str(), 0);
       },
       nullptr, true, false, PdfError::ReadFailed,
       "Unable to open job.pdf : the file could not be read (no permission to read it)."},
      {"a folder", [](const std::string& in) { fs::create_directory(in); }, nullptr, false, false, PdfError::ReadFailed,
       "Unable to open job.pdf : the file could not be read (it is a folder)."},
      {"damaged",
       [](const std::string& in) {
         // The catalog points to object 2, which is not there, and the file ends without a
         // cross-reference table or trailer.
         testsupport::writeFile(in, "%PDF-1.4\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n");
       },
       nullptr, false, false, PdfError::NotPdf, "Unable to open job.pdf : the file is not a PDF or is damaged."},
      {"cut short under the reader",
       [](const std::string& in) {
         // Pages that draw much, so that most of the file is read only when they are copied.
         std::vector<testsupport::FixturePage> drawn = testsupport::numberedPages(200);
         // A fixed seed gives the same file on each run, and unsigned arithmetic wraps without
         // undefined behaviour.
         unsigned seed = 1;
         for (auto& p : drawn)
           for (int i = 0; i < 300; ++i) {
             seed = seed * 1103515245u + 12345u;
             p.rawContent += std::to_string(seed % 595) + " " + std::to_string((seed >> 10) % 842) + " m " +
                             std::to_string((seed >> 4) % 595) + " " + std::to_string((seed >> 14) % 842) + " l S\n";
           }
         testsupport::writePdf(in, drawn);
       },
       [](const std::string& in) { (void)!::truncate(in.c_str(), static_cast<off_t>(fs::file_size(in) / 2)); }, false,
       false, PdfError::ReadFailed,
       "Unable to write out.pdf : job.pdf could not be read (the file became shorter while it was read)."},
      {"a full disk", pages(40), nullptr, false, true, PdfError::WriteFailed,
       "Unable to write out.pdf : the disk is full."},
      {"password", [](const std::string& in) { testsupport::makeEncrypted(in); }, nullptr, false, false,
       PdfError::Encrypted, "Unable to open job.pdf : the PDF is password protected."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::TempDir dir;
    const std::string in = dir.file("job.pdf"), out = dir.file("out.pdf");
    if (c.make) c.make(in);
    // Taken after the input is made, so that an equal list later means no output or temporary file
    // was left behind.
    const std::vector<std::string> before = testsupport::namesIn(dir.path());
    // A missing step is passed on as null. Wrapped in the lambda it would look set, and calling it
    // would throw.
    const auto [code, said] =
        runWriter(in, out, c.during ? std::function<void()>([&] { c.during(in); }) : nullptr, c.obey, c.full);
    EXPECT_EQ(said, c.said);
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(testsupport::namesIn(dir.path()), before);
  }
}

}  // namespace
