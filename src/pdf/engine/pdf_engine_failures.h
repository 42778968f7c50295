#pragma once
// The one mapping from what went wrong to the code and the words the operator reads: a
// library's exception, a read the system failed, and a file found damaged.

#include "pdf/pdf_engine.h"

#include "pdf/engine/object_copier.h"
#include "pdf/io/atomic_file.h"

#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFSystemError.hh>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <exception>
#include <new>
#include <string>

namespace pdf_engine_detail {

// What the operator reads when the machine runs out of memory.
inline constexpr const char* kOutOfMemory = "there is not enough memory";

// "<file> is damaged (<what>)": what every refusal of a damaged file says, at its opening or
// found later.
inline std::string damagedText(const std::string& file, const std::string& what) {
  return file + " is damaged (" + what + ")";
}
// The same of what page `page` (from 1) holds: "a.pdf is damaged (page 3's content is missing)".
inline std::string pageDamagedText(const std::string& file, std::size_t page, const std::string& what) {
  return damagedText(file, "page " + std::to_string(page) + "'s " + what);
}

// The program's log: a library's own words about a file, for whoever diagnoses it.
inline void logLibraryError(const std::string& file, const char* what) {
  std::fprintf(stderr, "plivane: %s: %s\n", file.c_str(), what);
}

// Runs `keep`, what is kept of an input's `entry`; false when the library fails, which is said in
// the log: what a document says of itself never costs the output. Running out of memory still
// does.
template <class Keep>
bool keeping(const char* entry, Keep keep) {
  try {
    keep();
    return true;
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& e) {
    logLibraryError(std::string("an input's ") + entry, e.what());
    return false;
  }
}

// What the engine was doing when the library failed, which the operator is told with the
// cause: opening an input, reading an open input (its pages, while placing or checking them),
// making the output document with no input involved, or writing the output.
enum class Step { Opening, Reading, Making, Writing };

// A read of an input that failed at the system (WindowedFileSource::readError): the library
// takes it for damage and goes on, so its own exception never tells it.
struct ReadFailure {
  std::string name;  // the input's file name
  int error = 0;     // errno, or atomic_file::kShrank; 0 for none
};

struct Failure {
  PdfError code;
  std::string text;
};

// The words for a read of an input the system failed: at the opening the file is the one the
// operator is told of; later the message names the output, and these the input.
inline Failure describeReadFailure(Step step, const ReadFailure& read) {
  const std::string cause = "(" + atomic_file::read_reason(read.error) + ")";
  return {PdfError::ReadFailed,
          step == Step::Opening ? "the file could not be read " + cause : read.name + " could not be read " + cause};
}

// The one mapping from a library exception to the code and the words the operator reads:
// running out of memory says so at every step; a system error says what the system said (for
// an input, read_reason; for the output, atomic_file::reason), anything else what the step
// could not do, the library's own words going to the log after `file`'s name. `file` is the
// input opened or read, or the output written ("" for one in memory).
inline Failure describeFailure(Step step, const std::exception& e, const std::string& file,
                               const ReadFailure& read = {}) {
  if (dynamic_cast<const std::bad_alloc*>(&e)) return {PdfError::OutOfMemory, kOutOfMemory};
  if (const auto* deep = dynamic_cast<const pdf_engine_detail::CopyTooDeep*>(&e))
    return {PdfError::Damaged, deep->what()};
  const auto* exc = dynamic_cast<const QPDFExc*>(&e);
  const auto* sys = dynamic_cast<const QPDFSystemError*>(&e);
  int readError = read.error;
  if (step != Step::Writing && !readError) {
    if (sys) readError = sys->getErrno();
    else if (exc && exc->getErrorCode() == qpdf_e_system) readError = EIO;
  }
  if (readError) return describeReadFailure(step, {read.error ? read.name : file, readError});
  switch (step) {
    case Step::Opening:
      if (exc && exc->getErrorCode() == qpdf_e_password) return {PdfError::Encrypted, file + " needs a password"};
      logLibraryError(file, e.what());
      return {PdfError::NotPdf, file + " is not a PDF or is damaged"};
    case Step::Reading:
      logLibraryError(file, e.what());
      return {PdfError::Other, "part of an input PDF cannot be read"};
    case Step::Making:
      logLibraryError("the output document", e.what());
      return {PdfError::Other, "the PDF library failed while writing it"};
    case Step::Writing:
      if (sys) return {PdfError::WriteFailed, atomic_file::reason(sys->getErrno())};
      logLibraryError(file.empty() ? std::string("the output document") : file, e.what());
      return {PdfError::WriteFailed, "the file could not be written"};
  }
  return {PdfError::Other, "the file could not be written"};
}

}  // namespace pdf_engine_detail
