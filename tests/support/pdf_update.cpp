/*
 * Builds test PDFs in memory by editing bytes: updates whose cross-reference is a table or a
 * stream, a hybrid file and a linearized copy. The first three functions use QPDF only to read the
 * trailer, page tree or object offsets, then append hand-written text, leaving the bytes before it
 * as given. Each takes the previous cross-reference's offset from the last "startxref" and notes a
 * new offset just before writing what it points to. Only the linearized copy is written by QPDF.
 */
#include "pdf_update.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include <cstdio>
#include <iterator>
#include <map>
#include <stdexcept>
#include <vector>

namespace testsupport {

// New objects are numbered from the trailer's /Size up: at /Size 12 the info dictionary is 12, the
// content 13, the page 14 and the new /Size 15. The page tree's root is written again under its
// own number, so the /Parent of the existing kids still leads to it.
Updated withUpdate(const std::string& pdf, std::size_t page_content, MarkIn in, std::size_t gap) {
  if ((in == MarkIn::Stream || in == MarkIn::EmbeddedEnd || in == MarkIn::PreviousEndInStream) && page_content == 0)
    throw std::runtime_error("a mark in a stream needs a page");
  QPDF q;
  q.processMemoryFile("original", pdf.data(), pdf.size());
  QPDFObjectHandle trailer = q.getTrailer();
  const QPDFObjGen root = trailer.getKey("/Root").getObjGen();
  const long long number = trailer.getKey("/Size").getIntValueAsInt();
  const std::size_t mark = pdf.rfind("startxref");
  if (mark == std::string::npos) throw std::runtime_error("no startxref");
  // Nine is the length of "startxref"; stoll skips the line end after it and stops behind the
  // digits.
  const long long prev = std::stoll(pdf.substr(mark + 9));
  auto ref = [](long long n, long long g = 0) { return std::to_string(n) + " " + std::to_string(g) + " R"; };

  // update_at stays at the old size, so a line end added here and the gap belong to the update. An
  // empty input has already thrown for want of a "startxref", so back() has a byte to read.
  Updated u{pdf, pdf.size(), std::string::npos};
  if (u.bytes.back() != '\n' && u.bytes.back() != '\r') u.bytes += '\n';
  u.bytes += std::string(gap, '\n');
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
  const std::string previousEnd = "startxref\n" + std::to_string(prev) + "\n%%EOF\n";
  const std::string inTitle = in == MarkIn::String                ? "\n%%EOF\n"
                              : in == MarkIn::PreviousEndInString ? "\n" + previousEnd
                                                                  : "";
  object(number, "<< /Title (" + std::string(120, 'u') + inTitle + ") /Producer (an update) >>");
  if (in == MarkIn::Comment) u.bytes += "% saved by an editor\n%%EOF\n";
  long long size = number + 1;
  if (page_content > 0) {
    QPDFObjectHandle tree = q.getRoot().getKey("/Pages");
    std::string content = "0.5 g 100 100 300 300 re f\n";
    if (in == MarkIn::Stream) content += "%%EOF\n";
    // The end of a file the content carries along: its offset leads nowhere in this one.
    if (in == MarkIn::EmbeddedEnd) content += "% trailer\n% << /Size 3 >>\nstartxref\n9\n%%EOF\n";
    if (in == MarkIn::PreviousEndInStream) content += "endstream\nendobj\n" + previousEnd;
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
    // unparse() ends in ">>", so two bytes before the end is still inside the dictionary. /Count
    // covers the new page: 3 becomes 4.
    dict.insert(dict.size() - 2, " /Kids [" + kids + ref(number + 2) + "] /Count " +
                                     std::to_string(tree.getKey("/Count").getIntValue() + 1) + " ");
    object(tree.getObjectID(), dict, tree.getGeneration());
    size = number + 3;
  }
  const std::size_t xref_at = u.bytes.size();
  u.bytes += "xref\n";
  // Each object gets a subsection of its own, so the numbers need not be adjacent or sorted. An
  // entry must be exactly 20 bytes, the space and line feed at its end included.
  for (const Written& o : objects) {
    char entry[32];
    std::snprintf(entry, sizeof entry, "%010zu %05lld n \n", o.at, o.generation);
    u.bytes += std::to_string(o.number) + " 1\n" + entry;
  }
  u.bytes += "trailer\n<< /Size " + std::to_string(size) + " /Root " + ref(root.getObj(), root.getGen()) + " /Info " +
             ref(number) + " /Prev " + std::to_string(prev) + " >>\nstartxref\n" + std::to_string(xref_at) +
             "\n%%EOF\n";
  // The update's own "%%EOF" comes last, so the first one found from update_at is the mark.
  if (in != MarkIn::Nowhere) u.mark_at = u.bytes.find("%%EOF", u.update_at);
  return u;
}

// At /Size 12 the info dictionary is 12 and the stream 13, giving /Index [12 2] and /Size 14. The
// stream also lists itself, at the offset startxref names.
std::string withStreamUpdate(const std::string& pdf, bool endobj) {
  QPDF q;
  q.processMemoryFile("original", pdf.data(), pdf.size());
  QPDFObjectHandle trailer = q.getTrailer();
  const std::string number = std::to_string(trailer.getKey("/Size").getIntValueAsInt());
  const std::string stream = std::to_string(trailer.getKey("/Size").getIntValueAsInt() + 1);
  const std::size_t mark = pdf.rfind("startxref");
  if (mark == std::string::npos) throw std::runtime_error("no startxref");
  const std::string prev = std::to_string(std::stoll(pdf.substr(mark + 9)));
  std::string bytes = pdf;
  if (bytes.back() != '\n' && bytes.back() != '\r') bytes += '\n';
  const std::size_t info = bytes.size();
  bytes += number + " 0 obj\n<< /Title (an update) /Producer (an update) >>\nendobj\n";
  const std::size_t xref = bytes.size();
  // Entries of type 1: the offset in four bytes, generation 0 in two.
  std::string entries;
  for (std::size_t at : {info, xref}) {
    entries += '\1';
    // Most significant byte first: offset 1000 becomes 00 00 03 E8. Offsets must fit four bytes.
    for (int shift = 24; shift >= 0; shift -= 8) entries += static_cast<char>((at >> shift) & 0xff);
    entries += std::string(2, '\0');
  }
  bytes += stream + " 0 obj\n<< /Type /XRef /Size " + std::to_string(std::stoi(stream) + 1) + " /W [1 4 2] /Index [" +
           number + " 2] /Root " + trailer.getKey("/Root").unparse() + " /Info " + number + " 0 R /Prev " + prev +
           " /Length " + std::to_string(entries.size()) + " >>\nstream\n" + entries + "\nendstream\n" +
           (endobj ? "endobj\n" : "") + "startxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return bytes;
}

std::string hybridOf(const std::string& pdf) {
  QPDF q;
  q.processMemoryFile("streams", pdf.data(), pdf.size());
  const std::size_t mark = pdf.rfind("startxref");
  if (mark == std::string::npos) throw std::runtime_error("no startxref");
  const long long stream_at = std::stoll(pdf.substr(mark + 9));
  if (pdf.compare(static_cast<std::size_t>(stream_at), 4, "xref") == 0)
    throw std::runtime_error("a cross-reference table, not a stream");
  // The objects stored on their own, by number; those in object streams the stream lists.
  std::map<int, long long> alone;
  for (const auto& [og, entry] : q.getXRefTable())
    if (entry.getType() == 1) alone[og.getObj()] = entry.getOffset();
  // Cutting at the last "startxref" moves no object, so the offsets QPDF read still hold in the
  // table.
  std::string bytes = pdf.substr(0, mark);
  const std::size_t table_at = bytes.size();
  bytes += "xref\n0 1\n0000000000 65535 f \n";
  // Consecutive numbers share a subsection: objects 1, 2, 3 and 7 give "1 3" and "7 1". This
  // relies on the map's order.
  for (auto run = alone.begin(); run != alone.end();) {
    auto end = run;
    while (std::next(end) != alone.end() && std::next(end)->first == end->first + 1) ++end;
    ++end;
    bytes += std::to_string(run->first) + " " + std::to_string(std::distance(run, end)) + "\n";
    for (; run != end; ++run) {
      char entry[32];
      std::snprintf(entry, sizeof entry, "%010lld 00000 n \n", run->second);
      bytes += entry;
    }
  }
  QPDFObjectHandle trailer = q.getTrailer();
  bytes += "trailer\n<< /Size " + std::to_string(trailer.getKey("/Size").getIntValue()) + " /Root " +
           trailer.getKey("/Root").unparse() + " /XRefStm " + std::to_string(stream_at) + " >>\nstartxref\n" +
           std::to_string(table_at) + "\n%%EOF\n";
  return bytes;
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
  // Without "/Linearized" the inner find gives npos, which makes the outer one fail too, so one
  // check covers both.
  const std::size_t e = l.whole.find("/E ", l.whole.find("/Linearized"));
  if (e == std::string::npos) throw std::runtime_error("no /E in the linearized copy of " + pdf);
  l.first_page = l.whole.substr(0, std::stoul(l.whole.substr(e + 3)));
  return l;
}

}  // namespace testsupport
