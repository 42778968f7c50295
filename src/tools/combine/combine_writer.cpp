#include "tools/combine/combine_writer.h"

#include <algorithm>
#include <cmath>
#include <system_error>

#include "common/progress.h"
#include "common/prompter.h"
#include "common/writer_support.h"
#include "pdf/pdf_engine.h"

namespace combining {

using common::Path;
using namespace writer;

namespace {

constexpr const char* kRestCaption = "Combine PDF";

// Every writer ends with the button and the bar at rest, also after an early stop.
struct FrameReset {
  Progress& progress;
  ~FrameReset() {
    progress.caption(kRestCaption);
    progress.setValue(0);
    progress.setVisible(false);
  }
};

// The same import settings for every operation, whatever used the engine before.
void set_import(PdfEngine& pdf) {
  pdf.SetImportFlags(0x8FFFFFFE);
  pdf.SetImportFlags2(4);
  pdf.SetUseGlobalImpFiles(true);
}

void mark(const CombineSettings& s, int row) {
  if (s.taken) s.taken(row);
}

// Opens a listed file as one more import file and returns its handle, with its page count in
// `pages`. On failure the shared opener tells the operator why, naming the file; the engine
// is then left clean and the result is negative.
int open_listed(PdfEngine& pdf, Prompter& ui, const Path& file, const Path& output, int& pages) {
  pages = 0;
  const int h = pdf.OpenImportFile(file.string(), 0, "");
  if (h >= 0) {
    pages = pdf.GetInPageCount();
    if (pages >= 1) return h;
  }
  if (open_input(pdf, ui, file, output) > 0) fail_output(pdf, ui, output);
  pdf.Abandon();
  return -1;
}

bool start_output(PdfEngine& pdf, Prompter& ui, const Path& output) {
  if (pdf.CreateNewPDF(output.string())) return true;
  return fail_output(pdf, ui, output);
}

// A page shown at its place: its template turned as a viewer shows it.
bool place_shown(PdfEngine& pdf, int page, double x, double y, double w, double h) {
  const int t = shown_template(pdf, page);
  return t >= 0 && pdf.PlaceTemplateEx(t, x, y, w, h);
}

// Writes a finished output and counts it; false after the message when it cannot be written.
bool finish_output(PdfEngine& pdf, Prompter& ui, PdfDocumentGuard& guard, const Path& out, CombineResult& result) {
  guard.commit();
  if (!close_output(pdf, ui, out)) return false;
  result.output = out;
  ++result.written;
  return true;
}

std::string side_suffix(const CombineSettings& s) {
  if (s.left_side) return "_Join_left.pdf";
  if (s.right_side) return "_Join_right.pdf";
  if (s.top_side) return "_Join_top.pdf";
  return "_Join_bottom.pdf";
}

bool same_file(const Path& a, const Path& b) {
  std::error_code ea, eb;
  const Path ca = std::filesystem::weakly_canonical(a, ea), cb = std::filesystem::weakly_canonical(b, eb);
  if (!ea && !eb) return ca == cb;
  return a.lexically_normal() == b.lexically_normal();
}

std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// A page number as typed: digits with an optional fraction, cut to its whole part.
bool page_number(const std::string& text, long long& value) {
  const std::string t = trimmed(text);
  bool digit = false, point = false;
  for (char c : t) {
    if (c >= '0' && c <= '9') digit = true;
    else if (c == '.' && !point) point = true;
    else return false;
  }
  if (!digit) return false;
  value = count_of(t);
  return true;
}

// "a", "a-b", "a-" (to the last page) or "-b" (from the first page); 0 stands for an open end.
bool range_parts(const std::string& text, long long& a, long long& b) {
  const std::string t = trimmed(text);
  const auto dash = t.find('-');
  if (dash == std::string::npos) {
    if (!page_number(t, a)) return false;
    b = a;
    return true;
  }
  const std::string from = trimmed(t.substr(0, dash)), to = trimmed(t.substr(dash + 1));
  if (from.empty() && to.empty()) return false;
  a = 0;
  b = 0;
  if (!from.empty() && !page_number(from, a)) return false;
  if (!to.empty() && !page_number(to, b)) return false;
  if (from.empty()) a = 1;
  return true;
}

// ---- The writers -------------------------------------------------------------------------

bool do_combine(const CombineSettings& s, PdfEngine& pdf, Prompter& ui, Progress& progress, CombineResult& result) {
  const Path out = output_paths(Operation::Combine, s).front();
  progress.caption("Combining PDFs");
  if (!start_output(pdf, ui, out)) return false;
  PdfDocumentGuard guard(pdf);
  long long dest = 1;
  for (std::size_t i = 0; i < s.files.size(); ++i) {
    int n = 0;
    if (open_listed(pdf, ui, s.files[i], out, n) < 0) return false;
    const bool blank = s.add_blank && n % 2 == 1;
    if (!within_page_cap(ui, dest - 1 + n + (blank ? 1 : 0))) return false;
    if (pdf.ImportPDFFile(static_cast<int>(dest), 1.0, 1.0) < n) return fail_output(pdf, ui, out);
    if (blank) {
      // The blank page takes the size of the file's last page.
      double w, h;
      shown_size(pdf, n, w, h);
      if (refuse(ui, sizeless_refusal(pdf, n, s.files[i])) ||
          refuse(ui, page_size_refusal("The blank page after " + file_name(s.files[i]), w, h)))
        return false;
      if (!pdf.Append() || !pdf.SetPageWidth(w) || !pdf.SetPageHeight(h)) return fail_output(pdf, ui, out);
      ++dest;
    }
    dest += n;
    pdf.CloseImportFile();
    mark(s, static_cast<int>(i));
    progress.yield();
  }
  return finish_output(pdf, ui, guard, out, result);
}

bool do_int(const CombineSettings& s, PdfEngine& pdf, Prompter& ui, Progress& progress, CombineResult& result) {
  const Path out = output_paths(Operation::Interleave, s).front();
  std::vector<int> handles, counts;
  int longest = 0;
  for (const Path& f : s.files) {
    int n = 0;
    const int h = open_listed(pdf, ui, f, out, n);
    if (h < 0) return false;
    handles.push_back(h);
    counts.push_back(n);
    longest = std::max(longest, n);
    progress.yield();
  }
  for (std::size_t l = 0; l < counts.size(); ++l) {
    if (counts[l] != counts[0] && !ui.askYesNo("Uneven page count. Repeat pages ?")) {
      pdf.Abandon();
      return false;
    }
    progress.yield();
  }
  if (!within_page_cap(ui, static_cast<long long>(longest) * static_cast<long long>(s.files.size()))) {
    pdf.Abandon();
    return false;
  }
  progress.caption("Combining PDFs");
  if (!start_output(pdf, ui, out)) return false;
  PdfDocumentGuard guard(pdf);
  for (int j = 1; j <= longest; ++j) {
    for (std::size_t l = 0; l < handles.size(); ++l) {
      // A shorter file starts again at its first page.
      const int page = (j - 1) % counts[l] + 1;
      if (!pdf.ReOpenImportFile(handles[l]) || pdf.ImportPDFPage(page, 1.0, 1.0) < 0) return fail_output(pdf, ui, out);
      progress.yield();
    }
    progress.yield();
  }
  return finish_output(pdf, ui, guard, out, result);
}

// The last listed file, opened once before any output so that a file every output needs is
// refused before anything is written. Its page count, or 0 after the message. `placed` gives,
// for its page count, how many of its first pages every output places: each needs a size.
int check_last(const CombineSettings& s, PdfEngine& pdf, Prompter& ui, const Path& first_output,
               const std::function<int(int)>& placed = {}) {
  int n = 0;
  if (open_listed(pdf, ui, s.files.back(), first_output, n) < 0) return 0;
  for (int p = 1; placed && p <= std::min(n, placed(n)); ++p) {
    if (refuse(ui, sizeless_refusal(pdf, p, s.files.back()))) {
      pdf.Abandon();
      return 0;
    }
  }
  pdf.Abandon();
  return n;
}

bool do_last_pdf(const CombineSettings& s, PdfEngine& pdf, Prompter& ui, Progress& progress, CombineResult& result) {
  const std::vector<Path> outs = output_paths(Operation::EachWithLast, s);
  if (check_last(s, pdf, ui, outs.front()) < 1) return false;
  progress.caption("Combining PDFs");
  for (std::size_t i = 0; i + 1 < s.files.size(); ++i) {
    const Path& out = outs[i];
    if (!start_output(pdf, ui, out)) continue;
    mark(s, static_cast<int>(i));
    PdfDocumentGuard guard(pdf);
    int n = 0, last = 0;
    if (open_listed(pdf, ui, s.files[i], out, n) < 0) continue;
    if (pdf.ImportPDFFile(1, 1.0, 1.0) < n) {
      fail_output(pdf, ui, out);
      continue;
    }
    pdf.CloseImportFile();
    if (open_listed(pdf, ui, s.files.back(), out, last) < 0) continue;
    if (!within_page_cap(ui, static_cast<long long>(n) + last)) continue;
    if (pdf.ImportPDFFile(n + 1, 1.0, 1.0) < last) {
      fail_output(pdf, ui, out);
      continue;
    }
    finish_output(pdf, ui, guard, out, result);
    progress.yield();
  }
  return result.written > 0;
}

bool do_insert_replace(bool insert, const CombineSettings& s, PdfEngine& pdf, Prompter& ui, Progress& progress,
                       CombineResult& result) {
  const Path out = output_paths(insert ? Operation::Insert : Operation::Replace, s).front();
  progress.caption(insert ? "Inserting PDFs" : "Replacing PDFs");
  int n = 0, second_pages = 0;
  const int first = open_listed(pdf, ui, s.files[0], out, n);
  if (first < 0) return false;
  Span span;
  if (insert ? !insert_span(s.after, n, span) : !replace_span(s.replace_page, n, span)) {
    ui.message(insert ? "Insert after page must be a page from 0 to " + std::to_string(n) + " of " +
                            file_name(s.files[0]) + "."
                      : "Replace pages must lie within pages 1 to " + std::to_string(n) + " of " +
                            file_name(s.files[0]) + ", e.g. 5 or 10-15.");
    result.refused = true;
    pdf.Abandon();
    return false;
  }
  const int second = open_listed(pdf, ui, s.files[1], out, second_pages);
  if (second < 0) return false;
  if (!within_page_cap(ui, static_cast<long long>(span.head) + second_pages + (n - span.tail + 1))) {
    pdf.Abandon();
    return false;
  }
  if (!start_output(pdf, ui, out)) return false;
  PdfDocumentGuard guard(pdf);
  pdf.ReOpenImportFile(first);
  for (int p = 1; p <= span.head; ++p) {
    if (pdf.ImportPDFPage(p, 1.0, 1.0) < 0) return fail_output(pdf, ui, out);
    progress.setValue(p);
    progress.yield();
  }
  if (!pdf.ReOpenImportFile(second) || pdf.ImportPDFFile(span.head + 1, 1.0, 1.0) < second_pages)
    return fail_output(pdf, ui, out);
  pdf.ReOpenImportFile(first);
  for (int p = span.tail; p <= n; ++p) {
    if (pdf.ImportPDFPage(p, 1.0, 1.0) < 0) return fail_output(pdf, ui, out);
    progress.yield();
  }
  return finish_output(pdf, ui, guard, out, result);
}

// Merge and side join: each listed file but the last into an output of its own, with the last
// file open beside it. `take_last` takes what it needs from the last file (its page count
// given); `draw` makes output page j from the file's page j, shown as template `page` of w x h.
// False from either is an engine failure, which costs that output only. `bar` counts the pages.
// `refusal` gives "" or the refusal of the output page made from page j (w x h) of a file,
// checked for every page before the output is drawn. A page without a size is copied unchanged
// and named (merge) or, when `beside` (side join lays pages next to another), refuses its output.
template <class TakeLast, class Draw, class Refusal>
bool each_with_last(const CombineSettings& s, const std::vector<Path>& outs, PdfEngine& pdf, Prompter& ui,
                    Progress& progress, CombineResult& result, bool bar, bool beside, TakeLast take_last, Draw draw,
                    Refusal refusal) {
  for (std::size_t i = 0; i + 1 < s.files.size(); ++i) {
    mark(s, static_cast<int>(i));
    const Path& out = outs[i];
    if (!start_output(pdf, ui, out)) continue;
    PdfDocumentGuard guard(pdf);
    int last_pages = 0, n = 0;
    const int own = open_listed(pdf, ui, s.files[i], out, n);
    if (own < 0) continue;
    if (open_listed(pdf, ui, s.files.back(), out, last_pages) < 0) continue;
    // The output goes on with its own file's document (its printing condition).
    if (!take_last(last_pages) || !pdf.SetPrimarySource(own) || !pdf.ReOpenImportFile(own)) {
      fail_output(pdf, ui, out);
      continue;
    }
    if (!within_page_cap(ui, n)) continue;
    std::string refused;
    for (int j = 1; j <= n && refused.empty(); ++j) {
      double w, h;
      shown_size(pdf, j, w, h);
      if (sizeless(pdf, j)) refused = beside ? sizeless_refusal(pdf, j, s.files[i]) : std::string();
      else refused = refusal(s.files[i], j, w, h);
    }
    if (refuse(ui, refused)) continue;
    SizelessNote unsized;
    if (bar) {
      progress.setValue(0);
      progress.setMaximum(n);
      progress.setVisible(true);
    }
    bool ok = true;
    for (int j = 1; j <= n && ok; ++j) {
      if (bar) progress.setValue(j);
      if (sizeless(pdf, j)) {
        ok = pdf.ImportPDFPage(j, 1.0, 1.0) >= 1;
        unsized.add(j);
        continue;
      }
      const int page = shown_template(pdf, j);
      double w, h;
      shown_size(pdf, j, w, h);
      ok = page >= 0 && draw(j, page, w, h);
      progress.yield();
    }
    if (!ok) {
      fail_output(pdf, ui, out);
      continue;
    }
    if (finish_output(pdf, ui, guard, out, result) && !unsized.empty())
      result.notes.push_back(unsized.text(s.files[i]));
    progress.yield();
  }
  return result.written > 0;
}

bool do_bg(const CombineSettings& s, PdfEngine& pdf, Prompter& ui, Progress& progress, CombineResult& result) {
  const std::vector<Path> outs = output_paths(Operation::Merge, s);
  if (check_last(s, pdf, ui, outs.front(), [](int pages) { return pages == 2 ? 2 : 1; }) < 1) return false;
  progress.caption("Merging PDFs");
  int odd = -1, even = -1;
  // Odd pages get template page 1; even pages page 2 only when there are exactly two.
  auto take_last = [&](int template_pages) {
    odd = shown_template(pdf, 1);
    even = template_pages == 2 ? shown_template(pdf, 2) : odd;
    return odd >= 0 && even >= 0;
  };
  auto draw = [&](int j, int page, double w, double h) {
    bool ok = pdf.Append() && pdf.SetPageWidth(w) && pdf.SetPageHeight(h);
    if (ok && s.fore_ground) ok = pdf.PlaceTemplateEx(page, 0, 0, w, h);
    if (ok) ok = pdf.PlaceTemplateEx(j % 2 == 1 ? odd : even, 0, 0, w, h);
    if (ok && s.back_ground) ok = pdf.PlaceTemplateEx(page, 0, 0, w, h);
    return ok;
  };
  // Each page keeps its own size.
  auto refusal = [](const Path&, int, double, double) { return std::string(); };
  return each_with_last(s, outs, pdf, ui, progress, result, true, false, take_last, draw, refusal);
}

bool do_join(const CombineSettings& s, PdfEngine& pdf, Prompter& ui, Progress& progress, CombineResult& result) {
  const std::vector<Path> outs = output_paths(Operation::SideJoin, s);
  const int joined_pages = check_last(s, pdf, ui, outs.front(), [](int) { return 1; });
  if (joined_pages < 1) return false;
  if (joined_pages > 1) {
    ui.message("Last PDF should have only one page.");
    result.refused = true;
    return false;
  }
  const bool wide = s.left_side || s.right_side;
  const bool tall = s.top_side || s.bottom_side || !(wide || s.top_side);
  progress.caption("Merging PDFs");
  int joined = -1;
  double jw = 0, jh = 0;
  auto take_last = [&](int) {
    joined = shown_template(pdf, 1);
    shown_size(pdf, 1, jw, jh);
    return joined >= 0;
  };
  // The page grows by the joined page on its side and is as large as both across it.
  auto joined_size = [&](double w, double h, double& pw, double& ph) {
    pw = wide ? w + jw : std::max(w, jw);
    ph = tall ? h + jh : std::max(h, jh);
  };
  auto draw = [&](int, int page, double w, double h) {
    double pw, ph;
    joined_size(w, h, pw, ph);
    if (!pdf.Append() || !pdf.SetPageWidth(pw) || !pdf.SetPageHeight(ph)) return false;
    if (s.left_side) return pdf.PlaceTemplateEx(joined, 0, 0, jw, jh) && pdf.PlaceTemplateEx(page, jw, 0, w, h);
    if (s.right_side) return pdf.PlaceTemplateEx(page, 0, 0, w, h) && pdf.PlaceTemplateEx(joined, w, 0, jw, jh);
    if (s.top_side) return pdf.PlaceTemplateEx(page, 0, 0, w, h) && pdf.PlaceTemplateEx(joined, 0, h, jw, jh);
    return pdf.PlaceTemplateEx(joined, 0, 0, jw, jh) && pdf.PlaceTemplateEx(page, 0, jh, w, h);
  };
  auto refusal = [&](const Path& file, int j, double w, double h) {
    double pw, ph;
    joined_size(w, h, pw, ph);
    return page_size_refusal(
        "Page " + std::to_string(j) + " of " + file_name(file) + " joined with " + file_name(s.files.back()), pw, ph);
  };
  return each_with_last(s, outs, pdf, ui, progress, result, false, true, take_last, draw, refusal);
}

bool do_attach(const CombineSettings& s, PdfEngine& pdf, Prompter& ui, Progress& progress, CombineResult& result) {
  const Path out = output_paths(Operation::Attach, s).front();
  struct Cell {
    int handle = -1, pages = 0;
    double w = 0, h = 0;
  };
  std::vector<Cell> cells;
  double sheet_w = 0, sheet_h = 0;
  int longest = 0;
  for (const Path& f : s.files) {
    Cell c;
    c.handle = open_listed(pdf, ui, f, out, c.pages);
    if (c.handle < 0) return false;
    for (int p = 1; p <= c.pages; ++p) {
      if (refuse(ui, sizeless_refusal(pdf, p, f))) {
        pdf.Abandon();
        return false;
      }
    }
    // Every page of a file goes into a cell the size of its first page as shown.
    shown_size(pdf, 1, c.w, c.h);
    if (s.join_hor) {
      sheet_w += c.w;
      sheet_h = std::max(sheet_h, c.h);
    } else {
      sheet_h += c.h;
      sheet_w = std::max(sheet_w, c.w);
    }
    longest = std::max(longest, c.pages);
    cells.push_back(c);
    progress.yield();
  }
  if (!within_page_cap(ui, longest) || refuse(ui, page_size_refusal("The joined page", sheet_w, sheet_h))) {
    pdf.Abandon();
    return false;
  }
  progress.caption("Joining PDFs");
  if (!start_output(pdf, ui, out)) return false;
  PdfDocumentGuard guard(pdf);
  for (int j = 1; j <= longest; ++j) {
    if (!pdf.Append() || !pdf.SetPageWidth(sheet_w) || !pdf.SetPageHeight(sheet_h)) return fail_output(pdf, ui, out);
    double x = 0, y = 0;
    for (const Cell& c : cells) {
      if (c.pages >= j) {
        if (!pdf.ReOpenImportFile(c.handle)) return fail_output(pdf, ui, out);
        double w, h;
        shown_size(pdf, j, w, h);
        // A page of another size keeps its proportions, centred in the cell.
        double pw = c.w, ph = c.h;
        if (w > 0 && h > 0 && (std::fabs(w - c.w) > 0.005 || std::fabs(h - c.h) > 0.005)) {
          const double scale = std::min(c.w / w, c.h / h);
          pw = w * scale;
          ph = h * scale;
        }
        if (!place_shown(pdf, j, x + (c.w - pw) / 2, y + (c.h - ph) / 2, pw, ph)) return fail_output(pdf, ui, out);
      }
      if (s.join_hor) x += c.w;
      else y += c.h;
      progress.yield();
    }
    progress.yield();
  }
  return finish_output(pdf, ui, guard, out, result);
}

}  // namespace

// ---- Settings ----------------------------------------------------------------------------

std::vector<Path> output_paths(Operation op, const CombineSettings& s) {
  std::vector<Path> outs;
  if (s.files.empty()) return outs;
  auto each_but_last = [&](const std::string& suffix) {
    for (std::size_t i = 0; i + 1 < s.files.size(); ++i) outs.push_back(output_path(s.files[i], suffix));
  };
  switch (op) {
    case Operation::Combine:
    case Operation::Interleave: outs.push_back(output_path(s.files[0], "_Combined.pdf")); break;
    case Operation::EachWithLast: each_but_last("_Combined.pdf"); break;
    case Operation::Insert: outs.push_back(output_path(s.files[0], "_Inserted.pdf")); break;
    case Operation::Replace: outs.push_back(output_path(s.files[0], "_Replaced.pdf")); break;
    case Operation::Merge: each_but_last("_Merged.pdf"); break;
    case Operation::SideJoin: each_but_last(side_suffix(s)); break;
    case Operation::Attach:
      outs.push_back(output_path(s.files[0], s.join_hor ? "_Join_Hor.pdf" : "_Join_Ver.pdf"));
      break;
  }
  return outs;
}

bool is_insert_position(const std::string& after) {
  long long v = 0;
  return trimmed(after).empty() || page_number(after, v);
}

bool is_replace_range(const std::string& replace_page) {
  long long a = 0, b = 0;
  return range_parts(replace_page, a, b);
}

bool insert_span(const std::string& after, int pages, Span& span) {
  long long v = 0;
  if (!trimmed(after).empty() && !page_number(after, v)) return false;
  if (v < 0 || v > pages) return false;
  span.head = static_cast<int>(v);
  span.tail = span.head + 1;
  return true;
}

bool replace_span(const std::string& replace_page, int pages, Span& span) {
  long long a = 0, b = 0;
  if (!range_parts(replace_page, a, b)) return false;
  if (b == 0) b = pages;
  // A range typed downwards ("15-10") is taken as it stands: the pages between its ends come
  // both before and after the second file.
  if (a < 1 || a > pages || b < 1 || b > pages) return false;
  span.head = static_cast<int>(a - 1);
  span.tail = static_cast<int>(b + 1);
  return true;
}

std::string settings_error(Operation op, const CombineSettings& s) {
  const std::size_t n = s.files.size();
  if (n == 0) return "The list of files to combine is empty.";
  switch (op) {
    case Operation::EachWithLast:
      if (n < 2) return "Atlease two files should be selected.";
      break;
    case Operation::Merge:
    case Operation::SideJoin:
      if (n < 2) return "Atleast two files should be selected.";
      break;
    case Operation::Insert:
      if (n < 2) return "Two files should be selected.";
      if (!is_insert_position(s.after)) return "Insert after page must be a page number, e.g. 5.";
      break;
    case Operation::Replace:
      if (n < 2) return "Two files should be selected.";
      if (!is_replace_range(s.replace_page))
        return "Replace pages must be a page or a range of pages, e.g. 5 or 10-15.";
      break;
    default: break;
  }
  for (const Path& out : output_paths(op, s)) {
    for (const Path& in : s.files) {
      if (same_file(out, in))
        return "The output " + file_name(out) + " would replace the listed file " + file_name(in) +
               ". Rename or move that file first.";
    }
  }
  return {};
}

bool write(Operation op, const CombineSettings& s, PdfEngine& pdf, Prompter& ui, Progress& progress,
           CombineResult& result) {
  result = {};
  FrameReset reset{progress};
  if (const std::string refusal = settings_error(op, s); !refusal.empty()) {
    ui.message(refusal);
    result.refused = true;
    return false;
  }
  progress.caption("Reading PDF");
  set_import(pdf);
  switch (op) {
    case Operation::Combine: return do_combine(s, pdf, ui, progress, result);
    case Operation::Interleave: return do_int(s, pdf, ui, progress, result);
    case Operation::EachWithLast: return do_last_pdf(s, pdf, ui, progress, result);
    case Operation::Insert: return do_insert_replace(true, s, pdf, ui, progress, result);
    case Operation::Replace: return do_insert_replace(false, s, pdf, ui, progress, result);
    case Operation::Merge: return do_bg(s, pdf, ui, progress, result);
    case Operation::SideJoin: return do_join(s, pdf, ui, progress, result);
    case Operation::Attach: return do_attach(s, pdf, ui, progress, result);
  }
  return false;
}

}  // namespace combining
