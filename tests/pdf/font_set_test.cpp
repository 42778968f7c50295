// Fonts of an output document, exercised on a QPDF document built here: what is measured must
// be what a viewer draws, and the text must come back out of the written file.
#include <gtest/gtest.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "font_test_helpers.h"
#include "pdf/pdf_engine.h"
#include "pdf/fonts/pdf_font.h"
#include "support/pdf_inspector.h"
#include "support/temp_dir.h"

namespace {

// Runs a program without a shell; its exit code and its stdout and stderr together.
struct CommandResult {
  // A negative status marks a result that no program has filled in yet; run() overwrites it.
  int status = -1;
  std::string output;
};

CommandResult run(const std::vector<std::string>& argv) {
  CommandResult r;
  r.status = testsupport::runProgram(argv, &r.output);
  return r;
}

// Writes two uppercase digits per byte, high half first, so byte 0xC3 becomes "C3". Reading each
// byte as unsigned keeps the index into the digits within 0 to 15 for bytes above 0x7F.
std::string hex(const std::string& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    out.push_back(digits[c >> 4]);
    out.push_back(digits[c & 15]);
  }
  return out;
}

// A document with one page per line of text, each shown with `font` at `size`.
class FontDoc {
 public:
  FontDoc() { doc.emptyPDF(); }

  // Encodes each line through the font and writes the codes as a PDF hex string, then lists the
  // font's dictionary on the page as /F1. The tests add pages before they call finish() on the
  // font set, and write the file only after that. With no lines the page still lists the font but
  // shows nothing.
  void addPage(PdfFont* font, const std::vector<std::string>& lines, double size = 12) {
    std::string content = "BT /F1 " + std::to_string(size) + " Tf 72 700 Td\n";
    // Td moves relative to the start of the current line, so the first line sits at y 700, the
    // second at 680, and x stays at 72.
    for (const auto& line : lines) content += "<" + hex(font->encode(line)) + "> Tj 0 -20 Td\n";
    content += "ET\n";
    auto fonts = QPDFObjectHandle::newDictionary();
    fonts.replaceKey("/F1", font->dictionary());
    auto resources = QPDFObjectHandle::newDictionary();
    resources.replaceKey("/Font", fonts);
    auto page = doc.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 595 842] >>"));
    page.replaceKey("/Resources", resources);
    page.replaceKey("/Contents", QPDFObjectHandle::newStream(&doc, content));
    // The false argument appends the page at the end, so page indexes in the written file follow
    // the order of the addPage calls.
    QPDFPageDocumentHelper(doc).addPage(QPDFPageObjectHelper(page), false);
  }

  void write(const std::string& path) {
    QPDFWriter w(doc, path.c_str());
    w.write();
  }

  // The tests build their PdfFontSet on this document and declare it after the FontDoc, so the set
  // is destroyed before the document is.
  QPDF doc;
};

// The font dictionary under /F1 of a page of a written file.
QPDFObjectHandle pageFont(QPDF& pdf, int page = 0) {
  auto pages = QPDFPageDocumentHelper(pdf).getAllPages();
  return pages.at(page).getObjectHandle().getKey("/Resources").getKey("/Font").getKey("/F1");
}

using fonttest::widthsOf;

// Takes the name from the descendant font and drops the leading slash of the PDF name; a subset
// tag such as "ABCDEF+" stays on and callers strip it.
std::string baseFontOf(QPDFObjectHandle font) {
  return font.getKey("/DescendantFonts").getArrayItem(0).getKey("/BaseFont").getName().substr(1);
}

constexpr std::uint32_t kNormal = PdfEngine::StyleNormal;

struct TextCase {
  const char* family;
  const char* cidSubtype;  // what the installed clone embeds as
  // The descriptor key that holds the font program: /FontFile2 for TrueType outlines, /FontFile3
  // for CFF ones.
  const char* fontFile;
};

class EmbeddedText : public ::testing::TestWithParam<TextCase> {};

