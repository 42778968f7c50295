#include "pdf/pdf_engine_impl.h"

#include <qpdf/QPDFWriter.hh>

#include <filesystem>
#include <random>

namespace fs = std::filesystem;

bool PdfEngine::CloseFile() {
  if (!d->needDoc()) return false;
  std::string tmp;
  try {
    d->flushPage(true);
    if (d->doc->getAllPages().empty()) {
      d->fail(PdfError::WriteFailed, "the document has no pages");
      d->dropDocument();
      return false;
    }
    d->fonts->finish();
    auto configure = [&](QPDFWriter& w) { w.setMinimumPDFVersion(d->minVersion); };
    if (d->file.empty()) {
      QPDFWriter w(*d->doc);
      w.setOutputMemory();
      configure(w);
      w.write();
      auto buffer = w.getBufferSharedPointer();
      d->memory.assign(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
    } else {
      // Written beside the target and renamed over it, so a failure leaves no partial file.
      fs::path target(d->file);
      fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
      std::random_device rd;
      for (int i = 0; i < 100 && tmp.empty(); ++i) {
        fs::path candidate = dir / ("." + target.filename().string() + "." + std::to_string(rd() % 1000000) + ".tmp");
        if (!fs::exists(candidate)) tmp = candidate.string();
      }
      if (tmp.empty()) throw std::runtime_error("no temporary file name");
      {
        QPDFWriter w(*d->doc, tmp.c_str());
        configure(w);
        w.write();
      }
      fs::rename(tmp, target);
      tmp.clear();
    }
  } catch (const std::exception& e) {
    std::error_code ec;
    if (!tmp.empty()) fs::remove(tmp, ec);
    d->fail(PdfError::WriteFailed, "cannot write " + d->file + ": " + e.what());
    d->dropDocument();
    return false;
  }
  d->dropDocument();
  return true;
}
