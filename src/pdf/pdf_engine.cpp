// Builds an output PDF from pages of opened input files and from drawing calls. An input page is
// either copied whole or made into a template, a form that can be drawn at any place and size.
// Drawing calls append operators to a string, while path elements wait in a list until they are
// painted; flushPage turns the string into a content stream of the page. A document must be
// created first and a page begun or chosen before drawing. CloseFile writes the document and then
// drops it, and a failed call leaves its reason for LastError.
#define POINTERHOLDER_TRANSITION 4  // no deprecated PointerHolder

#include "pdf/pdf_engine.h"

#include "pdf/pdf_font.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>

namespace fs = std::filesystem;

// All three differences are tested because two small ones can add up: with a tolerance of 2, the
// pixel (10, 12, 14) passes r-g and g-b but fails r-b with 4. An empty picture is not grey, so a
// failed rendering does not pass for a grey page.
bool isGray(const PdfPicture& picture, int tolerance) {
  if (picture.empty()) return false;
  for (std::size_t i = 0; i + 2 < picture.rgb.size(); i += 3) {
    int r = picture.rgb[i], g = picture.rgb[i + 1], b = picture.rgb[i + 2];
    if (std::abs(r - g) > tolerance || std::abs(g - b) > tolerance || std::abs(r - b) > tolerance) return false;
  }
  return true;
}

// Defined in pdf_render.cpp: renders page 1 of a PDF held in memory.
PdfPicture renderFirstPage(const std::string& pdf);

namespace {

// A4, 210 by 297 mm, in points of 1/72 inch.
constexpr double kA4Width = 595.28;
constexpr double kA4Height = 841.89;

// Row-vector affine matrix as PDF uses it: (x, y) -> (a·x + c·y + e, b·x + d·y + f).
struct Mat {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
  // This transformation first, then `o`.
  Mat then(const Mat& o) const {
    // Order matters: doubling and then moving by 10 takes x = 1 to 12, while moving first and then
    // doubling takes it to 22.
    return {a * o.a + b * o.c, a * o.b + b * o.d, c * o.a + d * o.c,
            c * o.b + d * o.d, e * o.a + f * o.c + o.e, e * o.b + f * o.d + o.f};
  }
  bool inverse(Mat& out) const {
    double det = a * d - b * c;
    // A transformation that flattens the plane has no inverse. `out` is then left as it was, so
    // callers must look at the result before using it.
    if (!std::isfinite(det) || std::fabs(det) < 1e-12) return false;
    out = {d / det, -b / det, -c / det, a / det, (c * f - d * e) / det, (b * e - a * f) / det};
    return true;
  }
  void apply(double& x, double& y) const {
    // Both results are worked out before either is stored, since y still needs the old x.
    double nx = a * x + c * y + e, ny = b * x + d * y + f;
    x = nx;
    y = ny;
  }
  // An exact comparison, which lets pathOps write unchanged coordinates as given instead of
  // rounding them through an inverse.
  bool operator==(const Mat&) const = default;
};

bool finite(std::initializer_list<double> values) {
  for (double v : values)
    if (!std::isfinite(v)) return false;
  return true;
}

// Numbers in content streams: at most five decimals, no exponent, no "-0".
std::string num(double v) {
  // A value that is not finite has no PDF notation and is written as 0.
  if (!std::isfinite(v)) v = 0;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.5f", v);
  // Zeros go first and the point after them, so 12.50000 becomes "12.5" and 100.00000 becomes
  // "100", its own zeros kept by the point. A tiny negative such as -0.000001 is printed as
  // "-0.00000", shrinks to "-0" and ends as "0".
  std::string s(buf);
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  if (s == "-0" || s.empty()) s = "0";
  return s;
}

std::string matStr(const Mat& m) {
  return num(m.a) + " " + num(m.b) + " " + num(m.c) + " " + num(m.d) + " " + num(m.e) + " " + num(m.f);
}

double clamp01(double v) {
  // std::clamp would let a NaN through. Infinity also becomes 0 here, not 1.
  if (!std::isfinite(v)) return 0;
  return std::clamp(v, 0.0, 1.0);
}

// Rotations as a viewer applies them: 0, 90, 180 or 270 (clockwise).
int normaliseRotation(long long degrees) {
  // Rounds to the nearest quarter turn, halves upward, then wraps: 45 gives 90 and -45 gives 0,
  // -46 gives one quarter back and so 270, and 450 gives five quarters and so 90. The second "+ 4)
  // % 4" is needed because % keeps the sign of a negative number.
  long long quarter = degrees >= 0 ? (degrees + 45) / 90 : -((-degrees + 44) / 90);
  return static_cast<int>(((quarter % 4) + 4) % 4) * 90;
}

std::optional<PdfRect> rectOf(QPDFObjectHandle box) {
  if (!box.isArray() || box.getArrayNItems() != 4) return std::nullopt;
  double v[4];
  for (int i = 0; i < 4; ++i) {
    auto item = box.getArrayItem(i);
    if (!item.isNumber()) return std::nullopt;
    v[i] = item.getNumericValue();
    if (!std::isfinite(v[i])) return std::nullopt;
  }
  PdfRect r;
  // PDF allows any two opposite corners in any order, so they are sorted: [200 300 0 0] gives left
  // 0, bottom 0, right 200, top 300.
  r.Left = std::min(v[0], v[2]);
  r.Right = std::max(v[0], v[2]);
  r.Bottom = std::min(v[1], v[3]);
  r.Top = std::max(v[1], v[3]);
  return r;
}

// A PDF number array without going through the parser (it shows in large impositions).
QPDFObjectHandle numbers(std::initializer_list<double> values) {
  std::vector<QPDFObjectHandle> items;
  for (double v : values) {
    // The text decides the type: 595 is stored as an integer, 595.28 as a real. A whole number
    // beyond the range of long long makes stoll throw, which the public operations report as a
    // failure.
    std::string text = num(v);
    items.push_back(text.find('.') == std::string::npos ? QPDFObjectHandle::newInteger(std::stoll(text))
                                                        : QPDFObjectHandle::newReal(text));
  }
  return QPDFObjectHandle::newArray(items);
}

QPDFObjectHandle rectArray(const PdfRect& r) { return numbers({r.Left, r.Bottom, r.Right, r.Top}); }

// A page attribute, looked up through /Parent for the attributes the page tree passes down.
QPDFObjectHandle pageAttribute(QPDFObjectHandle page, const std::string& key, bool inheritable) {
  // The value nearest to the page wins. The limit on the depth ends the search in a damaged file
  // whose /Parent links form a loop.
  for (int depth = 0; depth < 64 && page.isDictionary(); ++depth) {
    if (page.hasKey(key)) return page.getKey(key);
    if (!inheritable) break;
    page = page.getKey("/Parent");
  }
  return QPDFObjectHandle::newNull();
}

const char* boxKey(int box) {
  switch (box) {
    case PdfEngine::ArtBox: return "/ArtBox";
    case PdfEngine::BleedBox: return "/BleedBox";
    case PdfEngine::CropBox: return "/CropBox";
    case PdfEngine::TrimBox: return "/TrimBox";
    case PdfEngine::MediaBox: return "/MediaBox";
    // Callers test for nullptr to refuse an unknown box.
    default: return nullptr;
  }
}

std::string hexString(const std::string& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out = "<";
  // The bytes are taken as unsigned because a negative char would index before the digits. The
  // bytes 41 and E9 come out as <41E9>; hex needs no escaping of brackets or backslashes.
  for (unsigned char ch : bytes) {
    out += digits[ch >> 4];
    out += digits[ch & 15];
  }
  return out + ">";
}

// Whether the end of a file holds an end-of-file marker. The window is generous: some
// producers and mailers leave padding or junk after it, and viewers accept such files.
bool hasEofMarker(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  in.seekg(0, std::ios::end);
  std::streamoff size = in.tellg();
  // A file shorter than 64 KiB is searched whole.
  std::streamoff start = std::max<std::streamoff>(0, size - 65536);
  in.seekg(start);
  std::string tail(static_cast<std::size_t>(size - start), '\0');
  in.read(tail.data(), static_cast<std::streamsize>(tail.size()));
  return tail.find("%%EOF") != std::string::npos;
}

std::string cmykArray(std::uint32_t colour) {
  // Takes apart what CMYK() packed, cyan in the highest byte: 0xFF000080 gives [1 0 0 0.50196].
  return "[" + num(((colour >> 24) & 255) / 255.0) + " " + num(((colour >> 16) & 255) / 255.0) + " " +
         num(((colour >> 8) & 255) / 255.0) + " " + num((colour & 255) / 255.0) + "]";
}

// The renderer turns DeviceCMYK black into a slightly coloured RGB, which would fail the grey
// test for every black-only page. For rendering only, DeviceCMYK is mapped through DefaultCMYK
// to the plain conversion r = 1 - min(1, c + k) (likewise g, b), under which pure black and
// equal C, M, Y stay neutral and any other mix does not.
void neutralCmykForRendering(QPDF& pdf, QPDFObjectHandle page) {
  // A PostScript calculator function. The stack starts as c m y k with k on top; the first line
  // leaves c b m k, the second c g b k and the third r g b. Each "dup 0 lt { pop 0 } if" holds a
  // component at 0 when ink and black add up to more than 1.
  auto fn = pdf.newStream(std::string(
      "{ exch 1 index add 1 exch sub dup 0 lt { pop 0 } if 3 1 roll "
      "exch 1 index add 1 exch sub dup 0 lt { pop 0 } if 3 1 roll "
      "4 -1 roll add 1 exch sub dup 0 lt { pop 0 } if 3 1 roll }"));
  fn.getDict().replaceKey("/FunctionType", QPDFObjectHandle::newInteger(4));
  fn.getDict().replaceKey("/Domain", QPDFObjectHandle::parse("[0 1 0 1 0 1 0 1]"));
  fn.getDict().replaceKey("/Range", QPDFObjectHandle::parse("[0 1 0 1 0 1]"));
  // One indirect object, so that the resource dictionaries changed below can share it.
  auto space = pdf.makeIndirectObject(QPDFObjectHandle::parse("[/DeviceN [/PlvC /PlvM /PlvY /PlvK] /DeviceRGB]"));
  space.appendItem(fn);

  // Forms carry resources of their own, so the page and the forms it reaches are worked off as a
  // list. `seen` holds the indirect resources and forms already met, which ends the walk when
  // forms refer to one another in a circle.
  std::set<QPDFObjGen> seen;
  std::vector<QPDFObjectHandle> holders{page};
  while (!holders.empty()) {
    QPDFObjectHandle holder = holders.back();
    holders.pop_back();
    QPDFObjectHandle dict = holder.isStream() ? holder.getDict() : holder;
    auto res = dict.getKey("/Resources");
    if (!res.isDictionary()) continue;
    if (res.isIndirect() && !seen.insert(res.getObjGen()).second) continue;
    auto spaces = res.getKey("/ColorSpace");
    // The copy keeps the new entry out of a colour space dictionary that other resources may
    // share.
    spaces = spaces.isDictionary() ? spaces.shallowCopy() : QPDFObjectHandle::newDictionary();
    spaces.replaceKey("/DefaultCMYK", space);
    res.replaceKey("/ColorSpace", spaces);
    auto xobjects = res.getKey("/XObject");
    if (!xobjects.isDictionary()) continue;
    for (auto& key : xobjects.getKeys()) {
      auto x = xobjects.getKey(key);
      if (x.isStream() && x.getDict().getKey("/Subtype").isNameAndEquals("/Form") &&
          (!x.isIndirect() || seen.insert(x.getObjGen()).second))
        holders.push_back(x);
    }
  }
}

// Our own content streams are compressed here with one reused deflate state: left to the
// writer, each small stream would set up (and tear down) a fresh compressor, which costs more
// than all the rest of an imposition.
class Deflater {
 public:
  Deflater() { ok_ = deflateInit(&z_, Z_DEFAULT_COMPRESSION) == Z_OK; }
  ~Deflater() {
    if (ok_) deflateEnd(&z_);
  }
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;
  // The compressed bytes, or nullopt when compression fails.
  std::optional<std::string> operator()(const std::string& data) {
    // The reset makes each result a complete zlib stream that does not depend on the data before
    // it.
    if (!ok_ || deflateReset(&z_) != Z_OK) return std::nullopt;
    // deflateBound gives the most that these bytes can need, so a single call with Z_FINISH
    // completes the stream; any other outcome counts as a failure.
    std::string out(deflateBound(&z_, data.size()), '\0');
    z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z_.avail_in = static_cast<uInt>(data.size());
    z_.next_out = reinterpret_cast<Bytef*>(out.data());
    z_.avail_out = static_cast<uInt>(out.size());
    if (deflate(&z_, Z_FINISH) != Z_STREAM_END) return std::nullopt;
    // avail_out is what was left unused of the bound.
    out.resize(out.size() - z_.avail_out);
    return out;
  }

