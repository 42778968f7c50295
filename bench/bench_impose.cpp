// Imposition benchmark: a generated A4 document imposed 2-up on A3 sheets through PdfEngine.
//   bench_impose generate <out.pdf> <pages>   writes the input with QPDF directly
//   bench_impose impose <in.pdf> <out.pdf>    two pages per A3 landscape sheet, as templates
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "pdf/pdf_engine.h"

namespace {

constexpr double kA4W = 595.28, kA4H = 841.89;

// Some vector content that differs from page to page: a frame, a grid of lines, filled boxes
// and a curve, in CMYK.
std::string pageContent(int n) {
  std::string s = "q 0 0 0 1 K 1 w 20 20 555.28 801.89 re S\n";
  char buf[160];
  for (int i = 0; i < 40; ++i) {
    double y = 40 + i * 19.5;
    std::snprintf(buf, sizeof buf, "0.%d 0 0 0.5 K %.2f w 40 %.2f m 555 %.2f l S\n", (i + n) % 10, 0.25 + (i % 4) * 0.25,
                  y, y + (n % 7));
    s += buf;
  }
  for (int i = 0; i < 12; ++i) {
    std::snprintf(buf, sizeof buf, "0 0.%d 0.%d 0 k %d %d 30 30 re f\n", (i + n) % 10, i % 10, 60 + i * 40,
                  100 + (n % 50) * 10);
    s += buf;
  }
  std::snprintf(buf, sizeof buf, "0.5 0 1 0 K 2 w 100 400 m 200 %d 300 %d 495 400 c S\nQ\n", 500 + n % 100,
                300 - n % 100);
  s += buf;
  return s;
}

int generate(const std::string& out, int pages) {
  QPDF pdf;
  pdf.emptyPDF();
  // One resource dictionary shared by every page, as producers commonly do.
  auto shared = pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /ExtGState << /G0 << /CA 1 /ca 1 >> >> >>"));
  for (int n = 1; n <= pages; ++n) {
    auto page = pdf.makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Type /Page /MediaBox [0 0 " + std::to_string(kA4W) + " " + std::to_string(kA4H) + "] >>"));
    page.replaceKey("/Resources", shared);
    page.replaceKey("/Contents", pdf.newStream(pageContent(n)));
    pdf.addPage(page, false);
  }
  QPDFWriter w(pdf, out.c_str());
  w.setCompressStreams(true);
  w.write();
  return 0;
}

int impose(const std::string& in, const std::string& out) {
  auto start = std::chrono::steady_clock::now();
  PdfEngine engine;
  PdfDocumentGuard guard(engine);
  if (!engine.CreateNewPDF(out) || engine.OpenImportFile(in, 0, "") < 0) {
    std::fprintf(stderr, "cannot open %s: %s\n", in.c_str(), engine.LastError().c_str());
    return 1;
  }
  int pages = engine.GetInPageCount();
  for (int p = 1; p <= pages; p += 2) {
    engine.Append();
    engine.SetColorSpace(1);
    engine.SetPageWidth(2 * kA4W);
    engine.SetPageHeight(kA4H);
    for (int k = 0; k < 2 && p + k <= pages; ++k) {
      int t = engine.ImportPage(p + k);
      engine.PlaceTemplateEx(t, k * kA4W, 0, kA4W, kA4H);
    }
  }
  if (!engine.CloseFile()) {
    std::fprintf(stderr, "cannot write %s: %s\n", out.c_str(), engine.LastError().c_str());
    return 1;
  }
  guard.commit();
  engine.FreePDF();
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("imposed %d pages in %.3f s\n", pages, seconds);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "generate" && argc == 4) return generate(argv[2], std::atoi(argv[3]));
  if (mode == "impose" && argc == 4) return impose(argv[2], argv[3]);
  std::fprintf(stderr, "usage: %s generate <out.pdf> <pages> | impose <in.pdf> <out.pdf>\n", argv[0]);
  return 2;
}
