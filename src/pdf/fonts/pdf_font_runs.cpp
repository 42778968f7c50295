// What the engine reads of shaped text itself: the font module shapes it (pdf_font.cpp).
#include "pdf/fonts/pdf_font.h"

#include <algorithm>

// Groups neighbouring glyphs that carry the same cluster offset and ends each group's characters
// at the next higher offset in the text, or at `textSize` for the last; no glyphs give no
// clusters.
std::vector<PdfGlyphCluster> glyphClusters(const std::vector<PdfFont::Glyph>& glyphs, std::size_t textSize) {
  std::vector<std::size_t> starts;
  starts.reserve(glyphs.size());
  for (const auto& g : glyphs) starts.push_back(g.cluster);
  std::sort(starts.begin(), starts.end());
  starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
  std::vector<PdfGlyphCluster> out;
  out.reserve(starts.size());
  for (std::size_t i = 0; i < glyphs.size();) {
    std::size_t end = i + 1;
    while (end < glyphs.size() && glyphs[end].cluster == glyphs[i].cluster) ++end;
    const std::size_t from = glyphs[i].cluster;
    // In a right-to-left run the offsets fall as drawn, so the next start is looked up in sorted
    // order: offsets 4, 2, 2, 0 with `textSize` 6 give [4, 6), [2, 4), [0, 2).
    const auto next = std::upper_bound(starts.begin(), starts.end(), from);
    out.push_back({i, end, from, next == starts.end() ? textSize : *next});
    i = end;
  }
  return out;
}

// Advances are in 1/1000 em: 500 and 250 at 12 points make 9 points.
double PdfShapedRun::width(double size) const {
  double total = 0;
  for (const auto& g : glyphs) total += g.advance;
  return total * size / 1000.0;
}
