#pragma once
// The page window's writers: a new PDF made of a selection or order of the input's pages
// ("<name>_Selected.pdf", "_Deleted.pdf", ...), the pages shared out over several PDFs in the
// folder "Pages from <name>", and grey pages sorted from colour pages ("_Black.pdf",
// "_Color.pdf"). Pages are copied whole, so what belongs to a page that survives (links,
// bookmarks pointing at it, form fields, labels) comes along with it.
#include <string>
#include <vector>

#include "common/common.h"
#include "common/page_selection.h"
#include "common/writer_support.h"

class PdfEngine;
class Prompter;
class Progress;

namespace pageops {

// ---- Selection and order -------------------------------------------------------------------

// Operation codes: s select, d delete, e even, o odd, r reverse, i interleave, c calendar.
struct SelectSettings {
  common::Path input;
  char code = 's';
  std::string pages_text;  // the page field as typed (select and delete)
  bool back = false;       // "Include Back": whole leaves (select)
  bool last_page = false;  // interleave with the last page
  std::string sections;    // the "Sections" field as typed (interleave, calendar order)
};

// "_Selected.pdf", "_Deleted.pdf", ...; "" for an unknown code.
std::string select_suffix(char code);
// What the action button shows while the operation runs.
std::string select_caption(char code);

// The input pages an operation writes, in output order (for delete: the pages that remain).
struct PageOrder {
  std::vector<int> pages;
  std::string refusal;     // why nothing can be written ("" when the order stands)
  bool unchanged = false;  // the page text matched no page, so the output is a plain copy
};
PageOrder select_order(const SelectSettings& s, int page_count);

// The page field's grammars (common/page_selection.h).
using common::is_page_list;

// Sets `output` first; true when it was written. Refusals and failures are reported through
// `ui`, naming the file, and leave nothing on disk.
bool write_selected(const SelectSettings& s, PdfEngine& pdf, Prompter& ui, Progress& progress, common::Path& output);

// ---- Split into files ----------------------------------------------------------------------

struct SplitSettings {
  common::Path input;
  std::string spec;  // the page field as typed: P..., S<k>, ranges, or a page count
};

using common::split_plan;
using common::SplitPart;
using common::SplitPlan;

// "Pages from <name>" beside the input.
common::Path split_folder(const common::Path& input);

// Writes every part into the split folder. An existing folder is replaced after the operator
// agrees, and only once the whole new folder is written; a failure part-way keeps the old one.
// `written` gets the files.
bool write_split(const SplitSettings& s, PdfEngine& pdf, Prompter& ui, Progress& progress,
                 std::vector<common::Path>& written);

// ---- Black-and-white and colour separation ----------------------------------------------------

struct SeparationSettings {
  common::Path input;
  bool back = false;  // "Include Back": a leaf goes to black only when both its pages are grey
};

// Which input pages go to the black output: `grey[i]` is the verdict on page i + 1.
std::vector<bool> black_pages(const std::vector<bool>& grey, bool back);

// Judges every page once and writes "<name>_Black.pdf" and "<name>_Color.pdf"; an output
// that would hold no page is not written (and the operator is told). The earlier pair is
// replaced as a whole once the new outputs are written: an old file of either name that the
// run did not write again is removed. `written` gets the files.
bool write_separated(const SeparationSettings& s, PdfEngine& pdf, Prompter& ui, Progress& progress,
                     std::vector<common::Path>& written);

}  // namespace pageops
