// A page whose drawing nests deeper than readers draw it is damaged wherever the engine would
// hand it to the library's copy or the renderer, and only there: the other pages of the file
// are placed and copied as before.
#include "engine_test_helpers.h"
#include "support/damaged_files.h"

using namespace enginetest;

namespace {

TEST(EngineNesting, APageNestedTooDeepIsRefusedWhereverItWouldBeCopiedOrRendered) {
  TempDir dir;
  const std::string plain = dir.file("plain.pdf");
  writeNumberedPdf(plain, 3);
  const std::string refusal = "deep.pdf is damaged (page 2's forms, patterns or glyphs nest more than 100 levels deep)";
  for (DrawingChain kind : {DrawingChain::Forms, DrawingChain::Patterns, DrawingChain::Glyphs}) {
    SCOPED_TRACE(static_cast<int>(kind));
    const std::string in = dir.file("deep.pdf"), out = dir.file("out.pdf");
    // Page 1 draws a green square (a chain of one form), so only rendering tells its colour.
    const std::string green = withChain(readFile(plain), DrawingChain::Forms, 1);
    ASSERT_TRUE(writeFile(in, withChain(green, kind, kMaxDrawingLevels + 1, 1)));
    PdfEngine engine;
    ASSERT_TRUE(engine.CreateNewPDF(out));
    ASSERT_GE(engine.OpenImportFile(in), 0) << engine.LastError();
    EXPECT_GE(engine.ImportPage(1), 0) << engine.LastError();
    EXPECT_LT(engine.ImportPage(2), 0);
    EXPECT_EQ(engine.LastError(), refusal);
    EXPECT_EQ(engine.LastErrorCode(), PdfError::Damaged);
    EXPECT_GE(engine.ImportPDFPage(3), 0) << engine.LastError();
    EXPECT_LT(engine.ImportPDFFile(1), 0);
    EXPECT_EQ(engine.LastError(), refusal);
    // The renderer reads every page of the file, the one asked about or not.
    EXPECT_LT(engine.GetInPageGray(1), 0);
    EXPECT_EQ(engine.LastError(), refusal);
    EXPECT_EQ(engine.GetPageCount(), 1);
  }
}

}  // namespace
