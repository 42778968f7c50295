#include "pdf/engine/drawing_reader.h"

#include "pdf/engine/pdf_objects.h"

#include <algorithm>
#include <array>
#include <set>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pdf_engine_detail {

const char* resourceKey(Named kind) {
  switch (kind) {
    case Named::XObject: return "/XObject";
    case Named::Font: return "/Font";
    case Named::Pattern: return "/Pattern";
    case Named::Shading: return "/Shading";
    case Named::ExtGState: return "/ExtGState";
    case Named::ColorSpace: return "/ColorSpace";
    case Named::Properties: return "/Properties";
  }
  return "";
}

void Operands::push(std::string operand) {
  if (count == 0) first = operand;
  else if (count == 1) second = operand;
  last = std::move(operand);
  ++count;
}

void Operands::append(const Operands& more) {
  if (more.count == 0) return;
  if (count == 0) {
    *this = more;
    return;
  }
  if (count == 1) second = more.first;
  last = more.last;
  count += more.count;
}

namespace {

// Each byte's class, looked up: the tokenizer asks of every byte of the content.
enum : std::uint8_t { kRegular, kWhite, kDelimiter };
constexpr std::array<std::uint8_t, 256> kClasses = [] {
  std::array<std::uint8_t, 256> classes{};
  for (unsigned char c : {'\0', '\t', '\n', '\f', '\r', ' '}) classes[c] = kWhite;
  for (unsigned char c : {'(', ')', '<', '>', '[', ']', '{', '}', '/', '%'}) classes[c] = kDelimiter;
  return classes;
}();

bool white(unsigned char c) { return kClasses[c] == kWhite; }
bool delimiter(unsigned char c) { return kClasses[c] != kRegular; }
bool regular(char c) { return kClasses[static_cast<unsigned char>(c)] == kRegular; }

// Where plain content (numbers, and operators that name nothing) may end: a delimiter other
// than white space, or the B of BI, BDC and the rest.
constexpr std::array<bool, 256> kMarks = [] {
  std::array<bool, 256> marks{};
  for (unsigned char c : {'(', ')', '<', '>', '[', ']', '{', '}', '/', '%', 'B'}) marks[c] = true;
  return marks;
}();

// The first mark at or after `at`, or the end: sixteen bytes a step where the processor can.
std::size_t nextMark(std::string_view s, std::size_t at) {
#if defined(__SSE2__)
  const auto bytes = [](char c) { return _mm_set1_epi8(c); };
  const __m128i parens = bytes(')'), angles = bytes('>'), open = bytes('{'), close = bytes('}');
  const __m128i slash = bytes('/'), percent = bytes('%'), b = bytes('B');
  const __m128i one = bytes(0x01), two = bytes(0x02), lower = bytes(0x20);
  for (; at + 16 <= s.size(); at += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + at));
    // ( and ) differ in their lowest bit, < and > in the next; [ ] are { } without 0x20.
    const __m128i folded = _mm_or_si128(v, lower);
    __m128i hit =
        _mm_or_si128(_mm_cmpeq_epi8(_mm_or_si128(v, one), parens), _mm_cmpeq_epi8(_mm_or_si128(v, two), angles));
    hit = _mm_or_si128(hit, _mm_or_si128(_mm_cmpeq_epi8(folded, open), _mm_cmpeq_epi8(folded, close)));
    hit = _mm_or_si128(hit, _mm_or_si128(_mm_cmpeq_epi8(v, slash), _mm_cmpeq_epi8(v, percent)));
    hit = _mm_or_si128(hit, _mm_cmpeq_epi8(v, b));
    if (const int found = _mm_movemask_epi8(hit)) return at + static_cast<std::size_t>(__builtin_ctz(found));
  }
#endif
  while (at < s.size() && !kMarks[static_cast<unsigned char>(s[at])]) ++at;
  return at;
}

// A word that is an operand, not an operator.
bool operandWord(std::string_view word) {
  const char c = word[0];
  return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || word == "true" || word == "false" ||
         word == "null";
}

