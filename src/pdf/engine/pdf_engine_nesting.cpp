// How deep a page's drawing nests (forms in forms, patterns, Type 3 glyphs, annotation
// appearances), judged before the library copies the page or the renderer reads it. The
// library's copy follows what a page refers to by recursion, one frame per object, and a chain
// of 15,000 forms overflowed its stack; poppler draws forms 100 levels deep and no further,
// MuPDF fewer. A page is judged at its first use, so a file costs what the pages a job takes
// cost.
#include "pdf/engine/pdf_engine_impl.h"

namespace {

// A form, tiling pattern, Type 3 font or soft-mask group: what draws with resources of its
// own, one level below whatever lists it.
bool drawsItself(QPDFObjectHandle item) {
  if (item.isStream()) {
    QPDFObjectHandle dict = item.getDict();
    return dict.getKey("/Subtype").isNameAndEquals("/Form") || dict.getKey("/PatternType").isInteger();
  }
  return item.isDictionary() && item.getKey("/Subtype").isNameAndEquals("/Type3");
}

// What a walk over a page's drawing met: a level too many, or a resource dictionary that leads
// nowhere.
enum class Met { Nothing, TooDeep, LostResources };

// The walk goes depth first, the way the library's copy does, from a list of the levels open
// (at most kMaxNesting + 1 of them), each object once (`seen`): a dictionary met again is not
// read again, as the library does not copy it again, so resources shared by every form of a
// page cost one level.
class DrawingWalk {
 public:
  Met page(QPDFObjectHandle page) {
    bool lostResources = false;
    QPDFObjectHandle resources = pageAttribute(page, "/Resources", true, &lostResources);
    if (lostResources) return Met::LostResources;
    std::vector<QPDFObjectHandle> below;
    if (!listNested(resources, below)) return Met::LostResources;
    QPDFObjectHandle annots = page.getKey("/Annots");
    if (annots.isArray())
      for (QPDFObjectHandle annot : annots.aitems()) {
        QPDFObjectHandle ap = annot.isDictionary() ? annot.getKey("/AP") : QPDFObjectHandle::newNull();
        if (!ap.isDictionary() || !firstTime(ap)) continue;
        for (auto [kind, look] : ap.ditems()) {
          if (look.isStream()) add(look, below);
          else if (look.isDictionary() && firstTime(look))
            for (auto [state, stream] : look.ditems())
              if (stream.isStream()) add(stream, below);
        }
      }
    open_.push_back({std::move(below), 0});
    while (!open_.empty()) {
      Level& level = open_.back();
      if (level.next == level.items.size()) {
        open_.pop_back();
        continue;
      }
      QPDFObjectHandle item = level.items[level.next++];
      if (!firstTime(item)) continue;
      // `level` is not used after this: the list may move.
      if (static_cast<int>(open_.size()) > kMaxNesting) return Met::TooDeep;
      QPDFObjectHandle dict = item.isStream() ? item.getDict() : item;
      std::vector<QPDFObjectHandle> inner;
      if (!listNested(dict.getKey("/Resources"), inner)) return Met::LostResources;
      open_.push_back({std::move(inner), 0});
    }
    return Met::Nothing;
  }

 private:
  struct Level {
    std::vector<QPDFObjectHandle> items;
    std::size_t next = 0;
  };

  bool firstTime(QPDFObjectHandle object) { return !object.isIndirect() || seen_.insert(object.getObjGen()).second; }

  void add(QPDFObjectHandle item, std::vector<QPDFObjectHandle>& to) {
    if (drawsItself(item)) to.push_back(item);
  }

  // Adds to `to` what draws itself among `resources`' fonts, patterns, forms and graphics
  // states' soft masks, in the order the library reads them; false when `resources` is a
  // reference that leads nowhere.
  bool listNested(QPDFObjectHandle resources, std::vector<QPDFObjectHandle>& to) {
    if (lost(resources)) return false;
    if (!resources.isDictionary() || !firstTime(resources)) return true;
    for (const char* kind : {"/ExtGState", "/Font", "/Pattern", "/XObject"}) {
      QPDFObjectHandle named = resources.getKey(kind);
      if (!named.isDictionary() || !firstTime(named)) continue;
      for (auto [name, item] : named.ditems()) {
        if (std::string_view(kind) != "/ExtGState") {
          add(item, to);
          continue;
        }
        QPDFObjectHandle mask = item.isDictionary() ? item.getKey("/SMask") : QPDFObjectHandle::newNull();
        if (mask.isDictionary()) add(mask.getKey("/G"), to);
      }
    }
    return true;
  }

  std::vector<Level> open_;
  std::set<QPDFObjGen> seen_;
};

}  // namespace

bool PdfEngine::Impl::nestingReadable(ImportFile& imp, int pageNo) {
  InPageAttributes& a = inPage(imp, pageNo);
  if (!(a.read & InPageAttributes::Nesting)) {
    a.nesting = static_cast<std::uint8_t>(DrawingWalk().page(imp.pages[pageNo - 1]));
    a.read |= InPageAttributes::Nesting;
  }
  const std::string which = "page " + std::to_string(pageNo);
  switch (static_cast<Met>(a.nesting)) {
    case Met::Nothing: return true;
    case Met::TooDeep:
      return fail(PdfError::Damaged, imp.name + " is damaged (" + which +
                                         "'s forms, patterns or glyphs nest more than " + std::to_string(kMaxNesting) +
                                         " levels deep)");
    case Met::LostResources:
      return fail(PdfError::Damaged, imp.name + " is damaged (" + which + "'s resources is missing)");
  }
  return true;
}
