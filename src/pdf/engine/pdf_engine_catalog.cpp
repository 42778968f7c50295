// What an output keeps of its sources' own entries, apart from its pages: the document
// information, XMP metadata, output intents, viewer settings, language, opening destination,
// attachments and layers. Scripts and the tagged structure are left behind: neither can follow
// a part of a document's pages.
#include "pdf/engine/pdf_engine_impl.h"
#include "pdf/numbered_name.h"

namespace {

// The copy for the output of `src`'s catalog entry `key` when it is of the kind `is` tells.
template <class Is>
QPDFObjectHandle entryOf(QPDF* src, const char* key, ObjectCopier& copier, Is is) {
  QPDFObjectHandle root = src->getRoot();
  if (!root.hasKey(key)) return {};
  QPDFObjectHandle entry = root.getKey(key);
  if (!(entry.*is)()) return {};
  return copier.copy(entry);
}

// The groups an input's /OCGs lists, each once (groups are indirect: pages name them so).
std::vector<QPDFObjectHandle> groupsOf(QPDFObjectHandle props) {
  std::vector<QPDFObjectHandle> groups;
  QPDFObjectHandle listed = props.getKey("/OCGs");
  if (!listed.isArray()) return groups;
  std::set<QPDFObjGen> seen;
  for (auto g : listed.aitems())
    if (g.isIndirect() && g.isDictionary() && seen.insert(g.getObjGen()).second) groups.push_back(g);
  return groups;
}

// The state an optional content configuration gives each of `groups`: on, off, or none where
// it leaves a group as it was (/BaseState /Unchanged, which the default configuration reads as
// on). Its /ON and /OFF apply after its base state, /OFF last.
std::vector<std::optional<bool>> statesIn(QPDFObjectHandle config, const std::vector<QPDFObjectHandle>& groups,
                                          bool isDefault) {
  std::optional<bool> base = true;
  QPDFObjectHandle baseState = config.getKey("/BaseState");
  if (baseState.isNameAndEquals("/OFF")) base = false;
  else if (baseState.isNameAndEquals("/Unchanged") && !isDefault) base = std::nullopt;
  std::vector<std::optional<bool>> states(groups.size(), base);
  std::map<QPDFObjGen, std::size_t> at;
  for (std::size_t i = 0; i < groups.size(); ++i) at.emplace(groups[i].getObjGen(), i);
  for (const auto& [key, on] : {std::pair{"/ON", true}, std::pair{"/OFF", false}}) {
    QPDFObjectHandle listed = config.getKey(key);
    if (!listed.isArray()) continue;
    for (auto g : listed.aitems()) {
      if (!g.isIndirect()) continue;
      auto found = at.find(g.getObjGen());
      if (found != at.end()) states[found->second] = on;
    }
  }
  return states;
}

// An input's layers: its /OCProperties and the groups it lists.
struct Layers {
  QPDFObjectHandle props;
  std::vector<QPDFObjectHandle> groups;
};

// The layers of several inputs in one /OCProperties: every group, each input's default
// configuration kept for its own groups (their states, order in the layer panel, radio-button
// sets, locks and the view, print and export settings), and its other configurations likewise,
// each written to set its own groups alone.
class LayerMerge {
 public:
  LayerMerge(ObjectCopier& copier, std::vector<Layers>& inputs) : copier_(copier), inputs_(inputs) {}

  QPDFObjectHandle merged() {
    std::vector<QPDFObjectHandle> ocgs;
    for (auto& in : inputs_)
      for (auto g : in.groups) ocgs.push_back(copier_.copy(g));
    QPDFObjectHandle made = QPDFObjectHandle::newDictionary();
    made.replaceKey("/OCGs", QPDFObjectHandle::newArray(ocgs));
    made.replaceKey("/D", defaultConfig());
    std::vector<QPDFObjectHandle> configs;
    for (auto& in : inputs_) {
      QPDFObjectHandle listed = in.props.getKey("/Configs");
      if (!listed.isArray()) continue;
      for (auto config : listed.aitems())
        if (config.isDictionary()) configs.push_back(ownConfig(in, config));
    }
    if (!configs.empty()) made.replaceKey("/Configs", QPDFObjectHandle::newArray(configs));
    return made;
  }

 private:
  // The configuration's entries that hold no groups of its own: its name, creator, intent and
  // the way the panel lists it.
  void plainEntries(QPDFObjectHandle config, QPDFObjectHandle made) {
    for (const char* key : {"/Name", "/Creator", "/Intent", "/ListMode"})
      if (config.hasKey(key)) made.replaceKey(key, copier_.copy(config.getKey(key)));
  }

