#include "damaged_files.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <qpdf/Buffer.hh>
#include <qpdf/Pl_Buffer.hh>
#include <qpdf/Pl_Flate.hh>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <set>

#include <cmath>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <tuple>

#include "field_trees.h"
#include "other_writers.h"
#include "outline_loops.h"
#include "pdf_inspector.h"
#include "pdf_update.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

namespace testsupport {

namespace {

void put(const std::string& path, const std::string& data) {
  if (!writeFile(path, data)) throw std::runtime_error("cannot write " + path);
}

// `source` changed by `edit` and written again by QPDF, with the objects it had.
void rewrite(const std::string& source, const std::string& out, const std::function<void(QPDF&)>& edit) {
  QPDF q;
  q.processFile(source.c_str());
  edit(q);
  QPDFWriter w(q, out.c_str());
  w.setStaticID(true);
  w.write();
}

// A mail gateway's headers, repeated to exactly `bytes` bytes, with no "%PDF" in them.
std::string junk(std::size_t bytes) {
  const std::string line = "Received: from relay.example.net by mx.example.org; X-Scanned: clean\r\n";
  std::string s;
  while (s.size() < bytes) s += line;
  return s.substr(0, bytes);
}

// Mail-gateway text that looks like the start of objects ("12 0 obj" but for the "ects"),
// repeated to exactly `bytes` bytes.
std::string gatewayText(std::size_t bytes) {
  std::string s;
  while (s.size() < bytes) s += "Received: by gateway 12 0 objects follow\r\n";
  return s.substr(0, bytes);
}

// Where each object stored outside an object stream begins in `pdf`.
std::map<QPDFObjGen, std::size_t> offsets(const std::string& pdf) {
  QPDF q;
  q.setSuppressWarnings(true);
  q.processMemoryFile("offsets", pdf.data(), pdf.size());
  std::map<QPDFObjGen, std::size_t> at;
  for (const auto& [og, entry] : q.getXRefTable())
    if (entry.getType() == 1) at.emplace(og, static_cast<std::size_t>(entry.getOffset()));
  return at;
}

// Where object `og` stands in `pdf`: from its header to the end of its "endobj".
std::pair<std::size_t, std::size_t> storedSpan(const std::string& pdf, QPDFObjGen og) {
  const auto at = offsets(pdf);
  auto found = at.find(og);
  if (found == at.end()) throw std::runtime_error("object " + og.unparse(' ') + " is not stored on its own");
  const std::size_t end = pdf.find("endobj", found->second);
  if (end == std::string::npos) throw std::runtime_error("no endobj after " + og.unparse(' '));
  return {found->second, end + 6};
}

// `pdf` without the bytes of the object `og` (from its header to its "endobj"), as a file
// damaged in transfer lacks a piece of itself.
std::string withoutObject(const std::string& pdf, QPDFObjGen og) {
  const auto [from, to] = storedSpan(pdf, og);
  return pdf.substr(0, from) + pdf.substr(to);
}

// The object a key of page `index` (from 0) of `pdf` refers to: `path` leads from the page
// dictionary, one key after another, through dictionaries, to it.
QPDFObjGen pageObject(const std::string& pdf, std::size_t index, const std::vector<std::string>& path) {
  QPDF q;
  q.processMemoryFile("page", pdf.data(), pdf.size());
  QPDFObjectHandle at = q.getAllPages().at(index);
  for (const std::string& key : path) {
    if (key == "*") at = at.getDictAsMap().begin()->second;
    else at = at.getKey(key);
  }
  if (!at.isIndirect()) throw std::runtime_error("a direct object at the end of the path");
  return at.getObjGen();
}

// `source` rewritten by QPDF with `setup` applied to its writer.
std::string writtenByQpdf(const std::string& source, const std::function<void(QPDFWriter&)>& setup) {
  QPDF q;
  q.processFile(source.c_str());
  QPDFWriter w(q);
  w.setOutputMemory();
  w.setStaticID(true);
  setup(w);
  w.write();
  auto buffer = w.getBufferSharedPointer();
  return std::string(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
}

// `pdf` without a third of its bytes, from the end of its last page dictionary on: what is
// left lists every page, and the contents after them are gone.
std::string withoutAThirdAfterItsPages(const std::string& pdf) {
  QPDF q;
  q.processMemoryFile("pages", pdf.data(), pdf.size());
  const auto at = offsets(pdf);
  std::size_t from = 0;
  for (const auto& page : q.getAllPages()) {
    auto found = at.find(page.getObjGen());
    if (found != at.end()) from = std::max(from, pdf.find("endobj", found->second) + 6);
  }
  if (from == 0) throw std::runtime_error("no page dictionary stored on its own");
  const std::size_t cut = std::min(pdf.size() / 3, pdf.rfind("xref") - from);
  return pdf.substr(0, from) + pdf.substr(from + cut);
}

// A form XObject of `content` drawing from `resources` (none when null).
QPDFObjectHandle formOf(QPDF& q, const std::string& content, QPDFObjectHandle resources) {
  QPDFObjectHandle form = QPDFObjectHandle::newStream(&q, content);
  QPDFObjectHandle dict = form.getDict();
  dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
  dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
  dict.replaceKey("/BBox", QPDFObjectHandle::parse("[0 0 80 80]"));
  if (!resources.isNull()) dict.replaceKey("/Resources", resources);
  return form;
}

// Every page given objects of its own: a 48 × 48 image, a form that draws a form that draws a
// form, a font (/A0, first of its fonts) and a printed square comment with its appearance.
void addPageObjects(QPDF& q) {
  int n = 0;
  for (QPDFObjectHandle page : q.getAllPages()) {
    ++n;
    std::string pixels;
    // Large enough that Ghostscript keeps it an image of its own, not one in the content.
    for (int i = 0; i < 48 * 48; ++i) pixels += {char(n * 20), char(255 - n * 20), char(i % 251)};
    QPDFObjectHandle image = QPDFObjectHandle::newStream(&q, pixels);
    for (const auto& [key, value] : QPDFObjectHandle::parse("<< /Type /XObject /Subtype /Image /Width 48 /Height 48 "
                                                            "/ColorSpace /DeviceRGB /BitsPerComponent 8 >>")
                                        .getDictAsMap())
      image.getDict().replaceKey(key, value);
    auto within = [&](const char* name, QPDFObjectHandle form) {
      QPDFObjectHandle xobjects = QPDFObjectHandle::newDictionary();
      xobjects.replaceKey(name, form);
      QPDFObjectHandle res = QPDFObjectHandle::newDictionary();
      res.replaceKey("/XObject", xobjects);
      return res;
    };
    QPDFObjectHandle third = formOf(q, "0.9 0.1 0.1 rg 0 0 40 40 re f\n", QPDFObjectHandle::newNull());
    QPDFObjectHandle second = formOf(q, "q 1 0 0 1 5 5 cm /Fx3 Do Q\n", within("/Fx3", third));
    QPDFObjectHandle first = formOf(q, "q 1 0 0 1 5 5 cm /Fx2 Do Q\n", within("/Fx2", second));
    QPDFObjectHandle res = page.getKey("/Resources").shallowCopy();
    QPDFObjectHandle xobjects = res.getKey("/XObject").isDictionary() ? res.getKey("/XObject").shallowCopy()
                                                                      : QPDFObjectHandle::newDictionary();
    xobjects.replaceKey("/Im0", image);
    xobjects.replaceKey("/Fx1", first);
    res.replaceKey("/XObject", xobjects);
    QPDFObjectHandle fonts =
        res.getKey("/Font").isDictionary() ? res.getKey("/Font").shallowCopy() : QPDFObjectHandle::newDictionary();
    fonts.replaceKey("/A0", q.makeIndirectObject(QPDFObjectHandle::parse(
                                "<< /Type /Font /Subtype /Type1 /BaseFont /Courier /Encoding /WinAnsiEncoding >>")));
    res.replaceKey("/Font", fonts);
    page.replaceKey("/Resources", res);
    QPDFPageObjectHelper(page).addPageContents(
        QPDFObjectHandle::newStream(&q,
                                    "q 60 0 0 60 400 600 cm /Im0 Do Q q 1 0 0 1 400 480 cm /Fx1 Do Q\n"
                                    "BT /A0 10 Tf 400 250 Td (its own font) Tj ET\n"),
        false);
    QPDFObjectHandle look = formOf(q, "0 0 1 RG 4 w 2 2 76 76 re S\n", QPDFObjectHandle::newNull());
    QPDFObjectHandle annot =
        QPDFObjectHandle::parse("<< /Type /Annot /Subtype /Square /Rect [400 300 480 380] /F 4 >>");
    QPDFObjectHandle ap = QPDFObjectHandle::newDictionary();
    ap.replaceKey("/N", look);
    annot.replaceKey("/AP", ap);
    annot.replaceKey("/P", page);
    page.replaceKey("/Annots", QPDFObjectHandle::newArray({q.makeIndirectObject(annot)}));
  }
}

// The first item of `dict` (a resource kind) whose value is a stream of /Subtype `subtype`.
QPDFObjectHandle firstOfSubtype(QPDFObjectHandle dict, const char* subtype) {
  if (dict.isDictionary())
    for (auto [name, item] : dict.getDictAsMap())
      if (item.isStream() && item.getDict().getKey("/Subtype").isNameAndEquals(subtype)) return item;
  throw std::runtime_error(std::string("no ") + subtype + " listed");
}

// What a page refers to, found in it as `kind` says: "content" (its first content stream),
// "font", "image", "form3" (a form drawn by a form drawn by a form the page draws) or
// "appearance" (its first annotation's normal appearance).
QPDFObjGen objectOfPage(const std::string& pdf, std::size_t index, const std::string& kind) {
  QPDF q;
  q.processMemoryFile("page", pdf.data(), pdf.size());
  QPDFObjectHandle page = q.getAllPages().at(index);
  QPDFObjectHandle res = page.getKey("/Resources");
  QPDFObjectHandle at;
  if (kind == "content") {
    at = page.getKey("/Contents");
    if (at.isArray()) at = at.getArrayItem(0);
  } else if (kind == "font") {
    at = res.getKey("/Font").getDictAsMap().begin()->second;
  } else if (kind == "image") {
    at = firstOfSubtype(res.getKey("/XObject"), "/Image");
  } else if (kind == "form3") {
    at = firstOfSubtype(res.getKey("/XObject"), "/Form");
    for (int level = 2; level <= 3; ++level)
      at = firstOfSubtype(at.getDict().getKey("/Resources").getKey("/XObject"), "/Form");
  } else if (kind == "appearance") {
    at = page.getKey("/Annots").getArrayItem(0).getKey("/AP").getKey("/N");
  }
  if (!at.isIndirect()) throw std::runtime_error("no " + kind + " object on page " + std::to_string(index + 1));
  return at.getObjGen();
}

// Whether object `og` is reached from a page of `pdf` other than page `index` (from 0).
bool reachedFromOtherPages(const std::string& pdf, std::size_t index, QPDFObjGen og) {
  QPDF q;
  q.processMemoryFile("pages", pdf.data(), pdf.size());
  std::vector<QPDFObjectHandle> pages = q.getAllPages();
  std::vector<QPDFObjectHandle> open;
  std::set<QPDFObjGen> seen;
  for (std::size_t i = 0; i < pages.size(); ++i)
    if (i != index) open.push_back(pages[i]);
  while (!open.empty()) {
    QPDFObjectHandle item = open.back();
    open.pop_back();
    if (item.isIndirect()) {
      if (item.getObjGen() == og) return true;
      if (!seen.insert(item.getObjGen()).second) continue;
    }
    if (item.isStream()) item = item.getDict();
    if (item.isArray())
      for (auto kid : item.aitems()) open.push_back(kid);
    if (item.isDictionary())
      for (auto [key, kid] : item.getDictAsMap())
        if (key != "/Parent" && key != "/P") open.push_back(kid);
  }
  return false;
}

// `data` LZW-coded (early change) as literal codes only, the table cleared before its codes
// grow past nine bits.
std::string lzwLiterals(const std::string& data) {
  std::string out;
  unsigned long acc = 0;
  int bits = 0;
  auto put = [&](unsigned code) {
    acc = (acc << 9) | code;
    bits += 9;
    while (bits >= 8) {
      out += static_cast<char>((acc >> (bits - 8)) & 0xff);
      bits -= 8;
    }
    acc &= (1ul << bits) - 1;
  };
  put(256);
  for (std::size_t i = 0; i < data.size(); ++i) {
    if (i > 0 && i % 200 == 0) put(256);
    put(static_cast<unsigned char>(data[i]));
  }
  put(257);
  if (bits > 0) out += static_cast<char>((acc << (8 - bits)) & 0xff);
  return out;
}

// A one-page file whose page draws a blue square from content object `number`, without a
// cross-reference table: the reader rebuilds one.
// `q` written to `path` with every stream as it stands, damage included.
void writeAsStored(QPDF& q, const std::string& path) {
  QPDFWriter w(q, path.c_str());
  w.setDecodeLevel(qpdf_dl_none);
  w.setStaticID(true);
  w.write();
}

std::string contentNumbered(long long number) {
  const std::string n = std::to_string(number);
  const std::string content = "0 0 1 rg 20 20 100 100 re f";
  return "%PDF-1.4\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
         "2 0 obj\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n"
         "3 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents " +
         n + " 0 R >>\nendobj\n" + n + " 0 obj\n<< /Length " + std::to_string(content.size()) + " >>\nstream\n" +
         content + "\nendstream\nendobj\ntrailer\n<< /Root 1 0 R >>\n%%EOF\n";
}

// `pdf` with an update appended that holds `objects` (each its number and what follows
// "N 0 obj"), new ones and new versions of the file's own, as an editor saving in place
// writes it. Written by hand: the chains below hold a hundred thousand objects, which QPDF
// would take seconds to make and write.
std::string withObjects(const std::string& pdf, std::vector<std::pair<int, std::string>> objects) {
  QPDF q;
  q.processMemoryFile("update", pdf.data(), pdf.size());
  QPDFObjectHandle trailer = q.getTrailer();
  const std::size_t at = pdf.rfind("startxref");
  if (at == std::string::npos) throw std::runtime_error("no startxref");
  const long long prev = std::stoll(pdf.substr(pdf.find_first_of("0123456789", at)));
  std::sort(objects.begin(), objects.end());
  std::string out = pdf;
  if (out.back() != '\n') out += '\n';
  std::vector<std::size_t> offsets;
  for (const auto& [number, body] : objects) {
    offsets.push_back(out.size());
    out += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
  }
  const std::size_t xref = out.size();
  out += "xref\n";
  for (std::size_t i = 0; i < objects.size();) {
    std::size_t run = i + 1;
    while (run < objects.size() && objects[run].first == objects[run - 1].first + 1) ++run;
    out += std::to_string(objects[i].first) + " " + std::to_string(run - i) + "\n";
    for (; i < run; ++i) {
      char entry[24];
      std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offsets[i]);
      out += entry;
    }
  }
  const int size = std::max<int>(static_cast<int>(trailer.getKey("/Size").getIntValue()), objects.back().first + 1);
  out += "trailer\n<< /Size " + std::to_string(size) + " /Root " + trailer.getKey("/Root").unparse();
  if (trailer.hasKey("/Info")) out += " /Info " + trailer.getKey("/Info").unparse();
  if (trailer.hasKey("/ID")) out += " /ID " + trailer.getKey("/ID").unparse();
  out += " /Prev " + std::to_string(prev) + " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return out;
}

// A dictionary's text with `entries` in place of (or beside) its own; an empty value drops
// the key.
std::string dictText(QPDFObjectHandle dict, const std::map<std::string, std::string>& entries) {
  std::map<std::string, std::string> all;
  for (auto [key, value] : dict.getDictAsMap())
    if (!value.isNull() || value.isIndirect()) all[key] = value.unparse();
  for (const auto& [key, value] : entries) all[key] = value;
  std::string text = "<<";
  for (const auto& [key, value] : all)
    if (!value.empty()) text += " " + key + " " + value;
  return text + " >>";
}

std::string ref(int number) { return std::to_string(number) + " 0 R"; }

std::string streamText(const std::string& dict, const std::string& data) {
  return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// A page of `pdf` (from 0), its page tree node, and the first free object number, for an update
// to change them.
struct PageOne {
  QPDFObjGen page, tree;
  int free = 0;
  QPDFObjectHandle pageDict, treeDict, resources, contents;
  std::unique_ptr<QPDF> q;
};
PageOne pageOne(const std::string& pdf, int index = 0) {
  PageOne one;
  one.q = std::make_unique<QPDF>();
  one.q->processMemoryFile("page", pdf.data(), pdf.size());
  one.pageDict = one.q->getAllPages().at(index);
  one.page = one.pageDict.getObjGen();
  one.treeDict = one.pageDict.getKey("/Parent");
  one.tree = one.treeDict.getObjGen();
  one.resources = one.pageDict.getKey("/Resources");
  one.contents = one.pageDict.getKey("/Contents");
  one.free = static_cast<int>(one.q->getTrailer().getKey("/Size").getIntValue());
  return one;
}

// The page's content array with object `extra` drawn after what it had.
std::string contentsWith(PageOne& one, int extra) {
  std::string contents = "[";
  for (auto item : one.contents.isArray() ? one.contents.getArrayAsVector() : std::vector{one.contents})
    contents += " " + item.unparse();
  return contents + " " + ref(extra) + " ]";
}

}  // namespace

std::string overwritten(const std::string& pdf, QPDFObjGen og) {
  const auto [from, to] = storedSpan(pdf, og);
  std::string damaged = pdf;
  std::fill(damaged.begin() + static_cast<std::ptrdiff_t>(from), damaged.begin() + static_cast<std::ptrdiff_t>(to),
            '\0');
  return damaged;
}

std::string withChain(const std::string& pdf, DrawingChain kind, int levels, int page) {
  PageOne one = pageOne(pdf, page);
  const int content = one.free, first = one.free + 1, procs = first + levels;
  const std::string square = "300 300 100 100 re f";
  std::vector<std::pair<int, std::string>> objects;
  objects.reserve(levels + 4);
  objects.emplace_back(content, streamText("", "q 0 0.6 0 rg /PlvChain Do Q"));
  const char* link = kind == DrawingChain::Forms ? "/XObject" : kind == DrawingChain::Patterns ? "/Pattern" : "/Font";
  const std::string use = kind == DrawingChain::Forms      ? "/X Do"
                          : kind == DrawingChain::Patterns ? "/Pattern cs /X scn " + square
                                                           : "BT /X 100 Tf 300 300 Td (a) Tj ET";
  for (int level = 1; level <= levels; ++level) {
    const int number = first + level - 1;
    const bool last = level == levels;
    const std::string resources =
        last ? "/Resources << >>" : "/Resources << " + std::string(link) + " << /X " + ref(number + 1) + " >> >>";
    if (level == 1 || kind == DrawingChain::Forms) {
      objects.emplace_back(
          number, streamText("/Type /XObject /Subtype /Form /BBox [0 0 612 792] " + resources, last ? square : use));
    } else if (kind == DrawingChain::Patterns) {
      objects.emplace_back(number, streamText("/Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 "
                                              "/BBox [0 0 612 792] /XStep 612 /YStep 792 " +
                                                  resources,
                                              last ? "0 0.6 0 rg " + square : use));
    } else {
      objects.emplace_back(number,
                           "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 "
                           "0.001 0 0] /CharProcs << /a " +
                               ref(last ? procs + 1 : procs) +
                               " >> /Encoding << /Type /Encoding /Differences [97 /a] >> /FirstChar 97 "
                               "/LastChar 97 /Widths [1000] " +
                               resources + " >>");
    }
  }
  if (kind == DrawingChain::Glyphs) {
    // One glyph procedure serves every font but the last: each shows the next font's glyph.
    objects.emplace_back(procs, streamText("", "1000 0 0 0 1000 1000 d1 BT /X 1000 Tf 0 0 Td (a) Tj ET"));
    objects.emplace_back(procs + 1, streamText("", "1000 0 0 0 1000 1000 d1 0 0 1000 1000 re f"));
  }
  const std::string resourceText = dictText(one.resources, {{"/XObject", "<< /PlvChain " + ref(first) + " >>"}});
  objects.emplace_back(one.page.getObj(), dictText(one.pageDict, {{"/Resources", resourceText},
                                                                  {"/Contents", contentsWith(one, content)}}));
  return withObjects(pdf, objects);
}

std::string withSharedChain(const std::string& pdf, int levels, bool ownResources) {
  PageOne one = pageOne(pdf);
  const int content = one.free, shared = one.free + 1, first = one.free + 2;
  std::vector<std::pair<int, std::string>> objects;
  objects.reserve(levels + 3);
  std::string listed = "<<";
  for (int level = 1; level <= levels; ++level) {
    const int number = first + level - 1;
    const bool last = level == levels;
    listed += " /X" + std::to_string(level) + " " + ref(number);
    const std::string next = "/X" + std::to_string(level + 1);
    const std::string resources = !ownResources ? ref(shared)
                                  : last        ? "<< >>"
                                                : "<< /XObject << " + next + " " + ref(number + 1) + " >> >>";
    objects.emplace_back(number, streamText("/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources " + resources,
                                            last ? "300 300 100 100 re f" : next + " Do"));
  }
  objects.emplace_back(shared, dictText(one.resources, {{"/XObject", listed + " >>"}}));
  objects.emplace_back(content, streamText("", "q 0 0.6 0 rg /X1 Do Q"));
  objects.emplace_back(one.page.getObj(), dictText(one.pageDict, {{"/Resources", ref(shared)},
                                                                  {"/Contents", contentsWith(one, content)}}));
  return withObjects(pdf, objects);
}

std::string withDeepPageTree(const std::string& pdf, int levels) {
  PageOne one = pageOne(pdf);
  QPDFObjectHandle catalog = one.q->getRoot();
  const std::string count = one.treeDict.getKey("/Count").unparse();
  std::vector<std::pair<int, std::string>> objects;
  objects.reserve(levels + 1);
  // Nodes above the tree the file has: one.free is the top, the file's own tree the last level.
  for (int level = 1; level < levels; ++level) {
    const int number = one.free + level - 1;
    const int kid = level + 1 < levels ? number + 1 : one.tree.getObj();
    objects.emplace_back(number, "<< /Type /Pages /Count " + count + " /Kids [" + ref(kid) + "]" +
                                     (level > 1 ? " /Parent " + ref(number - 1) : std::string()) + " >>");
  }
  if (levels > 1) {
    objects.emplace_back(catalog.getObjectID(), dictText(catalog, {{"/Pages", ref(one.free)}}));
    objects.emplace_back(one.tree.getObj(), dictText(one.treeDict, {{"/Parent", ref(one.free + levels - 2)}}));
  }
  return withObjects(pdf, objects);
}

std::string withReferenceChain(const std::string& pdf, int links, bool form, bool inFormResources) {
  PageOne one = pageOne(pdf);
  const int first = one.free;
  std::vector<std::pair<int, std::string>> objects;
  objects.reserve(links + 2);
  for (int link = 1; link <= links; ++link)
    objects.emplace_back(first + link - 1,
                         link < links ? "<< /Next " + ref(first + link) + " >>" : std::string("<< /End true >>"));
  const std::string link = "<< /PlvLink " + ref(first) + " >>";
  // In the form's resources, page 1 holds the form's one field: the form helper copies the
  // resources with the fields of the pages copied.
  const int field = first + links;
  if (inFormResources) {
    objects.emplace_back(field, "<< /Type /Annot /Subtype /Widget /FT /Tx /T (f) /Rect [10 10 60 30] /P " +
                                    ref(one.page.getObj()) + " >>");
    objects.emplace_back(one.page.getObj(), dictText(one.pageDict, {{"/Annots", "[" + ref(field) + "]"}}));
  } else {
    objects.emplace_back(one.page.getObj(),
                         dictText(one.pageDict, {{"/Resources", dictText(one.resources, {{"/Properties", link}})}}));
  }
  if (form || inFormResources) {
    QPDFObjectHandle catalog = one.q->getRoot();
    const std::string acroForm = inFormResources ? "<< /Fields [" + ref(field) + "] /DR << /Font " + link + " >> >>"
                                                 : std::string("<< /Fields [] >>");
    objects.emplace_back(catalog.getObjectID(), dictText(catalog, {{"/AcroForm", acroForm}}));
  }
  return withObjects(pdf, objects);
}

namespace {

// `pdf` with its last cross-reference section's offset halved: the library rebuilds the
// cross-reference from the objects it finds.
std::string withWrongStartxref(const std::string& pdf) {
  const std::size_t at = pdf.rfind("startxref");
  if (at == std::string::npos) throw std::runtime_error("no startxref");
  const std::size_t digits = pdf.find_first_of("0123456789", at);
  const std::size_t digitsEnd = pdf.find_first_not_of("0123456789", digits);
  const long long offset = std::stoll(pdf.substr(digits, digitsEnd - digits));
  return pdf.substr(0, digits) + std::to_string(offset / 2) + pdf.substr(digitsEnd);
}

// The damaged files' Ghostscript job, and the same through pdftocairo; false, `why` saying
// why, when either program fails.
bool writeJobAndCairo(const std::string& job, const std::string& cairo, std::string* why) {
  // Twelve pages: enough that the second half of the cairo file lacks most page objects its
  // page tree lists.
  if (!writeGhostscriptJob(job, 12) || fileSize(job) <= 0) {
    if (why) *why = "Ghostscript could not write the job (is gs installed?)";
    return false;
  }
  std::string said;
  if (runProgram({"pdftocairo", "-pdf", job, cairo}, &said) != 0 || fileSize(cairo) <= 0) {
    if (why) *why = "pdftocairo could not rewrite the job (is poppler-utils installed?): " + said;
    return false;
  }
  return true;
}

// As `tail -c +$((size / 2))` keeps it: from byte size/2, counted from 1.
std::string tailOf(const std::string& whole) { return whole.substr(whole.size() / 2 - 1); }

}  // namespace

bool writeCairoTail(const std::string& pdf, const std::string& folder, std::string* why) {
  const std::string job = folder + "/gs_job.pdf", cairo = folder + "/cairo_job.pdf";
  if (!writeJobAndCairo(job, cairo, why)) return false;
  put(pdf, tailOf(readFile(cairo)));
  return true;
}

std::vector<DamagedFile> makeDamagedFiles(const std::string& folder, std::string* why) {
  const std::string job = folder + "/gs_job.pdf", cairo = folder + "/cairo_job.pdf";
  if (!writeJobAndCairo(job, cairo, why)) return {};

  std::vector<DamagedFile> files;
  auto add = [&](const std::string& name, const std::string& source) -> std::string {
    const std::string path = folder + "/" + fs::path(name).stem().string() + "/" + name;
    fs::create_directories(fs::path(path).parent_path());
    files.push_back({name, path, source, ""});
    return path;
  };

  put(add("cairo_tail.pdf", ""), tailOf(readFile(cairo)));

  rewrite(job, add("null_contents.pdf", job), [](QPDF& q) {
    QPDFObjectHandle page = q.getAllPages().at(0);
    page.replaceKey("/Contents", QPDFObjectHandle::newArray({page.getKey("/Contents"), QPDFObjectHandle::newNull()}));
  });

  linkOutline(
      job, add("outline_kids_loop.pdf", job), {{"A2", "/Next", "A1"}},
      {{"Before", 1, {}, true}, {"A", 1, {{"A1", 1, {}, true}, {"A2", 1, {}, true}}, true}, {"After", 1, {}, true}});
  linkOutline(job, add("outline_self_loop.pdf", job),
              {{"Self", "/First", "Self"}, {"Self", "/Last", "Self"}, {"End", "/Next", "Start"}},
              {{"Start", 1, {}, true}, {"Self", 1, {}, true}, {"End", 1, {}, true}});

  rewrite(job, add("rotate_1e300.pdf", job), [](QPDF& q) {
    const std::string huge = "1" + std::string(300, '0') + ".5";
    std::vector<QPDFObjectHandle> pages = q.getAllPages();
    pages.at(0).replaceKey("/Rotate", QPDFObjectHandle::parse(huge));
    pages.at(1).replaceKey("/Rotate", QPDFObjectHandle::parse("-" + huge));
  });
  {
    // What a viewer shows: whole turns off (the double nearest 1e300 is a whole number of them).
    const int shown = int(std::lround(std::fmod(1e300, 360.0)) % 360);
    const std::string shownAs = folder + "/rotate_shown/rotate_1e300.pdf";
    fs::create_directories(fs::path(shownAs).parent_path());
    rewrite(job, shownAs, [shown](QPDF& q) {
      std::vector<QPDFObjectHandle> pages = q.getAllPages();
      pages.at(0).replaceKey("/Rotate", QPDFObjectHandle::newInteger(shown));
      pages.at(1).replaceKey("/Rotate", QPDFObjectHandle::newInteger((360 - shown) % 360));
    });
    files.back().shows_as = shownAs;
  }

  // The offset of the last cross-reference section, halved: it points into some object.
  const std::string original = readFile(job);
  const std::size_t at = original.rfind("startxref");
  if (at == std::string::npos) throw std::runtime_error("no startxref in " + job);
  std::size_t digits = original.find_first_of("0123456789", at);
  std::size_t digitsEnd = original.find_first_not_of("0123456789", digits);
  const long offset = std::stol(original.substr(digits, digitsEnd - digits));
  put(add("wrong_startxref.pdf", job),
      original.substr(0, digits) + std::to_string(offset / 2) + original.substr(digitsEnd));

  {
    // Page 11 (the last odd one) asks its content's reader for rows of 2^31 × 32 × 2 bytes.
    QPDF q;
    q.processFile(job.c_str());
    QPDFObjectHandle page = q.getAllPages().at(10);
    QPDFObjectHandle contents = page.getKey("/Contents");
    if (contents.isArray()) contents = contents.getArrayItem(0);
    contents.getDict().replaceKey(
        "/DecodeParms",
        QPDFObjectHandle::parse("<< /Predictor 12 /Columns 2147483647 /Colors 32 /BitsPerComponent 16 >>"));
    const std::string path = add("predictor_row.pdf", "");
    writeAsStored(q, path);
  }

  put(add("junk_300.pdf", job), junk(300) + original);
  put(add("junk_2000.pdf", job), junk(2000) + original);

  rewrite(job, add("field_chain_20000.pdf", job), [](QPDF& q) { addFieldChain(q, 20000); });
  rewrite(job, add("field_loop.pdf", job), [](QPDF& q) { addFieldChain(q, 4, true); });
  rewrite(job, add("shallow_form.pdf", job), addShallowForm);
  // The header ends a 64 KiB read piece's last bytes, or is split across two of them.
  put(add("junk_65529.pdf", job), junk(65529) + original);
  put(add("junk_65531.pdf", job), junk(65531) + original);
  put(add("junk_65533.pdf", job), junk(65533) + original);
  put(add("gateway_2000.pdf", job), gatewayText(2000) + original);

  // The other writers' files, and QPDF's, for what follows.
  const std::string mupdf = folder + "/mupdf_job.pdf";
  if (!rewriteWith(otherWriter("MuPDF"), job, mupdf)) {
    if (why) *why = "mutool could not rewrite the job (is mupdf-tools installed?)";
    return {};
  }
  const std::string cairoBytes = readFile(cairo), mupdfBytes = readFile(mupdf);
  const std::string qpdfBytes = writtenByQpdf(job, [](QPDFWriter&) {});

  // Pages whose content, fonts or pages the file no longer holds.
  {
    std::string text = original;
    const std::size_t kids = text.find("/Kids");
    const std::size_t close = text.find(']', kids);
    const std::size_t count = text.find("/Count 12", kids);
    if (kids == std::string::npos || close == std::string::npos || count == std::string::npos)
      throw std::runtime_error("no flat page tree in " + job);
    text.replace(count, 9, "/Count 13");
    text.insert(close, " 9999 0 R");
    put(add("last_page_missing.pdf", ""), text);
  }
  put(add("lost_content_gs.pdf", ""), withoutObject(original, pageObject(original, 4, {"/Contents"})));
  put(add("lost_content_mupdf.pdf", ""), withoutObject(mupdfBytes, pageObject(mupdfBytes, 4, {"/Contents"})));
  put(add("lost_font_cairo.pdf", ""),
      withoutObject(cairoBytes, pageObject(cairoBytes, 2, {"/Resources", "/Font", "*"})));
  put(add("lost_third_qpdf.pdf", ""), withoutAThirdAfterItsPages(qpdfBytes));
  put(add("lost_third_locked_qpdf.pdf", ""), withoutAThirdAfterItsPages(writtenByQpdf(job, [](QPDFWriter& w) {
        w.setR6EncryptionParameters("", "owner", true, true, true, true, true, true, qpdf_r3p_full, false);
      })));
  rewrite(job, add("null_stream_null.pdf", job), [](QPDF& q) {
    QPDFObjectHandle page = q.getAllPages().at(0);
    page.replaceKey("/Contents", QPDFObjectHandle::newArray({QPDFObjectHandle::newNull(), page.getKey("/Contents"),
                                                             QPDFObjectHandle::newNull()}));
  });

  // Updates appended, whole and cut on their way: a page with 40 KB of content, or only new
  // document information.
  const Updated paged = withUpdate(original, 40000);
  put(add("update_whole_gs.pdf", ""), paged.bytes);
  put(add("update_cut_60_gs.pdf", ""), paged.bytes.substr(0, paged.update_at + 60));
  put(add("update_cut_half_gs.pdf", ""), paged.bytes.substr(0, (paged.update_at + paged.bytes.size()) / 2));
  const Updated small = withUpdate(cairoBytes);
  put(add("update_cut_xref_cairo.pdf", ""), small.bytes.substr(0, small.bytes.find("xref\n", small.update_at) + 8));
  const Updated smallMupdf = withUpdate(mupdfBytes);
  put(add("update_cut_startxref_mupdf.pdf", ""), smallMupdf.bytes.substr(0, smallMupdf.bytes.rfind("startxref") + 10));
  {
    // Linearized, cut where its first page ends (/E): the first-page section's end mark is
    // the file's last.
    put(add("linearized_cut_qpdf.pdf", ""), linearized(job).first_page);
  }

  // Page 1's drawing nested as deep as readers draw, a level more, and as deep as a damaged or
  // hostile file nests it; read cleanly, and with its cross-reference rebuilt.
  for (const auto& [kind, what] :
       {std::pair{DrawingChain::Forms, "forms"}, std::pair{DrawingChain::Patterns, "patterns"},
        std::pair{DrawingChain::Glyphs, "glyphs"}})
    for (int levels : {kMaxDrawingLevels, kMaxDrawingLevels + 1, 100000}) {
      const std::string chained = withChain(original, kind, levels);
      const std::string name = std::string(what) + "_chain_" + std::to_string(levels);
      put(add(name + "_gs.pdf", job), chained);
      put(add(name + "_rebuilt_gs.pdf", job), withWrongStartxref(chained));
    }

  // Forms drawing each other in turn, each one level below the last although every form is
  // listed one level below the page: one dictionary shared by the page and all of them, or the
  // page's listing them all and each form's own the next.
  for (int levels : {kMaxDrawingLevels, kMaxDrawingLevels + 1, 100000}) {
    const std::string n = std::to_string(levels);
    put(add("shared_forms_chain_" + n + "_gs.pdf", job), withSharedChain(original, levels, false));
    if (levels < 100000) put(add("listed_forms_chain_" + n + "_gs.pdf", job), withSharedChain(original, levels, true));
  }

  // A page tree as deep as the engine reads one, a level more, and as deep as only a damaged
  // or hostile file nests it.
  for (int levels : {kMaxPageTreeLevels, kMaxPageTreeLevels + 1, 100000})
    put(add("page_tree_" + std::to_string(levels) + "_gs.pdf", levels == kMaxPageTreeLevels ? job : ""),
        withDeepPageTree(original, levels));

  // Page 1's resources lead to a chain of plain dictionaries, in a file with a form (whose
  // pages the library copies) and in one without (whose pages only the renderer's copy is).
  for (int links : {kMaxCopyLevels / 2, kMaxCopyLevels + 1, 100000})
    put(add("reference_chain_" + std::to_string(links) + "_form_gs.pdf", job),
        withReferenceChain(original, links, true));
  put(add("reference_chain_" + std::to_string(kMaxCopyLevels + 1) + "_gs.pdf", job),
      withReferenceChain(original, kMaxCopyLevels + 1, false));

  // Page 1 draws 150 forms that share its resource dictionary, which lists them all (as some
  // writers share one dictionary among a page and its forms): nested one level, however many.
  {
    PageOne one = pageOne(original);
    const int resources = one.free, content = one.free + 151;
    std::string forms = "<<", drawing;
    std::vector<std::pair<int, std::string>> objects;
    for (int i = 1; i <= 150; ++i) {
      forms += " /F" + std::to_string(i) + " " + ref(resources + i);
      drawing += "/F" + std::to_string(i) + " Do ";
      objects.emplace_back(resources + i,
                           streamText("/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources " + ref(resources),
                                      std::to_string(i * 4) + " 100 2 2 re f"));
    }
    objects.emplace_back(resources, dictText(one.resources, {{"/XObject", forms + " >>"}}));
    objects.emplace_back(content, streamText("", "q 0 0.6 0 rg " + drawing + "Q"));
    objects.emplace_back(one.page.getObj(), dictText(one.pageDict, {{"/Resources", ref(resources)},
                                                                    {"/Contents", contentsWith(one, content)}}));
    put(add("shared_resources_gs.pdf", job), withObjects(original, objects));
  }

  // Page 1 and page 2 (or 11) share one resource dictionary, all either lists and a font the
  // file lacks; only the later page draws that font. Read through page 1 first, or (reverse)
  // through the last pages first, the dictionary is the same.
  for (int drawing : {2, 11}) {
    PageOne one = pageOne(original), other = pageOne(original, drawing - 1);
    const int shared = one.free, content = one.free + 1, gone = one.free + 2;
    std::map<std::string, std::string> kinds;
    for (QPDFObjectHandle res : {one.resources, other.resources})
      for (auto [kind, listed] : res.ditems()) {
        if (!listed.isDictionary()) continue;
        std::string& text = kinds[kind];
        for (auto [name, item] : listed.ditems()) text += " " + name + " " + item.unparse();
      }
    kinds["/Font"] += " /PlvLost " + ref(gone);
    for (auto& [kind, text] : kinds) text = "<<" + text + " >>";
    put(add("lost_shared_font_page" + std::to_string(drawing) + "_gs.pdf", ""),
        withObjects(original,
                    {{shared, dictText(one.resources, kinds)},
                     {content, streamText("", "BT /PlvLost 12 Tf 72 72 Td (lost) Tj ET")},
                     {one.page.getObj(), dictText(one.pageDict, {{"/Resources", ref(shared)}})},
                     {other.page.getObj(), dictText(other.pageDict, {{"/Resources", ref(shared)},
                                                                     {"/Contents", contentsWith(other, content)}})}}));
  }

  // Page 1's resource dictionary lost (its own, or the one it inherits from the page tree), an
  // explicit null, and its font dictionary lost in a file the library rebuilds.
  {
    PageOne one = pageOne(original);
    put(add("lost_resources_gs.pdf", ""),
        withObjects(original, {{one.page.getObj(), dictText(one.pageDict, {{"/Resources", ref(one.free)}})}}));
    put(add("lost_inherited_resources_gs.pdf", ""),
        withObjects(original, {{one.page.getObj(), dictText(one.pageDict, {{"/Resources", ""}})},
                               {one.tree.getObj(), dictText(one.treeDict, {{"/Resources", ref(one.free)}})}}));
    put(add("null_resources_gs.pdf", job),
        withObjects(original, {{one.page.getObj(), dictText(one.pageDict, {{"/Resources", "null"}})}}));
    put(add("lost_fonts_rebuilt_gs.pdf", ""),
        withWrongStartxref(withObjects(
            original,
            {{one.page.getObj(),
              dictText(one.pageDict, {{"/Resources", dictText(one.resources, {{"/Font", ref(one.free)}})}})}})));
  }

  // Junk, padding and a mail boundary after whole files.
  put(add("junk_after_500_qpdf.pdf", job), qpdfBytes + junk(500));
  put(add("junk_after_70k_gs.pdf", job), original + gatewayText(70000));
  put(add("zeros_after_128k_cairo.pdf", job), cairoBytes + std::string(128 * 1024, '\0'));
  put(add("boundary_after_mupdf.pdf", job), mupdfBytes + "\r\n--=_part_1_boundary--\r\n");

  // Words after whole files' ends, keywords among them where no reader takes them as syntax.
  auto shownAs = [&](const std::string& shown) { files.back().shows_as = shown; };
  put(add("words_after_gs.pdf", job), original + "\r\nsee xref 12 for details\r\n12 0 obj was sent twice\r\n");
  shownAs(job);
  put(add("words_after_cairo.pdf", job), cairoBytes +
                                             "\r\nxref 12 for details, the film and its trailer\r\n"
                                             "trailer of the film\r\nsee startxref 12\r\n%%EOF\r\n");

  // A "%%EOF" inside the last update, on a line of its own: whole (the update adds a 13th page),
  // and cut at and just after that mark (before the update's own end).
  const std::string objectStreams = writtenByQpdf(job, [](QPDFWriter& w) { w.setObjectStreamMode(qpdf_o_generate); });
  const struct {
    const char* name;
    MarkIn in;
    const std::string& bytes;
  } marks[] = {{"comment_gs", MarkIn::Comment, original},
               {"string_cairo", MarkIn::String, cairoBytes},
               {"stream_mupdf", MarkIn::Stream, mupdfBytes},
               {"embedded_end_objstm_qpdf", MarkIn::EmbeddedEnd, objectStreams}};
  for (const auto& mark : marks) {
    // One of them is rendered against what QPDF writes of it; the others add their page.
    const Updated u = withUpdate(mark.bytes, 40000, mark.in);
    const std::string stem = std::string("update_mark_") + mark.name;
    const std::string updated = add(stem + ".pdf", "");
    put(updated, u.bytes);
    if (mark.in == MarkIn::Stream) {
      const std::string shown = folder + "/" + stem + "_shown/" + stem + ".pdf";
      fs::create_directories(fs::path(shown).parent_path());
      rewrite(updated, shown, [](QPDF&) {});
      shownAs(shown);
    }
    put(add(stem + "_cut_at.pdf", ""), u.bytes.substr(0, u.mark_at + 5));
    put(add(stem + "_cut_after.pdf", ""), u.bytes.substr(0, u.mark_at + 105));
  }
  // The end of the file an update is appended to, in the update's title or content, the update
  // cut right after it: read as it stands, the file is the one before the update.
  for (const auto& [name, in, bytes] :
       {std::tuple{"previous_end_string_gs", MarkIn::PreviousEndInString, &original},
        std::tuple{"previous_end_stream_cairo", MarkIn::PreviousEndInStream, &cairoBytes}}) {
    const Updated u = withUpdate(*bytes, in == MarkIn::PreviousEndInStream ? 40000 : 0, in);
    put(add(std::string("update_mark_") + name + "_cut_at.pdf", ""), u.bytes.substr(0, u.mark_at + 6));
  }

  // Junk before and after files whose objects are in object streams, with a cross-reference
  // stream or a hybrid one: the library alone rebuilds neither.
  const std::string objstm = folder + "/objstm_job.pdf", hybrid = folder + "/hybrid_job.pdf";
  put(objstm, objectStreams);
  put(hybrid, hybridOf(objectStreams));
  for (const auto& [kind, path] : {std::pair{"objstm", objstm}, std::pair{"hybrid", hybrid}}) {
    const std::string bytes = readFile(path);
    put(add(std::string(kind) + "_spaces_after_2k_qpdf.pdf", job), bytes + std::string(2048, ' '));
    put(add(std::string(kind) + "_junk_after_2m_qpdf.pdf", job), bytes + junk(2 << 20));
    put(add(std::string(kind) + "_junk_before_1024_qpdf.pdf", job), junk(1024) + bytes);
    put(add(std::string(kind) + "_junk_before_1100_qpdf.pdf", job), junk(1100) + bytes);
    // Rendered against the file without junk where offsets move (rendering costs the most).
    if (std::string(kind) == "hybrid") shownAs(path);
  }

  // Objects overwritten where they stand, their cross-reference entries as they were: the
  // library finds each only when it first reads it. The job with objects of every kind on each
  // page, as QPDF, MuPDF and Ghostscript write it, and the plain job as cairo writes it.
  const std::string richQpdf = folder + "/rich_qpdf.pdf", richMupdf = folder + "/rich_mupdf.pdf",
                    richGs = folder + "/rich_gs.pdf";
  rewrite(job, richQpdf, addPageObjects);
  if (!rewriteWith(otherWriter("MuPDF"), richQpdf, richMupdf) ||
      !rewriteWith(otherWriter("Ghostscript"), richQpdf, richGs)) {
    if (why) *why = "mutool or Ghostscript could not rewrite the job with objects on every page";
    return {};
  }
  const std::map<std::string, std::string> writtenBy = {
      {"qpdf", readFile(richQpdf)}, {"mupdf", readFile(richMupdf)}, {"gs", readFile(richGs)}, {"cairo", cairoBytes}};
  {
    // Page 2 with content large enough to be read ahead on the check's threads, overwritten:
    // the odd pages never take it, whatever was read ahead.
    const std::string ahead = folder + "/ahead_qpdf.pdf";
    rewrite(job, ahead, [](QPDF& q) {
      std::string art;
      unsigned seed = 12345;
      auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 8 & 0x3ff; };
      while (art.size() < 200000)
        art += std::to_string(next() % 600) + " " + std::to_string(next() % 800) + " m " +
               std::to_string(next() % 600) + " " + std::to_string(next() % 800) + " l S\n";
      QPDFObjectHandle page = q.getAllPages().at(1);
      QPDFObjectHandle stream = q.newStream();
      stream.replaceStreamData(art, QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
      page.replaceKey("/Contents", stream);
    });
    const std::string bytes = readFile(ahead);
    put(add("overwritten_content_unselected_ahead_qpdf.pdf", job),
        overwritten(bytes, objectOfPage(bytes, 1, "content")));
  }

  // And a manual as a typesetter writes it (groff's gropdf): its own content, one font for all
  // its pages.
  const std::string manual = folder + "/manual_groff.pdf";
  if (!writeTypesetManual(manual, 12)) {
    if (why) *why = "groff could not typeset the manual (is groff installed?)";
    return {};
  }
  const std::string manualBytes = readFile(manual);
  for (const auto& [where, page] :
       std::vector<std::pair<std::string, std::size_t>>{{"first", 0}, {"middle", 6}, {"last", 11}, {"unselected", 1}})
    put(add("overwritten_content_" + where + "_groff.pdf", where == "unselected" ? job : ""),
        overwritten(manualBytes, objectOfPage(manualBytes, page, "content")));
  {
    // Its pages take their resources from the page tree.
    QPDF q;
    q.processMemoryFile("manual", manualBytes.data(), manualBytes.size());
    QPDFObjectHandle fonts = q.getRoot().getKey("/Pages").getKey("/Resources").getKey("/Font");
    if (!fonts.isDictionary() || fonts.getKeys().empty()) throw std::runtime_error("the manual's pages share no font");
    put(add("overwritten_font_first_groff.pdf", ""),
        overwritten(manualBytes, fonts.getKey(*fonts.getKeys().begin()).getObjGen()));
  }
  struct Overwrite {
    const char* kind;
    const char* writer[4];  // for the first, a middle, the last page, and page 2
  };
  for (const Overwrite& o :
       {Overwrite{"content", {"gs", "mupdf", "cairo", "qpdf"}}, Overwrite{"font", {"gs", "mupdf", "qpdf", "mupdf"}},
        Overwrite{"image", {"qpdf", "gs", "mupdf", "gs"}}, Overwrite{"form3", {"mupdf", "qpdf", "qpdf", "mupdf"}},
        Overwrite{"appearance", {"qpdf", "mupdf", "gs", "qpdf"}}}) {
    const std::size_t pages[] = {0, 6, 11, 1};
    const char* where[] = {"first", "middle", "last", "unselected"};
    for (int i = 0; i < 4; ++i) {
      const std::string& bytes = writtenBy.at(o.writer[i]);
      const QPDFObjGen og = objectOfPage(bytes, pages[i], o.kind);
      // The page the job leaves out holds the object alone: the pages it takes never read it.
      if (i == 3 && reachedFromOtherPages(bytes, pages[i], og))
        throw std::runtime_error(std::string("the ") + o.kind + " of page 2 serves other pages too");
      const std::string name = std::string("overwritten_") + o.kind + "_" + where[i] + "_" + o.writer[i] + ".pdf";
      put(add(name, i == 3 ? job : ""), overwritten(bytes, og));
    }
  }

  {
    // Bookmarks, the second overwritten where it stands: only the write reads it.
    const std::string marked = folder + "/bookmarks_gs.pdf";
    linkOutline(job, marked, {}, {{"Start", 1, {}, true}, {"Middle", 7, {}, true}, {"End", 12, {}, true}});
    const std::string bytes = readFile(marked);
    QPDF q;
    q.processMemoryFile("bookmarks", bytes.data(), bytes.size());
    const QPDFObjGen second = q.getRoot().getKey("/Outlines").getKey("/First").getKey("/Next").getObjGen();
    put(add("overwritten_bookmark_gs.pdf", job), overwritten(bytes, second));
  }

  // A page's content object numbered 2,000,000,000, read through a rebuilt cross-reference;
  // it shows as the same file numbered 4.
  put(add("object_2000000000.pdf", ""), contentNumbered(2000000000));
  {
    const std::string numbered4 = folder + "/object_4/object_2000000000.pdf";
    fs::create_directories(fs::path(numbered4).parent_path());
    put(numbered4, contentNumbered(4));
    shownAs(numbered4);
  }

  {
    // Page 7's content stream cut to its first half, its length saying so.
    QPDF q;
    q.processFile(job.c_str());
    QPDFObjectHandle page = q.getAllPages().at(6);
    QPDFObjectHandle contents = page.getKey("/Contents");
    if (contents.isArray()) contents = contents.getArrayItem(0);
    auto raw = contents.getRawStreamData();
    const std::string stored(reinterpret_cast<const char*>(raw->getBuffer()), raw->getSize());
    contents.replaceStreamData(stored.substr(0, stored.size() / 2), contents.getDict().getKey("/Filter"),
                               contents.getDict().getKey("/DecodeParms"));
    const std::string path = add("content_cut_half_gs.pdf", "");
    writeAsStored(q, path);
  }

  // Page 5 draws an LZW image whose predictor rows claim 536,870,911 columns: readers do not
  // undo that predictor, and the output must hold the image as stored.
  {
    QPDF q;
    q.processFile(job.c_str());
    QPDFObjectHandle page = q.getAllPages().at(4);
    std::string pixels;
    for (int i = 0; i < 256; ++i) pixels += static_cast<char>(i);
    QPDFObjectHandle image = QPDFObjectHandle::newStream(&q);
    image.replaceStreamData(lzwLiterals(pixels), QPDFObjectHandle::newName("/LZWDecode"),
                            QPDFObjectHandle::parse("<< /Predictor 2 /Columns 536870911 >>"));
    // As stored: QPDF's writer would decode it even at no decode level.
    image.setFilterOnWrite(false);
    for (const auto& [key, value] :
         QPDFObjectHandle::parse("<< /Type /XObject /Subtype /Image /Width 16 /Height 16 /ColorSpace /DeviceGray "
                                 "/BitsPerComponent 8 >>")
             .getDictAsMap())
      image.getDict().replaceKey(key, value);
    QPDFObjectHandle res = page.getKey("/Resources").shallowCopy();
    QPDFObjectHandle xobjects = QPDFObjectHandle::newDictionary();
    xobjects.replaceKey("/ImL", image);
    res.replaceKey("/XObject", xobjects);
    page.replaceKey("/Resources", res);
    QPDFPageObjectHelper(page).addPageContents(QPDFObjectHandle::newStream(&q, "q 100 0 0 100 300 100 cm /ImL Do Q\n"),
                                               false);
    const std::string path = add("lzw_columns_gs.pdf", job);
    writeAsStored(q, path);
  }

  {
    // Page 5's content an array whose first stream is cut out of the bytes, its last whole.
    QPDF q;
    q.processFile(job.c_str());
    QPDFObjectHandle page = q.getAllPages().at(4);
    QPDFObjectHandle first = q.makeIndirectObject(QPDFObjectHandle::newStream(&q, "0 0 1 rg 300 300 50 50 re f\n"));
    page.replaceKey("/Contents", QPDFObjectHandle::newArray({first, page.getKey("/Contents")}));
    QPDFWriter w(q);
    w.setOutputMemory();
    w.setStaticID(true);
    w.write();
    auto buffer = w.getBufferSharedPointer();
    const std::string bytes(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
    put(add("lost_first_of_array_qpdf.pdf", ""), withoutObject(bytes, objectOfPage(bytes, 4, "content")));
  }

  {
    // Page 9's content under a PNG predictor with rows of 4,000 bytes: longer than the stored
    // stream, shorter than what it decodes to.
    QPDF q;
    q.processFile(job.c_str());
    QPDFObjectHandle page = q.getAllPages().at(8);
    QPDFObjectHandle contents = page.getKey("/Contents");
    if (contents.isArray()) contents = contents.getArrayItem(0);
    auto data = contents.getStreamData(qpdf_dl_generalized);
    std::string content(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
    content += '\n';
    constexpr std::size_t kRow = 4000;
    content.resize((content.size() / kRow + 2) * kRow, ' ');
    std::string rows;
    for (std::size_t from = 0; from < content.size(); from += kRow) rows += '\0' + content.substr(from, kRow);
    Pl_Buffer packed("packed");
    Pl_Flate flate("flate", &packed, Pl_Flate::a_deflate);
    flate.write(reinterpret_cast<const unsigned char*>(rows.data()), rows.size());
    flate.finish();
    auto buffer = packed.getBufferSharedPointer();
    const std::string stored(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
    if (stored.size() >= kRow) throw std::runtime_error("the wide-row content does not compress");
    contents.replaceStreamData(stored, QPDFObjectHandle::newName("/FlateDecode"),
                               QPDFObjectHandle::parse("<< /Predictor 10 /Columns 4000 >>"));
    const std::string path = add("predictor_wide_rows_gs.pdf", job);
    writeAsStored(q, path);
  }
  return files;
}

bool writeTypesetManual(const std::string& pdf, int pages) {
  std::string source = ".TL\nPress manual\n";
  for (int page = 1; page <= pages; ++page) {
    if (page > 1) source += ".bp\n";
    source += ".NH\nSection " + std::to_string(page) + " of the manual\n.PP\n";
    for (int i = 0; i < 12; ++i)
      source +=
          "Setting up the press for this section takes care. Align the plates, check the registration "
          "marks, and proof the sheet before the run. ";
    source += "\n.PP\nThe inks for the run are listed in the next section.\n";
  }
  const std::string ms = pdf + ".ms";
  if (!writeFile(ms, source)) return false;
  std::string said;
  return runProgram({"sh", "-c", "exec groff -ms -Tpdf \"$0\" > \"$1\"", ms, pdf}, &said) == 0 && fileSize(pdf) > 0 &&
         pageCount(pdf) == pages;
}

bool writeGhostscriptJob(const std::string& pdf, int pages) {
  const std::string ps = pdf + ".ps";
  const std::string program = "%!PS\n/Helvetica findfont 24 scalefont setfont\n1 1 " + std::to_string(pages) +
                              " { /n exch def 72 700 moveto (Page ) show n 10 string cvs show\n"
                              "0.2 0.4 0.8 setrgbcolor 72 400 200 200 rectfill 0 setgray showpage } for\n";
  if (!writeFile(ps, program)) return false;
  return rewriteWith(otherWriter("Ghostscript"), ps, pdf);
}

std::vector<std::string> outlineTitles(const std::string& path, bool* loop) {
  if (loop) *loop = false;
  std::vector<std::string> titles;
  for (std::string line : readOutline(path)) {
    line.erase(0, line.find_first_not_of(' '));
    if (line.rfind("again: ", 0) == 0) {
      if (loop) *loop = true;
      continue;
    }
    titles.push_back(line.substr(0, line.rfind(" -> ")));
  }
  return titles;
}

}  // namespace testsupport
