// The content check: whether an input page's content streams decode, judged before any copy
// or rendering of it, so every kind of import gives a damaged page the same verdict. The
// streams of the pages a run is likely to check next are read ahead and inflated on the
// check's threads (check/check_pool.h) meanwhile.
#include "pdf/engine/pdf_engine_impl.h"

#include "pdf/check/check_pool.h"

#include <qpdf/Pipeline.hh>
#include <qpdf/Pl_Discard.hh>
#include <qpdf/Pl_String.hh>
#include <qpdf/QPDFExc.hh>

#include <set>

namespace {

// Collects a stream's bytes as stored.
class RawSink : public Pipeline {
 public:
  explicit RawSink(std::vector<unsigned char>& to) : Pipeline("raw", nullptr), to_(to) {}
  void write(unsigned char const* data, size_t len) override { to_.insert(to_.end(), data, data + len); }
  void finish() override {}

 private:
  std::vector<unsigned char>& to_;
};

// The longest row a predictor may ask the library to hold: it allocates rows of that size
// before it decodes anything (a 12 KB file asked for half a gigabyte, twice).
constexpr double kPredictorRowLimit = 64.0 * 1024 * 1024;

// At most how many bytes one stored byte decodes to under a filter; 0 when unbounded.
double expansion(const std::string& filter) {
  if (filter == "/FlateDecode" || filter == "/Fl") return 1032;  // deflate's longest match per bit pair
  if (filter == "/LZWDecode" || filter == "/LZW") return 4096;   // a code never stands for more
  if (filter == "/RunLengthDecode" || filter == "/RL") return 64;
  if (filter == "/ASCII85Decode" || filter == "/A85") return 4;  // "z" is four zeros
  if (filter == "/ASCIIHexDecode" || filter == "/AHx") return 1;
  return 0;
}

}  // namespace

namespace pdf_engine_detail {

// The row is worked out in floating point: its factors are each up to 2^31 and their product
// overflows any integer.
bool predictorRowsFit(QPDFObjectHandle stream) {
  QPDFObjectHandle dict = stream.getDict();
  QPDFObjectHandle filters = dict.getKey("/Filter"), parms = dict.getKey("/DecodeParms");
  if (parms.isNull()) return true;
  std::vector<QPDFObjectHandle> chain = filters.isArray() ? filters.getArrayAsVector() : std::vector{filters};
  QPDFObjectHandle length = dict.getKey("/Length");
  // The most the data decodes to, step by step; unknown once a filter's output is unbounded.
  double most = length.isInteger() && length.getIntValue() >= 0 ? static_cast<double>(length.getIntValue()) : -1;
  for (std::size_t i = 0; i < chain.size(); ++i) {
    const std::string filter = chain[i].isName() ? chain[i].getName() : "";
    const double grows = expansion(filter);
    most = most >= 0 && grows > 0 ? most * grows : -1;
    QPDFObjectHandle p = parms.isArray() ? (i < static_cast<std::size_t>(parms.getArrayNItems())
                                                ? parms.getArrayItem(static_cast<int>(i))
                                                : QPDFObjectHandle::newNull())
                                         : (i == 0 ? parms : QPDFObjectHandle::newNull());
    if (!p.isDictionary() ||
        (filter != "/FlateDecode" && filter != "/Fl" && filter != "/LZWDecode" && filter != "/LZW"))
      continue;
    auto value = [&](const char* key, double fallback) {
      QPDFObjectHandle v = p.getKey(key);
      return v.isInteger() ? static_cast<double>(v.getIntValue()) : fallback;
    };
    if (value("/Predictor", 1) < 2) continue;
    const double row = value("/Columns", 1) * value("/Colors", 1) * value("/BitsPerComponent", 8) / 8;
    if (row > kPredictorRowLimit || (most >= 0 && row > most)) return false;
  }
  return true;
}

}  // namespace pdf_engine_detail

