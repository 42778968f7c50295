#pragma once
// What the output document shares between its pages: content streams that draw alike, boxes
// and other small arrays, and resource dictionaries of pages just finished
// (pdf_engine_shared.cpp). Shared objects are never changed in place; a new value replaces
// them.

#include <qpdf/Pipeline.hh>
#include <qpdf/QPDFObjGen.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <array>
#include <cstddef>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace pdf_engine_detail {

// The data of our own content streams, handed to the writer when it asks: in a library
// buffer each small stream cost several hundred bytes more than its data, and long
// impositions hold thousands of them until the file is written.
class ContentData : public QPDFObjectHandle::StreamDataProvider {
 public:
  void provideStreamData(QPDFObjGen const& og, Pipeline* pipeline) override {
    auto it = data_.find(og.getObj());
    if (it != data_.end())
      pipeline->write(reinterpret_cast<const unsigned char*>(it->second.data()), it->second.size());
    pipeline->finish();
  }
  void set(int obj, std::string data) { data_[obj] = std::move(data); }
  const std::string* get(int obj) const {
    auto it = data_.find(obj);
    return it == data_.end() ? nullptr : &it->second;
  }
  void clear() { data_.clear(); }

 private:
  std::unordered_map<int, std::string> data_;
};

// Arrays of up to six numbers, by value.
struct NumbersKey {
  std::size_t n = 0;
  std::array<double, 6> v{};
  bool operator<(const NumbersKey& o) const { return n != o.n ? n < o.n : v < o.v; }
};

// The tables of one output document; the streams' data itself is in ContentData.
struct SharedObjects {
  // Page content streams by a hash of their bytes as drawn: pages that draw the same (the parts
  // of split pages, sheets of one layout) share one stream.
  std::unordered_map<std::size_t, std::vector<QPDFObjectHandle>> sharedContent;
  static constexpr std::size_t kStoredBelow = 512;
  // What the last streams shared that way hold before compression (their object numbers): sheets
  // laid out alike mostly follow one another, and comparing with these saves inflating.
  std::vector<std::pair<int, std::string>> recentContent;
  // Direct objects that many objects hold alike (names, boxes) are made once and shared: the
  // library spends a few hundred bytes on every object, and a box is five of them.
  std::map<NumbersKey, QPDFObjectHandle> sharedArrays;
  // "q", which every page drawn over after its own content begins with.
  QPDFObjectHandle saveStream;
  // Resource dictionaries of pages just finished, shared by the next pages that use the same
  // resources (the parts of a split page, every page of a stamped document). A page whose
  // resources differ (an image of its own) still shares the parts that are alike (its fonts,
  // the stamp's graphics state and shading). A page being edited copies its dictionaries
  // before changing them (resourceKind).
  std::vector<std::pair<std::string, QPDFObjectHandle>> recentResources;
  std::vector<std::pair<std::string, QPDFObjectHandle>> recentParts;
};

}  // namespace pdf_engine_detail
