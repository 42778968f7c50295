/*
 * Puts a number into a file name and reads it back; both directions find the spot with the same
 * helper, so they agree on what the extension is.
 */
#include "pdf/numbered_name.h"

#include <algorithm>

namespace {

// Where " (n)" goes in `name`: before its extension, or at its end.
std::size_t mark_at(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  const bool dots = name == ".." || (name.size() > 2 && name.compare(name.size() - 3, 3, "/..") == 0);
  // A dot before the last slash belongs to a folder: in "a.d/notes" the mark goes at the end.
  if (dot == std::string::npos || dot == 0 || dots || name.find('/', dot) != std::string::npos) return name.size();
  return dot;
}

}  // namespace

std::string numbered_name(const std::string& name, int n) {
  if (n <= 1) return name;
  const std::size_t at = mark_at(name);
  return name.substr(0, at) + " (" + std::to_string(n) + ")" + name.substr(at);
}

int number_of_name(const std::string& name, const std::string& base) {
  if (name == base) return 1;
  const std::size_t at = mark_at(base);
  const std::string start = base.substr(0, at) + " (", end = ")" + base.substr(at);
  if (name.size() <= start.size() + end.size() || name.compare(0, start.size(), start) != 0 ||
      name.compare(name.size() - end.size(), end.size(), end) != 0)
    return 0;
  const std::string digits = name.substr(start.size(), name.size() - start.size() - end.size());
  // At most eight digits keep stoi within an int.
  if (digits.size() >= 9 || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return 0;
  const int n = std::stoi(digits);
  // "a (1).pdf" gives 0, since numbered_name leaves 1 unmarked.
  return n >= 2 ? n : 0;
}
