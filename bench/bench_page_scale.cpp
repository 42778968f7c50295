// Page-tool benchmark: odd pages, reverse order and scaling to 50 % of a generated A4
// document, and the black-and-white / colour separation of a mixed document, each through the
// tools' own writers.
//   bench_page_scale generate <out.pdf> <pages>         A4 pages of vector content (QPDF directly)
//   bench_page_scale generate-mixed <out.pdf> <pages>   black, colour, grey and hairline pages
//   bench_page_scale odd|reverse|scale50|separate <in.pdf>   outputs land beside the input
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_settings.h"
#include "bench_support.h"
#include "common/progress.h"
#include "common/prompter.h"
#include "pdf/pdf_engine.h"
#include "tools/page/page_writer.h"
#include "tools/scale/scale_writer.h"

namespace {

int generate(const std::string& out, int pages, bool mixed) {
  return bench::write_a4_document(out, pages, [mixed](int n) -> std::string {
    if (!mixed || n % 4 == 2) return bench::page_content(n);          // colour page
    if (n % 4 == 1) return bench::page_content(n, bench::Ink::Grey);  // grey vector page
    if (n % 4 == 3) return "0 0 0 1 k 100 100 300 300 re f\n";        // black only
    return "1 0 0 0 K 0.25 w 40 400.3 m 555 400.3 l S\n";             // a cyan hairline on white
  });
}

int run(const std::string& mode, const std::string& in) {
  auto start = bench::Clock::now();
  PdfEngine engine;
  bench::ConsolePrompter ui(true);
  common::Path out;
  bool ok = false;
  std::string what;
  if (mode == "odd" || mode == "reverse") {
    ok = pageops::write_selected(bench::select_settings(in, mode == "odd" ? 'o' : 'r'), engine, ui, Progress::none(),
                                 out);
    what = out.string();
  } else if (mode == "scale50") {
    scaling::Survey survey;
    ok = scaling::write_scaled(bench::scale_settings(in), engine, ui, Progress::none(), out, survey);
    what = out.string();
  } else if (mode == "separate") {
    std::vector<common::Path> written;
    ok = pageops::write_separated(bench::separation_settings(in), engine, ui, Progress::none(), written);
    for (const auto& f : written) what += f.string() + " ";
  } else {
    return 2;
  }
  if (!ok) return bench::refused(ui, mode + " of " + in);
  double seconds = bench::seconds_since(start);
  std::printf("%s: %s in %.3f s\n", mode.c_str(), what.c_str(), seconds);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if ((mode == "generate" || mode == "generate-mixed") && argc == 4)
    return generate(argv[2], std::atoi(argv[3]), mode == "generate-mixed");
  if (argc == 3) {
    const int r = run(mode, argv[2]);
    if (r != 2) return r;
  }
  std::fprintf(stderr, "usage: %s generate|generate-mixed <out.pdf> <pages> | odd|reverse|scale50|separate <in.pdf>\n",
               argv[0]);
  return 2;
}
