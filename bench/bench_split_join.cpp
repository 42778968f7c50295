// Split and join benchmark: the writers themselves on a generated document.
//   bench_split_join split <in.pdf>   every page cut into 4 parts side by side (<in>_split.pdf)
//   bench_split_join join <in.pdf>    pairs of pages joined side by side (<in>_joined.pdf)
// The input comes from `bench_impose generate`.
#include <cstdio>
#include <string>

#include "common/common.h"
#include "bench_settings.h"
#include "bench_support.h"
#include "common/progress.h"
#include "common/prompter.h"
#include "pdf/pdf_engine.h"
#include "tools/join/join_writer.h"
#include "tools/split/split_writer.h"

int main(int argc, char** argv) {
  const std::string mode = argc == 3 ? argv[1] : "";
  if (mode != "split" && mode != "join") {
    std::fprintf(stderr, "usage: %s split|join <in.pdf>\n", argv[0]);
    return 2;
  }
  PdfEngine engine;
  bench::ConsolePrompter ui(false);
  common::Path out;
  const auto start = bench::Clock::now();
  bool ok;
  if (mode == "split") {
    ok = splitting::write_split(bench::split_settings(argv[2]), engine, ui, Progress::none(), out);
  } else {
    std::string mess;
    ok = joining::write_joined(bench::join_settings(argv[2]), engine, ui, Progress::none(), out, mess);
  }
  const double seconds = bench::seconds_since(start);
  if (!ok) return bench::refused(ui, mode + " of " + argv[2]);
  std::printf("%s %s in %.3f s\n", mode.c_str(), out.filename().c_str(), seconds);
  return 0;
}
