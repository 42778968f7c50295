// Text stamp benchmark: "Page n of N" with a linear gradient at 50 % opacity on every page of a
// generated A4 document, through the stamp writer.
//   bench_add_text generate <out.pdf> <pages>   writes the input with QPDF directly
//   bench_add_text stamp <in.pdf>               writes <in>_text.pdf beside it
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench_settings.h"
#include "bench_support.h"
#include "common/common.h"
#include "common/progress.h"
#include "common/prompter.h"
#include "pdf/pdf_engine.h"
#include "tools/add_text/stamp_writer.h"

namespace {

int stamp(const std::string& in) {
  const auto start = bench::Clock::now();
  const textstamp::StampSettings s = bench::stamp_settings(in);
  PdfEngine engine;
  bench::ConsolePrompter ui(false);
  common::Path out;
  if (!textstamp::write_text(s, engine, ui, Progress::none(), out)) return bench::refused(ui, "stamping " + in);
  const double seconds = bench::seconds_since(start);
  std::printf("stamped %s in %.3f s\n", out.c_str(), seconds);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "generate" && argc == 4)
    return bench::write_a4_document(argv[2], std::atoi(argv[3]),
                                    [](int n) { return bench::page_content(n, bench::Ink::Colour, false); });
  if (mode == "stamp" && argc == 3) return stamp(argv[2]);
  std::fprintf(stderr, "usage: %s generate <out.pdf> <pages> | stamp <in.pdf>\n", argv[0]);
  return 2;
}
