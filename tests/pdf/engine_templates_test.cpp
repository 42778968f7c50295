// Imported pages as templates: the box they show, how rotated pages turn, where placements land.
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <set>

#include "engine_test_helpers.h"

using namespace enginetest;

namespace {

// A4 in points: 210 x 297 mm at 72 points to the inch. Expected values below are derived from
// these two numbers, such as 595.276 / 2 = 297.638 and 841.89 / 2 = 420.945.
const double kA4W = 595.276, kA4H = 841.89;

// A 20 x 20 filled square in the top-left corner of `box` (unrotated page space): where it
// ends up on the sheet tells how the page was turned.
FixtureRect cornerMark(const Box& box) {
  // At 20 points the square is far smaller than half of any page side used here, so it lies wholly
  // in one quarter of the sheet and shows the turn without doubt. Placed at half size it becomes
  // the 10 point square of the expected boxes.
  return {{box.left, box.top - 20, box.left + 20, box.top}, Colour::cmyk(0, 0, 0, 1), {}, 1};
}

// The mark goes into the corner of the crop box when there is one, since a square in the media
// box's corner could lie outside what the template shows. The rotation is handed on as given, so
// -90 and 450 are not normalised here.
FixturePage markedPage(int rotate, std::optional<Box> crop = std::nullopt) {
  FixturePage p = makePage(kA4W, kA4H, rotate);
  p.crop = crop;
  p.rects.push_back(cornerMark(crop.value_or(Box{0, 0, kA4W, kA4H})));
  return p;
}

// The filled square drawn inside the placed form number `form` of the page.
std::optional<Box> markOf(const InspectedPage& page, int form) {
  // The first filled path of that form wins. `form` is an index into the page's `xobjects`, not an
  // object number, and a form with no filled path gives nullopt, which callers must check before
  // using the box.
  for (const auto& path : page.paths)
    if (path.xobject == form && path.filled) return path.bounds();
  return std::nullopt;
}

// The size is taken after the turn, so a page with /Rotate 90 has its sides exchanged here.
// Callers scale by passing a fraction of w and h to PlaceTemplateEx.
struct Placed {
  int handle;
  double w, h;  // shown size
};

// What an imposition writer does for one cell: import, turn as displayed, measure.
Placed importShown(PdfEngine& engine, int page) {
  // Neither handle is checked here, so callers for whom a failed import matters test `handle`
  // themselves. The size is asked of the turned template, not the imported one: for a quarter turn
  // the two differ by exchanged sides.
  int t = engine.ImportPage(page);
  int r = engine.RotateTemplate(t, engine.GetInOrientation(page), false);
  return {r, engine.GetTemplWidth(r), engine.GetTemplHeight(r)};
}

}  // namespace

// The four pages mix the cases that tend to interact: a crop box alone, a turn each way, and a
// turn with a crop box whose corner is not at the origin. The last one fails if the shift for the
// crop box is applied in the wrong order with the turn.
TEST(EngineTemplates, FourUpSheetPlacesRotatedAndCroppedPagesAsAViewerShowsThem) {
  TempDir dir;
  const std::string in = dir.file("in.pdf"), out = dir.file("out.pdf");
  writePdf(in, {markedPage(0, Box{50, 60, 300, 400}), markedPage(90), markedPage(-90),
                markedPage(270, Box{100, 200, 400, 700})});

  PdfEngine engine;
  ASSERT_TRUE(engine.CreateNewPDF(out));
  ASSERT_GE(engine.OpenImportFile(in, 0, ""), 0);
  ASSERT_TRUE(engine.Append());
  engine.SetColorSpace(PdfEngine::DeviceCMYK);
  engine.SetPageWidth(1190.55);
  engine.SetPageHeight(841.89);
  // A quarter of the sheet: 1190.55 / 2 = 595.275 and 841.89 / 2 = 420.945. The turned pages at
  // half size are 420.945 x 297.638, so they fit in a cell without reaching the next.
  const double cellW = 595.275, cellH = 420.945;
  const double origins[4][2] = {{0, 0}, {cellW, 0}, {0, cellH}, {cellW, cellH}};
  for (int i = 0; i < 4; ++i) {
    Placed p = importShown(engine, i + 1);
    ASSERT_GE(p.handle, 0);
    // PlaceTemplateEx takes a target size, not a factor. Halving both shown sides gives a scale of
    // 0.5 in each direction, so the page keeps its proportions.
    ASSERT_TRUE(engine.PlaceTemplateEx(p.handle, origins[i][0], origins[i][1], p.w / 2, p.h / 2));
  }
  InspectedPdf pdf = closeAndInspect(engine, out);
  ASSERT_EQ(pdf.pageCount(), 1);
  const InspectedPage& sheet = pdf.pages[0];
  EXPECT_TRUE(boxNear(sheet.media, {0, 0, 1190.55, 841.89}));
  // One form is expected for each placement, in the order they were drawn; the loop below relies
  // on that order to pair forms[i] with want[i].
  auto forms = sheet.leafForms();
  ASSERT_EQ(forms.size(), 4u);

  struct Want {
    Matrix matrix;
    Box shown;  // the page's visible box on the sheet
    Box mark;   // its top-left corner mark, in the corner a viewer shows it
  };
  // A matrix [a b c d e f] takes (x, y) to (ax + cy + e, bx + dy + f). For the second page the
  // top-left corner (0, 841.89) goes to x = 0.5 * 841.89 + cellW = cellW + 420.945 and y =
  // 297.638, the top right of the placed page. For the fourth, (100, 700) goes to x = -350 + cellW
  // + 350 = cellW and y = 50 + cellH - 50 = cellH, the bottom left.
  const Want want[4] = {
      // Crop [50 60 300 400] at (0, 0), half size: the crop box's corner lands on the origin.
      {mat(0.5, 0, 0, 0.5, -25, -30), {0, 0, 125, 170}, {0, 160, 10, 170}},
      // /Rotate 90: turned clockwise, the top-left corner shows top right.
      {mat(0, -0.5, 0.5, 0, cellW, 297.638),
       {cellW, 0, cellW + 420.945, 297.638},
       {cellW + 410.945, 287.638, cellW + 420.945, 297.638}},
      // /Rotate -90 is 270: turned counter-clockwise, the top-left corner shows bottom left.
      {mat(0, 0.5, -0.5, 0, 420.945, cellH), {0, cellH, 420.945, cellH + 297.638}, {0, cellH, 10, cellH + 10}},
      // /Rotate 270 with crop [100 200 400 700]: 500 x 300 shown, half size.
      {mat(0, 0.5, -0.5, 0, cellW + 350, cellH - 50),
       {cellW, cellH, cellW + 250, cellH + 150},
       {cellW, cellH, cellW + 10, cellH + 10}},
  };
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE("page " + std::to_string(i + 1));
    const PlacedXObject& x = *forms[i];
    EXPECT_TRUE(matrixNear(x.matrix, want[i].matrix));
    EXPECT_TRUE(boxNear(x.pageBox, want[i].shown));
    // The forms are pointers into the sheet's own `xobjects`, so subtracting the start of that
    // vector gives the index that paths carry. This needs `sheet` to be a reference: with a copy
    // of the page the pointers would belong to another array.
    int index = static_cast<int>(&x - sheet.xobjects.data());
    auto mark = markOf(sheet, index);
    ASSERT_TRUE(mark.has_value());
    EXPECT_TRUE(boxNear(*mark, want[i].mark));
  }
}

// Each value is tried on a document of its own. Besides the four plain quarters the table holds
// negative turns and values of a full turn or more, which must show like their equivalent between
// 0 and 270.
TEST(EngineTemplates, RotationIsNormalisedAndShownAsAViewerShowsIt) {
  // The page's top-left corner, as displayed, for each /Rotate value.
  struct Case {
    int rotate;
    bool swapped;
    const char* corner;  // where the unrotated top-left corner shows
  } cases[] = {{0, false, "top-left"},     {90, true, "top-right"},    {180, false, "bottom-right"},
               {270, true, "bottom-left"}, {-90, true, "bottom-left"}, {-270, true, "top-right"},
               {360, false, "top-left"},   {450, true, "top-right"},   {-180, false, "bottom-right"}};
  for (const auto& c : cases) {
    SCOPED_TRACE("rotate " + std::to_string(c.rotate));
    TempDir dir;
    const std::string in = dir.file("in.pdf"), out = dir.file("out.pdf");
    writePdf(in, {markedPage(c.rotate)});
    PdfEngine engine;
    ASSERT_TRUE(engine.CreateNewPDF(out));
    ASSERT_GE(engine.OpenImportFile(in), 0);
    // In C++ the remainder takes the sign of the dividend, hence the second step: -90 % 360 is
    // -90, adding 360 gives 270, and the last remainder brings values that were not negative back
    // into range, as 450 gives 90, then 450, then 90.
    EXPECT_EQ(engine.GetInOrientation(1), ((c.rotate % 360) + 360) % 360);
    Placed p = importShown(engine, 1);
    EXPECT_NEAR(p.w, c.swapped ? kA4H : kA4W, 0.001);
    EXPECT_NEAR(p.h, c.swapped ? kA4W : kA4H, 0.001);
    ASSERT_TRUE(engine.Append());
    // The sheet is made exactly as large as the page is shown, so the form must fill it from
    // corner to corner and the middle of the sheet is the middle of the page.
    engine.SetPageWidth(p.w);
    engine.SetPageHeight(p.h);
    ASSERT_TRUE(engine.PlaceTemplateEx(p.handle, 0, 0, p.w, p.h));
    InspectedPdf pdf = closeAndInspect(engine, out);
    ASSERT_EQ(pdf.pageCount(), 1);
    const auto& page = pdf.pages[0];
    ASSERT_EQ(page.leafForms().size(), 1u);
    EXPECT_TRUE(boxNear(page.leafForms()[0]->pageBox, {0, 0, p.w, p.h}));
    auto mark = markOf(page, 0);
    ASSERT_TRUE(mark.has_value());
    // One edge is enough for each direction: the mark is 20 points wide, so its top edge passes
    // half the height only when it sits in the upper half, and its right edge passes half the
    // width only in the right half.
    std::string corner =
        std::string(mark->top > p.h / 2 ? "top" : "bottom") + "-" + (mark->right > p.w / 2 ? "right" : "left");
    EXPECT_EQ(corner, c.corner);
    // The page is placed at its full shown size, so the mark keeps its 20 points. Another width
    // would mean the page was stretched, which the corner alone would not show.
    EXPECT_NEAR(mark->width(), 20, 0.01);
  }
}

