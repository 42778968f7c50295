// The check that imported content decodes, as it runs with threads that inflate pages ahead of
// the copy: it refuses exactly what the engine's own thread refuses, at the same page, and every
// byte written is the same, whatever order a run imports pages in.
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "damaged_fixtures.h"
#include "engine_test_helpers.h"
#include "pdf/check/check_pool.h"
#include "support/bounded_run.h"

using namespace enginetest;
using pdf_engine_detail::CheckPool;
using pdf_engine_detail::ContentJob;
using pdf_engine_detail::InflateCheck;

namespace {

// Vector content of about `bytes` bytes, drawn differently for each `seed`.
std::string drawing(int seed, std::size_t bytes) {
  std::string s = "0 0 0 1 K 0.3 w\n";
  for (int i = 0; s.size() < bytes; ++i)
    s += std::to_string((i * 7 + seed) % 590) + " " + std::to_string((i * 13 + seed * 3) % 830) + " m " +
         std::to_string((i * 11 + seed) % 590) + " " + std::to_string((i * 5 + seed) % 830) + " l S\n";
  return s;
}

// A job of `pages` pages shaped as the check meets them: one stream a page, large enough to be
// inflated on a thread, two on every third (the second too small for one; joined for a
// template), one stream shared by pages 5 and 6, a stream large enough for a thread whose only
// fault is its checksum (libdeflate refuses it, the library takes it), one page that decodes to
// 9 MB (more than a thread holds) and a two-stream page whose first stream decodes to more than
// a join keeps. `damage(page)` says which page has a stream that does not decode (its last
// stream).
void writeJob(const std::string& path, int pages, const std::function<bool(int)>& damage) {
  TempDir dir;
  writeNumberedPdf(dir.file("base.pdf"), pages);
  QPDF pdf;
  pdf.processFile(dir.file("base.pdf").c_str());
  std::vector<QPDFObjectHandle> all = pdf.getAllPages();
  QPDFObjectHandle shared = flateStream(pdf, deflated(drawing(5, 60000)));
  for (int p = 1; p <= pages; ++p) {
    std::vector<QPDFObjectHandle> streams;
    if (p == 5 || p == 6) streams.push_back(shared);
    else if (p == 8) {
      static const std::string large = deflated(drawing(p, 9 << 20));
      streams.push_back(flateStream(pdf, large));
    } else if (p == 10) {
      streams.push_back(flateStream(pdf, deflated(drawing(p, CheckPool::kKeptAtMost + 200000))));
      streams.push_back(flateStream(pdf, deflated(drawing(p + 1, 600000))));
    } else {
      streams.push_back(flateStream(pdf, deflated(drawing(p, 60000))));
      if (p % 3 == 0) streams.push_back(flateStream(pdf, deflated(drawing(-p, 5000))));
    }
    if (p == 4) {
      std::string sum = deflated(drawing(-p, 60000));
      sum.back() ^= 0x01;
      streams.push_back(flateStream(pdf, sum));
    }
    if (damage(p)) {
      // Content stored as it is, then a block of the reserved type: no reader decodes past it.
      const std::string text = drawing(p, 30000);
      std::string bad = "\x78\x01";
      bad += '\0';
      for (unsigned n : {static_cast<unsigned>(text.size()), ~static_cast<unsigned>(text.size())}) {
        bad += static_cast<char>(n & 0xff);
        bad += static_cast<char>((n >> 8) & 0xff);
      }
      bad += text + "\x07";
      streams.push_back(flateStream(pdf, bad));
    }
    all[p - 1].replaceKey("/Contents", streams.size() == 1 ? streams[0] : QPDFObjectHandle::newArray(streams));
  }
  QPDFWriter w(pdf, path.c_str());
  w.setDecodeLevel(qpdf_dl_none);
  w.setStaticID(true);
  w.write();
}

// What a run gave: each import's result and error, and the bytes written.
struct Imported {
  std::vector<std::string> steps;
  std::string written;
  bool operator==(const Imported&) const = default;
};

void PrintTo(const Imported& run, std::ostream* os) {
  for (const auto& step : run.steps) *os << step << "; ";
  *os << run.written.size() << " bytes";
}

// Pages of `in` imported in `order`, as templates placed on sheets or (`whole`) copied whole,
// by an engine checking with `threads` (1: the engine's thread alone).
Imported importAll(const std::string& in, const std::vector<int>& order, bool whole, int threads) {
  PdfEngine engine;
  engine.SetContentCheckThreads(threads);
  Imported run;
  EXPECT_TRUE(engine.CreateNewPDF(""));
  EXPECT_GE(engine.OpenImportFile(in), 0);
  for (int page : order) {
    int got;
    if (whole) {
      got = engine.ImportPDFPage(page);
    } else {
      got = engine.ImportPage(page);
      if (got >= 0) {
        engine.Append();
        engine.PlaceTemplateEx(got, 0, 0, engine.GetTemplWidth(got), engine.GetTemplHeight(got));
      }
    }
    run.steps.push_back(std::to_string(page) + ":" + (got < 0 ? engine.LastError() : "ok"));
  }
  EXPECT_TRUE(engine.CloseFile()) << engine.LastError();
  run.written = engine.MemoryBuffer();
  return run;
}

// The orders writers import pages in: forward, backward, a booklet's (from both ends
// inwards), every other page, and one page twice.
std::vector<std::pair<std::string, std::vector<int>>> orders(int n) {
  std::vector<int> forward, backward, booklet, odd;
  for (int p = 1; p <= n; ++p) forward.push_back(p);
  for (int p = n; p >= 1; --p) backward.push_back(p);
  for (int lo = 1, hi = n; lo < hi; lo += 2, hi -= 2) {
    booklet.push_back(hi);
    booklet.push_back(lo);
    if (lo + 1 < hi - 1) {
      booklet.push_back(lo + 1);
      booklet.push_back(hi - 1);
    }
  }
  for (int p = 1; p <= n; p += 2) odd.push_back(p);
  std::vector<int> twice = forward;
  twice.insert(twice.begin() + n / 2, 3);
  return {{"forward", forward}, {"backward", backward}, {"booklet", booklet}, {"odd", odd}, {"twice", twice}};
}

}  // namespace

