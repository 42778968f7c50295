#include "pdf/modules/module_loader.h"

#include "pdf/modules/module_path.h"

#include <dlfcn.h>
#include <filesystem>
#include <unistd.h>

namespace module_loader {

// Loaded from the program's own installed layout, or from the build tree for a program built
// there: never from a place fixed when the program was built, which need not be this install.
void* open(const char* installed, const char* built, const char* const* entries, void** found, std::string& error) {
  namespace fs = std::filesystem;
  error.clear();
  std::error_code ec;
  const fs::path program = fs::read_symlink("/proc/self/exe", ec);
  std::error_code tree_ec;
  fs::path tree = fs::weakly_canonical(PLIVANE_BUILD_TREE, tree_ec);
  if (tree_ec) tree.clear();
  const auto places = module_path::candidates(ec ? fs::path() : program, installed, tree, built);
  if (places.empty()) error = "the program's own location is unknown";
  for (const fs::path& place : places) {
    // Only code that no other user can change is loaded: the place with its links resolved.
    const fs::path path = fs::canonical(place, ec);
    if (ec) {
      if (error.empty()) error = place.string() + ": " + ec.message();
      continue;
    }
    if (std::string why = module_path::untrusted(path, ::geteuid()); !why.empty()) {
      error = why;
      continue;
    }
    void* lib = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
      // The reason of the first place, unless a later one holds a module that would not load.
      const char* why = ::dlerror();
      if (error.empty() || fs::exists(path, ec)) error = why ? why : path.string() + ": not loaded";
      continue;
    }
    bool whole = true;
    for (std::size_t i = 0; entries[i] && whole; ++i) whole = (found[i] = ::dlsym(lib, entries[i])) != nullptr;
    if (whole) {
      error.clear();
      return lib;
    }
    const char* why = ::dlerror();
    error = why ? why : path.string() + ": not the module asked for";
    ::dlclose(lib);
  }
  return nullptr;
}

}  // namespace module_loader
