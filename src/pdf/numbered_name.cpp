#include "pdf/numbered_name.h"

std::string numbered_name(const std::string& name, int n) {
  if (n <= 1) return name;
  const std::string mark = " (" + std::to_string(n) + ")";
  const std::size_t dot = name.rfind('.');
  const bool dots = name == ".." || (name.size() > 2 && name.compare(name.size() - 3, 3, "/..") == 0);
  if (dot == std::string::npos || dot == 0 || dots || name.find('/', dot) != std::string::npos) return name + mark;
  return name.substr(0, dot) + mark + name.substr(dot);
}
