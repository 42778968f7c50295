/*
 * Turns the one-line settings text into key and value items and back: format builds what write
 * stores, and parse_line cuts up a line such as read_first_line returns.
 */
#include "app/preferences.h"

namespace prefs {

// For "unit~mm|x" the first pass gives key "unit" with value "mm", the second key "x" with an
// empty value. An empty line still gives one item, with an empty key.
std::vector<Item> parse_line(const std::string& line) {
  std::vector<Item> items;
  std::size_t start = 0;
  while (true) {
    const std::size_t bar = line.find('|', start);
    const std::string item = line.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
    Item it;
    const std::size_t t1 = item.find('~');
    if (t1 == std::string::npos) {
      it.key = item;
    } else {
      it.key = item.substr(0, t1);
      const std::size_t t2 = item.find('~', t1 + 1);
      it.value = item.substr(t1 + 1, t2 == std::string::npos ? std::string::npos : t2 - t1 - 1);
    }
    items.push_back(std::move(it));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  return items;
}

bool read_first_line(const common::Path& file, std::string& line) {
  std::string text;
  if (!common::read_file(file, text)) return false;
  // Without a line end find_first_of returns npos, so substr keeps the whole text. A failed read
  // returns earlier and leaves line as it was.
  line = text.substr(0, text.find_first_of("\r\n"));
  return true;
}

std::string format(const std::string& unit, const std::string& tolerance_text, bool view_imposed) {
  return "pref_unit~" + unit + "|tolerance~" + tolerance_text + "|view_imposed~" + common::bool_to_flag(view_imposed) +
         "\n";
}

bool write(const common::Path& file, const std::string& unit, const std::string& tolerance_text, bool view_imposed) {
  return common::write_file_atomic(file, format(unit, tolerance_text, view_imposed));
}

}  // namespace prefs
