// Rendering for the grey test, through the renderer module (render/pdf_render.cpp).
#include "pdf/engine/pdf_engine_impl.h"

#include "pdf/modules/module_loader.h"

#include <qpdf/QPDFWriter.hh>

#include <cstdio>
#include <set>
#include <tuple>
#include <cstdlib>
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

struct LoadedModule {
  RenderModule entries;
  std::string error;  // why it could not be loaded, in the loader's words
};

const LoadedModule& loadedModule() {
  static const LoadedModule loaded = [] {
    LoadedModule out;
    static const char* const entries[] = {"plivane_render_first_page", "plivane_render_open",
                                          "plivane_render_page_grey", "plivane_render_close", nullptr};
    void* found[4] = {};
    if (!module_loader::open(PLIVANE_RENDER_MODULE_INSTALLED, PLIVANE_RENDER_MODULE, entries, found, out.error))
      return out;
    RenderModule& m = out.entries;
    m.firstPage = reinterpret_cast<decltype(m.firstPage)>(found[0]);
    m.open = reinterpret_cast<decltype(m.open)>(found[1]);
    m.pageGrey = reinterpret_cast<decltype(m.pageGrey)>(found[2]);
    m.close = reinterpret_cast<decltype(m.close)>(found[3]);
    return out;
  }();
  return loaded;
}

// The module, or nullptr when it cannot be loaded.
const RenderModule* renderModule() {
  const LoadedModule& loaded = loadedModule();
  return loaded.error.empty() ? &loaded.entries : nullptr;
}

// The failure of a rendering without the module.
std::string renderModuleError() { return "the page renderer could not be loaded: " + loadedModule().error; }

// The renderer turns DeviceCMYK black into a slightly coloured RGB, which would fail the grey
// test for every black-only page. For rendering only, DeviceCMYK is mapped through DefaultCMYK
// to the plain conversion r = 1 - min(1, c + k) (likewise g, b), under which pure black and
// equal C, M, Y stay neutral and any other mix does not. One such colour space serves a
// document.
QPDFObjectHandle neutralCmyk(QPDF& pdf) {
  auto fn =
      pdf.newStream(std::string("{ exch 1 index add 1 exch sub dup 0 lt { pop 0 } if 3 1 roll "
                                "exch 1 index add 1 exch sub dup 0 lt { pop 0 } if 3 1 roll "
                                "4 -1 roll add 1 exch sub dup 0 lt { pop 0 } if 3 1 roll }"));
  fn.getDict().replaceKey("/FunctionType", QPDFObjectHandle::newInteger(4));
  fn.getDict().replaceKey("/Domain", QPDFObjectHandle::parse("[0 1 0 1 0 1 0 1]"));
  fn.getDict().replaceKey("/Range", QPDFObjectHandle::parse("[0 1 0 1 0 1]"));
  // Direct: the renderer looks DefaultCMYK up again at every CMYK colour a page sets, and an
  // indirect colour space was one more object to find and parse each time.
  auto space = QPDFObjectHandle::parse("[/DeviceN [/PlvC /PlvM /PlvY /PlvK] /DeviceRGB]");
  space.appendItem(fn);
  return space;
}

