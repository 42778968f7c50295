#pragma once
// An incremental update appended to a whole PDF, as an editor that saves in place writes one:
// a new object, a cross-reference section for it and a trailer pointing back to the file's.
#include <cstddef>
#include <string>

namespace testsupport {

struct Updated {
  std::string bytes;      // the file with its update
  std::size_t update_at;  // where the update begins (the end of the file it was appended to)
};

// `pdf` (a whole, unencrypted PDF) with an update appended; throws std::runtime_error when
// `pdf` cannot be read.
Updated withUpdate(const std::string& pdf);

}  // namespace testsupport