TEST(EngineContentCheck, ThreadsRefuseAndWriteWhatTheEngineAloneDoes) {
  TempDir dir;
  constexpr int kPages = 24;
  struct File {
    const char* name;
    std::function<bool(int)> damage;
  } files[] = {
      {"whole.pdf", [](int) { return false; }},
      {"last_damaged.pdf", [](int p) { return p == kPages; }},
      {"first_damaged.pdf", [](int p) { return p == 1; }},
  };
  for (const auto& file : files) {
    SCOPED_TRACE(file.name);
    const std::string in = dir.file(file.name);
    writeJob(in, kPages, file.damage);
    const std::size_t before = CheckPool::checkedOnThreads();
    for (const auto& [how, order] : orders(kPages)) {
      SCOPED_TRACE(how);
      for (bool whole : {false, true}) {
        SCOPED_TRACE(whole ? "copied whole" : "placed");
        const Imported alone = importAll(in, order, whole, 1);
        EXPECT_EQ(importAll(in, order, whole, 4), alone);
        // Every page of the undamaged file reads, the odd ones included.
        if (std::string(file.name) == "whole.pdf") {
          for (const auto& step : alone.steps) EXPECT_NE(step.find(":ok"), std::string::npos) << step;
        }
      }
    }
    // The threads took their share: the comparison is not of the engine's thread with itself.
    EXPECT_GT(CheckPool::checkedOnThreads(), before);
    // A whole file at once: every page is checked before any is copied.
    for (int threads : {1, 4}) {
      PdfEngine engine;
      engine.SetContentCheckThreads(threads);
      ASSERT_TRUE(engine.CreateNewPDF(""));
      ASSERT_GE(engine.OpenImportFile(in), 0);
      const int got = engine.ImportPDFFile(1);
      if (std::string(file.name) == "whole.pdf") {
        EXPECT_EQ(got, kPages) << engine.LastError();
      } else {
        EXPECT_LT(got, 0);
        EXPECT_EQ(engine.LastErrorCode(), PdfError::DamagedContent);
      }
    }
  }
}

