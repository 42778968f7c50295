// Rendering pages for the grey test.
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>

#include "engine_test_helpers.h"

using namespace enginetest;

namespace {

// TMPDIR set to `folder` for the scope's life (the renderer copies its input there), then as
// it was.
class TmpDirAs {
 public:
  explicit TmpDirAs(const std::string& folder) {
    // The old value is copied into a string before setenv runs, since the pointer from getenv may
    // no longer be valid after it.
    if (const char* old = std::getenv("TMPDIR")) old_ = old;
    ::setenv("TMPDIR", folder.c_str(), 1);
  }
  ~TmpDirAs() {
    // A variable that was not set is removed again and not set to an empty text, which getenv
    // would report as present.
    if (old_) ::setenv("TMPDIR", old_->c_str(), 1);
    else ::unsetenv("TMPDIR");
  }
  // A copy would restore the variable a second time, possibly in the middle of another scope, so
  // copying is ruled out.
  TmpDirAs(const TmpDirAs&) = delete;
  TmpDirAs& operator=(const TmpDirAs&) = delete;

 private:
  // Empty when TMPDIR did not exist at construction.
  std::optional<std::string> old_;
};

}  // namespace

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
  // Pages are written in the order of the cases, so case i is input page i + 1.
  writePdf(dir.file("in.pdf"), pages);
  PdfEngine engine;
  ASSERT_TRUE(engine.CreateNewPDF(dir.file("out.pdf")));
  ASSERT_GE(engine.OpenImportFile(dir.file("in.pdf")), 0);
  // The bound is the number of cases above and has to grow with them.
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(cases[i].name);
    // As the colour separation does it: import, edit and end the page, render it.
    int k = engine.ImportPDFPage(i + 1);
    // The output starts empty and gets one page per turn, so output and input numbers agree.
    ASSERT_EQ(k, i + 1);
    ASSERT_TRUE(engine.EditPage(k));
    ASSERT_TRUE(engine.EndPage());
    PdfPicture picture = engine.RenderPagePicture(k);
    // The page is 200 by 100 points and the picture 200 by 100 pixels, one pixel for a point.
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
  // The page is rendered while it is still being drawn, without EndPage. This first picture must
  // not be kept for the second call, which has to show the square.
  EXPECT_TRUE(isGray(engine.RenderPagePicture(1), 0));  // blank white
  // Four components are CMYK in the range 0 to 1, so this is full magenta.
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
  // The empty text is the case under test. The letters are the counterpart: without them the test
  // would also pass if the shading were never painted.
  for (const char* text : {"", "WWW"}) {
    SCOPED_TRACE(std::string("text '") + text + "'");
    PdfEngine engine;
    ASSERT_TRUE(engine.CreateNewPDF(""));
    ASSERT_TRUE(engine.Append());
    engine.SetPageWidth(200);
    engine.SetPageHeight(100);
    ASSERT_TRUE(engine.SetFont("Helvetica", PdfEngine::StyleBold, 60));
    // The shading runs from left to right over the full page width, from cyan to blue, so any part
    // of it let through gives coloured pixels. Components go up to 255 here, unlike those of
    // SetFillColor.
    int sh = engine.CreateAxialShading(0, 0, 200, 0, 1.0, PdfEngine::CMYK(255, 0, 0, 0),
                                       PdfEngine::CMYK(255, 255, 0, 0), true, true);
    // A clip can only be narrowed within a graphics state, so the state is saved first and
    // restored to be rid of it.
    engine.SaveGraphicState();
    // Mode 7 of PDF paints no text but adds its outlines to the clipping path, which takes effect
    // when the text object ends.
    engine.SetTextDrawMode(7);
    engine.WriteText(10, 30, text);
    engine.ApplyShading(sh);
    engine.RestoreGraphicState();
    bool painted = !isGray(engine.RenderPagePicture(1), 0);
    // An empty text gives an empty clip and a white page. Treating it as no clip at all would
    // flood the page with colour.
    EXPECT_EQ(painted, std::string(text) != "");
    engine.FreePDF();
  }
}