 private:
  z_stream z_{};
  bool ok_ = false;
};

// `pages` counts from 0, whereas `templates` and `copiedWhole` are keyed by page numbers that
// start at 1. The page handles belong to `pdf`, which therefore has to live as long as they are
// used.
struct ImportFile {
  std::unique_ptr<QPDF> pdf;
  std::vector<QPDFObjectHandle> pages;
  std::map<int, int> templates;  // page -> template handle in the current output document
  // Content streams that became forms in place, and pages copied whole into the output (whose
  // content streams may already have been copied as they were).
  std::set<QPDFObjGen> formStreams;
  std::set<int> copiedWhole;
};

// A template's handle is its index in Impl::templates. Turned versions share the form of the one
// they came from and differ in `rotation`; width and height stay unrotated, and the swap is made
// where they are read.
struct Template {
  QPDFObjectHandle form;  // in the output document; its /Matrix brings the box to (0, 0)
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
  // 'm' and 'l' use two values, 'c' six, 'r' four (x, y, width, height) and 'h' none.
  double v[6];
  Mat ctm;
};

struct GState {
  Mat ctm;
  // Kept beside the matrix because Q in the content stream brings back the text mode as well.
  int textMode = 0;
};

// What SaveGraphicState keeps besides what the content stream's q/Q restores itself.
struct SavedState {
  GState gs;
  PdfFont* font = nullptr;
  double fontSize = 0;
  std::uint32_t fontStyle = 0;
};

}  // namespace

// The state has different lifetimes: dropDocument ends what belongs to the output document,
// resetPageState what belongs to the current page, and import files outlast a document until they
// are closed.
struct PdfEngine::Impl {
  // Output document.
  std::unique_ptr<QPDF> doc;
  // Built on `doc`, so it is released before it.
  std::unique_ptr<PdfFontSet> fonts;
  std::string file;
  // The finished file when no file name was given. It outlives the document, so that it can be
  // fetched after CloseFile, and is emptied by the next CreateNewPDF.
  std::string memory;
  std::string minVersion = "1.4";
  int colorSpace = DeviceRGB;
  bool transparency = false;

  // Import files. Closed ones stay alive while the output document may still read from them.
  std::map<int, ImportFile> imports;
  std::vector<std::unique_ptr<QPDF>> retired;
  int current = -1;
  // Counts on even when files are closed, so an old handle cannot come to mean another file.
  int nextHandle = 0;
  bool globalImports = false;
  std::uint32_t importFlags = 0, importFlags2 = 0;

  // Handles given to the caller are indices into these three lists, so entries may be added but
  // not taken out singly; they are emptied together with the document.
  std::vector<Template> templates;
  std::vector<QPDFObjectHandle> extGStates;
  std::vector<Shading> shadings;

  // Current page and its drawing.
  mutable QPDFObjectHandle page;
  bool needsWrap = false;  // the page had content before this editing began
  // Whether the current page already has its own copy of its resources, and of which kinds of
  // them; see resourceDict.
  bool resourcesOwned = false;
  std::set<std::string> ownedKinds;
  std::string content;
  std::vector<PathSeg> path;
  GState gs;
  std::vector<SavedState> stack;
  bool inText = false;
  bool textClips = false;     // the open text object adds to the clipping path
  bool textHasGlyphs = false;
  PdfFont* textFont = nullptr;  // font and size selected in the open text object
  double textSize = 0;
  // -1 when no mode has been written in the open text object, which makes WriteText write one.
  int textModeSet = -1;

  PdfFont* font = nullptr;
  double fontSize = 0;
  std::uint32_t fontStyle = 0;
  std::map<PdfFont*, std::string> fontNames;

  Deflater deflater;

  QPDFObjectHandle contentStream(const std::string& data) {
    auto packed = deflater(data);
    // Compression is a saving, not a need: when it fails the data goes in plain, without a
    // /Filter.
    if (!packed) return doc->newStream(data);
    auto stream = doc->newStream(*packed);
    stream.getDict().replaceKey("/Filter", QPDFObjectHandle::newName("/FlateDecode"));
    return stream;
  }

