// The font module's entry points (font_module.h), which the engine finds by name.
#include "pdf/fonts/pdf_font.h"

extern "C" {

__attribute__((visibility("default"))) PdfFonts* plivane_fonts_make(QPDF* doc) { return new PdfFontSet(*doc); }

__attribute__((visibility("default"))) void plivane_fonts_families(std::vector<std::string>* out) {
  *out = PdfFontSet::families();
}
}
