/*
 * Draws a circled crosshair flanked by two rows of colour squares, turns coordinates by quarter
 * turns and gives rounded sines and cosines. The drawing functions without an engine argument pass
 * on the shared engine(). The bar works between a save and a restore of the graphics state, so its
 * shift and turn end with it, while rotate_coords leaves its turn in force for the caller.
 */
#include <cmath>

#include "common/common.h"

namespace common {

namespace {

const char* const kBarColours[12] = {"1 0 0 0",  "0 1 0 0",  ".65 .57 .5 0",  "0 0 0 .7", "0 0 1 0",  "0 0 0 1",
                                     ".5 0 0 0", "0 .5 0 0", ".27 .20 .18 0", "0 0 0 .3", "0 0 .5 0", "0 0 0 .5"};

}  // namespace

void draw_colour_bar(double x, double y, double angle, double margin) {
  draw_colour_bar(engine(), x, y, angle, margin);
}

void draw_colour_bar(PdfEngine& target, double x, double y, double angle, double margin) {
  // Sizes are the millimetre values as the writers' texts give them, read back as numbers.
  const double radius = val(mm_to_pt_str(1.5));
  const double arm = val(mm_to_pt_str(2));
  const double side = val(mm_to_pt_str(4));
  const double left_start = val(mm_to_pt_fmt(-9));
  const double bottom = val(mm_to_pt_fmt(-2));
  const double right_start = val(mm_to_pt_fmt(5));

  target.SaveGraphicState();
  target.TranslateCoords(x, y);
  // The room from the centre to the margin bounds both rows. When it is negative no square is
  // drawn, but the crosshair still is.
  double limit = x - margin;
  if (angle == 90 || angle == 180) {
    target.RotateCoords(angle, 0, 0);
    limit = y - margin;
  }
  const int cs = target.GetColorSpace();
  if (cs != PdfEngine::DeviceCMYK) target.SetColorSpace(PdfEngine::DeviceCMYK);
  target.SetStrokeColor(cmyk_of("1 1 1 1"));
  target.SetLineWidth(0.25);
  target.DrawCircle(0, 0, radius, PdfEngine::Stroke);
  target.MoveTo(-arm, 0);
  target.LineTo(arm, 0);
  target.MoveTo(0, -arm);
  target.LineTo(0, arm);
  target.StrokePath();

  int k = 0;
  // p is the outer edge of a left square. Squares start at -25.51 and step by 11.34, so a limit of
  // 40 admits -25.51 and -36.85.
  for (double p = left_start; std::abs(p) <= limit; p -= side) {
    target.SetFillColor(cmyk_of(kBarColours[k]));
    target.Rectangle(p, bottom, side, side, PdfEngine::Fill);
    if (++k > 11) k = 0;
  }
  k = 0;
  // Here the outer edge is p + side, so both rows stop at the same distance from the centre.
  for (double p = right_start; std::abs(p + side) <= limit; p += side) {
    target.SetFillColor(cmyk_of(kBarColours[k]));
    target.Rectangle(p, bottom, side, side, PdfEngine::Fill);
    if (++k > 11) k = 0;
  }

  target.SetColorSpace(cs);
  target.RestoreGraphicState();
}

void rotate_coords(std::int64_t angle, double w, double h) { rotate_coords(engine(), angle, w, h); }

// Angles are matched exactly: any other value, including 0, 360 and -90, leaves the coordinates as
// they are.
void rotate_coords(PdfEngine& target, std::int64_t angle, double w, double h) {
  if (angle == 90) target.RotateCoords(90.0, h, 0);
  else if (angle == 180) target.RotateCoords(180.0, w, h);
  else if (angle == 270) target.RotateCoords(270.0, 0, w);
}

// Rounding to four decimals hides the short value of pi: the sine of 180 degrees comes to about
// 0.0000027 and is returned as 0.
double sin_deg(double degrees) { return std::round(std::sin(degrees / 180 * 3.14159) * 10000) / 10000; }

double cos_deg(double degrees) { return std::round(std::cos(degrees / 180 * 3.14159) * 10000) / 10000; }

}  // namespace common
