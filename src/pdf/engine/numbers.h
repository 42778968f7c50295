#pragma once
// Numbers as the engine writes them into content streams, matrices and rotations: plain
// arithmetic, nothing of the PDF library.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <initializer_list>
#include <string>

namespace pdf_engine_detail {

inline constexpr double kA4Width = 595.28;
inline constexpr double kA4Height = 841.89;

// Row-vector affine matrix as PDF uses it: (x, y) -> (a·x + c·y + e, b·x + d·y + f).
struct Mat {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
  // This transformation first, then `o`.
  Mat then(const Mat& o) const {
    return {a * o.a + b * o.c, a * o.b + b * o.d,       c * o.a + d * o.c,
            c * o.b + d * o.d, e * o.a + f * o.c + o.e, e * o.b + f * o.d + o.f};
  }
  bool inverse(Mat& out) const {
    double det = a * d - b * c;
    if (!std::isfinite(det) || std::fabs(det) < 1e-12) return false;
    out = {d / det, -b / det, -c / det, a / det, (c * f - d * e) / det, (b * e - a * f) / det};
    return true;
  }
  void apply(double& x, double& y) const {
    double nx = a * x + c * y + e, ny = b * x + d * y + f;
    x = nx;
    y = ny;
  }
  bool operator==(const Mat&) const = default;
};

inline bool finite(std::initializer_list<double> values) {
  for (double v : values)
    if (!std::isfinite(v)) return false;
  return true;
}

// Numbers in content streams: at most five decimals, no exponent, no "-0". Appended in place:
// content streams of large impositions are mostly numbers, and to_chars with a precision cost
// several hundred instructions a number. Values of page size are scaled to whole hundred-
// thousandths and written as integers; one that lies within a rounding error of halfway between
// two of them, or that is too large, goes through to_chars, whose rounding of the exact binary
// value decides, so both ways give the same text.
inline void appendNum(std::string& out, double v) {
  if (!std::isfinite(v)) v = 0;
  if (std::fabs(v) < 1e7) {
    const double scaled = v * 1e5;
    const double whole = std::nearbyint(scaled);
    if (std::fabs(std::fabs(scaled - whole) - 0.5) > 1e-3) {
      long long units = static_cast<long long>(whole);
      if (units == 0) {
        out += '0';
        return;
      }
      char buf[32];
      char* end = buf + sizeof buf;
      char* p = end;
      const bool negative = units < 0;
      unsigned long long u =
          negative ? static_cast<unsigned long long>(-units) : static_cast<unsigned long long>(units);
      unsigned long long fraction = u % 100000;
      u /= 100000;
      if (fraction != 0) {
        int digits = 5;
        while (fraction % 10 == 0) {
          fraction /= 10;
          --digits;
        }
        while (digits-- > 0) {
          *--p = static_cast<char>('0' + fraction % 10);
          fraction /= 10;
        }
        *--p = '.';
      }
      do {
        *--p = static_cast<char>('0' + u % 10);
        u /= 10;
      } while (u != 0);
      if (negative) *--p = '-';
      out.append(p, end);
      return;
    }
  }
  char buf[400];  // room for any finite double in fixed notation
  char* end = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 5).ptr;
  while (end[-1] == '0') --end;  // five decimals: a '.' always stops this
  if (end[-1] == '.') --end;
  if (end - buf == 2 && buf[0] == '-' && buf[1] == '0') {
    out += '0';
    return;
  }
  out.append(buf, end);
}

inline std::string num(double v) {
  std::string s;
  appendNum(s, v);
  return s;
}

inline std::string matStr(const Mat& m) {
  std::string s;
  s.reserve(64);
  for (double v : {m.a, m.b, m.c, m.d, m.e, m.f}) {
    if (!s.empty()) s += ' ';
    appendNum(s, v);
  }
  return s;
}

inline double clamp01(double v) {
  if (!std::isfinite(v)) return 0;
  return std::clamp(v, 0.0, 1.0);
}

// Rotations as a viewer applies them: 0, 90, 180 or 270 (clockwise), the nearest quarter; a
// half rounds up (45 is 90, -45 is 0).
inline int normaliseRotation(long long degrees) {
  degrees %= 360;  // whole turns first: the negation below holds for any value
  long long quarter = degrees >= 0 ? (degrees + 45) / 90 : -((-degrees + 44) / 90);
  return static_cast<int>(((quarter % 4) + 4) % 4) * 90;
}

// The rotation a viewer shows for any number in /Rotate. Whole turns come off exactly before
// rounding, so a value beyond every integer (damaged files hold 1e300) rounds as a small one
// does, and one that fits rounds as it always has. One not finite is 0.
inline int viewerRotation(double degrees) {
  if (!std::isfinite(degrees)) return 0;
  return normaliseRotation(std::llround(std::fmod(degrees, 360.0)));
}

}  // namespace pdf_engine_detail
