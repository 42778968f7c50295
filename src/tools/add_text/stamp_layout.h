#pragma once
// Where a stamp stands and how its gradient lies: the position rule (blank centres, a minus
// measures from the far edge, mirrored pages flip the sign), the style codes, the lines, the
// colour texts, and the gradient axis, segments and rings. Pure functions, points throughout.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/add_text/stamp_settings.h"

namespace textstamp {

// One axis of the anchor. `typed` is p_x or p_y; `length` the page's shown width or height;
// `mirrored` whether this page flips the sign (an even page under "Right,Left"/"Bottom,Top").
// Sets `flipped` when the sign was flipped (the horizontal axis then swaps Left and Right).
double axis_position(const std::string& typed, double length, bool mirrored, bool* flipped = nullptr);

// Whether output page n mirrors the axis whose keyword is `keyword` ("Right,Left" or
// "Bottom,Top"), as pg_no asks.
bool mirrors(const std::string& pg_no, const std::string& keyword, long long n);

// "Left" <-> "Right"; other texts stay.
std::string swap_alignment(const std::string& align);

// Style code of a font_type text; 0 for anything else.
std::uint32_t style_code(const std::string& font_type);

// The stamp cut at every "$".
std::vector<std::string> split_lines(const std::string& stamp);

// Whether a line drawn piece by piece keeps the whole line's shaping: it holds a right-to-left
// character or one whose form depends on its neighbours (a cursive script, a virama, a joiner).
// Other lines are drawn one character at a time, each shaped alone.
bool keeps_line_shaping(const std::string& line);

// The line's characters in order, each with the marks that belong to it (accents, a skin tone,
// the second half of a flag), as UTF-8.
std::vector<std::string> line_characters(const std::string& line);

// The packed colour of a stop: each fraction of its colour text (common::cmyk_of) times 255,
// truncated.
std::uint32_t shading_colour(const std::string& text);

// ---- Gradients -----------------------------------------------------------------------------

struct GradientAxis {
  double x0 = 0, y0 = 0, dx = 0, dy = 0;
};

// The axis (linear) or centre (radial, in x0/y0) of a gradient line. X, Y the anchor, W the
// line width, S the font size, `depth` the font's descent as a positive depth below the baseline.
GradientAxis gradient_axis(const StampSettings& s, const std::string& align, double X, double Y, double W, double S,
                           double depth);

struct Shade {
  double x0 = 0, y0 = 0, r0 = 0, x1 = 0, y1 = 0, r1 = 0;
  std::uint32_t colour1 = 0, colour2 = 0;
  bool extend = false;
};

// The axial segments of a linear gradient over `axis` for angle `ang_rad` ("0", "90", "180",
// "270"); none for another angle or fewer than two stops.
std::vector<Shade> linear_shades(const std::vector<GradientStop>& stops, const std::string& ang_rad,
                                 const GradientAxis& axis);
// The rings of a radial gradient about (cx, cy), the first stop on the circle of W / 2.
std::vector<Shade> radial_shades(const std::vector<GradientStop>& stops, double cx, double cy, double W);

// Whether a gradient can be painted: at least two stops and, when linear, a known angle.
// Otherwise the line is filled plainly with fallback_colour().
bool gradient_paints(const StampSettings& s);
std::string fallback_colour(const StampSettings& s);

// The stop locations of the window's list after an addition (last "1") or a removal ("1.00"),
// accumulated row by row; n >= 2.
std::vector<std::string> spread_locations(int n, bool after_addition);

}  // namespace textstamp
