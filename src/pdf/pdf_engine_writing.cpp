#include "pdf/pdf_engine_impl.h"

#include "pdf/atomic_file.h"
#include "pdf/document_id.h"

#include <qpdf/QPDFSystemError.hh>
#include <qpdf/Pipeline.hh>
#include <qpdf/QPDFWriter.hh>
#include <xxhash.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Why writing failed, in words an operator can act on rather than the library's text, which
// goes to the log with the output's name.
std::string writeFailure(const std::exception& e, const std::string& file) {
  if (auto* sys = dynamic_cast<const QPDFSystemError*>(&e)) return atomic_file::reason(sys->getErrno());
  if (dynamic_cast<const std::bad_alloc*>(&e)) return kOutOfMemory;
  logLibraryError(file.empty() ? std::string("the output document") : file, e.what());
  return "the file could not be written";
}

// Where the output goes: its bytes are hashed on the way for the document ID.
class Output : public Pipeline {
 public:
  Output() : Pipeline("output", nullptr), hash_(XXH3_createState()) {
    if (!hash_) throw std::bad_alloc();
    XXH3_128bits_reset(hash_.get());
  }
  // The writer finishes its pipeline after every stream; nothing is done until the end.
  void finish() override {}
  // Sends what is still held, and returns the size written.
  virtual qpdf_offset_t flush() = 0;
  virtual std::string readAt(qpdf_offset_t offset, std::size_t length) = 0;
  virtual void writeAt(qpdf_offset_t offset, const std::string& bytes) = 0;
  XXH128_hash_t digest() const { return XXH3_128bits_digest(hash_.get()); }

 protected:
  void hash(const void* data, std::size_t len) { XXH3_128bits_update(hash_.get(), data, len); }

 private:
  struct Free {
    void operator()(XXH3_state_t* s) const { XXH3_freeState(s); }
  };
  std::unique_ptr<XXH3_state_t, Free> hash_;
};

// The output file through one buffer of our own: the writer hands over hundreds of thousands of
// small pieces, and each went through a locked stdio call.
class FdOutput : public Output {
 public:
  explicit FdOutput(int fd) : fd_(fd), buffer_(new unsigned char[kSize]) {}
  void write(unsigned char const* data, size_t len) override {
    if (used_ + len > kSize) send();
    if (len >= kSize) {
      writeAll(data, len);
      return;
    }
    std::memcpy(buffer_.get() + used_, data, len);
    used_ += len;
  }
  qpdf_offset_t flush() override {
    send();
    return written_;
  }
  std::string readAt(qpdf_offset_t offset, std::size_t length) override {
    std::string bytes(length, '\0');
    std::size_t done = 0;
    while (done < length) {
      ssize_t got = ::pread(fd_, bytes.data() + done, length - done, offset + static_cast<qpdf_offset_t>(done));
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) throw QPDFSystemError("read", errno);
      if (got == 0) break;
      done += static_cast<std::size_t>(got);
    }
    bytes.resize(done);
    return bytes;
  }
  void writeAt(qpdf_offset_t offset, const std::string& bytes) override {
    std::size_t done = 0;
    while (done < bytes.size()) {
      ssize_t put = ::pwrite(fd_, bytes.data() + done, bytes.size() - done, offset + static_cast<qpdf_offset_t>(done));
      if (put < 0 && errno == EINTR) continue;
      if (put < 0) throw QPDFSystemError("write", errno);
      done += static_cast<std::size_t>(put);
    }
  }

 private:
  static constexpr std::size_t kSize = 1 << 16;
  void send() {
    if (used_ == 0) return;
    std::size_t n = used_;
    used_ = 0;
    writeAll(buffer_.get(), n);
  }
  void writeAll(const unsigned char* data, std::size_t len) {
    hash(data, len);
    written_ += static_cast<qpdf_offset_t>(len);
    while (len > 0) {
      ssize_t done = ::write(fd_, data, len);
      if (done < 0 && errno == EINTR) continue;
      if (done < 0) throw QPDFSystemError("write", errno);
      data += done;
      len -= static_cast<std::size_t>(done);
    }
    writeBehind();
  }
  // The disk starts on what is written while the rest is made, so the closing fsync waits for
  // little more than its last piece. Only a hint: where it is not taken, fsync does it all.
  void writeBehind() {
#ifdef __linux__
    if (written_ - started_ < static_cast<qpdf_offset_t>(kBehind)) return;
    ::sync_file_range(fd_, started_, written_ - started_, SYNC_FILE_RANGE_WRITE);
    started_ = written_;
#endif
  }
  static constexpr std::size_t kBehind = std::size_t{1} << 20;
  int fd_;
  std::unique_ptr<unsigned char[]> buffer_;
  std::size_t used_ = 0;
  qpdf_offset_t written_ = 0;
  qpdf_offset_t started_ = 0;  // where the disk was last asked to start
};