// A damaged page refuses its import with the same words whichever page of the file it is, with
// threads reading ahead of it or not.
TEST(EngineContentCheck, TheDamagedPageIsNamedWhereverItIs) {
  TempDir dir;
  for (int bad : {1, 24}) {
    SCOPED_TRACE(bad);
    const std::string in = dir.file("in.pdf");
    writeJob(in, 24, [bad](int p) { return p == bad; });
    for (int threads : {1, 4}) {
      PdfEngine engine;
      engine.SetContentCheckThreads(threads);
      ASSERT_TRUE(engine.CreateNewPDF(""));
      ASSERT_GE(engine.OpenImportFile(in), 0);
      for (int p = 1; p <= 24; ++p) {
        const int t = engine.ImportPage(p);
        if (p == bad) {
          EXPECT_LT(t, 0);
          EXPECT_EQ(engine.LastErrorCode(), PdfError::DamagedContent);
          EXPECT_EQ(engine.LastError(), "page " + std::to_string(bad) + " of in.pdf has damaged content");
        } else {
          EXPECT_GE(t, 0) << p << ": " << engine.LastError();
        }
      }
    }
  }
}

// In a file the library reads without a word, a page's content, font or form (drawn three deep)
// that refers to an object the file lacks would come out blank: every kind of import refuses
// it, naming the page and what is gone. What a page lists and never draws may be gone.
TEST(EngineContentCheck, WhatAPageDrawsThatTheFileLacksIsDamage) {
  const std::string page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] ";
  const std::string text = "BT /F1 12 Tf 20 20 Td (x) Tj ET", square = "0 0 1 rg 20 20 100 100 re f";
  const std::string in = rawPdf({
      {1, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R 6 0 R 7 0 R 8 0 R] /Count 6 >>"},
      {3, page + "/Contents 10 0 R /Resources << /Font << /F9 40 0 R >> >> >>"},
      {4, page + "/Contents 41 0 R >>"},
      {5, page + "/Contents 11 0 R /Resources << /Font << /F1 42 0 R >> >> >>"},
      {6, page + "/Contents 12 0 R /Resources << /XObject << /Fa 13 0 R >> >> >>"},
      {7, page + "/Contents [10 0 R 43 0 R] >>"},
      {8, page + "/Contents [44 0 R 10 0 R] >>"},
      {10, streamObject(std::to_string(square.size()), square)},
      {11, streamObject(std::to_string(text.size()), text)},
      {12, streamObject("7", "/Fa Do ")},
      {13,
       streamObject("7", "/Fb Do ",
                    "/Type /XObject /Subtype /Form /BBox [0 0 300 300] /Resources << /XObject << /Fb 14 0 R >> >>")},
      {14,
       streamObject("7", "/Fc Do ",
                    "/Type /XObject /Subtype /Form /BBox [0 0 300 300] /Resources << /XObject << /Fc 45 0 R >> >>")},
  });
  TempDir dir;
  const std::string path = dir.file("in.pdf");
  ASSERT_TRUE(writeFile(path, in));
  const std::vector<std::string> missing = {"",
                                            "page 2's content is missing",
                                            "page 3's font /F1 is missing",
                                            "page 4's image or form /Fc is missing",
                                            "page 5's content is missing",
                                            "page 6's content is missing"};
  for (int kind = 0; kind < 2; ++kind) {
    for (int p = 1; p <= 6; ++p) {
      SCOPED_TRACE(std::to_string(kind) + " page " + std::to_string(p));
      PdfEngine engine;
      ASSERT_TRUE(engine.CreateNewPDF(""));
      ASSERT_GE(engine.OpenImportFile(path), 0) << engine.LastError();
      const int got = kind == 0 ? engine.ImportPage(p) : engine.ImportPDFPage(p);
      if (missing[p - 1].empty()) {
        EXPECT_GE(got, 0) << engine.LastError();
        if (kind == 1) {
          EXPECT_TRUE(engine.CloseFile()) << engine.LastError();
        }
      } else {
        EXPECT_LT(got, 0);
        EXPECT_EQ(engine.LastError(), "in.pdf is damaged (" + missing[p - 1] + ")");
      }
    }
  }
}

