// Combine benchmark: the combine writers run on files given on the command line.
//   bench_combine combine <in.pdf>...        appends them into <first>_Combined.pdf
//   bench_combine interleave <a.pdf> <b.pdf>  interleaves them into <a>_Combined.pdf
#include <cstdio>
#include <string>

#include "bench_support.h"
#include "common/progress.h"
#include "common/prompter.h"
#include "pdf/pdf_engine.h"
#include "tools/combine/combine_writer.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: bench_combine combine|interleave <in.pdf>...\n");
    return 2;
  }
  const std::string mode = argv[1];
  combining::CombineSettings s;
  for (int i = 2; i < argc; ++i) s.files.emplace_back(argv[i]);
  const auto op = mode == "interleave" ? combining::Operation::Interleave : combining::Operation::Combine;
  PdfEngine engine;
  bench::ConsolePrompter ui(true);
  combining::CombineResult result;
  if (!combining::write(op, s, engine, ui, Progress::none(), result)) return bench::refused(ui, mode);
  std::printf("%s\n", result.output.c_str());
  return 0;
}