namespace {

// What reading page `aheadFor` ahead made the library say, held to be told with the library's
// next (lateDamage): the job took that page, or one sharing its content.
void takeAheadWarnings(ContentCheckState& check, int aheadFor) {
  auto found = check.aheadWarnings.find(aheadFor);
  if (found == check.aheadWarnings.end()) return;
  for (auto& warning : found->second) check.heldWarnings.push_back(std::move(warning));
  check.aheadWarnings.erase(found);
}

}  // namespace

bool PdfEngine::Impl::contentReadable(ImportFile& imp, int pageNo, std::string* joined) {
  if (!joined && imp.check.readable.count(pageNo)) return true;
  QPDFObjectHandle inputPage = imp.pages[pageNo - 1];
  QPDFObjectHandle contents = inputPage.getKey("/Contents");
  std::vector<QPDFObjectHandle> streams = streamsOf(contents);
  // What reading this page ahead made the library say is this page's now, and so is what
  // reading ahead another page said whose content this page shares.
  takeAheadWarnings(imp.check, pageNo);
  for (auto& stream : streams)
    if (auto ahead = imp.check.aheadPageOf.find(stream.getObjectID()); ahead != imp.check.aheadPageOf.end())
      takeAheadWarnings(imp.check, ahead->second);
  auto damaged = [&] {
    return fail(PdfError::DamagedContent,
                "page " + std::to_string(pageNo) + " of " + imp.name + " has damaged content");
  };
  // Content the file does not hold would leave the page blank. In a file read cleanly the
  // library says nothing of a reference to an object it lacks; in a damaged one it says so
  // only now, when it first reads the object.
  if (contentLost(contents)) {
    noLateDamage(imp, pageNo);
    return fail(PdfError::DamagedContent, pageDamagedText(imp.name, pageNo, "content is missing"));
  }
  // Before anything of the page is decoded.
  for (auto& stream : streams)
    if (stream.isStream() && !predictorRowsFit(stream)) return damaged();
  readAhead(imp, pageNo);
  takeAheadWarnings(imp.check, pageNo);
  if (!streamsDecode(imp, streams, joined)) return damaged();
  if (anyLostResource(pageAttribute(inputPage, "/Resources", true), imp.check.resourcesSeen)) {
    std::set<QPDFObjGen> seen;
    const std::string what = pageLoss(inputPage, seen, drawingOf(imp));
    if (!what.empty()) return fail(PdfError::Damaged, pageDamagedText(imp.name, pageNo, what));
  }
  if (!noLateDamage(imp, pageNo)) return false;
  imp.check.readable.insert(pageNo);
  return true;
}

bool PdfEngine::Impl::streamsDecode(ImportFile& imp, const std::vector<QPDFObjectHandle>& streams,
                                    std::string* joined) {
  for (QPDFObjectHandle stream : streams) {
    if (!stream.isStream()) continue;
    const int id = stream.getObjectID();
    if (!joined && imp.check.decodedStreams.count(id)) continue;
    // A stream ends a line: a comment at the end of one must not swallow the next.
    if (joined && !joined->empty() && joined->back() != '\n' && joined->back() != '\r') *joined += '\n';
    if (!decodeOne(imp, stream, joined, true)) return false;
  }
  return true;
}

bool PdfEngine::Impl::decodeOne(ImportFile& imp, QPDFObjectHandle stream, std::string* out, bool takeJob) {
  const int id = stream.getObjectID();
  auto job = imp.check.queued.jobs.find(id);
  if (job == imp.check.queued.jobs.end()) {
    if (!streamDecodes(stream, out)) return false;
    imp.check.decodedStreams.insert(id);
    return true;
  }
  std::shared_ptr<ContentJob> held = job->second;
  if (takeJob) {
    imp.check.queued.jobs.erase(job);
    imp.check.queued.bytes -= held->raw.size();
  }
  checkPool->wait(*held, inflates);
  if (!jobDecodes(*held, stream, out)) return false;
  if (takeJob) imp.check.decodedStreams.insert(id);
  return true;
}