// Pages sharing one dictionary that lists a font, a graphics state and a font's program the
// file lacks: each page that draws one is refused with its own words whichever page is read
// first, and a page that draws none of them is written, by every kind of import.
TEST(EngineContentCheck, WhatAPageDrawsFromASharedDictionaryThatTheFileLacksIsItsOwn) {
  const std::string page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Resources 20 0 R ";
  const std::vector<std::string> drawn = {"BT /F1 12 Tf 20 20 Td (a) Tj ET", "BT /F2 12 Tf 20 20 Td (b) Tj ET",
                                          "q /G1 gs 0 0 10 10 re f Q", "BT /F3 12 Tf 20 20 Td (c) Tj ET",
                                          "q 0.5 0 0 rg /Pattern cs /P1 scn 0 0 10 10 re f Q"};
  std::map<int, std::string> objects = {
      {1, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R 6 0 R 7 0 R] /Count 5 >>"},
      {20,
       "<< /Font << /F1 21 0 R /F2 46 0 R /F3 22 0 R >> /ExtGState << /G1 47 0 R >> "
       "/Pattern << /P1 24 0 R >> >>"},
      {21, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"},
      {22, "<< /Type /Font /Subtype /TrueType /BaseFont /Palatino /FontDescriptor 23 0 R >>"},
      {23, "<< /Type /FontDescriptor /FontName /Palatino /Flags 32 /FontFile2 48 0 R >>"},
      {24, "<< /Type /Pattern /PatternType 2 /Shading 49 0 R >>"},
  };
  for (int p = 0; p < 5; ++p) {
    objects[3 + p] = page + "/Contents " + std::to_string(10 + p) + " 0 R >>";
    objects[10 + p] = streamObject(std::to_string(drawn[p].size()), drawn[p]);
  }
  TempDir dir;
  const std::string path = dir.file("shared.pdf");
  ASSERT_TRUE(writeFile(path, rawPdf(objects)));
  const std::vector<std::string> missing = {"", "font /F2 is missing", "graphics state /G1 is missing",
                                            "font /F3's program is missing", "pattern /P1's shading is missing"};
  for (int kind = 0; kind < 2; ++kind)
    for (const std::vector<int>& order : {std::vector<int>{1, 2, 3, 4, 5}, std::vector<int>{5, 4, 3, 2, 1}}) {
      PdfEngine engine;
      ASSERT_TRUE(engine.CreateNewPDF(""));
      ASSERT_GE(engine.OpenImportFile(path), 0) << engine.LastError();
      for (int p : order) {
        SCOPED_TRACE(std::to_string(kind) + " page " + std::to_string(p) + " after " + std::to_string(order[0]));
        const int got = kind == 0 ? engine.ImportPage(p) : engine.ImportPDFPage(p);
        if (missing[p - 1].empty()) {
          EXPECT_GE(got, 0) << engine.LastError();
        } else {
          EXPECT_LT(got, 0);
          EXPECT_EQ(engine.LastError(),
                    "shared.pdf is damaged (page " + std::to_string(p) + "'s " + missing[p - 1] + ")");
        }
      }
    }
}

// What the library says as it first reads a page's content is that page's, whether the read
// was the page's own check or a read ahead of it for the threads: an object of page 5's
// content that nothing but that read meets is overwritten where it stands (the stream's
// length, or the stream itself). The page is refused with the same words with threads and
// without, the pages before it pass, and every step after the refusal refuses alike.
TEST(EngineContentCheck, WhatReadingAheadMetIsToldWithThePageItWasReadFor) {
  constexpr int kPages = 7;
  std::map<int, std::string> objects = {{1, "<< /Type /Catalog /Pages 2 0 R >>"}};
  std::string kids;
  for (int p = 1; p <= kPages; ++p) {
    const int page = 2 + p, content = 20 + p;
    kids += std::to_string(page) + " 0 R ";
    objects[page] =
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 840] /Contents " + std::to_string(content) + " 0 R >>";
    const std::string data = deflated(drawing(p, 120000));
    ASSERT_GE(data.size(), CheckPool::kWorthAThread);
    objects[content] =
        streamObject(p == 5 ? std::string("50 0 R") : std::to_string(data.size()), data, "/Filter /FlateDecode");
    if (p == 5) objects[50] = std::to_string(data.size());
  }
  objects[2] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(kPages) + " >>";
  const std::string clean = rawPdf(objects);
  struct Case {
    int overwritten;
    const char* refusal;
  } cases[] = {
      {50, "in.pdf is damaged (object 50 0 of page 5 is missing)"},
      {25, "in.pdf is damaged (page 5's content is missing)"},
  };
  std::vector<int> forward;
  for (int p = 1; p <= kPages; ++p) forward.push_back(p);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.overwritten);
    TempDir dir;
    const std::string in = dir.file("in.pdf");
    ASSERT_TRUE(writeFile(in, testsupport::overwritten(clean, QPDFObjGen(c.overwritten, 0))));
    for (bool whole : {true, false}) {
      SCOPED_TRACE(whole ? "copied whole" : "placed");
      const Imported alone = importAll(in, forward, whole, 1);
      const std::string refused = c.refusal;
      EXPECT_EQ(alone.steps, (std::vector<std::string>{"1:ok", "2:ok", "3:ok", "4:ok", "5:" + refused, "6:" + refused,
                                                       "7:" + refused}));
      EXPECT_EQ(importAll(in, forward, whole, 4).steps, alone.steps);
    }
  }
}