int hexValue(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A name as written, its slash included, with its "#xx" escapes read.
std::string decoded(std::string_view raw) {
  if (raw.find('#') == std::string_view::npos) return std::string(raw);
  std::string name;
  for (std::size_t at = 0; at < raw.size();) {
    const int high = at + 2 < raw.size() ? hexValue(static_cast<unsigned char>(raw[at + 1])) : -1;
    const int low = at + 2 < raw.size() ? hexValue(static_cast<unsigned char>(raw[at + 2])) : -1;
    if (raw[at] == '#' && high >= 0 && low >= 0) {
      name += static_cast<char>(high * 16 + low);
      at += 3;
    } else {
      name += raw[at++];
    }
  }
  return name;
}

// Operands as the tokenizer meets them: views of the names as written ("" for anything else).
struct RawOperands {
  std::string_view first, second, last;
  std::size_t count = 0;
  void push(std::string_view operand) {
    if (count == 0) first = operand;
    else if (count == 1) second = operand;
    last = operand;
    ++count;
  }
  Operands owned() const { return {decoded(first), decoded(second), decoded(last), count}; }
};

// The name an operator uses, by where it stands among its operands; none for an operator that
// names nothing.
template <class Names>
void nameOf(std::string_view op, const Names& operands, std::vector<NameUse>& into) {
  if (op.empty() || op.size() > 3) return;
  auto add = [&](Named kind, const auto& name) {
    if (name.empty()) return;
    // Operands kept from another stream are read already.
    if constexpr (std::is_same_v<std::decay_t<decltype(name)>, std::string>) into.emplace_back(kind, name);
    else into.emplace_back(kind, decoded(name));
  };
  switch (op[0]) {
    case 'D':
      if (op == "Do") add(Named::XObject, operands.first);
      else if (op == "DP" && operands.count >= 2) add(Named::Properties, operands.second);
      break;
    case 'T':
      if (op == "Tf") add(Named::Font, operands.first);
      break;
    case 'g':
      if (op == "gs") add(Named::ExtGState, operands.first);
      break;
    case 's':
      if (op == "sh") add(Named::Shading, operands.first);
      // A pattern's colour components come before its name: the name is the last operand.
      else if (op == "scn") add(Named::Pattern, operands.last);
      break;
    case 'S':
      if (op == "SCN") add(Named::Pattern, operands.last);
      break;
    case 'c':
    case 'C':
      if (op == "cs" || op == "CS") add(Named::ColorSpace, operands.first);
      break;
    case 'B':
      if (op == "BDC" && operands.count >= 2) add(Named::Properties, operands.second);
      break;
  }
}

// Each name once, in the order first used.
void keepFirst(std::vector<NameUse>& names) {
  if (names.size() < 2) return;
  std::set<NameUse> met;
  std::vector<NameUse> kept;
  kept.reserve(names.size());
  for (auto& name : names)
    if (met.insert(name).second) kept.push_back(std::move(name));
  names = std::move(kept);
}

class Tokens {
 public:
  explicit Tokens(std::string_view bytes) : s_(bytes) {}

  StreamNames read() {
    StreamNames out;
    RawOperands operands;
    int depth = 0;  // inside arrays and dictionaries, which are one operand together
    while (skipWhite()) {
      const unsigned char c = s_[at_];
      // Numbers and operators first: most of any content.
      if (kClasses[c] == kRegular) {
        const std::size_t from = at_;
        while (at_ < s_.size() && kClasses[static_cast<unsigned char>(s_[at_])] == kRegular) ++at_;
        if (depth > 0) continue;
        const std::string_view word = s_.substr(from, at_ - from);
        if (operandWord(word)) {
          operands.push({});
          continue;
        }
        // An operator.
        if (!sawOperator_) {
          sawOperator_ = true;
          out.head = operands.owned();
          out.firstOp = word;
        } else {
          nameOf(word, operands, out.names);
        }
        operands = RawOperands();
        if (word == "BI" && !inlineImage(out)) return open(out);
        skipPlain(operands);
      } else if (c == '%') {
        while (at_ < s_.size() && s_[at_] != '\n' && s_[at_] != '\r') ++at_;
      } else if (c == '(') {
        if (!string()) return open(out);
        if (depth == 0) operands.push({});
      } else if (c == '<' && at_ + 1 < s_.size() && s_[at_ + 1] == '<') {
        at_ += 2;
        ++depth;
      } else if (c == '>' && at_ + 1 < s_.size() && s_[at_ + 1] == '>') {
        at_ += 2;
        if (depth > 0 && --depth == 0) operands.push({});
      } else if (c == '<') {
        const std::size_t end = s_.find('>', at_);
        if (end == std::string_view::npos) return open(out);
        at_ = end + 1;
        if (depth == 0) operands.push({});
      } else if (c == '[' || c == '{') {
        ++at_;
        ++depth;
      } else if (c == ']' || c == '}') {
        ++at_;
        if (depth > 0 && --depth == 0) operands.push({});
      } else if (c == '/') {
        const std::string_view name = this->name();
        if (depth == 0) operands.push(name);
      } else {
        ++at_;  // a stray closing delimiter reads as nothing
      }
    }
    if (depth > 0) out.endsOpen = true;
    if (sawOperator_) out.tail = operands.owned();
    else out.head = operands.owned();
    keepFirst(out.names);
    return out;
  }

 private:
  // Past white space; false at the end.
  bool skipWhite() {
    while (at_ < s_.size() && white(static_cast<unsigned char>(s_[at_]))) ++at_;
    return at_ < s_.size();
  }

  // Right after an operator: what follows up to the next mark is numbers and operators, and
  // names nothing (the operators there have no name among their operands). Jumps to the word
  // the mark stands in, with the numbers written since the last of those operators as its
  // operands.
  void skipPlain(RawOperands& operands) {
    const std::size_t from = at_;
    std::size_t to = nextMark(s_, at_);
    while (to > from && regular(s_[to - 1])) --to;
    at_ = to;
    // Back over the words before it to the last operator.
    std::size_t numbers = 0;
    while (to > from) {
      while (to > from && !regular(s_[to - 1])) --to;
      const std::size_t end = to;
      while (to > from && regular(s_[to - 1])) --to;
      if (to == end) break;
      if (!operandWord(s_.substr(to, end - to))) break;
      ++numbers;
    }
    for (; numbers > 0; --numbers) operands.push({});
  }

  StreamNames& open(StreamNames& out) {
    out.endsOpen = true;
    keepFirst(out.names);
    return out;
  }

  // Past a literal string, its parentheses balanced and escapes read; false when it never ends.
  bool string() {
    int nested = 0;
    for (++at_; at_ < s_.size(); ++at_) {
      const char c = s_[at_];
      if (c == '\\') ++at_;
      else if (c == '(') ++nested;
      else if (c == ')' && nested-- == 0) {
        ++at_;
        return true;
      }
    }
    return false;
  }

  // The name at the slash, as written.
  std::string_view name() {
    const std::size_t from = at_;
    for (++at_; at_ < s_.size() && !delimiter(static_cast<unsigned char>(s_[at_]));) ++at_;
    return s_.substr(from, at_ - from);
  }

  // After BI: its entries up to ID, the colour space it names kept, then its data up to an EI
  // standing alone. False when the image never ends.
  bool inlineImage(StreamNames& out) {
    bool spaceNext = false;
    int depth = 0;
    while (skipWhite()) {
      const unsigned char c = s_[at_];
      if (c == '/') {
        const std::string name = decoded(this->name());
        if (depth == 0 && spaceNext) out.names.emplace_back(Named::ColorSpace, name);
        spaceNext = depth == 0 && !spaceNext && (name == "/CS" || name == "/ColorSpace");
        continue;
      }
      if (c == '(') {
        if (!string()) return false;
      } else if (c == '[' || c == '<') {
        ++depth;
        ++at_;
      } else if (c == ']' || c == '>') {
        if (depth > 0) --depth;
        ++at_;
      } else if (c == '%') {
        while (at_ < s_.size() && s_[at_] != '\n' && s_[at_] != '\r') ++at_;
      } else {
        const std::size_t from = at_;
        while (at_ < s_.size() && !delimiter(static_cast<unsigned char>(s_[at_]))) ++at_;
        if (at_ == from) ++at_;
        if (depth == 0 && s_.substr(from, at_ - from) == "ID") return skipImageData();
      }
      spaceNext = false;
    }
    return false;
  }

  bool skipImageData() {
    for (std::size_t ei = s_.find("EI", at_); ei != std::string_view::npos; ei = s_.find("EI", ei + 1)) {
      const bool before = ei > at_ && white(static_cast<unsigned char>(s_[ei - 1]));
      const bool after = ei + 2 == s_.size() || white(static_cast<unsigned char>(s_[ei + 2]));
      if (before && after) {
        at_ = ei + 2;
        return true;
      }
    }
    return false;
  }

  std::string_view s_;
  std::size_t at_ = 0;
  bool sawOperator_ = false;
};

QPDFObjectHandle none() { return QPDFObjectHandle::newNull(); }

// Its own resources, or the page's: as readers take them.
Drawer drawing(Drawer::Kind kind, QPDFObjectHandle object, QPDFObjectHandle pageResources) {
  Drawer d{kind, object, pageResources, false};
  QPDFObjectHandle own = (object.isStream() ? object.getDict() : object).getKey("/Resources");
  d.lostOwn = lost(own);
  if (own.isDictionary()) d.resources = own;
  else d.pages = true;
  return d;
}

}  // namespace

