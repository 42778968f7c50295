#include "pdf/io/atomic_file.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <vector>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xxhash.h>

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
    case EIO: return "the disk reported an error";
    default: return "the file could not be written";
  }
}

std::string read_reason(int error_number) {
  switch (error_number) {
    case kShrank: return "the file became shorter while it was read";
    case EIO: return "the disk reported a read error";
    case EACCES:
    case EPERM: return "no permission to read it";
    case ENOENT:
    case ENOTDIR: return "the file cannot be found";
    case EISDIR: return "it is a folder";
    case ENOMEM: return "there is not enough memory";
    default: return "the file could not be read";
  }
}

namespace {

constexpr std::size_t kRandom = 6;  // what mkstemp puts in place of XXXXXX
// Between the name and the random letters: an operator's own hidden file beside an output
// (".x.pdf.backup") never looks like one of ours.
constexpr std::string_view kMark = ".plivane-";
constexpr std::size_t kStemMax = kNameMax - 1 - kMark.size() - kRandom;
constexpr std::size_t kHashDigits = 16;

// What of the target's name a temporary name holds (see temporary_pattern).
std::string stem(std::string_view target_name) {
  if (target_name.size() <= kStemMax) return std::string(target_name);
  std::size_t cut = kStemMax - 1 - kHashDigits;
  // Never inside a character: a continuation byte (10xxxxxx) is not cut from its lead.
  for (int back = 0; back < 3 && cut > 0 && (static_cast<unsigned char>(target_name[cut]) & 0xC0) == 0x80; ++back)
    --cut;
  char hash[kHashDigits + 1];
  std::snprintf(hash, sizeof hash, "%016llx",
                static_cast<unsigned long long>(XXH3_64bits(target_name.data(), target_name.size())));
  return std::string(target_name.substr(0, cut)) + "~" + hash;
}

}  // namespace

std::string temporary_pattern(std::string_view target_name) {
  return "." + stem(target_name) + std::string(kMark) + "XXXXXX";
}

bool is_temporary(std::string_view file_name, std::string_view target_name) {
  if (file_name.size() < 1 + 1 + kMark.size() + kRandom || file_name.front() != '.') return false;
  const std::size_t mark_at = file_name.size() - kRandom - kMark.size();
  if (file_name.substr(mark_at, kMark.size()) != kMark) return false;
  const std::string_view name = file_name.substr(1, mark_at - 1);
  if (!target_name.empty() && name != stem(target_name)) return false;
  for (char c : file_name.substr(file_name.size() - kRandom))
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  return true;
}

void clear_unfinished(const std::string& dir) {
  clear_leftovers(dir, "", Leftover::File);
  clear_leftovers(dir, "", Leftover::Folder);
}

int make_locked(std::string& pattern, Leftover kind) {
  // A write clearing leftovers may take the new entry for one between its making and its lock:
  // then it is gone, or about to go, and another is made.
  for (int attempt = 0;; ++attempt) {
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = -1;
    if (kind == Leftover::File) {
      fd = ::mkostemp(name.data(), O_CLOEXEC);
    } else if (::mkdtemp(name.data())) {
      fd = ::open(name.data(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (fd < 0) {
        const int err = errno;
        ::rmdir(name.data());
        errno = err;
      }
    }
    if (fd < 0) return -1;
    // A folder that takes no locks at all still gets its file, unmarked as before.
    const bool taken = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    struct stat held {
    }, named{};
    if (!taken && ::fstat(fd, &held) == 0 && ::lstat(name.data(), &named) == 0 && held.st_dev == named.st_dev &&
        held.st_ino == named.st_ino) {
      pattern.assign(name.data());
      return fd;
    }
    ::close(fd);
    if (attempt == 100) {
      errno = EAGAIN;
      return -1;
    }
  }
}

void clear_leftovers(const std::string& dir, const std::string& target_name, Leftover kind) {
  DIR* folder = ::opendir(dir.c_str());
  if (!folder) return;
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(folder))
    if (is_temporary(entry->d_name, target_name)) names.push_back(entry->d_name);
  const int at = ::dirfd(folder);
  for (const std::string& name : names) {
    const int fd = ::openat(at, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;  // a link: not one of ours
    struct stat st {};
    const bool ours = ::fstat(fd, &st) == 0 && (kind == Leftover::Folder ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode));
    // A writer holds a lock on what it writes until that is renamed or removed, so a write of
    // the same target going on in another program is left alone.
    if (ours && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      std::error_code ec;
      if (kind == Leftover::File) ::unlinkat(at, name.c_str(), 0);
      else std::filesystem::remove_all(std::filesystem::path(dir) / name, ec);  // never follows a link
    }
    ::close(fd);
  }
  ::closedir(folder);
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
  // Refused before anything is written: no temporary name would help it.
  if (path.filename().string().size() > kNameMax) {
    why = reason(ENAMETOOLONG);
    return false;
  }
  clear_unfinished(dir.string());
  std::string name = (dir / temporary_pattern(path.filename().string())).string();
  // Locked until the file is renamed or removed: the mark of a write still going on.
  int fd = make_locked(name, Leftover::File);
  if (fd < 0) {
    why = reason(errno);
    return false;
  }
  bool ok = false;
  try {
    ok = fill(fd, why);
    if (!ok && why.empty()) why = reason(0);
  } catch (const std::exception&) {
    ok = false;
    if (why.empty()) why = reason(0);
  }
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
  if (ok && ::fsync(fd) != 0) failed(errno);
  // Renamed or removed before it is closed, so the lock lasts as long as the temporary name.
  if (ok && std::rename(name.c_str(), target.c_str()) != 0) failed(errno);
  if (!ok) ::unlink(name.c_str());
  const bool renamed = ok;
  if (::close(fd) != 0 && !renamed) failed(errno);
  return ok;
}

}  // namespace atomic_file
