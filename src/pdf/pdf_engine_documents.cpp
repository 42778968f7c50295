#include "pdf/pdf_engine_impl.h"

#include "pdf/file_source.h"
#include "pdf/freed_memory.h"

#include <qpdf/Pipeline.hh>
#include <qpdf/Pl_Discard.hh>
#include <qpdf/Pl_String.hh>
#include <qpdf/QPDFExc.hh>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// Whether the end of a file holds an end-of-file marker. The window is generous: some
// producers and mailers leave padding or junk after it, and viewers accept such files.
bool hasEofMarker(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  in.seekg(0, std::ios::end);
  std::streamoff size = in.tellg();
  std::streamoff start = std::max<std::streamoff>(0, size - 65536);
  in.seekg(start);
  std::string tail(static_cast<std::size_t>(size - start), '\0');
  in.read(tail.data(), static_cast<std::streamsize>(tail.size()));
  return tail.find("%%EOF") != std::string::npos;
}

// Whether a file the library rebuilt without finding its header has none before its first
// object: what is left is the end of a file whose beginning never arrived. A header that is
// still there after junk, however far in, means a whole file the library read its own way.
bool headerBeforeFirstObject(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  // "N G obj" ends at `at` (the index past "obj"): digits, white space, digits, white space.
  auto objectHeader = [](const std::string& text, std::size_t at) {
    auto space = [](char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0'; };
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (at < 3 || text.compare(at - 3, 3, "obj") != 0) return false;
    if (at < text.size() && !space(text[at]) && text[at] != '<' && text[at] != '[' && text[at] != '/' &&
        text[at] != '(' && text[at] != '%')
      return false;
    std::size_t i = at - 3;
    for (int number = 0; number < 2; ++number) {
      std::size_t spaces = 0, digits = 0;
      while (i > 0 && space(text[i - 1])) --i, ++spaces;
      while (i > 0 && digit(text[i - 1])) --i, ++digits;
      if (spaces == 0 || digits == 0) return false;
    }
    return true;
  };
  // Read in pieces, each with the end of the one before, so that neither mark is cut apart.
  constexpr std::size_t kPiece = 65536, kKept = 64;
  std::string text;
  std::vector<char> piece(kPiece);
  while (in) {
    in.read(piece.data(), static_cast<std::streamsize>(piece.size()));
    const auto got = static_cast<std::size_t>(in.gcount());
    if (got == 0) break;
    const std::size_t from = text.size();
    text.append(piece.data(), got);
    // Where this piece may first hold a mark's last byte.
    const std::size_t search = from >= 5 ? from - 4 : 0;
    std::size_t header = text.find("%PDF-", search);
    for (std::size_t obj = text.find("obj", from >= 3 ? from - 3 : 0); obj != std::string::npos;
         obj = text.find("obj", obj + 1)) {
      // An "obj" at the very end may be "objx": decided with the next piece.
      if (obj + 3 == text.size() && in) break;
      if (objectHeader(text, obj + 3)) return header != std::string::npos && header < obj;
    }
    if (header != std::string::npos) return true;
    if (text.size() > kKept) text.erase(0, text.size() - kKept);
  }
  return false;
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
  auto usable = [](const std::optional<PdfRect>& r) { return r && r->width() >= 1 && r->height() >= 1; };
  const auto& crop = inBox(imp, pageNo, true);
  if (usable(crop)) return *crop;
  const auto& media = inBox(imp, pageNo, false);
  if (usable(media)) return *media;
  // What readers show for a page without a usable box.
  return PdfRect{0, 0, 612, 792};
}

bool PdfEngine::Impl::contentReadable(ImportFile& imp, int pageNo, std::string* joined) {
  if (!joined && imp.readable.count(pageNo)) return true;
  QPDFObjectHandle contents = imp.pages[pageNo - 1].getKey("/Contents");
  std::vector<QPDFObjectHandle> streams;
  if (contents.isStream()) streams.push_back(contents);
  else if (contents.isArray()) streams = contents.getArrayAsVector();
  for (auto& stream : streams) {
    if (!stream.isStream()) continue;
    const auto id = static_cast<std::size_t>(stream.getObjectID());
    if (!joined && id < imp.decodedStreams.size() && imp.decodedStreams[id]) continue;
    // A stream ends a line: a comment at the end of one must not swallow the next.
    if (joined && !joined->empty() && joined->back() != '\n' && joined->back() != '\r') *joined += '\n';
    if (!streamDecodes(stream, joined))
      return fail(PdfError::DamagedContent,
                  "page " + std::to_string(pageNo) + " of " + imp.name + " has damaged content");
    if (id >= imp.decodedStreams.size()) imp.decodedStreams.resize(std::max(id + 1, imp.decodedStreams.size() * 2));
    imp.decodedStreams[id] = true;
  }
  imp.readable.insert(pageNo);
  return true;
}

bool PdfEngine::Impl::streamDecodes(QPDFObjectHandle stream, std::string* out) {
  if (flateDecodes(stream, out)) return true;
  try {
    if (out) {
      Pl_String sink("content", nullptr, *out);
      return stream.pipeStreamData(&sink, 0, qpdf_dl_generalized, true);
    }
    Pl_Discard sink;
    return stream.pipeStreamData(&sink, 0, qpdf_dl_generalized, true);
  } catch (const std::exception&) {
    return false;
  }
}

bool PdfEngine::Impl::flateDecodes(QPDFObjectHandle stream, std::string* out) {
  auto dict = stream.getDict();
  auto filter = dict.getKey("/Filter");
  if (filter.isArray() && filter.getArrayNItems() == 1) filter = filter.getArrayItem(0);
  if (!filter.isNameAndEquals("/FlateDecode") || !dict.getKey("/DecodeParms").isNull()) return false;
  // The stored bytes go into the checker's own buffer: the library's copy grew a buffer for
  // every stream and then copied it out again.
  auto& raw = inflates.input();
  raw.clear();
  RawSink sink(raw);
  try {
    bool filtered = false;
    if (!stream.pipeStreamData(&sink, &filtered, 0, qpdf_dl_none, true, false)) return false;
  } catch (const std::exception&) {
    return false;
  }
  return inflates(raw.data(), raw.size(), out);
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
  if (!contentReadable(imp, pageNo, single ? nullptr : &joined)) return -1;

  PdfRect box = shownBox(imp, pageNo);
  // What the page's annotations show in print is drawn over its content by a form holding
  // both, so the page's own stream still goes out as stored.
  QPDFObjectHandle printedForms = QPDFObjectHandle::newDictionary();
  const std::string printed = printedAnnotations(in, src, printedForms);
  auto resources = pageAttribute(src, "/Resources", true);
  auto group = src.getKey("/Group");

  QPDFObjectHandle pageForm;  // the page's content as a form, in the output document
  if (single) {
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
  } else {
    pageForm = contentStream(joined);
    auto dict = pageForm.getDict();
    dict.replaceKey("/Resources",
                    resources.isDictionary() ? copyForeign(resources) : QPDFObjectHandle::newDictionary());
    if (group.isDictionary()) dict.replaceKey("/Group", copyForeign(group));
  }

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
  d->dropDocument();
  d->closeAllImports();
}

// ---- Output document -------------------------------------------------------------------

bool PdfEngine::CreateNewPDF(const std::string& file) {
  ENGINE_TRY
  d->dropDocument();
  d->memory.clear();
  d->doc = std::make_unique<QPDF>();
  d->doc->setSuppressWarnings(true);
  d->doc->emptyPDF();
  d->fonts = std::make_unique<PdfFontSet>(*d->doc);
  d->file = file;
  for (auto& [h, imp] : d->imports) d->noteVersion(*imp.pdf);
  return true;
  ENGINE_CATCH(false)
}

void PdfEngine::FreePDF() {
  d->dropDocument();
  d->closeAllImports();
  std::string().swap(d->memory);
  d->inflates.release();
  d->deflater.release();
  // The job's documents are closed: nothing of it stays for the next.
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

int PdfEngine::OpenImportFile(const std::string& file, int pwdType, const std::string& password) {
  ENGINE_TRY(void) pwdType;
  if (!d->globalImports && d->current >= 0) d->closeImport(d->current);
  d->current = -1;
  std::error_code ec;
  if (file.empty() || !fs::is_regular_file(file, ec)) {
    d->fail(PdfError::FileNotFound, "file not found: " + file);
    return -1;
  }
  auto source = WindowedFileSource::open(file);
  if (!source) {
    d->fail(PdfError::FileNotFound, "cannot read " + file);
    return -1;
  }
  auto pdf = std::make_unique<QPDF>();
  pdf->setSuppressWarnings(true);
  std::vector<QPDFObjectHandle> pages;
  try {
    pdf->processInputSource(source, password.empty() ? nullptr : password.c_str());
    pages = pdf->getAllPages();
  } catch (const QPDFExc& e) {
    if (e.getErrorCode() == qpdf_e_password) {
      d->fail(PdfError::Encrypted, file + " needs a password");
    } else {
      logLibraryError(file, e.what());
      d->fail(PdfError::NotPdf, file + " is not a PDF or is damaged");
    }
    return -1;
  } catch (const std::bad_alloc&) {
    d->fail(PdfError::OutOfMemory, kOutOfMemory);
    return -1;
  } catch (const std::exception& e) {
    logLibraryError(file, e.what());
    d->fail(PdfError::NotPdf, file + " is not a PDF or is damaged");
    return -1;
  }
  if (pdf->anyWarnings()) {
    // A file cut short is rebuilt by the library from what is left; refuse it all the same.
    if (!hasEofMarker(file)) {
      d->fail(PdfError::NotPdf, file + " is damaged (incomplete file)");
      return -1;
    }
    // So is the end of a file without its beginning (the rest of a job copied in two pieces):
    // rebuilt, it still lists pages it no longer holds.
    bool noHeader = false, rebuilt = false;
    for (const auto& warning : pdf->getWarnings()) {
      const std::string& what = warning.getMessageDetail();
      noHeader = noHeader || what.find("can't find PDF header") != std::string::npos;
      rebuilt = rebuilt || what.find("Attempting to reconstruct cross-reference table") != std::string::npos;
    }
    if (noHeader && rebuilt && !headerBeforeFirstObject(file)) {
      d->fail(PdfError::NotPdf, file + " is damaged (its beginning is missing)");
      return -1;
    }
  }
  if (pages.empty()) {
    d->fail(PdfError::NoPages, file + " has no pages");
    return -1;
  }
  // The library lists a page it cannot find as null: every writer would copy it as one.
  for (std::size_t i = 0; i < pages.size(); ++i) {
    if (!pages[i].isDictionary()) {
      d->fail(PdfError::NotPdf, file + " is damaged (page " + std::to_string(i + 1) + " is missing)");
      return -1;
    }
  }
  int handle = d->nextHandle++;
  ImportFile imp;
  imp.pdf = std::move(pdf);
  imp.path = file;
  imp.name = fs::path(file).filename().string();
  imp.pages = std::move(pages);
  if (d->doc) d->noteVersion(*imp.pdf);
  d->imports[handle] = std::move(imp);
  d->current = handle;
  return handle;
  ENGINE_CATCH(-1)
}

bool PdfEngine::ReOpenImportFile(int handle) {
  if (!d->imports.count(handle)) return d->fail(PdfError::BadHandle, "unknown import file");
  d->current = handle;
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
  if (!imp) return -1;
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
  return count;
  ENGINE_CATCH(-1)
}

int PdfEngine::ImportPDFPage(int page, double scaleX, double scaleY) {
  (void)scaleX;
  (void)scaleY;
  ENGINE_TRY
  if (!d->needDoc()) return -1;
  auto* imp = d->needImportPage(page);
  if (!imp) return -1;
  if (!d->contentReadable(*imp, page)) return -1;
  d->flushPage(true);
  d->doc->addPage(d->wholePageCopy(*imp, page), false);
  d->keepWhole(*imp->pdf, imp->pages[page - 1], page - 1, d->doc->getAllPages().back());
  return static_cast<int>(d->doc->getAllPages().size());
  ENGINE_CATCH(-1)
}
