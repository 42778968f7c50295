/*
 * Converts between UTF-8 bytes and code points. One strict sequence reader serves both decoding
 * and validation, so they agree on what is malformed: decoding replaces it and goes on, validation
 * stops there. Reversal decodes, turns the code points round and encodes them again.
 */
#include "pdf/utf8.h"

#include <algorithm>

namespace utf8 {

namespace {

// The length of the well-formed sequence at text[i], its character in `cp`; 0 when none starts
// there.
std::size_t sequence(std::string_view text, std::size_t i, char32_t& cp) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const unsigned char c = p[i];
  std::size_t len = 0;
  char32_t min = 0;
  if (c < 0x80) {
    cp = c;
    return 1;
  }
  if ((c & 0xE0) == 0xC0) len = 2, cp = c & 0x1F, min = 0x80;
  else if ((c & 0xF0) == 0xE0) len = 3, cp = c & 0x0F, min = 0x800;
  else if ((c & 0xF8) == 0xF0) len = 4, cp = c & 0x07, min = 0x10000;
  else return 0;
  // Checked before any continuation byte is read, so a sequence cut off by the end of the text is
  // refused without reading past it.
  if (i + len > text.size()) return 0;
  for (std::size_t k = 1; k < len; ++k) {
    if ((p[i + k] & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (p[i + k] & 0x3F);
  }
  // The bit patterns alone would admit overlong forms: C0 80 yields 0, below the two-byte minimum
  // of 0x80.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

}  // namespace

std::u32string decode(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    char32_t cp = 0;
    const std::size_t len = sequence(text, i, cp);
    out.push_back(len ? cp : U'\uFFFD');
    // A failure moves on one byte only, so a good character after a broken sequence survives: E2
    // 82 41 gives U+FFFD, U+FFFD, "A".
    i += len ? len : 1;
  }
  return out;
}

bool valid(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    char32_t cp = 0;
    const std::size_t len = sequence(text, i, cp);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

void append(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    // For example, U+20AC becomes E2 82 AC.
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string reversed(std::string_view text) {
  std::u32string cps = decode(text);
  std::reverse(cps.begin(), cps.end());
  std::string out;
  out.reserve(text.size());
  for (char32_t cp : cps) append(out, cp);
  return out;
}

}  // namespace utf8