  // /ON and /OFF for `in`'s groups as `config` sets them; without `on`, only those off.
  void states(Layers& in, QPDFObjectHandle config, bool isDefault, std::vector<QPDFObjectHandle>* on,
              std::vector<QPDFObjectHandle>& off) {
    const auto set = statesIn(config, in.groups, isDefault);
    for (std::size_t i = 0; i < in.groups.size(); ++i) {
      if (!set[i] || (*set[i] && !on)) continue;
      (*set[i] ? *on : off).push_back(copier_.copy(in.groups[i]));
    }
  }

  QPDFObjectHandle defaultConfig() {
    QPDFObjectHandle made = QPDFObjectHandle::newDictionary();
    QPDFObjectHandle first = inputs_.front().props.getKey("/D");
    if (first.isDictionary()) plainEntries(first, made);
    // Groups are on unless /OFF says otherwise: the merged configuration has no /BaseState.
    std::vector<QPDFObjectHandle> off, order, rbGroups, locked;
    bool anyOrder = false;
    for (auto& in : inputs_) anyOrder = anyOrder || defaultOf(in).getKey("/Order").isArray();
    std::vector<std::pair<std::string, QPDFObjectHandle>> usage;
    for (auto& in : inputs_) {
      QPDFObjectHandle d = defaultOf(in);
      states(in, d, true, nullptr, off);
      orderOf(in, d, anyOrder, order);
      for (const auto& [key, into] : {std::pair{"/RBGroups", &rbGroups}, std::pair{"/Locked", &locked}}) {
        QPDFObjectHandle listed = d.getKey(key);
        if (!listed.isArray()) continue;
        for (auto item : listed.aitems()) into->push_back(copier_.copy(item));
      }
      usageOf(d, usage);
    }
    if (!off.empty()) made.replaceKey("/OFF", QPDFObjectHandle::newArray(off));
    if (!order.empty()) made.replaceKey("/Order", QPDFObjectHandle::newArray(order));
    if (!rbGroups.empty()) made.replaceKey("/RBGroups", QPDFObjectHandle::newArray(rbGroups));
    if (!locked.empty()) made.replaceKey("/Locked", QPDFObjectHandle::newArray(locked));
    if (!usage.empty()) {
      std::vector<QPDFObjectHandle> apps;
      for (auto& [key, app] : usage) apps.push_back(app);
      made.replaceKey("/AS", QPDFObjectHandle::newArray(apps));
    }
    return made;
  }

  // An input's default configuration, empty when it has none.
  static QPDFObjectHandle defaultOf(Layers& in) {
    QPDFObjectHandle d = in.props.getKey("/D");
    return d.isDictionary() ? d : QPDFObjectHandle::newDictionary();
  }

  // `in`'s part of the layer panel's order: its own, or its groups flat, as a panel shows the
  // groups of a document without an order, when another input has one.
  void orderOf(Layers& in, QPDFObjectHandle d, bool anyOrder, std::vector<QPDFObjectHandle>& order) {
    QPDFObjectHandle ownOrder = d.getKey("/Order");
    if (ownOrder.isArray()) {
      for (auto item : ownOrder.aitems()) order.push_back(copier_.copy(item));
    } else if (anyOrder) {
      for (auto g : in.groups) order.push_back(copier_.copy(g));
    }
  }

  // Usage applications by event and category, in the order first met: `d`'s added to `usage`.
  void usageOf(QPDFObjectHandle d, std::vector<std::pair<std::string, QPDFObjectHandle>>& usage) {
    QPDFObjectHandle as = d.getKey("/AS");
    if (!as.isArray()) return;
    for (auto app : as.aitems()) {
      if (!app.isDictionary()) continue;
      QPDFObjectHandle event = app.getKey("/Event");
      if (!(event.isNameAndEquals("/View") || event.isNameAndEquals("/Print") || event.isNameAndEquals("/Export")))
        continue;
      QPDFObjectHandle category = app.getKey("/Category");
      const std::string key = event.getName() + " " + (category.isArray() ? category.unparse() : "");
      auto found = std::find_if(usage.begin(), usage.end(), [&](const auto& u) { return u.first == key; });
      if (found == usage.end()) {
        QPDFObjectHandle merged = QPDFObjectHandle::newDictionary();
        merged.replaceKey("/Event", QPDFObjectHandle::newName(event.getName()));
        if (category.isArray()) merged.replaceKey("/Category", copier_.copy(category));
        merged.replaceKey("/OCGs", QPDFObjectHandle::newArray());
        usage.emplace_back(key, merged);
        found = std::prev(usage.end());
      }
      QPDFObjectHandle groups = app.getKey("/OCGs");
      if (groups.isArray())
        for (auto g : groups.aitems())
          if (g.isIndirect()) found->second.getKey("/OCGs").appendItem(copier_.copy(g));
    }
  }

