#pragma once
// How a PDF file ends, read from its bytes alone: the one reading that the engine's open and
// the hot folder's watch share, with the bits of file syntax both rely on.
#include <cstddef>
#include <cstdint>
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

// A revision ends where "startxref", its offset and "%%EOF" stand outside any object, the mark
// followed by nothing, white space or the start of an update. Other file syntax counts only
// where a reader takes it as such: an object header "N G obj" at the start of a line and
// followed by an object, "xref" at the start of a line and followed by a subsection line,
// "trailer" at the start of a line and followed by "<<", "startxref" as a word of its own. An
// object's strings, comments and streams are passed over, so a "%%EOF" in a comment, a string or
// a stream of an update ends nothing, even where its offset leads to an earlier cross-reference.
enum class Ending {
  // "startxref", its offset and "%%EOF", each on a line of its own, within the last
  // kEndWindow bytes, ending a revision, and nothing after but white space.
  Revision,
  // After the last revision's end only bytes that hold no file syntax (junk, padding, a mail
  // boundary, words), of any length.
  JunkAfterEnd,
  // After the last revision's end the syntax of an update with no complete "startxref" offset
  // after it: an update cut on its way, or a linearized file cut after its first-page section.
  CutInUpdate,
  // No revision's end at all, or a file that cannot be read.
  NoEnd,
};

// How `file` ends, and the part of it the library is to read: from its header (the first
// "%PDF-" before its first object, 0 when there is none) to the end of its last revision when
// junk follows that, else to the end of the file.
struct Reading {
  Ending ending = Ending::NoEnd;
  std::uint64_t begin = 0;
  std::uint64_t end = 0;
};
Reading reading_of(const std::string& file);

// reading_of(file).ending.
Ending ending_of(const std::string& file);

// Whether the file's last bytes are "%%EOF" and white space: a file without a revision's end
// that still ends so (a hand-made one without "startxref") was not cut short.
bool marked_at_end(const std::string& file);

// Whether the last kEndWindow bytes of `file` end as a revision does ("startxref", its offset
// and "%%EOF", then only white space): what a watch asks of a file still arriving, however
// large it is, before it asks more.
bool ends_as_a_revision(const std::string& file);

// Whether a "%PDF-" comes before the first object header of `file` (however far in). A file
// without one is the end of a file whose beginning never arrived.
bool header_before_first_object(const std::string& file);

}  // namespace file_ending
