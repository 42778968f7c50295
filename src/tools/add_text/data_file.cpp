/*
 * Turns the bytes of a stamp data file into UTF-8 records and, where a page column is given, into
 * page numbers. The bytes are decoded as a whole before they are cut into lines, because in UTF-16
 * a byte 0x0A may be half of another character. read_data_file runs both stages and adds one page
 * for each record, so records and pages share their indexes.
 */
#include "tools/add_text/data_file.h"

#include <algorithm>
#include <cmath>

#include "pdf/utf8.h"
#include "tools/add_text/stamp_text.h"

namespace textstamp {

namespace {

std::string from_utf16(const std::string& bytes, bool big_endian) {
  std::string out;
  // Reads two bytes without a check of its own, so i + 1 must lie inside bytes; the conditions
  // around the calls see to that.
  auto unit = [&](std::size_t i) {
    const auto a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
    return static_cast<char32_t>(big_endian ? (a << 8) | b : (b << 8) | a);
  };
  // An odd byte at the end is dropped.
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    char32_t cp = unit(i);
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 3 < bytes.size()) {
      const char32_t low = unit(i + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        // D83D followed by DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600; the extra step of i
        // passes over the low half.
        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        i += 2;
      }
    }
    if (cp >= 0xD800 && cp <= 0xDFFF) cp = 0xFFFD;  // half a pair stands for no character
    utf8::append(out, cp);
  }
  return out;
}

// Windows-1252: Latin-1 but for 0x80..0x9F; the five codes it leaves open stay as the
// control characters Windows reads them as.
std::string from_cp1252(const std::string& bytes) {
  static const char16_t high[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  std::string out;
  for (char ch : bytes) {
    // Where char is signed, bytes from 0x80 up are negative and would miss the table.
    const auto c = static_cast<unsigned char>(ch);
    utf8::append(out, c >= 0x80 && c <= 0x9F ? high[c - 0x80] : c);
  }
  return out;
}

bool starts_with(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

}  // namespace

std::string data_text(const std::string& bytes) {
  // The mark is cut off, or it would become the first character of the first record.
  if (starts_with(bytes, "\xFF\xFE")) return from_utf16(bytes.substr(2), false);
  if (starts_with(bytes, "\xFE\xFF")) return from_utf16(bytes.substr(2), true);
  const std::string body = starts_with(bytes, "\xEF\xBB\xBF") ? bytes.substr(3) : bytes;
  return utf8::valid(body) ? body : from_cp1252(body);
}

std::vector<std::string> data_records(const std::string& text) {
  std::vector<std::string> out;
  std::string line;
  bool open = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      out.push_back(line);
      line.clear();
      open = false;
      // CR LF is one line end; without the skip an empty record would follow each such line.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      line += c;
      open = true;
    }
  }
  // Text after the last line end is a record of its own: "a\nb" and "a\nb\n" both give two.
  if (open) out.push_back(line);
  return out;
}

bool read_data_file(const common::Path& file, const std::string& d_page, DataFile& out) {
  out = {};
  std::string bytes;
  if (!common::read_file(file, bytes)) return false;
  out.records = data_records(data_text(bytes));
  // An empty file counts as read, and front() below needs a record.
  if (out.records.empty()) return true;
  out.first_columns =
      out.records.front().empty() ? 0 : static_cast<int>(common::split(out.records.front(), '\t').size());
  if (d_page.empty()) return true;
  const std::int64_t column = whole_number(d_page);
  for (const std::string& record : out.records) {
    const std::int64_t page = whole_number(record_cell(record, column));
    // The number is kept as read here, while the list raises negatives to 0: pages 3, -1 and 5 are
    // listed as "3,0,5".
    out.pages.push_back(page);
    // A cell that names no page stays in the list as 0, which selects no page: the run then
    // stamps nothing rather than taking a list without pages for every page.
    out.page_list += (out.pages.size() > 1 ? "," : "") + std::to_string(std::max<std::int64_t>(page, 0));
  }
  return true;
}

}  // namespace textstamp
