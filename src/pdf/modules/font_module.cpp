/*
 * Looks up the module's two entry points on first use and keeps the outcome for the rest of the
 * run; make and families both go through that one result.
 */
#include "pdf/modules/font_module.h"

#include "pdf/modules/module_loader.h"

#include <cstdio>

namespace font_module {

namespace {

struct Entries {
  PdfFonts* (*make)(QPDF*) = nullptr;
  void (*families)(std::vector<std::string>*) = nullptr;
  std::string error;
};

const Entries& entries() {
  // A failure is kept too: it is printed once, later calls do not try again, and make passes its
  // reason on.
  static const Entries loaded = [] {
    Entries out;
    static const char* const names[] = {"plivane_fonts_make", "plivane_fonts_families", nullptr};
    void* found[2] = {};
    if (!module_loader::open(PLIVANE_FONTS_MODULE_INSTALLED, PLIVANE_FONTS_MODULE, names, found, out.error)) {
      std::fprintf(stderr, "plivane: the font module could not be loaded: %s\n", out.error.c_str());
      return out;
    }
    // The order of `found` is that of `names`.
    out.make = reinterpret_cast<decltype(out.make)>(found[0]);
    out.families = reinterpret_cast<decltype(out.families)>(found[1]);
    return out;
  }();
  return loaded;
}

}  // namespace

std::unique_ptr<PdfFonts> make(QPDF& doc, std::string& error) {
  const Entries& e = entries();
  if (!e.make) {
    error = "the font module could not be loaded: " + e.error;
    return nullptr;
  }
  return std::unique_ptr<PdfFonts>(e.make(&doc));
}

std::vector<std::string> families() {
  std::vector<std::string> out;
  if (const Entries& e = entries(); e.families) e.families(&out);
  return out;
}

}  // namespace font_module
