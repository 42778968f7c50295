/*
 * Resolves no fonts: each lookup yields nullptr, and the family list is three fixed names.
 */
#include "pdf/pdf_font.h"

PdfFontSet::PdfFontSet(QPDF& doc) : doc_(doc) {}
PdfFontSet::~PdfFontSet() = default;

PdfFont* PdfFontSet::get(const std::string&, std::uint32_t) { return nullptr; }

void PdfFontSet::finish() {}

std::vector<std::string> PdfFontSet::families() { return {"Helvetica", "Times", "Courier"}; }
