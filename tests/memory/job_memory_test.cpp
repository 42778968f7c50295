// The same large job run again and again in one process, through the writers, with one engine
// as the program has: what a job leaves behind once its documents are closed shows in the
// resident size of the runs after it.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include "bench_settings.h"
#include "common/progress.h"
#include "job_memory.h"
#include "pdf/pdf_engine.h"
#include "support/pdf_inspector.h"
#include "support/scripted_prompter.h"
#include "support/temp_dir.h"
#include "tools/page/page_writer.h"
#include "tools/pagetools/rotate_writer.h"

using namespace testsupport;
using memtest::kPages;
using memtest::kRuns;

namespace {

// The resident size after each of kRuns runs of `job`; each run must succeed. A run's documents
// are still there after it (the window destroys them once it has told the result): each run
// destroys the last one's as it starts.
std::vector<double> resident_after_runs(const std::function<bool()>& job) {
  std::vector<double> after;
  for (int run = 0; run < kRuns; ++run) {
    EXPECT_TRUE(job()) << "run " << run + 1;
    after.push_back(memtest::resident_mb());
  }
  return after;
}

TEST(JobMemory, RunsOfOneLargeJobThroughTheWritersKeepNothingOfTheRunsBefore) {
  if (memtest::kSanitized) GTEST_SKIP() << "the sanitizer holds freed memory back";
  TempDir tmp;
  const std::string in = tmp.file("manual.pdf");
  memtest::write_large_job(in, kPages);
  PdfEngine engine;
  ScriptedPrompter ui;
  struct Case {
    const char* name;
    std::function<bool()> run;
  };
  const std::vector<Case> cases = {
      {"reverse order",
       [&] {
         common::Path out;
         return pageops::write_selected(bench::select_settings(in, 'r'), engine, ui, Progress::none(), out) &&
                pageCount(out.string()) == kPages;
       }},
      {"rotate",
       [&] {
         pagetools::RotateSettings s;
         s.input = in;
         common::Path out;
         return pagetools::write_rotated(s, engine, ui, Progress::none(), out) && pageCount(out.string()) == kPages;
       }},
      {"separation",
       [&] {
         std::vector<common::Path> written;
         return pageops::write_separated(bench::separation_settings(in), engine, ui, Progress::none(), written) &&
                pageCount(tmp.file("manual_Black.pdf")) == memtest::job_grey_pages(kPages) &&
                pageCount(tmp.file("manual_Color.pdf")) == kPages - memtest::job_grey_pages(kPages);
       }},
  };
  for (const Case& c : cases) {
    memtest::expect_runs_keep_the_first_size(c.name, resident_after_runs(c.run));
    engine.TearDownFinished();
    std::printf("%s: resident once the documents are destroyed: %.0f MB\n", c.name, memtest::resident_mb());
  }
  EXPECT_TRUE(ui.messages.empty()) << ui.lastMessage();
}

}  // namespace
