#pragma once
// The parameter line of a module window's script step: items "key~value" joined by "|".
// Values are written as they stand and nothing is escaped, so a "|" or "~" typed into a field
// splits its item when the line is read back; scripts already on disk rely on this form.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace step_params {

struct Item {
  std::string key;    // the text before the first "~" (the whole item when it has none)
  std::string value;  // between the first and the second "~"; "" when the item has no "~"
  bool is(std::string_view name) const;  // key equals name, case ignored
};

// Cuts a line into its items, in line order, empty items included. Values are taken raw.
std::vector<Item> split(const std::string& line);
// The same, with every value passed through common::expand_variables (placeholders are
// replaced before a flag list is cut, so one variable may stand for a whole list).
std::vector<Item> read(const std::string& line);

// A check box: true when the value reads as 1.
bool flag(const std::string& value);
// A radio group of `members` buttons: the value cut at ",", one flag per member from member 0.
// Flags beyond the group are dropped; a shorter list leaves the remaining members alone.
std::vector<bool> flags(const std::string& value, int members);
// A popup row: the whole part of the number the value starts with (0 when none). Rows that do
// not exist (outside 0 .. rows-1) give nothing, so the popup keeps its row.
std::optional<int> popup_index(const std::string& value, int rows);

// Builds a parameter line item by item.
class Writer {
 public:
  Writer& text(const std::string& key, const std::string& value);
  Writer& flag(const std::string& key, bool value);
  Writer& flags(const std::string& key, const std::vector<bool>& values);
  Writer& index(const std::string& key, int row);
  const std::string& line() const { return line_; }

 private:
  void add(const std::string& key, const std::string& value);
  std::string line_;
  bool first_ = true;
};

}  // namespace step_params

namespace common {
// Set when a replayed or recorded step could not process one of its files (or refused its
// settings): the step stopped at that file after its message, and the script runner stops
// the run instead of going on with a stale or missing file. Each run of a step clears it first.
extern bool script_step_failed;
}  // namespace common
