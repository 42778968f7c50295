/*
 * Reads a PDF through qpdf into plain structures that tests can compare, and runs outside programs
 * for text, checks and rendering. inspectPdf opens the file, has inspectPage read the boxes and
 * walk the content of each page, then adds bookmarks, links, annotations, labels, destinations and
 * fields. The Walker plays the content operators against a stack of graphics states and appends
 * what is painted to the page, with a child Walker for each form it enters. Items refer to the
 * form they were drawn in by its index in the page's xobjects, with -1 for the page itself. The
 * file readers catch exceptions and report failure through their results, so callers have to look
 * at those.
 */
#include "pdf_inspector.h"

#include "outline_loops.h"

#include <qpdf/Pl_Discard.hh>
#include <qpdf/Pl_String.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFAcroFormDocumentHelper.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFNameTreeObjectHelper.hh>
#include <qpdf/QPDFOutlineDocumentHelper.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageLabelDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>

namespace testsupport {

// ---------------------------------------------------------------- geometry

Matrix Matrix::then(const Matrix& m) const {
  // The product applies this matrix first and m second. A move by (10, 0) followed by a scaling by
  // 2 gives e = 10 * 2 + 0 = 20, whereas the other order would leave e at 10.
  Matrix r;
  r.a = a * m.a + b * m.c;
  r.b = a * m.b + b * m.d;
  r.c = c * m.a + d * m.c;
  r.d = c * m.b + d * m.d;
  r.e = e * m.a + f * m.c + m.e;
  r.f = e * m.b + f * m.d + m.f;
  return r;
}

void Matrix::apply(double x, double y, double* ox, double* oy) const {
  *ox = a * x + c * y + e;
  *oy = b * x + d * y + f;
}

Box Matrix::apply(const Box& box) const {
  // All four corners are mapped because a turn or skew can make any of them the outermost; the
  // result is the upright box around them.
  double xs[4], ys[4];
  apply(box.left, box.bottom, &xs[0], &ys[0]);
  apply(box.right, box.bottom, &xs[1], &ys[1]);
  apply(box.right, box.top, &xs[2], &ys[2]);
  apply(box.left, box.top, &xs[3], &ys[3]);
  return {*std::min_element(xs, xs + 4), *std::min_element(ys, ys + 4), *std::max_element(xs, xs + 4),
          *std::max_element(ys, ys + 4)};
}

bool Matrix::near(const Matrix& o, double tol) const {
  return std::fabs(a - o.a) <= tol && std::fabs(b - o.b) <= tol && std::fabs(c - o.c) <= tol &&
         std::fabs(d - o.d) <= tol && std::fabs(e - o.e) <= tol && std::fabs(f - o.f) <= tol;
}

static bool valuesNear(const std::vector<double>& v, std::initializer_list<double> want, double tol) {
  // The count has to match too, so a colour with a missing or extra component is not taken as
  // near.
  if (v.size() != want.size()) return false;
  size_t i = 0;
  for (double w : want)
    if (std::fabs(v[i++] - w) > tol) return false;
  return true;
}

bool InspectedColour::isCmyk(double c, double m, double y, double k, double tol) const {
  return family == "DeviceCMYK" && valuesNear(values, {c, m, y, k}, tol);
}
bool InspectedColour::isGray(double g, double tol) const {
  return family == "DeviceGray" && valuesNear(values, {g}, tol);
}
bool InspectedColour::isRgb(double r, double g, double b, double tol) const {
  return family == "DeviceRGB" && valuesNear(values, {r, g, b}, tol);
}

Box InspectedPath::bounds() const {
  bool any = false;
  Box b;
  for (const auto& sp : subpaths)
    for (const Point& p : sp) {
      // The first point sets all four edges, so the starting values of Box do not stretch the
      // result. A path without points returns that starting Box.
      if (!any) {
        b = {p.x, p.y, p.x, p.y};
        any = true;
      }
      b.left = std::min(b.left, p.x);
      b.bottom = std::min(b.bottom, p.y);
      b.right = std::max(b.right, p.x);
      b.top = std::max(b.top, p.y);
    }
  return b;
}

Point PlacedXObject::head() const {
  Point p;
  // Maps the middle of the top edge, so a test can tell which way up a form landed, which its
  // upright page box does not show.
  matrix.apply((bbox.left + bbox.right) / 2, bbox.top, &p.x, &p.y);
  return p;
}

std::vector<std::string> InspectedPage::glyphsShown() const {
  std::vector<std::string> glyphs;
  // Shown bytes are cut in pairs, which suits fonts with two-byte codes. Sorting makes the result
  // independent of drawing order, while repeated glyphs stay in as often as they were shown.
  for (const auto& t : texts)
    for (std::size_t i = 0; i + 1 < t.bytes.size(); i += 2) glyphs.push_back(t.bytes.substr(i, 2));
  std::sort(glyphs.begin(), glyphs.end());
  return glyphs;
}

std::vector<const PlacedXObject*> InspectedPage::leafForms() const {
  // The pointers lead into xobjects, so they hold only while this page lives and that vector is
  // left unchanged. The same goes for the other three filters below.
  std::vector<const PlacedXObject*> out;
  for (const auto& x : xobjects)
    if (x.isForm && x.leaf) out.push_back(&x);
  return out;
}

std::vector<const PlacedXObject*> InspectedPage::topLevel() const {
  std::vector<const PlacedXObject*> out;
  for (const auto& x : xobjects)
    if (x.depth == 0) out.push_back(&x);
  return out;
}

std::vector<const InspectedPath*> InspectedPage::strokedPaths() const {
  std::vector<const InspectedPath*> out;
  for (const auto& p : paths)
    if (p.stroked) out.push_back(&p);
  return out;
}

std::vector<const InspectedPath*> InspectedPage::filledPaths() const {
  std::vector<const InspectedPath*> out;
  for (const auto& p : paths)
    if (p.filled) out.push_back(&p);
  return out;
}

// ---------------------------------------------------------------- content walking

namespace {

Matrix matrixOf(QPDFObjectHandle arr) {
  Matrix m;
  // Anything but an array of six falls back to the default Matrix; an entry that is not a number
  // counts as 0.
  if (!arr.isArray() || arr.getArrayNItems() != 6) return m;
  double v[6];
  for (int i = 0; i < 6; ++i) {
    QPDFObjectHandle n = arr.getArrayItem(i);
    v[i] = n.isNumber() ? n.getNumericValue() : 0;
  }
  return {v[0], v[1], v[2], v[3], v[4], v[5]};
}

std::optional<Box> boxOf(QPDFObjectHandle arr) {
  if (!arr.isArray() || arr.getArrayNItems() != 4) return std::nullopt;
  double v[4];
  for (int i = 0; i < 4; ++i) {
    QPDFObjectHandle n = arr.getArrayItem(i);
    if (!n.isNumber()) return std::nullopt;
    v[i] = n.getNumericValue();
  }
  // A PDF box may name any two opposite corners, so the edges are put in order: [100 200 0 0]
  // becomes left 0, bottom 0, right 100, top 200.
  return Box{std::min(v[0], v[2]), std::min(v[1], v[3]), std::max(v[0], v[2]), std::max(v[1], v[3])};
}

QPDFObjectHandle resource(QPDFObjectHandle resources, const std::string& kind, const std::string& name) {
  // Each level is checked before it is entered, so a missing group and a missing name both come
  // back as null and callers need a single type test.
  if (!resources.isDictionary()) return QPDFObjectHandle::newNull();
  QPDFObjectHandle group = resources.getKey(kind);
  if (!group.isDictionary()) return QPDFObjectHandle::newNull();
  return group.getKey(name);
}

void appendUtf8(std::string& out, unsigned cp) {
  // The code point is split into groups of six bits from the low end, with the lead byte telling
  // the length. U+20AC takes the three-byte branch and gives E2 82 AC.
  if (cp < 0x80) {
    out += char(cp);
  } else if (cp < 0x800) {
    out += char(0xC0 | (cp >> 6));
    out += char(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += char(0xE0 | (cp >> 12));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  } else {
    out += char(0xF0 | (cp >> 18));
    out += char(0x80 | ((cp >> 12) & 0x3F));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  }
}

std::string utf16ToUtf8(const std::string& be) {
  std::string out;
  for (size_t i = 0; i + 1 < be.size(); i += 2) {
    unsigned u = (unsigned char)be[i] << 8 | (unsigned char)be[i + 1];
    // Two units make one character beyond U+FFFF: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
    // 0x1F600. The extra step of 2 skips the second unit; a lone byte at the end of the input is
    // ignored.
    if (u >= 0xD800 && u < 0xDC00 && i + 3 < be.size()) {
      unsigned low = (unsigned char)be[i + 2] << 8 | (unsigned char)be[i + 3];
      u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
      i += 2;
    }
    appendUtf8(out, u);
  }
  return out;
}

// Turns shown string bytes into text: through the font's /ToUnicode map (bfchar and bfrange),
// else a simple font's bytes read as Latin-1.
class TextDecoder {
 public:
  explicit TextDecoder(QPDFObjectHandle font) {
    // Without a font dictionary the decoder keeps its defaults: bytes are read as Latin-1 and have
    // no width.
    if (!font.isDictionary()) return;
    composite_ = font.getKey("/Subtype").isNameAndEquals("/Type0");
    codeBytes_ = composite_ ? 2 : 1;
    // Comes before the /ToUnicode checks, whose early returns would otherwise leave advance()
    // without widths.
    readWidths(font);
    QPDFObjectHandle cmap = font.getKey("/ToUnicode");
    if (!cmap.isStream()) return;
    std::string data;
    try {
      auto buffer = cmap.getStreamData();
      data.assign(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
    } catch (const std::exception&) {
      return;
    }
    parse(data);
  }

  // Horizontal advance of a shown string in text space units before scaling: the glyph
  // widths at `size` plus character spacing, and word spacing for single-byte code 32.
  // Fonts without widths (the standard 14 without /Widths) advance by spacing only.
  double advance(const std::string& bytes, double size, double charSpacing, double wordSpacing) const {
    const size_t step = composite_ ? 2 : 1;
    double total = 0;
    for (size_t i = 0; i + step <= bytes.size(); i += step) {
      unsigned code =
          step == 2 ? ((unsigned char)bytes[i] << 8 | (unsigned char)bytes[i + 1]) : (unsigned char)bytes[i];
      auto w = widths_.find(code);
      // Widths are in thousandths of the font size: a width of 500 at size 12 with character
      // spacing 1 moves on by 500 / 1000 * 12 + 1 = 7.
      total += (w != widths_.end() ? w->second : defaultWidth_) / 1000.0 * size + charSpacing;
      if (step == 1 && code == 32) total += wordSpacing;
    }
    return total;
  }

  std::string decode(const std::string& bytes) const {
    std::string out;
    // The Latin-1 reading is for simple fonts without a map. A composite font without one gives
    // empty text, since its codes alone do not tell the characters.
    if (map_.empty() && !composite_) {
      for (unsigned char ch : bytes) appendUtf8(out, ch);
      return out;
    }
    for (size_t i = 0; i + codeBytes_ <= bytes.size(); i += codeBytes_) {
      auto found = map_.find(bytes.substr(i, codeBytes_));
      // A code the map does not list is left out of the text, so the result can hold fewer
      // characters than glyphs were shown.
      if (found != map_.end()) out += found->second;
    }
    return out;
  }

 private:
  static std::string unhex(const std::string& hex) {
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) out += char(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
  }

  void parse(const std::string& data) {
    // Tokens: hex strings as raw bytes (marked by a leading '<'), brackets and words.
    std::vector<std::string> tokens;
    for (size_t i = 0; i < data.size();) {
      // The tokens need no full CMap grammar: only what follows the two begin words is used, and
      // there hex strings and brackets are enough.
      char ch = data[i];
      if (ch == '<') {
        size_t end = data.find('>', i);
        if (end == std::string::npos) break;
        std::string hex;
        for (size_t k = i + 1; k < end; ++k)
          if (std::isxdigit((unsigned char)data[k])) hex += data[k];
        // An odd last digit is filled up with a zero, as PDF reads hex strings, so unhex gets
        // whole bytes.
        if (hex.size() % 2) hex += '0';
        tokens.push_back("<" + unhex(hex));
        i = end + 1;
      } else if (ch == '[' || ch == ']') {
        tokens.push_back(std::string(1, ch));
        ++i;
      } else if (std::isspace((unsigned char)ch)) {
        ++i;
      } else {
        size_t end = i;
        while (end < data.size() && !std::isspace((unsigned char)data[end]) && data[end] != '<' && data[end] != '[' &&
               data[end] != ']')
          ++end;
        tokens.push_back(data.substr(i, end - i));
        i = end;
      }
    }
    // Also checks the index, so the loops below can look ahead without running past the last
    // token.
    auto hex = [&](size_t k) { return k < tokens.size() && !tokens[k].empty() && tokens[k][0] == '<'; };
    for (size_t k = 0; k < tokens.size(); ++k) {
      if (tokens[k] == "beginbfchar") {
        // Takes source and destination two at a time and stops at the first token that is not hex,
        // normally the closing endbfchar, which the outer loop then steps over.
        for (++k; k + 1 < tokens.size() && hex(k) && hex(k + 1); k += 2)
          add(tokens[k].substr(1), tokens[k + 1].substr(1));
      } else if (tokens[k] == "beginbfrange") {
        for (++k; k + 2 < tokens.size() && hex(k) && hex(k + 1);) {
          std::string lo = tokens[k].substr(1), hi = tokens[k + 1].substr(1);
          // The loop counts in the last byte alone, so both ends need the same length and at least
          // one byte.
          if (lo.empty() || lo.size() != hi.size()) break;
          unsigned first = (unsigned char)lo.back(), last = (unsigned char)hi.back();
          if (hex(k + 2)) {
            // One destination for the whole range, counted up along with the code: <0041> <0043>
            // <0061> maps 0041 to 0061, 0042 to 0062 and 0043 to 0063.
            std::string dst = tokens[k + 2].substr(1);
            for (unsigned c = first; c <= last && !dst.empty(); ++c) {
              std::string code = lo;
              code.back() = char(c);
              add(code, dst);
              dst.back() = char((unsigned char)dst.back() + 1);
            }
            k += 3;
          } else if (tokens[k + 2] == "[") {
            k += 3;
            // The array form gives each code its own destination, starting at the low end; the
            // length of the array decides how many are added, not the high end.
            for (unsigned c = first; k < tokens.size() && hex(k); ++c, ++k) {
              std::string code = lo;
              code.back() = char(c);
              add(code, tokens[k].substr(1));
            }
            if (k < tokens.size() && tokens[k] == "]") ++k;
          } else {
            break;
          }
        }
      }
    }
  }

  void add(const std::string& code, const std::string& utf16) {
    if (code.empty()) return;
    // decode() cuts strings by the length of the mapped codes rather than by the kind of font,
    // which is why it is taken from here.
    codeBytes_ = code.size();
    map_[code] = utf16ToUtf8(utf16);
  }

  void readWidths(QPDFObjectHandle font) {
    auto number = [](QPDFObjectHandle n) { return n.isNumber() ? n.getNumericValue() : 0.0; };
    if (!composite_) {
      QPDFObjectHandle widths = font.getKey("/Widths");
      int first = font.getKey("/FirstChar").isInteger() ? font.getKey("/FirstChar").getIntValueAsInt() : 0;
      // /Widths starts at /FirstChar: with a first code of 32, the entry at index 3 belongs to
      // code 35.
      if (widths.isArray())
        for (int i = 0; i < widths.getArrayNItems(); ++i) widths_[unsigned(first + i)] = number(widths.getArrayItem(i));
      return;
    }
    QPDFObjectHandle descendants = font.getKey("/DescendantFonts");
    if (!descendants.isArray() || descendants.getArrayNItems() < 1) return;
    QPDFObjectHandle cid = descendants.getArrayItem(0);
    if (!cid.isDictionary()) return;
    // The format sets 1000 as the default width of composite fonts; simple fonts keep 0 for codes
    // not listed.
    defaultWidth_ = cid.getKey("/DW").isNumber() ? cid.getKey("/DW").getNumericValue() : 1000;
    QPDFObjectHandle w = cid.getKey("/W");
    if (!w.isArray()) return;
    // Identity-H: codes are CIDs. Entries are "c [w1 w2 ...]" or "c_first c_last w".
    for (int i = 0; i + 1 < w.getArrayNItems();) {
      // As an example, [10 [500 600] 20 22 700] gives 10 the width 500, 11 the width 600, and 20,
      // 21 and 22 the width 700. The two forms take two and three array entries, hence the
      // different steps.
      unsigned first = unsigned(number(w.getArrayItem(i)));
      QPDFObjectHandle next = w.getArrayItem(i + 1);
      if (next.isArray()) {
        for (int k = 0; k < next.getArrayNItems(); ++k) widths_[first + k] = number(next.getArrayItem(k));
        i += 2;
      } else if (i + 2 < w.getArrayNItems()) {
        unsigned last = unsigned(number(next));
        // The cap of 65536 codes, as many as two bytes can hold, keeps a damaged range from
        // filling memory.
        for (unsigned c = first; c <= last && c - first < 65536; ++c) widths_[c] = number(w.getArrayItem(i + 2));
        i += 3;
      } else {
        break;
      }
    }
  }

  bool composite_ = false;
  size_t codeBytes_ = 1;
  std::map<unsigned, double> widths_;
  double defaultWidth_ = 0;
  std::map<std::string, std::string> map_;
};

// What q saves and Q brings back, copied as a whole. The decoder is shared between copies, so
// saving a state does not parse the font again. The text matrices are not part of it and live in
// the Walker.
struct GState {
  Matrix ctm;
  InspectedColour fill, stroke;
  double lineWidth = 1;
  std::vector<double> dash;
  double dashPhase = 0;
  double fillAlpha = 1, strokeAlpha = 1;
  std::string fontResource, baseFont;
  std::shared_ptr<TextDecoder> decoder;
  double fontSize = 0;
  double leading = 0;
  double charSpacing = 0, wordSpacing = 0, hScale = 1;
  int renderMode = 0;
};

// Interprets one content stream, the page's or a form's, and appends to the page it was given.
// Operands pile up until their operator arrives. A nested form gets its own Walker with its own
// state stack, so nothing it sets reaches the caller's state, while the page and the set of active
// forms are shared.
class Walker : public QPDFObjectHandle::ParserCallbacks {
 public:
  Walker(InspectedPage& page, QPDFObjectHandle resources, const GState& start, int xobject, int depth,
         std::set<QPDFObjGen>& active)
      : page_(page), resources_(resources), xobject_(xobject), depth_(depth), active_(active) {
    gs_.push_back(start);
  }

  // Operands come before their operator in PDF, so they are kept until op() has used them and then
  // dropped, also for operators that op() does not know.
  void handleObject(QPDFObjectHandle obj, size_t, size_t) override {
    if (obj.isOperator()) {
      op(obj.getOperatorValue());
      ops_.clear();
    } else {
      ops_.push_back(obj);
    }
  }
  void handleEOF() override {}

 private:
  // The stack is not empty: the constructor pushes the first state and Q leaves the last one in
  // place.
  GState& g() { return gs_.back(); }
  // A missing operand or one of another type reads as 0, so a damaged stream does not stop the
  // walk.
  double n(size_t i) { return i < ops_.size() && ops_[i].isNumber() ? ops_[i].getNumericValue() : 0; }
  std::vector<double> numbers() {
    std::vector<double> v;
    for (auto o : ops_)
      if (o.isNumber()) v.push_back(o.getNumericValue());
    return v;
  }
  Point toPage(double x, double y) {
    Point p;
    // Points are mapped as the path is built, so a later cm does not move points already placed,
    // just as in PDF.
    g().ctm.apply(x, y, &p.x, &p.y);
    return p;
  }

  void deviceColour(bool stroke, const char* space, std::vector<double> values) {
    InspectedColour& c = stroke ? g().stroke : g().fill;
    // Starting afresh drops the pattern and separation name of the colour set before.
    c = InspectedColour();
    c.space = c.family = space;
    c.values = std::move(values);
  }

  void setSpace(bool stroke, const std::string& name) {
    InspectedColour& c = stroke ? g().stroke : g().fill;
    c = InspectedColour();
    std::string bare = name.size() > 1 ? name.substr(1) : name;
    if (bare == "DeviceGray" || bare == "DeviceRGB" || bare == "DeviceCMYK" || bare == "Pattern") {
      c.space = c.family = bare;
      // Choosing a space also sets its initial colour, which is black for the device spaces; in
      // CMYK that is 0 0 0 1, full black ink.
      c.values = bare == "DeviceCMYK"  ? std::vector<double>{0, 0, 0, 1}
                 : bare == "DeviceRGB" ? std::vector<double>{0, 0, 0}
                 : bare == "Pattern"   ? std::vector<double>{}
                                       : std::vector<double>{0};
      return;
    }
    // The space keeps the resource name with its slash, while the family tells its kind. If /CS0
    // is [/Separation /Gold ...], then space is "/CS0", family "Separation" and separation "Gold".
    c.space = name;
    QPDFObjectHandle cs = resource(resources_, "/ColorSpace", name);
    if (cs.isName()) {
      c.family = cs.getName().substr(1);
    } else if (cs.isArray() && cs.getArrayNItems() > 0 && cs.getArrayItem(0).isName()) {
      c.family = cs.getArrayItem(0).getName().substr(1);
      if (c.family == "Separation" && cs.getArrayNItems() > 1 && cs.getArrayItem(1).isName())
        c.separation = cs.getArrayItem(1).getName().substr(1);
    } else {
      c.family = bare;
    }
    // No starting values are given for these spaces; they stay empty until setComponents fills
    // them.
    c.values.clear();
  }

  void setComponents(bool stroke) {
    InspectedColour& c = stroke ? g().stroke : g().fill;
    // The space chosen earlier stays as it is. numbers() passes over a trailing pattern name, so a
    // tinted pattern keeps both its components and its name.
    c.values = numbers();
    c.pattern.clear();
    if (!ops_.empty() && ops_.back().isName()) {
      c.pattern = ops_.back().getName();
      QPDFObjectHandle pat = resource(resources_, "/Pattern", c.pattern);
      if (pat.isStream()) pat = pat.getDict();
      // Type 2 is a shading pattern. Its shading is recorded when the colour is chosen, not when
      // something is painted, and with the pattern's own matrix, as the current one does not apply
      // to it.
      if (pat.isDictionary() && pat.getKey("/PatternType").isInteger() && pat.getKey("/PatternType").getIntValue() == 2)
        addShading(c.pattern, pat.getKey("/Shading"), matrixOf(pat.getKey("/Matrix")), true);
    }
  }

  void addShading(const std::string& name, QPDFObjectHandle sh, const Matrix& ctm, bool viaPattern) {
    InspectedShading s;
    s.name = name;
    s.ctm = ctm;
    s.viaPattern = viaPattern;
    s.xobject = xobject_;
    if (sh.isStream()) sh = sh.getDict();
    if (sh.isDictionary()) {
      if (sh.getKey("/ShadingType").isInteger()) s.shadingType = int(sh.getKey("/ShadingType").getIntValue());
      // Shadings are usually indirect objects: show the dictionary, not "5 0 R".
      s.colourSpace = sh.getKey("/ColorSpace").unparseResolved();
      s.dictionary = sh.unparseResolved();
    }
    page_.shadings.push_back(s);
  }

  void paint(bool stroke, bool fill, bool evenOdd) {
    if (subpaths_.empty() && rects_.empty()) {
      // A painting operator without a path records nothing, but it still uses up a waiting clip so
      // that this does not stick to the next path.
      clipPending_ = false;
      return;
    }
    // Copies the colours, line style and matrix in force now, because PDF applies those at
    // painting time and not while the path is built. Only the points were fixed earlier.
    InspectedPath p;
    p.subpaths = std::move(subpaths_);
    p.rects = std::move(rects_);
    p.stroked = stroke;
    p.filled = fill;
    p.evenOdd = evenOdd || clipEvenOdd_;
    p.clip = clipPending_;
    p.strokeColour = g().stroke;
    p.fillColour = g().fill;
    p.lineWidth = g().lineWidth;
    p.dash = g().dash;
    p.dashPhase = g().dashPhase;
    p.fillAlpha = g().fillAlpha;
    p.strokeAlpha = g().strokeAlpha;
    p.ctm = g().ctm;
    p.xobject = xobject_;
    page_.paths.push_back(std::move(p));
    // Counts paths for the form that drew them directly; the forms around it are not credited.
    if (xobject_ >= 0) page_.xobjects[xobject_].paths++;
    subpaths_.clear();
    rects_.clear();
    clipPending_ = clipEvenOdd_ = false;
  }

  void showText() {
    InspectedText t;
    t.fontResource = g().fontResource;
    t.baseFont = g().baseFont;
    t.size = g().fontSize;
    // The font size is kept beside this matrix, not multiplied into it.
    t.matrix = tm_.then(g().ctm);
    t.fillColour = g().fill;
    t.renderMode = g().renderMode;
    t.xobject = xobject_;
    // The text position moves on past what was shown, so the next show starts after it.
    double advance = 0;
    auto shown = [&](const std::string& bytes) {
      t.bytes += bytes;
      if (g().decoder) advance += g().decoder->advance(bytes, g().fontSize, g().charSpacing, g().wordSpacing);
    };
    for (auto o : ops_) {
      if (o.isString()) shown(o.getStringValue());
      if (o.isArray())
        for (int i = 0; i < o.getArrayNItems(); ++i) {
          QPDFObjectHandle item = o.getArrayItem(i);
          // Numbers in a TJ array are thousandths of the font size and are subtracted: [(A) -500
          // (B)] at size 10 puts B 5 units further on.
          if (item.isString()) shown(item.getStringValue());
          else if (item.isNumber()) advance -= item.getNumericValue() / 1000.0 * g().fontSize;
        }
    }
    // Decodes the joined bytes of the whole operator, so the pieces of a TJ array come out as one
    // text.
    if (g().decoder) t.text = g().decoder->decode(t.bytes);
    page_.texts.push_back(t);
    // The step comes before tm_ in the product and so runs along the text's own baseline, even
    // when that is turned or scaled.
    tm_ = Matrix{1, 0, 0, 1, advance * g().hScale, 0}.then(tm_);
  }

  void nextLine(double tx, double ty) {
    // Moves from the start of the current line, not from where the last text ended; that is why
    // tlm_ is kept apart from tm_.
    tlm_ = Matrix{1, 0, 0, 1, tx, ty}.then(tlm_);
    tm_ = tlm_;
  }

  void doXObject(const std::string& name) {
    QPDFObjectHandle x = resource(resources_, "/XObject", name);
    if (!x.isStream()) return;
    QPDFObjectHandle dict = x.getDict();
    std::string subtype = dict.getKey("/Subtype").isName() ? dict.getKey("/Subtype").getName() : "";
    PlacedXObject p;
    p.name = name;
    p.objectId = x.getObjectID();
    p.ctm = g().ctm;
    p.depth = depth_;
    p.parent = xobject_;
    if (subtype == "/Image") {
      p.isImage = true;
      p.matrix = g().ctm;
      // PDF draws an image into the unit square, so the current matrix alone gives its size and
      // place.
      p.bbox = {0, 0, 1, 1};
      p.pageBox = p.matrix.apply(p.bbox);
      page_.xobjects.push_back(p);
      return;
    }
    if (subtype != "/Form") return;
    p.isForm = true;
    p.leaf = true;
    // The form's own /Matrix applies first, then the matrix at the point of use; a missing one
    // leaves the default.
    p.matrix = matrixOf(dict.getKey("/Matrix")).then(g().ctm);
    p.bbox = boxOf(dict.getKey("/BBox")).value_or(Box{});
    p.pageBox = p.matrix.apply(p.bbox);
    // The surrounding form stops being a leaf as soon as it places another form. Images return
    // earlier and do not change that.
    if (xobject_ >= 0) page_.xobjects[xobject_].leaf = false;
    // An index is handed to the child rather than a pointer, because nested forms make the vector
    // grow and may move its elements. The form is recorded even if the check below keeps it from
    // being entered.
    int index = int(page_.xobjects.size());
    page_.xobjects.push_back(p);

    // A form drawing itself would never end.
    if (active_.count(x.getObjGen()) || depth_ > 32) return;
    active_.insert(x.getObjGen());
    QPDFObjectHandle res = dict.getKey("/Resources");
    // A form begins with the caller's colours, fonts and line style; only the matrix is replaced,
    // by the one that includes the form's own.
    GState start = g();
    start.ctm = p.matrix;
    // A form without resources of its own looks its names up in those of its caller.
    Walker child(page_, res.isDictionary() ? res : resources_, start, index, depth_ + 1, active_);
    try {
      x.parseAsContents(&child);
    } catch (const std::exception&) {
      // A damaged nested stream still leaves what was read so far.
    }
    // Removed again once the form is done, so the same form may be placed several times side by
    // side; just nesting within itself is stopped.
    active_.erase(x.getObjGen());
  }

  void op(const std::string& o) {
    if (o == "q") {
      gs_.push_back(g());
    } else if (o == "Q") {
      // A Q too many is ignored, which keeps the state that g() relies on.
      if (gs_.size() > 1) gs_.pop_back();
    } else if (o == "cm") {
      // The new matrix goes in front, so it acts within the coordinates already set up. Swapping
      // the two would give other results as soon as there is a scaling or a turn.
      g().ctm = Matrix{n(0), n(1), n(2), n(3), n(4), n(5)}.then(g().ctm);
    } else if (o == "w") {
      g().lineWidth = n(0);
    } else if (o == "d") {
      g().dash.clear();
      if (!ops_.empty() && ops_[0].isArray())
        for (int i = 0; i < ops_[0].getArrayNItems(); ++i)
          if (ops_[0].getArrayItem(i).isNumber()) g().dash.push_back(ops_[0].getArrayItem(i).getNumericValue());
      g().dashPhase = n(1);
    } else if (o == "g" || o == "G") {
      deviceColour(o == "G", "DeviceGray", numbers());
    } else if (o == "rg" || o == "RG") {
      deviceColour(o == "RG", "DeviceRGB", numbers());
    } else if (o == "k" || o == "K") {
      deviceColour(o == "K", "DeviceCMYK", numbers());
    } else if (o == "cs" || o == "CS") {
      if (!ops_.empty() && ops_[0].isName()) setSpace(o == "CS", ops_[0].getName());
    } else if (o == "sc" || o == "scn" || o == "SC" || o == "SCN") {
      setComponents(o == "SC" || o == "SCN");
    } else if (o == "gs") {
      if (ops_.empty() || !ops_[0].isName()) return;
      // The use is recorded even when the resource is missing; its dictionary text then gets no
      // value here.
      InspectedGState s;
      s.name = ops_[0].getName();
      s.xobject = xobject_;
      QPDFObjectHandle d = resource(resources_, "/ExtGState", s.name);
      if (d.isDictionary()) {
        s.dictionary = d.unparseResolved();
        // Alphas change only if the dictionary names them, so an earlier value stays in force; the
        // optional in the record tells which were set here.
        if (d.getKey("/ca").isNumber()) g().fillAlpha = *(s.fillAlpha = d.getKey("/ca").getNumericValue());
        if (d.getKey("/CA").isNumber()) g().strokeAlpha = *(s.strokeAlpha = d.getKey("/CA").getNumericValue());
      }
      page_.gstates.push_back(s);
    } else if (o == "m") {
      subpaths_.push_back({toPage(n(0), n(1))});
    } else if (o == "l") {
      if (subpaths_.empty()) subpaths_.emplace_back();
      subpaths_.back().push_back(toPage(n(0), n(1)));
    } else if (o == "c" || o == "v" || o == "y") {
      if (subpaths_.empty()) subpaths_.emplace_back();
      // Curves are kept by their end point alone: c has it in operands 4 and 5, v and y in 2 and
      // 3. Bounds of a curved path therefore leave out how far it bulges.
      size_t k = o == "c" ? 4 : 2;
      subpaths_.back().push_back(toPage(n(k), n(k + 1)));
    } else if (o == "h") {
      // Closing repeats the first point at the end, the same shape that re produces below with its
      // five points.
      if (!subpaths_.empty() && !subpaths_.back().empty()) subpaths_.back().push_back(subpaths_.back().front());
    } else if (o == "re") {
      double x = n(0), y = n(1), w = n(2), h = n(3);
      subpaths_.push_back({toPage(x, y), toPage(x + w, y), toPage(x + w, y + h), toPage(x, y + h), toPage(x, y)});
      // Kept as a box as well, with the corners ordered first because width and height may be
      // negative. Under a turned matrix this is the box around the rectangle, while the subpath
      // holds its true corners.
      rects_.push_back(
          g().ctm.apply(Box{std::min(x, x + w), std::min(y, y + h), std::max(x, x + w), std::max(y, y + h)}));
    } else if (o == "W" || o == "W*") {
      // W paints nothing itself; the clip belongs to the path that the next painting operator
      // ends, so it is just noted here.
      clipPending_ = true;
      clipEvenOdd_ = o == "W*";
    } else if (o == "S" || o == "s") {
      paint(true, false, false);
    } else if (o == "f" || o == "F") {
      paint(false, true, false);
    } else if (o == "f*") {
      paint(false, true, true);
    } else if (o == "B" || o == "b") {
      paint(true, true, false);
    } else if (o == "B*" || o == "b*") {
      paint(true, true, true);
    } else if (o == "n") {
      // A path ended only to clip is still recorded, neither stroked nor filled but marked as a
      // clip. Without a pending clip it is dropped.
      if (clipPending_) paint(false, false, false);
      else {
        subpaths_.clear();
        rects_.clear();
      }
    } else if (o == "sh") {
      if (!ops_.empty() && ops_[0].isName())
        addShading(ops_[0].getName(), resource(resources_, "/Shading", ops_[0].getName()), g().ctm, false);
    } else if (o == "Do") {
      if (!ops_.empty() && ops_[0].isName()) doXObject(ops_[0].getName());
    } else if (o == "BT") {
      tm_ = tlm_ = Matrix();
    } else if (o == "Tf") {
      if (!ops_.empty() && ops_[0].isName()) {
        g().fontResource = ops_[0].getName();
        QPDFObjectHandle f = resource(resources_, "/Font", g().fontResource);
        // The decoder is replaced, not changed, so states saved by q go on using the font they
        // had.
        g().decoder = std::make_shared<TextDecoder>(f);
        g().baseFont = f.isDictionary() && f.getKey("/BaseFont").isName() ? f.getKey("/BaseFont").getName().substr(1)
                                                                          : std::string();
      }
      g().fontSize = n(1);
    } else if (o == "TL") {
      g().leading = n(0);
    } else if (o == "Tc") {
      g().charSpacing = n(0);
    } else if (o == "Tw") {
      g().wordSpacing = n(0);
    } else if (o == "Tz") {
      g().hScale = n(0) / 100.0;
    } else if (o == "Tr") {
      g().renderMode = int(n(0));
    } else if (o == "Td") {
      nextLine(n(0), n(1));
    } else if (o == "TD") {
      // TD also sets the leading: after "0 -14 TD" it is 14, and a following T* moves down by
      // another 14.
      g().leading = -n(1);
      nextLine(n(0), n(1));
    } else if (o == "Tm") {
      // Tm replaces both matrices instead of adding to them, unlike cm.
      tm_ = tlm_ = Matrix{n(0), n(1), n(2), n(3), n(4), n(5)};
    } else if (o == "T*") {
      nextLine(0, -g().leading);
    } else if (o == "Tj" || o == "TJ") {
      showText();
    } else if (o == "'") {
      nextLine(0, -g().leading);
      showText();
    } else if (o == "\"") {
      // The operands are word spacing, character spacing and the string. showText passes over the
      // two numbers because it takes numbers only from inside an array.
      g().wordSpacing = n(0);
      g().charSpacing = n(1);
      nextLine(0, -g().leading);
      showText();
    }
  }

  InspectedPage& page_;
  QPDFObjectHandle resources_;
  int xobject_;
  int depth_;
  // The forms now being drawn, from the page inwards, shared by the nested Walkers so that a loop
  // through several forms is noticed too.
  std::set<QPDFObjGen>& active_;
  std::vector<GState> gs_;
  std::vector<QPDFObjectHandle> ops_;
  std::vector<std::vector<Point>> subpaths_;
  std::vector<Box> rects_;
  bool clipPending_ = false, clipEvenOdd_ = false;
  // The current text position and the start of its line; BT resets both.
  Matrix tm_, tlm_;
};

// Looks the key up on the page, then up the page tree (media, crop, rotate, resources).
QPDFObjectHandle inherited(QPDFObjectHandle page, const std::string& key) {
  std::set<QPDFObjGen> seen;
  for (QPDFObjectHandle node = page; node.isDictionary(); node = node.getKey("/Parent")) {
    // Ends the climb when a damaged page tree leads back to a node already visited.
    if (node.isIndirect() && !seen.insert(node.getObjGen()).second) break;
    QPDFObjectHandle v = node.getKey(key);
    if (!v.isNull()) return v;
  }
  return QPDFObjectHandle::newNull();
}

InspectedPage inspectPage(QPDFPageObjectHelper helper) {
  InspectedPage p;
  QPDFObjectHandle page = helper.getObjectHandle();
  // US Letter in points stands in when neither the page nor its ancestors give a usable media box.
  p.media = boxOf(inherited(page, "/MediaBox")).value_or(Box{0, 0, 612, 792});
  std::optional<Box> crop = boxOf(inherited(page, "/CropBox"));
  p.hasCrop = crop.has_value();
  p.crop = crop.value_or(p.media);
  // These three boxes are not inherited, so only the page itself is asked. They fall back to the
  // crop box, which is why p.crop is set before this runs.
  auto own = [&](const char* key, bool* has) {
    std::optional<Box> b = boxOf(page.getKey(key));
    *has = b.has_value();
    return b.value_or(p.crop);
  };
  p.trim = own("/TrimBox", &p.hasTrim);
  p.bleed = own("/BleedBox", &p.hasBleed);
  p.art = own("/ArtBox", &p.hasArt);
  QPDFObjectHandle rot = inherited(page, "/Rotate");
  // Whole turns off a value no int holds (damaged files hold 1e300), so it reads as it shows.
  double turn = rot.isNumber() ? rot.getNumericValue() : 0;
  if (!std::isfinite(turn)) turn = 0;
  if (std::fabs(turn) >= 2147483647.0) turn = std::fmod(turn, 360.0);
  p.rawRotate = int(std::lround(turn));
  // Brings the angle into 0 to 359: -90 % 360 is -90, plus 360 is 270, and the last remainder
  // turns 360 back into 0.
  p.rotate = ((p.rawRotate % 360) + 360) % 360;

  p.objectId = page.getObjectID();
  for (auto& stream : helper.getPageContents()) p.contentIds.push_back(stream.getObjectID());

  // Keeps the decoded bytes beside the parsed items. This and the walk below fail separately, so a
  // damaged stream leaves what was read before the error.
  Pl_String pl("content", nullptr, p.content);
  try {
    helper.pipeContents(&pl);
  } catch (const std::exception&) {
  }

  std::set<QPDFObjGen> active;
  Walker w(p, inherited(page, "/Resources"), GState(), -1, 0, active);
  try {
    helper.parseContents(&w);
  } catch (const std::exception&) {
  }
  return p;
}

std::string infoString(QPDF& pdf, const char* key) {
  QPDFObjectHandle info = pdf.getTrailer().getKey("/Info");
  if (!info.isDictionary()) return {};
  QPDFObjectHandle v = info.getKey(key);
  return v.isString() ? v.getUTF8Value() : std::string();
}

int pageNumberOf(const std::map<QPDFObjGen, int>& numbers, QPDFObjectHandle dest, QPDFOutlineDocumentHelper& odh) {
  // The order matters: a name resolves either to an array or to a dictionary holding the array
  // under /D, so the name is looked up first and the dictionary opened after.
  if (dest.isName() || dest.isString()) dest = odh.resolveNamedDest(dest);
  if (dest.isDictionary()) dest = dest.getKey("/D");
  if (!dest.isArray() || dest.getArrayNItems() < 1) return -1;
  auto page = dest.getArrayItem(0);
  if (!page.isIndirect()) return -1;
  auto found = numbers.find(page.getObjGen());
  return found == numbers.end() ? -1 : found->second;
}

// The page an outline item or a link leads to: its /Dest, else a GoTo action's /D; 0 for neither.
int targetOf(const std::map<QPDFObjGen, int>& numbers, QPDFObjectHandle dict, QPDFOutlineDocumentHelper& odh) {
  // An existing /Dest decides alone, even if it leads to no page and gives -1; the action is
  // looked at only when there is none.
  if (dict.hasKey("/Dest")) return pageNumberOf(numbers, dict.getKey("/Dest"), odh);
  QPDFObjectHandle action = dict.getKey("/A");
  if (action.getKey("/S").isNameAndEquals("/GoTo")) return pageNumberOf(numbers, action.getKey("/D"), odh);
  return 0;
}

std::string labelText(QPDFObjectHandle label, long long index) {
  if (!label.isDictionary()) return std::to_string(index + 1);
  std::string text = label.getKey("/P").isString() ? label.getKey("/P").getUTF8Value() : "";
  long long n = label.getKey("/St").isInteger() ? label.getKey("/St").getIntValue() : 1;
  std::string style = label.getKey("/S").isName() ? label.getKey("/S").getName() : "";
  if (style == "/D") {
    text += std::to_string(n);
  } else if (style == "/r" || style == "/R") {
    static const std::pair<int, const char*> romans[] = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"},
                                                         {90, "xc"},  {50, "l"},   {40, "xl"}, {10, "x"},   {9, "ix"},
                                                         {5, "v"},    {4, "iv"},   {1, "i"}};
    std::string r;
    for (auto [v, s] : romans)
      while (n >= v) r += s, n -= v;
    if (style == "/R")
      for (char& c : r) c = char(std::toupper(static_cast<unsigned char>(c)));
    text += r;
  } else if (style == "/a" || style == "/A") {
    // Letters repeat after z: for 28 the letter is 27 % 26 = 1, a b, and the count is 27 / 26 + 1
    // = 2, giving bb.
    char c = char((style == "/a" ? 'a' : 'A') + (n - 1) % 26);
    text += std::string(std::size_t((n - 1) / 26 + 1), c);
  }
  return text;
}

}  // namespace

InspectedPdf inspectPdf(const std::string& path, const std::string& password) {
  InspectedPdf out;
  try {
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    // A null password tells qpdf that none is given; files that open with an empty user password
    // still load.
    pdf.processFile(path.c_str(), password.empty() ? nullptr : password.c_str());
    out.encrypted = pdf.isEncrypted();
    out.version = pdf.getPDFVersion();
    out.title = infoString(pdf, "/Title");
    out.author = infoString(pdf, "/Author");
    out.creator = infoString(pdf, "/Creator");
    out.producer = infoString(pdf, "/Producer");
    // Fills out.pages in document order before the annotations are read, since those are added by
    // the same index.
    for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(pdf).getAllPages()) out.pages.push_back(inspectPage(page));

    std::map<QPDFObjGen, int> numbers;
    const auto& pages = pdf.getAllPages();
    // Maps page objects to numbers from 1, which leaves 0 free for "no destination" and -1 for a
    // target that is not a page here.
    for (std::size_t i = 0; i < pages.size(); ++i) numbers[pages[i].getObjGen()] = int(i) + 1;
    QPDFOutlineDocumentHelper odh(pdf);
    // Walked with the items seen: a looped outline ends, each item listed once.
    for (OutlineStep& step : walkOutline(pdf)) {
      if (step.again) continue;
      InspectedOutline o;
      QPDFObjectHandle title = step.item.getKey("/Title"), count = step.item.getKey("/Count");
      o.title = title.isString() ? title.getUTF8Value() : "";
      o.depth = step.depth;
      o.count = count.isInteger() ? count.getIntValueAsInt() : 0;
      o.page = targetOf(numbers, step.item, odh);
      out.outlines.push_back(o);
    }
    for (std::size_t i = 0; i < pages.size(); ++i) {
      for (auto& annot : QPDFPageObjectHelper(pages[i]).getAnnotations("/Link")) {
        out.links.push_back({int(i) + 1, targetOf(numbers, annot.getObjectHandle(), odh)});
      }
    }
    for (std::size_t i = 0; i < pages.size(); ++i) {
      QPDFObjectHandle annots = QPDFObjectHandle(pages[i]).getKey("/Annots");
      if (!annots.isArray()) continue;
      for (auto annot : annots.aitems()) {
        if (!annot.isDictionary()) continue;
        InspectedAnnotation a;
        a.objectId = annot.getObjectID();
        if (annot.getKey("/Subtype").isName()) a.subtype = annot.getKey("/Subtype").getName().substr(1);
        QPDFObjectHandle owner = annot.getKey("/P");
        if (owner.isIndirect()) {
          // An annotation's /P should name the page it is on. One that names something else gives
          // -1, and a missing /P leaves the field's default.
          auto found = numbers.find(owner.getObjGen());
          a.owner = found == numbers.end() ? -1 : found->second;
        } else if (!owner.isNull()) {
          a.owner = -1;
        }
        out.pages[i].annotations.push_back(a);
      }
    }
    if (pdf.getRoot().getKey("/PageMode").isName())
      out.pageMode = pdf.getRoot().getKey("/PageMode").getName().substr(1);
    QPDFPageLabelDocumentHelper labels(pdf);
    // The list stays empty for a document without labels; otherwise it has one entry per page.
    if (labels.hasPageLabels())
      for (std::size_t i = 0; i < pages.size(); ++i)
        out.pageLabels.push_back(
            labelText(labels.getLabelForPage(static_cast<long long>(i)), static_cast<long long>(i)));
    auto tree = pdf.getRoot().getKey("/Names").getKey("/Dests");
    if (tree.isDictionary()) {
      QPDFNameTreeObjectHelper names(tree, pdf);
      for (auto& [name, dest] : names) out.namedDests.emplace_back(name, pageNumberOf(numbers, dest, odh));
    }
    QPDFAcroFormDocumentHelper forms(pdf);
    if (forms.hasAcroForm())
      for (auto& field : forms.getFormFields()) out.fieldNames.push_back(field.getFullyQualifiedName());
    // Set last, so ok means that every step was passed. After a failure the parts read earlier
    // remain in the result.
    out.ok = true;
  } catch (const std::exception& e) {
    out.ok = false;
    out.error = e.what();
  }
  return out;
}

int pageCount(const std::string& path, const std::string& password) {
  try {
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    pdf.processFile(path.c_str(), password.empty() ? nullptr : password.c_str());
    return int(pdf.getAllPages().size());
  } catch (const std::exception&) {
    return -1;
  }
}

bool isEncrypted(const std::string& path) {
  try {
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    pdf.processFile(path.c_str());
    return pdf.isEncrypted();
  } catch (const QPDFExc& e) {
    // A file that needs a password fails to open, and this error code proves the encryption. Other
    // errors count as not encrypted.
    return e.getErrorCode() == qpdf_e_password;
  } catch (const std::exception&) {
    return false;
  }
}

bool opensWithoutPassword(const std::string& path) {
  try {
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    pdf.processFile(path.c_str());
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// Runs a program found through PATH, without a shell, so arguments need no quoting. Returns its
// exit code, or -1 if it could not be run to a normal end; standard output and error are collected
// together.
int runProgram(const std::vector<std::string>& argv, std::string* output) {
  if (argv.empty()) return -1;
  int fds[2];
  if (pipe(fds) != 0) return -1;
  pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    return -1;
  }
  if (pid == 0) {
    dup2(fds[1], 1);
    dup2(fds[1], 2);
    close(fds[0]);
    close(fds[1]);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    // Reached only when execvp fails. _exit leaves without flushing the buffers copied from the
    // parent, which would otherwise be written twice; 127 is the code shells use for a command not
    // found.
    _exit(127);
  }
  // The parent has to give up its writing end, or the read below would not see the end of the
  // output. Reading to that end comes before waitpid because a child facing a full pipe would wait
  // forever.
  close(fds[1]);
  std::string out;
  char buf[4096];
  ssize_t got;
  while ((got = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, size_t(got));
  close(fds[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    // A signal may interrupt the wait, which is then simply repeated.
    if (errno != EINTR) return -1;
  }
  if (output) *output = out;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string extractText(const std::string& path, int page) {
  std::vector<std::string> argv{"pdftotext", "-q", "-layout", "-enc", "UTF-8"};
  // Pages count from 1; 0 or less asks for the whole document. The final "-" makes pdftotext write
  // to standard output, where runProgram picks it up.
  if (page > 0) {
    argv.insert(argv.end(), {"-f", std::to_string(page), "-l", std::to_string(page)});
  }
  argv.push_back(path);
  argv.push_back("-");
  std::string out;
  if (runProgram(argv, &out) != 0) return {};
  return out;
}

std::string extractLetters(const std::string& path, int page) {
  const std::string text = extractText(path, page);
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // The blanks come from the layout and the form feed from the page end, so what remains can be
    // compared without regard to placing.
    if (c == ' ' || c == '\n' || c == '\f') continue;
    // U+200E, U+200F and U+202A..U+202E: E2 80 8E/8F, E2 80 AA..AE.
    if (c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80) {
      const unsigned char t = static_cast<unsigned char>(text[i + 2]);
      if (t == 0x8E || t == 0x8F || (t >= 0xAA && t <= 0xAE)) {
        // Together with the loop's own step this passes over the three bytes of the mark.
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

bool qpdfCheck(const std::string& path, std::string* output) {
  std::string out;
  int rc = runProgram({"qpdf", "--check", path}, &out);
  if (output) *output = out;
  // qpdf also leaves with a nonzero code when it has just warnings, so a file with warnings does
  // not pass.
  return rc == 0;
}

// Lists what qpdf complains about when the page contents are parsed and the whole file is written
// to nowhere; an empty list means no complaint. Writing makes qpdf visit the objects the output
// needs, which opening alone does not.
std::vector<std::string> checkFaults(const std::string& path, bool decode) {
  struct Discard : QPDFObjectHandle::ParserCallbacks {
    void handleObject(QPDFObjectHandle) override {}
    void handleEOF() override {}
  };
  std::vector<std::string> faults;
  QPDF q;
  q.setSuppressWarnings(true);
  try {
    q.processFile(path.c_str());
    for (auto& page : QPDFPageDocumentHelper(q).getAllPages()) {
      Discard callbacks;
      page.parseContents(&callbacks);
    }
    QPDFWriter w(q);
    Pl_Discard nowhere;
    w.setOutputPipeline(&nowhere);
    // Decoding runs the streams through their filters and so finds damaged data; otherwise their
    // bytes are copied as they are.
    if (decode) w.setDecodeLevel(qpdf_dl_all);
    else w.setStreamDataMode(qpdf_s_preserve);
    w.write();
  } catch (const std::exception& e) {
    faults.push_back(e.what());
  }
  // Collected after the try block, so warnings raised before an exception are reported along with
  // it.
  for (const auto& warning : q.getWarnings()) faults.push_back(warning.what());
  return faults;
}

int RenderedPage::darkness(double x, double y) const {
  const int px = static_cast<int>(std::floor(x * scale));
  // Points count up from the bottom, image rows down from the top. With a height of 792 and a
  // scale of 1, y = 0.5 falls in row 791, the last one.
  const int py = height - 1 - static_cast<int>(std::floor(y * scale));
  if (px < 0 || py < 0 || px >= width || py >= height) return 0;
  const unsigned char* c = &rgb[(static_cast<size_t>(py) * width + px) * 3];
  // 0 is white and 255 black, from the mean of the three channels. A place off the image also
  // gives 0, so it reads as blank paper.
  return 255 - (c[0] + c[1] + c[2]) / 3;
}

int RenderedPage::darkestIn(const Box& box) const {
  int most = 0;
  for (int py = 0; py < height; ++py) {
    // A pixel counts if its centre lies in the box, hence the half. A box too thin to hold a
    // centre gives 0.
    const double y = (height - py - 0.5) / scale;
    if (y < box.bottom || y > box.top) continue;
    for (int px = 0; px < width; ++px) {
      const double x = (px + 0.5) / scale;
      if (x < box.left || x > box.right) continue;
      const unsigned char* c = &rgb[(static_cast<size_t>(py) * width + px) * 3];
      most = std::max(most, 255 - (c[0] + c[1] + c[2]) / 3);
    }
  }
  return most;
}

RenderedPage RenderedPage::mirrored() const {
  // Starts from a copy to keep size and scale, then fills each row from the unchanged original,
  // read from right to left.
  RenderedPage m = *this;
  for (int py = 0; py < height; ++py)
    for (int px = 0; px < width; ++px)
      for (int k = 0; k < 3; ++k)
        m.rgb[(static_cast<size_t>(py) * width + px) * 3 + k] =
            rgb[(static_cast<size_t>(py) * width + (width - 1 - px)) * 3 + k];
  return m;
}

RenderedPage renderPage(const std::string& path, int page, int dpi) {
  // Returned as it stands when the program fails or its image cannot be read, so callers should
  // check the size before using pixels.
  RenderedPage r;
  const std::string root = path + ".render" + std::to_string(page);
  std::string out;
  if (runProgram({"pdftoppm", "-r", std::to_string(dpi), "-f", std::to_string(page), "-l", std::to_string(page),
                  "-singlefile", path, root},
                 &out) != 0)
    return r;
  const std::string file = root + ".ppm";
  std::ifstream in(file, std::ios::binary);
  std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  // The pixels are in memory by now, so the image file does not stay behind, even if the header
  // turns out wrong.
  std::remove(file.c_str());
  // "P6", width, height, maxval, one blank, then the pixels.
  std::size_t at = 0;
  auto field = [&]() {
    while (at < data.size() && std::isspace(static_cast<unsigned char>(data[at]))) ++at;
    const std::size_t start = at;
    while (at < data.size() && !std::isspace(static_cast<unsigned char>(data[at]))) ++at;
    return data.substr(start, at - start);
  };
  if (field() != "P6") return r;
  const int w = std::atoi(field().c_str()), h = std::atoi(field().c_str());
  if (field() != "255" || w <= 0 || h <= 0) return r;
  // Steps over exactly one blank. Skipping more could eat pixels, as a colour byte may have the
  // same value as a blank.
  ++at;
  if (data.size() - at < static_cast<std::size_t>(w) * h * 3) return r;
  r.width = w;
  r.height = h;
  // Pixels per point, as a point is 1/72 inch: 144 dpi gives 2.
  r.scale = dpi / 72.0;
  r.rgb.assign(data.begin() + static_cast<std::ptrdiff_t>(at),
               data.begin() + static_cast<std::ptrdiff_t>(at) + std::ptrdiff_t(w) * h * 3);
  return r;
}

}  // namespace testsupport