TEST(EngineRender, BlackPagePlacedAsTemplateStaysGrey) {
  TempDir dir;
  FixturePage black = makePage(100, 100);
  black.background = Colour::cmyk(0, 0, 0, 1);
  // A half black rectangle on the black ground adds a second grey, also given in CMYK.
  black.rects.push_back({{10, 10, 50, 50}, Colour::cmyk(0, 0, 0, 0.5), {}, 1});
  writePdf(dir.file("in.pdf"), {black});
  PdfEngine engine;
  ASSERT_TRUE(engine.CreateNewPDF(""));
  ASSERT_GE(engine.OpenImportFile(dir.file("in.pdf")), 0);
  int t = engine.ImportPage(1);
  ASSERT_TRUE(engine.Append());
  engine.SetPageWidth(200);
  engine.SetPageHeight(100);
  // The template covers the left half of the 200 wide page, from 0 to 100, and leaves the right
  // half white.
  engine.PlaceTemplateEx(t, 0, 0, 100, 100);
  EXPECT_TRUE(isGray(engine.RenderPagePicture(1), 0));
  // A small patch of pale cyan beside the template shows that the grey result above was not
  // blindness to colour. It also needs a new rendering of the same page.
  engine.SetFillColor(0.2, 0, 0, 0);
  engine.Rectangle(150, 10, 10, 10, PdfEngine::Fill);
  EXPECT_FALSE(isGray(engine.RenderPagePicture(1), 0));
  engine.FreePDF();
}

