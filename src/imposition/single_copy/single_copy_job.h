#pragma once
// The single-copy job: the window's values as typed (filled by the window before each file)
// and what the writer computes and hands back (the sheet geometry, the scale found by the fit
// search). Qt-free; the writer never sees a widget.
//
// Lengths typed in measure fields stay texts in the current unit (common::unit); the writer
// converts them. Computed lengths are points.
#include <optional>
#include <string>
#include <vector>

#include "common/common.h"

namespace singlecopy {

struct SingleCopyJob {
  common::Path pdf_in;

  // ---- Sheet, grid and scale -------------------------------------------------------------------
  bool auto_ = false;                        // sheet size from columns x rows
  std::string sh_wd, sh_ht, prt_wd, prt_ht;  // measure texts
  std::string columns, rows;                 // "" = as many as fit
  bool fit_to_page = false;                  // typed counts fill the print area
  bool fit_page = false;                     // fit every page onto no_pg sheets
  std::string no_pg;
  std::string scale_x, scale_y;  // per cent with `percent`, else lengths; "" = unscaled
  bool percent = false;
  bool auto_rotate = true;
  std::string auto_rotate_caption = "Auto Rotate";  // "Rotate" turns every cell
  std::string xg, yg;                               // one gutter, or one per gap separated by ","
  std::string left_margin, bottom_margin;           // "" = centred
  bool centre_page = false;
  bool equal_margins = false;

  // ---- Page plan ---------------------------------------------------------------------------------
  std::string repeat = "Repeat Off";
  bool duplex = true;
  bool flip_back = false;
  bool cut_stack = true;

  // ---- Marks -------------------------------------------------------------------------------------
  bool cut_marks = true;
  bool inner = false;
  std::string bleed = "0.00", bleed_length = "1.00", bleed_offset = "1.00";
  std::string fold_h = "0", fold_v = "0";
  std::string cut_mark_color = "0 0 0 1";
  bool sheet_outline = false;
  bool sheet_centre = false;
  bool side_lay = true;
  bool r_mark = false;
  std::string r_offset;
  bool top_strip = false;
  bool opa = false;
  bool lmark = false;
  std::string opa_dia, s_margin, t_margin, w_margin;
  std::string job_color_picker = "None";  // the shown row; "None" = no job colour strip
  std::string job_color = "0 0 0 1";

  // ---- Descriptions ------------------------------------------------------------------------------
  std::string job_desc, job_desc_size = "10";
  int job_location = 0;  // 0 "Right Bottom", else "Bottom Right"
  std::string plate_desc, plate_desc_size = "36";

  // ---- Plate ----------------------------------------------------------------------------------------
  bool plate = false;                             // a plate row above "None" is chosen
  double pl_x = 0, pl_y = 0, pl_o = 0, pl_g = 0;  // in the current unit

  // ---- Handed back by the writer --------------------------------------------------------------------
  common::Path pdf_out;
  std::optional<std::string> found_scale;  // the fit search's per cent, for scale_x
};

// The sheet geometry of one file, in points. Rows count from the bottom, columns from the left.
struct SheetGeometry {
  double osx = 0, osy = 0;          // sheet
  double opx = 0, opy = 0;          // usable print area
  double bl = 0, bll = 0, blo = 0;  // bleed, mark length, mark offset (signed); 0 without marks
  int ocol = 0, orow = 0;
  bool turned = false;                // cells turned a quarter ("l")
  bool forced_turn = false;           // "Rotate": every page turned a quarter into swapped cells
  double cw = 0, ch = 0;              // cell
  double scaled_w = 0, scaled_h = 0;  // the placed page, before any turn
  double ogx = 0, ogy = 0;            // one gap between columns / rows
  std::vector<double> gax, gay;       // one gap per column / row gap when the gutter fields list them
  double plm = 0, plmb = 0, pbm = 0;  // left margin of fronts and backs, bottom margin

  // The gap after column c (1-based) on a front or a back; after row r.
  double gap_after_column(int c, bool back) const;
  double gap_after_row(int r) const;
  // The left and right edges of the grid on a side, and its top edge.
  double grid_left(bool back) const { return back ? plmb : plm; }
  double grid_width() const;
  double grid_height() const;
};

}  // namespace singlecopy
