/*
 * Turns parameter lines into items and back, and words the report on failed script steps. On the
 * way in, split cuts the line, read fills variables into the values, and flag, flags and
 * popup_index interpret them. On the way out, a Writer appends items in the same form, and its
 * text() also reports values with separators to the innermost live UnstorableValues, reached
 * through a file-level pointer.
 */
#include "common/step_params.h"

#include <cmath>

#include "common/common.h"

namespace step_params {

bool Item::is(std::string_view name) const { return common::equals_ci(key, std::string(name)); }

// For example, "a~1~x||b" gives a with "1", an item with empty key and value, and b with "". Text
// from a second "~" on is dropped. An empty line still gives one empty item.
std::vector<Item> split(const std::string& line) {
  std::vector<Item> items;
  std::size_t start = 0;
  while (true) {
    std::size_t bar = line.find('|', start);
    std::string item = line.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
    Item it;
    std::size_t t1 = item.find('~');
    if (t1 == std::string::npos) {
      it.key = item;
    } else {
      it.key = item.substr(0, t1);
      std::size_t t2 = item.find('~', t1 + 1);
      it.value = item.substr(t1 + 1, t2 == std::string::npos ? std::string::npos : t2 - t1 - 1);
    }
    items.push_back(std::move(it));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  return items;
}

std::vector<Item> read(const std::string& line) {
  std::vector<Item> items = split(line);
  // Variables are filled in after the cut, so a "|" or "~" inside a variable's text stays in that
  // value and starts no new item. Keys are not expanded.
  for (Item& it : items) it.value = common::expand_variables(it.value);
  return items;
}

bool flag(const std::string& value) { return common::variant_to_bool(value); }

std::vector<bool> flags(const std::string& value, int members) {
  std::vector<bool> out;
  std::size_t start = 0;
  // An empty field counts as false: "1,,0" for four members gives true, false, false. An empty
  // value gives one false flag, not an empty list.
  while (static_cast<int>(out.size()) < members) {
    std::size_t comma = value.find(',', start);
    out.push_back(
        common::variant_to_bool(value.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return out;
}

std::optional<int> popup_index(const std::string& value, int rows) {
  double v = std::trunc(common::val(value));
  // The range is tested before the cast because a double outside int's range must not be
  // converted. With 3 rows, "2.9" gives row 2 and "3" gives nothing.
  if (!(v >= 0) || v >= rows) return std::nullopt;
  return static_cast<int>(v);
}

void Writer::add(const std::string& key, const std::string& value) {
  if (!first_) line_ += '|';
  first_ = false;
  line_ += key;
  line_ += '~';
  line_ += value;
}

namespace {
UnstorableValues* collector = nullptr;
}  // namespace

// Collectors nest like a stack: the newest receives the values and its destructor reinstates the
// one before. They must therefore be destroyed in reverse order of creation, as local variables
// are.
UnstorableValues::UnstorableValues() : previous_(collector) { collector = this; }

UnstorableValues::~UnstorableValues() { collector = previous_; }

std::string UnstorableValues::refusal() const {
  if (values.empty()) return {};
  return "The text \"" + values.front() +
         "\" holds \"|\" or \"~\", which a script step cannot keep: the step is not recorded and nothing "
         "was written. Change the text and run the step again.";
}

Writer& Writer::text(const std::string& key, const std::string& value) {
  // The value is still added to the line, so the caller has to ask refusal() before keeping that
  // line. Keys are not checked.
  if (collector && value.find_first_of("|~") != std::string::npos) collector->values.push_back(value);
  add(key, value);
  return *this;
}

Writer& Writer::flag(const std::string& key, bool value) {
  add(key, common::bool_to_flag(value));
  return *this;
}

Writer& Writer::flags(const std::string& key, const std::vector<bool>& values) {
  std::string v;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i) v += ',';
    v += common::bool_to_flag(values[i]);
  }
  add(key, v);
  return *this;
}

Writer& Writer::index(const std::string& key, int row) {
  add(key, std::to_string(row));
  return *this;
}

}  // namespace step_params

namespace common {

std::vector<ScriptFailure> script_failures;
std::vector<ScriptOutputs> script_outputs;

std::string script_failures_message(const std::vector<ScriptFailure>& failures) {
  if (failures.empty()) return {};
  std::size_t files = 0;
  for (const ScriptFailure& f : failures) files += !f.file.empty();
  std::string text = files == 0   ? "A script step could not be carried out:"
                     : files == 1 ? "The script went on without this file, which could not be processed:"
                                  : "The script went on without these files, which could not be processed:";
  // Files that failed one step for one reason (a refused step) share a line.
  for (std::size_t i = 0; i < failures.size();) {
    // Only neighbouring failures are joined, which keeps the order of the run. Two files failing a
    // Crop step for one reason read "a.pdf, b.pdf at the Crop step: ...", and a failure without a
    // file reads "the Crop step: ...".
    std::size_t j = i;
    std::string names;
    for (; j < failures.size() && failures[j].step == failures[i].step && failures[j].reason == failures[i].reason; ++j)
      if (!failures[j].file.empty()) names += (names.empty() ? "" : ", ") + failures[j].file.filename().string();
    // Line breaks are replaced in a copy, so each group keeps to one line of the message while the
    // comparison above uses the reasons as recorded.
    std::string reason = failures[i].reason;
    for (char& c : reason)
      if (c == '\n' || c == '\r') c = ' ';
    text += "\n" + (names.empty() ? std::string("the ") : names + " at the ") + failures[i].step + " step: " + reason;
    i = j;
  }
  return text;
}

}  // namespace common
