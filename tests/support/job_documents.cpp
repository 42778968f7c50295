/*
 * Writes source documents for job tests and checks what a job made of them. writeJobPdf gives
 * every page a text such as "A2" and reuses that text as bookmark title and destination name, so
 * jobDocumentFaults can tell from an output alone where each page came from and where each
 * reference should lead. The two must change together: labels, link order and field counts
 * expected by the check mirror what the writer puts in. writeClaimedPdf stands apart and makes a
 * three-page file carrying chosen conformance claims, output intent and metadata.
 */
#include "job_documents.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include "fixtures.h"
#include "pdf_inspector.h"
#include "temp_dir.h"

namespace testsupport {

// Bookmarks, links and fields refer to page 1, so a source with any of these needs at least one
// page or writePdf throws.
std::string writeJobPdf(const std::string& path, const JobSource& source) {
  const std::string& l = source.letter;
  const int n = source.pages;
  std::vector<FixturePage> pages;
  for (int i = 1; i <= n; ++i) {
    FixturePage p = makePage(300, 400);
    p.text = l + std::to_string(i);
    p.textX = 20;
    p.textY = 300;
    pages.push_back(p);
  }
  FixtureOptions o;
  o.objectStreams = true;
  FixtureParts& parts = o.parts;
  // Page 1 has a label of prefix only and counting starts at page 2, so source A reads A-cover,
  // A-1, A-2. Page n is thus labelled n - 1.
  if (source.parts & JobLabels) parts.labels = {{1, "", l + "-cover", 1}, {2, "D", l + "-", 1}};
  if (source.parts & JobOutlines) {
    // Page 1 is the open parent of all other pages' bookmarks, so taking pages out of a document
    // also tests what becomes of a parent whose own page is gone.
    FixtureOutline first{l + "1", 1, {}, true};
    for (int i = 2; i <= n; ++i) first.kids.push_back({l + std::to_string(i), i, {}, true});
    parts.outlines = {first};
  }
  if (source.parts & JobNames)
    for (int i = 1; i <= n; ++i) parts.namedDests.emplace_back(l + std::to_string(i), i);
  if (source.parts & JobLinks) {
    // The link to the last page is listed before the link back to page 1. With a single page both
    // sit on it, in this order, and the check builds its expectation the same way.
    parts.links = {{1, Box{10, 10, 60, 30}, n, false, ""}, {n, Box{10, 40, 60, 60}, 1, true, ""}};
  }
  if (source.parts & JobFields) {
    // The first name differs by source, but "ticket" is the same in every source, so joining two
    // of them brings a name clash that the output has to resolve.
    parts.fields = {{1, l + "name", l + " holder", Box{50, 50, 250, 80}},
                    {n, "ticket", l + " ticket", Box{50, 100, 250, 130}}};
  }
  writePdf(path, pages, o);
  return path;
}

std::string writeClaimedPdf(const std::string& path, const ClaimedJob& job) {
  // An undecodable profile is a CMYK one too, so the page colour agrees with the profile's kind in
  // both cases.
  const bool cmyk = job.profile == "cmyk" || job.profile == "undecodable";
  std::vector<FixturePage> pages;
  for (int i = 1; i <= 3; ++i) {
    FixturePage p = makePage(595, 842);
    p.text = "C" + std::to_string(i);
    p.rawContent = std::string(cmyk ? "0.1 0.7 0.2 0 k" : "0.4 g") + " 60 200 200 150 re f\n";
    pages.push_back(p);
  }
  // Made in two steps: writePdf builds the pages, then the file is reopened to add what its
  // options do not cover. QPDF reads from the plain file until the end, so it is removed only
  // after w.write().
  const std::string plain = path + ".plain.pdf";
  writePdf(plain, pages);
  QPDF q;
  q.processFile(plain.c_str());
  auto parse = [&](const std::string& text) { return QPDFObjectHandle::parse(&q, text); };
  for (auto page : q.getAllPages()) {
    // `box` is used as the key itself and so includes its slash. The box lies 10 points inside the
    // 595 x 842 page on each side.
    if (!job.box.empty()) page.replaceKey(job.box, parse("[10 10 585 832]"));
  }
  QPDFObjectHandle root = q.getRoot();
  if (!job.intent.empty()) {
    // `intent` is pasted in as PDF syntax, so it must be a name with its slash.
    QPDFObjectHandle intent = parse("<< /Type /OutputIntent /S " + job.intent +
                                    " /OutputConditionIdentifier (Claimed condition) /Info (Claimed condition) >>");
    const std::string icc = "/usr/share/color/icc/ghostscript/";
    // The number is the count of colour components, which /N must match: 4 for CMYK, 3 for RGB, 1
    // for grey. A profile not listed here gives an intent without /DestOutputProfile.
    const std::map<std::string, std::pair<std::string, int>> profiles = {{"cmyk", {"default_cmyk.icc", 4}},
                                                                         {"undecodable", {"default_cmyk.icc", 4}},
                                                                         {"rgb", {"srgb.icc", 3}},
                                                                         {"grey", {"sgray.icc", 1}}};
    if (auto found = profiles.find(job.profile); found != profiles.end()) {
      QPDFObjectHandle profile = QPDFObjectHandle::newStream(&q, readFile(icc + found->second.first));
      profile.getDict().replaceKey("/N", QPDFObjectHandle::newInteger(found->second.second));
      // The bytes remain a real profile, but the filter named is one for JPEG 2000 images, so a
      // reader that follows /Filter cannot get at them.
      if (job.profile == "undecodable") profile.getDict().replaceKey("/Filter", parse("/JPXDecode"));
      intent.replaceKey("/DestOutputProfile", profile);
    }
    root.replaceKey("/OutputIntents", QPDFObjectHandle::newArray({intent}));
  }
  std::string xmp = job.packet;
  // A given packet is used word for word and `claim` is then ignored. Otherwise `claim` is set
  // inside rdf:RDF beside the title's description, so it must be whole RDF elements. With both
  // empty the file has no /Metadata.
  if (xmp.empty() && !job.claim.empty())
    xmp =
        "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
        "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
        "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">Claimed job</rdf:li></rdf:Alt></dc:title>"
        "</rdf:Description>\n" +
        job.claim + "\n</rdf:RDF></x:xmpmeta>\n<?xpacket end=\"w\"?>";
  if (!xmp.empty()) {
    QPDFObjectHandle metadata = QPDFObjectHandle::newStream(&q, xmp);
    metadata.getDict().replaceKey("/Type", parse("/Metadata"));
    metadata.getDict().replaceKey("/Subtype", parse("/XML"));
    root.replaceKey("/Metadata", metadata);
  }
  // The title equals the one in the XMP built above, so the two kinds of metadata agree. `info` is
  // added as raw key and value pairs.
  q.getTrailer().replaceKey("/Info", q.makeIndirectObject(parse("<< /Title (Claimed job) " + job.info + " >>")));
  if (job.tagged) {
    // The least that counts as tagged: a structure tree with one empty Document element. Both are
    // indirect because /K and /P point at each other.
    QPDFObjectHandle tree = q.makeIndirectObject(parse("<< /Type /StructTreeRoot >>"));
    QPDFObjectHandle document = q.makeIndirectObject(parse("<< /Type /StructElem /S /Document /K [] >>"));
    document.replaceKey("/P", tree);
    tree.replaceKey("/K", document);
    root.replaceKey("/StructTreeRoot", tree);
    root.replaceKey("/MarkInfo", parse("<< /Marked true >>"));
  }
  QPDFWriter w(q, path.c_str());
  w.setStaticID(true);
  // Forcing writes this version even when the content uses newer features, where a minimum version
  // could be raised. Below 1.5 QPDF also turns object streams off, whatever `objectStreams` says.
  w.forcePDFVersion(job.version);
  if (job.objectStreams) w.setObjectStreamMode(qpdf_o_generate);
  w.write();
  std::remove(plain.c_str());
  return path;
}

namespace {

// A null source marks a page that matches no source, such as a blank one. The pointer leads into
// the caller's list and is used only during the check.
struct PageId {
  const JobSource* source = nullptr;
  int page = 0;  // in its source, from 1
};

}  // namespace

// Returns one sentence per fault, so an empty list means the output passed. Checks go on after a
// fault so that one run shows them all; only a file that does not open ends it early.
std::vector<std::string> jobDocumentFaults(const std::string& output, const std::vector<JobSource>& sources) {
  std::vector<std::string> faults;
  std::string report;
  if (!qpdfCheck(output, &report)) faults.push_back("qpdf --check: " + report);
  const InspectedPdf pdf = inspectPdf(output);
  if (!pdf.ok) {
    faults.push_back("does not open: " + pdf.error);
    return faults;
  }
  // Which source page each output page shows.
  std::vector<std::string> shown;
  std::vector<PageId> ids;
  std::map<std::string, int> firstShowing;
  for (int i = 0; i < pdf.pageCount(); ++i) {
    std::string text;
    for (const auto& t : pdf.pages[i].texts) text += t.text;
    shown.push_back(text);
    PageId id;
    for (const auto& s : sources) {
      // The text must be the letter followed by at least one digit and nothing else, which also
      // keeps stoi from failing: "A12" is page 12 of source A. There is no break, so with a source
      // listed twice the later listing is taken.
      if (text.size() > s.letter.size() && text.compare(0, s.letter.size(), s.letter) == 0 &&
          std::all_of(text.begin() + static_cast<long>(s.letter.size()), text.end(), ::isdigit)) {
        id.source = &s;
        id.page = std::stoi(text.substr(s.letter.size()));
      }
    }
    // Blank pages are accepted without a source; other unknown text is a fault.
    if (!text.empty() && !id.source) faults.push_back("page " + std::to_string(i + 1) + " shows " + text);
    ids.push_back(id);
    firstShowing.emplace(text, i + 1);
  }
  // False for a page without a source, so code behind a true result may use id.source freely.
  auto has = [](const PageId& id, unsigned part) { return id.source && (id.source->parts & part); };
  auto showsAt = [&](int page) {
    return page >= 1 && page <= pdf.pageCount() ? shown[page - 1] : std::string("nothing");
  };
  // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, which keeps the whole name.
  const std::string out = " in " + output.substr(output.find_last_of('/') + 1);

  // Bookmarks lead to the page they name; a bookmark without a page only holds others.
  std::set<std::string> titles;
  for (std::size_t k = 0; k < pdf.outlines.size(); ++k) {
    const auto& o = pdf.outlines[k];
    titles.insert(o.title);
    // The outline list is flat with a depth per entry, so an item has kids when the next entry is
    // deeper: in depths 0, 1, 1 only the first does.
    const bool kids = k + 1 < pdf.outlines.size() && pdf.outlines[k + 1].depth > o.depth;
    if (o.page == 0 && !kids) faults.push_back("bookmark " + o.title + " leads nowhere" + out);
    if (o.page != 0 && showsAt(o.page) != o.title)
      faults.push_back("bookmark " + o.title + " leads to " + showsAt(o.page) + out);
    if (kids && o.count <= 0) faults.push_back("bookmark " + o.title + " is closed" + out);
  }
  // Named destinations likewise.
  std::set<std::string> names;
  for (const auto& [name, page] : pdf.namedDests) {
    names.insert(name);
    if (showsAt(page) != name) faults.push_back("destination " + name + " leads to " + showsAt(page) + out);
  }
  for (int i = 0; i < pdf.pageCount(); ++i) {
    // The other direction: the loops above prove that entries lead to the right page, this one
    // that no page lost its entry.
    if (has(ids[i], JobOutlines) && !titles.count(shown[i])) faults.push_back("no bookmark for " + shown[i] + out);
    if (has(ids[i], JobNames) && !names.count(shown[i])) faults.push_back("no destination " + shown[i] + out);
  }

  // Links: the first page to the last, the last to the first, when that page is present.
  std::map<int, std::vector<int>> links;
  for (const auto& l : pdf.links) links[l.page].push_back(l.target);
  for (int i = 0; i < pdf.pageCount(); ++i) {
    const PageId& id = ids[i];
    std::vector<std::string> want;
    // A link whose page did not come along stays, without a destination.
    auto leadsTo = [&](int page) {
      const std::string target = id.source->letter + std::to_string(page);
      // An empty string stands for a link without destination, the form in which found links with
      // target 0 are noted below.
      want.push_back(firstShowing.count(target) ? target : "");
    };
    if (has(id, JobLinks) && id.page == 1) leadsTo(id.source->pages);
    if (has(id, JobLinks) && id.page == id.source->pages) leadsTo(1);
    // Pages without expected links leave `want` empty, so any link found on them is a fault.
    std::vector<std::string> got;
    for (int target : links[i + 1]) got.push_back(target == 0 ? "" : showsAt(target));
    // A file listed twice: the page shown may be the other listing's, whose target is gone.
    if (std::count(shown.begin(), shown.end(), shown[i]) > 1 && got.size() == want.size())
      for (std::size_t k = 0; k < got.size(); ++k)
        if (got[k].empty()) want[k].clear();
    if (got != want) {
      std::string text;
      for (const auto& g : got) text += "[" + g + "]";
      faults.push_back("links of " + shown[i] + " lead to " + text + out);
    }
  }

  // Labels.
  bool labelled = false;
  // One labelled page is enough for the whole output to need labels.
  for (const auto& id : ids) labelled = labelled || has(id, JobLabels);
  if (!labelled && !pdf.pageLabels.empty()) faults.push_back("labels without a labelled source" + out);
  if (labelled) {
    std::vector<std::string> want;
    for (int i = 0; i < pdf.pageCount(); ++i) {
      const PageId& id = ids[i];
      // Pages from sources without labels count by their place in the output. For A1, B1, A2 with
      // only A labelled, the labels are A-cover, 2, A-1.
      if (!has(id, JobLabels)) want.push_back(std::to_string(i + 1));
      else if (id.page == 1) want.push_back(id.source->letter + "-cover");
      else want.push_back(id.source->letter + "-" + std::to_string(id.page - 1));
    }
    if (pdf.pageLabels != want) {
      std::string got;
      for (const auto& l : pdf.pageLabels) got += "[" + l + "]";
      faults.push_back("labels " + got + out);
    }
  }

  // Fields: one per field page present, each under a name of its own.
  std::size_t fieldPages = 0;
  // The writer puts one field on the first and one on the last page, so a one-page source counts
  // 2, and pages 1 and 2 of a three-page source count 1.
  for (const auto& id : ids)
    if (has(id, JobFields)) fieldPages += (id.page == 1) + (id.page == id.source->pages);
  // The set drops repeated names, so two fields both called "ticket" make it smaller than the list
  // and show up as a fault.
  std::set<std::string> fieldNames(pdf.fieldNames.begin(), pdf.fieldNames.end());
  if (pdf.fieldNames.size() != fieldPages || fieldNames.size() != fieldPages)
    faults.push_back(std::to_string(pdf.fieldNames.size()) + " fields (" + std::to_string(fieldNames.size()) +
                     " names) for " + std::to_string(fieldPages) + " field pages" + out);

  // Every annotation belongs to its own page.
  std::map<int, int> annotationPage;
  for (int i = 0; i < pdf.pageCount(); ++i) {
    for (const auto& a : pdf.pages[i].annotations) {
      // An owner of 0 is passed over; any other must be the page that lists the annotation.
      if (a.owner != 0 && a.owner != i + 1)
        faults.push_back(a.subtype + " on " + shown[i] + " names page " + std::to_string(a.owner) + out);
      // Without this, all annotations with id 0 would look like one object shared between pages.
      if (a.objectId == 0) continue;
      // emplace keeps the first page seen for an object, so a second sighting fails to insert and
      // `it` tells which page had it before.
      auto [it, added] = annotationPage.emplace(a.objectId, i + 1);
      if (!added)
        faults.push_back(a.subtype + " on " + shown[i] + " also serves page " + std::to_string(it->second) + out);
    }
  }
  return faults;
}

}  // namespace testsupport
