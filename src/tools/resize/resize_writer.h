#pragma once
// The resize tool's writers: margins added to or cut from chosen pages, with fill, cut marks
// and a caption ("<name>_resized.pdf"); every chosen page set to one size, placed by a
// 3-by-3 anchor ("<name>_resized.pdf"); pages grown by mirrored bleed ("<name>_bleed.pdf").
#include <string>

#include "common/common.h"
#include "common/writer_support.h"

class PdfEngine;
class Prompter;
class Progress;

namespace resizing {

// Which pages change: every page, or those of the page field's page_set.
struct PageChoice {
  bool all_pages = true;
  writer::PageSet pages;
  std::string text;  // the page field as typed: "Right,Left" / "Bottom,Top" mirror the margins
};

struct MarginSettings {
  common::Path input;
  std::string top, bottom, left, right;  // as typed in common::unit; "" = 0; negative cuts
  std::string cut_mark_length;           // as typed; its size counts
  PageChoice choice;
  std::string fill_col;  // CMYK text, "None", "White" or "Random"
  std::string desc;      // caption; [filename], [date] and [page] are filled in
  std::string font_size;
  std::string font;  // the caption's font family
};

struct SetSizeSettings {
  common::Path input;
  std::string width, height;  // as typed in common::unit
  bool max = false, min = false;
  int anchor = 4;  // 0..8, row by row from the top left
  PageChoice choice;
  std::string fill_col;
};

struct BleedSettings {
  common::Path input;
  std::string top, right, bottom, left;
  PageChoice choice;
};

// The largest and smallest page width and height, in points.
struct Survey {
  double max_wd = 0, max_ht = 0, min_wd = 0, min_ht = 0;
};

// Where a w × h page sits on a W × H page for an anchor (0..8).
void anchor_offset(int anchor, double W, double H, double w, double h, double& x, double& y);

// A typed length in common::unit, in points to the hundredth.
double length_pt(const std::string& text);
// The caption with [filename], [date] and [page] (any case) filled in.
std::string caption_line(const std::string& desc, const std::string& file, const std::string& date, int page);

// The refusal for settings no file can be written with, "" when usable.
std::string set_size_settings_error(const SetSizeSettings& s);
std::string margin_settings_error(const MarginSettings& s);

// Each sets `output` first and returns true when the output was written; a new page whose
// width or height would be 0 or less is refused before any output. `unchanged`, when given,
// tells whether the page selection matched no page.
bool write_margins(const MarginSettings& s, PdfEngine& pdf, Prompter& ui, Progress& progress, common::Path& output,
                   bool* unchanged = nullptr);
bool write_set_size(const SetSizeSettings& s, PdfEngine& pdf, Prompter& ui, Progress& progress, common::Path& output,
                    Survey& survey, bool* unchanged = nullptr);
bool write_bleed(const BleedSettings& s, PdfEngine& pdf, Prompter& ui, Progress& progress, common::Path& output,
                 bool* unchanged = nullptr);

}  // namespace resizing