// The output in memory, written straight into the engine's buffer.
class StringOutput : public Output {
 public:
  explicit StringOutput(std::string& out) : out_(out) { out_.clear(); }
  void write(unsigned char const* data, size_t len) override {
    hash(data, len);
    out_.append(reinterpret_cast<const char*>(data), len);
  }
  qpdf_offset_t flush() override { return static_cast<qpdf_offset_t>(out_.size()); }
  std::string readAt(qpdf_offset_t offset, std::size_t length) override {
    const auto at = static_cast<std::size_t>(std::min<qpdf_offset_t>(offset, static_cast<qpdf_offset_t>(out_.size())));
    return out_.substr(at, length);
  }
  void writeAt(qpdf_offset_t offset, const std::string& bytes) override {
    out_.replace(static_cast<std::size_t>(offset), bytes.size(), bytes);
  }

 private:
  std::string& out_;
};

// The document ID. The writer's own deterministic ID is an MD5 of the output, which took a
// quarter of a run that copies pages; the file is written with the writer's fixed placeholder
// ID instead, and that is replaced in place by a hash of every byte written, so the same
// content still gives the same ID and the same bytes. Both IDs are the one value, as the
// writer makes them for a new document. The placeholder is looked for only where the
// cross-reference section that startxref points at holds the trailer, and must be there once.
constexpr std::string_view kPlaceholderId = "<31415926535897932384626433832795>";

void placeDocumentId(Output& out) {
  const qpdf_offset_t size = out.flush();
  auto broken = [] { return std::runtime_error("the document ID has no place in the written trailer"); };
  const qpdf_offset_t tailAt = std::max<qpdf_offset_t>(0, size - 1024);
  const std::string tail = out.readAt(tailAt, static_cast<std::size_t>(size - tailAt));
  const std::size_t startxref = tail.rfind("startxref");
  if (startxref == std::string::npos) throw broken();
  char* end = nullptr;
  const long long xref = std::strtoll(tail.c_str() + startxref + 9, &end, 10);
  const qpdf_offset_t sectionEnd = tailAt + static_cast<qpdf_offset_t>(startxref);
  if (xref <= 0 || xref >= sectionEnd) throw broken();
  // The trailer or the cross-reference stream's dictionary is read whole, however many keys
  // it has: after a cross-reference table the trailer follows the table's entries (20 bytes
  // each under a line giving their count); a cross-reference stream holds it in its
  // dictionary, before the stream's data.
  qpdf_offset_t regionAt = xref;
  std::string region;
  if (out.readAt(xref, 4) == "xref") {
    qpdf_offset_t lineAt = xref + 4;
    for (;;) {
      const std::string line = out.readAt(lineAt, 64);
      const std::size_t from = line.find_first_not_of(" \r\n");
      if (from == std::string::npos) throw broken();
      if (line.compare(from, 7, "trailer") == 0) {
        regionAt = lineAt + static_cast<qpdf_offset_t>(from);
        break;
      }
      const char* first = line.c_str() + from;
      char* afterFirst = nullptr;
      char* afterCount = nullptr;
      std::strtoll(first, &afterFirst, 10);
      const long long count = std::strtoll(afterFirst, &afterCount, 10);
      const std::size_t eol = line.find('\n', from);
      if (afterFirst == first || afterCount == afterFirst || count < 0 || eol == std::string::npos) throw broken();
      lineAt += static_cast<qpdf_offset_t>(eol + 1) + static_cast<qpdf_offset_t>(count) * 20;
      if (lineAt >= sectionEnd) throw broken();
    }
    region = out.readAt(regionAt, static_cast<std::size_t>(sectionEnd - regionAt));
  } else {
    const auto most = static_cast<std::size_t>(sectionEnd - xref);
    for (std::size_t want = 4096;; want *= 2) {
      region = out.readAt(xref, std::min(want, most));
      const std::size_t data = region.find("stream");
      if (data != std::string::npos) {
        region.resize(data);
        break;
      }
      if (want >= most) throw broken();
    }
  }
  std::string pair = std::string(kPlaceholderId) + std::string(kPlaceholderId);
  const std::size_t at = region.find(pair);
  if (at == std::string::npos || region.find(pair, at + 1) != std::string::npos) throw broken();

  XXH128_canonical_t canonical;
  XXH128_canonicalFromHash(&canonical, out.digest());
  std::string id = "<";
  static const char hex[] = "0123456789abcdef";
  for (unsigned char byte : canonical.digest) {
    id += hex[byte >> 4];
    id += hex[byte & 15];
  }
  id += '>';
  out.writeAt(regionAt + static_cast<qpdf_offset_t>(at), id + id);
}

}  // namespace

std::string pdf_document_id::withDocumentId(const std::string& written) {
  std::string bytes;
  StringOutput out(bytes);
  out.write(reinterpret_cast<const unsigned char*>(written.data()), written.size());
  placeDocumentId(out);
  return bytes;
}

