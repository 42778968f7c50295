#pragma once
// Private state shared by the engine's source files (pdf_engine_*.cpp); nothing outside
// src/pdf includes it. New operations go in a file of their own and reach the state here.

#include "pdf/pdf_engine.h"

#include "pdf/object_copier.h"
#include "pdf/pdf_font.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFAcroFormDocumentHelper.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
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
#include <vector>

namespace pdf_engine_detail {

inline constexpr double kA4Width = 595.28;
inline constexpr double kA4Height = 841.89;

// Row-vector affine matrix as PDF uses it: (x, y) -> (a·x + c·y + e, b·x + d·y + f).
struct Mat {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
  // This transformation first, then `o`.
  Mat then(const Mat& o) const {
    return {a * o.a + b * o.c, a * o.b + b * o.d,       c * o.a + d * o.c,
            c * o.b + d * o.d, e * o.a + f * o.c + o.e, e * o.b + f * o.d + o.f};
  }
  bool inverse(Mat& out) const {
    double det = a * d - b * c;
    if (!std::isfinite(det) || std::fabs(det) < 1e-12) return false;
    out = {d / det, -b / det, -c / det, a / det, (c * f - d * e) / det, (b * e - a * f) / det};
    return true;
  }
  void apply(double& x, double& y) const {
    double nx = a * x + c * y + e, ny = b * x + d * y + f;
    x = nx;
    y = ny;
  }
  bool operator==(const Mat&) const = default;
};

inline bool finite(std::initializer_list<double> values) {
  for (double v : values)
    if (!std::isfinite(v)) return false;
  return true;
}

// Numbers in content streams: at most five decimals, no exponent, no "-0". Appended in place:
// content streams of large impositions are mostly numbers, and to_chars with a precision cost
// several hundred instructions a number. Values of page size are scaled to whole hundred-
// thousandths and written as integers; one that lies within a rounding error of halfway between
// two of them, or that is too large, goes through to_chars, whose rounding of the exact binary
// value decides, so both ways give the same text.
inline void appendNum(std::string& out, double v) {
  if (!std::isfinite(v)) v = 0;
  if (std::fabs(v) < 1e7) {
    const double scaled = v * 1e5;
    const double whole = std::nearbyint(scaled);
    if (std::fabs(std::fabs(scaled - whole) - 0.5) > 1e-3) {
      long long units = static_cast<long long>(whole);
      if (units == 0) {
        out += '0';
        return;
      }
      char buf[32];
      char* end = buf + sizeof buf;
      char* p = end;
      const bool negative = units < 0;
      unsigned long long u =
          negative ? static_cast<unsigned long long>(-units) : static_cast<unsigned long long>(units);
      unsigned long long fraction = u % 100000;
      u /= 100000;
      if (fraction != 0) {
        int digits = 5;
        while (fraction % 10 == 0) {
          fraction /= 10;
          --digits;
        }
        while (digits-- > 0) {
          *--p = static_cast<char>('0' + fraction % 10);
          fraction /= 10;
        }
        *--p = '.';
      }
      do {
        *--p = static_cast<char>('0' + u % 10);
        u /= 10;
      } while (u != 0);
      if (negative) *--p = '-';
      out.append(p, end);
      return;
    }
  }
  char buf[400];  // room for any finite double in fixed notation
  char* end = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 5).ptr;
  while (end[-1] == '0') --end;  // five decimals: a '.' always stops this
  if (end[-1] == '.') --end;
  if (end - buf == 2 && buf[0] == '-' && buf[1] == '0') {
    out += '0';
    return;
  }
  out.append(buf, end);
}

inline std::string num(double v) {
  std::string s;
  appendNum(s, v);
  return s;
}

inline std::string matStr(const Mat& m) {
  std::string s;
  s.reserve(64);
  for (double v : {m.a, m.b, m.c, m.d, m.e, m.f}) {
    if (!s.empty()) s += ' ';
    appendNum(s, v);
  }
  return s;
}

inline double clamp01(double v) {
  if (!std::isfinite(v)) return 0;
  return std::clamp(v, 0.0, 1.0);
}

// Rotations as a viewer applies them: 0, 90, 180 or 270 (clockwise), the nearest quarter; a
// half rounds up (45 is 90, -45 is 0).
inline int normaliseRotation(long long degrees) {
  degrees %= 360;  // whole turns first: the negation below holds for any value
  long long quarter = degrees >= 0 ? (degrees + 45) / 90 : -((-degrees + 44) / 90);
  return static_cast<int>(((quarter % 4) + 4) % 4) * 90;
}

