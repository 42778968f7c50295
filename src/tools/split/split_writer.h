#pragma once
// Cutting every chosen page of a PDF into parts, each on a page of its own, with an overlap
// into the neighbouring part, a band along the bottom carrying a text, and an optional cover
// whose halves open and close the output: "<name>_split.pdf".
#include <string>
#include <vector>

#include "common/common.h"
#include "common/writer_support.h"

class PdfEngine;
class Prompter;
class Progress;

namespace splitting {

enum ValueType { Parts = 0, Percentage = 1, Value = 2 };

// At most this many parts per page.
constexpr int kMaxParts = 1000;

struct SplitSettings {
  common::Path input;
  bool horizontal = true;  // parts side by side, else one above the other
  bool from_start = true;  // "L-R" ("B-T" when vertical), else "R-L" ("T-B")
  int val_type = Parts;
  std::vector<std::string> parts;  // the parts list's cells, as typed
  std::string overlap = "0";       // lengths as typed, in common::unit
  std::string margin = "0";
  bool all_pages = true;
  writer::PageSet pages;  // the page field's page_set otherwise
  bool ignore_other_pages = false;
  bool cover = false;
  std::string desc;  // band text; "" writes none
  std::string font_size = "10";
};

// One part of a chosen page: the output page and where the page is drawn on it.
struct PartPage {
  int row = 0;                   // 1-based row of the parts list
  bool dropped = false;          // a cell starting with "-": nothing written
  double width = 0, height = 0;  // output page, band included
  double x = 0, y = 0;           // where the page's lower-left corner (its shown box) is placed
  double text_width = 0;         // the part's own width, over which the band text is centred
};

// The part sizes and placements of one page of shown size w x h. The remainder ("?" / "-?")
// is worked out on a copy of the cells. Returns "" or "Part k \"cell\" has no size".
std::string plan_parts(const SplitSettings& s, double w, double h, std::vector<PartPage>& out);

// The message that names a settings value no page can be split with ("" when none).
std::string settings_refusal(const SplitSettings& s);

// Sum of the cells' sizes, "?" counting 0, for the percentage warning.
double percentage_sum(const std::vector<std::string>& cells);

// Writes the split output; sets `output` first; false after one message (nothing written).
// `unchanged` tells that the page selection matched no page, so every page was copied whole.
bool write_split(const SplitSettings& s, PdfEngine& pdf, Prompter& ui, Progress& progress, common::Path& output,
                 bool* unchanged = nullptr);

}  // namespace splitting
