/*
 * Turns text in a requested family and style into measurements, glyph codes and embedded composite
 * fonts of a qpdf document. PdfFontSet finds the file through fontconfig, opens a face once as an
 * FtFont, and splits a line into runs by direction and by the font that has the characters. FtFont
 * measures with FreeType and shapes with HarfBuzz; its codes are two-byte glyph ids, and encoding
 * notes in used_ which glyphs were written. finish() must follow the last encoding, since it cuts
 * the font down to those glyphs and completes the dictionaries handed out by dictionary().
 */
#include "pdf/fonts/pdf_font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_ADVANCES_H

#include <hb-subset.h>
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string_view>
#include <unordered_map>

#include "pdf/fonts/font_resolve.h"
#include "pdf/utf8.h"

namespace {

// The weight sits in the high bits of a style code (700 bold); bit 0 asks for italic.
bool isBold(std::uint32_t style) { return ((style >> 20) & 0xFFF) >= 600; }
bool isItalic(std::uint32_t style) { return (style & 1) != 0; }

// Four digits whatever the input, because the mask drops higher bits; a CMap with two-byte codes
// needs this fixed length.
std::string hex4(unsigned v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%04X", v & 0xFFFF);
  return buf;
}

// Characters above U+FFFF become a surrogate pair. U+1F600 leaves 0xF600 after the subtraction;
// its upper bits give 0xD800 + 0x3D and its lower ten 0xDC00 + 0x200, so the result is "D83DDE00".
std::string utf16Hex(char32_t cp) {
  if (cp < 0x10000) return hex4(cp);
  cp -= 0x10000;
  return hex4(0xD800 + (cp >> 10)) + hex4(0xDC00 + (cp & 0x3FF));
}

// Widths in glyph space (1/1000 em) are written with three decimals; measuring uses the same
// rounded value so that a viewer advances exactly as much as we measured.
double roundTo3(double v) { return std::round(v * 1000.0) / 1000.0; }

QPDFObjectHandle real(double v) { return QPDFObjectHandle::newReal(roundTo3(v), 3, true); }

// Writes whole values without a fraction: 500 goes out as an integer, 500.25 as a real. The
// magnitude test keeps the cast within the range of long long.
QPDFObjectHandle number(double v) {
  if (v == std::floor(v) && std::fabs(v) < 1e9) return QPDFObjectHandle::newInteger(static_cast<long long>(v));
  return real(v);
}

// An unreadable file and an empty one both give an empty string, which load() takes as failure.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class FtFont : public PdfFont {
 public:
  // nullptr when FreeType cannot read the face.
  static std::unique_ptr<FtFont> load(QPDF& doc, FT_Library lib, const std::string& path, int faceIndex, int serial) {
    // The bytes move into the object before FreeType opens them, because the face goes on reading
    // that buffer. data_ must not be changed or reallocated while face_ or hb_ exists.
    std::unique_ptr<FtFont> font(new FtFont(doc, readFile(path), faceIndex, serial));
    if (font->data_.empty() ||
        FT_New_Memory_Face(lib, reinterpret_cast<const FT_Byte*>(font->data_.data()),
                           static_cast<FT_Long>(font->data_.size()), faceIndex, &font->face_) != 0) {
      // Keeps the destructor, which runs on return, from releasing a face that was not opened.
      font->face_ = nullptr;
      return nullptr;
    }
    FT_Face face = font->face_;
    // Symbol fonts may have no Unicode map. Their first map then serves, and glyph() looks
    // characters up in it by number.
    if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0 && face->num_charmaps > 0) {
      FT_Set_Charmap(face, face->charmaps[0]);
    }
    // The fallback keeps later divisions by upem_ away from zero.
    font->upem_ = face->units_per_EM > 0 ? face->units_per_EM : 1000;
    const char* ps = FT_Get_Postscript_Name(face);
    // Without a PostScript name one is put together from family and style: "Foo Sans" and "Bold"
    // end as "FooSans-Bold" once the filter below has removed the space.
    std::string name = ps && *ps ? ps : (face->family_name ? face->family_name : "");
    if (!(ps && *ps) && face->style_name) name += std::string("-") + face->style_name;
    // A PDF name that every reader takes: printable ASCII without delimiters.
    std::erase_if(name, [](char c) {
      return c <= ' ' || c > '~' || std::string_view("()<>[]{}/%#").find(c) != std::string_view::npos;
    });
    font->psName_ = name.empty() ? "Font" : name;
    return font;
  }

  // Both handles read data_, which is still there now: members are destroyed after this body has
  // run.
  ~FtFont() override {
    if (hb_) hb_font_destroy(hb_);
    if (face_) FT_Done_Face(face_);
  }

  // Hands out an indirect object that content can refer to at once. The descendant font, the
  // character map and the final name are added by finish(), which leaves out a font whose
  // dictionary was not requested.
  QPDFObjectHandle dictionary() override {
    if (!dict_.isInitialized()) {
      auto d = QPDFObjectHandle::newDictionary();
      d.replaceKey("/Type", QPDFObjectHandle::newName("/Font"));
      d.replaceKey("/Subtype", QPDFObjectHandle::newName("/Type0"));
      d.replaceKey("/BaseFont", QPDFObjectHandle::newName("/" + psName_));
      d.replaceKey("/Encoding", QPDFObjectHandle::newName("/Identity-H"));
      dict_ = doc_.makeIndirectObject(d);
    }
    return dict_;
  }

  // Adds the nominal advances of the characters, without kerning or ligatures. Two characters of
  // 500 and 250 at size 12 measure 750 * 12 / 1000 = 9.
  double width(const std::string& utf8, double size) override {
    double total = 0;
    for (char32_t cp : utf8::decode(utf8)) total += glyph(cp).width;
    return total * size / 1000.0;
  }

  double ascent(double size) const override { return face_->ascender * size / upem_; }
  double descent(double size) const override {
    // Some fonts store the descender positive; the caller expects it below the baseline.
    return -std::fabs(static_cast<double>(face_->descender)) * size / upem_;
  }

  // Glyph 0 is .notdef, the glyph for a missing character.
  bool covers(char32_t cp) override { return glyph(cp).gid != 0; }

  // Shapes one run of a single direction; the glyphs come back in visual order with positions in
  // 1/1000 em. `direct` ends true for a left-to-right run with one glyph per character, each the
  // same glyph encode() would write and none of them shifted. Empty text counts as direct.
  std::vector<PdfFont::Glyph> shape(const std::string& utf8, bool rtl, bool& direct) override {
    std::vector<PdfFont::Glyph> out;
    direct = true;
    if (utf8.empty()) return out;
    hb_buffer_t* buf = shapedBuffer(utf8, rtl ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    unsigned n = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &n);
    out.reserve(n);
    for (unsigned i = 0; i < n; ++i) {
      PdfFont::Glyph g;
      // Codes are two bytes wide, so a larger glyph id cannot be written and becomes .notdef.
      g.gid = info[i].codepoint > 0xFFFF ? 0 : info[i].codepoint;
      g.advance = roundTo3(toGlyphSpace(pos[i].x_advance));
      g.xOffset = roundTo3(toGlyphSpace(pos[i].x_offset));
      g.yOffset = roundTo3(toGlyphSpace(pos[i].y_offset));
      // A cluster is a byte offset into `utf8`, since the buffer was filled from UTF-8; the
      // substr() below depends on that.
      g.cluster = info[i].cluster;
      out.push_back(std::move(g));
    }
    // The cluster's characters go with its first glyph as drawn that advances the pen (a base
    // letter rather than its marks), so that the glyph that stands for them stands where they do.
    for (const PdfGlyphCluster& c : glyphClusters(out, utf8.size())) {
      std::size_t at = c.first;
      while (at < c.end && out[at].advance == 0) ++at;
      // In a cluster where no glyph advances, the first one carries the text.
      if (at == c.end) at = c.first;
      const std::string text = utf8.substr(c.from, c.to - c.from);
      out[at].text = rtl ? utf8::reversed(text) : text;
    }
    hb_buffer_destroy(buf);
    const std::u32string cps = utf8::decode(utf8);
    // Equal lengths are established first, so cps[i] below stays in range.
    if (rtl || out.size() != cps.size()) direct = false;
    for (std::size_t i = 0; direct && i < out.size(); ++i) {
      if (out[i].gid != glyph(cps[i]).gid || out[i].xOffset != 0 || out[i].yOffset != 0) direct = false;
    }
    return out;
  }

  // Asked for every glyph drawn: kept per glyph rather than asked of FreeType each time.
  double glyphWidth(unsigned gid) override {
    // The vector grows to the highest glyph id requested, with -1 marking the gaps. A width of 0
    // is a valid cached answer and is not looked up again.
    if (gid >= widths_.size()) widths_.resize(gid + 1, -1);
    if (widths_[gid] < 0) widths_[gid] = advance(gid);
    return widths_[gid];
  }

  // Records the glyph for subsetting together with the text it stands for, then returns its code.
  // In used_ a 0 means that no single character is known: a first "fi" ligature stores 0 there and
  // both letters in texts_. A glyph with empty text, such as a mark whose cluster text went to its
  // base, also gets 0, so it is embedded without a text mapping. A single character seen later
  // replaces the 0.
  std::string encodeGlyph(const PdfFont::Glyph& g) override {
    // Most glyphs stand for one ASCII character: no decoding for those.
    const bool ascii = g.text.size() == 1 && static_cast<unsigned char>(g.text[0]) < 0x80;
    const std::u32string cps = ascii ? std::u32string(1, static_cast<char32_t>(g.text[0])) : utf8::decode(g.text);
    auto it = used_.find(g.gid);
    if (cps.size() == 1) {
      if (it == used_.end() || it->second == 0) used_[g.gid] = cps[0];
    } else if (it == used_.end()) {
      used_.emplace(g.gid, 0);
      if (cps.size() > 1) texts_.emplace(g.gid, cps);  // a ligature reads back as its characters
    }
    // High byte first, as Identity-H reads codes: glyph 0x0123 becomes the bytes 01 23.
    return {static_cast<char>((g.gid >> 8) & 0xFF), static_cast<char>(g.gid & 0xFF)};
  }

  // The unshaped counterpart of encodeGlyph(): characters map straight to their nominal glyphs,
  // which suits the runs that shape() reports as direct.
  std::string encode(const std::string& utf8) override {
    std::string out;
    for (char32_t cp : utf8::decode(utf8)) {
      const Glyph& g = glyph(cp);
      out.push_back(static_cast<char>((g.gid >> 8) & 0xFF));
      out.push_back(static_cast<char>(g.gid & 0xFF));
      used_.emplace(g.gid, cp);  // first character wins for a glyph shared by several
    }
    return out;
  }

  // Fills the dictionary handed out by dictionary(); fonts never asked for stay out.
  // Whether the program embedded is an OpenType one (a FontFile3 of PDF 1.6).
  bool finish() {
    if (!dict_.isInitialized()) return false;
    // Works on a copy so that .notdef can join the subset without entering used_. The map's
    // ascending order matters: cidSet() takes the last id as the largest, and widthArray() finds
    // consecutive ids by it.
    std::map<unsigned, char32_t> glyphs = used_;
    glyphs.emplace(0, 0);
    const auto texts = texts_;

    const std::string tag = subsetTag(glyphs);
    const std::string name = tag + "+" + psName_;
    std::string program;
    Kind kind = Kind::TrueType;
    // Subsetting comes before the dictionaries because `kind` selects their keys and subtypes, and
    // `cut` decides which glyphs /CIDSet lists.
    const bool cut = subset(glyphs, program, kind);

    auto descriptor = QPDFObjectHandle::newDictionary();
    descriptor.replaceKey("/Type", QPDFObjectHandle::newName("/FontDescriptor"));
    descriptor.replaceKey("/FontName", QPDFObjectHandle::newName("/" + name));
    descriptor.replaceKey("/Flags", QPDFObjectHandle::newInteger(flags()));
    descriptor.replaceKey(
        "/FontBBox",
        QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{
            number(std::round(toGlyphSpace(face_->bbox.xMin))), number(std::round(toGlyphSpace(face_->bbox.yMin))),
            number(std::round(toGlyphSpace(face_->bbox.xMax))), number(std::round(toGlyphSpace(face_->bbox.yMax)))}));
    descriptor.replaceKey("/ItalicAngle", number(italicAngle()));
    // At size 1000 the metrics come out in 1/1000 em, the unit a descriptor uses.
    descriptor.replaceKey("/Ascent", number(std::round(ascent(1000))));
    descriptor.replaceKey("/Descent", number(std::round(descent(1000))));
    descriptor.replaceKey("/CapHeight", number(std::round(capHeight())));
    descriptor.replaceKey("/StemV", QPDFObjectHandle::newInteger(stemV()));
    // The CIDs the program holds (codes are glyph ids), which PDF/A-1 asks of a subset.
    descriptor.replaceKey("/CIDSet", QPDFObjectHandle::newStream(&doc_, cidSet(glyphs, cut)));

    auto file = QPDFObjectHandle::newStream(&doc_, program);
    auto fileDict = file.getDict();
    std::string cidSubtype;
    // The three kinds need different keys: TrueType goes under /FontFile2 with its uncompressed
    // length, while a bare CFF table and a complete OpenType file both go under /FontFile3 and are
    // told apart by /Subtype.
    switch (kind) {
      case Kind::TrueType:
        fileDict.replaceKey("/Length1", QPDFObjectHandle::newInteger(static_cast<long long>(program.size())));
        descriptor.replaceKey("/FontFile2", file);
        cidSubtype = "/CIDFontType2";
        break;
      case Kind::Cff:
        fileDict.replaceKey("/Subtype", QPDFObjectHandle::newName("/CIDFontType0C"));
        descriptor.replaceKey("/FontFile3", file);
        cidSubtype = "/CIDFontType0";
        break;
      case Kind::OpenType:
        fileDict.replaceKey("/Subtype", QPDFObjectHandle::newName("/OpenType"));
        descriptor.replaceKey("/FontFile3", file);
        cidSubtype = "/CIDFontType0";
        break;
    }

    auto sysInfo = QPDFObjectHandle::newDictionary();
    sysInfo.replaceKey("/Registry", QPDFObjectHandle::newString("Adobe"));
    sysInfo.replaceKey("/Ordering", QPDFObjectHandle::newString("Identity"));
    sysInfo.replaceKey("/Supplement", QPDFObjectHandle::newInteger(0));

    auto cid = QPDFObjectHandle::newDictionary();
    cid.replaceKey("/Type", QPDFObjectHandle::newName("/Font"));
    cid.replaceKey("/Subtype", QPDFObjectHandle::newName(cidSubtype));
    cid.replaceKey("/BaseFont", QPDFObjectHandle::newName("/" + name));
    cid.replaceKey("/CIDSystemInfo", sysInfo);
    cid.replaceKey("/FontDescriptor", doc_.makeIndirectObject(descriptor));
    cid.replaceKey("/W", widthArray(glyphs));
    // Identity works because subsetting keeps glyph ids, so CID, code and glyph id are the same
    // number. The entry belongs to CIDFontType2 fonts alone.
    if (kind == Kind::TrueType) cid.replaceKey("/CIDToGIDMap", QPDFObjectHandle::newName("/Identity"));

    // Replaces the untagged name set by dictionary(). For a CFF-based descendant PDF names the
    // parent font after the descendant plus its encoding, hence the suffix.
    dict_.replaceKey("/BaseFont",
                     QPDFObjectHandle::newName("/" + (kind == Kind::TrueType ? name : name + "-Identity-H")));
    dict_.replaceKey("/DescendantFonts",
                     QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{doc_.makeIndirectObject(cid)}));
    dict_.replaceKey("/ToUnicode", QPDFObjectHandle::newStream(&doc_, toUnicode(glyphs, texts)));
    return kind == Kind::OpenType;
  }

 private:
  FtFont(QPDF& doc, std::string data, int faceIndex, int serial)
      : doc_(doc), data_(std::move(data)), faceIndex_(faceIndex), serial_(serial) {}

  enum class Kind { TrueType, Cff, OpenType };
  // Within this class plain Glyph means this struct, which hides PdfFont::Glyph; that is why the
  // shaped glyphs are written with the qualified name.
  struct Glyph {
    unsigned gid = 0;
    double width = 0;  // glyph space, 1/1000 em
  };

  // Font units to 1/1000 em: 1024 units in a font of 2048 per em give 500.
  double toGlyphSpace(double units) const { return units * 1000.0 / upem_; }

  // Looks a character up once and keeps the answer, a missing glyph included. The returned
  // reference stays valid as the map grows, since an unordered_map does not move its elements.
  const Glyph& glyph(char32_t cp) {
    auto it = glyphs_.find(cp);
    if (it != glyphs_.end()) return it->second;
    Glyph g;
    g.gid = FT_Get_Char_Index(face_, cp);
    if (g.gid > 0xFFFF) g.gid = 0;
    g.width = advance(g.gid);
    return glyphs_.emplace(cp, g).first->second;
  }

  // FT_LOAD_NO_SCALE yields font units, so no size has to be set on the face. A failed lookup
  // counts as width 0.
  double advance(unsigned gid) const {
    FT_Fixed adv = 0;
    if (FT_Get_Advance(face_, gid, FT_LOAD_NO_SCALE, &adv) != 0) return 0;
    return roundTo3(toGlyphSpace(static_cast<double>(adv)));
  }

  std::string subsetTag(const std::map<unsigned, char32_t>& glyphs) const {
    // Six capitals, distinct per font of the document and per glyph set.
    std::uint32_t h = 2166136261u ^ static_cast<std::uint32_t>(serial_);
    // The ids are hashed in map order, so the same glyphs in the same font give the same tag
    // whatever order they were written in.
    for (const auto& [gid, cp] : glyphs) h = (h ^ gid) * 16777619u;
    std::string tag(6, 'A');
    for (int i = 0; i < 6; ++i) {
      tag[i] = static_cast<char>('A' + h % 26);
      h /= 26;
    }
    // The serial alone sets the first letter, so the first 26 fonts of a document differ there
    // even if their hashes agree: serial 0 gives A, 25 gives Z, and 26 starts again at A.
    tag[0] = static_cast<char>('A' + serial_ % 26);
    return tag;
  }

  // A bit for each CID from 0, the high bit of a byte first: those of `glyphs`, or every glyph of
  // the face where the whole program went in.
  std::string cidSet(const std::map<unsigned, char32_t>& glyphs, bool cut) const {
    std::vector<unsigned> cids;
    if (cut) {
      for (const auto& [gid, cp] : glyphs) cids.push_back(gid);
    } else {
      for (long gid = 0; gid < face_->num_glyphs && gid <= 0xFFFF; ++gid) cids.push_back(static_cast<unsigned>(gid));
    }
    // The list ascends, so its last entry sets the length. For glyphs 0, 3 and 10 that is 10 / 8 +
    // 1 = 2 bytes: bits 0 and 3 make 0x90, and bit 2 of the second byte makes 0x20.
    std::string bits(cids.empty() ? 1 : cids.back() / 8 + 1, '\0');
    for (unsigned cid : cids) bits[cid / 8] = static_cast<char>(bits[cid / 8] | (0x80 >> (cid % 8)));
    return bits;
  }

  // Cuts the font down to the glyphs used, keeping glyph ids so that the codes already written
  // into content streams stay valid. Falls back to the whole font when subsetting fails: false
  // then.
  bool subset(const std::map<unsigned, char32_t>& glyphs, std::string& program, Kind& kind) const {
    // The blob refers to data_ without copying it. The face takes its own reference, so the local
    // one is released right after.
    hb_blob_t* blob =
        hb_blob_create(data_.data(), static_cast<unsigned>(data_.size()), HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    hb_face_t* face = hb_face_create(blob, static_cast<unsigned>(faceIndex_));
    hb_blob_destroy(blob);

    hb_face_t* sub = nullptr;
    if (hb_subset_input_t* input = hb_subset_input_create_or_fail()) {
      hb_set_t* gids = hb_subset_input_glyph_set(input);
      for (const auto& [gid, cp] : glyphs) hb_set_add(gids, gid);
      // Retained ids are what keep written codes valid. The second flag keeps the outline of glyph
      // 0, which would otherwise be emptied.
      hb_subset_input_set_flags(input, HB_SUBSET_FLAGS_RETAIN_GIDS | HB_SUBSET_FLAGS_NOTDEF_OUTLINE);
      // Shaping is over by now and codes name glyphs directly, so the layout tables would only add
      // size.
      hb_set_t* drop = hb_subset_input_set(input, HB_SUBSET_SETS_DROP_TABLE_TAG);
      for (hb_tag_t t : {HB_TAG('G', 'S', 'U', 'B'), HB_TAG('G', 'P', 'O', 'S'), HB_TAG('G', 'D', 'E', 'F')}) {
        hb_set_add(drop, t);
      }
      sub = hb_subset_or_fail(face, input);
      hb_subset_input_destroy(input);
    }
    hb_face_t* src = sub ? sub : face;

    const bool hasCff = tableLength(src, HB_TAG('C', 'F', 'F', ' ')) > 0;
    const bool hasGlyf = tableLength(src, HB_TAG('g', 'l', 'y', 'f')) > 0;
    hb_blob_t* out = nullptr;
    // A font with a CFF table is embedded as that table alone, taken from the subset or, if
    // subsetting failed, from the original face.
    if (hasCff) {
      kind = Kind::Cff;
      out = hb_face_reference_table(src, HB_TAG('C', 'F', 'F', ' '));
    } else {
      kind = hasGlyf ? Kind::TrueType : Kind::OpenType;
      out = sub ? hb_face_reference_blob(sub) : nullptr;
    }
    unsigned len = 0;
    const char* bytes = out ? hb_blob_get_data(out, &len) : nullptr;
    bool cut = sub != nullptr;
    if (bytes && len > 0) {
      // Copies the bytes before `out` is released below, since they belong to that blob.
      program.assign(bytes, len);
    } else if (!hasCff) {
      program = data_;  // unsubsettable: embed the whole file
      cut = false;
    }
    if (out) hb_blob_destroy(out);
    if (sub) hb_face_destroy(sub);
    hb_face_destroy(face);
    return cut;
  }

  // An absent table comes back as an empty blob, so length 0 also means "not there".
  static unsigned tableLength(hb_face_t* face, hb_tag_t tag) {
    hb_blob_t* b = hb_face_reference_table(face, tag);
    const unsigned len = hb_blob_get_length(b);
    hb_blob_destroy(b);
    return len;
  }

  // Builds the /W array from the same advance() that measuring uses. Glyphs 0, 5 and 6 with widths
  // 500, 600 and 610 give [0 [500] 5 [600 610]].
  QPDFObjectHandle widthArray(const std::map<unsigned, char32_t>& glyphs) const {
    // [first [w w ...] first [w ...]] with one run per block of consecutive glyph ids.
    auto w = QPDFObjectHandle::newArray();
    auto run = QPDFObjectHandle::newArray();
    // No glyph id equals -1, so the first glyph opens a run; the empty starting array is skipped
    // by the count test.
    long long next = -1;
    for (const auto& [gid, cp] : glyphs) {
      if (static_cast<long long>(gid) != next) {
        if (run.getArrayNItems() > 0) w.appendItem(run);
        w.appendItem(QPDFObjectHandle::newInteger(gid));
        // A new array rather than a cleared one: the handle just appended to `w` still refers to
        // the old array.
        run = QPDFObjectHandle::newArray();
      }
      run.appendItem(number(advance(gid)));
      next = static_cast<long long>(gid) + 1;
    }
    if (run.getArrayNItems() > 0) w.appendItem(run);
    return w;
  }

  // Writes the CMap that lets a reader copy and search the text. A glyph with a single character
  // uses it, otherwise its entry in texts_; with neither, and for .notdef, no mapping is written.
  static std::string toUnicode(const std::map<unsigned, char32_t>& glyphs,
                               const std::map<unsigned, std::u32string>& texts) {
    std::vector<std::pair<unsigned, std::u32string>> map;
    for (const auto& [gid, cp] : glyphs) {
      if (gid == 0) continue;
      if (cp != 0) map.emplace_back(gid, std::u32string(1, cp));
      else if (auto t = texts.find(gid); t != texts.end()) map.emplace_back(gid, t->second);
    }
    std::ostringstream s;
    s << "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
         "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
         "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
         "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    // A bfchar block may hold at most 100 entries, so 250 mappings go out as blocks of 100, 100
    // and 50.
    for (std::size_t i = 0; i < map.size(); i += 100) {
      const std::size_t end = std::min(map.size(), i + 100);
      s << (end - i) << " beginbfchar\n";
      for (std::size_t k = i; k < end; ++k) {
        s << '<' << hex4(map[k].first) << "> <";
        for (char32_t cp : map[k].second) s << utf16Hex(cp);
        s << ">\n";
      }
      s << "endbfchar\n";
    }
    s << "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    return s.str();
  }

  int flags() const {
    int f = 4;  // symbolic: glyphs are addressed by id, not by a standard encoding
    if (FT_IS_FIXED_WIDTH(face_)) f |= 1;
    // The table pointer is null when the font has no OS/2 table, and FreeType also marks a missing
    // one with version 0xFFFF; both are tested wherever the table is read.
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face_, FT_SFNT_OS2));
    // Panose: Latin text family with a serif style below "normal sans".
    if (os2 && os2->version != 0xFFFF && os2->panose[0] == 2 && os2->panose[1] >= 2 && os2->panose[1] <= 10) {
      f |= 2;
    }
    if ((face_->style_flags & FT_STYLE_FLAG_ITALIC) || italicAngle() != 0) f |= 64;
    return f;
  }

  double italicAngle() const {
    auto* post = static_cast<TT_Postscript*>(FT_Get_Sfnt_Table(face_, FT_SFNT_POST));
    if (!post) return 0;
    // The table stores the angle as 16.16 fixed point: -786432 / 65536 = -12 degrees, negative for
    // a slant to the right.
    return roundTo3(static_cast<double>(post->italicAngle) / 65536.0);
  }

  double capHeight() const {
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face_, FT_SFNT_OS2));
    // sCapHeight exists from version 2 of the table on; older fonts and those that leave it at
    // zero fall back to the ascent.
    if (os2 && os2->version != 0xFFFF && os2->version >= 2 && os2->sCapHeight > 0) {
      return toGlyphSpace(os2->sCapHeight);
    }
    return ascent(1000);
  }

  int stemV() const {
    // Fonts carry no stem width; estimate it from the weight class as is customary.
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face_, FT_SFNT_OS2));
    double weight = (os2 && os2->version != 0xFFFF && os2->usWeightClass > 0)
                        ? os2->usWeightClass
                        : ((face_->style_flags & FT_STYLE_FLAG_BOLD) ? 700 : 400);
    // Weight 400 gives 50 + 6.15² ≈ 88, and weight 700 gives 50 + 10.77² ≈ 166.
    return static_cast<int>(std::lround(50 + (weight / 65) * (weight / 65)));
  }

  QPDF& doc_;
  FT_Face face_ = nullptr;
  std::string data_;  // the font file; FreeType and HarfBuzz read it in place
  int faceIndex_;
  // The number of fonts loaded before this one; it keeps subset tags apart within a document.
  int serial_;
  double upem_ = 1000;
  std::string psName_;
  QPDFObjectHandle dict_;
  std::unordered_map<char32_t, Glyph> glyphs_;
  std::vector<double> widths_;                // by glyph id; below 0 while not asked for
  std::map<unsigned, char32_t> used_;         // glyph id -> the character it was written for
  std::map<unsigned, std::u32string> texts_;  // glyphs standing for several characters
  hb_font_t* hb_ = nullptr;

  // Created at the first shaping, so a font that is just measured does without it. The font keeps
  // its own reference to the face.
  hb_font_t* hbFont() {
    if (!hb_) {
      hb_blob_t* blob =
          hb_blob_create(data_.data(), static_cast<unsigned>(data_.size()), HB_MEMORY_MODE_READONLY, nullptr, nullptr);
      hb_face_t* face = hb_face_create(blob, static_cast<unsigned>(faceIndex_));
      hb_blob_destroy(blob);
      hb_ = hb_font_create(face);
      hb_face_destroy(face);
      // With the scale equal to the units per em, HarfBuzz reports positions in font units, which
      // is what toGlyphSpace() expects.
      hb_font_set_scale(hb_, static_cast<int>(upem_), static_cast<int>(upem_));
    }
    return hb_;
  }

  // A buffer holding `utf8` shaped in `direction` (guessed when invalid), one cluster per
  // grapheme at least.
  hb_buffer_t* shapedBuffer(const std::string& utf8, hb_direction_t direction) {
    // The caller owns the returned buffer and must destroy it.
    hb_buffer_t* buf = hb_buffer_create();
    hb_buffer_add_utf8(buf, utf8.data(), static_cast<int>(utf8.size()), 0, static_cast<int>(utf8.size()));
    hb_buffer_guess_segment_properties(buf);
    // Guessing fills in script, language and direction from the text, so the caller's direction
    // has to be set after it to prevail.
    if (direction != HB_DIRECTION_INVALID) hb_buffer_set_direction(buf, direction);
    hb_buffer_set_cluster_level(buf, HB_BUFFER_CLUSTER_LEVEL_MONOTONE_GRAPHEMES);
    hb_shape(hbFont(), buf, nullptr, 0);
    return buf;
  }
};

}  // namespace

