#pragma once
// Inputs for the engine's damaged-file tests: files written object by object, and a shop job
// as Ghostscript writes it, to be cut and broken the way uploads and mail gateways break them.
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "support/other_writers.h"
#include "support/pdf_inspector.h"
#include "support/temp_dir.h"

namespace enginetest {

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

inline std::string streamObject(const std::string& length, const std::string& data) {
  return "<< /Length " + length + " >>\nstream\n" + data + "\nendstream";
}

// A job of `pages` pages from Ghostscript's pdfwrite, each with a line of text ("Page n") and
// a filled square; false when Ghostscript is missing or fails.
inline bool writeGhostscriptJob(const std::string& pdf, int pages) {
  const std::string ps = pdf + ".ps";
  const std::string program = "%!PS\n/Helvetica findfont 24 scalefont setfont\n1 1 " + std::to_string(pages) +
                              " { /n exch def 72 700 moveto (Page ) show n 10 string cvs show\n"
                              "0.2 0.4 0.8 setrgbcolor 72 400 200 200 rectfill 0 setgray showpage } for\n";
  if (!testsupport::writeFile(ps, program)) return false;
  return testsupport::rewriteWith(testsupport::otherWriters()[0], ps, pdf);
}

}  // namespace enginetest
