#include "script/line_breaks.h"

#include <algorithm>

#include "common/common.h"

namespace line_breaks {
namespace {

std::string replace_all(std::string s, const std::string& from, const std::string& to) {
  for (std::size_t pos = s.find(from); pos != std::string::npos; pos = s.find(from, pos + to.size()))
    s.replace(pos, from.size(), to);
  return s;
}

}  // namespace

std::string to_bars(const std::string& text, ToBars mode) {
  if (mode == ToBars::collapse) {
    std::string s = replace_all(text, "\n", "|");
    s = replace_all(s, "\r", "|");
    return replace_all(s, "||", "|");
  }
  std::string out = common::unify_line_ends(text);
  std::replace(out.begin(), out.end(), '\n', '|');
  return out;
}

std::string from_bars(const std::string& value, FromBars mode) {
  return replace_all(value, "|", mode == FromBars::description ? "\r\n" : "\n");
}

}  // namespace line_breaks
