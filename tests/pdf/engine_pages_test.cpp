// Whole pages in the output: import in place, edit, resize, rotate, delete, several import files.
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include <map>

#include "engine_test_helpers.h"

using namespace enginetest;

namespace {

// Page i of a numbered fixture says "Page i"; blank pages made by Append are told apart by width.
std::vector<std::string> pageLabels(const std::string& path, const InspectedPdf& pdf) {
  // One label comes out for one page, in page order, so a whole document can be compared with a
  // list of strings in a single check.
  std::vector<std::string> labels;
  for (int i = 0; i < pdf.pageCount(); ++i) {
    // Page numbers for the text extraction start at 1 while the inspected pages are indexed from
    // 0, hence i + 1.
    std::string text = extractText(path, i + 1);
    auto at = text.find("Page ");
    // Six characters are "Page " and one digit, so a fixture used here needs fewer than ten pages:
    // "Page 10" would be labelled "Page 1". A page without the text falls back to its width cut to
    // an integer, 595.28 giving "w595".
    if (at != std::string::npos) labels.push_back(text.substr(at, 6));
    else labels.push_back("w" + std::to_string(static_cast<int>(pdf.pages[i].media.width())));
  }
  return labels;
}

}  // namespace

// Two blank pages, 100 and 200 wide, stand in the output before a three-page file is imported at
// different destinations. With dest 2 the first imported page becomes page 2 and pushes the 200
// wide page to the end, which gives w100, Page 1, Page 2, Page 3, w200.
TEST(EnginePages, ImportPDFFileInsertsAllPagesFromTheDestinationOn) {
  struct Case {
    int dest;
    std::vector<std::string> order;
  } cases[] = {
      {1, {"Page 1", "Page 2", "Page 3", "w100", "w200"}},
      {0, {"Page 1", "Page 2", "Page 3", "w100", "w200"}},  // below 1: at the front
      {-3, {"Page 1", "Page 2", "Page 3", "w100", "w200"}},
      {2, {"w100", "Page 1", "Page 2", "Page 3", "w200"}},
      {3, {"w100", "w200", "Page 1", "Page 2", "Page 3"}},   // right after the last page
      {99, {"w100", "w200", "Page 1", "Page 2", "Page 3"}},  // beyond the end: appended
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("dest " + std::to_string(c.dest));
    // Folder and engine are made anew for each destination, so the page count starts from zero
    // again and no earlier import shifts the order.
    TempDir dir;
    writeNumberedPdf(dir.file("in.pdf"), 3);
    PdfEngine engine;
    ASSERT_TRUE(engine.CreateNewPDF(dir.file("out.pdf")));
    // The width goes to the page just appended, so it has to be set before the next Append. It is
    // also the label by which the blank page is recognised later.
    for (double w : {100, 200}) {
      engine.Append();
      engine.SetPageWidth(w);
    }
    ASSERT_GE(engine.OpenImportFile(dir.file("in.pdf")), 0);
    // The result is the number of pages imported, 3 whatever the destination. The number of the
    // last imported page would be 5 for dest 3 and not 3.
    EXPECT_EQ(engine.ImportPDFFile(c.dest, 1.0, 1.0), 3);
    EXPECT_EQ(engine.GetPageCount(), 5);
    // The order is judged from the finished file, after the engine has closed it, and not from the
    // engine's own page count.
    InspectedPdf pdf = closeAndInspect(engine, dir.file("out.pdf"));
    EXPECT_EQ(pageLabels(dir.file("out.pdf"), pdf), c.order);
  }
}

