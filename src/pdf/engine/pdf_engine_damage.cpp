// Where an input file's damage is judged: as it opens, from how the file ends, what the library
// warned of while reading its cross-reference and what its pages refer to; and later, after
// each step that read more of it, from what the library warned of since (lateDamage). Every
// refusal is worded by damagedText.
#include "pdf/engine/pdf_engine_impl.h"

#include "pdf/engine/pdf_engine_names.h"
#include "pdf/io/file_ending.h"

#include <filesystem>
#include <set>

namespace fs = std::filesystem;

namespace {

// The first font, image or form that `content` draws with from `resources` (and those of the
// forms it draws, each form once: `seen`) which the file does not hold, as "font /F1"; empty
// when none is lost. The library leaves a key whose object is gone out of a dictionary's list,
// so the names are taken from what the content uses. The forms are read from a list of those
// still to read, at most kMaxNesting levels down: a page nested deeper is refused when it is
// used (nestingReadable).
std::string lostResource(QPDFObjectHandle pageContent, QPDFObjectHandle pageResources, std::set<QPDFObjGen>& seen) {
  struct Drawn {
    QPDFObjectHandle content, resources;
    int level;
  };
  std::vector<Drawn> toRead{{pageContent, pageResources, 0}};
  while (!toRead.empty()) {
    auto [content, resources, level] = toRead.back();
    toRead.pop_back();
    if (lost(resources)) return "resources";
    NamesDrawn used;
    for (auto& stream : streamsOf(content)) {
      if (!stream.isStream()) continue;
      try {
        stream.parseAsContents(&used);
      } catch (const std::exception&) {
        // What cannot be read is the content check's to refuse.
      }
    }
    QPDFObjectHandle fonts = resources.isDictionary() ? resources.getKey("/Font") : QPDFObjectHandle::newNull();
    QPDFObjectHandle xobjects = resources.isDictionary() ? resources.getKey("/XObject") : QPDFObjectHandle::newNull();
    const std::vector<std::string> fontsUsed = used.of("/Font"), xobjectsUsed = used.of("/XObject");
    if (!fontsUsed.empty() && lost(fonts)) return "fonts";
    if (!xobjectsUsed.empty() && lost(xobjects)) return "images and forms";
    for (const auto& name : fontsUsed)
      if (fonts.isDictionary() && lost(fonts.getKey(name))) return "font " + name;
    std::vector<Drawn> inner;
    for (const auto& name : xobjectsUsed) {
      if (!xobjects.isDictionary()) break;
      QPDFObjectHandle item = xobjects.getKey(name);
      if (lost(item)) return "image or form " + name;
      if (!item.isStream() || !item.getDict().getKey("/Subtype").isNameAndEquals("/Form")) continue;
      if (level >= kMaxNesting || !seen.insert(item.getObjGen()).second) continue;
      QPDFObjectHandle own = item.getDict().getKey("/Resources");
      inner.push_back({item, own.isNull() && !own.isIndirect() ? resources : own, level + 1});
    }
    // The first form drawn is read first, as a reader meets them.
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

std::string pdf_engine_detail::pageLoss(QPDFObjectHandle page, std::set<QPDFObjGen>& seen) {
  if (!page.isDictionary()) return "page is missing";
  QPDFObjectHandle contents = page.getKey("/Contents");
  bool contentLost = lost(contents);
  if (contents.isArray())
    for (const auto& item : contents.aitems()) contentLost = contentLost || lost(item);
  if (contentLost) return "content is missing";
  if (contents.isStream() || contents.isArray()) {
    const std::string what = lostResource(contents, pageAttribute(page, "/Resources", true), seen);
    if (!what.empty()) return what + " is missing";
  }
  QPDFObjectHandle annots = page.getKey("/Annots");
  if (lost(annots)) return "annotations are missing";
  if (annots.isArray())
    for (QPDFObjectHandle annot : annots.aitems()) {
      if (lost(annot)) return "annotation is missing";
      if (!annot.isDictionary()) continue;
      QPDFObjectHandle ap = annot.getKey("/AP");
      if (lost(ap)) return "annotation's appearance is missing";
      if (!ap.isDictionary()) continue;
      for (const char* key : {"/N", "/D", "/R"}) {
        QPDFObjectHandle look = ap.getKey(key);
        bool gone = lost(look);
        if (look.isDictionary() && !look.isStream())
          for (auto [state, stream] : look.getDictAsMap()) gone = gone || lost(stream);
        if (gone) return "annotation's appearance is missing";
      }
    }
  return {};
}

bool pdf_engine_detail::anyLostResource(QPDFObjectHandle resources, std::set<QPDFObjGen>& seen) {
  std::vector<QPDFObjectHandle> open{resources};
  auto met = [&](QPDFObjectHandle object) { return object.isIndirect() && !seen.insert(object.getObjGen()).second; };
  while (!open.empty()) {
    QPDFObjectHandle res = open.back();
    open.pop_back();
    if (lost(res)) return true;
    if (!res.isDictionary() || met(res)) continue;
    for (const char* kind : {"/Font", "/XObject"}) {
      QPDFObjectHandle listed = res.getKey(kind);
      if (lost(listed)) return true;
      if (!listed.isDictionary() || met(listed)) continue;
      for (auto [name, item] : listed.getDictAsMap()) {
        if (lost(item)) return true;
        if (!item.isStream() || !item.isIndirect() || met(item)) continue;
        QPDFObjectHandle own = item.getDict().getKey("/Resources");
        if (!own.isNull() || own.isIndirect()) open.push_back(own);
      }
    }
  }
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
  for (std::size_t i = 0; i < pages.size(); ++i) {
    const std::string what = pageLoss(pages[i], seen);
    if (!what.empty()) return damagedText(file, "page " + std::to_string(i + 1) + "'s " + what);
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
                                          std::vector<QPDFExc>* held) {
  if (!pdf.anyWarnings() && (!held || held->empty())) return {};
  std::vector<QPDFExc> warnings;
  if (held) warnings.swap(*held);
  for (auto& warning : pdf.getWarnings()) warnings.push_back(std::move(warning));
  std::string object;
  for (const auto& warning : warnings)
    if (object.empty() && saysObjectLost(warning)) object = lostObjectNamed(warning);
  if (object.empty()) return {};
  std::set<QPDFObjGen> seen;
  auto loss = [&](std::size_t i) {
    const std::string what = pageLoss(pages[i], seen);
    return what.empty() ? what : damagedText(name, "page " + std::to_string(i + 1) + "'s " + what);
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
  if (imp.damage.empty()) imp.damage = lateDamage(*imp.pdf, imp.name, imp.pages, pageNo, &imp.check.heldWarnings);
  return imp.damage.empty() || fail(PdfError::Damaged, imp.damage);
}

std::string PdfEngine::Impl::inputsDamage() {
  for (auto& [handle, imp] : imports)
    if (std::string found = lateDamage(*imp.pdf, imp.name, imp.pages, 0, &imp.check.heldWarnings); !found.empty())
      return found;
  for (auto& pdf : retired) {
    if (!pdf->anyWarnings()) continue;
    const std::string name = fs::path(pdf->getFilename()).filename().string();
    if (std::string found = lateDamage(*pdf, name, pdf->getAllPages(), 0); !found.empty()) return found;
  }
  return {};
}