// The rotation a viewer shows for any number in /Rotate. Whole turns come off exactly before
// rounding, so a value beyond every integer (damaged files hold 1e300) rounds as a small one
// does, and one that fits rounds as it always has. One not finite is 0.
inline int viewerRotation(double degrees) {
  if (!std::isfinite(degrees)) return 0;
  return normaliseRotation(std::llround(std::fmod(degrees, 360.0)));
}

// A number's value; a real's text is read without the library's locale-aware conversion,
// which showed in every page's box lookups.
inline double numericValue(QPDFObjectHandle item) {
  if (!item.isReal()) return item.getNumericValue();
  const std::string text = item.getRealValue();
  double value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size() ? value : item.getNumericValue();
}

// A box of four numbers. A coordinate of 2^31 or more is no page size anything can be laid out
// or written at (damaged files hold such values): the box then counts as unreadable.
inline std::optional<PdfRect> rectOf(QPDFObjectHandle box) {
  if (!box.isArray() || box.getArrayNItems() != 4) return std::nullopt;
  double v[4];
  for (int i = 0; i < 4; ++i) {
    auto item = box.getArrayItem(i);
    if (!item.isNumber()) return std::nullopt;
    v[i] = numericValue(item);
    if (!std::isfinite(v[i]) || std::fabs(v[i]) >= 2147483648.0) return std::nullopt;
  }
  PdfRect r;
  r.Left = std::min(v[0], v[2]);
  r.Right = std::max(v[0], v[2]);
  r.Bottom = std::min(v[1], v[3]);
  r.Top = std::max(v[1], v[3]);
  return r;
}

// A PDF number as content streams write it, without going through the parser; the output's
// shared object of that value when `shared` is given. A whole number beyond a 64-bit integer
// (a damaged file's destination, say) is the same value written as a real.
inline QPDFObjectHandle number(double v, ObjectCopier* shared = nullptr) {
  std::string text;
  appendNum(text, v);
  if (text.find('.') == std::string::npos) {
    long long whole = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), whole);
    if (ec == std::errc() && end == text.data() + text.size())
      return shared ? shared->integer(whole) : QPDFObjectHandle::newInteger(whole);
    text += ".0";
  }
  return shared ? shared->real(text) : QPDFObjectHandle::newReal(text);
}

// A PDF number array without going through the parser (it shows in large impositions).
inline QPDFObjectHandle numbers(std::initializer_list<double> values) {
  std::vector<QPDFObjectHandle> items;
  items.reserve(values.size());
  for (double v : values) items.push_back(number(v));
  return QPDFObjectHandle::newArray(items);
}

inline QPDFObjectHandle rectArray(const PdfRect& r) { return numbers({r.Left, r.Bottom, r.Right, r.Top}); }

// A page attribute, looked up through /Parent for the attributes the page tree passes down.
inline QPDFObjectHandle pageAttribute(QPDFObjectHandle page, const std::string& key, bool inheritable) {
  for (int depth = 0; depth < 64 && page.isDictionary(); ++depth) {
    if (page.hasKey(key)) return page.getKey(key);
    // Asking for a key the dictionary lacks makes a described null: costly on every lookup.
    if (!inheritable || !page.hasKey("/Parent")) break;
    page = page.getKey("/Parent");
  }
  return QPDFObjectHandle::newNull();
}

// An action that goes to a destination in the document (/S /GoTo with its /D).
inline bool isGoTo(QPDFObjectHandle action) {
  return action.isDictionary() && action.getKey("/S").isNameAndEquals("/GoTo") && action.hasKey("/D");
}

// A go-to action made for `dest`, not parsed: a book has a thousand of these.
inline QPDFObjectHandle goToAction(ObjectCopier& copier, QPDFObjectHandle dest) {
  QPDFObjectHandle action = QPDFObjectHandle::newDictionary();
  action.replaceKey("/S", copier.name("/GoTo"));
  action.replaceKey("/D", dest);
  return action;
}

