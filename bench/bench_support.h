// Pieces every benchmark program shares: the generated A4 input, a console prompter, the end of
// a refused run and a timer.
// Header-only, since each bench_*.cpp is built into a program of its own.
#pragma once

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "common/prompter.h"
#include "pdf/pdf_engine.h"

namespace bench {

constexpr double kA4W = 595.28, kA4H = 841.89;

enum class Ink { Colour, Grey };

// Vector content that differs from page to page: a frame, 40 lines of varied width and, with
// `boxes`, 12 filled boxes, in CMYK ("k" and "K" alone for grey pages); `extra` is drawn last.
inline std::string page_content(int n, Ink ink = Ink::Colour, bool boxes = true, const std::string& extra = {}) {
  const bool colour = ink == Ink::Colour;
  std::string s = "q 0 0 0 1 K 1 w 20 20 555.28 801.89 re S\n";
  char buf[160];
  for (int i = 0; i < 40; ++i) {
    const double y = 40 + i * 19.5;
    if (colour)
      std::snprintf(buf, sizeof buf, "0.%d 0 0 0.5 K %.2f w 40 %.2f m 555 %.2f l S\n", (i + n) % 10,
                    0.25 + (i % 4) * 0.25, y, y + (n % 7));
    else
      std::snprintf(buf, sizeof buf, "0 0 0 0.%d K %.2f w 40 %.2f m 555 %.2f l S\n", 1 + (i + n) % 9,
                    0.25 + (i % 4) * 0.25, y, y + (n % 7));
    s += buf;
  }
  for (int i = 0; boxes && i < 12; ++i) {
    if (colour)
      std::snprintf(buf, sizeof buf, "0 0.%d 0.%d 0 k %d %d 30 30 re f\n", (i + n) % 10, i % 10, 60 + i * 40,
                    100 + (n % 50) * 10);
    else
      std::snprintf(buf, sizeof buf, "0 0 0 0.%d k %d %d 30 30 re f\n", 1 + (i + n) % 9, 60 + i * 40,
                    100 + (n % 50) * 10);
    s += buf;
  }
  return s + extra + "Q\n";
}

// Writes `pages` pages (A4 unless a size is given), page n drawing content(n), with QPDF
// directly (not through the code being measured). Every page shares one resource dictionary,
// as producers commonly do.
template <class Content>
int write_a4_document(const std::string& out, int pages, Content content, const std::string& resources = "<< >>",
                      double width = kA4W, double height = kA4H) {
  QPDF pdf;
  pdf.emptyPDF();
  auto shared = pdf.makeIndirectObject(QPDFObjectHandle::parse(resources));
  char box[96];
  std::snprintf(box, sizeof box, "<< /Type /Page /MediaBox [0 0 %.2f %.2f] >>", width, height);
  for (int n = 1; n <= pages; ++n) {
    auto page = pdf.makeIndirectObject(QPDFObjectHandle::parse(box));
    page.replaceKey("/Resources", shared);
    page.replaceKey("/Contents", pdf.newStream(content(n)));
    pdf.addPage(page, false);
  }
  QPDFWriter w(pdf, out.c_str());
  w.setCompressStreams(true);
  w.setDeterministicID(true);  // the same input, byte for byte, every time
  w.write();
  return 0;
}

// Says every message and question on stderr and gives one fixed answer: a benchmark has nobody
// to click OK. Counts the messages, for refused().
class ConsolePrompter : public Prompter {
 public:
  explicit ConsolePrompter(bool answer) : answer_(answer) {}
  void message(const std::string& text) final {
    ++told;
    say(text);
  }
  bool askYesNo(const std::string& text) override {
    std::fprintf(stderr, "%s %s\n", text.c_str(), answer_ ? "yes" : "no");
    return answer_;
  }
  std::vector<std::string> openFiles(const std::string&, const std::string&, const std::string&) override { return {}; }
  std::string openFile(const std::string&, const std::string&, const std::string&) override { return {}; }
  std::string saveFile(const std::string&, const std::string&, const std::string&, const std::string&) override {
    return {};
  }
  std::string chooseFolder(const std::string&, const std::string&) override { return {}; }

  int told = 0;  // messages said

 protected:
  // Where a message goes, once counted.
  virtual void say(const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); }

 private:
  bool answer_;
};

// A run the tool refused is no run to time: its status is 1, and stderr holds the tool's own
// words (said through `ui` as they came; a tool that said nothing is named so, with `what`).
// Every benchmark ends a refused run this way.
inline int refused(const ConsolePrompter& ui, const std::string& what) {
  if (ui.told == 0) std::fprintf(stderr, "%s: refused without a message\n", what.c_str());
  return 1;
}

// The same for a benchmark that drives the engine itself: the engine's words on what failed.
inline int refused(const PdfEngine& engine, const std::string& what) {
  std::fprintf(stderr, "%s: %s\n", what.c_str(), engine.LastError().c_str());
  return 1;
}

using Clock = std::chrono::steady_clock;

inline double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace bench
