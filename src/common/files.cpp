/*
 * Loads whole files into memory, replaces files atomically and works out per-user folders from the
 * environment. The script reader takes the full text at open and then only moves a position
 * through it. The script writer keeps the full text too and rewrites the file for each added line,
 * so what is on disk after a successful call is complete. Both start closed again after a failed
 * open, and their calls then report end of text or failure.
 */
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "common/common.h"
#include "pdf/io/atomic_file.h"

namespace common {

namespace fs = std::filesystem;

std::string name_without_extension(const Path& path) {
  // "a.PDF" gives "a" and "a.txt" stays whole; the size test keeps the substr start from wrapping
  // on names under four characters.
  std::string name = path.filename().string();
  if (name.size() >= 4 && equals_ci(name.substr(name.size() - 4), ".pdf")) name.erase(name.size() - 4);
  return name;
}

Path output_path(const Path& input, const std::string& suffix) {
  return input.parent_path() / (name_without_extension(input) + suffix);
}

bool read_file(const Path& path, std::string& contents) {
  std::error_code ec;
  // Keeps folders and pipes out before opening. On failure `contents` is left untouched.
  if (!fs::is_regular_file(path, ec)) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  // Only the input stream is tested: copying an empty file sets the fail bit on `ss`, yet an empty
  // file is a valid read of "".
  if (in.bad()) return false;
  contents = ss.str();
  return true;
}

bool write_file_atomic(const Path& path, const std::string& contents) {
  std::string why;
  return atomic_file::replace(
      path.string(),
      [&](int fd, std::string& reason) {
        std::size_t done = 0;
        // write may take only part of the data, so the loop goes on from `done`; an interrupted
        // call is repeated, and a zero return counts as failure rather than looping forever.
        while (done < contents.size()) {
          ssize_t n = ::write(fd, contents.data() + done, contents.size() - done);
          if (n < 0 && errno == EINTR) continue;
          if (n <= 0) {
            reason = atomic_file::reason(n < 0 ? errno : 0);
            return false;
          }
          done += static_cast<std::size_t>(n);
        }
        return true;
      },
      why);
}

// ---------------------------------------------------------------------------------------------

bool ScriptReader::open(const Path& path) {
  close();
  if (!read_file(path, text_)) return false;
  open_ = true;
  return true;
}

bool ScriptReader::eof() const { return !open_ || pos_ >= text_.size(); }

std::string ScriptReader::read_line() {
  // A blank line also returns "", so callers need eof() to tell the end.
  if (eof()) return "";
  std::size_t end = text_.find_first_of("\r\n", pos_);
  if (end == std::string::npos) {
    std::string line = text_.substr(pos_);
    pos_ = text_.size();
    return line;
  }
  std::string line = text_.substr(pos_, end - pos_);
  pos_ = end + 1;
  // "\r\n" is one line end: in "a\r\nb" the position goes from 1 to 2, then to 3, where "b"
  // starts.
  if (text_[end] == '\r' && pos_ < text_.size() && text_[pos_] == '\n') ++pos_;
  return line;
}

void ScriptReader::close() {
  text_.clear();
  pos_ = 0;
  open_ = false;
}

bool ScriptWriter::open(const Path& path, bool append) {
  close();
  text_.clear();
  if (append) {
    std::error_code ec;
    if (fs::exists(path, ec) && !read_file(path, text_)) return false;
    // Without this the first appended line would join an unfinished last one.
    if (!text_.empty() && text_.back() != '\n' && text_.back() != '\r') text_ += '\n';
  }
  // Writing at once creates or empties the file and makes an unwritable path fail here, not at the
  // first line.
  if (!write_file_atomic(path, text_)) return false;
  path_ = path;
  open_ = true;
  return true;
}

bool ScriptWriter::write_line(const std::string& line) {
  if (!open_) return false;
  text_ += line;
  text_ += '\n';
  return write_file_atomic(path_, text_);
}

void ScriptWriter::close() {
  open_ = false;
  text_.clear();
}

// ---------------------------------------------------------------------------------------------

namespace {

Path home_folder() {
  const char* home = std::getenv("HOME");
  return home && *home ? Path(home) : Path("/");
}

// XDG variables must hold absolute paths; anything else is ignored.
Path xdg_env(const char* name) {
  const char* v = std::getenv(name);
  if (v && *v == '/') return Path(v);
  return {};
}

}  // namespace

Path data_folder() {
  Path base = xdg_env("XDG_DATA_HOME");
  if (base.empty()) base = home_folder() / ".local" / "share";
  return base / (app_name.empty() ? std::string("Plivane") : app_name);
}

Path desktop_folder() {
  Path p = xdg_env("XDG_DESKTOP_DIR");
  if (!p.empty()) return p;
  Path config = xdg_env("XDG_CONFIG_HOME");
  if (config.empty()) config = home_folder() / ".config";
  std::ifstream in(config / "user-dirs.dirs");
  std::string line;
  while (std::getline(in, line)) {
    const std::string key = "XDG_DESKTOP_DIR=";
    if (line.rfind(key, 0) != 0) continue;
    std::string v = line.substr(key.size());
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
    // The slash after $HOME is dropped because joining an absolute path would replace the home
    // folder: "$HOME/Desk" is cut at 6 to "Desk".
    if (v.rfind("$HOME", 0) == 0) return home_folder() / v.substr(v.size() > 5 && v[5] == '/' ? 6 : 5);
    if (!v.empty() && v[0] == '/') return Path(v);
  }
  return home_folder() / "Desktop";
}

Path dialog_folder() {
  std::error_code ec;
  const Path desktop = desktop_folder();
  return std::filesystem::is_directory(desktop, ec) ? desktop : home_folder();
}

}  // namespace common
