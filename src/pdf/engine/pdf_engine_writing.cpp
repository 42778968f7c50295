#include "pdf/engine/pdf_engine_impl.h"

#include "pdf/io/atomic_file.h"
#include "pdf/engine/document_id.h"
#include "pdf/io/file_output.h"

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

// The document ID. The writer's own deterministic ID is an MD5 of the output, which took a
// quarter of a run that copies pages; the file is written with the writer's fixed placeholder
// ID instead, and that is replaced in place by a hash of every byte written, so the same
// content still gives the same ID and the same bytes. Both IDs are the one value, as the
// writer makes them for a new document. The placeholder is looked for only where the
// cross-reference section that startxref points at holds the trailer, and must be there once.
constexpr std::string_view kPlaceholderId = "<31415926535897932384626433832795>";

std::runtime_error noPlaceForId() { return std::runtime_error("the document ID has no place in the written trailer"); }

// The trailer or the cross-reference stream's dictionary of the section that startxref points
// at, read whole however many keys it has, and where it starts (`regionAt`).
std::string trailerRegion(Output& out, qpdf_offset_t size, qpdf_offset_t& regionAt) {
  const qpdf_offset_t tailAt = std::max<qpdf_offset_t>(0, size - 1024);
  const std::string tail = out.readAt(tailAt, static_cast<std::size_t>(size - tailAt));
  const std::size_t startxref = tail.rfind("startxref");
  if (startxref == std::string::npos) throw noPlaceForId();
  char* end = nullptr;
  const long long xref = std::strtoll(tail.c_str() + startxref + 9, &end, 10);
  const qpdf_offset_t sectionEnd = tailAt + static_cast<qpdf_offset_t>(startxref);
  if (xref <= 0 || xref >= sectionEnd) throw noPlaceForId();
  // After a cross-reference table the trailer follows the table's entries (20 bytes
  // each under a line giving their count); a cross-reference stream holds it in its
  // dictionary, before the stream's data.
  regionAt = xref;
  std::string region;
  if (out.readAt(xref, 4) == "xref") {
    qpdf_offset_t lineAt = xref + 4;
    for (;;) {
      const std::string line = out.readAt(lineAt, 64);
      const std::size_t from = line.find_first_not_of(" \r\n");
      if (from == std::string::npos) throw noPlaceForId();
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
      if (afterFirst == first || afterCount == afterFirst || count < 0 || eol == std::string::npos)
        throw noPlaceForId();
      lineAt += static_cast<qpdf_offset_t>(eol + 1) + static_cast<qpdf_offset_t>(count) * 20;
      if (lineAt >= sectionEnd) throw noPlaceForId();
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
      if (want >= most) throw noPlaceForId();
    }
  }
  return region;
}

void placeDocumentId(Output& out) {
  const qpdf_offset_t size = out.flush();
  qpdf_offset_t regionAt = 0;
  const std::string region = trailerRegion(out, size, regionAt);
  std::string pair = std::string(kPlaceholderId) + std::string(kPlaceholderId);
  const std::size_t at = region.find(pair);
  if (at == std::string::npos || region.find(pair, at + 1) != std::string::npos) throw noPlaceForId();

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

// Filtered streams go out as stored. Left to it, the writer decodes those under LZW, ASCII85,
// ASCIIHex or a filter array and compresses them again: what it decodes of a damaged stream (an
// image whose predictor rows are wider than its data) is not what readers show of the input,
// and it holds each stream decoded whole. Photos and scans (DCT, JPX, CCITT, JBIG2) it would
// read whole, find it cannot undo, and read again. Unfiltered streams may still be compressed.
void keepFilteredAsStored(QPDF& pdf) {
  for (auto& object : pdf.getAllObjects())
    if (object.isStream() && object.getFilterOnWrite() && !object.getDict().getKey("/Filter").isNull())
      object.setFilterOnWrite(false);
}

// An input found damaged while the output was written: the output does not land.
class InputDamaged : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The library reads the inputs' streams as it writes them, and takes a read the system
// failed for damage: the output would lack what could not be read.
std::optional<Failure> unread(const ReadFailure& read) {
  if (read.error) return describeReadFailure(Step::Writing, read);
  return std::nullopt;
}

}  // namespace

