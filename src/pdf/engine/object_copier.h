// Copies objects of input files into the output document, as the library's copyForeignObject
// does (each object once per output, pages not crossed into, stream data read from the input
// when the output is written), for less than half its cost: the library's copy was a fifth of
// a book's whole-page run. Files with a form are still copied by the library (see copy()).
//
// One rule keeps the output whole, relied on as libqpdf 11.3 (Debian 12) behaves: its
// replaceReserved, replaceObject and makeIndirectObject give an object number to the very
// object they are handed, not to a copy, so every place that holds that object is written as a
// reference to it from then on. The copier shares one object per number and name, and the
// engine shares names and boxes between pages: no such shared object is ever handed to those
// three. Each indirect object of an input becomes an object of its own in the output, whatever
// it holds (Ghostscript and cairo write every stream's /Length as one); shared objects fill
// direct places only.
#pragma once

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <cstddef>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace pdf_engine_detail {

struct ObjGenHash {
  std::size_t operator()(const QPDFObjGen& og) const {
    return std::hash<long long>()((static_cast<long long>(og.getObj()) << 16) ^ og.getGen());
  }
};

// The most dictionaries, arrays and objects the library's copy may be inside at once. Its copy
// takes a stack frame for each (a chain of 52,000 objects overflowed a thread's 8 MB); no file
// of any writer nests a tenth as deep, article beads and field trees included.
inline constexpr int kMaxCopyLevels = 10000;

// A copy that would go deeper than kMaxCopyLevels; what() is the operator's message.
class CopyTooDeep : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
  // Names the file `object` is read from.
  explicit CopyTooDeep(QPDFObjectHandle object);
};

// The library's copies into one document (copyForeignObject, and what addPage and the form
// helper copy), each judged first by a walk from a list of what the library's copy will walk:
// in its order (keys sorted, pages not crossed, page tree nodes left out), each object once per
// input, as the library's own map of what it copied is kept. What an earlier copy took is not
// walked again, so a job costs what its objects cost.
class LibraryCopies {
 public:
  explicit LibraryCopies(QPDF& to) : to_(to) {}
  LibraryCopies(const LibraryCopies&) = delete;
  LibraryCopies& operator=(const LibraryCopies&) = delete;

  QPDFObjectHandle copy(QPDFObjectHandle foreign) {
    check(foreign);
    return to_.copyForeignObject(foreign);
  }
  // Throws CopyTooDeep, naming the input, where the library's copy of `foreign` into this
  // document would nest deeper than kMaxCopyLevels; notes what the copy takes.
  void check(QPDFObjectHandle foreign);

 private:
  struct Open {
    std::vector<QPDFObjectHandle> items;
    std::size_t next = 0;
  };
  QPDF& to_;
  std::map<unsigned long long, std::unordered_set<QPDFObjGen, ObjGenHash>> reserved_;  // by input
  std::vector<Open> levels_;
};

// Rebuilds direct dictionaries and arrays for another document, holding its place at each level
// of nesting in a list of its own rather than a stack frame, so that nesting as deep as the
// parser allows costs no stack. Kept between calls, so a copy allocates no list of its own.
class Rebuilder {
 public:
  // Whether a dictionary's entries type it as a page or a page tree node, as the library
  // tells them: a page may be typed by the string (Page) too, a node only by its name.
  static bool pageTyped(const std::map<std::string, QPDFObjectHandle>& entries) {
    auto type = entries.find("/Type");
    if (type == entries.end()) return false;
    QPDFObjectHandle name = type->second;
    return name.isNameAndEquals("/Page") || name.isNameAndEquals("/Pages") ||
           (name.isString() && name.getStringValue() == "Page");
  }

  // The value of `object` for another document: a dictionary or array rebuilt around what
  // `indirect` makes of the indirect objects it holds (at any depth), anything else through
  // `scalar`. Read whole, not through the library's item iterators, which cost more than the
  // copy. A direct dictionary typed as a page or a page tree node goes to `pageDict` instead,
  // when given, if it was read from a file (a copy made since belongs to none, and the
  // library's copier walks into that). None of them may rebuild with this same rebuilder.
  template <class Indirect, class Scalar, class PageDict = std::nullptr_t>
  QPDFObjectHandle operator()(QPDFObjectHandle object, const Indirect& indirect, const Scalar& scalar,
                              const PageDict& pageDict = nullptr) {
    if (!object.isDictionary() && !object.isArray()) return scalar(object);
    levels_.clear();  // what a walk that threw left
    open(object);
    if constexpr (!std::is_null_pointer_v<PageDict>)
      if (!object.isIndirect() && object.getOwningQPDF() && levels_.back().pageDict()) return pageDict(object);
    for (;;) {
      Level& level = levels_.back();
      if (level.done()) {
        QPDFObjectHandle made = level.made();
        levels_.pop_back();
        if (levels_.empty()) return made;
        levels_.back().current() = made;
        levels_.back().advance();
        continue;
      }
      QPDFObjectHandle& item = level.current();
      if (item.isIndirect()) {
        item = indirect(item);
      } else if (item.isDictionary() || item.isArray()) {
        const QPDFObjectHandle held = item;
        open(held);  // finished first; `level` and `item` may have moved
        if constexpr (!std::is_null_pointer_v<PageDict>) {
          if (held.getOwningQPDF() && levels_.back().pageDict()) {
            levels_.pop_back();
            levels_.back().current() = pageDict(held);
            levels_.back().advance();
          }
        }
        continue;
      } else {
        item = scalar(item);
      }
      level.advance();
    }
  }