// Writes a page, reads the file back with a second QPDF and compares its font dictionary with what
// the live PdfFont reports; outside tools then check the structure, the extracted text and the
// font listing. The font object is still queried after finish(), so its metrics and encoding must
// keep working then.
TEST_P(EmbeddedText, MeasuredWidthsAreTheEmbeddedWidthsAndTheTextExtracts) {
  const TextCase& c = GetParam();
  // The first line mixes Latin and Cyrillic letters as UTF-8. The second has pairs such as AV and
  // WA that kerning would pull together, which would make the measured width differ from the plain
  // sum of the /W entries.
  const std::vector<std::string> lines = {"Zo\xC3\xAB_\xD0\x81\xD0\xB6\xD0\xB8\xD0\xBA.pdf",
                                          "Invoice 2024 (proof) AVAWAY"};
  testsupport::TempDir dir;
  const std::string out = dir.file("text.pdf");
  {
    FontDoc d;
    PdfFontSet fonts(d.doc);
    PdfFont* font = fonts.get(c.family, kNormal);
    ASSERT_NE(font, nullptr);
    d.addPage(font, lines, 11);
    (void)fonts.finish();
    d.write(out);

    QPDF back;
    back.processFile(out.c_str());
    auto dict = pageFont(back);
    EXPECT_EQ(dict.getKey("/Subtype").getName(), "/Type0");
    EXPECT_EQ(dict.getKey("/Encoding").getName(), "/Identity-H");
    auto cid = dict.getKey("/DescendantFonts").getArrayItem(0);
    EXPECT_EQ(cid.getKey("/Subtype").getName(), c.cidSubtype);
    auto descriptor = cid.getKey("/FontDescriptor");
    ASSERT_TRUE(descriptor.getKey(c.fontFile).isStream());
    for (const char* key : {"/Flags", "/FontBBox", "/ItalicAngle", "/Ascent", "/Descent", "/CapHeight", "/StemV"}) {
      EXPECT_TRUE(descriptor.hasKey(key)) << key;
    }
    // /Ascent and /Descent are in thousandths of an em, hence the size of 1000; the tolerance of
    // 0.5 leaves room for values rounded to whole units.
    EXPECT_NEAR(descriptor.getKey("/Ascent").getNumericValue(), font->ascent(1000), 0.5);
    EXPECT_NEAR(descriptor.getKey("/Descent").getNumericValue(), font->descent(1000), 0.5);

    // A viewer advances by /W; the measured width must agree with it glyph for glyph.
    const auto widths = widthsOf(dict);
    for (const auto& line : lines) {
      const std::string codes = font->encode(line);
      double sum = 0;
      for (std::size_t i = 0; i + 1 < codes.size(); i += 2) {
        // Under Identity-H each code is two bytes, high byte first, and is used here directly as
        // the glyph id: bytes 0x01 0x2C give 256 + 44 = 300.
        const int gid = (static_cast<unsigned char>(codes[i]) << 8) | static_cast<unsigned char>(codes[i + 1]);
        ASSERT_TRUE(widths.count(gid)) << "glyph " << gid << " missing from /W";
        // Glyph 0 is .notdef, so this fails if the font lacks a character of the line.
        EXPECT_NE(gid, 0) << line;
        sum += widths.at(gid);
      }
      // Widths in /W are thousandths of an em, so a sum of 5000 at size 11 is 55 points.
      EXPECT_NEAR(font->width(line, 11), sum * 11 / 1000, 1e-9) << line;
      EXPECT_NEAR(font->width(line, 22), 2 * font->width(line, 11), 1e-9);
    }
  }

  std::string report;
  EXPECT_TRUE(testsupport::qpdfCheck(out, &report)) << report;
  const std::string text = testsupport::extractText(out);
  for (const auto& line : lines) EXPECT_NE(text.find(line), std::string::npos) << text;
  const auto listed = run({"pdffonts", out});
  EXPECT_NE(listed.output.find("yes yes yes"), std::string::npos) << listed.output;  // emb sub uni
}

