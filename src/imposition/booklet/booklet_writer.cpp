/*
 * Turns one PDF into a booklet with two input pages on each output side, placed side by side or
 * stacked about a fold. write_booklet first checks page sizes, section plan, bleed, creep and
 * sheet size, then asks about blanks, and only then appends pages. The plan gives the book
 * positions, the positions give the page pairs, and the pairs give the creep of each side; the
 * layout loop walks pairs and creep by the same index. Geometry holds the lengths in points that
 * the loop and the mark drawing share, so it has to be filled in before the loop starts.
 */
#include "imposition/booklet/booklet_writer.h"

#include <cmath>

#include "common/progress.h"
#include "common/prompter.h"
#include "common/writer_support.h"
#include "imposition/common/sheet_furniture.h"
#include "imposition/common/sheet_marks.h"
#include "pdf/pdf_engine.h"

namespace booklet {

using namespace writer;
using imposition::cmyk_of;
using imposition::length_pt;
using imposition::mm;

// Only the section fields can be judged without a file: the limits on bleed, creep and sheet size
// depend on the page size, so write_booklet tests those itself.
std::string booklet_settings_error(const BookletSettings& s) { return section_fields_error(s.sections); }

namespace {

// Everything one file's sheet sides share, in points. The content frame's origin is the lower
// left corner of the two pages, `margin` inside the sheet.
struct Geometry {
  double w = 0, h = 0;      // page size (page 1's, as shown)
  double margin = 0;        // free margin on all four sides
  double B = 0;             // bleed cut off at the spine (centre bleed)
  double cell_w = 0;        // side by side: width of each half (spine at x = cell_w)
  double cell_h = 0;        // stacked: height of each half (fold at y = cell_h)
  double t = 0;             // creep per sheet
  double b = 0;             // bleed for the marks
  double gap = 0, len = 0;  // crop-mark gap and length: 1 mm
  double e = 0;             // extra space: where the external marks stand
  double step = 0;          // length of one section mark
};

// Each segment is x1, y1, x2, y2. They all join one path painted by a single StrokePath, so one
// call means one colour and one width.
void stroke(PdfEngine& pdf, const imposition::Cmyk& colour, const std::vector<std::array<double, 4>>& segments) {
  pdf.SetStrokeColor(colour);
  for (const auto& seg : segments) {
    pdf.MoveTo(seg[0], seg[1]);
    pdf.LineTo(seg[2], seg[3]);
  }
  pdf.SetLineWidth(0.5);
  pdf.StrokePath();
}

// The crop and external marks in the sheet's frame, each kind stroked in its own colour.
void draw_marks(PdfEngine& pdf, const BookletSettings& s, const Geometry& g, bool stacked) {
  // Crop marks start one gap outside the pages and point at the trim lines, b inside the outer
  // edges; the marks at the spine or fold take no b, because the halves meet there. External marks
  // stand e outside the pages and run inwards by l. With b = 10, u = 590 and h = 800 the upright
  // crop marks stand at x = 10, 590 and 1170, the level ones at y = 10 and 790.
  const double b = g.b, o = g.gap, l = g.len, e = g.e;
  if (!stacked) {
    const double u = g.cell_w, h = g.h;
    stroke(pdf, cmyk_of(s.cut_color),
           {{b, -o, b, -o - l},
            {u, -o, u, -o - l},
            {2 * u - b, -o, 2 * u - b, -o - l},
            {b, h + o, b, h + o + l},
            {u, h + o, u, h + o + l},
            {2 * u - b, h + o, 2 * u - b, h + o + l},
            {-o, b, -o - l, b},
            {-o, h - b, -o - l, h - b},
            {2 * u + o, b, 2 * u + o + l, b},
            {2 * u + o, h - b, 2 * u + o + l, h - b}});
    if (s.ecut_marks)
      stroke(pdf, cmyk_of(s.ecut_color),
             {{-e, -e, -e, -e + l},
              {u, -e, u, -e + l},
              {-e, -e, -e + l, -e},
              {-e, h + e, -e + l, h + e},
              {u, h + e, u, h + e - l},
              {-e, h + e, -e, h + e - l},
              {2 * u + e, -e, 2 * u + e, -e + l},
              {2 * u + e, -e, 2 * u + e - l, -e},
              {2 * u + e, h + e, 2 * u + e, h + e - l},
              {2 * u + e, h + e, 2 * u + e - l, h + e}});
  } else {
    const double H = g.cell_h, W = g.w;
    stroke(pdf, cmyk_of(s.cut_color),
           {{-o, b, -o - l, b},
            {-o, H, -o - l, H},
            {-o, 2 * H - b, -o - l, 2 * H - b},
            {W + o, b, W + o + l, b},
            {W + o, H, W + o + l, H},
            {W + o, 2 * H - b, W + o + l, 2 * H - b},
            {b, -o, b, -o - l},
            {W - b, -o, W - b, -o - l},
            {b, 2 * H + o, b, 2 * H + o + l},
            {W - b, 2 * H + o, W - b, 2 * H + o + l}});
    if (s.ecut_marks)
      stroke(pdf, cmyk_of(s.ecut_color),
             {{-e, -e, -e, -e + l},
              {-e, -e, -e + l, -e},
              {-e, H, -e + l, H},
              {-e, 2 * H + e, -e + l, 2 * H + e},
              {-e, 2 * H + e, -e, 2 * H + e - l},
              {W + e, -e, W + e, -e + l},
              {W + e, -e, W + e - l, -e},
              {W + e, H, W + e - l, H},
              {W + e, 2 * H + e, W + e - l, 2 * H + e},
              {W + e, 2 * H + e, W + e, 2 * H + e - l}});
  }
}

// Places input page `page` clipped to a cell; false when the engine fails.
bool place(PdfEngine& pdf, int page, double clip_x, double clip_y, double clip_w, double clip_h, double x, double y,
           double pw, double ph) {
  const int t = shown_template(pdf, page);
  if (t < 0) return false;
  // The clip removes whatever part of the page reaches over the spine or fold. Restoring the state
  // afterwards keeps this clip off the next thing drawn.
  pdf.SaveGraphicState();
  pdf.Rectangle(clip_x, clip_y, clip_w, clip_h, PdfEngine::PathOnly);
  pdf.ClipPath(1, PdfEngine::PathOnly);
  const bool ok = pdf.PlaceTemplateEx(t, x, y, pw, ph);
  pdf.RestoreGraphicState();
  return ok;
}

std::string slug_description(const BookletSettings& s) {
  std::string t = s.desc;
  t = common::replace_all(t, "[filename]", file_name(s.input));
  t = common::replace_all(t, "[date]", common::today_dmy());
  return t;
}

}  // namespace

bool write_booklet(const BookletSettings& s, PdfEngine& pdf, Prompter& ui, Progress& progress, common::Path& output,
                   BookletResult& result) {
  output = output_path(s.input, "_imposed.pdf");
  if (writer::refuse(ui, booklet_settings_error(s))) return false;
  const int n = open_input(pdf, ui, s.input, output);
  if (n < 1) return false;
  PdfDocumentGuard guard(pdf);
  const std::string name = file_name(s.input);

  progress.caption("Checking page sizes.");
  Geometry g;
  if (writer::refuse(ui, sizeless_refusal(pdf, 1, s.input))) return false;
  shown_size(pdf, 1, g.w, g.h);
  // One Geometry serves the whole file, so every page must match page 1 within the tolerance. The
  // refusal of a page without a size comes before its size is read.
  for (int p = 2; p <= n; ++p) {
    if (writer::refuse(ui, sizeless_refusal(pdf, p, s.input))) return false;
    double w, h;
    shown_size(pdf, p, w, h);
    if (std::abs(w - g.w) > common::tolerance || std::abs(h - g.h) > common::tolerance) {
      ui.message("Cannot impose files with different page sizes. Use Resize module to make all pages the same size.");
      return false;
    }
    progress.yield();
  }

  const SectionPlan plan = plan_sections(s.sections, n, name);
  if (!plan.error.empty()) {
    ui.message(plan.error);
    return false;
  }
  long long positions_total = 0;
  for (int size : plan.sizes) positions_total += size;
  // Two positions share a side, so the output has half as many pages as the book has positions,
  // rounded up: 32 positions give 16 sides.
  if (!within_page_cap(ui, (positions_total + 1) / 2)) return false;

  const bool stacked = s.layout == Layout::Stacked;
  g.margin = s.cut_marks ? 11 : 0;
  g.e = length_pt(s.extra);
  // Extra space is not added to the 11 points for the marks but replaces them when larger: 5
  // points of extra still leave 11, while 20 make the margin 20.
  if (g.e > g.margin) g.margin = g.e;
  g.B = s.centre_bleed ? length_pt(s.bleed) : 0;
  // Each half shrinks by the bleed cut at the spine or fold. Pages 600 wide with B = 10 give
  // cell_w = 590 and a pair 1180 wide.
  g.cell_w = g.w - (stacked ? 0 : g.B);
  g.cell_h = g.h - (stacked ? g.B : 0);
  if (g.cell_w <= 0 || g.cell_h <= 0) {
    ui.message("Bleed is too large for the pages of " + name + ".");
    return false;
  }
  g.t = length_pt(s.thick);
  // Creep that reaches across a whole half would push the innermost pages out of the sheet.
  const double cell = stacked ? g.cell_h : g.cell_w;
  // The outer sheet has no creep, so the innermost one gets (sheets - 1) * t. A section of 16
  // pages has 4 sheets; with t = 2 its innermost creep is 6 points, which must stay below the size
  // of a half.
  if (g.t > 0 && (largest_section_sheets(plan.sizes) - 1) * g.t >= cell) {
    ui.message("Creep Value is too large for " + name +
               ": the pages of the innermost sheet would leave their half of the sheet.");
    return false;
  }
  // Unlike B, this is set even when centre bleed is off, because the crop marks at the outer edges
  // still need it.
  g.b = length_pt(s.bleed);
  g.gap = g.len = mm(1);
  if (writer::refuse(ui, page_size_refusal("The sheet", (stacked ? g.w : 2 * g.cell_w) + 2 * g.margin,
                                           (stacked ? 2 * g.cell_h : g.h) + 2 * g.margin)))
    return false;

  // The output is checked before the question, so the operator is not asked about blanks for a
  // file that can't be written.
  if (!can_replace(ui, output)) return false;
  if (plan.ask && !ui.askYesNo(blank_question(plan.blanks))) return false;

  const std::vector<int> positions = book_positions(n, plan);
  const Pairing pairing = pair_sides(plan.sizes, positions, s.layout);
  const std::vector<double> creep = side_creep(pairing, g.t);
  const std::size_t sections = pairing.section_starts.size();
  // Each section's mark is one step further along the spine: 5 sections on a height of 800 give
  // marks at 0 to 160, 160 to 320 and so on. The test on sections avoids a division by zero.
  if (s.sec_mark && sections > 0) g.step = (stacked ? g.w : g.h) / static_cast<double>(sections);
  const std::string description = slug_description(s);
  const double slug_x = g.b + mm(2);

  progress.caption("Laying out pages.");
  double mark_pos = 0;
  int marks_form = -1;
  long long section_no = 0, sheet_no = 0;
  for (std::size_t i = 0; i < pairing.sides.size(); ++i) {
    const Side side = pairing.sides[i];
    const bool starts = pairing.starts[i];
    // One of the two is always 0. Shift moves both pages towards the spine at full size; squeeze
    // keeps their spine edge in place and draws in the outer edge.
    const double shift = s.creep_scale ? 0 : creep[i];
    const double squeeze = s.creep_scale ? creep[i] : 0;
    const double sheet_w = stacked ? g.w : 2 * g.cell_w;
    const double sheet_h = stacked ? 2 * g.cell_h : g.h;
    if (!pdf.Append()) return fail_output(pdf, ui, output);
    pdf.SetColorSpace(PdfEngine::DeviceCMYK);
    pdf.SetPageWidth(sheet_w + 2 * g.margin);
    pdf.SetPageHeight(sheet_h + 2 * g.margin);
    pdf.TranslateCoords(g.margin, g.margin);

    bool ok = true;
    if (!stacked) {
      const double u = g.cell_w;
      // With cell_w = 590, B = 10 and a shift of 2, a page 600 wide runs from x = 2 to 602 and
      // loses 12 at the spine. The second page mirrors this, starting at 590 - 10 - 2 = 578. A
      // page number of 0 leaves its half empty.
      if (side.first != 0) ok = ok && place(pdf, side.first, 0, 0, u, g.h, shift + squeeze, 0, g.w - squeeze, g.h);
      if (side.second != 0) ok = ok && place(pdf, side.second, u, 0, u, g.h, u - g.B - shift, 0, g.w - squeeze, g.h);
    } else {
      const double H = g.cell_h;
      if (side.first != 0) ok = ok && place(pdf, side.first, 0, 0, g.w, H, 0, shift + squeeze, g.w, g.h - squeeze);
      if (side.second != 0) {
        const int t = shown_template(pdf, side.second);
        ok = ok && t >= 0;
        if (ok) {
          pdf.SaveGraphicState();
          pdf.TranslateCoords(0, H);
          // The book's last page stands head to the fold on the first side when asked.
          const bool turned = i == 0 && s.last_rotate;
          if (turned) pdf.RotateCoords(180, g.w, H);
          pdf.Rectangle(0, 0, g.w, H, PdfEngine::PathOnly);
          pdf.ClipPath(1, PdfEngine::PathOnly);
          // Turned, the page has its head at the fold, so B sticks out past y = H and the clip
          // cuts it there without an offset. Shift can be left out because the first side belongs
          // to an outer sheet, whose creep is 0.
          ok = pdf.PlaceTemplateEx(t, 0, turned ? 0 : -shift - g.B, g.w, g.h - squeeze);
          pdf.RestoreGraphicState();
        }
      }
    }
    if (!ok) return fail_output(pdf, ui, output);

    // Drawn after the pages so that they can't cover it, and only on the first side of a section,
    // the front of its outer sheet.
    if (s.sec_mark && starts) {
      pdf.SetLineWidth(length_pt(s.sm_width));
      pdf.SetStrokeColor(cmyk_of(s.scut_color));
      if (stacked) {
        pdf.MoveTo(mark_pos, g.cell_h);
        pdf.LineTo(mark_pos + g.step, g.cell_h);
      } else {
        pdf.MoveTo(g.cell_w, mark_pos);
        pdf.LineTo(g.cell_w, mark_pos + g.step);
      }
      pdf.StrokePath();
      mark_pos += g.step;
    }

    if (s.cut_marks) {
      if (starts) {
        ++section_no;
        sheet_no = 0;
      }
      // Both numbers serve the slug alone. sheet_no goes up with every side and begins again at 1
      // in each section.
      ++sheet_no;
      // If the sheet font can't be set, the slug falls back to Helvetica. Its start at slug_x
      // keeps it to the right of the lower crop mark at x = b.
      if (!pdf.SetFont(imposition::sheet_font(), PdfEngine::StyleNormal, 7.0, true, 39))
        pdf.SetFont("Helvetica", PdfEngine::StyleNormal, 7.0, true, 39);
      pdf.SetFillColor(cmyk_of(s.cut_color));
      pdf.WriteText(
          slug_x, -8.0,
          description + "     Section : " + std::to_string(section_no) + "   Sheet : " + std::to_string(sheet_no));

      // The marks are alike on every sheet: drawn once into a form that each sheet shows.
      // Its box reaches a point past the sheet, so that only the sheet's edge cuts the marks
      // that stand on it.
      const double reach = g.margin + 1;
      if (marks_form < 0) {
        if (pdf.BeginTemplate(-reach, -reach, sheet_w + reach, sheet_h + reach)) {
          draw_marks(pdf, s, g, stacked);
          marks_form = pdf.EndTemplate();
        }
        // Catches a form that could not be begun as well as one that could not be ended, since
        // both leave marks_form negative.
        if (marks_form < 0) return fail_output(pdf, ui, output);
      }
      // Position and size repeat the form's own box, so the marks land unscaled in the sheet's
      // frame.
      if (!pdf.PlaceTemplateEx(marks_form, -reach, -reach, sheet_w + 2 * reach, sheet_h + 2 * reach))
        return fail_output(pdf, ui, output);
    }
    progress.yield();
  }

  progress.caption("Writing imposed PDF");
  guard.commit();
  if (!close_output(pdf, ui, output)) return false;
  progress.setValue(0);
  progress.setVisible(false);
  // Filled in only after the output has been closed successfully, so a failed run leaves the
  // caller's result as it was.
  result.sec_details = plan.details;
  result.sheet_sides = pairing.sides;
  return true;
}

}  // namespace booklet
