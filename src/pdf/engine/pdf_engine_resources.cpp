// Resources of whole-page outputs: what only pages left out used of a resource dictionary they
// shared with pages that came along is left out of it.
#include "pdf/engine/pdf_engine_impl.h"

#include <optional>
#include <set>
#include <tuple>

namespace {

// The kinds of resource a page draws by name that are left out when unused.
constexpr Named kPrunedKinds[] = {Named::Font,    Named::XObject,   Named::Pattern,
                                  Named::Shading, Named::ExtGState, Named::ColorSpace};

// Colour spaces a page uses without naming them.
bool usedUnnamed(Named kind, const std::string& key) {
  return kind == Named::ColorSpace && (key == "/DefaultGray" || key == "/DefaultRGB" || key == "/DefaultCMYK");
}

// What may lose entries: a resource dictionary shared with pages left out (each of its kinds),
// or one kind's sub-dictionary shared so by pages with dictionaries of their own.
struct Prunable {
  QPDFObjectHandle dict;
  std::optional<Named> kind;  // the sub-dictionary's; none for a whole resource dictionary
  std::map<Named, std::set<std::string>> used;
  bool keepAll = false;                   // something drawing with it could not be read
  std::vector<QPDFObjectHandle> holders;  // the resource dictionaries met that list it
};

class UsedResources {
 public:
  UsedResources(std::map<QPDFObjGen, Prunable>& prunable, DrawingReader& drawing)
      : prunable_(prunable), drawing_(drawing) {}

  // The page's content and what its annotations show, drawn with its resources.
  void page(QPDFObjectHandle page) {
    QPDFObjectHandle resources = page.getKey("/Resources");
    for (auto& drawer : DrawingReader::top(page, resources)) draw(drawer, resources);
  }

 private:
  Prunable* unit(QPDFObjectHandle dict) {
    if (!dict.isIndirect()) return nullptr;
    auto found = prunable_.find(dict.getObjGen());
    return found == prunable_.end() ? nullptr : &found->second;
  }

  // What of `resources` may lose entries, the dictionary itself first. Looked up once for a
  // dictionary many pages share.
  const std::vector<Prunable*>& unitsOf(QPDFObjectHandle resources) {
    if (!resources.isIndirect()) return unitsOf_[QPDFObjGen()] = findUnits(resources);
    auto [at, added] = unitsOf_.try_emplace(resources.getObjGen());
    if (added) at->second = findUnits(resources);
    return at->second;
  }

  std::vector<Prunable*> findUnits(QPDFObjectHandle resources) {
    std::vector<Prunable*> units;
    if (Prunable* whole = unit(resources); whole && !whole->kind) units.push_back(whole);
    for (Named kind : kPrunedKinds)
      if (Prunable* part = unit(resources.getKey(resourceKey(kind))); part && part->kind == kind) {
        units.push_back(part);
        if (std::none_of(part->holders.begin(), part->holders.end(),
                         [&](QPDFObjectHandle h) { return h.isSameObjectAs(resources); }))
          part->holders.push_back(resources);
      }
    return units;
  }

  // Reads what `top` draws, and what that draws, until nothing is left: each drawer once for
  // each dictionary it draws with.
  void draw(const Drawer& top, QPDFObjectHandle pageResources) {
    std::vector<Drawer> todo{top};
    while (!todo.empty()) {
      Drawer next = std::move(todo.back());
      todo.pop_back();
      QPDFObjectHandle resources = next.resources;
      if (!resources.isDictionary()) continue;
      if (next.object.isIndirect()) {
        auto& with = seen_[next.object.getObjGen()];
        if (std::any_of(with.begin(), with.end(), [&](QPDFObjectHandle r) { return r.isSameObjectAs(resources); }))
          continue;
        with.push_back(resources);
      }
      const std::vector<Prunable*>& units = unitsOf(resources);
      std::vector<Drawer> below;
      // The names read where the dictionary may lose some; elsewhere all it lists is followed.
      if (units.empty()) {
        below = DrawingReader::listed(resources, pageResources);
      } else {
        const NamesUsed used = drawing_.names(next);
        for (Prunable* u : units) {
          if (!used.readable) u->keepAll = true;  // what it draws with is not known: it keeps everything
          for (const auto& [kind, name] : used.names)
            if (!u->kind || u->kind == kind) u->used[kind].insert(name);
        }
        below = used.readable ? DrawingReader::below(next, used, pageResources)
                              : DrawingReader::listed(resources, pageResources);
      }
      todo.insert(todo.end(), below.begin(), below.end());
    }
  }