// /Rotate as damaged files and careless producers write it: a real of any size. Each page shows
// as the page beside it turned by the quarter it is nearest to: its rotation and shown size, and
// the page and its upright-kept annotation placed as a viewer shows them. A whole-page copy's
// rotation reads back as stored, rounded; one no int holds, as the page shows.
TEST(EngineTemplates, ARotationOfAnySizeShowsAsItsNearestQuarter) {
  // With 300 zeros the number is far beyond what a 64-bit integer holds but still within the range
  // of a double, so reading it neither fails nor gives infinity.
  const std::string zeros(300, '0');
  // Large values first lose their whole turns: 9300000000000000000 leaves 120, nearest to 90; 2 to
  // the 63rd leaves 8, nearest to 0; -4294967296 leaves 104, nearest to 90. For the halves, -44.5
  // rounds to -45, which is 315, midway between 270 and 360, and goes up to 360, shown as 0. -45.5
  // rounds to -46, which is 314, and falls to 270.
  const struct Case {
    std::string rotate;
    int want;
    // This differs from `want` where the value fits an int: 450.4 is read back as 450 although the
    // page shows as 90, and -44.5 as -45 although it shows as 0.
    int stored;  // as GetOrientation reads it
  } cases[] = {
      {"1" + zeros + ".5", 0, 0},
      {"-1" + zeros + ".5", 0, 0},
      {"9300000000000000000.0", 90, 90},
      {"450.4", 90, 450},
      {"-90.0", 270, -90},
      {"9223372036854775808.0", 0, 0},
      {"-4294967296.0", 90, 90},
      // Halves round as they always have: to a whole degree away from 0, then to a quarter up.
      {"44.5", 90, 45},
      {"-44.5", 0, -45},
      {"-45.5", 270, -46},
      {"-134.5", 270, -135},
      {"315.0", 0, 315},
      {"-0.0", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rotate.substr(0, 24));
    TempDir dir;
    const std::string plain = dir.file("plain.pdf"), in = dir.file("in.pdf"), out = dir.file("out.pdf");
    // The first page is written with a plain 0 to be replaced below by the text under test; the
    // second carries the expected quarter as an ordinary whole number and serves as the reference.
    writePdf(plain, {markedPage(0), markedPage(c.want)});
    {
      QPDF pdf;
      pdf.processFile(plain.c_str());
      auto pages = pdf.getAllPages();
      // The real is given as text, so all its digits reach the file. Going through a double or an
      // int would lose the very forms being tested.
      pages[0].replaceKey("/Rotate", QPDFObjectHandle::newReal(c.rotate));
      // Printed, and kept upright however the page turns.
      auto look = pdf.newStream("0 0 1 rg 0 0 60 40 re f");
      // The look is 60 x 40, the same as the annotation's /Rect, so fitting one to the other needs
      // no scaling. Both pages share this stream but get an annotation object of their own.
      look.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
      look.getDict().replaceKey("/BBox", QPDFObjectHandle::parse("[0 0 60 40]"));
      for (auto& page : pages) {
        auto annot = pdf.makeIndirectObject(
            QPDFObjectHandle::parse("<< /Type /Annot /Subtype /Square /Rect [100 700 160 740] /F 20 >>"));
        // The /F value 20 of this annotation is 4, print, plus 16, do not rotate with the page.
        // The second flag makes its place depend on the page's turn, so a wrong quarter would show
        // in its box too.
        annot.replaceKey("/AP", QPDFObjectHandle::newDictionary({{"/N", look}}));
        page.replaceKey("/Annots", QPDFObjectHandle::newArray({annot}));
      }
      // QPDF reads objects from its source file as they are needed, so the changed document is
      // written under another name and not over the file it is still reading.
      writeAsGiven(pdf, in);
    }
    PdfEngine engine;
    ASSERT_TRUE(engine.CreateNewPDF(out));
    ASSERT_GE(engine.OpenImportFile(in), 0);
    double w = 0, h = 0;
    ASSERT_TRUE(engine.GetInShownSize(1, w, h));
    EXPECT_EQ(engine.GetInOrientation(1), c.want);
    // The remainder by 180 is non-zero for 90 and 270 only, the turns that exchange width and
    // height.
    EXPECT_NEAR(w, c.want % 180 ? kA4H : kA4W, 0.001);
    EXPECT_NEAR(h, c.want % 180 ? kA4W : kA4H, 0.001);
    // Both pages go through the same calls, each on a sheet of its own size, so any difference
    // between the first two output pages comes from how /Rotate was read.
    for (int page : {1, 2}) {
      Placed p = importShown(engine, page);
      ASSERT_GE(p.handle, 0);
      ASSERT_TRUE(engine.Append());
      engine.SetPageWidth(p.w);
      engine.SetPageHeight(p.h);
      ASSERT_TRUE(engine.PlaceTemplateEx(p.handle, 0, 0, p.w, p.h));
    }
    // The two sheets above are pages 1 and 2 of the output, so the page copied whole is the third.
    // It must be opened with EditPage before its rotation can be asked, and closed again with
    // EndPage before the file is closed.
    ASSERT_EQ(engine.ImportPDFPage(1), 3);
    ASSERT_TRUE(engine.EditPage(3));
    EXPECT_EQ(engine.GetOrientation(), c.stored);
    ASSERT_TRUE(engine.EndPage());
    InspectedPdf pdf = closeAndInspect(engine, out);
    ASSERT_EQ(pdf.pageCount(), 3);
    const InspectedPage &turned = pdf.pages[0], &quarter = pdf.pages[1];
    ASSERT_EQ(turned.xobjects.size(), quarter.xobjects.size());
    ASSERT_EQ(turned.xobjects.size(), 3u);  // the page and its annotation, in one form
    for (std::size_t i = 0; i < turned.xobjects.size(); ++i)
      EXPECT_TRUE(boxNear(turned.xobjects[i].pageBox, quarter.xobjects[i].pageBox)) << i;
    // The form at index 0 is the outer one that holds the page and its annotation, so the corner
    // mark is looked for in the form at index 1.
    const auto mark = markOf(turned, 1), want = markOf(quarter, 1);
    ASSERT_TRUE(mark && want);
    EXPECT_TRUE(boxNear(*mark, *want));
  }
}

// A template lends the input page's content stream the keys a form needs (its resources, its
// transparency group) and takes them back: copied whole into the next document, the pages
// give the bytes they give when never placed.
TEST(EngineTemplates, APlacedPageIsCopiedWholeAsIfNeverPlaced) {
  // Two pages, one plain and one both turned and cropped, so that a loan not given back would be
  // noticed on either kind.
  TempDir dir;
  const std::string plain = dir.file("plain.pdf"), in = dir.file("in.pdf");
  writePdf(plain, {markedPage(0), markedPage(90, Box{100, 200, 400, 700})});
  {
    QPDF pdf;
    pdf.processFile(plain.c_str());
    QPDFObjectHandle page = pdf.getAllPages()[1];
    // A transparency group of the page's own is one of the keys a form has to take over. Without
    // it on the input page the test could not tell whether the group is returned.
    page.replaceKey("/Group", QPDFObjectHandle::parse("<< /Type /Group /S /Transparency /CS /DeviceRGB >>"));
    writeAsGiven(pdf, in);
  }
  // Both runs end with the same whole copy and differ only in whether the pages were first placed
  // in an earlier document of the same engine. The expectations inside do not stop the lambda,
  // since it returns a value and gtest's ASSERT macros need a void function.
  auto whole = [&](bool placedBefore) {
    PdfEngine engine;
    // The input is opened before any document is created and used again after the first is closed.
    // This setting is what lets the opened file serve both documents.
    engine.SetUseGlobalImpFiles(true);
    EXPECT_GE(engine.OpenImportFile(in), 0);
    if (placedBefore) {
      EXPECT_TRUE(engine.CreateNewPDF(""));
      for (int page : {1, 2}) {
        Placed p = importShown(engine, page);
        EXPECT_GE(p.handle, 0);
        engine.Append();
        engine.PlaceTemplateEx(p.handle, 0, 0, p.w, p.h);
      }
      // Closing the first document comes before the second is created, so the whole copy starts
      // only after the forms that borrowed from the input pages have been written.
      EXPECT_TRUE(engine.CloseFile()) << engine.LastError();
    }
    EXPECT_TRUE(engine.CreateNewPDF(""));
    EXPECT_EQ(engine.ImportPDFFile(1), 2) << engine.LastError();
    EXPECT_TRUE(engine.CloseFile()) << engine.LastError();
    return engine.MemoryBuffer();
  };
  const std::string copied = whole(true);
  // Comparing bytes also demands that the engine writes the same file for the same calls: anything
  // that changes from run to run would make this fail even with every loan returned.
  EXPECT_EQ(copied, whole(false));
  // What differs, should the bytes: the content streams carry no key the forms borrowed.
  const std::string out = dir.file("out.pdf");
  writeFile(out, copied);
  QPDF pdf;
  pdf.processFile(out.c_str());
  for (QPDFObjectHandle page : pdf.getAllPages()) {
    auto dict = page.getKey("/Contents").getDict();
    EXPECT_FALSE(dict.hasKey("/Resources") || dict.hasKey("/Group") || dict.hasKey("/BBox")) << dict.unparse();
  }
}