// Every entry of a name tree (`itemsKey` "/Names") or number tree ("/Nums") below `node`, in
// the tree's order, as the library's iterator gives them: a node's items when it has any, else
// its kids; a key of the wrong type is passed over. Read by hand: the library's label look-up
// cost about 28,000 instructions a page, its name-tree iterator some 7,000 an entry on top of
// reading the tree. String keys are read as UTF-8, or as their bytes without `utf8`.
template <class Key>
void walkTree(QPDFObjectHandle node, const char* itemsKey, std::vector<std::pair<Key, QPDFObjectHandle>>& out,
              std::set<QPDFObjGen>& seen, int depth, bool utf8) {
  if (!node.isDictionary() || depth > 50) return;
  if (node.isIndirect() && !seen.insert(node.getObjGen()).second) return;
  QPDFObjectHandle items = node.getKey(itemsKey);
  if (items.isArray() && items.getArrayNItems() > 0) {
    auto all = items.getArrayAsVector();
    for (std::size_t i = 0; i + 1 < all.size(); i += 2) {
      if constexpr (std::is_same_v<Key, std::string>) {
        if (all[i].isString()) out.emplace_back(utf8 ? all[i].getUTF8Value() : all[i].getStringValue(), all[i + 1]);
      } else {
        if (all[i].isInteger()) out.emplace_back(all[i].getIntValue(), all[i + 1]);
      }
    }
    return;
  }
  QPDFObjectHandle kids = node.getKey("/Kids");
  if (kids.isArray())
    for (const auto& kid : kids.getArrayAsVector()) walkTree(kid, itemsKey, out, seen, depth + 1, utf8);
}
template <class Key>
std::vector<std::pair<Key, QPDFObjectHandle>> treeEntries(QPDFObjectHandle root, const char* itemsKey,
                                                          bool utf8 = true) {
  std::vector<std::pair<Key, QPDFObjectHandle>> entries;
  std::set<QPDFObjGen> seen;
  walkTree(root, itemsKey, entries, seen, 0, utf8);
  return entries;
}

// `entries` written as `doc`'s name tree `key` (/Dests, /EmbeddedFiles) of one node, in the
// catalog's /Names (made when missing).
inline void putNameTree(QPDF& doc, const char* key, const std::map<std::string, QPDFObjectHandle>& entries) {
  std::vector<QPDFObjectHandle> items;
  for (const auto& [name, value] : entries) {
    items.push_back(QPDFObjectHandle::newString(name));
    items.push_back(value);
  }
  QPDFObjectHandle tree = QPDFObjectHandle::newDictionary();
  tree.replaceKey("/Names", QPDFObjectHandle::newArray(items));
  QPDFObjectHandle root = doc.getRoot();
  QPDFObjectHandle names = root.getKey("/Names");
  if (!names.isDictionary()) {
    names = QPDFObjectHandle::newDictionary();
    root.replaceKey("/Names", names);
  }
  names.replaceKey(key, doc.makeIndirectObject(tree));
}

// What the operator reads when the machine runs out of memory.
inline constexpr const char* kOutOfMemory = "there is not enough memory";

// The program's log: a library's own words about a file, for whoever diagnoses it.
inline void logLibraryError(const std::string& file, const char* what) {
  std::fprintf(stderr, "plivane: %s: %s\n", file.c_str(), what);
}

// Keys of an input dictionary changed while the library copies it (taken off, or set to what
// the copy needs), put back as they were however the copy ends: the input serves every later
// page of the run.
class LentKeys {
 public:
  explicit LentKeys(QPDFObjectHandle dict) : dict_(dict) {}
  ~LentKeys() {
    // Put back after a throw; should that fail too (out of memory), nothing more can be done.
    try {
      restore();
    } catch (...) {
    }
  }
  LentKeys(const LentKeys&) = delete;
  LentKeys& operator=(const LentKeys&) = delete;
  void remove(const std::string& key) {
    if (!dict_.hasKey(key)) return;
    keep(key);
    dict_.removeKey(key);
  }
  void replace(const std::string& key, QPDFObjectHandle value) {
    keep(key);
    dict_.replaceKey(key, value);
  }
  // The dictionary as it was.
  void restore() {
    while (!before_.empty()) {
      auto& [key, value] = before_.back();
      if (value.isInitialized()) dict_.replaceKey(key, value);
      else dict_.removeKey(key);
      before_.pop_back();
    }
  }

