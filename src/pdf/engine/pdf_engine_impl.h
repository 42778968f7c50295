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
// - State is kept in parts by what it lives as long as, each reset by assignment: the output
//   document (OutputDocument, its shared objects and the page drawn on it), the input file
//   (ImportFile and its parts, pdf_engine_input.h).
// The parts have headers of their own: pdf_engine_failures.h (the failure mapping and the
// words of a refusal), pdf_engine_input.h (an input file, and where its damage is judged),
// pdf_engine_drawing.h (the page being drawn), pdf_engine_shared.h (what the output shares
// between pages). What a page draws is read by drawing_reader.h. Helpers that hold no state
// have theirs too (numbers.h, pdf_objects.h, deflater.h).

#include "pdf/pdf_engine.h"

#include "pdf/engine/object_copier.h"
#include "pdf/fonts/pdf_font.h"
#include "pdf/engine/deflater.h"
#include "pdf/engine/numbers.h"
#include "pdf/engine/pdf_engine_drawing.h"
#include "pdf/engine/pdf_engine_failures.h"
#include "pdf/engine/pdf_engine_input.h"
#include "pdf/engine/pdf_engine_shared.h"
#include "pdf/engine/pdf_objects.h"
#include "pdf/check/inflate_check.h"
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
#include <utility>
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

class CheckPool;
class Output;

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

// One output document and what lives as long as it does, reset as a whole when it is dropped
// (dropDocument). Members are destroyed in reverse: what refers to the document first, then
// the document, then the inputs closed while it lived, whose streams it may still read.
struct OutputDocument {
  // Import files closed while the output document may still read from them, and their
  // sources, by name.
  std::vector<std::unique_ptr<QPDF>> retired;
  std::vector<std::pair<std::string, std::shared_ptr<WindowedFileSource>>> retiredSources;
  std::unique_ptr<QPDF> doc;
  std::unique_ptr<PdfFonts> fonts;       // made when the document first sets text
  std::unique_ptr<ObjectCopier> copier;  // made on first use (objectCopier)
  std::unique_ptr<QPDFAcroFormDocumentHelper> outForms;
  std::map<QPDF*, std::unique_ptr<QPDFAcroFormDocumentHelper>> srcForms;
  // The output's version: the highest of its sources', raised by what the engine adds that
  // needs a later one (needVersion). QPDF's empty document is 1.3, below which nothing goes.
  std::string minVersion = "1.3";
  int colorSpace = PdfEngine::DeviceRGB;
  bool transparency = false;
  // What the engine drew that a PDF/X or PDF/A claim of a source may not allow
  // (pdf_engine_claims.cpp): transparency, colours, which are always DeviceCMYK, and glyph 0
  // (.notdef), which text shows for a character no installed font has.
  bool drewTransparency = false;
  bool drewCmyk = false;
  bool drewNotdef = false;
  std::optional<bool> compact;  // written in object streams, decided once per output
  std::vector<Template> templates;
  // Whole pages copied into the output document, in the order copied (pdf_engine_whole.cpp).
  std::vector<WholePage> wholePages;
  std::vector<PendingLink> pendingLinks;
  // Inputs that gave the output pages or templates, with the handle each was opened as (the
  // lowest was opened first), and the one the writer named the output's primary source.
  std::map<QPDF*, int> sourceOrder;
  QPDF* primary = nullptr;
  bool placedPages = false;  // an input page became a template: the output is a new document
  std::vector<QPDFObjectHandle> extGStates;
  std::vector<Shading> shadings;
  // The font the writer set last, which lasts from page to page, and the names fonts have.
  PdfFont* font = nullptr;
  double fontSize = 0;
  std::uint32_t fontStyle = 0;
  std::map<PdfFont*, std::string> fontNames;
};

}  // namespace pdf_engine_detail

using namespace pdf_engine_detail;

// The documents of a finished output or job, kept until TearDownFinished. Members are
// destroyed in reverse: the output first, the inputs last, as its streams may read from them.
struct FinishedDocuments {
  std::map<int, ImportFile> imports;
  OutputDocument output;
};

