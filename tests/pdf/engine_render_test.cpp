// Rendering pages for the grey test.
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <cstdlib>
#include <filesystem>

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
  FixturePage noResources = makePage(200, 100);
  noResources.rawContent = "0 0 0 1 k 10 10 50 50 re f\n";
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
  };
  TempDir dir;
  std::vector<FixturePage> pages;
  for (const auto& c : cases) pages.push_back(c.page);
  writePdf(dir.file("base.pdf"), pages);
  const std::string in = dir.file("in.pdf");
  {
    QPDF pdf;
    pdf.processFile(dir.file("base.pdf").c_str());
    auto all = pdf.getAllPages();
    for (std::size_t i = 0; i < cases.size(); ++i) {
      QPDFObjectHandle p = all[i];
      if (p.hasKey("/Resources") && cases[i].name == std::string("black without resources")) p.removeKey("/Resources");
      auto form = [&](const std::string& content) {
        auto x = QPDFObjectHandle::newStream(&pdf, content);
        x.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
        x.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
        x.getDict().replaceKey("/BBox", QPDFObjectHandle::parse("[0 0 50 50]"));
        return x;
      };
      if (!cases[i].form.empty()) {
        auto res = p.getKey("/Resources");
        auto xobjects = QPDFObjectHandle::newDictionary();
        xobjects.replaceKey("/Fm9", form(cases[i].form));
        res.replaceKey("/XObject", xobjects);
        QPDFPageObjectHelper(p).addPageContents(QPDFObjectHandle::newStream(&pdf, "q 1 0 0 1 20 20 cm /Fm9 Do Q\n"), false);
      }
      if (!cases[i].annotation.empty()) {
        auto annot = pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Annot /Subtype /Stamp /Rect [100 50 140 70] /F 4 >>"));
        auto ap = QPDFObjectHandle::newDictionary();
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
  const char* oldTmp = std::getenv("TMPDIR");
  const std::string restore = oldTmp ? oldTmp : "";
  ::setenv("TMPDIR", scratch.c_str(), 1);
  PdfEngine engine;
  ASSERT_GE(engine.OpenImportFile(in), 0);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(engine.GetInPageGray(static_cast<int>(i) + 1), cases[i].verdict) << engine.LastError();
  }
  if (oldTmp) ::setenv("TMPDIR", restore.c_str(), 1);
  else ::unsetenv("TMPDIR");
  EXPECT_TRUE(std::filesystem::is_empty(scratch));
  EXPECT_EQ(engine.GetInPageGray(0), -1);
  EXPECT_EQ(engine.GetInPageGray(static_cast<int>(cases.size()) + 1), -1);
  EXPECT_EQ(engine.LastErrorCode(), PdfError::BadPage);

  // A page whose content does not decode gets the verdict every import gives it.
  makeDamagedContent(dir.file("damaged.pdf"));
  ASSERT_GE(engine.OpenImportFile(dir.file("damaged.pdf")), 0);
  EXPECT_EQ(engine.GetInPageGray(1), 1);
  EXPECT_EQ(engine.GetInPageGray(2), -1);
  EXPECT_EQ(engine.LastErrorCode(), PdfError::DamagedContent);
}
