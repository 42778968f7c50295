/*
 * Finds a font file and face index that can be embedded, starting from a family name or from a
 * single character. Both lookups build a fontconfig pattern and hand it to firstFace(), which
 * walks the candidates from nearest to farthest and takes the first outline TrueType or CFF face
 * that passes the caller's own test. Answers, failures included, stay in static maps. One mutex
 * covers those maps and the fontconfig calls; the helpers take no lock themselves and rely on the
 * caller holding it.
 */
#include "pdf/fonts/font_resolve.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <utility>

namespace {

// Folds ASCII letters only, so the bytes of a UTF-8 family name stay intact and the locale has no
// say.
std::string lower(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

// fontconfig always answers with something; for the classic base fonts the answer is a
// clone under another name, which is what we want.
const std::map<std::string, std::vector<std::string>>& metricClones() {
  static const std::vector<std::string> sans = {"nimbus sans", "nimbus sans l", "liberation sans", "arimo",
                                                "tex gyre heros"};
  static const std::vector<std::string> serif = {"nimbus roman", "nimbus roman no9 l", "liberation serif", "tinos",
                                                 "tex gyre termes"};
  static const std::vector<std::string> mono = {"nimbus mono ps", "nimbus mono l", "liberation mono", "cousine",
                                                "tex gyre cursor"};
  // Keys and clone names must be in lower case, because fontFamilyAccepts() folds both sides
  // before it looks here.
  static const std::map<std::string, std::vector<std::string>> clones = {
      {"helvetica", sans},        {"arial", sans},   {"times", serif},
      {"times new roman", serif}, {"courier", mono}, {"courier new", mono},
  };
  return clones;
}

// Outline fonts only: bitmap-only sfnt files (colour emoji, .otb) cannot be drawn at any size.
bool embeddable(FcPattern* font) {
  FcBool outline = FcFalse;
  if (FcPatternGetBool(font, FC_OUTLINE, 0, &outline) != FcResultMatch || !outline) return false;
  FcChar8* format = nullptr;
  if (FcPatternGetString(font, FC_FONTFORMAT, 0, &format) != FcResultMatch) return false;
  const std::string f = reinterpret_cast<const char*>(format);
  return f == "TrueType" || f == "CFF";
}

std::vector<std::string> familiesOf(FcPattern* font) {
  std::vector<std::string> names;
  FcChar8* name = nullptr;
  for (int i = 0; FcPatternGetString(font, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
    names.emplace_back(reinterpret_cast<const char*>(name));
  }
  return names;
}

std::mutex& fcMutex() {
  static std::mutex m;
  return m;
}

FcConfig* config() {
  static FcConfig* const cfg = [] {
    FcInit();
    return FcConfigGetCurrent();
  }();
  return cfg;
}

}  // namespace

// The relation runs one way: a request for "Arial" accepts an installed "Liberation Sans", but a
// request for "Liberation Sans" does not accept "Arial".
bool fontFamilyAccepts(const std::string& requested, const std::string& installed) {
  const std::string req = lower(requested);
  const std::string inst = lower(installed);
  if (req == inst) return true;
  const auto& clones = metricClones();
  auto it = clones.find(req);
  return it != clones.end() && std::find(it->second.begin(), it->second.end(), inst) != it->second.end();
}

namespace {

// The best embeddable face for `pat` (plus weight, slant and outline) that `accepts` takes.
// Sorted rather than matched: the best face may be a Type 1 file, which we skip in favour of
// the next OpenType/TrueType face. Takes ownership of `pat`; call with the lock held.
template <class Accepts>
std::optional<FontFace> firstFace(FcPattern* pat, bool bold, bool italic, Accepts accepts) {
  FcConfig* cfg = config();
  FcPatternAddInteger(pat, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pat, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(cfg, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult res = FcResultNoMatch;
  std::optional<FontFace> result;
  // FcFalse asks for the untrimmed list, so faces that add no new characters remain as candidates
  // for the loop below.
  FcFontSet* set = FcFontSort(cfg, pat, FcFalse, nullptr, &res);
  if (set) {
    for (int i = 0; i < set->nfont && !result; ++i) {
      FcPattern* font = set->fonts[i];
      if (!embeddable(font) || !accepts(font)) continue;
      FcChar8* file = nullptr;
      int index = 0;
      if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch) continue;
      FcPatternGetInteger(font, FC_INDEX, 0, &index);
      // For variable fonts fontconfig keeps a named-instance number in the upper 16 bits; the mask
      // leaves the face index, so 0x10002 becomes 2.
      result = FontFace{reinterpret_cast<const char*>(file), index & 0xFFFF};
    }
    FcFontSetDestroy(set);
  }
  FcPatternDestroy(pat);
  return result;
}

}  // namespace

std::optional<FontFace> resolveFontFace(const std::string& family, bool bold, bool italic) {
  if (family.empty()) return std::nullopt;
  std::lock_guard<std::mutex> lock(fcMutex());
  static std::map<std::string, std::optional<FontFace>> cache;
  // The newline separates name from style: "Arial" in bold italic gives "arial\nbi", in plain
  // italic "arial\ni".
  const std::string key = lower(family) + (bold ? "\nb" : "\n") + (italic ? "i" : "");
  if (auto it = cache.find(key); it != cache.end()) return it->second;

  FcPattern* pat = FcPatternCreate();
  FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  auto result = firstFace(pat, bold, italic, [&](FcPattern* font) {
    for (const auto& name : familiesOf(font))
      if (fontFamilyAccepts(family, name)) return true;
    return false;
  });
  // A refusal is stored too, so a family installed later is not noticed by a process that has
  // already asked for it.
  cache.emplace(key, result);
  return result;
}

std::optional<FontFace> resolveFallbackFace(char32_t cp, bool bold, bool italic) {
  std::lock_guard<std::mutex> lock(fcMutex());
  static std::map<std::pair<char32_t, int>, std::optional<FontFace>> cache;
  const auto key = std::make_pair(cp, (bold ? 2 : 0) | (italic ? 1 : 0));
  if (auto it = cache.find(key); it != cache.end()) return it->second;

  FcPattern* pat = FcPatternCreate();
  FcCharSet* wanted = FcCharSetCreate();
  FcCharSetAddChar(wanted, static_cast<FcChar32>(cp));
  FcPatternAddCharSet(pat, FC_CHARSET, wanted);
  // The pattern holds its own reference to the set, so ours can be dropped here.
  FcCharSetDestroy(wanted);
  auto result = firstFace(pat, bold, italic, [&](FcPattern* font) {
    FcCharSet* has = nullptr;
    // Sorting merely ranks faces by coverage and may put one without the character first, hence
    // the explicit test.
    return FcPatternGetCharSet(font, FC_CHARSET, 0, &has) == FcResultMatch &&
           FcCharSetHasChar(has, static_cast<FcChar32>(cp));
  });
  cache.emplace(key, result);
  return result;
}

std::vector<std::string> installedFontFamilies() {
  std::lock_guard<std::mutex> lock(fcMutex());
  std::vector<std::string> names;
  FcPattern* pat = FcPatternCreate();
  // fontconfig returns just the properties listed here, so whatever embeddable() and familiesOf()
  // read has to be named.
  FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, FC_FONTFORMAT, FC_OUTLINE, nullptr);
  FcFontSet* set = FcFontList(config(), pat, os);
  if (set) {
    for (int i = 0; i < set->nfont; ++i) {
      if (!embeddable(set->fonts[i])) continue;
      for (auto& name : familiesOf(set->fonts[i])) names.push_back(std::move(name));
    }
    FcFontSetDestroy(set);
  }
  FcObjectSetDestroy(os);
  FcPatternDestroy(pat);
  return names;
}