// FreeType starts with the first font loaded: most runs set no text, and its start (every
// module's code and tables) added about 0.4 MiB to their peak.
PdfFontSet::PdfFontSet(QPDF& doc) : doc_(doc) {}

PdfFontSet::~PdfFontSet() {
  requests_.clear();
  fonts_.clear();  // faces go before their library
  if (ft_) FT_Done_FreeType(ft_);
}

// Remembers the answer per family and full style number, null included, so a family that cannot be
// found is resolved once. Styles that lead to the same face still share one font, because load()
// keys on the file.
PdfFont* PdfFontSet::get(const std::string& family, std::uint32_t style) {
  const std::string request = family + '\n' + std::to_string(style);
  if (auto it = requests_.find(request); it != requests_.end()) return it->second;

  PdfFont* font = nullptr;
  if (auto face = resolveFontFace(family, isBold(style), isItalic(style))) font = load(*face);
  requests_.emplace(request, font);
  return font;
}

// Returns the one FtFont for a face, opening it if needed. The set keeps ownership, and the
// pointer holds until the set is destroyed, as entries are not removed before that. This also
// makes the map's size a fresh serial for the next font. A face that cannot be opened gives null
// and leaves no entry.
PdfFont* PdfFontSet::load(const FontFace& face) {
  if (!ft_) {
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) != 0) return nullptr;
    ft_ = lib;
  }
  const std::string key = face.file + '#' + std::to_string(face.index);
  if (auto it = fonts_.find(key); it != fonts_.end()) return it->second.get();
  auto owned = FtFont::load(doc_, ft_, face.file, face.index, static_cast<int>(fonts_.size()));
  if (!owned) return nullptr;
  PdfFont* font = owned.get();
  fonts_.emplace(key, std::move(owned));
  return font;
}