DrawingReader& PdfEngine::Impl::drawingOf(ImportFile& imp) {
  // A stream the check has in hand is read from its bytes, left there for the check; one
  // decoded here as the check decodes it the check takes as read.
  if (!imp.drawing)
    imp.drawing = std::make_unique<DrawingReader>(
        [this, &imp](QPDFObjectHandle stream, std::string& out) { return decodeOne(imp, stream, &out, false); });
  return *imp.drawing;
}

bool PdfEngine::Impl::streamDecodes(QPDFObjectHandle stream, std::string* out) {
  return flateDecodes(stream, out) || libraryDecodes(stream, out);
}

bool PdfEngine::Impl::libraryDecodes(QPDFObjectHandle stream, std::string* out) {
  // The library decodes what it can of a stream cut short and only warns: that is damage too.
  // Every filter it decodes for readers is asked for (RunLength too, which its generalized
  // level leaves encoded), not those whose decoding loses data.
  QPDF* owner = stream.getOwningQPDF();
  const std::size_t warned = owner ? owner->numWarnings() : 0;
  try {
    bool decoded = false;
    if (out) {
      Pl_String sink("content", nullptr, *out);
      decoded = stream.pipeStreamData(&sink, 0, qpdf_dl_specialized, true);
    } else {
      Pl_Discard sink;
      decoded = stream.pipeStreamData(&sink, 0, qpdf_dl_specialized, true);
    }
    return decoded && (!owner || owner->numWarnings() == warned);
  } catch (const std::exception&) {
    return false;
  }
}

bool PdfEngine::Impl::jobDecodes(ContentJob& job, QPDFObjectHandle stream, std::string* out) {
  using Verdict = InflateCheck::Verdict;
  if (job.verdict == Verdict::Decoded && (!out || job.kept)) {
    if (out) *out += job.data;
    return true;
  }
  // What libdeflate refused, here or on a thread, the library judges, as in streamDecodes.
  if (job.verdict == Verdict::AskLibrary) return libraryDecodes(stream, out);
  // Larger than a thread holds, or wanted for a join and not kept: decoded here from the bytes
  // read, as flateDecodes decodes them.
  return inflates(job.raw.data(), job.raw.size(), out) || libraryDecodes(stream, out);
}

