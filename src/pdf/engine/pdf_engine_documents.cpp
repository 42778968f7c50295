#include "pdf/engine/pdf_engine_impl.h"

#include "pdf/io/file_ending.h"
#include "pdf/io/file_source.h"
#include "pdf/engine/freed_memory.h"

#include <filesystem>
#include <set>

namespace fs = std::filesystem;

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

QPDFObjectHandle PdfEngine::Impl::storedStreamForm(ImportFile& imp, int pageNo, QPDFObjectHandle contents,
                                                   QPDFObjectHandle resources, QPDFObjectHandle group) {
  QPDFObjectHandle pageForm;
  // The page's own stream becomes the form (this import file is our private copy), so
  // its data is read once, straight from the file, when the output is written. A stream
  // that already serves another page or went out as it was is copied instead.
  const bool fresh = contents.isIndirect() && !imp.given.copiedWhole.count(pageNo) &&
                     !imp.given.formStreams.count(contents.getObjGen());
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
  if (fresh) imp.given.formStreams.insert(contents.getObjGen());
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
  auto cached = imp.given.templates.find(pageNo);
  if (cached != imp.given.templates.end()) return cached->second;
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
  imp.given.templates[pageNo] = handle;
  return handle;
}

void PdfEngine::Impl::pushInherited(ImportFile& imp) {
  if (imp.inheritedPushed) return;
  for (int p = 1; p <= static_cast<int>(imp.pages.size()); ++p) {
    pageResourcesOf(imp.pages[p - 1], inPage(imp, p).lostResources);
  }
  imp.pdf->pushInheritedAttributesToPage();
  imp.inheritedPushed = true;
}

QPDFObjectHandle PdfEngine::Impl::wholePageCopy(ImportFile& imp, int pageNo) {
  QPDFObjectHandle src = imp.pages[pageNo - 1];
  QPDF& in = *imp.pdf;
  // Boxes and the like a page takes from the page tree go on the page first, as they would
  // if the library were handed the page to add.
  pushInherited(imp);
  // The first copy is the library's: it copies the page with everything it refers to.
  if (imp.given.copiedWhole.insert(pageNo).second) return copySharingBoxes(src);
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

namespace {

// `file` opened for reading as an input: read by the library, its pages listed and its damage
// at the opening judged into `imp`; otherwise the failure to tell. Whatever fails meanwhile, in
// the library or in the engine's own look at it, is told as a failure to open it. A read the
// system failed is told as that, not as damage, also where the library took it for damage and
// went on.
std::optional<Failure> openInput(const std::string& file, const std::string& name, const std::string& password,
                                 ImportFile& imp) {
  // The library reads from the header to the last revision's end: junk before or after them
  // costs it no rebuild, which it cannot make of a file whose objects are in object streams.
  const file_ending::Reading reading = file_ending::reading_of(file);
  auto source = WindowedFileSource::open(file, static_cast<qpdf_offset_t>(reading.begin),
                                         static_cast<qpdf_offset_t>(reading.end));
  if (!source) return describeReadFailure(Step::Opening, {name, errno});
  auto pdf = std::make_unique<QPDF>();
  pdf->setSuppressWarnings(true);
  std::vector<QPDFObjectHandle> pages;
  std::string damage;
  try {
    pdf->processInputSource(source, password.empty() ? nullptr : password.c_str());
    damage = damageAtOpen(file, reading.ending, *pdf, pages);
  } catch (const std::exception& e) {
    return describeFailure(Step::Opening, e, file, {name, source->readError()});
  }
  if (source->readError()) return describeReadFailure(Step::Opening, {name, source->readError()});
  if (!damage.empty()) return Failure{PdfError::NotPdf, damage};
  if (pages.empty()) return Failure{PdfError::NoPages, file + " has no pages"};
  imp.pdf = std::move(pdf);
  imp.source = std::move(source);
  imp.pages = std::move(pages);
  return std::nullopt;
}

}  // namespace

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
  ImportFile imp;
  if (const std::optional<Failure> failure = openInput(file, name, password, imp)) return failed(*failure);
  int handle = d->nextHandle++;
  imp.path = file;
  imp.name = name;
  imp.size = static_cast<std::size_t>(fs::file_size(file, ec));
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
