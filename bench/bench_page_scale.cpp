// Page-tool benchmark: odd pages, reverse order and scaling to 50 % of a generated A4
// document, and the black-and-white / colour separation of a mixed document, each through the
// tools' own writers.
//   bench_page_scale generate <out.pdf> <pages>         A4 pages of vector content (QPDF directly)
//   bench_page_scale generate-mixed <out.pdf> <pages>   black, colour, grey and hairline pages
//   bench_page_scale odd|reverse|scale50|separate <in.pdf>   outputs land beside the input
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/progress.h"
#include "common/prompter.h"
#include "pdf/pdf_engine.h"
#include "tools/page/page_writer.h"
#include "tools/scale/scale_writer.h"

namespace {

constexpr double kA4W = 595.28, kA4H = 841.89;

class PrintPrompter : public Prompter {
 public:
  void message(const std::string& text) override { std::fprintf(stderr, "%s\n", text.c_str()); }
  bool askYesNo(const std::string&) override { return true; }
  std::vector<std::string> openFiles(const std::string&, const std::string&, const std::string&) override { return {}; }
  std::string openFile(const std::string&, const std::string&, const std::string&) override { return {}; }
  std::string saveFile(const std::string&, const std::string&, const std::string&, const std::string&) override {
    return {};
  }
  std::string chooseFolder(const std::string&, const std::string&) override { return {}; }
};

// Vector content that differs from page to page, in CMYK ("k" and "K" alone for grey pages).
std::string pageContent(int n, bool colour) {
  std::string s = "q 0 0 0 1 K 1 w 20 20 555.28 801.89 re S\n";
  char buf[160];
  for (int i = 0; i < 40; ++i) {
    double y = 40 + i * 19.5;
    if (colour)
      std::snprintf(buf, sizeof buf, "0.%d 0 0 0.5 K %.2f w 40 %.2f m 555 %.2f l S\n", (i + n) % 10,
                    0.25 + (i % 4) * 0.25, y, y + (n % 7));
    else
      std::snprintf(buf, sizeof buf, "0 0 0 0.%d K %.2f w 40 %.2f m 555 %.2f l S\n", 1 + (i + n) % 9,
                    0.25 + (i % 4) * 0.25, y, y + (n % 7));
    s += buf;
  }
  for (int i = 0; i < 12; ++i) {
    if (colour)
      std::snprintf(buf, sizeof buf, "0 0.%d 0.%d 0 k %d %d 30 30 re f\n", (i + n) % 10, i % 10, 60 + i * 40,
                    100 + (n % 50) * 10);
    else
      std::snprintf(buf, sizeof buf, "0 0 0 0.%d k %d %d 30 30 re f\n", 1 + (i + n) % 9, 60 + i * 40,
                    100 + (n % 50) * 10);
    s += buf;
  }
  return s + "Q\n";
}

int write(QPDF& pdf, const std::string& out) {
  QPDFWriter w(pdf, out.c_str());
  w.setCompressStreams(true);
  w.write();
  return 0;
}

QPDFObjectHandle newPage(QPDF& pdf, const std::string& content) {
  auto page = pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 " + std::to_string(kA4W) +
                                                             " " + std::to_string(kA4H) + "] >>"));
  page.replaceKey("/Resources", QPDFObjectHandle::parse("<< >>"));
  page.replaceKey("/Contents", pdf.newStream(content));
  return page;
}

int generate(const std::string& out, int pages, bool mixed) {
  QPDF pdf;
  pdf.emptyPDF();
  for (int n = 1; n <= pages; ++n) {
    std::string content;
    if (!mixed) content = pageContent(n, true);
    else if (n % 4 == 1) content = pageContent(n, false);   // grey vector page
    else if (n % 4 == 2) content = pageContent(n, true);    // colour page
    else if (n % 4 == 3) content = "0 0 0 1 k 100 100 300 300 re f\n";  // black only
    else content = "1 0 0 0 K 0.25 w 40 400.3 m 555 400.3 l S\n";  // a cyan hairline on white
    pdf.addPage(newPage(pdf, content), false);
  }
  return write(pdf, out);
}

int run(const std::string& mode, const std::string& in) {
  auto start = std::chrono::steady_clock::now();
  PdfEngine engine;
  PrintPrompter ui;
  common::Path out;
  bool ok = false;
  std::string what;
  if (mode == "odd" || mode == "reverse") {
    pageops::SelectSettings s;
    s.input = in;
    s.code = mode == "odd" ? 'o' : 'r';
    ok = pageops::write_selected(s, engine, ui, Progress::none(), out);
    what = out.string();
  } else if (mode == "scale50") {
    scaling::ScaleSettings s;
    s.input = in;
    s.percentage = true;
    s.width = "50";
    scaling::Survey survey;
    ok = scaling::write_scaled(s, engine, ui, Progress::none(), out, survey);
    what = out.string();
  } else if (mode == "separate") {
    pageops::SeparationSettings s;
    s.input = in;
    std::vector<common::Path> written;
    ok = pageops::write_separated(s, engine, ui, Progress::none(), written);
    for (const auto& f : written) what += f.string() + " ";
  } else {
    return 2;
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%s: %s in %.3f s\n", mode.c_str(), what.c_str(), seconds);
  return ok ? 0 : 1;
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
  std::fprintf(stderr,
               "usage: %s generate|generate-mixed <out.pdf> <pages> | odd|reverse|scale50|separate <in.pdf>\n",
               argv[0]);
  return 2;
}
