#include "imposition/tile/tile_writer.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>
#include <utility>

#include "common/progress.h"
#include "common/prompter.h"
#include "common/writer_support.h"
#include "pdf/pdf_engine.h"

namespace tiling {

using namespace writer;

namespace {

// Offsets are sums of typed lengths: a hair of rounding must not add or drop a tile.
constexpr double kEps = 1e-6;

std::string pt(double v) { return common::number_text(common::round_to(v, 2)) + " pt"; }

// "Tiles of page 1, 2 of poster.pdf carry no label: ...".
std::string unlabelled_note(const std::set<int>& pages, const common::Path& input) {
  std::string list;
  for (int p : pages) list += (list.empty() ? "" : ", ") + std::to_string(p);
  return "Tiles of page " + list + " of " + file_name(input) +
         " carry no label: neither the Info Space nor a margin of the sheet has room for one.";
}

}  // namespace

void Sheet::turn() {
  std::swap(osx, osy);
  std::swap(opx, opy);
  plm = (osx - opx) / 2;
  pbm = (osy - opy) / 2;
}

long long count_needed(double length, double span, double overlap) {
  long long c = static_cast<long long>(std::floor((length + overlap) / (span + overlap)));
  if (c < 0) c = 0;
  while (c > 0 && (c - 1) * span + (c - 2) * overlap > length) --c;
  while (!(c * span + (c - 1) * overlap > length)) ++c;
  return c;
}

std::string settings_refusal(const TileSettings& s) {
  const double sw = common::length_pt(s.sh_wd), sh = common::length_pt(s.sh_ht), pw = common::length_pt(s.prt_wd),
               ph = common::length_pt(s.prt_ht);
  const double o = common::length_pt(s.overlap), info = common::length_pt(s.info_space);
  if (std::string refusal = writer::page_size_refusal("The sheet", sw, sh); !refusal.empty()) return refusal;
  if (pw > sw || ph > sh)
    return "The Print Size " + pt(pw) + " x " + pt(ph) + " is larger than the Sheet Size " + pt(sw) + " x " + pt(sh) +
           ".";
  auto across = [&](double print_width) { return print_width - info - o > 0; };
  if (!across(pw) || (s.auto_rotate && !across(ph)))
    return "The Overlap " + pt(o) + " and the Info Space " + pt(info) +
           " leave no room for a tile across the Print Size " + pt(s.auto_rotate ? std::min(pw, ph) : pw) + ".";
  if (!(ph - o > 0) || (s.auto_rotate && !(pw - o > 0)))
    return "The Overlap " + pt(o) + " leaves no room for a tile along the Print Size " +
           pt(s.auto_rotate ? std::min(pw, ph) : ph) + ".";
  return {};
}

PagePlan plan_page(int page, double w, double h, bool back_follows, Sheet& sheet, double o, double info,
                   bool auto_rotate, long long limit) {
  long long C = count_needed(w, sheet.opx - info, o);
  long long R = count_needed(h, sheet.opy, o);
  if (auto_rotate) {
    const long long C2 = count_needed(w, sheet.opy - info, o);
    const long long R2 = count_needed(h, sheet.opx, o);
    if (C * R > C2 * R2) {
      sheet.turn();
      C = C2;
      R = R2;
    }
  }
  PagePlan plan;
  plan.sheet = sheet;
  plan.cw = sheet.opx - info;
  if (plan.cw >= w && sheet.opy >= h) return plan;
  const double step_x = plan.cw - o, step_y = sheet.opy - o;
  // A column (row) is written while its offset is at most the page's width (height).
  const long long columns = static_cast<long long>(std::floor((w + kEps) / step_x)) + 1;
  const long long rows = static_cast<long long>(std::floor((h + kEps) / step_y)) + 1;
  plan.count = columns * rows * (back_follows ? 2 : 1);
  if (plan.count > limit) return plan;
  for (int row = 1; row <= rows; ++row) {
    for (int column = 1; column <= columns; ++column) {
      Tile t;
      t.page = page;
      t.row = row;
      t.column = column;
      t.x = -(column - 1) * step_x;
      t.y = -(row - 1) * step_y;
      t.column_guide = C > column;
      t.row_guide = R > row;
      plan.tiles.push_back(t);
      if (back_follows) {
        // Turned over sideways, the back's content area lies where the front's info space
        // was: the back page, mirrored into it, lies behind its front point for point.
        t.page = page + 1;
        t.back = true;
        t.x = -w + sheet.opx + (column - 1) * step_x;
        t.column_guide = t.row_guide = false;
        plan.tiles.push_back(t);
      }
    }
  }
  return plan;
}

namespace {

std::string label_text(const Tile& t, bool duplex) {
  const std::string suffix = !duplex ? "" : t.back ? "     BACK" : "     FRONT";
  return "PAGE : " + std::to_string(t.page) + "     ROW : " + std::to_string(t.row) +
         "     COLUMN : " + std::to_string(t.column) + suffix;
}

// Where a tile's label stands on its sheet: the start of its baseline, running up the sheet
// when `vertical`.
struct LabelPlace {
  double x = 0, y = 0;
  bool vertical = true;
};

// A front's label goes into the info space beside the content area, else into the first margin
// of the sheet that holds it; a back's into the mirror image of its front's place, so both stay
// on the sheet and clear of the page. The place is chosen for `room`, the longer label of the
// pair, so a front and its back always take the same strip; `length` is this label's own. None
// when no strip holds a label `room` long with the font's `ascent` and `descent` (both positive).
std::optional<LabelPlace> place_label(const PagePlan& plan, bool back, double length, double room, double ascent,
                                      double descent) {
  const Sheet& sh = plan.sheet;
  const double gap = 1;  // clear of the content's frame and of the sheet's edge
  const double across = ascent + descent;
  const double mm4 = common::val(common::mm_to_pt_str(4)), mm5 = common::val(common::mm_to_pt_str(5));
  struct Strip {
    double x0, y0, x1, y1;
    bool vertical;
  };
  // The info space beside the content area, then the sheet's margins, right one first.
  const Strip strips[] = {{sh.plm + plan.cw, sh.pbm, sh.plm + sh.opx, sh.pbm + sh.opy, true},
                          {sh.plm + sh.opx, 0, sh.osx, sh.osy, true},
                          {0, 0, sh.osx, sh.pbm, false},
                          {0, sh.pbm + sh.opy, sh.osx, sh.osy, false},
                          {0, 0, sh.plm, sh.osy, true}};
  for (const Strip& st : strips) {
    const double wide = st.vertical ? st.x1 - st.x0 : st.y1 - st.y0;
    const double along0 = st.vertical ? st.y0 : st.x0, along1 = st.vertical ? st.y1 : st.x1;
    if (across + 2 * gap > wide || room + 2 * gap > along1 - along0) continue;
    LabelPlace at;
    at.vertical = st.vertical;
    if (st.vertical) {
      // Turned up the sheet, the glyphs stand left of the baseline: 4 mm in when there is room.
      at.x = st.x0 + mm4;
      if (at.x - ascent < st.x0 + gap || at.x + descent > st.x1 - gap) at.x = st.x0 + (wide - across) / 2 + ascent;
      at.y = sh.pbm + mm5;
      if (at.y < st.y0 + gap || at.y + room > st.y1 - gap) at.y = st.y0 + gap;
    } else {
      at.y = st.y0 + (wide - across) / 2 + descent;
      at.x = sh.plm + mm5;
      if (at.x < st.x0 + gap || at.x + room > st.x1 - gap) at.x = st.x0 + gap;
    }
    if (back) {
      // The mirror image of the front's place, the text itself reading as usual.
      if (at.vertical) at.x = sh.osx - (at.x + descent) + ascent;
      else at.x = sh.osx - (at.x + length);
    }
    return at;
  }
  return std::nullopt;
}

bool set_label_font(PdfEngine& pdf) {
  return pdf.SetFont(common::default_font, PdfEngine::StyleNormal, 10) ||
         pdf.SetFont("Helvetica", PdfEngine::StyleNormal, 10);
}

std::optional<LabelPlace> label_place(PdfEngine& pdf, const PagePlan& plan, const Tile& t, bool duplex) {
  const double length = pdf.GetTextWidth(label_text(t, duplex));
  double room = length;
  if (duplex) {
    // The other side of the same sheet: its label stands behind this one.
    Tile other = t;
    other.back = !t.back;
    other.page = t.back ? t.page - 1 : t.page + 1;
    room = std::max(room, pdf.GetTextWidth(label_text(other, duplex)));
  }
  return place_label(plan, t.back, length, room, pdf.GetAscent(), -pdf.GetDescent());
}

// Writes the tile's label where a strip of the sheet holds it; false when none does.
bool label(PdfEngine& pdf, const PagePlan& plan, const Tile& t, bool duplex) {
  set_label_font(pdf);
  const std::optional<LabelPlace> at = label_place(pdf, plan, t, duplex);
  if (!at) return false;
  pdf.SaveGraphicState();
  pdf.TranslateCoords(at->x, at->y);
  if (at->vertical) pdf.RotateCoords(90, 0, 0);
  pdf.WriteText(0, 0, label_text(t, duplex));
  pdf.RestoreGraphicState();
  return true;
}

// Writes one tile page; a page whose tile has no room for its label goes into `unlabelled`.
bool write_tile(PdfEngine& pdf, const PagePlan& plan, const Tile& t, int tmpl, double w, double h, double o,
                bool duplex, std::set<int>& unlabelled) {
  const Sheet& sh = plan.sheet;
  if (!pdf.Append()) return false;
  pdf.SetColorSpace(PdfEngine::DeviceCMYK);
  pdf.SetPageWidth(sh.osx);
  pdf.SetPageHeight(sh.osy);
  pdf.SaveGraphicState();
  pdf.TranslateCoords(sh.plm, sh.pbm);
  // A back's content area mirrors its front's: it starts after the info space.
  pdf.Rectangle(t.back ? sh.opx - plan.cw : 0, 0, plan.cw, sh.opy, PdfEngine::PathOnly);
  pdf.ClipPath(1, PdfEngine::PathOnly);
  const bool placed = pdf.PlaceTemplateEx(tmpl, t.x, t.y, w, h);
  if (!t.back) {
    pdf.Rectangle(0, 0, plan.cw, sh.opy, PdfEngine::Stroke);
    pdf.MoveTo(0, 0);
    pdf.LineTo(0, h);
    pdf.StrokePath();
    pdf.SetStrokeColor(0, 0, 0, 0.3);
    pdf.SetLineDashPattern("5,5", 0);
    if (t.column_guide) {
      pdf.MoveTo(plan.cw - o, 0);
      pdf.LineTo(plan.cw - o, h);
    }
    if (t.row_guide) {
      pdf.MoveTo(0, sh.opy - o);
      pdf.LineTo(plan.cw, sh.opy - o);
    }
    pdf.SetLineWidth(0.25);
    if (t.column_guide || t.row_guide) pdf.StrokePath();
  }
  pdf.RestoreGraphicState();
  if (!label(pdf, plan, t, duplex)) unlabelled.insert(t.page);
  return placed;
}

}  // namespace

bool write_tiles(const TileSettings& s, PdfEngine& pdf, Prompter& ui, Progress& progress, common::Path& output) {
  output = output_path(s.input, "_tile.pdf");
  if (writer::refuse(ui, settings_refusal(s))) return false;
  const int n = open_input(pdf, ui, s.input, output);
  if (n < 1) return false;
  PdfDocumentGuard guard(pdf);
  const int step = s.duplex ? 2 : 1;
  if (s.duplex && n % 2 != 0) {
    ui.message("Page count is not even.");
    return false;
  }
  std::vector<double> pw(n + 1), ph(n + 1);
  for (int k = 1; k <= n; ++k) {
    if (writer::refuse(ui, sizeless_refusal(pdf, k, s.input))) return false;
    shown_size(pdf, k, pw[k], ph[k]);
    // Compared as shown: a back turned like its front matches it.
    if (s.duplex && k % 2 == 0 &&
        (pw[k] != pw[k - 1] || ph[k] != ph[k - 1] ||
         normal_rotation(pdf.GetInOrientation(k)) != normal_rotation(pdf.GetInOrientation(k - 1)))) {
      ui.message("Cannot impose pages with different page sizes. Please use Scale of Resize module to set it right.");
      return false;
    }
    progress.yield();
  }

  Sheet sheet;
  sheet.osx = common::length_pt(s.sh_wd);
  sheet.osy = common::length_pt(s.sh_ht);
  sheet.opx = common::length_pt(s.prt_wd);
  sheet.opy = common::length_pt(s.prt_ht);
  sheet.plm = (sheet.osx - sheet.opx) / 2;
  sheet.pbm = (sheet.osy - sheet.opy) / 2;
  const double o = common::length_pt(s.overlap), info = common::length_pt(s.info_space);

  // Every page is planned before a tile is written.
  std::vector<PagePlan> plans;
  long long tiles = 0;
  for (int i = 1; i <= n; i += step) {
    plans.push_back(plan_page(i, pw[i], ph[i], s.duplex, sheet, o, info, s.auto_rotate, kMaxOutputPages - tiles));
    if (plans.back().count == 0) ui.message("Page " + std::to_string(i) + " does not need tiling.");
    tiles += plans.back().count;
    if (!within_page_cap(ui, tiles)) return false;
    progress.yield();
  }
  if (tiles == 0) {
    ui.message("No page of " + file_name(s.input) + " needs tiling, so nothing was written.");
    return false;
  }
  // A label that no strip of the sheet holds is left off its tile: the tiles still print.
  std::set<int> unlabelled;
  for (const PagePlan& plan : plans) {
    if (plan.tiles.empty()) continue;
    const int page = plan.tiles.front().page;
    const int front = shown_template(pdf, page);
    const int back = s.duplex ? shown_template(pdf, page + 1) : -1;
    if (front < 0 || (s.duplex && back < 0)) return fail_output(pdf, ui, output);
    for (const Tile& t : plan.tiles) {
      if (!write_tile(pdf, plan, t, t.back ? back : front, pw[page], ph[page], o, s.duplex, unlabelled))
        return fail_output(pdf, ui, output);
      progress.yield();
    }
  }
  guard.commit();
  if (!close_output(pdf, ui, output)) return false;
  if (!unlabelled.empty()) ui.message(unlabelled_note(unlabelled, s.input));
  return true;
}

}  // namespace tiling
