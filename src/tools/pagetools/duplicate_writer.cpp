#include "tools/pagetools/duplicate_writer.h"

#include <system_error>
#include <vector>

#include "common/progress.h"
#include "common/prompter.h"
#include "pdf/pdf_engine.h"

namespace pagetools {

using namespace writer;

std::string duplicate_settings_error(const DuplicateSettings& s) {
  if (count_of(s.times) < 1) return "Number of times must be 1 or more.";
  return {};
}

namespace {

void place(PdfEngine& pdf, int tmpl, double w, double h) {
  pdf.Append();
  pdf.SetPageWidth(w);
  pdf.SetPageHeight(h);
  pdf.PlaceTemplateEx(tmpl, 0, 0, w, h);
}

}  // namespace

bool write_duplicated(const DuplicateSettings& s, PdfEngine& pdf, Prompter& ui, Progress& progress,
                      common::Path& output) {
  output = writer::output_path(s.input, "_duplicated.pdf");
  if (std::string refusal = duplicate_settings_error(s); !refusal.empty()) {
    ui.message(refusal);
    return false;
  }
  const int n = open_input(pdf, ui, s.input, output);
  if (n < 1) return false;
  PdfDocumentGuard guard(pdf);

  const bool every = s.page_list.empty();
  const std::string set = every || !s.pages ? std::string() : s.pages(n);
  std::vector<bool> is_listed(n + 1, true);
  bool any = every;
  for (int p = 1; p <= n && !every; ++p) {
    is_listed[p] = listed(set, p);
    any = any || is_listed[p];
  }
  if (s.delete_others && !any) {
    ui.message("No page of " + file_name(s.input) +
               " is in the page list, so Delete other pages would leave none.");
    return false;
  }

  // The old output goes only once the new one is sure to have pages.
  std::error_code ec;
  if (std::filesystem::exists(output, ec) && !std::filesystem::remove(output, ec)) {
    ui.message("Unable to delete existing " + file_name(output) + "\nI/O Error Code : " +
               std::to_string(ec.value()));
    return false;
  }

  const long long times = count_of(s.times);
  if (s.page_wise) {
    progress.setMaximum(n);
    progress.setVisible(true);
  }
  progress.caption("Duplicating PDF pages");

  if (!s.page_wise) {
    // One template per page serves every copy, so the output does not grow per copy.
    std::vector<int> tmpl(n + 1, -1);
    for (long long c = 1; c <= times; ++c) {
      for (int p = 1; p <= n; ++p) {
        if (is_listed[p] || (!s.delete_others && c == 1)) {
          double w, h;
          shown_size(pdf, p, w, h);
          if (tmpl[p] < 0) tmpl[p] = shown_template(pdf, p);
          if (tmpl[p] < 0) return fail_output(pdf, ui, output);
          place(pdf, tmpl[p], w, h);
        }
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
      const int t = shown_template(pdf, p);
      if (t < 0) return fail_output(pdf, ui, output);
      double w, h;
      shown_size(pdf, p, w, h);
      for (long long k = 0; k < count; ++k) {
        place(pdf, t, w, h);
        progress.yield();
      }
      progress.yield();
    }
    progress.caption("Writing page wise duplicated PDF");
  }

  guard.commit();
  return close_output(pdf, ui, output);
}

}  // namespace pagetools
