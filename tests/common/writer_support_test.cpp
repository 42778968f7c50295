#include <gtest/gtest.h>

#include <cmath>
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

TEST(WriterSupport, PageSizesFromThreeTo14400PointsOnEachSide) {
  common::unit = "pt";
  const std::pair<double, double> fit[] = {{3, 3}, {14400, 14400}, {3, 14400}, {595.28, 841.89}};
  for (const auto& [w, h] : fit) EXPECT_EQ(writer::page_size_refusal("The sheet", w, h), "") << w << " x " << h;
  const std::pair<double, double> beyond[] = {{2.99, 800}, {800, 14400.01}, {0, 0}, {-10, 800}, {std::nan(""), 800}};
  for (const auto& [w, h] : beyond) EXPECT_NE(writer::page_size_refusal("The sheet", w, h), "") << w << " x " << h;
  EXPECT_EQ(writer::page_size_refusal("The sheet", 500000, 707.09),
            "The sheet would be 500000.00 by 707.09 pt: a PDF page can be from 3.00 to 14400.00 pt on each side.");
  common::unit = "in";
  EXPECT_EQ(writer::page_size_refusal("Page 2 of job.pdf", 14472, 720),
            "Page 2 of job.pdf would be 201.00 by 10.00 in: a PDF page can be from 0.04 to 200.00 in on each side.");
  common::unit = "";
}

}  // namespace
