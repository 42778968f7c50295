/*
 * Builds test PDFs by putting the objects of a QPDF document together by hand and writing it to
 * disk. writePdf runs the main path: attributes on the page tree, page dictionaries with content
 * from pageStatements, then addParts for whatever points at pages, and last writeTo. addParts
 * comes after the page loop because bookmarks, links and fields refer to finished page objects.
 * The broken files are either plain writes, or files from writePdf that are then cut or reopened
 * and altered. Page numbers stay 1-based until the pages.at(page - 1) calls, which throw for a
 * page that does not exist.
 */
#include "fixtures.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "temp_dir.h"

namespace testsupport {

namespace {

// Fixed notation is needed because PDF numbers have no exponent form. The text always has six
// decimals, so stripping zeros stops at the point at the latest and never eats zeros of the
// integer part: 595.276 gives "595.276000", then "595.276"; 100 gives "100.000000", then "100.",
// then "100".
std::string num(double v) {
  // Anything that would round to zero becomes a plain 0. Without this -0.0000001 would print as
  // "-0.000000" and end up as "-0".
  if (std::fabs(v) < 5e-7) v = 0;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.6f", v);
  std::string s = buf;
  s.erase(s.find_last_not_of('0') + 1);
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

// Corners go out in the order left, bottom, right, top, as a PDF rectangle wants them, without
// sorting, so a box with swapped sides reaches the file as given.
QPDFObjectHandle boxArray(const Box& b) {
  return QPDFObjectHandle::parse("[" + num(b.left) + " " + num(b.bottom) + " " + num(b.right) + " " + num(b.top) + "]");
}

// Operands come before the operator, so rgb(1, 0, 0) as a fill gives "1 0 0 rg". The number of
// values is not checked against the space; the static makers of Colour keep the two in step.
std::string colourOp(const Colour& c, bool stroke) {
  std::string s;
  for (double v : c.values) s += num(v) + " ";
  switch (c.space) {
    case Colour::Gray: return s + (stroke ? "G" : "g");
    case Colour::RGB: return s + (stroke ? "RG" : "rg");
    case Colour::CMYK: return s + (stroke ? "K" : "k");
    // An unset colour gives an empty string even if it holds values, so no operands are left
    // without an operator.
    case Colour::None: break;
  }
  return {};
}

// Parentheses and backslashes would end or change a PDF literal string, so each gets a backslash:
// a(b becomes (a\(b). Other bytes pass unchanged and are read in the encoding of the font in use.
std::string pdfString(const std::string& text) {
  std::string out = "(";
  for (char ch : text) {
    if (ch == '(' || ch == ')' || ch == '\\') out += '\\';
    out += ch;
  }
  return out + ")";
}

// Content as a list of statements so it can be split into several streams at statement ends.
std::vector<std::string> pageStatements(const FixturePage& p, const Box& media) {
  std::vector<std::string> st;
  // Comes first because later statements paint over earlier ones. The q/Q pair keeps the fill
  // colour from leaking into the rectangles and text that follow.
  if (p.background.isSet()) {
    st.push_back("q " + colourOp(p.background, false) + " " + num(media.left) + " " + num(media.bottom) + " " +
                 num(media.width()) + " " + num(media.height()) + " re f Q");
  }
  for (const FixtureRect& r : p.rects) {
    // Colours and line width must stand before `re`: once a path is begun, PDF allows no colour
    // operators until it is painted.
    std::string s = "q ";
    if (r.fill.isSet()) s += colourOp(r.fill, false) + " ";
    if (r.stroke.isSet()) s += colourOp(r.stroke, true) + " " + num(r.lineWidth) + " w ";
    s += num(r.rect.left) + " " + num(r.rect.bottom) + " " + num(r.rect.width()) + " " + num(r.rect.height()) + " re ";
    // The painting operator follows from what is set: B fills and strokes, f fills, S strokes, and
    // n ends the path unpainted, so a rectangle without colours is still valid content.
    if (r.fill.isSet() && r.stroke.isSet()) s += "B";
    else if (r.fill.isSet()) s += "f";
    else if (r.stroke.isSet()) s += "S";
    else s += "n";
    st.push_back(s + " Q");
  }
  if (!p.text.empty()) {
    // TL sets the line distance that T* uses below: at size 12 it is 14.4 points, so the second
    // baseline lies 14.4 under textY.
    st.push_back("BT /F1 " + num(p.fontSize) + " Tf " + num(p.fontSize * 1.2) + " TL " + num(p.textX) + " " +
                 num(p.textY) + " Td");
    std::istringstream lines(p.text);
    std::string line;
    bool first = true;
    // The first line is drawn where Td put it and each later one moves down with T* first. An
    // empty line in the middle still gives "() Tj" and keeps its height, while a newline at the
    // very end adds no line.
    while (std::getline(lines, line)) {
      st.push_back((first ? "" : "T* ") + pdfString(line) + " Tj");
      first = false;
    }
    st.push_back("ET");
  }
  if (!p.rawContent.empty()) st.push_back(p.rawContent);
  return st;
}

// The null holds the place of the page reference, which parse cannot name from text. Page 0 or one
// past the end makes at() throw std::out_of_range.
QPDFObjectHandle fitDest(const std::vector<QPDFObjectHandle>& pages, int page) {
  auto dest = QPDFObjectHandle::parse("[null /Fit]");
  dest.setArrayItem(0, pages.at(page - 1));
  return dest;
}

// Outline items under `parent`; returns the number of items shown when open.
int addOutlines(QPDF& pdf, QPDFObjectHandle parent, const std::vector<FixtureOutline>& items,
                const std::vector<QPDFObjectHandle>& pages) {
  // Siblings are collected first and chained in a second pass, since an item's /Next does not
  // exist yet while the item is being made. Items are indirect objects because parent, kids and
  // neighbours all refer to one another.
  std::vector<QPDFObjectHandle> made;
  int shown = 0;
  for (const FixtureOutline& o : items) {
    auto item = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
    item.replaceKey("/Title", QPDFObjectHandle::newUnicodeString(o.title));
    item.replaceKey("/Parent", parent);
    if (o.page > 0) item.replaceKey("/Dest", fitDest(pages, o.page));
    if (!o.kids.empty()) {
      int below = addOutlines(pdf, item, o.kids, pages);
      // A positive /Count marks an open item, a negative one a closed item. With "Chapter 1" open
      // over "Section", followed by "Chapter 2", the inner call returns 1, "Chapter 1" gets /Count
      // 1, and the outer call returns 1 + 1 + 1 = 3.
      item.replaceKey("/Count", QPDFObjectHandle::newInteger(o.open ? below : -int(o.kids.size())));
      // Kids of a closed item are out of sight, so such an item adds only itself to the total.
      if (o.open) shown += below;
    }
    made.push_back(item);
    ++shown;
  }
  for (std::size_t i = 0; i < made.size(); ++i) {
    if (i > 0) made[i].replaceKey("/Prev", made[i - 1]);
    if (i + 1 < made.size()) made[i].replaceKey("/Next", made[i + 1]);
  }
  // An empty list leaves the parent without /First and /Last, which have nothing to refer to.
  if (!made.empty()) {
    parent.replaceKey("/First", made.front());
    parent.replaceKey("/Last", made.back());
  }
  return shown;
}

// `pages` must hold the indirect page objects in page order, since links, fields and destinations
// keep references to them. `font` is the page font, shared here under the name /Helv. Parts that
// are empty leave no key in the catalog.
void addParts(QPDF& pdf, const FixtureParts& parts, const std::vector<QPDFObjectHandle>& pages, QPDFObjectHandle font) {
  QPDFObjectHandle root = pdf.getRoot();
  if (!parts.pageMode.empty()) root.replaceKey("/PageMode", QPDFObjectHandle::newName("/" + parts.pageMode));
  if (!parts.outlines.empty()) {
    auto outlines = pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Outlines >>"));
    outlines.replaceKey("/Count", QPDFObjectHandle::newInteger(addOutlines(pdf, outlines, parts.outlines, pages)));
    root.replaceKey("/Outlines", outlines);
  }
  // Links and fields share one /Annots array per page, made on first use. The handle from getKey
  // refers to the page's own array, so appending changes the page.
  auto annotate = [&](int page, QPDFObjectHandle annot) {
    QPDFObjectHandle p = pages.at(page - 1);
    if (!p.getKey("/Annots").isArray()) p.replaceKey("/Annots", QPDFObjectHandle::newArray());
    p.getKey("/Annots").appendItem(annot);
  };
  for (const FixtureLink& l : parts.links) {
    auto link = pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Annot /Subtype /Link /Border [0 0 0] >>"));
    link.replaceKey("/Rect", boxArray(l.rect));
    link.replaceKey("/P", pages.at(l.page - 1));
    // A name wins over `target`, and fitDest is then not called, so a named link may carry target
    // 0. The name is written as a string, which readers look up in the name tree under /Names.
    QPDFObjectHandle dest = l.named.empty() ? fitDest(pages, l.target) : QPDFObjectHandle::newString(l.named);
    if (l.viaAction) {
      auto action = QPDFObjectHandle::parse("<< /S /GoTo >>");
      action.replaceKey("/D", dest);
      link.replaceKey("/A", action);
    } else {
      link.replaceKey("/Dest", dest);
    }
    annotate(l.page, link);
  }
  if (!parts.labels.empty()) {
    // A number tree is a flat list of key and value pairs whose keys are page indexes from 0 in
    // rising order, so labels must be listed by firstPage. Ranges {1, "r"} and {3, "D"} give keys
    // 0 and 2, which label four pages i, ii, 1, 2.
    auto nums = QPDFObjectHandle::newArray();
    for (const FixtureLabel& l : parts.labels) {
      auto label = QPDFObjectHandle::newDictionary();
      if (!l.style.empty()) label.replaceKey("/S", QPDFObjectHandle::newName("/" + l.style));
      if (!l.prefix.empty()) label.replaceKey("/P", QPDFObjectHandle::newString(l.prefix));
      // /St is left out at 1 because that is the default start.
      if (l.start != 1) label.replaceKey("/St", QPDFObjectHandle::newInteger(l.start));
      nums.appendItem(QPDFObjectHandle::newInteger(l.firstPage - 1));
      nums.appendItem(label);
    }
    auto tree = QPDFObjectHandle::newDictionary();
    tree.replaceKey("/Nums", nums);
    root.replaceKey("/PageLabels", pdf.makeIndirectObject(tree));
  }
  if (!parts.namedDests.empty()) {
    auto names = QPDFObjectHandle::newArray();
    // Readers may search a name tree by bisection, so its keys must be in order: "start", "end" is
    // written as "end", "start". The copy is needed because `parts` is const.
    auto sorted = parts.namedDests;
    std::sort(sorted.begin(), sorted.end());
    for (const auto& [name, page] : sorted) {
      names.appendItem(QPDFObjectHandle::newString(name));
      names.appendItem(fitDest(pages, page));
    }
    auto tree = QPDFObjectHandle::newDictionary();
    tree.replaceKey("/Names", names);
    auto dict = QPDFObjectHandle::newDictionary();
    dict.replaceKey("/Dests", pdf.makeIndirectObject(tree));
    root.replaceKey("/Names", dict);
  }
  if (!parts.fields.empty()) {
    auto fields = QPDFObjectHandle::newArray();
    for (const FixtureField& f : parts.fields) {
      // The appearance is drawn in its own space from (0, 0), with a /BBox of the same size as
      // /Rect, so it lands on the widget unscaled. It carries its own resources because a form
      // XObject should not rely on those of the page.
      auto ap = QPDFObjectHandle::newStream(
          &pdf, "/Tx BMC q BT /Helv 12 Tf 0 g 2 8 Td " + pdfString(f.value) + " Tj ET Q EMC\n");
      ap.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
      ap.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
      ap.getDict().replaceKey("/BBox", boxArray(Box{0, 0, f.rect.width(), f.rect.height()}));
      auto res = QPDFObjectHandle::parse("<< /Font << >> >>");
      res.getKey("/Font").replaceKey("/Helv", font);
      ap.getDict().replaceKey("/Resources", res);
      // Field and widget are one merged dictionary, so the same object goes into the page's
      // /Annots and into the form's /Fields. Flag 4 is the print bit.
      auto field = pdf.makeIndirectObject(
          QPDFObjectHandle::parse("<< /Type /Annot /Subtype /Widget /FT /Tx /F 4 /DA (/Helv 12 Tf 0 g) >>"));
      field.replaceKey("/T", QPDFObjectHandle::newString(f.name));
      field.replaceKey("/V", QPDFObjectHandle::newString(f.value));
      field.replaceKey("/Rect", boxArray(f.rect));
      field.replaceKey("/P", pages.at(f.page - 1));
      auto apDict = QPDFObjectHandle::newDictionary();
      apDict.replaceKey("/N", ap);
      field.replaceKey("/AP", apDict);
      annotate(f.page, field);
      fields.appendItem(field);
    }
    auto form = QPDFObjectHandle::newDictionary();
    form.replaceKey("/Fields", fields);
    // The /DA strings name /Helv, so the form's default resources must define it for a reader that
    // draws a field anew.
    auto dr = QPDFObjectHandle::parse("<< /Font << >> >>");
    dr.getKey("/Font").replaceKey("/Helv", font);
    form.replaceKey("/DR", dr);
    form.replaceKey("/DA", QPDFObjectHandle::newString("/Helv 0 Tf 0 g"));
    root.replaceKey("/AcroForm", pdf.makeIndirectObject(form));
  }
}

void writeTo(QPDF& pdf, const std::string& path, const FixtureOptions& o) {
  QPDFWriter w(pdf, path.c_str());
  // A fixed /ID instead of one made from time and file name, so it does not vary between runs.
  w.setStaticID(true);
  if (o.objectStreams) w.setObjectStreamMode(qpdf_o_generate);
  if (!o.userPassword.empty() || !o.ownerPassword.empty()) {
    // Without an owner password the user password serves for both. With only an owner password the
    // user password stays empty, so the file is encrypted but opens without asking.
    std::string owner = o.ownerPassword.empty() ? o.userPassword : o.ownerPassword;
    w.setR6EncryptionParameters(o.userPassword.c_str(), owner.c_str(), true, true, true, true, true, true,
                                qpdf_r3p_full, true);
  }
  w.write();
}

}  // namespace

void writePdf(const std::string& path, const std::vector<FixturePage>& pages, const FixtureOptions& o) {
  try {
    QPDF pdf;
    pdf.emptyPDF();
    QPDFObjectHandle root = pdf.getRoot().getKey("/Pages");
    // Inherited attributes go on the root node even with a nested tree, so readers must then climb
    // two levels from a page to find them.
    if (o.inheritedMedia) root.replaceKey("/MediaBox", boxArray(*o.inheritedMedia));
    if (o.inheritedCrop) root.replaceKey("/CropBox", boxArray(*o.inheritedCrop));
    if (o.inheritedTrim) root.replaceKey("/TrimBox", boxArray(*o.inheritedTrim));
    if (o.inheritedBleed) root.replaceKey("/BleedBox", boxArray(*o.inheritedBleed));
    if (o.inheritedArt) root.replaceKey("/ArtBox", boxArray(*o.inheritedArt));
    if (o.inheritedRotate) root.replaceKey("/Rotate", QPDFObjectHandle::newInteger(*o.inheritedRotate));

    QPDFObjectHandle parent = root;
    if (o.nestedPageTree) {
      parent = pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Pages /Kids [] /Count 0 >>"));
      parent.replaceKey("/Parent", root);
      root.replaceKey("/Kids", QPDFObjectHandle::newArray({parent}));
    }

    QPDFObjectHandle font = pdf.makeIndirectObject(
        QPDFObjectHandle::parse("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"));

    QPDFObjectHandle kids = QPDFObjectHandle::newArray();
    for (const FixturePage& p : pages) {
      // This box places the background, so it is worked out even for a page that writes no
      // /MediaBox. The page's own box comes first, then the inherited one, then width and height.
      Box media = p.media ? *p.media : (o.inheritedMedia ? *o.inheritedMedia : Box{0, 0, p.width, p.height});
      QPDFObjectHandle page = QPDFObjectHandle::newDictionary();
      page.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
      page.replaceKey("/Parent", parent);
      // noMedia drops only the page's own key; a box inherited from the root still applies.
      if (!p.noMedia && (p.media || !o.inheritedMedia)) page.replaceKey("/MediaBox", boxArray(media));
      if (p.crop) page.replaceKey("/CropBox", boxArray(*p.crop));
      if (p.trim) page.replaceKey("/TrimBox", boxArray(*p.trim));
      if (p.bleed) page.replaceKey("/BleedBox", boxArray(*p.bleed));
      if (p.art) page.replaceKey("/ArtBox", boxArray(*p.art));
      if (p.rotate != 0) page.replaceKey("/Rotate", QPDFObjectHandle::newInteger(p.rotate));
      page.replaceKey("/Resources", QPDFObjectHandle::parse("<< /Font << >> >>"));
      page.getKey("/Resources").getKey("/Font").replaceKey("/F1", font);

      std::vector<std::string> st = pageStatements(p, media);
      // Zero or negative counts are taken as one stream.
      int n = std::max(1, o.contentStreams);
      std::vector<QPDFObjectHandle> streams;
      for (int i = 0; i < n; ++i) {
        std::string data;
        // Integer bounds share the statements out without gap or overlap: 5 statements in 2
        // streams give [0, 2) and [2, 5). BT and ET may fall into different streams, which is
        // valid because readers join the array into one content.
        size_t from = st.size() * i / n, to = st.size() * (i + 1) / n;
        for (size_t k = from; k < to; ++k) data += st[k] + "\n";
        // With more streams than statements some get none, as with 1 statement in 3 streams, where
        // only the last has content. A newline keeps those from being empty.
        if (data.empty()) data = "\n";
        streams.push_back(QPDFObjectHandle::newStream(&pdf, data));
      }
      page.replaceKey("/Contents", n == 1 ? streams[0] : QPDFObjectHandle::newArray(streams));
      kids.appendItem(pdf.makeIndirectObject(page));
    }
    parent.replaceKey("/Kids", kids);
    addParts(pdf, o.parts, kids.getArrayAsVector(), font);
    parent.replaceKey("/Count", QPDFObjectHandle::newInteger(static_cast<long long>(pages.size())));
    // /Count is the number of pages below a node, not of its direct kids, so both nodes carry the
    // full number.
    if (o.nestedPageTree) root.replaceKey("/Count", QPDFObjectHandle::newInteger(static_cast<long long>(pages.size())));
    writeTo(pdf, path, o);
  } catch (const std::exception& e) {
    // Errors from QPDF and from page lookups become one type that names the file.
    throw std::runtime_error("fixture " + path + ": " + e.what());
  }
}

FixturePage makePage(double width, double height, int rotate) {
  FixturePage p;
  p.width = width;
  p.height = height;
  p.rotate = rotate;
  return p;
}

std::vector<FixturePage> numberedPages(int n, double width, double height) {
  std::vector<FixturePage> pages;
  for (int i = 1; i <= n; ++i) {
    FixturePage p = makePage(width, height);
    p.text = "Page " + std::to_string(i);
    pages.push_back(p);
  }
  return pages;
}

std::string writeNumberedPdf(const std::string& path, int n, double width, double height) {
  writePdf(path, numberedPages(n, width, height));
  return path;
}

std::string writeStructuredPdf(const std::string& path) {
  FixtureOptions o;
  o.parts.outlines = {{"Chapter 1", 1, {{"Section", 3, {}, true}}, true}, {"Chapter 2", 4, {}, true}};
  o.parts.links = {{1, Box{10, 10, 60, 30}, 3, false, ""},
                   {2, Box{10, 10, 60, 30}, 4, true, ""},
                   {3, Box{10, 10, 60, 30}, 0, false, "end"}};
  o.parts.namedDests = {{"start", 1}, {"end", 4}};
  o.parts.labels = {{1, "r", "", 1}, {3, "D", "", 1}};
  o.parts.fields = {{2, "name", "Ada", Box{50, 50, 250, 80}}};
  writePdf(path, numberedPages(4), o);
  return path;
}

void makeNotPdf(const std::string& path) {
  if (!writeFile(path, "This is a plain text file, not a PDF.\n")) throw std::runtime_error("cannot write " + path);
}

void makeTruncated(const std::string& path) {
  writeNumberedPdf(path, 3);
  std::string data = readFile(path);
  // Cut inside the first object: nothing is left for a reader to rebuild the file from.
  size_t end = data.find("endobj");
  // The fallback is halved below like a found position, so it would keep a sixth of the file.
  if (end == std::string::npos) end = data.size() / 3;
  if (!writeFile(path, data.substr(0, end / 2))) throw std::runtime_error("cannot write " + path);
}

void makeEncrypted(const std::string& path, const std::string& userPassword, const std::string& ownerPassword) {
  FixtureOptions o;
  o.userPassword = userPassword;
  o.ownerPassword = ownerPassword;
  writePdf(path, numberedPages(1), o);
}

// An empty page list still goes the full way through writePdf and ends as /Kids [] with /Count 0.
void makeNoPages(const std::string& path) { writePdf(path, {}); }

void makeDamagedContent(const std::string& path) {
  // QPDF reads objects from good.pdf only when they are needed, so that file has to stay until
  // write() has finished.
  TempDir scratch;
  const std::string good = scratch.file("good.pdf");
  writeNumberedPdf(good, 2);
  QPDF pdf;
  pdf.processFile(good.c_str());
  QPDFObjectHandle page = pdf.getAllPages().at(1);
  // An LZW code far beyond the table: no decoder can go on.
  QPDFObjectHandle bad =
      QPDFObjectHandle::newStream(&pdf, std::string("\x80\x0b\x60\x50\x22\x0c\xff\xff\xff\xff\x01", 11));
  bad.getDict().replaceKey("/Filter", QPDFObjectHandle::newName("/LZWDecode"));
  page.replaceKey("/Contents", bad);
  QPDFWriter w(pdf, path.c_str());
  w.setStaticID(true);
  // Both settings make the writer copy the stream bytes as they are. By default it would try to
  // decode LZW data in order to compress it again.
  w.setCompressStreams(false);
  w.setDecodeLevel(qpdf_dl_none);
  w.write();
}

void makeEmptyFile(const std::string& path) {
  if (!writeFile(path, "")) throw std::runtime_error("cannot write " + path);
}

// Changes only the document in memory; the caller writes it. Pages are looked up in the document
// itself, so they must be in place before this call.
void addOutline(QPDF& pdf, const std::vector<FixtureOutline>& items) {
  auto outlines = pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Outlines >>"));
  outlines.replaceKey("/Count", QPDFObjectHandle::newInteger(addOutlines(pdf, outlines, items, pdf.getAllPages())));
  pdf.getRoot().replaceKey("/Outlines", outlines);
}

}  // namespace testsupport
