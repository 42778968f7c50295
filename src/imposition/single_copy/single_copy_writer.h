#pragma once
// Imposes one copy of each page of job.pdf_in on press sheets by the job's page plan and writes
// "<name>_single.pdf" beside it: one output page per sheet side, with its furniture, cells,
// cut marks, OPA or L marks and plate description.
#include "imposition/single_copy/single_copy_job.h"

class PdfEngine;
class Prompter;
class Progress;

namespace singlecopy {

// Cells one run may fill (sheet sides are capped by writer::kMaxOutputPages).
inline constexpr long long kMaxPlacements = 10000000;

// Sets job.pdf_out (and job.found_scale after a fit search) and returns true when the output
// was written. Every refusal comes before anything is written and leaves an earlier output as
// it was; messages and the blank-cell question go through `ui`.
bool write_single_copy(SingleCopyJob& job, PdfEngine& pdf, Prompter& ui, Progress& progress);

// "[filename]", "[date]", "[page]", "[pageof]", then "[stack]" (always 1) and "[stackpage]"
// (nothing: one output per input).
std::string description_text(const std::string& text, const std::string& file_name, long long side, long long sides);

}  // namespace singlecopy