// Splits text by the font that can draw it, preferring `font` for each character. A character that
// the fallback cannot supply either stays with `font` and shows its .notdef. If just the middle
// one of three characters needs a fallback, three runs result; neighbours with the same font are
// merged.
std::vector<PdfTextRun> PdfFontSet::runs(PdfFont* font, std::uint32_t style, const std::string& utf8) {
  std::vector<PdfTextRun> out;
  if (!font) return out;
  for (char32_t cp : utf8::decode(utf8)) {
    PdfFont* use = font;
    if (!font->covers(cp)) {
      auto face = resolveFallbackFace(cp, isBold(style), isItalic(style));
      PdfFont* other = face ? load(*face) : nullptr;
      if (other && other->covers(cp)) use = other;
    }
    if (out.empty() || out.back().font != use) out.push_back({use, {}});
    utf8::append(out.back().utf8, cp);
  }
  return out;
}

namespace {

enum class Dir { Right, Left, Number, Neutral };

// Right-to-left scripts against the rest; digits run left to right; spaces, punctuation and
// marks go with the run they stand in.
Dir direction(char32_t cp) {
  if ((cp >= 0x0590 && cp <= 0x08FF) || (cp >= 0xFB1D && cp <= 0xFDFF) || (cp >= 0xFE70 && cp <= 0xFEFF) ||
      (cp >= 0x10800 && cp <= 0x10FFF) || (cp >= 0x1E800 && cp <= 0x1EFFF)) {
    // These blocks also hold digits and marks, so the category is checked before the answer is
    // Right: the Arabic-Indic digit U+0661 is a Number.
    const auto c = hb_unicode_general_category(hb_unicode_funcs_get_default(), cp);
    if (c == HB_UNICODE_GENERAL_CATEGORY_DECIMAL_NUMBER) return Dir::Number;
    if (c == HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK || c == HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK ||
        c == HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK)
      return Dir::Neutral;
    return Dir::Right;
  }
  switch (hb_unicode_general_category(hb_unicode_funcs_get_default(), cp)) {
    case HB_UNICODE_GENERAL_CATEGORY_UPPERCASE_LETTER:
    case HB_UNICODE_GENERAL_CATEGORY_LOWERCASE_LETTER:
    case HB_UNICODE_GENERAL_CATEGORY_TITLECASE_LETTER:
    case HB_UNICODE_GENERAL_CATEGORY_MODIFIER_LETTER:
    case HB_UNICODE_GENERAL_CATEGORY_OTHER_LETTER:
    // Outside the right-to-left blocks a spacing mark counts as Left like the letters, while
    // non-spacing marks fall to the default.
    case HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK: return Dir::Left;
    case HB_UNICODE_GENERAL_CATEGORY_DECIMAL_NUMBER: return Dir::Number;
    default: return Dir::Neutral;
  }
}

}  // namespace

