#pragma once
// The sheet, scale and grid of a single-copy job: from the typed settings and the page size to
// the cell grid in points, with the fit searches.
#include <string>

#include "imposition/single_copy/single_copy_job.h"

namespace singlecopy {

// Cells one sheet side may hold; a grid beyond it is refused.
inline constexpr long long kMaxCellsPerSide = 100000;

struct LayoutOutcome {
  std::string error;  // a refusal message; empty when the geometry stands
  SheetGeometry g;
  std::optional<std::string> found_scale;  // set by the fit search (per cent, whole number)
};

// pages: the page count; page_w/h: page 1's size as shown; largest_w/h: the widest and highest
// page's, which size the automatic sheet. A grid that, with its marks, would run off the sheet on
// either side is refused.
LayoutOutcome sheet_layout(const SingleCopyJob& job, long long pages, double page_w, double page_h, double largest_w,
                           double largest_h);

// Refusals the window can make before any file: an entry of a gutter field that is neither
// empty nor a number ("" when every entry is fine).
std::string gutter_error(const std::string& field_caption, const std::string& text);

// The gaps of a gutter list in points, one per gap (the last entry serves the rest; an empty
// entry counts 0). Empty when the text is no list.
std::vector<double> gutter_list(const std::string& text, int gaps);

}  // namespace singlecopy