// The limit of one point is exclusive: a crop box 0.5 wide is ignored and the media box shown,
// while one exactly 1 wide is used. Corners given in the wrong order are sorted first, so [110 220
// 10 20] is 100 x 200 and not a box of negative size.
TEST(EngineTemplates, TemplateBoxIsCropBoxUnlessMissingOrNarrowerThanOnePoint) {
  struct Case {
    const char* name;
    std::optional<Box> crop;
    Box shown;
  } cases[] = {
      {"no crop box", std::nullopt, {0, 0, 400, 500}},
      {"crop box", Box{10, 20, 110, 220}, {10, 20, 110, 220}},
      {"crop 0.5 pt wide", Box{10, 20, 10.5, 220}, {0, 0, 400, 500}},
      {"crop exactly 1 pt wide", Box{10, 20, 11, 220}, {10, 20, 11, 220}},
      {"crop written upside down", Box{110, 220, 10, 20}, {10, 20, 110, 220}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    FixturePage page = makePage(400, 500);
    page.crop = c.crop;
    writePdf(dir.file("in.pdf"), {page});
    PdfEngine engine;
    ASSERT_TRUE(engine.CreateNewPDF(dir.file("out.pdf")));
    ASSERT_GE(engine.OpenImportFile(dir.file("in.pdf")), 0);
    int t = engine.ImportPage(1);
    ASSERT_GE(t, 0);
    EXPECT_NEAR(engine.GetTemplWidth(t), c.shown.width(), 0.001);
    EXPECT_NEAR(engine.GetTemplHeight(t), c.shown.height(), 0.001);
    ASSERT_TRUE(engine.Append());
    // The offsets 5 and 7 differ from each other and from the crop box's corner, so exchanged axes
    // or a corner not moved to the target would give a wrong box. For the crop box at (10, 20) the
    // engine has to shift by -5 and -13.
    ASSERT_TRUE(engine.PlaceTemplateEx(t, 5, 7, c.shown.width(), c.shown.height()));
    InspectedPdf pdf = closeAndInspect(engine, dir.file("out.pdf"));
    ASSERT_EQ(pdf.pageCount(), 1);
    ASSERT_EQ(pdf.pages[0].leafForms().size(), 1u);
    // The vector returned here is a temporary, but the pointer in it refers to the page's
    // `xobjects`, which live as long as `pdf`.
    const auto* form = pdf.pages[0].leafForms()[0];
    // The form keeps its box in the page's own coordinates; only the placement moves it to the
    // target, which the next line checks.
    EXPECT_TRUE(boxNear(form->bbox, c.shown));
    EXPECT_TRUE(boxNear(form->pageBox, {5, 7, 5 + c.shown.width(), 7 + c.shown.height()}));
  }
}

// The first page has boxes and a rotation of its own beside the inherited ones, the second has
// nothing but what the tree gives. Together they tell apart a value found on the page, one found
// above it and one that may not be taken from above.
TEST(EngineTemplates, BoxesAreReadWithPageTreeInheritance) {
  TempDir dir;
  FixtureOptions options;
  options.inheritedMedia = Box{0, 0, 300, 400};
  options.inheritedCrop = Box{10, 10, 290, 390};
  options.inheritedTrim = Box{20, 20, 280, 380};  // not inheritable in PDF
  options.inheritedRotate = 90;
  options.nestedPageTree = true;
  FixturePage own = makePage(300, 400);
  own.trim = Box{30, 30, 270, 370};
  own.bleed = Box{5, 5, 295, 395};
  own.art = Box{40, 40, 260, 360};
  own.rotate = 180;
  FixturePage inherits = makePage(300, 400);
  writePdf(dir.file("in.pdf"), {own, inherits}, options);

  // Boxes and rotations are read from the opened input alone, so no output document is created
  // here.
  PdfEngine engine;
  ASSERT_GE(engine.OpenImportFile(dir.file("in.pdf")), 0);
  ASSERT_EQ(engine.GetInPageCount(), 2);
  // A missing box is reported as missing. The second page's trim, bleed and art boxes do not fall
  // back to its crop box, although a reader would use that as their default, so callers must
  // supply the default themselves.
  struct Case {
    int page;
    PdfEngine::Box box;
    std::optional<Box> want;
  } cases[] = {
      {1, PdfEngine::MediaBox, Box{0, 0, 300, 400}},  {1, PdfEngine::CropBox, Box{10, 10, 290, 390}},
      {1, PdfEngine::TrimBox, Box{30, 30, 270, 370}}, {1, PdfEngine::BleedBox, Box{5, 5, 295, 395}},
      {1, PdfEngine::ArtBox, Box{40, 40, 260, 360}},  {2, PdfEngine::MediaBox, Box{0, 0, 300, 400}},
      {2, PdfEngine::CropBox, Box{10, 10, 290, 390}}, {2, PdfEngine::TrimBox, std::nullopt},
      {2, PdfEngine::BleedBox, std::nullopt},         {2, PdfEngine::ArtBox, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("page " + std::to_string(c.page) + " box " + std::to_string(c.box));
    auto got = engine.GetInBBox(c.page, c.box);
    ASSERT_EQ(got.has_value(), c.want.has_value());
    if (got) {
      EXPECT_TRUE(boxNear({got->Left, got->Bottom, got->Right, got->Top}, *c.want));
    }
  }
  // The page's own 180 wins over the inherited 90; the two are not added together.
  EXPECT_EQ(engine.GetInOrientation(1), 180);
  EXPECT_EQ(engine.GetInOrientation(2), 90);
  // The input has two pages, so page 3 is out of range. The second call passes a number that is
  // none of the boxes above. Both must answer with nothing instead of reading past the pages or
  // the names.
  EXPECT_FALSE(engine.GetInBBox(3, PdfEngine::MediaBox).has_value());
  EXPECT_FALSE(engine.GetInBBox(1, static_cast<PdfEngine::Box>(7)).has_value());
}

// Producers write reals in every form the syntax allows; each box reads as its value.
TEST(EngineTemplates, BoxesReadRealsAsProducersWriteThem) {
  // The forms covered are a missing digit before or after the point, explicit signs, leading
  // zeros, a negative zero and more decimals than are needed. The last box has its corners
  // exchanged and must come back sorted.
  struct Case {
    const char* media;
    Box want;
  } cases[] = {
      {"[0 0 595.276 841.89]", Box{0, 0, 595.276, 841.89}},
      {"[.5 -.25 612. 792]", Box{0.5, -0.25, 612, 792}},
      {"[+10 +20.5 +300.125 400]", Box{10, 20.5, 300.125, 400}},
      {"[-0.0 000.000 0595.50 842.00000000001]", Box{0, 0, 595.5, 842}},
      {"[612.0 792.0 0.0 0.0]", Box{0, 0, 612, 792}},
  };
  TempDir dir;
  {
    // The pages are parsed from text because a fixture made from doubles would write the numbers
    // in one form of its own, and the spellings above would be lost.
    QPDF doc;
    doc.emptyPDF();
    for (const auto& c : cases) {
      auto page = doc.makeIndirectObject(
          QPDFObjectHandle::parse(std::string("<< /Type /Page /MediaBox ") + c.media + " /Resources << >> >>"));
      page.replaceKey("/Contents", QPDFObjectHandle::newStream(&doc, ""));
      // With `false` the page goes to the end, so the case at index i is page i + 1 of the file.
      QPDFPageDocumentHelper(doc).addPage(QPDFPageObjectHelper(page), false);
    }
    writePdf(doc, dir.file("in.pdf"));
  }
  PdfEngine engine;
  ASSERT_GE(engine.OpenImportFile(dir.file("in.pdf")), 0);
  for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
    SCOPED_TRACE(cases[i].media);
    auto got = engine.GetInBBox(i + 1, PdfEngine::MediaBox);
    ASSERT_TRUE(got.has_value());
    // The tolerance is tight enough to show a value passed through single precision: 595.276 would
    // be off by more than 1e-6. The box ending in 842.00000000001 is only 1e-11 from 842 and
    // passes.
    EXPECT_TRUE(boxNear({got->Left, got->Bottom, got->Right, got->Top}, cases[i].want, 1e-9));
    double w = 0, h = 0;
    ASSERT_TRUE(engine.GetInShownSize(i + 1, w, h));
    EXPECT_NEAR(w, cases[i].want.right - cases[i].want.left, 1e-9);
    EXPECT_NEAR(h, cases[i].want.top - cases[i].want.bottom, 1e-9);
  }
}

TEST(EngineTemplates, ShownSizeFollowsCropMediaDefaultAndRotation) {
  TempDir dir;
  // The box of an ordinary page is set by makePage; `noMedia` leaves it out so that the default
  // size comes into play.
  auto page = [](double w, double h, int rotate, std::optional<Box> crop, bool noMedia = false) {
    FixturePage p = makePage(w, h, rotate);
    p.crop = crop;
    p.noMedia = noMedia;
    return p;
  };
  // Each page is measured in two ways, from the input and from its turned template, and both must
  // agree. The order of the rules shows in the numbers: the box is chosen first, crop, then media,
  // then 612 x 792, and the turn is applied to it last, so the page without a media box at 270 is
  // 792 x 612.
  struct Case {
    FixturePage page;
    double width, height;
    int templWidth, templHeight;
  } cases[] = {
      {page(300, 400, 0, Box{10, 20, 210, 170}), 200, 150, 200, 150},
      {page(300, 400, 90, Box{10, 20, 210, 170}), 150, 200, 150, 200},
      {page(300, 400, -90, std::nullopt), 400, 300, 400, 300},
      {page(300, 400, 450, std::nullopt), 400, 300, 400, 300},
      {page(300, 400, -180, std::nullopt), 300, 400, 300, 400},
      {page(300, 400, -270, std::nullopt), 400, 300, 400, 300},
      // A crop box narrower or lower than 1 pt counts as none.
      {page(300, 400, 0, Box{0, 0, 0.5, 400}), 300, 400, 300, 400},
      {page(300, 400, 0, Box{0, 0, 300, 0}), 300, 400, 300, 400},
      // No media box: what readers show.
      {page(300, 400, 0, std::nullopt, true), 612, 792, 612, 792},
      {page(300, 400, 270, std::nullopt, true), 792, 612, 792, 612},
      {page(300, 400, 0, Box{0, 0, 100, 50}, true), 100, 50, 100, 50},
  };
  std::vector<FixturePage> pages;
  for (const auto& c : cases) pages.push_back(c.page);
  writePdf(dir.file("in.pdf"), pages);

  PdfEngine engine;
  ASSERT_TRUE(engine.CreateNewPDF(""));
  ASSERT_GE(engine.OpenImportFile(dir.file("in.pdf")), 0);
  for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
    SCOPED_TRACE("page " + std::to_string(i + 1));
    // The -1 is no possible size, so a call that reports success without writing the size cannot
    // pass by chance.
    double w = -1, h = -1;
    ASSERT_TRUE(engine.GetInShownSize(i + 1, w, h));
    EXPECT_NEAR(w, cases[i].width, 0.01);
    EXPECT_NEAR(h, cases[i].height, 0.01);
    // The import and the turn need the output document created above, unlike GetInShownSize, which
    // reads only the input.
    int t = engine.RotateTemplate(engine.ImportPage(i + 1), engine.GetInOrientation(i + 1));
    EXPECT_NEAR(engine.GetTemplWidth(t), cases[i].templWidth, 0.01);
    EXPECT_NEAR(engine.GetTemplHeight(t), cases[i].templHeight, 0.01);
  }
  // Page numbers start at 1, so 0 and one past the last are the nearest wrong ones. The values
  // start at -1 to show that a refused call sets both sizes to 0 and does not leave the caller's
  // old values.
  double w = -1, h = -1;
  EXPECT_FALSE(engine.GetInShownSize(0, w, h));
  EXPECT_FALSE(engine.GetInShownSize(static_cast<int>(std::size(cases)) + 1, w, h));
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);
}

