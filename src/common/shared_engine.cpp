#include "common/common.h"

// Kept apart from the other globals so that code using only the plain state does not link the
// PDF engine.
namespace common {

// Never destroyed: a global engine torn down after QPDF's statics crashes at exit.
std::unique_ptr<PdfEngine>& pdf = *new std::unique_ptr<PdfEngine>();

PdfEngine& engine() {
  if (!pdf) pdf = std::make_unique<PdfEngine>();
  return *pdf;
}

}  // namespace common
