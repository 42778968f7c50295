#include "pdf/engine/pdf_engine_impl.h"

#include "pdf/check/check_pool.h"
#include "pdf/io/file_ending.h"
#include "pdf/io/file_source.h"
#include "pdf/engine/freed_memory.h"

#include <qpdf/Pipeline.hh>
#include <qpdf/Pl_Discard.hh>
#include <qpdf/Pl_String.hh>
#include <qpdf/QPDFExc.hh>

#include <filesystem>
#include <set>

namespace fs = std::filesystem;

namespace {

// "<file> is damaged (<what>)": what every refusal of a damaged file at open says.
std::string damagedText(const std::string& file, const std::string& what) {
  return file + " is damaged (" + what + ")";
}

// The streams a page's /Contents lists: one, an array of them, or none.
std::vector<QPDFObjectHandle> streamsOf(QPDFObjectHandle contents) {
  if (contents.isStream()) return {contents};
  if (contents.isArray()) return contents.getArrayAsVector();
  return {};
}

// The first font, image or form that `content` draws with from `resources` (and those of the
// forms it draws, each form once: `seen`) which the file does not hold, as "font /F1"; empty
// when none is lost. The library leaves a key whose object is gone out of a dictionary's list,
// so the names are taken from what the content uses. The forms are read from a list of those
// still to read, at most kMaxNesting levels down: a page nested deeper is refused when it is
// used (nestingReadable).
std::string lostResource(QPDFObjectHandle pageContent, QPDFObjectHandle pageResources, std::set<QPDFObjGen>& seen) {
  struct Drawn {
    QPDFObjectHandle content, resources;
    int level;
  };
  std::vector<Drawn> toRead{{pageContent, pageResources, 0}};
  while (!toRead.empty()) {
    auto [content, resources, level] = toRead.back();
    toRead.pop_back();
    if (lost(resources)) return "resources";
    NamesDrawn used;
    for (auto& stream : streamsOf(content)) {
      if (!stream.isStream()) continue;
      try {
        stream.parseAsContents(&used);
      } catch (const std::exception&) {
        // What cannot be read is the content check's to refuse.
      }
    }
    QPDFObjectHandle fonts = resources.isDictionary() ? resources.getKey("/Font") : QPDFObjectHandle::newNull();
    QPDFObjectHandle xobjects = resources.isDictionary() ? resources.getKey("/XObject") : QPDFObjectHandle::newNull();
    const std::vector<std::string> fontsUsed = used.of("/Font"), xobjectsUsed = used.of("/XObject");
    if (!fontsUsed.empty() && lost(fonts)) return "fonts";
    if (!xobjectsUsed.empty() && lost(xobjects)) return "images and forms";
    for (const auto& name : fontsUsed)
      if (fonts.isDictionary() && lost(fonts.getKey(name))) return "font " + name;
    std::vector<Drawn> inner;
    for (const auto& name : xobjectsUsed) {
      if (!xobjects.isDictionary()) break;
      QPDFObjectHandle item = xobjects.getKey(name);
      if (lost(item)) return "image or form " + name;
      if (!item.isStream() || !item.getDict().getKey("/Subtype").isNameAndEquals("/Form")) continue;
      if (level >= kMaxNesting || !seen.insert(item.getObjGen()).second) continue;
      QPDFObjectHandle own = item.getDict().getKey("/Resources");
      inner.push_back({item, own.isNull() && !own.isIndirect() ? resources : own, level + 1});
    }
    // The first form drawn is read first, as a reader meets them.
    toRead.insert(toRead.end(), inner.rbegin(), inner.rend());
  }
  return {};
}

// What a page refers to that the file does not hold, as "content is missing" or "font /F1 is
// missing"; empty when nothing is. `seen` holds the forms already looked into.
std::string pageLoss(QPDFObjectHandle page, std::set<QPDFObjGen>& seen) {
  if (!page.isDictionary()) return "page is missing";
  QPDFObjectHandle contents = page.getKey("/Contents");
  bool contentLost = lost(contents);
  if (contents.isArray())
    for (const auto& item : contents.aitems()) contentLost = contentLost || lost(item);
  if (contentLost) return "content is missing";
  if (contents.isStream() || contents.isArray()) {
    const std::string what = lostResource(contents, pageAttribute(page, "/Resources", true), seen);
    if (!what.empty()) return what + " is missing";
  }
  QPDFObjectHandle annots = page.getKey("/Annots");
  if (lost(annots)) return "annotations are missing";
  if (annots.isArray())
    for (QPDFObjectHandle annot : annots.aitems()) {
      if (lost(annot)) return "annotation is missing";
      if (!annot.isDictionary()) continue;
      QPDFObjectHandle ap = annot.getKey("/AP");
      if (lost(ap)) return "annotation's appearance is missing";
      if (!ap.isDictionary()) continue;
      for (const char* key : {"/N", "/D", "/R"}) {
        QPDFObjectHandle look = ap.getKey(key);
        bool gone = lost(look);
        if (look.isDictionary() && !look.isStream())
          for (auto [state, stream] : look.getDictAsMap()) gone = gone || lost(stream);
        if (gone) return "annotation's appearance is missing";
      }
    }
  return {};
}

// Whether a font or XObject listed in `resources`, or in those of the forms listed there, is a
// reference the file does not hold. The library leaves such keys out of a dictionary's keys,
// not out of its map. Walked from a list; what is in `seen` (dictionaries and forms already
// looked at, for any page of the file) is not looked at again.
bool anyLostResource(QPDFObjectHandle resources, std::set<QPDFObjGen>& seen) {
  std::vector<QPDFObjectHandle> open{resources};
  auto met = [&](QPDFObjectHandle object) { return object.isIndirect() && !seen.insert(object.getObjGen()).second; };
  while (!open.empty()) {
    QPDFObjectHandle res = open.back();
    open.pop_back();
    if (lost(res)) return true;
    if (!res.isDictionary() || met(res)) continue;
    for (const char* kind : {"/Font", "/XObject"}) {
      QPDFObjectHandle listed = res.getKey(kind);
      if (lost(listed)) return true;
      if (!listed.isDictionary() || met(listed)) continue;
      for (auto [name, item] : listed.getDictAsMap()) {
        if (lost(item)) return true;
        if (!item.isStream() || !item.isIndirect() || met(item)) continue;
        QPDFObjectHandle own = item.getDict().getKey("/Resources");
        if (!own.isNull() || own.isIndirect()) open.push_back(own);
      }
    }
  }
  return false;
}

// Whether a warning of the library says an object of the file could not be read or found: it
// then stands as null wherever it is used.
bool saysObjectLost(const QPDFExc& warning) {
  return warning.getMessageDetail().find("not found in file after regenerating cross reference table") !=
         std::string::npos;
}

// "object 12 0", as such a warning names it.
std::string lostObjectNamed(const QPDFExc& warning) {
  const std::string& what = warning.getMessageDetail();
  const std::size_t at = what.find("object ");
  const std::size_t end = what.find(" not found", at);
  return at == std::string::npos || end == std::string::npos ? std::string("an object") : what.substr(at, end - at);
}

// The refusal of a page tree that nests deeper than kMaxPageTreeLevels; empty for one that
// does not. Walked from a list, each node once, before the library lists the pages by
// recursion.
std::string pageTreeDamage(const std::string& file, QPDF& pdf) {
  struct Node {
    QPDFObjectHandle node;
    int level;
  };
  std::vector<Node> open{{pdf.getRoot().getKey("/Pages"), 1}};
  std::set<QPDFObjGen> seen;
  while (!open.empty()) {
    auto [node, level] = std::move(open.back());
    open.pop_back();
    if (!node.isDictionary() || (node.isIndirect() && !seen.insert(node.getObjGen()).second)) continue;
    if (level > kMaxPageTreeLevels)
      return damagedText(file, "its page tree nests more than " + std::to_string(kMaxPageTreeLevels) + " levels deep");
    QPDFObjectHandle kids = node.getKey("/Kids");
    if (!kids.isArray()) continue;
    for (QPDFObjectHandle kid : kids.aitems())
      if (kid.isDictionary() && kid.hasKey("/Kids")) open.push_back({kid, level + 1});
  }
  return {};
}

// What is damaged in `pdf`, read from `file` with `pages` listed, in the words of its refusal;
// empty when nothing is. The objects pages refer to are looked at only when the library warned
// (rebuilt the cross-reference or could not read an object): a file read cleanly costs nothing.
std::string damageOf(const std::string& file, QPDF& pdf, std::vector<QPDFObjectHandle>& pages) {
  using file_ending::Ending;
  const Ending ending = file_ending::ending_of(file);
  // The library reads the revision before the update, or rebuilds one from part of it.
  if (ending == Ending::CutInUpdate) return damagedText(file, "cut inside an update");
  const bool warned = pdf.anyWarnings();
  std::string lostAtOpen;
  if (warned) {
    // A file cut short is rebuilt by the library from what is left; refuse it all the same.
    if (ending == Ending::NoEnd && !file_ending::marked_at_end(file)) return damagedText(file, "incomplete file");
    // So is the end of a file without its beginning (the rest of a job copied in two pieces):
    // rebuilt, it still lists pages it no longer holds.
    bool noHeader = false, rebuilt = false;
    for (const auto& warning : pdf.getWarnings()) {
      const std::string& what = warning.getMessageDetail();
      noHeader = noHeader || what.find(file_ending::kNoHeaderWarning) != std::string::npos;
      rebuilt = rebuilt || what.find(file_ending::kRebuildWarning) != std::string::npos;
      if (lostAtOpen.empty() && saysObjectLost(warning)) lostAtOpen = lostObjectNamed(warning);
    }
    if (noHeader && rebuilt && !file_ending::header_before_first_object(file))
      return damagedText(file, "its beginning is missing");
  }
  // The library lists a page it cannot find as null: every writer would copy it as one.
  for (std::size_t i = 0; i < pages.size(); ++i)
    if (!pages[i].isDictionary()) return damagedText(file, "page " + std::to_string(i + 1) + " is missing");
  if (!warned) return {};
  // A page whose content, fonts or images went with the damage would come out blank.
  std::set<QPDFObjGen> seen;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    const std::string what = pageLoss(pages[i], seen);
    if (!what.empty()) return damagedText(file, "page " + std::to_string(i + 1) + "'s " + what);
  }
  if (!lostAtOpen.empty()) return damagedText(file, lostAtOpen + " is missing");
  return {};
}

