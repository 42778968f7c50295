// Text shaping: kerning and ligatures on whole lines, joined scripts and right-to-left runs,
// the pieces per-character drawing uses, and the text read back from the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "pdf/pdf_engine.h"
#include "support/pdf_inspector.h"
#include "support/temp_dir.h"

namespace {

// "سلام" (peace): four letters that join.
const std::string kSalam = "\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85";

TEST(EngineShaping, KerningIsMeasuredAsDrawn) {
  PdfEngine e;
  ASSERT_TRUE(e.CreateNewPDF());
  ASSERT_TRUE(e.SetFont("Helvetica", PdfEngine::StyleNormal, 100));
  EXPECT_LT(e.GetTextWidth("AV"), e.GetTextWidth("A") + e.GetTextWidth("V") - 1);
}

std::string withoutBlanks(std::string text) {
  std::erase(text, ' ');
  return text;
}

// Lines shops stamp: joined letters and a ligature, vowel marks, Hebrew with points, right to
// left with digits and Latin, and Latin with a ligature.
const std::vector<std::string> kLines = {
    kSalam,
    "\xD8\xA8\xD9\x90\xD8\xB3\xD9\x92\xD9\x85\xD9\x90 \xD8\xA7\xD9\x84\xD9\x84\xD9\x91\xD9\x8E\xD9\x87\xD9\x90",
    "\xD7\xA9\xD7\x81\xD6\xB8\xD7\x9C\xD7\x95\xD6\xB9\xD7\x9D",
    "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D 2024 abc",
    "Page 12 " + kSalam,
    "office",
};

TEST(EngineShaping, WholeLinesAndTheirClustersReadBackInReadingOrder) {
  testsupport::TempDir dir;
  const std::string out = dir.file("lines.pdf");
  PdfEngine e;
  ASSERT_TRUE(e.CreateNewPDF(out));
  const double size = 20;
  for (const auto& line : kLines) {
    // The whole line, then its clusters one at a time, each on a page of its own.
    ASSERT_TRUE(e.Append());
    ASSERT_TRUE(e.SetFont("DejaVu Sans", PdfEngine::StyleNormal, size));
    ASSERT_TRUE(e.WriteText(50, 700, line));
    ASSERT_TRUE(e.Append());
    const auto clusters = e.GetTextClusters(line);
    std::vector<double> x(clusters.size());
    double pen = 50;
    for (std::size_t i = 0; i < clusters.size(); ++i) {
      x[i] = pen;
      pen += clusters[i].em * size;
    }
    EXPECT_NEAR(pen - 50, e.GetTextWidth(line), 1e-9) << line;
    // Drawn in reading order, as the stamp's per-character modes draw them.
    for (int k = 0; k < static_cast<int>(clusters.size()); ++k) {
      for (std::size_t i = 0; i < clusters.size(); ++i) {
        if (clusters[i].reading == k) {
          ASSERT_TRUE(e.WriteTextCluster(x[i], 700, line, static_cast<int>(i)));
        }
      }
    }
  }
  ASSERT_TRUE(e.CloseFile()) << e.LastError();
  e.FreePDF();
  EXPECT_TRUE(testsupport::qpdfCheck(out));

  const auto pdf = testsupport::inspectPdf(out);
  for (std::size_t k = 0; k < kLines.size(); ++k) {
    const int page = static_cast<int>(2 * k + 1);
    EXPECT_EQ(testsupport::extractLetters(out, page), withoutBlanks(kLines[k])) << kLines[k];
    EXPECT_EQ(testsupport::extractLetters(out, page + 1), withoutBlanks(kLines[k])) << kLines[k];
    EXPECT_EQ(pdf.pages.at(page).glyphsShown(), pdf.pages.at(page - 1).glyphsShown()) << kLines[k];
  }
}

TEST(EngineShaping, JoinedLettersTakeTheirFormsFromTheWholeLine) {
  testsupport::TempDir dir;
  const std::string out = dir.file("arabic.pdf");
  PdfEngine e;
  ASSERT_TRUE(e.CreateNewPDF(out));
  ASSERT_TRUE(e.Append());
  ASSERT_TRUE(e.SetFont("DejaVu Sans", PdfEngine::StyleNormal, 20));
  ASSERT_TRUE(e.WriteText(50, 700, kSalam));
  // The same letters shaped one at a time, as an unshaped renderer would draw them.
  for (const auto& c : e.GetTextClusters(kSalam)) ASSERT_TRUE(e.WriteText(50, 600, c.text));
  ASSERT_TRUE(e.CloseFile()) << e.LastError();
  e.FreePDF();
  std::string whole, alone;
  const auto pdf = testsupport::inspectPdf(out);
  for (const auto& t : pdf.pages.at(0).texts) (t.matrix.f > 650 ? whole : alone) += t.bytes;
  EXPECT_EQ(whole.size(), 6u);  // lam and alef drawn as one ligature
  EXPECT_EQ(alone.size(), 6u);
  EXPECT_NE(std::multiset<char>(whole.begin(), whole.end()), std::multiset<char>(alone.begin(), alone.end()));
}

TEST(EngineShaping, ClustersComeInTheOrderDrawnWithTheirReadingOrder) {
  PdfEngine e;
  ASSERT_TRUE(e.CreateNewPDF());
  EXPECT_TRUE(e.GetTextClusters("a").empty());  // no font yet
  ASSERT_TRUE(e.SetFont("DejaVu Sans", PdfEngine::StyleNormal, 12));
  struct Case {
    std::string text;
    std::vector<std::string> drawn;  // left to right
    std::vector<int> reading;
  };
  const std::string sin = "\xD8\xB3", shadda = "\xD9\x91", alef = "\xD8\xA7", meem = "\xD9\x85",
                    lamAlef = "\xD9\x84" + alef;
  const std::vector<Case> cases = {
      {"e\xCC\x81x", {"e\xCC\x81", "x"}, {0, 1}},  // a letter keeps its combining mark
      {sin + shadda + alef, {alef, sin + shadda}, {1, 0}},
      {kSalam, {meem, lamAlef, sin}, {2, 1, 0}},
      {"Page 12 " + kSalam,
       {"P", "a", "g", "e", " ", "1", "2", " ", meem, lamAlef, sin},
       {0, 1, 2, 3, 4, 5, 6, 7, 10, 9, 8}},
      {"", {}, {}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> drawn;
    std::vector<int> reading;
    for (const auto& cluster : e.GetTextClusters(c.text)) {
      drawn.push_back(cluster.text);
      reading.push_back(cluster.reading);
    }
    EXPECT_EQ(drawn, c.drawn) << c.text;
    EXPECT_EQ(reading, c.reading) << c.text;
  }
  ASSERT_TRUE(e.Append());
  EXPECT_FALSE(e.WriteTextCluster(0, 0, kSalam, 3));
  EXPECT_FALSE(e.WriteTextCluster(0, 0, kSalam, -1));
  EXPECT_TRUE(e.WriteTextCluster(0, 0, kSalam, 2));
}

}  // namespace
