#pragma once
// How a PDF file ends, read from its bytes alone: the one reading that the engine's open and
// the hot folder's watch share, with the bits of file syntax both rely on.
#include <cstddef>
#include <string>
#include <string_view>

namespace file_ending {

// PDF white space: NUL, tab, line feed, form feed, carriage return and space.
constexpr bool is_white(char c) { return c == '\0' || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

// How far from its end a whole file's "%%EOF" lies at most.
constexpr std::size_t kEndWindow = 1024;
// The piece a file is read in when more than its end is looked at.
constexpr std::size_t kReadPiece = 65536;

// What the library warns, in the words of QPDF 11.3, when it finds no "%PDF-" within the
// first bytes of a file, and when it rebuilds a cross-reference it could not read.
constexpr std::string_view kNoHeaderWarning = "can't find PDF header";
constexpr std::string_view kRebuildWarning = "Attempting to reconstruct cross-reference table";

enum class Ending {
  // "startxref", its offset and "%%EOF", each on a line of its own, within the last
  // kEndWindow bytes, and nothing after but white space.
  Revision,
  // After the last "%%EOF" only bytes that hold no file syntax (junk, padding, a mail
  // boundary), of any length.
  JunkAfterEnd,
  // After the last "%%EOF" an object header ("N G obj"), "xref" (and a number) or "trailer"
  // (and "<<") with no complete "startxref" offset after it: an update cut on its way, or a
  // linearized file cut after its first-page section.
  CutInUpdate,
  // No "%%EOF" at all, or a file that cannot be read.
  NoEnd,
};

Ending ending_of(const std::string& file);

// ending_of(file) == Ending::Revision, from the file's last kEndWindow bytes alone: what a watch
// asks of a file still arriving, however large it is.
bool ends_as_a_revision(const std::string& file);

// Whether a "%PDF-" comes before the first object header of `file` (however far in). A file
// without one is the end of a file whose beginning never arrived.
bool header_before_first_object(const std::string& file);

}  // namespace file_ending
