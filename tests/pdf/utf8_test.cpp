// UTF-8 as the engine reads text and the stamp reads data files: what counts as well formed,
// what an ill-formed byte reads as, and that characters go back out as they came in.
#include <gtest/gtest.h>

#include <string>

#include "pdf/utf8.h"

namespace {

TEST(Utf8, IllFormedBytesAreToldAndReadAsReplacementCharacters) {
  struct Case {
    const char* name;
    std::string bytes;
    bool valid;
    std::u32string chars;
  };
  const std::vector<Case> cases = {
      {"ASCII, Latin, Hebrew, an emoji", "a\xC3\xA9\xD7\xA9\xF0\x9F\x98\x80", true, U"a\u00E9\u05E9\U0001F600"},
      {"the last character there is", "\xF4\x8F\xBF\xBF", true, U"\U0010FFFF"},
      {"a stray continuation byte", "a\x80z", false, U"a\uFFFDz"},
      {"a sequence cut short by the end", "a\xE2\x82", false, U"a\uFFFD\uFFFD"},
      {"a sequence cut short by a letter", "\xE2\x82z", false, U"\uFFFD\uFFFDz"},
      {"an overlong slash", "\xC0\xAF", false, U"\uFFFD\uFFFD"},
      {"a surrogate", "\xED\xA0\x80", false, U"\uFFFD\uFFFD\uFFFD"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", false, U"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"a Windows-1252 quote", "\x93Zo\xEB\x94", false, U"\uFFFDZo\uFFFD\uFFFD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(utf8::valid(c.bytes), c.valid);
    EXPECT_EQ(utf8::decode(c.bytes), c.chars);
    std::string again;
    for (char32_t cp : c.chars) utf8::append(again, cp);
    if (c.valid) {
      EXPECT_EQ(again, c.bytes);
    }
    EXPECT_EQ(utf8::decode(utf8::reversed(c.bytes)), std::u32string(c.chars.rbegin(), c.chars.rend()));
  }
}

}  // namespace
