#pragma once
// Imposed booklet sheets back into reading order, "<name>_perfect.pdf": every sheet side is
// cut into its two halves and each half becomes the book page it carries, in page order.
#include <string>
#include <vector>

#include "common/common.h"

class PdfEngine;
class Prompter;
class Progress;

namespace booklet {

struct ReadingOrderSettings {
  common::Path input;
  bool saddle_stitch = true;  // the whole file is one section; else `ex_pages` lists them
  std::string ex_pages;       // section breakup: "8x16,1x8+4,1x8"
  bool horizontal = true;     // the two pages of a side stand side by side; else stacked
  bool last_rotate = false;   // stacked: the upper half of the first side is turned back
};

// The section sizes of a breakup ("1x8+4" is an 8-page section with 4 pages inserted at its
// centre, folded as one 12-page section; "0x16" and "16" give no section); a refusal when it is
// no usable breakup.
std::string parse_breakup(const std::string& text, std::vector<int>& sizes);

// A refusal of settings no file can be converted with; "" when they are usable.
std::string reading_order_settings_error(const ReadingOrderSettings& s);

// Sets `output` and returns true when written; false after a message.
bool write_reading_order(const ReadingOrderSettings& s, PdfEngine& pdf, Prompter& ui, Progress& progress,
                         common::Path& output);

}  // namespace booklet
