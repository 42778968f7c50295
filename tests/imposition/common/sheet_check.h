#pragma once
// Read-back checks the imposition writer tests share: pages shaped like a print job, and every
// placed page and mark of a written sheet lying on that sheet.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fixtures.h"
#include "support/pdf_inspector.h"

namespace testsupport {

// n pages with a w x h crop box inside a media box with 3 mm of bleed, "Page i" on each; the
// second page stored turned a quarter.
inline std::vector<FixturePage> bled_pages(int n, double w, double h) {
  const double b = 8.5;
  std::vector<FixturePage> pages = numberedPages(n, w, h);
  for (int i = 0; i < n; ++i) {
    pages[i].media = Box{-b, -b, w + b, h + b};
    pages[i].crop = Box{0, 0, w, h};
  }
  if (n > 1) {
    pages[1] = makePage(h, w, 90);
    pages[1].media = Box{-b, -b, h + b, w + b};
    pages[1].crop = Box{0, 0, h, w};
    pages[1].text = "Page 2";
  }
  return pages;
}

// Every sheet holds `cells` placed pages, and they and every mark the sheet draws itself lie on
// the sheet.
inline void expect_on_sheets(const InspectedPdf& doc, long long cells) {
  ASSERT_GE(doc.pageCount(), 1);
  for (int p = 0; p < doc.pageCount(); ++p) {
    SCOPED_TRACE("sheet " + std::to_string(p + 1));
    const InspectedPage& page = doc.pages[p];
    const Box& m = page.media;
    auto on = [&](const Box& b) {
      return b.left >= m.left - 0.01 && b.bottom >= m.bottom - 0.01 && b.right <= m.right + 0.01 &&
             b.top <= m.top + 0.01;
    };
    const auto placed = page.leafForms();
    EXPECT_EQ(static_cast<long long>(placed.size()), cells);
    for (const PlacedXObject* f : placed) EXPECT_TRUE(on(f->pageBox)) << f->pageBox.left << " " << f->pageBox.bottom;
    int marks = 0;
    for (const InspectedPath* path : page.strokedPaths()) {
      if (path->xobject >= 0) continue;  // the placed page's own drawing
      ++marks;
      const Box b = path->bounds();
      EXPECT_TRUE(on(b)) << b.left << " " << b.bottom << " " << b.right << " " << b.top;
    }
    EXPECT_GT(marks, 0);
  }
}

}  // namespace testsupport
