// Text written through the engine: what GetTextWidth says is what the embedded fonts advance,
// and the text comes back out of the file.
#include <gtest/gtest.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "font_test_helpers.h"
#include "pdf/pdf_engine.h"
#include "support/pdf_inspector.h"
#include "support/temp_dir.h"

namespace {

// Writes text with one PdfEngine, closes the document, then reads the PDF back and recomputes each
// width from the file itself. The first test runs a table of lines through SetFont, GetTextWidth
// and WriteText, and compares each measure with the sum of /W widths less the TJ kerning. The
// second writes one name whose characters need several fonts and follows the pieces from left to
// right. The last checks that an unknown family is an error. Measures are taken while the font is
// still selected, and the file is read only after CloseFile has succeeded.
struct Line {
  const char* family;
  std::uint32_t style;
  double size;
  const char* text;
};

// Sum of /W widths of the glyph codes shown, in points.
double shownWidth(QPDFObjectHandle font, const std::string& codes, double size) {
  std::map<int, double> widths = fonttest::widthsOf(font);
  double sum = 0;
  for (std::size_t i = 0; i + 1 < codes.size(); i += 2) {
    // Codes are two bytes, high byte first: 0x01 0x2C is glyph 300. Without the casts a byte from
    // 0x80 up could be negative as a char and spoil the combined value.
    const int gid = (static_cast<unsigned char>(codes[i]) << 8) | static_cast<unsigned char>(codes[i + 1]);
    EXPECT_TRUE(widths.count(gid)) << "glyph " << gid << " not in /W";
    // A glyph missing from the map is inserted with width 0, so the sum goes on after the failed
    // check.
    sum += widths[gid];
  }
  // /W counts thousandths of the font size: a sum of 600 at size 12 is 7.2 points.
  return sum * size / 1000;
}

// The numbers of each TJ array in a content stream, summed (1/1000 em, subtracted from the
// advance): the kerning of a shaped show.
std::vector<double> tjAdjustments(const std::string& content) {
  std::vector<double> sums;
  for (std::size_t open = content.find('['); open != std::string::npos; open = content.find('[', open + 1)) {
    const std::size_t close = content.find(']', open);
    // Arrays not followed by exactly "] TJ" add no entry, so that the result can be matched with
    // the shows by index.
    if (close == std::string::npos || content.compare(close, 4, "] TJ") != 0) continue;
    double sum = 0;
    bool inString = false;
    for (std::size_t i = open + 1; i < close; ++i) {
      const char c = content[i];
      // Digits between angle brackets are glyph codes, not adjustments.
      if (c == '<') inString = true;
      else if (c == '>') inString = false;
      else if (!inString && (c == '-' || c == '.' || (c >= '0' && c <= '9'))) {
        std::size_t used = 0;
        sum += std::stod(content.substr(i), &used);
        // Leaves i on the number's last character, as the loop adds one more: "-12.5" uses 5
        // characters and moves i by 4.
        i += used - 1;
      }
    }
    // An array without numbers still adds its 0, which keeps later entries in step.
    sums.push_back(sum);
  }
  return sums;
}

TEST(EngineText, WidthsMatchTheEmbeddedFontsAndTextExtracts) {
  // The third text is split after \x9C because a hex escape takes in every hex digit that follows,
  // here the "be" of "bersicht".
  const std::vector<Line> lines = {
      {"Helvetica", PdfEngine::StyleNormal, 12, "Zo\xC3\xAB_\xD0\x81\xD0\xB6\xD0\xB8\xD0\xBA.pdf"},
      {"Times", PdfEngine::StyleBold, 9.5, "Job 4711 \xE2\x80\x93 proof"},
      {"DejaVu Sans", PdfEngine::StyleItalic, 14,
       "\xC3\x9C"
       "bersicht \xCE\xB1\xCE\xB2\xCE\xB3"},
      {"Helvetica", PdfEngine::StyleNormal, 30, "Zo\xC3\xAB again"},  // same font, other size
  };
  testsupport::TempDir dir;
  const std::string out = dir.file("stamp.pdf");
  std::vector<double> measured;
  {
    PdfEngine engine;
    ASSERT_TRUE(engine.CreateNewPDF(out));
    ASSERT_TRUE(engine.Append());
    double y = 750;
    for (const auto& line : lines) {
      ASSERT_TRUE(engine.SetFont(line.family, line.style, line.size)) << line.family << engine.LastError();
      measured.push_back(engine.GetTextWidth(line.text));
      EXPECT_GT(engine.GetAscent(), 0);
      EXPECT_LT(engine.GetDescent(), 0);
      ASSERT_TRUE(engine.WriteText(72, y, line.text));
      // Baselines lie at 750, 710, 670 and 630, further apart than the largest size, 30.
      y -= 40;
    }
    ASSERT_TRUE(engine.CloseFile()) << engine.LastError();
    engine.FreePDF();
  }

  std::string report;
  EXPECT_TRUE(testsupport::qpdfCheck(out, &report)) << report;
  const std::string text = testsupport::extractText(out);
  for (const auto& line : lines) EXPECT_NE(text.find(line.text), std::string::npos) << text;

  const auto inspected = testsupport::inspectPdf(out);
  ASSERT_TRUE(inspected.ok) << inspected.error;
  const auto& shows = inspected.pages.at(0).texts;
  ASSERT_EQ(shows.size(), lines.size());
  QPDF pdf;
  pdf.processFile(out.c_str());
  auto fonts = QPDFPageDocumentHelper(pdf).getAllPages().at(0).getObjectHandle().getKey("/Resources").getKey("/Font");
  const std::vector<double> kerning = tjAdjustments(inspected.pages.at(0).content);
  ASSERT_EQ(kerning.size(), lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_DOUBLE_EQ(shows[i].size, lines[i].size);
    EXPECT_EQ(shows[i].text, lines[i].text);
    // A positive TJ number moves the next glyph back, hence the minus: widths of 5000 with
    // adjustments of 50 at size 12 give 60 - 0.6 = 59.4 points.
    EXPECT_NEAR(shownWidth(fonts.getKey(shows[i].fontResource), shows[i].bytes, shows[i].size) -
                    kerning[i] * shows[i].size / 1000,
                measured[i], 1e-6)
        << lines[i].text;
  }
  // One embedded font per face, however often it is selected.
  EXPECT_EQ(shows[0].fontResource, shows[3].fontResource);
  EXPECT_EQ(fonts.getKeys().size(), 3u);
}

TEST(EngineText, CharactersTheFontLacksComeFromAnotherInstalledFont) {
  // A file name in a stamp: Latin, Georgian, Armenian and a check mark (the last three are
  // not in the Helvetica clones, but in DejaVu Sans).
  const std::string name = "Job_\xE1\x83\xA5\xE1\x83\x90\xE1\x83\xA0_\xD5\x80\xD5\xA1\xD5\xB5_\xE2\x9C\x93.pdf";
  testsupport::TempDir dir;
  const std::string out = dir.file("stamp.pdf");
  double measured = 0;
  {
    PdfEngine engine;
    ASSERT_TRUE(engine.CreateNewPDF(out));
    ASSERT_TRUE(engine.Append());
    ASSERT_TRUE(engine.SetFont("Helvetica", PdfEngine::StyleNormal, 12));
    measured = engine.GetTextWidth(name);
    EXPECT_GT(measured, engine.GetTextWidth("Job__.pdf"));
    ASSERT_TRUE(engine.WriteText(72, 700, name));
    ASSERT_TRUE(engine.CloseFile()) << engine.LastError();
  }
  std::string report;
  EXPECT_TRUE(testsupport::qpdfCheck(out, &report)) << report;
  EXPECT_NE(testsupport::extractText(out).find(name), std::string::npos) << testsupport::extractText(out);

  const auto inspected = testsupport::inspectPdf(out);
  ASSERT_TRUE(inspected.ok) << inspected.error;
  const auto& shows = inspected.pages.at(0).texts;
  QPDF pdf;
  pdf.processFile(out.c_str());
  auto fonts = QPDFPageDocumentHelper(pdf).getAllPages().at(0).getObjectHandle().getKey("/Resources").getKey("/Font");
  // Only a lower bound, since the fallback may take characters from more than one font.
  EXPECT_GE(fonts.getKeys().size(), 2u);
  std::string shown;
  double width = 0;
  for (const auto& show : shows) {
    shown += show.text;
    // Each piece starts where the one before ends.
    EXPECT_NEAR(show.matrix.e, 72 + width, 1e-3) << show.text;
    // Added after the position check, so width is still the start of the current piece there: a
    // first piece 30 points wide puts the second at 102. Kerning is not subtracted, so a name
    // whose pieces have a net TJ adjustment would not fit this sum.
    width += shownWidth(fonts.getKey(show.fontResource), show.bytes, show.size);
    // No piece falls back to the missing-glyph box.
    for (std::size_t i = 0; i + 1 < show.bytes.size(); i += 2)
      EXPECT_FALSE(show.bytes[i] == 0 && show.bytes[i + 1] == 0);
  }
  EXPECT_EQ(shown, name);
  EXPECT_NEAR(width, measured, 1e-6);
  // Stops before shows[0] is read from an empty list.
  ASSERT_FALSE(shows.empty());
  EXPECT_NE(shows[0].baseFont.find("Sans"), std::string::npos) << shows[0].baseFont;
}

TEST(EngineText, UnknownFamilyIsRefused) {
  PdfEngine engine;
  ASSERT_TRUE(engine.CreateNewPDF(""));
  ASSERT_TRUE(engine.Append());
  // A missing family fails outright, unlike missing characters, which another font supplies.
  EXPECT_FALSE(engine.SetFont("No Such Font Family", PdfEngine::StyleNormal, 12));
  EXPECT_EQ(engine.LastErrorCode(), PdfError::FontNotFound);
  engine.Abandon();
}

}  // namespace
