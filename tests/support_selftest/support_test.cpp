// The fixture builder and the inspector check every other test, so they are checked against
// each other and against QPDF itself here.

#include <gtest/gtest.h>

#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <functional>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include "support/bounded_run.h"
#include "support/fixtures.h"
#include "support/job_documents.h"
#include "support/pdf_inspector.h"
#include "support/scripted_prompter.h"
#include "support/temp_dir.h"

using namespace testsupport;

namespace {

// Checks edge by edge, so that a failure names the edge that is off. The tolerance of 0.001 allows
// for rounding in matrix products and in numbers written as decimal text.
void expectBox(const Box& got, const Box& want) {
  EXPECT_NEAR(got.left, want.left, 0.001);
  EXPECT_NEAR(got.bottom, want.bottom, 0.001);
  EXPECT_NEAR(got.right, want.right, 0.001);
  EXPECT_NEAR(got.top, want.top, 0.001);
}

}  // namespace

TEST(Fixtures, RotationsAreWrittenAsGivenAndReadNormalised) {
  // `written` is the number put in the file, `normalised` the same turn brought into 0 to 270: 450
  // - 360 = 90, and -90 + 360 = 270.
  struct Case {
    int written, normalised;
  } cases[] = {{0, 0}, {90, 90}, {-90, 270}, {180, 180}, {270, 270}, {450, 90}, {-180, 180}};
  TempDir dir;
  std::vector<FixturePage> pages;
  for (const Case& c : cases) pages.push_back(makePage(200, 300, c.written));
  writePdf(dir.file("rot.pdf"), pages);

  InspectedPdf pdf = inspectPdf(dir.file("rot.pdf"));
  ASSERT_TRUE(pdf.ok) << pdf.error;
  // Stops on a wrong count, since the loop below indexes pdf.pages by the cases and could run past
  // its end.
  ASSERT_EQ(pdf.pageCount(), int(std::size(cases)));
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].written);
    EXPECT_EQ(pdf.pages[i].rawRotate, cases[i].written);
    EXPECT_EQ(pdf.pages[i].rotate, cases[i].normalised);
  }
}

TEST(Fixtures, OwnBoxesOffsetFromTheOriginReadBack) {
  TempDir dir;
  FixturePage p;
  // The media box starts at (-20, 10), so a reader that assumes an origin of 0, 0 or takes a width
  // for a right edge gets other numbers. Each further box lies inside the one before it with edges
  // of its own, so two boxes mixed up would show as well.
  p.media = Box{-20, 10, 580, 810};
  p.crop = Box{0, 20, 560, 800};
  p.bleed = Box{5, 25, 555, 795};
  p.trim = Box{14, 34, 546, 786};
  p.art = Box{50, 60, 500, 700};
  FixturePage plain = makePage(300, 400);
  writePdf(dir.file("boxes.pdf"), {p, plain});

  InspectedPdf pdf = inspectPdf(dir.file("boxes.pdf"));
  ASSERT_TRUE(pdf.ok) << pdf.error;
  const InspectedPage& a = pdf.pages[0];
  expectBox(a.media, *p.media);
  expectBox(a.crop, *p.crop);
  expectBox(a.bleed, *p.bleed);
  expectBox(a.trim, *p.trim);
  expectBox(a.art, *p.art);
  EXPECT_TRUE(a.hasCrop && a.hasTrim && a.hasBleed && a.hasArt);

  // Missing boxes fall back: crop to media, the others to crop.
  const InspectedPage& b = pdf.pages[1];
  expectBox(b.media, {0, 0, 300, 400});
  expectBox(b.crop, {0, 0, 300, 400});
  expectBox(b.trim, {0, 0, 300, 400});
  EXPECT_FALSE(b.hasCrop || b.hasTrim || b.hasBleed || b.hasArt);
}

