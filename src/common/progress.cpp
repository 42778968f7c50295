/*
 * Hooks a Progress into the engine's write callback for one scope, which both objects must
 * outlive.
 */
#include "common/progress.h"

#include "pdf/pdf_engine.h"

Progress& Progress::none() {
  static Progress silent;
  return silent;
}

WriteProgress::WriteProgress(PdfEngine& pdf, Progress& progress) : pdf_(pdf) {
  pdf_.SetWriteProgress([&progress](int percent) { progress.writing(percent); });
}

WriteProgress::~WriteProgress() { pdf_.SetWriteProgress({}); }
