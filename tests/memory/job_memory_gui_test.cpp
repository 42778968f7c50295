// The same large job run again and again through a window, the window closed after each run,
// as an operator works through a session: the resident size after the first run stays.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>
#include <functional>

#include "common/common.h"
#include "job_memory.h"
#include "support/gui/scripted_prompter.h"
#include "support/pdf_inspector.h"
#include "support/temp_dir.h"
#include "tools/info/gui/list_pdf_window.h"
#include "tools/info/gui/pdf_info_window.h"
#include "tools/page/gui/page_window.h"
#include "tools/pagetools/gui/rotate_window.h"
#include "tools/pagetools/window_test_helpers.h"

using namespace testsupport;
using memtest::kPages;
using memtest::kRuns;

namespace {

class JobMemoryWindows : public ::testing::Test {
 protected:
  void SetUp() override { pagetest::reset_run_state(); }
  void TearDown() override { pagetest::reset_run_state(); }

  // Opens the window, picks `input` in its dialog, lets `choose` set it up, runs it and closes
  // it; then the resident size, once the window is gone. The window has destroyed the run's
  // documents: destroying what is left frees next to nothing.
  template <class Window>
  double run_once(Window* (*accessor)(), const std::string& input, const std::function<void(Window*)>& choose) {
    QPointer<Window> w = accessor();
    w->show();
    if (choose) choose(w.data());
    ui.answerOpenFiles({input});
    w->action_button->click();
    w->close();
    pagetest::flush_deletes();
    EXPECT_TRUE(w.isNull());
    const double resident = memtest::resident_mb();
    common::engine().TearDownFinished();
    EXPECT_LE(resident, memtest::resident_mb() + 5) << "the run's documents outlived the window's run";
    return resident;
  }

  TempDir dir;
  ScriptedPrompter ui;
};

TEST_F(JobMemoryWindows, ASessionOfOneLargeJobKeepsTheResidentSizeOfItsFirstRun) {
  if (memtest::kSanitized) GTEST_SKIP() << "the sanitizer holds freed memory back";
  const std::string in = dir.file("manual.pdf");
  memtest::write_large_job(in, kPages);
  struct Case {
    const char* name;
    std::function<double()> run;
    std::string message;                               // what the operator is told after each run
    std::vector<std::pair<std::string, int>> outputs;  // and the pages of each output
  };
  const int grey = memtest::job_grey_pages(kPages);
  const std::vector<Case> cases = {
      {"rotate window",
       [&] { return run_once<rotate>(rotate_instance, in, {}); },
       "Rotated manual_rotated.pdf file created.",
       {{"manual_rotated.pdf", kPages}}},
      {"separation in the page window",
       [&] { return run_once<page>(page_instance, in, [](page* w) { w->even_odd->select(8); }); },
       "manual.pdf separated into B&W and Color pages.",
       {{"manual_Black.pdf", grey}, {"manual_Color.pdf", kPages - grey}}},
  };
  for (const Case& c : cases) {
    std::vector<double> after;
    for (int run = 0; run < kRuns; ++run) {
      ui.clearRecords();
      after.push_back(c.run());
      EXPECT_EQ(ui.messages, std::vector<std::string>{c.message}) << c.name << ", run " << run + 1;
      for (const auto& [name, pages] : c.outputs) EXPECT_EQ(pageCount(dir.file(name)), pages) << name;
    }
    memtest::expect_runs_keep_the_first_size(c.name, after);
  }
}

// The information windows open their files outside a tool's run: once the result is shown
// their documents go too, and closing the window leaves the resident size where it was before
// it opened. A first round on a small file sets up what any window's first use sets up.
TEST_F(JobMemoryWindows, TheInformationWindowsKeepNoDocumentOnceTheirResultIsShown) {
  if (memtest::kSanitized) GTEST_SKIP() << "the sanitizer holds freed memory back";
  const std::string unit = common::unit;
  common::unit = "pt";
  common::default_font = "Helvetica";  // the launcher chooses it at start-up
  const std::string large = dir.file("manual.pdf"), small = dir.file("leaflet.pdf");
  memtest::write_large_job(large, kPages);
  memtest::write_large_job(small, 2);
  struct Case {
    const char* name;
    std::function<void(const std::string&, int)> run;  // on a file of that many pages
  };
  const std::vector<Case> cases = {
      {"PDF Info",
       [&](const std::string& file, int pages) {
         QPointer<pdf_info> w = pdf_info_instance();
         w->show();
         ui.answerOpenFile(file);
         w->PushButton16->click();
         EXPECT_NE(w->content->toPlainText().toStdString().find("Page Count : " + std::to_string(pages)),
                   std::string::npos)
             << w->content->toPlainText().toStdString();
         w->close();
       }},
      {"List PDF, the file listed twice",
       [&](const std::string& file, int pages) {
         QPointer<list_pdf> w = list_pdf_instance();
         w->show();
         ui.answerOpenFiles({file, file});
         w->PushButton4->click();
         EXPECT_EQ(w->total_sides->text().toStdString(), std::to_string(2 * pages));
         EXPECT_TRUE(ui.messages.empty()) << ui.lastMessage();
         w->close();
       }},
  };
  for (const Case& c : cases) {
    ui.clearRecords();
    c.run(small, 2);
    pagetest::flush_deletes();
    const double start = memtest::resident_mb();
    ui.clearRecords();
    c.run(large, kPages);
    pagetest::flush_deletes();
    const double closed = memtest::resident_mb();
    std::printf("%s: resident before the window opened %.0f MB, after it closed %.0f MB\n", c.name, start, closed);
    EXPECT_LE(closed, start + 5) << c.name << ": the window's documents outlived its result";
  }
  common::unit = unit;
}

}  // namespace