  // Another configuration of `in`, setting `in`'s groups as it did and leaving the others.
  QPDFObjectHandle ownConfig(Layers& in, QPDFObjectHandle config) {
    QPDFObjectHandle made = QPDFObjectHandle::newDictionary();
    plainEntries(config, made);
    made.replaceKey("/BaseState", QPDFObjectHandle::newName("/Unchanged"));
    std::vector<QPDFObjectHandle> on, off;
    states(in, config, false, &on, off);
    if (!on.empty()) made.replaceKey("/ON", QPDFObjectHandle::newArray(on));
    if (!off.empty()) made.replaceKey("/OFF", QPDFObjectHandle::newArray(off));
    for (const char* key : {"/Order", "/RBGroups", "/Locked", "/AS"})
      if (config.getKey(key).isArray()) made.replaceKey(key, copier_.copy(config.getKey(key)));
    return made;
  }

  ObjectCopier& copier_;
  std::vector<Layers>& inputs_;
};

// Sources in the order they were opened.
std::vector<QPDF*> inOpeningOrder(const std::map<QPDF*, int>& sourceOrder) {
  std::vector<std::pair<int, QPDF*>> byOrder;
  for (const auto& [src, order] : sourceOrder) byOrder.emplace_back(order, src);
  std::sort(byOrder.begin(), byOrder.end());
  std::vector<QPDF*> all;
  for (const auto& [order, src] : byOrder) all.push_back(src);
  return all;
}

// Layers: the groups of every source, so that what the placed or copied content names keeps
// its visibility (a layer hidden by default stays hidden, in print too).
void keepLayers(QPDFObjectHandle root, ObjectCopier& copying, const std::vector<QPDF*>& all) {
  std::vector<Layers> layers;
  for (QPDF* src : all) {
    QPDFObjectHandle props = src->getRoot().getKey("/OCProperties");
    if (!props.isDictionary()) continue;
    Layers in{props, groupsOf(props)};
    if (!in.groups.empty()) layers.push_back(std::move(in));
  }
  if (layers.size() == 1) root.replaceKey("/OCProperties", copying.copy(layers.front().props));
  else if (layers.size() > 1) root.replaceKey("/OCProperties", LayerMerge(copying, layers).merged());
}

void keepInformation(QPDF& doc, QPDF* first, ObjectCopier& copying) {
  QPDFObjectHandle info = first->getTrailer().getKey("/Info");
  if (!info.isDictionary()) return;
  QPDFObjectHandle copied = copying.copy(info);
  doc.getTrailer().replaceKey("/Info", copied.isIndirect() ? copied : doc.makeIndirectObject(copied));
}

void keepViewerSettings(QPDFObjectHandle root, QPDF* first, ObjectCopier& copying) {
  QPDFObjectHandle firstRoot = first->getRoot();
  if (auto xmp = entryOf(first, "/Metadata", copying, &QPDFObjectHandle::isStream); xmp.isInitialized())
    root.replaceKey("/Metadata", xmp);
  if (auto prefs = entryOf(first, "/ViewerPreferences", copying, &QPDFObjectHandle::isDictionary);
      prefs.isInitialized())
    root.replaceKey("/ViewerPreferences", prefs);
  if (firstRoot.getKey("/PageLayout").isName())
    root.replaceKey("/PageLayout", QPDFObjectHandle::newName(firstRoot.getKey("/PageLayout").getName()));
  if (firstRoot.getKey("/Lang").isString()) root.replaceKey("/Lang", stringCopy(firstRoot.getKey("/Lang")));
}

// A destination, mapped as links are, when its page is here; an action of another kind (a
// script) stays behind.
void keepOpening(QPDFObjectHandle root, QPDF* first, ObjectCopier& copying,
                 const std::function<QPDFObjectHandle(QPDF*, QPDFObjectHandle)>& settle) {
  QPDFObjectHandle firstRoot = first->getRoot();
  if (!firstRoot.hasKey("/OpenAction")) return;
  QPDFObjectHandle open = firstRoot.getKey("/OpenAction");
  const bool action = isGoTo(open);
  QPDFObjectHandle dest;
  if (action) dest = settle(first, open.getKey("/D"));
  else if (open.isArray() || open.isName() || open.isString()) dest = settle(first, open);
  if (!dest.isInitialized() || !dest.isArray()) return;
  if (!action) {
    root.replaceKey("/OpenAction", dest);
    return;
  }
  root.replaceKey("/OpenAction", goToAction(copying, dest));
}

// Attachments of every source in one name tree, a second of one name numbered, and the
// associated files (/AF) among them; returns the tree's entries.
std::map<std::string, QPDFObjectHandle> keepAttachments(QPDF& doc, ObjectCopier& copying,
                                                        const std::vector<QPDF*>& whole) {
  std::map<std::string, QPDFObjectHandle> attached;  // by the name's bytes, the tree's order
  for (QPDF* src : whole) {
    QPDFObjectHandle names = src->getRoot().getKey("/Names");
    if (!names.isDictionary()) continue;
    QPDFObjectHandle tree = names.getKey("/EmbeddedFiles");
    if (!tree.isDictionary()) continue;
    std::set<std::string> own;
    for (auto [key, spec] : treeEntries<std::string>(tree, "/Names", false)) {
      if (!spec.isDictionary() || !own.insert(key).second) continue;
      QPDFObjectHandle copied;
      keeping("attached file", [&] { copied = copying.copy(spec); });
      if (!copied.isInitialized()) continue;
      std::string name = key;
      if (attached.count(name)) {
        // Renamed as the reader shows it, its file name with it.
        const std::string shown = QPDFObjectHandle::newString(key).getUTF8Value();
        int n = 2;
        while (attached.count(name = QPDFObjectHandle::newUnicodeString(numbered_name(shown, n)).getStringValue())) ++n;
        for (const char* fileKey : {"/UF", "/F"}) {
          QPDFObjectHandle shownAs = copied.getKey(fileKey);
          if (shownAs.isString())
            copied.replaceKey(fileKey, QPDFObjectHandle::newUnicodeString(numbered_name(shownAs.getUTF8Value(), n)));
        }
      }
      attached.emplace(name, copied);
    }
  }
  if (attached.empty()) return attached;
  putNameTree(doc, "/EmbeddedFiles", attached);
  // A document's associated files are file specifications of its attachments: those kept.
  std::set<QPDFObjGen> kept;
  for (const auto& [name, spec] : attached)
    if (spec.isIndirect()) kept.insert(spec.getObjGen());
  std::vector<QPDFObjectHandle> associated;
  keeping("associated files", [&] {
    for (QPDF* src : whole) {
      QPDFObjectHandle af = src->getRoot().getKey("/AF");
      if (!af.isArray()) continue;
      for (auto spec : af.aitems()) {
        if (!spec.isIndirect() || !spec.isDictionary()) continue;
        QPDFObjectHandle copied = copying.copy(spec);
        if (kept.erase(copied.getObjGen())) associated.push_back(copied);
      }
    }
  });
  if (!associated.empty()) doc.getRoot().replaceKey("/AF", QPDFObjectHandle::newArray(associated));
  return attached;
}

// The panel the viewer opens with, when what it shows came along (the bookmarks decide for
// theirs).
void keepPageMode(QPDFObjectHandle root, QPDF* first, bool attachments) {
  QPDFObjectHandle mode = first->getRoot().getKey("/PageMode");
  if (mode.isName() && !root.hasKey("/PageMode") && !mode.isNameAndEquals("/UseOutlines") &&
      !(mode.isNameAndEquals("/UseOC") && !root.hasKey("/OCProperties")) &&
      !(mode.isNameAndEquals("/UseAttachments") && !attachments))
    root.replaceKey("/PageMode", QPDFObjectHandle::newName(mode.getName()));
}

}  // namespace

