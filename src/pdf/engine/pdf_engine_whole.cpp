// Keeping documents whole across whole-page import: links, bookmarks, named destinations and
// page labels of the pages that reach the output (their form fields are
// pdf_engine_annotations.cpp's, the document's own entries pdf_engine_catalog.cpp's).
#include "pdf/engine/pdf_engine_impl.h"

#include <climits>
#include <tuple>

namespace {

// Bookmarks are read this many levels below the top one.
constexpr int kMaxOutlineDepth = 50;

// Settles destinations in the output: input page -> its first copy in the output's page order.
class DestinationMap {
 public:
  DestinationMap(const std::vector<WholePage>& pages, QPDF& out, ObjectCopier& scalars) : scalars_(scalars) {
    std::map<QPDFObjGen, const WholePage*> copies;
    for (const auto& w : pages) copies.emplace(w.outPage.getObjGen(), &w);
    for (const auto& p : out.getAllPages()) {
      auto found = copies.find(p.getObjGen());
      if (found != copies.end()) map_.emplace(std::make_pair(found->second->src, found->second->srcPage), p);
    }
  }

  bool has(QPDF* src, QPDFObjGen page) const { return map_.count({src, page}) > 0; }

  // An explicit destination for the output, or null when its page did not reach it.
  QPDFObjectHandle settle(QPDF* src, QPDFObjectHandle dest, int depth = 0) const {
    if (depth > 4) return QPDFObjectHandle::newNull();
    if (dest.isName() || dest.isString()) {
      // Links, bookmarks and the name tree lead to a name many times over: it settles once and
      // they share the array.
      auto [settled, fresh] =
          byName_.try_emplace(std::make_tuple(src, depth, dest.isName() ? dest.getName() : "(" + dest.getUTF8Value()));
      if (fresh) settled->second = settleFound(src, named(src, dest), depth);
      return settled->second;
    }
    return settleFound(src, dest, depth);
  }

  // `settle` for what a name stood for, or a destination given as it is.
  QPDFObjectHandle settleFound(QPDF* src, QPDFObjectHandle dest, int depth) const {
    if (dest.isDictionary() && dest.hasKey("/D")) return settle(src, dest.getKey("/D"), depth + 1);
    if (!dest.isArray() || dest.getArrayNItems() < 1) return QPDFObjectHandle::newNull();
    QPDFObjectHandle page = dest.getArrayItem(0);
    if (!page.isIndirect()) return QPDFObjectHandle::newNull();  // another document's page
    auto found = map_.find({src, page.getObjGen()});
    if (found == map_.end()) return QPDFObjectHandle::newNull();
    std::vector<QPDFObjectHandle> items{found->second};
    for (int i = 1; i < dest.getArrayNItems(); ++i) {
      QPDFObjectHandle item = dest.getArrayItem(i);
      // A real through the engine's own writer of numbers: the library's formatting of a real
      // cost more than the rest of settling a destination. Numbers and names are the output's
      // shared ones: a book's destinations held thousands alike.
      if (item.isInteger()) {
        items.push_back(scalars_.integer(item.getIntValue()));
      } else if (item.isNumber()) {
        items.push_back(number(numericValue(item), &scalars_));
      } else if (item.isName()) {
        items.push_back(scalars_.name(item.getName()));
      } else {
        items.push_back(QPDFObjectHandle::newNull());
      }
    }
    return QPDFObjectHandle::newArray(items);
  }

  // The input's named destinations: a name (the old catalog dictionary) or a string (the name
  // tree), as `names` lists them. The tree is read once per input: looked up one name at a
  // time, a book's links and bookmarks walked it a thousand times over.
  struct Names {
    QPDFObjectHandle old;                                        // the catalog's /Dests
    std::vector<std::pair<std::string, QPDFObjectHandle>> tree;  // in the tree's order
    std::unordered_map<std::string, QPDFObjectHandle> byName;    // the first of a name
  };
  const Names& namesOf(QPDF* src) const {
    auto& n = names_[src];
    if (n) return *n;
    n = std::make_unique<Names>();
    n->old = src->getRoot().getKey("/Dests");
    QPDFObjectHandle tree = src->getRoot().getKey("/Names").getKey("/Dests");
    n->tree = treeEntries<std::string>(tree, "/Names");
    for (const auto& [name, dest] : n->tree) n->byName.emplace(name, dest);
    return *n;
  }

