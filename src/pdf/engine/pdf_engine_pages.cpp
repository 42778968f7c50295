#include "pdf/engine/pdf_engine_impl.h"

#include <cstdlib>

namespace {

// A dictionary copied one level only: what it holds is shared, as the writer keeps it.
QPDFObjectHandle copyTop(QPDFObjectHandle original, const char* skip = "") {
  auto copy = QPDFObjectHandle::newDictionary();
  for (const auto& key : original.getKeys())
    if (key != skip) copy.replaceKey(key, original.getKey(key));
  return copy;
}

}  // namespace

// The page's own resource sub-dictionary `kind`, copied first when it may be shared. One level
// of each is enough: only the sub-dictionaries are edited, and each is copied before it is.
ResourceKind& PdfEngine::Impl::resourceKind(const std::string& kind) {
  for (auto& k : resourceKinds)
    if (k.kind == kind) return k;
  QPDFObjectHandle res;
  if (!resourcesOwned) {
    auto held = QPDFPageObjectHelper(page).getAttribute("/Resources", false);
    res = held.isDictionary() ? copyTop(held) : QPDFObjectHandle::newDictionary();
    page.replaceKey("/Resources", res);
    resourcesOwned = true;
  } else {
    res = page.getKey("/Resources");
  }
  // A direct dictionary put in another is the same object there: no need to look it up again.
  auto sub = res.getKey(kind);
  sub = sub.isDictionary() ? copyTop(sub) : QPDFObjectHandle::newDictionary();
  res.replaceKey(kind, sub);
  return resourceKinds.emplace_back(ResourceKind{kind, sub, {}});
}

// Lists `object` under `kind` in the page's resources and returns its name: the first of base,
// base_1, base_2, ... that holds it, else the first that is free. What was found stays known for
// the rest of the page, so a sheet placing many forms does not walk its names for each.
std::string PdfEngine::Impl::resourceName(const std::string& kind, const std::string& base, QPDFObjectHandle object) {
  ResourceKind& rk = resourceKind(kind);
  ResourceNames* names = nullptr;
  for (auto& b : rk.bases)
    if (b.base == base) names = &b;
  if (!names) names = &rk.bases.emplace_back(ResourceNames{base, {}, 0});
  const QPDFObjGen wanted = object.getObjGen();
  if (auto it = names->byObject.find(wanted); it != names->byObject.end()) return it->second;
  for (;; ++names->scanned) {
    std::string name = names->scanned == 0 ? base : base + "_" + std::to_string(names->scanned);
    if (!rk.dict.hasKey(name)) {
      rk.dict.replaceKey(name, object);
      ++names->scanned;
      names->byObject.emplace(wanted, name);
      return name;
    }
    const QPDFObjGen held = rk.dict.getKey(name).getObjGen();
    names->byObject.emplace(held, name);  // the first name holding an object is its name
    if (held == wanted) {
      ++names->scanned;
      return name;
    }
  }
}

void PdfEngine::Impl::closeText() {
  if (!inText) return;
  content += "ET\n";
  inText = false;
  // A clipping text object that showed no glyph clips everything away.
  if (textClips && !textHasGlyphs) content += "0 0 0 0 re W n\n";
  textClips = false;
}

void PdfEngine::Impl::beginPage(QPDFObjectHandle p, bool fresh) {
  resetPageState();
  page = p;
  resourcesOwned = fresh;  // Append made the page its own resource dictionary
  if (!fresh) {
    auto contents = p.getKey("/Contents");
    needsWrap = contents.isStream() || (contents.isArray() && contents.getArrayNItems() > 0);
  }
}

// The page's content streams `contents` with `first` (when given) ahead and `last` behind, in
// one new array (every output page holds streams alone, see pdf_engine_impl.h).
void PdfEngine::Impl::addContents(QPDFObjectHandle contents, QPDFObjectHandle first, QPDFObjectHandle last) {
  std::vector<QPDFObjectHandle> items;
  if (first.isInitialized()) items.push_back(first);
  if (contents.isArray()) {
    const std::vector<QPDFObjectHandle> held = contents.getArrayAsVector();
    items.insert(items.end(), held.begin(), held.end());
  } else if (contents.isStream()) {
    items.push_back(contents);
  }
  items.push_back(last);
  page.replaceKey("/Contents", QPDFObjectHandle::newArray(items));
}

