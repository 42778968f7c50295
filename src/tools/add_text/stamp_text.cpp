/*
 * Builds a stamp's text from prefix, number, data field and suffix, working only on strings and
 * the typed settings. The writer starts a StampCounter at first_page_no, raises page_no before
 * each stamp, then hands the same counter to stamp_text. That call only reads page_no but moves
 * next_record, so it must run once per stamped page, in page order.
 */
#include "tools/add_text/stamp_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace textstamp {

bool copies_mode(const StampSettings& s) {
  return s.selected && s.pg_no.find(',') == std::string::npos && s.pg_no.find('-') == std::string::npos &&
         !s.pg_qty.empty();
}

std::int64_t first_page_no(const StampSettings& s) {
  if (s.num_start.empty()) return 0;
  // One less because the writer counts up before it stamps: "5" gives 4 here and the first counted
  // page prints 5.
  return whole_number(s.num_start) - 1;
}

namespace {

std::string total_text(double total) {
  if (total == std::floor(total) && std::fabs(total) < 1e15) return std::to_string(static_cast<long long>(total));
  return common::number_text(total);
}

// Zero padding to at least `digits` digits; a sign stays in front. No padding for 0 or fewer
// digits, and never more than ten.
std::string padded(std::int64_t n, long long digits) {
  std::string body = std::to_string(n < 0 ? -n : n);
  if (digits > 10) digits = 10;
  // The sign is not counted as a digit: -5 with 3 digits becomes "-005".
  if (digits > 0 && static_cast<long long>(body.size()) < digits)
    body.insert(0, static_cast<std::size_t>(digits) - body.size(), '0');
  return n < 0 ? "-" + body : body;
}

}  // namespace

std::string number_text(const StampSettings& s, std::int64_t page_no, double total) {
  if (s.num_start.empty()) return {};
  if (s.digits == "R" || s.digits == "r") {
    // A number of 0 or below has no numeral: nothing is printed for it.
    auto roman = [&](std::int64_t n) { return n <= 0 ? std::string() : common::roman_numeral(n, s.digits); };
    std::string t = roman(page_no);
    if (s.of_pages) t += " of " + roman(static_cast<std::int64_t>(std::trunc(total)));
    return t;
  }
  // The "of" form ignores the minimum digits.
  if (s.of_pages) return std::to_string(page_no) + " of " + total_text(total);
  // Clamped before the cast, so a huge typed value cannot overflow it.
  return padded(page_no, static_cast<long long>(std::clamp(std::trunc(common::val(s.digits)), -1.0, 10.0)));
}

int start_digits(const std::string& num_start) {
  std::size_t i = num_start.find_first_not_of(" \t");
  if (i == std::string::npos) return 0;
  if (num_start[i] == '+' || num_start[i] == '-') ++i;
  while (i < num_start.size() && num_start[i] == '0') ++i;
  int digits = 0;
  while (i < num_start.size() && num_start[i] >= '0' && num_start[i] <= '9') ++i, ++digits;
  return digits;
}

std::int64_t whole_number(const std::string& text) {
  const double v = std::trunc(common::val(text));
  // The bound keeps the cast within 64 bits; a NaN fails the comparison and also gives 0.
  return std::fabs(v) < 1e18 ? static_cast<std::int64_t>(v) : 0;
}

std::string record_cell(const std::string& record, long long column) {
  if (column < 1) return {};
  std::size_t start = 0;
  // Each pass skips one Tab: for column 2 of "a\tb\tc", start moves to 2 and the cell is "b".
  for (long long c = 1; c < column; ++c) {
    std::size_t tab = record.find('\t', start);
    if (tab == std::string::npos) return {};
    start = tab + 1;
  }
  std::size_t end = record.find('\t', start);
  return record.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::string stamp_text(const StampSettings& s, StampCounter& counter, double total) {
  std::string text = s.prefix_text + number_text(s, counter.page_no, total);
  if (!s.filedata.empty()) {
    if (!s.num_start.empty()) text += " ";
    const long long column = whole_number(s.field);
    if (!s.d_page.empty()) {
      for (std::size_t k = 0; k < s.filepage.size() && k < s.filedata.size(); ++k) {
        // The first record listed for the page wins; later duplicates are ignored.
        if (s.filepage[k] == counter.page_no) {
          text += record_cell(s.filedata[k], column);
          break;
        }
      }
    } else if (counter.next_record < s.filedata.size()) {
      // The record is used up even when it lacks the column.
      text += record_cell(s.filedata[counter.next_record++], column);
    }
  }
  return text + s.suffix_text;
}

}  // namespace textstamp
