#pragma once
// Private state shared by the engine's source files (pdf_engine_*.cpp); nothing outside
// src/pdf includes it. New operations go in a file of their own and reach the state here.
//
// What holds throughout:
// - The Impl owns the output document, every import file and the documents they came from,
//   the page being drawn, and the content check's threads and buffers.
// - Only the engine's thread touches an object of the library (QPDF, QPDFObjectHandle),
//   which is not thread-safe: the content check's threads get only InflateCheck and stored
//   bytes (check/check_pool.h).
// - An output's streams may read from its inputs until it is written, so inputs outlive the
//   output they feed. A written output and a released job are not destroyed at once: their
//   documents wait in FinishedDocuments until TearDownFinished or the next job starts.
// - The output goes on with one source's document (information, XMP, output intents,
//   viewer settings): the primary source, named by the writer, else the one opened first
//   (primarySource()).
// - No regular expression over file data; a check that fails refuses or drops, never keeps (a
//   claim the output cannot be shown to meet is taken out, pdf_engine_claims.cpp).
// Helpers that hold no state have headers of their own (numbers.h, pdf_objects.h,
// deflater.h).

#include "pdf/pdf_engine.h"

#include "pdf/engine/object_copier.h"
#include "pdf/fonts/pdf_font.h"
#include "pdf/engine/deflater.h"
#include "pdf/engine/numbers.h"
#include "pdf/engine/pdf_objects.h"
#include "pdf/check/inflate_check.h"
#include "pdf/check/likely_pages.h"
#include "pdf/io/atomic_file.h"
#include "pdf/io/file_source.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFAcroFormDocumentHelper.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFSystemError.hh>
#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <functional>
#include <map>
#include <new>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace pdf_engine_detail {

// The most levels a page's forms, patterns and Type 3 glyphs may nest, the page's own content
// drawing at level 0: as deep as poppler draws forms (MuPDF stops sooner); a page beyond is
// damaged (pdf_engine_nesting.cpp).
inline constexpr int kMaxNesting = 100;

// The most levels of page tree nodes above a page. The library walks the tree by recursion, a
// frame or two a level (a tree 20,000 deep overflowed its stack); writers nest a few levels,
// and one that adds a level with every page added stays far below this.
inline constexpr int kMaxPageTreeLevels = 1000;

// What the operator reads when the machine runs out of memory.
inline constexpr const char* kOutOfMemory = "there is not enough memory";

// The program's log: a library's own words about a file, for whoever diagnoses it.
inline void logLibraryError(const std::string& file, const char* what) {
  std::fprintf(stderr, "plivane: %s: %s\n", file.c_str(), what);
}

// What the engine was doing when the library failed, which the operator is told with the
// cause: opening an input, reading an open input (its pages, while placing or checking them),
// making the output document with no input involved, or writing the output.
enum class Step { Opening, Reading, Making, Writing };

// A read of an input that failed at the system (WindowedFileSource::readError): the library
// takes it for damage and goes on, so its own exception never tells it.
struct ReadFailure {
  std::string name;  // the input's file name
  int error = 0;     // errno, or atomic_file::kShrank; 0 for none
};

struct Failure {
  PdfError code;
  std::string text;
};

// The words for a read of an input the system failed: at the opening the file is the one the
// operator is told of; later the message names the output, and these the input.
inline Failure describeReadFailure(Step step, const ReadFailure& read) {
  const std::string cause = "(" + atomic_file::read_reason(read.error) + ")";
  return {PdfError::ReadFailed,
          step == Step::Opening ? "the file could not be read " + cause : read.name + " could not be read " + cause};
}

// The one mapping from a library exception to the code and the words the operator reads:
// running out of memory says so at every step; a system error says what the system said (for
// an input, read_reason; for the output, atomic_file::reason), anything else what the step
// could not do, the library's own words going to the log after `file`'s name. `file` is the
// input opened or read, or the output written ("" for one in memory).
inline Failure describeFailure(Step step, const std::exception& e, const std::string& file,
                               const ReadFailure& read = {}) {
  if (dynamic_cast<const std::bad_alloc*>(&e)) return {PdfError::OutOfMemory, kOutOfMemory};
  if (const auto* deep = dynamic_cast<const pdf_engine_detail::CopyTooDeep*>(&e))
    return {PdfError::Damaged, deep->what()};
  const auto* exc = dynamic_cast<const QPDFExc*>(&e);
  const auto* sys = dynamic_cast<const QPDFSystemError*>(&e);
  int readError = read.error;
  if (step != Step::Writing && !readError) {
    if (sys) readError = sys->getErrno();
    else if (exc && exc->getErrorCode() == qpdf_e_system) readError = EIO;
  }
  if (readError) return describeReadFailure(step, {read.error ? read.name : file, readError});
  switch (step) {
    case Step::Opening:
      if (exc && exc->getErrorCode() == qpdf_e_password) return {PdfError::Encrypted, file + " needs a password"};
      logLibraryError(file, e.what());
      return {PdfError::NotPdf, file + " is not a PDF or is damaged"};
    case Step::Reading:
      logLibraryError(file, e.what());
      return {PdfError::Other, "part of an input PDF cannot be read"};
    case Step::Making:
      logLibraryError("the output document", e.what());
      return {PdfError::Other, "the PDF library failed while writing it"};
    case Step::Writing:
      if (sys) return {PdfError::WriteFailed, atomic_file::reason(sys->getErrno())};
      logLibraryError(file.empty() ? std::string("the output document") : file, e.what());
      return {PdfError::WriteFailed, "the file could not be written"};
  }
  return {PdfError::Other, "the file could not be written"};
}