// An object only the copy of a page reads (its font's program) overwritten where it stands:
// placing the page and copying it whole refuse it at once, naming what the page lost, not
// the write of the output.
TEST(EngineContentCheck, WhatOnlyTheCopyReadsIsDamageOfTheImport) {
  const std::string text = "BT /F1 12 Tf 20 20 Td (x) Tj ET", font = "not a font program, never read";
  const std::string bytes = rawPdf({
      {1, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3,
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> "
       ">> >>"},
      {4, streamObject(std::to_string(text.size()), text)},
      {5,
       "<< /Type /Font /Subtype /TrueType /BaseFont /Plv /FirstChar 120 /LastChar 120 /Widths [500] "
       "/FontDescriptor 6 0 R >>"},
      {6,
       "<< /Type /FontDescriptor /FontName /Plv /Flags 32 /FontBBox [0 0 1000 1000] /ItalicAngle 0 /Ascent 800 "
       "/Descent -200 /CapHeight 700 /StemV 80 /FontFile2 7 0 R >>"},
      {7, streamObject(std::to_string(font.size()), font)},
  });
  TempDir dir;
  const std::string in = dir.file("in.pdf");
  ASSERT_TRUE(writeFile(in, testsupport::overwritten(bytes, QPDFObjGen(7, 0))));
  for (bool whole : {false, true}) {
    SCOPED_TRACE(whole ? "copied whole" : "placed");
    PdfEngine engine;
    ASSERT_TRUE(engine.CreateNewPDF(""));
    ASSERT_GE(engine.OpenImportFile(in), 0) << engine.LastError();
    EXPECT_LT(whole ? engine.ImportPDFPage(1) : engine.ImportPage(1), 0);
    EXPECT_EQ(engine.LastError(), "in.pdf is damaged (page 1's font /F1's program is missing)");
  }
}

// Gives `page` resources that list a form listing them in turn, so that what the page draws is
// told only by reading its content.
void resourcesGoingRound(QPDFObjectHandle page) {
  QPDF& pdf = *page.getOwningQPDF();
  QPDFObjectHandle form = pdf.makeIndirectObject(QPDFObjectHandle::newStream(&pdf, "0 0 1 rg 0 0 5 5 re f"));
  form.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
  form.getDict().replaceKey("/BBox", QPDFObjectHandle::parse("[0 0 10 10]"));
  QPDFObjectHandle resources = pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /XObject << >> >>"));
  resources.getKey("/XObject").replaceKey("/X", form);
  form.getDict().replaceKey("/Resources", resources);
  page.replaceKey("/Resources", resources);
}

