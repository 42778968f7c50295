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

#include <limits>

namespace {

// What a walk over a page's drawing met: a level too many, or a resource dictionary that leads
// nowhere.
enum class Met { Nothing, TooDeep, LostResources };

class DrawingWalk {
 public:
  DrawingWalk(DrawingReader& drawing, NestingKnown& known) : drawing_(drawing), settled_(known) {}

  Met page(QPDFObjectHandle page) {
    bool lostResources = false;
    pageResources_ = pageResourcesOf(page, lostResources);
    if (lostResources) return Met::LostResources;
    // The page's own content and its annotations' appearances draw at level 0.
    std::vector<Drawer> top = DrawingReader::top(page, pageResources_);
    const Met listed = byResources(top);
    if (listed != Met::TooDeep) return listed;
    return byContent(std::move(top));
  }

 private:
  enum class State : std::uint8_t { Open, Done };

  // What a walk goes down through: a drawer, or what bounds what a drawer can draw by what it
  // lists: its resource dictionary, and a sub-dictionary of one (the ExtGState or Pattern
  // dictionary every page of a file shares), which are no levels of their own.
  struct Node {
    enum Role : std::uint8_t { Draws, Resources, Listing };
    Drawer drawer;
    Role role = Draws;
    Named kind = Named::XObject;  // what a Listing lists
    QPDFObjectHandle listing;
    QPDFObjectHandle object() const {
      return role == Resources ? drawer.resources : role == Listing ? listing : drawer.object;
    }
    static Node drawn(Drawer d) { return {std::move(d), Draws, Named::XObject, {}}; }
    static Node resourcesOf(Drawer d) { return {std::move(d), Resources, Named::XObject, {}}; }
    int levels() const { return role == Draws ? 1 : 0; }
    // A drawer with no resources of its own draws with whichever page's it is reached from.
    bool pageBound() const { return role == Draws && drawer.pages; }
    std::pair<QPDFObjGen, std::uint8_t> key() const {
      return {object().getObjGen(), static_cast<std::uint8_t>(role == Listing ? 2 + static_cast<int>(kind) : role)};
    }
  };

  // Levels that never end: what the resources list goes round.
  static constexpr int kGoesRound = std::numeric_limits<int>::max() / 2;

  // The way down the nodes `open` holds goes round from `open[from]` on (from == open.size():
  // it reaches something known to). Every node open leads there; those whose way there draws
  // with no page's resources lead there from any page, and `settled` keeps them as going round.
  template <class Levels>
  static Met goesRound(const std::vector<Levels>& open, std::size_t from, NestingKnown* settled) {
    if (!settled) return Met::TooDeep;
    auto bound = [&](std::size_t i) { return open[i].node && open[i].node->pageBound(); };
    for (std::size_t i = from; i < open.size(); ++i)
      if (bound(i)) return Met::TooDeep;
    for (std::size_t i = open.size(); i-- > 1;) {
      if (i < from && bound(i)) break;
      const Node& node = *open[i].node;
      if (node.object().isIndirect()) (*settled)[node.key()] = kGoesRound;
    }
    return Met::TooDeep;
  }

  // The longest way down from `top` (what the page draws at level 1), `below(node)` being what
  // a node leads to: each node's depth found once, from a list of the nodes open, at most
  // kMaxNesting items deep. TooDeep when the way down is longer than kMaxNesting or goes round.
  // With `settled`, depths that do not depend on the page's resources are kept there for the
  // file's other pages.
  template <class Below>
  Met longest(std::vector<Node> top, const Below& below, NestingKnown* settled) {
    struct Level {
      std::optional<Node> node;  // none for the page
      int at;                    // the level it draws at
      std::vector<Node> below;
      std::size_t next = 0;
      int deepest = 0;         // levels below it found so far
      bool pageBound = false;  // something below draws with the page's resources
    };
    struct Known {
      State state;
      int levels = 0;  // from the node down, itself included
      bool pageBound = false;
    };
    std::map<std::pair<QPDFObjGen, std::uint8_t>, Known> known;
    std::vector<Level> open;
    open.push_back({std::nullopt, 0, std::move(top)});
    while (!open.empty()) {
      Level& level = open.back();
      if (level.next == level.below.size()) {
        const int levels = level.deepest + (level.node ? level.node->levels() : 1);
        const bool pageBound = level.pageBound || (level.node && level.node->pageBound());
        if (level.node && level.node->object().isIndirect()) {
          const auto key = level.node->key();
          known[key] = {State::Done, levels, pageBound};
          if (settled && !pageBound) (*settled)[key] = levels;
        }
        open.pop_back();
        if (!open.empty()) {
          open.back().deepest = std::max(open.back().deepest, levels);
          open.back().pageBound = open.back().pageBound || pageBound;
        }
        continue;
      }
      Node node = level.below[level.next++];
      const QPDFObjectHandle object = node.object();
      const int at = level.at + node.levels();
      if (object.isIndirect()) {
        const auto key = node.key();
        std::optional<Known> met;
        if (auto found = known.find(key); found != known.end()) met = found->second;
        else if (settled && settled->count(key)) met = Known{State::Done, settled->at(key), false};
        if (met) {
          if (met->state == State::Open) {
            // The way round begins where the node is open.
            std::size_t from = open.size();
            while (--from > 0 && !(open[from].node->object().isIndirect() && open[from].node->key() == key)) {
            }
            return goesRound(open, from, settled);
          }
          if (met->levels >= kGoesRound) return goesRound(open, open.size(), settled);
          if (at + met->levels - node.levels() > kMaxNesting) return Met::TooDeep;
          level.deepest = std::max(level.deepest, met->levels);
          level.pageBound = level.pageBound || met->pageBound;
          continue;
        }
        known[key] = {State::Open};
      }
      if (at > kMaxNesting) return Met::TooDeep;
      if (node.role == Node::Draws && node.drawer.lostOwn) return Met::LostResources;
      std::vector<Node> drawn = below(node);
      // `level` is not used after this: the list may move.
      open.push_back({node, at, std::move(drawn)});
    }
    return Met::Nothing;
  }

