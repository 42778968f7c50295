// Marks, clipping, transparency and shadings drawn on output pages.
#include "engine_test_helpers.h"

using namespace enginetest;

namespace {

// An engine with one 300 x 300 page open on `path`.
struct Sheet {
  // Members initialise in this order and are destroyed in reverse: path needs dir to exist first,
  // and the engine is gone before dir is.
  TempDir dir;
  std::string path = dir.file("out.pdf");
  PdfEngine engine;
  // Page sizes are set on the page Append opened. The checks are EXPECT because ASSERT returns
  // from the function, which a constructor does not allow.
  Sheet() {
    EXPECT_TRUE(engine.CreateNewPDF(path));
    EXPECT_TRUE(engine.Append());
    engine.SetColorSpace(PdfEngine::DeviceCMYK);
    engine.SetPageWidth(300);
    engine.SetPageHeight(300);
  }
  // Ends the document and hands back a copy of its page, so all drawing has to come before it.
  // With no page in the output it returns an empty one, and the callers' ASSERTs on list sizes
  // stop them before they index into it.
  InspectedPage close() {
    InspectedPdf pdf = closeAndInspect(engine, path);
    EXPECT_EQ(pdf.pageCount(), 1);
    return pdf.pages.empty() ? InspectedPage{} : pdf.pages[0];
  }
};

}  // namespace

TEST(EngineDrawing, MarksUseTheColoursAndWidthsSetBeforeThem) {
  Sheet s;
  PdfEngine& e = s.engine;
  e.SetStrokeColor(0, 0, 0, 1);
  e.SetLineWidth(0.5);
  e.MoveTo(10, 10);
  e.LineTo(100, 10);
  EXPECT_TRUE(e.StrokePath());
  // Colour and width changed while the path is being built: the last values count.
  e.MoveTo(10, 20);
  e.SetLineWidth(2);
  e.SetStrokeColor(1, 0, 0, 0);
  e.LineTo(100, 20);
  e.SetLineWidth(3);
  e.SetStrokeColor(std::array<double, 4>{0, 1, 0, 0});
  EXPECT_TRUE(e.StrokePath());
  // Components outside 0..1 are clamped.
  e.SetFillColor(1.5, -0.2, 0.25, 0);
  // Rectangle takes x, y, width and height, while the boxes checked below hold two corners: 20 +
  // 40 = 60 and 30 + 50 = 80. The fill colour set above arrives as 1, 0, 0.25, 0.
  EXPECT_TRUE(e.Rectangle(20, 30, 40, 50, PdfEngine::Fill));
  e.SetStrokeColor(1, 1, 1, 1);
  e.SetLineDashPattern("5,5", 0);
  EXPECT_TRUE(e.Rectangle(120, 30, 40, 50, PdfEngine::Stroke));
  e.SetLineDashPattern("", 0);
  EXPECT_TRUE(e.DrawCircle(200, 200, 25, PdfEngine::Stroke));
  EXPECT_TRUE(e.DrawCircle(250, 250, 10, PdfEngine::Fill));
  InspectedPage page = s.close();

  // One entry per painted path, in drawing order: two lines, two rectangles, two circles. ASSERT,
  // because the indexes below rely on the count.
  ASSERT_EQ(page.paths.size(), 6u);
  const auto& first = page.paths[0];
  EXPECT_TRUE(first.stroked);
  EXPECT_TRUE(first.strokeColour.isCmyk(0, 0, 0, 1));
  EXPECT_DOUBLE_EQ(first.lineWidth, 0.5);
  // Bounds are those of the points alone: the line width adds nothing, so a level line has a box
  // without height.
  EXPECT_TRUE(boxNear(first.bounds(), {10, 10, 100, 10}));
  const auto& changed = page.paths[1];
  EXPECT_TRUE(changed.strokeColour.isCmyk(0, 1, 0, 0));
  EXPECT_DOUBLE_EQ(changed.lineWidth, 3);
  EXPECT_TRUE(boxNear(changed.bounds(), {10, 20, 100, 20}));
  const auto& filled = page.paths[2];
  EXPECT_TRUE(filled.filled && !filled.stroked);
  EXPECT_TRUE(filled.fillColour.isCmyk(1, 0, 0.25, 0));
  EXPECT_TRUE(boxNear(filled.bounds(), {20, 30, 60, 80}));
  const auto& dashed = page.paths[3];
  EXPECT_TRUE(dashed.stroked && !dashed.filled);
  EXPECT_TRUE(dashed.strokeColour.isCmyk(1, 1, 1, 1));
  EXPECT_EQ(dashed.dash, (std::vector<double>{5, 5}));
  // The dash is state that outlives a mark; the 5,5 of the rectangle before must not reach this
  // circle.
  EXPECT_TRUE(page.paths[4].stroked && page.paths[4].dash.empty());
  EXPECT_TRUE(boxNear(page.paths[4].bounds(), {175, 175, 225, 225}));
  EXPECT_TRUE(page.paths[5].filled);
  EXPECT_TRUE(boxNear(page.paths[5].bounds(), {240, 240, 260, 260}));
}

