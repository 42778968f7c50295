#include "uninstall/removal.h"

#include <cstdlib>
#include <system_error>

namespace fs = std::filesystem;

namespace uninstall {

namespace {

bool present(const fs::path& p) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(p, ec));
}

// Removes one entry (a file, a link, or an empty folder) without following links.
bool remove_entry(const fs::path& p) {
  std::error_code ec;
  return fs::remove(p, ec) && !ec;
}

}  // namespace

fs::path data_folder() {
  fs::path base;
  if (const char* v = std::getenv("XDG_DATA_HOME"); v && *v == '/') base = v;
  if (base.empty()) {
    const char* home = std::getenv("HOME");
    base = fs::path(home && *home ? home : "/") / ".local" / "share";
  }
  return base / kProduct;
}

const std::vector<std::string>& removal_list() {
  static const std::vector<std::string> names = {"defaults.txt", "pref.txt",         "album_desc.txt", "plate_desc.txt",
                                                 "crop.txt",     "album_format.txt", "start_pdfo.pdf"};
  return names;
}

Result remove_installation(const fs::path& folder) {
  Result r;
  std::error_code ec;
  const fs::file_status st = fs::symlink_status(folder, ec);
  if (!fs::exists(st)) return r;
  r.found = true;
  // A data folder that is a link: the link goes, what it points to is not ours to delete.
  if (fs::is_symlink(st)) {
    if (!remove_entry(folder)) r.not_deleted.push_back(folder.filename().string());
    return r;
  }
  for (const std::string& name : removal_list()) {
    const fs::path p = folder / name;
    if (present(p) && !remove_entry(p)) r.not_deleted.push_back(name);
  }
  const fs::path scripts = folder / "scripts";
  const fs::file_status sst = fs::symlink_status(scripts, ec);
  if (fs::exists(sst)) {
    if (fs::is_directory(sst)) {
      std::vector<fs::path> entries;
      for (fs::directory_iterator it(scripts, ec), end; !ec && it != end; it.increment(ec))
        entries.push_back(it->path());
      for (const fs::path& e : entries)
        if (!remove_entry(e)) r.not_deleted.push_back("scripts/" + e.filename().string());
    }
    if (!remove_entry(scripts)) r.not_deleted.push_back("scripts");
  }
  // Files the list does not name keep the folder, as they should; an empty folder that will
  // not go is a failure.
  if (!remove_entry(folder) && fs::is_empty(folder, ec) && !ec) r.not_deleted.push_back(folder.filename().string());
  return r;
}

std::string result_message(const Result& result) {
  if (!result.found) return std::string(kProduct) + " installation files not found.";
  if (result.not_deleted.empty()) return std::string(kProduct) + " Uninstalled.";
  std::string s = std::string(kProduct) + " was not completely uninstalled. These could not be deleted:";
  for (const std::string& n : result.not_deleted) s += "\n" + n;
  return s;
}

}  // namespace uninstall
