// Single-copy benchmark: a generated A4 document imposed one copy per page, 8 pages per side
// on an automatic sheet, duplex, cut and stack, Repeat Off, with cut marks, side lay, register
// marks, OPA dots and a job description.
//   bench_single_copy generate <out.pdf> <pages>   writes the input with QPDF directly
//   bench_single_copy impose <in.pdf>              writes <in>_single.pdf beside it
#include <cstdio>
#include <string>

#include "bench_settings.h"
#include "bench_support.h"
#include "common/common.h"
#include "common/progress.h"
#include "common/prompter.h"
#include "imposition/single_copy/single_copy_writer.h"
#include "pdf/pdf_engine.h"

namespace {

int impose(const std::string& in) {
  const auto start = bench::Clock::now();
  singlecopy::SingleCopyJob job = bench::single_copy_job(in);
  PdfEngine engine;
  bench::ConsolePrompter ui(true);
  if (!singlecopy::write_single_copy(job, engine, ui, Progress::none())) return bench::refused(ui, "imposing " + in);
  const double s = bench::seconds_since(start);
  std::fprintf(stderr, "imposed %s in %.3f s\n", job.pdf_out.string().c_str(), s);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "generate" && argc == 4)
    return bench::write_a4_document(argv[2], std::stoi(argv[3]), [](int n) { return bench::page_content(n); });
  if (mode == "impose" && argc == 3) return impose(argv[2]);
  std::fprintf(stderr, "usage: bench_single_copy generate <out.pdf> <pages> | impose <in.pdf>\n");
  return 2;
}
