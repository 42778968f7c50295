/*
 * Works out where each page of a PDF goes on its output page, then draws the result into a new
 * file. write_scaled measures all pages, turns the settings into a target for each chosen page and
 * lets place_page do the geometry, which involves no drawing. The drawing loop then follows the
 * stored placements without deciding sizes again. Page arrays are indexed from 1, like the
 * engine's pages.
 */
#include "tools/scale/scale_writer.h"

#include <cmath>
#include <random>

#include "common/progress.h"
#include "common/prompter.h"
#include "pdf/pdf_engine.h"

namespace scaling {

using namespace writer;

namespace {

// Bounds the drawing calls for one page. The refusal text in place_page spells the number out, so
// change both together.
constexpr int kMaxRepeats = 100;

bool given(const std::string& text) { return !text.empty(); }

// A typed length in the current unit, in points (to the hundredth, as every writer reads it).

bool chosen(const ScaleSettings& s, const ListedPages& set, int page) { return s.all_pages || set.has(page); }

std::string pt_text(double v) { return common::format_fixed(v, 2) + " pt"; }

}  // namespace

std::string scale_settings_error(const ScaleSettings& s) {
  // The target comes from the document here, so empty or odd size texts do not matter.
  if (!s.percentage && (s.max || s.min)) return {};
  if (!given(s.width) && !given(s.height))
    return s.percentage ? "Please give a width or a height percentage." : "Please give a page width or height.";
  for (const std::string* text : {&s.width, &s.height}) {
    if (!given(*text)) continue;
    const double v = s.percentage ? common::val(*text) : common::signed_length_pt(*text);
    // Written as a negation so that NaN is refused along with zero and negative numbers.
    if (!(v > 0) || !std::isfinite(v))
      return s.percentage ? "The percentage must be more than 0, not \"" + *text + "\"."
                          : "The page size must be more than 0, not \"" + *text + "\".";
  }
  return {};
}

// Needs w and h above 0, as both are divisors; write_scaled keeps pages without a size away from
// it. When refusal is set, the placement may be half filled and must not be drawn.
Placement place_page(double w, double h, const Target& t, const ScaleSettings& s, std::string& refusal) {
  Placement p;
  const bool has_w = t.W > 0, has_h = t.H > 0;
  if (has_w != has_h && (s.repeat || s.stretch_side)) {
    p.along_width = has_w;
    if (s.stretch_side) {
      p.kind = Placement::StretchSide;
      // Only the given side changes: a 200 by 300 page stretched to width 400 becomes 400 by 300.
      p.W = has_w ? t.W : w;
      p.H = has_w ? h : t.H;
      p.w = p.W;
      p.h = p.H;
      return p;
    }
    p.kind = Placement::Repeat;
    // Whole copies only. A 300 pt page on a 1000 pt width gives 3 copies, and the last 100 pt stay
    // empty. Below 1 the page is larger than the target.
    const double copies = std::trunc(has_w ? t.W / w : t.H / h);
    if (copies < 1 || copies > kMaxRepeats) {
      refusal = "Repeat to size fits " + common::number_text(copies) + " copies of a " + pt_text(has_w ? w : h) +
                " page into " + pt_text(has_w ? t.W : t.H) + "; it takes 1 to 100.";
      return p;
    }
    // Converted after the range check, because a quotient too large for int would make the cast
    // undefined.
    p.copies = static_cast<int>(copies);
    p.W = has_w ? t.W : w;
    p.H = has_w ? h : t.H;
    p.w = w;
    p.h = h;
    return p;
  }
  double sx = 0, sy = 0;
  if (has_w && !has_h) {
    p.W = t.W;
    // One size sets the factor for both sides, keeping the proportions: 200 by 300 to width 100
    // gives 0.5 and a height of 150.
    sx = sy = t.W / w;
    p.H = sy * h;
  } else if (has_h && !has_w) {
    p.H = t.H;
    sx = sy = t.H / h;
    p.W = sx * w;
  } else {
    p.W = t.W;
    p.H = t.H;
    sx = t.W / w;
    sy = t.H / h;
    // Of fit, crop and stretch the window leaves one chosen; none chosen means fit.
    const bool fit = s.exact || (!s.crop && !s.stretch);
    if (fit) {
      // Fit takes the smaller factor. For 200 by 300 on 400 by 800 the width gives 2, the height
      // would be 600, and the spare 200 is split into y = 100 above and below.
      if (p.H > h * sx) {
        sy = sx;
        p.y = (p.H - sx * h) / 2;
      } else {
        sx = sy;
        p.x = (p.W - sy * w) / 2;
      }
      p.fill = p.x != 0 || p.y != 0;
    } else if (s.crop) {
      // Crop takes the larger factor, so the offset is zero or negative and the page hangs over
      // both edges equally. The same 200 by 300 page on 400 by 800 is drawn about 533 wide at x =
      // -67. Stretch skips both branches and keeps two separate factors.
      if (sx * h > p.H) {
        sy = sx;
        p.y = (p.H - sx * h) / 2;
      } else {
        sx = sy;
        p.x = (p.W - sy * w) / 2;
      }
    }
  }
  p.w = sx * w;
  p.h = sy * h;
  if (!(p.W > 0 && p.H > 0 && std::isfinite(p.W) && std::isfinite(p.H)))
    refusal = "The scaled page would be " + pt_text(p.W) + " by " + pt_text(p.H) + ".";
  return p;
}

bool write_scaled(const ScaleSettings& s, PdfEngine& pdf, Prompter& ui, Progress& progress, common::Path& output,
                  Survey& survey, bool* unchanged) {
  OutputOfInput out(pdf, ui, s.input, "_scaled.pdf", output, unchanged);
  if (writer::refuse(ui, scale_settings_error(s))) return false;
  const int n = out.open();
  if (n < 1) return false;
  const std::string name = file_name(s.input);

  std::vector<double> ws(n + 1), hs(n + 1);
  std::vector<bool> unsized(n + 1);
  int first = 0;
  for (int i = 1; i <= n; ++i) {
    shown_size(pdf, i, ws[i], hs[i]);
    // The negated test also catches NaN, so no such value reaches the divisions in place_page.
    unsized[i] = !(ws[i] > 0 && hs[i] > 0) || sizeless(pdf, i);
    if (!unsized[i] && first == 0) first = i;
  }
  const bool limit = !s.percentage && (s.max || s.min);
  if (limit) {
    // A page without a size takes no part.
    const int f = first == 0 ? 1 : first;
    // Starting from a real page keeps the minimum from sticking at 0. Width and height are tracked
    // separately and over all sized pages, chosen or not: 200 by 500 and 400 by 300 give a maximum
    // of 400 by 500, a size neither page has.
    survey = {ws[f], hs[f], ws[f], hs[f]};
    for (int i = f + 1; i <= n; ++i) {
      if (unsized[i]) continue;
      survey.max_wd = std::max(survey.max_wd, ws[i]);
      survey.max_ht = std::max(survey.max_ht, hs[i]);
      survey.min_wd = std::min(survey.min_wd, ws[i]);
      survey.min_ht = std::min(survey.min_ht, hs[i]);
    }
  }

  // Every page is placed before anything is drawn, so a refusal comes before any output.
  const std::string set = s.all_pages || !s.pages ? std::string() : s.pages(n);
  const ListedPages listed_pages(set);
  std::vector<Placement> places(n + 1);
  std::vector<bool> copied(n + 1, false);
  SizelessNote degenerate;
  for (int i = 1; i <= n; ++i) {
    const double w = ws[i], h = hs[i];
    if (!chosen(s, listed_pages, i)) {
      // A page outside the selection is still redrawn, at its own size and without offset, so the
      // output keeps every page in order.
      places[i] = Placement{Placement::Scaled, w, h, 0, 0, w, h};
      continue;
    }
    // Scaling the default size shown_size lends a page without one would invent a page.
    if (unsized[i]) {
      copied[i] = true;
      degenerate.add(i);
      continue;
    }
    Target t;
    // Checked first, so sizes left in the text fields have no effect with a limit.
    if (limit) {
      t.W = s.max ? survey.max_wd : survey.min_wd;
      t.H = s.max ? survey.max_ht : survey.min_ht;
    } else if (s.percentage) {
      // Per cent of this page, kept in points: A4 at 100 % stays 595.28 pt.
      if (given(s.width)) t.W = common::val(s.width) * w / 100;
      if (given(s.height)) t.H = common::val(s.height) * h / 100;
    } else {
      if (given(s.width)) t.W = common::signed_length_pt(s.width);
      if (given(s.height)) t.H = common::signed_length_pt(s.height);
    }
    std::string refusal;
    places[i] = place_page(w, h, t, s, refusal);
    if (!refusal.empty()) {
      ui.message("Page " + std::to_string(i) + " of " + name + ": " + refusal);
      return false;
    }
    if (refuse(ui, page_size_refusal("Page " + std::to_string(i) + " of " + name, places[i].W, places[i].H)))
      return false;
  }

  progress.caption("Scaling PDF pages");
  progress.setMaximum(n);
  std::mt19937 random{std::random_device{}()};
  const bool no_fill = common::equals_ci(s.fill_name, "None") || common::equals_ci(s.fill_name, "White");
  for (int i = 1; i <= n; ++i) {
    progress.setValue(i);
    if (copied[i]) {
      // A page without a size cannot be scaled; it goes across as it is.
      if (pdf.ImportPDFPage(i, 1.0, 1.0) < 1) return fail_output(pdf, ui, output);
      continue;
    }
    const Placement& p = places[i];
    const int t = shown_template(pdf, i);
    if (t < 0 || !pdf.Append()) return fail_output(pdf, ui, output);
    pdf.SetColorSpace(PdfEngine::DeviceCMYK);
    pdf.SetPageWidth(p.W);
    pdf.SetPageHeight(p.H);
    // The bands are drawn before the page so that it lies on top. With y = 100 on a height of 800
    // they cover 0 to 100 and 700 to 800.
    if (p.fill && !no_fill) {
      pdf.SetFillColor(cmyk_or_random(s.fill_col, random));
      if (p.x > 0) {
        pdf.Rectangle(0, 0, p.x, p.H, PdfEngine::Fill);
        pdf.Rectangle(p.W - p.x, 0, p.x, p.H, PdfEngine::Fill);
      }
      if (p.y > 0) {
        pdf.Rectangle(0, 0, p.W, p.y, PdfEngine::Fill);
        pdf.Rectangle(0, p.H - p.y, p.W, p.y, PdfEngine::Fill);
      }
    }
    if (p.kind == Placement::Repeat) {
      for (int j = 0; j < p.copies; ++j) {
        // Copies start at multiples of the page's own size: 0, 300 and 600 for three of 300 pt.
        pdf.PlaceTemplateEx(t, p.along_width ? j * p.w : 0, p.along_width ? 0 : j * p.h, p.w, p.h);
        progress.yield();
      }
    } else {
      pdf.PlaceTemplateEx(t, p.x, p.y, p.w, p.h);
    }
    progress.yield();
  }

  progress.caption("Writing scaled PDF");
  // The argument is true when a selection was made but matches no page of this file.
  if (!out.close(!s.all_pages && !selects_any(set, n))) return false;
  // Told after a successful close, so the note about pages left unscaled does not appear for a
  // file that failed.
  degenerate.tell(ui, s.input);
  return true;
}

}  // namespace scaling
