#pragma once
// Booklet imposition into "<name>_imposed.pdf": two pages to a sheet side, side by side or
// stacked, section by section, with blank-page completion, creep, centre bleed, section marks,
// crop and external marks and a slug line.
#include <string>
#include <vector>

#include "common/common.h"
#include "imposition/booklet/booklet_plan.h"

class PdfEngine;
class Prompter;
class Progress;

namespace booklet {

// The booklet window's values as typed; lengths in the current unit (common::unit).
struct BookletSettings {
  common::Path input;
  Layout layout = Layout::SideBySide;
  bool last_rotate = false;  // stacked: the upper page of the first side turned upside down
  SectionFields sections;
  std::string desc;  // slug description; "[filename]" and "[date]" are filled in
  std::string bleed;
  bool centre_bleed = false;  // the bleed at the spine is cut off
  std::string extra = "0";    // space around the pages
  std::string thick;          // creep per sheet
  bool creep_scale = false;   // creep narrows the pages instead of moving them
  bool cut_marks = false;     // crop marks and slug line
  std::string cut_color = "0 0 0 1";
  bool ecut_marks = false;  // external marks (with cut marks only)
  std::string ecut_color = "0 0 0 1";
  bool sec_mark = false;  // back-step section marks
  std::string scut_color = "0 0 0 1";
  std::string sm_width = "1";
};

// What the writer leaves for its window.
struct BookletResult {
  std::string sec_details;        // the section plan, "" for one saddle-stitched book
  std::vector<Side> sheet_sides;  // the page numbers of every sheet side
};

// A refusal of settings no file can be imposed with; "" when they are usable.
std::string booklet_settings_error(const BookletSettings& s);

// Imposes s.input; sets `output` and returns true when written, false after a message (or the
// operator's "No" to the blank-page question).
bool write_booklet(const BookletSettings& s, PdfEngine& pdf, Prompter& ui, Progress& progress, common::Path& output,
                   BookletResult& result);

}  // namespace booklet
