// How deep a page's drawing nests (forms in forms, patterns, Type 3 glyphs, soft masks,
// annotation appearances), judged before the library copies the page or the renderer reads it:
// poppler draws forms 100 levels deep and no further, MuPDF fewer, so a page nested deeper is
// damaged. A page is judged at its first use, so a file costs what the pages a job takes cost.
//
// The depth is the longest way down, not the first one met: forms that all list one another
// (one dictionary shared by a page and its forms) are one level apart in their resources and
// as deep as their content draws them. What the resources allow bounds what the content can
// draw; only where that bound is past the limit, or goes round, is the content read.
#include "pdf/engine/pdf_engine_impl.h"

#include "pdf/engine/pdf_engine_names.h"

namespace {

// A form, tiling pattern, Type 3 font or soft-mask group: what draws with resources of its
// own, one level below whatever draws it.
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

class DrawingWalk {
 public:
  Met page(QPDFObjectHandle page) {
    bool lostResources = false;
    pageResources_ = pageAttribute(page, "/Resources", true, &lostResources);
    if (lostResources || lost(pageResources_)) return Met::LostResources;
    // The page's own content and its annotations' appearances draw at level 0.
    std::vector<QPDFObjectHandle> appearances;
    QPDFObjectHandle annots = page.getKey("/Annots");
    if (annots.isArray())
      for (QPDFObjectHandle annot : annots.aitems()) {
        QPDFObjectHandle ap = annot.isDictionary() ? annot.getKey("/AP") : QPDFObjectHandle::newNull();
        if (!ap.isDictionary()) continue;
        for (auto [kind, look] : ap.ditems()) {
          if (look.isStream()) appearances.push_back(look);
          else if (look.isDictionary())
            for (auto [state, stream] : look.ditems())
              if (stream.isStream()) appearances.push_back(stream);
        }
      }
    const Met listed = byResources(appearances);
    if (listed != Met::TooDeep) return listed;
    return byContent(page, appearances);
  }

 private:
  enum class State : std::uint8_t { Open, Done };

  // The resources `item` draws with: its own, or, without, the page's (as readers take them).
  // Sets `lostOwn` when its own are a reference to nothing.
  QPDFObjectHandle resourcesOf(QPDFObjectHandle item, bool& lostOwn) const {
    QPDFObjectHandle dict = item.isStream() ? item.getDict() : item;
    QPDFObjectHandle own = dict.getKey("/Resources");
    lostOwn = lost(own);
    return own.isDictionary() ? own : pageResources_;
  }

  // What may draw itself among `resources`' graphics states' soft masks, fonts, patterns and
  // forms; whether it does is told when the walk gets to it.
  static std::vector<QPDFObjectHandle> listed(QPDFObjectHandle resources) {
    std::vector<QPDFObjectHandle> found;
    if (!resources.isDictionary()) return found;
    for (const char* kind : {"/ExtGState", "/Font", "/Pattern", "/XObject"}) {
      QPDFObjectHandle named = resources.getKey(kind);
      if (!named.isDictionary()) continue;
      for (auto [name, item] : named.ditems()) {
        if (std::string_view(kind) == "/ExtGState") {
          QPDFObjectHandle mask = item.isDictionary() ? item.getKey("/SMask") : QPDFObjectHandle::newNull();
          item = mask.isDictionary() ? mask.getKey("/G") : QPDFObjectHandle::newNull();
        }
        found.push_back(item);
      }
    }
    return found;
  }

  // What a walk goes down through: an item that draws, or (`resources`) the resource
  // dictionary of one, which is no level of its own: forms sharing one dictionary find what it
  // lists once.
  struct Node {
    QPDFObjectHandle object;
    bool resources = false;
  };

  // The longest way down from `top` (what the page draws at level 1), `below(node, lostOwn)`
  // being what a node leads to: each node's depth found once, from a list of the nodes open,
  // at most kMaxNesting items deep. TooDeep when the way down is longer than kMaxNesting or
  // goes round.
  template <class Below>
  Met longest(std::vector<Node> top, const Below& below) {
    struct Level {
      Node node;  // an uninitialized object for the page
      int at;     // the level it draws at
      std::vector<Node> below;
      std::size_t next = 0;
      int deepest = 0;  // levels below it found so far
    };
    struct Known {
      State state;
      int levels = 0;  // from the node down, itself included
    };
    std::map<std::pair<QPDFObjGen, bool>, Known> known;
    std::vector<Level> open;
    open.push_back({Node{}, 0, std::move(top)});
    while (!open.empty()) {
      Level& level = open.back();
      if (level.next == level.below.size()) {
        const int levels = level.deepest + (level.node.resources ? 0 : 1);
        if (level.node.object.isInitialized() && level.node.object.isIndirect())
          known[{level.node.object.getObjGen(), level.node.resources}] = {State::Done, levels};
        open.pop_back();
        if (!open.empty()) open.back().deepest = std::max(open.back().deepest, levels);
        continue;
      }
      Node node = level.below[level.next++];
      if (!node.resources && !drawsItself(node.object)) continue;
      const int at = level.at + (node.resources ? 0 : 1);
      if (node.object.isIndirect()) {
        auto found = known.find({node.object.getObjGen(), node.resources});
        if (found != known.end()) {
          if (found->second.state == State::Open) return Met::TooDeep;
          const int levels = found->second.levels;
          if (at + levels - (node.resources ? 0 : 1) > kMaxNesting) return Met::TooDeep;
          level.deepest = std::max(level.deepest, levels);
          continue;
        }
        known[{node.object.getObjGen(), node.resources}] = {State::Open};
      }
      if (at > kMaxNesting) return Met::TooDeep;
      bool lostOwn = false;
      std::vector<Node> drawn = below(node, lostOwn);
      if (lostOwn) return Met::LostResources;
      // `level` is not used after this: the list may move.
      open.push_back({node, at, std::move(drawn)});
    }
    return Met::Nothing;
  }

