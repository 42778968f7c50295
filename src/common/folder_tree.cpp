#include "common/common.h"
#include "common/prompter.h"

namespace common {

namespace fs = std::filesystem;

bool ask_yes_no(const std::string& question) { return prompter().askYesNo(question); }

bool confirm_yes_no(const std::string& question) { return prompter().askYesNo(question); }

namespace {
// symlink_status: a link is looked at as a link, never as what it points to.
bool is_real_folder(const Path& p) {
  std::error_code ec;
  return fs::is_directory(fs::symlink_status(p, ec));
}
}  // namespace

void collect_folder_tree(const Path& item) {
  if (!is_real_folder(item)) {
    prompter().message("Not a Directory");
    return;
  }
  tree_folders.push_back(item);
  std::error_code ec;
  std::vector<Path> entries;
  for (fs::directory_iterator it(item, ec), end; !ec && it != end; it.increment(ec)) entries.push_back(it->path());
  for (const auto& p : entries) {
    if (is_real_folder(p)) collect_folder_tree(p);
    else tree_files.push_back(p);
  }
}

bool delete_folder_tree(const Path& folder) {
  tree_files.clear();
  tree_folders.clear();
  std::error_code ec;
  auto st = fs::symlink_status(folder, ec);
  if (!fs::exists(st)) return true;  // nothing to delete
  if (fs::is_symlink(st)) {
    // The caller wants a real folder there; remove the link and leave its target alone.
    if (!fs::remove(folder, ec) || ec) {
      prompter().message("Aborting process. Unable to delete " + folder.filename().string());
      return false;
    }
    return true;
  }
  collect_folder_tree(folder);
  if (tree_folders.empty()) return false;  // not a folder: nothing was deleted
  auto remove_all_of = [](const PathList& list) {
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
      std::error_code e;
      if (!fs::remove(*it, e) || e) {
        prompter().message("Aborting process. Unable to delete " + it->filename().string());
        return false;
      }
    }
    return true;
  };
  return remove_all_of(tree_files) && remove_all_of(tree_folders);
}

}  // namespace common
