#include "pdf/whole_file.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>

#include <algorithm>
#include <fstream>

#include "pdf/file_source.h"

namespace whole_file {

namespace {

bool ends_with_eof_mark(const std::string& file) {
  std::ifstream in(file, std::ios::binary | std::ios::ate);
  if (!in) return false;
  const std::streamoff size = in.tellg();
  const std::streamoff start = std::max<std::streamoff>(0, size - static_cast<std::streamoff>(kEndWindow));
  std::string tail(static_cast<std::size_t>(size - start), '\0');
  in.seekg(start);
  in.read(tail.data(), static_cast<std::streamsize>(tail.size()));
  return in && tail.find("%%EOF") != std::string::npos;
}

}  // namespace

bool is_whole(const std::string& file) {
  if (!ends_with_eof_mark(file)) return false;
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