 private:
  // A dictionary or array being rebuilt: its items, the one being rebuilt now first among those
  // left. Moving a level keeps the iterator: map nodes stay where they are.
  struct Level {
    bool dictionary = false;
    std::map<std::string, QPDFObjectHandle> entries;
    std::map<std::string, QPDFObjectHandle>::iterator entry;
    std::vector<QPDFObjectHandle> items;
    std::size_t item = 0;

    bool done() const { return dictionary ? entry == entries.end() : item == items.size(); }
    QPDFObjectHandle& current() { return dictionary ? entry->second : items[item]; }
    void advance() {
      if (dictionary) ++entry;
      else ++item;
    }
    bool pageDict() const { return dictionary && pageTyped(entries); }
    QPDFObjectHandle made() const {
      return dictionary ? QPDFObjectHandle::newDictionary(entries) : QPDFObjectHandle::newArray(items);
    }
  };
  void open(QPDFObjectHandle object) {
    Level& level = levels_.emplace_back();
    level.dictionary = object.isDictionary();
    if (level.dictionary) {
      level.entries = object.getDictAsMap();
      level.entry = level.entries.begin();
    } else {
      level.items = object.getArrayAsVector();
    }
  }

  std::vector<Level> levels_;
};

// rebuiltValue(object, indirect, scalar): Rebuilder's rebuild with a list of its own.
template <class Indirect, class Scalar>
QPDFObjectHandle rebuiltValue(QPDFObjectHandle object, const Indirect& indirect, const Scalar& scalar) {
  Rebuilder rebuild;
  return rebuild(object, indirect, scalar);
}

class ObjectCopier {
 public:
  explicit ObjectCopier(QPDF& out);
  ObjectCopier(const ObjectCopier&) = delete;
  ObjectCopier& operator=(const ObjectCopier&) = delete;

  // The output's copy of `foreign`, an indirect object of another file: made with everything it
  // refers to the first time, the same copy after. A page it refers to that is not copied yet
  // becomes null, as with the library; a page copied at the top is copied whole. A direct
  // dictionary or array is rebuilt around the copies of the indirect objects it holds; a direct
  // number or name comes back as the output's shared object of that value (never to be made
  // indirect). What it refers to is walked from a list, not by recursion: a chain of objects
  // is copied however long it is.
  QPDFObjectHandle copy(QPDFObjectHandle foreign);

  // The output's one object for this integer, name (with its slash) or real (by its text);
  // the engine's own names come from here too. Shared: for direct places only.
  QPDFObjectHandle integer(long long value);
  QPDFObjectHandle name(std::string_view name);
  QPDFObjectHandle real(const std::string& text);

  // For the tests: while set, copiers made after it send every input through the library's
  // copyForeignObject, the reference the engine's copier is compared with.
  static void libraryOnly(bool on);

  // The library's copies into this output: every copy the library makes into it, whoever asks,
  // goes through here.
  LibraryCopies& library() { return library_; }

 private:
  using Map = std::unordered_map<QPDFObjGen, QPDFObjectHandle, ObjGenHash>;
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
  };

  class Streams;
  // An indirect object at the top of a copy (or held by a direct one there).
  QPDFObjectHandle copied(QPDFObjectHandle foreign);
  // The output's object for indirect `foreign`: the one made before, or a new one, filled by
  // fill() once the walk gets to it.
  QPDFObjectHandle reference(QPDFObjectHandle foreign, Map& map, bool top);
  // Fills the objects reference() made until none is left.
  void fill();
  QPDFObjectHandle scalar(QPDFObjectHandle foreign);

  QPDF& out_;
  LibraryCopies library_{out_};
  struct Source {
    bool library = false;  // copied by the library's copier
    Map map;
  };
  std::map<unsigned long long, Source> sources_;  // by the input's unique id
  std::shared_ptr<Streams> streams_;
  // Output objects made for input objects and not filled yet.
  struct Unfilled {
    QPDFObjectHandle foreign;
    QPDFObjectHandle made;
    Map* map;
  };
  std::vector<Unfilled> unfilled_;
  // What the copy under way mapped, and in which input's map.
  std::vector<std::pair<Map*, QPDFObjGen>> mapped_;
  // Direct and stream dictionaries typed as pages or page tree nodes, and the output's
  // dictionaries they fill once everything else is copied.
  std::vector<Unfilled> pageDicts_;
  Rebuilder rebuild_;
  // Numbers and names never change in place: one object of a value serves every copy (a book's
  // links and boxes held some 30,000 of them, each an allocation of its own).
  std::unordered_map<long long, QPDFObjectHandle> integers_;
  std::unordered_map<std::string, QPDFObjectHandle, TextHash, std::equal_to<>> names_;
  std::unordered_map<std::string, QPDFObjectHandle> reals_;
};

}  // namespace pdf_engine_detail
