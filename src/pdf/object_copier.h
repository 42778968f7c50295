// Copies objects of input files into the output document, as the library's copyForeignObject
// does (each object once per output, pages not crossed into, stream data read from the input
// when the output is written), for less than half its cost: the library's copy was a fifth of
// a book's whole-page run. Files with a form are still copied by the library (see copy()).
#pragma once

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace pdf_engine_detail {

// The value of `object` for another document: a dictionary or array rebuilt around what
// `indirect` makes of the indirect objects it holds (at any depth), anything else through
// `scalar`. Read whole, not through the library's item iterators, which cost more than the copy.
template <class Indirect, class Scalar>
QPDFObjectHandle rebuiltValue(QPDFObjectHandle object, const Indirect& indirect, const Scalar& scalar) {
  auto held = [&](QPDFObjectHandle item) {
    return item.isIndirect() ? indirect(item) : rebuiltValue(item, indirect, scalar);
  };
  if (object.isDictionary()) {
    auto items = object.getDictAsMap();
    for (auto& entry : items) entry.second = held(entry.second);
    return QPDFObjectHandle::newDictionary(items);
  }
  if (object.isArray()) {
    auto items = object.getArrayAsVector();
    for (auto& item : items) item = held(item);
    return QPDFObjectHandle::newArray(items);
  }
  return scalar(object);
}

class ObjectCopier {
 public:
  explicit ObjectCopier(QPDF& out);
  ObjectCopier(const ObjectCopier&) = delete;
  ObjectCopier& operator=(const ObjectCopier&) = delete;

  // The output's copy of `foreign`, an indirect object of another file: made with everything it
  // refers to the first time, the same copy after. A page it refers to that is not copied yet
  // becomes null, as with the library; a page copied at the top is copied whole. A direct
  // dictionary or array is rebuilt around the copies of the indirect objects it holds.
  QPDFObjectHandle copy(QPDFObjectHandle foreign);

  // The output's one object for this integer, name (with its slash) or real (by its text);
  // the engine's own names come from here too.
  QPDFObjectHandle integer(long long value);
  QPDFObjectHandle name(std::string_view name);
  QPDFObjectHandle real(const std::string& text);

 private:
  struct ObjGenHash {
    std::size_t operator()(const QPDFObjGen& og) const {
      return std::hash<long long>()((static_cast<long long>(og.getObj()) << 16) ^ og.getGen());
    }
  };
  using Map = std::unordered_map<QPDFObjGen, QPDFObjectHandle, ObjGenHash>;
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
  };

  class Streams;
  QPDFObjectHandle item(QPDFObjectHandle foreign, Map& map, bool top);
  QPDFObjectHandle value(QPDFObjectHandle foreign, Map& map);
  QPDFObjectHandle scalar(QPDFObjectHandle foreign);

  QPDF& out_;
  struct Source {
    bool library = false;  // copied by the library's copier
    Map map;
  };
  std::map<unsigned long long, Source> sources_;  // by the input's unique id
  std::shared_ptr<Streams> streams_;
  // Numbers and names never change in place: one object of a value serves every copy (a book's
  // links and boxes held some 30,000 of them, each an allocation of its own).
  std::unordered_map<long long, QPDFObjectHandle> integers_;
  std::unordered_map<std::string, QPDFObjectHandle, TextHash, std::equal_to<>> names_;
  std::unordered_map<std::string, QPDFObjectHandle> reals_;
};

}  // namespace pdf_engine_detail