void PdfEngine::Impl::keepDocumentEntries(const std::function<QPDFObjectHandle(QPDF*, QPDFObjectHandle)>& settle) {
  ObjectCopier& copying = objectCopier();
  QPDFObjectHandle root = doc->getRoot();
  const std::vector<QPDF*> all = inOpeningOrder(sourceOrder);
  QPDF* first = primarySource();

  // The printing condition: the primary source's, for pages placed on sheets too.
  keeping("output intents", [&] {
    if (auto intents = entryOf(first, "/OutputIntents", copying, &QPDFObjectHandle::isArray); intents.isInitialized())
      root.replaceKey("/OutputIntents", intents);
  });
  keeping("layers", [&] { keepLayers(root, copying, all); });

  // What a document says of itself goes with its pages copied whole, never onto new sheets (a
  // new document, whose claims such as PDF/X would no longer hold), nor into one where some of
  // its pages were placed so; of the sources, those whose pages are here.
  if (placedPages) return;
  std::set<QPDF*> present;
  if (!wholePages.empty()) {
    std::set<QPDFObjGen> here;
    for (const auto& p : doc->getAllPages()) here.insert(p.getObjGen());
    for (const auto& w : wholePages)
      if (here.count(w.outPage.getObjGen())) present.insert(w.src);
  }
  if (!present.count(first)) return;
  std::vector<QPDF*> whole;
  for (QPDF* src : all)
    if (present.count(src)) whole.push_back(src);
  keeping("document information", [&] { keepInformation(*doc, first, copying); });
  keeping("viewer settings", [&] { keepViewerSettings(root, first, copying); });
  keeping("opening destination", [&] { keepOpening(root, first, copying, settle); });
  const bool attachments = !keepAttachments(*doc, copying, whole).empty();
  keepPageMode(root, first, attachments);
  settleClaim();  // a claim it cannot judge it drops: never left to keeping()
}
