/*
 * Takes a line of text apart into its shaped clusters, so that a caller can place and draw them
 * one by one. GetTextClusters describes the clusters in drawing order, and WriteTextCluster draws
 * the one at a given index of that list. Both number them through lineClusters, so an index is
 * good only for the same text, font and style.
 */
#include "pdf/engine/pdf_engine_impl.h"

// ---- Clusters of a shaped line ----------------------------------------------------------------

namespace {

// A cluster of a shaped line: cluster `index` of run `run`.
struct LineCluster {
  std::size_t run = 0, index = 0;
};

// The line's clusters in the order drawn, and each run's clusters.
std::vector<LineCluster> lineClusters(const std::vector<PdfShapedRun>& runs,
                                      std::vector<std::vector<PdfGlyphCluster>>& perRun) {
  std::vector<LineCluster> out;
  perRun.clear();
  for (std::size_t r = 0; r < runs.size(); ++r) {
    // A run without clusters still gets its empty entry, which keeps perRun[r] in step with
    // runs[r].
    perRun.push_back(runs[r].clusters());
    for (std::size_t k = 0; k < perRun.back().size(); ++k) out.push_back({r, k});
  }
  return out;
}

}  // namespace

std::vector<PdfTextCluster> PdfEngine::GetTextClusters(const std::string& text) {
  ENGINE_TRY
  if (!d->font) {
    d->fail(PdfError::FontNotFound, "no font selected");
    return {};
  }
  const auto& runs = d->fonts->shaped(d->font, d->fontStyle, text);
  std::vector<std::vector<PdfGlyphCluster>> perRun;
  const auto clusters = lineClusters(runs, perRun);
  // Reading order is the order of the characters in the line.
  auto start = [&](const LineCluster& c) { return runs[c.run].offset + perRun[c.run][c.index].from; };
  std::vector<std::size_t> starts;
  for (const auto& c : clusters) starts.push_back(start(c));
  std::sort(starts.begin(), starts.end());
  std::vector<PdfTextCluster> out;
  for (const auto& c : clusters) {
    const PdfShapedRun& run = runs[c.run];
    const PdfGlyphCluster& rc = perRun[c.run][c.index];
    PdfTextCluster t;
    t.text = run.utf8.substr(rc.from, rc.to - rc.from);
    // The rank among the sorted starts is the reading position: clusters drawn from bytes 4, 2, 0
    // get 2, 1, 0. Clusters with equal starts share a rank.
    t.reading = static_cast<int>(std::lower_bound(starts.begin(), starts.end(), start(c)) - starts.begin());
    // Advances are in thousandths of the font size, so 500 and 250 add 0.75.
    for (std::size_t i = rc.first; i < rc.end; ++i) t.em += run.glyphs[i].advance / 1000.0;
    out.push_back(std::move(t));
  }
  return out;
  ENGINE_CATCH({})
}

bool PdfEngine::WriteTextCluster(double x, double y, const std::string& text, int index) {
  ENGINE_TRY
  if (!d->needPage()) return false;
  if (!d->font) return d->fail(PdfError::FontNotFound, "no font selected");
  if (!finite({x, y})) return d->fail(PdfError::Other, "coordinates must be numbers");
  const auto& runs = d->fonts->shaped(d->font, d->fontStyle, text);
  std::vector<std::vector<PdfGlyphCluster>> perRun;
  const auto clusters = lineClusters(runs, perRun);
  // Checked before anything is written, so a refused index leaves the content untouched. A line
  // without clusters refuses every index.
  if (index < 0 || index >= static_cast<int>(clusters.size()))
    return d->fail(PdfError::Other, "the text has no such cluster");
  const LineCluster& c = clusters[static_cast<std::size_t>(index)];
  d->beginText();
  // Tm sets the position outright, independent of text shown before, and is valid only in the text
  // object that beginText ensures.
  d->content += "1 0 0 1 " + num(x) + " " + num(y) + " Tm\n";
  d->showClusters(runs[c.run], perRun[c.run], c.index, c.index + 1);
  return true;
  ENGINE_CATCH(false)
}
