#pragma once
// Fonts of one output document: resolved through fontconfig, measured with FreeType, embedded
// as subsets (HarfBuzz) with a ToUnicode map so text stays extractable. The font module's code;
// the engine uses it only through PdfFonts, below.
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct FT_LibraryRec_;
struct hb_font_t;
struct FontFace;  // font_resolve.h

class PdfFont {
 public:
  virtual ~PdfFont() = default;
  // The indirect font dictionary to list under /Font in a page's or form's resources.
  // It is complete only after PdfFonts::finish().
  virtual QPDFObjectHandle dictionary() = 0;
  // Advance width of UTF-8 text at `size` points.
  virtual double width(const std::string& utf8, double size) = 0;
  // Ascent (positive) and descent (negative) at `size` points.
  virtual double ascent(double size) const = 0;
  virtual double descent(double size) const = 0;
  // The bytes of a PDF string operand showing `utf8` with this font (records the glyphs used
  // so that the subset holds them).
  virtual std::string encode(const std::string& utf8) = 0;
  // Whether the font has a glyph for the character.
  virtual bool covers(char32_t cp) = 0;

  // One shaped glyph: its id, where the pen goes after it and how far it sits off the pen, in
  // glyph space (1/1000 em), and the characters it stands for (its cluster's, given to the
  // first of its glyphs that advances the pen, "" for the others; in a right-to-left run in the
  // order drawn, since readers put right-to-left text back into logical order themselves).
  struct Glyph {
    unsigned gid = 0;
    double advance = 0, xOffset = 0, yOffset = 0;
    std::string text;
    std::size_t cluster = 0;  // where its cluster's characters start in the shaped text (bytes)
  };
  // `utf8` shaped with HarfBuzz (kerning, ligatures, the forms a script needs), left to right
  // as drawn; `rtl` shapes it as a right-to-left run. `direct` tells whether the glyphs are
  // the characters' own glyphs one for one in order, so that the font's character map alone
  // reads the text back.
  virtual std::vector<Glyph> shape(const std::string& utf8, bool rtl, bool& direct) = 0;
  // The advance the font's /W array gives a glyph, in glyph space.
  virtual double glyphWidth(unsigned gid) = 0;
  // The two bytes that show a shaped glyph (records it for the subset and the text map).
  virtual std::string encodeGlyph(const Glyph& glyph) = 0;
};

// Glyphs [first, end) of a shaped text that stand for its characters [from, to) (bytes): a
// character with its marks, a syllable, a ligature.
struct PdfGlyphCluster {
  std::size_t first = 0, end = 0, from = 0, to = 0;
};
// The clusters of `glyphs`, shaped from a text of `textSize` bytes, in the order drawn: the
// glyphs of a cluster lie together (shaping keeps clusters monotone), and its characters run up
// to those of the next cluster of the text.
std::vector<PdfGlyphCluster> glyphClusters(const std::vector<PdfFont::Glyph>& glyphs, std::size_t textSize);

// A piece of text and the font that draws it.
struct PdfTextRun {
  PdfFont* font = nullptr;
  std::string utf8;
};

// A piece of text shaped in one font and direction.
struct PdfShapedRun {
  PdfFont* font = nullptr;
  std::string utf8;        // the characters, in logical order
  std::size_t offset = 0;  // where `utf8` starts in the line (bytes, after decoding)
  std::vector<PdfFont::Glyph> glyphs;
  bool direct = true;
  bool rtl = false;
  double width(double size) const;  // the sum of the advances at `size` points
  std::vector<PdfGlyphCluster> clusters() const { return glyphClusters(glyphs, utf8.size()); }
};

// The fonts of one output document, as the engine uses them: PdfFontSet, made by the font
// module (font_module.h), which the engine loads when a run first sets text.
class PdfFonts {
 public:
  virtual ~PdfFonts() = default;
  // The font for a family name and a style code (PdfEngine::Style*); the same object for the
  // same request. nullptr when the family cannot be resolved.
  virtual PdfFont* get(const std::string& family, std::uint32_t style) = 0;
  // `utf8` cut into runs: characters `font` lacks go to an installed font that has them (of
  // the weight and slant of `style`); characters no font has stay with `font`.
  virtual std::vector<PdfTextRun> runs(PdfFont* font, std::uint32_t style, const std::string& utf8) = 0;
  // `utf8` as drawn, left to right: cut into runs of one direction (right-to-left scripts
  // against the rest, the paragraph's direction from its first strong character), each cut by
  // font coverage as runs() does and shaped. The last lines are kept, so measuring a line and
  // then drawing it shapes it once, and so do sheets that repeat their labels; the result is
  // valid until the next call.
  virtual const std::vector<PdfShapedRun>& shaped(PdfFont* font, std::uint32_t style, const std::string& utf8) = 0;
  // Embeds the subsets of every font used. Call once, before the document is written. The PDF
  // version the embedded programs need: "1.6" where one is an OpenType program, else "1.3".
  virtual std::string finish() = 0;
};

class PdfFontSet : public PdfFonts {
 public:
  explicit PdfFontSet(QPDF& doc);
  ~PdfFontSet() override;
  PdfFontSet(const PdfFontSet&) = delete;
  PdfFontSet& operator=(const PdfFontSet&) = delete;
  PdfFont* get(const std::string& family, std::uint32_t style) override;
  std::vector<PdfTextRun> runs(PdfFont* font, std::uint32_t style, const std::string& utf8) override;
  const std::vector<PdfShapedRun>& shaped(PdfFont* font, std::uint32_t style, const std::string& utf8) override;
  std::string finish() override;
  // Installed families: "Helvetica", "Times", "Courier" first, then the others, sorted, unique.
  static std::vector<std::string> families();

 private:
  QPDF& doc_;
  FT_LibraryRec_* ft_ = nullptr;
  std::map<std::string, std::unique_ptr<PdfFont>> fonts_;  // by face (file and index)
  std::map<std::string, PdfFont*> requests_;               // by family and style, misses too
  struct ShapedLine {
    PdfFont* font = nullptr;
    std::uint32_t style = 0;
    std::string utf8;
    std::vector<PdfShapedRun> runs;
  };
  static constexpr std::size_t kKeptLines = 32;
  std::list<ShapedLine> lines_;  // the most recently asked for first
  PdfFont* load(const FontFace& face);
};
