#pragma once
// The compressor of the engine's own content streams.

#include <libdeflate.h>

#include <cstddef>
#include <optional>
#include <string>

namespace pdf_engine_detail {

// Our own content streams are compressed here with one reused compressor: left to the writer,
// each stream would set up (and tear down) a fresh zlib state, which costs more than all the
// rest of an imposition. libdeflate at its fastest level: a sheet of marks compresses in a
// fraction of zlib's time, for about 1% more output than at level 6.
// The compressor (about 200 KB) is made on first use: runs that copy pages whole have no
// content of their own to compress.
class Deflater {
 public:
  Deflater() = default;
  ~Deflater() {
    if (c_) libdeflate_free_compressor(c_);
  }
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;
  // The compressed bytes (zlib format), or nullopt when compression fails.
  std::optional<std::string> operator()(const std::string& data) {
    if (!c_) c_ = libdeflate_alloc_compressor(1);
    if (!c_) return std::nullopt;
    std::string out(libdeflate_zlib_compress_bound(c_, data.size()), '\0');
    std::size_t size = libdeflate_zlib_compress(c_, data.data(), data.size(), out.data(), out.size());
    if (size == 0) return std::nullopt;
    out.resize(size);
    return out;
  }
  // Frees the compressor until the next use.
  void release() {
    if (c_) libdeflate_free_compressor(c_);
    c_ = nullptr;
  }

 private:
  libdeflate_compressor* c_ = nullptr;
};

}  // namespace pdf_engine_detail