// A predictor whose row the data could never fill, or that is beyond any page's content, is
// damaged content: the library would allocate rows of that size before it decodes anything
// (a 12 KB file took a gigabyte). Rows a stream can fill still decode.
TEST(EngineContentCheck, PredictorRowsBeyondTheDataAreDamaged) {
  const std::string content = "0 0 1 rg 10 10 100 100 re f\n";
  // PNG rows of `columns` bytes, each after its filter byte (0: none), the last padded.
  auto predicted = [&](int columns) {
    std::string rows;
    for (std::size_t at = 0; at < content.size(); at += columns) {
      std::string row = content.substr(at, columns);
      row.resize(columns, ' ');
      rows += '\0' + row;
    }
    return deflated(rows);
  };
  // One row's filter byte and 100 KB that do not compress: data that could fill 70 MB rows.
  std::string noise(1, '\0');
  for (unsigned x = 1; noise.size() < 100000; x = x * 1103515245 + 12345) noise += static_cast<char>(x >> 16);
  noise = deflated(noise);
  struct Case {
    const char* name;
    std::string parms;
    std::string data;
    bool readable;
  } cases[] = {
      {"rows of 8", "<< /Predictor 12 /Columns 8 >>", predicted(8), true},
      {"TIFF rows of 8", "<< /Predictor 2 /Columns 8 >>", deflated(content), true},
      {"no predictor", "<< /Predictor 1 /Columns 2147483647 >>", deflated(content), true},
      {"one row of the whole", "<< /Predictor 12 /Columns 30 >>", predicted(30), true},
      // The bound is what the stored bytes decode to, not their number.
      {"rows longer than what is stored", "<< /Predictor 12 /Columns 2000 >>", predicted(2000), true},
      {"gigabytes a row", "<< /Predictor 12 /Columns 2147483647 /Colors 32 /BitsPerComponent 16 >>", deflated(content),
       false},
      {"beyond the limit", "<< /Predictor 12 /Columns 70000000 >>", noise, false},
      {"more than the data holds", "<< /Predictor 15 /Columns 1000000 >>", predicted(8), false},
      {"TIFF, more than the data holds", "<< /Predictor 2 /Columns 1000000 /Colors 4 >>", deflated(content), false},
      {"in a filter array", "[null << /Predictor 12 /Columns 2147483647 /Colors 32 >>]", predicted(8), false},
      {"TIFF rows of half a billion", "<< /Predictor 2 /Columns 536870911 >>", deflated(content), false},
  };
  // With `round`, page 2's resources list a form that lists itself, so what the page draws is
  // told only by reading its content: that reading holds to the same bound.
  for (const auto& c : cases)
    for (bool round : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (round ? ", resources going round" : ""));
      TempDir dir;
      const std::string in = dir.file("in.pdf");
      writeSecondPageDrawing(dir.file("base.pdf"), in, [&](QPDF& pdf) {
        if (round) resourcesGoingRound(pdf.getAllPages().at(1));
        auto stream = QPDFObjectHandle::newStream(&pdf);
        if (c.parms[0] == '[') {
          // The same under ASCIIHex first: the predictor's parameters are the second filter's.
          stream.replaceStreamData(asciiHex(c.data), QPDFObjectHandle::parse("[/ASCIIHexDecode /FlateDecode]"),
                                   QPDFObjectHandle::parse(c.parms));
        } else {
          stream.replaceStreamData(c.data, QPDFObjectHandle::newName("/FlateDecode"), QPDFObjectHandle::parse(c.parms));
        }
        return stream;
      });
      for (int kind = 0; kind < 3; ++kind) {
        SCOPED_TRACE(kind);
        // Apart, so that memory the library would take shows: a quiet run takes a few megabytes.
        const BoundedRun run = runBounded(
            [&]() -> std::vector<std::string> {
              PdfEngine engine;
              if (!engine.CreateNewPDF("") || engine.OpenImportFile(in) < 0) return {"not opened"};
              const int got = kind == 0   ? engine.ImportPage(2)
                              : kind == 1 ? engine.ImportPDFPage(2)
                                          : engine.ImportPDFFile(1);
              if (got >= 0) return {"placed"};
              return {engine.LastErrorCode() == PdfError::DamagedContent ? "damaged content" : "other",
                      engine.LastError()};
            },
            60, 500);
        ASSERT_TRUE(run.finished) << run.why;
        if (c.readable) {
          EXPECT_EQ(run.lines, std::vector<std::string>{"placed"});
        } else {
          EXPECT_EQ(run.lines, (std::vector<std::string>{"damaged content", "page 2 of in.pdf has damaged content"}));
        }
      }
    }
}

// Content read for what it draws (its page's resources go round) is checked all the same: cut
// short, it is damaged content whichever import reads it, with the check's threads or without.
TEST(EngineContentCheck, ContentReadForWhatItDrawsIsCheckedAllTheSame) {
  TempDir dir;
  const std::string in = dir.file("in.pdf");
  std::string cut = deflated("0 0 1 rg 10 10 100 100 re f\n/X Do\n");
  cut.resize(cut.size() / 2);
  writeSecondPageDrawing(dir.file("base.pdf"), in, [&](QPDF& pdf) {
    resourcesGoingRound(pdf.getAllPages().at(1));
    return flateStream(pdf, cut);
  });
  for (int threads : {1, 4})
    for (int kind = 0; kind < 3; ++kind) {
      SCOPED_TRACE(std::to_string(threads) + " " + std::to_string(kind));
      PdfEngine engine;
      engine.SetContentCheckThreads(threads);
      ASSERT_TRUE(engine.CreateNewPDF(""));
      ASSERT_GE(engine.OpenImportFile(in), 0);
      EXPECT_LT(kind == 0 ? engine.ImportPage(2) : kind == 1 ? engine.ImportPDFPage(2) : engine.ImportPDFFile(1), 0);
      EXPECT_EQ(engine.LastError(), "page 2 of in.pdf has damaged content");
    }
}

