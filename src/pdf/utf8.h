#pragma once
// UTF-8, the form every text of the program is held in: reading it into characters, writing
// characters, and telling whether bytes are UTF-8 at all.
#include <string>
#include <string_view>

namespace utf8 {

// The characters of `text`; every byte that starts no well-formed sequence (a stray
// continuation byte, a sequence cut short, an overlong form, a surrogate, beyond U+10FFFF)
// reads as U+FFFD.
std::u32string decode(std::string_view text);
// Whether `text` is well-formed UTF-8 throughout.
bool valid(std::string_view text);
// Appends the character `cp`.
void append(std::string& out, char32_t cp);
// The characters of `text` in reverse order.
std::string reversed(std::string_view text);

}  // namespace utf8