// Writes what was drawn so far into the page. With `end` the page stops being current and
// graphics states left open are closed.
void PdfEngine::Impl::flushPage(bool end) {
  if (!page.isInitialized()) return;
  closeText();
  if (end) {
    path.clear();
    while (!stack.empty()) {
      content += "Q\n";
      font = stack.back().font;
      fontSize = stack.back().fontSize;
      fontStyle = stack.back().fontStyle;
      stack.pop_back();
    }
  }
  if (!content.empty()) {
    QPDFObjectHandle first;
    if (needsWrap) {
      if (!saveStream.isInitialized()) saveStream = contentStream("q\n");
      first = saveStream;
      content = "Q\n" + content;
      needsWrap = false;
    }
    // A page's first content goes in as the stream itself: no array to keep per sheet.
    auto contents = page.getKey("/Contents");
    if (!first.isInitialized() && contents.isNull()) page.replaceKey("/Contents", contentStream(content, true));
    else addContents(contents, first, contentStream(content, true));
    content.clear();
  }
  if (end) {
    shareResources(page);
    resetPageState();
  }
}

void PdfEngine::Impl::addSeg(char op, std::initializer_list<double> values) {
  PathSeg seg{op, {0, 0, 0, 0, 0, 0}, gs.ctm};
  int i = 0;
  for (double v : values) seg.v[i++] = v;
  path.push_back(seg);
}

// The path in the coordinates in force now. Numbers are appended in place: marks make paths
// on every sheet of a long imposition.
std::string PdfEngine::Impl::pathOps() {
  Mat inv;
  bool invertible = gs.ctm.inverse(inv);
  std::string out;
  auto point = [&](const PathSeg& s, double x, double y, const char* op) {
    if (!(s.ctm == gs.ctm) && invertible) {
      s.ctm.apply(x, y);
      inv.apply(x, y);
    }
    appendNum(out, x);
    out += ' ';
    appendNum(out, y);
    out += op;
  };
  for (const auto& s : path) {
    switch (s.op) {
      case 'm': point(s, s.v[0], s.v[1], " m\n"); break;
      case 'l': point(s, s.v[0], s.v[1], " l\n"); break;
      case 'c':
        point(s, s.v[0], s.v[1], " ");
        point(s, s.v[2], s.v[3], " ");
        point(s, s.v[4], s.v[5], " c\n");
        break;
      case 'h': out += "h\n"; break;
      case 'r':
        if (s.ctm == gs.ctm || !invertible) {
          for (int i = 0; i < 4; ++i) {
            appendNum(out, s.v[i]);
            out += ' ';
          }
          out += "re\n";
        } else {
          double x = s.v[0], y = s.v[1], w = s.v[2], h = s.v[3];
          point(s, x, y, " m\n");
          point(s, x + w, y, " l\n");
          point(s, x + w, y + h, " l\n");
          point(s, x, y + h, " l\nh\n");
        }
        break;
    }
  }
  return out;
}

bool PdfEngine::Impl::paint(const std::string& op) {
  if (path.empty()) return fail(PdfError::Other, "no path to paint");
  closeText();
  content += pathOps() + op + "\n";
  path.clear();
  return true;
}

bool PdfEngine::Impl::paintMode(int fillMode) {
  switch (fillMode) {
    case Fill: return paint("f");
    case Stroke: return paint("S");
    case PathOnly: return true;
    default: path.clear(); return fail(PdfError::Other, "unknown fill mode");
  }
}

void PdfEngine::Impl::concat(const Mat& m) {
  closeText();
  content += matStr(m) + " cm\n";
  gs.ctm = m.then(gs.ctm);
}

bool PdfEngine::Impl::setMediaSide(double value, bool width) {
  if (!needPage()) return false;
  if (!std::isfinite(value) || value <= 0) return fail(PdfError::Other, "page size must be greater than 0");
  auto r = pageMedia ? *pageMedia
                     : rectOf(pageAttribute(page, "/MediaBox", true)).value_or(PdfRect{0, 0, kA4Width, kA4Height});
  if (width) r.Right = r.Left + value;
  else r.Top = r.Bottom + value;
  page.replaceKey("/MediaBox", sharedRect(r));
  pageMedia = r;
  return true;
}

// ---- Output pages ------------------------------------------------------------------------