// What the library found lost in `pdf` since it was last asked, as the refusal's words naming
// `name` and, where one of `pages` shows the loss, the page (page `pageNo` first, when given):
// "a.pdf is damaged (page 3's content is missing)". Empty when it warned of no lost object.
// The library reads objects when they are first used, so this is asked after each step.
// `held` are warnings taken from the library before (readAhead), told with its own.
std::string lateDamage(QPDF& pdf, const std::string& name, const std::vector<QPDFObjectHandle>& pages, int pageNo,
                       std::vector<QPDFExc>* held = nullptr) {
  if (!pdf.anyWarnings() && (!held || held->empty())) return {};
  std::vector<QPDFExc> warnings;
  if (held) warnings.swap(*held);
  for (auto& warning : pdf.getWarnings()) warnings.push_back(std::move(warning));
  std::string object;
  for (const auto& warning : warnings)
    if (object.empty() && saysObjectLost(warning)) object = lostObjectNamed(warning);
  if (object.empty()) return {};
  std::set<QPDFObjGen> seen;
  auto loss = [&](std::size_t i) {
    const std::string what = pageLoss(pages[i], seen);
    return what.empty() ? what : damagedText(name, "page " + std::to_string(i + 1) + "'s " + what);
  };
  const bool known = pageNo >= 1 && pageNo <= static_cast<int>(pages.size());
  if (known)
    if (std::string found = loss(static_cast<std::size_t>(pageNo - 1)); !found.empty()) return found;
  for (std::size_t i = 0; i < pages.size(); ++i)
    if (std::string found = loss(i); !found.empty()) return found;
  return damagedText(name,
                     known ? object + " of page " + std::to_string(pageNo) + " is missing" : object + " is missing");
}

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