namespace {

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
      if (f.isName() && (f.getName() == "/FlateDecode" || f.getName() == "/LZWDecode" ||
                         f.getName() == "/ASCII85Decode" || f.getName() == "/ASCIIHexDecode"))
        continue;
      object.setFilterOnWrite(false);
      break;
    }
  }
}

// Objects in object streams are listed only by cross-reference streams, so a file with a
// plain table is answered without going through its objects.
bool usesObjectStreams(QPDF& pdf) {
  auto trailer = pdf.getTrailer();
  if (!trailer.getKey("/Type").isNameAndEquals("/XRef") && !trailer.hasKey("/XRefStm")) return false;
  for (const auto& [object, entry] : pdf.getXRefTable())
    if (entry.getType() == 2) return true;
  return false;
}

// A PDF/X-1a or X-3 job, by its document info or its XMP: those are made on PDF 1.3 and 1.4,
// which have no object streams.
bool earlyPdfX(QPDF& pdf) {
  auto early = [](std::string_view version) {
    const std::size_t from = version.find_first_not_of(" \t\r\n");
    if (from == std::string_view::npos) return false;
    version.remove_prefix(from);
    return version.starts_with("PDF/X-1") || version.starts_with("PDF/X-3");
  };
  auto info = pdf.getTrailer().getKey("/Info");
  if (info.isDictionary()) {
    auto version = info.getKey("/GTS_PDFXVersion");
    if (version.isString() && early(version.getUTF8Value())) return true;
  }
  auto metadata = pdf.getRoot().getKey("/Metadata");
  if (!metadata.isStream()) return false;
  std::string xmp;
  try {
    auto data = metadata.getStreamData(qpdf_dl_generalized);
    xmp.assign(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
  } catch (const std::exception&) {
    return false;
  }
  // As an attribute (pdfxid:GTS_PDFXVersion="PDF/X-3:2002") or an element's text, after its
  // start tag and whatever attributes that has.
  constexpr std::string_view key = "GTS_PDFXVersion";
  for (std::size_t at = xmp.find(key); at != std::string::npos; at = xmp.find(key, at + key.size())) {
    const std::size_t next = xmp.find_first_not_of(" \t\r\n", at + key.size());
    if (next == std::string::npos) break;
    const std::size_t value = xmp[next] == '=' ? xmp.find_first_of("\"'", next) : xmp.find('>', next);
    if (value == std::string::npos) break;
    if (early(std::string_view(xmp).substr(value + 1))) return true;
  }
  return false;
}

// Whether `pdf` keeps objects in object streams and may (no PDF/X-1a or X-3 job).
bool writtenCompact(QPDF& pdf) { return usesObjectStreams(pdf) && !earlyPdfX(pdf); }

}  // namespace

void PdfEngine::SetWriteProgress(std::function<void(int percent)> report) { d->writeProgress = std::move(report); }

bool PdfEngine::CloseFile() {
  if (!d->needDoc()) return false;
  WriteReport report(d->writeProgress);
  // Running out of memory is said as every operation says it.
  auto failed = [&](const std::string& why) {
    d->fail(why == kOutOfMemory ? PdfError::OutOfMemory : PdfError::WriteFailed, why);
    d->dropDocument();
    return false;
  };
  try {
    d->flushPage(true);
    if (d->doc->getAllPages().empty()) {
      d->fail(PdfError::WriteFailed, "the document has no pages");
      d->dropDocument();
      return false;
    }
    d->finishWhole();
    if (d->fonts) d->fonts->finish();
    keepUnfilterableAsStored(*d->doc);
    // The document ID comes from the content, so the same input and settings give the same bytes.
    auto write = [&](Output& out) {
      QPDFWriter w(*d->doc);
      w.setOutputPipeline(&out);
      w.setMinimumPDFVersion(d->minVersion);
      w.setStaticID(true);
      // An input in object streams gives an output as compact; any other is written as before.
      if (QPDF* first = d->firstSource(); first && writtenCompact(*first)) w.setObjectStreamMode(qpdf_o_generate);
      report.attach(w);
      w.write();
      placeDocumentId(out);
    };
    if (d->file.empty()) {
      try {
        StringOutput out(d->memory);
        write(out);
      } catch (...) {
        d->memory.clear();
        throw;
      }
    } else {
      // Written beside the target and renamed over it, so a failure leaves no partial file
      // and an old output as it was.
      std::string why;
      bool ok = atomic_file::replace(
          d->file,
          [&](int fd, std::string& reason) {
            try {
              FdOutput out(fd);
              write(out);
            } catch (const std::exception& e) {
              reason = writeFailure(e, d->file);
              return false;
            }
            return true;
          },
          why);
      if (!ok) return failed(why);
    }
  } catch (const std::exception& e) {
    return failed(writeFailure(e, d->file));
  }
  // Written and renamed: the document is destroyed where nobody waits for it.
  d->dropDocument(true);
  return true;
}
