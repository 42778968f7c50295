#pragma once
// Fixtures whose pages carry their file letter and page number ("A2"), and readers that say
// which source page lies where on an output page.
#include <string>
#include <vector>

#include "support/fixtures.h"
#include "support/pdf_inspector.h"

namespace combinetest {

// n pages of w by h (rotation r), page i reading letter + i.
inline std::vector<testsupport::FixturePage> lettered(const std::string& letter, int n, double w = 300,
                                                      double h = 400, int rotate = 0) {
  std::vector<testsupport::FixturePage> pages;
  for (int i = 1; i <= n; ++i) {
    testsupport::FixturePage p = testsupport::makePage(w, h, rotate);
    p.text = letter + std::to_string(i);
    p.textX = 20;
    p.textY = 20;
    pages.push_back(p);
  }
  return pages;
}

inline std::string write_lettered(const std::string& path, const std::string& letter, int n, double w = 300,
                                  double h = 400, int rotate = 0) {
  testsupport::writePdf(path, lettered(letter, n, w, h, rotate));
  return path;
}

// Per output page, the labels it shows joined by "+" in drawing order ("" for a blank page).
inline std::vector<std::string> labels(const std::string& path) {
  std::vector<std::string> out;
  for (const auto& page : testsupport::inspectPdf(path).pages) {
    std::string s;
    for (const auto& t : page.texts) s += (s.empty() ? "" : "+") + t.text;
    out.push_back(s);
  }
  return out;
}

// Where each placed page lands on output page `index` (0-based), with its label.
struct Placed {
  std::string label;
  testsupport::Box box;
  testsupport::Matrix matrix;
};

inline std::vector<Placed> placed(const testsupport::InspectedPdf& pdf, int index) {
  std::vector<Placed> out;
  const auto& page = pdf.pages.at(index);
  for (std::size_t i = 0; i < page.xobjects.size(); ++i) {
    const auto& x = page.xobjects[i];
    if (!x.isForm) continue;
    Placed p{"", x.pageBox, x.matrix};
    for (const auto& t : page.texts)
      if (t.xobject == static_cast<int>(i)) p.label += t.text;
    out.push_back(p);
  }
  return out;
}

}  // namespace combinetest
