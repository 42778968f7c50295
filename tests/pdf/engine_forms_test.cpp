// Templates drawn by the caller: recorded once, placed on many pages where they were drawn.
#include "engine_test_helpers.h"

using namespace enginetest;

namespace {

TEST(EngineForms, DrawnOnceAndPlacedWhereItWasDrawn) {
  TempDir dir;
  const std::string out = dir.file("forms.pdf");
  PdfEngine pdf;
  ASSERT_TRUE(pdf.CreateNewPDF(out));
  ASSERT_TRUE(pdf.Append());
  pdf.SetLineWidth(3);
  pdf.SetStrokeColor(0, 1, 0, 0);
  pdf.MoveTo(0, 0);  // a path begun on the page survives the recording

  ASSERT_TRUE(pdf.BeginTemplate(10, 20, 110, 70));
  EXPECT_FALSE(pdf.BeginTemplate(0, 0, 1, 1));  // one at a time
  pdf.TranslateCoords(500, 500);                // ends with the form
  pdf.SetFillColor(1, 0, 0, 0);
  pdf.Rectangle(-490, -480, 100, 50, PdfEngine::Fill);
  const int form = pdf.EndTemplate();
  ASSERT_GE(form, 0);
  EXPECT_LT(pdf.EndTemplate(), 0);

  pdf.LineTo(50, 0);
  pdf.StrokePath();
  ASSERT_TRUE(pdf.PlaceTemplateEx(form, 10, 20, 100, 50));
  ASSERT_TRUE(pdf.Append());
  pdf.TranslateCoords(5, 7);
  ASSERT_TRUE(pdf.PlaceTemplateEx(form, 10, 20, 100, 50));

  auto result = closeAndInspect(pdf, out);
  ASSERT_EQ(result.pageCount(), 2);
  const auto& first = result.pages[0];
  ASSERT_EQ(first.strokedPaths().size(), 1u);
  EXPECT_DOUBLE_EQ(first.strokedPaths()[0]->lineWidth, 3);
  EXPECT_TRUE(first.strokedPaths()[0]->strokeColour.isCmyk(0, 1, 0, 0));
  EXPECT_TRUE(boxNear(first.strokedPaths()[0]->bounds(), {0, 0, 50, 0}));
  ASSERT_EQ(first.filledPaths().size(), 1u);
  EXPECT_TRUE(boxNear(first.filledPaths()[0]->rects[0], {10, 20, 110, 70}));
  EXPECT_TRUE(first.filledPaths()[0]->fillColour.isCmyk(1, 0, 0, 0));
  const auto& second = result.pages[1];
  ASSERT_EQ(second.filledPaths().size(), 1u);
  EXPECT_TRUE(boxNear(second.filledPaths()[0]->rects[0], {15, 27, 115, 77}));
  ASSERT_EQ(first.xobjects.size(), 1u);
  ASSERT_EQ(second.xobjects.size(), 1u);
  EXPECT_EQ(first.xobjects[0].objectId, second.xobjects[0].objectId);  // written once
}

TEST(EngineForms, RefusesWhatCannotBeRecorded) {
  PdfEngine pdf;
  EXPECT_FALSE(pdf.BeginTemplate(0, 0, 10, 10));  // no document
  ASSERT_TRUE(pdf.CreateNewPDF(""));
  EXPECT_FALSE(pdf.BeginTemplate(0, 0, 0, 10));
  EXPECT_LT(pdf.EndTemplate(), 0);
  // An abandoned recording does not block the next document.
  ASSERT_TRUE(pdf.BeginTemplate(0, 0, 10, 10));
  pdf.Abandon();
  ASSERT_TRUE(pdf.CreateNewPDF(""));
  ASSERT_TRUE(pdf.Append());
  ASSERT_TRUE(pdf.BeginTemplate(0, 0, 10, 10));
  EXPECT_GE(pdf.EndTemplate(), 0);
}

}  // namespace