// What a placed page's annotations show in print: those with an appearance for the state they
// are in and the print flag, unless hidden or invisible; links and widgets alike. Each case
// draws its own red in its own place, so the sheet read back tells which printed, where and in
// what order.
TEST(EngineTemplates, AnnotationsPrintAsTheirFlagsAndLooksSay) {
  // The flags in /F are bits: 1 invisible, 2 hidden, 4 print, 32 not shown on screen. So 6 is
  // print and hidden, 5 print and invisible, 36 print but off screen, and 32 lacks print. A real
  // such as 4.0 counts as no flags at all. Where /N holds several looks, /AS names the one to use,
  // and without a stream under that name nothing is printed.
  const struct Case {
    const char* what;
    const char* annot;  // the dictionary, "@" where its appearance goes
    bool prints;
  } cases[] = {
      {"printed stamp", "<< /Type /Annot /Subtype /Stamp /F 4 /AP << /N @ >> >>", true},
      {"hidden", "<< /Subtype /Stamp /F 6 /AP << /N @ >> >>", false},
      {"invisible", "<< /Subtype /Stamp /F 5 /AP << /N @ >> >>", false},
      {"not on screen, printed", "<< /Subtype /Square /F 36 /AP << /N @ >> >>", true},
      {"print flag off", "<< /Subtype /Stamp /F 32 /AP << /N @ >> >>", false},
      {"no flags", "<< /Subtype /Stamp /AP << /N @ >> >>", false},
      {"flags not a whole number", "<< /Subtype /Stamp /F 4.0 /AP << /N @ >> >>", false},
      {"no appearance", "<< /Subtype /Stamp /F 4 >>", false},
      {"appearance not a stream", "<< /Subtype /Stamp /F 4 /AP << /N 5 >> >>", false},
      {"rollover look only", "<< /Subtype /Stamp /F 4 /AP << /R @ >> >>", false},
      {"link as typesetters write it", "<< /Subtype /Link /F 4 /Border [0 0 0] /A << /S /URI /URI (u) >> >>", false},
      {"link with a look", "<< /Subtype /Link /F 4 /AP << /N @ >> >>", true},
      {"ticked box", "<< /Subtype /Widget /FT /Btn /T (a) /F 4 /AS /Yes /AP << /N << /Yes @ /Off 9 >> >> >>", true},
      {"box in a state it has no look for",
       "<< /Subtype /Widget /FT /Btn /T (b) /F 4 /AS /No /AP << /N << /Yes @ >> >> >>", false},
      {"box in no state", "<< /Subtype /Widget /FT /Btn /T (c) /F 4 /AP << /N << /Yes @ >> >> >>", false},
      {"hidden field", "<< /Subtype /Widget /FT /Tx /T (d) /F 6 /AP << /N @ >> >>", false},
      {"printed field", "<< /Subtype /Widget /FT /Tx /T (e) /F 4 /AP << /N @ >> >>", true},
      {"direct printed stamp", "<< /Subtype /Stamp /F 4 /AP << /N @ >> >>", true},
  };
  const int n = static_cast<int>(std::size(cases));
  // The case number is coded in the shade: case 0 is 0.05, case 2 is 0.15. Shades up to 1 and
  // squares up to the sheet's right edge at 600 allow 20 cases; with more, the last ones could no
  // longer be read back.
  auto red = [](int i) { return 0.05 * (i + 1); };
  auto rect = [](int i) { return Box{10.0 + 30 * i, 100, 30.0 + 30 * i, 120}; };
  TempDir dir;
  const std::string in = dir.file("in.pdf"), out = dir.file("out.pdf");
  {
    QPDF pdf;
    pdf.emptyPDF();
    auto page = pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 600 300] >>"));
    // Blue, so the page's own square cannot be taken for one of the reds when the paths are sorted
    // below.
    page.replaceKey("/Contents", pdf.newStream("0 0 1 rg 0 0 5 5 re f"));
    // The list starts with a null and a number, as a damaged file may have them. They are no
    // annotations and must be passed over without losing those that follow.
    std::vector<QPDFObjectHandle> annots{QPDFObjectHandle::newNull(), QPDFObjectHandle::newInteger(7)};
    for (int i = 0; i < n; ++i) {
      // Without /Subtype and /Type, as some writers leave a look: the engine says what it is.
      auto look = pdf.newStream(std::to_string(red(i)) + " 0 0 rg 0 0 20 20 re f");
      look.getDict().replaceKey("/BBox", QPDFObjectHandle::parse("[0 0 20 20]"));
      std::string text = cases[i].annot;
      // The unparsed stream is its reference, such as "7 0 R". Parsing the text with the document
      // as context turns it into a link to the look created above.
      if (auto at = text.find('@'); at != std::string::npos) text.replace(at, 1, look.unparse());
      auto annot = QPDFObjectHandle::parse(&pdf, text);
      const Box r = rect(i);
      // The rectangle has the size of the look's 20 x 20 box, so the look is only moved, and the
      // filled square read back must equal it.
      annot.replaceKey("/Rect",
                       QPDFObjectHandle::parse("[" + std::to_string(r.left) + " " + std::to_string(r.bottom) + " " +
                                               std::to_string(r.right) + " " + std::to_string(r.top) + "]"));
      // Most annotations are objects of their own, but a dictionary written straight into the
      // array is valid too and must print alike. The case's name decides which way it is stored.
      annots.push_back(std::string(cases[i].what).starts_with("direct") ? annot : pdf.makeIndirectObject(annot));
    }
    page.replaceKey("/Annots", QPDFObjectHandle::newArray(annots));
    pdf.addPage(page, false);
    writePdf(pdf, in);
  }
  PdfEngine engine;
  ASSERT_TRUE(engine.CreateNewPDF(out));
  ASSERT_GE(engine.OpenImportFile(in), 0);
  const int t = engine.ImportPage(1);
  ASSERT_GE(t, 0);
  ASSERT_TRUE(engine.Append());
  engine.SetPageWidth(600);
  engine.SetPageHeight(300);
  ASSERT_TRUE(engine.PlaceTemplateEx(t, 0, 0, 600, 300));
  InspectedPdf pdf = closeAndInspect(engine, out);
  ASSERT_EQ(pdf.pageCount(), 1);
  std::vector<int> printed;
  for (const InspectedPath* path : pdf.pages[0].filledPaths()) {
    if (path->fillColour.isRgb(0, 0, 1)) continue;  // the page's own content
    // The reverse of `red`: 0.15 / 0.05 is 3, less 1 is case 2. Rounding takes up what the decimal
    // text of the shade loses.
    const int i = static_cast<int>(std::lround(path->fillColour.values.at(0) / 0.05)) - 1;
    // The index is checked before it is used, since a path of some other colour would otherwise
    // read outside the table.
    ASSERT_TRUE(i >= 0 && i < n) << path->fillColour.values.at(0);
    EXPECT_TRUE(boxNear(path->bounds(), rect(i))) << cases[i].what;
    printed.push_back(i);
  }
  std::vector<int> want;
  for (int i = 0; i < n; ++i)
    if (cases[i].prints) want.push_back(i);
  // The names are compared in place of the numbers so that a failure tells which annotation is
  // missing or too many. The order counts as well: annotations are painted in the order of the
  // array.
  std::vector<std::string> got, wanted;
  for (int i : printed) got.push_back(cases[i].what);
  for (int i : want) wanted.push_back(cases[i].what);
  EXPECT_EQ(got, wanted);
}

