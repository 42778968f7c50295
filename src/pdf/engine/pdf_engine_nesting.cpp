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

#include "pdf/check/check_pool.h"

namespace {

// What a walk over a page's drawing met: a level too many, or a resource dictionary that leads
// nowhere.
enum class Met { Nothing, TooDeep, LostResources };

class DrawingWalk {
 public:
  explicit DrawingWalk(DrawingReader& drawing) : drawing_(drawing) {}

  Met page(QPDFObjectHandle page) {
    bool lostResources = false;
    pageResources_ = pageAttribute(page, "/Resources", true, &lostResources);
    if (lostResources || lost(pageResources_)) return Met::LostResources;
    // The page's own content and its annotations' appearances draw at level 0.
    std::vector<Drawer> top = DrawingReader::top(page, pageResources_);
    const Met listed = byResources(top);
    if (listed != Met::TooDeep) return listed;
    return byContent(std::move(top));
  }

 private:
  enum class State : std::uint8_t { Open, Done };

  // What a walk goes down through: a drawer or (`resources`) the resource dictionary of one,
  // which is no level of its own: forms sharing one dictionary find what it lists once.
  struct Node {
    Drawer drawer;
    bool resources = false;
    QPDFObjectHandle object() const { return resources ? drawer.resources : drawer.object; }
  };

  // The longest way down from `top` (what the page draws at level 1), `below(node)` being what
  // a node leads to: each node's depth found once, from a list of the nodes open, at most
  // kMaxNesting items deep. TooDeep when the way down is longer than kMaxNesting or goes round.
  template <class Below>
  Met longest(std::vector<Node> top, const Below& below) {
    struct Level {
      std::optional<Node> node;  // none for the page
      int at;                    // the level it draws at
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
    open.push_back({std::nullopt, 0, std::move(top)});
    while (!open.empty()) {
      Level& level = open.back();
      if (level.next == level.below.size()) {
        const bool resources = level.node && level.node->resources;
        const int levels = level.deepest + (resources ? 0 : 1);
        if (level.node && level.node->object().isIndirect())
          known[{level.node->object().getObjGen(), resources}] = {State::Done, levels};
        open.pop_back();
        if (!open.empty()) open.back().deepest = std::max(open.back().deepest, levels);
        continue;
      }
      Node node = level.below[level.next++];
      const QPDFObjectHandle object = node.object();
      const int at = level.at + (node.resources ? 0 : 1);
      if (object.isIndirect()) {
        auto found = known.find({object.getObjGen(), node.resources});
        if (found != known.end()) {
          if (found->second.state == State::Open) return Met::TooDeep;
          const int levels = found->second.levels;
          if (at + levels - (node.resources ? 0 : 1) > kMaxNesting) return Met::TooDeep;
          level.deepest = std::max(level.deepest, levels);
          continue;
        }
        known[{object.getObjGen(), node.resources}] = {State::Open};
      }
      if (at > kMaxNesting) return Met::TooDeep;
      if (!node.resources && node.drawer.lostOwn) return Met::LostResources;
      std::vector<Node> drawn = below(node);
      // `level` is not used after this: the list may move.
      open.push_back({node, at, std::move(drawn)});
    }
    return Met::Nothing;
  }

  static std::vector<Node> items(std::vector<Drawer> drawers) {
    std::vector<Node> made;
    made.reserve(drawers.size());
    for (auto& drawer : drawers) made.push_back({std::move(drawer), false});
    return made;
  }

  // By what the resources list: what a form's resources list is all it can draw.
  Met byResources(const std::vector<Drawer>& top) {
    std::vector<Node> nodes;
    nodes.push_back({top.front(), true});
    for (std::size_t i = 1; i < top.size(); ++i) nodes.push_back({top[i], false});
    return longest(std::move(nodes), [&](const Node& node) {
      if (node.resources) return items(DrawingReader::listed(node.drawer.resources, pageResources_));
      return std::vector<Node>{{node.drawer, true}};
    });
  }

  // By what the content draws, read only where the resources allow more than the limit.
  Met byContent(std::vector<Drawer> top) {
    std::vector<Node> nodes = items(drawing_.below(top.front(), pageResources_));
    for (std::size_t i = 1; i < top.size(); ++i) nodes.push_back({top[i], false});
    return longest(std::move(nodes),
                   [&](const Node& node) { return items(drawing_.below(node.drawer, pageResources_)); });
  }

  DrawingReader& drawing_;
  QPDFObjectHandle pageResources_;
};

}  // namespace

DrawingReader& PdfEngine::Impl::drawingOf(ImportFile& imp) {
  if (!imp.drawing)
    imp.drawing = std::make_unique<DrawingReader>([this, &imp](QPDFObjectHandle stream, std::string& out) {
      // A stream the check has in hand is read from its bytes, left there for the check.
      auto job = imp.check.queued.jobs.find(stream.getObjectID());
      if (job == imp.check.queued.jobs.end() || !checkPool) return streamDecodes(stream, &out);
      checkPool->wait(*job->second, inflates);
      return jobDecodes(*job->second, stream, &out);
    });
  return *imp.drawing;
}

bool PdfEngine::Impl::nestingReadable(ImportFile& imp, int pageNo) {
  InPageAttributes& a = inPage(imp, pageNo);
  if (!(a.read & InPageAttributes::Nesting)) {
    // After the tree's push the page holds what it inherited; what was lost is noted.
    a.nesting = static_cast<std::uint8_t>(a.lostResources ? Met::LostResources
                                                          : DrawingWalk(drawingOf(imp)).page(imp.pages[pageNo - 1]));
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
