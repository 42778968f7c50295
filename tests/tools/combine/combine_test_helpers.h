#pragma once
// Fixtures whose pages carry their file letter and page number ("A2"), and readers that say
// which source page lies where on an output page.
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>

#include "support/fixtures.h"
#include "support/pdf_inspector.h"

namespace combinetest {

// n pages of w by h (rotation r), page i reading letter + i.
inline std::vector<testsupport::FixturePage> lettered(const std::string& letter, int n, double w = 300, double h = 400,
                                                      int rotate = 0) {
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

// ---- Bookmarks and links --------------------------------------------------------------------
namespace combinetest {

// A lettered file whose outline has one bookmark per page ("A1" -> page 1, ...) and whose
// first page links to its last page.
inline std::string write_marked(const std::string& path, const std::string& letter, int n) {
  write_lettered(path, letter, n);
  QPDF pdf;
  pdf.processFile(path.c_str());
  auto pages = pdf.getAllPages();
  auto outlines = pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Outlines >>"));
  std::vector<QPDFObjectHandle> items;
  for (int i = 0; i < n; ++i) {
    auto item = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
    item.replaceKey("/Title", QPDFObjectHandle::newUnicodeString(letter + std::to_string(i + 1)));
    item.replaceKey("/Parent", outlines);
    item.replaceKey("/Dest", QPDFObjectHandle::newArray({pages[i], QPDFObjectHandle::newName("/Fit")}));
    items.push_back(item);
  }
  for (int i = 0; i < n; ++i) {
    if (i > 0) items[i].replaceKey("/Prev", items[i - 1]);
    if (i + 1 < n) items[i].replaceKey("/Next", items[i + 1]);
  }
  outlines.replaceKey("/First", items.front());
  outlines.replaceKey("/Last", items.back());
  outlines.replaceKey("/Count", QPDFObjectHandle::newInteger(n));
  pdf.getRoot().replaceKey("/Outlines", outlines);
  auto link = pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Annot /Subtype /Link /Rect [0 0 50 50] >>"));
  link.replaceKey("/Dest", QPDFObjectHandle::newArray({pages[n - 1], QPDFObjectHandle::newName("/Fit")}));
  pages[0].replaceKey("/Annots", QPDFObjectHandle::newArray({link}));
  // The writer keeps the file name until write(): it must outlive it.
  const std::string temporary = path + ".tmp";
  QPDFWriter w(pdf, temporary.c_str());
  w.write();
  std::rename(temporary.c_str(), path.c_str());
  return path;
}

// The page (1-based, 0 when none) a destination array or named destination points at.
inline int dest_page(QPDF& pdf, QPDFObjectHandle dest) {
  if (dest.isString() || dest.isName()) {
    auto names = pdf.getRoot().getKey("/Dests");
    if (dest.isName() && names.isDictionary()) dest = names.getKey(dest.getName());
    else return 0;
  }
  if (dest.isDictionary()) dest = dest.getKey("/D");
  if (!dest.isArray() || dest.getArrayNItems() < 1) return 0;
  auto target = dest.getArrayItem(0);
  const auto& pages = pdf.getAllPages();
  for (std::size_t i = 0; i < pages.size(); ++i)
    if (pages[i].getObjGen() == target.getObjGen()) return static_cast<int>(i) + 1;
  return 0;
}

// Each bookmark as "title>page", in outline order.
inline std::vector<std::string> bookmarks(const std::string& path) {
  QPDF pdf;
  pdf.processFile(path.c_str());
  std::vector<std::string> out;
  auto outlines = pdf.getRoot().getKey("/Outlines");
  if (!outlines.isDictionary()) return out;
  std::function<void(QPDFObjectHandle)> walk = [&](QPDFObjectHandle item) {
    for (int guard = 0; item.isDictionary() && guard < 10000; ++guard) {
      auto dest = item.getKey("/Dest");
      if (dest.isNull() && item.getKey("/A").isDictionary()) dest = item.getKey("/A").getKey("/D");
      if (item.hasKey("/Title"))
        out.push_back(item.getKey("/Title").getUTF8Value() + ">" + std::to_string(dest_page(pdf, dest)));
      walk(item.getKey("/First"));
      item = item.getKey("/Next");
    }
  };
  walk(outlines.getKey("/First"));
  return out;
}

// Each link as "page>target page", page by page.
inline std::vector<std::string> links(const std::string& path) {
  QPDF pdf;
  pdf.processFile(path.c_str());
  std::vector<std::string> out;
  const auto& pages = pdf.getAllPages();
  for (std::size_t i = 0; i < pages.size(); ++i) {
    QPDFObjectHandle page = pages[i];
    auto annots = page.getKey("/Annots");
    if (!annots.isArray()) continue;
    for (auto& a : annots.getArrayAsVector()) {
      if (!a.isDictionary() || a.getKey("/Subtype").isNull() || a.getKey("/Subtype").getName() != "/Link") continue;
      auto dest = a.getKey("/Dest");
      if (dest.isNull() && a.getKey("/A").isDictionary()) dest = a.getKey("/A").getKey("/D");
      out.push_back(std::to_string(i + 1) + ">" + std::to_string(dest_page(pdf, dest)));
    }
  }
  return out;
}

}  // namespace combinetest
