// Page rendering for the grey test, through poppler. Built as a module of its own that the
// engine loads on first use (see renderFirstPage in pdf_engine_pages.cpp).
#include "pdf/pdf_engine.h"

#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-image.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>

#include <cstring>
#include <memory>
#include <string>

namespace {
void quiet(const std::string&, void*) {}
}  // namespace

// Renders page 1 of the PDF held in `pdf` into `out`; leaves `out` empty when it cannot.
extern "C" __attribute__((visibility("default"))) void plivane_render_first_page(const std::string* pdf,
                                                                               PdfPicture* out) {
  *out = PdfPicture{};
  PdfPicture& picture = *out;
  poppler::set_debug_error_function(quiet, nullptr);
  std::unique_ptr<poppler::document> doc(
      poppler::document::load_from_raw_data(pdf->data(), static_cast<int>(pdf->size())));
  if (!doc || doc->is_locked() || doc->pages() < 1) return;
  std::unique_ptr<poppler::page> page(doc->create_page(0));
  if (!page) return;
  poppler::page_renderer renderer;
  renderer.set_paper_color(0xffffffff);
  renderer.set_image_format(poppler::image::format_argb32);
  poppler::image image = renderer.render_page(page.get(), 72.0, 72.0);
  if (!image.is_valid() || image.format() != poppler::image::format_argb32) return;
  picture.width = image.width();
  picture.height = image.height();
  picture.rgb.resize(static_cast<std::size_t>(picture.width) * picture.height * 3);
  const char* data = image.const_data();
  for (int y = 0; y < picture.height; ++y) {
    const char* row = data + static_cast<std::size_t>(y) * image.bytes_per_row();
    for (int x = 0; x < picture.width; ++x) {
      std::uint32_t px;
      std::memcpy(&px, row + 4 * x, 4);  // 0xAARRGGBB in native order
      std::size_t o = (static_cast<std::size_t>(y) * picture.width + x) * 3;
      picture.rgb[o] = static_cast<std::uint8_t>((px >> 16) & 255);
      picture.rgb[o + 1] = static_cast<std::uint8_t>((px >> 8) & 255);
      picture.rgb[o + 2] = static_cast<std::uint8_t>(px & 255);
    }
  }
}