// The names a content stream draws with, in the order it draws them: forms and images (Do),
// fonts (Tf), patterns (scn, SCN) and graphics states (gs), each with its resource category.
class NamesDrawn : public QPDFObjectHandle::ParserCallbacks {
 public:
  std::vector<std::pair<std::string, std::string>> names;  // (category, name)

  std::vector<std::string> of(std::string_view category) const {
    std::vector<std::string> found;
    for (const auto& [kind, name] : names)
      if (kind == category) found.push_back(name);
    return found;
  }
  void handleObject(QPDFObjectHandle object) override {
    if (!object.isOperator()) {
      last_ = object.isName() ? object.getName() : std::string();
      if (operands_++ == 0) first_ = last_;
      return;
    }
    const std::string op = object.getOperatorValue();
    if (op == "Do" && !first_.empty()) names.emplace_back("/XObject", first_);
    else if (op == "Tf" && !first_.empty()) names.emplace_back("/Font", first_);
    else if ((op == "scn" || op == "SCN") && !last_.empty()) names.emplace_back("/Pattern", last_);
    else if (op == "gs" && !first_.empty()) names.emplace_back("/ExtGState", first_);
    operands_ = 0;
    first_.clear();
    last_.clear();
  }
  void handleEOF() override {}

 private:
  int operands_ = 0;
  std::string first_, last_;
};

// The data of our own content streams, handed to the writer when it asks: in a library
// buffer each small stream cost several hundred bytes more than its data, and long
// impositions hold thousands of them until the file is written.
class ContentData : public QPDFObjectHandle::StreamDataProvider {
 public:
  void provideStreamData(QPDFObjGen const& og, Pipeline* pipeline) override {
    auto it = data_.find(og.getObj());
    if (it != data_.end())
      pipeline->write(reinterpret_cast<const unsigned char*>(it->second.data()), it->second.size());
    pipeline->finish();
  }
  void set(int obj, std::string data) { data_[obj] = std::move(data); }
  const std::string* get(int obj) const {
    auto it = data_.find(obj);
    return it == data_.end() ? nullptr : &it->second;
  }
  void clear() { data_.clear(); }

 private:
  std::unordered_map<int, std::string> data_;
};

// An input file as the renderer module holds it open (pdf_engine_rendering.cpp).
struct RenderDoc {
  void* doc = nullptr;
  RenderDoc() = default;
  ~RenderDoc();
  RenderDoc(const RenderDoc&) = delete;
  RenderDoc& operator=(const RenderDoc&) = delete;
};

// What was read of an input page, kept because writers ask for it several times a page. The
// engine never changes an input page's boxes or rotation (a whole-page copy lends its boxes
// out only while the library copies it), so this lives as long as the import file.
struct InPageAttributes {
  enum : std::uint8_t { Crop = 1, Media = 2, Rotation = 4, Nesting = 8 };
  std::uint8_t read = 0;
  std::uint8_t nesting = 0;  // what the walk of its drawing met (pdf_engine_nesting.cpp)
  int rotation = 0;          // normalised
  std::optional<PdfRect> crop, media;
};

class CheckPool;
class Output;
struct ContentJob;

struct ImportFile {
  std::unique_ptr<QPDF> pdf;
  std::shared_ptr<WindowedFileSource> source;  // what the library reads it through
  std::string path;
  std::string name;        // the file's name, for messages
  std::set<int> readable;  // pages whose content was found to decode
  std::size_t size = 0;    // bytes, as opened
  // Content streams found to decode, by object number (one live object per number in a file):
  // pages that share a stream, or a page imported twice in different ways, inflate it once.
  // A set: the numbers are the file's, as large as it likes.
  std::unordered_set<int> decodedStreams;
  // Resource dictionaries and forms found to hold no reference the file lacks (contentReadable).
  std::set<QPDFObjGen> resourcesSeen;
  // Why the file was found damaged after it opened (noLateDamage): every later step says it.
  std::string damage;
  // What the library said while pages were read ahead (readAhead), by the page read ahead: told
  // when the job takes that page or one sharing its content (contentReadable), as a page read
  // ahead and never taken is no page of the job. `heldWarnings` were said before them, and are
  // told with the library's next (lateDamage).
  std::map<int, std::vector<QPDFExc>> aheadWarnings;
  std::unordered_map<int, int> aheadPageOf;  // content stream -> the page it was read ahead for
  std::vector<QPDFExc> heldWarnings;
  // Content streams being inflated on other threads, by object number, and their stored bytes
  // (readAhead): each is taken by the check of the first page that draws it.
  std::unordered_map<int, std::shared_ptr<ContentJob>> checking;
  std::size_t checkingBytes = 0;
  LikelyPages likelyPages;
  std::vector<bool> pagesReadAhead;  // by page: its streams were read ahead (made on first use)
  std::vector<QPDFObjectHandle> pages;
  std::vector<InPageAttributes> attributes;  // by page, made on first use
  std::map<int, int> templates;              // page -> template handle in the current output document
  // Content streams that became forms in place, and pages copied whole into the output (whose
  // content streams may already have been copied as they were).
  std::set<QPDFObjGen> formStreams;
  std::set<int> copiedWhole;
  // The file opened for rendering, on the first grey test; `unrenderable` once that failed.
  std::unique_ptr<RenderDoc> renderer;
  bool unrenderable = false;
  // Each page's grey verdict once given (-1: not yet); the renderer is closed once every page
  // has one.
  std::vector<signed char> greyVerdicts;
  std::size_t greyJudged = 0;
  // Whether its form fields nest too deep to be read (pdf_engine_fields.cpp), once judged.
  bool fieldsJudged = false, fieldsTooDeep = false;
};