// The engine's state: the output document, its shared objects and the page being drawn are
// parts of it (bases, so each is reset by assigning it anew, and read as the Impl's own).
struct PdfEngine::Impl : OutputDocument, SharedObjects, PageDrawing {
  std::string file;  // the output's, "" for one in memory
  std::string memory;
  std::function<void(int)> writeProgress;

  // Import files. Closed ones stay alive while the output document may still read from them
  // (retired).
  std::map<int, ImportFile> imports;
  int current = -1;
  int nextHandle = 0;
  bool globalImports = false;
  std::uint32_t importFlags = 0, importFlags2 = 0;

  Deflater deflater;
  InflateCheck inflates;
  // Threads that inflate content for the check (check_pool.h), made when a run first reads
  // ahead; `checkThreads` as SetContentCheckThreads set it.
  std::shared_ptr<CheckPool> checkPool;
  int checkThreads = 0;
  // The data of the output's own content streams; emptied, not replaced, with each output.
  std::shared_ptr<ContentData> contentData = std::make_shared<ContentData>();

  // ---- Shared objects (pdf_engine_shared.cpp) -----------------------------------------------

  // Whether `stream`, made by contentStream, holds `data`.
  bool holds(QPDFObjectHandle stream, const std::string& data);
  void noteRecent(int id, const std::string& data);
  // A new stream holding `data`, compressed when that pays. With `share`, the stream may be
  // one made before with the same bytes; it must then never be changed. Such a stream is found
  // before anything is compressed: a long run of sheets laid out alike compresses one.
  QPDFObjectHandle contentStream(const std::string& data, bool share = false);
  QPDFObjectHandle name(std::string_view n) { return objectCopier().name(n); }
  // An array of up to six numbers, shared by value.
  QPDFObjectHandle sharedNumbers(std::initializer_list<double> values);
  QPDFObjectHandle sharedRect(const PdfRect& r) { return sharedNumbers({r.Left, r.Bottom, r.Right, r.Top}); }
  // The page's own boxes (of plain numbers), shared with pages whose boxes have the same
  // values; the first such box is kept as it was written.
  void shareBoxes(QPDFObjectHandle page);
  // The page's direct resource dictionary replaced by a recent one alike, or its parts by
  // recent parts alike (recentResources, recentParts).
  void shareResources(QPDFObjectHandle p);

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

  // The page stops being current: all of its drawing state goes.
  void resetPageState() { static_cast<PageDrawing&>(*this) = PageDrawing(); }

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

  // With `keep`, the documents are kept for tearDownFinished instead of destroyed here. Each
  // part is replaced whole; the old one is destroyed in its members' reverse order.
  void dropDocument(bool keep = false) {
    OutputDocument gone = std::exchange(static_cast<OutputDocument&>(*this), OutputDocument());
    if (keep && gone.doc)
      if (FinishedDocuments* held = holdFinished()) held->output = std::move(gone);
    resetPageState();
    static_cast<SharedObjects&>(*this) = SharedObjects();
    contentData->clear();
    // What an import file gave the old document says nothing about the next one.
    for (auto& [h, imp] : imports) imp.given = GivenToOutput();
  }

