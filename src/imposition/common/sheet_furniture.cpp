/*
 * Draws a sheet side's surroundings in two passes that share one SheetFurniture for the choices
 * and one SheetFrame for the geometry. The caller runs furniture_under, places its pages, then
 * runs furniture_over, so pages cover the first group and lie beneath the second. Colours, fonts
 * and line widths set here stay in force, so code drawing afterwards has to set its own. The
 * colour bar can be recorded once and reused through the optional bar_forms pointer.
 */
#include "imposition/common/sheet_furniture.h"

#include <algorithm>
#include <cmath>

#include "common/common.h"
#include "pdf/pdf_engine.h"

namespace imposition {

// Each replacement scans the text left by the one before. With sheet 3 of 10, "[page]" gives "3"
// and "[pageof]" gives "3 of 10"; the closing bracket keeps "[page]" from matching inside
// "[pageof]".
std::string expand_placeholders(const std::string& text, const std::string& file_name, long long sheet,
                                long long sheets) {
  std::string out = text;
  out = common::replace_all(out, "[filename]", file_name);
  out = common::replace_all(out, "[date]", common::today_dmy());
  out = common::replace_all(out, "[page]", std::to_string(sheet));
  out = common::replace_all(out, "[pageof]", std::to_string(sheet) + " of " + std::to_string(sheets));
  return out;
}

void ColourBarForms::draw(PdfEngine& pdf, double x, double y, double margin) {
  const std::array<double, 3> key{x, y, margin};
  auto it = forms_.find(key);
  // The squares reach x - margin either side of the target; the target 2 mm around it.
  const double half_w = std::max(std::abs(x - margin), mm(2)) + 1, half_h = mm(2) + 1;
  // A new position is recorded as a template first. The box used here and the one used for placing
  // are equal, so the bar is placed unscaled.
  if (it == forms_.end()) {
    int form = -1;
    if (pdf.BeginTemplate(x - half_w, y - half_h, x + half_w, y + half_h)) {
      common::draw_colour_bar(pdf, x, y, 0, margin);
      form = pdf.EndTemplate();
    }
    // A failed recording is stored as -1 too, so that position is not tried again and its bar is
    // drawn directly on each sheet.
    it = forms_.emplace(key, form).first;
  }
  if (it->second < 0 || !pdf.PlaceTemplateEx(it->second, x - half_w, y - half_h, 2 * half_w, 2 * half_h))
    common::draw_colour_bar(pdf, x, y, 0, margin);
}

void furniture_under(PdfEngine& pdf, const SheetFurniture& f, const SheetFrame& s, long long sheet, long long sheets) {
  if (!common::equals_ci(f.job_color_picker, "None")) {
    pdf.SetFillColor(common::cmyk_of(f.job_color));
    pdf.Rectangle(s.osx - mm(5), 0, mm(5), s.osy, PdfEngine::Fill);
  }
  if (f.sheet_outline) {
    pdf.SetStrokeColor(cmyk_of(f.cut_mark_color));
    pdf.Rectangle(0, 0, s.osx, s.osy, PdfEngine::Stroke);
  }
  if (f.sheet_centre) {
    pdf.SetStrokeColor(cmyk_of(f.cut_mark_color));
    if (f.centre_line_only) {
      pdf.MoveTo(s.osx / 2, 0);
      pdf.LineTo(s.osx / 2, s.osy);
      pdf.StrokePath();
    } else {
      // Only inner divisions are drawn: three columns on a 900 pt sheet give lines at 300 and 600,
      // one column gives none.
      for (long long i = 1; i < s.ocol; ++i) {
        pdf.MoveTo(s.osx / s.ocol * i, 0);
        pdf.LineTo(s.osx / s.ocol * i, s.osy);
        pdf.StrokePath();
      }
      for (long long j = 1; j < s.orow; ++j) {
        pdf.MoveTo(0, s.osy / s.orow * j);
        pdf.LineTo(s.osx, s.osy / s.orow * j);
        pdf.StrokePath();
      }
    }
  }
  if (f.r_mark) draw_register_marks(pdf, s.plm - f.r_offset, s.grid_right() + f.r_offset, s.osy / 2);
  if (f.top_strip) {
    if (f.bar_forms) f.bar_forms->draw(pdf, s.osx / 2, s.grid_top() + mm(5), s.plm);
    else common::draw_colour_bar(pdf, s.osx / 2, s.grid_top() + mm(5), 0, s.plm);
  }
  if (f.side_lay) draw_side_lay(pdf, cmyk_of(f.cut_mark_color), s.pbm, s.osx, sheet_font());
  if (!f.job_desc.empty()) {
    const std::string text = expand_placeholders(f.job_desc, f.file_name, sheet, sheets);
    pdf.SetFont(sheet_font(), PdfEngine::StyleNormal, f.job_desc_size, true, 39);
    // The saved state confines the move and the quarter turn to this text; without it later marks
    // would be drawn rotated.
    pdf.SaveGraphicState();
    pdf.TranslateCoords(s.grid_right() + mm(5), s.pbm + mm(5));
    pdf.RotateCoords(90, 0, 0);
    pdf.SetFillColor(0, 0, 0, 1);
    pdf.WriteText(0, 0, text);
    pdf.RestoreGraphicState();
  }
}

void draw_plate_key(PdfEngine& pdf, double sheet_w) {
  pdf.SetFont(sheet_font(), PdfEngine::StyleNormal, 36, true, 39);
  const double side = mm(10);
  // Four squares of 10 mm starting 20 mm left of the middle end 20 mm right of it.
  double x = sheet_w / 2 - mm(20);
  const double y = mm(-5);
  const struct {
    const char* letter;
    Cmyk colour;
  } keys[4] = {{"C", {1, 0, 0, 0}}, {"M", {0, 1, 0, 0}}, {"Y", {0, 0, 1, 0}}, {"K", {0, 0, 0, 1}}};
  for (const auto& key : keys) {
    pdf.SetFillColor(key.colour);
    pdf.Rectangle(x, y, side, side, PdfEngine::Fill);
    pdf.SetFillColor(0, 0, 0, 0);
    pdf.WriteText(x + mm(5) - pdf.GetTextWidth(key.letter) / 2, y, key.letter);
    x += side;
  }
}

void furniture_over(PdfEngine& pdf, const SheetFurniture& f, const SheetFrame& s, long long sheet, long long sheets) {
  if (f.opa.opa || f.opa.lmark) draw_opa(pdf, f.opa, s.osx, s.osy);
  if (f.plate_desc.empty()) return;
  const std::string text = expand_placeholders(f.plate_desc, f.file_name, sheet, sheets);
  draw_plate_key(pdf, s.osx);
  // Set after the key, which leaves its own 36 pt font in force; the centring below measures the
  // text in the current font.
  pdf.SetFont(sheet_font(), PdfEngine::StyleNormal, f.plate_desc_size, true, 39);
  pdf.SetFillColor(0, 0, 0, 1);
  pdf.WriteText((s.osx - pdf.GetTextWidth(text)) / 2, mm(-20), text);
}

}  // namespace imposition
