#pragma once
// The text of one stamp and the page choice of a run: which pages are stamped, the running
// number, the data field, and the numbering forms (padded, Roman, "of" the total).
#include <cstdint>
#include <string>

#include "tools/add_text/stamp_settings.h"

namespace textstamp {

// Copies mode: "Selected" chosen, pg_no without "," and "-", pg_qty not empty.
bool copies_mode(const StampSettings& s);

// The number part of a stamp (empty when num_start is empty). `total` is the page total.
std::string number_text(const StampSettings& s, std::int64_t page_no, double total);

// The whole-number part of a text's leading number (a column or a page cell); 0 when the text
// does not begin with a number or the number is beyond any column or page.
std::int64_t whole_number(const std::string& text);

// Column `column` (from 1) of a Tab-separated record; "" when the record has no such column.
std::string record_cell(const std::string& record, long long column);

// The running state of one writer call: the stamp number and the next record in file order.
struct StampCounter {
  std::int64_t page_no = 0;
  std::size_t next_record = 0;
};

// The number a call starts from: leading number of num_start less 1, 0 when it is empty.
std::int64_t first_page_no(const StampSettings& s);

// Digits in the whole part of num_start's leading number, leading zeros not counted.
int start_digits(const std::string& num_start);
// The most a start number may have: every number up to it is exact and prints as typed.
inline constexpr int kMaxStartDigits = 15;

// The whole stamp of a page that gets one; advances the data record in file order.
std::string stamp_text(const StampSettings& s, StampCounter& counter, double total);

}  // namespace textstamp