// The grey test of import pages, as the colour separation makes it: every pixel the page shows
// counts, wherever it is (in a form, in an annotation, in the last corner of a page larger than
// one strip of rendering), and black or equal-CMY greys in DeviceCMYK are grey.
TEST(EngineRender, GreyTestOfInputPagesSeesEveryPixelTheyShow) {
  struct Case {
    const char* name;
    FixturePage page;
    std::string form;        // drawn through a form XObject when set
    std::string annotation;  // the appearance of a stamp annotation when set
    int verdict;             // 1 grey, 0 colour
  };
  auto page = [](double w, double h, Colour background, int rotate = 0) {
    FixturePage p = makePage(w, h, rotate);
    p.background = background;
    return p;
  };
  auto corner = [&](double w, double h, int rotate) {
    // White but for one cyan point in the bottom right-hand corner.
    FixturePage p = page(w, h, Colour::gray(1), rotate);
    p.rects.push_back({{w - 1, 0, w, 1}, Colour::cmyk(1, 0, 0, 0), {}, 1});
    return p;
  };
  auto dot = [&](int row) {
    // White but for one cyan point in the given row from the top.
    FixturePage p = page(200, 100, Colour::gray(1));
    // PDF counts y from the bottom, so rows are turned round: row 0 lies between y = 99 and 100,
    // row 99 between 0 and 1.
    p.rects.push_back({{100, 99.0 - row, 101, 100.0 - row}, Colour::cmyk(1, 0, 0, 0), {}, 1});
    return p;
  };
  // The content is black ink and nothing else; its resource dictionary is taken away when the
  // input is reworked below.
  FixturePage noResources = makePage(200, 100);
  noResources.rawContent = "0 0 0 1 k 10 10 50 50 re f\n";
  // The position of a case is its page number less one, both when the forms and stamps are added
  // and when the verdicts are asked for.
  std::vector<Case> cases = {
      {"blank", makePage(200, 100), "", "", 1},
      {"black only", page(200, 100, Colour::cmyk(0, 0, 0, 1)), "", "", 1},
      {"equal CMY", page(200, 100, Colour::cmyk(0.3, 0.3, 0.3, 0)), "", "", 1},
      {"grey tint", page(200, 100, Colour::gray(0.4)), "", "", 1},
      {"cyan", page(200, 100, Colour::cmyk(1, 0, 0, 0)), "", "", 0},
      {"red", page(200, 100, Colour::rgb(1, 0, 0)), "", "", 0},
      {"black in a form", makePage(200, 100), "0 0 0 1 k 0 0 50 50 re f", "", 1},
      {"cyan in a form", makePage(200, 100), "1 0 0 0 k 0 0 50 50 re f", "", 0},
      {"black stamp", makePage(200, 100), "", "0 0 0 1 k 0 0 40 20 re f", 1},
      {"magenta stamp", makePage(200, 100), "", "0 1 0 0 k 0 0 40 20 re f", 0},
      {"black without resources", noResources, "", "", 1},
      {"large page, colour in its last corner", corner(6000, 1000, 0), "", "", 0},
      {"large turned page, colour in a corner", corner(6000, 1000, 90), "", "", 0},
      {"large grey page", page(6000, 1000, Colour::gray(0.5), 270), "", "", 1},
      {"colour in the first row", dot(0), "", "", 0},
      {"colour halfway down", dot(50), "", "", 0},
      {"colour in the last row", dot(99), "", "", 0},
  };
  TempDir dir;
  std::vector<FixturePage> pages;
  for (const auto& c : cases) pages.push_back(c.page);
  writePdf(dir.file("base.pdf"), pages);
  const std::string in = dir.file("in.pdf");
  {
    // The plain pages are opened again with qpdf to add the forms and annotations. The result goes
    // to another file, since qpdf still reads objects from the first one while it writes.
    QPDF pdf;
    pdf.processFile(dir.file("base.pdf").c_str());
    auto all = pdf.getAllPages();
    for (std::size_t i = 0; i < cases.size(); ++i) {
      QPDFObjectHandle p = all[i];
      if (p.hasKey("/Resources") && cases[i].name == std::string("black without resources")) p.removeKey("/Resources");
      // The box of 50 by 50 clips the form, and the contents used in the cases stay within it.
      auto form = [&](const std::string& content) {
        auto x = QPDFObjectHandle::newStream(&pdf, content);
        x.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
        x.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
        x.getDict().replaceKey("/BBox", QPDFObjectHandle::parse("[0 0 50 50]"));
        return x;
      };
      if (!cases[i].form.empty()) {
        // The handle refers to the page's own dictionary, so putting /XObject into it changes the
        // page without storing the resources back.
        auto res = p.getKey("/Resources");
        auto xobjects = QPDFObjectHandle::newDictionary();
        xobjects.replaceKey("/Fm9", form(cases[i].form));
        res.replaceKey("/XObject", xobjects);
        // With false the new stream goes behind the existing content and the form is drawn on top
        // of the background. The q and Q keep the shift by 20, 20 to this form.
        QPDFPageObjectHelper(p).addPageContents(QPDFObjectHandle::newStream(&pdf, "q 1 0 0 1 20 20 cm /Fm9 Do Q\n"),
                                                false);
      }
      if (!cases[i].annotation.empty()) {
        auto annot = pdf.makeIndirectObject(
            QPDFObjectHandle::parse("<< /Type /Annot /Subtype /Stamp /Rect [100 50 140 70] /F 4 >>"));
        auto ap = QPDFObjectHandle::newDictionary();
        // The colour of the stamp exists in its appearance alone, so a test that read just the
        // page content would miss it.
        ap.replaceKey("/N", form(cases[i].annotation));
        annot.replaceKey("/AP", ap);
        p.replaceKey("/Annots", QPDFObjectHandle::newArray({annot}));
      }
    }
    QPDFWriter w(pdf, in.c_str());
    w.write();
  }
  // The renderer's copy of the input leaves nothing behind in the temporary folder.
  const std::string scratch = dir.file("tmp");
  std::filesystem::create_directory(scratch);
  // The variable is set before the engine opens its input. Declared ahead of the engine, it is
  // also restored after the engine has been destroyed, so the renderer never sees the old folder.
  const TmpDirAs tmp(scratch);
  PdfEngine engine;
  // No output document is created: the verdict is asked of the input page directly.
  ASSERT_GE(engine.OpenImportFile(in), 0);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(engine.GetInPageGray(static_cast<int>(i) + 1), cases[i].verdict) << engine.LastError();
  }
  // The engine is still alive here, so the folder has to be empty already while the input is open
  // and not just after clean-up.
  EXPECT_TRUE(std::filesystem::is_empty(scratch));
  // Page 0 and the page after the last have no verdict. The answer is -1, which is neither grey
  // (1) nor colour (0), and the error code then gives the reason.
  EXPECT_EQ(engine.GetInPageGray(0), -1);
  EXPECT_EQ(engine.GetInPageGray(static_cast<int>(cases.size()) + 1), -1);
  EXPECT_EQ(engine.LastErrorCode(), PdfError::BadPage);

  // A page whose content does not decode gets the verdict every import gives it.
  makeDamagedContent(dir.file("damaged.pdf"));
  ASSERT_GE(engine.OpenImportFile(dir.file("damaged.pdf")), 0);
  EXPECT_EQ(engine.GetInPageGray(1), 1);
  // The -1 is the same as for a page that does not exist; the error code tells damaged content
  // from a bad page number.
  EXPECT_EQ(engine.GetInPageGray(2), -1);
  EXPECT_EQ(engine.LastErrorCode(), PdfError::DamagedContent);
}