// Whether every predictor of the stream's filters asks for a row that the data can fill and
// that is not beyond kPredictorRowLimit. The row is worked out in floating point: its factors
// are each up to 2^31 and their product overflows any integer.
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

}  // namespace

InPageAttributes& PdfEngine::Impl::inPage(ImportFile& imp, int pageNo) {
  if (imp.attributes.empty()) imp.attributes.resize(imp.pages.size());
  return imp.attributes[pageNo - 1];
}

const std::optional<PdfRect>& PdfEngine::Impl::inBox(ImportFile& imp, int pageNo, bool crop) {
  auto& a = inPage(imp, pageNo);
  const std::uint8_t bit = crop ? InPageAttributes::Crop : InPageAttributes::Media;
  auto& box = crop ? a.crop : a.media;
  if (!(a.read & bit)) {
    box = rectOf(pageAttribute(imp.pages[pageNo - 1], crop ? "/CropBox" : "/MediaBox", true));
    a.read |= bit;
  }
  return box;
}

int PdfEngine::Impl::inRotation(ImportFile& imp, int pageNo) {
  auto& a = inPage(imp, pageNo);
  if (!(a.read & InPageAttributes::Rotation)) {
    auto rotate = pageAttribute(imp.pages[pageNo - 1], "/Rotate", true);
    a.rotation = rotate.isNumber() ? viewerRotation(rotate.getNumericValue()) : 0;
    a.read |= InPageAttributes::Rotation;
  }
  return a.rotation;
}

PdfRect PdfEngine::Impl::shownBox(ImportFile& imp, int pageNo) {
  auto usable = [](const PdfRect& r) { return r.width() >= 1 && r.height() >= 1; };
  const auto& crop = inBox(imp, pageNo, true);
  const auto& media = inBox(imp, pageNo, false);
  if (media && usable(*media)) {
    if (!crop) return *media;
    // Viewers show the crop box within the paper: a crop box larger than the media box, or
    // off it, shows the media box or the part the two share.
    const PdfRect shared{std::max(crop->Left, media->Left), std::max(crop->Bottom, media->Bottom),
                         std::min(crop->Right, media->Right), std::min(crop->Top, media->Top)};
    return usable(shared) ? shared : *media;
  }
  // Without paper to clip to, the crop box is all there is.
  if (crop && usable(*crop)) return *crop;
  // What readers show for a page without a usable box.
  return PdfRect{0, 0, 612, 792};
}

bool PdfEngine::Impl::noLateDamage(ImportFile& imp, int pageNo) {
  if (imp.damage.empty()) imp.damage = lateDamage(*imp.pdf, imp.name, imp.pages, pageNo, &imp.heldWarnings);
  return imp.damage.empty() || fail(PdfError::Damaged, imp.damage);
}

std::string PdfEngine::Impl::inputsDamage() {
  for (auto& [handle, imp] : imports)
    if (std::string found = lateDamage(*imp.pdf, imp.name, imp.pages, 0, &imp.heldWarnings); !found.empty())
      return found;
  for (auto& pdf : retired) {
    if (!pdf->anyWarnings()) continue;
    const std::string name = fs::path(pdf->getFilename()).filename().string();
    if (std::string found = lateDamage(*pdf, name, pdf->getAllPages(), 0); !found.empty()) return found;
  }
  return {};
}

