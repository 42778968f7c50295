#pragma once
// Where CloseFile's writer sends the output: a file through a buffer of our own, its disk
// writes started behind it, or the engine's memory; the bytes hashed on the way for the
// document ID.
#include <qpdf/Pipeline.hh>
#include <qpdf/QPDFSystemError.hh>
#include <xxhash.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <fcntl.h>
#include <unistd.h>

namespace pdf_engine_detail {

// Where the output goes: its bytes are hashed on the way for the document ID.
class Output : public Pipeline {
 public:
  Output() : Pipeline("output", nullptr), hash_(XXH3_createState()) {
    if (!hash_) throw std::bad_alloc();
    XXH3_128bits_reset(hash_.get());
  }
  // The writer finishes its pipeline after every stream; nothing is done until the end.
  void finish() override {}
  // Sends what is still held, and returns the size written.
  virtual qpdf_offset_t flush() = 0;
  virtual std::string readAt(qpdf_offset_t offset, std::size_t length) = 0;
  virtual void writeAt(qpdf_offset_t offset, const std::string& bytes) = 0;
  XXH128_hash_t digest() const { return XXH3_128bits_digest(hash_.get()); }

 protected:
  void hash(const void* data, std::size_t len) { XXH3_128bits_update(hash_.get(), data, len); }

 private:
  struct Free {
    void operator()(XXH3_state_t* s) const { XXH3_freeState(s); }
  };
  std::unique_ptr<XXH3_state_t, Free> hash_;
};

// The output file through one buffer of our own: the writer hands over hundreds of thousands of
// small pieces, and each went through a locked stdio call.
class FdOutput : public Output {
 public:
  explicit FdOutput(int fd) : fd_(fd), buffer_(new unsigned char[kSize]) {}
  void write(unsigned char const* data, size_t len) override {
    if (used_ + len > kSize) send();
    if (len >= kSize) {
      writeAll(data, len);
      return;
    }
    std::memcpy(buffer_.get() + used_, data, len);
    used_ += len;
  }
  qpdf_offset_t flush() override {
    send();
    return written_;
  }
  std::string readAt(qpdf_offset_t offset, std::size_t length) override {
    std::string bytes(length, '\0');
    std::size_t done = 0;
    while (done < length) {
      ssize_t got = ::pread(fd_, bytes.data() + done, length - done, offset + static_cast<qpdf_offset_t>(done));
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) throw QPDFSystemError("read", errno);
      if (got == 0) break;
      done += static_cast<std::size_t>(got);
    }
    bytes.resize(done);
    return bytes;
  }
  void writeAt(qpdf_offset_t offset, const std::string& bytes) override {
    std::size_t done = 0;
    while (done < bytes.size()) {
      ssize_t put = ::pwrite(fd_, bytes.data() + done, bytes.size() - done, offset + static_cast<qpdf_offset_t>(done));
      if (put < 0 && errno == EINTR) continue;
      if (put < 0) throw QPDFSystemError("write", errno);
      done += static_cast<std::size_t>(put);
    }
  }

 private:
  static constexpr std::size_t kSize = 1 << 16;
  void send() {
    if (used_ == 0) return;
    std::size_t n = used_;
    used_ = 0;
    writeAll(buffer_.get(), n);
  }
  void writeAll(const unsigned char* data, std::size_t len) {
    hash(data, len);
    written_ += static_cast<qpdf_offset_t>(len);
    while (len > 0) {
      ssize_t done = ::write(fd_, data, len);
      if (done < 0 && errno == EINTR) continue;
      if (done < 0) throw QPDFSystemError("write", errno);
      data += done;
      len -= static_cast<std::size_t>(done);
    }
    writeBehind();
  }
  // The disk starts on what is written while the rest is made, so the closing fsync waits for
  // little more than its last piece. Only a hint: where it is not taken, fsync does it all.
  void writeBehind() {
#ifdef __linux__
    if (written_ - started_ < static_cast<qpdf_offset_t>(kBehind)) return;
    ::sync_file_range(fd_, started_, written_ - started_, SYNC_FILE_RANGE_WRITE);
    started_ = written_;
#endif
  }
  static constexpr std::size_t kBehind = std::size_t{1} << 20;
  int fd_;
  std::unique_ptr<unsigned char[]> buffer_;
  std::size_t used_ = 0;
  qpdf_offset_t written_ = 0;
  qpdf_offset_t started_ = 0;  // where the disk was last asked to start
};

// The output in memory, written straight into the engine's buffer.
class StringOutput : public Output {
 public:
  explicit StringOutput(std::string& out) : out_(out) { out_.clear(); }
  void write(unsigned char const* data, size_t len) override {
    hash(data, len);
    out_.append(reinterpret_cast<const char*>(data), len);
  }
  qpdf_offset_t flush() override { return static_cast<qpdf_offset_t>(out_.size()); }
  std::string readAt(qpdf_offset_t offset, std::size_t length) override {
    const auto at = static_cast<std::size_t>(std::min<qpdf_offset_t>(offset, static_cast<qpdf_offset_t>(out_.size())));
    return out_.substr(at, length);
  }
  void writeAt(qpdf_offset_t offset, const std::string& bytes) override {
    out_.replace(static_cast<std::size_t>(offset), bytes.size(), bytes);
  }

 private:
  std::string& out_;
};

}  // namespace pdf_engine_detail
