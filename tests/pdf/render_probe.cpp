// Renders a small coloured page through the engine and says which renderer module did it:
// run from an installed tree by installed_renderer_test.sh. Prints "module: <path>" and
// exits 0, or prints the engine's error and exits 1.
#include <link.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "pdf/pdf_engine.h"

namespace {

int find_module(dl_phdr_info* info, std::size_t, void* found) {
  if (info->dlpi_name && std::strstr(info->dlpi_name, "plivane_render"))
    *static_cast<std::string*>(found) = info->dlpi_name;
  return 0;
}

}  // namespace

int main() {
  PdfEngine engine;
  if (!engine.CreateNewPDF("") || !engine.Append() || !engine.SetPageWidth(50) || !engine.SetPageHeight(50) ||
      !engine.SetFillColor(0, 1, 0, 0) || !engine.Rectangle(10, 10, 20, 20, PdfEngine::Fill)) {
    std::printf("error: %s\n", engine.LastError().c_str());
    return 2;
  }
  const PdfPicture picture = engine.RenderPagePicture(1);
  if (picture.empty()) {
    std::printf("error: %s\n", engine.LastError().c_str());
    engine.FreePDF();
    return 1;
  }
  std::string module;
  dl_iterate_phdr(find_module, &module);
  std::printf("module: %s\ngrey: %d\n", module.c_str(), isGray(picture, 0) ? 1 : 0);
  engine.FreePDF();
  return 0;
}