  mutable PdfError error = PdfError::None;
  mutable std::string errorText;

  // Returns false so that a bool operation can fail in one statement. The error members are
  // mutable because const queries report through here too. A later success does not clear the
  // error, so it has meaning only after a call that failed.
  bool fail(PdfError code, std::string text) const {
    error = code;
    errorText = std::move(text);
    return false;
  }

  ImportFile* currentImport() {
    auto it = imports.find(current);
    return it == imports.end() ? nullptr : &it->second;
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
    // The page handle is empty until Append or EditPage sets it, and again after EndPage or a
    // whole-page import, so drawing calls fail in between.
    if (page.isInitialized() && page.isDictionary()) return true;
    return fail(PdfError::BadPage, "no current page");
  }

  // The selected font is not page state and carries over to the next page. Clearing `textFont` is
  // enough to have the font written again there.
  void resetPageState() {
    page = QPDFObjectHandle();
    needsWrap = false;
    resourcesOwned = false;
    ownedKinds.clear();
    content.clear();
    path.clear();
    gs = GState();
    stack.clear();
    inText = false;
    textClips = false;
    textHasGlyphs = false;
    textFont = nullptr;
    textModeSet = -1;
  }

  void closeImport(int handle) {
    auto it = imports.find(handle);
    if (it == imports.end()) return;
    // Templates made from the file stay usable after this: their forms are already in the output
    // document, and only the source of their data has to be kept.
    if (doc) retired.push_back(std::move(it->second.pdf));
    imports.erase(it);
    if (current == handle) current = -1;
  }

  void dropDocument() {
    // The order counts: page and fonts go before the document they were made on, and the retired
    // inputs after it, since its streams may still refer to them.
    resetPageState();
    fonts.reset();
    doc.reset();
    retired.clear();
    templates.clear();
    extGStates.clear();
    shadings.clear();
    fontNames.clear();
    font = nullptr;
    fontSize = 0;
    fontStyle = 0;
    colorSpace = DeviceRGB;
    transparency = false;
    minVersion = "1.4";
    // What an import file gave the old document says nothing about the next one.
    for (auto& [h, imp] : imports) {
      // These handles index the list emptied above. If they were kept, makeTemplate would hand out
      // a number that in the next document is out of range or stands for another page.
      imp.templates.clear();
      imp.formStreams.clear();
      imp.copiedWhole.clear();
    }
  }

  void closeAllImports() {
    // Both callers drop the document first, because its copied streams may still need these files
    // for their data.
    imports.clear();
    retired.clear();
    current = -1;
  }

  // ---- Page content --------------------------------------------------------------------

  // The page's own resource sub-dictionary `kind`, copied first when it may be shared.
  QPDFObjectHandle resourceDict(const std::string& kind) {
    // Works in two steps, first the whole /Resources, which may be inherited from the page tree,
    // then the one kind asked for. Both copies are shallow: the fonts and forms listed stay
    // shared, but a name added for this page does not appear on other pages that used the same
    // dictionary.
    if (!resourcesOwned) {
      auto res = QPDFPageObjectHelper(page).getAttribute("/Resources", false);
      page.replaceKey("/Resources", res.isDictionary() ? res.shallowCopy() : QPDFObjectHandle::newDictionary());
      resourcesOwned = true;
    }
    auto res = page.getKey("/Resources");
    if (!ownedKinds.count(kind)) {
      auto sub = res.getKey(kind);
      res.replaceKey(kind, sub.isDictionary() ? sub.shallowCopy() : QPDFObjectHandle::newDictionary());
      ownedKinds.insert(kind);
    }
    // The handle refers to the dictionary inside the page, so a key set through it lands there.
    return res.getKey(kind);
  }

  // Lists `object` under `kind` in the page's resources and returns its name.
  std::string resourceName(const std::string& kind, const std::string& base, QPDFObjectHandle object) {
    auto dict = resourceDict(kind);
    std::string name = base;
    // If "/Tpl12" is taken by another object, "/Tpl12_1" is tried next, then "/Tpl12_2". Objects
    // are compared by number, so `object` must be indirect: direct ones all have the number 0 and
    // would pass for the same.
    for (int n = 1; dict.hasKey(name); ++n) {
      if (dict.getKey(name).getObjGen() == object.getObjGen()) return name;
      name = base + "_" + std::to_string(n);
    }
    dict.replaceKey(name, object);
    return name;
  }

  void closeText() {
    // Path, matrix, q/Q and Do operators may not stand between BT and ET, so whoever writes one
    // calls this first. Colours and other plain state settings are allowed there and leave the
    // text open.
    if (!inText) return;
    content += "ET\n";
    inText = false;
    // A clipping text object that showed no glyph clips everything away.
    if (textClips && !textHasGlyphs) content += "0 0 0 0 re W n\n";
    textClips = false;
  }

  void beginPage(QPDFObjectHandle p, bool fresh) {
    resetPageState();
    page = p;
    if (!fresh) {
      auto contents = p.getKey("/Contents");
      // An empty /Contents array needs no wrapping, as there is nothing whose state could leak
      // into the new drawing.
      needsWrap = contents.isStream() || (contents.isArray() && contents.getArrayNItems() > 0);
    }
  }

  // Writes what was drawn so far into the page. With `end` the page stops being current and
  // graphics states left open are closed.
  void flushPage(bool end) {
    if (!page.isInitialized()) return;
    closeText();
    if (end) {
      path.clear();
      // One Q for each save still open. The states are popped from the innermost outward, so the
      // font that remains is the one selected before the first save.
      while (!stack.empty()) {
        content += "Q\n";
        font = stack.back().font;
        fontSize = stack.back().fontSize;
        fontStyle = stack.back().fontStyle;
        stack.pop_back();
      }
    }
    // A page on which nothing was drawn is left untouched, without even the wrapping.
    if (!content.empty()) {
      QPDFPageObjectHelper helper(page);
      if (needsWrap) {
        // The old content is enclosed in q and Q so that a matrix or colour it leaves behind does
        // not affect ours: "q" goes into a stream before it and "Q" opens the stream after it.
        // Once is enough, since a later flush of the same page adds behind content already
        // enclosed.
        helper.addPageContents(contentStream("q\n"), true);
        content = "Q\n" + content;
        needsWrap = false;
      }
      helper.addPageContents(contentStream(content), false);
      content.clear();
    }
    if (end) resetPageState();
  }

  // ---- Paths ---------------------------------------------------------------------------

  void addSeg(char op, std::initializer_list<double> values) {
    // The array has room for six values, the most any operator takes.
    PathSeg seg{op, {0, 0, 0, 0, 0, 0}, gs.ctm};
    int i = 0;
    for (double v : values) seg.v[i++] = v;
    path.push_back(seg);
  }

  // The path in the coordinates in force now.
  std::string pathOps() {
    Mat inv;
    bool invertible = gs.ctm.inverse(inv);
    std::string out;
    auto point = [&](const PathSeg& s, double x, double y) {
      // A point goes to page coordinates through the matrix it was given under, then back through
      // the inverse of the present one. (10, 10) given before a move by (5, 0) is written as 5 10
      // and so stays where it was. Without an inverse the numbers are written as given.
      if (!(s.ctm == gs.ctm) && invertible) {
        s.ctm.apply(x, y);
        inv.apply(x, y);
      }
      return num(x) + " " + num(y);
    };
    for (const auto& s : path) {
      switch (s.op) {
        case 'm': out += point(s, s.v[0], s.v[1]) + " m\n"; break;
        case 'l': out += point(s, s.v[0], s.v[1]) + " l\n"; break;
        case 'c':
          out += point(s, s.v[0], s.v[1]) + " " + point(s, s.v[2], s.v[3]) + " " + point(s, s.v[4], s.v[5]) + " c\n";
          break;
        case 'h': out += "h\n"; break;
        case 'r':
          if (s.ctm == gs.ctm || !invertible) {
            out += num(s.v[0]) + " " + num(s.v[1]) + " " + num(s.v[2]) + " " + num(s.v[3]) + " re\n";
          } else {
            // "re" draws its sides along the present axes, which may have been turned since, so
            // the four corners are carried over one by one and joined by lines.
            double x = s.v[0], y = s.v[1], w = s.v[2], h = s.v[3];
            out += point(s, x, y) + " m\n" + point(s, x + w, y) + " l\n" + point(s, x + w, y + h) + " l\n" +
                   point(s, x, y + h) + " l\nh\n";
          }
          break;
      }
    }
    return out;
  }

