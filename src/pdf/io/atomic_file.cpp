#include "pdf/io/atomic_file.h"

#include <cerrno>
#include <charconv>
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

namespace {

// Whether `fd` is still what `path` names: not removed (and perhaps made again) since it was
// opened.
bool still_named(int fd, const char* path) {
  struct stat held {
  }, named{};
  return ::fstat(fd, &held) == 0 && ::lstat(path, &named) == 0 && held.st_dev == named.st_dev &&
         held.st_ino == named.st_ino;
}

}  // namespace

Locked lock_held(int fd, const char* path) {
  Locked how = Locked::here;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) return Locked::elsewhere;
    how = Locked::untested;
  }
  return still_named(fd, path) ? how : Locked::gone;
}

Lock& Lock::operator=(Lock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

Lock::~Lock() {
  if (fd_ >= 0) ::close(fd_);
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
        // Made, then gone before it was opened: a clearing took it.
        if (err == ENOENT && attempt < 100) continue;
      }
    }
    if (fd < 0) return -1;
    // A folder that takes no locks at all still gets its file, unmarked as before.
    const Locked how = lock_held(fd, name.data());
    if (how == Locked::here || how == Locked::untested) {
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

namespace {

// Inside the folder a set's old entries stand aside in while the set is swapped: the record of
// the swap, and the folder the old entries go into.
constexpr const char* kSwapRecord = "swap";
constexpr const char* kSwapOld = "set";
constexpr std::string_view kSwapMagic = "plivane swap\n";
constexpr std::size_t kSwapRecordMax = 1 << 20;

// Which entry a name held: none, or the one with this device and inode.
struct Entry {
  bool there = false;
  dev_t dev = 0;
  ino_t ino = 0;
  bool is_folder = false;
  bool operator==(const Entry& o) const { return there == o.there && (!there || (dev == o.dev && ino == o.ino)); }
};

Entry entry_at(int at, const char* name) {
  struct stat st {};
  if (::fstatat(at, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return {};
  return {true, st.st_dev, st.st_ino, S_ISDIR(st.st_mode)};
}

void put(std::string& out, const Entry& e) {
  out += e.there ? "1 " : "0 ";
  out += std::to_string(static_cast<unsigned long long>(e.dev)) + " " +
         std::to_string(static_cast<unsigned long long>(e.ino)) + " ";
}

// Reads what put wrote at `at` in `text`; false when it is not that.
bool take(std::string_view text, std::size_t& at, Entry& e) {
  unsigned long long value[3] = {};
  for (unsigned long long& v : value) {
    const auto [end, ec] = std::from_chars(text.data() + at, text.data() + text.size(), v);
    if (ec != std::errc() || end == text.data() + text.size() || *end != ' ') return false;
    at = static_cast<std::size_t>(end - text.data()) + 1;
  }
  if (value[0] > 1) return false;
  e.there = value[0] == 1;
  e.dev = static_cast<dev_t>(value[1]);
  e.ino = static_cast<ino_t>(value[2]);
  return true;
}

struct SwapName {
  std::string name;
  Entry old_entry, new_entry;
};

// The record of the swap in the folder `aside_fd`, empty when it holds none, or one that is not
// whole or was written for another folder (a copy of one).
std::vector<SwapName> read_swap(int aside_fd) {
  const int fd = ::openat(aside_fd, kSwapRecord, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return {};
  std::string text;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<std::size_t>(st.st_size) <= kSwapRecordMax) {
    text.resize(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    while (got < text.size()) {
      const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    text.resize(got);
  }
  ::close(fd);
  const std::string_view view(text);
  if (view.substr(0, kSwapMagic.size()) != kSwapMagic) return {};
  std::size_t at = kSwapMagic.size();
  Entry self;
  if (!take(view, at, self) || !self.there || view.substr(at, 1) != "\n") return {};
  ++at;
  Entry held = entry_at(aside_fd, ".");
  if (!(held == self)) return {};
  std::vector<SwapName> names;
  while (at < view.size()) {
    SwapName n;
    if (!take(view, at, n.old_entry) || !take(view, at, n.new_entry)) return {};
    const std::size_t end = view.find('\0', at);
    if (end == std::string_view::npos || end == at) return {};
    n.name.assign(view.substr(at, end - at));
    if (n.name == "." || n.name == ".." || n.name.find('/') != std::string::npos) return {};
    at = end + 1;
    names.push_back(std::move(n));
  }
  return names;
}

// Removes the entry `name` in `dir` (`at` its descriptor), a folder whole; never follows a link.
bool remove_entry(int at, const std::string& dir, const std::string& name, const Entry& e) {
  if (!e.is_folder) return ::unlinkat(at, name.c_str(), 0) == 0 || errno == ENOENT;
  std::error_code ec;
  std::filesystem::remove_all(std::filesystem::path(dir) / name, ec);
  return !ec;
}

// A swap of a set killed part-way in the folder `aside_fd` (locked): whether the folder may go,
// once what of the old set stood aside in it is back under its names. A swap that got every
// new entry in place is over; one whose names a later write has taken since (an entry that is
// neither the old one nor the new) was outdone by that write. Otherwise the new entries go and
// the old ones come back, so the set is the old one whole.
bool undo_swap(int at, const std::string& dir, int aside_fd) {
  const std::vector<SwapName> names = read_swap(aside_fd);
  if (names.empty()) return true;
  std::vector<Entry> now;
  bool done = true;
  for (const SwapName& n : names) {
    now.push_back(entry_at(at, n.name.c_str()));
    const Entry& e = now.back();
    if (e.there && !(e == n.old_entry) && !(e == n.new_entry)) return true;
    done = done && (n.new_entry.there ? e == n.new_entry : !e.there);
  }
  if (done) return true;
  const int old_fd = ::openat(aside_fd, kSwapOld, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (old_fd < 0) return errno == ENOENT;  // nothing was moved aside yet
  bool whole = true;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const SwapName& n = names[i];
    const bool ours = n.new_entry.there && now[i] == n.new_entry;
    const Entry aside = n.old_entry.there ? entry_at(old_fd, n.name.c_str()) : Entry{};
    if (!aside.there) {
      // Not moved aside yet, or back already; a new entry with no old one goes.
      if (ours && !n.old_entry.there && !remove_entry(at, dir, n.name, now[i])) whole = false;
      continue;
    }
    // A file goes back over the new file in one step; a folder needs the place empty.
    if (ours && (now[i].is_folder || aside.is_folder) && !remove_entry(at, dir, n.name, now[i])) {
      whole = false;
      continue;
    }
    if (::renameat(old_fd, n.name.c_str(), at, n.name.c_str()) != 0) whole = false;
  }
  ::close(old_fd);
  return whole;
}

}  // namespace

std::string record_swap(int aside_fd, const std::string& aside, const std::string& dir, const std::string& staging,
                        const std::vector<std::string>& names) {
  namespace fs = std::filesystem;
  std::string text(kSwapMagic);
  put(text, entry_at(aside_fd, "."));
  text += '\n';
  for (const std::string& name : names) {
    put(text, entry_at(AT_FDCWD, (fs::path(dir) / name).c_str()));
    put(text, entry_at(AT_FDCWD, (fs::path(staging) / name).c_str()));
    text += name;
    text += '\0';
  }
  const int fd = ::openat(aside_fd, kSwapRecord, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return {};
  int err = 0;
  for (std::size_t done = 0; done < text.size() && err == 0;) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n > 0) done += static_cast<std::size_t>(n);
    else if (n == 0) err = EIO;
    else if (errno != EINTR) err = errno;
  }
  // On disk before anything moves, so that what moves can always be found again.
  if (err == 0 && ::fsync(fd) != 0) err = errno;
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err == 0 && ::mkdirat(aside_fd, kSwapOld, 0700) != 0) err = errno;
  if (err != 0) {
    ::unlinkat(aside_fd, kSwapRecord, 0);
    errno = err;
    return {};
  }
  return (fs::path(aside) / kSwapOld).string();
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
      else if (undo_swap(at, dir, fd))
        std::filesystem::remove_all(std::filesystem::path(dir) / name, ec);  // never follows a link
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