  static std::vector<Node> items(const std::vector<QPDFObjectHandle>& objects) {
    std::vector<Node> made;
    made.reserve(objects.size());
    for (const auto& object : objects) made.push_back({object, false});
    return made;
  }

  // By what the resources list: what a form's resources list is all it can draw.
  Met byResources(const std::vector<QPDFObjectHandle>& appearances) {
    std::vector<Node> top{{pageResources_, true}};
    for (const auto& ap : appearances) top.push_back({ap, false});
    return longest(std::move(top), [&](const Node& node, bool& lostOwn) {
      if (node.resources) return items(listed(node.object));
      return std::vector<Node>{{resourcesOf(node.object, lostOwn), true}};
    });
  }

  // What `item` (or the page, for a null one) draws, by its content.
  std::vector<QPDFObjectHandle> drawnBy(QPDFObjectHandle item, QPDFObjectHandle page) const {
    std::vector<QPDFObjectHandle> streams;
    QPDFObjectHandle resources = pageResources_;
    if (!item.isInitialized()) {
      QPDFObjectHandle contents = page.getKey("/Contents");
      if (contents.isArray()) streams = contents.getArrayAsVector();
      else streams.push_back(contents);
    } else {
      bool lostOwn = false;
      resources = resourcesOf(item, lostOwn);
      if (item.isStream()) {
        streams.push_back(item);
      } else {
        QPDFObjectHandle procs = item.getKey("/CharProcs");
        if (procs.isDictionary())
          for (auto [glyph, proc] : procs.ditems()) streams.push_back(proc);
      }
    }
    NamesDrawn drawn;
    for (auto& stream : streams) {
      if (!stream.isStream()) continue;
      try {
        stream.parseAsContents(&drawn);
      } catch (const std::exception&) {
        // What cannot be read is the content check's to refuse.
      }
    }
    std::vector<QPDFObjectHandle> found;
    if (!resources.isDictionary()) return found;
    // Each name once, however often the content draws it.
    const std::set<std::pair<std::string, std::string>> names(drawn.names.begin(), drawn.names.end());
    for (const auto& [kind, name] : names) {
      QPDFObjectHandle named = resources.getKey(kind);
      QPDFObjectHandle drawnItem = named.isDictionary() ? named.getKey(name) : QPDFObjectHandle::newNull();
      if (kind == "/ExtGState") {
        QPDFObjectHandle mask = drawnItem.isDictionary() ? drawnItem.getKey("/SMask") : QPDFObjectHandle::newNull();
        drawnItem = mask.isDictionary() ? mask.getKey("/G") : QPDFObjectHandle::newNull();
      }
      if (drawsItself(drawnItem)) found.push_back(drawnItem);
    }
    return found;
  }

  // By what the content draws, read only where the resources allow more than the limit.
  Met byContent(QPDFObjectHandle page, const std::vector<QPDFObjectHandle>& appearances) {
    std::vector<QPDFObjectHandle> top = drawnBy(QPDFObjectHandle(), page);
    top.insert(top.end(), appearances.begin(), appearances.end());
    return longest(items(top), [&](const Node& node, bool&) { return items(drawnBy(node.object, page)); });
  }

  QPDFObjectHandle pageResources_;
};

}  // namespace

bool PdfEngine::Impl::nestingReadable(ImportFile& imp, int pageNo) {
  InPageAttributes& a = inPage(imp, pageNo);
  if (!(a.read & InPageAttributes::Nesting)) {
    // After the tree's push the page holds what it inherited; what was lost is noted.
    a.nesting =
        static_cast<std::uint8_t>(a.lostResources ? Met::LostResources : DrawingWalk().page(imp.pages[pageNo - 1]));
    a.read |= InPageAttributes::Nesting;
  }
  const std::string which = "page " + std::to_string(pageNo);
  switch (static_cast<Met>(a.nesting)) {
    case Met::Nothing: return true;
    case Met::TooDeep:
      return fail(PdfError::Damaged, damagedText(imp.name, which + "'s forms, patterns or glyphs nest more than " +
                                                               std::to_string(kMaxNesting) + " levels deep"));
    case Met::LostResources: return fail(PdfError::Damaged, damagedText(imp.name, which + "'s resources is missing"));
  }
  return true;
}
