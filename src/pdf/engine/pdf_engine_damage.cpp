// Where an input file's damage is judged: as it opens, from how the file ends, what the library
// warned of while reading its cross-reference and what its pages refer to; and later, after
// each step that read more of it, from what the library warned of since (lateDamage). Every
// refusal is worded by damagedText.
#include "pdf/engine/pdf_engine_impl.h"

#include "pdf/io/file_ending.h"

#include <filesystem>
#include <set>

namespace fs = std::filesystem;

namespace {

// A resource of `kind` as a refusal names it, one and all of them.
const char* oneOf(Named kind) {
  switch (kind) {
    case Named::XObject: return "image or form ";
    case Named::Font: return "font ";
    case Named::Pattern: return "pattern ";
    case Named::Shading: return "shading ";
    case Named::ExtGState: return "graphics state ";
    case Named::ColorSpace: return "colour space ";
    case Named::Properties: return "properties ";
  }
  return "";
}
const char* allOf(Named kind) {
  switch (kind) {
    case Named::XObject: return "images and forms";
    case Named::Font: return "fonts";
    case Named::Pattern: return "patterns";
    case Named::Shading: return "shadings";
    case Named::ExtGState: return "graphics states";
    case Named::ColorSpace: return "colour spaces";
    case Named::Properties: return "properties";
  }
  return "";
}

// What of `item`, a resource of `kind` the file holds, it does not: "" for the whole, "'s
// program" for a font's, "'s soft mask" for a graphics state's, "'s shading" for a pattern's;
// nothing when it is whole.
std::optional<std::string> partLost(Named kind, QPDFObjectHandle item) {
  if (lost(item)) return std::string();
  if (kind == Named::Font && item.isDictionary()) {
    QPDFObjectHandle described = item;
    QPDFObjectHandle descendants = item.getKey("/DescendantFonts");
    if (lost(descendants)) return std::string("'s program");
    if (descendants.isArray() && descendants.getArrayNItems() > 0) {
      described = descendants.getArrayItem(0);
      if (lost(described)) return std::string("'s program");
    }
    QPDFObjectHandle descriptor = described.isDictionary() ? described.getKey("/FontDescriptor") : QPDFObjectHandle();
    if (descriptor.isInitialized() && lost(descriptor)) return std::string("'s program");
    if (descriptor.isInitialized() && descriptor.isDictionary())
      for (const char* key : {"/FontFile", "/FontFile2", "/FontFile3"})
        if (lost(descriptor.getKey(key))) return std::string("'s program");
  }
  if (kind == Named::Pattern && item.isDictionary() && lost(item.getKey("/Shading"))) return std::string("'s shading");
  if (kind == Named::Pattern && item.isStream() && lost(item.getDict().getKey("/Shading")))
    return std::string("'s shading");
  if (kind == Named::ExtGState && item.isDictionary()) {
    QPDFObjectHandle mask = item.getKey("/SMask");
    if (lost(mask) || (mask.isDictionary() && lost(mask.getKey("/G")))) return std::string("'s soft mask");
  }
  return std::nullopt;
}

// The first thing the drawers from `top` draw that the file does not hold, as "font /F1" or
// "graphics state /GS1"; empty when none is lost. The library leaves a key whose object is gone
// out of a dictionary's list, so the names are taken from what the content uses. Each drawer
// once a page (`met`), one with resources of its own once for all pages (`seen`); read from a
// list, at most kMaxNesting levels down: a page nested deeper is refused when it is used
// (nestingReadable).
std::string lostDrawn(DrawingReader& reader, std::vector<Drawer> top, QPDFObjectHandle pageResources,
                      std::set<QPDFObjGen>& seen) {
  struct Drawn {
    Drawer drawer;
    int level;
  };
  std::vector<Drawn> toRead;
  for (auto it = top.rbegin(); it != top.rend(); ++it) toRead.push_back({*it, 0});
  std::set<QPDFObjGen> met;
  while (!toRead.empty()) {
    auto [drawer, level] = toRead.back();
    toRead.pop_back();
    if (drawer.lostOwn || lost(drawer.resources)) return "resources";
    QPDFObjectHandle resources = drawer.resources;
    if (!resources.isDictionary()) continue;
    std::vector<Drawn> inner;
    for (const auto& [kind, name] : reader.names(drawer).names) {
      QPDFObjectHandle listed = resources.getKey(resourceKey(kind));
      if (lost(listed)) return allOf(kind);
      if (!listed.isDictionary()) continue;
      QPDFObjectHandle item = listed.getKey(name);
      if (auto part = partLost(kind, item)) return oneOf(kind) + name + *part;
      Drawer below;
      if (level >= kMaxNesting || !DrawingReader::drawerOf(kind, item, pageResources, below)) continue;
      if (below.object.isIndirect()) {
        const bool own = !below.resources.isSameObjectAs(pageResources);
        if (!met.insert(below.object.getObjGen()).second) continue;
        if (own && !seen.insert(below.object.getObjGen()).second) continue;
      }
      inner.push_back({below, level + 1});
    }
    // The first thing drawn is read first, as a reader meets them.
    toRead.insert(toRead.end(), inner.rbegin(), inner.rend());
  }
  return {};
}

// Whether a warning of the library says an object of the file could not be read or found: it
// then stands as null wherever it is used.
bool saysObjectLost(const QPDFExc& warning) {
  return warning.getMessageDetail().find("not found in file after regenerating cross reference table") !=
         std::string::npos;
}

// "object 12 0", as such a warning names it.
std::string lostObjectNamed(const QPDFExc& warning) {
  const std::string& what = warning.getMessageDetail();
  const std::size_t at = what.find("object ");
  const std::size_t end = what.find(" not found", at);
  return at == std::string::npos || end == std::string::npos ? std::string("an object") : what.substr(at, end - at);
}

}  // namespace

