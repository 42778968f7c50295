#include "tools/pagetools/duplicate_writer.h"

#include <vector>

#include "common/progress.h"
#include "common/prompter.h"
#include "pdf/pdf_engine.h"

namespace pagetools {

using namespace writer;

std::string duplicate_settings_error(const DuplicateSettings& s) {
  if (count_of(s.times) < 1) return "Number of times must be 1 or more.";
  // Every listed page is repeated this often: more can never make a usable output.
  if (count_of(s.times) > kMaxOutputPages) return page_cap_message(count_of(s.times));
  if (!is_page_spec(s.page_list)) return page_spec_refusal(s.page_list);
  return {};
}

namespace {

bool place(PdfEngine& pdf, int tmpl, double w, double h) {
  return pdf.Append() && pdf.SetPageWidth(w) && pdf.SetPageHeight(h) && pdf.PlaceTemplateEx(tmpl, 0, 0, w, h);
}

// One copy of page p: placed at its shown size, or copied whole when it has none (a size
// would be guessed). `tmpl` is made once per page.
bool copy_page(PdfEngine& pdf, int p, bool unsized, int& tmpl) {
  if (unsized) return pdf.ImportPDFPage(p, 1.0, 1.0) >= 1;
  double w, h;
  shown_size(pdf, p, w, h);
  if (tmpl < 0) tmpl = shown_template(pdf, p);
  return tmpl >= 0 && place(pdf, tmpl, w, h);
}

}  // namespace

bool write_duplicated(const DuplicateSettings& s, PdfEngine& pdf, Prompter& ui, Progress& progress,
                      common::Path& output, bool* unchanged) {
  OutputOfInput out(pdf, ui, s.input, "_duplicated.pdf", output, unchanged);
  if (writer::refuse(ui, duplicate_settings_error(s))) return false;
  const int n = out.open();
  if (n < 1) return false;

  const bool every = s.page_list.empty();
  const ListedPages set(every || !s.pages ? std::string() : s.pages(n));
  std::vector<bool> is_listed(n + 1, true);
  long long listed_count = every ? n : 0;
  for (int p = 1; p <= n && !every; ++p) {
    is_listed[p] = set.has(p);
    if (is_listed[p]) ++listed_count;
  }
  const bool any = listed_count > 0;
  if (s.delete_others && !any) {
    ui.message("No page of " + file_name(s.input) + " is in the page list, so Delete other pages would leave none.");
    return false;
  }

  const long long times = count_of(s.times);
  const long long total = listed_count * times + (s.delete_others ? 0 : n - listed_count);
  if (!within_page_cap(ui, total)) return false;

  // An old output that could not be replaced stops the file now; it is replaced only once
  // the new one has been written.
  if (!can_replace(ui, output)) return false;

  if (s.page_wise) {
    progress.setMaximum(n);
    progress.setVisible(true);
  }
  progress.caption("Duplicating PDF pages");

  std::vector<bool> unsized(n + 1, false);
  SizelessNote note;
  for (int p = 1; p <= n; ++p) {
    unsized[p] = sizeless(pdf, p);
    if (unsized[p] && is_listed[p]) note.add(p);
  }
  std::vector<int> tmpl(n + 1, -1);
  if (!s.page_wise) {
    // One template per page serves every copy, so the output does not grow per copy.
    for (long long c = 1; c <= times; ++c) {
      for (int p = 1; p <= n; ++p) {
        if ((is_listed[p] || (!s.delete_others && c == 1)) && !copy_page(pdf, p, unsized[p], tmpl[p]))
          return fail_output(pdf, ui, output);
        progress.yield();
      }
      progress.yield();
    }
    progress.caption("Writing duplicated PDF");
  } else {
    for (int p = 1; p <= n; ++p) {
      progress.setValue(p);
      if (!is_listed[p] && s.delete_others) {
        progress.yield();
        continue;
      }
      const long long count = is_listed[p] ? times : 1;
      for (long long k = 0; k < count; ++k) {
        if (!copy_page(pdf, p, unsized[p], tmpl[p])) return fail_output(pdf, ui, output);
        progress.yield();
      }
      progress.yield();
    }
    progress.caption("Writing page wise duplicated PDF");
  }

  if (!out.close(!any)) return false;
  note.tell(ui, s.input);
  return true;
}

}  // namespace pagetools
