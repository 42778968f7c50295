#include "controls/page_selection.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "common/common.h"

namespace {

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

void append_number(std::string& out, std::int64_t n) {
  out += std::to_string(n);
  out += ',';
}

// A range item "a-b": numbers are read as their leading number, whole part toward zero.
void append_range(std::string& out, const std::string& item, std::int64_t page_count) {
  const std::size_t dash = item.find('-');
  const std::string first = item.substr(0, dash);
  const std::size_t second_dash = item.find('-', dash + 1);
  const std::string second =
      item.substr(dash + 1, second_dash == std::string::npos ? std::string::npos : second_dash - dash - 1);

  double start = std::trunc(common::val(first));
  double end = second.empty() ? static_cast<double>(page_count) : std::trunc(common::val(second));
  // Entries above the page count select nothing; stopping there keeps a huge typed end cheap.
  end = std::min(end, static_cast<double>(page_count));
  if (!(end >= start)) return;
  start = std::max(start, 0.0);  // text without "-" reads as no negative number anyway
  for (auto n = static_cast<std::int64_t>(start), last = static_cast<std::int64_t>(end); n <= last; ++n)
    append_number(out, n);
}

}  // namespace

std::string expand_page_spec(const std::string& spec, std::int64_t page_count) {
  std::string t;
  t.reserve(spec.size());
  for (char c : spec)
    if (c != ' ') t += c;

  std::string out = ",";
  const std::string key = lower(t);
  if (key == "odd") {
    for (std::int64_t n = 1; n <= page_count; n += 2) append_number(out, n);
    return out;
  }
  if (key == "even") {
    for (std::int64_t n = 2; n <= page_count; n += 2) append_number(out, n);
    return out;
  }
  if (key.empty() || key == "all" || key == "right,left" || key == "bottom,top") {
    for (std::int64_t n = 1; n <= page_count; ++n) append_number(out, n);
    return out;
  }

  // Only the first "L-1" is the last page but one; a later one stays as typed.
  const std::size_t l = key.find("l-1");
  if (l != std::string::npos) t.replace(l, 3, std::to_string(page_count - 1));

  std::size_t pos = 0;
  while (true) {
    const std::size_t comma = t.find(',', pos);
    const std::string item = t.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
    if (item.find('-') != std::string::npos) {
      append_range(out, item, page_count);
    } else {
      out += item;
      out += ',';
    }
    if (comma == std::string::npos) break;
    pos = comma + 1;
  }
  return out;
}
