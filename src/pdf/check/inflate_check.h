#pragma once
// The content check's decoder. It includes nothing of QPDF, and neither does the pool that
// runs it on other threads (check_pool.h): those threads see only stored bytes.

#include <libdeflate.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace pdf_engine_detail {

// Whether zlib data decodes whole (checksum included), with one reused decompressor: the
// library's own check of every imported page set up a decompressor per stream, and inflating
// took longer than anything else in an imposition. One per thread that checks.
class InflateCheck {
 public:
  // The most data is decoded to in one piece: beyond, the library judges the stream.
  static constexpr std::size_t kLimit = std::size_t{1} << 26;
  // The first room tried, per stored byte (content seldom inflates to more), and how much larger
  // each next room is.
  static constexpr std::size_t kRoomPerStoredByte = 4, kRoomGrowth = 4;
  // Buffers above this are freed after a stream, not kept for the next.
  static constexpr std::size_t kKeptBuffer = std::size_t{1} << 20;
  // Decoded: the data decodes whole; AskLibrary: it does not, or needs more than kLimit, and the
  // library's verdict stands; Undecided: it needs more room than the limit given.
  enum class Verdict { Decoded, AskLibrary, Undecided };
  InflateCheck() : d_(libdeflate_alloc_decompressor()) {}
  ~InflateCheck() {
    if (d_) libdeflate_free_decompressor(d_);
  }
  InflateCheck(const InflateCheck&) = delete;
  InflateCheck& operator=(const InflateCheck&) = delete;
  // A buffer for the data to check, kept from one stream to the next.
  std::vector<unsigned char>& input() { return in_; }
  // False when the data does not decode or decodes to more than we hold at once: the caller
  // then asks the library, whose verdict stands. With `out`, what it decodes to is added to it.
  bool operator()(const unsigned char* data, std::size_t size, std::string* out = nullptr) {
    return inflate(data, size, out, kLimit) == Verdict::Decoded;
  }
  // The same with the room held to `limit` (at most kLimit): Undecided when the data needs more;
  // with kLimit, anything but Decoded is the operator()'s false. The rooms
  // tried are the same at every limit, so a verdict reached within a smaller one is the verdict.
  Verdict inflate(const unsigned char* data, std::size_t size, std::string* out, std::size_t limit) {
    Verdict verdict = Verdict::Undecided;
    std::size_t decoded = 0;
    for (std::size_t room = std::max<std::size_t>(size * kRoomPerStoredByte, 1 << 16); d_ && room <= limit;
         room *= kRoomGrowth) {
      // Left as it comes: only the pages the data fills are ever touched.
      if (outSize_ < room) {
        out_.reset();
        out_.reset(new unsigned char[room]);
        outSize_ = room;
      }
      std::size_t in = 0;
      auto rc = libdeflate_zlib_decompress_ex(d_, data, size, out_.get(), outSize_, &in, &decoded);
      if (rc != LIBDEFLATE_INSUFFICIENT_SPACE) {
        verdict = rc == LIBDEFLATE_SUCCESS ? Verdict::Decoded : Verdict::AskLibrary;
        break;
      }
    }
    if (!d_) verdict = Verdict::AskLibrary;
    if (verdict == Verdict::Decoded && out) out->append(reinterpret_cast<const char*>(out_.get()), decoded);
    if (outSize_ > kKeptBuffer) {
      out_.reset();
      outSize_ = 0;
    }
    if (in_.capacity() > kKeptBuffer) std::vector<unsigned char>().swap(in_);
    return verdict;
  }
  // Frees the buffers kept from one stream to the next.
  void release() {
    out_.reset();
    outSize_ = 0;
    std::vector<unsigned char>().swap(in_);
  }

 private:
  libdeflate_decompressor* d_;
  std::unique_ptr<unsigned char[]> out_;
  std::size_t outSize_ = 0;
  std::vector<unsigned char> in_;
};

}  // namespace pdf_engine_detail