TEST(Fixtures, InheritedAttributesComeFromThePageTree) {
  TempDir dir;
  FixtureOptions o;
  o.inheritedMedia = Box{0, 0, 400, 600};
  o.inheritedCrop = Box{10, 10, 390, 590};
  o.inheritedTrim = Box{30, 30, 370, 570};  // not inheritable: readers must ignore it
  o.inheritedRotate = 90;
  o.nestedPageTree = true;
  // The second page has its own media box and rotation, which must win over the tree's: 180
  // replaces the inherited 90 and is not added to it.
  FixturePage own = makePage(0, 0, 180);
  own.media = Box{0, 0, 100, 200};
  writePdf(dir.file("inh.pdf"), {FixturePage{}, own}, o);

  // The pages themselves must not carry the attributes, or the fixture tests nothing.
  QPDF raw;
  // Read with QPDF itself, because the inspector resolves inheritance and would report the same
  // boxes wherever they are stored.
  raw.processFile(dir.file("inh.pdf").c_str());
  QPDFObjectHandle first = raw.getAllPages().at(0);
  EXPECT_FALSE(first.hasKey("/MediaBox"));
  EXPECT_FALSE(first.hasKey("/CropBox"));
  EXPECT_FALSE(first.hasKey("/Rotate"));
  // With the nested tree the box sits on the page's grandparent, so the lookup has to climb two
  // levels.
  EXPECT_TRUE(first.getKey("/Parent").getKey("/Parent").hasKey("/MediaBox"));

  InspectedPdf pdf = inspectPdf(dir.file("inh.pdf"));
  ASSERT_TRUE(pdf.ok) << pdf.error;
  expectBox(pdf.pages[0].media, *o.inheritedMedia);
  expectBox(pdf.pages[0].crop, *o.inheritedCrop);
  // The trim box falls back to the crop box, 10 10 390 590, and not to the 30 30 370 570 stored in
  // the tree.
  expectBox(pdf.pages[0].trim, *o.inheritedCrop);
  EXPECT_FALSE(pdf.pages[0].hasTrim);
  EXPECT_EQ(pdf.pages[0].rotate, 90);
  expectBox(pdf.pages[1].media, {0, 0, 100, 200});
  EXPECT_EQ(pdf.pages[1].rotate, 180);
}

TEST(Fixtures, ContentShowsColouredPathsAndText) {
  TempDir dir;
  FixturePage p = makePage(300, 300);
  p.background = Colour::gray(0.5);
  p.rects.push_back({Box{10, 20, 110, 70}, Colour::cmyk(0, 1, 1, 0), Colour::rgb(0, 0, 1), 2.5});
  // An empty fill makes this rectangle stroked only, to be told apart from the filled and stroked
  // one above.
  p.rects.push_back({Box{50, 50, 60, 60}, {}, Colour::gray(0), 0.5});
  p.text = "Hello (World)\nSecond line";
  p.textX = 40;
  p.textY = 200;
  p.fontSize = 10;

  // The content streams of a page count as one sequence of operators, so the page must read the
  // same whether it is written in one piece or in three.
  for (int streams : {1, 3}) {
    SCOPED_TRACE(streams);
    FixtureOptions o;
    o.contentStreams = streams;
    writePdf(dir.file("content.pdf"), {p, makePage(300, 300)}, o);
    InspectedPdf pdf = inspectPdf(dir.file("content.pdf"));
    ASSERT_TRUE(pdf.ok) << pdf.error;
    const InspectedPage& page = pdf.pages[0];
    // The background is a path of its own and is painted first, which makes the two rectangles
    // paths 1 and 2.
    ASSERT_EQ(page.paths.size(), 3u);
    EXPECT_TRUE(page.paths[0].filled);
    EXPECT_TRUE(page.paths[0].fillColour.isGray(0.5));
    expectBox(page.paths[0].rects.at(0), {0, 0, 300, 300});

    const InspectedPath& both = page.paths[1];
    EXPECT_TRUE(both.filled && both.stroked);
    EXPECT_TRUE(both.fillColour.isCmyk(0, 1, 1, 0));
    EXPECT_TRUE(both.strokeColour.isRgb(0, 0, 1));
    EXPECT_DOUBLE_EQ(both.lineWidth, 2.5);
    expectBox(both.bounds(), {10, 20, 110, 70});

    // The background is filled but not stroked, which leaves two of the three.
    ASSERT_EQ(page.strokedPaths().size(), 2u);
    EXPECT_FALSE(page.paths[2].filled);
    // q/Q restored the line width of the first rectangle.
    EXPECT_DOUBLE_EQ(page.paths[2].lineWidth, 0.5);

    // The newline splits the text into two shows, one for each line.
    ASSERT_EQ(page.texts.size(), 2u);
    EXPECT_EQ(page.texts[0].baseFont, "Helvetica");
    EXPECT_EQ(page.texts[0].bytes, "Hello (World)");
    EXPECT_EQ(page.texts[0].text, "Hello (World)");
    EXPECT_NEAR(page.texts[0].matrix.e, 40, 0.001);
    // The second line sits 12 points lower, 1.2 times the font size of 10: 200 - 12 = 188.
    EXPECT_NEAR(page.texts[1].matrix.f, 188, 0.001);

    std::string text = extractText(dir.file("content.pdf"), 1);
    EXPECT_NE(text.find("Hello (World)"), std::string::npos) << text;
    EXPECT_NE(text.find("Second line"), std::string::npos);
    // The page after it is blank, so nothing may carry over from the first.
    EXPECT_TRUE(pdf.pages[1].paths.empty());
  }
}