  std::map<QPDFObjGen, Prunable>& prunable_;
  DrawingReader& drawing_;
  std::map<QPDFObjGen, std::vector<QPDFObjectHandle>> seen_;
  std::map<QPDFObjGen, std::vector<Prunable*>> unitsOf_;  // a direct dictionary's under none
};

// What `kind` of `listed` keeps: the names used, and those used without being named; none when
// nothing goes.
std::optional<std::map<std::string, QPDFObjectHandle>> leftOf(QPDFObjectHandle listed, Named kind, const Prunable& p) {
  std::map<std::string, QPDFObjectHandle> left;
  bool dropped = false;
  auto used = p.used.find(kind);
  for (auto [key, value] : listed.ditems()) {
    if ((used != p.used.end() && used->second.count(key)) || usedUnnamed(kind, key)) left.emplace(key, value);
    else dropped = true;
  }
  if (!dropped) return std::nullopt;
  return left;
}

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
  // Input resource dictionaries, and sub-dictionaries of them, that pages copied and pages
  // left out both use.
  std::set<std::pair<QPDF*, QPDFObjGen>> shared;
  for (auto& [src, in] : copied) {
    std::map<QPDFObjGen, std::pair<bool, bool>> uses;  // dictionary -> (copied, left out)
    auto note = [&](QPDFObjectHandle dict, bool copiedPage) {
      if (!dict.isIndirect() || !dict.isDictionary()) return;
      auto& use = uses[dict.getObjGen()];
      (copiedPage ? use.first : use.second) = true;
    };
    std::set<std::pair<QPDFObjGen, bool>> noted;  // a dictionary pages share, its parts noted
    for (auto p : src->getAllPages()) {
      QPDFObjectHandle res = p.getKey("/Resources");
      const bool copiedPage = in.count(p.getObjGen()) > 0;
      note(res, copiedPage);
      if (!res.isDictionary() || (res.isIndirect() && !noted.emplace(res.getObjGen(), copiedPage).second)) continue;
      for (Named kind : kPrunedKinds) note(res.getKey(resourceKey(kind)), copiedPage);
    }
    for (const auto& [res, use] : uses)
      if (use.first && use.second) shared.emplace(src, res);
  }
  if (shared.empty()) return;
  // Their copies, where the kept pages still use them (a page drawn on has its own).
  std::map<QPDFObjGen, Prunable> prunable;
  std::set<std::tuple<QPDF*, QPDFObjGen, QPDFObjGen>> met;  // a copy pages share, from its input
  for (auto w : wholePages) {
    if (!kept.count(w.outPage.getObjGen())) continue;
    QPDFObjectHandle in = w.src->getObjectByObjGen(w.srcPage).getKey("/Resources");
    QPDFObjectHandle out = w.outPage.getKey("/Resources");
    if (!in.isDictionary() || !out.isDictionary()) continue;
    if (in.isIndirect() && out.isIndirect() && !met.emplace(w.src, in.getObjGen(), out.getObjGen()).second) continue;
    if (in.isIndirect() && shared.count({w.src, in.getObjGen()}) && out.isIndirect())
      prunable.try_emplace(out.getObjGen(), Prunable{out, std::nullopt, {}, false, {}});
    for (Named kind : kPrunedKinds) {
      QPDFObjectHandle inPart = in.getKey(resourceKey(kind)), outPart = out.getKey(resourceKey(kind));
      if (inPart.isIndirect() && shared.count({w.src, inPart.getObjGen()}) && outPart.isIndirect() &&
          outPart.isDictionary())
        prunable.try_emplace(outPart.getObjGen(), Prunable{outPart, kind, {}, false, {}});
    }
  }
  if (prunable.empty()) return;
  // Whatever draws with them, from any page of the output.
  DrawingReader drawing(DrawingReader::libraryDecode);
  UsedResources used(prunable, drawing);
  for (auto p : outPages) used.page(p);
  for (auto& [og, p] : prunable) {
    if (p.keepAll || p.kind) continue;
    for (Named kind : kPrunedKinds) {
      QPDFObjectHandle listed = p.dict.getKey(resourceKey(kind));
      if (!listed.isDictionary()) continue;
      // A dictionary of its own: the one listed may serve other resources too.
      if (auto left = leftOf(listed, kind, p))
        p.dict.replaceKey(resourceKey(kind), QPDFObjectHandle::newDictionary(*left));
    }
  }
  // A shared sub-dictionary: one copy of what is left, for every dictionary that drew with it
  // (one that lists it for something else keeps it whole).
  for (auto& [og, p] : prunable) {
    if (p.keepAll || !p.kind) continue;
    auto left = leftOf(p.dict, *p.kind, p);
    if (!left) continue;
    QPDFObjectHandle pruned = doc->makeIndirectObject(QPDFObjectHandle::newDictionary(*left));
    for (auto holder : p.holders) {
      Prunable* whole =
          holder.isIndirect() && prunable.count(holder.getObjGen()) ? &prunable[holder.getObjGen()] : nullptr;
      if (whole && !whole->kind && !whole->keepAll) continue;  // pruned as a whole above
      if (holder.getKey(resourceKey(*p.kind)).isSameObjectAs(p.dict)) holder.replaceKey(resourceKey(*p.kind), pruned);
    }
  }
}
