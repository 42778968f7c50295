#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <numeric>

#include "common/common.h"

namespace common {

std::string expand_variables(const std::string& text) {
  std::string result;
  std::size_t pos = 0;
  while (true) {
    auto open = text.find('{', pos);
    if (open == std::string::npos) return result + text.substr(pos);
    result += text.substr(pos, open - pos);
    auto close = text.find('}', open + 1);
    if (close == std::string::npos) {
      // A "{" without "}" is dropped; what follows is still scanned.
      pos = open + 1;
      continue;
    }
    std::string name = text.substr(open + 1, close - open - 1);
    int i = index_of(script_var_names, name);
    if (i >= 0 && static_cast<std::size_t>(i) < script_var_values.size()) result += script_var_values[i];
    pos = close + 1;
  }
}

std::string repeat_text(const std::string& text, std::int64_t count) {
  std::string out;
  for (std::int64_t i = 0; i < count; ++i) out += text;
  return out;
}

std::string unify_line_ends(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      out += '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

StringList split(const std::string& text, char sep) {
  StringList out;
  std::size_t start = 0;
  while (true) {
    auto p = text.find(sep, start);
    out.push_back(text.substr(start, p == std::string::npos ? std::string::npos : p - start));
    if (p == std::string::npos) break;
    start = p + 1;
  }
  return out;
}

std::string joined(const StringList& names, const std::string& separator) {
  std::string out;
  for (std::size_t i = 0; i < names.size(); ++i) out += (i == 0 ? "" : separator) + names[i];
  return out;
}

std::string replace_all(std::string text, const std::string& from, const std::string& to) {
  if (from.empty()) return text;
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

std::array<double, 4> cmyk_of(const std::string& text) {
  std::array<double, 4> c{0, 0, 0, 0};
  const StringList fields = split(text, ' ');
  for (std::size_t i = 0; i < 4 && i < fields.size(); ++i) c[i] = val(fields[i]);
  return c;
}

namespace {

// Whether the text opens with a number as val reads one (a sign, a point, a digit), so that its
// first colour field is one the operator gave.
bool opens_with_number(const std::string& text) {
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  if (i < text.size() && text[i] == '.') ++i;
  return i < text.size() && text[i] >= '0' && text[i] <= '9';
}

}  // namespace

std::array<double, 4> mark_cmyk(const std::string& text) {
  return opens_with_number(text) ? cmyk_of(text) : kRegistration;
}

StringList split_lines(const std::string& text) {
  std::string s = unify_line_ends(text);
  StringList lines;
  std::size_t start = 0;
  while (true) {
    auto p = s.find('\n', start);
    lines.push_back(s.substr(start, p == std::string::npos ? std::string::npos : p - start));
    if (p == std::string::npos) break;
    start = p + 1;
  }
  return lines;
}

bool variant_to_bool(const std::string& value) { return value == "1" || val(value) == 1.0; }

std::string bool_to_flag(bool flag) { return flag ? "1" : "0"; }

std::string today_dmy() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char buf[40];  // room for any int the compiler cannot rule out
  std::snprintf(buf, sizeof buf, "%02d-%02d-%04d", tm.tm_mday, tm.tm_mon + 1, tm.tm_year + 1900);
  return buf;
}

std::string roman_numeral(std::int64_t n, const std::string& style) {
  // Page numbers counted on from a typed start can be negative; they get "?" like those above 1000.
  if (n > 1000 || n < 0) return "?";
  static const char* const hundreds[] = {"", "C", "CC", "CCC", "CD", "D", "DC", "DCC", "DCCC", "CM"};
  static const char* const tens[] = {"", "X", "XX", "XXX", "XL", "L", "LX", "LXX", "LXXX", "XC"};
  static const char* const units[] = {"", "I", "II", "III", "IV", "V", "VI", "VII", "VIII", "IX"};
  std::string r = n == 1000 ? std::string("M") : std::string(hundreds[n / 100]) + tens[(n / 10) % 10] + units[n % 10];
  if (!style.empty() && style[0] == 'R') return r;
  std::transform(r.begin(), r.end(), r.begin(), [](char c) { return char(c - 'A' + 'a'); });
  return r;
}

std::int64_t lcm(std::int64_t a, std::int64_t b) {
  // Through the greatest common divisor: the same result as stepping through the multiples of
  // the smaller count, without a loop as long as the result; 0 when either count is 0.
  if (a == 0 || b == 0) return 0;
  a = a < 0 ? -a : a;
  b = b < 0 ? -b : b;
  return a / std::gcd(a, b) * b;
}

}  // namespace common
