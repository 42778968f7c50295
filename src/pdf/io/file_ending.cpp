#include "pdf/io/file_ending.h"

#include <algorithm>
#include <fstream>
#include <optional>

namespace file_ending {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_delimiter(char c) { return std::string_view("()<>[]{}/%").find(c) != std::string_view::npos; }
bool is_eol(char c) { return c == '\n' || c == '\r'; }

// Bytes that may follow a keyword: white space, a delimiter that starts an object, or a comment.
bool ends_keyword(char c) { return is_white(c) || c == '<' || c == '[' || c == '/' || c == '(' || c == '%'; }

// `bytes` bytes of `in` from `at`; shorter when the file is.
std::string read_at(std::ifstream& in, std::uint64_t at, std::size_t bytes) {
  std::string text(bytes, '\0');
  in.clear();
  in.seekg(static_cast<std::streamoff>(at));
  in.read(text.data(), static_cast<std::streamsize>(bytes));
  text.resize(static_cast<std::size_t>(std::max<std::streamsize>(0, in.gcount())));
  return text;
}

// The file's bytes by offset, read a piece at a time (with a little of the pieces on either
// side, so that looking about a word at a piece's edge reads no piece again).
class Bytes {
 public:
  Bytes(std::ifstream& in, std::uint64_t size) : in_(in), size_(size) {}
  std::uint64_t size() const { return size_; }
  // The byte at `at` (< size()); NUL for one the file no longer holds.
  char operator[](std::uint64_t at) {
    if (at < start_ || at - start_ >= window_.size()) load(at);
    return at >= start_ && at - start_ < window_.size() ? window_[at - start_] : '\0';
  }
  bool matches(std::uint64_t at, std::string_view word) {
    if (at > size_ || size_ - at < word.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i)
      if ((*this)[at + i] != word[i]) return false;
    return true;
  }
  // Past the white space from `at`.
  std::uint64_t skip_white(std::uint64_t at) {
    while (at < size_ && is_white((*this)[at])) ++at;
    return at;
  }
  // Past the digits from `at`, their value in `value` (saturated).
  std::uint64_t skip_digits(std::uint64_t at, std::uint64_t* value = nullptr) {
    std::uint64_t v = 0;
    for (char c; at < size_ && is_digit(c = (*this)[at]); ++at)
      v = v > (UINT64_MAX - 9) / 10 ? UINT64_MAX : v * 10 + (c - '0');
    if (value) *value = v;
    return at;
  }

