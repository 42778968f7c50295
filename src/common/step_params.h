#pragma once
// The parameter line of a module window's script step: items "key~value" joined by "|".
// Values are written as they stand and nothing is escaped (scripts already on disk rely on this
// form), so a value holding "|" or "~" cannot be carried: a recording refuses such a step.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/common.h"

namespace step_params {

struct Item {
  std::string key;                       // the text before the first "~" (the whole item when it has none)
  std::string value;                     // between the first and the second "~"; "" when the item has no "~"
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

// While one is alive, collects every text value a Writer is given that holds "|" or "~": the
// line cannot carry such a value, so a recording refuses the step instead of writing it.
class UnstorableValues {
 public:
  UnstorableValues();
  ~UnstorableValues();
  UnstorableValues(const UnstorableValues&) = delete;
  UnstorableValues& operator=(const UnstorableValues&) = delete;
  // The refusal naming the first such value, "" when there is none.
  std::string refusal() const;
  std::vector<std::string> values;

 private:
  UnstorableValues* previous_;
};

}  // namespace step_params

namespace common {

// A file a replayed step could not process. It left the batch and the run went on with the
// other files; the runner names every such file once its outermost run has ended.
struct ScriptFailure {
  Path file;           // the file as the step got it; empty when the step had none
  std::string step;    // the step's module name
  std::string reason;  // the writer's messages, or the step's refusal
};
// The failures of the script run in progress, in the order they happened.
extern std::vector<ScriptFailure> script_failures;
// One text naming each failed file with its step and reason ("" when there are none).
std::string script_failures_message(const std::vector<ScriptFailure>& failures);

// What a replayed step wrote for a batch entry when no one file can stand for it (a folder of
// parts, a pair of files): the entry stays in the batch as it was, and these are its outputs.
struct ScriptOutputs {
  Path entry;
  PathList files;
};
// Noted by the steps of the batch in progress; the runner clears it before every batch.
extern std::vector<ScriptOutputs> script_outputs;

}  // namespace common