// An input page copied whole into the output, remembered so that bookmarks, links, named
// destinations and page labels can follow it when the output is written.
struct WholePage {
  QPDF* src = nullptr;
  QPDFObjGen srcPage;
  long long srcIndex = 0;  // 0-based in its file
  QPDFObjectHandle outPage;
  bool joinsForm = false;  // its widgets' fields join the output's form (joinFields)
};

// A copied link whose destination is settled when the output is written (its target page may
// be copied later, or not at all).
struct PendingLink {
  QPDF* src = nullptr;
  QPDFObjectHandle outAnnot;
  QPDFObjectHandle srcDest;  // explicit, named, or a dictionary with /D, in the input
  bool inAction = false;     // given by a GoTo action rather than /Dest
};

struct Template {
  QPDFObjectHandle form;         // in the output document; its /Matrix brings the box to (0, 0)
  double width = 0, height = 0;  // unrotated box size
  int rotation = 0;
  std::map<int, int> turned;  // rotation -> template handle
};

struct Shading {
  QPDFObjectHandle object;
  Mat ctm;  // coordinates in force when it was created
};

// One element of a path under construction, kept with the transformation in force when it
// was given so that painting after a coordinate change still draws what was meant.
struct PathSeg {
  char op;  // 'm', 'l', 'c', 'r' (rectangle), 'h'
  double v[6];
  Mat ctm;
};

struct GState {
  Mat ctm;
  int textMode = 0;
};

// What SaveGraphicState keeps besides what the content stream's q/Q restores itself.
struct SavedState {
  GState gs;
  PdfFont* font = nullptr;
  double fontSize = 0;
  std::uint32_t fontStyle = 0;
};

// One of the current page's own resource sub-dictionaries (/XObject, /Font, ...) and, per name
// base, the names resourceName has found or given in it: placing a template is then a lookup,
// not a walk through the names the page has.
struct ResourceNames {
  std::string base;
  std::map<QPDFObjGen, std::string> byObject;
  int scanned = 0;  // base, base_1, ... are known up to here
};
struct ResourceKind {
  std::string kind;
  QPDFObjectHandle dict;
  std::vector<ResourceNames> bases;
};

}  // namespace pdf_engine_detail

using namespace pdf_engine_detail;

// The documents of a finished output or job, kept until TearDownFinished. Members are
// destroyed in reverse: what refers to the documents first, the inputs last, after the output
// whose streams may still read from them.
struct FinishedDocuments {
  std::map<int, ImportFile> imports;
  std::vector<std::unique_ptr<QPDF>> retired;
  std::unique_ptr<QPDF> doc;
  std::unique_ptr<ObjectCopier> copier;
  std::unique_ptr<QPDFAcroFormDocumentHelper> outForms;
  std::map<QPDF*, std::unique_ptr<QPDFAcroFormDocumentHelper>> srcForms;
  std::vector<WholePage> wholePages;
  std::vector<PendingLink> pendingLinks;
};

struct PdfEngine::Impl {
  // Output document.
  std::unique_ptr<QPDF> doc;
  std::unique_ptr<PdfFonts> fonts;  // made when the document first sets text
  std::string file;
  std::string memory;
  // The output's version: the highest of its sources', raised by what the engine adds that
  // needs a later one (needVersion). QPDF's empty document is 1.3, below which nothing goes.
  std::string minVersion = "1.3";
  int colorSpace = DeviceRGB;
  bool transparency = false;
  // What the engine drew that a PDF/X or PDF/A claim of a source may not allow
  // (pdf_engine_claims.cpp): transparency, colours, which are always DeviceCMYK, and glyph 0
  // (.notdef), which text shows for a character no installed font has.
  bool drewTransparency = false;
  bool drewCmyk = false;
  bool drewNotdef = false;
  std::optional<bool> compact;  // written in object streams, decided once per output
  std::function<void(int)> writeProgress;