bool pdf_engine_detail::contentLost(QPDFObjectHandle contents) {
  if (lost(contents)) return true;
  for (const auto& stream : streamsOf(contents))
    if (lost(stream)) return true;
  return false;
}

std::string pdf_engine_detail::pageLoss(QPDFObjectHandle page, std::set<QPDFObjGen>& seen, DrawingReader& reader) {
  if (!page.isDictionary()) return "page is missing";
  QPDFObjectHandle contents = page.getKey("/Contents");
  if (contentLost(contents)) return "content is missing";
  const QPDFObjectHandle resources = pageAttribute(page, "/Resources", true);
  std::string annotationLost;
  std::vector<Drawer> top = DrawingReader::top(page, resources, &annotationLost);
  // The page's own content first, then what its annotations show.
  std::vector<Drawer> shown(top.begin() + 1, top.end());
  top.resize(contents.isStream() || contents.isArray() ? 1 : 0);
  if (std::string what = lostDrawn(reader, top, resources, seen); !what.empty()) return what + " is missing";
  if (!annotationLost.empty()) return annotationLost;
  if (std::string what = lostDrawn(reader, shown, resources, seen); !what.empty()) return what + " is missing";
  return {};
}

bool pdf_engine_detail::anyLostResource(QPDFObjectHandle resources, std::set<QPDFObjGen>& seen) {
  // What is met is marked seen only once it is known to hold no loss: a dictionary whose loss
  // one page does not draw is looked at again for the next.
  std::set<QPDFObjGen> met;
  auto first = [&](QPDFObjectHandle object) {
    return !object.isIndirect() || (!seen.count(object.getObjGen()) && met.insert(object.getObjGen()).second);
  };
  std::vector<QPDFObjectHandle> open{resources};
  while (!open.empty()) {
    QPDFObjectHandle res = open.back();
    open.pop_back();
    if (lost(res)) return true;
    if (!res.isDictionary() || !first(res)) continue;
    for (Named kind : kAllNamed) {
      QPDFObjectHandle listed = res.getKey(resourceKey(kind));
      if (lost(listed)) return true;
      if (!listed.isDictionary() || !first(listed)) continue;
      for (auto [name, item] : listed.getDictAsMap()) {
        if (partLost(kind, item)) return true;
        Drawer below;
        if (!DrawingReader::drawerOf(kind, item, resources, below) || !first(below.object)) continue;
        if (below.lostOwn) return true;
        if (!below.resources.isSameObjectAs(resources)) open.push_back(below.resources);
      }
    }
  }
  seen.insert(met.begin(), met.end());
  return false;
}

// ---- At the opening ----------------------------------------------------------------------

