#pragma once
// What the uninstaller removes: the data files it names, every entry of "scripts", that
// folder, then the data folder. It shares no code with the program, only the folder's
// location rule and the file names. Symbolic links are removed as links, never followed.
#include <filesystem>
#include <string>
#include <vector>

namespace uninstall {

inline const char* const kProduct = "Plivane";

// $XDG_DATA_HOME/Plivane (an XDG value that is not absolute is ignored), else
// ~/.local/share/Plivane: the program's own rule.
std::filesystem::path data_folder();

// The data files removed, in order.
const std::vector<std::string>& removal_list();

struct Result {
  bool found = false;                    // the data folder existed
  std::vector<std::string> not_deleted;  // what could not be deleted, relative to the data folder
};

// Removes the installation's files from `folder`. A file the list does not name stays, and so
// does the folder holding it; that is not a failure.
Result remove_installation(const std::filesystem::path& folder);

// The closing message of a removal.
std::string result_message(const Result& result);

}  // namespace uninstall