  // Import files. Closed ones stay alive while the output document may still read from them.
  std::map<int, ImportFile> imports;
  std::vector<std::unique_ptr<QPDF>> retired;
  std::vector<std::pair<std::string, std::shared_ptr<WindowedFileSource>>> retiredSources;  // theirs, by name
  std::unique_ptr<ObjectCopier> copier;  // of the current output document
  int current = -1;
  int nextHandle = 0;
  bool globalImports = false;
  std::uint32_t importFlags = 0, importFlags2 = 0;
  std::vector<Template> templates;
  // Whole pages copied into the output document, in the order copied (pdf_engine_whole.cpp).
  std::vector<WholePage> wholePages;
  std::vector<PendingLink> pendingLinks;
  // Inputs that gave the output pages or templates, with the handle each was opened as (the
  // lowest was opened first), and the one the writer named the output's primary source.
  std::map<QPDF*, int> sourceOrder;
  QPDF* primary = nullptr;
  bool placedPages = false;  // an input page became a template: the output is a new document
  std::unique_ptr<QPDFAcroFormDocumentHelper> outForms;
  std::map<QPDF*, std::unique_ptr<QPDFAcroFormDocumentHelper>> srcForms;
  std::vector<QPDFObjectHandle> extGStates;
  std::vector<Shading> shadings;

  // Current page and its drawing.
  mutable QPDFObjectHandle page;
  std::optional<PdfRect> pageMedia;  // the current page's own media box, while known here
  bool needsWrap = false;            // the page had content before this editing began
  bool resourcesOwned = false;
  std::vector<ResourceKind> resourceKinds;
  std::string content;
  std::vector<PathSeg> path;
  GState gs;
  std::vector<SavedState> stack;
  bool inText = false;
  bool textClips = false;  // the open text object adds to the clipping path
  bool textHasGlyphs = false;
  PdfFont* textFont = nullptr;  // font and size selected in the open text object
  double textSize = 0;
  int textModeSet = -1;
  PdfFont* font = nullptr;
  double fontSize = 0;
  std::uint32_t fontStyle = 0;
  std::map<PdfFont*, std::string> fontNames;
  Deflater deflater;
  InflateCheck inflates;
  // Threads that inflate content for the check (check_pool.h), made when a run first reads
  // ahead; `checkThreads` as SetContentCheckThreads set it.
  std::shared_ptr<CheckPool> checkPool;
  int checkThreads = 0;
  std::shared_ptr<ContentData> contentData = std::make_shared<ContentData>();
  // Page content streams by a hash of their bytes as drawn: pages that draw the same (the parts
  // of split pages, sheets of one layout) share one stream.
  std::unordered_map<std::size_t, std::vector<QPDFObjectHandle>> sharedContent;
  static constexpr std::size_t kStoredBelow = 512;
  // What the last streams shared that way hold before compression (their object numbers): sheets
  // laid out alike mostly follow one another, and comparing with these saves inflating.
  std::vector<std::pair<int, std::string>> recentContent;
  // Whether `stream`, made by contentStream, holds `data`.
  bool holds(QPDFObjectHandle stream, const std::string& data) {
    const int id = stream.getObjectID();
    for (const auto& [recent, raw] : recentContent)
      if (recent == id) return raw == data;
    const std::string* held = contentData->get(id);
    if (!held) return false;
    if (stream.getDict().getKey("/Filter").isNull()) return *held == data;
    std::string raw;
    return inflates(reinterpret_cast<const unsigned char*>(held->data()), held->size(), &raw) && raw == data;
  }
  void noteRecent(int id, const std::string& data) {
    for (auto it = recentContent.begin(); it != recentContent.end(); ++it)
      if (it->first == id) {
        std::rotate(it, it + 1, recentContent.end());
        return;
      }
    if (recentContent.size() >= 8) recentContent.erase(recentContent.begin());
    recentContent.emplace_back(id, data);
  }
  // A new stream holding `data`, compressed when that pays. With `share`, the stream may be
  // one made before with the same bytes; it must then never be changed. Such a stream is found
  // before anything is compressed: a long run of sheets laid out alike compresses one.
  QPDFObjectHandle contentStream(const std::string& data, bool share = false) {
    const QPDFObjectHandle none = QPDFObjectHandle::newNull();
    std::size_t hash = 0;
    if (share) {
      hash = std::hash<std::string>()(data);
      auto found = sharedContent.find(hash);
      if (found != sharedContent.end())
        for (auto& stream : found->second)
          if (holds(stream, data)) {
            noteRecent(stream.getObjectID(), data);
            return stream;
          }
    }
    // Short content (a few placements, a stamp) gains a hundred bytes or two from compression,
    // whose set-up alone costs more than building the page.
    std::optional<std::string> packed;
    if (data.size() >= kStoredBelow) packed = deflater(data);
    auto stream = doc->newStream();
    stream.replaceStreamData(contentData, packed ? name("/FlateDecode") : none, none);
    if (!packed && data.size() < kStoredBelow) stream.setFilterOnWrite(false);
    contentData->set(stream.getObjectID(), packed ? std::move(*packed) : data);
    if (share) {
      sharedContent[hash].push_back(stream);
      noteRecent(stream.getObjectID(), data);
    }
    return stream;
  }

