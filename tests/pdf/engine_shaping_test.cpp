// Text shaping: kerning and ligatures on whole lines, joined scripts and right-to-left runs,
// the pieces per-character drawing uses, and the text read back from the file.
#include <gtest/gtest.h>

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

TEST(EngineShaping, JoinedScriptsAreShapedAndReadBackInLogicalOrder) {
  testsupport::TempDir dir;
  const std::string out = dir.file("arabic.pdf");
  PdfEngine e;
  ASSERT_TRUE(e.CreateNewPDF(out));
  ASSERT_TRUE(e.Append());
  ASSERT_TRUE(e.SetFont("DejaVu Sans", PdfEngine::StyleNormal, 20));
  ASSERT_TRUE(e.WriteText(50, 700, kSalam));
  // The same letters one at a time, as an unshaped renderer would draw them.
  double x = 50;
  for (const std::string& letter : e.GetTextClusters(kSalam)) {
    ASSERT_TRUE(e.WriteText(x, 600, letter));
    x += e.GetTextWidth(letter);
  }
  ASSERT_TRUE(e.WriteText(50, 500, "Page 1 " + kSalam));
  ASSERT_TRUE(e.WriteText(50, 400, "office"));
  ASSERT_TRUE(e.CloseFile()) << e.LastError();
  e.FreePDF();

  const auto page = testsupport::inspectPdf(out).pages.at(0);
  ASSERT_EQ(page.texts.size(), 7u);
  std::string isolated;
  for (int i = 1; i <= 4; ++i) isolated += page.texts[i].bytes;
  EXPECT_EQ(page.texts[0].bytes.size(), 6u);  // lam and alef drawn as one ligature
  EXPECT_NE(page.texts[0].bytes, isolated);  // joining forms, not the isolated letters
  const std::string text = testsupport::extractText(out);
  EXPECT_NE(text.find(kSalam), std::string::npos) << text;
  EXPECT_NE(text.find("Page 1"), std::string::npos) << text;
  EXPECT_LT(page.texts[6].bytes.size(), 12u);  // "ffi" or "fi" drawn as a ligature
  EXPECT_NE(text.find("office"), std::string::npos) << text;
  EXPECT_TRUE(testsupport::qpdfCheck(out));
}

TEST(EngineShaping, ClustersKeepMarksWithTheirLetters) {
  PdfEngine e;
  ASSERT_TRUE(e.CreateNewPDF());
  ASSERT_TRUE(e.SetFont("DejaVu Sans", PdfEngine::StyleNormal, 12));
  // e with a combining acute, then x; an Arabic letter with a shadda.
  EXPECT_EQ(e.GetTextClusters("e\xCC\x81x"), (std::vector<std::string>{"e\xCC\x81", "x"}));
  EXPECT_EQ(e.GetTextClusters("\xD8\xB3\xD9\x91\xD8\xA7"),
            (std::vector<std::string>{"\xD8\xB3\xD9\x91", "\xD8\xA7"}));
  EXPECT_TRUE(e.GetTextClusters("").empty());
}

}  // namespace