TEST(EnginePages, ImportedPagesKeepBoxesRotationAndResources) {
  TempDir dir;
  FixtureOptions options;
  // These values are handed down by the page tree, not set on the pages. An import that copied the
  // page dictionary alone would lose them, as an output page hangs under another tree.
  options.inheritedMedia = Box{0, 0, 400, 600};
  options.inheritedRotate = 90;
  options.nestedPageTree = true;
  auto pages = numberedPages(2, 400, 600);
  pages[0].crop = Box{10, 20, 390, 580};
  pages[0].trim = Box{30, 40, 370, 560};
  // A value on the page wins over the inherited one: input page 2 is turned by 180, while input
  // page 1 has no rotation of its own and takes the 90.
  pages[1].rotate = 180;
  writePdf(dir.file("in.pdf"), pages, options);

  PdfEngine engine;
  ASSERT_TRUE(engine.CreateNewPDF(dir.file("out.pdf")));
  ASSERT_GE(engine.OpenImportFile(dir.file("in.pdf")), 0);
  // The result is the number of the new page in the output, not of the input page: input page 2
  // becomes page 1, then input page 1 becomes page 2.
  EXPECT_EQ(engine.ImportPDFPage(2, 1.0, 1.0), 1);
  EXPECT_EQ(engine.ImportPDFPage(1, 1.0, 1.0), 2);
  EXPECT_EQ(engine.ImportPDFPage(2, 1.0, 1.0), 3);  // the same page twice
  // The input has two pages, so page 3 is refused with a negative result. No blank page may be
  // left behind by the attempt, which the count of 3 below confirms.
  EXPECT_LT(engine.ImportPDFPage(3, 1.0, 1.0), 0);
  InspectedPdf pdf = closeAndInspect(engine, dir.file("out.pdf"));
  ASSERT_EQ(pdf.pageCount(), 3);
  EXPECT_EQ(pageLabels(dir.file("out.pdf"), pdf), (std::vector<std::string>{"Page 2", "Page 1", "Page 2"}));
  // Output page 1 is input page 2 with its own 180; output page 2 is input page 1 with the
  // inherited 90.
  EXPECT_EQ(pdf.pages[0].rawRotate, 180);
  EXPECT_EQ(pdf.pages[1].rawRotate, 90);
  EXPECT_TRUE(boxNear(pdf.pages[1].media, {0, 0, 400, 600}));
  // Presence is checked apart from the values, because a PDF page without a crop or trim box has
  // default ones and a reader can report a box that was never written.
  EXPECT_TRUE(pdf.pages[1].hasCrop && pdf.pages[1].hasTrim);
  EXPECT_TRUE(boxNear(pdf.pages[1].crop, {10, 20, 390, 580}));
  EXPECT_TRUE(boxNear(pdf.pages[1].trim, {30, 40, 370, 560}));
}

TEST(EnginePages, DrawingOnAnEditedPageIsNotAffectedByItsContent) {
  TempDir dir;
  auto pages = numberedPages(2, 300, 300);
  // The page doubles its scale and thins its lines without a q and Q around them, so anything
  // simply appended to this content would be drawn under both settings.
  pages[0].rawContent = "2 0 0 2 0 0 cm 0.5 w";  // left in force by the page's own content
  writePdf(dir.file("in.pdf"), pages);
  PdfEngine engine;
  ASSERT_TRUE(engine.CreateNewPDF(dir.file("out.pdf")));
  ASSERT_GE(engine.OpenImportFile(dir.file("in.pdf")), 0);
  ASSERT_EQ(engine.ImportPDFFile(1, 1.0, 1.0), 2);
  // Editing makes an existing page the current one; the size and drawing calls that follow refer
  // to it until EndPage.
  ASSERT_TRUE(engine.EditPage(1));
  EXPECT_NEAR(engine.GetPageWidth(), 300, 0.001);
  engine.SetFillColor(0, 0, 0, 1);
  engine.Rectangle(10, 10, 20, 20, PdfEngine::Fill);
  engine.SaveGraphicState();  // left open: closed when the page ends
  // The shift comes after the rectangle and inside the open state, so it must neither move what is
  // already drawn nor outlive the page.
  engine.TranslateCoords(100, 100);
  ASSERT_TRUE(engine.EndPage());
  // Pages count from 1 and there are two of them, so 3 and 0 lie just outside the range at either
  // end.
  EXPECT_FALSE(engine.EditPage(3));
  EXPECT_FALSE(engine.EditPage(0));
  InspectedPdf pdf = closeAndInspect(engine, dir.file("out.pdf"));
  ASSERT_EQ(pdf.pageCount(), 2);
  // New drawing follows the page's own content, so the rectangle drawn above is the last filled
  // path, whatever the fixture itself fills.
  auto filled = pdf.pages[0].filledPaths();
  ASSERT_FALSE(filled.empty());
  // Under the page's scale of 2 the rectangle would show at 20 to 60 instead of 10 to 30.
  EXPECT_TRUE(boxNear(filled.back()->bounds(), {10, 10, 30, 30}));
  // The engine set no line width, so the PDF default of 1 has to be in force again and not the 0.5
  // of the page.
  EXPECT_DOUBLE_EQ(filled.back()->lineWidth, 1);
  EXPECT_NE(extractText(dir.file("out.pdf"), 1).find("Page 1"), std::string::npos);
}