bool PdfEngine::Impl::contentReadable(ImportFile& imp, int pageNo, std::string* joined) {
  if (!joined && imp.readable.count(pageNo)) return true;
  QPDFObjectHandle inputPage = imp.pages[pageNo - 1];
  QPDFObjectHandle contents = inputPage.getKey("/Contents");
  std::vector<QPDFObjectHandle> streams = streamsOf(contents);
  // What reading this page ahead made the library say is this page's now, and so is what
  // reading ahead another page said whose content this page shares.
  auto takeAhead = [&](int aheadFor) {
    auto found = imp.aheadWarnings.find(aheadFor);
    if (found == imp.aheadWarnings.end()) return;
    for (auto& warning : found->second) imp.heldWarnings.push_back(std::move(warning));
    imp.aheadWarnings.erase(found);
  };
  takeAhead(pageNo);
  for (auto& stream : streams)
    if (auto ahead = imp.aheadPageOf.find(stream.getObjectID()); ahead != imp.aheadPageOf.end())
      takeAhead(ahead->second);
  auto damaged = [&] {
    return fail(PdfError::DamagedContent,
                "page " + std::to_string(pageNo) + " of " + imp.name + " has damaged content");
  };
  // Content the file does not hold would leave the page blank. In a file read cleanly the
  // library says nothing of a reference to an object it lacks; in a damaged one it says so
  // only now, when it first reads the object.
  bool contentLost = lost(contents);
  for (const auto& stream : streams) contentLost = contentLost || lost(stream);
  if (contentLost) {
    noLateDamage(imp, pageNo);
    return fail(PdfError::DamagedContent,
                damagedText(imp.name, "page " + std::to_string(pageNo) + "'s content is missing"));
  }
  // Before anything of the page is decoded.
  for (auto& stream : streams)
    if (stream.isStream() && !predictorRowsFit(stream)) return damaged();
  readAhead(imp, pageNo);
  takeAhead(pageNo);
  for (auto& stream : streams) {
    if (!stream.isStream()) continue;
    const int id = stream.getObjectID();
    if (!joined && imp.decodedStreams.count(id)) continue;
    // A stream ends a line: a comment at the end of one must not swallow the next.
    if (joined && !joined->empty() && joined->back() != '\n' && joined->back() != '\r') *joined += '\n';
    bool decodes;
    auto job = imp.checking.find(id);
    if (job != imp.checking.end()) {
      const std::shared_ptr<ContentJob> taken = std::move(job->second);
      imp.checking.erase(job);
      imp.checkingBytes -= taken->raw.size();
      checkPool->wait(*taken, inflates);
      decodes = jobDecodes(*taken, stream, joined);
    } else {
      decodes = streamDecodes(stream, joined);
    }
    if (!decodes) return damaged();
    imp.decodedStreams.insert(id);
  }
  if (anyLostResource(pageAttribute(inputPage, "/Resources", true), imp.resourcesSeen)) {
    std::set<QPDFObjGen> seen;
    const std::string what = pageLoss(inputPage, seen);
    if (!what.empty())
      return fail(PdfError::Damaged, damagedText(imp.name, "page " + std::to_string(pageNo) + "'s " + what));
  }
  if (!noLateDamage(imp, pageNo)) return false;
  imp.readable.insert(pageNo);
  return true;
}

bool PdfEngine::Impl::streamDecodes(QPDFObjectHandle stream, std::string* out) {
  return flateDecodes(stream, out) || libraryDecodes(stream, out);
}