  // With `keep`, the files are kept for tearDownFinished instead of closed here. Called after
  // dropDocument, which took the files closed while the document lived (retired) with it.
  void closeAllImports(bool keep = false) {
    // The threads and their buffers go with the files: nothing is kept from one run to the next.
    stopChecks();
    if (keep && !imports.empty())
      if (FinishedDocuments* held = holdFinished()) held->imports = std::move(imports);
    imports.clear();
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

  // After input page `srcPage` (0-based `srcIndex` of `src`) was copied as `outPage`: noted as
  // copied whole. A page with fields is marked to join the output's form, whose resources are
  // judged now (joinFields joins it and notes its links); another's links are noted here.
  void keepWhole(QPDF& src, QPDFObjectHandle srcPage, long long srcIndex, QPDFObjectHandle outPage);
  // Of resource dictionaries that pages left out shared with pages copied whole, what no page
  // of the output draws with is left out (pdf_engine_resources.cpp).
  void leaveOutUnusedResources();
  // The form fields of the whole pages' widgets join the output's form, each copy of a page
  // with annotations of its own and the streams they show shared; `joinCopy` joins the pages
  // of one copy of one input at once. Then their links are noted (`noteLinks`)
  // (pdf_engine_annotations.cpp).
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
  // The input's form helper (pdf_engine_annotations.cpp).
  QPDFAcroFormDocumentHelper& formsOf(QPDF& src);
  // Whether the input's form fields may be read, by the library's form helper or the renderer;
  // false, the file damaged, when they nest deeper than any form (pdf_engine_fields.cpp).
  bool fieldsReadable(ImportFile& imp);
  // Whether page `pageNo` may be copied or rendered: false, the file damaged, when its forms,
  // patterns or Type 3 glyphs nest more than kMaxNesting levels deep or its resource dictionary
  // (its own or the one it inherits) is a reference that leads nowhere. Judged once a page,
  // before any copy or rendering of it (pdf_engine_nesting.cpp).
  bool nestingReadable(ImportFile& imp, int pageNo);
  // The reading of what `imp`'s pages draw, made on first use: a stream's names are read from
  // what the content check's threads kept of it where they have it, else decoded here
  // (pdf_engine_check.cpp).
  DrawingReader& drawingOf(ImportFile& imp);
  // What page `page` of `src` shows in print from its annotations (filled fields, stamps,
  // printable comments), as content over the page; "" when nothing. Its appearance streams are
  // listed in `xobjects` under the names the content uses.
  std::string printedAnnotations(QPDF& src, QPDFObjectHandle page, QPDFObjectHandle xobjects);

  // ---- The content check (pdf_engine_check.cpp) -------------------------------------------

  // Whether the page's content streams decode; otherwise false with DamagedContent, so every
  // kind of import gives a damaged page the same verdict. With `joined`, the page's content
  // decoded, its streams joined as a reader joins them. Streams of the pages the run is likely
  // to check next are read and handed to the check's threads meanwhile (readAhead).
  bool contentReadable(ImportFile& imp, int pageNo, std::string* joined = nullptr);
  // Its step: whether `streams` (a page's) decode, each judged once unless joined.
  bool streamsDecode(ImportFile& imp, const std::vector<QPDFObjectHandle>& streams, std::string* joined);
  // Whether one content stream decodes, its data added to `out` when given, and from then on
  // taken as read. One the check's threads hold is read from their bytes; `takeJob` takes it
  // out of their queue, else it stays there for the check, not taken as read.
  bool decodeOne(ImportFile& imp, QPDFObjectHandle stream, std::string* out, bool takeJob);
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
  // readAhead's steps: the check's threads made, unless the run has none; page `next`'s
  // streams queued, false once the queue is full.
  bool checkThreadsStarted();
  bool queuePageAhead(ImportFile& imp, int next, std::size_t streamsAtMost, std::size_t bytesAtMost);
  // Takes back what the check's threads have not started for `imp`.
  void dropChecks(ImportFile& imp);
  // Stops the threads, with what they had queued: nothing waits for a check any more.
  void stopChecks() {
    for (auto& [h, imp] : imports) imp.check.queued = QueuedChecks();
    checkPool.reset();
  }

  // ---- Damage found after the opening (pdf_engine_damage.cpp) ---------------------------

  // False, with the refusal naming `imp` (and page `pageNo` when not 0), once the library has
  // warned that an object of it could not be read or found: it reads objects when first used,
  // so each step that reads an input (copies, checks, the grey test's open) asks after it.
  bool noLateDamage(ImportFile& imp, int pageNo);
  // The same for every input of the output, after the writer read what it still needed of
  // them; the refusal's words, or empty.
  std::string inputsDamage();

  // ---- Templates and whole pages (pdf_engine_documents.cpp), shadings (pdf_engine_shadings.cpp)

  // What whole-page import adds to the output for input page `pageNo`: the library's copy of
  // the input page the first time, a page of its own made from the input page after.
  QPDFObjectHandle wholePageCopy(ImportFile& imp, int pageNo);
  // The library's push of what pages take from the page tree onto every page of `imp`, made
  // before its first whole-page copy or rendering: each page's resources are noted first as
  // the file holds them (InPageAttributes::lostResources), so a page gets one verdict whenever
  // it is judged.
  void pushInherited(ImportFile& imp);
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
  std::unique_ptr<RenderDoc> openForRendering(ImportFile& imp);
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
