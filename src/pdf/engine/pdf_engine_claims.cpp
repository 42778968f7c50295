// What an output claims to be: a source's PDF/X or PDF/A identification stays where the output
// still meets it, as far as what the engine wrote tells, and is taken out where it does not;
// and whether the output is written in object streams, which those claims decide too.
#include "pdf/engine/pdf_engine_impl.h"

#include <regex>

namespace {

// A property of an XMP packet, as an attribute (name="value" or name='value') or as an
// element's text after its start tag and whatever attributes that has.
const char* const kXmpProperty = R"re(\s(NAME)\s*=\s*(?:"([^"]*)"|'([^']*)')|<(NAME)(?:\s[^>]*)?>([^<]*)<\/\4\s*>)re";

std::regex propertyPattern(const std::string& names) {
  std::string pattern = kXmpProperty;
  for (std::size_t at; (at = pattern.find("NAME")) != std::string::npos;) pattern.replace(at, 4, names);
  return std::regex(pattern);
}

// The value of the first property of `xmp` named as `names` (a pattern) tells, "" for none.
std::string xmpValue(const std::string& xmp, const std::string& names) {
  std::smatch m;
  if (!std::regex_search(xmp, m, propertyPattern(names))) return {};
  for (int group : {2, 3, 5})
    if (m[group].matched) return m[group].str();
  return {};
}

std::string trimmed(std::string text) {
  const std::size_t from = text.find_first_not_of(" \t\r\n");
  if (from == std::string::npos) return {};
  text.erase(0, from);
  text.erase(text.find_last_not_of(" \t\r\n") + 1);
  return text;
}

const std::string kPdfxVersion = R"([A-Za-z_][\w.-]*:GTS_PDFXVersion)";
const std::string kPdfxKeys = R"([A-Za-z_][\w.-]*:GTS_PDFX(?:Version|Conformance))";
const std::string kPdfaKeys = R"(pdfaid:(?:part|conformance|amd|rev|corr))";

std::string metadataOf(QPDFObjectHandle root) {
  QPDFObjectHandle metadata = root.getKey("/Metadata");
  if (!metadata.isStream()) return {};
  try {
    auto data = metadata.getStreamData(qpdf_dl_generalized);
    return std::string(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
  } catch (const std::exception&) {
    return {};
  }
}

// A document's claim: its PDF/X version (the information dictionary's, else the XMP's) and
// its PDF/A part and conformance, with the output intent the claim names.
struct Claim {
  std::string pdfx, pdfa;
  std::string intent;       // what tells one intent from another: its kind, condition and profile
  int components = 0;       // of the intent's profile: 4 CMYK, 3 RGB, 1 grey; 0 when unknown
  bool pdfxIntent = false;  // a GTS_PDFX output intent, which every PDF/X file holds
  bool any() const { return !pdfx.empty() || !pdfa.empty(); }
  bool operator==(const Claim&) const = default;
  // PDF/X-1a and X-3, made on PDF 1.3 and 1.4: no transparency, layers or object streams.
  bool early() const { return pdfx.starts_with("PDF/X-1") || pdfx.starts_with("PDF/X-3"); }
};

Claim claimOf(QPDF& pdf, bool withIntent) {
  Claim c;
  QPDFObjectHandle info = pdf.getTrailer().getKey("/Info");
  if (info.isDictionary() && info.getKey("/GTS_PDFXVersion").isString())
    c.pdfx = trimmed(info.getKey("/GTS_PDFXVersion").getUTF8Value());
  const std::string xmp = metadataOf(pdf.getRoot());
  if (c.pdfx.empty() && !xmp.empty()) c.pdfx = trimmed(xmpValue(xmp, kPdfxVersion));
  if (!xmp.empty()) {
    c.pdfa = trimmed(xmpValue(xmp, "pdfaid:part"));
    if (!c.pdfa.empty()) c.pdfa += trimmed(xmpValue(xmp, "pdfaid:conformance"));
  }
  if (!withIntent || !c.any()) return c;
  QPDFObjectHandle intents = pdf.getRoot().getKey("/OutputIntents");
  if (!intents.isArray()) return c;
  QPDFObjectHandle intent;
  for (auto i : intents.aitems()) {
    if (!i.isDictionary()) continue;
    if (!intent.isInitialized()) intent = i;
    QPDFObjectHandle kind = i.getKey("/S");
    if ((!c.pdfx.empty() && kind.isNameAndEquals("/GTS_PDFX")) ||
        (c.pdfx.empty() && kind.isNameAndEquals("/GTS_PDFA1"))) {
      intent = i;
      c.pdfxIntent = !c.pdfx.empty();
      break;
    }
  }
  if (!intent.isInitialized()) return c;
  c.intent = intent.getKey("/S").unparse() + " " + intent.getKey("/OutputConditionIdentifier").unparse();
  QPDFObjectHandle profile = intent.getKey("/DestOutputProfile");
  if (profile.isStream()) {
    auto data = profile.getStreamData(qpdf_dl_generalized);
    c.intent.append(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
    QPDFObjectHandle n = profile.getDict().getKey("/N");
    if (n.isInteger()) c.components = n.getIntValueAsInt();
  } else if (c.pdfx.starts_with("PDF/X-1")) {
    c.components = 4;  // a registered CMYK printing condition
  }
  return c;
}

// The highest version the claim allows.
std::string allowedVersion(const Claim& c) {
  std::string most = "9.9";
  auto atMost = [&](const char* v) { most = std::min<std::string>(most, v); };
  if (c.early()) atMost(c.pdfx.find(":2003") != std::string::npos ? "1.4" : "1.3");
  else if (c.pdfx.starts_with("PDF/X-2")) atMost("1.4");
  else if (c.pdfx.starts_with("PDF/X-4") || c.pdfx.starts_with("PDF/X-5")) atMost("1.6");
  else if (c.pdfx.starts_with("PDF/X-6")) atMost("2.0");
  if (c.pdfa.starts_with("1")) atMost("1.4");
  else if (c.pdfa.starts_with("2") || c.pdfa.starts_with("3")) atMost("1.7");
  else if (c.pdfa.starts_with("4")) atMost("2.0");
  return most;
}

// Objects in object streams are listed only by cross-reference streams (of a hybrid file too),
// so a file with a plain table is answered without going through its objects.
bool usesObjectStreams(QPDF& pdf) {
  auto trailer = pdf.getTrailer();
  if (!trailer.getKey("/Type").isNameAndEquals("/XRef") && !trailer.hasKey("/XRefStm")) return false;
  for (const auto& [object, entry] : pdf.getXRefTable())
    if (entry.getType() == 2) return true;
  return false;
}

}  // namespace

bool PdfEngine::Impl::writtenCompact() {
  if (compact) return *compact;
  bool any = false, early = false;
  for (const auto& [src, order] : sourceOrder) {
    any = any || usesObjectStreams(*src);
    early = early || claimOf(*src, false).early();
  }
  compact = any && !early;
  return *compact;
}

void PdfEngine::Impl::settleClaim() {
  QPDFObjectHandle root = doc->getRoot();
  QPDFObjectHandle info = doc->getTrailer().getKey("/Info");
  const Claim claim = claimOf(*doc, true);
  if (!claim.any()) return;
  std::string version = minVersion;
  if (writtenCompact()) version = std::max<std::string>(version, "1.5");  // object streams
  // Every source makes the same claim on the same printing condition.
  bool met = version <= allowedVersion(claim);
  // A PDF/X file prints to the condition its PDF/X output intent names; without one it is none.
  if (!claim.pdfx.empty() && !claim.pdfxIntent) met = false;
  for (const auto& [src, order] : sourceOrder) met = met && claimOf(*src, true) == claim;
  const bool earlyA = claim.pdfa.starts_with("1");
  if ((claim.early() || earlyA) && (drewTransparency || root.hasKey("/OCProperties"))) met = false;
  // The engine's colours are DeviceCMYK, which only a CMYK printing condition takes.
  if (drewCmyk && claim.components != 4) met = false;
  // PDF/X: every page trimmed; pages of the engine's own are trimmed to their media box.
  std::vector<QPDFObjectHandle> untrimmed;
  if (met && !claim.pdfx.empty()) {
    std::set<QPDFObjGen> copied;
    for (const auto& w : wholePages) copied.insert(w.outPage.getObjGen());
    for (auto p : doc->getAllPages()) {
      if (p.hasKey("/TrimBox") || p.hasKey("/ArtBox")) continue;
      if (copied.count(p.getObjGen()) || !p.getKey("/MediaBox").isArray()) met = false;
      else untrimmed.push_back(p);
    }
  }
  if (met) {
    for (auto p : untrimmed) p.replaceKey("/TrimBox", p.getKey("/MediaBox").shallowCopy());
    return;
  }
  // Taken out of the information and the XMP; the output intent stays.
  if (info.isDictionary()) {
    info.removeKey("/GTS_PDFXVersion");
    info.removeKey("/GTS_PDFXConformance");
  }
  std::string xmp = metadataOf(root);
  if (xmp.empty()) return;
  std::string kept = xmp;
  for (const std::string& names : {kPdfxKeys, kPdfaKeys}) kept = std::regex_replace(kept, propertyPattern(names), "");
  if (kept != xmp)
    root.getKey("/Metadata").replaceStreamData(kept, QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
}
