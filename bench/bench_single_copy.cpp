// Single-copy benchmark: a generated A4 document imposed one copy per page, 8 pages per side
// on an automatic sheet, duplex, cut and stack, Repeat Off, with cut marks, side lay, register
// marks, OPA dots and a job description.
//   bench_single_copy generate <out.pdf> <pages>   writes the input with QPDF directly
//   bench_single_copy impose <in.pdf>              writes <in>_single.pdf beside it
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>

#include <chrono>
#include <cstdio>
#include <string>

#include "common/common.h"
#include "common/progress.h"
#include "common/prompter.h"
#include "imposition/single_copy/single_copy_writer.h"
#include "pdf/pdf_engine.h"

namespace {

// Vector content that differs from page to page, in CMYK.
std::string page_content(int n) {
  std::string s = "q 0 0 0 1 K 1 w 20 20 555.28 801.89 re S\n";
  char buf[160];
  for (int i = 0; i < 40; ++i) {
    const double y = 40 + i * 19.5;
    std::snprintf(buf, sizeof buf, "0.%d 0 0 0.5 K %.2f w 40 %.2f m 555 %.2f l S\n", (i + n) % 10,
                  0.25 + (i % 4) * 0.25, y, y + (n % 7));
    s += buf;
  }
  for (int i = 0; i < 12; ++i) {
    std::snprintf(buf, sizeof buf, "0 0.%d 0.%d 0 k %d %d 30 30 re f\n", (i + n) % 10, i % 10, 60 + i * 40,
                  100 + (n % 50) * 10);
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
    page.replaceKey("/Contents", pdf.newStream(page_content(n)));
    pdf.addPage(page, false);
  }
  QPDFWriter w(pdf, out.c_str());
  w.setCompressStreams(true);
  w.write();
  return 0;
}

class Reporter : public Prompter {
 public:
  void message(const std::string& text) override { std::fprintf(stderr, "%s\n", text.c_str()); }
  bool askYesNo(const std::string& text) override {
    std::fprintf(stderr, "%s yes\n", text.c_str());
    return true;
  }
  std::vector<std::string> openFiles(const std::string&, const std::string&, const std::string&) override { return {}; }
  std::string openFile(const std::string&, const std::string&, const std::string&) override { return {}; }
  std::string saveFile(const std::string&, const std::string&, const std::string&, const std::string&) override {
    return {};
  }
  std::string chooseFolder(const std::string&, const std::string&) override { return {}; }
};

int impose(const std::string& in) {
  const auto start = std::chrono::steady_clock::now();
  common::unit = "mm";
  common::tolerance = 1;
  singlecopy::SingleCopyJob job;
  job.pdf_in = in;
  job.auto_ = true;
  job.columns = "4";
  job.rows = "2";
  job.auto_rotate = false;
  job.auto_rotate_caption = "Rotate";
  job.xg = job.yg = "5";
  job.repeat = "Repeat Off";
  job.duplex = true;
  job.cut_stack = true;
  job.cut_marks = true;
  job.bleed = "3";
  job.bleed_length = "5";
  job.bleed_offset = "3";
  job.fold_v = "1";
  job.side_lay = true;
  job.r_mark = true;
  job.r_offset = "10";
  job.opa = true;
  job.opa_dia = "4";
  job.s_margin = "3";
  job.t_margin = "12.5";
  job.w_margin = "2";
  job.job_desc = "[filename] [pageof] [date]";
  PdfEngine engine;
  Reporter ui;
  if (!singlecopy::write_single_copy(job, engine, ui, Progress::none())) return 1;
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::fprintf(stderr, "imposed %s in %.3f s\n", job.pdf_out.string().c_str(), s);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "generate" && argc == 4) return generate(argv[2], std::stoi(argv[3]));
  if (mode == "impose" && argc == 3) return impose(argv[2]);
  std::fprintf(stderr, "usage: bench_single_copy generate <out.pdf> <pages> | impose <in.pdf>\n");
  return 2;
}
