#pragma once
// Fonts of one output document: resolved through fontconfig, measured with FreeType, embedded
// as subsets (HarfBuzz) with a ToUnicode map so text stays extractable. Used by PdfEngine only.
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct FT_LibraryRec_;
struct FontFace;  // font_resolve.h

class PdfFont {
 public:
  virtual ~PdfFont() = default;
  // The indirect font dictionary to list under /Font in a page's or form's resources.
  // It is complete only after PdfFontSet::finish().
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
};

// A piece of text and the font that draws it.
struct PdfTextRun {
  PdfFont* font = nullptr;
  std::string utf8;
};

class PdfFontSet {
 public:
  explicit PdfFontSet(QPDF& doc);
  ~PdfFontSet();
  PdfFontSet(const PdfFontSet&) = delete;
  PdfFontSet& operator=(const PdfFontSet&) = delete;
  // The font for a family name and a style code (PdfEngine::Style*); the same object for the
  // same request. nullptr when the family cannot be resolved.
  PdfFont* get(const std::string& family, std::uint32_t style);
  // `utf8` cut into runs: characters `font` lacks go to an installed font that has them (of
  // the weight and slant of `style`); characters no font has stay with `font`.
  std::vector<PdfTextRun> runs(PdfFont* font, std::uint32_t style, const std::string& utf8);
  // Embeds the subsets of every font used. Call once, before the document is written.
  void finish();
  // Installed families: "Helvetica", "Times", "Courier" first, then the others, sorted, unique.
  static std::vector<std::string> families();

 private:
  QPDF& doc_;
  FT_LibraryRec_* ft_ = nullptr;
  std::map<std::string, std::unique_ptr<PdfFont>> fonts_;  // by face (file and index)
  std::map<std::string, PdfFont*> requests_;               // by family and style, misses too
  PdfFont* load(const FontFace& face);
};