void PdfEngine::SetWriteProgress(std::function<void(int percent)> report) { d->writeProgress = std::move(report); }

bool PdfEngine::Impl::finishForWriting() {
  flushPage(true);
  if (doc->getAllPages().empty()) return false;
  // An OpenType font program is PDF 1.6, the engine's other font kinds 1.3: known before a
  // claim is weighed against the version.
  if (fonts) needVersion(fonts->finish());
  finishWhole();
  keepFilteredAsStored(*doc);
  return true;
}

std::optional<Failure> PdfEngine::Impl::writeToMemory(const std::function<void(Output&)>& write, std::string& damaged) {
  try {
    StringOutput out(memory);
    write(out);
  } catch (const InputDamaged& e) {
    memory.clear();
    damaged = e.what();
  } catch (...) {
    memory.clear();
    throw;
  }
  if (const auto f = unread(readFailure())) {
    memory.clear();
    return f;
  }
  return std::nullopt;
}

std::optional<Failure> PdfEngine::Impl::writeToFile(const std::function<void(Output&)>& write, std::string& damaged) {
  // Written beside the target and renamed over it, so a failure leaves no partial file
  // and an old output as it was.
  std::string why;
  std::optional<Failure> filling;
  bool ok = atomic_file::replace(
      file,
      [&](int fd, std::string& reason) {
        try {
          FdOutput out(fd);
          write(out);
          filling = unread(readFailure());
        } catch (const InputDamaged& e) {
          // A read the system failed is told as that, not as the damage the library saw.
          filling = unread(readFailure());
          if (!filling) {
            damaged = e.what();
            return false;
          }
        } catch (const std::exception& e) {
          filling = describeFailure(Step::Writing, e, file, readFailure());
        }
        if (filling) reason = filling->text;
        return !filling;
      },
      why);
  if (!ok && damaged.empty()) return filling ? *filling : Failure{PdfError::WriteFailed, why};
  return std::nullopt;
}

bool PdfEngine::CloseFile() {
  if (!d->needDoc()) return false;
  WriteReport report(d->writeProgress);
  auto failed = [&](const Failure& f) {
    d->fail(f.code, f.text);
    d->dropDocument();
    return false;
  };
  try {
    if (!d->finishForWriting()) {
      d->fail(PdfError::WriteFailed, "the document has no pages");
      d->dropDocument();
      return false;
    }
    // The document ID comes from the content, so the same input and settings give the same bytes.
    auto write = [&](Output& out) {
      QPDFWriter w(*d->doc);
      w.setOutputPipeline(&out);
      w.setMinimumPDFVersion(d->minVersion);
      w.setStaticID(true);
      // An input in object streams gives an output as compact (PDF 1.5, which the writer sets);
      // any other is written as before.
      if (d->writtenCompact()) w.setObjectStreamMode(qpdf_o_generate);
      report.attach(w);
      w.write();
      // The writer read the streams of the inputs only now.
      if (std::string damage = d->inputsDamage(); !damage.empty()) throw InputDamaged(damage);
      placeDocumentId(out);
    };
    std::string damaged;
    const std::optional<Failure> f =
        d->file.empty() ? d->writeToMemory(write, damaged) : d->writeToFile(write, damaged);
    if (f) return failed(*f);
    if (!damaged.empty()) {
      d->fail(PdfError::Damaged, damaged);
      d->dropDocument();
      return false;
    }
  } catch (const std::exception& e) {
    return failed(describeFailure(Step::Writing, e, d->file, d->readFailure()));
  }
  // Written and renamed: the document is destroyed where nobody waits for it.
  d->dropDocument(true);
  return true;
}