namespace {

// The refusal of a page tree that nests deeper than kMaxPageTreeLevels; empty for one that
// does not. Walked from a list, each node once, before the library lists the pages by
// recursion.
std::string pageTreeDamage(const std::string& file, QPDF& pdf) {
  struct Node {
    QPDFObjectHandle node;
    int level;
  };
  std::vector<Node> open{{pdf.getRoot().getKey("/Pages"), 1}};
  std::set<QPDFObjGen> seen;
  while (!open.empty()) {
    auto [node, level] = std::move(open.back());
    open.pop_back();
    if (!node.isDictionary() || (node.isIndirect() && !seen.insert(node.getObjGen()).second)) continue;
    if (level > kMaxPageTreeLevels)
      return damagedText(file, "its page tree nests more than " + std::to_string(kMaxPageTreeLevels) + " levels deep");
    QPDFObjectHandle kids = node.getKey("/Kids");
    if (!kids.isArray()) continue;
    for (QPDFObjectHandle kid : kids.aitems())
      if (kid.isDictionary() && kid.hasKey("/Kids")) open.push_back({kid, level + 1});
  }
  return {};
}

// What is damaged in `pdf`, read from `file` with `pages` listed, in the words of its refusal;
// empty when nothing is. The objects pages refer to are looked at only when the library warned
// (rebuilt the cross-reference or could not read an object): a file read cleanly costs nothing.
std::string damageOf(const std::string& file, file_ending::Ending ending, QPDF& pdf,
                     std::vector<QPDFObjectHandle>& pages) {
  using file_ending::Ending;
  // The library reads the revision before the update, or rebuilds one from part of it.
  if (ending == Ending::CutInUpdate) return damagedText(file, "cut inside an update");
  const bool warned = pdf.anyWarnings();
  std::string lostAtOpen;
  if (warned) {
    // A file cut short is rebuilt by the library from what is left; refuse it all the same.
    if (ending == Ending::NoEnd && !file_ending::marked_at_end(file)) return damagedText(file, "incomplete file");
    // So is the end of a file without its beginning (the rest of a job copied in two pieces):
    // rebuilt, it still lists pages it no longer holds.
    bool noHeader = false, rebuilt = false;
    for (const auto& warning : pdf.getWarnings()) {
      const std::string& what = warning.getMessageDetail();
      noHeader = noHeader || what.find(file_ending::kNoHeaderWarning) != std::string::npos;
      rebuilt = rebuilt || what.find(file_ending::kRebuildWarning) != std::string::npos;
      if (lostAtOpen.empty() && saysObjectLost(warning)) lostAtOpen = lostObjectNamed(warning);
    }
    if (noHeader && rebuilt && !file_ending::header_before_first_object(file))
      return damagedText(file, "its beginning is missing");
  }
  // The library lists a page it cannot find as null: every writer would copy it as one.
  for (std::size_t i = 0; i < pages.size(); ++i)
    if (!pages[i].isDictionary()) return damagedText(file, "page " + std::to_string(i + 1) + " is missing");
  if (!warned) return {};
  // A page whose content, fonts or images went with the damage would come out blank.
  std::set<QPDFObjGen> seen;
  DrawingReader reader(DrawingReader::libraryDecode);
  for (std::size_t i = 0; i < pages.size(); ++i) {
    const std::string what = pageLoss(pages[i], seen, reader);
    if (!what.empty()) return pageDamagedText(file, i + 1, what);
  }
  if (!lostAtOpen.empty()) return damagedText(file, lostAtOpen + " is missing");
  return {};
}

}  // namespace

std::string pdf_engine_detail::damageAtOpen(const std::string& file, file_ending::Ending ending, QPDF& pdf,
                                            std::vector<QPDFObjectHandle>& pages) {
  std::string damage = pageTreeDamage(file, pdf);
  if (damage.empty()) {
    pages = pdf.getAllPages();
    damage = damageOf(file, ending, pdf, pages);
  }
  if (damage.empty()) damage = lateDamage(pdf, file, pages, 0);
  return damage;
}

// ---- Found later ---------------------------------------------------------------------------

std::string pdf_engine_detail::lateDamage(QPDF& pdf, const std::string& name,
                                          const std::vector<QPDFObjectHandle>& pages, int pageNo,
                                          std::vector<QPDFExc>* held, DrawingReader* reader) {
  if (!pdf.anyWarnings() && (!held || held->empty())) return {};
  std::vector<QPDFExc> warnings;
  if (held) warnings.swap(*held);
  for (auto& warning : pdf.getWarnings()) warnings.push_back(std::move(warning));
  std::string object;
  for (const auto& warning : warnings)
    if (object.empty() && saysObjectLost(warning)) object = lostObjectNamed(warning);
  if (object.empty()) return {};
  std::set<QPDFObjGen> seen;
  std::optional<DrawingReader> own;
  if (!reader) reader = &own.emplace(DrawingReader::libraryDecode);
  auto loss = [&](std::size_t i) {
    const std::string what = pageLoss(pages[i], seen, *reader);
    return what.empty() ? what : pageDamagedText(name, i + 1, what);
  };
  const bool known = pageNo >= 1 && pageNo <= static_cast<int>(pages.size());
  if (known)
    if (std::string found = loss(static_cast<std::size_t>(pageNo - 1)); !found.empty()) return found;
  for (std::size_t i = 0; i < pages.size(); ++i)
    if (std::string found = loss(i); !found.empty()) return found;
  return damagedText(name,
                     known ? object + " of page " + std::to_string(pageNo) + " is missing" : object + " is missing");
}

bool PdfEngine::Impl::noLateDamage(ImportFile& imp, int pageNo) {
  if (imp.damage.empty())
    imp.damage = lateDamage(*imp.pdf, imp.name, imp.pages, pageNo, &imp.check.heldWarnings, &drawingOf(imp));
  return imp.damage.empty() || fail(PdfError::Damaged, imp.damage);
}

std::string PdfEngine::Impl::inputsDamage() {
  for (auto& [handle, imp] : imports)
    if (std::string found = lateDamage(*imp.pdf, imp.name, imp.pages, 0, &imp.check.heldWarnings, &drawingOf(imp));
        !found.empty())
      return found;
  for (auto& pdf : retired) {
    if (!pdf->anyWarnings()) continue;
    const std::string name = fs::path(pdf->getFilename()).filename().string();
    if (std::string found = lateDamage(*pdf, name, pdf->getAllPages(), 0); !found.empty()) return found;
  }
  return {};
}