// `text` under RunLengthDecode: runs of three or more alike as repeats, the rest as literals.
std::string runLength(const std::string& text) {
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t same = 1;
    while (at + same < text.size() && same < 128 && text[at + same] == text[at]) ++same;
    if (same >= 3) {
      out += static_cast<char>(257 - same);
      out += text[at];
      at += same;
      continue;
    }
    std::size_t literal = 0;
    while (at + literal < text.size() && literal < 128 &&
           !(at + literal + 2 < text.size() && text[at + literal] == text[at + literal + 1] &&
             text[at + literal] == text[at + literal + 2]))
      ++literal;
    out += static_cast<char>(literal - 1);
    out.append(text, at, literal);
    at += literal;
  }
  return out + static_cast<char>(128);
}

// Content under RunLength, which readers decode, is content like any other: placed, copied
// whole page by page or as a file, the page shows what the input page shows, alone or with a
// stream under another filter beside it.
TEST(EngineContentCheck, ContentUnderRunLengthIsReadAndShownAsTheInput) {
  const std::string blue = "0 0 1 rg 20 20 100 100 re f" + std::string(300, ' ') + "\n",
                    red = "1 0 0 rg 150 150 100 100 re f\n";
  for (bool alone : {true, false}) {
    SCOPED_TRACE(alone ? "alone" : "beside a Flate stream");
    TempDir dir;
    const std::string in = dir.file("in.pdf");
    writeSecondPageDrawing(dir.file("base.pdf"), in, [&](QPDF& pdf) {
      if (alone) return filteredStream(pdf, runLength(blue + red), "/RunLengthDecode");
      return QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{
          filteredStream(pdf, runLength(blue), "/RunLengthDecode"), flateStream(pdf, deflated(red))});
    });
    const RenderedPage shown = renderPage(in, 2);
    ASSERT_TRUE(shown.ok());
    ASSERT_GT(shown.darkness(70, 70), 0);
    for (int kind = 0; kind < 3; ++kind) {
      SCOPED_TRACE(kind == 0 ? "placed" : kind == 1 ? "whole page" : "whole file");
      const std::string out = dir.file("out.pdf");
      PdfEngine engine;
      ASSERT_TRUE(engine.CreateNewPDF(out));
      ASSERT_GE(engine.OpenImportFile(in), 0);
      int page = 1;
      if (kind == 0) {
        ASSERT_TRUE(placedOnItsOwnPage(engine, 2));
      } else if (kind == 1) {
        ASSERT_GE(engine.ImportPDFPage(2), 1) << engine.LastError();
      } else {
        ASSERT_EQ(engine.ImportPDFFile(1), 2) << engine.LastError();
        page = 2;
      }
      ASSERT_TRUE(engine.CloseFile()) << engine.LastError();
      const RenderedPage written = renderPage(out, page);
      ASSERT_TRUE(written.ok());
      EXPECT_EQ(written.width, shown.width);
      EXPECT_EQ(written.height, shown.height);
      EXPECT_TRUE(written.rgb == shown.rgb);
    }
  }
}