TEST(EnginePages, PageSizeBoxesOrientationAndDeletion) {
  TempDir dir;
  PdfEngine engine;
  ASSERT_TRUE(engine.CreateNewPDF(dir.file("out.pdf")));
  ASSERT_TRUE(engine.Append());
  EXPECT_NEAR(engine.GetPageWidth(), 595.28, 0.001);  // A4 until sized
  EXPECT_NEAR(engine.GetPageHeight(), 841.89, 0.001);
  // A size of zero or below is refused with false. This page is deleted further down, so its size
  // plays no part in the checks of the file.
  EXPECT_FALSE(engine.SetPageWidth(0));
  EXPECT_FALSE(engine.SetPageHeight(-5));
  ASSERT_TRUE(engine.Append());
  engine.SetPageWidth(500);
  engine.SetPageHeight(400);
  EXPECT_TRUE(engine.SetBBox(PdfEngine::CropBox, 0, 0, 500, 400));
  EXPECT_TRUE(engine.SetBBox(PdfEngine::TrimBox, 490, 390, 10, 10));  // corners in any order
  EXPECT_EQ(engine.GetOrientation(), 0);
  // The sum is 360, a full turn. The getter has to return it unreduced, not as 0.
  EXPECT_TRUE(engine.SetOrientation(270 + 90));  // stored as given
  EXPECT_EQ(engine.GetOrientation(), 360);
  ASSERT_TRUE(engine.Append());
  engine.SetPageWidth(300);
  // This page was given a width of 300 but no height, so it keeps the A4 height of 841.89.
  engine.SetOrientation(-90);
  // Deleting renumbers the pages behind: the 500 by 400 page becomes page 1 and the 300 wide one
  // page 2. That is why deleting page 3 right afterwards fails.
  EXPECT_TRUE(engine.DeletePage(1));
  EXPECT_FALSE(engine.DeletePage(3));
  EXPECT_EQ(engine.GetPageCount(), 2);
  // The getters speak of the current page, so the page has to be opened by its new number before
  // its orientation and width can be read back.
  ASSERT_TRUE(engine.EditPage(2));
  EXPECT_EQ(engine.GetOrientation(), -90);
  EXPECT_NEAR(engine.GetPageWidth(), 300, 0.001);
  ASSERT_TRUE(engine.Append());  // A4 still, whatever size other pages were given
  InspectedPdf pdf = closeAndInspect(engine, dir.file("out.pdf"));
  ASSERT_EQ(pdf.pageCount(), 3);
  // The expected order after the deletion and the last Append is the 500 by 400 page, the 300 wide
  // page and the A4 page.
  EXPECT_TRUE(boxNear(pdf.pages[1].media, {0, 0, 300, 841.89}));
  EXPECT_TRUE(boxNear(pdf.pages[2].media, {0, 0, 595.28, 841.89}));
  EXPECT_TRUE(boxNear(pdf.pages[0].media, {0, 0, 500, 400}));
  EXPECT_TRUE(boxNear(pdf.pages[0].crop, {0, 0, 500, 400}));
  // The corners 490, 390 and 10, 10 were given the wrong way round; the file holds them sorted as
  // 10, 10, 490, 390.
  EXPECT_TRUE(boxNear(pdf.pages[0].trim, {10, 10, 490, 390}));
  // The raw value is what the file says and the other is brought into the range 0 to 270: 360
  // shows as 0, and -90 as 270.
  EXPECT_EQ(pdf.pages[0].rawRotate, 360);
  EXPECT_EQ(pdf.pages[0].rotate, 0);
  EXPECT_EQ(pdf.pages[1].rotate, 270);
}

