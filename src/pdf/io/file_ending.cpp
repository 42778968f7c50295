#include "pdf/io/file_ending.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <vector>

namespace file_ending {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Bytes that may follow a keyword: white space, a delimiter that starts an object, or a comment.
bool ends_keyword(char c) { return is_white(c) || c == '<' || c == '[' || c == '/' || c == '(' || c == '%'; }

// Whether "N G obj" ends at `at` (the index past "obj"): white space or a delimiter after it,
// then backwards white space, digits, white space, digits. An "obj" at the end of `text` counts
// only when `text` is the end of the file (`last`); otherwise the next piece decides.
bool object_header(const std::string& text, std::size_t at, bool last) {
  if (at < 3 || text.compare(at - 3, 3, "obj") != 0) return false;
  if (at == text.size() ? !last : !ends_keyword(text[at])) return false;
  std::size_t i = at - 3;
  for (int number = 0; number < 2; ++number) {
    std::size_t spaces = 0, digits = 0;
    while (i > 0 && is_white(text[i - 1])) --i, ++spaces;
    while (i > 0 && is_digit(text[i - 1])) --i, ++digits;
    if (spaces == 0 || digits == 0) return false;
  }
  return true;
}

// `bytes` bytes of `in` from `at`; shorter when the file is.
std::string read_at(std::ifstream& in, std::uint64_t at, std::size_t bytes) {
  std::string text(bytes, '\0');
  in.clear();
  in.seekg(static_cast<std::streamoff>(at));
  in.read(text.data(), static_cast<std::streamsize>(bytes));
  text.resize(static_cast<std::size_t>(std::max<std::streamsize>(0, in.gcount())));
  return text;
}

// The tail rule of a revision's end: "startxref", its offset and "%%EOF", each on a line of
// its own, and nothing after but white space.
bool tail_ends_a_revision(const std::string& tail) {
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
  if (skip(is_digit) == 0) return false;
  if (skip(is_white) == 0) return false;
  constexpr std::string_view kStartxref = "startxref";
  return at >= kStartxref.size() && tail.compare(at - kStartxref.size(), kStartxref.size(), kStartxref) == 0;
}

// Where the last "%%EOF" of the file (of `size` bytes) begins, read backwards piece by piece.
bool last_end_mark(std::ifstream& in, std::uint64_t size, std::uint64_t& found) {
  constexpr std::string_view kMark = "%%EOF";
  std::uint64_t to = size;
  while (to > 0) {
    const std::uint64_t from = to > kReadPiece ? to - kReadPiece : 0;
    // The piece runs on into the one after it, so that a mark across the two is whole.
    const std::size_t bytes = static_cast<std::size_t>(std::min<std::uint64_t>(size, to + kMark.size() - 1) - from);
    const std::string piece = read_at(in, from, bytes);
    const std::size_t at = piece.rfind(kMark);
    if (at != std::string::npos) {
      found = from + at;
      return true;
    }
    to = from;
  }
  return false;
}

// Whether the bytes of the file from `from` on hold the start of an update (an object header,
// "xref" or "trailer") with no complete "startxref" offset after it.
bool update_cut(std::ifstream& in, std::uint64_t from, std::uint64_t size) {
  // Each piece is read with the end of the one before, so that no keyword is cut apart; a
  // keyword met twice in the overlap only sets the same position again.
  constexpr std::size_t kKept = 256;
  std::int64_t lastUpdate = -1, lastStartxref = -1;
  std::uint64_t base = from;  // where `text` begins in the file
  std::string text;
  for (std::uint64_t next = from; next < size;) {
    const std::size_t bytes = static_cast<std::size_t>(std::min<std::uint64_t>(kReadPiece, size - next));
    const std::string piece = read_at(in, next, bytes);
    if (piece.empty()) break;
    text += piece;
    next += piece.size();
    const bool last = next >= size;
    // A keyword stands alone: at the start of what follows the mark, or after white space.
    auto alone = [&](std::size_t i) { return (i == 0 && base == from) || (i > 0 && is_white(text[i - 1])); };
    // What must come after it, past white space: `ok` holds for it. The end of the file counts
    // (the cut came there); the end of a piece leaves it to the next.
    auto then = [&](std::size_t end, auto ok) {
      while (end < text.size() && is_white(text[end])) ++end;
      return end == text.size() ? last : ok(end);
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
      const char c = text[i];
      const auto at = static_cast<std::int64_t>(base + i);
      if (c == 'o' && object_header(text, i + 3, last)) {
        lastUpdate = std::max(lastUpdate, at);
      } else if (c == 'x' && text.compare(i, 4, "xref") == 0 && alone(i) &&
                 then(i + 4, [&](std::size_t j) { return is_digit(text[j]); })) {
        // "xref" and the first number of its first subsection: a word in junk is not one.
        lastUpdate = std::max(lastUpdate, at);
      } else if (c == 't' && text.compare(i, 7, "trailer") == 0 && alone(i) &&
                 then(i + 7, [&](std::size_t j) { return text[j] == '<'; })) {
        lastUpdate = std::max(lastUpdate, at);
      } else if (c == 's' && text.compare(i, 9, "startxref") == 0) {
        // Complete: white space, the offset's digits, and the end of their line.
        std::size_t j = i + 9, spaces = 0, digits = 0;
        while (j < text.size() && is_white(text[j])) ++j, ++spaces;
        while (j < text.size() && is_digit(text[j])) ++j, ++digits;
        if (spaces > 0 && digits > 0 && j < text.size() && (text[j] == '\n' || text[j] == '\r'))
          lastStartxref = std::max(lastStartxref, at);
      }
    }
    if (text.size() > kKept) {
      base += text.size() - kKept;
      text.erase(0, text.size() - kKept);
    }
  }
  return lastUpdate >= 0 && lastStartxref < lastUpdate;
}

// The file's size, 0 for one that is empty or cannot be read.
std::uint64_t size_of(std::ifstream& in) {
  if (!in) return 0;
  in.seekg(0, std::ios::end);
  const std::streamoff end = in.tellg();
  return end > 0 ? static_cast<std::uint64_t>(end) : 0;
}

bool revision_at_end(std::ifstream& in, std::uint64_t size) {
  const std::uint64_t tailAt = size > kEndWindow ? size - kEndWindow : 0;
  return tail_ends_a_revision(read_at(in, tailAt, static_cast<std::size_t>(size - tailAt)));
}

}  // namespace

