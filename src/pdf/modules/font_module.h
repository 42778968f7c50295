#pragma once
// The font module (fonts/font_module_entry.cpp over pdf_font.cpp and font_resolve.cpp):
// fontconfig, FreeType and HarfBuzz with their own libraries, loaded when a run first sets
// text or lists the installed fonts. Linked in, their start-up cost and memory came with every
// run of every tool.
#include <memory>
#include <string>
#include <vector>

#include "pdf/fonts/pdf_font.h"

namespace font_module {

// The fonts of a new output document, or nullptr (with why in `error`) when the module cannot
// be loaded.
std::unique_ptr<PdfFonts> make(QPDF& doc, std::string& error);

// PdfFontSet::families(); empty when the module cannot be loaded.
std::vector<std::string> families();

}  // namespace font_module
