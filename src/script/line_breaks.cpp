/*
 * Turns line breaks into "|" and back by plain replacement with no escaping, so a "|" typed in the
 * text also reads back as a break.
 */
#include "script/line_breaks.h"

#include <algorithm>

#include "common/common.h"

namespace line_breaks {

std::string to_bars(const std::string& text, ToBars mode) {
  if (mode == ToBars::collapse) {
    std::string s = common::replace_all(text, "\n", "|");
    s = common::replace_all(s, "\r", "|");
    return common::replace_all(s, "||", "|");
  }
  // Unified first so that CR LF counts as one break: "a\r\n\r\nb" gives "a||b", not four bars.
  std::string out = common::unify_line_ends(text);
  std::replace(out.begin(), out.end(), '\n', '|');
  return out;
}

std::string from_bars(const std::string& value, FromBars mode) {
  return common::replace_all(value, "|", mode == FromBars::description ? "\r\n" : "\n");
}

}  // namespace line_breaks