  // Direct objects that many objects hold alike (names, boxes) are made once and shared: the
  // library spends a few hundred bytes on every object, and a box is five of them. Shared
  // objects are never changed in place; a new value replaces them.
  QPDFObjectHandle name(std::string_view n) { return objectCopier().name(n); }
  // Arrays of up to six numbers, by value.
  struct NumbersKey {
    std::size_t n = 0;
    std::array<double, 6> v{};
    bool operator<(const NumbersKey& o) const { return n != o.n ? n < o.n : v < o.v; }
  };
  std::map<NumbersKey, QPDFObjectHandle> sharedArrays;
  QPDFObjectHandle sharedNumbers(std::initializer_list<double> values) {
    NumbersKey key;
    for (double v : values) key.v[key.n++] = std::isfinite(v) ? v : 0;
    auto it = sharedArrays.find(key);
    if (it == sharedArrays.end()) it = sharedArrays.emplace(key, numbers(values)).first;
    return it->second;
  }
  QPDFObjectHandle sharedRect(const PdfRect& r) { return sharedNumbers({r.Left, r.Bottom, r.Right, r.Top}); }
  // The page's own boxes (of plain numbers), shared with pages whose boxes have the same
  // values; the first such box is kept as it was written.
  void shareBoxes(QPDFObjectHandle page);
  // "q", which every page drawn over after its own content begins with.
  QPDFObjectHandle saveStream;
  // Resource dictionaries of pages just finished, shared by the next pages that use the same
  // resources (the parts of a split page, every page of a stamped document). A page whose
  // resources differ (an image of its own) still shares the parts that are alike (its fonts,
  // the stamp's graphics state and shading). A page being edited copies its dictionaries
  // before changing them (resourceKind).
  std::vector<std::pair<std::string, QPDFObjectHandle>> recentResources;
  std::vector<std::pair<std::string, QPDFObjectHandle>> recentParts;
  static void keepRecent(std::vector<std::pair<std::string, QPDFObjectHandle>>& recent, std::string key,
                         QPDFObjectHandle value) {
    if (recent.size() >= 8) recent.erase(recent.begin());
    recent.emplace_back(std::move(key), value);
  }
  void shareResources(QPDFObjectHandle p) {
    auto res = p.getKey("/Resources");
    if (!res.isDictionary() || res.isIndirect()) return;
    // Each entry is written out once, as "name value"; the whole is their lines (a name holds
    // no unescaped white space, so no two dictionaries give the same text).
    std::vector<std::pair<std::string, QPDFObjectHandle>> entries;
    std::string whole;
    for (auto item : res.ditems()) {
      std::string text = item.first;
      text += ' ';
      text += item.second.unparse();
      whole += text;
      whole += '\n';
      entries.emplace_back(std::move(text), item.second);
    }
    for (const auto& [text, shared] : recentResources) {
      if (text == whole) {
        p.replaceKey("/Resources", shared);
        return;
      }
    }
    for (auto& [text, value] : entries) {
      if (!(value.isDictionary() || value.isArray()) || value.isIndirect()) continue;
      auto found = std::find_if(recentParts.begin(), recentParts.end(), [&](const auto& r) { return r.first == text; });
      if (found != recentParts.end()) res.replaceKey(text.substr(0, text.find(' ')), found->second);
      else keepRecent(recentParts, std::move(text), value);
    }
    keepRecent(recentResources, std::move(whole), res);
  }

  mutable PdfError error = PdfError::None;
  mutable std::string errorText;
  bool fail(PdfError code, std::string text) const {
    // What an input's page shows once a read of it failed at the system is that failure, not
    // damage of the file (the library takes the one for the other).
    if (code == PdfError::DamagedContent || code == PdfError::Other)
      if (const ReadFailure read = readFailure(); read.error) {
        Failure f = describeReadFailure(Step::Reading, read);
        code = f.code;
        text = std::move(f.text);
      }
    error = code;
    errorText = std::move(text);
    return false;
  }

  ImportFile* currentImport() {
    auto it = imports.find(current);
    return it == imports.end() ? nullptr : &it->second;
  }

  // An exception out of the library inside an operation (describeFailure): almost always an
  // input object that cannot be read while an input is current; without one the library failed
  // on the output alone.
  bool libraryFailure(const std::exception& e) {
    const ImportFile* imp = currentImport();
    const Failure f = imp ? describeFailure(Step::Reading, e, imp->name, readFailure())
                          : describeFailure(Step::Making, e, "", readFailure());
    return fail(f.code, f.text);
  }

  // The first input of the run (open, or closed while the output document lives) whose reading
  // failed at the system; error 0 when none.
  ReadFailure readFailure() const {
    for (const auto& [handle, imp] : imports)
      if (imp.source && imp.source->readError()) return {imp.name, imp.source->readError()};
    for (const auto& [name, source] : retiredSources)
      if (source->readError()) return {name, source->readError()};
    return {};
  }

  // The current import file, or nullptr with NoImportFile.
  ImportFile* needImport() {
    ImportFile* imp = currentImport();
    if (!imp) fail(PdfError::NoImportFile, "no import file");
    return imp;
  }
  // The current import file when it has page `number`, else nullptr with the reason.
  ImportFile* needImportPage(int number) {
    ImportFile* imp = needImport();
    if (imp && (number < 1 || number > static_cast<int>(imp->pages.size()))) {
      fail(PdfError::BadPage, "no such page");
      return nullptr;
    }
    return imp;
  }

  bool needDoc() const {
    if (doc) return true;
    return fail(PdfError::NoDocument, "no output document");
  }
  bool needPage() const {
    if (!needDoc()) return false;
    if (page.isInitialized() && page.isDictionary()) return true;
    return fail(PdfError::BadPage, "no current page");
  }