bool PdfEngine::Impl::libraryDecodes(QPDFObjectHandle stream, std::string* out) {
  // The library decodes what it can of a stream cut short and only warns: that is damage too.
  QPDF* owner = stream.getOwningQPDF();
  const std::size_t warned = owner ? owner->numWarnings() : 0;
  try {
    bool decoded = false;
    if (out) {
      Pl_String sink("content", nullptr, *out);
      decoded = stream.pipeStreamData(&sink, 0, qpdf_dl_generalized, true);
    } else {
      Pl_Discard sink;
      decoded = stream.pipeStreamData(&sink, 0, qpdf_dl_generalized, true);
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

void PdfEngine::Impl::readAhead(ImportFile& imp, int pageNo) {
  if (!checkPool) {
    const unsigned threads =
        checkThreads > 0
            ? static_cast<unsigned>(std::min(checkThreads, static_cast<int>(CheckPool::kCheckersAtMost)) - 1)
            : CheckPool::threadsForMachine();
    if (threads == 0) return;
    checkPool = std::make_shared<CheckPool>(threads);
  }
  imp.likelyPages.note(pageNo);
  if (imp.pagesReadAhead.empty()) imp.pagesReadAhead.resize(imp.pages.size());
  // A few pages for each thread, and never much in memory: the pages are read as they come.
  const unsigned checkers = checkPool->threads() + 1;
  const int pages = CheckPool::kPagesAheadPerChecker * static_cast<int>(checkers);
  const std::size_t streamsAtMost = CheckPool::kStreamsQueuedPerChecker * checkers,
                    bytesAtMost = CheckPool::kBytesQueuedAtMost;
  // Whether the queue has room for more; false once it is full.
  auto readPage = [&](int next) {
    std::vector<QPDFObjectHandle> streams = streamsOf(imp.pages[next - 1].getKey("/Contents"));
    // A page of several streams is joined from what the check decoded (makeTemplate).
    const bool several = streams.size() > 1;
    for (auto& stream : streams) {
      if (imp.checking.size() >= streamsAtMost || imp.checkingBytes >= bytesAtMost) return false;
      if (!stream.isStream()) continue;
      const int id = stream.getObjectID();
      imp.aheadPageOf.emplace(id, next);
      if (imp.decodedStreams.count(id) || imp.checking.count(id)) continue;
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
      imp.checkingBytes += job->raw.size();
      imp.checking.emplace(id, job);
      checkPool->add(std::move(job));
    }
    imp.pagesReadAhead[next - 1] = true;
    return true;
  };
  for (int next : imp.likelyPages.next(pages, static_cast<int>(imp.pages.size()))) {
    if (imp.readable.count(next) || imp.pagesReadAhead[next - 1]) continue;
    // Reading ahead decides nothing: what the library says meanwhile is the page's, told if
    // the job takes it (contentReadable), and what fails here its own check meets again.
    const std::size_t before = imp.pdf->numWarnings();
    bool room = true;
    try {
      room = readPage(next);
    } catch (const std::exception&) {
      room = false;
    }
    if (imp.pdf->numWarnings() > before) {
      std::vector<QPDFExc> all = imp.pdf->getWarnings();
      const auto said = all.begin() + static_cast<std::ptrdiff_t>(before);
      imp.heldWarnings.insert(imp.heldWarnings.end(), all.begin(), said);
      auto& ahead = imp.aheadWarnings[next];
      ahead.insert(ahead.end(), said, all.end());
    }
    if (!room) return;
  }
}

void PdfEngine::Impl::dropChecks(ImportFile& imp) {
  if (checkPool && !imp.checking.empty()) {
    std::vector<std::shared_ptr<ContentJob>> jobs;
    for (auto& [id, job] : imp.checking) jobs.push_back(job);
    checkPool->drop(jobs);
  }
  imp.checking.clear();
  imp.checkingBytes = 0;
}

QPDFObjectHandle PdfEngine::Impl::storedStreamForm(ImportFile& imp, int pageNo, QPDFObjectHandle contents,
                                                   QPDFObjectHandle resources, QPDFObjectHandle group) {
  QPDFObjectHandle pageForm;
  // The page's own stream becomes the form (this import file is our private copy), so
  // its data is read once, straight from the file, when the output is written. A stream
  // that already serves another page or went out as it was is copied instead.
  const bool fresh =
      contents.isIndirect() && !imp.copiedWhole.count(pageNo) && !imp.formStreams.count(contents.getObjGen());
  QPDFObjectHandle form = fresh ? contents : contents.copyStream();
  {
    // /Type is optional for a form and, with the /Length the writer sets anyway, would be
    // kept for every page until the output is written. The keys the output can share between
    // forms are set on the copy. The output holds its own copy of the keys lent here; the
    // input's stream goes back to what it was, so a long imposition does not keep every form
    // dictionary twice, and a copy that fails leaves the input as later pages need it.
    LentKeys lent(form.getDict());
    for (const char* key : {"/Type", "/Subtype", "/BBox", "/Matrix"}) lent.remove(key);
    lent.replace("/Resources", resources.isDictionary() ? resources : QPDFObjectHandle::newDictionary());
    if (group.isDictionary()) lent.replace("/Group", group);
    else lent.remove("/Group");
    pageForm = copyForeign(form);
    lent.restore();
  }
  if (fresh) imp.formStreams.insert(contents.getObjGen());
  // Filtered data goes out as stored: the writer would decode and re-encode content under
  // filters such as LZW or ASCIIHex. Unfiltered data may still be compressed.
  if (!pageForm.getDict().getKey("/Filter").isNull()) pageForm.setFilterOnWrite(false);
  pageForm.getDict().removeKey("/Length");
  return pageForm;
}

QPDFObjectHandle PdfEngine::Impl::joinedStreamForm(const std::string& joined, QPDFObjectHandle resources,
                                                   QPDFObjectHandle group) {
  QPDFObjectHandle pageForm = contentStream(joined);
  auto dict = pageForm.getDict();
  dict.replaceKey("/Resources", resources.isDictionary() ? copyForeign(resources) : QPDFObjectHandle::newDictionary());
  if (group.isDictionary()) dict.replaceKey("/Group", copyForeign(group));
  return pageForm;
}

Template PdfEngine::Impl::pageTemplate(QPDFObjectHandle pageForm, const PdfRect& box, const std::string& printed,
                                       QPDFObjectHandle printedForms) {
  Template t;
  auto dict = pageForm.getDict();
  if (printed.empty()) {
    t.form = pageForm;
    dict.replaceKey("/Subtype", name("/Form"));
    dict.replaceKey("/BBox", sharedRect(box));
    // Identity when the box starts at the origin: no array at all.
    if (box.Left != 0 || box.Bottom != 0)
      dict.replaceKey("/Matrix", sharedNumbers({1, 0, 0, 1, -box.Left, -box.Bottom}));
    auto filter = dict.getKey("/Filter");
    if (filter.isName()) dict.replaceKey("/Filter", name(filter.getName()));
  } else {
    dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
    dict.replaceKey("/BBox", rectArray(box));
    t.form = contentStream("q /PlvPage Do Q\n" + printed);
    auto outer = t.form.getDict();
    outer.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    outer.replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
    outer.replaceKey("/BBox", rectArray(box));
    if (box.Left != 0 || box.Bottom != 0) outer.replaceKey("/Matrix", numbers({1, 0, 0, 1, -box.Left, -box.Bottom}));
    auto xobjects = copyForeign(printedForms);
    xobjects.replaceKey("/PlvPage", pageForm);
    auto res = QPDFObjectHandle::newDictionary();
    res.replaceKey("/XObject", xobjects);
    outer.replaceKey("/Resources", res);
  }
  t.width = box.width();
  t.height = box.height();
  return t;
}

int PdfEngine::Impl::makeTemplate(ImportFile& imp, int pageNo) {
  auto cached = imp.templates.find(pageNo);
  if (cached != imp.templates.end()) return cached->second;
  QPDF& in = *imp.pdf;
  QPDFObjectHandle src = imp.pages[pageNo - 1];
  auto contents = src.getKey("/Contents");
  if (contents.isArray() && contents.getArrayNItems() == 1) contents = contents.getArrayItem(0);
  // A page's one content stream goes out as it is stored (never decoded). Several streams
  // must be joined into one form: the check decodes them anyway, so the joined data is kept
  // from it and compressed once, as our own content is.
  const bool single = contents.isStream();
  std::string joined;
  if (!nestingReadable(imp, pageNo)) return -1;
  if (!contentReadable(imp, pageNo, single ? nullptr : &joined)) return -1;

  PdfRect box = shownBox(imp, pageNo);
  // What the page's annotations show in print is drawn over its content by a form holding
  // both, so the page's own stream still goes out as stored.
  QPDFObjectHandle printedForms = QPDFObjectHandle::newDictionary();
  const std::string printed = printedAnnotations(in, src, printedForms);
  auto resources = pageAttribute(src, "/Resources", true);
  auto group = src.getKey("/Group");

  // The page's content as a form, in the output document.
  QPDFObjectHandle pageForm =
      single ? storedStreamForm(imp, pageNo, contents, resources, group) : joinedStreamForm(joined, resources, group);

  noteSource(in, true);
  Template t = pageTemplate(pageForm, box, printed, printedForms);
  // What the copy read of the page may have been found lost only now.
  if (!noLateDamage(imp, pageNo)) return -1;
  templates.push_back(t);
  int handle = static_cast<int>(templates.size()) - 1;
  imp.templates[pageNo] = handle;
  return handle;
}

QPDFObjectHandle PdfEngine::Impl::wholePageCopy(ImportFile& imp, int pageNo) {
  QPDFObjectHandle src = imp.pages[pageNo - 1];
  QPDF& in = *imp.pdf;
  // Boxes and the like a page takes from the page tree go on the page first, as they would
  // if the library were handed the page to add.
  in.pushInheritedAttributesToPage();
  // The first copy is the library's: it copies the page with everything it refers to.
  if (imp.copiedWhole.insert(pageNo).second) return copySharingBoxes(src);
  // The library would give a page already in the output a shallow copy of the output page:
  // its content array (with whatever was drawn on the first copy since) and its annotations
  // would serve both. This copy is made from the input page instead; streams and resources it
  // refers to are the ones already copied, and only the page and its annotations are new.
  QPDFObjectHandle copy = src.shallowCopy();
  copy.removeKey("/Parent");
  QPDFObjectHandle annots = src.getKey("/Annots");
  if (annots.isArray()) {
    std::map<QPDFObjGen, QPDFObjectHandle> fresh;
    std::vector<QPDFObjectHandle> items;
    for (QPDFObjectHandle annot : annots.aitems()) {
      if (annot.isDictionary()) {
        QPDFObjectHandle made = in.makeIndirectObject(annot.shallowCopy());
        if (annot.isIndirect()) fresh.emplace(annot.getObjGen(), made);
        annot = made;
      }
      items.push_back(annot);
    }
    // A comment and its pop-up, or a reply and its comment, point at each other's copies.
    for (auto& annot : items) {
      if (!annot.isDictionary()) continue;
      for (const char* key : {"/Popup", "/Parent", "/IRT"}) {
        QPDFObjectHandle target = annot.getKey(key);
        if (!target.isIndirect()) continue;
        auto found = fresh.find(target.getObjGen());
        if (found != fresh.end()) annot.replaceKey(key, found->second);
      }
    }
    copy.replaceKey("/Annots", QPDFObjectHandle::newArray(items));
  }
  return copySharingBoxes(in.makeIndirectObject(copy));
}

PdfEngine::PdfEngine() : d(std::make_unique<Impl>()) {}
PdfEngine::~PdfEngine() {
  d->tearDownFinished();
  d->dropDocument();
  d->closeAllImports();
}

// ---- Output document -------------------------------------------------------------------

bool PdfEngine::CreateNewPDF(const std::string& file) {
  ENGINE_TRY
  d->tearDownFinished();
  d->dropDocument();
  d->memory.clear();
  d->doc = std::make_unique<QPDF>();
  d->doc->setSuppressWarnings(true);
  d->doc->emptyPDF();
  d->file = file;
  return true;
  ENGINE_CATCH(false)
}

void PdfEngine::FreePDF() {
  // The documents are destroyed, and the memory given back, once the result is told
  // (TearDownFinished) or as the next job starts: nothing of this job stays for the next.
  d->dropDocument(true);
  d->closeAllImports(true);
  std::string().swap(d->memory);
  d->inflates.release();
  d->deflater.release();
  d->jobEnded = true;
}

void PdfEngine::TearDownFinished() { d->tearDownFinished(); }

void PdfEngine::Impl::tearDownFinished() {
  for (auto& held : finished) held.reset();
  finished.clear();
  if (!jobEnded) return;
  jobEnded = false;
  freed_memory::release();
}

void PdfEngine::Abandon() { FreePDF(); }

bool PdfEngine::HasDocument() const { return d->doc != nullptr; }

const std::string& PdfEngine::MemoryBuffer() const { return d->memory; }

PdfError PdfEngine::LastErrorCode() const { return d->error; }
std::string PdfEngine::LastError() const { return d->errorText; }

// ---- Import files ------------------------------------------------------------------------

void PdfEngine::SetImportFlags(std::uint32_t flags) { d->importFlags = flags; }
void PdfEngine::SetImportFlags2(std::uint32_t flags) { d->importFlags2 = flags; }
void PdfEngine::SetUseGlobalImpFiles(bool global) { d->globalImports = global; }

void PdfEngine::SetContentCheckThreads(int threads) {
  d->stopChecks();
  d->checkThreads = threads;
}

int PdfEngine::OpenImportFile(const std::string& file, int pwdType, const std::string& password) {
  ENGINE_TRY(void) pwdType;
  d->tearDownFinished();
  if (!d->globalImports && d->current >= 0) d->closeImport(d->current);
  d->current = -1;
  const std::string name = fs::path(file).filename().string();
  auto failed = [&](const Failure& f) {
    d->fail(f.code, f.text);
    return -1;
  };
  std::error_code ec;
  if (!file.empty() && fs::is_directory(file, ec)) return failed(describeReadFailure(Step::Opening, {name, EISDIR}));
  if (file.empty() || !fs::is_regular_file(file, ec)) {
    d->fail(PdfError::FileNotFound, "file not found: " + file);
    return -1;
  }
  // The library reads from the header to the last revision's end: junk before or after them
  // costs it no rebuild, which it cannot make of a file whose objects are in object streams.
  const file_ending::Reading reading = file_ending::reading_of(file);
  auto source = WindowedFileSource::open(file, static_cast<qpdf_offset_t>(reading.begin),
                                         static_cast<qpdf_offset_t>(reading.end));
  if (!source) return failed(describeReadFailure(Step::Opening, {name, errno}));
  auto pdf = std::make_unique<QPDF>();
  pdf->setSuppressWarnings(true);
  std::vector<QPDFObjectHandle> pages;
  // Whatever fails while the file is opened, in the library or in the engine's own look at it,
  // is told as a failure to open it. A read the system failed is told as that, not as damage,
  // also where the library took it for damage and went on.
  std::string damage;
  try {
    pdf->processInputSource(source, password.empty() ? nullptr : password.c_str());
    damage = pageTreeDamage(file, *pdf);
    if (damage.empty()) {
      pages = pdf->getAllPages();
      damage = damageOf(file, *pdf, pages);
    }
    if (damage.empty()) damage = lateDamage(*pdf, file, pages, 0);
  } catch (const std::exception& e) {
    return failed(describeFailure(Step::Opening, e, file, {name, source->readError()}));
  }
  if (source->readError()) return failed(describeReadFailure(Step::Opening, {name, source->readError()}));
  if (!damage.empty()) {
    d->fail(PdfError::NotPdf, damage);
    return -1;
  }
  if (pages.empty()) {
    d->fail(PdfError::NoPages, file + " has no pages");
    return -1;
  }
  int handle = d->nextHandle++;
  ImportFile imp;
  imp.pdf = std::move(pdf);
  imp.source = std::move(source);
  imp.path = file;
  imp.name = name;
  imp.size = static_cast<std::size_t>(fs::file_size(file, ec));
  imp.pages = std::move(pages);
  d->imports[handle] = std::move(imp);
  d->current = handle;
  return handle;
  OPENING_CATCH(file)
}

bool PdfEngine::ReOpenImportFile(int handle) {
  if (!d->imports.count(handle)) return d->fail(PdfError::BadHandle, "unknown import file");
  d->current = handle;
  return true;
}

bool PdfEngine::SetPrimarySource(int handle) {
  if (!d->needDoc()) return false;
  auto it = d->imports.find(handle);
  if (it == d->imports.end()) return d->fail(PdfError::BadHandle, "unknown import file");
  d->primary = it->second.pdf.get();
  return true;
}

bool PdfEngine::CloseImportFile() {
  if (d->current < 0) return d->fail(PdfError::NoImportFile, "no import file");
  d->closeImport(d->current);
  return true;
}

bool PdfEngine::CloseImportFileEx(int handle) {
  if (!d->imports.count(handle)) return d->fail(PdfError::BadHandle, "unknown import file");
  d->closeImport(handle);
  return true;
}

int PdfEngine::GetInPageCount() {
  auto* imp = d->needImport();
  if (!imp) return -1;
  return static_cast<int>(imp->pages.size());
}

std::optional<PdfRect> PdfEngine::GetInBBox(int page, Box box) {
  ENGINE_TRY
  auto* imp = d->currentImport();
  const char* key = boxKey(box);
  if (!imp) {
    d->fail(PdfError::NoImportFile, "no import file");
    return std::nullopt;
  }
  if (page < 1 || page > static_cast<int>(imp->pages.size()) || !key) {
    d->fail(PdfError::BadPage, "no such page or box");
    return std::nullopt;
  }
  // Only the media and crop boxes pass down the page tree.
  if (box == MediaBox || box == CropBox) return d->inBox(*imp, page, box == CropBox);
  return rectOf(pageAttribute(imp->pages[page - 1], key, false));
  ENGINE_CATCH(std::nullopt)
}

int PdfEngine::GetInOrientation(int page) {
  ENGINE_TRY
  auto* imp = d->needImportPage(page);
  if (!imp) return 0;
  return d->inRotation(*imp, page);
  ENGINE_CATCH(0)
}

std::optional<PdfRect> PdfEngine::GetInShownBox(int page) {
  ENGINE_TRY
  auto* imp = d->needImportPage(page);
  if (!imp) return std::nullopt;
  return Impl::shownBox(*imp, page);
  ENGINE_CATCH(std::nullopt)
}

bool PdfEngine::GetInShownSize(int page, double& width, double& height) {
  width = height = 0;
  ENGINE_TRY
  auto* imp = d->needImportPage(page);
  if (!imp) return false;
  PdfRect box = Impl::shownBox(*imp, page);
  width = box.width();
  height = box.height();
  if (d->inRotation(*imp, page) % 180 == 90) std::swap(width, height);
  return true;
  ENGINE_CATCH(false)
}

// ---- Templates ---------------------------------------------------------------------------

int PdfEngine::ImportPage(int page) {
  ENGINE_TRY
  if (!d->needDoc()) return -1;
  auto* imp = d->needImportPage(page);
  if (!imp) return -1;
  return d->makeTemplate(*imp, page);
  ENGINE_CATCH(-1)
}

int PdfEngine::RotateTemplate(int tmpl, int degrees, bool rotateCoords) {
  (void)rotateCoords;
  if (tmpl < 0 || tmpl >= static_cast<int>(d->templates.size())) {
    d->fail(PdfError::BadHandle, "unknown template");
    return -1;
  }
  // Turning a turned template turns the page further.
  int rotation = normaliseRotation(static_cast<long long>(d->templates[tmpl].rotation) + degrees);
  Template& base = d->templates[tmpl];
  if (rotation == base.rotation) return tmpl;
  auto found = base.turned.find(rotation);
  if (found != base.turned.end()) return found->second;
  Template turned = base;
  turned.rotation = rotation;
  turned.turned.clear();
  d->templates.push_back(turned);
  int handle = static_cast<int>(d->templates.size()) - 1;
  d->templates[tmpl].turned[rotation] = handle;
  return handle;
}

double PdfEngine::GetTemplWidth(int tmpl) const {
  if (tmpl < 0 || tmpl >= static_cast<int>(d->templates.size())) {
    d->fail(PdfError::BadHandle, "unknown template");
    return -1;
  }
  const auto& t = d->templates[tmpl];
  return t.rotation % 180 ? t.height : t.width;
}

double PdfEngine::GetTemplHeight(int tmpl) const {
  if (tmpl < 0 || tmpl >= static_cast<int>(d->templates.size())) {
    d->fail(PdfError::BadHandle, "unknown template");
    return -1;
  }
  const auto& t = d->templates[tmpl];
  return t.rotation % 180 ? t.width : t.height;
}

// ---- Whole-page import -----------------------------------------------------------------

int PdfEngine::ImportPDFFile(int destPage, double scaleX, double scaleY) {
  (void)scaleX;
  (void)scaleY;
  ENGINE_TRY
  if (!d->needDoc()) return -1;
  auto* imp = d->needImport();
  if (!imp || !d->fieldsReadable(*imp)) return -1;
  for (int p = 1; p <= static_cast<int>(imp->pages.size()); ++p)
    if (!d->nestingReadable(*imp, p)) return -1;
  for (int p = 1; p <= static_cast<int>(imp->pages.size()); ++p)
    if (!d->contentReadable(*imp, p)) return -1;
  d->flushPage(true);
  std::vector<QPDFObjectHandle> existing = d->doc->getAllPages();
  std::size_t dest = destPage < 1 ? 0 : static_cast<std::size_t>(destPage - 1);
  if (dest > existing.size()) dest = existing.size();
  const int count = static_cast<int>(imp->pages.size());
  for (int p = 1; p <= count; ++p) {
    QPDFObjectHandle page = d->wholePageCopy(*imp, p);
    if (dest < existing.size()) d->doc->addPageAt(page, true, existing[dest]);
    else d->doc->addPage(page, false);
  }
  const auto& now = d->doc->getAllPages();
  for (int p = 1; p <= count; ++p) d->keepWhole(*imp->pdf, imp->pages[p - 1], p - 1, now[dest + p - 1]);
  if (!d->noLateDamage(*imp, 0)) return -1;
  return count;
  ENGINE_CATCH(-1)
}

int PdfEngine::ImportPDFPage(int page, double scaleX, double scaleY) {
  (void)scaleX;
  (void)scaleY;
  ENGINE_TRY
  if (!d->needDoc()) return -1;
  auto* imp = d->needImportPage(page);
  if (!imp || !d->fieldsReadable(*imp) || !d->nestingReadable(*imp, page)) return -1;
  if (!d->contentReadable(*imp, page)) return -1;
  d->flushPage(true);
  d->doc->addPage(d->wholePageCopy(*imp, page), false);
  d->keepWhole(*imp->pdf, imp->pages[page - 1], page - 1, d->doc->getAllPages().back());
  if (!d->noLateDamage(*imp, page)) return -1;
  return static_cast<int>(d->doc->getAllPages().size());
  ENGINE_CATCH(-1)
}
