#include "tools/pagetools/rotate_writer.h"

#include "common/progress.h"
#include "common/prompter.h"
#include "pdf/pdf_engine.h"

namespace pagetools {

using namespace writer;

namespace {
bool chosen(bool all_pages, const ListedPages& set, int page) { return all_pages || set.has(page); }
}  // namespace

bool write_rotated(const RotateSettings& s, PdfEngine& pdf, Prompter& ui, Progress& progress, common::Path& output,
                   bool* unchanged) {
  OutputOfInput out(pdf, ui, s.input, "_rotated.pdf", output, unchanged);
  const int n = out.open();
  if (n < 1) return false;
  const ListedPages set(s.all_pages || !s.pages ? std::string() : s.pages(n));

  progress.setMaximum(n);
  progress.setVisible(true);
  progress.caption("Rotating PDF pages");
  if (pdf.ImportPDFFile(1, 1.0, 1.0) < n) return fail_output(pdf, ui, output);

  int turned = 0;
  SizelessNote unsized;
  for (int i = 1; i <= n; ++i) {
    progress.setValue(i);
    // A page without a size has no upright or wide to turn to: it stays as it is.
    if (chosen(s.all_pages, set, i) && sizeless(pdf, i)) {
      unsized.add(i);
    } else if (chosen(s.all_pages, set, i)) {
      if (!pdf.EditPage(i)) return fail_output(pdf, ui, output);
      const int o = normal_rotation(pdf.GetOrientation());
      // Upright or wide as a viewer shows it: the crop box, turned by the page's rotation.
      double w, h;
      shown_size(pdf, i, w, h);
      bool turn = true;
      if (s.side_index == 4) turn = h > w;
      else if (s.side_index == 5) turn = h < w;
      const int v = normal_rotation(o + s.angle);
      if (turn && !pdf.SetOrientation(v)) return fail_output(pdf, ui, output);
      if (turn && v != o) ++turned;
      if (!pdf.EndPage()) return fail_output(pdf, ui, output);
    }
    progress.yield();
  }

  progress.caption("Writing rotated PDF");
  if (!out.close(turned == 0 && unsized.empty())) return false;
  unsized.tell(ui, s.input);
  return true;
}

bool write_flipped(const FlipSettings& s, PdfEngine& pdf, Prompter& ui, Progress& progress, common::Path& output,
                   bool* unchanged) {
  OutputOfInput out(pdf, ui, s.input, "_flipped.pdf", output, unchanged);
  const int n = out.open();
  if (n < 1) return false;
  const ListedPages set(s.all_pages || !s.pages ? std::string() : s.pages(n));

  progress.setMaximum(n);
  progress.setVisible(true);
  progress.caption("Rotating PDF pages");
  PdfMatrix m;
  int flipped = 0;
  SizelessNote unsized;
  for (int i = 1; i <= n; ++i) {
    progress.setValue(i);
    if (sizeless(pdf, i)) {
      // Drawn on a page of a size it does not have, it would be guessed: it goes across whole.
      if (pdf.ImportPDFPage(i, 1.0, 1.0) < 1) return fail_output(pdf, ui, output);
      if (chosen(s.all_pages, set, i)) unsized.add(i);
      progress.yield();
      continue;
    }
    const int t = shown_template(pdf, i);
    if (t < 0) return fail_output(pdf, ui, output);
    double w, h;
    shown_size(pdf, i, w, h);
    if (!pdf.Append() || !pdf.SetColorSpace(PdfEngine::DeviceCMYK) || !pdf.SetPageWidth(w) || !pdf.SetPageHeight(h))
      return fail_output(pdf, ui, output);
    bool placed;
    if (chosen(s.all_pages, set, i)) {
      if (s.horizontal) m.SetValues(-1, 0, 0, 1, w, 0);
      else m.SetValues(1, 0, 0, -1, 0, h);
      placed =
          pdf.SaveGraphicState() && pdf.SetMatrix(m) && pdf.PlaceTemplateEx(t, 0, 0, w, h) && pdf.RestoreGraphicState();
      ++flipped;
    } else {
      placed = pdf.PlaceTemplateEx(t, 0, 0, w, h);
    }
    if (!placed) return fail_output(pdf, ui, output);
    progress.yield();
  }

  progress.caption("Writing Flipped PDF");
  if (!out.close(flipped == 0 && unsized.empty())) return false;
  unsized.tell(ui, s.input);
  return true;
}

}  // namespace pagetools