TEST(EngineDrawing, CoordinatesMoveAndTurnAsWritersExpect) {
  Sheet s;
  PdfEngine& e = s.engine;
  // RotateCoords moves the origin first, then turns the axes counter-clockwise.
  e.SaveGraphicState();
  e.RotateCoords(90, 100, 50);
  // After a quarter turn the width of 20 runs up the page and the height of 10 runs to the left,
  // so the corner (20, 10) lands at (100 - 10, 50 + 20) = (90, 70).
  e.Rectangle(0, 0, 20, 10, PdfEngine::Fill);
  e.RestoreGraphicState();
  // Restored: back at the page origin.
  e.Rectangle(0, 0, 5, 5, PdfEngine::Fill);
  // SetMatrix: (u, v) -> (a·u + c·v + x, b·u + d·v + y), here a left-right mirror.
  e.SaveGraphicState();
  PdfMatrix mirror;
  // Here x becomes 300 - u, so the rectangle from 10 to 30 lands between 270 and 290, and its
  // heights stay as they are.
  mirror.SetValues(-1, 0, 0, 1, 300, 0);
  e.SetMatrix(mirror);
  e.Rectangle(10, 100, 20, 20, PdfEngine::Fill);
  e.RestoreGraphicState();
  // A translation between the points of a path still draws the points where they were given.
  e.MoveTo(0, 200);
  // The start point stays at x = 0, and the end point, given as x = 0 after the move, lands at x =
  // 100. PDF allows no matrix change while a path is being built.
  e.TranslateCoords(100, 0);
  e.LineTo(0, 200);
  EXPECT_TRUE(e.StrokePath());
  InspectedPage page = s.close();
  ASSERT_EQ(page.paths.size(), 4u);
  EXPECT_TRUE(boxNear(page.paths[0].bounds(), {90, 50, 100, 70}));
  EXPECT_TRUE(boxNear(page.paths[1].bounds(), {0, 0, 5, 5}));
  EXPECT_TRUE(boxNear(page.paths[2].bounds(), {270, 100, 290, 120}));
  EXPECT_TRUE(boxNear(page.paths[3].bounds(), {0, 200, 100, 200}));
}

TEST(EngineDrawing, RestoreGraphicStateBringsBackTheFont) {
  Sheet s;
  PdfEngine& e = s.engine;
  ASSERT_TRUE(e.SetFont("Helvetica", PdfEngine::StyleNormal, 10));
  const double helvetica = e.GetTextWidth("Proof");
  // A saved state can end in two ways: by an explicit restore, or by ending the page with the save
  // still open. Both must bring the font back; EditPage then reopens the same page, so the text
  // below still goes onto page 1.
  for (bool endPage : {false, true}) {
    SCOPED_TRACE(endPage ? "closed by the end of the page" : "restored");
    ASSERT_TRUE(e.SaveGraphicState());
    ASSERT_TRUE(e.SetFont("Courier", PdfEngine::StyleBold, 20));
    // The width stands in for the current font. If both fonts measured the same, the comparison
    // after the restore would prove nothing.
    EXPECT_NE(e.GetTextWidth("Proof"), helvetica);
    if (endPage) {
      ASSERT_TRUE(e.EndPage());
      ASSERT_TRUE(e.EditPage(1));
    } else {
      ASSERT_TRUE(e.RestoreGraphicState());
    }
    EXPECT_DOUBLE_EQ(e.GetTextWidth("Proof"), helvetica);
  }
  ASSERT_TRUE(e.WriteText(10, 10, "Proof"));
  InspectedPage page = s.close();
  ASSERT_EQ(page.texts.size(), 1u);
  EXPECT_DOUBLE_EQ(page.texts[0].size, 10);
  EXPECT_NE(page.texts[0].baseFont.find("Sans"), std::string::npos) << page.texts[0].baseFont;
}

