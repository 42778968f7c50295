/*
 * Turns stamp settings into page positions, drawable pieces of text and gradient geometry, keeping
 * nothing between calls but a cached HarfBuzz pointer. For a gradient, gradient_axis() gives a
 * start and a span that linear_shades() cuts into segments, or a centre for radial_shades() to
 * ring. gradient_paints() tells beforehand whether shades can be had, and fallback_colour()
 * supplies the plain fill when they cannot.
 */
#include "tools/add_text/stamp_layout.h"

#include <cmath>
#include <cstdio>

#include "common/writer_support.h"
#include "pdf/pdf_engine.h"
#include "pdf/utf8.h"

#include <hb.h>

namespace textstamp {

// With a length of 600, a typed value worth -50 points gives 550; mirrored, it loses its minus and
// gives 50. Blank returns before the flip, so centred text stays centred and `flipped` stays
// false.
double axis_position(const std::string& typed, double length, bool mirrored, bool* flipped) {
  if (flipped) *flipped = false;
  if (typed.empty()) return length / 2;
  std::string t = typed;
  if (mirrored) {
    // The sign is flipped in the text, not the number, so that "0" becomes "-0" and still moves to
    // the opposite edge.
    t = t[0] == '-' ? t.substr(1) : "-" + t;
    if (flipped) *flipped = true;
  }
  const double v = common::signed_length_pt(t);
  // The look at the first character catches "-0", whose value is not below zero but which means
  // the far edge itself.
  return (v < 0 || (!t.empty() && t[0] == '-')) ? length + v : v;
}

// The keyword must match the whole of pg_no, apart from case; page 2 then mirrors and page 3 does
// not.
bool mirrors(const std::string& pg_no, const std::string& keyword, long long n) {
  return common::equals_ci(pg_no, keyword) && n % 2 == 0;
}

std::string swap_alignment(const std::string& align) {
  if (common::equals_ci(align, "Left")) return "Right";
  if (common::equals_ci(align, "Right")) return "Left";
  return align;
}

std::uint32_t style_code(const std::string& font_type) {
  if (common::equals_ci(font_type, "Normal")) return PdfEngine::StyleNormal;
  if (common::equals_ci(font_type, "Bold")) return PdfEngine::StyleBold;
  if (common::equals_ci(font_type, "Italic")) return PdfEngine::StyleItalic;
  if (common::equals_ci(font_type, "BoldItalic")) return PdfEngine::StyleBoldItalic;
  return 0;
}

std::vector<std::string> split_lines(const std::string& stamp) { return common::split(stamp, '$'); }

namespace {

// The default function table belongs to HarfBuzz and is shared, so it must not be destroyed here.
hb_unicode_funcs_t* unicode() {
  static hb_unicode_funcs_t* const funcs = hb_unicode_funcs_get_default();
  return funcs;
}

// The code points listed first need naming because marks such as U+200F have no right-to-left
// script of their own for the later test to find.
bool joins_or_runs_right(char32_t cp) {
  switch (cp) {
    case 0x200C:
    case 0x200D:  // non-joiner, joiner
    case 0x061C:
    case 0x200F:
    case 0x202B:
    case 0x202E:
    case 0x2067:  // right-to-left marks
      return true;
    default: break;
  }
  const hb_script_t script = hb_unicode_script(unicode(), cp);
  if (hb_script_get_horizontal_direction(script) == HB_DIRECTION_RTL) return true;
  // These two scripts join their letters but do not count as right-to-left, so the direction test
  // lets them through.
  if (script == HB_SCRIPT_MONGOLIAN || script == HB_SCRIPT_PHAGS_PA) return true;
  return hb_unicode_combining_class(unicode(), cp) == HB_UNICODE_COMBINING_CLASS_VIRAMA;
}

bool regional_indicator(char32_t cp) { return cp >= 0x1F1E6 && cp <= 0x1F1FF; }

// Whether `cp` belongs to the character before it.
bool extends(char32_t cp) {
  switch (hb_unicode_general_category(unicode(), cp)) {
    case HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK: return true;
    default: break;
  }
  // These ranges are not in the mark categories above, yet each must stay with the character
  // before it.
  return (cp >= 0x1F3FB && cp <= 0x1F3FF) ||                                // skin tones
         (cp >= 0xE0020 && cp <= 0xE007F) ||                                // tags of a regional flag
         (cp >= 0x1160 && cp <= 0x11FF) || (cp >= 0xD7B0 && cp <= 0xD7FF);  // Hangul vowel, final jamo
}

}  // namespace

bool keeps_line_shaping(const std::string& line) {
  for (char32_t cp : utf8::decode(line))
    if (joins_or_runs_right(cp)) return true;
  return false;
}

// A mark at the very start has nothing to join and opens its own entry. Four regional indicators
// in a row give two flags: the second joins the first, and the third finds flag_half at 2 and
// starts afresh.
std::vector<std::string> line_characters(const std::string& line) {
  std::vector<std::string> out;
  std::size_t flag_half = 0;  // regional indicators in the current character
  for (char32_t cp : utf8::decode(line)) {
    const bool pairs = regional_indicator(cp) && flag_half == 1;
    if (out.empty() || !(extends(cp) || pairs)) {
      out.emplace_back();
      flag_half = 0;
    }
    if (regional_indicator(cp)) ++flag_half;
    utf8::append(out.back(), cp);
  }
  return out;
}

std::uint32_t shading_colour(const std::string& text) {
  const auto v = common::cmyk_of(text);
  // Truncation makes 0.5 into 127 (from 127.5), while 1 reaches the full 255.
  auto part = [](double f) { return static_cast<int>(std::trunc(f * 255)); };
  return PdfEngine::CMYK(part(v[0]), part(v[1]), part(v[2]), part(v[3]));
}

// The anchor is the line's start, middle or end depending on `align`, so the axis start is moved
// back along the rotated baseline. Unrotated and centred, X = 300 and W = 200 give x0 = 200 and dx
// = 200.
GradientAxis gradient_axis(const StampSettings& s, const std::string& align, double X, double Y, double W, double S,
                           double depth) {
  const double R = common::val(s.rot);
  const double sn = common::sin_deg(R), c = common::cos_deg(R);
  GradientAxis a;
  a.x0 = X;
  a.y0 = Y;
  if (s.ang_rad == "0" || s.ang_rad == "180") {
    if (common::equals_ci(align, "Centre")) {
      a.x0 = X - c * (W / 2);
      a.y0 = Y - sn * (W / 2);
    } else if (common::equals_ci(align, "Right")) {
      a.x0 = X - c * W;
      a.y0 = Y - sn * W;
    }
    a.dx = c * W;
    a.dy = sn * W;
  } else {
    // Across the line, from the descender line up one font size.
    a.x0 = X + depth * sn;
    a.y0 = Y - depth * c;
    // Up from the baseline is (-sn, c), but dx is stored as plus sn; linear_shades() subtracts it
    // for "90" and "270", so the two signs must change together.
    a.dx = sn * S;
    a.dy = c * S;
  }
  // A radial gradient replaces the start found above with the middle of the line on its baseline.
  // An `align` outside the three known texts keeps the earlier point.
  if (!s.linear) {
    if (common::equals_ci(align, "Left")) {
      a.x0 = X + c * (W / 2);
      a.y0 = Y + sn * (W / 2);
    } else if (common::equals_ci(align, "Centre")) {
      a.x0 = X;
      a.y0 = Y;
    } else if (common::equals_ci(align, "Right")) {
      a.x0 = X - c * (W / 2);
      a.y0 = Y - sn * (W / 2);
    }
  }
  return a;
}

std::vector<Shade> linear_shades(const std::vector<GradientStop>& stops, const std::string& ang_rad,
                                 const GradientAxis& axis) {
  std::vector<Shade> out;
  const bool reversed = ang_rad == "180" || ang_rad == "270";
  const bool across = ang_rad == "90" || ang_rad == "270";
  if (!(ang_rad == "0" || reversed || across) || stops.size() < 2) return out;
  std::vector<std::string> colours;
  std::vector<double> locations;
  if (!reversed) {
    for (const auto& st : stops) {
      colours.push_back(st.colour);
      locations.push_back(common::val(st.location));
    }
  } else {
    // Reversing keeps the gaps between stops but restarts at 0: locations 0, 0.3, 1 become 0, 0.7,
    // 1 with the colours in opposite order.
    double running = 0;
    for (std::size_t r = stops.size(); r-- > 0;) {
      colours.push_back(stops[r].colour);
      locations.push_back(running);
      if (r > 0) running = (common::val(stops[r].location) + running) - common::val(stops[r - 1].location);
    }
  }
  // Each segment starts where the last one ended, so there are no gaps. Only differences count:
  // stops from 0.2 to 1 begin at the axis start and cover 0.8 of its length.
  double x0 = axis.x0, y0 = axis.y0;
  for (std::size_t i = 0; i + 1 < colours.size(); ++i) {
    const double d = locations[i + 1] - locations[i];
    Shade sh;
    sh.x0 = x0;
    sh.y0 = y0;
    sh.x1 = across ? x0 - d * axis.dx : x0 + d * axis.dx;
    sh.y1 = y0 + d * axis.dy;
    sh.colour1 = shading_colour(colours[i]);
    sh.colour2 = shading_colour(colours[i + 1]);
    sh.extend = ang_rad == "0" && i == 0;
    out.push_back(sh);
    x0 = sh.x1;
    y0 = sh.y1;
  }
  return out;
}

std::vector<Shade> radial_shades(const std::vector<GradientStop>& stops, double cx, double cy, double W) {
  std::vector<Shade> out;
  double r0 = W / 2;
  // Writing the bound as i + 1 keeps an empty list from wrapping the unsigned size. With W = 200
  // and stops at 0, 0.5 and 1, the rings run from radius 100 to 50, then 50 to 0.
  for (std::size_t i = 0; i + 1 < stops.size(); ++i) {
    const double a = common::val(stops[i].location), b = common::val(stops[i + 1].location);
    Shade sh;
    sh.x0 = sh.x1 = cx;
    sh.y0 = sh.y1 = cy;
    sh.r0 = r0;
    sh.r1 = r0 - (b - a) * W / 2;
    sh.colour1 = shading_colour(stops[i].colour);
    sh.colour2 = shading_colour(stops[i + 1].colour);
    sh.extend = i == 0;
    out.push_back(sh);
    r0 = sh.r1;
  }
  return out;
}

// Must stay in step with the stop count and angles linear_shades() accepts, or a line could be
// promised a gradient and get no segments. The angle does not matter to a radial one.
bool gradient_paints(const StampSettings& s) {
  if (s.stops.size() < 2) return false;
  if (s.linear) return s.ang_rad == "0" || s.ang_rad == "90" || s.ang_rad == "180" || s.ang_rad == "270";
  return true;
}

// With no stops at all the line is filled in black.
std::string fallback_colour(const StampSettings& s) { return s.stops.empty() ? "0 0 0 1" : s.stops.front().colour; }

std::vector<std::string> spread_locations(int n, bool after_addition) {
  std::vector<std::string> out;
  // Also keeps n = 1 from dividing by zero below.
  if (n < 2) return out;
  const double step = 1.0 / (n - 1);
  double running = 0;
  for (int i = 0; i < n - 1; ++i) {
    // Half-way values round away from zero, as the display format does.
    out.push_back(common::format_fixed(running, 2));
    running += step;
  }
  // The last location is written outright, so rounding in the running sum cannot shift it. Four
  // stops after an addition read 0.00, 0.33, 0.67, 1.
  out.push_back(after_addition ? "1" : "1.00");
  return out;
}

}  // namespace textstamp
