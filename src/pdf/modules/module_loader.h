#pragma once
// Loading the engine's own modules (the renderer, the fonts): code a run needs only for some
// jobs, kept out of every run's start-up time and memory until then.
#include <string>

namespace module_loader {

// The module installed at `installed` (relative to the program's folder), or for a program
// built in the build tree at `built`, loaded when it is trusted (module_path::untrusted) and
// exports every name in `entries` (a null-terminated list), whose addresses go into `found` in
// the same order: its handle, or nullptr with why not in `error`, in the loader's words.
void* open(const char* installed, const char* built, const char* const* entries, void** found, std::string& error);

}  // namespace module_loader