StreamNames readStreamNames(std::string_view content) { return Tokens(content).read(); }

NamesUsed joinedNames(const std::vector<const StreamNames*>& streams) {
  NamesUsed used;
  Operands carried;
  bool open = false;
  for (const StreamNames* s : streams) {
    if (!s) {
      used.readable = false;
      carried.clear();
      continue;
    }
    used.names.insert(used.names.end(), s->names.begin(), s->names.end());
    // A stream that began inside another's string or array cannot be read on from it: its
    // names as read alone stand.
    if (open) carried.clear();
    carried.append(s->head);
    if (!s->firstOp.empty()) {
      nameOf(s->firstOp, carried, used.names);
      carried = s->tail;
    }
    open = s->endsOpen;
  }
  keepFirst(used.names);
  return used;
}

std::vector<Drawer> DrawingReader::top(QPDFObjectHandle page, QPDFObjectHandle pageResources,
                                       std::string* lostAnnotation) {
  std::vector<Drawer> found{{Drawer::Page, page, pageResources, false}};
  auto lostOne = [&](const char* what) {
    if (lostAnnotation && lostAnnotation->empty()) *lostAnnotation = what;
  };
  QPDFObjectHandle annots = page.isDictionary() ? page.getKey("/Annots") : none();
  if (lost(annots)) lostOne("annotations are missing");
  if (!annots.isArray()) return found;
  for (QPDFObjectHandle annot : annots.aitems()) {
    if (lost(annot)) lostOne("annotation is missing");
    if (!annot.isDictionary()) continue;
    QPDFObjectHandle ap = annot.getKey("/AP");
    if (lost(ap)) lostOne("annotation's appearance is missing");
    if (ap.isDictionary())
      for (auto [kind, look] : ap.getDictAsMap()) {
        if (lost(look)) lostOne("annotation's appearance is missing");
        if (look.isStream()) found.push_back(drawing(Drawer::Appearance, look, pageResources));
        else if (look.isDictionary())
          for (auto [state, stream] : look.getDictAsMap()) {
            if (lost(stream)) lostOne("annotation's appearance is missing");
            if (stream.isStream()) found.push_back(drawing(Drawer::Appearance, stream, pageResources));
          }
      }
    QPDFObjectHandle mk = annot.getKey("/MK");
    if (mk.isDictionary())
      for (const char* icon : {"/I", "/RI", "/IX"}) {
        QPDFObjectHandle shown = mk.getKey(icon);
        if (lost(shown)) lostOne("annotation's icon is missing");
        if (shown.isStream()) found.push_back(drawing(Drawer::Appearance, shown, pageResources));
      }
  }
  return found;
}

