#pragma once
// The n-up layouts as pure functions of the job and the page sizes: the sheet and print
// area of a file, the grid of one step-and-repeat sheet (with the turned extra cells of a
// mixed layout) and the one grid and page plan of a work-and-turn or work-and-tumble file.
#include <string>

#include "imposition/common/sheet_furniture.h"
#include "imposition/ups/ups_job.h"

namespace ups {

// A sheet holds at most this many cells; more is refused before anything is written.
inline constexpr long long kMaxCells = 10000;
inline constexpr const char* kTooManyCells = "A sheet can hold at most 10,000 cells.";

// Once per file: bleed and mark room, gutters, sheet and print area. An automatic sheet is
// sized for the typed columns x rows of a page page_w x page_h: the file's widest and highest,
// so that every page fits.
void prepare_sheet(UpsJob& job, double page_w, double page_h);
// "" or the refusal when a plate is chosen and the sheet does not lie on it.
std::string plate_fit_error(const UpsJob& job);

// The grid of one step-and-repeat sheet.
struct StepLayout {
  double page_wd = 0, page_ht = 0;  // the copy after fit and scaling
  std::string pmode = "p";          // "p" upright cells, "l" cells turned a quarter
  long long ocol = 0, orow = 0, rocol = 0, rorow = 0, aocol = 0, aorow = 0, total = 0;
  double cw = 0, ch = 0, plm = 0, pbm = 0, ogx = 0, ogy = 0;
  // Extra cells of a mixed layout, each ch wide and cw high: a block of aocol columns of
  // aorow cells right of the grid, or of aorow rows of aocol cells above it. The first
  // cell's corner on a front and the gaps between neighbouring extra cells across / up.
  bool has_extra_columns = false, has_extra_rows = false;
  double strip_x = 0, strip_y = 0, strip_gap_x = 0, strip_gap_y = 0;

  imposition::SheetFrame frame(const UpsJob& job) const;
  bool operator==(const StepLayout&) const = default;
};

// The copy of a w x h page after fit to page and scaling, in place; "" or the refusal.
std::string scale_copy(const UpsJob& job, double& w, double& h);

// Lays out the sheet of one page (its shown size w x h) on the job's sheet; "" or the
// refusal message, also when a cell or its marks would run off the sheet.
std::string layout_step(const UpsJob& job, double w, double h, StepLayout& out);
// Writes a sheet's grid into the job's computed values.
void store(UpsJob& job, const StepLayout& layout);

// The one grid of a work-and-turn (even columns) or work-and-tumble (even rows) file.
struct WorkLayout {
  double page_wd = 0, page_ht = 0;  // page 1 after fit and scaling: every page's size
  std::string pmode = "P";          // "P" or "L"
  long long ocol = 0, orow = 0, rocol = 0, rorow = 0;
  double cw = 0, ch = 0, plm = 0, pbm = 0;
};

// "" or the refusal, also when a cell or its marks would run off the sheet.
std::string layout_work(const UpsJob& job, bool tumble, double w1, double h1, WorkLayout& out);
void store(UpsJob& job, const WorkLayout& layout);

// The slot list p_p (pages, then the fillers that complete the last sheet) and one list of
// slot numbers per sheet in ipage: fronts and the slots that back them mirrored about the
// vertical (turn: row by row) or horizontal (tumble: column by column) centre line.
// p_w, p_h and p_r get one element per filler slot of the copy size and page 1's rotation.
void plan_slots(UpsJob& job, bool tumble, int page_count, const WorkLayout& layout);

}  // namespace ups