 private:
  // What `name` stands for in `src`, null when nothing.
  QPDFObjectHandle named(QPDF* src, QPDFObjectHandle name) const {
    const Names& n = namesOf(src);
    if (name.isName()) {
      QPDFObjectHandle old = n.old;
      return old.isDictionary() ? old.getKey(name.getName()) : QPDFObjectHandle::newNull();
    }
    auto found = n.byName.find(name.getUTF8Value());
    return found != n.byName.end() ? found->second : QPDFObjectHandle::newNull();
  }

  ObjectCopier& scalars_;
  std::map<std::pair<QPDF*, QPDFObjGen>, QPDFObjectHandle> map_;
  mutable std::map<std::tuple<QPDF*, int, std::string>, QPDFObjectHandle> byName_;
  mutable std::map<QPDF*, std::unique_ptr<Names>> names_;
};

// One page's label: its style (a name, or none for a prefix alone), prefix and number.
struct PageLabel {
  std::optional<std::string> style;
  std::optional<std::string> prefix;
  long long number = 1;

  // Whether this page's label is what the entry of the page before gives it anyway.
  bool continues(const PageLabel& before) const {
    return style == before.style && prefix == before.prefix && number == before.number + 1;
  }
  QPDFObjectHandle dictionary() const {
    QPDFObjectHandle made = QPDFObjectHandle::newDictionary();
    if (style) made.replaceKey("/S", QPDFObjectHandle::newName(*style));
    if (prefix) made.replaceKey("/P", QPDFObjectHandle::newString(*prefix));
    if (number != 1) made.replaceKey("/St", QPDFObjectHandle::newInteger(number));
    return made;
  }
};

// An input's page label entries by the index of the page each starts at, read once.
class PageLabels {
 public:
  explicit PageLabels(QPDF& src) {
    entries_ = treeEntries<long long>(src.getRoot().getKey("/PageLabels"), "/Nums");
    // Ordered by page for the search; of two entries for one page the tree's first stands.
    auto samePage = [](const auto& a, const auto& b) { return a.first == b.first; };
    std::stable_sort(entries_.begin(), entries_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    entries_.erase(std::unique(entries_.begin(), entries_.end(), samePage), entries_.end());
  }
  bool empty() const { return entries_.empty(); }

  // The label of page `index` (0-based), or none when the labels leave the page without one.
  std::optional<PageLabel> of(long long index) const {
    auto after = std::upper_bound(entries_.begin(), entries_.end(), index,
                                  [](long long i, const auto& e) { return i < e.first; });
    if (after == entries_.begin()) return std::nullopt;
    auto entry = std::prev(after);
    QPDFObjectHandle label = entry->second;
    if (!label.isDictionary()) return std::nullopt;
    PageLabel made;
    if (label.getKey("/S").isName()) made.style = label.getKey("/S").getName();
    if (label.getKey("/P").isString()) made.prefix = label.getKey("/P").getStringValue();
    // A start beyond an int counts from the largest int, as the library reads it.
    long long start = 1;
    QPDFObjectHandle st = label.getKey("/St");
    if (st.isInteger()) start = std::clamp<long long>(st.getIntValue(), INT_MIN, INT_MAX);
    if (__builtin_add_overflow(start, index - entry->first, &made.number)) return std::nullopt;
    return made;
  }

 private:
  std::vector<std::pair<long long, QPDFObjectHandle>> entries_;
};

struct OutlineBuilder {
  QPDF& out;
  ObjectCopier& copier;
  const DestinationMap& dests;