TEST(EnginePages, GlobalImportFilesStayOpenAndSwitch) {
  TempDir dir;
  writeNumberedPdf(dir.file("a.pdf"), 2, 300, 300);
  writeNumberedPdf(dir.file("b.pdf"), 3, 400, 400);
  PdfEngine engine;
  engine.SetImportFlags(0x8FFFFFFE);
  engine.SetImportFlags2(4);
  // This is set before the first file is opened, so that opening b.pdf leaves a.pdf open and both
  // handles stay usable.
  engine.SetUseGlobalImpFiles(true);
  int a = engine.OpenImportFile(dir.file("a.pdf"), 0, "");
  int b = engine.OpenImportFile(dir.file("b.pdf"), 0, "");
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  ASSERT_NE(a, b);
  // The file opened last is the current one, so the count is the 3 of b.pdf and not the 2 of
  // a.pdf.
  EXPECT_EQ(engine.GetInPageCount(), 3);
  ASSERT_TRUE(engine.CreateNewPDF(dir.file("out.pdf")));  // import files opened before stay open
  for (int p = 1; p <= 2; ++p) {
    // Switching by handle decides which file the next import reads. Taking turns gives page 1 of
    // a, page 1 of b, page 2 of a, page 2 of b.
    ASSERT_TRUE(engine.ReOpenImportFile(a));
    EXPECT_EQ(engine.GetInPageCount(), 2);
    engine.ImportPDFPage(p);
    ASSERT_TRUE(engine.ReOpenImportFile(b));
    engine.ImportPDFPage(p);
  }
  EXPECT_TRUE(engine.CloseImportFileEx(a));
  // A closed handle is gone for good: it can neither be made current again nor be closed a second
  // time, and both attempts report false without disturbing b.
  EXPECT_FALSE(engine.ReOpenImportFile(a));
  EXPECT_FALSE(engine.CloseImportFileEx(a));
  EXPECT_TRUE(engine.CloseImportFileEx(b));
  // With both files closed there is no current import file, and the count turns negative, which
  // keeps it apart from a file with zero pages.
  EXPECT_LT(engine.GetInPageCount(), 0);
  // Pages imported from files closed since are still written in full.
  InspectedPdf pdf = closeAndInspect(engine, dir.file("out.pdf"));
  EXPECT_EQ(pageLabels(dir.file("out.pdf"), pdf), (std::vector<std::string>{"Page 1", "Page 1", "Page 2", "Page 2"}));
  // The labels are alike for both inputs, so the size tells them apart: page 2 is 400 wide and
  // came from b.pdf, where a.pdf has pages of 300.
  EXPECT_TRUE(boxNear(pdf.pages[1].media, {0, 0, 400, 400}));
}

TEST(EnginePages, WithoutGlobalImportFilesOpeningClosesThePreviousFile) {
  TempDir dir;
  writeNumberedPdf(dir.file("a.pdf"), 2);
  writeNumberedPdf(dir.file("b.pdf"), 1);
  PdfEngine engine;
  engine.SetUseGlobalImpFiles(false);
  ASSERT_TRUE(engine.CreateNewPDF(dir.file("out.pdf")));
  int a = engine.OpenImportFile(dir.file("a.pdf"));
  ASSERT_GE(a, 0);
  // The template is taken while a.pdf is still open, since the next OpenImportFile closes it.
  int t = engine.ImportPage(2);
  int b = engine.OpenImportFile(dir.file("b.pdf"));
  ASSERT_GE(b, 0);
  EXPECT_FALSE(engine.ReOpenImportFile(a));
  // The current file is now b.pdf with its single page; the failed attempt to return to a.pdf has
  // not changed that.
  EXPECT_EQ(engine.GetInPageCount(), 1);
  EXPECT_TRUE(engine.CloseImportFile());
  // The first close leaves nothing open, so a second one has nothing to close and returns false.
  EXPECT_FALSE(engine.CloseImportFile());
  // A template of a closed file can still be placed.
  ASSERT_TRUE(engine.Append());
  EXPECT_TRUE(engine.PlaceTemplateEx(t, 0, 0, 595.276, 841.89));
  closeAndInspect(engine, dir.file("out.pdf"));
  // Page 2 exists in a.pdf alone, as b.pdf has one page, so this text can have come from nowhere
  // but the closed file.
  EXPECT_NE(extractText(dir.file("out.pdf")).find("Page 2"), std::string::npos);
}