TEST(EngineDrawing, ClipPathLimitsWhatFollowsUntilRestore) {
  Sheet s;
  PdfEngine& e = s.engine;
  e.SaveGraphicState();
  e.Rectangle(0, 0, 100, 100, PdfEngine::PathOnly);
  EXPECT_TRUE(e.ClipPath(1, PdfEngine::PathOnly));
  e.Rectangle(50, 50, 200, 200, PdfEngine::Fill);
  e.RestoreGraphicState();
  EXPECT_FALSE(e.ClipPath(1, PdfEngine::PathOnly));  // no path left to clip with
  InspectedPage page = s.close();
  // The clip path is listed as a path of its own, ahead of the fill it limits.
  ASSERT_EQ(page.paths.size(), 2u);
  EXPECT_TRUE(page.paths[0].clip);
  EXPECT_FALSE(page.paths[0].filled || page.paths[0].stroked);
  EXPECT_TRUE(boxNear(page.paths[0].bounds(), {0, 0, 100, 100}));
  EXPECT_TRUE(page.paths[1].filled);
}

TEST(EngineDrawing, OpacitiesAreClampedToValidValues) {
  Sheet s;
  PdfEngine& e = s.engine;
  // The first value is the fill opacity, the second the stroke opacity, as the checks below read
  // them.
  int half = e.CreateExtGState({0.5, 1.0});
  int wild = e.CreateExtGState({1.5, -0.2});
  ASSERT_GE(half, 0);
  ASSERT_GE(wild, 0);
  EXPECT_TRUE(e.SetExtGState(half));
  e.Rectangle(0, 0, 10, 10, PdfEngine::Fill);
  EXPECT_TRUE(e.SetExtGState(wild));
  e.Rectangle(20, 0, 10, 10, PdfEngine::Fill);
  // No state was created under this handle: the call is refused and adds no third entry to the
  // page's list.
  EXPECT_FALSE(e.SetExtGState(99));
  InspectedPage page = s.close();
  ASSERT_EQ(page.gstates.size(), 2u);
  // An opacity of 1 (1.5 clamped too) is what a page has without the state: left out.
  EXPECT_EQ(page.gstates[0].fillAlpha, 0.5);
  EXPECT_EQ(page.gstates[0].strokeAlpha, std::nullopt);
  EXPECT_EQ(page.gstates[1].fillAlpha, std::nullopt);
  EXPECT_EQ(page.gstates[1].strokeAlpha, 0.0);
  ASSERT_EQ(page.paths.size(), 2u);
  EXPECT_EQ(page.paths[0].fillAlpha, 0.5);
}

TEST(EngineDrawing, ShadingsPaintInTheCoordinatesOfTheirCreation) {
  Sheet s;
  PdfEngine& e = s.engine;
  // These components run from 0 to 255, not 0 to 1 as in SetFillColor. 300 must stop at 255 and -4
  // at 0; cut down to a byte, 300 would become 44.
  EXPECT_EQ(PdfEngine::CMYK(255, 0, 0, 0), PdfEngine::CMYK(300, -4, 0, 0));
  int axial = e.CreateAxialShading(10, 20, 110, 20, 1.0, PdfEngine::CMYK(255, 0, 0, 0), PdfEngine::CMYK(0, 0, 0, 255),
                                   true, false);
  int radial = e.CreateRadialShading(150, 150, 50, 150, 150, -50, 1.0, PdfEngine::CMYK(0, 255, 0, 0),
                                     PdfEngine::CMYK(0, 0, 255, 0), false, true);
  ASSERT_GE(axial, 0);
  ASSERT_GE(radial, 0);
  // Moved and turned after creation, as a text stamp does before painting its gradient.
  e.SaveGraphicState();
  e.TranslateCoords(50, 60);
  e.RotateCoords(30, 0, 0);
  e.Rectangle(0, 0, 80, 20, PdfEngine::PathOnly);
  e.ClipPath(1, PdfEngine::PathOnly);
  EXPECT_TRUE(e.ApplyShading(axial));
  EXPECT_TRUE(e.ApplyShading(radial));
  e.RestoreGraphicState();
  EXPECT_FALSE(e.ApplyShading(-1));
  InspectedPage page = s.close();

  ASSERT_EQ(page.shadings.size(), 2u);
  for (const auto& sh : page.shadings) {
    // The shading's coordinates belong to the page as it was at creation, so it must paint under
    // the identity matrix although the axes were moved and turned by then.
    EXPECT_TRUE(matrixNear(sh.ctm, mat(1, 0, 0, 1, 0, 0))) << sh.name;
    EXPECT_NE(sh.dictionary.find("/DeviceCMYK"), std::string::npos);
  }
  const auto& a = page.shadings[0];
  // In PDF, shading type 2 is axial and type 3, checked below, is radial.
  EXPECT_EQ(a.shadingType, 2);
  EXPECT_NE(a.dictionary.find("/Coords [ 10 20 110 20 ]"), std::string::npos) << a.dictionary;
  EXPECT_NE(a.dictionary.find("/C0 [ 1 0 0 0 ]"), std::string::npos) << a.dictionary;
  EXPECT_NE(a.dictionary.find("/C1 [ 0 0 0 1 ]"), std::string::npos) << a.dictionary;
  EXPECT_NE(a.dictionary.find("/Extend [ true false ]"), std::string::npos) << a.dictionary;
  const auto& r = page.shadings[1];
  EXPECT_EQ(r.shadingType, 3);
  // A negative radius is not valid PDF: it becomes 0.
  EXPECT_NE(r.dictionary.find("/Coords [ 150 150 50 150 150 0 ]"), std::string::npos) << r.dictionary;
  EXPECT_NE(r.dictionary.find("/Extend [ false true ]"), std::string::npos) << r.dictionary;
  // The clip stays where the moved coordinates put it.
  ASSERT_EQ(page.paths.size(), 1u);
  EXPECT_TRUE(page.paths[0].clip);
  // cos 30 = 0.866025 and sin 30 = 0.5, with the origin at (50, 60): only the shadings undo the
  // move, not the clip.
  EXPECT_TRUE(matrixNear(page.paths[0].ctm, mat(0.866025, 0.5, -0.5, 0.866025, 50, 60)));
}

