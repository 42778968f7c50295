// Resources of whole-page outputs: what only pages left out used of a resource dictionary they
// shared with pages that came along is left out of it.
#include "pdf/engine/pdf_engine_impl.h"

#include <unordered_set>

namespace {

// The kinds of resource a page draws by name that are left out when unused.
constexpr const char* kPrunedKinds[] = {"/Font", "/XObject", "/Pattern", "/Shading", "/ExtGState", "/ColorSpace"};

// Colour spaces a page uses without naming them.
bool usedUnnamed(const std::string& kind, const std::string& key) {
  return kind == "/ColorSpace" && (key == "/DefaultGray" || key == "/DefaultRGB" || key == "/DefaultCMYK");
}

bool delimiter(unsigned char c) {
  return c == 0 || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ' || c == '(' || c == ')' || c == '<' ||
         c == '>' || c == '[' || c == ']' || c == '{' || c == '}' || c == '/' || c == '%';
}

int hexValue(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Every name the bytes may hold, with its slash and "#xx" read: the names the content uses and
// some more (a slash in a string or in an inline image's data), so nothing used is missed.
void namesIn(std::string_view bytes, std::unordered_set<std::string>& names) {
  std::string name;
  for (std::size_t at = bytes.find('/'); at != std::string_view::npos; at = bytes.find('/', at)) {
    name.assign(1, '/');
    ++at;
    while (at < bytes.size() && !delimiter(static_cast<unsigned char>(bytes[at]))) {
      const int high = at + 2 < bytes.size() ? hexValue(static_cast<unsigned char>(bytes[at + 1])) : -1;
      const int low = at + 2 < bytes.size() ? hexValue(static_cast<unsigned char>(bytes[at + 2])) : -1;
      if (bytes[at] == '#' && high >= 0 && low >= 0) {
        name += static_cast<char>(high * 16 + low);
        at += 3;
      } else {
        name += bytes[at++];
      }
    }
    names.insert(name);
  }
}

// A resource dictionary that may lose entries, and what draws with it.
struct Prunable {
  QPDFObjectHandle resources;
  std::unordered_set<std::string> used;
  bool keepAll = false;  // something drawing with it could not be read
};

class UsedResources {
 public:
  explicit UsedResources(std::map<QPDFObjGen, Prunable>& prunable) : prunable_(prunable) {}

  // The page's content and what its annotations show, drawn with its resources.
  void page(QPDFObjectHandle page) {
    QPDFObjectHandle resources = page.getKey("/Resources");
    QPDFObjectHandle contents = page.getKey("/Contents");
    if (contents.isStream()) {
      draw(contents, resources, false);
    } else if (contents.isArray()) {
      for (auto item : contents.aitems())
        if (item.isStream()) draw(item, resources, false);
    }
    QPDFObjectHandle annots = page.getKey("/Annots");
    if (!annots.isArray()) return;
    for (auto annot : annots.aitems()) {
      if (!annot.isDictionary()) continue;
      QPDFObjectHandle ap = annot.getKey("/AP");
      if (ap.isDictionary()) {
        for (auto [key, shown] : ap.ditems()) {
          if (shown.isStream()) {
            draw(shown, resources, true);
          } else if (shown.isDictionary()) {
            for (auto [state, stream] : shown.ditems())
              if (stream.isStream()) draw(stream, resources, true);
          }
        }
      }
      QPDFObjectHandle mk = annot.getKey("/MK");
      if (mk.isDictionary())
        for (const char* icon : {"/I", "/RI", "/IX"})
          if (mk.getKey(icon).isStream()) draw(mk.getKey(icon), resources, true);
    }
  }

  // Reads what was listed, and what that draws, until nothing is left.
  void walk() {
    while (!todo_.empty()) {
      Drawn next = std::move(todo_.back());
      todo_.pop_back();
      read(next);
    }
  }

 private:
  // A stream drawn with `resources` in force.
  struct Drawn {
    QPDFObjectHandle stream;
    QPDFObjectHandle resources;
  };

  // `form`: the stream's own resources, when it has them, stand instead.
  void draw(QPDFObjectHandle stream, QPDFObjectHandle resources, bool form) {
    if (form) {
      QPDFObjectHandle own = stream.getDict().getKey("/Resources");
      if (own.isDictionary()) resources = own;
    }
    // Each stream once for each dictionary it draws with.
    auto& with = seen_[stream.getObjGen()];
    for (auto r : with)
      if (r.isSameObjectAs(resources)) return;
    with.push_back(resources);
    todo_.push_back({stream, resources});
  }

  void read(Drawn drawn) {
    QPDFObjectHandle resources = drawn.resources;
    if (!resources.isDictionary()) return;
    Prunable* pruned = nullptr;
    if (resources.isIndirect()) {
      auto found = prunable_.find(resources.getObjGen());
      if (found != prunable_.end()) pruned = &found->second;
    }
    // The names read where the dictionary may lose some; elsewhere all it lists is followed.
    std::unordered_set<std::string> names;
    bool known = false;
    if (pruned && !pruned->keepAll) {
      try {
        auto data = drawn.stream.getStreamData(qpdf_dl_generalized);
        namesIn(std::string_view(reinterpret_cast<const char*>(data->getBuffer()), data->getSize()), names);
        pruned->used.insert(names.begin(), names.end());
        known = true;
      } catch (const std::exception&) {
        pruned->keepAll = true;  // what it draws with is not known: it keeps everything
      }
    }
    auto follows = [&](const std::string& key) { return !known || names.count(key) > 0; };
    QPDFObjectHandle xobjects = resources.getKey("/XObject");
    if (xobjects.isDictionary())
      for (auto [key, x] : xobjects.ditems())
        if (follows(key) && x.isStream() && x.getDict().getKey("/Subtype").isNameAndEquals("/Form"))
          draw(x, resources, true);
    QPDFObjectHandle patterns = resources.getKey("/Pattern");
    if (patterns.isDictionary())
      for (auto [key, p] : patterns.ditems())
        if (follows(key) && p.isStream()) draw(p, resources, true);
    QPDFObjectHandle fonts = resources.getKey("/Font");
    if (!fonts.isDictionary()) return;
    for (auto [key, f] : fonts.ditems()) {
      if (!follows(key) || !f.isDictionary() || !f.getKey("/Subtype").isNameAndEquals("/Type3")) continue;
      QPDFObjectHandle own = f.getKey("/Resources");
      QPDFObjectHandle glyphs = f.getKey("/CharProcs");
      if (!glyphs.isDictionary()) continue;
      for (auto [glyph, proc] : glyphs.ditems())
        if (proc.isStream()) draw(proc, own.isDictionary() ? own : resources, false);
    }
  }

  std::map<QPDFObjGen, Prunable>& prunable_;
  std::vector<Drawn> todo_;
  std::map<QPDFObjGen, std::vector<QPDFObjectHandle>> seen_;
};

}  // namespace

void PdfEngine::Impl::leaveOutUnusedResources() {
  if (wholePages.empty()) return;
  std::vector<QPDFObjectHandle> outPages = doc->getAllPages();
  std::set<QPDFObjGen> kept;
  for (auto p : outPages) kept.insert(p.getObjGen());
  // The input pages of each source that reached the output.
  std::map<QPDF*, std::set<QPDFObjGen>> copied;
  for (const auto& w : wholePages)
    if (kept.count(w.outPage.getObjGen())) copied[w.src].insert(w.srcPage);
  // Input resource dictionaries that pages copied and pages left out both use.
  std::set<std::pair<QPDF*, QPDFObjGen>> shared;
  for (auto& [src, in] : copied) {
    std::map<QPDFObjGen, std::pair<bool, bool>> uses;  // dictionary -> (copied, left out)
    for (auto p : src->getAllPages()) {
      QPDFObjectHandle res = p.getKey("/Resources");
      if (!res.isIndirect() || !res.isDictionary()) continue;
      auto& use = uses[res.getObjGen()];
      (in.count(p.getObjGen()) ? use.first : use.second) = true;
    }
    for (const auto& [res, use] : uses)
      if (use.first && use.second) shared.emplace(src, res);
  }
  if (shared.empty()) return;
  // Their copies, where the kept pages still use them (a page drawn on has its own).
  std::map<QPDFObjGen, Prunable> prunable;
  for (auto w : wholePages) {
    if (!kept.count(w.outPage.getObjGen())) continue;
    QPDFObjectHandle in = w.src->getObjectByObjGen(w.srcPage).getKey("/Resources");
    if (!in.isIndirect() || !shared.count({w.src, in.getObjGen()})) continue;
    QPDFObjectHandle out = w.outPage.getKey("/Resources");
    if (out.isIndirect() && out.isDictionary()) prunable.try_emplace(out.getObjGen(), Prunable{out, {}, false});
  }
  if (prunable.empty()) return;
  // Whatever draws with them, from any page of the output.
  UsedResources used(prunable);
  for (auto p : outPages) used.page(p);
  used.walk();
  for (auto& [og, p] : prunable) {
    if (p.keepAll) continue;
    for (const char* kind : kPrunedKinds) {
      QPDFObjectHandle listed = p.resources.getKey(kind);
      if (!listed.isDictionary()) continue;
      std::map<std::string, QPDFObjectHandle> left;
      bool dropped = false;
      for (auto [key, value] : listed.ditems()) {
        if (p.used.count(key) || usedUnnamed(kind, key)) left.emplace(key, value);
        else dropped = true;
      }
      // A dictionary of its own: the one listed may serve other resources too.
      if (dropped) p.resources.replaceKey(kind, QPDFObjectHandle::newDictionary(left));
    }
  }
}
