#include "pdf/pdf_engine.h"

#include <cstdlib>

bool isGray(const PdfPicture& picture, int tolerance) {
  if (picture.empty()) return false;
  for (std::size_t i = 0; i + 2 < picture.rgb.size(); i += 3) {
    int r = picture.rgb[i], g = picture.rgb[i + 1], b = picture.rgb[i + 2];
    if (std::abs(r - g) > tolerance || std::abs(g - b) > tolerance || std::abs(r - b) > tolerance) return false;
  }
  return true;
}
