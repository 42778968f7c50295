#pragma once
// Script files: a text file of lines. An optional "Description~text" line, then the steps:
// a step id line and, for every id but "save", "recall", "base" and "new", one parameter line.
// Step ids and the description key are compared without regard to case.
#include <cstddef>
#include <string>
#include <vector>

#include "common/common.h"

namespace script_format {

struct Step {
  std::string id;
  std::string params;  // "" for the steps that take no parameter line
};

// "save", "recall", "base", "new": no parameter line follows.
bool takes_no_parameter(const std::string& id);
// The module names a step may open a tool window by.
const common::StringList& tool_steps();
bool is_tool_step(const std::string& id);

// A description line: its first "~" field is "Description" (any case).
bool is_description_line(const std::string& line);
// The second "~" field of a description line: after the first "~" up to the next one.
std::string description_value(const std::string& line);

// What the script window lists of a script file.
struct Listing {
  bool has_description = false;
  std::string description;  // the last description line's value, "|" still in it
  std::vector<Step> steps;
  common::StringList variables;  // distinct placeholder names, in order of appearance
};
// Reads the rest of `in`. An empty line where a step id belongs is passed over, as a run does.
Listing read_listing(common::ScriptReader& in);
// Appends the names of the "{name}" placeholders of `line` not yet in `seen`. A "{" without
// a "}" after it ends the scan.
void scan_variables(const std::string& line, common::StringList& seen);

// The file text: `description_line` first unless empty (pass the whole line, key included),
// then the steps; every line ends with LF.
std::string render(const std::string& description_line, const std::vector<Step>& steps);

// A variable's value as a run stores it: "repeat(text,count)" (any case, at the very start)
// becomes count copies of text joined by ","; anything else stays as it is.
inline constexpr std::int64_t max_repeat = 10000;
std::string expand_value(const std::string& value);

// A script name typed by the operator names a file inside the scripts folder: not empty, no
// path separator, not "." or "..".
bool valid_script_name(const std::string& name);

// ---- Files at a time -------------------------------------------------------------------------

struct Batches {
  bool all_at_once = false;                    // empty text: one run over every row
  std::int64_t size = 0;                       // rows per batch (whole part of the value)
  std::vector<std::vector<std::size_t>> runs;  // row indexes of each full batch
  std::vector<std::size_t> left;               // rows no full batch takes
};
Batches plan_batches(std::size_t rows, const std::string& no_files);

// The caption of the Execute button and the label after the files-at-a-time field.
std::string execute_caption(std::size_t rows, const std::string& no_files);
std::string files_at_a_time_label(const std::string& no_files);

}  // namespace script_format
