// A page whose drawing nests deeper than readers draw it is damaged wherever the engine would
// hand it to the library's copy or the renderer, and only there: the other pages of the file
// are placed and copied as before.
#include "damaged_fixtures.h"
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

enum class Drawn { Form, Pattern, Glyph, SoftMask };

// A page drawing item 1 of `levels` of `kind`, each drawing the next by name and the last a
// square, all of them listed by one resource dictionary (object 4) that is theirs and the
// page's: one level apart by their resources, `levels` deep by their content. With `itself`,
// the first draws itself. With `unused`, each item's resources are its own and list the next,
// which its content does not draw.
std::string sharedDrawing(Drawn kind, int levels, bool itself = false, bool unused = false) {
  std::map<int, std::string> objects{{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                                     {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"}};
  const int first = 10;
  auto number = [&](int level) { return first + 3 * (level - 1); };
  auto draws = [&](int level) -> std::string {
    const std::string n = std::to_string(level);
    switch (kind) {
      case Drawn::Form: return "/X" + n + " Do";
      case Drawn::Pattern: return "/Pattern cs /P" + n + " scn 0 0 50 50 re f";
      case Drawn::Glyph: return "BT /T" + n + " 10 Tf 10 10 Td (a) Tj ET";
      case Drawn::SoftMask: return "/S" + n + " gs 0 0 50 50 re f";
    }
    return {};
  };
  std::string forms, patterns, fonts, states;
  for (int level = 1; level <= levels; ++level) {
    const int at = number(level);
    const std::string n = std::to_string(level), ref = std::to_string(at) + " 0 R";
    const std::string content =
        unused || level == levels ? "0 0 1 rg 10 10 20 20 re f" : draws(itself ? level : level + 1);
    const std::string resources = !unused           ? "4 0 R"
                                  : level == levels ? "<< >>"
                                                    : "<< /XObject << /X" + std::to_string(level + 1) + " " +
                                                          std::to_string(number(level + 1)) + " 0 R >> >>";
    const std::string form = "/Type /XObject /Subtype /Form /BBox [0 0 100 100] /Resources " + resources;
    switch (kind) {
      case Drawn::Form:
        forms += " /X" + n + " " + ref;
        objects[at] = streamObject(std::to_string(content.size()), content, form);
        break;
      case Drawn::Pattern:
        patterns += " /P" + n + " " + ref;
        objects[at] = streamObject(std::to_string(content.size()), content,
                                   "/Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 100 100] "
                                   "/XStep 100 /YStep 100 /Resources " +
                                       resources);
        break;
      case Drawn::Glyph: {
        fonts += " /T" + n + " " + ref;
        const std::string proc = "1000 0 0 0 1000 1000 d1 " + content;
        objects[at] =
            "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
            "/CharProcs << /a " +
            std::to_string(at + 1) +
            " 0 R >> /Encoding << /Type /Encoding /Differences [97 /a] >> /FirstChar 97 /LastChar 97 "
            "/Widths [1000] /Resources " +
            resources + " >>";
        objects[at + 1] = streamObject(std::to_string(proc.size()), proc);
        break;
      }
      case Drawn::SoftMask:
        states += " /S" + n + " " + ref;
        objects[at] = "<< /Type /ExtGState /SMask << /S /Luminosity /G " + std::to_string(at + 1) + " 0 R >> >>";
        objects[at + 1] =
            streamObject(std::to_string(content.size()), content, form + " /Group << /S /Transparency >>");
        break;
    }
  }
  objects[4] = "<< /XObject <<" + forms + " >> /Pattern <<" + patterns + " >> /Font <<" + fonts + " >> /ExtGState <<" +
               states + " >> >>";
  const std::string page = draws(1);
  objects[3] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Resources 4 0 R /Contents 5 0 R >>";
  objects[5] = streamObject(std::to_string(page.size()), page);
  return rawPdf(objects);
}

// How deep a page draws is the longest way down what its content draws, whatever its resources
// list: forms, patterns, Type 3 glyphs and soft masks sharing one dictionary nest by their
// content; an item drawing itself never ends; resources listed and not drawn nest nothing.
TEST(EngineNesting, DrawingIsAsDeepAsTheContentDrawsIt) {
  TempDir dir;
  struct Case {
    Drawn kind;
    int levels;
    bool itself, unused, refused;
  };
  const std::vector<Case> cases = {
      {Drawn::Form, kMaxDrawingLevels, false, false, false},
      {Drawn::Form, kMaxDrawingLevels + 1, false, false, true},
      {Drawn::Pattern, kMaxDrawingLevels, false, false, false},
      {Drawn::Pattern, kMaxDrawingLevels + 1, false, false, true},
      {Drawn::Glyph, kMaxDrawingLevels, false, false, false},
      {Drawn::Glyph, kMaxDrawingLevels + 1, false, false, true},
      {Drawn::SoftMask, kMaxDrawingLevels, false, false, false},
      {Drawn::SoftMask, kMaxDrawingLevels + 1, false, false, true},
      {Drawn::Form, 3, true, false, true},
      {Drawn::Glyph, 3, true, false, true},
      {Drawn::Form, 150, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.kind)) + " " + std::to_string(c.levels) +
                 (c.itself ? " itself" : "") + (c.unused ? " unused" : ""));
    const std::string in = dir.file("drawn.pdf");
    ASSERT_TRUE(writeFile(in, sharedDrawing(c.kind, c.levels, c.itself, c.unused)));
    PdfEngine engine;
    ASSERT_TRUE(engine.CreateNewPDF(dir.file("out.pdf")));
    ASSERT_GE(engine.OpenImportFile(in), 0) << engine.LastError();
    const int placed = engine.ImportPDFPage(1);
    if (c.refused) {
      EXPECT_LT(placed, 0);
      EXPECT_EQ(engine.LastError(),
                "drawn.pdf is damaged (page 1's forms, patterns or glyphs nest more than 100 levels deep)");
    } else {
      EXPECT_GE(placed, 0) << engine.LastError();
      EXPECT_TRUE(engine.CloseFile()) << engine.LastError();
    }
  }
}

// The library's copy walks what a page refers to by recursion: a copy it would make deeper than
// kMaxCopyLevels is refused, the page of a file with a form copied whole and the renderer's copy
// of any file alike; the engine's own copier copies such a chain whole, and a picture of a page
// holding it is not made.
TEST(EngineNesting, WhatTheLibraryWouldCopyTooDeepIsRefused) {
  TempDir dir;
  const std::string plain = dir.file("plain.pdf");
  writeNumberedPdf(plain, 2);
  for (bool form : {false, true}) {
    SCOPED_TRACE(form ? "with a form" : "without");
    const std::string in = dir.file("chain.pdf");
    // Page 2 draws green: only the renderer tells its colour.
    const std::string green = withChain(readFile(plain), DrawingChain::Forms, 1, 1);
    ASSERT_TRUE(writeFile(in, withReferenceChain(green, kMaxCopyLevels + 1, form)));
    const std::string refusal = "chain.pdf is damaged (its objects nest more than 10000 levels deep)";
    PdfEngine engine;
    ASSERT_TRUE(engine.CreateNewPDF(dir.file("out.pdf")));
    ASSERT_GE(engine.OpenImportFile(in), 0) << engine.LastError();
    const int copied = engine.ImportPDFPage(1);
    if (form) {
      EXPECT_LT(copied, 0);
      EXPECT_EQ(engine.LastError(), refusal);
      EXPECT_EQ(engine.LastErrorCode(), PdfError::Damaged);
      continue;
    }
    ASSERT_GE(copied, 0) << engine.LastError();
    EXPECT_TRUE(engine.RenderPagePicture(1).empty());
    EXPECT_EQ(engine.LastError(), "page could not be rendered");
    EXPECT_LT(engine.GetInPageGray(2), 0);
    EXPECT_EQ(engine.LastError(), refusal);
  }
  {
    // A chain in the form's own resources, which the library's form helper copies into the
    // output's form with every page copied whole.
    const std::string in = dir.file("chain.pdf");
    ASSERT_TRUE(writeFile(in, withReferenceChain(readFile(plain), 6 * kMaxCopyLevels, true, true)));
    PdfEngine engine;
    ASSERT_TRUE(engine.CreateNewPDF(dir.file("out.pdf")));
    ASSERT_GE(engine.OpenImportFile(in), 0) << engine.LastError();
    EXPECT_LT(engine.ImportPDFPage(1), 0);
    EXPECT_EQ(engine.LastError(), "chain.pdf is damaged (its objects nest more than 10000 levels deep)");
  }
  // Half as deep, every copy is made.
  const std::string in = dir.file("half.pdf");
  ASSERT_TRUE(writeFile(in, withReferenceChain(readFile(plain), kMaxCopyLevels / 2, true)));
  PdfEngine engine;
  ASSERT_TRUE(engine.CreateNewPDF(dir.file("out.pdf")));
  ASSERT_GE(engine.OpenImportFile(in), 0) << engine.LastError();
  EXPECT_GE(engine.ImportPDFPage(1), 0) << engine.LastError();
  EXPECT_GE(engine.GetInPageGray(1), 0) << engine.LastError();
  EXPECT_FALSE(engine.RenderPagePicture(1).empty()) << engine.LastError();
  EXPECT_TRUE(engine.CloseFile()) << engine.LastError();
}

// Two pages sharing one annotation appearance, whose shared XObject dictionary lists a form with
// no resources of its own: it draws with whichever page's resources it is reached from. Page 2's
// are a chain of `chain` forms, each listing and drawing the next; page 1's list nothing.
std::string appearanceDrawingWithThePages(int chain) {
  std::map<int, std::string> objects{{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                                     {2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>"}};
  const std::string page = "/Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 5 0 R";
  objects[3] = "<< " + page + " /Resources << >> /Annots [20 0 R] >>";
  objects[4] = "<< " + page + " /Resources << /XObject << /D1 100 0 R >> >> /Annots [22 0 R] >>";
  objects[5] = streamObject("0", "");
  for (int at : {20, 22})
    objects[at] = "<< /Type /Annot /Subtype /Square /Rect [0 0 100 100] /F 4 /AP << /N 21 0 R >> >>";
  const std::string form = "/Type /XObject /Subtype /Form /BBox [0 0 100 100]";
  auto formObject = [&](const std::string& dict, const std::string& content) {
    return streamObject(std::to_string(content.size()), content, form + dict);
  };
  objects[21] = formObject(" /Resources << /XObject 30 0 R >>", "/F Do");
  objects[30] = "<< /F 31 0 R >>";
  objects[31] = formObject("", "/D1 Do");
  for (int level = 1; level <= chain; ++level) {
    const std::string next = "/D" + std::to_string(level + 1);
    objects[99 + level] =
        level == chain
            ? formObject(" /Resources << >>", "0 0 1 rg 10 10 20 20 re f")
            : formObject(" /Resources << /XObject << " + next + " " + std::to_string(100 + level) + " 0 R >> >>",
                         next + " Do");
  }
  return rawPdf(objects);
}

// How deep a dictionary lets its drawing nest is found once for all the file's pages, except
// where a drawer with no resources of its own draws with the page's: there each page gives its
// own depth, whichever page is read first.
TEST(EngineNesting, ADepthFoundForOnePageHoldsForAnotherOnlyWhereItIsTheSame) {
  TempDir dir;
  const std::string in = dir.file("shared.pdf");
  // Through the appearance (1), its form (2) and the chain: the chain's last form draws at
  // level 101. Page 2's own content reaches it at 99.
  ASSERT_TRUE(writeFile(in, appearanceDrawingWithThePages(kMaxDrawingLevels - 1)));
  for (bool firstPage1 : {true, false}) {
    SCOPED_TRACE(firstPage1 ? "page 1 first" : "page 2 first");
    PdfEngine engine;
    ASSERT_TRUE(engine.CreateNewPDF(dir.file("out.pdf")));
    ASSERT_GE(engine.OpenImportFile(in), 0) << engine.LastError();
    for (int page : firstPage1 ? std::vector<int>{1, 2} : std::vector<int>{2, 1}) {
      const int placed = engine.ImportPDFPage(page);
      if (page == 1) {
        EXPECT_GE(placed, 0) << engine.LastError();
      } else {
        EXPECT_LT(placed, 0);
        EXPECT_EQ(engine.LastError(),
                  "shared.pdf is damaged (page 2's forms, patterns or glyphs nest more than 100 levels deep)");
      }
    }
  }
}

// `pages` pages, each content large enough stored for the check's threads to read it ahead (a
// comment of bytes that do not compress), all sharing one dictionary that lists a chain of
// `levels` forms, each drawing the next: how deep a page draws is told only by its content.
// Page `deep` draws the chain's first form, the others its last.
std::string readAheadDrawing(int pages, int deep, int levels) {
  std::map<int, std::string> objects{{1, "<< /Type /Catalog /Pages 2 0 R >>"}};
  const int firstPage = 10, firstForm = 1000;
  std::string kids, forms;
  std::string noise = "%";
  for (unsigned x = 7; noise.size() < 40000; x = x * 1103515245 + 12345)
    noise += static_cast<char>('!' + (x >> 16) % 90);
  for (int p = 0; p < pages; ++p) {
    const int at = firstPage + 2 * p;
    kids += " " + std::to_string(at) + " 0 R";
    const std::string draws = "/X" + std::to_string(p + 1 == deep ? 1 : levels) + " Do";
    const std::string content = deflated(noise + "\n" + draws + "\n");
    objects[at] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Resources 4 0 R /Contents " +
                  std::to_string(at + 1) + " 0 R >>";
    objects[at + 1] = streamObject(std::to_string(content.size()), content, "/Filter /FlateDecode");
  }
  for (int level = 1; level <= levels; ++level) {
    const std::string content =
        level == levels ? "0 0 1 rg 10 10 20 20 re f" : "/X" + std::to_string(level + 1) + " Do";
    forms += " /X" + std::to_string(level) + " " + std::to_string(firstForm + level) + " 0 R";
    objects[firstForm + level] = streamObject(std::to_string(content.size()), content,
                                              "/Type /XObject /Subtype /Form /BBox [0 0 100 100] /Resources 4 0 R");
  }
  objects[2] = "<< /Type /Pages /Kids [" + kids + " ] /Count " + std::to_string(pages) + " >>";
  objects[4] = "<< /XObject <<" + forms + " >> >>";
  return rawPdf(objects);
}

// The content the check's threads read ahead is read for what it draws as content read when its
// page comes: the page drawing too deep is refused, the others placed, with threads or without,
// whichever page comes first.
TEST(EngineNesting, ContentReadAheadIsReadForItsDrawingAsAnyOther) {
  TempDir dir;
  const std::string in = dir.file("ahead.pdf");
  ASSERT_TRUE(writeFile(in, readAheadDrawing(6, 4, kMaxDrawingLevels + 1)));
  for (int threads : {1, 4})
    for (bool backward : {false, true})
      for (bool whole : {true, false}) {
        SCOPED_TRACE(std::to_string(threads) + (backward ? " backward" : " forward") + (whole ? " whole" : " placed"));
        PdfEngine engine;
        engine.SetContentCheckThreads(threads);
        ASSERT_TRUE(engine.CreateNewPDF(""));
        ASSERT_GE(engine.OpenImportFile(in), 0) << engine.LastError();
        for (int i = 1; i <= 6; ++i) {
          const int page = backward ? 7 - i : i;
          const int got = whole ? engine.ImportPDFPage(page) : engine.ImportPage(page);
          if (page == 4) {
            EXPECT_LT(got, 0);
            EXPECT_EQ(engine.LastError(),
                      "ahead.pdf is damaged (page 4's forms, patterns or glyphs nest more than 100 levels deep)");
          } else {
            EXPECT_GE(got, 0) << page << ": " << engine.LastError();
          }
        }
      }
}

}  // namespace