// Handles are compared as well as the objects written. Asking again for the same page or the same
// turn must give the same handle, and a turn of 360 is the unturned template itself.
TEST(EngineTemplates, ImportingAPageAgainReusesItsXObject) {
  TempDir dir;
  writeNumberedPdf(dir.file("in.pdf"), 2);
  PdfEngine engine;
  ASSERT_TRUE(engine.CreateNewPDF(dir.file("out.pdf")));
  ASSERT_GE(engine.OpenImportFile(dir.file("in.pdf")), 0);
  int a = engine.ImportPage(1);
  EXPECT_EQ(engine.ImportPage(1), a);
  EXPECT_NE(engine.ImportPage(2), a);
  int turned = engine.RotateTemplate(a, 90);
  EXPECT_EQ(engine.RotateTemplate(a, 90), turned);
  EXPECT_EQ(engine.RotateTemplate(a, 360), a);
  // Two sheets with both templates make four placements. The turned one is given its sides
  // exchanged, since its shown width is the page's height.
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(engine.Append());
    engine.PlaceTemplateEx(a, 0, 0, kA4W / 2, kA4H / 2);
    engine.PlaceTemplateEx(turned, 0, 0, kA4H / 2, kA4W / 2);
  }
  InspectedPdf pdf = closeAndInspect(engine, dir.file("out.pdf"));
  ASSERT_EQ(pdf.pageCount(), 2);
  std::set<int> ids;
  for (const auto& page : pdf.pages)
    for (const auto* x : page.leafForms()) ids.insert(x->objectId);
  // The turned template has a handle of its own, yet it draws the same form through another
  // matrix. A single object number for all four placements shows that the page was stored once.
  EXPECT_EQ(ids.size(), 1u);
}

TEST(EngineTemplates, SheetsLaidOutAlikeShareContentYetShowTheirOwnPages) {
  TempDir dir;
  writeNumberedPdf(dir.file("in.pdf"), 3);
  PdfEngine engine;
  ASSERT_TRUE(engine.CreateNewPDF(dir.file("out.pdf")));
  ASSERT_GE(engine.OpenImportFile(dir.file("in.pdf")), 0);
  // Each sheet shows its own page twice and the next one once, going round: 1 with 2, 2 with 3, 3
  // with 1. Positions and sizes are the same on the three sheets; only the pages differ.
  for (int p = 1; p <= 3; ++p) {
    ASSERT_TRUE(engine.Append());
    int t = engine.ImportPage(p);
    engine.PlaceTemplateEx(t, 0, 0, kA4W / 2, kA4H / 2);
    engine.PlaceTemplateEx(t, kA4W / 2, 0, kA4W / 2, kA4H / 2);
    engine.PlaceTemplateEx(engine.ImportPage(p % 3 + 1), 0, kA4H / 2, kA4W / 2, kA4H / 2);
  }
  ASSERT_TRUE(engine.CloseFile());

  std::set<std::string> contents;
  QPDF out;
  out.processFile(dir.file("out.pdf").c_str());
  // A stream unparses to its reference, so equal texts mean the same object and not merely equal
  // bytes. For that the sheets must use the same names for their forms, with each page's resources
  // saying what the names stand for.
  for (QPDFObjectHandle page : out.getAllPages()) contents.insert(page.getKey("/Contents").unparse());
  EXPECT_EQ(contents.size(), 1u);

  // Sharing the content would be wrong if the sheets then showed the same pages, so the text is
  // read back as well.
  InspectedPdf pdf = inspectPdf(dir.file("out.pdf"));
  ASSERT_EQ(pdf.pageCount(), 3);
  for (int p = 0; p < 3; ++p) {
    SCOPED_TRACE(p);
    ASSERT_EQ(pdf.pages[p].texts.size(), 3u);
    EXPECT_EQ(pdf.pages[p].texts[0].text, "Page " + std::to_string(p + 1));
    EXPECT_EQ(pdf.pages[p].texts[1].text, "Page " + std::to_string(p + 1));
    // Here p starts at 0, so the neighbour of p is (p + 1) % 3 + 1: page 2 for the first sheet and
    // page 1 for the last.
    EXPECT_EQ(pdf.pages[p].texts[2].text, "Page " + std::to_string((p + 1) % 3 + 1));
  }
}

// A sheet made from another (AppendPageLike) shows its own page where the other showed its
// page, keeps every other form and mark, and takes drawing of its own; unlike templates refuse.
TEST(EngineTemplates, SheetMadeLikeAnotherShowsItsOwnPageInTheSamePlaces) {
  TempDir dir;
  writeNumberedPdf(dir.file("in.pdf"), 3);
  PdfEngine engine;
  ASSERT_TRUE(engine.CreateNewPDF(dir.file("out.pdf")));
  ASSERT_GE(engine.OpenImportFile(dir.file("in.pdf")), 0);
  ASSERT_TRUE(engine.Append());
  engine.SetPageWidth(800);
  engine.SetPageHeight(600);
  // The third page stands for what must stay: the new sheet exchanges t1 for t2 in both places but
  // has to keep this form and the stroked line.
  const int t1 = engine.ImportPage(1), t2 = engine.ImportPage(2), t3 = engine.ImportPage(3);
  engine.PlaceTemplateEx(t1, 0, 0, kA4W / 2, kA4H / 2);
  engine.PlaceTemplateEx(t1, 400, 0, kA4W / 2, kA4H / 2);
  engine.PlaceTemplateEx(t3, 0, 300, kA4W / 4, kA4H / 4);
  engine.MoveTo(5, 5);
  engine.LineTo(5, 15);
  engine.StrokePath();

  // The arguments are the sheet to follow, the template to replace and the one to show in its
  // place. The source sheet has not been closed by the caller at this point, so its drawing so far
  // must be taken into account.
  ASSERT_TRUE(engine.AppendPageLike(1, t1, t2));
  // Drawn after the sheet was made, this must appear on the new sheet alone, even if the two share
  // what they have in common.
  EXPECT_TRUE(engine.Rectangle(700, 500, 20, 20, PdfEngine::Fill));
  // The turned template has its sides exchanged, so it would not fit the places made for t1 and is
  // refused. The next call names a third sheet while there are two. The page count after them
  // shows that a refused call leaves no empty sheet behind.
  EXPECT_FALSE(engine.AppendPageLike(1, t1, engine.RotateTemplate(t2, 90)));
  EXPECT_FALSE(engine.AppendPageLike(3, t1, t2));
  EXPECT_EQ(engine.GetPageCount(), 2);
  ASSERT_TRUE(engine.CloseFile());
  ASSERT_TRUE(qpdfCheck(dir.file("out.pdf")));

  InspectedPdf pdf = inspectPdf(dir.file("out.pdf"));
  ASSERT_EQ(pdf.pageCount(), 2);
  for (int p = 0; p < 2; ++p) {
    SCOPED_TRACE(p);
    const InspectedPage& sheet = pdf.pages[p];
    EXPECT_TRUE(boxNear(sheet.media, {0, 0, 800, 600}));
    ASSERT_EQ(sheet.texts.size(), 3u);
    EXPECT_EQ(sheet.texts[0].text, "Page " + std::to_string(p + 1));
    EXPECT_EQ(sheet.texts[1].text, "Page " + std::to_string(p + 1));
    EXPECT_EQ(sheet.texts[2].text, "Page 3");
    const auto forms = sheet.leafForms(), first = pdf.pages[0].leafForms();
    ASSERT_EQ(forms.size(), 3u);
    for (std::size_t i = 0; i < forms.size(); ++i) EXPECT_TRUE(boxNear(forms[i]->pageBox, first[i]->pageBox));
    int stroked = 0, filled = 0;
    for (const auto& path : sheet.paths) {
      // An index of -1 marks paths the sheet draws itself, outside any form. Paths inside the
      // placed pages are left out so that the counts cover only the line and the square.
      if (path.xobject != -1) continue;
      stroked += path.stroked;
      filled += path.filled;
    }
    EXPECT_EQ(stroked, 1);
    EXPECT_EQ(filled, p);  // the square drawn on the second sheet only
  }
}