// Drawing on a page adds to its resources; pages that shared them with it (the same input page
// used twice, another page of the same resource dictionary) keep theirs as they were, however
// deep the shared dictionaries are written.
TEST(EnginePages, DrawingOnOnePageLeavesResourcesItSharedAlone) {
  TempDir dir;
  {
    QPDF doc;
    doc.emptyPDF();
    // The dictionary is one indirect object that both pages refer to, while the state and font
    // dictionaries are written directly inside it. Adding an entry in place at either depth would
    // show on every page that refers to it.
    auto res = doc.makeIndirectObject(
        QPDFObjectHandle::parse("<< /ExtGState << /GS0 << /Type /ExtGState /CA 0.5 /ca 0.5 >> >>"
                                " /Font << /F0 << /Type /Font /Subtype /Type1 /BaseFont /Courier >> >>"
                                " /ProcSet [/PDF /Text] >>"));
    for (int i = 0; i < 2; ++i) {
      auto page = doc.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 300 300] >>"));
      page.replaceKey("/Resources", res);
      page.replaceKey("/Contents",
                      QPDFObjectHandle::newStream(&doc, "q /GS0 gs BT /F0 12 Tf 20 20 Td (Own) Tj ET Q\n"));
      QPDFPageDocumentHelper(doc).addPage(QPDFPageObjectHelper(page), false);
    }
    writePdf(doc, dir.file("in.pdf"));
  }
  PdfEngine engine;
  ASSERT_TRUE(engine.CreateNewPDF(dir.file("out.pdf")));
  ASSERT_GE(engine.OpenImportFile(dir.file("in.pdf")), 0);
  ASSERT_EQ(engine.ImportPDFFile(1, 1.0, 1.0), 2);
  // Output pages 1 and 3 now come from the same input page, and page 2 from another page with the
  // same resources, so both ways of sharing are covered.
  ASSERT_EQ(engine.ImportPDFPage(1, 1.0, 1.0), 3);  // input page 1 again
  ASSERT_TRUE(engine.EditPage(1));
  PdfExtGState gs;
  gs.FillAlpha = 0.25;
  ASSERT_TRUE(engine.SetExtGState(engine.CreateExtGState(gs)));
  ASSERT_TRUE(engine.SetFont("Helvetica", PdfEngine::StyleNormal, 10));
  ASSERT_TRUE(engine.WriteText(50, 150, "Stamp"));
  ASSERT_TRUE(engine.EndPage());
  ASSERT_TRUE(engine.CloseFile());

  // The file is read back with qpdf itself, because the checks need the resource dictionaries as
  // written and not just what the page shows.
  QPDF out;
  out.processFile(dir.file("out.pdf").c_str());
  auto pages = QPDFPageDocumentHelper(out).getAllPages();
  ASSERT_EQ(pages.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE("page " + std::to_string(i + 1));
    // With false the dictionary is returned as it is; true would let qpdf make a private copy of a
    // shared one.
    auto res = pages[i].getAttribute("/Resources", false);
    auto states = res.getKey("/ExtGState"), fonts = res.getKey("/Font");
    ASSERT_TRUE(states.isDictionary() && fonts.isDictionary());
    // Page 1 holds GS0 and F0 plus one new state and one new font, so 2 of each; the others still
    // have 1.
    EXPECT_EQ(states.getKeys().size(), i == 0 ? 2u : 1u);
    EXPECT_EQ(fonts.getKeys().size(), i == 0 ? 2u : 1u);
    // The new entries need names not yet taken. Had the new state been stored as GS0, its alpha
    // would have replaced this one and changed the page's old content.
    EXPECT_EQ(states.getKey("/GS0").getKey("/CA").getNumericValue(), 0.5);
    EXPECT_EQ(fonts.getKey("/F0").getKey("/BaseFont").getName(), "/Courier");
    EXPECT_TRUE(res.getKey("/ProcSet").isArray());
    const std::string text = extractText(dir.file("out.pdf"), i + 1);
    EXPECT_NE(text.find("Own"), std::string::npos);
    EXPECT_EQ(text.find("Stamp") != std::string::npos, i == 0) << text;
  }
}

