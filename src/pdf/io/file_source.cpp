#include "pdf/io/file_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

#include "pdf/io/atomic_file.h"

namespace {
// The window's room. A window is filled from where a read missed it: a small part at first,
// since the library mostly jumps from object to object, twice as much for each miss that
// carries on where the window ended, up to the whole room.
constexpr std::size_t kWindow = 64 * 1024;
constexpr std::size_t kFirstFill = 8 * 1024;
// Reads this long (stream data, which the library fetches in pieces of about 10 KiB, and the
// writer fetches twice for some streams) go straight into the caller's buffer when the window
// does not hold them: through the window they were copied twice, and each piece that ran past
// the window's end refilled it, so that every byte of a large file was read several times.
constexpr std::size_t kDirect = 4 * 1024;
}  // namespace

std::shared_ptr<WindowedFileSource> WindowedFileSource::open(const std::string& file, qpdf_offset_t from,
                                                             qpdf_offset_t to) {
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  const qpdf_offset_t end = to < 0 ? st.st_size : std::min<qpdf_offset_t>(to, st.st_size);
  const qpdf_offset_t begin = std::clamp<qpdf_offset_t>(from, 0, end);
  return std::shared_ptr<WindowedFileSource>(new WindowedFileSource(fd, begin, end - begin, file));
}

WindowedFileSource::WindowedFileSource(int fd, qpdf_offset_t base, qpdf_offset_t size, std::string name)
    : fd_(fd), base_(base), size_(size), name_(std::move(name)), window_(kWindow), fillSize_(kFirstFill) {}

WindowedFileSource::~WindowedFileSource() { ::close(fd_); }

std::size_t WindowedFileSource::readAt(char* out, std::size_t length, qpdf_offset_t offset) {
  std::size_t done = 0;
  while (done < length) {
    ssize_t got = ::pread(fd_, out + done, length - done, base_ + offset + static_cast<qpdf_offset_t>(done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      // Callers never read past the size the file had: no bytes is the file shrinking under us.
      const int err = got < 0 ? errno : atomic_file::kShrank;
      if (!readError_) readError_ = err;
      throw std::runtime_error(
          name_ + ": read failed: " + (got < 0 ? std::string(std::strerror(err)) : "the file became shorter"));
    }
    done += static_cast<std::size_t>(got);
  }
  bytesRead_ += static_cast<long long>(done);
  return done;
}

bool WindowedFileSource::fill(qpdf_offset_t offset) {
  const bool carriesOn = windowLen_ > 0 && offset == windowStart_ + windowLen_;
  fillSize_ = carriesOn ? std::min(kWindow, fillSize_ * 2) : kFirstFill;
  windowStart_ = offset;
  windowLen_ = 0;
  if (offset >= size_) return false;
  std::size_t want =
      static_cast<std::size_t>(std::min<qpdf_offset_t>(static_cast<qpdf_offset_t>(fillSize_), size_ - offset));
  windowLen_ = static_cast<qpdf_offset_t>(readAt(window_.data(), want, offset));
  return windowLen_ > 0;
}

void WindowedFileSource::seek(qpdf_offset_t offset, int whence) {
  qpdf_offset_t target = offset;
  if (whence == SEEK_CUR) target = pos_ + offset;
  else if (whence == SEEK_END) target = size_ + offset;
  else if (whence != SEEK_SET) throw std::logic_error("invalid seek");
  if (target < 0) throw std::runtime_error(name_ + ": seek before the beginning of the file");
  pos_ = target;
}

size_t WindowedFileSource::read(char* out, size_t length) {
  last_offset = std::min(pos_, size_);
  std::size_t done = 0;
  while (done < length && pos_ < size_) {
    if (pos_ < windowStart_ || pos_ >= windowStart_ + windowLen_) {
      if (length - done >= kDirect) {
        std::size_t want = static_cast<std::size_t>(std::min<qpdf_offset_t>(length - done, size_ - pos_));
        std::size_t got = readAt(out + done, want, pos_);
        done += got;
        pos_ += static_cast<qpdf_offset_t>(got);
        break;  // all there is, or the file shrank under us
      }
      if (!fill(pos_)) break;
    }
    std::size_t n = std::min<std::size_t>(length - done, static_cast<std::size_t>(windowStart_ + windowLen_ - pos_));
    std::memcpy(out + done, window_.data() + (pos_ - windowStart_), n);
    done += n;
    pos_ += static_cast<qpdf_offset_t>(n);
  }
  return done;
}

void WindowedFileSource::unreadCh(char) {
  if (pos_ > 0) --pos_;
}

qpdf_offset_t WindowedFileSource::findAndSkipNextEOL() {
  // The offset of the next end of line, the position left after it and any further line ends.
  char ch = 0;
  while (read(&ch, 1) == 1) {
    if (ch == '\r' || ch == '\n') {
      qpdf_offset_t result = pos_ - 1;
      while (read(&ch, 1) == 1) {
        if (ch != '\r' && ch != '\n') {
          unreadCh(ch);
          break;
        }
      }
      return result;
    }
  }
  pos_ = size_;
  return pos_;
}
