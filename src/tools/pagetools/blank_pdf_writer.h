#pragma once
// A new PDF of empty CMYK pages of one typed size.
#include <string>

#include "common/common.h"

class PdfEngine;
class Prompter;
class Progress;

namespace pagetools {

struct BlankPdfSettings {
  common::Path output;     // the file named in the save dialog
  std::string page_width;  // in common::unit, as typed
  std::string page_height;
  std::string page_nos;  // number of pages, as typed
};

// Width and height in points: the typed numbers converted from common::unit, made positive.
double blank_pdf_width(const BlankPdfSettings& s);
double blank_pdf_height(const BlankPdfSettings& s);

// The refusal message for a page count outside 1..10,000 or a size outside 3..14,400 pt,
// "" when the settings are usable.
std::string blank_pdf_settings_error(const BlankPdfSettings& s);

// Writes the document; false after a message when refused or not written.
bool write_blank_pdf(const BlankPdfSettings& s, PdfEngine& pdf, Prompter& ui, Progress& progress);

}  // namespace pagetools
