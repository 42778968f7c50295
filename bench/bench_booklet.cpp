// Booklet benchmark: a document imposed as one saddle-stitched booklet through the real
// writer, with creep, crop, external and section marks and the slug line.
//   bench_booklet impose <in.pdf> <out.pdf>
// (bench_impose generate <out.pdf> <pages> makes the input.)
#include <cstdio>
#include <filesystem>
#include <string>

#include "bench_settings.h"
#include "bench_support.h"
#include "common/common.h"
#include "common/progress.h"
#include "common/prompter.h"
#include "imposition/booklet/booklet_writer.h"
#include "pdf/pdf_engine.h"

int main(int argc, char** argv) {
  if (argc != 4 || std::string(argv[1]) != "impose") {
    std::fprintf(stderr, "usage: bench_booklet impose <in.pdf> <out.pdf>\n");
    return 2;
  }
  const booklet::BookletSettings s = bench::booklet_settings(argv[2]);
  PdfEngine engine;
  bench::ConsolePrompter ui(false);
  common::Path out;
  booklet::BookletResult result;
  if (!booklet::write_booklet(s, engine, ui, Progress::none(), out, result))
    return bench::refused(ui, std::string("booklet of ") + argv[2]);
  // The writer names its output beside the input; move it where the caller asked.
  std::error_code ec;
  std::filesystem::rename(out, argv[3], ec);
  if (ec) std::fprintf(stderr, "cannot move %s to %s: %s\n", out.c_str(), argv[3], ec.message().c_str());
  return ec ? 1 : 0;
}
