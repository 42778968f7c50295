// The windows whose batch stops at the first file that cannot be written (n-up, blank pages):
// the operator is told what was written, the file it stopped at and the files not tried, and
// the disk holds the outputs of the files before it only.
#include <gtest/gtest.h>

#include <functional>

#include "imposition/ups/gui/ups_window.h"
#include "support/fixtures.h"
#include "support/gui/scripted_prompter.h"
#include "support/pdf_inspector.h"
#include "support/temp_dir.h"
#include "tools/pagetools/gui/blank_page_window.h"
#include "tools/pagetools/window_test_helpers.h"

using namespace testsupport;

namespace {

class StoppedBatch : public ::testing::Test {
 protected:
  void SetUp() override {
    pagetest::reset_run_state();
    for (auto* l : {&common::sheet_names, &common::sheet_records, &common::plate_names, &common::plate_records})
      l->clear();
  }
  void TearDown() override {
    if (w) w->close();
    pagetest::flush_deletes();
    pagetest::reset_run_state();
  }
  TempDir dir;
  ScriptedPrompter ui;
  QPointer<ModuleWindow> w;
};

TEST_F(StoppedBatch, SaysWhatWasWrittenWhereItStoppedAndWhatWasNotTried) {
  struct Case {
    const char* window;
    std::function<ModuleWindow*()> open;
    std::string suffix;  // of the outputs
    int bad;             // the place in the batch of five of the file that cannot be opened
    std::function<void(const std::string&)> make_bad;
    std::vector<std::string> told;
    int pages;  // of each output (n-up: a sheet a page)
  };
  // The blank-pages window, set to add one blank page at the start of each file.
  const auto blank_pages = [] {
    blank_page* b = blank_page_instance();
    b->fblanks->setText("1");
    return b;
  };
  const std::vector<Case> cases = {
      {"n-up",
       [] { return ups_instance(); },
       "_ups.pdf",
       2,
       makeTruncated,
       {"Unable to open b.pdf : the file is not a PDF or is damaged.",
        "a_ups.pdf file created with 4 columns and 4 rows.\n\n"
        "Not processed (see the messages before): b.pdf.\n\n"
        "Not tried, as the batch stopped at b.pdf: c.pdf, d.pdf, e.pdf."},
       2},
      {"blank pages, stopped second",
       blank_pages,
       "_blank.pdf",
       2,
       makeNotPdf,
       {"Unable to open b.pdf : the file is not a PDF or is damaged.",
        "a_blank.pdf file created with blank pages.\n\n"
        "Not processed (see the messages before): b.pdf.\n\n"
        "Not tried, as the batch stopped at b.pdf: c.pdf, d.pdf, e.pdf."},
       3},
      {"blank pages, stopped fourth",
       blank_pages,
       "_blank.pdf",
       4,
       [](const std::string& f) { makeEncrypted(f); },
       {"Unable to open d.pdf : the PDF is password protected.",
        "3 files created with blank pages.\n\n"
        "Written: a_blank.pdf, b_blank.pdf, c_blank.pdf.\n\n"
        "Not processed (see the messages before): d.pdf.\n\n"
        "Not tried, as the batch stopped at d.pdf: e.pdf."},
       3},
      {"blank pages, stopped at the last",
       blank_pages,
       "_blank.pdf",
       5,
       makeNotPdf,
       {"Unable to open e.pdf : the file is not a PDF or is damaged.",
        "4 files created with blank pages.\n\n"
        "Written: a_blank.pdf, b_blank.pdf, c_blank.pdf, d_blank.pdf.\n\n"
        "Not processed (see the messages before): e.pdf."},
       3},
      {"blank pages, stopped first",
       blank_pages,
       "_blank.pdf",
       1,
       makeEmptyFile,
       {"Unable to open a.pdf : the file is not a PDF or is damaged.",
        "Not processed (see the messages before): a.pdf.\n\n"
        "Not tried, as the batch stopped at a.pdf: b.pdf, c.pdf, d.pdf, e.pdf."},
       3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.window);
    TempDir job;
    std::vector<std::string> batch;
    for (int i = 1; i <= 5; ++i) {
      const std::string file = job.file(std::string(1, static_cast<char>('a' + i - 1)) + ".pdf");
      if (i == c.bad) c.make_bad(file);
      else writeNumberedPdf(file, 2, 200, 300);
      batch.push_back(file);
    }
    ui.clearRecords();
    w = c.open();
    w->show();
    ui.answerOpenFiles(batch);
    w->action_button->click();
    EXPECT_EQ(ui.messages, c.told);
    for (int i = 1; i <= 5; ++i) {
      const std::string out = job.file(std::string(1, static_cast<char>('a' + i - 1)) + c.suffix);
      if (i < c.bad) EXPECT_EQ(pageCount(out), c.pages) << out;
      else EXPECT_FALSE(fileExists(out)) << out;
    }
    EXPECT_EQ(namesIn(job.path()).size(), 5u + static_cast<std::size_t>(c.bad - 1));
    w->close();
    pagetest::flush_deletes();
  }
}

}  // namespace
