/*
 * Cuts the pages of a PDF into parts and writes each part as a page of its own. settings_refusal
 * judges the settings alone, and plan_parts turns them into sizes and offsets for one page.
 * write_split first plans and checks all the pages, then goes through the plan, placing the source
 * page as a shifted template so that the new page's edges cut out the part. A margin adds a band
 * at the bottom, which BandText fills with text. Lengths are in points from plan_parts onwards.
 */
#include "tools/split/split_writer.h"

#include <cmath>

#include "common/progress.h"
#include "common/prompter.h"
#include "pdf/pdf_engine.h"

namespace splitting {

using namespace writer;

namespace {

// A leading "-" leaves a part out of the output, and "-?" does the same with the remainder.
bool is_rest(const std::string& cell) { return cell == "?" || cell == "-?"; }

std::string quoted(const std::string& cell) { return "\"" + cell + "\""; }

}  // namespace

// Signs are ignored because a part left out still uses up its share: 30, -20 and 50 make 100. A
// remainder cell adds nothing.
double percentage_sum(const std::vector<std::string>& cells) {
  double sum = 0;
  for (const std::string& c : cells)
    if (!is_rest(c)) sum += std::abs(common::val(c));
  return sum;
}

// An empty result means the settings can be used. The window calls this before a run, and
// write_split calls it again for each file.
std::string settings_refusal(const SplitSettings& s) {
  if (s.parts.empty()) return "The parts list is empty: add at least one part.";
  if (s.parts.size() > static_cast<std::size_t>(kMaxParts))
    return "Split into " + std::to_string(s.parts.size()) + " parts: at most " + std::to_string(kMaxParts) +
           " parts per page are possible.";
  // The font size counts only if there is text to write, so a bad size without text is let
  // through.
  if (!s.desc.empty() && common::val(s.font_size) <= 0) return "Font Size " + quoted(s.font_size) + " is not a size.";
  return {};
}

// Example with a width of 600, two equal parts and an overlap of 10: from the start, part 1 shows
// 0 to 310 and part 2 shows 290 to 600. From the other end, part 1 shows 290 to 600 and part 2
// shows 0 to 310. A returned text is a refusal, and out may then hold the parts before the failing
// one.
std::string plan_parts(const SplitSettings& s, double w, double h, std::vector<PartPage>& out) {
  out.clear();
  const int n = static_cast<int>(s.parts.size());
  const double o = common::length_pt(s.overlap), m = common::length_pt(s.margin);
  const double length = s.horizontal ? w : h;

  // The remainder goes into a copy: the operator's cells keep their "?".
  std::vector<std::string> cells = s.parts;
  if (s.val_type != Parts) {
    // The remainder is worked out in the unit of the cells: percent, or the page length in the
    // current unit. On a page 210 mm wide, the cells 60, ? and 50 leave 100 for the "?".
    double total = s.val_type == Percentage ? 100 : common::pt_to_unit(s.horizontal ? w : h);
    int rest = -1;
    double sign = 1;
    for (int r = 0; r < n; ++r) {
      if (is_rest(cells[r])) {
        rest = r;
        sign = cells[r][0] == '-' ? -1 : 1;
      } else {
        total -= std::abs(common::val(cells[r]));
      }
    }
    if (rest >= 0) cells[rest] = common::number_text(total * sign);
  }

  double before = 0;  // S(k-1): the sizes of the parts before this one, dropped ones included
  for (int k = 1; k <= n; ++k) {
    const std::string& cell = cells[k - 1];
    double d;
    // In the Parts type the number in a cell doesn't matter, only its sign. The cells 1, -1 and 1
    // on a width of 600 make three stretches of 200, with the middle one left out.
    if (s.val_type == Parts) d = length / n;
    else if (s.val_type == Percentage) d = length * std::abs(common::val(cell)) / 100;
    else d = common::length_pt(cell);
    PartPage part;
    part.row = k;
    part.dropped = !cell.empty() && cell[0] == '-';
    // Written as a negation so that a size that is not a number is refused too. The message quotes
    // the user's own cell, so a remainder of nothing shows as "?" and not as 0.
    if (!part.dropped && !(d > 0)) return "Part " + std::to_string(k) + " " + quoted(s.parts[k - 1]) + " has no size";
    // Where along the axis the part's stretch of the page begins: the overlap lies on the side
    // of the neighbouring part.
    double start = s.from_start ? (k == 1 ? 0 : before - o) : length - before - d - (k == 1 ? o : 0);
    // The negative offset slides the source page back until the part's stretch begins at the new
    // page's edge; adding m lifts it above the band.
    if (s.horizontal) {
      part.width = d + o;
      part.height = h + m;
      part.x = -start;
      part.y = m;
      part.text_width = d;
    } else {
      part.width = w;
      part.height = d + o + m;
      part.x = 0;
      part.y = -start + m;
      part.text_width = w;
    }
    before += d;
    out.push_back(part);
  }
  return {};
}

namespace {

// One step of the plan. For a page that isn't chosen, parts stays empty and the page goes across
// whole.
struct Page {
  int number = 0;
  bool chosen = true;
  double w = 0, h = 0;
  std::vector<PartPage> parts;
};

class BandText {
 public:
  BandText(const SplitSettings& s, PdfEngine& pdf, double m)
      : s_(s), pdf_(pdf), m_(m), size_(common::val(s.font_size)), name_(file_name(s.input)) {}