// The form must hold the very bytes of the input's content. Decoding and packing them again would
// show the same page but cost time on each import, and the plain look of the sheet would not
// reveal it.
TEST(EngineTemplates, PageContentIsCopiedWithoutReencoding) {
  // Flate as most producers write it, and a filter the writer could decode and recompress.
  for (bool hex : {false, true}) {
    SCOPED_TRACE(hex ? "ASCIIHex" : "Flate");
    TempDir dir;
    writeNumberedPdf(dir.file("in.pdf"), 1);
    if (hex) {
      QPDF pdf;
      pdf.processFile(dir.file("in.pdf").c_str());
      QPDFObjectHandle page = pdf.getAllPages()[0];
      auto contents = page.getKey("/Contents");
      // Content may be one stream or an array of them. The numbered fixture has one either way, so
      // the first item is all of it.
      if (contents.isArray()) contents = contents.getArrayItem(0);
      auto plain = contents.getStreamData();
      std::string encoded;
      for (std::size_t i = 0; i < plain->getSize(); ++i) {
        // Two hex digits and the closing zero that snprintf writes.
        char byte[3];
        std::snprintf(byte, sizeof byte, "%02X", plain->getBuffer()[i]);
        encoded += byte;
      }
      // The ">" ends the data for this filter. The null takes the place of decode parameters,
      // since those of the former filter would not apply to the new data.
      contents.replaceStreamData(encoded + ">", QPDFObjectHandle::newName("/ASCIIHexDecode"),
                                 QPDFObjectHandle::newNull());
      // The writer keeps the name until it writes: it must outlive the call.
      const std::string written = dir.file("hex.pdf");
      // The document still reads from in.pdf while it is written, so it goes to a second name
      // first and takes the place of the input only once it is complete.
      writeAsGiven(pdf, written);
      std::filesystem::rename(dir.file("hex.pdf"), dir.file("in.pdf"));
    }
    PdfEngine engine;
    ASSERT_TRUE(engine.CreateNewPDF(dir.file("out.pdf")));
    ASSERT_GE(engine.OpenImportFile(dir.file("in.pdf")), 0);
    int t = engine.ImportPage(1);
    ASSERT_TRUE(engine.Append());
    ASSERT_TRUE(engine.PlaceTemplateEx(t, 0, 0, kA4W, kA4H));
    InspectedPdf pdf = closeAndInspect(engine, dir.file("out.pdf"));
    ASSERT_EQ(pdf.pageCount(), 1);
    ASSERT_EQ(pdf.pages[0].leafForms().size(), 1u);

    QPDF in, out;
    in.processFile(dir.file("in.pdf").c_str());
    out.processFile(dir.file("out.pdf").c_str());
    QPDFObjectHandle first = in.getAllPages()[0];
    auto source = first.getKey("/Contents");
    if (source.isArray()) source = source.getArrayItem(0);
    // The placed form is fetched by the object number the inspector reports, which gives access to
    // its stored bytes; the inspector's own view shows only what it draws.
    auto form = out.getObjectByID(pdf.pages[0].leafForms()[0]->objectId, 0);
    ASSERT_TRUE(form.isStream());
    EXPECT_EQ(form.getDict().getKey("/Filter").unparse(), source.getDict().getKey("/Filter").unparse());
    // Raw data is the stream before any filter is undone. Comparing decoded data would pass even
    // if the content had been packed again.
    auto copied = form.getRawStreamData();
    auto original = source.getRawStreamData();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(copied->getBuffer()), copied->getSize()),
              std::string(reinterpret_cast<const char*>(original->getBuffer()), original->getSize()));
    EXPECT_NE(extractText(dir.file("out.pdf")).find("Page 1"), std::string::npos);
  }
}

// Images the page draws go out as stored when the writer cannot decode their filter (a photo
// in DCT or JPX), and are compressed when they are not filtered at all.
TEST(EngineTemplates, ImagesGoOutAsStoredOrCompressed) {
  TempDir dir;
  const std::string in = dir.file("in.pdf");
  std::string photo = "\xff\xd8\xff\xe0 not really a JPEG but never decoded";
  // A grey ramp of 64 x 64 pixels with 8 bits each, running from 0 to 252 in every row. The rows
  // are alike, so the data is sure to shrink when compressed, which the last check relies on.
  std::string pixels(64 * 64, '\0');
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<char>(i % 64 * 4);
  struct Image {
    const char* name;
    std::string data;
    const char* filter;
  } images[] = {{"/Photo", photo, "/DCTDecode"}, {"/Scan", photo, "/JPXDecode"}, {"/Raw", pixels, nullptr}};
  {
    writePdf(dir.file("base.pdf"), {makePage(200, 200)});
    QPDF pdf;
    pdf.processFile(dir.file("base.pdf").c_str());
    QPDFObjectHandle page = pdf.getAllPages().at(0);
    auto xobjects = QPDFObjectHandle::newDictionary();
    std::string draw;
    for (const auto& image : images) {
      auto x = QPDFObjectHandle::newStream(&pdf, image.data);
      x.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
      x.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
      x.getDict().replaceKey("/Width", QPDFObjectHandle::newInteger(64));
      x.getDict().replaceKey("/Height", QPDFObjectHandle::newInteger(64));
      x.getDict().replaceKey("/ColorSpace", QPDFObjectHandle::newName("/DeviceGray"));
      x.getDict().replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
      // Without a filter the key is left out, which marks the data as plain. The two photo filters
      // are only named: the data is no real picture, so it survives only if nobody tries to decode
      // it.
      if (image.filter) x.getDict().replaceKey("/Filter", QPDFObjectHandle::newName(image.filter));
      xobjects.replaceKey(image.name, x);
      draw += std::string("q 50 0 0 50 10 10 cm ") + image.name + " Do Q\n";
    }
    page.getKey("/Resources").replaceKey("/XObject", xobjects);
    page.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, draw));
    writeAsGiven(pdf, in);
  }
  PdfEngine engine;
  ASSERT_TRUE(engine.CreateNewPDF(dir.file("out.pdf")));
  ASSERT_GE(engine.OpenImportFile(in), 0);
  int t = engine.ImportPage(1);
  ASSERT_TRUE(engine.Append());
  ASSERT_TRUE(engine.PlaceTemplateEx(t, 0, 0, 200, 200));
  // The made-up photo would not pass qpdf's check, which decodes it.
  ASSERT_TRUE(engine.CloseFile()) << engine.LastError();
  QPDF out;
  out.processFile(dir.file("out.pdf").c_str());
  ASSERT_EQ(out.getAllPages().size(), 1u);
  QPDFObjectHandle outPage = out.getAllPages()[0];
  auto forms = outPage.getKey("/Resources").getKey("/XObject");
  ASSERT_EQ(forms.getKeys().size(), 1u);
  // The way down is the sheet's resources, the one form on it, then that form's resources. The
  // images must still be found there under the names the page's content uses, or its drawing
  // commands would lead nowhere.
  auto xobjects = forms.getKey(*forms.getKeys().begin()).getDict().getKey("/Resources").getKey("/XObject");
  for (const auto& image : images) {
    SCOPED_TRACE(image.name);
    auto x = xobjects.getKey(image.name);
    ASSERT_TRUE(x.isStream());
    auto raw = x.getRawStreamData();
    const std::string stored(reinterpret_cast<const char*>(raw->getBuffer()), raw->getSize());
    if (image.filter) {
      EXPECT_EQ(x.getDict().getKey("/Filter").unparse(), image.filter);
      // Even a single changed byte would mean the picture was touched. The length alone would not
      // show that.
      EXPECT_EQ(stored, image.data);
    } else {
      EXPECT_EQ(x.getDict().getKey("/Filter").unparse(), "/FlateDecode");
      auto data = x.getStreamData();
      // The data is unpacked and compared first, so the smaller size checked next cannot come from
      // pixels that were lost.
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(data->getBuffer()), data->getSize()), image.data);
      EXPECT_LT(stored.size(), image.data.size());
    }
  }
}

