// Rendering for the grey test, through the renderer module (render/pdf_render.cpp).
#include "pdf/pdf_engine_impl.h"

#include "pdf/file_source.h"

#include <qpdf/QPDFWriter.hh>

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <stdexcept>
#include <unistd.h>

namespace {

// The renderer module's entry points, loaded on first use: linked in, poppler's start-up time
// and memory came with every run of every tool, and only the grey test renders.
struct RenderModule {
  void (*firstPage)(const std::string*, PdfPicture*) = nullptr;
  void* (*open)(const char*) = nullptr;
  int (*pageGrey)(void*, int) = nullptr;
  void (*close)(void*) = nullptr;
};

// The module, or nullptr when it cannot be loaded.
const RenderModule* renderModule() {
  static const RenderModule module = [] {
    RenderModule m;
    for (const char* path : {PLIVANE_RENDER_MODULE, PLIVANE_RENDER_MODULE_INSTALLED}) {
      void* lib = ::dlopen(path, RTLD_NOW | RTLD_LOCAL);
      if (!lib) continue;
      m.firstPage = reinterpret_cast<decltype(m.firstPage)>(::dlsym(lib, "plivane_render_first_page"));
      m.open = reinterpret_cast<decltype(m.open)>(::dlsym(lib, "plivane_render_open"));
      m.pageGrey = reinterpret_cast<decltype(m.pageGrey)>(::dlsym(lib, "plivane_render_page_grey"));
      m.close = reinterpret_cast<decltype(m.close)>(::dlsym(lib, "plivane_render_close"));
      break;
    }
    return m;
  }();
  return module.firstPage && module.open && module.pageGrey && module.close ? &module : nullptr;
}

// The renderer turns DeviceCMYK black into a slightly coloured RGB, which would fail the grey
// test for every black-only page. For rendering only, DeviceCMYK is mapped through DefaultCMYK
// to the plain conversion r = 1 - min(1, c + k) (likewise g, b), under which pure black and
// equal C, M, Y stay neutral and any other mix does not. One such colour space serves a
// document.
QPDFObjectHandle neutralCmyk(QPDF& pdf) {
  auto fn = pdf.newStream(std::string(
      "{ exch 1 index add 1 exch sub dup 0 lt { pop 0 } if 3 1 roll "
      "exch 1 index add 1 exch sub dup 0 lt { pop 0 } if 3 1 roll "
      "4 -1 roll add 1 exch sub dup 0 lt { pop 0 } if 3 1 roll }"));
  fn.getDict().replaceKey("/FunctionType", QPDFObjectHandle::newInteger(4));
  fn.getDict().replaceKey("/Domain", QPDFObjectHandle::parse("[0 1 0 1 0 1 0 1]"));
  fn.getDict().replaceKey("/Range", QPDFObjectHandle::parse("[0 1 0 1 0 1]"));
  auto space = pdf.makeIndirectObject(QPDFObjectHandle::parse("[/DeviceN [/PlvC /PlvM /PlvY /PlvK] /DeviceRGB]"));
  space.appendItem(fn);
  return space;
}

// Sets `space` as DefaultCMYK in the resources of the page and of the forms it draws (the
// appearances of its annotations find it through the page's). `seen` holds what was already
// done: pages share resources and forms.
void useNeutralCmyk(QPDFObjectHandle page, QPDFObjectHandle space, std::set<QPDFObjGen>& seen) {
  std::vector<QPDFObjectHandle> holders{page};
  while (!holders.empty()) {
    QPDFObjectHandle holder = holders.back();
    holders.pop_back();
    QPDFObjectHandle dict = holder.isStream() ? holder.getDict() : holder;
    auto res = dict.getKey("/Resources");
    if (!res.isDictionary()) {
      // A form without resources uses the page's; a page without any may still draw in
      // DeviceCMYK.
      if (holder.isStream()) continue;
      res = QPDFObjectHandle::newDictionary();
      dict.replaceKey("/Resources", res);
    }
    if (res.isIndirect() && !seen.insert(res.getObjGen()).second) continue;
    auto spaces = res.getKey("/ColorSpace");
    spaces = spaces.isDictionary() ? spaces.shallowCopy() : QPDFObjectHandle::newDictionary();
    spaces.replaceKey("/DefaultCMYK", space);
    res.replaceKey("/ColorSpace", spaces);
    auto xobjects = res.getKey("/XObject");
    if (!xobjects.isDictionary()) continue;
    for (auto [key, x] : xobjects.ditems())
      if (x.isStream() && x.getDict().getKey("/Subtype").isNameAndEquals("/Form") &&
          (!x.isIndirect() || seen.insert(x.getObjGen()).second))
        holders.push_back(x);
  }
}

// Renders page 1 of a PDF held in memory; empty when it cannot.
PdfPicture renderFirstPage(const std::string& pdf) {
  PdfPicture picture;
  if (const RenderModule* module = renderModule()) module->firstPage(&pdf, &picture);
  return picture;
}

}  // namespace