TEST(EngineDrawing, ClippingTextStaysOneTextObjectUntilTheShadingPaints) {
  Sheet s;
  PdfEngine& e = s.engine;
  ASSERT_TRUE(e.SetFont("Helvetica", PdfEngine::StyleNormal, 40));
  int sh =
      e.CreateAxialShading(0, 0, 300, 0, 1.0, PdfEngine::CMYK(255, 0, 0, 0), PdfEngine::CMYK(0, 255, 0, 0), true, true);
  e.SaveGraphicState();
  e.TranslateCoords(20, 100);
  e.SetStrokeColor(0, 0, 0, 1);
  // In PDF, text mode 5 strokes the glyphs and adds them to the clip, which takes effect when the
  // text object ends. Split over two objects, AB and CD would be intersected, and as they stand
  // side by side almost nothing would be left to paint.
  e.SetTextDrawMode(5);
  e.SetExtGState(e.CreateExtGState({0.5, 1}));
  EXPECT_TRUE(e.WriteText(0, 0, "AB"));
  const double ab = e.GetTextWidth("AB");
  EXPECT_GT(ab, 40);
  EXPECT_TRUE(e.WriteText(ab, 0, "CD"));
  EXPECT_TRUE(e.ApplyShading(sh));
  e.RestoreGraphicState();
  InspectedPage page = s.close();
  ASSERT_EQ(page.texts.size(), 2u);
  EXPECT_EQ(page.texts[0].renderMode, 5);
  // The second piece starts where the first ends: the origin moved to x = 20, plus the width of
  // AB.
  EXPECT_TRUE(matrixNear(page.texts[1].matrix, mat(1, 0, 0, 1, 20 + ab, 100)));
  const std::string& c = page.content;
  auto bt = c.find("BT");
  auto et = c.find("ET");
  auto paint = c.find(" sh");
  ASSERT_NE(bt, std::string::npos);
  EXPECT_EQ(c.find("BT", bt + 2), std::string::npos) << c;  // one text object for both pieces
  // If no TJ comes before ET, rfind gives npos, which is not below et, and the check fails.
  EXPECT_LT(c.rfind("TJ", et), et);
  // The clip exists only after ET, so the shading has to follow it. A missing paint would give
  // npos and pass here; the count of shadings below catches that.
  EXPECT_LT(et, paint);
  EXPECT_EQ(page.shadings.size(), 1u);
}

TEST(EngineDrawing, TextSmoke) {
  Sheet s;
  PdfEngine& e = s.engine;
  ASSERT_TRUE(e.SetFont("Helvetica", PdfEngine::StyleBold, 12));
  EXPECT_GT(e.GetAscent(), 0);
  EXPECT_LT(e.GetDescent(), 0);
  e.SetFillColor(0, 0, 0, 1);
  // The dash, ö and ß lie outside ASCII, so reading them back also tests how the font's codes map
  // to characters.
  EXPECT_TRUE(e.WriteText(20, 250, "Sheet 1 – Größe"));
  // PDF allows no path inside a text object, so text must still come out right when a rectangle
  // stands between two pieces.
  e.Rectangle(0, 0, 10, 10, PdfEngine::Fill);
  EXPECT_TRUE(e.WriteText(20, 230, "second"));
  // Closing writes the file that extractText reads; the returned page is not needed.
  s.close();
  std::string text = extractText(s.path);
  EXPECT_NE(text.find("Sheet 1 – Größe"), std::string::npos) << text;
  EXPECT_NE(text.find("second"), std::string::npos) << text;
}