// Many grey pages are judged from their content without rendering. Every case is also rendered
// whole from the output, and the verdict must be what that picture shows: grey content with
// one small coloured element anywhere (a hairline, small text, a form, an image, a glyph, an
// annotation, a colour space that turns grey into colour) is colour, and neutral colour set in
// any of the ways producers write it is grey.
TEST(EngineRender, GreyVerdictIsWhatThePageShows) {
  struct Case {
    const char* name;
    std::string content;
    std::string resources;  // added to the page's resources; "$name" refers to a stream below
    int verdict;
    std::string annotation = {};  // an annotation dictionary; its /AP /N, when it has one, shows grey text
  };
  // This prefix leaves black fill, mid-grey stroke and a line width of 2 in force for whatever a
  // case appends, so a case changes just what it is about.
  const std::string grey = "0 g BT /F1 10 Tf 20 80 Td (Grey text) Tj ET 0.5 G 2 w 10 10 m 190 10 l S\n";
  // Two of the cases turn on full ink. By the simple PDF conversion a channel is 1 - min(1, ink +
  // black). With 0.72 0.68 0.67 and black 0.88 the sums exceed 1 and give 0, 0, 0, which is grey.
  // With black 0.3 they are 1.02, 0.98 and 0.97, giving 0, 0.02 and 0.03, a slight colour.
  std::vector<Case> cases = {
      {"grey text and lines", grey, "", 1},
      {"coloured hairline", grey + "0 w 0 0 1 RG 10 50 m 190 50 l S", "", 0},
      {"small red text", grey + "1 0 0 rg BT /F1 4 Tf 150 30 Td (x) Tj ET", "", 0},
      {"neutral RGB and CMYK", grey + "0.2 0.2 0.2 rg 0.25 0.25 0.25 0 k 0 0 0 1 K 10 20 50 20 re B", "", 1},
      {"nearly neutral CMYK", grey + "0.2 0.2 0.3 0 k 10 20 50 20 re f", "", 0},
      {"rich black", grey + "0.72 0.68 0.67 0.88 k 0.6 0.5 0.4 1 K 10 20 50 20 re B", "", 1},
      {"rich black short of full ink", grey + "0.72 0.68 0.67 0.3 k 10 20 50 20 re f", "", 0},
      {"CMYK black pattern with resources of its own", grey + "/Pattern cs /P0 scn 10 20 50 20 re f",
       "/Pattern << /P0 $cmyk_pattern >>", 1},
      {"named spaces, neutral", grey + "/DeviceRGB cs 0.3 0.3 0.3 sc /CS0 CS 0.1 0.1 0.1 0.5 SCN 10 20 50 20 re B",
       "/ColorSpace << /CS0 /DeviceCMYK >>", 1},
      {"named CMYK space, magenta", grey + "/CS0 cs 0 0.5 0 0 scn 10 20 50 20 re f",
       "/ColorSpace << /CS0 /DeviceCMYK >>", 0},
      {"state restored by Q", "/DeviceCMYK cs q 0.5 g Q 0 0 0 0.7 sc 10 20 50 20 re f", "", 1},
      {"grey image", grey + "q 40 0 0 40 120 40 cm /Im0 Do Q", "/XObject << /Im0 $grey_image >>", 1},
      {"RGB image of grey samples", grey + "q 40 0 0 40 120 40 cm /Im0 Do Q", "/XObject << /Im0 $rgb_grey_image >>", 1},
      {"RGB image, one red sample", grey + "q 40 0 0 40 120 40 cm /Im0 Do Q", "/XObject << /Im0 $rgb_red_image >>", 0},
      {"stencil in grey", grey + "0.3 g q 40 0 0 40 120 40 cm /Im0 Do Q", "/XObject << /Im0 $mask >>", 1},
      {"stencil in cyan", grey + "1 0 0 0 k q 40 0 0 40 120 40 cm /Im0 Do Q", "/XObject << /Im0 $mask >>", 0},
      {"inline grey image", grey + "q 40 0 0 40 120 40 cm BI /W 2 /H 1 /CS /G /BPC 8 ID \x40\xc0 EI Q", "", 1},
      {"inline RGB image", grey + "q 40 0 0 40 120 40 cm BI /W 1 /H 1 /CS /RGB /BPC 8 ID \xff\x20\x20 EI Q", "", 0},
      {"grey form in a grey form", grey + "/Fm0 Do", "/XObject << /Fm0 $outer_form >>", 1},
      {"colour in a form", grey + "/Fm0 Do", "/XObject << /Fm0 $colour_form >>", 0},
      {"form painting in the page's CMYK", grey + "/DeviceCMYK cs /Fm0 Do", "/XObject << /Fm0 $sc_form >>", 0},
      {"Type 3 glyph setting its colour", grey + "BT /T3 20 Tf 100 40 Td (a) Tj ET", "/Font << /T3 $type3 >>", 0},
      {"Type 3 glyph in black, its resources turning CMYK red", grey + "BT /T3 20 Tf 100 40 Td (a) Tj ET",
       "/Font << /T3 $black_type3 >>", 1},
      {"default grey space turned red", "0.5 g 10 20 50 20 re f",
       "/ColorSpace << /DefaultGray [/Separation /Red /DeviceRGB << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [1 0 "
       "0] /N 1 >>] >>",
       0},
      {"blend mode", grey + "/GS0 gs 0.4 g 10 20 50 20 re f", "/ExtGState << /GS0 << /BM /Luminosity /ca 0.5 >> >>", 1},
      {"grey shading", grey + "/Sh0 sh",
       "/Shading << /Sh0 << /ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 200 0] /Function << /FunctionType 2 "
       "/Domain [0 1] /C0 [0] /C1 [1] /N 1 >> >> >>",
       1},
      {"colour shading", grey + "/Sh0 sh",
       "/Shading << /Sh0 << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 200 0] /Function << /FunctionType 2 "
       "/Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> >> >>",
       0},
      {"colour only outside the crop box", grey + "1 0 0 rg 195 0 5 5 re f", "", 1},
      {"link in a blue frame", grey, "", 0, "<< /Subtype /Link /Rect [20 20 80 40] /Border [0 0 1] /C [0 0 1] >>"},
      {"link without a frame", grey, "", 1, "<< /Subtype /Link /Rect [20 20 80 40] /Border [0 0 0] /C [0 0 1] >>"},
      {"grey field on a yellow ground never drawn", grey, "", 1,
       "<< /Subtype /Widget /FT /Tx /T (f) /Rect [20 20 80 40] /MK << /BG [1 1 0] >> /AP << /N 0 >> >>"},
      {"grey stamp", grey, "", 1, "<< /Subtype /Stamp /Rect [20 20 80 40] /C [0.5 0.5 0.5] /AP << /N 0 >> >>"},
  };
  TempDir dir;
  const std::string in = dir.file("in.pdf");
  {
    QPDF pdf;
    pdf.emptyPDF();
    // The box is as large as the page, so a form drawn without a shift is not clipped by it.
    const std::string formDict = "<< /Type /XObject /Subtype /Form /BBox [0 0 200 100] >>";
    // The keys are the names that the cases write behind a "$". Samples containing a zero byte are
    // built with an explicit length, as a plain literal would end at the zero.
    std::map<std::string, QPDFObjectHandle> streams = {
        {"grey_image",
         streamWith(
             pdf, "\x40\xc0",
             "<< /Type /XObject /Subtype /Image /Width 2 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8 >>")},
        {"rgb_grey_image",
         streamWith(
             pdf, std::string("\x40\x40\x40\xc0\xc0\xc0", 6),
             "<< /Type /XObject /Subtype /Image /Width 2 /Height 1 /ColorSpace /DeviceRGB /BitsPerComponent 8 >>")},
        {"rgb_red_image",
         streamWith(
             pdf, std::string("\x40\x40\x40\xff\x00\x00", 6),
             "<< /Type /XObject /Subtype /Image /Width 2 /Height 1 /ColorSpace /DeviceRGB /BitsPerComponent 8 >>")},
        {"mask",
         streamWith(pdf, std::string("\x0f", 1),
                    "<< /Type /XObject /Subtype /Image /Width 8 /Height 1 /ImageMask true /BitsPerComponent 1 >>")},
        {"colour_form", streamWith(pdf, "0 0.6 0 0 k 100 60 10 10 re f", formDict)},
        {"sc_form", streamWith(pdf, "0.6 0 0 0 sc 100 60 10 10 re f", formDict)},
        {"type3_glyph", streamWith(pdf, "1000 0 d0 1 0 0 rg 0 0 750 750 re f", "<< >>")},
        {"cmyk_pattern", streamWith(pdf, "0 0 0 1 k 0 0 10 10 re f",
                                    "<< /Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] "
                                    "/XStep 10 /YStep 10 /Resources << >> >>")},
    };
    auto inner = streamWith(pdf, "0 0 0 0.6 k 100 60 10 10 re f", formDict);
    // The outer form paints nothing itself and calls the inner one, so its verdict depends on
    // following the second level.
    auto outer = streamWith(pdf, "q /Fm1 Do Q", formDict);
    // The name is bound in the outer form's own resources. The dictionary is parsed empty and
    // filled afterwards, because the inner form is an object and not text that could be parsed.
    outer.getDict().replaceKey("/Resources", QPDFObjectHandle::parse("<< /XObject << >> >>"));
    outer.getDict().getKey("/Resources").getKey("/XObject").replaceKey("/Fm1", inner);
    streams["outer_form"] = outer;
    auto type3 = pdf.makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 0 0] /FontMatrix [0.001 0 0 0.001 0 0] "
        "/Encoding << /Differences [97 /a] >> /FirstChar 97 /LastChar 97 /Widths [1000] /CharProcs << >> >>"));
    // The glyph program begins with d0, which in a Type 3 font allows it to set colours of its
    // own. The red is therefore shown even though the text is drawn in black.
    type3.getKey("/CharProcs").replaceKey("/a", streams["type3_glyph"]);
    streams["type3"] = type3;
    auto type3Black = pdf.makeIndirectObject(type3.shallowCopy());
    // The shallow copy still shares the nested glyph dictionary with the first font. Without a new
    // one the black glyph would replace the red one there too.
    type3Black.replaceKey("/CharProcs", QPDFObjectHandle::newDictionary());
    type3Black.getKey("/CharProcs").replaceKey("/a", streamWith(pdf, "1000 0 d0 0 0 0 1 k 0 0 750 750 re f", "<< >>"));
    // Its own DefaultCMYK turns black red; the neutral one stands for it as for the page's.
    auto red = streamWith(pdf, "{ pop pop pop pop 1 0 0 }",
                          "<< /FunctionType 4 /Domain [0 1 0 1 0 1 0 1] /Range [0 1 0 1 0 1] >>");
    auto redCmyk = QPDFObjectHandle::parse("[/DeviceN [/C /M /Y /K] /DeviceRGB]");
    // The stream becomes the fourth element of the array, the place of the tint function in a
    // DeviceN space.
    redCmyk.appendItem(red);
    type3Black.replaceKey("/Resources", QPDFObjectHandle::parse("<< /ColorSpace << >> >>"));
    type3Black.getKey("/Resources").getKey("/ColorSpace").replaceKey("/DefaultCMYK", redCmyk);
    streams["black_type3"] = type3Black;

    for (const auto& c : cases) {
      std::string res = "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>";
      auto resources = QPDFObjectHandle::parse(res);
      if (!c.resources.empty()) {
        // Streams are put in after parsing: "$name" stands for one.
        std::string text = "<< " + c.resources + " >>";
        std::vector<std::pair<std::string, QPDFObjectHandle>> refs;
        // Names are replaced in sorted order, the shorter first. A case could not use
        // "$type3_glyph", since "$type3" would match its beginning and no reference would be noted
        // for the longer name.
        for (auto& [name, s] : streams) {
          const std::string mark = "$" + name;
          // The search starts from the front after each replacement. It ends because the text put
          // in has no "$" and so cannot match again.
          for (std::size_t at; (at = text.find(mark)) != std::string::npos;) {
            // A name such as /Ref_mask is valid PDF, so the text can be parsed first and the name
            // exchanged for the stream afterwards.
            text.replace(at, mark.size(), "/Ref_" + name);
            refs.emplace_back("/Ref_" + name, s);
          }
        }
        auto extra = QPDFObjectHandle::parse(text);
        // References are looked for one level down, as in /XObject << /Im0 $mask >>; deeper ones
        // would stay names.
        for (auto& [key, value] : extra.ditems()) {
          if (value.isDictionary())
            for (auto& [k, v] : value.ditems())
              for (auto& [mark, s] : refs)
                if (v.isNameAndEquals(mark)) value.replaceKey(k, s);
          // Fonts are merged by the single key /T3 so that /F1, which the grey text needs,
          // survives. Other kinds are stored whole, as the base dictionary has none of them.
          if (key == "/Font") resources.getKey("/Font").replaceKey("/T3", value.getKey("/T3"));
          else resources.replaceKey(key, value);
        }
      }
      // The crop box ends at 190 and the page is turned, so the case painting from 195 to 200 is
      // outside what is shown, and a picture has to respect both settings.
      auto page = pdf.makeIndirectObject(
          QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 200 100] /CropBox [0 0 190 100] /Rotate 90 >>"));
      page.replaceKey("/Resources", resources);
      page.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, c.content));
      if (!c.annotation.empty()) {
        auto annot = pdf.makeIndirectObject(QPDFObjectHandle::parse(c.annotation));
        // The 0 in the annotation's /N holds the place of this stream. The box of 60 by 20 has the
        // size of the rectangles used, so the text is not scaled.
        if (annot.hasKey("/AP")) {
          auto look = streamWith(pdf, "0 g BT /F1 8 Tf 2 6 Td (OK) Tj ET",
                                 "<< /Type /XObject /Subtype /Form /BBox [0 0 60 20] >>");
          // The appearance names /F1 and finds it through the page's resources, which are shared
          // here and not copied.
          look.getDict().replaceKey("/Resources", resources);
          annot.getKey("/AP").replaceKey("/N", look);
        }
        page.replaceKey("/Annots", QPDFObjectHandle::newArray({annot}));
      }
      pdf.addPage(page, false);
    }
    QPDFWriter w(pdf, in.c_str());
    w.write();
  }
  PdfEngine engine;
  ASSERT_TRUE(engine.CreateNewPDF(""));
  ASSERT_GE(engine.OpenImportFile(in), 0);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    const int page = static_cast<int>(i) + 1;
    // The verdict is taken from the input page before that page is imported, so it cannot lean on
    // the rendering it is compared with.
    const int verdict = engine.GetInPageGray(page);
    EXPECT_EQ(verdict, cases[i].verdict) << engine.LastError();
    ASSERT_EQ(engine.ImportPDFPage(page), page);
    // The table and the picture are checked separately: a wrong expectation in the table fails
    // here even when the engine agrees with it.
    EXPECT_EQ(verdict, isGray(engine.RenderPagePicture(page), 0) ? 1 : 0) << "not what the page shows";
  }
  engine.FreePDF();
}

