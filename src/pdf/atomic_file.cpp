/*
 * Fills a temporary file beside the target and renames it over the target, so a reader opening
 * that name finds the old content or the new, not a part. The steps run in order, and the first
 * failure skips the rest except closing and unlinking.
 */
#include "pdf/atomic_file.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <vector>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace atomic_file {

std::string reason(int error_number) {
  switch (error_number) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return "the disk is full";
    case EACCES:
    case EPERM: return "no permission to write in that folder";
    case EROFS: return "the disk is read-only";
    case ENOENT:
    case ENOTDIR: return "the folder does not exist";
    case EISDIR: return "a folder has that name";
    case ENAMETOOLONG: return "the name is too long";
    default: return "the file could not be written";
  }
}

bool replace(const std::string& target, const Fill& fill, std::string& why) {
  namespace fs = std::filesystem;
  why.clear();
  if (target.empty()) {
    why = "no file name";
    return false;
  }
  fs::path path(target);
  fs::path dir = path.has_parent_path() ? path.parent_path() : fs::path(".");
  // For "out/a.pdf" this gives "out/.a.pdf.XXXXXX"; rename cannot cross file systems, hence the
  // target's own folder.
  std::string tmpl = (dir / ("." + path.filename().string() + ".XXXXXX")).string();
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back('\0');
  int fd = ::mkstemp(name.data());
  if (fd < 0) {
    why = reason(errno);
    return false;
  }
  bool ok = false;
  try {
    ok = fill(fd, why);
    // Errno 0 matches no case, so a fill that gave no reason gets the general one.
    if (!ok && why.empty()) why = reason(0);
  } catch (const std::exception&) {
    ok = false;
    if (why.empty()) why = reason(0);
  }
  // Keeps the first reason: once ok is false, a later close error leaves why alone.
  auto failed = [&](int err) {
    if (ok) why = reason(err);
    ok = false;
  };
  // mkstemp creates the file private; keep the old file's permissions, else the usual ones.
  if (ok) {
    struct stat old {};
    mode_t mode = ::stat(target.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644;
    if (::fchmod(fd, mode) != 0) failed(errno);
  }
  // Must precede the rename, or a crash could leave the target's name on content that never
  // reached the disk.
  if (ok && ::fsync(fd) != 0) failed(errno);
  if (::close(fd) != 0) failed(errno);
  if (ok && std::rename(name.data(), target.c_str()) != 0) failed(errno);
  if (!ok) ::unlink(name.data());
  return ok;
}

}  // namespace atomic_file
