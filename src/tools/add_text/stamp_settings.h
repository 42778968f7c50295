#pragma once
// What the text stamp writer is given: the stamp window's controls as typed at the moment of
// the run, plus the data-file records the window holds. The writer never reads a widget.
#include <cstdint>
#include <string>
#include <vector>

#include "common/common.h"
#include "common/writer_support.h"

namespace textstamp {

struct GradientStop {
  std::string colour;    // a CMYK text, or "None", "Gradient", "Random"
  std::string location;  // 0..1 as typed or spread
};

struct StampSettings {
  common::Path input;

  // Text.
  std::string prefix_text = "Page ";
  std::string suffix_text;
  std::string num_start = "1";  // empty: no number
  std::string digits = "1";     // minimum digits, or "R"/"r" for Roman numerals
  bool of_pages = false;
  bool only_selected = false;
  std::string field;   // data column, from 1
  std::string d_page;  // page column; empty: records in file order

  // Pages.
  bool selected = false;  // the "Selected" member of the page choice
  std::string pg_no;      // page_spec as typed
  std::string pg_qty;     // copies in copies mode
  writer::PageSet pages;  // the page_set of pg_no for a page count

  // Layout (lengths in common::unit as typed).
  std::string p_x, p_y, p_lead, p_kern;
  std::string text_align = "Left";  // the popup's text
  int kern_align = 0;               // popup row: 0 left, 1 centre, 2 right, -1 none
  std::string rot;
  std::string font_name = "Helvetica";
  std::string font_type = "Normal";
  std::string text_size = "10";
  std::string increase_by = "0";

  // Colours.
  std::string text_col = "0 0 0 1";
  std::string stroke_col = "None";
  std::string fill_opacity = "100";
  std::string stroke_opacity = "0";
  std::string stroke_width = "0";

  // Gradient.
  bool linear = false;
  bool radial = false;
  std::string ang_rad = "0";
  std::vector<GradientStop> stops;

  // The loaded data file.
  std::vector<std::string> filedata;
  std::vector<std::int64_t> filepage;
};

}  // namespace textstamp
