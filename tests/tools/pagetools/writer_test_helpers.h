#pragma once
// Shared bits of the page-tool writer tests: pages told apart by their width, and the order
// of an output read back as those widths.
#include <cmath>
#include <string>
#include <vector>

#include "support/fixtures.h"
#include "support/pdf_inspector.h"

namespace pagetest {

// Input page i (1-based) is 200 + 10·i points wide, so an output page names its source.
inline double width_of(int page) { return 200 + 10 * page; }

inline std::vector<testsupport::FixturePage> sized_pages(int n, double height = 300) {
  std::vector<testsupport::FixturePage> pages;
  for (int i = 1; i <= n; ++i) {
    testsupport::FixturePage p = testsupport::makePage(width_of(i), height);
    p.text = "Page " + std::to_string(i);
    pages.push_back(p);
  }
  return pages;
}

// The source page of each output page by its shown width; 0 for a page with no content.
inline std::vector<int> source_order(const testsupport::InspectedPdf& pdf) {
  std::vector<int> order;
  for (const auto& page : pdf.pages) {
    const bool blank = page.xobjects.empty() && page.texts.empty() && page.paths.empty();
    double w = page.rotate % 180 == 90 ? page.crop.height() : page.crop.width();
    order.push_back(blank ? 0 : static_cast<int>(std::lround((w - 200) / 10)));
  }
  return order;
}

// Where the imported page's form puts a point of its own box on the output page.
inline testsupport::Point lands(const testsupport::PlacedXObject& form, double fx, double fy) {
  testsupport::Point p;
  form.matrix.apply(fx, fy, &p.x, &p.y);
  return p;
}

}  // namespace pagetest