INSTANTIATE_TEST_SUITE_P(Families, EmbeddedText,
                         ::testing::Values(TextCase{"Helvetica", "/CIDFontType0", "/FontFile3"},
                                           TextCase{"DejaVu Sans", "/CIDFontType2", "/FontFile2"}),
                         [](const auto& p) {
                           // Test names may hold only letters, digits and underscores, so the
                           // subtype with its slash can't serve as one. Comparing with a
                           // std::string compares the text rather than two pointers.
                           return p.param.cidSubtype == std::string("/CIDFontType0") ? "Cff" : "TrueType";
                         });

// Horizontal extent, in pixels, of the dark pixels of a binary PGM (P5, 8 bit).
struct Ink {
  // Both edges are inclusive pixel columns, and -1 means no dark pixel was found: left 75 and
  // right 300 make a width of 226, while an empty Ink has width 0.
  int left = -1, right = -1;
  int width() const { return left < 0 ? 0 : right - left + 1; }
};

// Returns an empty Ink when the header doesn't parse or the pixel data is shorter than w times h,
// so a bad image shows up as failed expectations instead of a read past the end.
Ink inkOf(const std::string& pgm) {
  Ink ink;
  int w = 0, h = 0, max = 0, used = 0;
  // %n stores how many characters were read but isn't counted in the result, so a full match
  // returns 3. For "P5 595 842 255" it stores 14; one whitespace byte follows and the pixels begin
  // at offset 15.
  if (std::sscanf(pgm.c_str(), "P5 %d %d %d%n", &w, &h, &max, &used) != 3) return ink;
  const std::size_t start = static_cast<std::size_t>(used) + 1;
  if (pgm.size() < start + static_cast<std::size_t>(w) * h) return ink;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // Only pixels darker than middle grey count, so faint antialiased edges don't widen the
      // extent.
      if (static_cast<unsigned char>(pgm[start + static_cast<std::size_t>(y) * w + x]) < 128) {
        if (ink.left < 0 || x < ink.left) ink.left = x;
        if (x > ink.right) ink.right = x;
      }
    }
  }
  return ink;
}

class RenderedText : public ::testing::TestWithParam<const char*> {};

// The embedded program must be one the renderer accepts (a broken one makes it substitute or
// draw nothing), and the ink must span what was measured.
TEST_P(RenderedText, DrawsAsWideAsMeasured) {
  // The straight stems of H reach close to both sides of its advance width, so the ink of a row of
  // them nearly fills the measured width.
  const std::string text = "HHHHHHHH";
  testsupport::TempDir dir;
  double measured = 0;
  {
    FontDoc d;
    PdfFontSet fonts(d.doc);
    PdfFont* font = fonts.get(GetParam(), kNormal);
    ASSERT_NE(font, nullptr);
    measured = font->width(text, 40);
    d.addPage(font, {text}, 40);
    (void)fonts.finish();
    d.write(dir.file("r.pdf"));
  }
  // At 72 dpi one pixel is one point, so pixel columns compare directly with page coordinates and
  // measured widths. With -singlefile the output is r.pgm, with no page number in its name.
  const auto render = run({"pdftoppm", "-gray", "-r", "72", "-singlefile", dir.file("r.pdf"), dir.file("r")});
  ASSERT_EQ(render.status, 0) << render.output;
  // Exit code 0 alone isn't enough: the renderer can complain about a font on stderr and still
  // finish, and run() captures that too.
  EXPECT_EQ(render.output, "");
  const Ink ink = inkOf(testsupport::readFile(dir.file("r.pgm")));
  EXPECT_GE(ink.left, 72 - 1);
  EXPECT_LE(ink.left, 72 + 8);  // the first H's left side bearing
  // The ink is a little narrower than the measurement because of the side bearings at both ends.
  // With an H of 722/1000 em, eight at size 40 measure about 231 points, and the ink must exceed
  // about 196.
  EXPECT_GT(ink.width(), 0.85 * measured);
  EXPECT_LT(ink.width(), measured + 1);
}

INSTANTIATE_TEST_SUITE_P(Families, RenderedText, ::testing::Values("Helvetica", "DejaVu Sans"),
                         [](const auto& p) { return p.param == std::string("Helvetica") ? "Cff" : "TrueType"; });

