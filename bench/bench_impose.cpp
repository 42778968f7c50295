// Imposition benchmark: a generated A4 document imposed 2-up on A3 sheets through PdfEngine.
//   bench_impose generate <out.pdf> <pages>   writes the input with QPDF directly
//   bench_impose impose <in.pdf> <out.pdf>    two pages per A3 landscape sheet, as templates
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench_support.h"
#include "pdf/pdf_engine.h"

namespace {

using bench::kA4H;
using bench::kA4W;

// Ends each page with a curve, so that its content is more than straight lines.
std::string pageContent(int n) {
  char curve[96];
  std::snprintf(curve, sizeof curve, "0.5 0 1 0 K 2 w 100 400 m 200 %d 300 %d 495 400 c S\n", 500 + n % 100,
                300 - n % 100);
  return bench::page_content(n, bench::Ink::Colour, true, curve);
}

int impose(const std::string& in, const std::string& out) {
  auto start = bench::Clock::now();
  PdfEngine engine;
  PdfDocumentGuard guard(engine);
  if (!engine.CreateNewPDF(out) || engine.OpenImportFile(in, 0, "") < 0)
    return bench::refused(engine, "cannot open " + in);
  int pages = engine.GetInPageCount();
  for (int p = 1; p <= pages; p += 2) {
    if (!engine.Append() || !engine.SetColorSpace(PdfEngine::DeviceCMYK) || !engine.SetPageWidth(2 * kA4W) ||
        !engine.SetPageHeight(kA4H))
      return bench::refused(engine, "cannot start sheet " + std::to_string(p / 2 + 1));
    for (int k = 0; k < 2 && p + k <= pages; ++k) {
      const int t = engine.ImportPage(p + k);
      if (t < 0 || !engine.PlaceTemplateEx(t, k * kA4W, 0, kA4W, kA4H))
        return bench::refused(engine, "cannot place page " + std::to_string(p + k) + " of " + in);
    }
  }
  if (!engine.CloseFile()) return bench::refused(engine, "cannot write " + out);
  guard.commit();
  engine.FreePDF();
  double seconds = bench::seconds_since(start);
  std::printf("imposed %d pages in %.3f s\n", pages, seconds);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "generate" && argc == 4)
    return bench::write_a4_document(argv[2], std::atoi(argv[3]), pageContent,
                                    "<< /ExtGState << /G0 << /CA 1 /ca 1 >> >> >>");
  if (mode == "impose" && argc == 4) return impose(argv[2], argv[3]);
  std::fprintf(stderr, "usage: %s generate <out.pdf> <pages> | impose <in.pdf> <out.pdf>\n", argv[0]);
  return 2;
}
