#pragma once
// Font lookup through fontconfig. Only scalable TrueType and CFF-flavoured OpenType files
// are returned: those are the ones that can be measured and embedded as subsets.
#include <optional>
#include <string>
#include <vector>

struct FontFace {
  std::string file;
  int index = 0;  // face index inside a collection
};

// The installed face of `family` nearest to the weight and slant asked for; none when the
// family is not really installed (fontconfig's fallback for an unknown name is refused).
// Thread-safe; answers are cached for the life of the process.
std::optional<FontFace> resolveFontFace(const std::string& family, bool bold, bool italic);

// An installed face that has a glyph for `cp`, nearest to the weight and slant asked for;
// none when no embeddable face has one. Cached like resolveFontFace.
std::optional<FontFace> resolveFallbackFace(char32_t cp, bool bold, bool italic);

// Every installed family with an embeddable face, in fontconfig's order, duplicates kept.
std::vector<std::string> installedFontFamilies();

// True when `installed` may stand in for a request of `requested`: the same name, ignoring
// case, or a metric-compatible clone of Helvetica, Arial, Times or Courier.
bool fontFamilyAccepts(const std::string& requested, const std::string& installed);