namespace {

// Whether a stream's only filter is /FlateDecode, without parameters: what flateDecodes takes.
bool flateAlone(QPDFObjectHandle dict) {
  auto filter = dict.getKey("/Filter");
  if (filter.isArray() && filter.getArrayNItems() == 1) filter = filter.getArrayItem(0);
  return filter.isNameAndEquals("/FlateDecode") && dict.getKey("/DecodeParms").isNull();
}

// Reads a stream's stored bytes into `raw`; false when the library cannot.
bool readStored(QPDFObjectHandle stream, std::vector<unsigned char>& raw) {
  RawSink sink(raw);
  try {
    bool filtered = false;
    return stream.pipeStreamData(&sink, &filtered, 0, qpdf_dl_none, true, false);
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

bool PdfEngine::Impl::flateDecodes(QPDFObjectHandle stream, std::string* out) {
  if (!flateAlone(stream.getDict())) return false;
  // The stored bytes go into the checker's own buffer: the library's copy grew a buffer for
  // every stream and then copied it out again.
  auto& raw = inflates.input();
  raw.clear();
  if (!readStored(stream, raw)) return false;
  return inflates(raw.data(), raw.size(), out);
}

bool PdfEngine::Impl::checkThreadsStarted() {
  if (checkPool) return true;
  const unsigned threads =
      checkThreads > 0 ? static_cast<unsigned>(std::min(checkThreads, static_cast<int>(CheckPool::kCheckersAtMost)) - 1)
                       : CheckPool::threadsForMachine();
  if (threads == 0) return false;
  checkPool = std::make_shared<CheckPool>(threads);
  return true;
}

bool PdfEngine::Impl::queuePageAhead(ImportFile& imp, int next, std::size_t streamsAtMost, std::size_t bytesAtMost) {
  std::vector<QPDFObjectHandle> streams = streamsOf(imp.pages[next - 1].getKey("/Contents"));
  // A page of several streams is joined from what the check decoded (makeTemplate).
  const bool several = streams.size() > 1;
  for (auto& stream : streams) {
    if (imp.check.queued.jobs.size() >= streamsAtMost || imp.check.queued.bytes >= bytesAtMost) return false;
    if (!stream.isStream()) continue;
    const int id = stream.getObjectID();
    imp.check.aheadPageOf.emplace(id, next);
    if (imp.check.decodedStreams.count(id) || imp.check.queued.jobs.count(id)) continue;
    QPDFObjectHandle dict = stream.getDict();
    if (!flateAlone(dict)) continue;
    // A stream too small to be worth a thread is read when its page comes, and so is one
    // too large for a thread's room (its first try wants four times the stored bytes).
    QPDFObjectHandle length = dict.getKey("/Length");
    if (!length.isInteger() || length.getIntValue() < static_cast<long long>(CheckPool::kWorthAThread) ||
        static_cast<unsigned long long>(length.getIntValue()) >
            CheckPool::kThreadRoom / InflateCheck::kRoomPerStoredByte)
      continue;
    auto job = std::make_shared<ContentJob>();
    // A length is what the file claims: no stream holds more than the file.
    job->raw.reserve(std::min(static_cast<std::size_t>(length.getIntValue()), imp.size));
    if (!readStored(stream, job->raw)) continue;
    // So is one whose names a walk over the drawing will read (drawingOf).
    job->keep = several || (imp.drawing && imp.drawing->streamsRead() > 0);
    imp.check.queued.bytes += job->raw.size();
    imp.check.queued.jobs.emplace(id, job);
    checkPool->add(std::move(job));
  }
  imp.check.pagesReadAhead[next - 1] = true;
  return true;
}

void PdfEngine::Impl::readAhead(ImportFile& imp, int pageNo) {
  if (!checkThreadsStarted()) return;
  imp.check.likelyPages.note(pageNo);
  if (imp.check.pagesReadAhead.empty()) imp.check.pagesReadAhead.resize(imp.pages.size());
  // A few pages for each thread, and never much in memory: the pages are read as they come.
  const unsigned checkers = checkPool->threads() + 1;
  const int pages = CheckPool::kPagesAheadPerChecker * static_cast<int>(checkers);
  const std::size_t streamsAtMost = CheckPool::kStreamsQueuedPerChecker * checkers,
                    bytesAtMost = CheckPool::kBytesQueuedAtMost;
  for (int next : imp.check.likelyPages.next(pages, static_cast<int>(imp.pages.size()))) {
    if (imp.check.readable.count(next) || imp.check.pagesReadAhead[next - 1]) continue;
    // Reading ahead decides nothing: what the library says meanwhile is the page's, told if
    // the job takes it (contentReadable), and what fails here its own check meets again.
    const std::size_t before = imp.pdf->numWarnings();
    bool room = true;
    try {
      room = queuePageAhead(imp, next, streamsAtMost, bytesAtMost);
    } catch (const std::exception&) {
      room = false;
    }
    if (imp.pdf->numWarnings() > before) {
      std::vector<QPDFExc> all = imp.pdf->getWarnings();
      const auto said = all.begin() + static_cast<std::ptrdiff_t>(before);
      imp.check.heldWarnings.insert(imp.check.heldWarnings.end(), all.begin(), said);
      auto& ahead = imp.check.aheadWarnings[next];
      ahead.insert(ahead.end(), said, all.end());
    }
    if (!room) return;
  }
}

void PdfEngine::Impl::dropChecks(ImportFile& imp) {
  if (checkPool && !imp.check.queued.jobs.empty()) {
    std::vector<std::shared_ptr<ContentJob>> jobs;
    for (auto& [id, job] : imp.check.queued.jobs) jobs.push_back(job);
    checkPool->drop(jobs);
  }
  imp.check.queued = QueuedChecks();
}
