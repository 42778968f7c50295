// Renders a small coloured page through the engine and sets a line of text on it, and says
// which renderer and font modules did it: run from an installed tree by
// installed_renderer_test.sh. Prints "module: <path>" and "fonts: <path>" and exits 0, or
// prints the engine's error and exits 1. With the argument "text" it only sets the text; with
// "plain" it does neither and writes the page, saying which modules a run like that loaded.
#include <link.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "pdf/pdf_engine.h"

namespace {

struct Found {
  std::string render, fonts;
};

int find_modules(dl_phdr_info* info, std::size_t, void* found) {
  auto* f = static_cast<Found*>(found);
  if (info->dlpi_name && std::strstr(info->dlpi_name, "plivane_render")) f->render = info->dlpi_name;
  if (info->dlpi_name && std::strstr(info->dlpi_name, "plivane_fonts")) f->fonts = info->dlpi_name;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const bool textOnly = argc > 1 && std::strcmp(argv[1], "text") == 0;
  PdfEngine engine;
  if (!engine.CreateNewPDF("") || !engine.Append() || !engine.SetPageWidth(50) || !engine.SetPageHeight(50) ||
      !engine.SetFillColor(0, 1, 0, 0) || !engine.Rectangle(10, 10, 20, 20, PdfEngine::Fill)) {
    std::printf("error: %s\n", engine.LastError().c_str());
    return 2;
  }
  if (argc > 1 && std::strcmp(argv[1], "plain") == 0) {
    const bool written = engine.CloseFile();
    Found found;
    dl_iterate_phdr(find_modules, &found);
    std::printf("written: %d\nmodule: %s\nfonts: %s\n", written ? 1 : 0, found.render.c_str(), found.fonts.c_str());
    return written ? 0 : 1;
  }
  const PdfPicture picture = textOnly ? PdfPicture{1, 1, {0, 0, 0}} : engine.RenderPagePicture(1);
  if (picture.empty()) {
    std::printf("error: %s\n", engine.LastError().c_str());
    engine.FreePDF();
    return 1;
  }
  if (!engine.SetFont("Helvetica", PdfEngine::StyleNormal, 10) || !engine.WriteText(5, 5, "ok") ||
      !engine.CloseFile()) {
    std::printf("error: %s\n", engine.LastError().c_str());
    engine.FreePDF();
    return 1;
  }
  Found found;
  dl_iterate_phdr(find_modules, &found);
  std::printf("module: %s\nfonts: %s\ngrey: %d\n", found.render.c_str(), found.fonts.c_str(),
              isGray(picture, 0) ? 1 : 0);
  engine.FreePDF();
  return 0;
}