TEST(FontSubset, HoldsOnlyTheGlyphsUsed) {
  FontDoc d;
  PdfFontSet fonts(d.doc);
  PdfFont* font = fonts.get("DejaVu Sans", kNormal);
  ASSERT_NE(font, nullptr);
  // Each letter appears twice, so a repeated character must not add a second entry to the subset.
  d.addPage(font, {"abcabc"});
  (void)fonts.finish();
  testsupport::TempDir dir;
  d.write(dir.file("s.pdf"));
  QPDF back;
  back.processFile(dir.file("s.pdf").c_str());
  auto dict = pageFont(back);
  // .notdef plus a, b, c
  EXPECT_EQ(widthsOf(dict).size(), 4u);
  auto stream = dict.getKey("/DescendantFonts").getArrayItem(0).getKey("/FontDescriptor").getKey("/FontFile2");
  // Generalized decoding undoes the stream's compression, so the size compared below is that of
  // the font program itself, not of its packed form.
  const auto size = stream.getStreamData(qpdf_dl_generalized)->getSize();
  EXPECT_LT(size, testsupport::fileSize("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf") / 4);
  const std::string name = baseFontOf(dict);
  // A subset name is six letters, a plus sign and the font's name, so it must be longer than 7
  // characters before index 6 and the rest are looked at.
  ASSERT_GT(name.size(), 7u);
  EXPECT_EQ(name[6], '+');
  EXPECT_EQ(name.substr(7), "DejaVuSans");
}

// Looking a font up and measuring with it must not put it in the file; only the font that
// addPage() encodes with and lists may appear. "Roman" would show that the Times face,
// NimbusRoman, got in.
TEST(FontSubset, FontsNeverShownAreNotEmbedded) {
  FontDoc d;
  PdfFontSet fonts(d.doc);
  PdfFont* shown = fonts.get("Helvetica", kNormal);
  PdfFont* measuredOnly = fonts.get("Times", kNormal);
  ASSERT_NE(shown, nullptr);
  ASSERT_NE(measuredOnly, nullptr);
  EXPECT_GT(measuredOnly->width("measured", 10), 0);
  d.addPage(shown, {"x"});
  (void)fonts.finish();
  testsupport::TempDir dir;
  d.write(dir.file("u.pdf"));
  const auto listed = run({"pdffonts", dir.file("u.pdf")});
  EXPECT_NE(listed.output.find("NimbusSans"), std::string::npos) << listed.output;
  EXPECT_EQ(listed.output.find("Roman"), std::string::npos) << listed.output;
}

TEST(FontSubset, AFontListedButNeverShownIsStillComplete) {
  FontDoc d;
  PdfFontSet fonts(d.doc);
  PdfFont* font = fonts.get("Courier", kNormal);
  ASSERT_NE(font, nullptr);
  // With no lines encode() is never called, yet dictionary() is, so finish() has to complete a
  // font that has no used glyphs.
  d.addPage(font, {});
  (void)fonts.finish();
  testsupport::TempDir dir;
  d.write(dir.file("e.pdf"));
  std::string report;
  EXPECT_TRUE(testsupport::qpdfCheck(dir.file("e.pdf"), &report)) << report;
  QPDF back;
  back.processFile(dir.file("e.pdf").c_str());
  EXPECT_TRUE(pageFont(back).getKey("/DescendantFonts").isArray());
}