// Each square may lie in a stream of its own, so losing one would lose a colour. The 200 point
// page is placed at 400 with an offset of 100: the edge at 10 lands at 2 * 10 + 100 = 120 and the
// one at 50 at 200. The first and last are checked to show the order is kept.
TEST(EngineTemplates, PagesWithSeveralContentStreamsKeepAllTheirContent) {
  TempDir dir;
  FixtureOptions options;
  options.contentStreams = 3;
  FixturePage page = makePage(200, 200);
  page.rects = {{{10, 10, 20, 20}, Colour::cmyk(1, 0, 0, 0), {}, 1},
                {{30, 30, 40, 40}, Colour::cmyk(0, 1, 0, 0), {}, 1},
                {{50, 50, 60, 60}, Colour::cmyk(0, 0, 1, 0), {}, 1}};
  writePdf(dir.file("in.pdf"), {page}, options);
  PdfEngine engine;
  ASSERT_TRUE(engine.CreateNewPDF(dir.file("out.pdf")));
  ASSERT_GE(engine.OpenImportFile(dir.file("in.pdf")), 0);
  int t = engine.ImportPage(1);
  ASSERT_TRUE(engine.Append());
  ASSERT_TRUE(engine.PlaceTemplateEx(t, 100, 100, 400, 400));
  InspectedPdf pdf = closeAndInspect(engine, dir.file("out.pdf"));
  ASSERT_EQ(pdf.pageCount(), 1);
  auto filled = pdf.pages[0].filledPaths();
  ASSERT_EQ(filled.size(), 3u);
  EXPECT_TRUE(boxNear(filled[0]->bounds(), {120, 120, 140, 140}));
  EXPECT_TRUE(boxNear(filled[2]->bounds(), {200, 200, 220, 220}));
}

// A page's content streams are joined into one form as a reader reads them: a stream may end
// without a line end, or inside a comment, and each may have its own filters.
TEST(EngineTemplates, SeveralContentStreamsAreJoinedAsAReaderReadsThem) {
  struct Part {
    std::string data;
    const char* filter;  // nullptr: none
  };
  // The joined text depends on a blank between streams. The first case cuts cyan before its " f",
  // so putting the parts end to end would give "ref", which is no operator. In the second case
  // magenta would vanish into the comment without a line end before it.
  const std::string cyan = "1 0 0 0 k 10 10 20 20 re f", magenta = "0 1 0 0 k 40 40 20 20 re f";
  std::string longer;  // enough to be compressed when joined
  // Each line adds one fill, so the last case expects 40 of these besides the cyan and the
  // magenta: 42.
  for (int i = 0; i < 40; ++i) longer += "0 0 1 0 k 70 70 10 10 re f\n";
  struct Case {
    const char* name;
    std::vector<Part> parts;
    // The case with three fills sets black in one stream and draws its square in the next. The
    // graphics state has to carry over from stream to stream, so they cannot be drawn as separate
    // forms, each starting afresh.
    int fills;
  } cases[] = {
      {"split without line ends",
       {{"q " + cyan.substr(0, cyan.size() - 2), nullptr}, {"f", nullptr}, {" " + magenta + " Q", nullptr}},
       2},
      {"comment at a stream's end", {{cyan + " % a note", nullptr}, {magenta, nullptr}}, 2},
      {"own filters",
       {{deflated(cyan), "/FlateDecode"},
        {magenta, nullptr},
        {asciiHex("0 0 0 1 k"), "/ASCIIHexDecode"},
        {" 70 70 10 10 re f", nullptr}},
       3},
      {"compressed when joined",
       {{deflated(cyan), "/FlateDecode"}, {deflated(magenta + "\n" + longer), "/FlateDecode"}},
       42},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string in = dir.file("in.pdf");
    {
      writePdf(dir.file("base.pdf"), {makePage(100, 100)});
      QPDF pdf;
      pdf.processFile(dir.file("base.pdf").c_str());
      auto contents = QPDFObjectHandle::newArray();
      contents.appendItem(QPDFObjectHandle::newNull());  // readers skip what is no stream
      for (const auto& part : c.parts) {
        auto stream = QPDFObjectHandle::newStream(&pdf, part.data);
        // The filter is set on each stream alone, so one array mixes packed, hex and plain parts.
        // They must be decoded one by one before they can be joined.
        if (part.filter) stream.getDict().replaceKey("/Filter", QPDFObjectHandle::newName(part.filter));
        contents.appendItem(stream);
      }
      QPDFObjectHandle page = pdf.getAllPages().at(0);
      page.replaceKey("/Contents", contents);
      writeAsGiven(pdf, in);
    }
    PdfEngine engine;
    ASSERT_TRUE(engine.CreateNewPDF(dir.file("out.pdf")));
    ASSERT_GE(engine.OpenImportFile(in), 0);
    int t = engine.ImportPage(1);
    ASSERT_GE(t, 0) << engine.LastError();
    ASSERT_TRUE(engine.Append());
    ASSERT_TRUE(engine.PlaceTemplateEx(t, 100, 100, 100, 100));
    InspectedPdf pdf = closeAndInspect(engine, dir.file("out.pdf"));
    ASSERT_EQ(pdf.pageCount(), 1);
    auto filled = pdf.pages[0].filledPaths();
    ASSERT_EQ(static_cast<int>(filled.size()), c.fills);
    EXPECT_TRUE(filled[0]->fillColour.isCmyk(1, 0, 0, 0));
    // The page is placed at its own size with an offset of 100, so the square drawn at 10 to 30 is
    // found at 110 to 130.
    EXPECT_TRUE(boxNear(filled[0]->bounds(), {110, 110, 130, 130}));
    EXPECT_TRUE(filled[1]->fillColour.isCmyk(0, 1, 0, 0));
    EXPECT_TRUE(boxNear(filled[1]->bounds(), {140, 140, 160, 160}));
    // Only one case has three fills. Its last square must be black, the colour set by the hex
    // stream before it.
    if (c.fills == 3) {
      EXPECT_TRUE(filled[2]->fillColour.isCmyk(0, 0, 0, 1));
      EXPECT_TRUE(boxNear(filled[2]->bounds(), {170, 170, 180, 180}));
    }
  }
}

TEST(EngineTemplates, APageCanBeBothCopiedWholeAndPlacedAsTemplate) {
  // Both uses need the same content stream, once as a page's content and once as a form, so
  // whichever comes second meets what the first has already done. Both orders must give the same
  // output.
  for (bool templateFirst : {true, false}) {
    SCOPED_TRACE(templateFirst ? "template first" : "whole page first");
    TempDir dir;
    auto pages = numberedPages(1, 300, 300);
    pages[0].crop = Box{100, 100, 300, 300};
    pages[0].rects.push_back({{150, 150, 160, 160}, Colour::cmyk(0, 0, 0, 1), {}, 1});
    writePdf(dir.file("in.pdf"), pages);
    PdfEngine engine;
    ASSERT_TRUE(engine.CreateNewPDF(dir.file("out.pdf")));
    ASSERT_GE(engine.OpenImportFile(dir.file("in.pdf")), 0);
    int t = -1;
    if (templateFirst) t = engine.ImportPage(1);
    // The copy is page 1 of the output in either order: importing a template adds no page by
    // itself.
    ASSERT_EQ(engine.ImportPDFPage(1), 1);
    if (!templateFirst) t = engine.ImportPage(1);
    ASSERT_TRUE(engine.Append());
    engine.SetPageWidth(200);
    engine.SetPageHeight(200);
    ASSERT_TRUE(engine.PlaceTemplateEx(t, 0, 0, 200, 200));
    InspectedPdf pdf = closeAndInspect(engine, dir.file("out.pdf"));
    ASSERT_EQ(pdf.pageCount(), 2);
    // The whole page draws its square where it was; the template shows the crop box at the origin.
    ASSERT_FALSE(pdf.pages[0].filledPaths().empty());
    // The square was added last to the page, so it is the last path read back. On the template it
    // moves by the crop box's corner: 150 - 100 = 50.
    EXPECT_TRUE(boxNear(pdf.pages[0].filledPaths().back()->bounds(), {150, 150, 160, 160}));
    ASSERT_EQ(pdf.pages[1].leafForms().size(), 1u);
    EXPECT_TRUE(boxNear(pdf.pages[1].leafForms()[0]->pageBox, {0, 0, 200, 200}));
    ASSERT_FALSE(pdf.pages[1].filledPaths().empty());
    EXPECT_TRUE(boxNear(pdf.pages[1].filledPaths().back()->bounds(), {50, 50, 60, 60}));
    EXPECT_NE(extractText(dir.file("out.pdf"), 1).find("Page 1"), std::string::npos);
  }
}

// A page leads to its parent and from there to all its siblings. If copying followed that link,
// one page of the long file would bring the other 299 along and the size would grow with the
// input.
TEST(EngineTemplates, OnePageOfALongDocumentCostsWhatOnePageCosts) {
  TempDir dir;
  writeNumberedPdf(dir.file("short.pdf"), 2);
  writeNumberedPdf(dir.file("long.pdf"), 300);
  auto outputSize = [&](const std::string& in) {
    PdfEngine engine;
    const std::string out = dir.file("out.pdf");
    EXPECT_TRUE(engine.CreateNewPDF(out));
    EXPECT_GE(engine.OpenImportFile(in), 0);
    // A template and a whole copy are both taken, as each follows the page's references on its own
    // path. The pages are the same in the two files, so the outputs should be nearly equal.
    int t = engine.ImportPage(2);
    engine.ImportPDFPage(1);
    engine.Append();
    engine.PlaceTemplateEx(t, 0, 0, 100, 100);
    closeAndInspect(engine, out);
    return fileSize(out);
  };
  long long fromShort = outputSize(dir.file("short.pdf"));
  long long fromLong = outputSize(dir.file("long.pdf"));
  EXPECT_GT(fromShort, 0);
  // A tenth is left for small differences such as longer object numbers. Pages dragged along from
  // the long file would exceed it many times over.
  EXPECT_LT(std::abs(fromLong - fromShort), fromShort / 10) << fromShort << " vs " << fromLong;
}

