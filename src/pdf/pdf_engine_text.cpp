#include "pdf/pdf_engine_impl.h"

namespace {

std::string hexString(const std::string& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out = "<";
  for (unsigned char ch : bytes) {
    out += digits[ch >> 4];
    out += digits[ch & 15];
  }
  return out + ">";
}

// A PDF text string in UTF-16 with its byte-order mark.
std::string utf16Text(const std::string& utf8) {
  std::string bytes = "\xFE\xFF";
  for (std::size_t i = 0; i < utf8.size();) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    int len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : 4;
    if (i + len > utf8.size()) len = 1;
    char32_t cp = len == 1 ? c : c & (0x3F >> (len - 1));
    for (int k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    i += len;
    auto unit = [&](unsigned u) {
      bytes += static_cast<char>(u >> 8);
      bytes += static_cast<char>(u & 0xFF);
    };
    if (cp >= 0x10000) {
      cp -= 0x10000;
      unit(0xD800 + (cp >> 10));
      unit(0xDC00 + (cp & 0x3FF));
    } else {
      unit(cp);
    }
  }
  return hexString(bytes);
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
  for (const auto& run : d->fonts->shaped(d->font, d->fontStyle, text)) width += run.width(d->fontSize);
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
    d->textFont = nullptr;
    d->textModeSet = -1;
  }
  if (d->gs.textMode != d->textModeSet) {
    d->content += std::to_string(d->gs.textMode) + " Tr\n";
    d->textModeSet = d->gs.textMode;
  }
  if (d->gs.textMode >= 4) d->textClips = true;
  if (text.empty()) return true;
  d->content += "1 0 0 1 " + num(x) + " " + num(y) + " Tm\n";
  // Characters the font lacks are drawn with a font that has them. Each run is shaped; the
  // pen moves exactly as GetTextWidth measured: the font's own width of a glyph is corrected
  // to the shaped advance, and marks sit off the pen by their offsets.
  for (const auto& run : d->fonts->shaped(d->font, d->fontStyle, text)) {
    if (d->textFont != run.font || d->textSize != d->fontSize) {
      auto& name = d->fontNames[run.font];
      if (name.empty()) name = "/F" + std::to_string(d->fontNames.size());
      std::string resName = d->resourceName("/Font", name, run.font->dictionary());
      d->content += resName + " " + num(d->fontSize) + " Tf\n";
      d->textFont = run.font;
      d->textSize = d->fontSize;
    }
    // Glyphs that are not the characters' own, one for one, carry the text itself so that it
    // reads back in logical order; right-to-left runs read back through the glyphs' own text.
    const bool actual = !run.direct && !run.rtl;
    if (actual) d->content += "/Span << /ActualText " + utf16Text(run.utf8) + " >> BDC\n";
    double rise = 0;
    std::string shows = "[";
    for (const auto& g : run.glyphs) {
      const double r = g.yOffset * d->fontSize / 1000.0;
      if (r != rise) {
        shows += "] TJ\n" + num(r) + " Ts\n[";
        rise = r;
      }
      if (g.xOffset != 0) shows += num(-g.xOffset) + " ";
      shows += hexString(run.font->encodeGlyph(g));
      const double adjust = run.font->glyphWidth(g.gid) + g.xOffset - g.advance;
      if (std::fabs(adjust) > 1e-6) shows += " " + num(adjust) + " ";
    }
    shows += "] TJ\n";
    if (rise != 0) shows += "0 Ts\n";
    d->content += shows;
    if (actual) d->content += "EMC\n";
  }
  d->textHasGlyphs = true;
  return true;
  ENGINE_CATCH(false)
}

bool PdfEngine::SetTextDrawMode(int mode) {
  if (mode < 0 || mode > 7) return d->fail(PdfError::Other, "unknown text draw mode");
  d->gs.textMode = mode;
  if (d->inText && d->textModeSet != mode) {
    d->content += std::to_string(mode) + " Tr\n";
    d->textModeSet = mode;
    if (mode >= 4) d->textClips = true;
  }
  return true;
}

std::vector<std::string> PdfEngine::FontFamilies() { return PdfFontSet::families(); }

