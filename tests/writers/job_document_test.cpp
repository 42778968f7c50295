// What every tool keeps of the document around the pages, read back from its outputs: a print
// job's output intent, XMP, information, viewer settings, opening page, attached ticket and
// layers (a dieline on a layer hidden by default and in print, which must never show), on a
// job built here, on Ghostscript's PDF/X-3 and PDF/A-2b files, and on two jobs combined; and
// a PDF/X or PDF/A claim kept only where the output still meets it.
#include <gtest/gtest.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFAcroFormDocumentHelper.hh>
#include <qpdf/QPDFEmbeddedFileDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <qpdf/QUtil.hh>
#include <fontconfig/fontconfig.h>

#include <filesystem>
#include <map>
#include <set>

#include "bench_settings.h"
#include "common/common.h"
#include "common/progress.h"
#include "imposition/booklet/booklet_writer.h"
#include "imposition/booklet/reading_order_writer.h"
#include "imposition/single_copy/single_copy_writer.h"
#include "imposition/tile/tile_writer.h"
#include "imposition/ups/ups_writer.h"
#include "pdf/fonts/font_resolve.h"
#include "pdf/pdf_engine.h"
#include "support/field_trees.h"
#include "support/fixtures.h"
#include "support/job_documents.h"
#include "support/pdf_inspector.h"
#include "support/other_writers.h"
#include "support/scripted_prompter.h"
#include "support/temp_dir.h"
#include "support/tool_outputs.h"
#include "support/tool_runs.h"
#include "support/writers_corpus.h"
#include "tools/add_text/stamp_writer.h"
#include "tools/combine/combine_writer.h"
#include "tools/join/join_writer.h"
#include "tools/page/page_writer.h"
#include "tools/pagetools/blank_page_writer.h"
#include "tools/pagetools/duplicate_writer.h"
#include "tools/pagetools/rotate_writer.h"
#include "tools/resize/resize_writer.h"
#include "tools/scale/scale_writer.h"
#include "tools/split/split_writer.h"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

const char* kCmykProfile = "/usr/share/color/icc/ghostscript/default_cmyk.icc";

// ---- The jobs ---------------------------------------------------------------------------------

// A job as a prepress shop receives it. Page i shows "<letter><i>"; every page draws its artwork
// on the layer `shown` (on) and, when `dieline`, a magenta dieline on the layer `hidden` (off by
// default, and off in print). Page 3 is grey, page 4 (when there is one) turned a quarter.
struct JobSpec {
  std::string letter;
  int pages = 4;
  std::string shown, hidden;
  std::string condition;  // the output intent's condition
  bool opensAtPage2 = false;
};

QPDFObjectHandle dict(QPDF& q, const std::string& text) { return QPDFObjectHandle::parse(&q, text); }

QPDFObjectHandle stream(QPDF& q, const std::string& data, const std::string& dictionary = "<< >>") {
  QPDFObjectHandle s = QPDFObjectHandle::newStream(&q, data);
  for (const auto& key : dict(q, dictionary).getKeys()) s.getDict().replaceKey(key, dict(q, dictionary).getKey(key));
  return s;
}

void writePrintJob(const std::string& path, const JobSpec& job, bool dieline) {
  std::vector<FixturePage> pages;
  for (int i = 1; i <= job.pages; ++i) {
    FixturePage p = i == 4 ? makePage(841.89, 595.276, 90) : makePage(595.276, 841.89);
    p.text = job.letter + std::to_string(i);
    p.textX = 60;
    p.textY = 120;
    p.fontSize = 30;
    const std::string ink = i == 3 ? "0 0 0 0.4 k" : "0.8 0 0.2 0 k";
    p.rawContent = "/OC /Art BDC " + ink + " 100 200 200 150 re f EMC\n";
    if (dieline)
      p.rawContent += "/OC /Die BDC 0 1 0 0 K 4 w 30 30 " + std::to_string(p.width - 60) + " " +
                      std::to_string(p.height - 60) + " re S EMC\n";
    pages.push_back(p);
  }
  const std::string plain = path + ".plain.pdf";
  writePdf(plain, pages);

  QPDF q;
  q.processFile(plain.c_str());
  QPDFObjectHandle on = q.makeIndirectObject(dict(q, "<< /Type /OCG /Name (" + job.shown + ") >>"));
  QPDFObjectHandle off =
      q.makeIndirectObject(dict(q, "<< /Type /OCG /Name (" + job.hidden +
                                       ") /Usage << /Print << /PrintState /OFF >> /View << /ViewState /OFF >> >> >>"));
  for (auto page : q.getAllPages()) {
    page.replaceKey("/TrimBox", page.getKey("/MediaBox").shallowCopy());
    QPDFObjectHandle res = page.getKey("/Resources");
    QPDFObjectHandle props = QPDFObjectHandle::newDictionary();
    props.replaceKey("/Art", on);
    props.replaceKey("/Die", off);
    res.replaceKey("/Properties", props);
  }
  QPDFObjectHandle root = q.getRoot();
  QPDFObjectHandle ocgs = QPDFObjectHandle::newArray({on, off});
  QPDFObjectHandle d = dict(q, "<< /Name (" + job.letter + " layers) /Locked [] /RBGroups [] >>");
  d.replaceKey("/Order", QPDFObjectHandle::newArray({on, off}));
  d.replaceKey("/OFF", QPDFObjectHandle::newArray({off}));
  QPDFObjectHandle as = QPDFObjectHandle::newArray();
  for (const char* event : {"View", "Print", "Export"}) {
    QPDFObjectHandle app = dict(q, std::string("<< /Event /") + event + " /Category [/" + event + "] >>");
    app.replaceKey("/OCGs", QPDFObjectHandle::newArray({on, off}));
    as.appendItem(app);
  }
  d.replaceKey("/AS", as);
  QPDFObjectHandle oc = QPDFObjectHandle::newDictionary();
  oc.replaceKey("/OCGs", ocgs);
  oc.replaceKey("/D", d);
  root.replaceKey("/OCProperties", q.makeIndirectObject(oc));

  QPDFObjectHandle profile = stream(q, readFile(kCmykProfile), "<< /N 4 >>");
  QPDFObjectHandle intent = dict(q, "<< /Type /OutputIntent /S /GTS_PDFX /OutputConditionIdentifier (" + job.condition +
                                        ") /Info (" + job.condition + ") >>");
  intent.replaceKey("/DestOutputProfile", profile);
  root.replaceKey("/OutputIntents", QPDFObjectHandle::newArray({intent}));

  const std::string xmp =
      "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>"
      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
      "<rdf:Description rdf:about=\"\" xmlns:pdfxid=\"http://www.npes.org/pdfx/ns/id/\" "
      "pdfxid:GTS_PDFXVersion=\"PDF/X-4\"/>"
      "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
      "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">Job " +
      job.letter + "</rdf:li></rdf:Alt></dc:title></rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>";
  root.replaceKey("/Metadata", stream(q, xmp, "<< /Type /Metadata /Subtype /XML >>"));
  q.getTrailer().replaceKey(
      "/Info", q.makeIndirectObject(dict(q, "<< /Title (Job " + job.letter + ") /Author (Studio " + job.letter +
                                                ") /GTS_PDFXVersion (PDF/X-4) /Trapped /False "
                                                "/CreationDate (D:20261201090000Z) >>")));

  QPDFObjectHandle ticket = stream(q, "<ticket job=\"" + job.letter + "\"/>", "<< /Type /EmbeddedFile >>");
  QPDFObjectHandle spec =
      q.makeIndirectObject(dict(q, "<< /Type /Filespec /F (ticket.xml) /UF (ticket.xml) /AFRelationship /Data >>"));
  spec.replaceKey("/EF", QPDFObjectHandle::newDictionary());
  spec.getKey("/EF").replaceKey("/F", ticket);
  QPDFObjectHandle files = QPDFObjectHandle::newDictionary();
  files.replaceKey("/Names", QPDFObjectHandle::newArray({QPDFObjectHandle::newString("ticket.xml"), spec}));
  QPDFObjectHandle names = QPDFObjectHandle::newDictionary();
  names.replaceKey("/EmbeddedFiles", q.makeIndirectObject(files));
  // A document script, which no output keeps.
  names.replaceKey("/JavaScript", dict(q, "<< /Names [(hello) << /S /JavaScript /JS (app.alert\\(1\\)) >>] >>"));
  root.replaceKey("/Names", names);
  root.replaceKey("/AF", QPDFObjectHandle::newArray({spec}));
  root.replaceKey("/Lang", QPDFObjectHandle::newString("en-GB"));
  root.replaceKey("/ViewerPreferences", dict(q, "<< /DisplayDocTitle true /PrintScaling /None >>"));
  root.replaceKey("/PageLayout", QPDFObjectHandle::newName("/TwoColumnRight"));
  root.replaceKey("/PageMode", QPDFObjectHandle::newName("/UseAttachments"));
  if (job.opensAtPage2) {
    QPDFObjectHandle open = QPDFObjectHandle::newArray({q.getAllPages().at(1), QPDFObjectHandle::newName("/Fit")});
    root.replaceKey("/OpenAction", open);
  }
  root.replaceKey("/AA", dict(q, "<< /WC << /S /JavaScript /JS (app.alert\\(2\\)) >> >>"));
  QPDFWriter w(q, path.c_str());
  w.setStaticID(true);
  w.write();
  fs::remove(plain);
}

const JobSpec kJobA{"A", 4, "Artwork A", "Dieline A", "FOGRA39", true};
const JobSpec kJobB{"B", 1, "Copy B", "Braille B", "GRACoL2006", false};

// Ghostscript's PDF/X-3 (`pdfa` false) or PDF/A-2b file of a two-page job, made with its own
// CMYK (or sRGB) profile; false when Ghostscript fails, with `why`.
bool writeGhostscriptStandard(const std::string& pdf, bool pdfa, std::string* why) {
  const std::string dir = fs::path(pdf).parent_path().string();
  const std::string lib = "/usr/share/ghostscript/" + [] {
    std::string v;
    runProgram({"gs", "--version"}, &v);
    while (!v.empty() && std::isspace(static_cast<unsigned char>(v.back()))) v.pop_back();
    return v;
  }() + "/lib/";
  std::string def = readFile(lib + (pdfa ? "PDFA_def.ps" : "PDFX_def.ps"));
  const std::string from = pdfa ? "(srgb.icc)" : "(ISO Coated sb.icc)";
  const std::string to = pdfa ? "(/usr/share/color/icc/ghostscript/srgb.icc)" : std::string("(") + kCmykProfile + ")";
  if (def.find(from) == std::string::npos) {
    *why = "no " + from + " in Ghostscript's " + lib;
    return false;
  }
  for (std::size_t at = def.find(from); at != std::string::npos; at = def.find(from, at + to.size()))
    def.replace(at, from.size(), to);
  const std::string defFile = dir + (pdfa ? "/pdfa_def.ps" : "/pdfx_def.ps");
  const std::string job = dir + "/job.ps";
  writeFile(defFile, def);
  writeFile(job,
            "%!PS\n/Helvetica findfont 30 scalefont setfont\n"
            "0 0 0 1 setcmykcolor 60 120 moveto (G1) show 0.8 0 0.2 0 setcmykcolor 100 200 200 150 rectfill "
            "showpage\n/Helvetica findfont 30 scalefont setfont 60 120 moveto (G2) show showpage\n");
  std::vector<std::string> argv = {
      "gs", "-q", "-dBATCH", "-dNOPAUSE", "-dNOSAFER", "-sDEVICE=pdfwrite", "-sPAPERSIZE=a4"};
  if (pdfa) {
    argv.insert(argv.end(), {"-dPDFA=2", "-dPDFACompatibilityPolicy=1", "-sColorConversionStrategy=RGB"});
  } else {
    argv.insert(argv.end(), {"-dPDFX", "-sColorConversionStrategy=CMYK"});
  }
  argv.insert(argv.end(), {"-sOutputFile=" + pdf, defFile, job});
  if (runProgram(argv, why) == 0 && pageCount(pdf) == 2) return true;
  *why = "Ghostscript did not write " + pdf + ": " + *why;
  return false;
}

// ---- Reading back -----------------------------------------------------------------------------

// A layer as a reader finds it: on when the viewer opens, and when printed.
struct Layer {
  bool viewed = true, printed = true;
  bool operator==(const Layer&) const = default;
};

// What a file says of itself beyond its pages.
struct Document {
  // The information dictionary's (pdfx and conformance: GTS_PDFXVersion and GTS_PDFXConformance,
  // pdfa: GTS_PDFA1Version).
  std::string title, pdfx, conformance, pdfa, trapped;
  std::string xmp;  // the metadata stream
  std::string intentCondition, intentProfile;
  std::string lang, pageLayout, pageMode;
  bool displayDocTitle = false;
  int openPage = 0;  // /OpenAction's page (from 1), 0 for none, -1 when not a page of the file
  std::map<std::string, std::string> attachments;  // name -> data
  std::map<std::string, std::string> attachedAs;   // name -> the filespec's "/F|/UF"
  std::set<std::string> associated;                // names of the attachments /AF lists
  std::map<std::string, Layer> layers;             // by name
  bool scripts = false;                            // document scripts or actions
};

std::string text(QPDFObjectHandle o) { return o.isString() ? o.getUTF8Value() : o.isName() ? o.getName() : ""; }

