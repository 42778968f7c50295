#pragma once
// Inputs for the engine's damaged-file tests: files written object by object, and a shop job
// as Ghostscript writes it, to be cut and broken the way uploads and mail gateways break them.
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "support/damaged_files.h"
#include "support/other_writers.h"
#include "support/pdf_inspector.h"
#include "support/temp_dir.h"

namespace enginetest {

using testsupport::writeGhostscriptJob;

// A PDF of exactly the objects given (1 is the catalog), with its cross-reference table: no
// writer of ours rewrites them, so what they hold stays as written. A number not given is
// free in the table.
inline std::string rawPdf(const std::map<int, std::string>& objects) {
  std::string pdf = "%PDF-1.4\n";
  const int size = objects.rbegin()->first + 1;
  std::vector<std::size_t> at(size, 0);
  for (const auto& [number, body] : objects) {
    at[number] = pdf.size();
    pdf += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
  }
  const std::size_t xref = pdf.size();
  pdf += "xref\n0 " + std::to_string(size) + "\n0000000000 65535 f \n";
  for (int number = 1; number < size; ++number) {
    char line[32];
    std::snprintf(line, sizeof line, at[number] ? "%010zu 00000 n \n" : "%010zu 65535 f \n", at[number]);
    pdf += line;
  }
  return pdf + "trailer\n<< /Size " + std::to_string(size) + " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) +
         "\n%%EOF\n";
}

// A stream object of `data` whose dictionary holds `entries` (as written), then /Length `length`.
inline std::string streamObject(const std::string& length, const std::string& data, const std::string& entries = "") {
  return "<< " + (entries.empty() ? "" : entries + " ") + "/Length " + length + " >>\nstream\n" + data + "\nendstream";
}

// Pages whose /Contents hold what is not a stream, beside their streams: page 1
// [4 0 R null] (the page a shop met), page 2 a reference to a number between two streams,
// page 3 a number, page 4 [null] alone. Each stream draws a square of its own.
// With `streamsOnly`, the same pages with their streams alone: what readers that skip the rest
// show (poppler shows nothing of such a page).
inline std::string contentsNotStreamsPdf(bool streamsOnly = false) {
  const std::string page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300]";
  const std::string blue = "0 0 1 rg 20 20 100 100 re f", red = "1 0 0 rg 150 150 100 100 re f";
  auto contents = [&](const char* all, const char* streams) {
    return page + " /Contents " + (streamsOnly ? streams : all) + " >>";
  };
  return rawPdf({
      {1, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, "<< /Type /Pages /Kids [3 0 R 6 0 R 7 0 R 9 0 R] /Count 4 >>"},
      {3, contents("[4 0 R null]", "[4 0 R]")},
      {4, streamObject(std::to_string(blue.size()), blue)},
      {5, streamObject(std::to_string(red.size()), red)},
      {6, contents("[4 0 R 8 0 R 5 0 R]", "[4 0 R 5 0 R]")},
      {7, contents("8 0 R", "[]")},
      {8, "42"},
      {9, contents("[null]", "[]")},
  });
}

// `in` (a writer's file) with a null after page 1's content streams and before page 2's,
// written again as it was stored (object streams kept): `in` is what its pages show.
inline void withNullContents(const std::string& in, const std::string& out) {
  QPDF pdf;
  pdf.processFile(in.c_str());
  std::vector<QPDFObjectHandle> pages = pdf.getAllPages();
  for (std::size_t i = 0; i < 2 && i < pages.size(); ++i) {
    QPDFObjectHandle contents = pages[i].getKey("/Contents");
    std::vector<QPDFObjectHandle> items =
        contents.isArray() ? contents.getArrayAsVector() : std::vector<QPDFObjectHandle>{contents};
    items.insert(i == 0 ? items.end() : items.begin(), QPDFObjectHandle::newNull());
    pages[i].replaceKey("/Contents", QPDFObjectHandle::newArray(items));
  }
  QPDFWriter w(pdf, out.c_str());
  w.write();
}

}  // namespace enginetest
