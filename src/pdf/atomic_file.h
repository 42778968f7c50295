#pragma once
// Replacing a file in one step: the new content goes to a temporary file made in the target's
// folder, takes the old file's permissions, and is renamed over the target. On any failure the
// temporary file is removed and an old target stays as it was. Used by the PDF engine for its
// outputs and by the program for its own files.
#include <functional>
#include <string>

namespace atomic_file {

// Writes the content to the open descriptor `fd` (which it must not close). Returns false with
// `why` set to the reason in plain words, or throws.
using Fill = std::function<bool(int fd, std::string& why)>;

// True when `target` now holds what `fill` wrote. Otherwise false with `why` in plain words
// ("the disk is full", "no permission to write in that folder", ...).
bool replace(const std::string& target, const Fill& fill, std::string& why);

// The reason for a failed file operation with this errno value, in plain words.
std::string reason(int error_number);

}  // namespace atomic_file
