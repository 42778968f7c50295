// How deep an input's form fields nest, judged before the library's form helper or the
// renderer reads them. The helper names every copied field by walking up to its top, once for
// each field of the chain, so a chain 20,000 levels deep took minutes to copy; the
// renderer reads the whole tree too. Real forms nest a few levels. Templates draw what widgets
// show without copying a field, and are not judged.
#include "pdf/engine/pdf_engine_impl.h"

namespace {

// The most levels a field tree may have, its top fields counting as the first: well beyond
// any form a designer makes.
constexpr int kMaxFieldDepth = 32;

// A widget annotation that is no field of its own (no name, no kids): the place where its
// field shows, not a level of the tree.
bool onlyWidget(QPDFObjectHandle kid) {
  return kid.getKey("/Subtype").isNameAndEquals("/Widget") && !kid.hasKey("/T") && !kid.hasKey("/Kids");
}

// Whether a field of the form, or one above a widget on a page, lies more than kMaxFieldDepth
// levels down. The form's tree is walked from a list of what is still to read, with one set of
// the fields seen, so a field met again (a loop, or a kid shared by two fields) is read once;
// above each widget at most kMaxFieldDepth parents are read, and a parent met again ends the
// chain. Time and memory grow with the fields the file holds, never with how they nest.
bool nestsTooDeep(QPDFObjectHandle acroForm, const std::vector<QPDFObjectHandle>& pages) {
  if (acroForm.isDictionary() && acroForm.getKey("/Fields").isArray()) {
    std::vector<std::pair<QPDFObjectHandle, int>> toRead;
    std::set<QPDFObjGen> seen;
    auto add = [&](QPDFObjectHandle field, int level) {
      if (!field.isDictionary() || (field.isIndirect() && !seen.insert(field.getObjGen()).second)) return;
      toRead.emplace_back(field, level);
    };
    for (const auto& top : acroForm.getKey("/Fields").aitems()) add(top, 1);
    while (!toRead.empty()) {
      auto [field, level] = toRead.back();
      toRead.pop_back();
      if (level > kMaxFieldDepth && !onlyWidget(field)) return true;
      QPDFObjectHandle kids = field.getKey("/Kids");
      if (kids.isArray())
        for (const auto& kid : kids.aitems()) add(kid, level + 1);
    }
  }
  // Widgets the form does not list (or lists under another parent) are copied with the chain
  // of their /Parent all the same.
  std::vector<QPDFObjGen> chain;
  for (QPDFObjectHandle page : pages) {
    QPDFObjectHandle annots = page.getKey("/Annots");
    if (!annots.isArray()) continue;
    for (auto field : annots.aitems()) {
      if (!field.isDictionary() || !field.getKey("/Subtype").isNameAndEquals("/Widget")) continue;
      chain.clear();
      if (field.isIndirect()) chain.push_back(field.getObjGen());
      for (int level = onlyWidget(field) ? 0 : 1;; ++level) {
        QPDFObjectHandle parent = field.getKey("/Parent");
        if (!parent.isDictionary()) break;
        if (parent.isIndirect()) {
          if (std::find(chain.begin(), chain.end(), parent.getObjGen()) != chain.end()) break;
          chain.push_back(parent.getObjGen());
        }
        if (level + 1 > kMaxFieldDepth) return true;
        field = parent;
      }
    }
  }
  return false;
}

}  // namespace

bool PdfEngine::Impl::fieldsReadable(ImportFile& imp) {
  if (!imp.fieldsJudged) {
    imp.fieldsTooDeep = nestsTooDeep(imp.pdf->getRoot().getKey("/AcroForm"), imp.pages);
    imp.fieldsJudged = true;
  }
  if (!imp.fieldsTooDeep) return true;
  return fail(PdfError::Damaged, damagedText(imp.name, "its form fields nest more than " +
                                                           std::to_string(kMaxFieldDepth) + " levels deep"));
}
