/*
 * Reads and writes the line format of script files, and turns what the operator typed into
 * variable values, batches of rows and captions. The reader and the renderer both ask
 * takes_no_parameter whether a line follows a step id, so a listing and the text rendered from it
 * pair ids and parameters alike. Batches are planned as row indexes, so the planner knows nothing
 * of files. Nothing is kept between calls but one constant table of step names.
 */
#include "script/script_format.h"

#include <cmath>

namespace script_format {

bool takes_no_parameter(const std::string& id) {
  // This list decides how a script is cut into steps: an id missing here would swallow the id of
  // the next step as its parameter line.
  for (const char* s : {"save", "recall", "base", "new"})
    if (common::equals_ci(id, s)) return true;
  return false;
}

const common::StringList& tool_steps() {
  // Built at the first call and shared afterwards, so the reference returned stays valid.
  static const common::StringList steps = {"ups",    "centre_pin", "single_copy", "combine",  "split", "join",
                                           "tile",   "add_text",   "scale",       "resize",   "page",  "blank_page",
                                           "rotate", "ss_perfect", "blank_pdf",   "duplicate"};
  return steps;
}

bool is_tool_step(const std::string& id) { return common::index_of(tool_steps(), id) >= 0; }

bool is_description_line(const std::string& line) {
  // Without a "~" the substr takes the whole line, so a bare "Description" counts too and its
  // value is empty.
  return common::equals_ci(line.substr(0, line.find('~')), "Description");
}

std::string description_value(const std::string& line) {
  const auto first = line.find('~');
  if (first == std::string::npos) return {};
  const auto second = line.find('~', first + 1);
  // For "Description~Cards~x" the marks are at 11 and 17, so 17 - 11 - 1 = 5 characters from 12 on
  // give "Cards".
  return line.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
}

void scan_variables(const std::string& line, common::StringList& seen) {
  std::size_t pos = 0;
  while (true) {
    const auto open = line.find('{', pos);
    if (open == std::string::npos) return;
    const auto close = line.find('}', open + 1);
    if (close == std::string::npos) return;
    // The name runs up to the next "}" whatever lies between: "{a{b}" gives the one name "a{b".
    const std::string name = line.substr(open + 1, close - open - 1);
    if (common::index_of(seen, name) < 0) seen.push_back(name);
    pos = close;
  }
}

Listing read_listing(common::ScriptReader& in) {
  Listing out;
  while (!in.eof()) {
    const std::string line = in.read_line();
    if (is_description_line(line)) {
      out.has_description = true;
      out.description = description_value(line);
      continue;
    }
    if (line.empty()) continue;
    Step step{line, {}};
    if (!takes_no_parameter(line)) {
      step.params = in.read_line();
      scan_variables(step.params, out.variables);
    }
    out.steps.push_back(std::move(step));
  }
  return out;
}

std::string render(const std::string& description_line, const std::vector<Step>& steps) {
  std::string text;
  if (!description_line.empty()) text += description_line + "\n";
  for (const Step& s : steps) {
    text += s.id + "\n";
    // The line is written even when params is empty, since the reader takes the line after such an
    // id as its parameters.
    if (!takes_no_parameter(s.id)) text += s.params + "\n";
  }
  return text;
}

std::string expand_value(const std::string& value) {
  if (value.size() < 7 || !common::equals_ci(value.substr(0, 7), "repeat(")) return value;
  const auto close = value.find(')', 7);
  // Without a ")" the form runs to the end of the value.
  const std::string inner = value.substr(7, close == std::string::npos ? std::string::npos : close - 7);
  const common::StringList fields = common::split(inner, ',');
  if (fields.size() < 2) return {};
  const double count = std::floor(common::val(fields[1]));
  // The negated test also turns away a count that is not a number. A count of 2.9 has become 2 by
  // now.
  if (!(count >= 1)) return {};
  // The cap is applied to the double, because a value beyond the range of int64 must not be cast.
  const auto n = static_cast<std::int64_t>(std::min<double>(count, static_cast<double>(max_repeat)));
  std::string out;
  // "repeat(A,3)" gives "A,A,A"; fields after the second are ignored.
  for (std::int64_t i = 0; i < n; ++i) out += (i ? "," : "") + fields[0];
  return out;
}

bool valid_script_name(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  return name.find('/') == std::string::npos && name.find('\0') == std::string::npos;
}

namespace {

// The whole part of the files-at-a-time value; 0 for none or a value below 1.
std::int64_t batch_size(const std::string& no_files) {
  const double v = std::floor(common::val(no_files));
  if (!(v >= 1)) return 0;
  // Held at 1e15 so that the cast stays within int64.
  return v > 1e15 ? static_cast<std::int64_t>(1e15) : static_cast<std::int64_t>(v);
}

}  // namespace

Batches plan_batches(std::size_t rows, const std::string& no_files) {
  Batches b;
  if (no_files.empty()) {
    b.all_at_once = true;
    std::vector<std::size_t> all;
    for (std::size_t i = 0; i < rows; ++i) all.push_back(i);
    // With no rows this is still one run, over an empty list.
    b.runs.push_back(all);
    return b;
  }
  b.size = batch_size(no_files);
  std::size_t row = 0;
  if (b.size > 0) {
    const auto n = static_cast<std::size_t>(b.size);
    // With 7 rows and "3", two runs take rows 0 to 2 and 3 to 5, and row 6 goes to left. A size of
    // 0 makes no run, so all rows are left.
    for (std::size_t k = 0; k < rows / n; ++k) {
      std::vector<std::size_t> run;
      for (std::size_t j = 0; j < n; ++j) run.push_back(row++);
      b.runs.push_back(std::move(run));
    }
  }
  for (; row < rows; ++row) b.left.push_back(row);
  return b;
}

std::string files_at_a_time_label(const std::string& no_files) {
  return common::val(no_files) == 1 ? "file at at time" : "files at a time";
}

std::string execute_caption(std::size_t rows, const std::string& no_files) {
  if (rows == 0) return "Execute Script";
  // The number only picks the wording; the caption shows the text as typed.
  const double v = common::val(no_files);
  std::string suffix;
  if (v == 1) suffix = ", " + no_files + " file at a time.";
  else if (v > 0) suffix = ", " + no_files + " files at a time.";
  if (rows == 1) return "Execute Script - 1 File" + suffix;
  return "Execute Script - " + std::to_string(rows) + " Files" + suffix;
}

}  // namespace script_format
