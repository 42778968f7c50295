// N-up benchmark: the step-and-repeat writer on a document, with cut marks and the colour bar.
//   bench_ups 2up <in.pdf>    each page twice on an A3 sheet (fit to 2 columns)
//   bench_ups 16up <in.pdf>   each page 16 times on an automatic sheet of 4 x 4
// The output is written beside the input as <name>_ups.pdf; prints the sheets written.
#include <cstdio>
#include <string>

#include "common/common.h"
#include "bench_settings.h"
#include "bench_support.h"
#include "common/progress.h"
#include "common/prompter.h"
#include "imposition/ups/ups_writer.h"
#include "pdf/pdf_engine.h"

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (argc != 3 || (mode != "2up" && mode != "16up")) {
    std::fprintf(stderr, "usage: %s 2up|16up <in.pdf>\n", argv[0]);
    return 2;
  }
  ups::UpsJob job = bench::ups_job(argv[2], mode == "16up");

  auto start = bench::Clock::now();
  PdfEngine engine;
  bench::ConsolePrompter ui(false);
  if (!ups::write_pdf(job, engine, ui, Progress::none())) return bench::refused(ui, mode + " of " + argv[2]);
  const double seconds = bench::seconds_since(start);
  std::printf("%zu %d %.3f\n", job.p_w.size() - 1, job.total, seconds);
  return 0;
}