TEST(FontText, UnknownCharactersAndBrokenUtf8DrawGlyphZero) {
  FontDoc d;
  PdfFontSet fonts(d.doc);
  PdfFont* font = fonts.get("Helvetica", kNormal);
  ASSERT_NE(font, nullptr);
  // The expected number of characters, each of which must become one two-byte code.
  struct Case {
    std::string text;
    std::size_t characters;
  };
  const std::vector<Case> cases = {
      {"\xE4\xB8\xAD\xE6\x96\x87", 2},  // CJK the font lacks
      {"a\xFF"
       "b",
       3},                  // stray byte
      {"a\xE2\x82", 3},     // truncated sequence at the end: one per byte
      {"\xC0\xAF", 2},      // overlong '/'
      {"\xED\xA0\x80", 3},  // surrogate half
      {"", 0},
  };
  for (const auto& c : cases) {
    const std::string codes = font->encode(c.text);
    // For "a", 0xFF, "b" this expects 3 characters and so 6 bytes: a broken byte takes a place of
    // its own and doesn't swallow its neighbours.
    EXPECT_EQ(codes.size(), 2 * c.characters) << hex(c.text);
    EXPECT_TRUE(std::isfinite(font->width(c.text, 12))) << hex(c.text);
  }
  // The string is built from a count and a character because a literal of zero bytes would end at
  // the first one.
  EXPECT_EQ(font->encode("\xE4\xB8\xAD"), std::string(2, '\0'));
  EXPECT_EQ(font->width("", 12), 0);
  // A broken byte must measure the same as U+FFFD, the replacement character, written here as its
  // UTF-8 bytes.
  EXPECT_NEAR(font->width("a\xFF"
                          "b",
                          12),
              font->width("a", 12) + font->width("\xEF\xBF\xBD", 12) + font->width("b", 12), 1e-9);

  d.addPage(font, {"\xE4\xB8\xAD ok \xFF"});
  (void)fonts.finish();
  testsupport::TempDir dir;
  d.write(dir.file("c.pdf"));
  std::string report;
  EXPECT_TRUE(testsupport::qpdfCheck(dir.file("c.pdf"), &report)) << report;
  EXPECT_NE(testsupport::extractText(dir.file("c.pdf")).find("ok"), std::string::npos);
}

TEST(FontMetrics, AscentAboveDescentBelowScaledBySize) {
  QPDF doc;
  doc.emptyPDF();
  PdfFontSet fonts(doc);
  for (const char* family : {"Helvetica", "Times", "Courier", "DejaVu Sans"}) {
    PdfFont* font = fonts.get(family, kNormal);
    ASSERT_NE(font, nullptr) << family;
    EXPECT_GT(font->ascent(10), 5) << family;
    EXPECT_LT(font->ascent(10), 12) << family;
    // Descent is negative, since it is measured upward from the baseline: at size 10 it must lie
    // between -4 and -1.
    EXPECT_LT(font->descent(10), -1) << family;
    EXPECT_GT(font->descent(10), -4) << family;
    EXPECT_NEAR(font->ascent(20), 2 * font->ascent(10), 1e-9);
  }
  // Metric clones keep the classic widths: Helvetica "a" is 556/1000 em, Courier is 600.
  EXPECT_NEAR(fonts.get("Helvetica", kNormal)->width("a", 10), 5.56, 1e-9);
  // Courier is monospaced, so the narrow i and the wide W each take 600/1000 em: 2 x 0.6 x 10 =
  // 12.
  EXPECT_NEAR(fonts.get("Courier", kNormal)->width("iW", 10), 12.0, 1e-9);
  EXPECT_NEAR(fonts.get("Times", kNormal)->width("a", 10), 4.44, 1e-9);
}

TEST(FontLookup, UnknownFamiliesGiveNothing) {
  QPDF doc;
  doc.emptyPDF();
  PdfFontSet fonts(doc);
  // "Helveticax" checks that a known name followed by more letters isn't accepted as that family.
  for (const char* family : {"No Such Font Family", "", "Helveticax"}) {
    EXPECT_EQ(fonts.get(family, kNormal), nullptr) << family;
  }
  // Family names match whatever their case, and names other than the three base fonts resolve as
  // well.
  EXPECT_NE(fonts.get("helvetica", kNormal), nullptr);
  EXPECT_NE(fonts.get("Arial", kNormal), nullptr);
  EXPECT_NE(fonts.get("Liberation Serif", kNormal), nullptr);
  // Asking again for the same family and style returns the same object, so callers may compare the
  // pointers.
  EXPECT_EQ(fonts.get("Helvetica", kNormal), fonts.get("Helvetica", kNormal));
  // Style 0 (no style chosen) is the regular face.
  EXPECT_EQ(fonts.get("Helvetica", 0), fonts.get("Helvetica", kNormal));
}

