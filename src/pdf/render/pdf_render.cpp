// Page rendering for the grey test, through poppler. Built as a module of its own that the
// engine loads on first use (see renderModule in pdf_engine_rendering.cpp).
#include "pdf/pdf_engine.h"

#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-image.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

namespace {

void quiet(const std::string&, void*) {}

// Pixels rendered at once: a strip of the page at most this large (4 M pixels, about 16 MB
// with the renderer's own planes), so a page of any size renders in bounded memory. An A4 page
// at 72 dpi is one strip.
constexpr long kStripPixels = 4L << 20;

// About this much of the file, reckoned by its average share per page, is read before the mapped
// pages the renderer touched are given back.
constexpr std::size_t kResidentBytes = 2u << 20;

// An open document and the bytes it reads: the file mapped into memory, or, when it cannot be
// mapped, nothing (the renderer then reads the file itself, a few hundred bytes at a time).
struct Rendering {
  std::unique_ptr<poppler::document> doc;
  void* bytes = MAP_FAILED;
  std::size_t size = 0;
  ~Rendering() {
    doc.reset();
    if (bytes != MAP_FAILED) ::munmap(bytes, size);
  }
  // Reckons one more page read, and gives back the mapped pages the renderer touched once
  // about kResidentBytes of the file went by: they stay in the page cache, where a later page
  // finds them, but a document of photographs does not stay resident as a whole. Giving them
  // back after every page cost more than the pages it read (every call flushes the mapping).
  void pageRead() {
    if (bytes == MAP_FAILED || !doc) return;
    read += size / static_cast<std::size_t>(std::max(1, doc->pages()));
    if (read < kResidentBytes) return;
    ::madvise(bytes, size, MADV_DONTNEED);
    read = 0;
  }
  std::size_t read = 0;  // bytes reckoned since the last give-back
};

// Whether every pixel of an RGB picture has r = g = b.
bool allGrey(const poppler::image& image) {
  const auto* data = reinterpret_cast<const unsigned char*>(image.const_data());
  const int width = image.width(), height = image.height();
  const int row = image.bytes_per_row();
  // Three pixels at a time: the bytes r0 g0 b0 r1 g1 b1 r2 g2 b2 against themselves one byte on
  // give r ^ g and g ^ b of each pixel in bytes 0, 1, 3, 4, 6 and 7, in either byte order.
  constexpr std::uint64_t kPairs = 0xffff00ffff00ffffull;
  for (int y = 0; y < height; ++y) {
    const unsigned char* p = data + static_cast<std::size_t>(y) * row;
    const unsigned char* end = p + 3 * static_cast<std::size_t>(width);
    for (; end - p >= 9; p += 9) {
      std::uint64_t a, b;
      std::memcpy(&a, p, 8);
      std::memcpy(&b, p + 1, 8);
      if ((a ^ b) & kPairs) return false;
    }
    for (; p < end; p += 3)
      if (p[0] != p[1] || p[1] != p[2]) return false;
  }
  return true;
}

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

// Opens the PDF file at `path` for rendering; nullptr when it cannot be opened. The file is read
// through a mapping, so the file may be unlinked once this returns.
extern "C" __attribute__((visibility("default"))) void* plivane_render_open(const char* path) {
  poppler::set_debug_error_function(quiet, nullptr);
  auto rendering = std::make_unique<Rendering>();
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && st.st_size > 0 && st.st_size <= INT_MAX) {
    rendering->size = static_cast<std::size_t>(st.st_size);
    rendering->bytes = ::mmap(nullptr, rendering->size, PROT_READ, MAP_PRIVATE, fd, 0);
  }
  ::close(fd);
  if (rendering->bytes != MAP_FAILED)
    rendering->doc.reset(poppler::document::load_from_raw_data(static_cast<const char*>(rendering->bytes),
                                                               static_cast<int>(rendering->size)));
  else rendering->doc.reset(poppler::document::load_from_file(path));
  if (!rendering->doc || rendering->doc->is_locked()) return nullptr;
  return rendering.release();
}

extern "C" __attribute__((visibility("default"))) void plivane_render_close(void* handle) {
  delete static_cast<Rendering*>(handle);
}

namespace {

// Whether page `index` of `doc` renders grey; see plivane_render_page_grey.
int pageGrey(poppler::document* doc, int index) {
  if (!doc || index < 0 || index >= doc->pages()) return -1;
  std::unique_ptr<poppler::page> page(doc->create_page(index));
  if (!page) return -1;
  // At 72 dpi a pixel is a point; the picture is the crop box as the page is shown, and a
  // column or row it takes beyond the box is paper.
  const poppler::rectf box = page->page_rect(poppler::crop_box);
  long width = std::lround(std::ceil(box.width())), height = std::lround(std::ceil(box.height()));
  const auto turn = page->orientation();
  if (turn == poppler::page::landscape || turn == poppler::page::seascape) std::swap(width, height);
  if (width < 1 || height < 1 || width > (1L << 20) || height > (1L << 20)) return -1;
  poppler::page_renderer renderer;
  renderer.set_paper_color(0xffffffff);
  renderer.set_image_format(poppler::image::format_rgb24);
  const long rows = std::max(1L, kStripPixels / width);
  for (long y = 0, h = 0; y < height; y += h) {
    h = std::min(rows, height - y);
    poppler::image strip = renderer.render_page(page.get(), 72.0, 72.0, 0, static_cast<int>(y), static_cast<int>(width),
                                                static_cast<int>(h));
    if (!strip.is_valid() || strip.format() != poppler::image::format_rgb24 || strip.width() < width ||
        strip.height() < h)
      return -1;
    if (!allGrey(strip)) return 0;
  }
  return 1;
}

}  // namespace

// Whether page `index` (from 0) of an open document renders grey at 72 dpi on white paper: 1
// grey, 0 colour, -1 when it cannot be rendered. A page is interpreted once; only a page larger
// than a strip is rendered strip by strip from the top, and the test stops at the first strip
// with a coloured pixel.
extern "C" __attribute__((visibility("default"))) int plivane_render_page_grey(void* handle, int index) {
  auto* rendering = static_cast<Rendering*>(handle);
  if (!rendering) return -1;
  const int verdict = pageGrey(rendering->doc.get(), index);
  rendering->pageRead();
  return verdict;
}
