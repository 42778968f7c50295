#include "pdf/engine/pdf_engine_impl.h"
#include "pdf/modules/font_module.h"
#include "pdf/utf8.h"

namespace {

void appendHex(std::string& out, const std::string& bytes) {
  static const char* digits = "0123456789ABCDEF";
  out += '<';
  for (unsigned char ch : bytes) {
    out += digits[ch >> 4];
    out += digits[ch & 15];
  }
  out += '>';
}

std::string hexString(const std::string& bytes) {
  std::string out;
  appendHex(out, bytes);
  return out;
}

// A PDF text string in UTF-16 with its byte-order mark.
std::string utf16Text(const std::string& text) {
  std::string bytes = "\xFE\xFF";
  auto unit = [&](unsigned u) {
    bytes += static_cast<char>(u >> 8);
    bytes += static_cast<char>(u & 0xFF);
  };
  for (char32_t cp : utf8::decode(text)) {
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

bool oneCharacter(const std::string& text) { return utf8::decode(text).size() == 1; }

}  // namespace

// ---- Text ----------------------------------------------------------------------------------

bool PdfEngine::SetFont(const std::string& name, std::uint32_t style, double size, bool embed, int codePage) {
  (void)embed;
  (void)codePage;
  ENGINE_TRY
  if (!d->needDoc()) return false;
  if (!std::isfinite(size) || size <= 0) return d->fail(PdfError::Other, "font size must be greater than 0");
  if (!d->fonts) {
    std::string why;
    d->fonts = font_module::make(*d->doc, why);
    if (!d->fonts) return d->fail(PdfError::FontNotFound, why);
  }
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

void PdfEngine::Impl::beginText() {
  // Text stays in one text object until something else is drawn, so that text drawn in a
  // clipping mode clips as one shape.
  if (!inText) {
    content += "BT\n";
    inText = true;
    textHasGlyphs = false;
    textFont = nullptr;
    textModeSet = -1;
  }
  if (gs.textMode != textModeSet) {
    content += std::to_string(gs.textMode) + " Tr\n";
    textModeSet = gs.textMode;
  }
  if (gs.textMode >= 4) textClips = true;
}

void PdfEngine::Impl::showGlyphs(const PdfShapedRun& run, std::size_t first, std::size_t end,
                                 const std::string* actualText) {
  if (first >= end) return;
  if (textFont != run.font || textSize != fontSize) {
    auto& name = fontNames[run.font];
    if (name.empty()) name = "/F" + std::to_string(fontNames.size());
    std::string resName = resourceName("/Font", name, run.font->dictionary());
    content += resName + " " + num(fontSize) + " Tf\n";
    textFont = run.font;
    textSize = fontSize;
  }
  if (actualText) content += "/Span << /ActualText " + utf16Text(*actualText) + " >> BDC\n";
  // The pen moves exactly as GetTextWidth measured: the font's own width of a glyph is
  // corrected to the shaped advance, and marks sit off the pen by their offsets.
  double rise = 0;
  std::string shows;
  for (std::size_t i = first; i < end; ++i) {
    const auto& g = run.glyphs[i];
    const double r = g.yOffset * fontSize / 1000.0;
    if (r != rise) {
      if (!shows.empty()) content += "[" + shows + "] TJ\n";
      shows.clear();
      appendNum(content, r);
      content += " Ts\n";
      rise = r;
    }
    if (g.xOffset != 0) {
      appendNum(shows, -g.xOffset);
      shows += ' ';
    }
    appendHex(shows, run.font->encodeGlyph(g));
    if (g.gid == 0) drewNotdef = true;
    const double adjust = run.font->glyphWidth(g.gid) + g.xOffset - g.advance;
    if (std::fabs(adjust) > 1e-6) {
      shows += ' ';
      appendNum(shows, adjust);
      shows += ' ';
    }
  }
  if (!shows.empty()) content += "[" + shows + "] TJ\n";
  if (rise != 0) content += "0 Ts\n";
  if (actualText) content += "EMC\n";
  textHasGlyphs = true;
}

void PdfEngine::Impl::showSpan(const PdfShapedRun& run, std::size_t first, std::size_t end, const std::string& text) {
  // Readers place the text at the first glyph of its span and end it after the last: that is
  // the glyphs that advance the pen. Marks around them (drawn off the pen) read as nothing.
  static const std::string nothing;
  std::size_t from = first;
  while (from < end && run.glyphs[from].advance == 0) ++from;
  if (from == end) {
    showGlyphs(run, first, end, &text);
    return;
  }
  std::size_t to = end;
  while (run.glyphs[to - 1].advance == 0) --to;
  showGlyphs(run, first, from, &nothing);
  showGlyphs(run, from, to, &text);
  showGlyphs(run, to, end, &nothing);
}

void PdfEngine::Impl::showClusters(const PdfShapedRun& run, const std::vector<PdfGlyphCluster>& clusters,
                                   std::size_t first, std::size_t end) {
  if (first >= end) return;
  auto text = [&](const PdfGlyphCluster& c) { return run.utf8.substr(c.from, c.to - c.from); };
  // Left to right: glyphs that are not the characters' own, one for one, carry the text itself
  // so that it reads back in logical order.
  if (!run.rtl) {
    if (run.direct) {
      showGlyphs(run, clusters[first].first, clusters[end - 1].end, nullptr);
      return;
    }
    std::string actual;
    for (std::size_t k = first; k < end; ++k) actual += text(clusters[k]);
    showSpan(run, clusters[first].first, clusters[end - 1].end, actual);
    return;
  }
  // Right to left, readers turn what is drawn back into logical order: a glyph standing for
  // one character reads back through its own text; a cluster of several glyphs or characters
  // (a letter with its marks, a ligature) carries its characters in the order drawn.
  std::size_t plain = first;
  for (std::size_t k = first; k < end; ++k) {
    const PdfGlyphCluster& c = clusters[k];
    if (c.end - c.first == 1 && oneCharacter(text(c))) continue;
    if (plain < k) showGlyphs(run, clusters[plain].first, c.first, nullptr);
    showSpan(run, c.first, c.end, utf8::reversed(text(c)));
    plain = k + 1;
  }
  if (plain < end) showGlyphs(run, clusters[plain].first, clusters[end - 1].end, nullptr);
}

bool PdfEngine::WriteText(double x, double y, const std::string& text) {
  ENGINE_TRY
  if (!d->needPage()) return false;
  if (!d->font) return d->fail(PdfError::FontNotFound, "no font selected");
  if (!finite({x, y})) return d->fail(PdfError::Other, "coordinates must be numbers");
  d->beginText();
  if (text.empty()) return true;
  d->content += "1 0 0 1 " + num(x) + " " + num(y) + " Tm\n";
  // Characters the font lacks are drawn with a font that has them.
  for (const auto& run : d->fonts->shaped(d->font, d->fontStyle, text)) {
    const auto clusters = run.clusters();
    d->showClusters(run, clusters, 0, clusters.size());
  }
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

std::vector<std::string> PdfEngine::FontFamilies() { return font_module::families(); }