  void resetPageState() {
    page = QPDFObjectHandle();
    needsWrap = false;
    resourcesOwned = false;
    resourceKinds.clear();
    content.clear();
    path.clear();
    gs = GState();
    stack.clear();
    inText = false;
    textClips = false;
    textHasGlyphs = false;
    textFont = nullptr;
    textModeSet = -1;
    pageMedia.reset();
  }

  void closeImport(int handle) {
    auto it = imports.find(handle);
    if (it == imports.end()) return;
    dropChecks(it->second);
    if (doc) {
      retired.push_back(std::move(it->second.pdf));
      if (it->second.source) retiredSources.emplace_back(it->second.name, std::move(it->second.source));
    }
    imports.erase(it);
    if (current == handle) current = -1;
  }

  // With `keep`, the documents are kept for tearDownFinished instead of destroyed here.
  void dropDocument(bool keep = false) {
    if (keep && doc) {
      if (FinishedDocuments* held = holdFinished()) {
        held->srcForms = std::move(srcForms);
        held->outForms = std::move(outForms);
        held->copier = std::move(copier);
        held->doc = std::move(doc);
        held->retired = std::move(retired);
        held->wholePages = std::move(wholePages);
        held->pendingLinks = std::move(pendingLinks);
      }
    }
    resetPageState();
    wholePages.clear();
    pendingLinks.clear();
    sourceOrder.clear();
    primary = nullptr;
    placedPages = false;
    srcForms.clear();
    outForms.reset();
    fonts.reset();
    copier.reset();
    doc.reset();
    contentData->clear();
    sharedArrays.clear();
    saveStream = QPDFObjectHandle();
    recentResources.clear();
    recentParts.clear();
    sharedContent.clear();
    recentContent.clear();
    retired.clear();
    retiredSources.clear();
    templates.clear();
    extGStates.clear();
    shadings.clear();
    fontNames.clear();
    font = nullptr;
    fontSize = 0;
    fontStyle = 0;
    colorSpace = DeviceRGB;
    transparency = false;
    drewTransparency = false;
    drewCmyk = false;
    drewNotdef = false;
    compact.reset();
    minVersion = "1.3";
    // What an import file gave the old document says nothing about the next one.
    for (auto& [h, imp] : imports) {
      imp.templates.clear();
      imp.formStreams.clear();
      imp.copiedWhole.clear();
    }
  }

  // With `keep`, the files are kept for tearDownFinished instead of closed here.
  void closeAllImports(bool keep = false) {
    // The threads and their buffers go with the files: nothing is kept from one run to the next.
    stopChecks();
    if (keep && (!imports.empty() || !retired.empty())) {
      if (FinishedDocuments* held = holdFinished()) {
        held->imports = std::move(imports);
        held->retired = std::move(retired);
      }
    }
    imports.clear();
    retired.clear();
    retiredSources.clear();
    current = -1;
  }

  // A new holder at the end of `finished`, or none without the memory for it (the caller then
  // destroys at once).
  FinishedDocuments* holdFinished() noexcept {
    try {
      finished.push_back(std::make_unique<FinishedDocuments>());
      return finished.back().get();
    } catch (...) {
      return nullptr;
    }
  }
  // Destroys what finished outputs and jobs left, in the order they left it, and after a job
  // gives the freed memory back.
  void tearDownFinished();
  // Written outputs and ended jobs whose documents are not yet destroyed: the operator is told
  // the result first, and the next job starts with destroying them.
  std::vector<std::unique_ptr<FinishedDocuments>> finished;
  // A job ended (FreePDF) since the last tearDownFinished.
  bool jobEnded = false;

  // ---- Page content (pdf_engine_pages.cpp) --------------------------------------------

  // The page's own resource sub-dictionary `kind`, copied first when it may be shared.
  ResourceKind& resourceKind(const std::string& kind);
  // Lists `object` under `kind` in the page's resources and returns its name.
  std::string resourceName(const std::string& kind, const std::string& base, QPDFObjectHandle object);
  // Every page of the output is a dictionary of /Type /Page whose /Contents, when it has one, is
  // a stream or an array of streams: the engine's own pages are made so, and a page copied
  // whole is given that type and copied with its streams alone (keepWhole,
  // copySharingBoxes). Drawing on a page (addContents) relies on it.
  void addContents(QPDFObjectHandle contents, QPDFObjectHandle first, QPDFObjectHandle last);
  void closeText();
  void beginPage(QPDFObjectHandle p, bool fresh);
  // Writes what was drawn so far into the page. With `end` the page stops being current and
  // graphics states left open are closed.
  void flushPage(bool end);
  bool setMediaSide(double value, bool width);

  // ---- Text (pdf_engine_text.cpp, pdf_engine_shaping.cpp) -------------------------------

  // Opens a text object unless one is open, with the current draw mode.
  void beginText();
  // Shows glyphs [first, end) of a shaped run at the current size from the pen set last;
  // `actualText`, when given, is what they read back as.
  void showGlyphs(const PdfShapedRun& run, std::size_t first, std::size_t end, const std::string* actualText);
  // The same, the glyphs reading back as `text`.
  void showSpan(const PdfShapedRun& run, std::size_t first, std::size_t end, const std::string& text);
  // Shows clusters [first, end) of `clusters` (the run's clusters()) so that they read back
  // as their characters.
  void showClusters(const PdfShapedRun& run, const std::vector<PdfGlyphCluster>& clusters, std::size_t first,
                    std::size_t end);