  bool paint(const std::string& op) {
    // An operator such as "f" without a path before it would be meaningless in the stream, so it
    // is refused.
    if (path.empty()) return fail(PdfError::Other, "no path to paint");
    closeText();
    content += pathOps() + op + "\n";
    path.clear();
    return true;
  }

  bool paintMode(int fillMode) {
    switch (fillMode) {
      case Fill: return paint("f");
      case Stroke: return paint("S");
      // The path stays pending, to be extended or used by ClipPath or StrokePath.
      case PathOnly: return true;
      default: path.clear(); return fail(PdfError::Other, "unknown fill mode");
    }
  }

  void concat(const Mat& m) {
    closeText();
    content += matStr(m) + " cm\n";
    // As "cm" does, the new matrix acts first and the earlier ones after it. This copy must follow
    // each "cm" written on its own, or pathOps and ApplyShading would convert from the wrong
    // coordinates. Elements already in the path keep the matrix they were given under.
    gs.ctm = m.then(gs.ctm);
  }

  // ---- Templates -----------------------------------------------------------------------

  int makeTemplate(ImportFile& imp, int pageNo) {
    // A page placed many times is one form in the output.
    auto cached = imp.templates.find(pageNo);
    if (cached != imp.templates.end()) return cached->second;
    QPDF& in = *imp.pdf;
    QPDFObjectHandle src = imp.pages[pageNo - 1];

    auto media = rectOf(pageAttribute(src, "/MediaBox", true));
    auto crop = rectOf(pageAttribute(src, "/CropBox", true));
    // US Letter stands in for a missing or malformed media box. A crop box takes precedence unless
    // it is less than one point wide.
    PdfRect box = media.value_or(PdfRect{0, 0, 612, 792});
    if (crop && crop->width() >= 1) box = *crop;

    // The page content as a form, its streams copied as they are (never decoded) when there
    // is one; several streams must be joined and so are decoded once.
    QPDFObjectHandle form;
    bool asStored = true;  // the form's data is the page's stream data as stored
    auto contents = src.getKey("/Contents");
    // An array of one stream is treated as that stream, so that its data need not be decoded.
    if (contents.isArray() && contents.getArrayNItems() == 1) contents = contents.getArrayItem(0);
    if (contents.isStream()) {
      // The page's own stream becomes the form (this import file is our private copy), so
      // its data is read once, straight from the file, when the output is written. A stream
      // that already serves another page or went out as it was is copied instead.
      bool fresh = contents.isIndirect() && !imp.copiedWhole.count(pageNo) &&
                   imp.formStreams.insert(contents.getObjGen()).second;
      form = fresh ? contents : contents.copyStream();
    } else if (contents.isArray()) {
      // The argument false leaves the page's /Rotate out of the form, as the other branches do
      // too. A caller who wants it shown reads GetInOrientation and calls RotateTemplate.
      form = QPDFPageObjectHelper(src).getFormXObjectForPage(false);
      asStored = false;
    } else {
      form = in.newStream(std::string());
      asStored = false;
    }
    auto dict = form.getDict();
    static const char* const formKeys[] = {"/Type", "/Subtype", "/BBox", "/Matrix", "/Resources", "/Group"};
    // The stream may be the input page's own, so the entries about to be overwritten are
    // remembered and put back after the copy.
    std::map<std::string, QPDFObjectHandle> before;
    for (const char* key : formKeys)
      if (dict.hasKey(key)) before[key] = dict.getKey(key);
    dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
    // The box stays in the page's own coordinates and /Matrix moves it: a box from (10, 20) to
    // (110, 220) gets 1 0 0 1 -10 -20.
    dict.replaceKey("/BBox", rectArray(box));
    // Identity when the box starts at the origin: one array less per page in long impositions.
    if (box.Left != 0 || box.Bottom != 0) dict.replaceKey("/Matrix", numbers({1, 0, 0, 1, -box.Left, -box.Bottom}));
    else dict.removeKey("/Matrix");
    // A form has no /Parent to inherit from, so resources found higher in the page tree are
    // written into it.
    auto resources = pageAttribute(src, "/Resources", true);
    dict.replaceKey("/Resources", resources.isDictionary() ? resources : QPDFObjectHandle::newDictionary());
    // Without the page's transparency group its content could blend differently once it is drawn
    // as a form.
    auto group = src.getKey("/Group");
    if (group.isDictionary()) dict.replaceKey("/Group", group);
    else dict.removeKey("/Group");

    Template t;
    // Must come after the form keys are set and before they are put back, since the copy takes the
    // dictionary as it stands now.
    t.form = doc->copyForeignObject(form);
    // Filtered data goes out as stored: the writer would decode and re-encode content under
    // filters such as LZW or ASCIIHex. Unfiltered data may still be compressed.
    if (asStored && !t.form.getDict().getKey("/Filter").isNull()) t.form.setFilterOnWrite(false);
    // The output holds its own copy of these keys; the input's stream goes back to what it was,
    // so a long imposition does not keep every form dictionary twice.
    for (const char* key : formKeys) {
      auto found = before.find(key);
      if (found != before.end()) dict.replaceKey(key, found->second);
      else dict.removeKey(key);
    }
    t.width = box.width();
    t.height = box.height();
    templates.push_back(t);
    int handle = static_cast<int>(templates.size()) - 1;
    imp.templates[pageNo] = handle;
    return handle;
  }

  bool setMediaSide(double value, bool width) {
    if (!needPage()) return false;
    if (!std::isfinite(value) || value <= 0) return fail(PdfError::Other, "page size must be greater than 0");
    // The lower left corner stays put: with width 50, the box [10 10 110 210] becomes [10 10 60
    // 210]. The result is stored on the page itself, so pages that inherit the same box keep
    // theirs.
    auto r = rectOf(pageAttribute(page, "/MediaBox", true)).value_or(PdfRect{0, 0, kA4Width, kA4Height});
    if (width) r.Right = r.Left + value;
    else r.Top = r.Bottom + value;
    page.replaceKey("/MediaBox", rectArray(r));
    return true;
  }

  int addShading(int type, const std::string& coords, std::uint32_t colour1,
                        std::uint32_t colour2, bool extend1, bool extend2) {
    // The blend centre is not used: the colours run evenly from start to end.
    auto obj = doc->makeIndirectObject(QPDFObjectHandle::parse(
        "<< /ShadingType " + std::to_string(type) + " /ColorSpace /DeviceCMYK /Coords " + coords +
        " /Function << /FunctionType 2 /Domain [0 1] /C0 " + cmykArray(colour1) + " /C1 " + cmykArray(colour2) +
        " /N 1 >> /Extend [" + (extend1 ? "true" : "false") + " " + (extend2 ? "true" : "false") + "] >>"));
    // The matrix is recorded for ApplyShading. With no page begun it is the identity.
    shadings.push_back({obj, gs.ctm});
    return static_cast<int>(shadings.size()) - 1;
  }

  void noteVersion(QPDF& pdf) {
    std::string v = pdf.getPDFVersion();
    // Compared as text, which orders versions of the form digit, point, digit correctly: "1.7" is
    // above "1.4" and "2.0" above both. The highest one met becomes the minimum version of the
    // output.
    if (v.size() >= 3 && v > minVersion) minVersion = v;
  }
};

PdfEngine::PdfEngine() : d(std::make_unique<Impl>()) {}
PdfEngine::~PdfEngine() {
  // The document goes first, as it may still refer to the import files.
  d->dropDocument();
  d->closeAllImports();
}

// Every operation turns a library exception into a failure of the operation.
#define ENGINE_TRY try {
// Closes the block that ENGINE_TRY opened, so the two belong in the same function, with `value` as
// what that function returns on failure.
#define ENGINE_CATCH(value)                                  \
  }                                                          \
  catch (const std::exception& e) {                          \
    d->fail(PdfError::Other, e.what());                      \
    return value;                                            \
  }

// ---- Output document -------------------------------------------------------------------

bool PdfEngine::CreateNewPDF(const std::string& file) {
  // A document still open is discarded unwritten, whereas import files stay open for use in the
  // new one.
  ENGINE_TRY
  d->dropDocument();
  d->memory.clear();
  d->doc = std::make_unique<QPDF>();
  d->doc->setSuppressWarnings(true);
  d->doc->emptyPDF();
  d->fonts = std::make_unique<PdfFontSet>(*d->doc);
  // An empty name makes CloseFile write to memory.
  d->file = file;
  // dropDocument set the version back, so the files already open have to be counted again.
  for (auto& [h, imp] : d->imports) d->noteVersion(*imp.pdf);
  return true;
  ENGINE_CATCH(false)
}