// Lays out one line and returns its runs in visual order, from left to right. Recent lines are
// kept with the latest used at the front. The reference points into that list and holds until its
// line is pushed out by newer ones, so callers should not keep it across many calls.
const std::vector<PdfShapedRun>& PdfFontSet::shaped(PdfFont* font, std::uint32_t style, const std::string& utf8) {
  for (auto it = lines_.begin(); it != lines_.end(); ++it) {
    if (it->font == font && it->style == style && it->utf8 == utf8) {
      // Splicing relinks the node without copying it, so references to kept lines remain valid.
      lines_.splice(lines_.begin(), lines_, it);
      return lines_.front().runs;
    }
  }
  if (lines_.size() >= kKeptLines) lines_.pop_back();
  lines_.push_front({font, style, utf8, {}});
  std::vector<PdfShapedRun>& out = lines_.front().runs;
  if (!font) return out;
  const std::u32string cps = utf8::decode(utf8);
  // The first letter decides the paragraph's direction; digits, spaces and punctuation before it
  // do not count. Text without letters is laid out left to right.
  bool paragraphRtl = false;
  for (char32_t cp : cps) {
    const Dir d = direction(cp);
    if (d == Dir::Right || d == Dir::Left) {
      paragraphRtl = d == Dir::Right;
      break;
    }
  }
  // Runs of one direction, in logical order.
  std::vector<std::pair<bool, std::string>> runs;
  for (char32_t cp : cps) {
    const Dir d = direction(cp);
    // Neutral characters continue the current run, or take the paragraph's direction at the start.
    // A Hebrew word, a space, "12" and another space become a right-to-left run of word and space,
    // then a left-to-right run "12 ".
    bool rtl = runs.empty() ? paragraphRtl : runs.back().first;
    if (d == Dir::Right) rtl = true;
    else if (d == Dir::Left || d == Dir::Number) rtl = false;
    if (runs.empty() || runs.back().first != rtl) runs.push_back({rtl, {}});
    utf8::append(runs.back().second, cp);
  }
  std::vector<std::vector<PdfShapedRun>> shapedRuns;
  std::size_t offset = 0;
  for (const auto& [rtl, text] : runs) {
    auto& pieces = shapedRuns.emplace_back();
    for (auto& piece : this->runs(font, style, text)) {
      PdfShapedRun r;
      r.font = piece.font;
      r.utf8 = std::move(piece.utf8);
      // Counts the bytes of the pieces before this one in logical order, so it has to be taken
      // before the reversals below; it leads from a run on the page back to its place in the text.
      r.offset = offset;
      offset += r.utf8.size();
      r.glyphs = r.font->shape(r.utf8, rtl, r.direct);
      r.rtl = rtl;
      pieces.push_back(std::move(r));
    }
    // HarfBuzz has already put the glyphs inside a piece in visual order; here the pieces of a
    // right-to-left run follow suit.
    if (rtl) std::reverse(pieces.begin(), pieces.end());
  }
  // In a right-to-left paragraph the first run stands rightmost: logical runs A, B, C are drawn as
  // C, B, A. The inner order of a run is not touched.
  if (paragraphRtl) std::reverse(shapedRuns.begin(), shapedRuns.end());
  for (auto& pieces : shapedRuns) {
    for (auto& r : pieces) out.push_back(std::move(r));
  }
  return out;
}

