#include "common/common.h"

// Kept apart from the other globals so that code using only the plain state does not link the
// PDF engine.
namespace common {

std::unique_ptr<PdfEngine> pdf;

PdfEngine& engine() {
  if (!pdf) pdf = std::make_unique<PdfEngine>();
  return *pdf;
}

}  // namespace common
