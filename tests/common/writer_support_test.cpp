#include <gtest/gtest.h>

#include <filesystem>

#include "common/writer_support.h"
#include "support/scripted_prompter.h"

namespace fs = std::filesystem;

namespace {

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
  EXPECT_TRUE(writer::within_page_cap(ui, writer::kMaxOutputPages));
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_FALSE(writer::within_page_cap(ui, 10000000));
  EXPECT_EQ(ui.messages, std::vector<std::string>{
                             "Too many pages: this run would create 10000000 pages; a run may create at most 100000."});
}

}  // namespace