RenderDoc::~RenderDoc() {
  if (doc) renderModule()->close(doc);
}

bool isGray(const PdfPicture& picture, int tolerance) {
  if (picture.empty()) return false;
  for (std::size_t i = 0; i + 2 < picture.rgb.size(); i += 3) {
    int r = picture.rgb[i], g = picture.rgb[i + 1], b = picture.rgb[i + 2];
    if (std::abs(r - g) > tolerance || std::abs(g - b) > tolerance || std::abs(r - b) > tolerance) return false;
  }
  return true;
}

PdfPicture PdfEngine::RenderPagePicture(int page) {
  ENGINE_TRY
  if (!d->needDoc()) return {};
  const auto& pages = d->doc->getAllPages();
  if (page < 1 || page > static_cast<int>(pages.size())) {
    d->fail(PdfError::BadPage, "no such page");
    return {};
  }
  QPDFObjectHandle p = pages[page - 1];
  if (d->page.isInitialized() && d->page.getObjGen() == p.getObjGen()) d->flushPage(false);
  // Only that page is written out for the renderer, so the cost does not grow with the document.
  QPDF single;
  single.setSuppressWarnings(true);
  single.emptyPDF();
  single.addPage(p, false);
  std::set<QPDFObjGen> seen;
  useNeutralCmyk(single.getAllPages().back(), neutralCmyk(single), seen);
  QPDFWriter w(single);
  w.setOutputMemory();
  w.write();
  auto buffer = w.getBufferSharedPointer();
  std::string bytes(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
  PdfPicture picture = renderFirstPage(bytes);
  if (picture.empty()) d->fail(PdfError::Other, "page could not be rendered");
  return picture;
  ENGINE_CATCH(PdfPicture{})
}

// The import file as the renderer reads it: a copy with DefaultCMYK in place, written once to a
// temporary file that is unlinked as soon as the renderer has it open. Rendering the file as a
// whole lets the renderer keep its fonts and objects from page to page; a copy per page made it
// parse them all again for every page.
std::unique_ptr<RenderDoc> PdfEngine::Impl::openForRendering(const ImportFile& imp) {
  const RenderModule* module = renderModule();
  if (!module) return nullptr;
  std::string name;
  int fd = -1;
  try {
    name = (std::filesystem::temp_directory_path() / "plivane-render-XXXXXX").string();
    fd = ::mkstemp(name.data());
  } catch (const std::exception&) {
    fd = -1;
  }
  if (fd < 0) return nullptr;
  auto doc = std::make_unique<RenderDoc>();
  try {
    QPDF copy;
    copy.setSuppressWarnings(true);
    auto source = WindowedFileSource::open(imp.path);
    if (!source) throw std::runtime_error("cannot read " + imp.path);
    copy.processInputSource(source);
    copy.pushInheritedAttributesToPage();
    auto space = neutralCmyk(copy);
    std::set<QPDFObjGen> seen;
    for (auto& page : copy.getAllPages()) useNeutralCmyk(page, space, seen);
    {
      QPDFWriter w(copy);
      FILE* file = ::fdopen(fd, "wb");
      if (!file) throw std::runtime_error("cannot write " + name);
      fd = -1;  // the writer closes it
      w.setOutputFile(name.c_str(), file, true);
      // Written for speed: nothing decoded or compressed, no object streams to build.
      w.setDecodeLevel(qpdf_dl_none);
      w.setCompressStreams(false);
      w.setObjectStreamMode(qpdf_o_disable);
      w.write();
    }
    doc->doc = module->open(name.c_str());
  } catch (const std::exception&) {
    doc->doc = nullptr;
  }
  if (fd >= 0) ::close(fd);
  ::unlink(name.c_str());
  return doc->doc ? std::move(doc) : nullptr;
}

int PdfEngine::GetInPageGray(int page) {
  ENGINE_TRY
  auto* imp = d->needImportPage(page);
  if (!imp) return -1;
  // A damaged page gets the verdict every import gives it.
  if (!d->contentReadable(*imp, page)) return -1;
  if (!imp->renderer && !imp->unrenderable) {
    imp->unrenderable = true;
    imp->renderer = d->openForRendering(*imp);
    imp->unrenderable = !imp->renderer;
  }
  const int verdict = imp->renderer ? renderModule()->pageGrey(imp->renderer->doc, page - 1) : -1;
  if (verdict < 0) d->fail(PdfError::Other, "page could not be rendered");
  return verdict;
  ENGINE_CATCH(-1)
}
