#pragma once
// Scaling chosen pages of a PDF to a width, a height or both into "<name>_scaled.pdf": by
// lengths, percentages of each page, or the document's largest or smallest page, placed to fit
// (with filled margins), to crop, stretched, stretched along one side, or repeated.
#include <string>
#include <vector>

#include "common/common.h"
#include "common/writer_support.h"

class PdfEngine;
class Prompter;
class Progress;

namespace scaling {

struct ScaleSettings {
  common::Path input;
  bool percentage = false;        // the sizes are per cent of each page's own size
  std::string width, height;      // as typed: lengths in common::unit, or per cent; "" = not given
  bool max = false, min = false;  // the targets are the document's largest / smallest page
  bool all_pages = true;
  writer::PageSet pages;  // the page field's page_set otherwise
  // Placement on a target of both sizes: fit (exact), crop or stretch; none of them fits.
  bool exact = false, crop = false, stretch = false;
  // Placement on a target of one size: repeat copies, or stretch along that side.
  bool repeat = false, stretch_side = false;
  std::string fill_name;  // the picker's row: "None" and "White" fill nothing
  std::string fill_col;   // the fill as CMYK text, or "Random"
};

// The largest and smallest page width and height of a document, in points.
struct Survey {
  double max_wd = 0, max_ht = 0, min_wd = 0, min_ht = 0;
};

// How one page is laid on its output page.
struct Placement {
  enum Kind { Scaled, StretchSide, Repeat } kind = Scaled;
  double W = 0, H = 0;  // output page
  double x = 0, y = 0;  // where the page goes
  double w = 0, h = 0;  // the size it is drawn at
  int copies = 1;       // Repeat: side by side (along the width) or stacked
  bool along_width = true;
  bool fill = false;  // fit with margins: the bands beside the page are filled
};

// The target of a chosen page, in points; 0 where not given.
struct Target {
  double W = 0, H = 0;
};

// The placement of a w × h page on target t; "" or a refusal in `refusal`.
Placement place_page(double w, double h, const Target& t, const ScaleSettings& s, std::string& refusal);

// The refusal for settings no file can be written with, "" when they are usable.
std::string scale_settings_error(const ScaleSettings& s);

// Sets `output` first; true when written. `survey` gets the sizes found with max or min;
// `unchanged`, when given, tells whether the page selection matched no page.
bool write_scaled(const ScaleSettings& s, PdfEngine& pdf, Prompter& ui, Progress& progress, common::Path& output,
                  Survey& survey, bool* unchanged = nullptr);

}  // namespace scaling
