// What the output document shares between its pages (pdf_engine_shared.h).
#include "pdf/engine/pdf_engine_impl.h"

// Tries the cheapest comparison first: the recent uncompressed copies, then the stored bytes,
// which are inflated only when the stream has a filter.
bool PdfEngine::Impl::holds(QPDFObjectHandle stream, const std::string& data) {
  const int id = stream.getObjectID();
  // A recent entry settles the answer either way, so a mismatch here costs no inflating.
  for (const auto& [recent, raw] : recentContent)
    if (recent == id) return raw == data;
  const std::string* held = contentData->get(id);
  if (!held) return false;
  if (stream.getDict().getKey("/Filter").isNull()) return *held == data;
  std::string raw;
  // Data that fails to inflate counts as different, and the caller then makes a new stream.
  return inflates(reinterpret_cast<const unsigned char*>(held->data()), held->size(), &raw) && raw == data;
}

void PdfEngine::Impl::noteRecent(int id, const std::string& data) {
  for (auto it = recentContent.begin(); it != recentContent.end(); ++it)
    if (it->first == id) {
      // Moves the entry to the end, the place of the latest use: a, b, c, d becomes a, c, d, b
      // when b is met again. The front is therefore the one to drop when eight are held.
      std::rotate(it, it + 1, recentContent.end());
      return;
    }
  if (recentContent.size() >= 8) recentContent.erase(recentContent.begin());
  recentContent.emplace_back(id, data);
}

// An unshared stream is neither looked up nor entered in the table, so no later call here returns
// it.
QPDFObjectHandle PdfEngine::Impl::contentStream(const std::string& data, bool share) {
  const QPDFObjectHandle none = QPDFObjectHandle::newNull();
  std::size_t hash = 0;
  if (share) {
    hash = std::hash<std::string>()(data);
    auto found = sharedContent.find(hash);
    // Equal hashes do not prove equal bytes, so each candidate is compared in full.
    if (found != sharedContent.end())
      for (auto& stream : found->second)
        if (holds(stream, data)) {
          noteRecent(stream.getObjectID(), data);
          return stream;
        }
  }
  // Short content (a few placements, a stamp) gains a hundred bytes or two from compression,
  // whose set-up alone costs more than building the page.
  std::optional<std::string> packed;
  if (data.size() >= kStoredBelow) packed = deflater(data);
  auto stream = doc->newStream();
  stream.replaceStreamData(contentData, packed ? name("/FlateDecode") : none, none);
  // Without this the library's writer could compress the short data itself. From 512 bytes on the
  // default stays, also when packing gave nothing.
  if (!packed && data.size() < kStoredBelow) stream.setFilterOnWrite(false);
  // The data is filed under the object number, which exists only once the stream is made, and its
  // form must agree with the filter set above.
  contentData->set(stream.getObjectID(), packed ? std::move(*packed) : data);
  if (share) {
    sharedContent[hash].push_back(stream);
    noteRecent(stream.getObjectID(), data);
  }
  return stream;
}

QPDFObjectHandle PdfEngine::Impl::sharedNumbers(std::initializer_list<double> values) {
  NumbersKey key;
  // A NaN has no place in the key's ordering and would upset the map, so it is keyed as 0. The key
  // has room for six values.
  for (double v : values) key.v[key.n++] = std::isfinite(v) ? v : 0;
  auto it = sharedArrays.find(key);
  if (it == sharedArrays.end()) it = sharedArrays.emplace(key, numbers(values)).first;
  return it->second;
}

namespace {

void keepRecent(std::vector<std::pair<std::string, QPDFObjectHandle>>& recent, std::string key,
                QPDFObjectHandle value) {
  // The oldest addition goes first; unlike noteRecent, a match does not renew an entry.
  if (recent.size() >= 8) recent.erase(recent.begin());
  recent.emplace_back(std::move(key), value);
}

}  // namespace

void PdfEngine::Impl::shareResources(QPDFObjectHandle p) {
  auto res = p.getKey("/Resources");
  if (!res.isDictionary() || res.isIndirect()) return;
  // Each entry is written out once, as "name value"; the whole is their lines (a name holds
  // no unescaped white space, so no two dictionaries give the same text).
  std::vector<std::pair<std::string, QPDFObjectHandle>> entries;
  std::string whole;
  for (auto item : res.ditems()) {
    std::string text = item.first;
    text += ' ';
    // An indirect value is written as its reference, such as 5 0 R, so it matches by object
    // number, while a direct value matches by its contents.
    text += item.second.unparse();
    whole += text;
    whole += '\n';
    entries.emplace_back(std::move(text), item.second);
  }
  for (const auto& [text, shared] : recentResources) {
    if (text == whole) {
      p.replaceKey("/Resources", shared);
      return;
    }
  }
  for (auto& [text, value] : entries) {
    if (!(value.isDictionary() || value.isArray()) || value.isIndirect()) continue;
    auto found = std::find_if(recentParts.begin(), recentParts.end(), [&](const auto& r) { return r.first == text; });
    // The key is the text before the first space, so an entry starting "/Font <<" gives /Font.
    if (found != recentParts.end()) res.replaceKey(text.substr(0, text.find(' ')), found->second);
    else keepRecent(recentParts, std::move(text), value);
  }
  // Swapping in shared parts has not changed the text, since each was matched by equal text, so
  // the key still describes the dictionary.
  keepRecent(recentResources, std::move(whole), res);
}
