#pragma once
// Stamping text on the pages of a PDF into "<name>_text.pdf": every page is copied whole (so
// bookmarks, links and form fields stay) and the stamp is drawn over the selected pages, as a
// viewer shows them; in copies mode one page is repeated pg_qty times, each copy stamped.
#include <cstdint>
#include <string>

#include "tools/add_text/stamp_settings.h"

class PdfEngine;
class Prompter;
class Progress;

namespace textstamp {

// The refusal for settings no file can be written with, "" when they are usable.
std::string settings_error(const StampSettings& s);

struct StampResult {
  std::int64_t page_no = 0;  // the running number after the last page
  bool unchanged = false;    // the page selection matched no page, so nothing was stamped
};

// Sets `output` and returns true when it was written; false after one message naming the file.
bool write_text(const StampSettings& s, PdfEngine& pdf, Prompter& ui, Progress& progress, common::Path& output,
                StampResult* result = nullptr);

}  // namespace textstamp
