/*
 * Measures text and appends the operators that draw it to d->content. SetFont stores the font,
 * size and style that measuring and drawing share, so it must succeed before WriteText. The font,
 * size and mode last written to the open text object are kept in d, so their operators are written
 * again only on a change.
 */
#include "pdf/pdf_engine_impl.h"

namespace {

// Each byte becomes two digits, high half first, so nothing needs escaping: byte 0x4A gives <4A>.
std::string hexString(const std::string& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out = "<";
  for (unsigned char ch : bytes) {
    out += digits[ch >> 4];
    out += digits[ch & 15];
  }
  return out + ">";
}

}  // namespace

// ---- Text ----------------------------------------------------------------------------------

bool PdfEngine::SetFont(const std::string& name, std::uint32_t style, double size, bool embed, int codePage) {
  (void)embed;
  (void)codePage;
  ENGINE_TRY
  if (!d->needDoc()) return false;
  if (!std::isfinite(size) || size <= 0) return d->fail(PdfError::Other, "font size must be greater than 0");
  PdfFont* f = d->fonts->get(name, style);
  // Failing before the assignments leaves the earlier font, size and style selected.
  if (!f) return d->fail(PdfError::FontNotFound, "font not found: " + name);
  d->font = f;
  d->fontSize = size;
  d->fontStyle = style;
  return true;
  ENGINE_CATCH(false)
}

double PdfEngine::GetTextWidth(const std::string& text) {
  ENGINE_TRY
  if (!d->font) {
    d->fail(PdfError::FontNotFound, "no font selected");
    return 0;
  }
  double width = 0;
  for (const auto& run : d->fonts->runs(d->font, d->fontStyle, text)) width += run.font->width(run.utf8, d->fontSize);
  return width;
  ENGINE_CATCH(0)
}

double PdfEngine::GetAscent() const {
  if (!d->font) return 0;
  return d->font->ascent(d->fontSize);
}

double PdfEngine::GetDescent() const {
  if (!d->font) return 0;
  return d->font->descent(d->fontSize);
}

bool PdfEngine::WriteText(double x, double y, const std::string& text) {
  ENGINE_TRY
  if (!d->needPage()) return false;
  if (!d->font) return d->fail(PdfError::FontNotFound, "no font selected");
  if (!finite({x, y})) return d->fail(PdfError::Other, "coordinates must be numbers");
  // Text stays in one text object until something else is drawn, so that text drawn in a
  // clipping mode clips as one shape.
  if (!d->inText) {
    d->content += "BT\n";
    d->inText = true;
    d->textHasGlyphs = false;
    // Null and -1 match no font or mode, so a new text object writes its own Tf and Tr.
    d->textFont = nullptr;
    d->textModeSet = -1;
  }
  if (d->gs.textMode != d->textModeSet) {
    d->content += std::to_string(d->gs.textMode) + " Tr\n";
    d->textModeSet = d->gs.textMode;
  }
  // Modes 4 to 7 add glyphs to the clipping path, which takes effect at ET.
  if (d->gs.textMode >= 4) d->textClips = true;
  if (text.empty()) return true;
  // Tm replaces the text matrix, so x and y do not build on the previous text's position.
  d->content += "1 0 0 1 " + num(x) + " " + num(y) + " Tm\n";
  // Characters the font lacks are drawn with a font that has them; each show advances by the
  // widths GetTextWidth measured, so the pieces follow one another.
  for (const auto& run : d->fonts->runs(d->font, d->fontStyle, text)) {
    if (d->textFont != run.font || d->textSize != d->fontSize) {
      auto& name = d->fontNames[run.font];
      // The lookup above has already added the entry, so the size counts it: the first font
      // becomes /F1.
      if (name.empty()) name = "/F" + std::to_string(d->fontNames.size());
      std::string resName = d->resourceName("/Font", name, run.font->dictionary());
      d->content += resName + " " + num(d->fontSize) + " Tf\n";
      d->textFont = run.font;
      d->textSize = d->fontSize;
    }
    d->content += hexString(run.font->encode(run.utf8)) + " Tj\n";
  }
  d->textHasGlyphs = true;
  return true;
  ENGINE_CATCH(false)
}

bool PdfEngine::SetTextDrawMode(int mode) {
  if (mode < 0 || mode > 7) return d->fail(PdfError::Other, "unknown text draw mode");
  d->gs.textMode = mode;
  // With no text object open, the mode waits in d->gs until WriteText opens one.
  if (d->inText && d->textModeSet != mode) {
    d->content += std::to_string(mode) + " Tr\n";
    d->textModeSet = mode;
    if (mode >= 4) d->textClips = true;
  }
  return true;
}

std::vector<std::string> PdfEngine::FontFamilies() { return PdfFontSet::families(); }

