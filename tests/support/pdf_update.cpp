#include "pdf_update.h"

#include <qpdf/QPDF.hh>

#include <cstdio>
#include <stdexcept>

namespace testsupport {

Updated withUpdate(const std::string& pdf) {
  QPDF q;
  q.processMemoryFile("original", pdf.data(), pdf.size());
  QPDFObjectHandle trailer = q.getTrailer();
  const QPDFObjGen root = trailer.getKey("/Root").getObjGen();
  const long long number = trailer.getKey("/Size").getIntValueAsInt();
  const std::size_t mark = pdf.rfind("startxref");
  if (mark == std::string::npos) throw std::runtime_error("no startxref");
  const long long prev = std::stoll(pdf.substr(mark + 9));

  Updated u{pdf, pdf.size()};
  if (u.bytes.back() != '\n' && u.bytes.back() != '\r') u.bytes += '\n';
  const std::size_t object_at = u.bytes.size();
  u.bytes +=
      std::to_string(number) + " 0 obj\n<< /Title (" + std::string(120, 'u') + ") /Producer (an update) >>\nendobj\n";
  const std::size_t xref_at = u.bytes.size();
  char entry[32];
  std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", object_at);
  u.bytes += "xref\n" + std::to_string(number) + " 1\n" + entry;
  u.bytes += "trailer\n<< /Size " + std::to_string(number + 1) + " /Root " + std::to_string(root.getObj()) + " " +
             std::to_string(root.getGen()) + " R /Info " + std::to_string(number) + " 0 R /Prev " +
             std::to_string(prev) + " >>\nstartxref\n" + std::to_string(xref_at) + "\n%%EOF\n";
  return u;
}

}  // namespace testsupport