// Stores the embedded font programs of the fonts in `fonts` (a resource's /Font dictionary)
// decoded. The renderer reads a font program again on every page that shows the font; stored
// plain, it is a copy, where inflating it was a tenth of rendering a book. A program that does
// not decode cleanly stays as it was, for the renderer to make of it what it makes.
void plainFontPrograms(QPDFObjectHandle fonts, std::set<QPDFObjGen>& seen) {
  for (auto& [name, font] : fonts.ditems()) {
    if (!font.isDictionary() || (font.isIndirect() && !seen.insert(font.getObjGen()).second)) continue;
    auto descendants = font.getKey("/DescendantFonts");
    auto described = descendants.isArray() && descendants.getArrayNItems() > 0 ? descendants.getArrayItem(0) : font;
    auto descriptor = described.isDictionary() ? described.getKey("/FontDescriptor") : QPDFObjectHandle::newNull();
    if (!descriptor.isDictionary()) continue;
    for (const char* key : {"/FontFile", "/FontFile2", "/FontFile3"}) {
      auto program = descriptor.getKey(key);
      if (!program.isStream() || !seen.insert(program.getObjGen()).second) continue;
      if (program.getDict().getKey("/Filter").isNull()) continue;
      QPDF* owner = program.getOwningQPDF();
      const std::size_t warnings = owner ? owner->numWarnings() : 0;
      try {
        auto data = program.getStreamData(qpdf_dl_generalized);
        if (owner && owner->numWarnings() != warnings) continue;
        program.replaceStreamData(data, QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
      } catch (const std::exception&) {
      }
    }
  }
}

// Sets `space` as DefaultCMYK in the resources of the page and of everything drawing with
// resources of its own from there (forms, patterns, Type 3 glyphs, soft masks' groups,
// appearances, whether drawn or only listed); with `fontsSeen`, stores their fonts' programs
// decoded too. `seen` holds the drawers and resources already done: pages share resources and
// forms. The fonts done are kept apart, in `fontsSeen`: a Type 3 font is a drawer as well.
void useNeutralCmyk(QPDFObjectHandle page, QPDFObjectHandle space, std::set<QPDFObjGen>& seen,
                    std::set<QPDFObjGen>* fontsSeen = nullptr) {
  QPDFObjectHandle pageResources = page.getKey("/Resources");
  if (!pageResources.isDictionary()) {
    // A page without any may still draw in DeviceCMYK.
    pageResources = QPDFObjectHandle::newDictionary();
    page.replaceKey("/Resources", pageResources);
  }
  std::vector<Drawer> todo = DrawingReader::top(page, pageResources);
  while (!todo.empty()) {
    Drawer next = std::move(todo.back());
    todo.pop_back();
    if (next.kind != Drawer::Page && next.object.isIndirect() && !seen.insert(next.object.getObjGen()).second) continue;
    QPDFObjectHandle res = next.resources;
    if (!res.isDictionary() || (res.isIndirect() && !seen.insert(res.getObjGen()).second)) continue;
    auto spaces = res.getKey("/ColorSpace");
    spaces = spaces.isDictionary() ? spaces.shallowCopy() : QPDFObjectHandle::newDictionary();
    spaces.replaceKey("/DefaultCMYK", space);
    res.replaceKey("/ColorSpace", spaces);
    if (fontsSeen && res.getKey("/Font").isDictionary()) plainFontPrograms(res.getKey("/Font"), *fontsSeen);
    for (auto& drawer : DrawingReader::listed(res, pageResources)) todo.push_back(std::move(drawer));
  }
}

// Colour spaces as the grey proof follows them; Unknown where it cannot tell (an annotation's
// appearance starts from whatever the page left).
enum class Family { Grey, Rgb, Cmyk, Unknown };

// Proves, without rendering, that a page renders grey as GetInPageGray judges it: every colour
// it sets is neutral (grey; RGB with equal parts; CMYK with equal C, M and Y, neutral under the
// rendering's DeviceCMYK mapping), every image is grey or a stencil, and nothing else brings
// colour (shadings, patterns, other colour spaces, Type 3 glyphs, soft masks, transfer
// functions, non-separable blending, default colour spaces, appearances the renderer would
// make up). Anything it does not know makes it give up, and the page is rendered: it may say
// "not proven" of a grey page, never "grey" of a page that shows colour.
class GreyProof final : public QPDFObjectHandle::ParserCallbacks {
 public:
  GreyProof(std::vector<QPDFObjectHandle> chain, Family fill, Family stroke, int depth)
      : chain_(std::move(chain)), fill_(fill), stroke_(stroke), depth_(depth) {}

  // Whether `page` is proven grey; `acroForm` is the document's interactive form dictionary.
  static bool page(QPDFObjectHandle page, QPDFObjectHandle acroForm) {
    if (!sizeRenders(page)) return false;
    auto group = page.getKey("/Group");
    if (!groupGrey(group)) return false;
    std::vector<QPDFObjectHandle> chain;
    auto res = pageAttribute(page, "/Resources", true);
    if (res.isDictionary()) {
      if (!resourcesGrey(res)) return false;
      chain.push_back(res);
    }
    GreyProof content(chain, Family::Grey, Family::Grey, 0);
    if (!content.run(page, true)) return false;
    auto annots = page.getKey("/Annots");
    if (!annots.isArray()) return true;
    const bool needAppearances = acroForm.isDictionary() && acroForm.getKey("/NeedAppearances").isBool() &&
                                 acroForm.getKey("/NeedAppearances").getBoolValue();
    for (auto& annot : annots.aitems()) {
      if (!annot.isDictionary()) continue;
      if (!neutralArray(annot.getKey("/C")) || !neutralArray(annot.getKey("/IC"))) return false;
      const bool widget = annot.getKey("/Subtype").isNameAndEquals("/Widget");
      if (widget) {
        auto mk = annot.getKey("/MK");
        if (needAppearances) return false;
        if (mk.isDictionary() && (!neutralArray(mk.getKey("/BC")) || !neutralArray(mk.getKey("/BG")))) return false;
      }
      auto ap = annot.getKey("/AP");
      auto normal = ap.isDictionary() ? ap.getKey("/N") : QPDFObjectHandle::newNull();
      std::vector<QPDFObjectHandle> looks;
      if (normal.isStream()) looks.push_back(normal);
      else if (normal.isDictionary())
        for (auto& [state, look] : normal.ditems())
          if (look.isStream()) looks.push_back(look);
      // Without an appearance of its own, only a link is drawn as no more than its border.
      if (looks.empty() && !annot.getKey("/Subtype").isNameAndEquals("/Link")) return false;
      for (auto& look : looks)
        if (!content.form(look, Family::Unknown, Family::Unknown)) return false;
    }
    return true;
  }

  void handleObject(QPDFObjectHandle object) override {
    if (!ok_) return;
    if (!object.isOperator()) {
      operands_.push_back(object);
      return;
    }
    if (!step(object.getOperatorValue())) {
      ok_ = false;
      terminateParsing();
    }
    operands_.clear();
  }
  void handleEOF() override {}

 private:
  // Parses `holder`'s content (a page's streams or a form); false unless all of it is grey.
  bool run(QPDFObjectHandle holder, bool isPage) {
    QPDF* owner = holder.getOwningQPDF();
    const std::size_t warnings = owner ? owner->numWarnings() : 0;
    try {
      if (isPage) holder.parsePageContents(this);
      else holder.parseAsContents(this);
    } catch (const std::exception&) {
      return false;
    }
    // Content the parser had to mend may be read otherwise by the renderer.
    return ok_ && (!owner || owner->numWarnings() == warnings);
  }

  // A form drawn with the current colours, its resources in front of ours.
  bool form(QPDFObjectHandle stream, Family fill, Family stroke) {
    if (depth_ >= 12 || !stream.isStream()) return false;
    auto dict = stream.getDict();
    if (!groupGrey(dict.getKey("/Group"))) return false;
    std::vector<QPDFObjectHandle> chain = chain_;
    auto res = dict.getKey("/Resources");
    if (res.isDictionary()) {
      if (!resourcesGrey(res)) return false;
      chain.insert(chain.begin(), res);
    }
    GreyProof inner(chain, fill, stroke, depth_ + 1);
    return inner.run(stream, false);
  }

  static bool sizeRenders(QPDFObjectHandle page) {
    if (!pageAttribute(page, "/UserUnit", false).isNull()) return false;
    auto media = rectOf(pageAttribute(page, "/MediaBox", true));
    if (!media) return false;
    PdfRect box = rectOf(pageAttribute(page, "/CropBox", true)).value_or(*media);
    box.Left = std::max(box.Left, media->Left);
    box.Bottom = std::max(box.Bottom, media->Bottom);
    box.Right = std::min(box.Right, media->Right);
    box.Top = std::min(box.Top, media->Top);
    const double limit = 1 << 20;
    return box.width() >= 1 && box.height() >= 1 && box.width() <= limit - 1 && box.height() <= limit - 1;
  }

  // A transparency group blends in RGB or grey, where neutral stays neutral.
  static bool groupGrey(QPDFObjectHandle group) {
    if (!group.isDictionary()) return true;
    auto space = group.getKey("/CS");
    return space.isNull() || space.isNameAndEquals("/DeviceGray") || space.isNameAndEquals("/DeviceRGB");
  }

  // No default colour space turning grey or RGB into something else, no Type 3 font (its
  // glyphs may set colours of their own).
  static bool resourcesGrey(QPDFObjectHandle res) {
    auto spaces = res.getKey("/ColorSpace");
    if (spaces.isDictionary() && (spaces.hasKey("/DefaultGray") || spaces.hasKey("/DefaultRGB"))) return false;
    auto fonts = res.getKey("/Font");
    if (fonts.isDictionary())
      for (auto& [name, font] : fonts.ditems())
        if (!fontGrey(font)) return false;
    return true;
  }

  static bool fontGrey(QPDFObjectHandle font) {
    return !font.isDictionary() || !font.getKey("/Subtype").isNameAndEquals("/Type3");
  }

  // An annotation colour: none, grey, or RGB with equal parts.
  static bool neutralArray(QPDFObjectHandle colour) {
    if (!colour.isArray()) return true;
    const int n = colour.getArrayNItems();
    if (n <= 1) return true;
    return n == 3 && sameNumbers(colour.getArrayAsVector(), 0, 3);
  }

  // Whether items [from, from + count) are numbers written alike (so read alike by any reader).
  static bool sameNumbers(std::vector<QPDFObjectHandle> items, std::size_t from, std::size_t count) {
    if (items.size() < from + count) return false;
    const std::string first = items[from].isNumber() ? items[from].unparse() : std::string();
    if (first.empty()) return false;
    for (std::size_t i = from + 1; i < from + count; ++i)
      if (!items[i].isNumber() || items[i].unparse() != first) return false;
    return true;
  }

  QPDFObjectHandle lookup(const char* category, QPDFObjectHandle name) {
    if (!name.isName()) return QPDFObjectHandle::newNull();
    for (auto res : chain_) {
      auto dict = res.getKey(category);
      if (dict.isDictionary() && dict.hasKey(name.getName())) return dict.getKey(name.getName());
    }
    return QPDFObjectHandle::newNull();
  }

  static Family deviceFamily(QPDFObjectHandle name) {
    if (name.isNameAndEquals("/DeviceGray") || name.isNameAndEquals("/G")) return Family::Grey;
    if (name.isNameAndEquals("/DeviceRGB") || name.isNameAndEquals("/RGB")) return Family::Rgb;
    if (name.isNameAndEquals("/DeviceCMYK") || name.isNameAndEquals("/CMYK")) return Family::Cmyk;
    return Family::Unknown;
  }

  // The family a colour space operand names: a device space, or a resource that is one.
  Family spaceFamily(QPDFObjectHandle name) {
    auto named = lookup("/ColorSpace", name);
    return deviceFamily(named.isNull() ? name : named);
  }

  // Whether the operands set a neutral colour in `family`.
  bool neutral(Family family) {
    switch (family) {
      case Family::Grey: return operands_.size() == 1 && operands_[0].isNumber();
      case Family::Rgb: return operands_.size() == 3 && sameNumbers(operands_, 0, 3);
      case Family::Cmyk:
        return operands_.size() == 4 && operands_[3].isNumber() && (sameNumbers(operands_, 0, 3) || richBlack());
      case Family::Unknown: return false;
    }
    return false;
  }

  // C, M and Y each with K at full ink or more (a rich black): the rendering's mapping shows it
  // as black, as it does pure black.
  bool richBlack() {
    for (std::size_t i = 0; i < 3; ++i)
      if (!operands_[i].isNumber() || operands_[i].getNumericValue() + operands_[3].getNumericValue() < 1) return false;
    return true;
  }

  bool extGStateGrey(QPDFObjectHandle gs) {
    if (!gs.isDictionary()) return true;
    static const std::set<std::string> separable = {
        "/Normal",     "/Compatible", "/Multiply",  "/Screen",    "/Overlay",    "/Darken",   "/Lighten",
        "/ColorDodge", "/ColorBurn",  "/HardLight", "/SoftLight", "/Difference", "/Exclusion"};
    for (auto& [key, value] : gs.ditems()) {
      if (key == "/SMask" && !value.isNameAndEquals("/None")) return false;
      if ((key == "/TR" || key == "/TR2") && !value.isNameAndEquals("/Identity") && !value.isNameAndEquals("/Default"))
        return false;
      if (key == "/BM") {
        std::vector<QPDFObjectHandle> modes = value.isArray() ? value.getArrayAsVector() : std::vector{value};
        for (auto& mode : modes)
          if (!mode.isName() || !separable.count(mode.getName())) return false;
      }
      if (key == "/Font" && value.isArray() && value.getArrayNItems() > 0 && !fontGrey(value.getArrayItem(0)))
        return false;
    }
    return true;
  }

  // An image XObject or inline image dictionary: a stencil painted in the (neutral) fill
  // colour, or grey samples.
  bool imageGrey(QPDFObjectHandle dict, bool inlineImage) {
    auto get = [&](const char* key, const char* brief) {
      auto v = dict.getKey(key);
      return v.isNull() && inlineImage ? dict.getKey(brief) : v;
    };
    auto mask = get("/ImageMask", "/IM");
    if (mask.isBool() && mask.getBoolValue()) return true;
    auto filter = get("/Filter", "/F");
    std::vector<QPDFObjectHandle> filters = filter.isArray() ? filter.getArrayAsVector() : std::vector{filter};
    for (auto& f : filters)
      if (f.isNameAndEquals("/JPXDecode")) return false;
    auto space = get("/ColorSpace", "/CS");
    if (inlineImage && space.isName()) {
      auto named = lookup("/ColorSpace", space);
      if (!named.isNull()) space = named;
    }
    return deviceFamily(space) == Family::Grey;
  }

  bool step(const std::string& op) {
    if (op == "g" || op == "G") {
      (op == "g" ? fill_ : stroke_) = Family::Grey;
      return neutral(Family::Grey);
    }
    if (op == "rg" || op == "k") {
      fill_ = op == "rg" ? Family::Rgb : Family::Cmyk;
      return neutral(fill_);
    }
    if (op == "RG" || op == "K") {
      stroke_ = op == "RG" ? Family::Rgb : Family::Cmyk;
      return neutral(stroke_);
    }
    if (op == "cs" || op == "CS") {
      if (operands_.size() != 1) return false;
      Family& f = op == "cs" ? fill_ : stroke_;
      f = spaceFamily(operands_[0]);
      return f != Family::Unknown;
    }
    if (op == "sc" || op == "scn") return neutral(fill_);
    if (op == "SC" || op == "SCN") return neutral(stroke_);
    if (op == "q") {
      saved_.push_back({fill_, stroke_});
      return true;
    }
    if (op == "Q") {
      if (!saved_.empty()) {
        std::tie(fill_, stroke_) = saved_.back();
        saved_.pop_back();
      }
      return true;
    }
    if (op == "sh" || op == "d0" || op == "d1") return false;
    if (op == "gs") return operands_.size() == 1 && extGStateGrey(lookup("/ExtGState", operands_[0]));
    if (op == "ID") {
      auto dict = QPDFObjectHandle::newDictionary();
      if (operands_.size() % 2) return false;
      for (std::size_t i = 0; i + 1 < operands_.size(); i += 2) {
        if (!operands_[i].isName()) return false;
        dict.replaceKey(operands_[i].getName(), operands_[i + 1]);
      }
      return imageGrey(dict, true);
    }
    if (op == "Do") {
      if (operands_.size() != 1) return false;
      auto x = lookup("/XObject", operands_[0]);
      if (x.isNull()) return true;  // nothing is drawn
      if (!x.isStream()) return false;
      auto subtype = x.getDict().getKey("/Subtype");
      if (subtype.isNameAndEquals("/Image")) return imageGrey(x.getDict(), false);
      if (subtype.isNameAndEquals("/Form")) return form(x, fill_, stroke_);
      return false;
    }
    return true;
  }

  std::vector<QPDFObjectHandle> chain_;  // resources, innermost first
  Family fill_, stroke_;
  std::vector<std::pair<Family, Family>> saved_;
  int depth_ = 0;
  std::vector<QPDFObjectHandle> operands_;
  bool ok_ = true;
};

// A link without an appearance of its own and with a border of no width draws nothing.
bool drawsNothing(QPDFObjectHandle annot) {
  if (!annot.isDictionary() || !annot.getKey("/Subtype").isNameAndEquals("/Link")) return false;
  if (!annot.getKey("/AP").isNull() || !annot.getKey("/BS").isNull()) return false;
  auto border = annot.getKey("/Border");
  return border.isArray() && border.getArrayNItems() >= 3 && border.getArrayItem(2).isNumber() &&
         border.getArrayItem(2).getNumericValue() == 0;
}

// `page`, or, when some of its annotations draw nothing (the links of a book, a few on every
// page), a copy of it without them made in `in` for the renderer's copy: the renderer need not
// read them, nor the copy hold them and the actions they carry.
QPDFObjectHandle withoutUnseenLinks(QPDF& in, QPDFObjectHandle page) {
  auto annots = page.getKey("/Annots");
  if (!annots.isArray()) return page;
  std::vector<QPDFObjectHandle> kept;
  for (auto& annot : annots.aitems())
    if (!drawsNothing(annot)) kept.push_back(annot);
  if (kept.size() == static_cast<std::size_t>(annots.getArrayNItems())) return page;
  auto bare = page.shallowCopy();
  bare.removeKey("/Parent");
  if (kept.empty()) bare.removeKey("/Annots");
  else bare.replaceKey("/Annots", QPDFObjectHandle::newArray(kept));
  return in.makeIndirectObject(bare);
}

// `object` of another document as the document of `copies` holds it: indirect objects copied
// by the library (its map knows the pages the document was given), direct ones rebuilt.
QPDFObjectHandle copyInto(LibraryCopies& copies, QPDFObjectHandle object) {
  auto library = [&](QPDFObjectHandle held) { return copies.copy(held); };
  if (object.isIndirect()) return library(object);
  return rebuiltValue(object, library, [](QPDFObjectHandle held) { return held.shallowCopy(); });
}

// Renders page 1 of a PDF held in memory; empty when it cannot.
PdfPicture renderFirstPage(const std::string& pdf) {
  PdfPicture picture;
  if (const RenderModule* module = renderModule()) module->firstPage(&pdf, &picture);
  return picture;
}

// Into `copy` (empty), what the renderer reads of the import file (openForRendering).
void copyForRenderer(const ImportFile& imp, QPDF& copy) {
  copy.setSuppressWarnings(true);
  copy.emptyPDF();
  LibraryCopies copies(copy);
  for (const auto& p : imp.pages) {
    QPDFObjectHandle shown = withoutUnseenLinks(*imp.pdf, p);
    copies.check(shown);
    copy.addPage(shown, false);
  }
  // Copied after the pages, so what refers to a page refers to its copy. Left out is what
  // changes nothing shown, and the output intent: DefaultCMYK stands for every CMYK colour,
  // and the renderer set up the intent's profile for each page, a third of its rendering.
  static const std::set<std::string> unseen = {
      "/Type",    "/Pages",      "/Outlines", "/Names",      "/Dests",      "/PageLabels",   "/StructTreeRoot",
      "/Threads", "/OpenAction", "/AA",       "/Metadata",   "/PageMode",   "/PageLayout",   "/ViewerPreferences",
      "/URI",     "/Lang",       "/MarkInfo", "/SpiderInfo", "/Collection", "/OutputIntents"};
  auto root = copy.getRoot();
  for (const auto& [key, value] : imp.pdf->getRoot().ditems())
    if (!unseen.count(key)) root.replaceKey(key, copyInto(copies, value));
  auto space = neutralCmyk(copy);
  std::set<QPDFObjGen> seen, fontsSeen;
  for (auto& p : copy.getAllPages()) useNeutralCmyk(p, space, seen, &fontsSeen);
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
  try {
    LibraryCopies(single).check(p);
  } catch (const CopyTooDeep&) {
    // The output's own page, nested deeper than the library's copy goes: no picture of it.
    d->fail(PdfError::Other, "page could not be rendered");
    return {};
  }
  single.addPage(p, false);
  std::set<QPDFObjGen> seen;
  useNeutralCmyk(single.getAllPages().back(), neutralCmyk(single), seen);
  QPDFWriter w(single);
  w.setOutputMemory();
  w.write();
  auto buffer = w.getBufferSharedPointer();
  std::string bytes(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
  PdfPicture picture = renderFirstPage(bytes);
  if (picture.empty()) d->fail(PdfError::Other, renderModule() ? "page could not be rendered" : renderModuleError());
  return picture;
  ENGINE_CATCH(PdfPicture{})
}

// The import file as the renderer reads it: a copy of its pages (in its order, a page used twice
// twice) and of what the catalog holds that changes how they show (fields, optional content),
// with DefaultCMYK in place and the font programs decoded, written once to a temporary file that
// is unlinked as soon as the renderer has it open. The copy is made from the import file as it
// is already read; reading the file again for it, with its bookmarks and destinations, was a
// tenth of judging a book. Rendering the file as a whole lets the renderer keep its objects
// from page to page; a copy per page made it parse them all again for every page.
std::unique_ptr<RenderDoc> PdfEngine::Impl::openForRendering(ImportFile& imp) {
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
  auto rendered = std::make_unique<RenderDoc>();
  try {
    // Boxes and resources a page takes from the page tree go on the page, as for every copy of
    // a whole page.
    pushInherited(imp);
    QPDF copy;
    copyForRenderer(imp, copy);
    {
      QPDFWriter w(copy);
      FILE* out = ::fdopen(fd, "wb");
      if (!out) throw std::runtime_error("cannot write " + name);
      fd = -1;  // the writer closes it
      w.setOutputFile(name.c_str(), out, true);
      // Written for speed: nothing decoded or compressed, no object streams to build.
      w.setDecodeLevel(qpdf_dl_none);
      w.setCompressStreams(false);
      w.setObjectStreamMode(qpdf_o_disable);
      w.write();
    }
    rendered->doc = module->open(name.c_str());
  } catch (const CopyTooDeep&) {
    // Damage, not a page the renderer cannot draw: the run is refused.
    if (fd >= 0) ::close(fd);
    ::unlink(name.c_str());
    throw;
  } catch (const std::exception&) {
    rendered->doc = nullptr;
  }
  if (fd >= 0) ::close(fd);
  ::unlink(name.c_str());
  return rendered->doc ? std::move(rendered) : nullptr;
}

int PdfEngine::GetInPageGray(int page) {
  ENGINE_TRY
  auto* imp = d->needImportPage(page);
  if (!imp) return -1;
  // A damaged page gets the verdict every import gives it.
  if (!d->fieldsReadable(*imp) || !d->nestingReadable(*imp, page) || !d->contentReadable(*imp, page)) return -1;
  // Without the renderer no page is judged, as before the proof existed.
  if (!renderModule()) {
    d->fail(PdfError::Other, renderModuleError());
    return -1;
  }
  if (imp->render.greyVerdicts.empty()) imp->render.greyVerdicts.assign(imp->pages.size(), -1);
  signed char& known = imp->render.greyVerdicts[page - 1];
  if (known >= 0) return known;
  // The renderer holds the whole file: it goes as soon as the last page is judged, not when
  // the job's outputs are written.
  auto judged = [&](int verdict) {
    known = static_cast<signed char>(verdict);
    if (++imp->render.greyJudged == imp->render.greyVerdicts.size()) imp->render.doc.reset();
    return verdict;
  };
  if (GreyProof::page(imp->pages[page - 1], imp->pdf->getRoot().getKey("/AcroForm"))) return judged(1);
  if (!imp->render.doc && !imp->render.unrenderable) {
    // The renderer reads the whole file: its pages pass the check first, so it never meets
    // content the engine refuses (a predictor row of gigabytes it would allocate).
    // Nor anything nested deeper than the library's copy of the pages for it can follow.
    for (int p = 1; p <= static_cast<int>(imp->pages.size()); ++p)
      if (!d->nestingReadable(*imp, p) || !d->contentReadable(*imp, p)) return -1;
    imp->render.unrenderable = true;
    imp->render.doc = d->openForRendering(*imp);
    imp->render.unrenderable = !imp->render.doc;
    // The copy for the renderer read every page's objects.
    if (!d->noLateDamage(*imp, page)) return -1;
  }
  const int verdict = imp->render.doc ? renderModule()->pageGrey(imp->render.doc->doc, page - 1) : -1;
  if (verdict < 0) {
    d->fail(PdfError::Other, "page could not be rendered");
    return verdict;
  }
  return judged(verdict);
  ENGINE_CATCH(-1)
}
