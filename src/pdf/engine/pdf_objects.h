#pragma once
// Small PDF objects the engine reads and makes without the parser: numbers, boxes, keys lent
// out while the library copies a dictionary, page attributes, name and number trees, go-to
// actions. None holds engine state.

#include "pdf/pdf_engine.h"

#include "pdf/engine/numbers.h"
#include "pdf/engine/object_copier.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace pdf_engine_detail {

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

// A string object of the output with the bytes of `s` (titles, names, label prefixes).
inline QPDFObjectHandle stringCopy(QPDFObjectHandle s) { return QPDFObjectHandle::newString(s.getStringValue()); }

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

// ---- Walks of the page tree and of name trees, go-to actions ----------------------------

// Whether `object` is a reference the library could not resolve: to an object the file does
// not hold, or one it could not read. An explicit null is no reference.
inline bool lost(QPDFObjectHandle object) { return object.isIndirect() && object.isNull(); }

// Whether every predictor of the stream's filters asks for a row that the data can fill and
// that is not too long to hold (pdf_engine_check.cpp): asked before anything of it is decoded.
bool predictorRowsFit(QPDFObjectHandle stream);

// The streams a page's /Contents lists: one, an array of them, or none.
inline std::vector<QPDFObjectHandle> streamsOf(QPDFObjectHandle contents) {
  if (contents.isStream()) return {contents};
  if (contents.isArray()) return contents.getArrayAsVector();
  return {};
}

// A page attribute, looked up through /Parent for the attributes the page tree passes down,
// each node once (a loop of parents ends). The library answers that a page lacks a key whose
// reference leads nowhere, and the look-up goes on up as readers do; with `lostOnTheWay`, the
// look-up ends at such a key instead, sets it, and gives the lost reference.
inline QPDFObjectHandle pageAttribute(QPDFObjectHandle page, const std::string& key, bool inheritable,
                                      bool* lostOnTheWay = nullptr) {
  // The nodes passed: the first few in place (pages sit a level or two down, and this is asked
  // for every box of every page), any more in a set.
  std::array<QPDFObjGen, 8> near;
  std::size_t passed = 0;
  std::set<QPDFObjGen> far;
  while (page.isDictionary()) {
    if (page.hasKey(key)) return page.getKey(key);
    if (lostOnTheWay) {
      QPDFObjectHandle value = page.getKey(key);
      if (lost(value)) {
        *lostOnTheWay = true;
        return value;
      }
    }
    // Asking for a key the dictionary lacks makes a described null: costly on every lookup.
    if (!inheritable || !page.hasKey("/Parent")) break;
    if (page.isIndirect()) {
      const QPDFObjGen og = page.getObjGen();
      const auto nearEnd = near.begin() + std::min(passed, near.size());
      if (std::find(near.begin(), nearEnd, og) != nearEnd) break;
      if (passed < near.size()) near[passed] = og;
      else if (!far.insert(og).second) break;
      ++passed;
    }
    page = page.getKey("/Parent");
  }
  return QPDFObjectHandle::newNull();
}

// A page's resources, its own or inherited; `missing` set when they, or the key a page tree
// node lists them under, are a reference the file does not hold.
inline QPDFObjectHandle pageResourcesOf(QPDFObjectHandle page, bool& missing) {
  bool lostOnTheWay = false;
  QPDFObjectHandle resources = pageAttribute(page, "/Resources", true, &lostOnTheWay);
  missing = lostOnTheWay || lost(resources);
  return resources;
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

// Every entry of a name tree (`itemsKey` "/Names") or number tree ("/Nums") below `root`, in
// the tree's order, as the library's iterator gives them: a node's items when it has any, else
// its kids; a key of the wrong type is passed over. Read by hand: the library's label look-up
// cost about 28,000 instructions a page, its name-tree iterator some 7,000 an entry on top of
// reading the tree. The tree is walked from a list of the nodes still to read, each node once,
// however deep it goes. String keys are read as UTF-8, or as their bytes without `utf8`.
template <class Key>
std::vector<std::pair<Key, QPDFObjectHandle>> treeEntries(QPDFObjectHandle root, const char* itemsKey,
                                                          bool utf8 = true) {
  std::vector<std::pair<Key, QPDFObjectHandle>> out;
  std::set<QPDFObjGen> seen;
  std::vector<QPDFObjectHandle> toRead{root};
  while (!toRead.empty()) {
    QPDFObjectHandle node = toRead.back();
    toRead.pop_back();
    if (!node.isDictionary()) continue;
    if (node.isIndirect() && !seen.insert(node.getObjGen()).second) continue;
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
      continue;
    }
    QPDFObjectHandle kids = node.getKey("/Kids");
    // The first kid read first.
    if (kids.isArray()) {
      auto all = kids.getArrayAsVector();
      toRead.insert(toRead.end(), all.rbegin(), all.rend());
    }
  }
  return out;
}

}  // namespace pdf_engine_detail
