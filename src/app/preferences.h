#pragma once
// pref.txt: one line of items key "~" value joined by "|", followed by a line end.
#include <string>
#include <vector>

#include "common/common.h"

namespace prefs {

struct Item {
  std::string key;
  std::string value;
};

// The items of the file's first line. The key is the text up to the first "~" (the whole item
// without one); the value runs from there to the next "~" or the end.
std::vector<Item> parse_line(const std::string& line);
// The first line of the file (without its line end); false when the file cannot be read.
bool read_first_line(const common::Path& file, std::string& line);
// "pref_unit~<unit>|tolerance~<text>|view_imposed~<0|1>" and a line end.
std::string format(const std::string& unit, const std::string& tolerance_text, bool view_imposed);
// Writes the file through a temporary file; false when it could not be written.
bool write(const common::Path& file, const std::string& unit, const std::string& tolerance_text, bool view_imposed);

}  // namespace prefs