  // ---- Paths (pdf_engine_pages.cpp) ------------------------------------------------------

  void addSeg(char op, std::initializer_list<double> values);
  // The path in the coordinates in force now.
  std::string pathOps();
  bool paint(const std::string& op);
  bool paintMode(int fillMode);
  void concat(const Mat& m);

  // ---- Whole documents (pdf_engine_whole.cpp) --------------------------------------------

  // After input page `srcPage` (0-based `srcIndex` of `src`) was copied as `outPage`: its form
  // fields join the output's form, its links are noted for settling.
  void keepWhole(QPDF& src, QPDFObjectHandle srcPage, long long srcIndex, QPDFObjectHandle outPage);
  // Of resource dictionaries that pages left out shared with pages copied whole, what no page
  // of the output draws with is left out (pdf_engine_resources.cpp).
  void leaveOutUnusedResources();
  // The form fields of the whole pages' widgets join the output's form, each copy of a page
  // with annotations of its own and the streams they show shared; `joinCopy` joins the pages
  // of one copy of one input at once. Then their links are noted (`noteLinks`).
  void joinFields();
  void joinCopy(const std::vector<const WholePage*>& pages);
  void noteLinks(QPDF& src, QPDFObjectHandle srcPage, QPDFObjectHandle outPage);
  // Before writing, the document around its pages, a pass each: link destinations, bookmarks,
  // named destinations and page labels of the pages copied whole, pointing at the output pages
  // (destinations to pages not copied dropped), then the document's own entries.
  void finishWhole();
  // Notes `src`, the current import file, as a source of the output: of whole pages, or of
  // pages `placed` as templates.
  void noteSource(QPDF& src, bool placed) {
    if (sourceOrder.try_emplace(&src, current).second) needVersion(src.getPDFVersion());
    placedPages = placedPages || placed;
  }

  // ---- Document entries (pdf_engine_catalog.cpp) ------------------------------------------

  // What the output keeps of its sources' documents (docs/engine.md, "What an output keeps"):
  // made of whole pages (and pages of its own), the first listed source's info, XMP, output
  // intents, viewer settings, language and opening destination (`settle` maps it, null when
  // its page is not here), every source's attachments and layers; with pages placed as
  // templates, the layers of every source and the first listed source's output intents.
  void keepDocumentEntries(const std::function<QPDFObjectHandle(QPDF*, QPDFObjectHandle)>& settle);
  // The input's form helper.
  QPDFAcroFormDocumentHelper& formsOf(QPDF& src);
  // Whether the input's form fields may be read, by the library's form helper or the renderer;
  // false, the file damaged, when they nest deeper than any form (pdf_engine_fields.cpp).
  bool fieldsReadable(ImportFile& imp);
  // Whether page `pageNo` may be copied or rendered: false, the file damaged, when its forms,
  // patterns or Type 3 glyphs nest more than kMaxNesting levels deep or its resource dictionary
  // (its own or the one it inherits) is a reference that leads nowhere. Judged once a page,
  // before any copy or rendering of it (pdf_engine_nesting.cpp).
  bool nestingReadable(ImportFile& imp, int pageNo);
  // What page `page` of `src` shows in print from its annotations (filled fields, stamps,
  // printable comments), as content over the page; "" when nothing. Its appearance streams are
  // listed in `xobjects` under the names the content uses.
  std::string printedAnnotations(QPDF& src, QPDFObjectHandle page, QPDFObjectHandle xobjects);

  // ---- Templates (pdf_engine_documents.cpp), shadings (pdf_engine_shadings.cpp) ----------

