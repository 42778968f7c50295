#pragma once
// Repeating chosen pages of a PDF into "<name>_duplicated.pdf", copy after copy or page-wise.
#include <string>

#include "common/common.h"
#include "common/writer_support.h"

class PdfEngine;
class Prompter;
class Progress;

namespace pagetools {

struct DuplicateSettings {
  common::Path input;
  std::string page_list;       // the page field's text; empty lists every page
  writer::PageSet pages;       // its page_set for a page count
  bool delete_others = false;  // pages the list leaves out are dropped instead of kept once
  std::string times = "2";     // repeat count as typed
  bool page_wise = false;      // each page repeated in its place
};

// The refusal message for settings no file can be written with, "" when they are usable.
std::string duplicate_settings_error(const DuplicateSettings& s);

// Copy-wise (page_wise unset) or page-wise; sets `output` and returns true when written.
// `unchanged`, when given, tells whether no page was listed, so the output is a plain copy.
bool write_duplicated(const DuplicateSettings& s, PdfEngine& pdf, Prompter& ui, Progress& progress,
                      common::Path& output, bool* unchanged = nullptr);

}  // namespace pagetools