  static void addItems(std::vector<Drawer> drawers, std::vector<Node>& into) {
    for (auto& drawer : drawers) into.push_back(Node::drawn(std::move(drawer)));
  }
  static std::vector<Node> items(std::vector<Drawer> drawers) {
    std::vector<Node> made;
    made.reserve(drawers.size());
    addItems(std::move(drawers), made);
    return made;
  }

  // By what the resources list: what a form's resources list is all it can draw.
  Met byResources(const std::vector<Drawer>& top) {
    std::vector<Node> nodes;
    nodes.push_back(Node::resourcesOf(top.front()));
    for (std::size_t i = 1; i < top.size(); ++i) nodes.push_back(Node::drawn(top[i]));
    return longest(
        std::move(nodes),
        [&](const Node& node) {
          std::vector<Node> next;
          std::vector<Drawer> drawers;
          switch (node.role) {
            case Node::Draws: next.push_back(Node::resourcesOf(node.drawer)); break;
            case Node::Resources: {
              QPDFObjectHandle resources = node.drawer.resources;
              if (!resources.isDictionary()) break;
              for (Named kind : DrawingReader::kDrawingKinds) {
                QPDFObjectHandle named = resources.getKey(resourceKey(kind));
                if (named.isIndirect() && named.isDictionary())
                  next.push_back({node.drawer, Node::Listing, kind, named});
                else DrawingReader::listedIn(kind, named, pageResources_, drawers);
              }
              break;
            }
            case Node::Listing: DrawingReader::listedIn(node.kind, node.listing, pageResources_, drawers); break;
          }
          addItems(std::move(drawers), next);
          return next;
        },
        &settled_);
  }

  // By what the content draws, read only where the resources allow more than the limit.
  Met byContent(std::vector<Drawer> top) {
    std::vector<Node> nodes = items(drawing_.below(top.front(), pageResources_));
    for (std::size_t i = 1; i < top.size(); ++i) nodes.push_back(Node::drawn(top[i]));
    return longest(
        std::move(nodes), [&](const Node& node) { return items(drawing_.below(node.drawer, pageResources_)); },
        nullptr);
  }

  DrawingReader& drawing_;
  NestingKnown& settled_;
  QPDFObjectHandle pageResources_;
};

}  // namespace

bool PdfEngine::Impl::nestingReadable(ImportFile& imp, int pageNo) {
  InPageAttributes& a = inPage(imp, pageNo);
  if (!(a.read & InPageAttributes::Nesting)) {
    // After the tree's push the page holds what it inherited; what was lost is noted.
    a.nesting = static_cast<std::uint8_t>(
        a.lostResources ? Met::LostResources
                        : DrawingWalk(drawingOf(imp), imp.nestingKnown).page(imp.pages[pageNo - 1]));
    a.read |= InPageAttributes::Nesting;
  }
  switch (static_cast<Met>(a.nesting)) {
    case Met::Nothing: return true;
    case Met::TooDeep:
      return fail(PdfError::Damaged, pageDamagedText(imp.name, pageNo,
                                                     "forms, patterns or glyphs nest more than " +
                                                         std::to_string(kMaxNesting) + " levels deep"));
    case Met::LostResources: return fail(PdfError::Damaged, pageDamagedText(imp.name, pageNo, "resources is missing"));
  }
  return true;
}
