/*
 * Wraps the PDF writers in callables of one shape, Run, so that a test can drive them alike: it
 * passes input paths, an engine and a scripted prompter and gets back the paths written, or an
 * empty list after a refusal. Every run builds its settings afresh from the inputs. The table
 * pairs a tool's name with its run, and benchTool looks one up in it.
 */
#include "support/tool_runs.h"

#include <filesystem>
#include <stdexcept>

#include "bench_settings.h"
#include "common/common.h"
#include "common/progress.h"
#include "imposition/booklet/booklet_writer.h"
#include "imposition/single_copy/single_copy_writer.h"
#include "imposition/ups/ups_writer.h"
#include "support/tool_outputs.h"
#include "tools/add_text/stamp_writer.h"
#include "tools/join/join_writer.h"
#include "tools/page/page_writer.h"
#include "tools/pagetools/rotate_writer.h"
#include "tools/scale/scale_writer.h"
#include "tools/split/split_writer.h"

namespace testsupport {

namespace {

// The flag is captured by value, since the returned callable outlives this call.
Run ups_run(bool sixteen) {
  return [sixteen](const Inputs& in, PdfEngine& pdf, ScriptedPrompter& ui) {
    ups::UpsJob job = bench::ups_job(in.first, sixteen);
    return one(ups::write_pdf(job, pdf, ui, Progress::none()), job.pdf_out);
  };
}

Run selected(char code) {
  return [code](const Inputs& in, PdfEngine& pdf, ScriptedPrompter& ui) {
    common::Path out;
    // one() takes the path by reference and reads it in its body, after the writer has set it.
    // Taken by value, it could be copied before the write, as the order in which arguments are
    // evaluated is not fixed.
    return one(pageops::write_selected(bench::select_settings(in.first, code), pdf, ui, Progress::none(), out), out);
  };
}

}  // namespace

// Gives the same file twice, so one input is enough for an operation on two.
Run withItself(combining::Operation op) {
  return [op](const Inputs& in, PdfEngine& pdf, ScriptedPrompter& ui) {
    combining::CombineSettings s;
    s.files = {in.first, in.first};
    combining::CombineResult result;
    return one(combining::write(op, s, pdf, ui, Progress::none(), result), result.output);
  };
}

// set may be empty. It runs after the files are filled in, so it can change any setting, the files
// included.
Run withSecond(combining::Operation op, std::function<void(combining::CombineSettings&)> set) {
  return [op, set](const Inputs& in, PdfEngine& pdf, ScriptedPrompter& ui) {
    // common::unit is shared beyond this run and stays "pt" after it.
    common::unit = "pt";
    ui.defaultAnswer = true;  // "Uneven page count. Repeat pages ?"
    combining::CombineSettings s;
    s.files = {in.first, in.second};
    if (set) set(s);
    combining::CombineResult result;
    std::vector<std::string> outs;
    // Paths from output_paths() are listed only if they exist on disk after the write; a refusal
    // leaves the list empty.
    if (combining::write(op, s, pdf, ui, Progress::none(), result))
      for (const auto& p : combining::output_paths(op, s))
        if (std::filesystem::exists(p.string())) outs.push_back(p.string());
    return outs;
  };
}

// Each at the settings of its benchmark (bench/*.cpp).
const std::vector<ToolRun>& benchTools() {
  // Built on the first call and kept until the program ends, so references from here and from
  // benchTool stay valid. Where an entry leaves out the third value, that field keeps its default.
  static const std::vector<ToolRun> all = {
      {"two_up", ups_run(false)},
      {"sixteen_up", ups_run(true)},
      {"single_copy",
       [](const Inputs& in, PdfEngine& pdf, ScriptedPrompter& ui) {
         singlecopy::SingleCopyJob job = bench::single_copy_job(in.first);
         // Questions without a queued answer get a yes; a fresh prompter would say no.
         ui.defaultAnswer = true;
         return one(singlecopy::write_single_copy(job, pdf, ui, Progress::none()), job.pdf_out);
       }},
      {"booklet",
       [](const Inputs& in, PdfEngine& pdf, ScriptedPrompter& ui) {
         common::Path out;
         booklet::BookletResult result;
         return one(booklet::write_booklet(bench::booklet_settings(in.first), pdf, ui, Progress::none(), out, result),
                    out);
       }},
      {"split",
       [](const Inputs& in, PdfEngine& pdf, ScriptedPrompter& ui) {
         common::Path out;
         return one(splitting::write_split(bench::split_settings(in.first), pdf, ui, Progress::none(), out), out);
       }},
      {"join",
       [](const Inputs& in, PdfEngine& pdf, ScriptedPrompter& ui) {
         common::Path out;
         std::string mess;
         return one(joining::write_joined(bench::join_settings(in.first), pdf, ui, Progress::none(), out, mess), out);
       }},
      {"text_stamp",
       [](const Inputs& in, PdfEngine& pdf, ScriptedPrompter& ui) {
         common::Path out;
         return one(textstamp::write_text(bench::stamp_settings(in.first), pdf, ui, Progress::none(), out), out);
       },
       true},
      {"odd_pages", selected('o'), true},
      {"reverse", selected('r'), true},
      {"scale",
       [](const Inputs& in, PdfEngine& pdf, ScriptedPrompter& ui) {
         scaling::Survey survey;
         common::Path out;
         ui.defaultAnswer = true;
         return one(scaling::write_scaled(bench::scale_settings(in.first), pdf, ui, Progress::none(), out, survey),
                    out);
       }},
      {"separation",
       [](const Inputs& in, PdfEngine& pdf, ScriptedPrompter& ui) {
         std::vector<common::Path> written;
         ui.defaultAnswer = true;
         return several(
             pageops::write_separated(bench::separation_settings(in.first), pdf, ui, Progress::none(), written),
             written);
       },
       true},
      {"combine", withItself(combining::Operation::Combine), true},
      {"interleave", withItself(combining::Operation::Interleave), true},
      {"rotate",
       [](const Inputs& in, PdfEngine& pdf, ScriptedPrompter& ui) {
         common::Path out;
         return one(pagetools::write_rotated(bench::rotate_settings(in.first), pdf, ui, Progress::none(), out), out);
       },
       true},
  };
  return all;
}

// The name must match exactly and the first match wins, so a duplicate further down the table
// would not be reached.
const ToolRun& benchTool(const std::string& name) {
  for (const ToolRun& tool : benchTools())
    if (tool.name == name) return tool;
  throw std::out_of_range("no tool " + name);
}

}  // namespace testsupport