  // Copies of `src`'s top-level items that still lead somewhere, appended to `top` with how
  // many items each shows. The outline is walked here, in display order and without recursion:
  // the library's walk follows /Next among an item's kids without looking back, and a loop
  // there never ends. An item met a second time ends the list it is in, wherever it was met
  // first; the copies leave that link out, the input keeps it.
  void outline(QPDF* src, std::vector<QPDFObjectHandle>& top, std::vector<int>& topVisible) {
    QPDFObjectHandle root = src->getRoot().getKey("/Outlines");
    if (!root.isDictionary()) return;
    // The items whose kids are being read, from the outline itself down, with their kids'
    // copies so far.
    struct Open {
      QPDFObjectHandle item;
      QPDFObjectHandle next;  // the next kid to read
      std::vector<QPDFObjectHandle> kids;
      std::vector<int> visible;
    };
    std::set<QPDFObjGen> seen;
    if (root.isIndirect()) seen.insert(root.getObjGen());
    std::vector<Open> open;
    open.push_back({root, root.getKey("/First"), {}, {}});
    while (true) {
      Open& list = open.back();
      QPDFObjectHandle kid = list.next;
      // A direct item is met once only.
      if (kid.isDictionary() && (!kid.isIndirect() || seen.insert(kid.getObjGen()).second)) {
        list.next = kid.getKey("/Next");
        const bool deeper = int(open.size()) <= kMaxOutlineDepth;
        open.push_back({kid, deeper ? kid.getKey("/First") : QPDFObjectHandle::newNull(), {}, {}});
        continue;
      }
      if (open.size() == 1) break;
      Open done = std::move(open.back());
      open.pop_back();
      int v = 0;
      QPDFObjectHandle made = item(src, done.item, done.kids, done.visible, v);
      if (made.isNull()) continue;
      open.back().kids.push_back(made);
      open.back().visible.push_back(v);
    }
    top.insert(top.end(), open.front().kids.begin(), open.front().kids.end());
    topVisible.insert(topVisible.end(), open.front().visible.begin(), open.front().visible.end());
  }

  // A copy for the output of the input item `dict` over the copies of its kids, or null when it
  // leads nowhere any more.
  QPDFObjectHandle item(QPDF* src, QPDFObjectHandle dict, const std::vector<QPDFObjectHandle>& kids,
                        const std::vector<int>& kidVisible, int& visible) {
    visible = 0;
    QPDFObjectHandle dest;
    QPDFObjectHandle action;
    if (dict.hasKey("/Dest")) {
      dest = dests.settle(src, dict.getKey("/Dest"));
    } else if (isGoTo(dict.getKey("/A"))) {
      dest = dests.settle(src, dict.getKey("/A").getKey("/D"));
    } else if (dict.getKey("/A").isDictionary()) {
      // Other actions (a web address, another file) do not depend on the pages kept. One written
      // in the item becomes an object of the output's; the input is left as it was.
      QPDFObjectHandle a = dict.getKey("/A");
      action = a.isIndirect() ? copier.copy(a) : out.makeIndirectObject(copier.copy(a));
    }
    const bool leads = (dest.isInitialized() && dest.isArray()) || action.isInitialized();
    if (!leads && kids.empty()) return QPDFObjectHandle::newNull();

    QPDFObjectHandle made = out.makeIndirectObject(QPDFObjectHandle::newDictionary());
    made.replaceKey("/Title", dict.getKey("/Title").isString() ? stringCopy(dict.getKey("/Title"))
                                                               : QPDFObjectHandle::newString(""));
    if (dest.isInitialized() && dest.isArray()) made.replaceKey("/Dest", dest);
    if (action.isInitialized()) made.replaceKey("/A", action);
    QPDFObjectHandle flags = dict.getKey("/F");
    if (flags.isInteger()) made.replaceKey("/F", QPDFObjectHandle::newInteger(flags.getIntValue()));
    QPDFObjectHandle colour = dict.getKey("/C");
    if (colour.isArray() && colour.getArrayNItems() == 3) {
      std::vector<QPDFObjectHandle> c;
      for (int i = 0; i < 3; ++i)
        c.push_back(QPDFObjectHandle::newReal(
            colour.getArrayItem(i).isNumber() ? colour.getArrayItem(i).getNumericValue() : 0, 4));
      made.replaceKey("/C", QPDFObjectHandle::newArray(c));
    }
    if (!kids.empty()) {
      int below = link(made, kids, kidVisible);
      QPDFObjectHandle count = dict.getKey("/Count");
      const bool open = count.isInteger() && count.getIntValue() > 0;
      made.replaceKey("/Count", QPDFObjectHandle::newInteger(open ? below : -static_cast<int>(kids.size())));
      visible = open ? below : 0;
    }
    return made;
  }

