#pragma once
// An incremental update appended to a whole PDF, as an editor that saves in place writes one:
// new objects, a cross-reference section for them and a trailer pointing back to the file's.
#include <cstddef>
#include <string>

namespace testsupport {

struct Updated {
  std::string bytes;      // the file with its update
  std::size_t update_at;  // where the update begins (the end of the file it was appended to)
  std::size_t mark_at;    // where the "%%EOF" inside the update begins (MarkIn), else npos
};

// Where an update holds a "%%EOF" of its own, on a line of its own, before its end: nowhere, a
// comment between its objects, its info dictionary's title (a string), its new page's content
// (a stream), or an embedded file's end ("startxref", an offset of that file, "%%EOF") in that
// content. Or the end of the file it is appended to ("startxref", that file's own offset, which
// leads to its cross-reference, "%%EOF"), as a copy of that file carried along holds it: in the
// title, or after an "endstream" and "endobj" in the new page's content. Those in content need a
// new page.
enum class MarkIn { Nowhere, Comment, String, Stream, EmbeddedEnd, PreviousEndInString, PreviousEndInStream };

// `pdf` (a whole, unencrypted PDF) with an update appended: a new info dictionary, or with
// `page_content` > 0 also a new last page drawing a grey square, its content stream padded to
// that many bytes (the page tree's root rewritten to list it). Throws std::runtime_error when
// `pdf` cannot be read.
// `gap` line ends stand between the file and its update.
Updated withUpdate(const std::string& pdf, std::size_t page_content = 0, MarkIn mark = MarkIn::Nowhere,
                   std::size_t gap = 0);

// `pdf` (a whole, unencrypted PDF) with an update whose cross-reference is a stream, as writers
// that use object streams append one: a new info dictionary, then the stream's object, with or
// without the "endobj" readers do without. Throws std::runtime_error when `pdf` cannot be read.
std::string withStreamUpdate(const std::string& pdf, bool endobj);

// `pdf`, a file whose cross-reference is a stream (QPDF's with object streams), as a hybrid
// file: a cross-reference table of the objects stored on their own after it, whose trailer
// points to the stream for the rest (/XRefStm), as writers that stay readable by old readers
// write them. Throws std::runtime_error when `pdf` has no such stream.
std::string hybridOf(const std::string& pdf);

// The file `pdf` (a path) linearized by QPDF: whole, and cut where its first-page section ends
// (its /E), as a download stopped after the first page leaves it. Throws std::runtime_error
// when the file cannot be read or the linearized copy has no /E.
struct Linearized {
  std::string whole;
  std::string first_page;
};
Linearized linearized(const std::string& pdf);

}  // namespace testsupport