TEST(Fixtures, NumberedPagesShowTheirOrderInText) {
  TempDir dir;
  std::string path = writeNumberedPdf(dir.file("n.pdf"), 3, 200, 200);
  EXPECT_EQ(pageCount(path), 3);
  std::string all = extractText(path);
  size_t p1 = all.find("Page 1"), p2 = all.find("Page 2"), p3 = all.find("Page 3");
  // Page 3 alone needs this check: if Page 1 or Page 2 is missing, find gives npos, the largest
  // size_t, and a comparison below fails.
  ASSERT_NE(p3, std::string::npos) << all;
  EXPECT_LT(p1, p2);
  EXPECT_LT(p2, p3);
  EXPECT_EQ(extractText(path, 2).find("Page 1"), std::string::npos);
  std::string out;
  EXPECT_TRUE(qpdfCheck(path, &out)) << out;
}

TEST(Fixtures, BrokenInputsAreBroken) {
  TempDir dir;
  makeNotPdf(dir.file("text.pdf"));
  makeTruncated(dir.file("cut.pdf"));
  makeEmptyFile(dir.file("empty.pdf"));
  // missing.pdf is never written, so a path to no file is held to the same answers as a damaged
  // one.
  for (const char* name : {"text.pdf", "cut.pdf", "empty.pdf", "missing.pdf"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(inspectPdf(dir.file(name)).ok);
    EXPECT_EQ(pageCount(dir.file(name)), -1);
    EXPECT_FALSE(qpdfCheck(dir.file(name)));
  }

  makeEncrypted(dir.file("locked.pdf"));
  EXPECT_FALSE(opensWithoutPassword(dir.file("locked.pdf")));
  EXPECT_TRUE(isEncrypted(dir.file("locked.pdf")));
  // The password opens it to one page, so what fails above is the lock and not a damaged file.
  EXPECT_EQ(pageCount(dir.file("locked.pdf"), "secret"), 1);
  EXPECT_FALSE(isEncrypted(writeNumberedPdf(dir.file("open.pdf"), 1)));

  // A document without pages is valid: it reads as ok with a count of 0, unlike the -1 of a file
  // that cannot be read.
  makeNoPages(dir.file("nopages.pdf"));
  InspectedPdf none = inspectPdf(dir.file("nopages.pdf"));
  EXPECT_TRUE(none.ok) << none.error;
  EXPECT_EQ(none.pageCount(), 0);
}

// The check of whole documents passes a job document as written and names what a faulty merge
// would do to it.
TEST(JobDocuments, TheCheckPassesTheSourceAndNamesEachFault) {
  TempDir dir;
  const JobSource a{"A", 3, JobAll};
  const std::string path = writeJobPdf(dir.file("a.pdf"), a);
  EXPECT_EQ(jobDocumentFaults(path, {a}), std::vector<std::string>{});
  const InspectedPdf source = inspectPdf(path);
  // The first page has a label of its own and the numbers start at 1 on the second, so a label is
  // not simply the page's position.
  EXPECT_EQ(source.pageLabels, (std::vector<std::string>{"A-cover", "A-1", "A-2"}));
  EXPECT_EQ(source.namedDests.size(), 3u);
  EXPECT_EQ(source.fieldNames, (std::vector<std::string>{"Aname", "ticket"}));
  ASSERT_EQ(source.pages[0].annotations.size(), 2u);  // the link and the field
  EXPECT_EQ(source.pages[0].annotations[0].owner, 1);

  // `fault` is a piece of the message the check must give once `spoil` has damaged the document.
  struct Case {
    std::string fault;
    std::function<void(QPDF&)> spoil;
  };
  const std::vector<Case> cases = {
      {"labels", [](QPDF& q) { q.getRoot().removeKey("/PageLabels"); }},
      {"leads to",
       [](QPDF& q) {
         // Points the first bookmark at the third page, index 2, so that it still works but leads
         // to the wrong place.
         auto first = q.getRoot().getKey("/Outlines").getKey("/First");
         first.replaceKey("/Dest", QPDFObjectHandle::newArray({q.getAllPages()[2], QPDFObjectHandle::newName("/Fit")}));
       }},
      {"is closed",
       [](QPDF& q) {
         // In PDF a negative /Count on an outline item means that its children are hidden, here
         // two of them.
         q.getRoot().getKey("/Outlines").getKey("/First").replaceKey("/Count", QPDFObjectHandle::newInteger(-2));
       }},
      {"also serves",
       [](QPDF& q) {
         // Puts the first annotation of page 1 on page 2 as well, as one shared object, in place
         // of what page 2 had.
         QPDFObjectHandle page2 = q.getAllPages()[1];
         page2.replaceKey("/Annots", QPDFObjectHandle::newArray(
                                         {QPDFObjectHandle(q.getAllPages()[0]).getKey("/Annots").getArrayItem(0)}));
       }},
      {"fields", [](QPDF& q) { q.getRoot().removeKey("/AcroForm"); }},
      {"destination", [](QPDF& q) { q.getRoot().removeKey("/Names"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    // Each case loads the source afresh, so that the damage of one does not carry into the next.
    QPDF q;
    q.processFile(path.c_str());
    c.spoil(q);
    const std::string spoiled = dir.file("spoiled.pdf");
    QPDFWriter w(q, spoiled.c_str());
    w.write();
    // One kind of damage may give several messages, so they are joined and the expected one may
    // stand anywhere among them.
    std::string faults;
    for (const auto& f : jobDocumentFaults(spoiled, {a})) faults += f + "\n";
    EXPECT_NE(faults.find(c.fault), std::string::npos) << faults;
  }
}

// Placed forms: a wrapper form turning an inner page form, the way imposition places a rotated page.
TEST(Inspector, NestedFormsReportTheirFullMatrices) {
  TempDir dir;
  {
    QPDF pdf;
    pdf.emptyPDF();
    QPDFObjectHandle inner = QPDFObjectHandle::newStream(&pdf, "0 0 1 rg 0 0 100 50 re f\n");
    // The matrix moves the 100 by 50 rectangle to -10 -5 90 45, which is exactly the wrapper's
    // /BBox.
    inner.replaceDict(QPDFObjectHandle::parse(
        "<< /Type /XObject /Subtype /Form /BBox [0 0 100 50] /Matrix [1 0 0 1 -10 -5] /Resources << >> >>"));
    // Turned 90 degrees: (x, y) -> (-y, x), then moved so the inner form starts at the origin.
    QPDFObjectHandle wrapper = QPDFObjectHandle::newStream(&pdf, "q 0.5 w /In Do Q\n");
    wrapper.replaceDict(
        QPDFObjectHandle::parse("<< /Type /XObject /Subtype /Form /BBox [-10 -5 90 45] /Matrix [0 1 -1 0 45 10] >>"));
    wrapper.getDict().replaceKey("/Resources", QPDFObjectHandle::parse("<< /XObject << >> >>"));
    wrapper.getDict().getKey("/Resources").getKey("/XObject").replaceKey("/In", inner);

    QPDFObjectHandle page = pdf.makeIndirectObject(
        QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 400 400] /Resources << /XObject << >> >> >>"));
    page.getKey("/Resources").getKey("/XObject").replaceKey("/W", wrapper);
    // The wrapper is placed twice: at double size and moved by (100, 200) inside q and Q, then
    // once more with no transformation.
    page.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, "q 2 0 0 2 100 200 cm /W Do Q /W Do\n"));
    pdf.addPage(page, false);
    // The writer keeps the name until it writes: it must outlive the call.
    const std::string written = dir.file("forms.pdf");
    QPDFWriter w(pdf, written.c_str());
    w.write();
  }
  InspectedPdf pdf = inspectPdf(dir.file("forms.pdf"));
  ASSERT_TRUE(pdf.ok) << pdf.error;
  const InspectedPage& page = pdf.pages[0];
  // Two placements of the wrapper, each followed by the inner form it draws, give the order
  // wrapper, inner, wrapper, inner.
  ASSERT_EQ(page.xobjects.size(), 4u);
  ASSERT_EQ(page.topLevel().size(), 2u);
  ASSERT_EQ(page.leafForms().size(), 2u);

  const PlacedXObject& wrap = page.xobjects[0];
  EXPECT_FALSE(wrap.leaf);
  EXPECT_TRUE(wrap.ctm.near({2, 0, 0, 2, 100, 200}));
  // The wrapper's matrix and then the cm: 2 x 45 + 100 = 190 and 2 x 10 + 200 = 220.
  EXPECT_TRUE(wrap.matrix.near({0, 2, -2, 0, 190, 220}));
  // The wrapper's box turns into 0 0 50 100, which doubled and moved by (100, 200) gives these
  // edges.
  expectBox(wrap.pageBox, {100, 200, 200, 400});

  const PlacedXObject& in = page.xobjects[1];
  EXPECT_TRUE(in.leaf);
  // `parent` is an index into xobjects, here the wrapper at 0.
  EXPECT_EQ(in.parent, 0);
  EXPECT_EQ(in.depth, 1);
  // inner /Matrix, then the wrapper's, then the cm.
  EXPECT_TRUE(in.matrix.near({0, 2, -2, 0, 200, 200}));
  expectBox(in.pageBox, {100, 200, 200, 400});
  ASSERT_EQ(page.paths.size(), 2u);
  // The path belongs to the inner form, entry 1, whose content paints it, and not to the wrapper
  // around it.
  EXPECT_EQ(page.paths[0].xobject, 1);
  EXPECT_TRUE(page.paths[0].fillColour.isRgb(0, 0, 1));
  // Path bounds are in page coordinates: the corner (100, 50) of the rectangle lands on (200 - 2 x
  // 50, 200 + 2 x 100) = (100, 400).
  expectBox(page.paths[0].bounds(), {100, 200, 200, 400});

  // The second placement, after Q, is untransformed.
  EXPECT_TRUE(page.xobjects[2].matrix.near({0, 1, -1, 0, 45, 10}));
  // The inner offset (-10, -5) goes through the wrapper's turn and move: 5 + 45 = 50 and -10 + 10
  // = 0.
  EXPECT_TRUE(page.xobjects[3].matrix.near({0, 1, -1, 0, 50, 0}));
  expectBox(page.xobjects[3].pageBox, {0, 0, 50, 100});
}

TEST(Inspector, ClipsDashesAlphasAndShadings) {
  TempDir dir;
  FixturePage p = makePage(200, 200);
  // The clip, the alphas, the dash and the black stroke are set between q and Q. The shading and
  // the last fill come after Q and must be free of them.
  p.rawContent =
      "q 10 10 100 100 re W n /GS0 gs [3 2] 1 d 0 0 0 1 K 0 0 m 50 50 l S Q\n"
      "/Sh0 sh /CS0 cs 0.7 sc 0 0 10 10 re f";
  writePdf(dir.file("misc.pdf"), {p});
  // Resources the raw content needs.
  {
    QPDF pdf;
    // The result is saved under a second name, since QPDF reads objects from its input as it needs
    // them and that file must stay whole until the write is done.
    pdf.processFile(dir.file("misc.pdf").c_str());
    QPDFObjectHandle pg = pdf.getAllPages()[0];
    // The handle refers to the page's own dictionary, so keys set through it end up in the written
    // file.
    QPDFObjectHandle res = pg.getKey("/Resources");
    // Indirect, as writers usually store them.
    auto gs = pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /ca 0.4 /CA 0.6 >>"));
    res.replaceKey("/ExtGState", QPDFObjectHandle::parse("<< >>"));
    res.getKey("/ExtGState").replaceKey("/GS0", gs);
    auto sh = pdf.makeIndirectObject(
        QPDFObjectHandle::parse("<< /ShadingType 2 /ColorSpace /DeviceCMYK /Coords [0 0 1 0] "
                                "/Function << /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [1 0 0 0] /N 1 >> >>"));
    res.replaceKey("/Shading", QPDFObjectHandle::parse("<< >>"));
    res.getKey("/Shading").replaceKey("/Sh0", sh);
    res.replaceKey("/ColorSpace",
                   QPDFObjectHandle::parse("<< /CS0 [/Separation /Varnish /DeviceCMYK << /FunctionType 2 /Domain [0 1] "
                                           "/C0 [0 0 0 0] /C1 [0 0 0 1] /N 1 >>] >>"));
    // The writer keeps the name until it writes: it must outlive the call.
    const std::string written = dir.file("misc2.pdf");
    QPDFWriter w(pdf, written.c_str());
    w.write();
  }
  InspectedPdf pdf = inspectPdf(dir.file("misc2.pdf"));
  ASSERT_TRUE(pdf.ok) << pdf.error;
  const InspectedPage& page = pdf.pages[0];
  ASSERT_EQ(page.paths.size(), 3u);
  // `W n` sets a clip and ends the path without painting it, so the path is listed but neither
  // filled nor stroked.
  EXPECT_TRUE(page.paths[0].clip);
  EXPECT_FALSE(page.paths[0].filled || page.paths[0].stroked);
  const InspectedPath& line = page.paths[1];
  EXPECT_TRUE(line.strokeColour.isCmyk(0, 0, 0, 1));
  EXPECT_EQ(line.dash, (std::vector<double>{3, 2}));
  EXPECT_DOUBLE_EQ(line.dashPhase, 1);
  // /ca is the alpha for fills and /CA the one for strokes, so exchanging the two would show here.
  EXPECT_DOUBLE_EQ(line.fillAlpha, 0.4);
  EXPECT_DOUBLE_EQ(line.strokeAlpha, 0.6);
  ASSERT_EQ(page.gstates.size(), 1u);
  EXPECT_DOUBLE_EQ(*page.gstates[0].fillAlpha, 0.4);
  EXPECT_NE(page.gstates[0].dictionary.find("/CA 0.6"), std::string::npos) << page.gstates[0].dictionary;
  // Alpha ended with Q.
  const InspectedPath& sep = page.paths[2];
  EXPECT_DOUBLE_EQ(sep.fillAlpha, 1);
  EXPECT_EQ(sep.fillColour.family, "Separation");
  EXPECT_EQ(sep.fillColour.separation, "Varnish");
  // A Separation colour has one component, the tint, and is reported as set, not converted to its
  // CMYK alternate.
  EXPECT_EQ(sep.fillColour.values, std::vector<double>{0.7});
  ASSERT_EQ(page.shadings.size(), 1u);
  EXPECT_EQ(page.shadings[0].shadingType, 2);
  // This is expected with the slash of the PDF name, unlike the colour family above.
  EXPECT_EQ(page.shadings[0].colourSpace, "/DeviceCMYK");
  EXPECT_NE(page.shadings[0].dictionary.find("/Coords [ 0 0 1 0 ]"), std::string::npos) << page.shadings[0].dictionary;
}

TEST(Inspector, ShowsFollowOneAnotherByTheFontsWidths) {
  TempDir dir;
  FixturePage p = makePage(200, 200);
  p.rawContent = "BT /W9 10 Tf 2 Tc 20 30 Td (AB) Tj [(A) -1000 (B)] TJ 50 Tz (A) Tj ET";
  writePdf(dir.file("w.pdf"), {p});
  {
    QPDF pdf;
    pdf.processFile(dir.file("w.pdf").c_str());
    QPDFObjectHandle page = pdf.getAllPages()[0];
    QPDFObjectHandle res = page.getKey("/Resources");
    // The fixture page has no text of its own, so its resources may lack a /Font dictionary.
    if (!res.getKey("/Font").isDictionary()) res.replaceKey("/Font", QPDFObjectHandle::parse("<< >>"));
    // The widths, 500 for A and 600 for B, differ from Helvetica's own, so a reader that falls
    // back on the built-in metrics gives other positions.
    res.getKey("/Font").replaceKey(
        "/W9", QPDFObjectHandle::parse("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FirstChar 65 "
                                       "/LastChar 66 /Widths [500 600] >>"));
    // The writer keeps the name until it writes: it must outlive the call.
    const std::string written = dir.file("w2.pdf");
    QPDFWriter w(pdf, written.c_str());
    w.write();
  }
  InspectedPdf pdf = inspectPdf(dir.file("w2.pdf"));
  ASSERT_TRUE(pdf.ok) << pdf.error;
  const auto& texts = pdf.pages[0].texts;
  ASSERT_EQ(texts.size(), 3u);
  // "AB": 5 + 2 and 6 + 2; then A, 10 back to the right for -1000, B.
  EXPECT_NEAR(texts[0].matrix.e, 20, 1e-9);
  // 20 + 7 + 8 = 35, with the character spacing of 2 added after each letter, the last one
  // included.
  EXPECT_NEAR(texts[1].matrix.e, 35, 1e-9);
  // 35 + 7 + 10 + 8 = 60. The 50 Tz comes after this advance, so it must not narrow it.
  EXPECT_NEAR(texts[2].matrix.e, 60, 1e-9);
  EXPECT_NEAR(texts[2].matrix.f, 30, 1e-9);
  // The two strings of the TJ array are one show, and the number between them leaves no mark in
  // the text.
  EXPECT_EQ(texts[1].text, "AB");
}

TEST(Inspector, RenderedPagesShowWhereInkLies) {
  TempDir dir;
  FixturePage p = makePage(200, 100);
  FixtureRect ink;
  ink.rect = {20, 10, 40, 30};
  ink.fill = Colour::cmyk(1, 1, 1, 1);
  FixtureRect white;
  white.rect = {100, 10, 120, 30};
  white.fill = Colour::cmyk(0, 0, 0, 0);
  p.rects = {ink, white};
  writePdf(dir.file("r.pdf"), {p});
  // At 144 dpi a point is two pixels, so the page of 200 by 100 points becomes 400 by 200.
  RenderedPage r = renderPage(dir.file("r.pdf"), 1, 144);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.width, 400);
  EXPECT_EQ(r.height, 200);
  // Positions are in page points from the lower left: (30, 20) lies in the square, while counted
  // from the top it would miss it.
  EXPECT_GT(r.darkness(30, 20), 200);
  EXPECT_EQ(r.darkness(30, 50), 0);
  // The region overlaps the square only in its corner, 35 to 40 by 25 to 30, which is enough for
  // the darkest point.
  EXPECT_GT(r.darkestIn({35, 25, 60, 60}), 200);
  EXPECT_EQ(r.darkestIn({100, 10, 120, 30}), 0);  // white ink shows nothing
  // Mirrored, the square lies as far from the right edge.
  EXPECT_GT(r.mirrored().darkness(170, 20), 200);
  // 200 - 30 = 170 is where the square's middle went, so its old place must be empty.
  EXPECT_EQ(r.mirrored().darkness(30, 20), 0);
  EXPECT_FALSE(renderPage(dir.file("missing.pdf"), 1).ok());
}

TEST(ScriptedPrompter, RecordsAnswersAndRestoresThePreviousPrompter) {
  {
    ScriptedPrompter outer;
    outer.defaultAnswer = true;
    {
      // While this one exists it takes over from `outer`, and prompter() answers from its queues.
      ScriptedPrompter p;
      p.answer(true);
      p.answerOpenFiles({"/a.pdf", "/b.pdf"});
      p.answerSaveFile("/out.pdf");
      prompter().message("first");
      EXPECT_TRUE(prompter().askYesNo("Overwrite ?"));
      EXPECT_FALSE(prompter().askYesNo("Again ?"));  // queue empty: default "No"
      EXPECT_EQ(prompter().openFiles("Open", "/home", "PDF (*.pdf)").size(), 2u);
      EXPECT_TRUE(prompter().openFiles("Open", "", "").empty());  // cancelled
      EXPECT_EQ(prompter().saveFile("Save", "/tmp", "x.pdf", ""), "/out.pdf");
      EXPECT_EQ(p.messages, std::vector<std::string>{"first"});
      // `all` keeps messages and questions together in the order they came, while `messages`
      // leaves the questions out.
      EXPECT_EQ(p.all, (std::vector<std::string>{"first", "Overwrite ?", "Again ?"}));
      // The cancelled dialog is recorded too: two to open and one to save.
      ASSERT_EQ(p.dialogs.size(), 3u);
      EXPECT_EQ(p.dialogs[2].suggestedName, "x.pdf");
    }
    // The end of the block put `outer` back. Its queue is empty, so its default answer, set to
    // yes, applies.
    EXPECT_TRUE(prompter().askYesNo("outer"));
    EXPECT_EQ(outer.lastQuestion(), "outer");
  }
  // With no scripted prompter left, a question is answered no.
  EXPECT_FALSE(prompter().askYesNo("silent"));
}

TEST(TempDir, IsRemovedWithItsContents) {
  // Declared outside the block, because the folder can be looked for only after `dir` has gone.
  std::string path;
  {
    TempDir dir;
    path = dir.path();
    writeFile(dir.subdir("a/b") + "/f.txt", "x");
    EXPECT_EQ(readFile(dir.file("a/b/f.txt")), "x");
  }
  EXPECT_FALSE(fileExists(path));
}

// The bound is the child's own time: a child kept waiting by a busy processor runs to its end
// however long that takes, while one that spins, or waits on what never comes, is killed.
TEST(BoundedRuns, KillOnTheChildsOwnTimeNotTheClocks) {
  // Spends `seconds` of its own processor time.
  auto spin = [](double seconds) {
    // `seconds` is copied into the inner lambda, which outlives this call.
    return [seconds] {
      // Volatile, so that the compiler cannot drop a loop whose result nobody uses.
      volatile unsigned long long n = 0;
      // This clock counts the processor time of the calling process and starts near zero in a
      // forked child, so time spent waiting for a turn is left out.
      for (timespec t{}; clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t) == 0 &&
                         static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9 < seconds;)
        n = n + 1;
      return std::vector<std::string>{"done"};
    };
  };
  {
    // The child shares one processor with three that never stop: by the clock it takes about
    // four times its own time, past the bound.
    cpu_set_t all, one;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    CPU_ZERO(&one);
    // Takes the first processor the test may run on, since processor 0 can be outside the allowed
    // set.
    for (int c = 0; c < CPU_SETSIZE; ++c)
      if (CPU_ISSET(c, &all)) {
        CPU_SET(c, &one);
        break;
      }
    // Children inherit the affinity across fork, so pinning the test puts the three hogs and the
    // bounded child on the same processor.
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    std::vector<pid_t> hogs;
    for (int i = 0; i < 3; ++i) {
      const pid_t hog = ::fork();
      // The forked copy never leaves this loop, so it does not go on to run the rest of the test.
      if (hog == 0)
        for (volatile unsigned long long n = 0;;) n = n + 1;
      hogs.push_back(hog);
    }
    const auto start = std::chrono::steady_clock::now();
    // With four processes sharing the processor, 0.6 s of work takes about 4 x 0.6 = 2.4 s by the
    // clock, well over the bound of 1.5.
    const BoundedRun slowed = runBounded(spin(0.6), 1.5);
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Killed and reaped before the checks below, so that a failing one does not leave them
    // spinning.
    for (pid_t hog : hogs) {
      ::kill(hog, SIGKILL);
      ::waitpid(hog, nullptr, 0);
    }
    // The affinity belongs to the test process, so without this the later tests would stay on one
    // processor.
    ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
    EXPECT_TRUE(slowed.finished) << slowed.why;
    EXPECT_EQ(slowed.lines, std::vector<std::string>{"done"});
    EXPECT_GE(slowed.cpuSeconds, 0.6);
    EXPECT_GT(took, 1.5) << "the child was not kept waiting: the case shows nothing";
  }
  // A billion seconds of work stands for a loop without end.
  const BoundedRun spinning = runBounded(spin(1e9), 1);
  EXPECT_FALSE(spinning.finished);
  EXPECT_EQ(spinning.why, "killed still running after 1 s of processor time");
  // A paused child spends no processor time, so a limit on that time alone would never end it.
  const BoundedRun waiting = runBounded(
      [] {
        ::pause();
        return std::vector<std::string>{};
      },
      1);
  EXPECT_FALSE(waiting.finished);
  EXPECT_EQ(waiting.why, "killed after waiting 1 s on nothing it could run");
}

// A bounded run says how far the child's memory rose, so a test can hold a run closer than the
// limit it is killed at.
TEST(BoundedRuns, SayHowFarTheChildsMemoryRose) {
  const BoundedRun held = runBounded([] {
    // 80 MiB, filled with ones so that its pages are really written and count as memory in use.
    std::vector<char> block(std::size_t{80} << 20, 1);
    // Reading a byte back gives the block a use, so that the compiler has to keep it.
    return std::vector<std::string>{std::to_string(block[block.size() / 2])};
  });
  ASSERT_TRUE(held.finished) << held.why;
  EXPECT_EQ(held.lines, std::vector<std::string>{"1"});
  // The range allows for some difference in measuring and for other memory the child takes, while
  // still showing the block of 80.
  EXPECT_GE(held.grewMegabytes, 75);
  EXPECT_LT(held.grewMegabytes, 120);
  const BoundedRun idle = runBounded([] { return std::vector<std::string>{}; });
  ASSERT_TRUE(idle.finished) << idle.why;
  EXPECT_LT(idle.grewMegabytes, 10);
}
