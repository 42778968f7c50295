#include "pdf/engine/object_copier.h"

#include "pdf/engine/pdf_engine_failures.h"

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace pdf_engine_detail {

// The data of copied streams: read from the input's stream, as stored, when the output is
// written. The inputs stay open until then (closed ones are kept by the engine).
class ObjectCopier::Streams : public QPDFObjectHandle::StreamDataProvider {
 public:
  Streams() : StreamDataProvider(true) {}
  bool provideStreamData(QPDFObjGen const& og, Pipeline* pipeline, bool suppressWarnings, bool willRetry) override {
    auto found = from_.find(og);
    if (found == from_.end()) throw std::logic_error("no input for a copied stream");
    bool filtered = false;  // the overload without it answers whether it filtered, not success
    return found->second.pipeStreamData(pipeline, &filtered, 0, qpdf_dl_none, suppressWarnings, willRetry);
  }
  void add(QPDFObjGen og, QPDFObjectHandle foreign) { from_.emplace(og, foreign); }

 private:
  std::map<QPDFObjGen, QPDFObjectHandle> from_;
};

namespace {
bool libraryOnly_ = false;
}  // namespace

CopyTooDeep::CopyTooDeep(QPDFObjectHandle object)
    : std::runtime_error([&] {
        QPDF* src = object.getOwningQPDF();
        const std::string file = src ? std::filesystem::path(src->getFilename()).filename().string() : "an input";
        return damagedText(file, "its objects nest more than " + std::to_string(kMaxCopyLevels) + " levels deep");
      }()) {}

void LibraryCopies::check(QPDFObjectHandle foreign) {
  QPDF* src = foreign.getOwningQPDF();
  if (!src) return;
  auto& reserved = reserved_[src->getUniqueId()];
  // What this walk noted, taken back when it refuses: the library copies none of it then.
  std::vector<QPDFObjGen> noted;
  // The dictionaries, arrays and streams open in the walk, the first `depth` of `levels_`
  // (kept between walks, so a walk allocates little), each with what it holds that is still to
  // walk: what may hold more, as numbers and names end where they are.
  std::size_t depth = 0;
  auto enter = [&](QPDFObjectHandle object, bool top) {
    const bool dictionary = object.isDictionary();
    if (dictionary && object.isPagesObject()) return;
    if (object.isIndirect()) {
      const QPDFObjGen og = object.getObjGen();
      if (reserved.count(og)) return;
      // A page below the top is not crossed; copied at the top later, it is walked then.
      if (!top && dictionary && object.isPageObject()) return;
      reserved.insert(og);
      noted.push_back(og);
    }
    if (!dictionary && !object.isArray() && !object.isStream()) return;
    if (depth >= static_cast<std::size_t>(kMaxCopyLevels)) throw CopyTooDeep(object);
    if (depth == levels_.size()) levels_.emplace_back();
    Open& level = levels_[depth++];
    level.items.clear();
    level.next = 0;
    auto add = [&](QPDFObjectHandle item) {
      if (item.isIndirect() || item.isDictionary() || item.isArray()) level.items.push_back(item);
    };
    if (object.isStream()) {
      level.items.push_back(object.getDict());
    } else if (dictionary) {
      for (auto [key, value] : object.ditems()) add(value);
    } else {
      for (auto item : object.aitems()) add(item);
    }
  };
  try {
    enter(foreign, true);
    while (depth > 0) {
      Open& level = levels_[depth - 1];
      if (level.next == level.items.size()) {
        level.items.clear();
        --depth;
        continue;
      }
      enter(level.items[level.next++], false);  // `level` may move
    }
  } catch (...) {
    for (const QPDFObjGen& og : noted) reserved.erase(og);
    for (std::size_t i = 0; i < depth; ++i) levels_[i].items.clear();
    throw;
  }
}

void ObjectCopier::libraryOnly(bool on) { libraryOnly_ = on; }

ObjectCopier::ObjectCopier(QPDF& out) : out_(out), streams_(std::make_shared<Streams>()) {}

QPDFObjectHandle ObjectCopier::copy(QPDFObjectHandle foreign) {
  unfilled_.clear();  // what a copy that threw left
  pageDicts_.clear();
  mapped_.clear();
  try {
    QPDFObjectHandle made = foreign.isIndirect() ? copied(foreign)
                                                 : rebuild_(
                                                       foreign, [&](QPDFObjectHandle held) { return copied(held); },
                                                       [&](QPDFObjectHandle held) { return scalar(held); });
    fill();
    return made;
  } catch (...) {
    // A copy refused halfway leaves nothing for a later copy to find: what it made refers to
    // objects it never filled.
    for (auto [map, og] : mapped_) map->erase(og);
    mapped_.clear();
    throw;
  }
}

QPDFObjectHandle ObjectCopier::copied(QPDFObjectHandle foreign) {
  QPDF* src = foreign.getOwningQPDF();
  if (!src) throw std::logic_error("copying an object that belongs to no file");
  if (src == &out_) throw std::logic_error("copying an object of the output into it");
  auto [source, fresh] = sources_.try_emplace(src->getUniqueId());
  // A file with a form goes through the library's copier alone: the library's form helper
  // copies the fields of a copied page again through it, and objects that two copiers copied
  // would go out twice.
  if (fresh) source->second.library = libraryOnly_ || src->getRoot().getKey("/AcroForm").isDictionary();
  if (source->second.library) return library_.copy(foreign);
  return reference(foreign, source->second.map, true);
}

QPDFObjectHandle ObjectCopier::reference(QPDFObjectHandle foreign, Map& map, bool top) {
  const QPDFObjGen og = foreign.getObjGen();
  auto found = map.find(og);
  if (found != map.end() && !(top && found->second.isNull() && foreign.isPageObject())) return found->second;
  // The page tree is the output's own; a page is copied only when asked for.
  if (foreign.isPagesObject()) return QPDFObjectHandle::newNull();
  if (!top && foreign.isPageObject()) {
    QPDFObjectHandle none = QPDFObjectHandle::newNull();
    map[og] = none;
    return none;
  }
  // Made and mapped before it is filled, so that what refers back to it finds it.
  QPDFObjectHandle made = foreign.isStream() ? out_.newStream() : QPDFObjectHandle::newReserved(&out_);
  map[og] = made;
  mapped_.emplace_back(&map, og);
  unfilled_.push_back({foreign, made, &map});
  return made;
}

void ObjectCopier::fill() {
  auto shared = [&](QPDFObjectHandle item) { return scalar(item); };
  while (!unfilled_.empty()) {
    auto [foreign, made, map] = std::move(unfilled_.back());
    unfilled_.pop_back();
    auto held = [&, map = map](QPDFObjectHandle item) { return reference(item, *map, false); };
    // The library's copier does not walk into a direct dictionary typed as a page or a page
    // tree node: what it holds is settled once the walk is over, from what was copied anyway.
    auto pageDict = [&, map = map](QPDFObjectHandle node) {
      QPDFObjectHandle placed = QPDFObjectHandle::newDictionary();
      pageDicts_.push_back({node, placed, map});
      return placed;
    };
    if (made.isStream()) {
      QPDFObjectHandle dict = made.getDict();
      QPDFObjectHandle from = foreign.getDict();
      auto entries = from.getDictAsMap();
      if (from.getOwningQPDF() && Rebuilder::pageTyped(entries)) {
        pageDicts_.push_back({from, dict, map});
      } else {
        for (auto& [key, value] : entries)
          dict.replaceKey(key, value.isIndirect() ? held(value) : rebuild_(value, held, shared, pageDict));
      }
      streams_->add(made.getObjGen(), foreign);
      made.replaceStreamData(streams_, dict.getKey("/Filter"), dict.getKey("/DecodeParms"));
    } else if (foreign.isDictionary() || foreign.isArray()) {
      out_.replaceReserved(made, rebuild_(foreign, held, shared, pageDict));
    } else {
      // An object of its own: the library numbers the very object it is given, and the shared
      // one of this value fills direct places all over the output.
      out_.replaceReserved(made, foreign.shallowCopy());
    }
  }
  for (auto& [node, placed, map] : pageDicts_) {
    auto already = [&, map = map](QPDFObjectHandle item) {
      auto found = map->find(item.getObjGen());
      return found != map->end() ? found->second : QPDFObjectHandle::newNull();
    };
    for (auto& [key, value] : rebuild_(node, already, shared).getDictAsMap()) placed.replaceKey(key, value);
  }
  pageDicts_.clear();
}

QPDFObjectHandle ObjectCopier::scalar(QPDFObjectHandle foreign) {
  if (foreign.isInteger()) return integer(foreign.getIntValue());
  if (foreign.isName()) return name(foreign.getName());
  // As written: the same text, not only the same value.
  if (foreign.isReal()) return real(foreign.getRealValue());
  return foreign.shallowCopy();
}

namespace {

// The object `map` holds for `key`, made by `make` the first time.
template <class Map, class Key, class Make>
QPDFObjectHandle oneOf(Map& map, const Key& key, const Make& make) {
  auto found = map.find(key);
  if (found == map.end()) found = map.emplace(typename Map::key_type(key), make()).first;
  return found->second;
}

}  // namespace

QPDFObjectHandle ObjectCopier::integer(long long value) {
  return oneOf(integers_, value, [&] { return QPDFObjectHandle::newInteger(value); });
}

QPDFObjectHandle ObjectCopier::name(std::string_view name) {
  return oneOf(names_, name, [&] { return QPDFObjectHandle::newName(std::string(name)); });
}

QPDFObjectHandle ObjectCopier::real(const std::string& text) {
  return oneOf(reals_, text, [&] { return QPDFObjectHandle::newReal(text); });
}

}  // namespace pdf_engine_detail