bool ends_as_a_revision(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  const std::uint64_t size = size_of(in);
  return size > 0 && revision_at_end(in, size);
}

Ending ending_of(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  const std::uint64_t size = size_of(in);
  if (size == 0) return Ending::NoEnd;
  if (revision_at_end(in, size)) return Ending::Revision;
  std::uint64_t mark = 0;
  if (!last_end_mark(in, size, mark)) return Ending::NoEnd;
  return update_cut(in, mark + 5, size) ? Ending::CutInUpdate : Ending::JunkAfterEnd;
}

bool header_before_first_object(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  // Read in pieces, each with the end of the one before, so that neither mark is cut apart.
  constexpr std::size_t kKept = 64;
  std::string text;
  std::vector<char> piece(kReadPiece);
  while (in) {
    in.read(piece.data(), static_cast<std::streamsize>(piece.size()));
    const auto got = static_cast<std::size_t>(in.gcount());
    if (got == 0) break;
    const std::size_t from = text.size();
    text.append(piece.data(), got);
    // Where this piece may first hold a mark's last byte.
    const std::size_t search = from >= 5 ? from - 4 : 0;
    std::size_t header = text.find("%PDF-", search);
    for (std::size_t obj = text.find("obj", from >= 3 ? from - 3 : 0); obj != std::string::npos;
         obj = text.find("obj", obj + 1)) {
      // An "obj" at the very end may be "objx": decided with the next piece.
      if (obj + 3 == text.size() && in) break;
      if (object_header(text, obj + 3, true)) return header != std::string::npos && header < obj;
    }
    if (header != std::string::npos) return true;
    if (text.size() > kKept) text.erase(0, text.size() - kKept);
  }
  return false;
}

}  // namespace file_ending