  // Chains `kids` under `parent`; returns how many items show when all of them are shown as
  // their own /Count says.
  static int link(QPDFObjectHandle parent, std::vector<QPDFObjectHandle> kids, const std::vector<int>& visible) {
    int shown = 0;
    for (std::size_t i = 0; i < kids.size(); ++i) {
      kids[i].replaceKey("/Parent", parent);
      if (i > 0) kids[i].replaceKey("/Prev", kids[i - 1]);
      if (i + 1 < kids.size()) kids[i].replaceKey("/Next", kids[i + 1]);
      shown += 1 + visible[i];
    }
    parent.replaceKey("/First", kids.front());
    parent.replaceKey("/Last", kids.back());
    return shown;
  }
};

}  // namespace

namespace {

// A direct, finite number's value.
std::optional<double> plainNumber(QPDFObjectHandle item) {
  if (item.isIndirect() || !item.isNumber()) return std::nullopt;
  const double value = numericValue(item);
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

constexpr const char* kBoxKeys[] = {"/MediaBox", "/CropBox", "/BleedBox", "/TrimBox", "/ArtBox"};

// The page's box under `key` when it is a direct array of four plain numbers, with their values.
template <class Values>
std::optional<QPDFObjectHandle> plainBox(QPDFObjectHandle page, const char* key, Values& values) {
  // Asked for, a key the page lacks (most of these) makes a null object.
  if (!page.hasKey(key)) return std::nullopt;
  auto box = page.getKey(key);
  if (!box.isArray() || box.isIndirect() || box.getArrayNItems() != 4) return std::nullopt;
  values.n = 0;
  for (const auto& item : box.getArrayAsVector()) {
    auto value = plainNumber(item);
    if (!value) return std::nullopt;
    values.v[values.n++] = *value;
  }
  return box;
}

// Content that is not a stream (a null in the array, say) draws nothing, and copied as it is
// it fails the output's check: the page is copied with its streams alone.
void lendReadableContents(LentKeys& lent, QPDFObjectHandle page) {
  if (!page.hasKey("/Contents")) return;
  QPDFObjectHandle contents = page.getKey("/Contents");
  if (contents.isStream()) return;
  if (!contents.isArray()) {
    lent.remove("/Contents");
    return;
  }
  std::vector<QPDFObjectHandle> items = contents.getArrayAsVector();
  auto notStream = [](QPDFObjectHandle item) { return !item.isStream(); };
  if (std::none_of(items.begin(), items.end(), notStream)) return;
  items.erase(std::remove_if(items.begin(), items.end(), notStream), items.end());
  lent.replace("/Contents", QPDFObjectHandle::newArray(items));
}

}  // namespace

void PdfEngine::Impl::shareBoxes(QPDFObjectHandle outPage) {
  for (const char* key : kBoxKeys) {
    NumbersKey values;
    auto box = plainBox(outPage, key, values);
    if (!box) continue;
    auto found = sharedArrays.find(values);
    if (found == sharedArrays.end()) sharedArrays.emplace(values, *box);
    else if (!found->second.isSameObjectAs(*box)) outPage.replaceKey(key, found->second);
  }
}

QPDFObjectHandle PdfEngine::Impl::copySharingBoxes(QPDFObjectHandle inPage) {
  // Boxes the output already holds with the same values are off the input page while the
  // library copies it, and the output's go on the copy: the library copied each box only for
  // it to be dropped, and that cost more than the rest of sharing them.
  std::vector<std::pair<const char*, QPDFObjectHandle>> shared;
  LentKeys lent(inPage);
  for (const char* key : kBoxKeys) {
    NumbersKey values;
    auto box = plainBox(inPage, key, values);
    if (!box) continue;
    auto found = sharedArrays.find(values);
    if (found == sharedArrays.end()) continue;
    shared.emplace_back(key, found->second);
    lent.remove(key);
  }
  lendReadableContents(lent, inPage);
  QPDFObjectHandle copy = copyForeign(inPage);
  lent.restore();
  for (const auto& [key, box] : shared) copy.replaceKey(key, box);
  return copy;
}

void PdfEngine::Impl::keepWhole(QPDF& src, QPDFObjectHandle srcPage, long long srcIndex, QPDFObjectHandle outPage) {
  wholePages.push_back({&src, srcPage.getObjGen(), srcIndex, outPage});
  // Its boxes stay as they are, a missing or unusable media box included: readers show the copy
  // as they showed the page, and a later step still finds that it has no size instead of taking
  // a size it was never given.
  shareBoxes(outPage);
  // Typed by the name, whatever the input typed it by (a string, or nothing), as every page of
  // the output is.
  outPage.replaceKey("/Type", name("/Page"));
  noteSource(src, false);

  // The fields join the output's form once every page is in (joinFields), so that a field on
  // several pages stays one; copies of one page (or two files) bringing fields of one name get
  // names of their own. The page's links are noted then, on the annotations it ends with.
  QPDFAcroFormDocumentHelper& srcAfdh = formsOf(src);
  if (srcAfdh.hasAcroForm() && !srcAfdh.getWidgetAnnotationsForPage(QPDFPageObjectHelper(srcPage)).empty()) {
    // The join copies the form's resources with the library: judged now, so the page that
    // brings them is the step refused, not the write.
    QPDFObjectHandle resources = src.getRoot().getKey("/AcroForm").getKey("/DR");
    if (resources.isDictionary()) objectCopier().library().check(resources);
    wholePages.back().joinsForm = true;
    return;
  }
  noteLinks(src, srcPage, outPage);
}

void PdfEngine::Impl::noteLinks(QPDF& src, QPDFObjectHandle srcPage, QPDFObjectHandle outPage) {
  // Links: the output's annotations stand in the input's order.
  QPDFObjectHandle inAnnots = srcPage.getKey("/Annots");
  QPDFObjectHandle outAnnots = outPage.getKey("/Annots");
  if (!inAnnots.isArray() || !outAnnots.isArray() || inAnnots.getArrayNItems() != outAnnots.getArrayNItems()) return;
  for (int i = 0; i < inAnnots.getArrayNItems(); ++i) {
    QPDFObjectHandle in = inAnnots.getArrayItem(i);
    QPDFObjectHandle out = outAnnots.getArrayItem(i);
    if (!in.isDictionary() || !out.isDictionary()) continue;
    if (out.hasKey("/P")) out.replaceKey("/P", outPage);
    if (!in.getKey("/Subtype").isNameAndEquals("/Link")) continue;
    if (in.hasKey("/Dest")) pendingLinks.push_back({&src, out, in.getKey("/Dest"), false});
    else if (isGoTo(in.getKey("/A"))) pendingLinks.push_back({&src, out, in.getKey("/A").getKey("/D"), true});
  }
}

namespace {

// The passes that keep the document whole around the pages copied whole, one concern each.
struct DocumentPasses {
  QPDF& doc;
  ObjectCopier& copier;
  const std::vector<WholePage>& pages;
  const DestinationMap& dests;
  // Inputs in the order their first page came in.
  std::vector<QPDF*> sources;

