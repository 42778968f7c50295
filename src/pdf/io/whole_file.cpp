#include "pdf/io/whole_file.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>

#include "pdf/io/file_ending.h"
#include "pdf/io/file_source.h"

namespace whole_file {

bool is_whole(const std::string& file) {
  if (!file_ending::ends_as_a_revision(file)) return false;
  // Its end read as the engine reads it (a "%%EOF" in a stream of an update ends nothing), and
  // the file from its header on, as the engine's open reads it.
  const file_ending::Reading reading = file_ending::reading_of(file);
  if (reading.ending != file_ending::Ending::Revision) return false;
  auto source = WindowedFileSource::open(file, static_cast<qpdf_offset_t>(reading.begin));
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
