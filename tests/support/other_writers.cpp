/*
 * Has outside programs rewrite a PDF: a table built on first use holds the command lines with
 * placeholders for the two paths, and a run fills them in and starts the program through
 * runProgram.
 */
#include "other_writers.h"

#include <stdexcept>

#include "pdf_inspector.h"
#include "temp_dir.h"

namespace testsupport {

const std::vector<OtherWriter>& otherWriters() {
  static const std::vector<OtherWriter> writers = {
      {"Ghostscript", {"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite", "-o", "OUT", "IN"}},
      {"cairo", {"pdftocairo", "-pdf", "IN", "OUT"}},
      {"MuPDF", {"mutool", "clean", "-gg", "-z", "IN", "OUT"}},
  };
  return writers;
}

const OtherWriter& otherWriter(const std::string& name) {
  for (const OtherWriter& w : otherWriters())
    if (w.name == name) return w;
  throw std::out_of_range("no writer named " + name);
}

bool rewriteWith(const OtherWriter& writer, const std::string& in, const std::string& out) {
  std::vector<std::string> argv = writer.argv;
  for (std::string& a : argv) {
    if (a == "IN") a = in;
    if (a == "OUT") a = out;
  }
  std::string said;
  // A program that cannot be started comes back as 127 and so fails here like one that ran badly.
  return runProgram(argv, &said) == 0 && fileSize(out) > 0;
}

}  // namespace testsupport