namespace {

// Whether this process maps a file under `folder` (the renderer maps its copy of an input,
// unlinked once opened, until it closes it).
bool mapsUnder(const std::string& folder) {
  // Linux lists one mapping per line with the path at its end. A file that has been unlinked keeps
  // its path there, marked as deleted, so the search for the folder still finds it. If the list
  // cannot be read the answer is false.
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);)
    if (line.find(folder) != std::string::npos) return true;
  return false;
}

}  // namespace

// The renderer holds the whole input: it is closed as soon as every page has its verdict, and
// a verdict asked for again is the one given.
TEST(EngineRender, TheRendererClosesOnceEveryPageIsJudged) {
  TempDir dir;
  const std::string in = dir.file("colour.pdf");
  {
    QPDF pdf;
    pdf.emptyPDF();
    // Pages 1 and 3 are coloured and page 2 is grey.
    for (const char* colour : {"1 0 0 rg", "0.5 g", "0 0 1 rg"}) {
      QPDFObjectHandle page =
          pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 200 200] /Resources << >> >>"));
      page.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, std::string(colour) + " 20 20 160 160 re f\n"));
      pdf.addPage(page, false);
    }
    QPDFWriter w(pdf, in.c_str());
    w.write();
  }
  const std::string scratch = dir.file("tmp");
  std::filesystem::create_directory(scratch);
  // The scratch folder makes the renderer's mapping recognisable by its path. It must exist and be
  // set before the engine opens the file.
  const TmpDirAs tmp(scratch);
  PdfEngine engine;
  ASSERT_GE(engine.OpenImportFile(in), 0);
  EXPECT_EQ(engine.GetInPageGray(1), 0);
  EXPECT_EQ(engine.GetInPageGray(3), 0);
  // Page 2 has no verdict yet, so the renderer is expected to be open still.
  const bool whileJudging = mapsUnder(scratch);
  // This is the last page without a verdict, and answering it has to close the renderer, although
  // the pages were not asked in order.
  EXPECT_EQ(engine.GetInPageGray(2), 1);
  const bool judged = mapsUnder(scratch);
  // Asked again: the same verdicts, and the renderer stays closed.
  EXPECT_EQ(engine.GetInPageGray(1), 0);
  EXPECT_EQ(engine.GetInPageGray(2), 1);
  EXPECT_FALSE(mapsUnder(scratch));
  // This guards the checks for a closed renderer: if the mapping could not be seen at all, they
  // would pass for no reason.
  EXPECT_TRUE(whileJudging);
  EXPECT_FALSE(judged);
}
