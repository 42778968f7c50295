#include <cstdlib>

#include "common/output_set.h"
#include "common/progress.h"
#include "common/prompter.h"
#include "pdf/pdf_engine.h"
#include "tools/page/page_outputs.h"
#include "tools/page/page_writer.h"

namespace pageops {

using namespace writer;

std::vector<bool> black_pages(const std::vector<bool>& grey, bool back) {
  if (!back) return grey;
  std::vector<bool> black(grey.size(), false);
  for (std::size_t j = 0; j < grey.size(); j += 2) {
    // A leaf is black only when both its pages are; a last page without a partner alone.
    const bool leaf = grey[j] && (j + 1 >= grey.size() || grey[j + 1]);
    black[j] = leaf;
    if (j + 1 < grey.size()) black[j + 1] = leaf;
  }
  return black;
}

bool write_separated(const SeparationSettings& s, PdfEngine& pdf, Prompter& ui, Progress& progress,
                     std::vector<common::Path>& written) {
  written.clear();
  const std::string name = file_name(s.input);
  progress.caption("Reading " + name);
  const common::Path black_out = output_path(s.input, "_Black.pdf");
  const common::Path colour_out = output_path(s.input, "_Color.pdf");

  // Every page is judged once, rendered from the input; each output is then made of whole
  // pages, so it carries the fields, bookmarks and links of its own pages only.
  const int n = open_input(pdf, ui, s.input, "");
  if (n < 1) return false;
  PdfDocumentGuard guard(pdf);
  std::vector<bool> grey(n, false);
  progress.caption("Separating Black pages in " + name);
  progress.setValue(0);
  progress.setMaximum(n);
  progress.setVisible(true);
  for (int p = 1; p <= n; ++p) {
    progress.setValue(p);
    const int verdict = pdf.GetInPageGray(p);
    if (verdict < 0) return fail_output(pdf, ui, black_out);
    grey[p - 1] = verdict == 1;
    progress.yield();
  }
  const std::vector<bool> black = black_pages(grey, s.back);
  int blacks = 0;
  for (bool b : black) blacks += b;

  // The two outputs replace an earlier pair together, once both are written: an old black
  // file never stays beside a new colour file, nor the reverse.
  common::OutputSet set(black_out.parent_path(), {{black_out.filename().string()}, {colour_out.filename().string()}});
  if (std::string why; !set.begin(why)) {
    ui.message(why);
    return false;
  }
  std::vector<common::Path> parts;
  // One output: the pages whose verdict is `want`.
  auto write_part = [&](const common::Path& out, bool want) {
    if (!start_output(pdf, ui, out, set.staged(out.filename().string()))) return false;
    for (int p = 1; p <= n; ++p) {
      progress.setValue(p);
      if (black[p - 1] == want && pdf.ImportPDFPage(p, 1.0, 1.0) < 1) return write_failed(pdf, ui, out);
      progress.yield();
    }
    if (!end_output(pdf, ui, out)) return false;
    parts.push_back(out);
    return true;
  };

  if (blacks == 0)
    ui.message("No page of " + name + " is black and white: " + file_name(black_out) + " was not written.");
  else if (!write_part(black_out, true)) return false;
  progress.setVisible(false);

  if (blacks == n) {
    ui.message("No page of " + name + " is in colour: " + file_name(colour_out) + " was not written.");
  } else {
    progress.caption("Separating Color pages in " + name);
    progress.setValue(0);
    progress.setVisible(true);
    if (!write_part(colour_out, false)) return false;
    progress.setVisible(false);
  }
  guard.commit();
  pdf.FreePDF();
  std::string why;
  if (!set.commit(why)) {
    ui.message(why);
    return false;
  }
  if (!why.empty()) ui.message(why);
  written = parts;
  return true;
}

}  // namespace pageops
