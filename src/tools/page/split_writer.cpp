#include <filesystem>
#include <system_error>

#include "common/output_set.h"
#include "common/progress.h"
#include "common/prompter.h"
#include "pdf/pdf_engine.h"
#include "tools/page/page_outputs.h"
#include "tools/page/page_writer.h"

namespace pageops {

using namespace writer;
namespace fs = std::filesystem;

common::Path split_folder(const common::Path& input) {
  return input.parent_path() / ("Pages from " + common::name_without_extension(input));
}

bool write_split(const SplitSettings& s, PdfEngine& pdf, Prompter& ui, Progress& progress,
                 std::vector<common::Path>& written) {
  written.clear();
  progress.caption("Reading PDF");
  const std::string name = file_name(s.input);
  const std::string base = common::name_without_extension(s.input);
  const common::Path folder = split_folder(s.input);

  // The plan first: bad typed ranges leave an old folder as it was.
  const int n = open_input(pdf, ui, s.input, "");
  if (n < 1) return false;
  PdfDocumentGuard guard(pdf);
  SplitPlan plan = split_plan(s.spec, n);
  if (plan.orientation) {
    for (int p = 1; p <= n; ++p) {
      double w, h;
      shown_size(pdf, p, w, h);
      plan.parts[h >= w ? 0 : 1].pages.push_back(p);
    }
  }
  if (!plan.refusal.empty()) {
    ui.message(plan.refusal);
    return false;
  }

  std::error_code ec;
  const auto st = fs::symlink_status(folder, ec);
  if (fs::exists(st)) {
    if (!fs::is_directory(st) && !fs::is_symlink(st)) {
      ui.message(folder.string() + " is a file, not a folder: " + name + " was not split.");
      return false;
    }
    if (!ui.askYesNo("Over write " + folder.string() + " ?")) return false;
  }
  // The new folder is written under a staging name and takes the old one's place only once
  // every part is in it: a failure part-way keeps the old folder and leaves nothing new.
  common::OutputSet set(folder.parent_path(), {{folder.filename().string(), true}});
  std::string why;
  if (!set.begin(why)) {
    ui.message(why);
    return false;
  }
  const common::Path staged = set.staged(folder.filename().string());
  if (!fs::create_directory(staged, ec) || ec) {
    ui.message("Unable to create the folder " + folder.string());
    return false;
  }

  SizelessNote unsized;
  std::vector<common::Path> parts;
  for (const SplitPart& part : plan.parts) {
    const std::string file = base + "_" + part.tag + ".pdf";
    const common::Path out = folder / file;
    if (part.pages.empty()) {
      ui.message(name + " has no " + (part.tag == "Portrait" ? "portrait" : "landscape") + " page: " + file_name(out) +
                 " was not written.");
      continue;
    }
    if (!start_output(pdf, ui, out, staged / file)) return false;
    progress.caption(plan.orientation || part.tag.find('-') == std::string::npos ? std::string("Splitting pages")
                                                                                 : "Splitting pages " + part.tag);
    progress.setValue(0);
    progress.setMaximum(static_cast<int>(part.pages.size()));
    progress.setVisible(!plan.orientation);
    int done = 0;
    for (int p : part.pages) {
      progress.setValue(++done);
      bool ok;
      // A page without a size goes across whole, among the upright pages (a viewer shows it
      // at 612 x 792).
      const bool unsized_page = plan.orientation && sizeless(pdf, p);
      if (unsized_page) unsized.add(p);
      if (plan.orientation && !unsized_page) {
        // Each page on a page of its shown size, its template turned as a viewer shows it.
        double w, h;
        shown_size(pdf, p, w, h);
        const int t = shown_template(pdf, p);
        ok =
            t >= 0 && pdf.Append() && pdf.SetPageWidth(w) && pdf.SetPageHeight(h) && pdf.PlaceTemplateEx(t, 0, 0, w, h);
      } else {
        ok = pdf.ImportPDFPage(p, 1.0, 1.0) >= 1;
      }
      if (!ok) return write_failed(pdf, ui, out);
      progress.yield();
    }
    if (!end_output(pdf, ui, out)) return false;
    parts.push_back(out);
  }
  guard.commit();
  pdf.FreePDF();
  if (!set.commit(why)) {
    ui.message(why);
    return false;
  }
  if (!why.empty()) ui.message(why);
  written = parts;
  progress.caption("Extract PDF");
  progress.setVisible(false);
  unsized.tell(ui, s.input);
  return true;
}

}  // namespace pageops