bool PdfEngine::CloseFile() {
  if (!d->needDoc()) return false;
  std::string tmp;
  try {
    // Pending drawing has to become a content stream before the pages are counted and written.
    d->flushPage(true);
    if (d->doc->getAllPages().empty()) {
      d->fail(PdfError::WriteFailed, "the document has no pages");
      d->dropDocument();
      return false;
    }
    // Comes after the last text has been encoded and before the writer runs.
    d->fonts->finish();
    auto configure = [&](QPDFWriter& w) { w.setMinimumPDFVersion(d->minVersion); };
    if (d->file.empty()) {
      QPDFWriter w(*d->doc);
      w.setOutputMemory();
      configure(w);
      w.write();
      auto buffer = w.getBufferSharedPointer();
      // The bytes are copied out because the buffer and the document are gone when this function
      // returns.
      d->memory.assign(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
    } else {
      // Written beside the target and renamed over it, so a failure leaves no partial file.
      fs::path target(d->file);
      fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
      std::random_device rd;
      for (int i = 0; i < 100 && tmp.empty(); ++i) {
        // For out.pdf a name like ".out.pdf.123456.tmp". A name already taken is passed over, with
        // up to 100 tries.
        fs::path candidate = dir / ("." + target.filename().string() + "." + std::to_string(rd() % 1000000) + ".tmp");
        if (!fs::exists(candidate)) tmp = candidate.string();
      }
      if (tmp.empty()) throw std::runtime_error("no temporary file name");
      {
        // The inner block destroys the writer, and with it closes the file, before the rename.
        QPDFWriter w(*d->doc, tmp.c_str());
        configure(w);
        w.write();
      }
      fs::rename(tmp, target);
      // Tells the handler below that there is no temporary file left to remove.
      tmp.clear();
    }
  } catch (const std::exception& e) {
    std::error_code ec;
    if (!tmp.empty()) fs::remove(tmp, ec);
    d->fail(PdfError::WriteFailed, "cannot write " + d->file + ": " + e.what());
    // The document is gone after a failure as well, so CloseFile cannot simply be called again;
    // the pages have to be built anew.
    d->dropDocument();
    return false;
  }
  d->dropDocument();
  return true;
}

void PdfEngine::FreePDF() {
  // Ends the document without writing it. The result of an earlier CloseFile to memory is kept.
  d->dropDocument();
  d->closeAllImports();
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
  (void)pwdType;
  // Without global import files the one in use is closed by opening the next. With them it stays
  // open and can be chosen again by its handle.
  if (!d->globalImports && d->current >= 0) d->closeImport(d->current);
  // Set before the checks, so after a failed open no import file is current.
  d->current = -1;
  std::error_code ec;
  // The form with an error code is used because this check stands outside the try block below.
  if (file.empty() || !fs::is_regular_file(file, ec)) {
    d->fail(PdfError::FileNotFound, "file not found: " + file);
    return -1;
  }
  if (!std::ifstream(file, std::ios::binary)) {
    d->fail(PdfError::FileNotFound, "cannot read " + file);
    return -1;
  }
  auto pdf = std::make_unique<QPDF>();
  pdf->setSuppressWarnings(true);
  std::vector<QPDFObjectHandle> pages;
  try {
    pdf->processFile(file.c_str(), password.empty() ? nullptr : password.c_str());
    // Inside the try because a broken page tree may come to light only here.
    pages = pdf->getAllPages();
  } catch (const QPDFExc& e) {
    if (e.getErrorCode() == qpdf_e_password) d->fail(PdfError::Encrypted, file + " needs a password");
    else d->fail(PdfError::NotPdf, file + " is not a readable PDF: " + e.what());
    return -1;
  } catch (const std::exception& e) {
    d->fail(PdfError::NotPdf, file + " is not a readable PDF: " + e.what());
    return -1;
  }
  // A file cut short is rebuilt by the library from what is left; refuse it all the same.
  if (pdf->anyWarnings() && !hasEofMarker(file)) {
    d->fail(PdfError::NotPdf, file + " is damaged (incomplete file)");
    return -1;
  }
  if (pages.empty()) {
    d->fail(PdfError::NoPages, file + " has no pages");
    return -1;
  }
  int handle = d->nextHandle++;
  ImportFile imp;
  // Moving the pointer leaves the QPDF object where it is, so the page handles stay good.
  imp.pdf = std::move(pdf);
  imp.pages = std::move(pages);
  if (d->doc) d->noteVersion(*imp.pdf);
  d->imports[handle] = std::move(imp);
  d->current = handle;
  return handle;
}

bool PdfEngine::ReOpenImportFile(int handle) {
  if (!d->imports.count(handle)) return d->fail(PdfError::BadHandle, "unknown import file");
  d->current = handle;
  return true;
}

bool PdfEngine::CloseImportFile() {
  if (d->current < 0) return d->fail(PdfError::NoImportFile, "no import file");
  // Afterwards no import file is current, even if others are still open; ReOpenImportFile chooses
  // one.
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

std::optional<PdfRect> PdfEngine::GetInBBox(int page, int box) {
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
  bool inheritable = box == MediaBox || box == CropBox;
  // A page without a usable box gives nullopt and records no error, unlike a wrong page number.
  return rectOf(pageAttribute(imp->pages[page - 1], key, inheritable));
  ENGINE_CATCH(std::nullopt)
}

int PdfEngine::GetInOrientation(int page) {
  ENGINE_TRY
  auto* imp = d->needImportPage(page);
  // 0 is also the answer for an upright page, so a failure shows only in LastError.
  if (!imp) return 0;
  auto rotate = pageAttribute(imp->pages[page - 1], "/Rotate", true);
  if (!rotate.isNumber()) return 0;
  double v = rotate.getNumericValue();
  return std::isfinite(v) ? normaliseRotation(std::llround(v)) : 0;
  ENGINE_CATCH(0)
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
  // Keyed by the resulting rotation, not by the degrees asked for, so 90 and 450 find the same
  // handle.
  auto found = base.turned.find(rotation);
  if (found != base.turned.end()) return found->second;
  Template turned = base;
  turned.rotation = rotation;
  turned.turned.clear();
  // This may move the list in memory, after which `base` no longer refers to anything; that is why
  // the entry is looked up by index again below.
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
  // The remainder is nonzero for 90 and 270, where the sides change places: a box of 100 by 200
  // turned by 90 is 200 wide.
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
  d->flushPage(true);
  std::vector<QPDFObjectHandle> existing = d->doc->getAllPages();
  // Page numbers start at 1; anything lower inserts at the front, and a number past the last page
  // appends.
  std::size_t dest = destPage < 1 ? 0 : static_cast<std::size_t>(destPage - 1);
  if (dest < existing.size()) {
    // Each page is put directly before this same one, so the imported pages keep their order.
    QPDFObjectHandle before = existing[dest];
    for (auto& p : imp->pages) d->doc->addPageAt(p, true, before);
  } else {
    for (auto& p : imp->pages) d->doc->addPage(p, false);
  }
  // From here on makeTemplate copies the content streams of these pages instead of turning them
  // into forms in place.
  for (int p = 1; p <= static_cast<int>(imp->pages.size()); ++p) imp->copiedWhole.insert(p);
  return static_cast<int>(imp->pages.size());
  ENGINE_CATCH(-1)
}

int PdfEngine::ImportPDFPage(int page, double scaleX, double scaleY) {
  (void)scaleX;
  (void)scaleY;
  ENGINE_TRY
  if (!d->needDoc()) return -1;
  auto* imp = d->needImportPage(page);
  if (!imp) return -1;
  // This ends the current page, and the imported one does not take its place; EditPage must be
  // called to draw on it.
  d->flushPage(true);
  d->doc->addPage(imp->pages[page - 1], false);
  imp->copiedWhole.insert(page);
  // The page count after adding, which is the number of the new page; ImportPDFFile returns how
  // many pages it added instead.
  return static_cast<int>(d->doc->getAllPages().size());
  ENGINE_CATCH(-1)
}

// ---- Output pages ------------------------------------------------------------------------

bool PdfEngine::Append() {
  ENGINE_TRY
  if (!d->needDoc()) return false;
  d->flushPage(true);
  auto dict = QPDFObjectHandle::newDictionary();
  dict.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
  dict.replaceKey("/MediaBox", numbers({0, 0, kA4Width, kA4Height}));
  dict.replaceKey("/Resources", QPDFObjectHandle::newDictionary());
  auto page = d->doc->makeIndirectObject(dict);
  d->doc->addPage(page, false);
  // A page just made has no content to be wrapped.
  d->beginPage(d->doc->getAllPages().back(), true);
  return true;
  ENGINE_CATCH(false)
}

bool PdfEngine::EditPage(int page) {
  ENGINE_TRY
  if (!d->needDoc()) return false;
  const auto& pages = d->doc->getAllPages();
  if (page < 1 || page > static_cast<int>(pages.size())) return d->fail(PdfError::BadPage, "no such page");
  QPDFObjectHandle p = pages[page - 1];
  // Flushing must come before beginPage looks at /Contents: when the current page is chosen again,
  // what was just drawn on it then counts as existing content and is wrapped.
  d->flushPage(true);
  d->beginPage(p, false);
  return true;
  ENGINE_CATCH(false)
}

bool PdfEngine::EndPage() {
  ENGINE_TRY
  if (!d->needPage()) return false;
  d->flushPage(true);
  return true;
  ENGINE_CATCH(false)
}

bool PdfEngine::DeletePage(int page) {
  ENGINE_TRY
  if (!d->needDoc()) return false;
  auto pages = d->doc->getAllPages();
  if (page < 1 || page > static_cast<int>(pages.size())) return d->fail(PdfError::BadPage, "no such page");
  QPDFObjectHandle p = pages[page - 1];
  // Drawing that was waiting for this page is thrown away with it. Another current page is not
  // disturbed.
  if (d->page.isInitialized() && d->page.getObjGen() == p.getObjGen()) d->resetPageState();
  d->doc->removePage(p);
  return true;
  ENGINE_CATCH(false)
}

int PdfEngine::GetPageCount() const {
  if (!d->doc) return 0;
  try {
    return static_cast<int>(d->doc->getAllPages().size());
  } catch (const std::exception&) {
    return 0;
  }
}

double PdfEngine::GetPageWidth() const {
  if (!d->needPage()) return -1;
  auto r = rectOf(pageAttribute(d->page, "/MediaBox", true));
  // The unrotated width; /Rotate is not taken into account.
  return r ? r->width() : -1;
}

double PdfEngine::GetPageHeight() const {
  if (!d->needPage()) return -1;
  auto r = rectOf(pageAttribute(d->page, "/MediaBox", true));
  return r ? r->height() : -1;
}

int PdfEngine::GetOrientation() const {
  if (!d->needPage()) return 0;
  auto rotate = pageAttribute(d->page, "/Rotate", true);
  // Returned as stored, so 360 or -90 is possible; a real number is rounded.
  return rotate.isInteger() ? rotate.getIntValueAsInt() : (rotate.isNumber() ? static_cast<int>(std::lround(rotate.getNumericValue())) : 0);
}

bool PdfEngine::SetOrientation(int degrees) {
  ENGINE_TRY
  if (!d->needPage()) return false;
  // Viewers accept any multiple of 90, 360 included; other values are brought to one.
  if (degrees % 90) degrees = normaliseRotation(degrees);
  // A multiple such as 450 is written as it stands, whereas 100 has become 90.
  d->page.replaceKey("/Rotate", QPDFObjectHandle::newInteger(degrees));
  return true;
  ENGINE_CATCH(false)
}

bool PdfEngine::SetPageWidth(double width) {
  ENGINE_TRY
  return d->setMediaSide(width, true);
  ENGINE_CATCH(false)
}

bool PdfEngine::SetPageHeight(double height) {
  ENGINE_TRY
  return d->setMediaSide(height, false);
  ENGINE_CATCH(false)
}

bool PdfEngine::SetBBox(int box, double x1, double y1, double x2, double y2) {
  ENGINE_TRY
  if (!d->needPage()) return false;
  const char* key = boxKey(box);
  if (!key) return d->fail(PdfError::Other, "unknown box");
  if (!finite({x1, y1, x2, y2})) return d->fail(PdfError::Other, "box values must be numbers");
  // The corners may be given in any order.
  PdfRect r{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
  d->page.replaceKey(key, rectArray(r));
  return true;
  ENGINE_CATCH(false)
}

bool PdfEngine::SetColorSpace(int colorSpace) {
  // A range test, so it relies on the order of the enum from DeviceRGB to DeviceGray.
  if (colorSpace < DeviceRGB || colorSpace > DeviceGray) return d->fail(PdfError::Other, "unknown colour space");
  d->colorSpace = colorSpace;
  return true;
}

int PdfEngine::GetColorSpace() const { return d->colorSpace; }

void PdfEngine::SetUseTransparency(bool use) { d->transparency = use; }

// ---- Graphics state and coordinates -------------------------------------------------------

bool PdfEngine::SaveGraphicState() {
  if (!d->needPage()) return false;
  d->closeText();
  d->content += "q\n";
  // The engine's own font choice is saved along with the matrix and text mode. A pending path is
  // not saved and stays pending.
  d->stack.push_back({d->gs, d->font, d->fontSize, d->fontStyle});
  return true;
}

bool PdfEngine::RestoreGraphicState() {
  if (!d->needPage()) return false;
  if (d->stack.empty()) return d->fail(PdfError::Other, "no saved graphics state");
  d->closeText();
  d->content += "Q\n";
  // Goes back together with the Q just written. Path elements given since the save keep their own
  // matrix, so they are still drawn where they were meant when painted after this.
  d->gs = d->stack.back().gs;
  d->font = d->stack.back().font;
  d->fontSize = d->stack.back().fontSize;
  d->fontStyle = d->stack.back().fontStyle;
  d->stack.pop_back();
  return true;
}

bool PdfEngine::TranslateCoords(double x, double y) {
  if (!d->needPage()) return false;
  if (!finite({x, y})) return d->fail(PdfError::Other, "coordinates must be numbers");
  d->concat(Mat{1, 0, 0, 1, x, y});
  return true;
}

bool PdfEngine::RotateCoords(double alpha, double x, double y) {
  if (!d->needPage()) return false;
  if (!finite({alpha, x, y})) return d->fail(PdfError::Other, "coordinates must be numbers");
  // Turns counterclockwise by `alpha` degrees and moves the origin to (x, y): with 90, 100 and 0,
  // the point (10, 0) lands at (100, 10).
  double rad = alpha * M_PI / 180.0;
  double c = std::cos(rad), s = std::sin(rad);
  // Quarter turns come out exact.
  if (std::fabs(c) < 1e-12) c = 0;
  // cos and sin of a quarter turn come out around 1e-16 rather than 0, because pi is rounded.
  if (std::fabs(s) < 1e-12) s = 0;
  d->concat(Mat{c, s, -s, c, x, y});
  return true;
}

bool PdfEngine::SetMatrix(const PdfMatrix& m) {
  if (!d->needPage()) return false;
  if (!finite({m.a, m.b, m.c, m.d, m.x, m.y})) return d->fail(PdfError::Other, "matrix values must be numbers");
  // Adds to the coordinates in force rather than replacing them; SaveGraphicState and
  // RestoreGraphicState are the way back.
  d->concat(Mat{m.a, m.b, m.c, m.d, m.x, m.y});
  return true;
}

bool PdfEngine::PlaceTemplateEx(int tmpl, double x, double y, double w, double h) {
  ENGINE_TRY
  if (!d->needPage()) return false;
  if (tmpl < 0 || tmpl >= static_cast<int>(d->templates.size()))
    return d->fail(PdfError::BadHandle, "unknown template");
  if (!finite({x, y, w, h})) return d->fail(PdfError::Other, "placement values must be numbers");
  const Template& t = d->templates[tmpl];
  if (t.width <= 0 || t.height <= 0) return d->fail(PdfError::Other, "template has no area");
  double tw = t.width, th = t.height;
  // Turn the box (0,0)-(tw,th) clockwise as a viewer shows /Rotate, keeping it at the origin.
  Mat turn;
  switch (t.rotation) {
    case 90: turn = {0, -1, 1, 0, 0, tw}; break;
    case 180: turn = {-1, 0, 0, -1, tw, th}; break;
    case 270: turn = {0, 1, -1, 0, th, 0}; break;
    default: break;
  }
  // The target size refers to the box as it is seen after turning. A box of 100 by 200 turned by
  // 90 shows 200 by 100, so w = 400 and h = 200 scale it by 2 both ways. The two scales are
  // independent, so other proportions stretch it.
  double shownW = t.rotation % 180 ? th : tw;
  double shownH = t.rotation % 180 ? tw : th;
  Mat place = turn.then(Mat{w / shownW, 0, 0, h / shownH, x, y});
  // Named after the form's object number, so turned versions of a template share one entry in the
  // resources.
  std::string name = d->resourceName("/XObject", "/Tpl" + std::to_string(t.form.getObjectID()), t.form);
  d->closeText();
  // The matrix is confined by q and Q, so `gs.ctm` needs no change.
  d->content += "q " + matStr(place) + " cm " + name + " Do Q\n";
  return true;
  ENGINE_CATCH(false)
}

// ---- Colours and paths ---------------------------------------------------------------------

bool PdfEngine::SetFillColor(double c, double m, double y, double k) {
  if (!d->needPage()) return false;
  // The colour is written at once while path elements wait in `path`, so it lands before them in
  // the stream. That is required, since PDF allows no colour operator between building a path and
  // painting it.
  d->content += num(clamp01(c)) + " " + num(clamp01(m)) + " " + num(clamp01(y)) + " " + num(clamp01(k)) + " k\n";
  return true;
}

bool PdfEngine::SetFillColor(const std::array<double, 4>& cmyk) {
  return SetFillColor(cmyk[0], cmyk[1], cmyk[2], cmyk[3]);
}

bool PdfEngine::SetStrokeColor(double c, double m, double y, double k) {
  if (!d->needPage()) return false;
  d->content += num(clamp01(c)) + " " + num(clamp01(m)) + " " + num(clamp01(y)) + " " + num(clamp01(k)) + " K\n";
  return true;
}

bool PdfEngine::SetStrokeColor(const std::array<double, 4>& cmyk) {
  return SetStrokeColor(cmyk[0], cmyk[1], cmyk[2], cmyk[3]);
}

bool PdfEngine::SetLineWidth(double width) {
  if (!d->needPage()) return false;
  if (!std::isfinite(width)) return d->fail(PdfError::Other, "line width must be a number");
  // A negative width becomes 0, which in PDF means the thinnest line the device can draw.
  d->content += num(std::max(0.0, width)) + " w\n";
  return true;
}

bool PdfEngine::SetLineDashPattern(const std::string& dash, double phase) {
  if (!d->needPage()) return false;
  std::vector<double> lengths;
  std::string token;
  auto take = [&] {
    if (token.empty()) return;
    char* end = nullptr;
    double v = std::strtod(token.c_str(), &end);
    // A piece that does not begin with a number is dropped, and a negative length counts as
    // positive.
    if (end != token.c_str() && std::isfinite(v)) lengths.push_back(std::fabs(v));
    token.clear();
  };
  for (char ch : dash) {
    if (ch == ',' || ch == ' ' || ch == ';') take();
    else token += ch;
  }
  take();
  // An all-zero dash array is invalid; it means a solid line.
  bool any = std::any_of(lengths.begin(), lengths.end(), [](double v) { return v > 0; });
  std::string array = "[";
  if (any)
    for (std::size_t i = 0; i < lengths.size(); ++i) array += (i ? " " : "") + num(lengths[i]);
  array += "]";
  // "3,2" with phase 1 gives "[3 2] 1 d", and "0 0" gives "[] 0 d".
  d->content += array + " " + num(any && std::isfinite(phase) ? std::fabs(phase) : 0) + " d\n";
  return true;
}

bool PdfEngine::MoveTo(double x, double y) {
  if (!d->needPage()) return false;
  if (!finite({x, y})) return d->fail(PdfError::Other, "coordinates must be numbers");
  d->addSeg('m', {x, y});
  return true;
}

bool PdfEngine::LineTo(double x, double y) {
  if (!d->needPage()) return false;
  if (!finite({x, y})) return d->fail(PdfError::Other, "coordinates must be numbers");
  // A line without a start begins where it is drawn to.
  d->addSeg(d->path.empty() ? 'm' : 'l', {x, y});
  return true;
}

bool PdfEngine::StrokePath() {
  if (!d->needPage()) return false;
  return d->paint("S");
}

bool PdfEngine::Rectangle(double x, double y, double w, double h, int fillMode) {
  if (!d->needPage()) return false;
  if (!finite({x, y, w, h})) return d->fail(PdfError::Other, "coordinates must be numbers");
  // Checked before the element is added, so that a wrong mode leaves the pending path as it was.
  if (fillMode != Fill && fillMode != Stroke && fillMode != PathOnly) return d->fail(PdfError::Other, "unknown fill mode");
  d->addSeg('r', {x, y, w, h});
  return d->paintMode(fillMode);
}

bool PdfEngine::ClipPath(int clipMode, int fillMode) {
  if (!d->needPage()) return false;
  if (d->path.empty()) return d->fail(PdfError::Other, "no path to clip with");
  // 0 selects the even-odd rule, any other value the nonzero winding rule. The clip operator must
  // stand between the path and its painting operator, hence one string for both. Modes other than
  // Fill and Stroke clip without painting. The clip holds until the graphics state saved before it
  // is restored.
  const char* clip = clipMode == 0 ? "W*" : "W";
  switch (fillMode) {
    case Fill: return d->paint(std::string(clip) + " f");
    case Stroke: return d->paint(std::string(clip) + " S");
    default: return d->paint(std::string(clip) + " n");
  }
}

bool PdfEngine::DrawCircle(double x, double y, double r, int fillMode) {
  if (!d->needPage()) return false;
  if (!finite({x, y, r}) || r < 0) return d->fail(PdfError::Other, "circle needs a radius of 0 or more");
  if (fillMode != Fill && fillMode != Stroke && fillMode != PathOnly) return d->fail(PdfError::Other, "unknown fill mode");
  // The usual distance of the control points when a quarter circle is drawn as one Bezier curve,
  // about 5.52 for a radius of 10. The four curves run counterclockwise from the rightmost point.
  const double k = 0.5522847498 * r;
  d->addSeg('m', {x + r, y});
  d->addSeg('c', {x + r, y + k, x + k, y + r, x, y + r});
  d->addSeg('c', {x - k, y + r, x - r, y + k, x - r, y});
  d->addSeg('c', {x - r, y - k, x - k, y - r, x, y - r});
  d->addSeg('c', {x + k, y - r, x + r, y - k, x + r, y});
  d->addSeg('h', {});
  return d->paintMode(fillMode);
}

// ---- Text ----------------------------------------------------------------------------------

bool PdfEngine::SetFont(const std::string& name, std::uint32_t style, double size, bool embed, int codePage) {
  (void)embed;
  (void)codePage;
  ENGINE_TRY
  if (!d->needDoc()) return false;
  if (!std::isfinite(size) || size <= 0) return d->fail(PdfError::Other, "font size must be greater than 0");
  PdfFont* f = d->fonts->get(name, style);
  if (!f) return d->fail(PdfError::FontNotFound, "font not found: " + name);
  // Reached only when the font was found, so a failed call keeps the earlier choice. The font
  // comes from the document's font set, so the choice ends with the document.
  d->font = f;
  d->fontSize = size;
  d->fontStyle = style;
  return true;
  ENGINE_CATCH(false)
}

double PdfEngine::GetTextWidth(const std::string& text) {
  ENGINE_TRY
  if (!d->font) {
    d->fail(PdfError::FontNotFound, "no font selected");
    return 0;
  }
  double width = 0;
  // Split into runs in the same way as in WriteText, so characters borrowed from another font are
  // measured in that font.
  for (const auto& run : d->fonts->runs(d->font, d->fontStyle, text)) width += run.font->width(run.utf8, d->fontSize);
  return width;
  ENGINE_CATCH(0)
}

double PdfEngine::GetAscent() const {
  // Without a font the answer is 0 and no error is recorded.
  if (!d->font) return 0;
  return d->font->ascent(d->fontSize);
}

double PdfEngine::GetDescent() const {
  if (!d->font) return 0;
  return d->font->descent(d->fontSize);
}

bool PdfEngine::WriteText(double x, double y, const std::string& text) {
  ENGINE_TRY
  if (!d->needPage()) return false;
  if (!d->font) return d->fail(PdfError::FontNotFound, "no font selected");
  if (!finite({x, y})) return d->fail(PdfError::Other, "coordinates must be numbers");
  // Text stays in one text object until something else is drawn, so that text drawn in a
  // clipping mode clips as one shape.
  if (!d->inText) {
    d->content += "BT\n";
    d->inText = true;
    d->textHasGlyphs = false;
    // Font and mode outlast ET, but a Q may have undone them since, so each text object writes its
    // own.
    d->textFont = nullptr;
    d->textModeSet = -1;
  }
  if (d->gs.textMode != d->textModeSet) {
    d->content += std::to_string(d->gs.textMode) + " Tr\n";
    d->textModeSet = d->gs.textMode;
  }
  // Modes 4 to 7 add the glyphs to the clipping path, which takes effect at ET.
  if (d->gs.textMode >= 4) d->textClips = true;
  // The text object has been opened and marked by now, so an empty text in a clipping mode still
  // makes closeText clip everything away.
  if (text.empty()) return true;
  // Tm sets the position outright, so x and y do not depend on text shown earlier in the same
  // object.
  d->content += "1 0 0 1 " + num(x) + " " + num(y) + " Tm\n";
  // Characters the font lacks are drawn with a font that has them; each show advances by the
  // widths GetTextWidth measured, so the pieces follow one another.
  for (const auto& run : d->fonts->runs(d->font, d->fontStyle, text)) {
    if (d->textFont != run.font || d->textSize != d->fontSize) {
      auto& name = d->fontNames[run.font];
      // The lookup has just added the entry, so the size already includes it and the first font
      // becomes "/F1". On a page that uses that name for another font, resourceName returns a
      // variant.
      if (name.empty()) name = "/F" + std::to_string(d->fontNames.size());
      std::string resName = d->resourceName("/Font", name, run.font->dictionary());
      d->content += resName + " " + num(d->fontSize) + " Tf\n";
      d->textFont = run.font;
      d->textSize = d->fontSize;
    }
    d->content += hexString(run.font->encode(run.utf8)) + " Tj\n";
  }
  d->textHasGlyphs = true;
  return true;
  ENGINE_CATCH(false)
}

bool PdfEngine::SetTextDrawMode(int mode) {
  if (mode < 0 || mode > 7) return d->fail(PdfError::Other, "unknown text draw mode");
  d->gs.textMode = mode;
  // With text open the mode must be written now, since the next WriteText carries on in the same
  // object. Otherwise it is only remembered and written when text begins.
  if (d->inText && d->textModeSet != mode) {
    d->content += std::to_string(mode) + " Tr\n";
    d->textModeSet = mode;
    // One clipping mode is enough to make the whole text object act on the clip, even if the mode
    // is changed again before ET.
    if (mode >= 4) d->textClips = true;
  }
  return true;
}

std::vector<std::string> PdfEngine::FontFamilies() { return PdfFontSet::families(); }

// ---- Transparency and shadings -------------------------------------------------------------

int PdfEngine::CreateExtGState(const PdfExtGState& gs) {
  ENGINE_TRY
  if (!d->needDoc()) return -1;
  // A value that is not finite means opaque here, not 0 as in clamp01, so a bad number does not
  // make the drawing vanish.
  auto alpha = [](double v) { return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 1.0; };
  auto obj = d->doc->makeIndirectObject(QPDFObjectHandle::parse(
      "<< /Type /ExtGState /ca " + num(alpha(gs.FillAlpha)) + " /CA " + num(alpha(gs.StrokeAlpha)) + " >>"));
  d->extGStates.push_back(obj);
  return static_cast<int>(d->extGStates.size()) - 1;
  ENGINE_CATCH(-1)
}

bool PdfEngine::SetExtGState(int handle) {
  ENGINE_TRY
  if (!d->needPage()) return false;
  if (handle < 0 || handle >= static_cast<int>(d->extGStates.size()))
    return d->fail(PdfError::BadHandle, "unknown graphics state");
  std::string name = d->resourceName("/ExtGState", "/GS" + std::to_string(handle), d->extGStates[handle]);
  // Holds for what is drawn from here on, until a saved state is restored. "gs" may stand inside a
  // text object, so the text is not closed.
  d->content += name + " gs\n";
  return true;
  ENGINE_CATCH(false)
}

std::uint32_t PdfEngine::CMYK(int c, int m, int y, int k) {
  // Made unsigned before shifting, as a cyan of 128 or more would reach the sign bit of an int.
  // CMYK(255, 0, 0, 128) gives 0xFF000080, and values outside 0 to 255 are held at the ends.
  auto b = [](int v) { return static_cast<std::uint32_t>(std::clamp(v, 0, 255)); };
  return (b(c) << 24) | (b(m) << 16) | (b(y) << 8) | b(k);
}

int PdfEngine::CreateAxialShading(double sX, double sY, double eX, double eY, double centre,
                                  std::uint32_t colour1, std::uint32_t colour2, bool extend1, bool extend2) {
  (void)centre;
  ENGINE_TRY
  if (!d->needDoc()) return -1;
  if (!finite({sX, sY, eX, eY})) {
    d->fail(PdfError::Other, "shading coordinates must be numbers");
    return -1;
  }
  // Type 2 is PDF's axial shading, whose coordinates are the start and end points.
  return d->addShading(2, "[" + num(sX) + " " + num(sY) + " " + num(eX) + " " + num(eY) + "]", colour1, colour2,
                    extend1, extend2);
  ENGINE_CATCH(-1)
}

int PdfEngine::CreateRadialShading(double sX, double sY, double r1, double eX, double eY, double r2, double centre,
                                   std::uint32_t colour1, std::uint32_t colour2, bool extend1, bool extend2) {
  (void)centre;
  ENGINE_TRY
  if (!d->needDoc()) return -1;
  if (!finite({sX, sY, r1, eX, eY, r2})) {
    d->fail(PdfError::Other, "shading coordinates must be numbers");
    return -1;
  }
  // Radii below zero are not valid PDF.
  r1 = std::max(0.0, r1);
  r2 = std::max(0.0, r2);
  // Type 3 is the radial one, with a centre and a radius for each of the two circles.
  return d->addShading(3,
                    "[" + num(sX) + " " + num(sY) + " " + num(r1) + " " + num(eX) + " " + num(eY) + " " + num(r2) +
                        "]",
                    colour1, colour2, extend1, extend2);
  ENGINE_CATCH(-1)
}

bool PdfEngine::ApplyShading(int handle) {
  ENGINE_TRY
  if (!d->needPage()) return false;
  if (handle < 0 || handle >= static_cast<int>(d->shadings.size()))
    return d->fail(PdfError::BadHandle, "unknown shading");
  const Shading& s = d->shadings[handle];
  Mat inv;
  // Without an inverse there is no way back to the coordinates the shading was made in.
  if (!d->gs.ctm.inverse(inv)) return d->fail(PdfError::Other, "coordinates cannot be inverted");
  // Back to the coordinates of creation for the painting only; the clip stays as it is.
  Mat back = s.ctm.then(inv);
  // For a shading made before a move by (100, 0), the matrix above moves by (-100, 0) and cancels
  // it.
  std::string name = d->resourceName("/Shading", "/Sh" + std::to_string(handle), s.object);
  d->closeText();
  // "sh" paints the whole clipping area, so the shape to be filled has to be set with ClipPath
  // beforehand.
  d->content += "q " + matStr(back) + " cm " + name + " sh Q\n";
  return true;
  ENGINE_CATCH(false)
}

// ---- Rendering -----------------------------------------------------------------------------

PdfPicture PdfEngine::RenderPagePicture(int page) {
  ENGINE_TRY
  if (!d->needDoc()) return {};
  const auto& pages = d->doc->getAllPages();
  if (page < 1 || page > static_cast<int>(pages.size())) {
    d->fail(PdfError::BadPage, "no such page");
    return {};
  }
  QPDFObjectHandle p = pages[page - 1];
  // What was drawn so far must be in the page to be seen. The page stays current and its open
  // saves stay open, so drawing can go on afterwards.
  if (d->page.isInitialized() && d->page.getObjGen() == p.getObjGen()) d->flushPage(false);
  // Only that page is written out for the renderer, so the cost does not grow with the document.
  QPDF single;
  single.setSuppressWarnings(true);
  single.emptyPDF();
  // Adding a page of another document copies it, so the colour mapping below changes the copy and
  // not the output.
  single.addPage(p, false);
  neutralCmykForRendering(single, single.getAllPages().back());
  QPDFWriter w(single);
  w.setOutputMemory();
  w.write();
  auto buffer = w.getBufferSharedPointer();
  // Copied into a string because the renderer takes the PDF as one.
  std::string bytes(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
  PdfPicture picture = renderFirstPage(bytes);
  if (picture.empty()) d->fail(PdfError::Other, "page could not be rendered");
  return picture;
  ENGINE_CATCH(PdfPicture{})
}
