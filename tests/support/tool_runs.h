#pragma once
// The tools the writer tests run on a file, one registry: each tool's name, how it runs at its
// benchmark's settings (bench/bench_settings.h), and what kind of tool it is. A table that runs
// a tool otherwise (at its window's settings, with a second file) overrides the run by name.
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "pdf/pdf_engine.h"
#include "support/scripted_prompter.h"
#include "tools/combine/combine_writer.h"

namespace testsupport {

// The files a run starts from: the job, and the second file for tools that take two.
struct Inputs {
  std::string first, second;
};

// One run of a tool: the files written, in order, or none after a refusal (its messages are
// in the prompter).
using Run = std::function<std::vector<std::string>(const Inputs&, PdfEngine&, ScriptedPrompter&)>;

struct ToolRun {
  std::string name;
  Run run;
  bool keepsBookmarks = false;  // copies pages whole, with the file's bookmarks
};

inline void PrintTo(const ToolRun& tool, std::ostream* os) { *os << tool.name; }

// Every tool with a benchmark, at its benchmark's settings.
const std::vector<ToolRun>& benchTools();

// The tool of that name in benchTools(); throws std::out_of_range for a name not listed.
const ToolRun& benchTool(const std::string& name);

// `op` on the first file given twice, at the settings' own defaults (those the combine window
// opens with: every box clear and both position fields empty).
Run withItself(combining::Operation op);

// `op` on the first and the second file, in points, answering yes ("Uneven page count. Repeat
// pages ?"), after `set` changed the settings; every output the operation names that exists.
Run withSecond(combining::Operation op, std::function<void(combining::CombineSettings&)> set = {});

}  // namespace testsupport
