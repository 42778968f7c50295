/*
 * Splits text into clusters through the selected font, or fails with an empty list when none is
 * selected.
 */
#include "pdf/pdf_engine_impl.h"

// ---- Shaping ---------------------------------------------------------------------------------

std::vector<std::string> PdfEngine::GetTextClusters(const std::string& text) {
  ENGINE_TRY
  if (!d->font) {
    d->fail(PdfError::FontNotFound, "no font selected");
    return {};
  }
  return d->font->clusters(text);
  ENGINE_CATCH({})
}
