#pragma once
// The same document as other programs write it, for checks on files not made by QPDF or us.
#include <string>
#include <vector>

namespace testsupport {

struct OtherWriter {
  std::string name;               // "Ghostscript", "cairo", "MuPDF"
  std::vector<std::string> argv;  // the command, with "IN" and "OUT" for the two files
};

// Ghostscript's pdfwrite, poppler's cairo output and MuPDF's clean (object streams kept).
const std::vector<OtherWriter>& otherWriters();

// The writer of that name; throws std::out_of_range for a name not listed.
const OtherWriter& otherWriter(const std::string& name);

// `in` rewritten by `writer` into `out`; false when the program is missing or fails.
bool rewriteWith(const OtherWriter& writer, const std::string& in, const std::string& out);

}  // namespace testsupport
