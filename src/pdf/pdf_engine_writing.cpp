#include "pdf/pdf_engine_impl.h"

#include "pdf/atomic_file.h"

#include <qpdf/QPDFSystemError.hh>
#include <qpdf/Pipeline.hh>
#include <qpdf/QPDFWriter.hh>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unistd.h>

namespace {

// Why writing failed, in words an operator can act on rather than the library's text.
std::string writeFailure(const std::exception& e) {
  if (auto* sys = dynamic_cast<const QPDFSystemError*>(&e)) return atomic_file::reason(sys->getErrno());
  return "the file could not be written";
}

// The output file through one buffer of our own: the writer hands over hundreds of thousands of
// small pieces, and each went through a locked stdio call.
class FdOutput : public Pipeline {
 public:
  explicit FdOutput(int fd) : Pipeline("output", nullptr), fd_(fd), buffer_(new unsigned char[kSize]) {}
  void write(unsigned char const* data, size_t len) override {
    if (used_ + len > kSize) flush();
    if (len >= kSize) {
      writeAll(data, len);
      return;
    }
    std::memcpy(buffer_.get() + used_, data, len);
    used_ += len;
  }
  // The writer finishes its pipeline after every stream; the data goes out when the buffer is
  // full and once at the end (flush), not a system call per stream.
  void finish() override {}
  void flush() {
    if (used_ == 0) return;
    std::size_t n = used_;
    used_ = 0;
    writeAll(buffer_.get(), n);
  }

 private:
  static constexpr std::size_t kSize = 1 << 16;
  void writeAll(const unsigned char* data, std::size_t len) {
    while (len > 0) {
      ssize_t done = ::write(fd_, data, len);
      if (done < 0 && errno == EINTR) continue;
      if (done < 0) throw QPDFSystemError("write", errno);
      data += done;
      len -= static_cast<std::size_t>(done);
    }
  }
  int fd_;
  std::unique_ptr<unsigned char[]> buffer_;
  std::size_t used_ = 0;
};

// Passes the writer's progress on, and ends it at 100 however the write ends.
class WriteReport {
 public:
  explicit WriteReport(const std::function<void(int)>& report) : report_(report) {}
  ~WriteReport() {
    if (last_ >= 0 && last_ < 100) report_(100);
  }
  WriteReport(const WriteReport&) = delete;
  WriteReport& operator=(const WriteReport&) = delete;
  void attach(QPDFWriter& w) {
    if (!report_) return;
    w.registerProgressReporter(std::make_shared<QPDFWriter::FunctionProgressReporter>([this](int percent) {
      last_ = percent;
      report_(percent);
    }));
  }

 private:
  const std::function<void(int)>& report_;
  int last_ = -1;
};

// Streams under a filter the writer cannot undo (photos in DCT or JPX, scans in CCITT or JBIG2)
// go out as stored, as they would anyway: asked to filter them, the writer reads each one
// whole, finds it cannot, and reads it again.
void keepUnfilterableAsStored(QPDF& pdf) {
  for (auto& object : pdf.getAllObjects()) {
    if (!object.isStream() || !object.getFilterOnWrite()) continue;
    auto filter = object.getDict().getKey("/Filter");
    std::vector<QPDFObjectHandle> filters;
    if (filter.isName()) filters.push_back(filter);
    else if (filter.isArray()) filters = filter.getArrayAsVector();
    for (auto& f : filters) {
      if (f.isName() && (f.getName() == "/FlateDecode" || f.getName() == "/LZWDecode" || f.getName() == "/ASCII85Decode" ||
                         f.getName() == "/ASCIIHexDecode"))
        continue;
      object.setFilterOnWrite(false);
      break;
    }
  }
}

}  // namespace

void PdfEngine::SetWriteProgress(std::function<void(int percent)> report) { d->writeProgress = std::move(report); }

bool PdfEngine::CloseFile() {
  if (!d->needDoc()) return false;
  WriteReport report(d->writeProgress);
  try {
    d->flushPage(true);
    if (d->doc->getAllPages().empty()) {
      d->fail(PdfError::WriteFailed, "the document has no pages");
      d->dropDocument();
      return false;
    }
    d->finishWhole();
    d->fonts->finish();
    keepUnfilterableAsStored(*d->doc);
    // The document ID comes from the content, so the same input and settings give the same bytes.
    auto configure = [&](QPDFWriter& w) {
      w.setMinimumPDFVersion(d->minVersion);
      w.setDeterministicID(true);
    };
    if (d->file.empty()) {
      QPDFWriter w(*d->doc);
      w.setOutputMemory();
      configure(w);
      report.attach(w);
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
            try {
              FdOutput out(fd);
              QPDFWriter w(*d->doc);
              w.setOutputPipeline(&out);
              configure(w);
              report.attach(w);
              w.write();
              out.flush();
            } catch (const std::exception& e) {
              reason = writeFailure(e);
              return false;
            }
            return true;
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