  // Link destinations settled; one to a page the output lacks is dropped, never left pointing
  // nowhere.
  void links(std::vector<PendingLink>& pending) {
    for (auto& link : pending) {
      QPDFObjectHandle dest = dests.settle(link.src, link.srcDest);
      if (!dest.isArray()) {
        link.outAnnot.removeKey("/Dest");
        link.outAnnot.removeKey("/A");
      } else if (link.inAction) {
        link.outAnnot.replaceKey("/A", goToAction(copier, dest));
      } else {
        link.outAnnot.replaceKey("/Dest", dest);
      }
    }
  }

  // Every input's bookmarks that still lead somewhere, one input's after another's.
  void bookmarks() {
    OutlineBuilder builder{doc, copier, dests};
    std::vector<QPDFObjectHandle> top;
    std::vector<int> topVisible;
    for (QPDF* src : sources) builder.outline(src, top, topVisible);
    if (top.empty()) return;
    QPDFObjectHandle outlines = doc.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Outlines >>"));
    int shown = OutlineBuilder::link(outlines, top, topVisible);
    outlines.replaceKey("/Count", QPDFObjectHandle::newInteger(shown));
    doc.getRoot().replaceKey("/Outlines", outlines);
    for (QPDF* src : sources) {
      QPDFObjectHandle mode = src->getRoot().getKey("/PageMode");
      if (mode.isNameAndEquals("/UseOutlines"))
        doc.getRoot().replaceKey("/PageMode", QPDFObjectHandle::newName("/UseOutlines"));
    }
  }

