#include "pdf_update.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include <cstdio>
#include <stdexcept>
#include <vector>

namespace testsupport {

Updated withUpdate(const std::string& pdf, std::size_t page_content) {
  QPDF q;
  q.processMemoryFile("original", pdf.data(), pdf.size());
  QPDFObjectHandle trailer = q.getTrailer();
  const QPDFObjGen root = trailer.getKey("/Root").getObjGen();
  const long long number = trailer.getKey("/Size").getIntValueAsInt();
  const std::size_t mark = pdf.rfind("startxref");
  if (mark == std::string::npos) throw std::runtime_error("no startxref");
  const long long prev = std::stoll(pdf.substr(mark + 9));
  auto ref = [](long long n, long long g = 0) { return std::to_string(n) + " " + std::to_string(g) + " R"; };

  Updated u{pdf, pdf.size()};
  if (u.bytes.back() != '\n' && u.bytes.back() != '\r') u.bytes += '\n';
  // The objects the update holds, by number, and where each begins.
  struct Written {
    long long number, generation;
    std::size_t at;
  };
  std::vector<Written> objects;
  auto object = [&](long long n, const std::string& body, long long g = 0) {
    objects.push_back({n, g, u.bytes.size()});
    u.bytes += std::to_string(n) + " " + std::to_string(g) + " obj\n" + body + "\nendobj\n";
  };
  object(number, "<< /Title (" + std::string(120, 'u') + ") /Producer (an update) >>");
  long long size = number + 1;
  if (page_content > 0) {
    QPDFObjectHandle tree = q.getRoot().getKey("/Pages");
    std::string content = "0.5 g 100 100 300 300 re f\n";
    while (content.size() < page_content) content += "% padding that an editor's content may hold\n";
    content.resize(page_content, '\n');
    object(number + 1, "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
    object(number + 2, "<< /Type /Page /Parent " + ref(tree.getObjectID(), tree.getGeneration()) +
                           " /MediaBox [0 0 595 842] /Resources << >> /Contents " + ref(number + 1) + " >>");
    // The root of the page tree again, with the new page last.
    std::string kids;
    for (const auto& kid : tree.getKey("/Kids").aitems()) kids += ref(kid.getObjectID(), kid.getGeneration()) + " ";
    QPDFObjectHandle copy = tree.shallowCopy();
    copy.removeKey("/Kids");
    copy.removeKey("/Count");
    std::string dict = copy.unparse();
    dict.insert(dict.size() - 2, " /Kids [" + kids + ref(number + 2) + "] /Count " +
                                     std::to_string(tree.getKey("/Count").getIntValue() + 1) + " ");
    object(tree.getObjectID(), dict, tree.getGeneration());
    size = number + 3;
  }
  const std::size_t xref_at = u.bytes.size();
  u.bytes += "xref\n";
  for (const Written& o : objects) {
    char entry[32];
    std::snprintf(entry, sizeof entry, "%010zu %05lld n \n", o.at, o.generation);
    u.bytes += std::to_string(o.number) + " 1\n" + entry;
  }
  u.bytes += "trailer\n<< /Size " + std::to_string(size) + " /Root " + ref(root.getObj(), root.getGen()) + " /Info " +
             ref(number) + " /Prev " + std::to_string(prev) + " >>\nstartxref\n" + std::to_string(xref_at) +
             "\n%%EOF\n";
  return u;
}

Linearized linearized(const std::string& pdf) {
  QPDF q;
  q.processFile(pdf.c_str());
  QPDFWriter w(q);
  w.setOutputMemory();
  w.setStaticID(true);
  w.setLinearization(true);
  w.write();
  auto buffer = w.getBufferSharedPointer();
  Linearized l;
  l.whole.assign(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
  const std::size_t e = l.whole.find("/E ", l.whole.find("/Linearized"));
  if (e == std::string::npos) throw std::runtime_error("no /E in the linearized copy of " + pdf);
  l.first_page = l.whole.substr(0, std::stoul(l.whole.substr(e + 3)));
  return l;
}

}  // namespace testsupport
