#pragma once
// An input file for the PDF library read through a window of its own with pread: the library
// seeks before nearly every object it reads, and on a plain stdio stream each seek is a system
// call, which cost more than the parsing itself.

#include <qpdf/InputSource.hh>

#include <memory>
#include <string>
#include <vector>

class WindowedFileSource : public InputSource {
 public:
  // The open file, or nullptr when it cannot be opened. The library reads only its bytes from
  // `from` up to `to` (the end of the file when it is shorter), as if they were the whole file.
  static std::shared_ptr<WindowedFileSource> open(const std::string& file, qpdf_offset_t from = 0,
                                                  qpdf_offset_t to = -1);
  ~WindowedFileSource() override;
  WindowedFileSource(const WindowedFileSource&) = delete;
  WindowedFileSource& operator=(const WindowedFileSource&) = delete;

  qpdf_offset_t findAndSkipNextEOL() override;
  std::string const& getName() const override { return name_; }
  qpdf_offset_t tell() override { return pos_; }
  void seek(qpdf_offset_t offset, int whence) override;
  void rewind() override { pos_ = 0; }
  size_t read(char* out, size_t length) override;
  void unreadCh(char ch) override;

  // Bytes read from the file so far.
  long long bytesRead() const { return bytesRead_; }
  // The first read that failed: its errno, atomic_file::kShrank when the file became shorter
  // than it was when opened, 0 when none did. The library takes a failed read for damage and
  // carries on, so the engine asks here for the cause.
  int readError() const { return readError_; }

 private:
  WindowedFileSource(int fd, qpdf_offset_t base, qpdf_offset_t size, std::string name);
  // Up to `length` bytes at `offset` (fewer only at the end of the file); throws on a read error.
  std::size_t readAt(char* out, std::size_t length, qpdf_offset_t offset);
  // Reads the window starting at `offset`; false at the end of the file.
  bool fill(qpdf_offset_t offset);

  int fd_;
  qpdf_offset_t base_;  // where the bytes read begin in the file
  qpdf_offset_t size_;
  std::string name_;
  qpdf_offset_t pos_ = 0;
  std::vector<char> window_;
  qpdf_offset_t windowStart_ = 0;
  qpdf_offset_t windowLen_ = 0;
  std::size_t fillSize_;
  long long bytesRead_ = 0;
  int readError_ = 0;
};
