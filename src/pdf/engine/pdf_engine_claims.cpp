// What an output claims to be: a source's PDF/X, PDF/A or PDF/UA identification stays where the
// output still meets it, as far as what the engine wrote tells, and is taken out where it does
// not; and whether the output is written in object streams, which those claims decide too.
// The XMP packet is read by a scanner of its own, one pass bounded by its length: a packet it
// cannot read makes no claim the output keeps.
#include "pdf/engine/pdf_engine_impl.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <tuple>

namespace {

// The claims' XMP namespaces, by the prefix writers give them and by their name.
enum class Schema { None, Pdfa, Pdfua, Pdfx };

// One property of a packet as written: the whole of it (an attribute from the white space before
// it, an element from its start tag to its end tag) and its value, as offsets into the packet.
struct XmpProperty {
  std::string_view prefix, local;
  std::size_t from = 0, to = 0;
  std::size_t valueFrom = 0, valueTo = 0;
  Schema schema = Schema::None;
};

// Claim properties as the scanner found them, in the order written; `readable` false when the
// packet is not one it reads (a tag, comment or quoted value left open, an attribute without a
// quoted value, a claim element holding more than text, UTF-16).
struct XmpClaims {
  bool readable = true;
  std::vector<XmpProperty> properties;
};

bool isClaimLocal(std::string_view local) {
  for (std::string_view name : {"part", "conformance", "amd", "rev", "corr", "GTS_PDFXVersion", "GTS_PDFXConformance"})
    if (local == name) return true;
  return false;
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool endsName(char c) { return isSpace(c) || c == '/' || c == '>' || c == '=' || c == '"' || c == '\'' || c == '<'; }

Schema schemaOf(std::string_view prefix, std::string_view local,
                const std::map<std::string_view, std::string_view>& ns) {
  if (local.starts_with("GTS_PDFX")) return Schema::Pdfx;  // pdfx, pdfxid or another prefix
  std::string_view uri;
  if (auto found = ns.find(prefix); found != ns.end()) uri = found->second;
  if (prefix == "pdfaid" || uri == "http://www.aiim.org/pdfa/ns/id/") return Schema::Pdfa;
  if (prefix == "pdfuaid" || uri == "http://www.aiim.org/pdfua/ns/id/") return Schema::Pdfua;
  return Schema::None;
}

// The claim properties of the packet `x`, read in one pass: every step goes forward from where
// the last ended, however long a value or a word is.
XmpClaims scanXmp(std::string_view x) {
  XmpClaims out;
  std::vector<XmpProperty> found;
  std::map<std::string_view, std::string_view> ns;  // prefix -> namespace, as declared anywhere
  auto fail = [&] {
    out.readable = false;
    out.properties.clear();
    return out;
  };
  if (x.find('\0') != std::string_view::npos) return fail();
  const std::size_t n = x.size();
  auto qualified = [](std::string_view name, XmpProperty& p) {
    const std::size_t colon = name.find(':');
    if (colon == std::string_view::npos) return false;
    p.prefix = name.substr(0, colon);
    p.local = name.substr(colon + 1);
    return isClaimLocal(p.local);
  };
  auto nameAt = [&](std::size_t& at) {
    const std::size_t from = at;
    while (at < n && !endsName(x[at])) ++at;
    return x.substr(from, at - from);
  };
  auto skipSpace = [&](std::size_t& at) {
    while (at < n && isSpace(x[at])) ++at;
  };
  std::size_t i = 0;
  while (i < n) {
    const std::size_t lt = x.find('<', i);
    if (lt == std::string_view::npos) break;
    const std::string_view rest = x.substr(lt);
    std::string_view closer;
    if (rest.starts_with("<!--")) closer = "-->";
    else if (rest.starts_with("<![CDATA[")) closer = "]]>";
    else if (rest.starts_with("<?")) closer = "?>";
    else if (rest.starts_with("<!") || rest.starts_with("</")) closer = ">";
    if (!closer.empty()) {
      const std::size_t end = x.find(closer, lt + 2);
      if (end == std::string_view::npos) return fail();
      i = end + closer.size();
      continue;
    }
    // A start tag: its name, then its attributes.
    std::size_t at = lt + 1;
    const std::string_view element = nameAt(at);
    if (element.empty()) return fail();
    bool empty = false;
    for (;;) {
      const std::size_t before = at;
      skipSpace(at);
      if (at >= n) return fail();
      if (x[at] == '>') {
        ++at;
        break;
      }
      if (x.substr(at).starts_with("/>")) {
        at += 2;
        empty = true;
        break;
      }
      const std::string_view name = nameAt(at);
      if (name.empty()) return fail();
      skipSpace(at);
      if (at >= n || x[at] != '=') return fail();
      ++at;
      skipSpace(at);
      if (at >= n || (x[at] != '"' && x[at] != '\'')) return fail();
      const std::size_t close = x.find(x[at], at + 1);
      if (close == std::string_view::npos) return fail();
      if (name.starts_with("xmlns:")) ns.emplace(name.substr(6), x.substr(at + 1, close - at - 1));
      XmpProperty p;
      if (qualified(name, p)) {
        p.from = before;
        p.to = close + 1;
        p.valueFrom = at + 1;
        p.valueTo = close;
        found.push_back(p);
      }
      at = close + 1;
    }
    XmpProperty p;
    if (!empty && qualified(element, p)) {
      // A claim element holds its value as text alone, up to its end tag.
      const std::size_t text = at, end = x.find('<', at);
      if (end == std::string_view::npos) return fail();
      std::size_t tail = end + 2;
      if (!x.substr(end).starts_with("</") || nameAt(tail) != element) return fail();
      skipSpace(tail);
      if (tail >= n || x[tail] != '>') return fail();
      p.from = lt;
      p.to = tail + 1;
      p.valueFrom = text;
      p.valueTo = end;
      found.push_back(p);
      at = tail + 1;
    }
    i = at;
  }
  // A start tag's claim attributes are found before its element: in the packet's order, an
  // attribute falls inside its element, and goes with it.
  std::stable_sort(found.begin(), found.end(),
                   [](const XmpProperty& a, const XmpProperty& b) { return a.from < b.from; });
  for (XmpProperty& p : found) {
    p.schema = schemaOf(p.prefix, p.local, ns);
    if (p.schema != Schema::None) out.properties.push_back(p);
  }
  return out;
}

std::string trimmed(std::string_view text) {
  const std::size_t from = text.find_first_not_of(" \t\r\n");
  if (from == std::string_view::npos) return {};
  text.remove_prefix(from);
  return std::string(text.substr(0, text.find_last_not_of(" \t\r\n") + 1));
}

// The value `packet` gives the claim property `local` of `schema`, "" for none; false when it
// gives two.
bool claimValue(std::string_view xmp, const XmpClaims& packet, Schema schema, std::string_view local,
                std::string& value) {
  bool seen = false;
  for (const XmpProperty& p : packet.properties) {
    if (p.schema != schema || p.local != local) continue;
    std::string v = trimmed(xmp.substr(p.valueFrom, p.valueTo - p.valueFrom));
    if (seen && v != value) return false;
    value = std::move(v);
    seen = true;
  }
  return true;
}

// `xmp` less its claim properties of `schemas`, and with `level` as its pdfaid:conformance when
// that is given.
std::string rewritten(std::string_view xmp, const XmpClaims& packet, const std::set<Schema>& schemas,
                      const std::string& level) {
  std::string out;
  std::size_t at = 0;
  for (const XmpProperty& p : packet.properties) {
    if (p.from < at) continue;
    if (schemas.count(p.schema)) {
      out.append(xmp.substr(at, p.from - at));
      at = p.to;
    } else if (!level.empty() && p.schema == Schema::Pdfa && p.local == "conformance") {
      out.append(xmp.substr(at, p.valueFrom - at));
      out += level;
      at = p.valueTo;
    }
  }
  out.append(xmp.substr(at));
  return out;
}

// Whether a packet the scanner cannot read may name a claim.
bool mayClaim(std::string_view xmp) {
  for (std::string_view mark : {"GTS_PDFX", "pdfaid", "pdfuaid", "aiim.org/pdf"})
    if (xmp.find(mark) != std::string_view::npos) return true;
  return false;
}

// The XMP packet, "" for none; nothing when its stream does not decode.
std::optional<std::string> metadataOf(QPDFObjectHandle root) {
  QPDFObjectHandle metadata = root.getKey("/Metadata");
  if (!metadata.isStream()) return std::string();
  try {
    auto data = metadata.getStreamData(qpdf_dl_generalized);
    return std::string(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// A document's XMP packet as stored ("" for none; nothing when its stream does not decode) and
// as the scanner reads it, read once for both the claim and its rewriting. Not copied: what the
// scanner found points into `stored`.
struct XmpPacket {
  std::optional<std::string> stored;
  XmpClaims read;
  explicit XmpPacket(QPDFObjectHandle root)
      : stored(metadataOf(root)), read(scanXmp(stored ? std::string_view(*stored) : std::string_view())) {}
  XmpPacket(const XmpPacket&) = delete;
  XmpPacket& operator=(const XmpPacket&) = delete;
};

// The part and level a `GTS_PDFA1Version` string names ("PDF/A-1b:2005" -> "1", "B").
std::pair<std::string, std::string> namedPdfa(const std::string& text) {
  if (!text.starts_with("PDF/A-") || text.size() < 7) return {};
  std::string level;
  if (text.size() > 7 && std::isalpha(static_cast<unsigned char>(text[7])))
    level = static_cast<char>(std::toupper(static_cast<unsigned char>(text[7])));
  return {text.substr(6, 1), level};
}

// A document's claim: its PDF/X version (the information dictionary's, else the XMP's), its
// PDF/A part and level and its PDF/UA part (the XMP's; PDF/A else the information's), with the
// output intent the claim names.
struct Claim {
  std::string pdfx, pdfa, level, pdfua;
  bool unreadable = false;  // an XMP packet that may claim something the scanner cannot read
  std::string intent;       // what tells one intent from another: its kind, condition and profile
  int components = 0;       // of the intent's profile: 4 CMYK, 3 RGB, 1 grey; 0 when unknown
  bool pdfxIntent = false;  // a GTS_PDFX output intent, which every PDF/X file holds
  bool any() const { return !pdfx.empty() || !pdfa.empty() || !pdfua.empty() || unreadable; }
  bool operator==(const Claim&) const = default;
  // PDF/X-1a and X-3, made on PDF 1.3 and 1.4: no transparency, layers or object streams.
  bool early() const { return pdfx.starts_with("PDF/X-1") || pdfx.starts_with("PDF/X-3"); }
  // A standard and level whose rules are known here; any other is not met.
  bool known() const {
    if (unreadable) return false;
    if (!pdfx.empty() && !(pdfx.size() > 6 && pdfx.starts_with("PDF/X-") && pdfx[6] >= '1' && pdfx[6] <= '6'))
      return false;
    if (!pdfa.empty()) {
      const std::string levels = pdfa == "1" ? "AB" : pdfa == "2" || pdfa == "3" ? "ABU" : pdfa == "4" ? "EF" : "";
      if (levels.empty() || level.size() > 1 || (pdfa != "4" && level.empty())) return false;
      if (!level.empty() && levels.find(level[0]) == std::string::npos) return false;
    }
    return pdfua.empty() || pdfua == "1" || pdfua == "2";
  }
};

// The claim of `pdf`, whose packet is `packet`.
Claim claimOf(QPDF& pdf, const XmpPacket& packet, bool withIntent) {
  Claim c;
  QPDFObjectHandle info = pdf.getTrailer().getKey("/Info");
  if (info.isDictionary() && info.getKey("/GTS_PDFXVersion").isString())
    c.pdfx = trimmed(info.getKey("/GTS_PDFXVersion").getUTF8Value());
  if (!packet.stored || !packet.read.readable) {
    c.unreadable = !packet.stored || mayClaim(*packet.stored);
  } else {
    const std::string_view xmp = *packet.stored;
    std::string pdfx;
    if (!claimValue(xmp, packet.read, Schema::Pdfx, "GTS_PDFXVersion", pdfx) ||
        !claimValue(xmp, packet.read, Schema::Pdfa, "part", c.pdfa) ||
        !claimValue(xmp, packet.read, Schema::Pdfa, "conformance", c.level) ||
        !claimValue(xmp, packet.read, Schema::Pdfua, "part", c.pdfua))
      c.unreadable = true;
    if (c.pdfx.empty()) c.pdfx = pdfx;
    for (char& l : c.level) l = static_cast<char>(std::toupper(static_cast<unsigned char>(l)));
  }
  if (c.pdfa.empty() && info.isDictionary() && info.getKey("/GTS_PDFA1Version").isString())
    std::tie(c.pdfa, c.level) = namedPdfa(trimmed(info.getKey("/GTS_PDFA1Version").getUTF8Value()));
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
    // A profile that does not decode throws: the claim is judged broken (settleClaim).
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
  if (c.pdfa == "1") atMost("1.4");
  else if (c.pdfa == "2" || c.pdfa == "3") atMost("1.7");
  else if (c.pdfa == "4") atMost("2.0");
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

// The tagged structure that PDF/A level A and PDF/UA ask for.
bool tagged(QPDFObjectHandle root) {
  QPDFObjectHandle marked = root.getKey("/MarkInfo");
  return root.getKey("/StructTreeRoot").isDictionary() && marked.isDictionary() && marked.getKey("/Marked").isBool() &&
         marked.getKey("/Marked").getBoolValue();
}

}  // namespace

bool PdfEngine::Impl::writtenCompact() {
  if (compact) return *compact;
  bool any = false, early = false;
  for (const auto& [src, order] : sourceOrder) {
    any = any || usesObjectStreams(*src);
    // A claim that cannot be read is not kept (settleClaim): it decides nothing here.
    keeping("standard claimed", [&] { early = early || claimOf(*src, XmpPacket(src->getRoot()), false).early(); });
  }
  compact = any && !early;
  return *compact;
}

void PdfEngine::Impl::settleClaim() {
  QPDFObjectHandle root = doc->getRoot();
  QPDFObjectHandle info = doc->getTrailer().getKey("/Info");
  // The output's packet, read once: judging the claim changes nothing of it.
  std::optional<XmpPacket> xmp;
  // Judged: whether the PDF/X and PDF/A claim stays, the PDF/A level it keeps where the claimed
  // one is lost ("" for the claimed one), whether the PDF/UA claim stays and the pages of the
  // engine's own given their media box as their trim box. A claim not met keeps none of it, and
  // whatever fails while judging leaves the claim not met.
  struct Verdict {
    bool met = false, accessible = false;
    std::string level;
    std::vector<QPDFObjectHandle> untrimmed;
  } verdict;
  bool claims = true;
  keeping("standard claimed", [&] {
    const Claim claim = claimOf(*doc, xmp.emplace(root), true);
    claims = claim.any();
    if (!claims) return;
    Verdict v;
    std::string version = minVersion;
    if (writtenCompact()) version = std::max<std::string>(version, "1.5");  // object streams
    v.met = claim.known() && version <= allowedVersion(claim);
    // A PDF/X file prints to the condition its PDF/X output intent names; without one it is none.
    if (!claim.pdfx.empty() && !claim.pdfxIntent) v.met = false;
    // Every source makes the same claim on the same printing condition.
    for (const auto& [src, order] : sourceOrder)
      v.met = v.met && claimOf(*src, XmpPacket(src->getRoot()), true) == claim;
    if ((claim.early() || claim.pdfa == "1") && (drewTransparency || root.hasKey("/OCProperties"))) v.met = false;
    // The engine's colours are DeviceCMYK, which only a CMYK printing condition takes.
    if (drewCmyk && claim.components != 4) v.met = false;
    // PDF/A-2 on and PDF/UA forbid showing glyph 0 (.notdef), which the engine's text shows for a
    // character no installed font has; a PDF/A-1 claim keeps at most level B, whose rules allow it.
    if (drewNotdef && !claim.pdfa.empty() && claim.pdfa != "1") v.met = false;
    // Level A and PDF/UA need the tagged structure, which no output keeps: level A goes to the
    // level whose rules remain (B, or U where there is one: the engine's text maps to Unicode).
    const bool tags = tagged(root);
    if (claim.level == "A" && (!tags || drewNotdef)) v.level = claim.pdfa == "1" ? "B" : "U";
    v.accessible = !claim.pdfua.empty() && tags && !drewNotdef;
    // PDF/X: every page trimmed; pages of the engine's own are trimmed to their media box.
    if (v.met && !claim.pdfx.empty()) {
      std::set<QPDFObjGen> copied;
      for (const auto& w : wholePages) copied.insert(w.outPage.getObjGen());
      for (auto p : doc->getAllPages()) {
        if (p.hasKey("/TrimBox") || p.hasKey("/ArtBox")) continue;
        if (copied.count(p.getObjGen()) || !p.getKey("/MediaBox").isArray()) v.met = false;
        else v.untrimmed.push_back(p);
      }
    }
    if (v.met) verdict = std::move(v);
  });
  if (!claims) return;
  // Taken out, or its level lowered, in the information and the XMP together; the output intent
  // stays. Where that cannot be done, the packet goes.
  const std::array<const char*, 3> named = {"/GTS_PDFXVersion", "/GTS_PDFXConformance", "/GTS_PDFA1Version"};
  const bool settled = keeping("standard claimed", [&] {
    for (auto p : verdict.untrimmed) p.replaceKey("/TrimBox", p.getKey("/MediaBox").shallowCopy());
    if (info.isDictionary() && !verdict.met)
      for (const char* key : named) info.removeKey(key);
    const std::string& level = verdict.level;
    if (info.isDictionary() && !level.empty() && info.getKey("/GTS_PDFA1Version").isString()) {
      std::string text = info.getKey("/GTS_PDFA1Version").getUTF8Value();
      if (namedPdfa(text).second.empty()) info.removeKey("/GTS_PDFA1Version");
      else
        info.replaceKey("/GTS_PDFA1Version",
                        QPDFObjectHandle::newUnicodeString(text.replace(7, 1, 1, char(std::tolower(level[0])))));
    }
    std::set<Schema> out;
    if (!verdict.met) out = {Schema::Pdfx, Schema::Pdfa, Schema::Pdfua};
    else if (!verdict.accessible) out = {Schema::Pdfua};
    if (out.empty() && level.empty()) return;
    if (!xmp || !xmp->stored) {
      root.removeKey("/Metadata");
      return;
    }
    if (!xmp->read.readable) {
      if (mayClaim(*xmp->stored)) root.removeKey("/Metadata");
      return;
    }
    const std::string kept = rewritten(*xmp->stored, xmp->read, out, level);
    if (kept != *xmp->stored)
      root.getKey("/Metadata").replaceStreamData(kept, QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
  });
  if (settled) return;
  if (info.isDictionary())
    for (const char* key : named) info.removeKey(key);
  root.removeKey("/Metadata");
}