bool DrawingReader::libraryDecode(QPDFObjectHandle stream, std::string& out) {
  auto data = stream.getStreamData(qpdf_dl_specialized);
  out.assign(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
  return true;
}

bool DrawingReader::drawerOf(Named kind, QPDFObjectHandle item, QPDFObjectHandle pageResources, Drawer& out) {
  switch (kind) {
    case Named::XObject:
      if (!item.isStream() || !item.getDict().getKey("/Subtype").isNameAndEquals("/Form")) return false;
      out = drawing(Drawer::Form, item, pageResources);
      return true;
    case Named::Pattern:
      // A shading pattern draws no content of its own.
      if (!item.isStream() || !item.getDict().getKey("/PatternType").isInteger()) return false;
      out = drawing(Drawer::Pattern, item, pageResources);
      return true;
    case Named::Font:
      if (!item.isDictionary() || !item.getKey("/Subtype").isNameAndEquals("/Type3")) return false;
      out = drawing(Drawer::Glyphs, item, pageResources);
      return true;
    case Named::ExtGState: {
      QPDFObjectHandle mask = item.isDictionary() ? item.getKey("/SMask") : none();
      QPDFObjectHandle group = mask.isDictionary() ? mask.getKey("/G") : none();
      if (!group.isStream()) return false;
      out = drawing(Drawer::MaskGroup, group, pageResources);
      return true;
    }
    default: return false;
  }
}

std::vector<Drawer> DrawingReader::listed(QPDFObjectHandle resources, QPDFObjectHandle pageResources) {
  std::vector<Drawer> found;
  if (!resources.isDictionary()) return found;
  for (Named kind : kDrawingKinds) listedIn(kind, resources.getKey(resourceKey(kind)), pageResources, found);
  return found;
}

void DrawingReader::listedIn(Named kind, QPDFObjectHandle named, QPDFObjectHandle pageResources,
                             std::vector<Drawer>& into) {
  if (!named.isDictionary()) return;
  Drawer d;
  for (auto [name, item] : named.ditems())
    if (drawerOf(kind, item, pageResources, d)) into.push_back(d);
}

const StreamNames* DrawingReader::streamNames(QPDFObjectHandle stream) {
  auto [at, added] = read_.try_emplace(stream.getObjGen());
  if (added) {
    ++reads_;
    std::string data;
    bool decoded = false;
    try {
      // The library allocates a predictor's rows before it decodes anything.
      decoded = predictorRowsFit(stream) && decode_(stream, data);
    } catch (const std::exception&) {
      decoded = false;
    }
    if (decoded) at->second = std::make_unique<StreamNames>(readStreamNames(data));
  }
  return at->second.get();
}

NamesUsed DrawingReader::names(const Drawer& drawer) {
  QPDFObjectHandle object = drawer.object;
  std::vector<QPDFObjectHandle> streams;
  if (drawer.kind == Drawer::Page) {
    streams = streamsOf(object.getKey("/Contents"));
  } else if (drawer.kind == Drawer::Glyphs) {
    QPDFObjectHandle procs = object.getKey("/CharProcs");
    if (procs.isDictionary())
      for (auto [glyph, proc] : procs.ditems()) streams.push_back(proc);
  } else {
    streams.push_back(drawer.object);
  }
  std::vector<const StreamNames*> read;
  NamesUsed used;
  for (auto& stream : streams) {
    if (!stream.isStream()) continue;
    const StreamNames* names = streamNames(stream);
    if (drawer.kind == Drawer::Glyphs) {
      // Every glyph is content of its own.
      NamesUsed one = joinedNames({names});
      used.readable = used.readable && one.readable;
      used.names.insert(used.names.end(), one.names.begin(), one.names.end());
    } else {
      read.push_back(names);
    }
  }
  if (drawer.kind == Drawer::Glyphs) {
    keepFirst(used.names);
    return used;
  }
  return joinedNames(read);
}

std::vector<Drawer> DrawingReader::below(const Drawer& drawer, QPDFObjectHandle pageResources) {
  QPDFObjectHandle resources = drawer.resources;
  if (!resources.isDictionary()) return {};
  return below(drawer, names(drawer), pageResources);
}

std::vector<Drawer> DrawingReader::below(const Drawer& drawer, const NamesUsed& used, QPDFObjectHandle pageResources) {
  std::vector<Drawer> found;
  QPDFObjectHandle resources = drawer.resources;
  if (!resources.isDictionary()) return found;
  for (const auto& [kind, name] : used.names) {
    QPDFObjectHandle named = resources.getKey(resourceKey(kind));
    Drawer d;
    if (named.isDictionary() && drawerOf(kind, named.getKey(name), pageResources, d)) found.push_back(d);
  }
  return found;
}

}  // namespace pdf_engine_detail