struct StyleCase {
  const char* family;
  std::uint32_t style;
  const char* postscriptName;
};

// Selects each face, uses it once, finishes the set and reads the names from the live
// dictionaries; no file is written.
TEST(FontLookup, StyleCodesSelectTheFace) {
  const std::vector<StyleCase> cases = {
      {"Helvetica", PdfEngine::StyleNormal, "NimbusSans-Regular"},
      {"Helvetica", PdfEngine::StyleBold, "NimbusSans-Bold"},
      {"Helvetica", PdfEngine::StyleItalic, "NimbusSans-Italic"},
      {"Helvetica", PdfEngine::StyleBoldItalic, "NimbusSans-BoldItalic"},
      {"Times", PdfEngine::StyleBoldItalic, "NimbusRoman-BoldItalic"},
      {"Courier", PdfEngine::StyleBold, "NimbusMonoPS-Bold"},
      {"DejaVu Sans", PdfEngine::StyleBold, "DejaVuSans-Bold"},
      {"DejaVu Sans", PdfEngine::StyleItalic, "DejaVuSans-Oblique"},
  };
  FontDoc d;
  PdfFontSet fonts(d.doc);
  std::vector<PdfFont*> got;
  for (const auto& c : cases) {
    PdfFont* font = fonts.get(c.family, c.style);
    ASSERT_NE(font, nullptr) << c.postscriptName;
    // No page is added here, so encode() and dictionary() are called directly to do what addPage()
    // does for a shown font.
    font->encode("x");
    got.push_back(font);
    font->dictionary();
  }
  (void)fonts.finish();
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const std::string name = baseFontOf(got[i]->dictionary());
    // Drops the subset tag. If there is no plus sign, npos + 1 wraps to 0 and the whole name is
    // compared.
    EXPECT_EQ(name.substr(name.find('+') + 1), cases[i].postscriptName);
  }
  // Italic faces say so in their descriptors.
  auto italic = got[2]->dictionary().getKey("/DescendantFonts").getArrayItem(0).getKey("/FontDescriptor");
  // The angle is counted counterclockwise from the vertical, so a face leaning right has a
  // negative one. The font is picked by position: got[2] is the Helvetica italic row, so
  // reordering the cases means changing this index.
  EXPECT_LT(italic.getKey("/ItalicAngle").getNumericValue(), 0);
  // 64 is bit 7 of the descriptor flags, the Italic bit.
  EXPECT_TRUE(italic.getKey("/Flags").getIntValue() & 64);
}

TEST(FontFamilies, BaseFontsLeadThenInstalledFamiliesSorted) {
  const auto families = PdfFontSet::families();
  // Stops the test before the fixed indexes below could run past the end of a short list.
  ASSERT_GE(families.size(), 4u);
  EXPECT_EQ(families[0], "Helvetica");
  EXPECT_EQ(families[1], "Times");
  EXPECT_EQ(families[2], "Courier");
  auto lower = [](std::string s) {
    // std::tolower is undefined for negative values, so each char goes through unsigned char
    // first.
    for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return s;
  };
  // Starting at 4 makes the first comparison entry 3 with entry 4, leaving out the base fonts,
  // which aren't in alphabetical order. The strict comparison of lowercased names also rejects two
  // entries that differ only in case.
  for (std::size_t i = 4; i < families.size(); ++i) {
    EXPECT_LT(lower(families[i - 1]), lower(families[i])) << "not sorted or not unique at " << i;
  }
  for (const char* installed : {"DejaVu Sans", "Nimbus Sans", "Liberation Serif"}) {
    EXPECT_NE(std::find(families.begin(), families.end(), installed), families.end()) << installed;
  }
  // Every family offered can be used.
  QPDF doc;
  doc.emptyPDF();
  PdfFontSet fonts(doc);
  for (const auto& family : families) EXPECT_NE(fonts.get(family, kNormal), nullptr) << family;
  // The list must come out the same after every family in it has been looked up.
  EXPECT_EQ(PdfFontSet::families(), families);
}

}  // namespace