 private:
  static constexpr std::uint64_t kAround = 256;
  void load(std::uint64_t at) {
    const std::uint64_t piece = at / kReadPiece * kReadPiece;
    start_ = piece > kAround ? piece - kAround : 0;
    window_ = read_at(
        in_, start_,
        static_cast<std::size_t>(std::min<std::uint64_t>(size_ - std::min(size_, start_), kReadPiece + 2 * kAround)));
  }
  std::ifstream& in_;
  std::uint64_t size_;
  std::uint64_t start_ = 0;
  std::string window_;
};

// Whether `at` begins a line: only spaces and tabs between it and a line end, or `from` (where
// the reading began, just past a revision's end or at the header).
bool line_start(Bytes& b, std::uint64_t at, std::uint64_t from) {
  while (at > from && (b[at - 1] == ' ' || b[at - 1] == '\t')) --at;
  return at == from || is_eol(b[at - 1]);
}

// Whether an object starts at `at`, past white space: a delimiter that opens one, a number, a
// name, or true, false or null. The end of the file counts: the cut came there.
bool object_starts(Bytes& b, std::uint64_t at) {
  at = b.skip_white(at);
  if (at == b.size()) return true;
  const char c = b[at];
  if (c == '<' || c == '[' || c == '(' || c == '/' || c == '+' || c == '-' || c == '.' || is_digit(c)) return true;
  for (std::string_view word : {"true", "false", "null"})
    if (b.matches(at, word)) {
      const std::uint64_t after = at + word.size();
      return after == b.size() || is_white(b[after]) || is_delimiter(b[after]);
    }
  return false;
}

// An object header "N G obj" at the start of a line at `at`, followed by an object: where it
// ends, or 0 when there is none. A file that ends within the header after its first number
// ends there too: the cut came inside it.
std::uint64_t object_header(Bytes& b, std::uint64_t at, std::uint64_t from) {
  if (!line_start(b, at, from)) return 0;
  std::uint64_t i = at;
  for (int number = 0; number < 2; ++number) {
    const std::uint64_t digits = b.skip_digits(i);
    if (digits == i) return 0;
    i = b.skip_white(digits);
    if (i == b.size()) return number == 0 && i == digits ? 0 : i;
    if (i == digits) return 0;
  }
  constexpr std::string_view kObj = "obj";
  for (std::size_t k = 0; k < kObj.size(); ++k, ++i) {
    if (i == b.size()) return i;
    if (b[i] != kObj[k]) return 0;
  }
  if (i < b.size() && !ends_keyword(b[i])) return 0;
  return object_starts(b, i) ? i : 0;
}

// "xref" at the start of a line at `at`, followed by a subsection line ("N M"), or by the end
// of the file somewhere in it.
bool xref_section(Bytes& b, std::uint64_t at, std::uint64_t from) {
  if (!b.matches(at, "xref") || !line_start(b, at, from)) return false;
  std::uint64_t i = at + 4;
  if (i == b.size()) return true;
  if (!is_white(b[i])) return false;
  for (int number = 0; number < 2; ++number) {
    const std::uint64_t start = b.skip_white(i);
    if (start == b.size()) return true;
    const std::uint64_t digits = b.skip_digits(start);
    if (digits == start) return false;
    if (digits == b.size()) return true;
    if (number == 0 && !is_white(b[digits])) return false;
    i = digits;
  }
  return true;
}

// "trailer" at the start of a line at `at`, followed by "<<" or by the end of the file.
bool trailer(Bytes& b, std::uint64_t at, std::uint64_t from) {
  if (!b.matches(at, "trailer") || !line_start(b, at, from)) return false;
  const std::uint64_t i = b.skip_white(at + 7);
  return i == b.size() || (b[i] == '<' && (i + 1 == b.size() || b[i + 1] == '<'));
}

// What stands at a "startxref" at `at`.
struct Startxref {
  enum { None, Cut, Offset, End } what = None;  // Offset: complete, with no mark after it
  std::uint64_t offset = 0;                     // the offset it gives
  std::uint64_t after = 0;                      // past its offset's line, or past its "%%EOF" and that line's end
};

// Whether "%%EOF" at `at` may end a revision by what follows it: nothing, white space, or
// the first digit of an object header.
bool mark_ends(Bytes& b, std::uint64_t at) {
  const std::uint64_t after = at + 5;
  return after == b.size() || is_white(b[after]) || is_digit(b[after]);
}

// Past the mark at `at` and the end of its line.
std::uint64_t past_mark(Bytes& b, std::uint64_t at) {
  std::uint64_t i = at + 5;
  if (i < b.size() && b[i] == '\r') ++i;
  if (i < b.size() && b[i] == '\n') ++i;
  return i;
}

Startxref startxref(Bytes& b, std::uint64_t at) {
  Startxref s;
  if (!b.matches(at, "startxref")) return s;
  if (at > 0 && !is_white(b[at - 1]) && !is_delimiter(b[at - 1])) return s;
  std::uint64_t i = at + 9;
  if (i < b.size() && !is_white(b[i])) return s;
  i = b.skip_white(i);
  const std::uint64_t digits = b.skip_digits(i, &s.offset);
  if (digits == b.size() || i == b.size()) return s.what = Startxref::Cut, s;
  if (digits == i || !is_eol(b[digits])) return s;
  // The rest of the offset's line, and the mark: the end of the file within them is a mark cut.
  std::uint64_t j = b.skip_white(digits);
  s.what = Startxref::Offset;
  s.after = j;
  if (j < b.size() && b.matches(j, "%%EOF") && mark_ends(b, j)) {
    s.what = Startxref::End;
    s.after = past_mark(b, j);
  } else if (b.size() - j < 5) {
    bool prefix = true;
    for (std::uint64_t k = j; k < b.size(); ++k) prefix = prefix && b[k] == "%%EOF"[k - j];
    if (prefix) s.after = b.size();
  }
  return s;
}

// The last "startxref", offset and "%%EOF" of the file whose mark may end a revision, found
// backwards from its end: the "startxref" there, or nothing.
std::optional<std::uint64_t> last_end(Bytes& b) {
  for (std::uint64_t at = b.size() < 5 ? 0 : b.size() - 4; at-- > 0;) {
    if (b[at] != '%' || !b.matches(at, "%%EOF") || !mark_ends(b, at)) continue;
    // Backwards from the mark: white space, the offset's digits, white space, "startxref".
    std::uint64_t i = at;
    auto back = [&](auto keep) {
      const std::uint64_t from = i;
      while (i > 0 && keep(b[i - 1])) --i;
      return from - i;
    };
    if (back(is_white) == 0 || back(is_digit) == 0 || back(is_white) == 0 || i < 9) continue;
    if (startxref(b, i - 9).what == Startxref::End) return i - 9;
  }
  return std::nullopt;
}

// Past the literal string whose "(" is at `at`: its parentheses balanced, a backslash escaping
// the byte after it; the end of the file when the string is cut.
std::uint64_t past_string(Bytes& b, std::uint64_t at) {
  std::uint64_t depth = 0;
  for (; at < b.size(); ++at) {
    const char c = b[at];
    if (c == '\\') ++at;
    else if (c == '(') ++depth;
    else if (c == ')' && --depth == 0) return at + 1;
  }
  return b.size();
}

// The line end that closes the comment at `at`, or the end of the file.
std::uint64_t past_comment(Bytes& b, std::uint64_t at) {
  while (at < b.size() && !is_eol(b[at])) ++at;
  return at;
}

// Whether the keyword "stream" stands at `at` inside an object: after the dictionary (white space
// or its ">>") and followed by white space, a delimiter or the end of the file. Readers take it so
// whether or not its line end comes right after it.
bool stream_at(Bytes& b, std::uint64_t at) {
  if (at == 0 || !b.matches(at, "stream") || !(is_white(b[at - 1]) || b[at - 1] == '>')) return false;
  const std::uint64_t after = at + 6;
  return after == b.size() || is_white(b[after]) || is_delimiter(b[after]);
}

// Past a cross-reference table whose "xref" is at `at`: at its "trailer", or nothing when no
// "trailer" follows it (a table cut short). Each subsection's entries are passed over as a
// count of 20-byte lines when they are so written, else the table is read through.
std::optional<std::uint64_t> past_table(Bytes& b, std::uint64_t at) {
  for (std::uint64_t i = b.skip_white(at + 4); i < b.size(); i = b.skip_white(i)) {
    if (b.matches(i, "trailer")) return i;
    // A subsection line "first count", then its entries.
    const std::uint64_t first = b.skip_digits(i);
    std::uint64_t j = first;
    while (j < b.size() && (b[j] == ' ' || b[j] == '\t')) ++j;
    std::uint64_t count = 0;
    const std::uint64_t digits = b.skip_digits(j, &count);
    const std::uint64_t entries = b.skip_white(digits);
    if (first == i || j == first || digits == j || count >= (b.size() - entries) / 20) break;
    const std::uint64_t next = entries + 20 * count;
    if (count > 0 && !(is_digit(b[entries]) && is_white(b[next - 1]))) break;
    i = next;
  }
  // Entries of another width: the first "trailer" at the start of a line after them.
  for (std::uint64_t k = at + 4; k < b.size(); ++k)
    if (b[k] == 't' && b.matches(k, "trailer") && line_start(b, k, at)) return k;
  return std::nullopt;
}

// A length the file does not give directly.
constexpr std::uint64_t kNoLength = UINT64_MAX;

// The direct value of a "/Length" key at `at`, or kNoLength.
std::uint64_t direct_length(Bytes& b, std::uint64_t at) {
  if (!b.matches(at, "/Length")) return kNoLength;
  std::uint64_t i = at + 7;
  if (i < b.size() && !is_white(b[i]) && !is_delimiter(b[i])) return kNoLength;  // /Length1
  i = b.skip_white(i);
  std::uint64_t value = 0;
  const std::uint64_t digits = b.skip_digits(i, &value);
  if (digits == i) return kNoLength;
  // "N G R" is a reference.
  const std::uint64_t generation = b.skip_white(digits);
  const std::uint64_t r = b.skip_white(b.skip_digits(generation));
  if (generation > digits && r > generation && b.matches(r, "R")) return kNoLength;
  return value;
}

// After "stream" at `at`: past the stream's data and its "endstream", or the end of the file
// when the stream is cut. `length` is its direct /Length, or kNoLength.
std::uint64_t past_stream(Bytes& b, std::uint64_t at, std::uint64_t length) {
  // The data begins past the keyword's line end, spaces before that end included.
  std::uint64_t data = at + 6;
  for (std::uint64_t i = data; i < b.size() && is_white(b[i]); ++i)
    if (is_eol(b[i])) {
      data = i + (b[i] == '\r' && i + 1 < b.size() && b[i + 1] == '\n' ? 2 : 1);
      break;
    }
  if (length != kNoLength) {
    if (length >= b.size() - data) return b.size();
    const std::uint64_t end = b.skip_white(data + length);
    if (b.matches(end, "endstream")) return end + 9;
  }
  // A length that is a reference, or a wrong one: the first "endstream" after the data's start.
  for (std::uint64_t i = data; i < b.size(); ++i)
    if (b[i] == 'e' && b.matches(i, "endstream")) return i + 9;
  return b.size();
}

// The file read forwards from `from`, a point outside any object, as a reader rebuilding it
// would: where the last revision ends after it, and whether the syntax of an update follows.
// With `first`, only the object or table at `from` is read: the end right after it, or none
// when another object or table comes first.
struct Scan {
  std::optional<std::uint64_t> end;  // past the last revision's end
  bool update_after = false;         // an update's syntax after it, with no end of its own
};

Scan scan(Bytes& b, std::uint64_t from, std::optional<std::uint64_t> end, bool first = false) {
  Scan s{end, false};
  bool inObject = false;
  std::uint64_t length = kNoLength;
  for (std::uint64_t at = from; at < b.size();) {
    const char c = b[at];
    // An update's structure: at the top, or mending an object that lacks its "endobj".
    if (is_digit(c) && (at == from || !is_digit(b[at - 1]))) {
      if (const std::uint64_t header = object_header(b, at, from)) {
        if (first && at != from) return s;
        s.update_after = true;
        inObject = true;
        length = kNoLength;
        at = header;
        continue;
      }
    } else if (c == 'x' && xref_section(b, at, from)) {
      if (first && at != from) return s;
      s.update_after = true;
      inObject = false;
      at = past_table(b, at).value_or(at + 4);
      continue;
    } else if (c == 't' && trailer(b, at, from)) {
      s.update_after = true;
      inObject = false;
      at += 7;
      continue;
    } else if (c == 's' && (!inObject || line_start(b, at, from))) {
      const Startxref x = startxref(b, at);
      // An end counts where it ends an update; one in junk after an end is junk.
      if ((x.what == Startxref::End || (x.what == Startxref::Offset && x.after > at)) && s.update_after) {
        s.end = x.after;
        s.update_after = false;
        if (first) return s;
        inObject = false;
        at = x.after;
        continue;
      }
    }
    if (inObject) {
      // A string or a comment holds no syntax.
      if (c == '(') {
        at = past_string(b, at);
        continue;
      }
      if (c == '%') {
        at = past_comment(b, at);
        continue;
      }
      if (c == '/' && b.matches(at, "/Length")) {
        length = direct_length(b, at);
      } else if (c == 's' && stream_at(b, at)) {
        at = past_stream(b, at, length);
        continue;
      } else if (c == 'e' && b.matches(at, "endobj")) {
        inObject = false;
        at += 6;
        continue;
      }
    }
    ++at;
  }
  return s;
}

// The direct value of the /Prev of the dictionary whose "<<" is at `at` (its own, not one
// nested in it), or kNoLength.
std::uint64_t prev_in(Bytes& b, std::uint64_t at) {
  if (!b.matches(at, "<<")) return kNoLength;
  std::uint64_t depth = 0;
  for (std::uint64_t i = at; i < b.size();) {
    const char c = b[i];
    if (c == '(') {
      i = past_string(b, i);
    } else if (c == '%') {
      i = past_comment(b, i);
    } else if (c == '<' && b.matches(i, "<<")) {
      ++depth;
      i += 2;
    } else if (c == '>' && b.matches(i, ">>")) {
      if (--depth == 0) break;
      i += 2;
    } else if (c == '/' && depth == 1 && b.matches(i, "/Prev") && i + 5 < b.size() &&
               (is_white(b[i + 5]) || is_delimiter(b[i + 5]))) {
      std::uint64_t value = 0;
      const std::uint64_t from = b.skip_white(i + 5);
      return b.skip_digits(from, &value) > from ? value : kNoLength;
    } else {
      ++i;
    }
  }
  return kNoLength;
}

// The cross-reference at `at` (a table and its trailer, or a stream's object): the end of a
// revision right after it (past that "%%EOF"), or 0 when none follows it there or none begins
// there; with its /Prev.
struct Section {
  std::uint64_t end = 0;
  std::uint64_t prev = kNoLength;
};

Section section_at(Bytes& b, std::uint64_t at) {
  at = b.skip_white(at);
  std::uint64_t dictionary = 0;
  if (xref_section(b, at, at)) {
    const std::optional<std::uint64_t> t = past_table(b, at);
    if (t) dictionary = b.skip_white(*t + 7);
  } else if (const std::uint64_t header = object_header(b, at, at)) {
    dictionary = b.skip_white(header);
  } else {
    return {};
  }
  return {scan(b, at, std::nullopt, true).end.value_or(0), dictionary ? prev_in(b, dictionary) : kNoLength};
}

// Where the reading forwards after the last revision's end `x` begins: past it when the
// cross-reference its offset leads to (counted from the header at `begin`) is the one it closes,
// as is a linearized file's first-page cross-reference whose /Prev leads to the one it closes;
// at the end of the earlier revision that cross-reference closes, when updates follow that one;
// nothing when the offset leads to no cross-reference closing a revision (an end inside a stream
// of an update, or an offset that leads elsewhere).
std::optional<std::uint64_t> read_from(Bytes& b, std::uint64_t begin, const Startxref& x) {
  const std::uint64_t room = b.size() - begin;
  if (x.offset >= room) return std::nullopt;
  const Section s = section_at(b, begin + x.offset);
  if (s.end == x.after) return x.after;
  if (s.prev < room && section_at(b, begin + s.prev).end == x.after) return x.after;
  if (s.end != 0 && s.end < x.after) return s.end;
  return std::nullopt;
}

// Where the first "%PDF-" of the file begins, if it comes before the file's first object
// header (however far in).
std::optional<std::uint64_t> header_at(Bytes& b) {
  for (std::uint64_t at = 0; at < b.size(); ++at) {
    const char c = b[at];
    if (c == '%' && b.matches(at, "%PDF-")) return at;
    if (c != 'o' || !b.matches(at, "obj")) continue;
    // "N G obj", with white space or a delimiter after it (or the end of the file).
    const std::uint64_t after = at + 3;
    if (after < b.size() && !ends_keyword(b[after])) continue;
    std::uint64_t i = at;
    bool header = true;
    for (int number = 0; number < 2 && header; ++number) {
      std::uint64_t spaces = 0, digits = 0;
      while (i > 0 && is_white(b[i - 1])) --i, ++spaces;
      while (i > 0 && is_digit(b[i - 1])) --i, ++digits;
      header = spaces > 0 && digits > 0;
    }
    if (header) return std::nullopt;
  }
  return std::nullopt;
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

Reading reading_of(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  const std::uint64_t size = size_of(in);
  Reading r;
  r.end = size;
  if (size == 0) return r;
  Bytes b(in, size);
  const std::optional<std::uint64_t> header = header_at(b);
  r.begin = header.value_or(0);
  const std::optional<std::uint64_t> last = last_end(b);
  if (!last) return r;
  // An end that closes the cross-reference its offset leads to is one. Otherwise it may stand
  // inside a stream or a string of an update: the reading forwards from the end of the revision
  // that cross-reference closes, or from the header when there is none, places it.
  const Startxref x = startxref(b, *last);
  const std::optional<std::uint64_t> from = header ? read_from(b, r.begin, x) : x.after;
  const Scan s = from ? scan(b, *from, *from) : scan(b, r.begin, std::nullopt);
  if (!s.end) return r;
  if (s.update_after) {
    r.ending = Ending::CutInUpdate;
    return r;
  }
  const bool onlyWhite = size - *s.end <= kEndWindow && b.skip_white(*s.end) == size;
  if (onlyWhite && revision_at_end(in, size)) {
    r.ending = Ending::Revision;
    return r;
  }
  r.ending = Ending::JunkAfterEnd;
  r.end = *s.end;
  return r;
}

Ending ending_of(const std::string& file) { return reading_of(file).ending; }

bool marked_at_end(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  const std::uint64_t size = size_of(in);
  if (size == 0) return false;
  const std::uint64_t tailAt = size > kEndWindow ? size - kEndWindow : 0;
  const std::string tail = read_at(in, tailAt, static_cast<std::size_t>(size - tailAt));
  const std::size_t eof = tail.rfind("%%EOF");
  return eof != std::string::npos &&
         std::all_of(tail.begin() + static_cast<std::ptrdiff_t>(eof + 5), tail.end(), is_white);
}

bool header_before_first_object(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  const std::uint64_t size = size_of(in);
  Bytes b(in, size);
  return header_at(b).has_value();
}

}  // namespace file_ending
