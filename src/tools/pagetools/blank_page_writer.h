#pragma once
// Inserting blank pages into a PDF, written to "<name>_blank.pdf".
#include <string>

#include "common/common.h"
#include "common/writer_support.h"

class PdfEngine;
class Prompter;
class Progress;

namespace pagetools {

// The six fields as typed; counts act as their whole part, empty as 0.
struct BlankPageSettings {
  common::Path input;
  std::string fblanks;    // blank pages at the beginning
  std::string lblanks;    // blank pages at the end
  std::string ablanks;    // blank pages after each page of pg_after
  std::string pg_after;   // page list text
  writer::PageSet pages;  // page_set of pg_after for a page count
  std::string vblanks;    // blank pages after every vpage pages
  std::string vpage;
};

// The refusal message for settings no file can be written with, "" when they are usable.
std::string blank_page_settings_error(const BlankPageSettings& s);

// Sets `output` and returns true when written. A page count that is not a multiple of the
// vpage interval is refused with its message before anything is written.
// `unchanged`, when given, tells whether no blank page was added.
bool write_blank_pages(const BlankPageSettings& s, PdfEngine& pdf, Prompter& ui, Progress& progress,
                       common::Path& output, bool* unchanged = nullptr);

}  // namespace pagetools