// A page checked once, copied whole, and then placed: the form it becomes draws every stream
// of the page, one after the other, with threads reading ahead or not.
TEST(EngineContentCheck, APageCheckedBeforeItIsPlacedDrawsAllItsStreams) {
  TempDir dir;
  const std::string in = dir.file("in.pdf");
  const std::string first = drawing(1, 60000), second = drawing(2, 5000);
  writeSecondPageDrawing(dir.file("base.pdf"), in, [&](QPDF& pdf) {
    return QPDFObjectHandle::newArray(
        std::vector<QPDFObjectHandle>{flateStream(pdf, deflated(first)), flateStream(pdf, deflated(second))});
  });
  for (int threads : {1, 4}) {
    SCOPED_TRACE(threads);
    PdfEngine engine;
    engine.SetContentCheckThreads(threads);
    ASSERT_TRUE(engine.CreateNewPDF(""));
    ASSERT_GE(engine.OpenImportFile(in), 0);
    ASSERT_GE(engine.ImportPDFPage(2), 1) << engine.LastError();
    const int form = engine.ImportPage(2);
    ASSERT_GE(form, 0) << engine.LastError();
    ASSERT_TRUE(engine.Append());
    ASSERT_TRUE(engine.PlaceTemplateEx(form, 0, 0, engine.GetTemplWidth(form), engine.GetTemplHeight(form)));
    ASSERT_TRUE(engine.CloseFile()) << engine.LastError();
    const std::string written = engine.MemoryBuffer();
    QPDF out;
    out.processMemoryFile("out.pdf", written.data(), written.size());
    std::vector<QPDFObjectHandle> pages = out.getAllPages();
    ASSERT_EQ(pages.size(), 2u);
    std::string drawn;
    for (auto [name, xobject] : pages[1].getKey("/Resources").getKey("/XObject").ditems()) {
      if (!xobject.isStream()) continue;
      const std::shared_ptr<Buffer> data = xobject.getStreamData(qpdf_dl_generalized);
      drawn.append(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
    }
    EXPECT_NE(drawn.find(first + second), std::string::npos) << drawn.size() << " bytes drawn";
  }
}

// The pool checks each job once: one the engine's thread waits for before any thread took it
// leaves the queue as the engine's thread checks it.
TEST(EngineContentCheck, AJobWaitedForIsCheckedOnceAndLeavesTheQueue) {
  const std::string text = drawing(3, 60000), stored = deflated(text);
  std::vector<std::shared_ptr<ContentJob>> jobs;
  CheckPool pool(0);  // no threads: every job is checked by the one waiting for it
  for (int i = 0; i < 3; ++i) {
    auto job = std::make_shared<ContentJob>();
    job->raw.assign(stored.begin(), stored.end());
    job->keep = true;
    jobs.push_back(job);
    pool.add(job);
  }
  InflateCheck here;
  for (std::size_t i : {0u, 2u, 1u}) {
    pool.wait(*jobs[i], here);
    EXPECT_TRUE(jobs[i]->kept);
    EXPECT_TRUE(jobs[i]->data == text) << jobs[i]->data.size();
  }
  EXPECT_EQ(pool.queued(), 0u);
  EXPECT_EQ(pool.checks(), 3u);
  for (const auto& job : jobs) pool.wait(*job, here);  // checked already: nothing is done again
  EXPECT_EQ(pool.checks(), 3u);
  EXPECT_TRUE(jobs[0]->data == text);
}

// A page read ahead for the threads and never taken is no page of the job: its content lost
// (overwritten where it stands) is told only by a run that takes it, with or without threads.
TEST(EngineContentCheck, APageReadAheadAndNeverTakenIsNoPageOfTheJob) {
  TempDir dir;
  const std::string whole = dir.file("whole.pdf"), in = dir.file("lost2.pdf");
  writeJob(whole, 12, [](int) { return false; });
  const std::string bytes = readFile(whole);
  QPDF q;
  q.processMemoryFile("whole", bytes.data(), bytes.size());
  const QPDFObjGen second = QPDFObjectHandle(q.getAllPages().at(1)).getKey("/Contents").getObjGen();
  ASSERT_TRUE(writeFile(in, testsupport::overwritten(bytes, second)));
  for (int threads : {1, 4}) {
    SCOPED_TRACE(threads);
    // Backward from page 4: pages 2 and 1 are the ones read ahead.
    const Imported taken = importAll(in, {4, 3}, true, threads);
    EXPECT_EQ(taken.steps, (std::vector<std::string>{"4:ok", "3:ok"}));
    EXPECT_FALSE(taken.written.empty());
    PdfEngine engine;
    engine.SetContentCheckThreads(threads);
    ASSERT_TRUE(engine.CreateNewPDF(""));
    ASSERT_GE(engine.OpenImportFile(in), 0);
    for (int page : {4, 3}) EXPECT_GE(engine.ImportPDFPage(page), 0) << engine.LastError();
    EXPECT_LT(engine.ImportPDFPage(2), 0);
    EXPECT_EQ(engine.LastError(), "lost2.pdf is damaged (page 2's content is missing)");
  }
}