  // What whole-page import adds to the output for input page `pageNo`: the library's copy of
  // the input page the first time, a page of its own made from the input page after.
  QPDFObjectHandle wholePageCopy(ImportFile& imp, int pageNo);
  // The library's copy of an input page, with the boxes the output holds alike shared.
  QPDFObjectHandle copySharingBoxes(QPDFObjectHandle page);
  int makeTemplate(ImportFile& imp, int pageNo);
  // makeTemplate's steps: the page's one stream made the form as it is stored, or its
  // streams' `joined` content compressed as a new one; then the template showing that form
  // over `box`, inside a form drawing the page's printed annotations over it when there are any.
  QPDFObjectHandle storedStreamForm(ImportFile& imp, int pageNo, QPDFObjectHandle contents, QPDFObjectHandle resources,
                                    QPDFObjectHandle group);
  QPDFObjectHandle joinedStreamForm(const std::string& joined, QPDFObjectHandle resources, QPDFObjectHandle group);
  Template pageTemplate(QPDFObjectHandle pageForm, const PdfRect& box, const std::string& printed,
                        QPDFObjectHandle printedForms);
  // Whether the page's content streams decode; otherwise false with DamagedContent, so every
  // kind of import gives a damaged page the same verdict. With `joined`, the page's content
  // decoded, its streams joined as a reader joins them. Streams of the pages the run is likely
  // to check next are read and handed to the check's threads meanwhile (readAhead).
  bool contentReadable(ImportFile& imp, int pageNo, std::string* joined = nullptr);
  // False, with the refusal naming `imp` (and page `pageNo` when not 0), once the library has
  // warned that an object of it could not be read or found: it reads objects when first used,
  // so each step that reads an input (copies, checks, the grey test's open) asks after it.
  bool noLateDamage(ImportFile& imp, int pageNo);
  // The same for every input of the output, after the writer read what it still needed of
  // them; the refusal's words, or empty.
  std::string inputsDamage();
  // Whether a content stream decodes, its data added to `out` when given.
  bool streamDecodes(QPDFObjectHandle stream, std::string* out);
  // The common case of that check without the library's pipeline: a stream under /FlateDecode
  // alone that decodes. False means "ask the library".
  bool flateDecodes(QPDFObjectHandle stream, std::string* out);
  // The library's verdict on a stream, its data added to `out` when given.
  static bool libraryDecodes(QPDFObjectHandle stream, std::string* out);
  // streamDecodes for a stream whose stored bytes went to the check's threads.
  bool jobDecodes(ContentJob& job, QPDFObjectHandle stream, std::string* out);
  // Reads the stored bytes of the content streams of the pages likely to be checked after
  // `pageNo` and queues them for the check's threads, a bounded amount at a time.
  void readAhead(ImportFile& imp, int pageNo);
  // Takes back what the check's threads have not started for `imp`.
  void dropChecks(ImportFile& imp);
  // Stops the threads, with what they had queued: nothing waits for a check any more.
  void stopChecks() {
    for (auto& [h, imp] : imports) {
      imp.checking.clear();
      imp.checkingBytes = 0;
    }
    checkPool.reset();
  }
  // The copier of the current output document, made on first use.
  ObjectCopier& objectCopier() {
    if (!copier) copier = std::make_unique<ObjectCopier>(*doc);
    return *copier;
  }
  // An input object for the output document: indirect objects are copied (once per input
  // object), direct dictionaries and arrays are rebuilt around the copies (see ObjectCopier).
  QPDFObjectHandle copyForeign(QPDFObjectHandle object) { return objectCopier().copy(object); }
  // What is read of input page `pageNo` (1-based, in range), once per page.
  static InPageAttributes& inPage(ImportFile& imp, int pageNo);
  static const std::optional<PdfRect>& inBox(ImportFile& imp, int pageNo, bool crop);
  static int inRotation(ImportFile& imp, int pageNo);
  // The box a viewer shows of an input page, unrotated (GetInShownBox): the one shown-size rule.
  static PdfRect shownBox(ImportFile& imp, int pageNo);
  // The import file opened by the renderer module, or nullptr when it cannot be.
  std::unique_ptr<RenderDoc> openForRendering(const ImportFile& imp);
  int addShading(int type, const std::string& coords, std::uint32_t colour1, std::uint32_t colour2, bool extend1,
                 bool extend2);

  // The source whose document the output goes on with (its information, XMP, output intents,
  // viewer settings and opening): the one the writer named (SetPrimarySource), else the one
  // opened first; nullptr before a page is taken.
  QPDF* primarySource() const {
    if (primary && sourceOrder.count(primary)) return primary;
    QPDF* first = nullptr;
    int order = 0;
    for (const auto& [src, o] : sourceOrder)
      if (!first || o < order) first = src, order = o;
    return first;
  }

  // Raises the output's version to `version` (as a header gives it, "1.4") where it is lower.
  void needVersion(const std::string& version) {
    if (version.size() >= 3 && version > minVersion) minVersion = version;
  }

  // ---- Writing the output (pdf_engine_writing.cpp) -----------------------------------------

  // CloseFile's steps. The document made ready to write: its last page ended, whole pages and
  // fonts finished, filtered streams kept as stored; false when it has no pages.
  bool finishForWriting();
  // The output written by `write` into memory, or beside the file and renamed over it: the
  // failure to tell, if any; the damage an input showed while it was written in `damaged`.
  std::optional<Failure> writeToMemory(const std::function<void(Output&)>& write, std::string& damaged);
  std::optional<Failure> writeToFile(const std::function<void(Output&)>& write, std::string& damaged);

  // ---- Claims and object streams (pdf_engine_claims.cpp) -----------------------------------

  // Whether the output is written in object streams: when any source is, and none is a PDF/X-1a
  // or X-3 job (made on PDF 1.3 and 1.4, which have none). Decided on first asking.
  bool writtenCompact();
  // With the primary source's information and XMP kept, the PDF/X or PDF/A claim they make
  // (and its output intent) still met by the output as written, or the claim taken out of
  // both; pages of the engine's own in a PDF/X output are given a trim box of their media box.
  void settleClaim();
};

// Every operation turns a library exception into a failure of the operation (libraryFailure).
#define ENGINE_TRY try {
#define ENGINE_CATCH(value)         \
  }                                 \
  catch (const std::exception& e) { \
    d->libraryFailure(e);           \
    return value;                   \
  }
// OpenImportFile's: whatever failed, the file did not open.
#define OPENING_CATCH(file)                                          \
  }                                                                  \
  catch (const std::exception& e) {                                  \
    d->current = -1;                                                 \
    const Failure failure = describeFailure(Step::Opening, e, file); \
    d->fail(failure.code, failure.text);                             \
    return -1;                                                       \
  }