// The object under `keys` below `o`, null where a step is missing.
QPDFObjectHandle at(QPDFObjectHandle o, std::initializer_list<const char*> keys) {
  for (const char* key : keys) {
    if (!o.isDictionary()) return QPDFObjectHandle::newNull();
    o = o.getKey(key);
  }
  return o;
}

bool listed(QPDFObjectHandle array, QPDFObjectHandle item) {
  if (!array.isArray()) return false;
  for (auto i : array.aitems())
    if (i.isIndirect() && i.getObjGen() == item.getObjGen()) return true;
  return false;
}

Document readDocument(const std::string& path) {
  Document d;
  QPDF q;
  q.setSuppressWarnings(true);
  q.processFile(path.c_str());
  QPDFObjectHandle info = q.getTrailer().getKey("/Info");
  if (info.isDictionary()) {
    d.title = text(info.getKey("/Title"));
    d.pdfx = text(info.getKey("/GTS_PDFXVersion"));
    d.pdfa = text(info.getKey("/GTS_PDFA1Version"));
    d.conformance = text(info.getKey("/GTS_PDFXConformance"));
    d.trapped = text(info.getKey("/Trapped"));
  }
  QPDFObjectHandle root = q.getRoot();
  if (root.getKey("/Metadata").isStream()) {
    auto data = root.getKey("/Metadata").getStreamData();
    d.xmp.assign(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
  }
  QPDFObjectHandle intents = root.getKey("/OutputIntents");
  if (intents.isArray() && intents.getArrayNItems() > 0) {
    QPDFObjectHandle intent = intents.getArrayItem(0);
    d.intentCondition = text(intent.getKey("/OutputConditionIdentifier"));
    if (QPDFObjectHandle profile = intent.getKey("/DestOutputProfile"); profile.isStream()) {
      std::shared_ptr<Buffer> data;
      try {
        data = profile.getStreamData();
      } catch (const std::exception&) {
        data = profile.getRawStreamData();  // as stored where it does not decode
      }
      d.intentProfile.assign(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
    }
  }
  d.lang = text(root.getKey("/Lang"));
  d.pageLayout = text(root.getKey("/PageLayout"));
  d.pageMode = text(root.getKey("/PageMode"));
  QPDFObjectHandle prefs = root.getKey("/ViewerPreferences");
  d.displayDocTitle = prefs.isDictionary() && prefs.getKey("/DisplayDocTitle").isBool() &&
                      prefs.getKey("/DisplayDocTitle").getBoolValue();
  QPDFObjectHandle open = root.getKey("/OpenAction");
  if (open.isDictionary() && open.getKey("/S").isNameAndEquals("/GoTo")) open = open.getKey("/D");
  if (open.isArray() && open.getArrayNItems() > 0) {
    d.openPage = -1;
    const auto pages = q.getAllPages();
    for (std::size_t i = 0; i < pages.size(); ++i)
      if (open.getArrayItem(0).isIndirect() && pages[i].getObjGen() == open.getArrayItem(0).getObjGen())
        d.openPage = int(i) + 1;
  } else if (!open.isNull()) {
    d.scripts = true;
  }
  for (auto& [name, spec] : QPDFEmbeddedFileDocumentHelper(q).getEmbeddedFiles()) {
    auto data = spec->getEmbeddedFileStream().getStreamData();
    d.attachments[name] = std::string(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
    for (int i = 0; root.getKey("/AF").isArray() && i < root.getKey("/AF").getArrayNItems(); ++i)
      if (root.getKey("/AF").getArrayItem(i).getObjGen() == spec->getObjectHandle().getObjGen())
        d.associated.insert(name);
    d.attachedAs[name] = text(spec->getObjectHandle().getKey("/F")) + "|" + text(spec->getObjectHandle().getKey("/UF"));
  }
  d.scripts = d.scripts || at(root, {"/Names", "/JavaScript"}).isDictionary() || root.hasKey("/AA");
  QPDFObjectHandle oc = root.getKey("/OCProperties");
  if (oc.isDictionary() && oc.getKey("/OCGs").isArray()) {
    QPDFObjectHandle config = oc.getKey("/D");
    if (!config.isDictionary()) config = QPDFObjectHandle::newDictionary();
    const bool baseOff = config.getKey("/BaseState").isNameAndEquals("/OFF");
    for (auto group : oc.getKey("/OCGs").aitems()) {
      if (!group.isDictionary()) continue;
      Layer layer;
      layer.viewed = listed(config.getKey("/ON"), group) || (!baseOff && !listed(config.getKey("/OFF"), group));
      layer.printed = layer.viewed;
      // A print application of the group's own print state.
      QPDFObjectHandle as = config.getKey("/AS");
      for (int i = 0; as.isArray() && i < as.getArrayNItems(); ++i) {
        QPDFObjectHandle app = as.getArrayItem(i);
        QPDFObjectHandle state = at(group, {"/Usage", "/Print", "/PrintState"});
        if (app.getKey("/Event").isNameAndEquals("/Print") && listed(app.getKey("/OCGs"), group) && state.isName())
          layer.printed = state.isNameAndEquals("/ON");
      }
      d.layers[text(group.getKey("/Name"))] = layer;
    }
  }
  return d;
}

// ---- Claims ------------------------------------------------------------------------------------

// A PDF/X-1a:2001 claim, in the information and the XMP, on a 1.3 file of CMYK pages with trim
// boxes and a CMYK printing condition, as older prepress software writes them; or, `of2003`,
// a PDF/X-1a:2003 claim on a 1.4 file.
void writePdfX1a(const std::string& path, bool of2003 = false) {
  const std::string year = of2003 ? "2003" : "2001";
  std::vector<FixturePage> pages;
  for (int i = 1; i <= 3; ++i) {
    FixturePage p = makePage(595.276, 841.89);
    p.text = "X" + std::to_string(i);
    p.rawContent = "0 0.6 0.9 0 k 100 200 200 150 re f\n";
    p.trim = Box{10, 10, 585.276, 831.89};
    pages.push_back(p);
  }
  const std::string plain = path + ".plain.pdf";
  writePdf(plain, pages);
  QPDF q;
  q.processFile(plain.c_str());
  QPDFObjectHandle root = q.getRoot();
  QPDFObjectHandle intent =
      dict(q, "<< /Type /OutputIntent /S /GTS_PDFX /OutputConditionIdentifier (FOGRA27) /Info (Offset, coated) >>");
  intent.replaceKey("/DestOutputProfile", stream(q, readFile(kCmykProfile), "<< /N 4 >>"));
  root.replaceKey("/OutputIntents", QPDFObjectHandle::newArray({intent}));
  const std::string xmp =
      "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
      "<rdf:Description rdf:about=\"\" xmlns:pdfx=\"http://ns.adobe.com/pdfx/1.3/\">\n"
      "<pdfx:GTS_PDFXVersion>PDF/X-1:" +
      year + "</pdfx:GTS_PDFXVersion>\n<pdfx:GTS_PDFXConformance>PDF/X-1a:" + year +
      "</pdfx:GTS_PDFXConformance>\n</rdf:Description>\n"
      "<rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" "
      "xmp:MetadataDate=\"2026-12-01T09:00:00Z\" xmp:CreatorTool=\"Prepress 4\"/>\n"
      "</rdf:RDF></x:xmpmeta>\n<?xpacket end=\"w\"?>";
  root.replaceKey("/Metadata", stream(q, xmp, "<< /Type /Metadata /Subtype /XML >>"));
  q.getTrailer().replaceKey("/Info",
                            q.makeIndirectObject(dict(q, "<< /Title (Flyer) /GTS_PDFXVersion (PDF/X-1:" + year +
                                                             ") "
                                                             "/GTS_PDFXConformance (PDF/X-1a:" +
                                                             year + ") /Trapped /False >>")));
  QPDFWriter w(q, path.c_str());
  w.setStaticID(true);
  w.forcePDFVersion(of2003 ? "1.4" : "1.3");
  w.write();
  fs::remove(plain);
}

// What a file claims to be: its PDF/X version (information or XMP), PDF/A part and level,
// PDF/UA part (XMP) and the PDF/A version its information names.
struct Claimed {
  std::string pdfx, pdfa, level, pdfua, named;
  bool any() const { return !pdfx.empty() || !pdfa.empty() || !pdfua.empty() || !named.empty(); }
  bool operator==(const Claimed&) const = default;
};

void PrintTo(const Claimed& c, std::ostream* os) {
  *os << "{" << c.pdfx << "|" << c.pdfa.substr(0, 20) << c.level << "|UA " << c.pdfua << "|" << c.named << "}";
}

// The value after `key` in an XMP packet, as an attribute or an element's text.
std::string xmpProperty(const std::string& xmp, const std::string& key) {
  for (std::size_t at = xmp.find(key); at != std::string::npos; at = xmp.find(key, at + 1)) {
    if (at > 0 && xmp[at - 1] == '/') continue;  // an end tag
    std::size_t from = at + key.size();
    while (from < xmp.size() && std::isspace(static_cast<unsigned char>(xmp[from]))) ++from;
    if (from >= xmp.size()) break;
    if (xmp[from] == '=') {
      const std::size_t quote = xmp.find_first_of("\"'", from);
      if (quote == std::string::npos) break;
      return xmp.substr(quote + 1, xmp.find(xmp[quote], quote + 1) - quote - 1);
    }
    const std::size_t open = xmp.find('>', from), close = xmp.find('<', open);
    if (open == std::string::npos || close == std::string::npos) break;
    return xmp.substr(open + 1, close - open - 1);
  }
  return {};
}

Claimed claimedBy(const Document& d) {
  // The prefix the packet binds to a namespace, `usual` when it binds none.
  auto prefix = [&](const std::string& ns, const std::string& usual) {
    for (const char quote : {'"', '\''}) {
      const std::size_t at = d.xmp.find(std::string("=") + quote + ns + quote);
      const std::size_t from = at == std::string::npos ? at : d.xmp.rfind("xmlns:", at);
      if (from != std::string::npos) return d.xmp.substr(from + 6, at - from - 6);
    }
    return usual;
  };
  const std::string a = prefix("http://www.aiim.org/pdfa/ns/id/", "pdfaid");
  Claimed c;
  c.pdfx = d.pdfx.empty() ? xmpProperty(d.xmp, ":GTS_PDFXVersion") : d.pdfx;
  c.pdfa = xmpProperty(d.xmp, a + ":part");
  c.level = xmpProperty(d.xmp, a + ":conformance");
  c.pdfua = xmpProperty(d.xmp, prefix("http://www.aiim.org/pdfua/ns/id/", "pdfuaid") + ":part");
  c.named = d.pdfa;
  return c;
}

// The colour spaces content streams, images and shadings of `q` use without a profile.
class DeviceColours : public QPDFObjectHandle::ParserCallbacks {
 public:
  std::set<std::string> used;
  void handleObject(QPDFObjectHandle o) override {
    if (o.isName()) last_ = o.getName();
    if (!o.isOperator()) return;
    const std::string op = o.getOperatorValue();
    if (op == "k" || op == "K") used.insert("/DeviceCMYK");
    if (op == "rg" || op == "RG") used.insert("/DeviceRGB");
    if ((op == "cs" || op == "CS") && (last_ == "/DeviceCMYK" || last_ == "/DeviceRGB")) used.insert(last_);
  }
  void handleEOF() override {}

 private:
  std::string last_;
};

std::map<int, std::set<unsigned>> shownCids(QPDF& q);

// The rules of the claim `path` makes that it breaks, read from the file.
std::vector<std::string> claimBroken(const std::string& path, const Claimed& c) {
  std::vector<std::string> broken;
  QPDF q;
  q.processFile(path.c_str());
  const bool early = c.pdfx.starts_with("PDF/X-1") || c.pdfx.starts_with("PDF/X-3");
  std::string allowed = "2.0";
  if (early) allowed = c.pdfx.find(":2003") != std::string::npos ? "1.4" : "1.3";
  else if (c.pdfx.starts_with("PDF/X-4")) allowed = "1.6";
  if (c.pdfa == "1") allowed = std::min<std::string>(allowed, "1.4");
  else if (!c.pdfa.empty() && c.pdfa != "4") allowed = std::min<std::string>(allowed, "1.7");
  const std::string header = readFile(path).substr(5, 3);
  if (header > allowed) broken.push_back("written as " + header);
  if (!c.pdfx.empty()) {
    for (auto page : q.getAllPages())
      if (!page.hasKey("/TrimBox") && !page.hasKey("/ArtBox")) broken.push_back("a page without a trim box");
    bool printsTo = false;
    QPDFObjectHandle all = q.getRoot().getKey("/OutputIntents");
    if (all.isArray())
      for (auto intent : all.aitems()) printsTo = printsTo || intent.getKey("/S").isNameAndEquals("/GTS_PDFX");
    if (!printsTo) broken.push_back("no PDF/X output intent");
  }
  DeviceColours colours;
  for (auto page : q.getAllPages()) QPDFPageObjectHelper(page).parseContents(&colours);
  bool transparent = false;
  for (auto o : q.getAllObjects()) {
    QPDFObjectHandle dict = o.isStream() ? o.getDict() : o;
    if (!dict.isDictionary()) continue;
    if (o.isStream() && dict.getKey("/Subtype").isNameAndEquals("/Form")) o.parseAsContents(&colours);
    QPDFObjectHandle space = dict.getKey("/ColorSpace");
    if (space.isName()) colours.used.insert(space.getName());
    for (const char* key : {"/ca", "/CA"})
      if (dict.getKey(key).isNumber() && dict.getKey(key).getNumericValue() < 1) transparent = true;
    if (dict.getKey("/SMask").isDictionary() || dict.getKey("/SMask").isStream()) transparent = true;
    if (dict.getKey("/Group").isDictionary() && dict.getKey("/Group").getKey("/S").isNameAndEquals("/Transparency"))
      transparent = true;
  }
  if (early || c.pdfa == "1") {
    if (transparent) broken.push_back("transparency");
    if (q.getRoot().hasKey("/OCProperties")) broken.push_back("layers");
    for (const auto& [object, entry] : q.getXRefTable())
      if (entry.getType() == 2) {
        broken.push_back("object streams");
        break;
      }
  }
  int components = 0;
  QPDFObjectHandle intents = q.getRoot().getKey("/OutputIntents");
  if (intents.isArray() && intents.getArrayNItems() > 0) {
    QPDFObjectHandle profile = intents.getArrayItem(0).getKey("/DestOutputProfile");
    if (profile.isStream()) components = profile.getDict().getKey("/N").getIntValueAsInt();
  }
  if (colours.used.count("/DeviceCMYK") && components != 4) broken.push_back("DeviceCMYK under another intent");
  if (colours.used.count("/DeviceRGB") && components != 3) broken.push_back("DeviceRGB under another intent");
  // PDF/A level A and PDF/UA: a tagged structure.
  QPDFObjectHandle root = q.getRoot();
  if ((c.level == "A" || !c.pdfua.empty()) &&
      !(root.getKey("/StructTreeRoot").isDictionary() && at(root, {"/MarkInfo", "/Marked"}).isBool() &&
        at(root, {"/MarkInfo", "/Marked"}).getBoolValue()))
    broken.push_back("level A or PDF/UA without tags");
  // PDF/A-1: every CID font subset lists its CIDs.
  if (c.pdfa == "1")
    for (auto o : q.getAllObjects())
      if (o.isDictionary() && o.getKey("/Type").isNameAndEquals("/Font") &&
          (o.getKey("/Subtype").isNameAndEquals("/CIDFontType0") ||
           o.getKey("/Subtype").isNameAndEquals("/CIDFontType2")) &&
          text(o.getKey("/BaseFont")).find('+') == 6 && !at(o, {"/FontDescriptor", "/CIDSet"}).isStream())
        broken.push_back("a CID font subset without CIDSet");
  // PDF/A-2 on, level A or U and PDF/UA: no text shows glyph 0 (.notdef).
  if (c.pdfa == "2" || c.pdfa == "3" || c.pdfa == "4" || c.level == "A" || c.level == "U" || !c.pdfua.empty())
    for (const auto& [font, cids] : shownCids(q))
      if (cids.count(0)) broken.push_back("the .notdef glyph shown");
  return broken;
}

// The CIDs the text of `q`'s pages shows, by CID font (its object number), found through the
// pages' fonts and forms.
std::map<int, std::set<unsigned>> shownCids(QPDF& q) {
  class Shown : public QPDFObjectHandle::ParserCallbacks {
   public:
    QPDFObjectHandle fonts;
    std::map<int, std::set<unsigned>>* cids = nullptr;
    std::vector<QPDFObjectHandle>* forms = nullptr;
    QPDFObjectHandle xobjects;
    void handleObject(QPDFObjectHandle o) override {
      if (!o.isOperator()) {
        operands_.push_back(o);
        return;
      }
      const std::string op = o.getOperatorValue();
      if (op == "Tf" && !operands_.empty() && operands_.front().isName() && fonts.isDictionary()) {
        QPDFObjectHandle font = fonts.getKey(operands_.front().getName());
        font_ = font.getKey("/Subtype").isNameAndEquals("/Type0") ? font.getKey("/DescendantFonts").getArrayItem(0)
                                                                  : QPDFObjectHandle::newNull();
      }
      if ((op == "Tj" || op == "TJ" || op == "'" || op == "\"") && font_.isDictionary() && !operands_.empty()) {
        QPDFObjectHandle shown = operands_.back();
        std::vector<QPDFObjectHandle> strings;
        if (shown.isArray()) strings = shown.getArrayAsVector();
        else strings.push_back(shown);
        for (auto& str : strings) {
          if (!str.isString()) continue;
          const std::string bytes = str.getStringValue();
          for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
            (*cids)[font_.getObjectID()].insert(static_cast<unsigned char>(bytes[i]) * 256u +
                                                static_cast<unsigned char>(bytes[i + 1]));
        }
      }
      if (op == "Do" && !operands_.empty() && operands_.front().isName() && xobjects.isDictionary()) {
        QPDFObjectHandle form = xobjects.getKey(operands_.front().getName());
        if (form.isStream() && form.getDict().getKey("/Subtype").isNameAndEquals("/Form")) forms->push_back(form);
      }
      operands_.clear();
    }
    void handleEOF() override {}

   private:
    std::vector<QPDFObjectHandle> operands_;
    QPDFObjectHandle font_;
  };
  std::map<int, std::set<unsigned>> cids;
  std::set<QPDFObjGen> seen;
  for (auto page : q.getAllPages()) {
    std::vector<QPDFObjectHandle> forms;
    Shown shown;
    shown.cids = &cids;
    shown.forms = &forms;
    shown.fonts = at(page, {"/Resources", "/Font"});
    shown.xobjects = at(page, {"/Resources", "/XObject"});
    QPDFPageObjectHelper(page).parseContents(&shown);
    while (!forms.empty()) {
      QPDFObjectHandle form = forms.back();
      forms.pop_back();
      if (!seen.insert(form.getObjGen()).second) continue;
      QPDFObjectHandle resources = form.getDict().getKey("/Resources");
      if (resources.isDictionary()) {
        shown.fonts = resources.getKey("/Font");
        shown.xobjects = resources.getKey("/XObject");
      }
      form.parseAsContents(&shown);
    }
  }
  return cids;
}

// What is wrong with the /CIDSet of `path`'s CID font subsets: each must list exactly CID 0
// and the CIDs its text shows. Empty when all is well.
std::vector<std::string> cidSetFaults(const std::string& path) {
  QPDF q;
  q.processFile(path.c_str());
  const std::map<int, std::set<unsigned>> shown = shownCids(q);
  std::vector<std::string> faults;
  for (const auto& [id, cids] : shown) {
    QPDFObjectHandle font = q.getObjectByID(id, 0);
    const std::string name = text(font.getKey("/BaseFont"));
    QPDFObjectHandle set = at(font, {"/FontDescriptor", "/CIDSet"});
    if (!set.isStream()) {
      faults.push_back(name + " has no CIDSet");
      continue;
    }
    const std::string bits = [&] {
      auto data = set.getStreamData();
      return std::string(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
    }();
    std::set<unsigned> listed;
    for (std::size_t i = 0; i < bits.size() * 8; ++i)
      if (static_cast<unsigned char>(bits[i / 8]) & (0x80 >> (i % 8))) listed.insert(static_cast<unsigned>(i));
    std::set<unsigned> want = cids;
    want.insert(0);
    if (listed != want)
      faults.push_back(name + " lists " + ::testing::PrintToString(listed) + ", shows " +
                       ::testing::PrintToString(want));
  }
  return faults;
}

// Whether the text of `path`'s pages shows CID 0 (.notdef) of a CID font.
bool showsNotdef(const std::string& path) {
  QPDF q;
  q.processFile(path.c_str());
  for (const auto& [font, cids] : shownCids(q))
    if (cids.count(0)) return true;
  return false;
}

std::string headerOf(const std::string& path) { return readFile(path).substr(0, 8); }

// The graphics states of a file, each as its entries read (references as "R").
std::set<std::string> graphicsStates(const std::string& path) {
  QPDF q;
  q.processFile(path.c_str());
  std::set<std::string> states;
  for (auto o : q.getAllObjects()) {
    if (!o.isDictionary() || !o.getKey("/Type").isNameAndEquals("/ExtGState")) continue;
    std::string entries;
    for (auto [key, value] : o.ditems()) entries += key + " " + (value.isIndirect() ? "R" : value.unparse()) + " ";
    states.insert(entries);
  }
  return states;
}

// ---- A font of PDF 1.6 ----------------------------------------------------------------------

// An OpenType font whose outlines are CFF2, which PDF embeds from 1.6 on (FontFile3 /OpenType):
// family `family`, every printable ASCII character a box. None is installed here, so the test
// writes its own.
std::string cff2Font(const std::string& family) {
  auto u16 = [](std::string& s, unsigned v) {
    s += static_cast<char>((v >> 8) & 0xFF);
    s += static_cast<char>(v & 0xFF);
  };
  auto u32 = [&](std::string& s, std::uint32_t v) {
    u16(s, v >> 16);
    u16(s, v & 0xFFFF);
  };
  const unsigned glyphs = 96;  // .notdef, then U+0020..U+007E
  std::map<std::string, std::string> tables;
  std::string& head = tables["head"];
  u32(head, 0x00010000);
  u32(head, 0x00010000);
  u32(head, 0);
  u32(head, 0x5F0F3CF5);
  u16(head, 3);
  u16(head, 1000);
  head += std::string(16, '\0');  // created, modified
  for (unsigned v : {0u, 0u, 600u, 700u}) u16(head, v);
  for (unsigned v : {0u, 8u, 2u, 0u, 0u}) u16(head, v);
  std::string& hhea = tables["hhea"];
  u32(hhea, 0x00010000);
  for (unsigned v : {800u, 0x10000u - 200, 0u, 600u, 0u, 0u, 600u, 1u, 0u, 0u, 0u, 0u, 0u, 0u, 0u}) u16(hhea, v);
  u16(hhea, glyphs);
  std::string& maxp = tables["maxp"];
  u32(maxp, 0x00005000);
  u16(maxp, glyphs);
  std::string& hmtx = tables["hmtx"];
  for (unsigned g = 0; g < glyphs; ++g) {
    u16(hmtx, 600);
    u16(hmtx, 100);
  }
  std::string& cmap = tables["cmap"];
  for (unsigned v : {0u, 1u, 3u, 1u}) u16(cmap, v);
  u32(cmap, 12);
  // Format 4: U+0020..U+007E to glyphs 1..95, then the closing segment.
  for (unsigned v :
       {4u, 32u, 0u, 4u, 4u, 1u, 0u, 0x7Eu, 0xFFFFu, 0u, 0x20u, 0xFFFFu, (0x10000u + 1 - 0x20) & 0xFFFF, 1u, 0u, 0u})
    u16(cmap, v);
  std::string& name = tables["name"];
  const std::vector<std::pair<unsigned, std::string>> names = {
      {1, family}, {2, "Regular"}, {4, family + " Regular"}, {6, "ClaimTest-Regular"}};
  std::string strings;
  u16(name, 0);
  u16(name, static_cast<unsigned>(names.size()));
  u16(name, static_cast<unsigned>(6 + 12 * names.size()));
  for (const auto& [id, text] : names) {
    for (unsigned v :
         {3u, 1u, 0x409u, id, static_cast<unsigned>(2 * text.size()), static_cast<unsigned>(strings.size())})
      u16(name, v);
    for (char c : text) u16(strings, static_cast<unsigned char>(c));
  }
  name += strings;
  // CFF2: header, top dictionary (CharStrings and FDArray offsets as 5-byte numbers), no global
  // subroutines, the charstrings (a box each: no width, no endchar in CFF2), one font dictionary
  // and its private dictionary.
  auto number = [](std::string& s, std::uint32_t v) {
    s += static_cast<char>(29);
    for (int shift : {24, 16, 8, 0}) s += static_cast<char>((v >> shift) & 0xFF);
  };
  const std::string box = {char(239), char(139), char(21), char(248), char(36), char(6),
                           char(249), char(80),  char(7),  char(252), char(36), char(6)};
  const std::size_t topSize = 13, charStringsAt = 5 + topSize + 4;
  const std::size_t charStringsSize = 4 + 1 + 2 * (glyphs + 1) + glyphs * box.size();
  const std::size_t fdArrayAt = charStringsAt + charStringsSize, privateAt = fdArrayAt + 4 + 1 + 2 + 11;
  std::string& cff2 = tables["CFF2"];
  cff2 += {char(2), char(0), char(5)};
  u16(cff2, topSize);
  number(cff2, static_cast<std::uint32_t>(charStringsAt));
  cff2 += char(17);
  number(cff2, static_cast<std::uint32_t>(fdArrayAt));
  cff2 += {char(12), char(36)};
  u32(cff2, 0);  // global subroutines
  u32(cff2, glyphs);
  cff2 += char(2);
  for (unsigned g = 0; g <= glyphs; ++g) u16(cff2, static_cast<unsigned>(1 + g * box.size()));
  for (unsigned g = 0; g < glyphs; ++g) cff2 += box;
  u32(cff2, 1);
  cff2 += {char(1), char(1), char(12)};
  number(cff2, 2);
  number(cff2, static_cast<std::uint32_t>(privateAt));
  cff2 += char(18);
  cff2 += {char(189), char(11)};  // StdVW 50
  // The file: its table directory, then the tables, each on a 4-byte boundary.
  std::string font;
  u32(font, 0x4F54544F);
  const unsigned count = static_cast<unsigned>(tables.size());
  for (unsigned v : {count, 64u, 2u, count * 16 - 64}) u16(font, v);
  std::size_t at = 12 + 16 * tables.size();
  std::string body;
  for (const auto& [tag, data] : tables) {
    font += tag;
    u32(font, 0);
    u32(font, static_cast<std::uint32_t>(at + body.size()));
    u32(font, static_cast<std::uint32_t>(data.size()));
    body += data;
    body.resize((body.size() + 3) / 4 * 4, '\0');
  }
  return font + body;
}

// ---- The tools ---------------------------------------------------------------------------------

struct Tool {
  std::string name;
  bool whole;         // copies pages whole, else places them on new pages
  bool both = false;  // takes the second file too
  Run run;
};

const std::vector<Tool>& tools() {
  static const std::vector<Tool> all = {
      // Pages copied whole.
      {"rotate", true, false,
       [](const Inputs& in, PdfEngine& pdf, ScriptedPrompter& ui) {
         pagetools::RotateSettings s;
         s.input = in.first;
         s.angle = 90;
         common::Path out;
         return one(pagetools::write_rotated(s, pdf, ui, Progress::none(), out), out);
       }},
      {"blank_pages", true, false,
       [](const Inputs& in, PdfEngine& pdf, ScriptedPrompter& ui) {
         pagetools::BlankPageSettings s;
         s.input = in.first;
         s.fblanks = "1";
         common::Path out;
         return one(pagetools::write_blank_pages(s, pdf, ui, Progress::none(), out), out);
       }},
      {"odd_pages", true, false, benchTool("odd_pages").run},
      {"reverse", true, false, benchTool("reverse").run},
      {"separation", true, false, benchTool("separation").run},
      {"split_into_files", true, false,
       [](const Inputs& in, PdfEngine& pdf, ScriptedPrompter& ui) {
         pageops::SplitSettings s;
         s.input = in.first;
         s.spec = "2";
         std::vector<common::Path> written;
         ui.defaultAnswer = true;
         return several(pageops::write_split(s, pdf, ui, Progress::none(), written), written);
       }},
      {"add_text", true, false, benchTool("text_stamp").run},
      {"combine", true, true, withSecond(combining::Operation::Combine)},
      {"interleave", true, true, withSecond(combining::Operation::Interleave)},
      {"insert", true, true, withSecond(combining::Operation::Insert, [](auto& s) { s.after = "1"; })},
      {"replace", true, true, withSecond(combining::Operation::Replace, [](auto& s) { s.replace_page = "2"; })},
      {"last_pdf", true, true, withSecond(combining::Operation::EachWithLast)},
      // Pages placed on new pages.
      {"two_up", false, false, benchTool("two_up").run},
      {"sixteen_up", false, false, benchTool("sixteen_up").run},
      {"single_copy", false, false, benchTool("single_copy").run},
      {"booklet", false, false, benchTool("booklet").run},
      {"reading_order", false, false,
       [](const Inputs& in, PdfEngine& pdf, ScriptedPrompter& ui) {
         common::unit = "pt";
         booklet::ReadingOrderSettings s;
         s.input = in.first;
         common::Path out;
         return one(booklet::write_reading_order(s, pdf, ui, Progress::none(), out), out);
       }},
      {"tile", false, false,
       [](const Inputs& in, PdfEngine& pdf, ScriptedPrompter& ui) {
         common::unit = "pt";
         tiling::TileSettings s;
         s.input = in.first;
         s.sh_wd = "500";
         s.sh_ht = "700";
         s.prt_wd = "480";
         s.prt_ht = "680";
         s.info_space = "15";
         common::Path out;
         return one(tiling::write_tiles(s, pdf, ui, Progress::none(), out), out);
       }},
      {"split", false, false,
       [](const Inputs& in, PdfEngine& pdf, ScriptedPrompter& ui) {
         common::unit = "mm";
         common::default_font = "Helvetica";
         splitting::SplitSettings s;
         s.input = in.first;
         s.parts = {"1", "1"};
         common::Path out;
         return one(splitting::write_split(s, pdf, ui, Progress::none(), out), out);
       }},
      {"join", false, false, benchTool("join").run},
      {"flip", false, false,
       [](const Inputs& in, PdfEngine& pdf, ScriptedPrompter& ui) {
         pagetools::FlipSettings s;
         s.input = in.first;
         common::Path out;
         return one(pagetools::write_flipped(s, pdf, ui, Progress::none(), out), out);
       }},
      {"duplicate", false, false,
       [](const Inputs& in, PdfEngine& pdf, ScriptedPrompter& ui) {
         pagetools::DuplicateSettings s;
         s.input = in.first;
         common::Path out;
         return one(pagetools::write_duplicated(s, pdf, ui, Progress::none(), out), out);
       }},
      {"scale", false, false, benchTool("scale").run},
      {"resize", false, false,
       [](const Inputs& in, PdfEngine& pdf, ScriptedPrompter& ui) {
         common::unit = "pt";
         resizing::MarginSettings s;
         s.input = in.first;
         s.left = s.bottom = "20";
         s.fill_col = "None";
         common::Path out;
         return one(resizing::write_margins(s, pdf, ui, Progress::none(), out), out);
       }},
      {"merge", false, true, withSecond(combining::Operation::Merge, [](auto& s) { s.back_ground = true; })},
      {"side_join", false, true, withSecond(combining::Operation::SideJoin)},
      {"attach", false, true, withSecond(combining::Operation::Attach, [](auto& s) { s.join_hor = true; })},
  };
  return all;
}

void PrintTo(const Tool& tool, std::ostream* os) { *os << tool.name; }

// The pages of `path` showing `text`, from 1.
std::vector<int> pagesShowing(const std::string& path, const std::string& shown) {
  std::vector<int> found;
  for (int p = 1; p <= pageCount(path); ++p)
    if (extractText(path, p).find(shown) != std::string::npos) found.push_back(p);
  return found;
}

// ---- The jobs, made once ---------------------------------------------------------------------

struct Made {
  TempDir dir;
  std::string why;
  std::string a, aWithout, b, bWithout, pdfx, pdfa;
  Made() {
    if (!fs::exists(kCmykProfile)) {
      why = std::string("no ") + kCmykProfile;
      return;
    }
    a = dir.subdir("with") + "/job.pdf";
    b = dir.subdir("with") + "/second.pdf";
    aWithout = dir.subdir("without") + "/job.pdf";
    bWithout = dir.subdir("without") + "/second.pdf";
    writePrintJob(a, kJobA, true);
    writePrintJob(aWithout, kJobA, false);
    writePrintJob(b, kJobB, true);
    writePrintJob(bWithout, kJobB, false);
    pdfx = dir.subdir("pdfx") + "/job.pdf";
    pdfa = dir.subdir("pdfa") + "/job.pdf";
    if (!writeGhostscriptStandard(pdfx, false, &why) || !writeGhostscriptStandard(pdfa, true, &why)) a.clear();
  }
};

const Made& made() {
  static const Made m;
  return m;
}

#define JOBS_OR_SKIP()                            \
  if (made().a.empty()) {                         \
    if (writers_required()) FAIL() << made().why; \
    GTEST_SKIP() << made().why;                   \
  }

// The jobs hold what the table checks for, and the dieline shows once the layers are gone: a
// tool that drops them draws it.
TEST(PrintJobShapes, TheJobsHoldWhatTheOutputsMustKeep) {
  JOBS_OR_SKIP();
  const Document a = readDocument(made().a);
  EXPECT_EQ(a.title, "Job A");
  EXPECT_EQ(a.pdfx, "PDF/X-4");
  EXPECT_NE(a.xmp.find("PDF/X-4"), std::string::npos);
  EXPECT_TRUE(a.intentProfile == readFile(kCmykProfile));
  EXPECT_EQ(a.openPage, 2);
  EXPECT_TRUE(a.scripts);
  EXPECT_EQ(a.attachments, (std::map<std::string, std::string>{{"ticket.xml", "<ticket job=\"A\"/>"}}));
  EXPECT_EQ(a.layers, (std::map<std::string, Layer>{{"Artwork A", {true, true}}, {"Dieline A", {false, false}}}));
  for (int p = 1; p <= 4; ++p) {
    SCOPED_TRACE(p);
    EXPECT_EQ(renderPage(made().a, p, 36).rgb, renderPage(made().aWithout, p, 36).rgb);
  }
  // Without its layers the dieline shows.
  TempDir dir;
  QPDF q;
  q.processFile(made().a.c_str());
  q.getRoot().removeKey("/OCProperties");
  const std::string bare = dir.file("bare.pdf");
  QPDFWriter w(q, bare.c_str());
  w.write();
  EXPECT_NE(renderPage(bare, 1, 36).rgb, renderPage(made().aWithout, 1, 36).rgb);

  const Document x = readDocument(made().pdfx);
  EXPECT_EQ(x.pdfx, "PDF/X-3:2002");
  EXPECT_EQ(x.trapped, "/False");
  EXPECT_FALSE(x.intentProfile.empty());
  const Document pa = readDocument(made().pdfa);
  EXPECT_NE(pa.xmp.find("pdfaid:part='2'"), std::string::npos) << pa.xmp;
  EXPECT_FALSE(pa.intentProfile.empty());
}

class JobDocument : public ::testing::TestWithParam<Tool> {
 protected:
  TempDir dir;

  // The tool run on copies of `first` (and the second job) in a folder of their own.
  std::vector<std::string> run(const std::string& folder, const std::string& first, const std::string& second) {
    const std::string at = dir.subdir(folder);
    Inputs in{at + "/" + fs::path(first).filename().string(), at + "/second.pdf"};
    fs::copy_file(first, in.first);
    fs::copy_file(second, in.second);
    PdfEngine pdf;
    ScriptedPrompter ui;
    std::vector<std::string> outs = GetParam().run(in, pdf, ui);
    EXPECT_FALSE(outs.empty()) << GetParam().name << " wrote nothing: " << ::testing::PrintToString(ui.messages);
    return outs;
  }
};

// What each output keeps, read back: a tool that copies pages whole keeps what the first
// listed file says of itself and the attachments and layers of every file; one that places
// pages keeps the layers and the first file's output intent and claims nothing else. The
// dieline hidden by default never shows: every page renders as the same tool's output of the
// job without it.
TEST_P(JobDocument, KeepsWhatTheJobSaysOfItself) {
  JOBS_OR_SKIP();
  const Tool& tool = GetParam();
  const std::vector<std::string> outs = run("with", made().a, made().b);
  const std::vector<std::string> plain = run("without", made().aWithout, made().bWithout);
  ASSERT_EQ(outs.size(), plain.size());
  const Document a = readDocument(made().a);

  for (std::size_t i = 0; i < outs.size(); ++i) {
    const std::string& out = outs[i];
    SCOPED_TRACE(fs::path(out).filename().string());
    std::string report;
    EXPECT_TRUE(qpdfCheck(out, &report)) << report;
    const Document got = readDocument(out);
    EXPECT_FALSE(got.scripts) << "a document script came along";
    EXPECT_EQ(got.intentCondition, "FOGRA39");
    EXPECT_TRUE(got.intentProfile == a.intentProfile) << "another profile, of " << got.intentProfile.size() << " bytes";
    std::map<std::string, Layer> layers = a.layers;
    if (tool.both) layers.insert({{"Copy B", {true, true}}, {"Braille B", {false, false}}});
    EXPECT_EQ(got.layers, layers);
    if (tool.whole) {
      EXPECT_EQ(got.title, "Job A");
      if (tool.both) {
        // The second job prints to another condition: the claim goes, the rest of the packet
        // stays.
        EXPECT_EQ(got.pdfx, "");
        EXPECT_EQ(got.xmp.find("GTS_PDFXVersion"), std::string::npos) << got.xmp;
        EXPECT_NE(got.xmp.find("<rdf:li xml:lang=\"x-default\">Job A</rdf:li>"), std::string::npos) << got.xmp;
      } else {
        EXPECT_EQ(got.pdfx, "PDF/X-4");
        EXPECT_EQ(got.xmp, a.xmp);
      }
      EXPECT_EQ(got.pageMode, "/UseAttachments");
      EXPECT_EQ(got.lang, "en-GB");
      EXPECT_EQ(got.pageLayout, "/TwoColumnRight");
      EXPECT_TRUE(got.displayDocTitle);
      std::map<std::string, std::string> attached = a.attachments;
      if (tool.both) attached["ticket (2).xml"] = "<ticket job=\"B\"/>";
      EXPECT_EQ(got.attachments, attached);
      std::map<std::string, std::string> attachedAs = {{"ticket.xml", "ticket.xml|ticket.xml"}};
      if (tool.both) attachedAs["ticket (2).xml"] = "ticket (2).xml|ticket (2).xml";
      EXPECT_EQ(got.attachedAs, attachedAs);
      std::set<std::string> associated = {"ticket.xml"};
      if (tool.both) associated.insert("ticket (2).xml");
      EXPECT_EQ(got.associated, associated);
      // The job opens at its page 2 when that page is here.
      const std::vector<int> second = pagesShowing(out, "A2");
      if (second.empty()) EXPECT_EQ(got.openPage, 0);
      else EXPECT_EQ(got.openPage, second.front());
    } else {
      EXPECT_EQ(got.title, "");
      EXPECT_EQ(got.pdfx, "");
      EXPECT_EQ(got.xmp, "");
      EXPECT_EQ(got.lang, "");
      EXPECT_EQ(got.pageMode, "");
      EXPECT_EQ(got.openPage, 0);
      EXPECT_TRUE(got.attachments.empty());
    }

    ASSERT_EQ(pageCount(out), pageCount(plain[i]));
    for (int p = 1; p <= pageCount(out); ++p) {
      SCOPED_TRACE("page " + std::to_string(p));
      const RenderedPage shown = renderPage(out, p, 36), without = renderPage(plain[i], p, 36);
      ASSERT_TRUE(shown.ok());
      EXPECT_TRUE(shown.rgb == without.rgb) << "the hidden dieline shows";
    }
  }
}

// The same job as Ghostscript, cairo and MuPDF rewrite it (each keeps some of its entries, in
// its own way): what a rewritten job holds, its outputs hold as their kind of tool keeps it.
TEST(JobDocumentOtherWriters, WhatEachWriterKeptGoesOn) {
  JOBS_OR_SKIP();
  const std::vector<std::string> kinds = {"reverse", "two_up", "combine"};
  for (const OtherWriter& writer : otherWriters()) {
    SCOPED_TRACE(writer.name);
    TempDir dir;
    const std::string in = dir.subdir("in") + "/job.pdf";
    if (!rewriteWith(writer, made().a, in)) {
      if (writers_required()) ADD_FAILURE() << writer.name << " did not rewrite the job";
      continue;
    }
    fs::copy_file(made().b, dir.file("in/second.pdf"));
    const Document before = readDocument(in);
    for (const Tool& tool : tools()) {
      if (std::find(kinds.begin(), kinds.end(), tool.name) == kinds.end()) continue;
      SCOPED_TRACE(tool.name);
      PdfEngine pdf;
      ScriptedPrompter ui;
      const std::vector<std::string> outs = tool.run({in, dir.file("in/second.pdf")}, pdf, ui);
      ASSERT_EQ(outs.size(), 1u) << ::testing::PrintToString(ui.messages);
      std::string report;
      EXPECT_TRUE(qpdfCheck(outs[0], &report)) << report;
      const Document got = readDocument(outs[0]);
      EXPECT_EQ(got.intentCondition, before.intentCondition);
      EXPECT_TRUE(got.intentProfile == before.intentProfile);
      for (const auto& [name, layer] : before.layers) {
        ASSERT_TRUE(got.layers.count(name)) << name;
        EXPECT_EQ(got.layers.at(name), layer) << name;
      }
      EXPECT_EQ(got.title, tool.whole ? before.title : "");
      // The packet as it was, less a claim the output no longer meets.
      if (!tool.whole || claimedBy(got).any()) {
        EXPECT_EQ(got.xmp, tool.whole ? before.xmp : "");
      } else {
        EXPECT_EQ(got.xmp.find("GTS_PDFX"), std::string::npos) << got.xmp;
        if (!before.xmp.empty()) {
          EXPECT_NE(got.xmp.find("Job A"), std::string::npos) << got.xmp;
        }
      }
      EXPECT_EQ(got.lang, tool.whole ? before.lang : "");
      if (tool.whole && !tool.both) {
        EXPECT_EQ(got.attachments, before.attachments);
      }
      for (int p = 1; p <= pageCount(outs[0]); ++p) EXPECT_TRUE(renderPage(outs[0], p, 18).ok()) << p;
      fs::remove(outs[0]);
    }
  }
}

// Damaged entries end a walk or are passed over, never the run: an attachment tree whose kids
// lead back to it, a layer list holding a null, a number and a group written in place, layers
// without a default configuration, an opening destination of a page the file does not hold.
TEST(JobDocumentDamaged, BrokenEntriesAreWalkedOnceAndPassedOver) {
  JOBS_OR_SKIP();
  TempDir dir;
  const std::string job = dir.subdir("in") + "/job.pdf";
  {
    QPDF q;
    q.processFile(made().a.c_str());
    QPDFObjectHandle root = q.getRoot();
    QPDFObjectHandle files = root.getKey("/Names").getKey("/EmbeddedFiles");
    QPDFObjectHandle leaf = q.makeIndirectObject(files.shallowCopy());
    files.removeKey("/Names");
    files.replaceKey("/Kids", QPDFObjectHandle::newArray({files, leaf, files}));
    QPDFObjectHandle oc = root.getKey("/OCProperties");
    QPDFObjectHandle ocgs = oc.getKey("/OCGs");
    ocgs.appendItem(QPDFObjectHandle::newNull());
    ocgs.appendItem(QPDFObjectHandle::newInteger(5));
    ocgs.appendItem(QPDFObjectHandle::parse("<< /Type /OCG /Name (In place) >>"));
    root.replaceKey("/OpenAction", QPDFObjectHandle::parse(&q, "[ 999 0 R /Fit ]"));
    const std::string path = job;
    QPDFWriter w(q, path.c_str());
    w.write();
  }
  fs::copy_file(made().b, dir.file("in/second.pdf"));
  {
    // The second job's layers have no default configuration.
    QPDF q;
    q.processFile(made().b.c_str());
    q.getRoot().getKey("/OCProperties").removeKey("/D");
    const std::string path = dir.file("in/second.pdf");
    fs::remove(path);
    QPDFWriter w(q, path.c_str());
    w.write();
  }
  for (const Tool& tool : tools()) {
    if (tool.name != "reverse" && tool.name != "combine" && tool.name != "merge") continue;
    SCOPED_TRACE(tool.name);
    PdfEngine pdf;
    ScriptedPrompter ui;
    const std::vector<std::string> outs = tool.run({job, dir.file("in/second.pdf")}, pdf, ui);
    ASSERT_EQ(outs.size(), 1u) << ::testing::PrintToString(ui.messages);
    std::string report;
    EXPECT_TRUE(qpdfCheck(outs[0], &report)) << report;
    const Document got = readDocument(outs[0]);
    EXPECT_EQ(got.openPage, 0);
    EXPECT_EQ(got.layers.at("Dieline A"), (Layer{false, false}));
    EXPECT_EQ(got.layers.count("Braille B"), tool.both ? 1u : 0u);
    EXPECT_EQ(got.attachments.count("ticket.xml"), tool.whole ? 1u : 0u);
    fs::remove(outs[0]);
  }
}

// Layers of two jobs merged as each set them, read back as a viewer applies a configuration:
// one job's groups all off but those its /ON lists (/BaseState /OFF), no panel order of its
// own, a print usage application and a second configuration; the other job's group off by
// default, in an order of its own. The second configuration still sets only its own job's
// groups.
TEST(JobDocumentLayers, MergedAsEachJobSetThem) {
  TempDir dir;
  auto layered = [&](const std::string& path, const std::string& letter, const std::string& props) {
    std::vector<FixturePage> pages = {makePage(300, 300)};
    pages[0].text = letter;
    writePdf(path + ".plain.pdf", pages);
    QPDF q;
    q.processFile((path + ".plain.pdf").c_str());
    std::map<std::string, QPDFObjectHandle> groups;
    for (const std::string& g : {letter + "1", letter + "2"})
      groups[g] = q.makeIndirectObject(dict(q, "<< /Type /OCG /Name (" + g + ") >>"));
    std::string text = props;
    for (auto& [name, group] : groups)
      for (std::size_t at; (at = text.find("@" + name)) != std::string::npos;)
        text.replace(at, name.size() + 1, group.unparse());
    q.getRoot().replaceKey("/OCProperties", q.makeIndirectObject(dict(q, text)));
    QPDFWriter w(q, path.c_str());
    w.write();
  };
  const std::string p = dir.file("p.pdf"), r = dir.file("r.pdf");
  layered(p, "P",
          "<< /OCGs [@P1 @P2] /D << /BaseState /OFF /ON [@P1] /AS [<< /Event /Print /Category [/Print] /OCGs [@P2] >> "
          "<< /Event /View /Category [/Zoom] /OCGs [@P1] >>] >> /Configs [<< /Name (Proof) /BaseState /OFF /ON [@P2] "
          ">>] >>");
  layered(r, "R", "<< /OCGs [@R1 @R2] /D << /OFF [@R1] /Order [@R2 @R1] >> >>");
  PdfEngine pdf;
  ScriptedPrompter ui;
  combining::CombineSettings s;
  s.files = {p, r};
  combining::CombineResult result;
  ASSERT_TRUE(combining::write(combining::Operation::Combine, s, pdf, ui, Progress::none(), result));
  const std::string out = combining::output_paths(combining::Operation::Combine, s).front().string();
  QPDF q;
  q.processFile(out.c_str());
  QPDFObjectHandle oc = q.getRoot().getKey("/OCProperties");
  std::map<std::string, QPDFObjectHandle> group;
  for (auto g : oc.getKey("/OCGs").aitems()) group[text(g.getKey("/Name"))] = g;
  ASSERT_EQ(group.size(), 4u);
  // The groups a configuration turns on, applied over `before`.
  auto apply = [&](QPDFObjectHandle config, std::set<std::string> before) {
    QPDFObjectHandle base = config.getKey("/BaseState");
    if (!base.isName() || base.isNameAndEquals("/ON"))
      for (const auto& [name, g] : group) before.insert(name);
    else if (base.isNameAndEquals("/OFF")) before.clear();
    for (const char* key : {"/ON", "/OFF"})
      for (const auto& [name, g] : group)
        if (listed(config.getKey(key), g)) key[2] == 'N' ? (void)before.insert(name) : (void)before.erase(name);
    return before;
  };
  QPDFObjectHandle d = oc.getKey("/D");
  const std::set<std::string> opened = apply(d, {});
  EXPECT_EQ(opened, (std::set<std::string>{"P1", "R2"}));
  // Every group in the panel: the first job's flat, as it had no order, then the second's.
  std::vector<std::string> order;
  for (auto item : d.getKey("/Order").aitems()) order.push_back(text(item.getKey("/Name")));
  EXPECT_EQ(order, (std::vector<std::string>{"P1", "P2", "R2", "R1"}));
  // Usage applications for print and view both kept.
  std::map<std::string, std::vector<std::string>> usage;
  for (auto app : d.getKey("/AS").aitems())
    for (auto g : app.getKey("/OCGs").aitems())
      usage[app.getKey("/Event").getName()].push_back(text(g.getKey("/Name")));
  EXPECT_EQ(usage, (std::map<std::string, std::vector<std::string>>{{"/Print", {"P2"}}, {"/View", {"P1"}}}));
  // The first job's second configuration: its groups as it sets them, the other job's left.
  ASSERT_TRUE(oc.getKey("/Configs").isArray());
  ASSERT_EQ(oc.getKey("/Configs").getArrayNItems(), 1);
  EXPECT_EQ(apply(oc.getKey("/Configs").getArrayItem(0), opened), (std::set<std::string>{"P2", "R2"}));
}

// A document where one page came whole and another was placed as a template is a new
// document: it keeps layers and output intent only.
TEST(JobDocumentEngine, AnOutputWithAPlacedPageClaimsNothingElse) {
  JOBS_OR_SKIP();
  PdfEngine pdf;
  ASSERT_GE(pdf.OpenImportFile(made().a), 0);
  ASSERT_TRUE(pdf.CreateNewPDF(""));
  ASSERT_GE(pdf.ImportPDFPage(1, 1, 1), 1);
  const int t = pdf.ImportPage(2);
  ASSERT_GE(t, 0);
  ASSERT_TRUE(pdf.Append());
  ASSERT_TRUE(pdf.PlaceTemplateEx(t, 0, 0, 595.28, 841.89));
  ASSERT_TRUE(pdf.CloseFile()) << pdf.LastError();
  TempDir dir;
  const std::string out = dir.file("mixed.pdf");
  writeFile(out, pdf.MemoryBuffer());
  const Document got = readDocument(out);
  EXPECT_EQ(got.intentCondition, "FOGRA39");
  EXPECT_EQ(got.layers.at("Dieline A"), (Layer{false, false}));
  EXPECT_EQ(got.title, "");
  EXPECT_EQ(got.xmp, "");
  EXPECT_TRUE(got.attachments.empty());
}

// The output goes on with the source the writer names, whatever was opened first; without a
// name, with the one opened first.
TEST(JobDocumentEngine, ThePrimarySourceIsTheOneTheWriterNames) {
  JOBS_OR_SKIP();
  TempDir dir;
  for (bool named : {false, true}) {
    SCOPED_TRACE(named ? "the second opened named" : "none named");
    PdfEngine pdf;
    pdf.SetUseGlobalImpFiles(true);
    const int b = pdf.OpenImportFile(made().b);
    const int a = pdf.OpenImportFile(made().a);
    ASSERT_GE(b, 0);
    ASSERT_GE(a, 0);
    ASSERT_TRUE(pdf.CreateNewPDF(""));
    ASSERT_TRUE(pdf.ReOpenImportFile(b));
    ASSERT_GE(pdf.ImportPDFPage(1, 1, 1), 1);
    ASSERT_TRUE(pdf.ReOpenImportFile(a));
    ASSERT_GE(pdf.ImportPDFPage(1, 1, 1), 1);
    if (named) {
      ASSERT_TRUE(pdf.SetPrimarySource(a));
    }
    ASSERT_TRUE(pdf.CloseFile()) << pdf.LastError();
    const std::string out = dir.file(named ? "named.pdf" : "first.pdf");
    writeFile(out, pdf.MemoryBuffer());
    const Document got = readDocument(out);
    EXPECT_EQ(got.title, named ? "Job A" : "Job B");
    EXPECT_EQ(got.intentCondition, named ? "FOGRA39" : "GRACoL2006");
  }
}

// Through the tools that keep or drop what a job claims, each output either keeps the claim and
// meets its rules, read back from the output, or claims nothing: Ghostscript's PDF/X-3 and
// PDF/A-2b (sRGB) files, PDF/X-1a:2001 flyers on PDF 1.3 (trimmed, or with art boxes alone),
// the PDF/X-4 job with layers, PDF/A-1 jobs under a CMYK and a grey condition, LibreOffice's
// tagged PDF/A-1a and PDF/UA-1 on PDF/A-2a, a PDF/A-2u job and pdfTeX's PDF/A-3b named in the
// information too. Combined with itself a job keeps its claim; with a job of another claim or
// condition it claims nothing and prints to its own condition. Level A and PDF/UA go with the
// tags no output keeps: level A becomes B or U. The header stays the job's where the tool added
// nothing newer; the stamp's font lists the CIDs it shows. Claims the engine cannot judge (a
// bleed box for the trim box, an intent without its profile, a profile or packet that does not
// read) are kept by no output.
TEST(JobClaims, EachOutputMeetsTheClaimItKeepsOrClaimsNothing) {
  JOBS_OR_SKIP();
  TempDir dir;
  const std::string x1a = dir.subdir("x1a") + "/flyer.pdf";
  writePdfX1a(x1a);
  const std::string x1a2003 = dir.subdir("x1a2003") + "/flyer.pdf";
  writePdfX1a(x1a2003, true);
  // Ghostscript's PDF/X-3 as it writes it when the profile is not found: claimed, no intent.
  const std::string unprinted = dir.subdir("unprinted") + "/flyer.pdf";
  {
    QPDF q;
    q.processFile(made().pdfx.c_str());
    q.getRoot().removeKey("/OutputIntents");
    QPDFWriter w(q, unprinted.c_str());
    w.setStaticID(true);
    w.write();
  }
  const std::string pdfxid =
      "<rdf:Description rdf:about=\"\" xmlns:pdfxid=\"http://www.npes.org/pdfx/ns/id/\" "
      "pdfxid:GTS_PDFXVersion=\"PDF/X-4\"/>";
  const std::string pdfx1a =
      "<rdf:Description rdf:about=\"\" xmlns:pdfx=\"http://ns.adobe.com/pdfx/1.3/\">\n"
      "<pdfx:GTS_PDFXVersion>PDF/X-1:2001</pdfx:GTS_PDFXVersion>\n"
      "<pdfx:GTS_PDFXConformance>PDF/X-1a:2001</pdfx:GTS_PDFXConformance>\n</rdf:Description>";
  const std::string x1aInfo = "/GTS_PDFXVersion (PDF/X-1:2001) /GTS_PDFXConformance (PDF/X-1a:2001)";
  // Ghostscript writes attributes in single quotes, LibreOffice elements.
  auto pdfaid = [](const std::string& part, const std::string& level) {
    return "<rdf:Description rdf:about='' xmlns:pdfaid='http://www.aiim.org/pdfa/ns/id/' pdfaid:part='" + part +
           "' pdfaid:conformance='" + level + "'/>";
  };
  auto pdfaidElements = [](const std::string& part, const std::string& level) {
    return "<rdf:Description rdf:about=\"\" xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\">\n"
           "<pdfaid:part>" +
           part + "</pdfaid:part>\n<pdfaid:conformance>" + level + "</pdfaid:conformance>\n</rdf:Description>";
  };
  auto claimed = [&](const std::string& name, const ClaimedJob& job) {
    return writeClaimedPdf(dir.subdir(name) + "/job.pdf", job);
  };
  const std::string arted = claimed("arted", {.version = "1.3", .info = x1aInfo, .claim = pdfx1a, .box = "/ArtBox"});
  const std::string bled = claimed("bled", {.version = "1.3", .info = x1aInfo, .claim = pdfx1a, .box = "/BleedBox"});
  const std::string a1b = claimed("a1b", {.claim = pdfaid("1", "B"), .intent = "/GTS_PDFA1"});
  const std::string grey = claimed("grey", {.claim = pdfaid("1", "B"), .intent = "/GTS_PDFA1", .profile = "grey"});
  const std::string prefixed = claimed(
      "prefixed", {.claim = "<rdf:Description rdf:about='' xmlns:id='http://www.aiim.org/pdfa/ns/id/' id:part='1' "
                            "id:conformance='B'/>",
                   .intent = "/GTS_PDFA1"});
  const std::string a1a = claimed("a1a", {.info = "/GTS_PDFA1Version (PDF/A-1a:2005)",
                                          .claim = pdfaidElements("1", "A"),
                                          .intent = "/GTS_PDFA1",
                                          .tagged = true});
  const std::string a2u = claimed(
      "a2u", {.version = "1.7", .claim = pdfaid("2", "U"), .intent = "/GTS_PDFA1", .box = "", .objectStreams = true});
  const std::string ua =
      claimed("ua", {.version = "1.7",
                     .claim = pdfaidElements("2", "A") +
                              "\n<rdf:Description rdf:about=\"\" xmlns:pdfuaid=\"http://www.aiim.org/pdfua/ns/id/\">"
                              "<pdfuaid:part>1</pdfuaid:part></rdf:Description>",
                     .intent = "/GTS_PDFA1",
                     .box = "",
                     .tagged = true,
                     .objectStreams = true});
  const std::string a2b =
      claimed("a2b", {.version = "1.7", .claim = pdfaid("2", "B"), .intent = "/GTS_PDFA1", .box = ""});
  const std::string a3b = claimed("a3b", {.version = "1.5",
                                          .info = "/GTS_PDFA1Version (PDF/A-3b:2012)",
                                          .claim = pdfaid("3", "B"),
                                          .intent = "/GTS_PDFA1",
                                          .profile = "rgb",
                                          .box = ""});
  const std::string unprofiled =
      claimed("unprofiled", {.version = "1.6", .info = "/GTS_PDFXVersion (PDF/X-4)", .claim = pdfxid, .profile = ""});
  const std::string undecodable =
      claimed("undecodable",
              {.version = "1.6", .info = "/GTS_PDFXVersion (PDF/X-4)", .claim = pdfxid, .profile = "undecodable"});
  // A tag left open: the packet cannot be read, whatever it says.
  const std::string unreadable = claimed(
      "unreadable",
      {.version = "1.6",
       .info = "/GTS_PDFXVersion (PDF/X-4)",
       .packet = "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?><x:xmpmeta xmlns:x=\"adobe:ns:meta/\">"
                 "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description "
                 "rdf:about=\"\" xmlns:pdfxid=\"http://www.npes.org/pdfx/ns/id/\" pdfxid:GTS_PDFXVersion=\"PDF/X-4"});
  struct Job {
    const char* name;
    std::string path, unlike;                    // the job, and one of another claim or condition
    bool opaque;                                 // its claim holds under the stamp's opaque DeviceCMYK
    bool transparent;                            // and at 50 %
    bool keeps = true;                           // an output may keep it: false where the job breaks its rules too
    std::optional<Claimed> kept = std::nullopt;  // what an output keeping it claims, if not the job's claim
  };
  const std::vector<Job> jobs = {
      {"Ghostscript PDF/X-3", made().pdfx, made().a, true, false},
      {"PDF/X-1a on 1.3", x1a, made().pdfx, true, false},
      {"PDF/X-1a:2003 on 1.4", x1a2003, x1a, true, false},
      {"PDF/X-1a with art boxes", arted, made().pdfx, true, false},
      {"PDF/X-4 with layers", made().a, made().b, true, true},
      {"Ghostscript PDF/A-2b", made().pdfa, made().a, false, false},
      {"PDF/A-1b, CMYK", a1b, made().a, true, false},
      {"PDF/A-1b, grey", grey, a1b, false, false},
      {"PDF/A-1b, a prefix of its own", prefixed, made().a, true, false},
      // Its part an element that carries its level as an attribute: both go where it is dropped.
      {"PDF/A-1b, its level on its part's element",
       claimed("level on part",
               {.claim = "<rdf:Description rdf:about=\"\" xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\">"
                         "<pdfaid:part pdfaid:conformance=\"B\">1</pdfaid:part></rdf:Description>",
                .intent = "/GTS_PDFA1"}),
       made().a, true, false},
      {"LibreOffice PDF/A-1a", a1a, a1b, true, false, true, Claimed{"", "1", "B", "", "PDF/A-1b:2005"}},
      {"PDF/A-2b, CMYK", a2b, made().a, true, true},
      {"PDF/A-2u in object streams", a2u, made().a, true, true},
      {"LibreOffice PDF/UA-1 on PDF/A-2a", ua, a2u, true, true, true, Claimed{"", "2", "U", "", ""}},
      {"pdfTeX PDF/A-3b, sRGB", a3b, made().a, false, false},
      {"PDF/X-4 without its profile", unprofiled, made().a, false, false},
      {"PDF/X-3 without its intent", unprinted, made().a, false, false, false},
      {"PDF/X-1a with bleed boxes", bled, x1a, false, false, false},
      {"PDF/X-4, its profile undecodable", undecodable, made().a, false, false, false},
      {"PDF/X-4, its packet unreadable", unreadable, made().a, false, false, false},
  };
  // The jobs the test's own reading finds broken; the engine may not be able to judge others.
  const std::set<std::string> broken = {"PDF/X-3 without its intent", "PDF/X-1a with bleed boxes"};
  auto byName = [](const std::string& name) -> const Tool& {
    for (const Tool& t : tools())
      if (t.name == name) return t;
    throw std::runtime_error("no tool " + name);
  };
  // A font the library embeds as an OpenType program, which is PDF 1.6.
  const std::string newer = dir.file("ClaimTest.otf");
  writeFile(newer, cff2Font("Claim Test Sans"));
  FcInit();
  ASSERT_TRUE(FcConfigAppFontAddFile(FcConfigGetCurrent(), reinterpret_cast<const FcChar8*>(newer.c_str())));
  ASSERT_TRUE(resolveFontFace("Claim Test Sans", false, false));
  ASSERT_EQ(resolveFontFace("Claim Test Sans", false, false)->file, newer);
  // A character no installed font has, which the stamp shows as glyph 0 (.notdef).
  const std::string unfound = "\xF4\x8F\xBF\xBD";  // U+10FFFD, private use
  ASSERT_FALSE(resolveFallbackFace(0x10FFFD, false, false));
  auto stamp = [](bool defaults, const std::string& font = "", const std::string& prefix = "") {
    return [defaults, font, prefix](const Inputs& in, PdfEngine& pdf, ScriptedPrompter& ui) {
      textstamp::StampSettings s = bench::stamp_settings(in.first);
      if (defaults) {
        s = textstamp::StampSettings{};
        s.input = in.first;
        s.pg_no = "All";
        s.p_x = s.p_y = "20";
      }
      if (!font.empty()) s.font_name = font;
      if (!prefix.empty()) s.prefix_text = prefix;
      common::Path out;
      return one(textstamp::write_text(s, pdf, ui, Progress::none(), out), out);
    };
  };
  // Where a claim that holds stays: through pages copied as they are, under the stamp (opaque,
  // at 50 %, opaque in a font of PDF 1.6 where the claim allows that, or opaque showing .notdef
  // where the claim allows that), or nowhere.
  enum class Keeps { Whole, Opaque, Transparent, Newer, Notdef, Never };
  struct Case {
    std::string name;
    ::Run run;
    bool like;         // the second file is the job itself, else `unlike`
    std::string adds;  // the version what it adds needs: 1.4 for the stamp at 50 %
    Keeps keeps;
    bool stamps = false;
  };
  const std::vector<Case> cases = {
      {"odd pages", byName("odd_pages").run, true, "", Keeps::Whole},
      {"reverse", byName("reverse").run, true, "", Keeps::Whole},
      {"blank pages", byName("blank_pages").run, true, "", Keeps::Whole},
      // The default stamp is opaque CMYK black: no place under an sRGB or grey condition.
      {"stamp (defaults)", stamp(true), true, "", Keeps::Opaque, true},
      // At 50 % it is transparent, which PDF/X-4 and PDF/A-2 allow.
      {"stamp (50 %)", stamp(false), true, "1.4", Keeps::Transparent, true},
      {"stamp (OpenType)", stamp(true, "Claim Test Sans"), true, "1.6", Keeps::Newer, true},
      // A character no font has is drawn as .notdef, which PDF/A-2 on and PDF/UA forbid.
      {"stamp (a character no font has)", stamp(true, "", unfound + " Page "), true, "", Keeps::Notdef, true},
      {"combine, like", byName("combine").run, true, "", Keeps::Whole},
      {"combine, unlike", byName("combine").run, false, "", Keeps::Never},
      {"interleave, like", byName("interleave").run, true, "", Keeps::Whole},
      {"interleave, unlike", byName("interleave").run, false, "", Keeps::Never},
      {"2-up", byName("two_up").run, true, "", Keeps::Never},
      {"booklet", byName("booklet").run, true, "", Keeps::Never},
  };
  int n = 0;
  for (const Job& job : jobs) {
    SCOPED_TRACE(job.name);
    const Document in = readDocument(job.path);
    ASSERT_TRUE(claimedBy(in).any());
    ASSERT_EQ(claimBroken(job.path, claimedBy(in)).empty(), !broken.count(job.name))
        << ::testing::PrintToString(claimBroken(job.path, claimedBy(in)));
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      const std::string at = dir.subdir("run" + std::to_string(n++));
      Inputs inputs{at + "/job.pdf", at + "/second.pdf"};
      fs::copy_file(job.path, inputs.first);
      fs::copy_file(c.like ? job.path : job.unlike, inputs.second);
      PdfEngine pdf;
      ScriptedPrompter ui;
      ui.defaultAnswer = true;
      const std::vector<std::string> outs = c.run(inputs, pdf, ui);
      ASSERT_FALSE(outs.empty()) << ::testing::PrintToString(ui.messages);
      const Claimed claimedIn = claimedBy(in);
      const bool allows16 =
          !claimedIn.pdfx.starts_with("PDF/X-1") && !claimedIn.pdfx.starts_with("PDF/X-3") && claimedIn.pdfa != "1";
      const bool allowsNotdef = claimedIn.pdfa.empty() || claimedIn.pdfa == "1";
      const bool keeps = job.keeps && (c.keeps == Keeps::Whole || (c.keeps == Keeps::Opaque && job.opaque) ||
                                       (c.keeps == Keeps::Transparent && job.transparent) ||
                                       (c.keeps == Keeps::Newer && job.opaque && allows16) ||
                                       (c.keeps == Keeps::Notdef && job.opaque && allowsNotdef));
      for (const std::string& out : outs) {
        std::string report;
        EXPECT_TRUE(qpdfCheck(out, &report)) << report;
        const Document got = readDocument(out);
        const Claimed claim = claimedBy(got);
        // The printing condition stays the job's, claim or not.
        EXPECT_EQ(got.intentCondition, in.intentCondition);
        EXPECT_TRUE(got.intentProfile == in.intentProfile);
        // What adds nothing adds no graphics state either.
        if (c.adds.empty()) {
          const std::set<std::string> had = graphicsStates(job.path);
          for (const std::string& state : graphicsStates(out)) EXPECT_TRUE(had.count(state)) << state;
        }
        // The stamp's font lists the CIDs it shows, claim or not; it shows .notdef for the
        // character no font has alone.
        if (c.stamps) {
          EXPECT_EQ(cidSetFaults(out), std::vector<std::string>{});
          EXPECT_EQ(showsNotdef(out), c.keeps == Keeps::Notdef);
        }
        if (!keeps) {
          EXPECT_FALSE(claim.any()) << ::testing::PrintToString(claim);
          EXPECT_EQ(got.conformance, "");
          for (const char* named : {"GTS_PDFX", "pdfaid:", "pdfuaid:", "id:part"})
            EXPECT_EQ(got.xmp.find(named), std::string::npos) << got.xmp;
          if (!got.xmp.empty()) {
            // The rest of the packet stays.
            EXPECT_NE(got.xmp.find("<?xpacket end="), std::string::npos) << got.xmp;
            EXPECT_EQ(got.title, in.title);
          }
          if (!c.adds.empty() && headerOf(job.path) < "%PDF-" + c.adds) {
            EXPECT_EQ(headerOf(out), "%PDF-" + c.adds);
          }
          continue;
        }
        const Claimed want = job.kept.value_or(claimedBy(in));
        EXPECT_EQ(claim, want);
        if (want == claimedBy(in)) {
          EXPECT_EQ(got.xmp, in.xmp);
        } else {
          EXPECT_NE(got.xmp.find("Claimed job"), std::string::npos) << got.xmp;
          EXPECT_EQ(got.xmp.find("pdfuaid:"), std::string::npos) << got.xmp;
        }
        const std::vector<std::string> brokenRules = claimBroken(out, claim);
        EXPECT_TRUE(brokenRules.empty()) << ::testing::PrintToString(brokenRules);
        if (c.adds.empty()) {
          EXPECT_EQ(headerOf(out), headerOf(job.path));
        }
      }
    }
  }

  // Valid files whose packet holds a 200,000-byte claim value, or a 50,000-letter word after
  // white space, through every tool (the second file the one-page job of another claim): each
  // output is written; the value claims no standard, so nothing is kept; the word's job keeps
  // its PDF/A-2b claim wherever its pages alone go whole.
  const std::string longValue =
      claimed("long value", {.claim = pdfaid(std::string(200000, '2'), "B"), .intent = "/GTS_PDFA1"});
  const std::string longWord =
      claimed("long word", {.version = "1.7",
                            .claim = pdfaid("2", "B") +
                                     "\n<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
                                     "<dc:subject><rdf:Bag><rdf:li>job " +
                                     std::string(50000, 'w') + "</rdf:li></rdf:Bag></dc:subject></rdf:Description>",
                            .intent = "/GTS_PDFA1"});
  for (const auto& [path, keeps] : {std::pair{longValue, false}, std::pair{longWord, true}}) {
    const Document in = readDocument(path);
    ASSERT_TRUE(claimedBy(in).any());
    for (const Tool& tool : tools()) {
      SCOPED_TRACE(tool.name + (keeps ? " of the long word" : " of the long value"));
      const std::string at = dir.subdir("long" + std::to_string(n++));
      Inputs inputs{at + "/job.pdf", at + "/second.pdf"};
      fs::copy_file(path, inputs.first);
      fs::copy_file(made().b, inputs.second);
      PdfEngine pdf;
      ScriptedPrompter ui;
      ui.defaultAnswer = true;
      const std::vector<std::string> outs = tool.run(inputs, pdf, ui);
      ASSERT_FALSE(outs.empty()) << ::testing::PrintToString(ui.messages);
      for (const std::string& out : outs) {
        std::string report;
        EXPECT_TRUE(qpdfCheck(out, &report)) << report;
        const Document got = readDocument(out);
        const Claimed claim = claimedBy(got);
        if (keeps && tool.whole && !tool.both) {
          EXPECT_EQ(claim, claimedBy(in));
          EXPECT_TRUE(claimBroken(out, claim).empty()) << ::testing::PrintToString(claimBroken(out, claim));
        } else {
          EXPECT_FALSE(claim.any()) << ::testing::PrintToString(claim);
        }
      }
    }
  }

  // The tagged jobs and the PDF/A-1b one as other writers rewrite them (MuPDF keeps their packet
  // and tags as they were, in object streams; Ghostscript and cairo write their own): reversed,
  // a job that still meets its claim keeps it, and stamped (with plain text, or with a character
  // no font has), it keeps only a claim it meets; never level A or PDF/UA; the stamp's font lists
  // the CIDs it shows.
  for (const OtherWriter& writer : otherWriters()) {
    SCOPED_TRACE(writer.name);
    for (const auto& [name, path] :
         {std::pair{"PDF/A-1a", a1a}, std::pair{"PDF/UA-1", ua}, std::pair{"PDF/A-1b", a1b}}) {
      SCOPED_TRACE(name);
      const std::string job = dir.subdir("rewritten" + std::to_string(n++)) + "/job.pdf";
      if (!rewriteWith(writer, path, job)) {
        if (writers_required()) ADD_FAILURE() << writer.name << " did not rewrite " << name;
        continue;
      }
      const Claimed before = claimedBy(readDocument(job));
      const bool holds = before.any() && claimBroken(job, Claimed{before.pdfx, before.pdfa, "B", "", ""}).empty();
      for (const auto& [how, notdef] : {std::pair{"reverse", false}, std::pair{"stamp", false},
                                        std::pair{"stamp, a character no font has", true}}) {
        SCOPED_TRACE(how);
        const bool stamped = std::string(how) != "reverse";
        PdfEngine pdf;
        ScriptedPrompter ui;
        const std::vector<std::string> outs =
            (stamped ? stamp(true, "", notdef ? unfound + " Page " : "") : byName("reverse").run)({job, job}, pdf, ui);
        ASSERT_EQ(outs.size(), 1u) << ::testing::PrintToString(ui.messages);
        std::string report;
        EXPECT_TRUE(qpdfCheck(outs[0], &report)) << report;
        const Claimed claim = claimedBy(readDocument(outs[0]));
        if (!stamped && holds) {
          EXPECT_EQ(claim.pdfa, before.pdfa);
        }
        if (claim.any()) {
          EXPECT_TRUE(claimBroken(outs[0], claim).empty()) << ::testing::PrintToString(claimBroken(outs[0], claim));
          EXPECT_NE(claim.level, "A");
          EXPECT_EQ(claim.pdfua, "");
        }
        if (stamped) {
          EXPECT_EQ(cidSetFaults(outs[0]), std::vector<std::string>{});
          EXPECT_EQ(showsNotdef(outs[0]), notdef);
        }
        fs::remove(outs[0]);
      }
    }
  }
}

// One engine stamps a PDF/A-2b, A-3b and A-4 job twice each: with a character no installed font
// has, which shows .notdef, the output claims nothing; then with plain text, the next output
// keeps the claim.
TEST(JobClaims, TheMissingGlyphBreaksTheClaimOfItsOwnOutputAlone) {
  TempDir dir;
  ASSERT_FALSE(resolveFallbackFace(0x10FFFD, false, false));
  for (const auto& [part, level] : {std::pair{"2", "B"}, std::pair{"3", "B"}, std::pair{"4", ""}}) {
    SCOPED_TRACE(std::string("PDF/A-") + part + level);
    // PDF/A-4 is PDF 2.0 and names no level but its revision.
    const bool a4 = std::string(part) == "4";
    ClaimedJob job;
    job.version = a4 ? "2.0" : "1.7";
    job.claim = std::string("<rdf:Description rdf:about='' xmlns:pdfaid='http://www.aiim.org/pdfa/ns/id/' ") +
                "pdfaid:part='" + part + "' " +
                (a4 ? std::string("pdfaid:rev='2020'") : std::string("pdfaid:conformance='") + level + "'") + "/>";
    job.intent = "/GTS_PDFA1";
    job.box = "";
    const std::string in = writeClaimedPdf(dir.subdir(std::string("a") + part) + "/job.pdf", job);
    ASSERT_EQ(claimedBy(readDocument(in)), (Claimed{"", part, level, "", ""}));
    PdfEngine pdf;
    for (const auto& [prefix, keeps] :
         {std::pair<std::string, bool>{"\xF4\x8F\xBF\xBD Page ", false}, {"Page ", true}}) {
      SCOPED_TRACE(keeps ? "plain text" : "a character no font has (U+10FFFD)");
      textstamp::StampSettings s;
      s.input = in;
      s.pg_no = "All";
      s.p_x = s.p_y = "20";
      s.prefix_text = prefix;
      ScriptedPrompter ui;
      ui.defaultAnswer = true;
      common::Path out;
      ASSERT_TRUE(textstamp::write_text(s, pdf, ui, Progress::none(), out)) << ::testing::PrintToString(ui.messages);
      const Claimed claim = claimedBy(readDocument(out.string()));
      EXPECT_EQ(claim, (keeps ? Claimed{"", part, level, "", ""} : Claimed{}));
      EXPECT_EQ(claimBroken(out.string(), claim), std::vector<std::string>{});
    }
  }
}

// Ghostscript's PDF/X-3 and PDF/A-2b files keep their printing condition through every tool,
// and their claim where the output still meets it: never with the second job's pages, which
// claim another standard, nor on sheets; otherwise the claim kept is met, read back.
TEST_P(JobDocument, KeepsGhostscriptsPdfxAndPdfaWhereTheyHold) {
  JOBS_OR_SKIP();
  const Tool& tool = GetParam();
  for (const std::string& job : {made().pdfx, made().pdfa}) {
    SCOPED_TRACE(fs::path(job).parent_path().filename().string());
    const Document in = readDocument(job);
    for (const std::string& out : run(fs::path(job).parent_path().filename().string(), job, made().b)) {
      SCOPED_TRACE(fs::path(out).filename().string());
      std::string report;
      EXPECT_TRUE(qpdfCheck(out, &report)) << report;
      const Document got = readDocument(out);
      EXPECT_EQ(got.intentCondition, in.intentCondition);
      EXPECT_TRUE(got.intentProfile == in.intentProfile)
          << "another profile, of " << got.intentProfile.size() << " bytes";
      const Claimed claim = claimedBy(got);
      if (!tool.whole || tool.both) {
        EXPECT_FALSE(claim.any()) << claim.pdfx << claim.pdfa;
      }
      if (claim.any()) {
        EXPECT_EQ(got.pdfx, in.pdfx);
        EXPECT_EQ(got.xmp, in.xmp);
        const std::vector<std::string> broken = claimBroken(out, claim);
        EXPECT_TRUE(broken.empty()) << ::testing::PrintToString(broken);
      } else {
        EXPECT_EQ(got.xmp.find("pdfaid:"), std::string::npos);
        EXPECT_EQ(got.xmp.find("GTS_PDFX"), std::string::npos);
      }
      EXPECT_EQ(got.title, tool.whole ? in.title : "");
      EXPECT_EQ(got.trapped, tool.whole ? in.trapped : "");
      EXPECT_EQ(got.xmp.empty(), !tool.whole || in.xmp.empty());
      // The second job's layers and ticket come along with its pages.
      EXPECT_EQ(got.layers.count("Braille B"), tool.both ? 1u : 0u);
      EXPECT_EQ(got.attachments.count("ticket.xml"), tool.both && tool.whole ? 1u : 0u);
    }
  }
}

// ---- Forms -----------------------------------------------------------------------------------

// A two-page job ("<letter>1", "<letter>2") holding the form of addSpreadForm.
std::string writeFormJob(TempDir& dir, const std::string& name, const std::string& letter, bool asksViewer,
                         const std::string& chosen = "/Blue") {
  const std::string plain = dir.file(name + ".plain.pdf");
  std::vector<FixturePage> pages(2);
  for (int i = 0; i < 2; ++i) {
    pages[i].text = letter + std::to_string(i + 1);
    pages[i].textX = 60;
    pages[i].textY = 700;
    pages[i].fontSize = 30;
  }
  writePdf(plain, pages);
  QPDF q;
  q.processFile(plain.c_str());
  addSpreadForm(q, asksViewer, chosen);
  const std::string path = dir.file(name + ".pdf");
  QPDFWriter w(q, path.c_str());
  w.setStaticID(true);
  w.write();
  return path;
}

// Every terminal field of the file by its full name, with the pages its widgets are on, each
// by the text it shows first ("A1"), or "none" for a widget on no page.
std::map<std::string, std::vector<std::string>> fieldWidgets(const std::string& path) {
  QPDF q;
  q.setSuppressWarnings(true);
  q.processFile(path.c_str());
  std::map<QPDFObjGen, std::string> shownOn;
  std::vector<QPDFObjectHandle> pages = q.getAllPages();
  for (std::size_t p = 0; p < pages.size(); ++p) {
    // The page's own text is its first line (a field's value may follow).
    std::string shown = extractText(path, int(p) + 1);
    shown = shown.substr(0, shown.find_first_of(" \n"));
    QPDFObjectHandle annots = pages[p].getKey("/Annots");
    if (annots.isArray())
      for (auto a : annots.aitems())
        if (a.isIndirect()) shownOn[a.getObjGen()] = shown;
  }
  std::map<std::string, std::vector<std::string>> fields;
  QPDFAcroFormDocumentHelper form(q);
  for (auto& field : form.getFormFields()) {
    auto& on = fields[field.getFullyQualifiedName()];
    for (auto& w : form.getAnnotationsForField(field)) {
      auto found = shownOn.find(w.getObjectHandle().getObjGen());
      on.push_back(found == shownOn.end() ? "none" : found->second);
    }
    std::sort(on.begin(), on.end());
  }
  return fields;
}

// The widgets' fields as `fieldWidgets` reads them, each name cut at the library's mark of a
// field renamed apart ("color+1" is "color"), in order.
std::vector<std::pair<std::string, std::vector<std::string>>> fieldsByName(const std::string& path) {
  std::vector<std::pair<std::string, std::vector<std::string>>> found;
  for (auto& [name, on] : fieldWidgets(path)) found.emplace_back(name.substr(0, name.find('+')), on);
  std::sort(found.begin(), found.end());
  return found;
}

bool asksViewer(const std::string& path) {
  QPDF q;
  q.setSuppressWarnings(true);
  q.processFile(path.c_str());
  QPDFObjectHandle asks = at(q.getRoot(), {"/AcroForm", "/NeedAppearances"});
  return asks.isBool() && asks.getBoolValue();
}

// What is wrong with the fonts of the file's widget appearances: a font an appearance sets that
// its resources lack, or that the form's resources list under that name as another font (a
// viewer drawing the field anew from its /DA would take that one).
std::vector<std::string> appearanceFontFaults(const std::string& path) {
  QPDF q;
  q.setSuppressWarnings(true);
  q.processFile(path.c_str());
  QPDFObjectHandle dr = at(q.getRoot(), {"/AcroForm", "/DR", "/Font"});
  std::vector<std::string> faults;
  class Fonts : public QPDFObjectHandle::ParserCallbacks {
   public:
    std::vector<std::string> set;
    void handleObject(QPDFObjectHandle o) override {
      if (o.isName()) last_ = o.getName();
      if (o.isOperator() && o.getOperatorValue() == "Tf") set.push_back(last_);
    }
    void handleEOF() override {}

   private:
    std::string last_;
  };
  for (auto page : q.getAllPages()) {
    QPDFObjectHandle annots = page.getKey("/Annots");
    if (!annots.isArray()) continue;
    for (auto a : annots.aitems()) {
      std::vector<QPDFObjectHandle> looks;
      QPDFObjectHandle normal = at(a, {"/AP", "/N"});
      if (normal.isStream()) looks.push_back(normal);
      else if (normal.isDictionary())
        for (auto [state, look] : normal.ditems())
          if (look.isStream()) looks.push_back(look);
      for (auto& look : looks) {
        Fonts fonts;
        look.parseAsContents(&fonts);
        QPDFObjectHandle own = at(look.getDict(), {"/Resources", "/Font"});
        for (const auto& font : fonts.set) {
          const std::string where = text(a.getKey("/T")) + " " + font;
          if (!own.isDictionary() || !own.getKey(font).isDictionary()) faults.push_back(where + " is missing");
          else if (dr.isDictionary() && dr.hasKey(font) && !dr.getKey(font).isSameObjectAs(own.getKey(font)))
            faults.push_back(where + " is another font in the form");
        }
      }
    }
  }
  return faults;
}

// The form job as made and as other programs rewrite it with its form (MuPDF, QPDF in object
// streams), each named; a writer that draws the fields into the page is left out.
std::vector<std::pair<std::string, std::string>> formShapes(TempDir& dir, const std::string& job) {
  std::vector<std::pair<std::string, std::string>> shapes = {{"as made", job}};
  const std::string stem = fs::path(job).stem().string();
  for (const OtherWriter& writer : otherWriters()) {
    const std::string out = dir.file(stem + "-" + writer.name + ".pdf");
    if (!rewriteWith(writer, job, out)) {
      if (writers_required()) ADD_FAILURE() << writer.name << " did not rewrite " << job;
      continue;
    }
    if (fieldWidgets(out) == fieldWidgets(job)) shapes.emplace_back(writer.name, out);
  }
  QPDF q;
  q.processFile(job.c_str());
  const std::string packed = dir.file(stem + "-objstm.pdf");
  QPDFWriter w(q, packed.c_str());
  w.setObjectStreamMode(qpdf_o_generate);
  w.write();
  shapes.emplace_back("QPDF object streams", packed);
  return shapes;
}

void fieldsThroughWholePageTools(TempDir& dir, const std::string& job, const std::string& other);
void sharedNamesCombined(TempDir& dir, const std::string& first, const std::string& second);

// A radio group and a signature field with a widget on each of two pages stay one field each,
// with every widget its kept pages show, through every tool that copies pages whole: each copy
// of the job a form of its own, the first with the job's names. A field without appearance in a
// form that asks the viewer to draw its fields keeps asking: the viewer shows its value as it
// did.
TEST(JobForms, FieldsOnSeveralPagesStayOneAndTheViewerStillDrawsThem) {
  TempDir dir;
  for (const auto& [shape, job] : formShapes(dir, writeFormJob(dir, "job", "A", true))) {
    SCOPED_TRACE(shape);
    fieldsThroughWholePageTools(dir, job, writeFormJob(dir, "other", "B", false, "/Red"));
  }
}

// Two forms sharing field and font names, combined: the second one's fields and fonts are
// renamed apart, and so is every appearance that draws with them; its pages show as they did.
TEST(JobForms, TwoFormsSharingNamesShowAsTheyDid) {
  TempDir dir;
  const auto firsts = formShapes(dir, writeFormJob(dir, "first", "A", false));
  const auto seconds = formShapes(dir, writeFormJob(dir, "second", "B", false, "/Red"));
  ASSERT_EQ(firsts.size(), seconds.size());
  for (std::size_t i = 0; i < firsts.size(); ++i) {
    SCOPED_TRACE(firsts[i].first);
    sharedNamesCombined(dir, firsts[i].second, seconds[i].second);
  }
}

// The page tool's operation `code` on the first file, on the pages `typed`.
::Run selecting(char code, const std::string& typed) {
  return [code, typed](const Inputs& in, PdfEngine& pdf, ScriptedPrompter& ui) {
    pageops::SelectSettings s;
    s.input = in.first;
    s.code = code;
    s.pages_text = typed;
    common::Path out;
    return one(pageops::write_selected(s, pdf, ui, Progress::none(), out), out);
  };
}

void fieldsThroughWholePageTools(TempDir& dir, const std::string& job, const std::string& other) {
  using Fields = std::vector<std::pair<std::string, std::vector<std::string>>>;
  const Fields one = {{"carol", {"A1"}}, {"color", {"A1", "A2"}}, {"sig", {"A1", "A2"}}};
  const Fields twice = {{"carol", {"A1"}},       {"carol", {"A1"}},     {"color", {"A1", "A2"}},
                        {"color", {"A1", "A2"}}, {"sig", {"A1", "A2"}}, {"sig", {"A1", "A2"}}};
  const Fields withOther = {{"carol", {"A1"}},       {"carol", {"B1"}},     {"color", {"A1", "A2"}},
                            {"color", {"B1", "B2"}}, {"sig", {"A1", "A2"}}, {"sig", {"B1", "B2"}}};
  struct Case {
    const char* name;
    ::Run run;
    std::string second;
    Fields fields;
    std::vector<int> from;  // the job's page each output page shows
  };
  const std::vector<Case> cases = {
      {"odd pages", benchTool("odd_pages").run, job, {{"carol", {"A1"}}, {"color", {"A1"}}, {"sig", {"A1"}}}, {1}},
      {"even pages", selecting('e', ""), job, {{"color", {"A2"}}, {"sig", {"A2"}}}, {2}},
      {"reverse", benchTool("reverse").run, job, one, {2, 1}},
      // Page 2 again: a second copy of the form, with the widget that page shows.
      {"page selection",
       selecting('s', "2,1,2"),
       job,
       {{"carol", {"A1"}}, {"color", {"A1", "A2"}}, {"color", {"A2"}}, {"sig", {"A1", "A2"}}, {"sig", {"A2"}}},
       {2, 1, 2}},
      {"add text", benchTool("text_stamp").run, job, one, {}},
      {"combine with itself", withItself(combining::Operation::Combine), job, twice, {1, 2, 1, 2}},
      {"combine with another form", withSecond(combining::Operation::Combine), other, withOther, {1, 2}},
  };
  static int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = dir.subdir("run" + std::to_string(n++));
    Inputs in{folder + "/job.pdf", folder + "/second.pdf"};
    fs::copy_file(job, in.first);
    fs::copy_file(c.second, in.second);
    PdfEngine pdf;
    ScriptedPrompter ui;
    ui.defaultAnswer = true;
    const std::vector<std::string> outs = c.run(in, pdf, ui);
    ASSERT_EQ(outs.size(), 1u) << ::testing::PrintToString(ui.messages);
    const std::string& out = outs[0];
    std::string report;
    EXPECT_TRUE(qpdfCheck(out, &report)) << report;
    EXPECT_EQ(fieldsByName(out), c.fields);
    // The job's own names stay with its first copy.
    const auto named = fieldWidgets(out);
    for (const auto& [name, on] : c.fields) EXPECT_EQ(named.count(name), 1u) << name;
    EXPECT_TRUE(asksViewer(out));
    // "Carol" shows where it did, drawn by the viewer as in the job.
    for (std::size_t p = 0; p < c.from.size(); ++p) {
      SCOPED_TRACE("page " + std::to_string(p + 1));
      const RenderedPage got = renderPage(out, int(p) + 1, 36), want = renderPage(job, c.from[p], 36);
      ASSERT_TRUE(got.ok());
      EXPECT_TRUE(got.rgb == want.rgb);
    }
  }
}

void sharedNamesCombined(TempDir& dir, const std::string& first, const std::string& second) {
  ASSERT_TRUE(appearanceFontFaults(first).empty());
  static int n = 0;
  const std::string folder = dir.subdir("combined" + std::to_string(n++));
  Inputs in{folder + "/job.pdf", folder + "/second.pdf"};
  fs::copy_file(first, in.first);
  fs::copy_file(second, in.second);
  PdfEngine pdf;
  ScriptedPrompter ui;
  const std::vector<std::string> outs = withSecond(combining::Operation::Combine)(in, pdf, ui);
  ASSERT_EQ(outs.size(), 1u) << ::testing::PrintToString(ui.messages);
  const std::string& out = outs[0];
  std::string report;
  EXPECT_TRUE(qpdfCheck(out, &report)) << report;
  EXPECT_EQ(fieldWidgets(out).size(), 6u);
  EXPECT_EQ(appearanceFontFaults(out), std::vector<std::string>{});
  // The renamed fonts are in the form's resources.
  QPDF q;
  q.processFile(out.c_str());
  for (const char* font : {"/Helv", "/ZaDb", "/Helv_1", "/ZaDb_1"})
    EXPECT_TRUE(at(q.getRoot(), {"/AcroForm", "/DR", "/Font", font}).isDictionary()) << font;
  const std::vector<std::pair<std::string, int>> from = {{first, 1}, {first, 2}, {second, 1}, {second, 2}};
  for (std::size_t p = 0; p < from.size(); ++p) {
    SCOPED_TRACE("page " + std::to_string(p + 1));
    const RenderedPage got = renderPage(out, int(p) + 1, 36), want = renderPage(from[p].first, from[p].second, 36);
    ASSERT_TRUE(got.ok());
    EXPECT_TRUE(got.rgb == want.rgb);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryTool, JobDocument, ::testing::ValuesIn(tools()),
                         [](const ::testing::TestParamInfo<Tool>& tool) { return tool.param.name; });

}  // namespace
