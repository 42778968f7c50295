#pragma once
// What a page draws: the names its content uses, of which kind, and what else draws because of
// them (forms, tiling patterns, Type 3 glyphs, soft masks' groups, annotation appearances and
// icons), each with the resources it draws with. The one reading every walk over a page's
// drawing stands on (nesting, lost resources, unused resources, the renderer's copy); each walk
// keeps its own bound, seen set and use of the answer.
//
// A content stream's names are read once per stream object, by one tokenizer over its decoded
// bytes; what is left open at the end of one stream of a content array is read on with the next.
#include <qpdf/QPDFObjectHandle.hh>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pdf_engine_detail {

// The kinds of resource content names, as the resource dictionary keys them.
enum class Named : std::uint8_t { XObject, Font, Pattern, Shading, ExtGState, ColorSpace, Properties };
inline constexpr std::array<Named, 7> kAllNamed = {Named::XObject,   Named::Font,      Named::Pattern,
                                                   Named::Shading,   Named::ExtGState, Named::ColorSpace,
                                                   Named::Properties};
// "/XObject", "/Font", ...
const char* resourceKey(Named kind);

using NameUse = std::pair<Named, std::string>;  // the name with its slash, #xx read

// The operands of an operator, as far as a name reader needs them: the first, the second and
// the last ("" for one that is no name), and how many there were.
struct Operands {
  std::string first, second, last;
  std::size_t count = 0;
  void push(std::string operand);
  void append(const Operands& more);
  void clear() { *this = Operands(); }
};

// What one stream's content names by itself, and what it leaves to the streams around it in a
// content array: the operands before its first operator (which end a command the stream before
// began), that operator, and the operands after its last one.
struct StreamNames {
  std::vector<NameUse> names;  // each once, in the order first used
  Operands head;
  std::string firstOp;    // empty when the stream has no operator
  bool endsOpen = false;  // its end is inside a string, array, dictionary or inline image
  Operands tail;
};

// Reads `content` as a content stream's tokens: strings, comments, hexadecimal strings, arrays
// and dictionaries are passed over; inline images give the colour space they name and their data
// is skipped.
StreamNames readStreamNames(std::string_view content);

// What the streams of one drawer name, read as one content: `readable` false when one of them
// could not be decoded (its names are then not known).
struct NamesUsed {
  std::vector<NameUse> names;
  bool readable = true;
};
// Joins the names of a content array's streams, in order.
NamesUsed joinedNames(const std::vector<const StreamNames*>& streams);

// Something that draws content.
struct Drawer {
  enum Kind : std::uint8_t { Page, Form, Pattern, Glyphs, MaskGroup, Appearance };
  Kind kind = Page;
  QPDFObjectHandle object;     // the page, the stream, or the Type 3 font (Glyphs)
  QPDFObjectHandle resources;  // what its names are looked up in: its own, or the page's
  bool lostOwn = false;        // its own resources are a reference to nothing
  bool pages = false;          // it has none of its own: `resources` are the page's
};

// The reading, for one document. `decode` gives a stream's decoded data, false when it cannot.
class DrawingReader {
 public:
  using Decode = std::function<bool(QPDFObjectHandle stream, std::string& out)>;
  explicit DrawingReader(Decode decode) : decode_(std::move(decode)) {}

  // The page's content, drawn with `pageResources` (its own or inherited), and then what its
  // annotations show: every appearance state and /MK icon, each with its own resources or the
  // page's.
  // `lostAnnotation`, when given, is set to what of the annotations is a reference the file
  // does not hold, in a refusal's words ("annotation's appearance is missing").
  static std::vector<Drawer> top(QPDFObjectHandle page, QPDFObjectHandle pageResources,
                                 std::string* lostAnnotation = nullptr);
  // An item of `resources` under `kind` that draws content of its own (a form, a tiling pattern,
  // a Type 3 font, a graphics state's soft-mask group), as a drawer with the resources it draws
  // with; false for one that draws nothing itself.
  static bool drawerOf(Named kind, QPDFObjectHandle item, QPDFObjectHandle pageResources, Drawer& out);
  // What everything `resources` lists under the kinds that draw may draw, whether used or not.
  static std::vector<Drawer> listed(QPDFObjectHandle resources, QPDFObjectHandle pageResources);
  // The same of one sub-dictionary, `named`, listed under `kind`; added to `into`.
  static void listedIn(Named kind, QPDFObjectHandle named, QPDFObjectHandle pageResources, std::vector<Drawer>& into);
  // The kinds `listed` follows: those whose items can draw content of their own.
  static constexpr std::array<Named, 4> kDrawingKinds = {Named::ExtGState, Named::Font, Named::Pattern, Named::XObject};

  // What the drawer's content names (a page's streams read as one, every glyph of a Type 3 font).
  NamesUsed names(const Drawer& drawer);
  // What the names the drawer uses lead to that draws, each once.
  std::vector<Drawer> below(const Drawer& drawer, QPDFObjectHandle pageResources);
  // The same from its names read already.
  static std::vector<Drawer> below(const Drawer& drawer, const NamesUsed& used, QPDFObjectHandle pageResources);

  // A decode for the reading: the library's, as readers decode content.
  static bool libraryDecode(QPDFObjectHandle stream, std::string& out);

  // The streams whose names were read: each stream object once.
  std::size_t streamsRead() const { return reads_; }

 private:
  const StreamNames* streamNames(QPDFObjectHandle stream);

  Decode decode_;
  // By stream; null for one that could not be decoded.
  std::map<QPDFObjGen, std::unique_ptr<StreamNames>> read_;
  std::size_t reads_ = 0;
};

}  // namespace pdf_engine_detail