 private:
  // What `key` held before the first change (an uninitialised handle: nothing).
  void keep(const std::string& key) {
    for (const auto& [lent, value] : before_)
      if (lent == key) return;
    before_.emplace_back(key, dict_.hasKey(key) ? dict_.getKey(key) : QPDFObjectHandle());
  }
  QPDFObjectHandle dict_;
  std::vector<std::pair<std::string, QPDFObjectHandle>> before_;
};

inline const char* boxKey(int box) {
  switch (box) {
    case PdfEngine::ArtBox: return "/ArtBox";
    case PdfEngine::BleedBox: return "/BleedBox";
    case PdfEngine::CropBox: return "/CropBox";
    case PdfEngine::TrimBox: return "/TrimBox";
    case PdfEngine::MediaBox: return "/MediaBox";
    default: return nullptr;
  }
}

// Our own content streams are compressed here with one reused compressor: left to the writer,
// each stream would set up (and tear down) a fresh zlib state, which costs more than all the
// rest of an imposition. libdeflate at its fastest level: a sheet of marks compresses in a
// fraction of zlib's time, for about 1% more output than at level 6.
// The compressor (about 200 KB) is made on first use: runs that copy pages whole have no
// content of their own to compress.
class Deflater {
 public:
  Deflater() = default;
  ~Deflater() {
    if (c_) libdeflate_free_compressor(c_);
  }
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;
  // The compressed bytes (zlib format), or nullopt when compression fails.
  std::optional<std::string> operator()(const std::string& data) {
    if (!c_) c_ = libdeflate_alloc_compressor(1);
    if (!c_) return std::nullopt;
    std::string out(libdeflate_zlib_compress_bound(c_, data.size()), '\0');
    std::size_t size = libdeflate_zlib_compress(c_, data.data(), data.size(), out.data(), out.size());
    if (size == 0) return std::nullopt;
    out.resize(size);
    return out;
  }
  // Frees the compressor until the next use.
  void release() {
    if (c_) libdeflate_free_compressor(c_);
    c_ = nullptr;
  }

 private:
  libdeflate_compressor* c_ = nullptr;
};

// Whether zlib data decodes whole (checksum included), with one reused decompressor: the
// library's own check of every imported page set up a decompressor per stream, and inflating
// took longer than anything else in an imposition. One per thread that checks.
class InflateCheck {
 public:
  // The most data is decoded to in one piece: beyond, the library judges the stream.
  static constexpr std::size_t kLimit = std::size_t{1} << 26;
  enum class Verdict { Whole, Refused, Larger };
  InflateCheck() : d_(libdeflate_alloc_decompressor()) {}
  ~InflateCheck() {
    if (d_) libdeflate_free_decompressor(d_);
  }
  InflateCheck(const InflateCheck&) = delete;
  InflateCheck& operator=(const InflateCheck&) = delete;
  // A buffer for the data to check, kept from one stream to the next.
  std::vector<unsigned char>& input() { return in_; }
  // False when the data does not decode or decodes to more than we hold at once: the caller
  // then asks the library, whose verdict stands. With `out`, what it decodes to is added to it.
  bool operator()(const unsigned char* data, std::size_t size, std::string* out = nullptr) {
    return inflate(data, size, out, kLimit) == Verdict::Whole;
  }
  // The same with the room held to `limit` (at most kLimit): Larger when the data needs more,
  // which decides nothing; with kLimit, anything but Whole is the operator()'s false. The rooms
  // tried are the same at every limit, so a verdict reached within a smaller one is the verdict.
  Verdict inflate(const unsigned char* data, std::size_t size, std::string* out, std::size_t limit) {
    Verdict verdict = Verdict::Larger;
    std::size_t decoded = 0;
    for (std::size_t room = std::max<std::size_t>(size * 4, 1 << 16); d_ && room <= limit; room *= 4) {
      // Left as it comes: only the pages the data fills are ever touched.
      if (outSize_ < room) {
        out_.reset();
        out_.reset(new unsigned char[room]);
        outSize_ = room;
      }
      std::size_t in = 0;
      auto rc = libdeflate_zlib_decompress_ex(d_, data, size, out_.get(), outSize_, &in, &decoded);
      if (rc != LIBDEFLATE_INSUFFICIENT_SPACE) {
        verdict = rc == LIBDEFLATE_SUCCESS ? Verdict::Whole : Verdict::Refused;
        break;
      }
    }
    if (!d_) verdict = Verdict::Refused;
    if (verdict == Verdict::Whole && out) out->append(reinterpret_cast<const char*>(out_.get()), decoded);
    if (outSize_ > (std::size_t{1} << 20)) {
      out_.reset();
      outSize_ = 0;
    }
    if (in_.capacity() > (std::size_t{1} << 20)) std::vector<unsigned char>().swap(in_);
    return verdict;
  }
  // Frees the buffers kept from one stream to the next.
  void release() {
    out_.reset();
    outSize_ = 0;
    std::vector<unsigned char>().swap(in_);
  }