  void write(const std::string& label, double across) {
    // Only the text is tested here, not the height of the band; the window opens a band when text
    // is entered without a margin.
    if (s_.desc.empty()) return;
    pdf_.SetFont(common::default_font, PdfEngine::StyleNormal, size_);
    std::string text = common::replace_all(s_.desc, "[filename]", name_);
    text = common::replace_all(text, "[date]", common::today_dmy());
    text = common::replace_all(text, "[page]", label);
    const double x = (across - pdf_.GetTextWidth(text)) / 2;
    // Places the text one ascent and 1 mm below the top of the band. The ascent and the text width
    // depend on the font, so SetFont has to come first.
    const double y = m_ - pdf_.GetAscent() - common::val(common::mm_to_pt_str(1));
    pdf_.WriteText(x, y, text);
  }

 private:
  const SplitSettings& s_;
  PdfEngine& pdf_;
  double m_, size_;
  std::string name_;
};

// A new page of the given size showing the template at (x, y), clipped above a band so the
// band never shows any of the page.
bool place(PdfEngine& pdf, int tmpl, double width, double height, double m, double x, double y, double w, double h) {
  if (!pdf.Append()) return false;
  pdf.SetColorSpace(PdfEngine::DeviceCMYK);
  pdf.SetPageWidth(width);
  pdf.SetPageHeight(height);
  if (m <= 0) return pdf.PlaceTemplateEx(tmpl, x, y, w, h);  // the page's own edges clip
  // The clip is confined to the template by saving and restoring the state; left in force, it
  // would hide the text written into the band next. The result is kept in ok so that the state is
  // restored after a failed placement as well.
  pdf.SaveGraphicState();
  pdf.Rectangle(0, m, width, height - m, PdfEngine::PathOnly);
  pdf.ClipPath(1, PdfEngine::PathOnly);
  const bool ok = pdf.PlaceTemplateEx(tmpl, x, y, w, h);
  pdf.RestoreGraphicState();
  return ok;
}

}  // namespace

bool write_split(const SplitSettings& s, PdfEngine& pdf, Prompter& ui, Progress& progress, common::Path& output,
                 bool* unchanged) {
  OutputOfInput out(pdf, ui, s.input, "_split.pdf", output, unchanged);
  if (writer::refuse(ui, settings_refusal(s))) return false;
  const int n = out.open();
  if (n < 1) return false;
  const double m = common::length_pt(s.margin);
  // The list is resolved only now because it needs the page count from open.
  const std::string set = s.all_pages || !s.pages ? std::string() : s.pages(n);
  const ListedPages chosen(set);

  // Every page is planned before anything is written, so a refusal leaves nothing behind.
  std::vector<Page> plan;
  // A cover always gives two output pages, whatever pages are chosen, and the loop then begins at
  // page 2. Five pages with a cover and two parts make 2 + 4 * 2 = 10.
  long long total = s.cover ? 2 : 0;
  int split_pages = 0;
  for (int p = s.cover ? 2 : 1; p <= n; ++p) {
    Page page;
    page.number = p;
    if (!s.all_pages && !chosen.has(p)) {
      // A page to be deleted is skipped before the size checks, so a fault in it can't stop the
      // run.
      if (s.ignore_other_pages) continue;
      page.chosen = false;
    }
    if (writer::refuse(ui, sizeless_refusal(pdf, p, s.input))) return false;
    shown_size(pdf, p, page.w, page.h);
    const std::string what = "Page " + std::to_string(p) + " of " + file_name(s.input);
    if (page.chosen) {
      if (const std::string refusal = plan_parts(s, page.w, page.h, page.parts); !refusal.empty()) {
        ui.message(refusal + " on page " + std::to_string(p) + ": every part needs a width and a height.");
        return false;
      }
      for (const PartPage& part : page.parts) {
        if (part.dropped) continue;
        ++total;
        if (writer::refuse(ui, page_size_refusal(what + " part " + std::to_string(part.row), part.width, part.height)))
          return false;
      }
      ++split_pages;
    } else {
      ++total;
      // Without a band the page goes across at its own size.
      if (m != 0 && writer::refuse(ui, page_size_refusal(what, page.w, page.h + m))) return false;
    }
    plan.push_back(std::move(page));
    // Tested inside the loop, so a run that would grow too long ends before all its pages are
    // planned.
    if (!within_page_cap(ui, total)) return false;
    progress.yield();
  }
  if (total == 0) {
    ui.message("No page of " + file_name(s.input) + " was chosen, so nothing was written.");
    return false;
  }
  if (s.cover) {
    double w, h;
    shown_size(pdf, 1, w, h);
    // Page 1 was left out of the loop above, so its checks are made here.
    if (writer::refuse(ui, sizeless_refusal(pdf, 1, s.input)) ||
        writer::refuse(ui, page_size_refusal("Each half of the cover of " + file_name(s.input), w / 2, h + m)))
      return false;
  }
  if (s.val_type == Percentage) {
    // This is only a warning; the split goes on and the uncovered stretch appears on no page.
    const double sum = percentage_sum(s.parts);
    if (sum != 100) ui.message("Warning : Split value covers only " + common::number_text(sum) + " %");
  }

  progress.setMaximum(n);
  progress.setVisible(true);
  progress.caption("Splitting PDF");
  BandText band(s, pdf, m);
  int written = 0;
  int cover = -1;
  double cw = 0, ch = 0;
  if (s.cover) {
    cover = shown_template(pdf, 1);
    shown_size(pdf, 1, cw, ch);
    // The right half of the cover opens the output and the left half closes it, so the cover sheet
    // wraps around the other pages. The template is kept for that second use.
    if (cover < 0 || !place(pdf, cover, cw / 2, ch + m, m, -cw / 2, m, cw, ch)) return fail_output(pdf, ui, output);
    band.write(std::to_string(++written) + "(1-2)", cw / 2);
  }
  for (const Page& page : plan) {
    progress.setValue(page.number);
    // One template per source page serves all its parts; only the offset and the page size differ.
    const int t = shown_template(pdf, page.number);
    if (t < 0) return fail_output(pdf, ui, output);
    if (!page.chosen) {
      if (!place(pdf, t, page.w, page.h + m, m, 0, m, page.w, page.h)) return fail_output(pdf, ui, output);
      band.write(std::to_string(++written), page.w);
    } else {
      for (const PartPage& part : page.parts) {
        if (part.dropped) continue;
        if (!place(pdf, t, part.width, part.height, m, part.x, part.y, page.w, page.h))
          return fail_output(pdf, ui, output);
        // The label "4 (2-3)" stands for output page 4, cut from source page 2, part 3. The part
        // number is the row in the list, so it skips the parts left out.
        band.write(
            std::to_string(++written) + " (" + std::to_string(page.number) + "-" + std::to_string(part.row) + ")",
            part.text_width);
      }
    }
    progress.yield();
  }
  if (s.cover) {
    if (!place(pdf, cover, cw / 2, ch + m, m, 0, m, cw, ch)) return fail_output(pdf, ui, output);
    band.write(std::to_string(++written) + " (1-1)", cw / 2);
  }

  progress.caption("Writing split PDF");
  // The flag is true when pages were picked and none of those planned was to be cut into parts.
  if (!out.close(!s.all_pages && split_pages == 0)) return false;
  return true;
}

}  // namespace splitting
