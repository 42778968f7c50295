#pragma once
// A large job for the memory tests: a few hundred pages of text, vector drawing and an image
// of its own each, in object streams, with page labels and bookmarks; and the program's
// resident size.
#include <gtest/gtest.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace memtest {

// A sanitizer keeps freed memory away from reuse on purpose: the resident size then says
// nothing of what a job left behind.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif
#else
inline constexpr bool kSanitized = false;
#endif

// The job's pages, and the runs of it each test makes.
inline constexpr int kPages = 250;
inline constexpr int kRuns = 5;

// Resident size of this process in MB.
inline double resident_mb() {
  std::ifstream statm("/proc/self/statm");
  long long size = 0, resident = 0;
  statm >> size >> resident;
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Resident sizes as the reports print them.
inline std::string figures(const std::vector<double>& mb) {
  std::string out;
  for (double v : mb) out += (out.empty() ? "" : ", ") + std::to_string(static_cast<int>(v + 0.5)) + " MB";
  return out;
}

// Prints the resident size after each of the kRuns runs of `name`, and checks that none after
// the first is more than 10 % above it.
inline void expect_runs_keep_the_first_size(const char* name, const std::vector<double>& after) {
  std::printf("%s: resident after each run: %s\n", name, figures(after).c_str());
  for (int run = 1; run < kRuns; ++run)
    EXPECT_LE(after[run], after[0] * 1.10) << name << ", run " << run + 1 << ": " << figures(after);
}

// Pages 3 and 4 of every four: whole leaves.
inline bool job_grey_page(int n) { return n % 4 == 3 || n % 4 == 0; }
inline int job_grey_pages(int pages) {
  int grey = 0;
  for (int n = 1; n <= pages; ++n) grey += job_grey_page(n);
  return grey;
}

// Writes the job: `pages` A4 pages, each with 60 lines of text, 200 strokes and fills, 20
// comments, a font and a 96 x 96 image that no other page shares; the pages job_grey_page
// names are in black and grey alone. Some pages are turned, some cropped.
inline void write_large_job(const std::string& path, int pages) {
  QPDF pdf;
  pdf.emptyPDF();
  auto font = pdf.makeIndirectObject(
      QPDFObjectHandle::parse("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"));
  QPDFPageDocumentHelper helper(pdf);
  auto outlines = QPDFObjectHandle::newArray();
  std::vector<QPDFObjectHandle> items;
  for (int n = 1; n <= pages; ++n) {
    std::string content = "q BT /F1 9 Tf 36 800 Td 11 TL\n";
    char buf[200];
    for (int line = 0; line < 60; ++line) {
      std::snprintf(buf, sizeof buf, "(Page %d line %d: the quick brown fox jumps over the lazy dog) Tj T*\n", n, line);
      content += buf;
    }
    content += "ET\n";
    const bool grey = job_grey_page(n);
    for (int i = 0; i < 200; ++i) {
      char ink[64];
      if (grey) std::snprintf(ink, sizeof ink, "0 0 0 %.2f k", 0.1 + (i % 9) / 10.0);
      else
        std::snprintf(ink, sizeof ink, "%.2f %.2f %.2f 0.1 k", (i % 10) / 10.0, (n % 10) / 10.0, ((i + n) % 7) / 7.0);
      std::snprintf(buf, sizeof buf, "%s %d %d %d %d re f 0.%d w %d %d m %d %d l S\n", ink, 40 + (i * 13) % 500,
                    40 + (i * 29 + n) % 700, 5 + i % 20, 5 + n % 20, 1 + i % 9, 30 + i, 30 + (i * n) % 780, 560 - i,
                    800 - (i * 3) % 760);
      content += buf;
    }
    content += "BT /F2 8 Tf 36 20 Td (set in a font of its own) Tj ET\n";
    content += "q 120 0 0 120 400 60 cm /Im1 Do Q Q\n";
    std::string pixels(96 * 96 * (grey ? 1 : 3), '\0');
    for (std::size_t i = 0; i < pixels.size(); ++i)
      pixels[i] = static_cast<char>((i * 7 + static_cast<std::size_t>(n) * 131 + (i / 96) * 17) & 0xff);
    auto image = QPDFObjectHandle::newStream(&pdf, pixels);
    image.replaceDict(QPDFObjectHandle::parse(
        std::string("<< /Type /XObject /Subtype /Image /Width 96 /Height 96 /BitsPerComponent 8 /ColorSpace ") +
        (grey ? "/DeviceGray" : "/DeviceRGB") + " >>"));
    auto page = QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 595.28 841.89] >>");
    auto resources = QPDFObjectHandle::newDictionary();
    // A font of the page's own, widths and all, as documents assembled from many sources hold.
    auto widths = QPDFObjectHandle::newArray();
    for (int c = 32; c < 256; ++c) widths.appendItem(QPDFObjectHandle::newInteger(250 + (c * n) % 500));
    auto own = pdf.makeIndirectObject(
        QPDFObjectHandle::parse("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FirstChar 32 /LastChar 255 >>"));
    own.replaceKey("/Widths", pdf.makeIndirectObject(widths));
    resources.replaceKey("/Font", QPDFObjectHandle::newDictionary({{"/F1", font}, {"/F2", own}}));
    resources.replaceKey("/XObject", QPDFObjectHandle::newDictionary({{"/Im1", image}}));
    page.replaceKey("/Resources", resources);
    page.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, content));
    // Comments, as a reviewed proof carries them.
    auto annots = QPDFObjectHandle::newArray();
    for (int a = 0; a < 20; ++a) {
      std::snprintf(buf, sizeof buf,
                    "<< /Type /Annot /Subtype /Square /Rect [%d %d %d %d] /C [%s] /Border [0 0 1] "
                    "/Contents (note %d of page %d) /F 4 >>",
                    40 + a * 25, 700, 60 + a * 25, 720, grey ? "0" : "1 0 0", a, n);
      annots.appendItem(pdf.makeIndirectObject(QPDFObjectHandle::parse(buf)));
    }
    page.replaceKey("/Annots", annots);
    if (n % 3 == 0) page.replaceKey("/Rotate", QPDFObjectHandle::newInteger(90));
    if (n % 5 == 0) page.replaceKey("/CropBox", QPDFObjectHandle::parse("[20 20 575.28 821.89]"));
    helper.addPage(QPDFPageObjectHelper(pdf.makeIndirectObject(page)), false);
  }
  auto all = pdf.getAllPages();
  auto root = pdf.getRoot();
  auto outline = pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Outlines >>"));
  QPDFObjectHandle first, prev;
  int count = 0;
  for (int n = 0; n < pages; n += 10) {
    auto item = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
    item.replaceKey("/Title", QPDFObjectHandle::newUnicodeString("Section " + std::to_string(n / 10 + 1)));
    item.replaceKey("/Parent", outline);
    item.replaceKey("/Dest", QPDFObjectHandle::newArray({all[n], QPDFObjectHandle::newName("/Fit")}));
    if (prev.isInitialized()) {
      prev.replaceKey("/Next", item);
      item.replaceKey("/Prev", prev);
    } else {
      first = item;
    }
    prev = item;
    ++count;
  }
  outline.replaceKey("/First", first);
  outline.replaceKey("/Last", prev);
  outline.replaceKey("/Count", QPDFObjectHandle::newInteger(count));
  root.replaceKey("/Outlines", outline);
  root.replaceKey("/PageLabels", QPDFObjectHandle::parse("<< /Nums [0 << /S /r >> 4 << /S /D >>] >>"));
  QPDFWriter w(pdf, path.c_str());
  w.setObjectStreamMode(qpdf_o_generate);
  w.setStreamDataMode(qpdf_s_compress);
  w.write();
}

}  // namespace memtest
