#pragma once
// Turning and mirroring chosen pages of a PDF into "<name>_rotated.pdf" / "<name>_flipped.pdf".
#include "common/common.h"
#include "common/writer_support.h"

class PdfEngine;
class Prompter;
class Progress;

namespace pagetools {

struct RotateSettings {
  common::Path input;
  bool all_pages = true;  // "All Pages": every page, whatever the page field holds
  writer::PageSet pages;  // the page field's page_set otherwise
  int side_index = 0;     // 4: only pages shown upright are turned; 5: only pages shown wide
  int angle = 90;         // added to each turned page's rotation
};

struct FlipSettings {
  common::Path input;
  bool all_pages = true;
  writer::PageSet pages;
  bool horizontal = true;  // mirror left to right, else top to bottom
};

// Each sets `output` before writing and returns true when it was written; failures are
// reported through `ui` and leave no output. `unchanged`, when given, tells whether the output
// was written without any page turned or mirrored.
bool write_rotated(const RotateSettings& s, PdfEngine& pdf, Prompter& ui, Progress& progress, common::Path& output,
                   bool* unchanged = nullptr);
bool write_flipped(const FlipSettings& s, PdfEngine& pdf, Prompter& ui, Progress& progress, common::Path& output,
                   bool* unchanged = nullptr);

}  // namespace pagetools
