/*
 * Reads numbers and lengths from typed text, converts them between units and points, and formats
 * the results. Conversions that involve the current unit read the global unit at each call, so the
 * same text means another length once it changes. Text without a number reads as 0, and an unknown
 * current unit shows up as an empty text or 0. The point values that writers use are rounded to
 * two decimals on the way.
 */
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "common/common.h"

namespace common {

namespace {

std::string trim(const std::string& s) {
  const char* ws = " \t\r\n\v\f";
  auto b = s.find_first_not_of(ws);
  if (b == std::string::npos) return "";
  auto e = s.find_last_not_of(ws);
  return s.substr(b, e - b + 1);
}

// Gives the lower-case spelling, or "" for an unknown name, so it also serves as the validity
// test. Surrounding blanks are not removed here.
std::string lower_unit(const std::string& name) {
  for (const char* u : {"mm", "in", "cm", "pt"})
    if (equals_ci(name, u)) return u;
  return "";
}

}  // namespace

// Reads the longest plain decimal at the start and ignores the rest: " -12.5mm" gives -12.5,
// "1.2.3" gives 1.2 and "1e5" gives 1, as exponents are not read. A sign or point without digits
// gives 0.
double val(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  std::string num;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) num += text[i++];
  bool digits = false, point = false;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c >= '0' && c <= '9') {
      num += c;
      digits = true;
    } else if (c == '.' && !point) {
      num += c;
      point = true;
    } else {
      break;
    }
  }
  if (!digits) return 0;
  double v = std::strtod(num.c_str(), nullptr);
  // A run of digits too long for a double reads as 0 rather than infinity.
  return std::isfinite(v) ? v : 0;
}

std::string format_fixed(double value, int decimals) {
  if (!std::isfinite(value)) value = 0;
  if (decimals < 0) decimals = 0;
  // The largest double has 309 digits before the point, so 400 leaves room for sign, point and
  // terminator besides the decimals.
  std::vector<char> buf(400 + decimals);
  std::snprintf(buf.data(), buf.size(), "%.*f", decimals, value);
  std::string s = buf.data();
  // No "-0.00": a value that shows as zero carries no sign.
  if (!s.empty() && s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
  return s;
}

std::string number_text(double value) {
  if (!std::isfinite(value)) return "0";
  if (value == 0) return "0";  // also drops the sign of -0
  char buf[512];
  // Without a precision this writes the shortest digits that read back as the same double, with no
  // exponent or padding: 12.50 becomes "12.5". The buffer holds any finite double in this form, so
  // the error code is not examined.
  auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
  return std::string(buf, res.ptr);
}

bool is_unit_name(const std::string& name) { return !lower_unit(name).empty(); }

std::string valid_unit(const std::string& name) {
  std::string u = lower_unit(name);
  return u.empty() ? "mm" : u;
}

// Halves go away from zero. For 4 mm, 11.3386 points become 1133.86, then 1134, then 11.34.
double round_to(double value, int decimals) {
  double p = std::pow(10.0, static_cast<double>(decimals));
  return std::round(value * p) / p;
}

namespace {

// Points from a length in the current unit; false when the unit is none of the four.
bool unit_to_points(double v, double& pt) {
  std::string u = lower_unit(unit);
  if (u == "in") pt = v * 72;
  else if (u == "mm") pt = v / 25.4 * 72;
  else if (u == "cm") pt = v / 2.54 * 72;
  else if (u == "pt") pt = v;
  else return false;
  return true;
}

bool points_to_unit(double p, double& v) {
  std::string u = lower_unit(unit);
  if (u == "in") v = p / 72;
  else if (u == "mm") v = p / 72 * 25.4;
  else if (u == "cm") v = p / 72 * 2.54;
  else if (u == "pt") v = p;
  else return false;
  return true;
}

// v in unit `from` expressed in unit `to`, by the direct factors.
double convert(double v, const std::string& from, const std::string& to) {
  // Both names must be spellings from lower_unit: the last return of each branch takes whatever
  // target is left without testing it.
  if (from == to) return v;
  if (from == "mm") {
    if (to == "in") return v / 25.4;
    if (to == "cm") return v / 10;
    return v / 25.4 * 72;
  }
  if (from == "in") {
    if (to == "mm") return v * 25.4;
    if (to == "cm") return v * 2.54;
    return v * 72;
  }
  if (from == "cm") {
    if (to == "mm") return v * 10;
    if (to == "in") return v / 2.54;
    return v / 2.54 * 72;
  }
  // from points
  if (to == "mm") return v / 72 * 25.4;
  if (to == "in") return v / 72;
  return v / 72 * 2.54;
}

// Text ending in a digit is already in the current unit and is only reformatted. Otherwise the
// last two characters must name a unit: with mm current, "1in" gives "25.40" at two decimals. A
// bare unit name gives "", and an unknown ending, a trailing blank or empty text gives "0".
std::string parse_with(const std::string& text, int decimals) {
  if (!text.empty() && text.back() >= '0' && text.back() <= '9') return format_fixed(val(text), decimals);
  if (is_unit_name(trim(text))) return "";
  std::string current = lower_unit(unit);
  if (current.empty()) return "";
  std::string ending = text.size() < 2 ? text : text.substr(text.size() - 2);
  std::string source = lower_unit(ending);
  if (source.empty()) return "0";
  double v = val(trim(text.substr(0, text.size() - ending.size())));
  return format_fixed(convert(v, source, current), decimals);
}

}  // namespace

std::string to_pt_str(double v) {
  double pt;
  if (!unit_to_points(v, pt)) return "";
  return number_text(round_to(pt, 2));
}

std::string to_pt_abs_str(double v) {
  double pt;
  if (!unit_to_points(v, pt)) return "";
  return number_text(std::abs(round_to(pt, 2)));
}

// Going through the text form makes the number equal to the one written out, rounded to two
// decimals. A unit in the text is ignored: with mm current, "1in" means 1 mm and gives 2.83.
double length_pt(const std::string& text) { return val(to_pt_abs_str(val(text))); }

double signed_length_pt(const std::string& text) { return val(to_pt_str(val(text))); }

std::string mm_to_pt_str(double mm) { return number_text(round_to(mm / 25.4 * 72, 2)); }

// Keeps trailing zeros where mm_to_pt_str drops them: 25.4 mm is "72.00" here and "72" there.
std::string mm_to_pt_fmt(double mm) { return format_fixed(mm / 25.4 * 72, 2); }

double pt_to_unit(double pt) {
  double v;
  if (!points_to_unit(pt, v)) return 0;
  return round_to(v, 2);
}

// An unknown unit gives "" here, whereas pt_to_unit returns 0, which looks the same as a real
// length of zero.
std::string pt_to_unit_fmt(double pt) {
  double v;
  if (!points_to_unit(pt, v)) return "";
  return format_fixed(round_to(v, 2), 2);
}

std::string parse_measure(const std::string& text) { return parse_with(text, 2); }

std::string parse_measure_prec(const std::string& text, int decimals) { return parse_with(text, decimals); }

}  // namespace common
