#pragma once
// Reading an embedded Type0 font back in the font tests.
#include <qpdf/QPDFObjectHandle.hh>

#include <map>

namespace fonttest {

// The /W widths of a Type0 font's descendant, by glyph id, in thousandths of an em.
inline std::map<int, double> widthsOf(QPDFObjectHandle font) {
  std::map<int, double> widths;
  auto w = font.getKey("/DescendantFonts").getArrayItem(0).getKey("/W");
  for (int i = 0; i + 1 < w.getArrayNItems(); i += 2) {
    const int first = w.getArrayItem(i).getIntValueAsInt();
    auto run = w.getArrayItem(i + 1);
    for (int k = 0; k < run.getArrayNItems(); ++k) widths[first + k] = run.getArrayItem(k).getNumericValue();
  }
  return widths;
}

}  // namespace fonttest
