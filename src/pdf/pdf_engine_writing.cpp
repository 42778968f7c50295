#include "pdf/pdf_engine_impl.h"

#include "pdf/atomic_file.h"

#include <qpdf/QPDFSystemError.hh>
#include <qpdf/QPDFWriter.hh>

#include <cstdio>
#include <unistd.h>

namespace {

// Why writing failed, in words an operator can act on rather than the library's text.
std::string writeFailure(const std::exception& e) {
  if (auto* sys = dynamic_cast<const QPDFSystemError*>(&e)) return atomic_file::reason(sys->getErrno());
  return "the file could not be written";
}

}  // namespace

bool PdfEngine::CloseFile() {
  if (!d->needDoc()) return false;
  try {
    d->flushPage(true);
    if (d->doc->getAllPages().empty()) {
      d->fail(PdfError::WriteFailed, "the document has no pages");
      d->dropDocument();
      return false;
    }
    d->finishWhole();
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
      // Written beside the target and renamed over it, so a failure leaves no partial file
      // and an old output as it was.
      std::string why;
      bool ok = atomic_file::replace(
          d->file,
          [&](int fd, std::string& reason) {
            int own = ::dup(fd);
            std::FILE* out = own < 0 ? nullptr : ::fdopen(own, "wb");
            if (!out) {
              if (own >= 0) ::close(own);
              reason = atomic_file::reason(errno);
              return false;
            }
            try {
              QPDFWriter w(*d->doc, d->file.c_str(), out, false);
              configure(w);
              w.write();
            } catch (const std::exception& e) {
              reason = writeFailure(e);
              std::fclose(out);
              return false;
            }
            bool flushed = std::fflush(out) == 0 && !std::ferror(out);
            int err = errno;
            if (std::fclose(out) != 0 && flushed) {
              flushed = false;
              err = errno;
            }
            if (!flushed) reason = atomic_file::reason(err);
            return flushed;
          },
          why);
      if (!ok) {
        d->fail(PdfError::WriteFailed, why);
        d->dropDocument();
        return false;
      }
    }
  } catch (const std::exception& e) {
    d->fail(PdfError::WriteFailed, writeFailure(e));
    d->dropDocument();
    return false;
  }
  d->dropDocument();
  return true;
}