// Compressed page content is checked whole before a page becomes a template: damaged data
// or a header no decoder takes refuses the page; content of any size that decodes is taken,
// as is content whose only fault is its checksum (it decodes in full, and viewers show it),
// content cut short (the library takes what decodes) and bytes after the end of the data.
TEST(EngineTemplates, CompressedContentIsCheckedWhole) {
  std::string big;
  for (int i = 0; i < 20000; ++i) big += "0 0 m " + std::to_string(i % 500) + " 10 l S\n";  // decodes to ~360 KB
  const std::string good = deflated("0 0 1 rg 10 10 100 100 re f\n");
  std::string badSum = good, badMiddle = good, badHeader = good;
  // The data ends with its four-byte checksum, so the last byte belongs to the checksum and the
  // packed content before it stays whole. The second header byte carries check bits: both bytes
  // read as one number must divide by 31, and changing a single bit breaks that.
  badSum.back() ^= 0x01;
  badMiddle[badMiddle.size() / 2] ^= 0x5a;
  badHeader[1] ^= 0x01;
  // The same data under another header, its check bits set right.
  auto withHeader = [&](unsigned char cmf, bool dictionary) {
    std::string data = good;
    unsigned flg = dictionary ? 0x20 : 0;
    // The lowest five bits are filled so that the header divides by 31. For 0x88 without a
    // dictionary, 0x8800 leaves 3, so 28 is put in and 34844 is 31 * 1124. The outer remainder
    // turns 31 into 0 when nothing is missing. The result stays below 31, so it does not touch the
    // dictionary bit 0x20.
    flg |= (31 - ((cmf << 8) | flg) % 31) % 31;
    // The high half of this byte gives the window as a power of two, counted from 256 bytes: 7 is
    // 32 KB, the largest allowed, 8 would be 64 KB, and 2 is 1 KB. That last one suffices here,
    // since the content is under 30 bytes and cannot refer further back.
    data[0] = static_cast<char>(cmf);
    data[1] = static_cast<char>(flg);
    return data;
  };
  struct Case {
    const char* name;
    std::string data;
    bool filterArray;
    // Whether the page can become a template. Where it is false, both the error code and the
    // message are checked.
    bool readable;
  } cases[] = {
      {"plain", good, false, true},
      {"filter array", good, true, true},
      {"large", deflated(big), false, true},
      {"checksum", badSum, false, true},
      {"middle", badMiddle, false, false},
      {"cut short", good.substr(0, good.size() / 2), false, false},
      {"bytes after the end", good + "\nendstream\n", false, true},
      {"header check", badHeader, false, false},
      {"window over 32 KB", withHeader(0x88, false), false, false},
      {"small window", withHeader(0x28, false), false, true},
      {"preset dictionary", withHeader(0x78, true), false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string in = dir.file("in.pdf");
    writeSecondPageDrawing(dir.file("base.pdf"), in, [&](QPDF& pdf) {
      auto stream = QPDFObjectHandle::newStream(&pdf, c.data);
      auto filter = QPDFObjectHandle::newName("/FlateDecode");
      // A filter may be given as a name or as an array holding it. The check has to recognise
      // both, or damage in the second form would go unnoticed.
      stream.getDict().replaceKey("/Filter", c.filterArray ? QPDFObjectHandle::newArray({filter}) : filter);
      return stream;
    });
    PdfEngine engine;
    ASSERT_TRUE(engine.CreateNewPDF(""));
    ASSERT_GE(engine.OpenImportFile(in, 0, ""), 0);
    // The first page is sound in every case: damage to the second must not refuse the whole file.
    // It also shows that opening succeeds and the fault is found when the page is imported.
    EXPECT_GE(engine.ImportPage(1), 0);
    if (c.readable) {
      EXPECT_GE(engine.ImportPage(2), 0) << engine.LastError();
    } else {
      EXPECT_LT(engine.ImportPage(2), 0);
      EXPECT_EQ(engine.LastErrorCode(), PdfError::DamagedContent);
      // The message names the file without its directory, so it does not depend on where the
      // temporary folder lies.
      EXPECT_EQ(engine.LastError(), "page 2 of in.pdf has damaged content");
    }
  }
}

// A content stream shared by several pages is judged once for all of them: a damaged one
// refuses every page that draws it, however the page is imported, and one that decodes
// still goes whole into a page that joins it with a stream of its own.
TEST(EngineTemplates, ContentSharedBetweenPagesIsJudgedAlike) {
  // The two runs differ by one changed byte in the shared stream. The readable run guards against
  // the opposite mistake, a stream that was used up or altered by its first check.
  for (bool damaged : {false, true}) {
    SCOPED_TRACE(damaged ? "damaged" : "readable");
    TempDir dir;
    const std::string in = dir.file("in.pdf");
    {
      writeNumberedPdf(dir.file("base.pdf"), 3, 200, 200);
      QPDF pdf;
      pdf.processFile(dir.file("base.pdf").c_str());
      std::string sharedData = deflated("0 0 0 1 k 10 10 20 20 re f\n");
      if (damaged) sharedData[sharedData.size() / 2] ^= 0x5a;
      auto shared = flateStream(pdf, sharedData);
      auto pages = pdf.getAllPages();
      pages.at(0).replaceKey("/Contents", shared);
      // The second page's own stream is sound, so when this page is refused the cause can only be
      // the shared one. The shared stream comes first and sets the order of the squares checked at
      // the end.
      pages.at(1).replaceKey("/Contents", QPDFObjectHandle::newArray(
                                              {shared, flateStream(pdf, deflated("1 0 0 0 k 50 50 20 20 re f\n"))}));
      pages.at(2).replaceKey("/Contents", shared);
      QPDFWriter w(pdf, in.c_str());
      // Without decoding, the writer passes the packed bytes through as they are. The changed byte
      // thus reaches the file and the engine sees the damage.
      w.setDecodeLevel(qpdf_dl_none);
      w.write();
    }
    PdfEngine engine;
    ASSERT_TRUE(engine.CreateNewPDF(dir.file("out.pdf")));
    ASSERT_GE(engine.OpenImportFile(in, 0, ""), 0);
    // Three pages, one damaged stream, and both ways of importing. Each message must name the page
    // asked for, so a judgement remembered from the first page may be reused but not its text.
    if (damaged) {
      EXPECT_LT(engine.ImportPage(1), 0);
      EXPECT_EQ(engine.LastError(), "page 1 of in.pdf has damaged content");
      EXPECT_LT(engine.ImportPage(2), 0);
      EXPECT_EQ(engine.LastError(), "page 2 of in.pdf has damaged content");
      EXPECT_LT(engine.ImportPDFPage(3), 0);
      EXPECT_EQ(engine.LastErrorCode(), PdfError::DamagedContent);
      EXPECT_EQ(engine.LastError(), "page 3 of in.pdf has damaged content");
      continue;
    }
    // The shared stream is checked by the first page's template and by the third page copied
    // whole before the second page joins it with its own.
    int first = engine.ImportPage(1);
    ASSERT_GE(first, 0) << engine.LastError();
    // The copy becomes page 1 of the output and the two templates follow on sheets 2 and 3, which
    // is the order the pages are read back in below.
    ASSERT_EQ(engine.ImportPDFPage(3), 1) << engine.LastError();
    int second = engine.ImportPage(2);
    ASSERT_GE(second, 0) << engine.LastError();
    for (int t : {first, second}) {
      ASSERT_TRUE(engine.Append());
      engine.SetPageWidth(200);
      engine.SetPageHeight(200);
      ASSERT_TRUE(engine.PlaceTemplateEx(t, 0, 0, 200, 200));
    }
    InspectedPdf pdf = closeAndInspect(engine, dir.file("out.pdf"));
    ASSERT_EQ(pdf.pageCount(), 3);
    // The third page copied whole and the first page's template hold the shared stream alone, so
    // both show one black square in its original place.
    for (int page : {0, 1}) {
      auto filled = pdf.pages[page].filledPaths();
      ASSERT_EQ(filled.size(), 1u) << "page " << page + 1;
      EXPECT_TRUE(filled[0]->fillColour.isCmyk(0, 0, 0, 1));
      EXPECT_TRUE(boxNear(filled[0]->bounds(), {10, 10, 30, 30}));
    }
    // The joined page must show the shared square and its own. A missing first square would mean
    // that the earlier checks or the copy had taken the shared data away.
    auto filled = pdf.pages[2].filledPaths();
    ASSERT_EQ(filled.size(), 2u);
    EXPECT_TRUE(filled[0]->fillColour.isCmyk(0, 0, 0, 1));
    EXPECT_TRUE(boxNear(filled[0]->bounds(), {10, 10, 30, 30}));
    EXPECT_TRUE(filled[1]->fillColour.isCmyk(1, 0, 0, 0));
    EXPECT_TRUE(boxNear(filled[1]->bounds(), {50, 50, 70, 70}));
  }
}