// Pages stamped alike share the parts of their resources that came out alike (fonts, the
// stamp's graphics state) while each keeps its own image; a page drawn on again later changes
// only its own resources.
TEST(EnginePages, PagesStampedAlikeStayApartWhenOneIsDrawnOnAgain) {
  TempDir dir;
  {
    QPDF doc;
    doc.emptyPDF();
    // As an indirect object the font is referred to by the three pages and their forms, so one
    // copy serves them all.
    auto font = doc.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>"));
    for (int i = 1; i <= 3; ++i) {
      auto own = QPDFObjectHandle::newStream(&doc, "BT /F0 12 Tf 20 20 Td (Own" + std::to_string(i) + ") Tj ET\n");
      own.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
      own.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
      own.getDict().replaceKey("/BBox", QPDFObjectHandle::parse("[0 0 300 300]"));
      // The document is passed to parse because the text contains an object reference, which qpdf
      // cannot resolve without knowing its owner.
      own.getDict().replaceKey("/Resources",
                               QPDFObjectHandle::parse(&doc, "<< /Font << /F0 " + font.unparse() + " >> >>"));
      auto page = doc.makeIndirectObject(
          QPDFObjectHandle::parse(&doc,
                                  "<< /Type /Page /MediaBox [0 0 300 300] /Resources << /ProcSet [/PDF /Text]"
                                  " /Font << /F0 " +
                                      font.unparse() + " >> /XObject << /Fm0 " + own.unparse() + " >> >> >>"));
      page.replaceKey("/Contents", QPDFObjectHandle::newStream(&doc, "/Fm0 Do\n"));
      QPDFPageDocumentHelper(doc).addPage(QPDFPageObjectHelper(page), false);
    }
    writePdf(doc, dir.file("in.pdf"));
  }
  PdfEngine engine;
  ASSERT_TRUE(engine.CreateNewPDF(dir.file("out.pdf")));
  ASSERT_GE(engine.OpenImportFile(dir.file("in.pdf")), 0);
  PdfExtGState half;
  half.FillAlpha = 0.5;
  // One state is created before the loop and used on three pages, which is what lets parts of
  // their resources come out alike.
  const int stampState = engine.CreateExtGState(half);
  for (int p = 1; p <= 3; ++p) {
    ASSERT_EQ(engine.ImportPDFPage(p, 1.0, 1.0), p);
    ASSERT_TRUE(engine.EditPage(p));
    ASSERT_TRUE(engine.SetExtGState(stampState));
    ASSERT_TRUE(engine.SetFont("Helvetica", PdfEngine::StyleNormal, 10));
    ASSERT_TRUE(engine.WriteText(50, 150, "Stamp"));
    ASSERT_TRUE(engine.EndPage());
  }
  // Page 2 is opened again after page 3 is finished. By then its resources may be shared with its
  // neighbours, so the additions have to go to a copy of its own.
  ASSERT_TRUE(engine.EditPage(2));
  PdfExtGState quarter;
  quarter.FillAlpha = 0.25;
  ASSERT_TRUE(engine.SetExtGState(engine.CreateExtGState(quarter)));
  ASSERT_TRUE(engine.SetFont("Courier", PdfEngine::StyleBold, 10));
  ASSERT_TRUE(engine.WriteText(50, 100, "Again"));
  ASSERT_TRUE(engine.EndPage());
  closeAndInspect(engine, dir.file("out.pdf"));

  QPDF out;
  out.processFile(dir.file("out.pdf").c_str());
  auto pages = QPDFPageDocumentHelper(out).getAllPages();
  ASSERT_EQ(pages.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE("page " + std::to_string(i + 1));
    auto res = pages[i].getAttribute("/Resources", false);
    // Page 2 has the half and the quarter state, the others just the half one. Its fonts are F0,
    // Helvetica and the bold Courier, 3 against 2 elsewhere.
    EXPECT_EQ(res.getKey("/ExtGState").getKeys().size(), i == 1 ? 2u : 1u);
    EXPECT_EQ(res.getKey("/Font").getKeys().size(), i == 1 ? 3u : 2u);
    EXPECT_EQ(res.getKey("/XObject").getKeys().size(), 1u);
    const std::string text = extractText(dir.file("out.pdf"), i + 1);
    // Three numbers are looked for on each page and one may be found, so a form swapped with or
    // merged into that of another page is noticed.
    for (int j = 1; j <= 3; ++j)
      EXPECT_EQ(text.find("Own" + std::to_string(j)) != std::string::npos, j == i + 1) << text;
    EXPECT_NE(text.find("Stamp"), std::string::npos) << text;
    EXPECT_EQ(text.find("Again") != std::string::npos, i == 1) << text;
  }
}