// Completes the fonts after all text has been encoded and returns the PDF version they call for.
std::string PdfFontSet::finish() {
  bool openType = false;
  // The call stands left of ||, so a font is finished even when an earlier one has set the flag.
  // The cast holds because load() puts nothing but FtFont objects into the map.
  for (auto& [key, font] : fonts_) openType = static_cast<FtFont*>(font.get())->finish() || openType;
  return openType ? "1.6" : "1.3";
}

// Builds the list once per process: the three base families first, then the installed ones sorted
// without regard to case.
std::vector<std::string> PdfFontSet::families() {
  static const std::vector<std::string> list = [] {
    auto lower = [](std::string s) {
      for (char& c : s) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      }
      return s;
    };
    const std::vector<std::string> base = {"Helvetica", "Times", "Courier"};
    std::vector<std::string> rest;
    for (auto& name : installedFontFamilies()) {
      const std::string l = lower(name);
      // The base names already lead the list, so an installed family of the same name is not
      // repeated.
      if (l == "helvetica" || l == "times" || l == "courier") continue;
      rest.push_back(std::move(name));
    }
    std::sort(rest.begin(), rest.end(), [&](const std::string& a, const std::string& b) {
      const std::string la = lower(a), lb = lower(b);
      // Names that differ just in case are ordered by their bytes, which makes the survivor of the
      // removal below predictable: "ARIAL" sorts before "Arial" and is kept.
      return la != lb ? la < lb : a < b;
    });
    // unique() compares neighbours, so it needs the case-blind sort above to bring equal names
    // together.
    rest.erase(std::unique(rest.begin(), rest.end(),
                           [&](const std::string& a, const std::string& b) { return lower(a) == lower(b); }),
               rest.end());
    std::vector<std::string> all = base;
    all.insert(all.end(), rest.begin(), rest.end());
    return all;
  }();
  return list;
}
