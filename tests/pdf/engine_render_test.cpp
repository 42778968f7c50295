// Rendering output pages for the grey test.
#include "engine_test_helpers.h"

using namespace enginetest;

TEST(EngineRender, GreyTestOfImportedPages) {
  struct Case {
    const char* name;
    Colour background;
    bool grey;
  } cases[] = {
      {"black only", Colour::cmyk(0, 0, 0, 1), true},
      {"grey tint", Colour::gray(0.4), true},
      {"cyan", Colour::cmyk(1, 0, 0, 0), false},
      {"red", Colour::rgb(1, 0, 0), false},
  };
  TempDir dir;
  std::vector<FixturePage> pages;
  for (const auto& c : cases) {
    FixturePage p = makePage(200, 100);
    p.background = c.background;
    pages.push_back(p);
  }
  writePdf(dir.file("in.pdf"), pages);
  PdfEngine engine;
  ASSERT_TRUE(engine.CreateNewPDF(dir.file("out.pdf")));
  ASSERT_GE(engine.OpenImportFile(dir.file("in.pdf")), 0);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(cases[i].name);
    // As the colour separation does it: import, edit and end the page, render it.
    int k = engine.ImportPDFPage(i + 1);
    ASSERT_EQ(k, i + 1);
    ASSERT_TRUE(engine.EditPage(k));
    ASSERT_TRUE(engine.EndPage());
    PdfPicture picture = engine.RenderPagePicture(k);
    EXPECT_EQ(picture.width, 200);
    EXPECT_EQ(picture.height, 100);
    EXPECT_EQ(isGray(picture, 0), cases[i].grey);
  }
  engine.FreePDF();
}

TEST(EngineRender, DrawingOnTheCurrentPageIsRendered) {
  PdfEngine engine;
  ASSERT_TRUE(engine.CreateNewPDF(""));
  ASSERT_TRUE(engine.Append());
  engine.SetPageWidth(100);
  engine.SetPageHeight(100);
  EXPECT_TRUE(isGray(engine.RenderPagePicture(1), 0));  // blank white
  engine.SetFillColor(0, 1, 0, 0);
  engine.Rectangle(10, 10, 20, 20, PdfEngine::Fill);
  PdfPicture picture = engine.RenderPagePicture(1);
  EXPECT_FALSE(isGray(picture, 0));
  // Row 80 from the top crosses the square at y = 20 from the bottom.
  const std::uint8_t* px = &picture.rgb[(80 * 100 + 20) * 3];
  EXPECT_GT(px[0], 200);  // magenta: red and blue high, green low
  EXPECT_LT(px[1], 100);
  engine.FreePDF();
}

TEST(EngineRender, EmptyClippingTextLetsNoShadingThrough) {
  for (const char* text : {"", "WWW"}) {
    SCOPED_TRACE(std::string("text '") + text + "'");
    PdfEngine engine;
    ASSERT_TRUE(engine.CreateNewPDF(""));
    ASSERT_TRUE(engine.Append());
    engine.SetPageWidth(200);
    engine.SetPageHeight(100);
    ASSERT_TRUE(engine.SetFont("Helvetica", PdfEngine::StyleBold, 60));
    int sh = engine.CreateAxialShading(0, 0, 200, 0, 1.0, PdfEngine::CMYK(255, 0, 0, 0),
                                       PdfEngine::CMYK(255, 255, 0, 0), true, true);
    engine.SaveGraphicState();
    engine.SetTextDrawMode(7);
    engine.WriteText(10, 30, text);
    engine.ApplyShading(sh);
    engine.RestoreGraphicState();
    bool painted = !isGray(engine.RenderPagePicture(1), 0);
    EXPECT_EQ(painted, std::string(text) != "");
    engine.FreePDF();
  }
}

TEST(EngineRender, BlackPagePlacedAsTemplateStaysGrey) {
  TempDir dir;
  FixturePage black = makePage(100, 100);
  black.background = Colour::cmyk(0, 0, 0, 1);
  black.rects.push_back({{10, 10, 50, 50}, Colour::cmyk(0, 0, 0, 0.5), {}, 1});
  writePdf(dir.file("in.pdf"), {black});
  PdfEngine engine;
  ASSERT_TRUE(engine.CreateNewPDF(""));
  ASSERT_GE(engine.OpenImportFile(dir.file("in.pdf")), 0);
  int t = engine.ImportPage(1);
  ASSERT_TRUE(engine.Append());
  engine.SetPageWidth(200);
  engine.SetPageHeight(100);
  engine.PlaceTemplateEx(t, 0, 0, 100, 100);
  EXPECT_TRUE(isGray(engine.RenderPagePicture(1), 0));
  engine.SetFillColor(0.2, 0, 0, 0);
  engine.Rectangle(150, 10, 10, 10, PdfEngine::Fill);
  EXPECT_FALSE(isGray(engine.RenderPagePicture(1), 0));
  engine.FreePDF();
}
