// Text stamp benchmark: "Page n of N" with a linear gradient at 50 % opacity on every page of a
// generated A4 document, through the stamp writer.
//   bench_add_text generate <out.pdf> <pages>   writes the input with QPDF directly
//   bench_add_text stamp <in.pdf>               writes <in>_text.pdf beside it
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/common.h"
#include "common/progress.h"
#include "common/prompter.h"
#include "pdf/pdf_engine.h"
#include "tools/add_text/stamp_writer.h"

namespace {

// Vector content that differs from page to page, in CMYK.
std::string pageContent(int n) {
  std::string s = "q 0 0 0 1 K 1 w 20 20 555.28 801.89 re S\n";
  char buf[160];
  for (int i = 0; i < 40; ++i) {
    const double y = 40 + i * 19.5;
    std::snprintf(buf, sizeof buf, "0.%d 0 0 0.5 K 0.5 w 40 %.2f m 555 %.2f l S\n", (i + n) % 10, y, y + (n % 7));
    s += buf;
  }
  return s + "Q\n";
}

int generate(const std::string& out, int pages) {
  QPDF pdf;
  pdf.emptyPDF();
  auto shared = pdf.makeIndirectObject(QPDFObjectHandle::parse("<< >>"));
  for (int n = 1; n <= pages; ++n) {
    auto page = pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 595.28 841.89] >>"));
    page.replaceKey("/Resources", shared);
    page.replaceKey("/Contents", pdf.newStream(pageContent(n)));
    pdf.addPage(page, false);
  }
  QPDFWriter w(pdf, out.c_str());
  w.setCompressStreams(true);
  w.write();
  return 0;
}

class PrintingPrompter : public Prompter {
 public:
  void message(const std::string& text) override { std::fprintf(stderr, "%s\n", text.c_str()); }
  bool askYesNo(const std::string&) override { return false; }
  std::vector<std::string> openFiles(const std::string&, const std::string&, const std::string&) override { return {}; }
  std::string openFile(const std::string&, const std::string&, const std::string&) override { return {}; }
  std::string saveFile(const std::string&, const std::string&, const std::string&, const std::string&) override {
    return {};
  }
  std::string chooseFolder(const std::string&, const std::string&) override { return {}; }
};

int stamp(const std::string& in) {
  const auto start = std::chrono::steady_clock::now();
  common::unit = "mm";
  textstamp::StampSettings s;
  s.input = in;
  s.pg_no = "All";
  s.of_pages = true;
  s.p_y = "15";
  s.text_align = "Centre";
  s.text_size = "12";
  s.fill_opacity = "50";
  s.linear = true;
  s.ang_rad = "0";
  s.stops = {{"1 0 0 0", "0.00"}, {"0 1 0 0", "1"}};
  PdfEngine engine;
  PrintingPrompter ui;
  common::Path out;
  if (!textstamp::write_text(s, engine, ui, Progress::none(), out)) return 1;
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("stamped %s in %.3f s\n", out.c_str(), seconds);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "generate" && argc == 4) return generate(argv[2], std::atoi(argv[3]));
  if (mode == "stamp" && argc == 3) return stamp(argv[2]);
  std::fprintf(stderr, "usage: %s generate <out.pdf> <pages> | stamp <in.pdf>\n", argv[0]);
  return 2;
}
