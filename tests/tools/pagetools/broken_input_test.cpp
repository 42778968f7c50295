// Every page-tool writer meets a broken input the same way: one message naming the file, no
// output, and an engine that serves the next file.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "common/progress.h"
#include "support/fixtures.h"
#include "pdf/pdf_engine.h"
#include "support/scripted_prompter.h"
#include "support/temp_dir.h"
#include "tools/pagetools/blank_page_writer.h"
#include "tools/pagetools/duplicate_writer.h"
#include "tools/pagetools/rotate_writer.h"

using namespace testsupport;

namespace {

using Writer = std::function<bool(const common::Path& input, PdfEngine&, Prompter&, common::Path& out)>;

// Puts the four writers behind one signature, paired with the suffix of the output name, so
// job.pdf gives job_rotated.pdf and so on. The tests loop over this list, and a writer added here
// goes through all of them. The list is static, so the returned reference stays valid.
const std::vector<std::pair<std::string, Writer>>& writers() {
  static const std::vector<std::pair<std::string, Writer>> all = {
      {"_rotated.pdf",
       [](const common::Path& in, PdfEngine& pdf, Prompter& ui, common::Path& out) {
         pagetools::RotateSettings s;
         s.input = in;
         return pagetools::write_rotated(s, pdf, ui, Progress::none(), out);
       }},
      {"_flipped.pdf",
       [](const common::Path& in, PdfEngine& pdf, Prompter& ui, common::Path& out) {
         pagetools::FlipSettings s;
         s.input = in;
         return pagetools::write_flipped(s, pdf, ui, Progress::none(), out);
       }},
      {"_duplicated.pdf",
       [](const common::Path& in, PdfEngine& pdf, Prompter& ui, common::Path& out) {
         pagetools::DuplicateSettings s;
         s.input = in;
         return pagetools::write_duplicated(s, pdf, ui, Progress::none(), out);
       }},
      {"_blank.pdf",
       [](const common::Path& in, PdfEngine& pdf, Prompter& ui, common::Path& out) {
         pagetools::BlankPageSettings s;
         s.input = in;
         // With no count the writer would only copy the pages; one blank at the beginning gives it
         // a page to add.
         s.fblanks = "1";
         return pagetools::write_blank_pages(s, pdf, ui, Progress::none(), out);
       }},
  };
  return all;
}

// Runs every writer against every input, 24 pairs in all. After each failure the same engine must
// write good.pdf, which shows that the failure left nothing behind.
TEST(PageToolWriters, BrokenInputsGiveOneMessageAndNoOutput) {
  TempDir dir;
  // Each maker writes its file at the given path. The one for missing.pdf does nothing, so that
  // path stays without a file.
  const std::vector<std::pair<std::string, std::function<void(const std::string&)>>> inputs = {
      {"not_pdf.pdf", makeNotPdf},
      {"truncated.pdf", makeTruncated},
      {"locked.pdf", [](auto& p) { makeEncrypted(p); }},
      {"no_pages.pdf", makeNoPages},
      {"empty.pdf", makeEmptyFile},
      {"missing.pdf", [](auto&) {}},
  };
  const std::string good = writeNumberedPdf(dir.file("good.pdf"), 2);
  // Shared by all the pairs on purpose: a document left open by one failure would be met by the
  // next run.
  PdfEngine pdf;
  for (const auto& [suffix, write] : writers()) {
    for (const auto& [name, make] : inputs) {
      SCOPED_TRACE(name + " -> " + suffix);
      make(dir.file(name));
      // A new recorder for each pair keeps the count of messages at exactly one.
      ScriptedPrompter ui;
      common::Path out;
      EXPECT_FALSE(write(dir.file(name), pdf, ui, out));
      ASSERT_EQ(ui.messages.size(), 1u);
      EXPECT_NE(ui.messages[0].find(name), std::string::npos) << ui.messages[0];
      EXPECT_FALSE(fileExists(out.string()));
      EXPECT_FALSE(pdf.HasDocument());
      EXPECT_TRUE(write(good, pdf, ui, out));
      // The good file adds no message, so the single one is still that of the broken input.
      EXPECT_EQ(ui.messages.size(), 1u);
    }
  }
}

TEST(PageToolWriters, ADamagedContentStreamGetsTheSameVerdictFromEveryWriter) {
  TempDir dir;
  makeDamagedContent(dir.file("damaged.pdf"));
  PdfEngine pdf;
  for (const auto& [suffix, write] : writers()) {
    SCOPED_TRACE(suffix);
    // Stands in the place of the output, for example damaged_rotated.pdf. A writer that replaced
    // the file before it had read page 2 would lose this text.
    writeFile(dir.file("damaged" + suffix), "old output");
    ScriptedPrompter ui;
    common::Path out;
    EXPECT_FALSE(write(dir.file("damaged.pdf"), pdf, ui, out));
    // The message names the output first and then the page and input at fault, with the same
    // wording for all four writers.
    EXPECT_EQ(ui.messages, std::vector<std::string>{"Unable to write damaged" + suffix +
                                                    " : page 2 of damaged.pdf has damaged content."});
    EXPECT_EQ(readFile(dir.file("damaged" + suffix)), "old output");
    EXPECT_FALSE(pdf.HasDocument());
  }
}

TEST(PageToolWriters, AnOutputThatCannotBeWrittenIsReportedByName) {
  TempDir dir;
  const std::string input = writeNumberedPdf(dir.file("job.pdf"), 2);
  PdfEngine pdf;
  for (const auto& [suffix, write] : writers()) {
    SCOPED_TRACE(suffix);
    // A folder where the output should go, with something inside so it cannot be replaced.
    const std::string blocked = dir.file("job" + suffix);
    // Creates the blocking folder and the folder inside it in one call.
    std::filesystem::create_directories(blocked + "/keep");
    ScriptedPrompter ui;
    common::Path out;
    EXPECT_FALSE(write(input, pdf, ui, out));
    // The writer reports the intended path even when it fails, so out does not prove that a file
    // was written.
    EXPECT_EQ(out, common::Path(blocked));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_NE(ui.messages[0].find("job" + suffix), std::string::npos) << ui.messages[0];
    // The failed save must leave the folder and its content as they were.
    EXPECT_TRUE(std::filesystem::is_directory(blocked + "/keep"));
    EXPECT_FALSE(pdf.HasDocument());
  }
}

}  // namespace