// Drawing is added to a page whatever shape its contents have: one stream, several, none, or an
// array holding something that is not a stream. The page's own drawing stays, the new drawing
// is not moved by what the page leaves in force, and the same page placed again stays as it was.
TEST(EnginePages, DrawingJoinsContentsOfEveryShape) {
  struct Case {
    const char* name;
    int streams;       // content streams in an array; 0: one stream as /Contents; -1: none
    bool emptyArray;   // /Contents []
    bool foreignItem;  // the array also holds a dictionary
  };
  const Case cases[] = {{"one stream", 0, false, false},
                        {"array of three", 3, false, false},
                        {"no contents", -1, false, false},
                        {"empty array", -1, true, false},
                        {"array with a dictionary", 2, false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const bool hasText = c.streams >= 0;
    {
      QPDF doc;
      doc.emptyPDF();
      auto page = doc.makeIndirectObject(QPDFObjectHandle::parse(
          "<< /Type /Page /MediaBox [0 0 300 300] /Resources << /Font << /F0 << /Type /Font /Subtype /Type1"
          " /BaseFont /Courier >> >> >> >>"));
      // The scale of 2 stays in force at the end. The text object opens in the first piece and
      // closes in the last, so the pieces make sense only when read in order as one content.
      const std::string parts[] = {"2 0 0 2 0 0 cm BT /F0 12 Tf 5 5 Td ", "(Own) Tj ", "ET\n"};
      if (c.streams == 0) {
        page.replaceKey("/Contents", QPDFObjectHandle::newStream(&doc, parts[0] + parts[1] + parts[2]));
      } else if (c.streams > 0) {
        auto array = QPDFObjectHandle::newArray();
        for (int i = 0; i < c.streams; ++i) {
          // With three streams each takes one piece; with two the first takes pieces 0 and 1 and
          // the second just the closing ET.
          const std::string data = c.streams == 3 ? parts[i] : (i == 0 ? parts[0] + parts[1] : parts[2]);
          array.appendItem(QPDFObjectHandle::newStream(&doc, data));
          // The dictionary lands between the two streams, so the text object is open when a reader
          // meets it, and dropping everything behind it would lose the ET.
          if (c.foreignItem && i == 0) array.appendItem(doc.makeIndirectObject(QPDFObjectHandle::parse("<< /A 1 >>")));
        }
        page.replaceKey("/Contents", array);
      } else if (c.emptyArray) {
        page.replaceKey("/Contents", QPDFObjectHandle::newArray());
      }
      QPDFPageDocumentHelper(doc).addPage(QPDFPageObjectHelper(page), false);
      writePdf(doc, dir.file("in.pdf"));
    }
    PdfEngine engine;
    ASSERT_TRUE(engine.CreateNewPDF(dir.file("out.pdf")));
    ASSERT_GE(engine.OpenImportFile(dir.file("in.pdf")), 0);
    ASSERT_EQ(engine.ImportPDFPage(1, 1.0, 1.0), 1);
    // A copy left as it was keeps what is not a stream, which no check passes.
    const int count = c.foreignItem ? 1 : 2;
    if (count == 2) {
      ASSERT_EQ(engine.ImportPDFPage(1, 1.0, 1.0), 2);
    }
    for (int round = 0; round < 2; ++round) {  // a page drawn on twice keeps both drawings
      ASSERT_TRUE(engine.EditPage(1));
      engine.SetFillColor(0, 0, 0, 1);
      // The rounds draw at x = 10 and x = 110, far enough apart to tell both rectangles in the
      // result.
      engine.Rectangle(10 + 100 * round, 10, 20, 20, PdfEngine::Fill);
      ASSERT_TRUE(engine.EndPage());
    }
    InspectedPdf pdf = closeAndInspect(engine, dir.file("out.pdf"));
    ASSERT_EQ(pdf.pageCount(), count);
    auto filled = pdf.pages[0].filledPaths();
    // Exactly two paths prove that the second round neither replaced the first drawing nor
    // repeated it.
    ASSERT_EQ(filled.size(), 2u);
    EXPECT_TRUE(boxNear(filled[0]->bounds(), {10, 10, 30, 30}));
    EXPECT_TRUE(boxNear(filled[1]->bounds(), {110, 10, 130, 30}));
    // The second copy came from the same input page and was never edited, so a rectangle on it
    // would mean that the contents were changed in place.
    if (count == 2) {
      EXPECT_TRUE(pdf.pages[1].filledPaths().empty());
    }
    for (int p = 1; p <= count; ++p)
      EXPECT_EQ(extractText(dir.file("out.pdf"), p).find("Own") != std::string::npos, hasText) << "page " << p;
  }
}