  // Named destinations whose pages came along, the first of a name winning.
  void namedDestinations() {
    std::map<std::string, QPDFObjectHandle> named;
    for (QPDF* src : sources) {
      auto add = [&](const std::string& name, QPDFObjectHandle dest) {
        if (named.count(name)) return;
        QPDFObjectHandle settled = dests.settle(src, dest);
        if (settled.isArray()) named.emplace(name, settled);
      };
      const auto& names = dests.namesOf(src);
      for (const auto& [name, dest] : names.tree) add(name, dest);
      QPDFObjectHandle old = names.old;
      if (old.isDictionary())
        for (const auto& key : old.getKeys()) add(key.substr(1), old.getKey(key));
    }
    if (named.empty()) return;
    putNameTree(doc, "/Dests", named);
  }

  // Page labels, when a page of a labelled input is here: every page keeps the label its input
  // gave it; pages from an input without labels (or with none for that page) and pages of our
  // own are numbered by their place in the output. Entries go only where the numbering breaks.
  void pageLabels() {
    std::map<QPDF*, std::unique_ptr<PageLabels>> labels;
    for (QPDF* src : sources) {
      auto read = std::make_unique<PageLabels>(*src);
      if (!read->empty()) labels[src] = std::move(read);
    }
    if (labels.empty()) return;
    std::map<QPDFObjGen, const WholePage*> byOut;
    for (const auto& w : pages) byOut.emplace(w.outPage.getObjGen(), &w);
    const auto& all = doc.getAllPages();
    std::vector<QPDFObjectHandle> nums;
    std::optional<PageLabel> last;
    bool kept = false;  // a page kept a label of its input
    for (std::size_t i = 0; i < all.size(); ++i) {
      PageLabel label{"/D", std::nullopt, static_cast<long long>(i) + 1};
      auto found = byOut.find(all[i].getObjGen());
      if (found != byOut.end()) {
        auto helper = labels.find(found->second->src);
        if (helper != labels.end()) {
          if (auto own = helper->second->of(found->second->srcIndex)) {
            label = *own;
            kept = true;
          }
        }
      }
      if (!last || !label.continues(*last)) {
        nums.push_back(QPDFObjectHandle::newInteger(static_cast<long long>(i)));
        nums.push_back(label.dictionary());
      }
      last = label;
    }
    if (!kept) return;
    QPDFObjectHandle tree = QPDFObjectHandle::newDictionary();
    tree.replaceKey("/Nums", QPDFObjectHandle::newArray(nums));
    doc.getRoot().replaceKey("/PageLabels", doc.makeIndirectObject(tree));
  }
};

}  // namespace

void PdfEngine::Impl::finishWhole() {
  if (wholePages.empty()) {
    // Pages placed on sheets: their layers and output intent only.
    if (!sourceOrder.empty()) keepDocumentEntries({});
    return;
  }
  joinFields();
  DestinationMap dests(wholePages, *doc, objectCopier());
  DocumentPasses whole{*doc, objectCopier(), wholePages, dests, {}};
  for (const auto& w : wholePages)
    if (std::find(whole.sources.begin(), whole.sources.end(), w.src) == whole.sources.end())
      whole.sources.push_back(w.src);
  whole.links(pendingLinks);
  whole.bookmarks();
  whole.namedDestinations();
  whole.pageLabels();
  keepDocumentEntries([&](QPDF* src, QPDFObjectHandle dest) { return dests.settle(src, dest); });
  leaveOutUnusedResources();
}