 private:
  libdeflate_decompressor* d_;
  std::unique_ptr<unsigned char[]> out_;
  std::size_t outSize_ = 0;
  std::vector<unsigned char> in_;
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
  enum : std::uint8_t { Crop = 1, Media = 2, Rotation = 4 };
  std::uint8_t read = 0;
  int rotation = 0;  // normalised
  std::optional<PdfRect> crop, media;
};

class CheckPool;
struct ContentJob;

// Which pages a run is likely to check next, from the pages it checked so far: runs take pages
// in steps (forward, backward, every other one), a booklet along two such lines at once (from
// both ends of the book inwards). A page near a line's last one sets its step.
class ReadAhead {
 public:
  void note(int page) {
    ++clock_;
    for (auto& line : lines_)
      if (line.at != 0 && (line.at == page || (line.step != 0 && line.at + line.step == page))) {
        line.at = page;
        line.used = clock_;
        return;
      }
    Line* near = nullptr;
    for (auto& line : lines_)
      if (line.at != 0 && std::abs(page - line.at) <= kNear &&
          (!near || std::abs(page - line.at) < std::abs(page - near->at)))
        near = &line;
    if (near) {
      near->step = page - near->at;
      near->at = page;
      near->used = clock_;
      return;
    }
    Line* oldest = &lines_[0];
    for (auto& line : lines_)
      if (line.at == 0 || (oldest->at != 0 && line.used < oldest->used)) oldest = &line;
    *oldest = {page, 0, clock_};
  }
  // The `ahead` next pages along each line that has a step, nearest first, from 1 to `last`.
  std::vector<int> next(int ahead, int last) const {
    std::vector<int> pages;
    for (int i = 1; i <= ahead; ++i)
      for (const auto& line : lines_) {
        if (line.at == 0 || line.step == 0) continue;
        const long long page = line.at + static_cast<long long>(line.step) * i;
        if (page >= 1 && page <= last) pages.push_back(static_cast<int>(page));
      }
    return pages;
  }

 private:
  static constexpr int kNear = 4;
  struct Line {
    int at = 0;  // the page it reached; 0: unused
    int step = 0;
    unsigned used = 0;
  };
  std::array<Line, 4> lines_{};
  unsigned clock_ = 0;
};

struct ImportFile {
  std::unique_ptr<QPDF> pdf;
  std::string path;
  std::string name;        // the file's name, for messages
  std::set<int> readable;  // pages whose content was found to decode
  // Content streams found to decode, by object number (one live object per number in a file):
  // pages that share a stream, or a page imported twice in different ways, inflate it once.
  std::vector<bool> decodedStreams;
  // Content streams being inflated on other threads, by object number, and their stored bytes
  // (readAhead): each is taken by the check of the first page that draws it.
  std::unordered_map<int, std::shared_ptr<ContentJob>> checking;
  std::size_t checkingBytes = 0;
  ReadAhead ahead;
  std::vector<bool> readAhead;  // by page: its streams were read ahead (made on first use)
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
  std::string minVersion = "1.4";
  int colorSpace = DeviceRGB;
  bool transparency = false;
  std::function<void(int)> writeProgress;

