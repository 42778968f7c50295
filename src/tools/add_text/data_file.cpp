#include "tools/add_text/data_file.h"

#include <cmath>

#include "common/writer_support.h"
#include "tools/add_text/stamp_text.h"

namespace textstamp {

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
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      line += c;
      open = true;
    }
  }
  if (open) out.push_back(line);
  return out;
}

namespace {

// A page cell as typed: digits with blanks around them, naming page 1 or later.
bool page_number(const std::string& cell, std::int64_t& page) {
  const auto first = cell.find_first_not_of(' ');
  if (first == std::string::npos) return false;
  const auto last = cell.find_last_not_of(' ');
  const std::string t = cell.substr(first, last - first + 1);
  if (t.size() > 10 || t.find_first_not_of("0123456789") != std::string::npos) return false;
  page = std::stoll(t);
  return page >= 1;
}

}  // namespace

std::string read_data_file(const common::Path& file, const std::string& d_page, DataFile& out, bool& empty) {
  out = {};
  empty = false;
  std::string text;
  if (!common::read_file(file, text)) return "The data file " + writer::file_name(file) + " could not be read.";
  out.records = data_records(text);
  if (out.records.empty()) {
    empty = true;
    return {};
  }
  out.first_columns = out.records.front().empty() ? 0 : static_cast<int>(common::split(out.records.front(), '\t').size());
  if (!d_page.empty()) {
    const long long column = static_cast<long long>(std::trunc(common::val(d_page)));
    for (std::size_t k = 0; k < out.records.size(); ++k) {
      std::int64_t page = 0;
      if (!page_number(record_cell(out.records[k], column), page)) {
        DataFile none;
        out = none;
        return "Line " + std::to_string(k + 1) + " of " + writer::file_name(file) + " holds no page number in column " +
               d_page + ".";
      }
      out.pages.push_back(page);
      if (k > 0) out.page_list += ",";
      out.page_list += std::to_string(page);
    }
  }
  return {};
}

}  // namespace textstamp
