#pragma once
// The n-up job: the window's values as typed (filled by the window before a run) and the
// state the writers compute while they lay a file out (read back by the window for its
// result message). Qt-free; the writers never see a widget.
//
// Lengths typed in measure fields stay texts in the current unit (common::unit); the writers
// convert them. Computed lengths are points.
#include <string>
#include <vector>

#include "common/common.h"

namespace ups {

struct UpsJob {
  // ---- The file in hand ------------------------------------------------------------------------
  common::Path pdf_in;   // set by the driver before each writer call
  common::Path pdf_out;  // set by the writer

  // ---- Sheet and grid (as typed) ------------------------------------------------------------------
  bool auto_ = false;                        // automatic sheet size from columns x rows ("auto" in the window)
  std::string sh_wd, sh_ht, prt_wd, prt_ht;  // measure texts
  std::string columns, rows;                 // counts as typed; "" means as many as fit
  std::string xg, yg;                        // gutters between columns / rows (measure)
  std::string left_margin, bottom_margin;    // measure; "" means centred
  bool fit_page = false;
  std::string scale_x, scale_y;  // percent with `percent`, else measure texts; "" = unscaled
  bool percent = false;
  bool auto_rotate = false;
  bool mixed = false;
  bool centre_page = false;
  bool equal_margins = false;

  // ---- Sides and orientation ----------------------------------------------------------------------
  bool turn = false;
  bool tumble = false;
  bool duplex = false;
  bool head = false;
  bool flip_back = false;
  bool fill_blanks = false;

  // ---- Marks and colours -------------------------------------------------------------------------
  bool cut_marks = false;
  std::string bleed, bleed_length;  // measure
  std::string bleed_offset;         // measure, may be negative
  std::string fold_h, fold_v;       // fold-mark counts as typed
  bool inner = false;
  std::string cut_mark_color = "0 0 0 1";  // cmyk_text
  std::string job_color_picker = "None";   // the colour popup's text; "None" = no strip
  std::string job_color;                   // cmyk_text
  bool sheet_outline = false;
  bool sheet_centre = false;
  bool r_mark = false;
  std::string r_offset;  // measure
  bool top_strip = false;
  bool side_lay = false;
  bool opa = false;
  bool lmark = false;
  std::string opa_dia, s_margin, t_margin, w_margin;  // measure

  // ---- Descriptions ------------------------------------------------------------------------------
  std::string job_desc, job_desc_size;  // placeholders [filename] [date] [page] [pageof]
  std::string plate_desc, plate_desc_size;

  // ---- Plate (load_plate) -------------------------------------------------------------------------
  int plate_index = 0;                            // plate_names' list index; 0 = "None"
  double pl_x = 0, pl_y = 0, pl_o = 0, pl_g = 0;  // in the unit current when the plate was loaded

  // ---- Computed by the writers ----------------------------------------------------------------------
  std::vector<double> p_w, p_h;     // [0] placeholder; page (or slot) sizes as shown
  std::vector<int> p_r;             // [0] placeholder; rotations, normalised
  std::vector<int> p_p;             // turn/tumble: page of each slot, 0 = empty
  std::vector<std::string> ipage;   // turn/tumble: slot numbers of each sheet
  double osx = 0, osy = 0;          // sheet
  double opx = 0, opy = 0;          // print area less the mark room
  double ogx = 0, ogy = 0;          // gaps between columns / rows
  double bl = 0, bll = 0, blo = 0;  // bleed, mark length, mark offset (signed)
  int ocol = 0, orow = 0;
  int rocol = 0, rorow = 0;
  int aocol = 0, aorow = 0;
  int total = 0;
  std::string pmode;  // "p"/"l" (step and repeat), "P"/"L" (turn, tumble)
  double cw = 0, ch = 0;
  double plm = 0, pbm = 0;
  std::string fb;  // "f" front, "b" back
};

}  // namespace ups