bool PdfEngine::Append() {
  ENGINE_TRY
  if (!d->needDoc()) return false;
  d->flushPage(true);
  auto dict = QPDFObjectHandle::newDictionary();
  dict.replaceKey("/Type", d->name("/Page"));
  dict.replaceKey("/MediaBox", d->sharedNumbers({0, 0, kA4Width, kA4Height}));
  dict.replaceKey("/Resources", QPDFObjectHandle::newDictionary());
  auto page = d->doc->makeIndirectObject(dict);
  d->doc->addPage(page, false);
  d->beginPage(d->doc->getAllPages().back(), true);
  d->pageMedia = PdfRect{0, 0, kA4Width, kA4Height};
  return true;
  ENGINE_CATCH(false)
}

bool PdfEngine::AppendPageLike(int page, int fromTmpl, int toTmpl) {
  ENGINE_TRY
  if (!d->needDoc()) return false;
  const int count = static_cast<int>(d->templates.size());
  if (fromTmpl < 0 || fromTmpl >= count || toTmpl < 0 || toTmpl >= count)
    return d->fail(PdfError::BadHandle, "unknown template");
  const Template& from = d->templates[fromTmpl];
  const Template& to = d->templates[toTmpl];
  // Placements are written from the template's size and turn: only a like one draws alike.
  if (from.width != to.width || from.height != to.height || from.rotation != to.rotation)
    return d->fail(PdfError::Other, "templates differ");
  d->flushPage(true);
  const auto& pages = d->doc->getAllPages();
  if (page < 1 || page > static_cast<int>(pages.size())) return d->fail(PdfError::BadPage, "no such page");
  QPDFObjectHandle src = pages[page - 1];
  // A copied page has annotations and more that must not serve two pages.
  if (src.hasKey("/Annots")) return d->fail(PdfError::Other, "page was not drawn by Append");
  // Dictionaries are copied one level only (copyTop).
  auto dict = copyTop(src, "/Parent");
  // Drawing later added to either page must not reach the other.
  auto contents = src.getKey("/Contents");
  if (contents.isArray() && !contents.isIndirect()) dict.replaceKey("/Contents", contents.shallowCopy());
  auto res = src.getKey("/Resources");
  if (res.isDictionary()) {
    res = copyTop(res);
    auto xobjects = res.getKey("/XObject");
    if (xobjects.isDictionary()) {
      xobjects = copyTop(xobjects);
      const QPDFObjGen old = from.form.getObjGen();
      for (const auto& key : xobjects.getKeys())
        if (xobjects.getKey(key).getObjGen() == old) xobjects.replaceKey(key, to.form);
      res.replaceKey("/XObject", xobjects);
    }
    dict.replaceKey("/Resources", res);
  }
  d->doc->addPage(d->doc->makeIndirectObject(dict), false);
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
  if (!rotate.isNumber()) return 0;
  const double v = rotate.getNumericValue();
  // As stored while an int holds it (rounded); a value beyond, as a viewer shows it.
  if (v > -2147483648.5 && v < 2147483647.5) return static_cast<int>(std::lround(v));
  return viewerRotation(v);
}

