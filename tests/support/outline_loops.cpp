/*
 * Builds PDFs whose bookmark links can point back into the outline, and reads such outlines
 * without running forever. Both writers end in setLinks, which looks bookmarks up by title and
 * then overwrites their links. The walk keeps a stack of open lists and a set of the objects met;
 * readOutline turns its steps into lines of text.
 */
#include "outline_loops.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include <cstdio>
#include <map>
#include <set>
#include <stdexcept>

namespace testsupport {

namespace {

// Every item under `list` by its title, read before the links lead back.
void itemsByTitle(QPDFObjectHandle list, std::map<std::string, QPDFObjectHandle>& found) {
  // Recurses without a guard against loops, so the outline must still be free of them. emplace
  // keeps the first item of a title, so a later bookmark with the same title cannot be reached by
  // name.
  for (QPDFObjectHandle item = list.getKey("/First"); item.isDictionary(); item = item.getKey("/Next")) {
    found.emplace(item.getKey("/Title").getUTF8Value(), item);
    itemsByTitle(item, found);
  }
}

void setLinks(QPDF& pdf, const std::vector<OutlineLink>& links) {
  QPDFObjectHandle outline = pdf.getRoot().getKey("/Outlines");
  std::map<std::string, QPDFObjectHandle> items;
  // Has to run before the first replaceKey below, since a link leading back would keep it from
  // ending.
  itemsByTitle(outline, items);
  auto item = [&](const std::string& title) {
    if (title.empty()) return outline;
    auto found = items.find(title);
    if (found == items.end()) throw std::runtime_error("no bookmark titled " + title);
    return found->second;
  };
  for (const auto& link : links) item(link.from).replaceKey(link.key, item(link.to));
}

int pageOf(const std::map<QPDFObjGen, int>& pages, QPDFObjectHandle item) {
  QPDFObjectHandle dest = item.getKey("/Dest");
  if (!dest.isArray() && item.getKey("/A").getKey("/S").isNameAndEquals("/GoTo")) dest = item.getKey("/A").getKey("/D");
  if (!dest.isArray()) return 0;
  auto found = pages.find(dest.getArrayItem(0).getObjGen());
  // A destination whose page is not in the map gives -1, while 0 above means there was no explicit
  // destination array.
  return found == pages.end() ? -1 : found->second;
}

}  // namespace

void writeLinkedOutline(const std::string& path, int pages, const std::vector<FixtureOutline>& items,
                        const std::vector<OutlineLink>& links, bool objectStreams) {
  // The fixture is written without loops first and reopened, so that setLinks works on finished
  // outline objects; this file is removed at the end.
  const std::string plain = path + ".plain.pdf";
  FixtureOptions options;
  options.parts.outlines = items;
  writePdf(plain, numberedPages(pages), options);
  QPDF pdf;
  pdf.processFile(plain.c_str());
  setLinks(pdf, links);
  QPDFWriter w(pdf, path.c_str());
  if (objectStreams) w.setObjectStreamMode(qpdf_o_generate);
  w.write();
  std::remove(plain.c_str());
}

void linkOutline(const std::string& in, const std::string& out, const std::vector<OutlineLink>& links,
                 const std::vector<FixtureOutline>& items) {
  QPDF pdf;
  pdf.processFile(in.c_str());
  if (!items.empty()) addOutline(pdf, items);
  setLinks(pdf, links);
  QPDFWriter w(pdf, out.c_str());
  w.write();
}

std::vector<OutlineStep> walkOutline(QPDF& pdf) {
  std::vector<OutlineStep> steps;
  std::set<QPDFObjGen> seen;
  // The next item of each list open, from the outline's own down.
  std::vector<QPDFObjectHandle> next{pdf.getRoot().getKey("/Outlines").getKey("/First")};
  while (!next.empty()) {
    QPDFObjectHandle item = next.back();
    if (!item.isDictionary()) {
      next.pop_back();
      continue;
    }
    const int depth = int(next.size()) - 1;
    // A repeat ends its list at once: with A, B and B's /Next set to A, the steps are A, B, A
    // again.
    if (!seen.insert(item.getObjGen()).second) {
      steps.push_back({item, depth, true});
      next.pop_back();
      continue;
    }
    steps.push_back({item, depth, false});
    // The sibling is stored before the kids are pushed on top, so the kids come out first and the
    // walk then resumes here.
    next.back() = item.getKey("/Next");
    next.push_back(item.getKey("/First"));
  }
  return steps;
}

std::vector<std::string> readOutline(const std::string& path) {
  std::vector<std::string> lines;
  try {
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    pdf.processFile(path.c_str());
    std::map<QPDFObjGen, int> pages;
    for (const auto& page : pdf.getAllPages()) pages.emplace(page.getObjGen(), int(pages.size()) + 1);
    for (OutlineStep& step : walkOutline(pdf)) {
      const std::string indent(2 * std::size_t(step.depth), ' ');
      const std::string title = step.item.getKey("/Title").getUTF8Value();
      if (step.again) lines.push_back(indent + "again: " + title);
      else lines.push_back(indent + title + " -> " + std::to_string(pageOf(pages, step.item)));
    }
  } catch (const std::exception&) {
    lines.clear();
  }
  return lines;
}

}  // namespace testsupport