  // Import files. Closed ones stay alive while the output document may still read from them.
  std::map<int, ImportFile> imports;
  std::vector<std::unique_ptr<QPDF>> retired;
  std::unique_ptr<ObjectCopier> copier;  // of the current output document
  int current = -1;
  int nextHandle = 0;
  bool globalImports = false;
  std::uint32_t importFlags = 0, importFlags2 = 0;
  std::vector<Template> templates;
  // Whole pages copied into the output document, in the order copied (pdf_engine_whole.cpp).
  std::vector<WholePage> wholePages;
  std::vector<PendingLink> pendingLinks;
  // Inputs that gave the output pages or templates, with the handle each was opened as: the
  // lowest is the first the operator listed (writers open their inputs in the list's order).
  std::map<QPDF*, int> sourceOrder;
  bool placedPages = false;  // an input page became a template: the output is a new document
  std::unique_ptr<QPDFAcroFormDocumentHelper> outForms;
  std::map<QPDF*, std::unique_ptr<QPDFAcroFormDocumentHelper>> srcForms;
  std::set<QPDF*> appearancesMade;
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
    error = code;
    errorText = std::move(text);
    return false;
  }

  ImportFile* currentImport() {
    auto it = imports.find(current);
    return it == imports.end() ? nullptr : &it->second;
  }

  // An exception out of the library. Running out of memory says so; anything else is almost
  // always an input object that cannot be read: the operator gets plain words, and the
  // library's own text goes to the log with the file's name, so a damaged input can be
  // diagnosed. Without an input file the library failed on the output alone.
  bool libraryFailure(const std::exception& e) {
    if (dynamic_cast<const std::bad_alloc*>(&e)) return fail(PdfError::OutOfMemory, kOutOfMemory);
    const ImportFile* imp = currentImport();
    logLibraryError(imp ? imp->name : std::string("the output document"), e.what());
    return fail(PdfError::Other,
                imp ? "part of an input PDF cannot be read" : "the PDF library failed while writing it");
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
    if (doc) retired.push_back(std::move(it->second.pdf));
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
    placedPages = false;
    srcForms.clear();
    outForms.reset();
    appearancesMade.clear();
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
  // The form fields of `srcPage`'s widgets join the output's form on its copy `outPage`, each
  // copy of the page with annotations of its own and the streams they show shared.
  void joinFields(QPDF& src, QPDFObjectHandle srcPage, QPDFObjectHandle outPage, QPDFAcroFormDocumentHelper& srcForm);
  // Before writing, the document around its pages, a pass each: link destinations, bookmarks,
  // named destinations and page labels of the pages copied whole, pointing at the output pages
  // (destinations to pages not copied dropped), then the document's own entries.
  void finishWhole();
  // Notes `src`, the current import file, as a source of the output: of whole pages, or of
  // pages `placed` as templates.
  void noteSource(QPDF& src, bool placed) {
    sourceOrder.try_emplace(&src, current);
    placedPages = placedPages || placed;
  }

  // ---- Document entries (pdf_engine_catalog.cpp) ------------------------------------------

  // What the output keeps of its sources' documents (docs/engine.md, "What an output keeps"):
  // made of whole pages (and pages of its own), the first listed source's info, XMP, output
  // intents, viewer settings, language and opening destination (`settle` maps it, null when
  // its page is not here), every source's attachments and layers; with pages placed as
  // templates, the layers of every source and the first listed source's output intents.
  void keepDocumentEntries(const std::function<QPDFObjectHandle(QPDF*, QPDFObjectHandle)>& settle);
  // The input's form helper, its missing field appearances made once.
  QPDFAcroFormDocumentHelper& formsOf(QPDF& src);
  // Whether the input's form fields may be read, by the library's form helper or the renderer;
  // false, the file damaged, when they nest deeper than any form (pdf_engine_fields.cpp).
  bool fieldsReadable(ImportFile& imp);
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
  // Whether the page's content streams decode; otherwise false with DamagedContent, so every
  // kind of import gives a damaged page the same verdict. With `joined`, the page's content
  // decoded, its streams joined as a reader joins them. Streams of the pages the run is likely
  // to check next are read and handed to the check's threads meanwhile (readAhead).
  bool contentReadable(ImportFile& imp, int pageNo, std::string* joined = nullptr);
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

  // The first listed source (the lowest handle), or nullptr before a page is taken: it decides,
  // among other things, whether the output is written in object streams (pdf_engine_writing.cpp).
  QPDF* firstSource() const {
    QPDF* first = nullptr;
    int order = 0;
    for (const auto& [src, o] : sourceOrder)
      if (!first || o < order) first = src, order = o;
    return first;
  }

  void noteVersion(QPDF& pdf) {
    std::string v = pdf.getPDFVersion();
    if (v.size() >= 3 && v > minVersion) minVersion = v;
  }
};

// Every operation turns a library exception into a failure of the operation (libraryFailure).
#define ENGINE_TRY try {
#define ENGINE_CATCH(value)         \
  }                                 \
  catch (const std::exception& e) { \
    d->libraryFailure(e);           \
    return value;                   \
  }
