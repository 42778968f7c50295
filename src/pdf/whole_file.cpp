#include "pdf/whole_file.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>

#include <algorithm>
#include <cstring>
#include <fstream>

#include "pdf/file_source.h"

namespace whole_file {

namespace {

bool is_white(char c) { return c == '\0' || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

// The file ends as a revision ends: "startxref", its offset and "%%EOF", each on a line of its
// own, and nothing after but white space. A file cut after an earlier revision's end mark, in
// the middle of an update appended to it, has that update's first bytes after the mark.
bool ends_as_a_revision(const std::string& file) {
  std::ifstream in(file, std::ios::binary | std::ios::ate);
  if (!in) return false;
  const std::streamoff size = in.tellg();
  const std::streamoff start = std::max<std::streamoff>(0, size - static_cast<std::streamoff>(kEndWindow));
  std::string tail(static_cast<std::size_t>(size - start), '\0');
  in.seekg(start);
  in.read(tail.data(), static_cast<std::streamsize>(tail.size()));
  if (!in) return false;
  const std::size_t eof = tail.rfind("%%EOF");
  if (eof == std::string::npos) return false;
  if (!std::all_of(tail.begin() + static_cast<std::ptrdiff_t>(eof + 5), tail.end(), is_white)) return false;
  // Backwards from the mark: white space, the offset's digits, white space, "startxref".
  std::size_t at = eof;
  auto skip = [&](auto keep) {
    const std::size_t from = at;
    while (at > 0 && keep(tail[at - 1])) --at;
    return from - at;
  };
  if (skip(is_white) == 0) return false;
  if (skip([](char c) { return c >= '0' && c <= '9'; }) == 0) return false;
  if (skip(is_white) == 0) return false;
  constexpr std::string_view kStartxref = "startxref";
  return at >= kStartxref.size() && tail.compare(at - kStartxref.size(), kStartxref.size(), kStartxref) == 0;
}

}  // namespace

bool is_whole(const std::string& file) {
  if (!ends_as_a_revision(file)) return false;
  auto source = WindowedFileSource::open(file);
  if (!source) return false;
  QPDF pdf;
  pdf.setSuppressWarnings(true);
  // Repair would rebuild a cross-reference out of half a file and call it good.
  pdf.setAttemptRecovery(false);
  try {
    pdf.processInputSource(source);
  } catch (const QPDFExc& e) {
    // The password is asked for once the cross-reference has been read.
    return e.getErrorCode() == qpdf_e_password && !pdf.anyWarnings();
  } catch (const std::exception&) {
    return false;
  }
  return !pdf.anyWarnings();
}

}  // namespace whole_file
