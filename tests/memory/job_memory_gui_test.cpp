// The same large job run again and again through a window, the window closed after each run,
// as an operator works through a session: the resident size after the first run stays.
#include <gtest/gtest.h>

#include <QRadioButton>
#include <functional>

#include "common/common.h"
#include "job_memory.h"
#include "support/gui/scripted_prompter.h"
#include "support/pdf_inspector.h"
#include "support/temp_dir.h"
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

}  // namespace
