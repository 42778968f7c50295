#pragma once
// Replacing a file in one step: the new content goes to a temporary file made in the target's
// folder, takes the old file's permissions, and is renamed over the target. On any failure the
// temporary file is removed and an old target stays as it was. Used by the PDF engine for its
// outputs and by the program for its own files.
#include <functional>
#include <string>
#include <string_view>

namespace atomic_file {

// Writes the content to the open descriptor `fd` (which it must not close). Returns false with
// `why` set to the reason in plain words, or throws.
using Fill = std::function<bool(int fd, std::string& why)>;

// True when `target` now holds what `fill` wrote. Otherwise false with `why` in plain words
// ("the disk is full", "no permission to write in that folder", ...). Temporary files of
// earlier writes of `target` that never finished (the program was killed) are removed first.
bool replace(const std::string& target, const Fill& fill, std::string& why);

// The reason for a failed file operation with this errno value, in plain words.
std::string reason(int error_number);

// Whether a file name is that of the temporary file `replace` makes for a target named
// `target_name` ("." + the name + "." + six letters or digits), or, without a target name,
// for any target.
bool is_temporary(std::string_view file_name, std::string_view target_name = {});

// What writes of `target_name` in `dir` that never finished (the program was killed) left:
// entries named as its temporary files, of the one kind given (a file `replace` made, or a
// folder a set of outputs was staged in), removed unless a write still going on holds their
// lock. Links and entries of the other kind stay.
enum class Leftover { File, Folder };
void clear_leftovers(const std::string& dir, const std::string& target_name, Leftover kind);

}  // namespace atomic_file