bool PdfEngine::SetOrientation(int degrees) {
  ENGINE_TRY
  if (!d->needPage()) return false;
  // Viewers accept any multiple of 90, 360 included; other values are brought to one.
  if (degrees % 90) degrees = normaliseRotation(degrees);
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

bool PdfEngine::SetBBox(Box box, double x1, double y1, double x2, double y2) {
  ENGINE_TRY
  if (!d->needPage()) return false;
  const char* key = boxKey(box);
  if (!key) return d->fail(PdfError::Other, "unknown box");
  if (!finite({x1, y1, x2, y2})) return d->fail(PdfError::Other, "box values must be numbers");
  PdfRect r{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
  d->page.replaceKey(key, d->sharedRect(r));
  if (box == MediaBox) d->pageMedia = r;
  return true;
  ENGINE_CATCH(false)
}

bool PdfEngine::SetColorSpace(int colorSpace) {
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
  d->stack.push_back({d->gs, d->font, d->fontSize, d->fontStyle});
  return true;
}

bool PdfEngine::RestoreGraphicState() {
  if (!d->needPage()) return false;
  if (d->stack.empty()) return d->fail(PdfError::Other, "no saved graphics state");
  d->closeText();
  d->content += "Q\n";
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
  double rad = alpha * M_PI / 180.0;
  double c = std::cos(rad), s = std::sin(rad);
  // Quarter turns come out exact.
  if (std::fabs(c) < 1e-12) c = 0;
  if (std::fabs(s) < 1e-12) s = 0;
  d->concat(Mat{c, s, -s, c, x, y});
  return true;
}

bool PdfEngine::SetMatrix(const PdfMatrix& m) {
  if (!d->needPage()) return false;
  if (!finite({m.a, m.b, m.c, m.d, m.x, m.y})) return d->fail(PdfError::Other, "matrix values must be numbers");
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
  double shownW = t.rotation % 180 ? th : tw;
  double shownH = t.rotation % 180 ? tw : th;
  Mat place = turn.then(Mat{w / shownW, 0, 0, h / shownH, x, y});
  // Named by their order on the page, so that pages laid out alike have the same content.
  std::string name = d->resourceName("/XObject", "/Tpl", t.form);
  d->closeText();
  d->content += "q " + matStr(place) + " cm " + name + " Do Q\n";
  return true;
  ENGINE_CATCH(false)
}

// ---- Colours and paths ---------------------------------------------------------------------

bool PdfEngine::SetFillColor(double c, double m, double y, double k) {
  if (!d->needPage()) return false;
  d->drewCmyk = true;
  d->content += num(clamp01(c)) + " " + num(clamp01(m)) + " " + num(clamp01(y)) + " " + num(clamp01(k)) + " k\n";
  return true;
}

bool PdfEngine::SetFillColor(const std::array<double, 4>& cmyk) {
  return SetFillColor(cmyk[0], cmyk[1], cmyk[2], cmyk[3]);
}

bool PdfEngine::SetStrokeColor(double c, double m, double y, double k) {
  if (!d->needPage()) return false;
  d->drewCmyk = true;
  d->content += num(clamp01(c)) + " " + num(clamp01(m)) + " " + num(clamp01(y)) + " " + num(clamp01(k)) + " K\n";
  return true;
}

bool PdfEngine::SetStrokeColor(const std::array<double, 4>& cmyk) {
  return SetStrokeColor(cmyk[0], cmyk[1], cmyk[2], cmyk[3]);
}

bool PdfEngine::SetLineWidth(double width) {
  if (!d->needPage()) return false;
  if (!std::isfinite(width)) return d->fail(PdfError::Other, "line width must be a number");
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

bool PdfEngine::Rectangle(double x, double y, double w, double h, FillMode fillMode) {
  if (!d->needPage()) return false;
  if (!finite({x, y, w, h})) return d->fail(PdfError::Other, "coordinates must be numbers");
  if (fillMode != Fill && fillMode != Stroke && fillMode != PathOnly)
    return d->fail(PdfError::Other, "unknown fill mode");
  d->addSeg('r', {x, y, w, h});
  return d->paintMode(fillMode);
}

bool PdfEngine::ClipPath(int clipMode, FillMode fillMode) {
  if (!d->needPage()) return false;
  if (d->path.empty()) return d->fail(PdfError::Other, "no path to clip with");
  const char* clip = clipMode == 0 ? "W*" : "W";
  switch (fillMode) {
    case Fill: return d->paint(std::string(clip) + " f");
    case Stroke: return d->paint(std::string(clip) + " S");
    default: return d->paint(std::string(clip) + " n");
  }
}

bool PdfEngine::DrawCircle(double x, double y, double r, FillMode fillMode) {
  if (!d->needPage()) return false;
  if (!finite({x, y, r}) || r < 0) return d->fail(PdfError::Other, "circle needs a radius of 0 or more");
  if (fillMode != Fill && fillMode != Stroke && fillMode != PathOnly)
    return d->fail(PdfError::Other, "unknown fill mode");
  const double k = 0.5522847498 * r;
  d->addSeg('m', {x + r, y});
  d->addSeg('c', {x + r, y + k, x + k, y + r, x, y + r});
  d->addSeg('c', {x - k, y + r, x - r, y + k, x - r, y});
  d->addSeg('c', {x - r, y - k, x - k, y - r, x, y - r});
  d->addSeg('c', {x + k, y - r, x + r, y - k, x + r, y});
  d->addSeg('h', {});
  return d->paintMode(fillMode);
}
