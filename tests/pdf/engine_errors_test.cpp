// Broken inputs, unwritable outputs, abandoned documents and bad handles.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <new>
#include <set>
#include <stdexcept>

#include "damaged_fixtures.h"
#include "support/pdf_update.h"
#include "engine_test_helpers.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

using namespace enginetest;

namespace {

// A writer in the usual form: guarded document, input checked, pages placed, file written.
bool writeCopy(PdfEngine& engine, const std::string& in, const std::string& out) {
  PdfDocumentGuard guard(engine);
  if (!engine.CreateNewPDF(out)) return false;
  if (engine.OpenImportFile(in, 0, "") < 0 || engine.GetInPageCount() <= 0) return false;
  for (int p = 1; p <= engine.GetInPageCount(); ++p) {
    int t = engine.ImportPage(p);
    engine.Append();
    engine.PlaceTemplateEx(t, 0, 0, engine.GetTemplWidth(t), engine.GetTemplHeight(t));
  }
  if (!engine.CloseFile()) return false;
  guard.commit();
  engine.FreePDF();
  return true;
}

}  // namespace

TEST(EngineErrors, BrokenInputsAreReportedWhenOpened) {
  struct Case {
    const char* name;
    void (*make)(const std::string&);
    PdfError error;
  } cases[] = {
      {"missing", nullptr, PdfError::FileNotFound},
      {"not a PDF", [](const std::string& p) { makeNotPdf(p); }, PdfError::NotPdf},
      {"empty file", [](const std::string& p) { makeEmptyFile(p); }, PdfError::NotPdf},
      {"truncated", [](const std::string& p) { makeTruncated(p); }, PdfError::NotPdf},
      {"cut off after 60 %",
       [](const std::string& p) {
         writeNumberedPdf(p, 40);
         std::string bytes = readFile(p);
         writeFile(p, bytes.substr(0, bytes.size() * 6 / 10));
       },
       PdfError::NotPdf},
      {"password", [](const std::string& p) { makeEncrypted(p); }, PdfError::Encrypted},
      {"no pages", [](const std::string& p) { makeNoPages(p); }, PdfError::NoPages},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string in = dir.file("in.pdf");
    if (c.make) c.make(in);
    PdfEngine engine;
    engine.SetUseGlobalImpFiles(true);
    writeNumberedPdf(dir.file("good.pdf"), 2);
    ASSERT_GE(engine.OpenImportFile(dir.file("good.pdf")), 0);
    EXPECT_LT(engine.OpenImportFile(in, 0, ""), 0);
    EXPECT_EQ(engine.LastErrorCode(), c.error);
    EXPECT_NE(engine.LastError().find(in), std::string::npos) << engine.LastError();
    // The good file opened before is no longer current: nothing reads its pages by mistake.
    EXPECT_LE(engine.GetInPageCount(), 0);
    EXPECT_FALSE(engine.GetInBBox(1, PdfEngine::MediaBox).has_value());
    EXPECT_LT(engine.ImportPage(1), 0);

    // A guarded writer on it leaves nothing behind, and the engine serves the next writer.
    const std::string out = dir.file("in_copy.pdf");
    EXPECT_FALSE(writeCopy(engine, in, out));
    EXPECT_FALSE(fileExists(out));
    EXPECT_FALSE(engine.HasDocument());
    EXPECT_TRUE(writeCopy(engine, dir.file("good.pdf"), out));
    EXPECT_EQ(pageCount(out), 2);
    EXPECT_TRUE(qpdfCheck(out));
  }
}

TEST(EngineErrors, JunkAfterTheEndOfAFileIsTolerated) {
  TempDir dir;
  writeNumberedPdf(dir.file("in.pdf"), 3);
  writeFile(dir.file("in.pdf"), readFile(dir.file("in.pdf")) + std::string(3000, ' ') + "junk\n");
  PdfEngine engine;
  EXPECT_GE(engine.OpenImportFile(dir.file("in.pdf")), 0) << engine.LastError();
  EXPECT_EQ(engine.GetInPageCount(), 3);
}

// Whether the library reads the file and its page list, as repaired as it may be.
bool libraryOpens(const std::string& path) {
  try {
    QPDF q;
    q.setSuppressWarnings(true);
    q.processFile(path.c_str());
    q.getAllPages();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// A 200-page job through each writer, then broken as files arrive broken. The end of a file
// whose beginning never came (a hot-folder job copied in two pieces) is refused, naming the
// file, also when the library rebuilds a document from it; a file the library mends (junk
// before its header, a cross-reference in the wrong place, a header it cannot read) writes
// every page, as the file unbroken does.
TEST(EngineErrors, DamagedJobsAreRefusedOrWrittenWhole) {
  TempDir dir;
  std::vector<std::pair<std::string, std::string>> sources;
  const std::string gs = dir.file("gs.pdf");
  ASSERT_TRUE(writeGhostscriptJob(gs, 200)) << "Ghostscript is needed";
  sources.emplace_back("Ghostscript", gs);
  for (const OtherWriter& w : otherWriters()) {
    if (w.name == "Ghostscript") continue;
    const std::string file = dir.file(w.name + ".pdf");
    ASSERT_TRUE(rewriteWith(w, gs, file)) << w.name << " is needed";
    sources.emplace_back(w.name, file);
  }
  using Change = std::function<std::string(const std::string&)>;
  struct Case {
    std::string name;
    Change change;
    bool refused;
  };
  const std::vector<Case> cases = {
      // As `tail -c +$((size / 2))` keeps it.
      {"its second half alone", [](const std::string& d) { return d.substr(d.size() / 2 - 1); }, true},
      {"its last fifth alone", [](const std::string& d) { return d.substr(d.size() * 4 / 5); }, true},
      {"300 bytes of junk before it", [](const std::string& d) { return std::string(299, 'J') + "\n" + d; }, false},
      {"2,000 bytes of junk before it",
       [](const std::string& d) {
         std::string junk;
         while (junk.size() < 2000) junk += "Received: by gateway 12 0; objects follow\r\n";
         return junk + d;
       },
       false},
      {"a wrong startxref",
       [](const std::string& d) {
         const std::size_t at = d.rfind("startxref");
         return d.substr(0, at) + "startxref\n17\n%%EOF\n";
       },
       false},
      {"its header unreadable",
       [](const std::string& d) {
         std::string broken = d;
         broken.replace(broken.find("%PDF-"), 5, "%PFD-");
         return broken;
       },
       false},
  };
  std::set<std::string> rebuilt;  // refused files the library would have read
  for (const auto& [writer, file] : sources) {
    const std::string original = dir.file(writer + "_whole.pdf");
    PdfEngine first;
    ASSERT_TRUE(writeCopy(first, file, original));
    const std::string text = extractText(original);
    ASSERT_NE(text.find("Page 200"), std::string::npos) << writer;
    for (const Case& c : cases) {
      const std::string name = writer + ", " + c.name;
      SCOPED_TRACE(name);
      const std::string in = dir.file(writer + "_job.pdf");
      const std::string out = dir.file(writer + "_job_copy.pdf");
      ASSERT_TRUE(writeFile(in, c.change(readFile(file))));
      std::remove(out.c_str());
      PdfEngine engine;
      ASSERT_TRUE(engine.CreateNewPDF(out));
      const int opened = engine.OpenImportFile(in);
      if (c.refused) {
        EXPECT_LT(opened, 0);
        EXPECT_EQ(engine.LastErrorCode(), PdfError::NotPdf);
        const bool read = libraryOpens(in);
        if (read) rebuilt.insert(name);
        EXPECT_EQ(engine.LastError(),
                  in + (read ? " is damaged (its beginning is missing)" : " is not a PDF or is damaged"));
        engine.FreePDF();
        EXPECT_FALSE(writeCopy(engine, in, out));
        EXPECT_FALSE(fileExists(out));
        continue;
      }
      if (opened < 0) {
        ADD_FAILURE() << engine.LastError();
        continue;
      }
      // Whole pages, and templates of them.
      EXPECT_EQ(engine.ImportPDFFile(1), 200) << engine.LastError();
      closeAndInspect(engine, out);
      EXPECT_EQ(extractText(out), text);
      EXPECT_TRUE(writeCopy(engine, in, out)) << engine.LastError();
      EXPECT_EQ(extractText(out), text);
    }
  }
  // Rebuilt, these list all 200 pages, most of them gone.
  EXPECT_TRUE(rebuilt.count("cairo, its second half alone"));
  EXPECT_TRUE(rebuilt.count("Ghostscript, its second half alone"));
}

// Every page the page tree lists must be there: a page the file does not hold (or one that is
// no dictionary) is named, and nothing is copied as a null page.
TEST(EngineErrors, APageTheFileDoesNotHoldIsNamed) {
  const std::string content = "0 0 1 rg 100 100 200 200 re f";
  const std::string page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R >>";
  struct Case {
    const char* name;
    const char* kids;
    const char* says;
  } cases[] = {
      {"a page not in the file", "[3 0 R 3 0 R 9 0 R 5 0 R]", " is damaged (page 3 is missing)"},
      {"a number for a page", "[3 0 R 6 0 R 5 0 R 3 0 R]", " is damaged (page 2 is missing)"},
      {"a stream for a page", "[4 0 R 3 0 R 5 0 R 3 0 R]", " is damaged (page 1 is missing)"},
      {"the last page not in the file", "[3 0 R 5 0 R 3 0 R 9 0 R]", " is damaged (page 4 is missing)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string in = dir.file("in.pdf");
    ASSERT_TRUE(writeFile(in, rawPdf({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                                      {2, std::string("<< /Type /Pages /Kids ") + c.kids + " /Count 4 >>"},
                                      {3, page},
                                      {4, streamObject(std::to_string(content.size()), content)},
                                      {5, page},
                                      {6, "42"}})));
    PdfEngine engine;
    EXPECT_LT(engine.OpenImportFile(in), 0);
    EXPECT_EQ(engine.LastErrorCode(), PdfError::NotPdf);
    EXPECT_EQ(engine.LastError(), in + c.says);
    EXPECT_FALSE(writeCopy(engine, in, dir.file("out.pdf")));
    EXPECT_FALSE(fileExists(dir.file("out.pdf")));
  }
}

// When the library warned (here it rebuilds a cross-reference that startxref misses), a page
// whose content, or a font, image or form its content draws with, is an object the file does
// not hold is named; read cleanly, the same file opens as it always has. Explicit nulls, a form
// that draws itself and a font named but never used stay what they are.
TEST(EngineErrors, WhatAPageDrawsWithMustBeInADamagedFile) {
  const std::string font = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
  auto content = [](const std::string& data) { return streamObject(std::to_string(data.size()), data); };
  struct Case {
    const char* name;
    const char* contents;   // page 2's /Contents
    const char* resources;  // page 2's /Resources
    std::string draws;      // object 6: page 2's content
    std::string form;       // object 8
    const char* says;       // when the library warned; empty: opens
  };
  const std::string form =
      "<< /Type /XObject /Subtype /Form /BBox [0 0 100 100] /Resources << /Font << /F3 9 0 R >> >>"
      " /Length 22 >>\nstream\nBT /F3 9 Tf (f) Tj ET\nendstream";
  const std::string selfForm =
      "<< /Type /XObject /Subtype /Form /BBox [0 0 100 100] /Resources << /XObject << /Fm1 8 0 R"
      " >> >> /Length 17 >>\nstream\n0 0 9 9 re f /Fm1 Do\nendstream";
  const std::vector<Case> cases = {
      {"content not in the file", "9 0 R", "<< >>", content("0 0 9 9 re f"), font, "page 2's content is missing"},
      {"one of its streams not in the file", "[6 0 R 9 0 R]", "<< >>", content("0 0 9 9 re f"), font,
       "page 2's content is missing"},
      {"explicit nulls around its stream", "[null 6 0 R null]", "<< >>", content("0 0 9 9 re f"), font, ""},
      {"a font not in the file", "6 0 R", "<< /Font << /F2 9 0 R >> >>", content("BT /F2 12 Tf (a) Tj ET"), font,
       "page 2's font /F2 is missing"},
      {"an image not in the file", "6 0 R", "<< /XObject << /Im1 9 0 R >> >>", content("q 9 0 0 9 0 0 cm /Im1 Do Q"),
       font, "page 2's image or form /Im1 is missing"},
      {"a form's font not in the file", "6 0 R", "<< /XObject << /Fm1 8 0 R >> >>", content("/Fm1 Do"), form,
       "page 2's font /F3 is missing"},
      {"a form that draws itself", "6 0 R", "<< /XObject << /Fm1 8 0 R >> >>", content("/Fm1 Do"), selfForm, ""},
      {"a font named, never used", "6 0 R", "<< /Font << /F2 9 0 R >> >>", content("0 0 9 9 re f"), font, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string clean =
        rawPdf({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                {2, "<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 2 >>"},
                {3,
                 "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R /Resources << /Font "
                 "<< /F1 7 0 R >> >> >>"},
                {4, content("BT /F1 12 Tf 10 10 Td (1) Tj ET")},
                {5, std::string("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents ") + c.contents +
                        " /Resources " + c.resources + " >>"},
                {6, c.draws},
                {7, font},
                {8, c.form}});
    const std::size_t at = clean.rfind("startxref");
    for (bool warned : {false, true}) {
      SCOPED_TRACE(warned ? "the library warned" : "read cleanly");
      const std::string in = dir.file(warned ? "warned.pdf" : "clean.pdf");
      ASSERT_TRUE(writeFile(in, warned ? clean.substr(0, at) + "startxref\n17\n%%EOF\n" : clean));
      PdfEngine engine;
      const int opened = engine.OpenImportFile(in);
      if (warned && *c.says) {
        EXPECT_LT(opened, 0);
        EXPECT_EQ(engine.LastErrorCode(), PdfError::NotPdf);
        EXPECT_EQ(engine.LastError(), in + " is damaged (" + c.says + ")");
        continue;
      }
      EXPECT_GE(opened, 0) << engine.LastError();
      EXPECT_EQ(engine.GetInPageCount(), 2);
    }
  }
}

// A 20-page job from each writer with an update appended (a new page), whole, cut on its way
// at points large and small, and followed by junk: the cut ones are refused at open, the others
// open and write every page, whether or not the library had to rebuild the file.
TEST(EngineErrors, AFileCutInsideAnUpdateIsRefusedAndJunkAfterItsEndIsNot) {
  TempDir dir;
  const std::string gs = dir.file("gs.pdf");
  ASSERT_TRUE(writeGhostscriptJob(gs, 20)) << "Ghostscript is needed";
  std::vector<std::pair<std::string, std::string>> sources{{"Ghostscript", gs}};
  for (const OtherWriter& w : otherWriters()) {
    if (w.name == "Ghostscript") continue;
    ASSERT_TRUE(rewriteWith(w, gs, dir.file(w.name + ".pdf"))) << w.name << " is needed";
    sources.emplace_back(w.name, dir.file(w.name + ".pdf"));
  }
  for (const auto& [writer, file] : sources) {
    const std::string whole = readFile(file);
    const Updated paged = withUpdate(whole, 30000), small = withUpdate(whole);
    // The end of the file the update is appended to, inside the update: cut right after it, the
    // file reads as that file.
    const Updated inContent = withUpdate(whole, 30000, MarkIn::PreviousEndInStream),
                  inTitle = withUpdate(whole, 0, MarkIn::PreviousEndInString);
    struct Case {
      std::string name;
      std::string bytes;
      int pages;  // 0: refused as cut inside an update
    };
    const std::vector<Case> cases = {
        {"the update whole", paged.bytes, 21},
        {"cut 60 bytes into the update", paged.bytes.substr(0, paged.update_at + 60), 0},
        {"cut at half the update", paged.bytes.substr(0, (paged.update_at + paged.bytes.size()) / 2), 0},
        {"a small update cut after its first object header",
         small.bytes.substr(0, small.bytes.find(" obj", small.update_at) + 5), 0},
        {"a small update cut in its cross-reference",
         small.bytes.substr(0, small.bytes.find("xref\n", small.update_at) + 8), 0},
        {"a small update cut before its offset", small.bytes.substr(0, small.bytes.rfind("startxref") + 10), 0},
        {"cut after an end in the update's content", inContent.bytes.substr(0, inContent.mark_at + 6), 0},
        {"cut after an end in the update's title", inTitle.bytes.substr(0, inTitle.mark_at + 6), 0},
        {"an update whose cross-reference is a stream without its endobj", withStreamUpdate(whole, false), 20},
        {"70 KB of junk after it", whole + std::string(70000, 'J'), 20},
        {"128 KB of zeros after it", whole + std::string(128 * 1024, '\0'), 20},
        {"a mail boundary after it", whole + "\r\n--=_part_1--\r\n", 20},
        {"mail text after it", whole + "\r\nReceived: by gateway 12 0 objects follow\r\n", 20},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(writer + ", " + c.name);
      const std::string in = dir.file(writer + "_job.pdf"), out = dir.file(writer + "_copy.pdf");
      ASSERT_TRUE(writeFile(in, c.bytes));
      PdfEngine engine;
      ASSERT_TRUE(engine.CreateNewPDF(out));
      const int opened = engine.OpenImportFile(in);
      if (c.pages == 0) {
        EXPECT_LT(opened, 0);
        EXPECT_EQ(engine.LastError(), in + " is damaged (cut inside an update)");
        engine.FreePDF();
        continue;
      }
      ASSERT_GE(opened, 0) << engine.LastError();
      EXPECT_EQ(engine.ImportPDFFile(1), c.pages) << engine.LastError();
      closeAndInspect(engine, out);
      EXPECT_NE(extractText(out).find("Page 20"), std::string::npos);
    }
  }
  // Linearized, cut after its first-page section.
  const std::string in = dir.file("linear_cut.pdf");
  ASSERT_TRUE(writeFile(in, linearized(gs).first_page));
  PdfEngine engine;
  EXPECT_LT(engine.OpenImportFile(in), 0);
  EXPECT_EQ(engine.LastError(), in + " is damaged (cut inside an update)");
}

TEST(EngineErrors, PasswordsOpenProtectedFiles) {
  TempDir dir;
  makeEncrypted(dir.file("user.pdf"), "secret", "owner");
  makeEncrypted(dir.file("owner.pdf"), "", "owner");
  PdfEngine engine;
  EXPECT_LT(engine.OpenImportFile(dir.file("user.pdf"), 0, "wrong"), 0);
  EXPECT_EQ(engine.LastErrorCode(), PdfError::Encrypted);
  ASSERT_TRUE(engine.CreateNewPDF(dir.file("out.pdf")));
  EXPECT_GE(engine.OpenImportFile(dir.file("user.pdf"), 1, "secret"), 0);
  EXPECT_EQ(engine.GetInPageCount(), 1);
  // What comes from it is written decrypted.
  int t = engine.ImportPage(1);
  engine.ImportPDFPage(1);
  engine.Append();
  engine.PlaceTemplateEx(t, 0, 0, 595.276, 841.89);
  closeAndInspect(engine, dir.file("out.pdf"));
  EXPECT_FALSE(isEncrypted(dir.file("out.pdf")));
  EXPECT_NE(extractText(dir.file("out.pdf"), 1).find("Page 1"), std::string::npos);
  EXPECT_NE(extractText(dir.file("out.pdf"), 2).find("Page 1"), std::string::npos);
  // Only an owner password: any viewer opens it, and so do we.
  EXPECT_GE(engine.OpenImportFile(dir.file("owner.pdf")), 0);
  EXPECT_EQ(engine.GetInPageCount(), 1);
}

TEST(EngineErrors, CloseFileThatCannotWriteLeavesNothing) {
  TempDir dir;
  PdfEngine engine;
  // A folder that does not exist.
  ASSERT_TRUE(engine.CreateNewPDF(dir.file("missing/out.pdf")));
  engine.Append();
  EXPECT_FALSE(engine.CloseFile());
  EXPECT_EQ(engine.LastErrorCode(), PdfError::WriteFailed);
  EXPECT_EQ(engine.LastError(), "the folder does not exist");
  EXPECT_FALSE(engine.HasDocument());
  EXPECT_TRUE(testsupport::namesIn(dir.path()).empty());

  // A document without pages is not a PDF worth writing.
  ASSERT_TRUE(engine.CreateNewPDF(dir.file("empty.pdf")));
  EXPECT_FALSE(engine.CloseFile());
  EXPECT_FALSE(fileExists(dir.file("empty.pdf")));

  // The target is a folder: the temporary file is removed again.
  std::string folder = dir.subdir("taken.pdf");
  ASSERT_TRUE(engine.CreateNewPDF(folder));
  engine.Append();
  EXPECT_FALSE(engine.CloseFile());
  EXPECT_EQ(engine.LastError(), "a folder has that name");
  EXPECT_EQ(testsupport::namesIn(dir.path()), std::vector<std::string>{"taken.pdf"});

  // A path through a file: no folder to write in, for root as for anyone.
  writeFile(dir.file("plain.txt"), "x");
  ASSERT_TRUE(engine.CreateNewPDF(dir.file("plain.txt/out.pdf")));
  engine.Append();
  EXPECT_FALSE(engine.CloseFile());
  EXPECT_EQ(engine.LastError(), "the folder does not exist");

  // A folder that cannot be written to (root writes through file modes).
  if (geteuid() != 0) {
    std::string locked = dir.subdir("locked");
    writeFile(locked + "/out.pdf", "old");
    chmod(locked.c_str(), 0555);
    ASSERT_TRUE(engine.CreateNewPDF(locked + "/out.pdf"));
    engine.Append();
    EXPECT_FALSE(engine.CloseFile());
    EXPECT_EQ(engine.LastError(), "no permission to write in that folder");
    chmod(locked.c_str(), 0755);
    EXPECT_EQ(testsupport::namesIn(locked), std::vector<std::string>{"out.pdf"});
    EXPECT_EQ(readFile(locked + "/out.pdf"), "old");
  }
}

// A write that fails half-way (here: a file size limit, which root is held to as well) keeps
// the old output as it was and leaves nothing else.
TEST(EngineErrors, AWriteFailingHalfWayKeepsTheOldOutput) {
  TempDir dir;
  const std::string input = writeNumberedPdf(dir.file("in.pdf"), 40);
  const std::string out = dir.file("out.pdf");
  writeFile(out, "old");
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Writing past the limit fails with EFBIG instead of ending the process.
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    PdfEngine engine;
    const std::string said = writeCopy(engine, input, out)
                                 ? "written"
                                 : engine.LastError() + (engine.HasDocument() ? " (document left open)" : "");
    (void)!write(report[1], said.data(), said.size());
    _exit(0);
  }
  close(report[1]);
  std::string said;
  char buf[256];
  for (ssize_t n; (n = read(report[0], buf, sizeof buf)) > 0;) said.append(buf, static_cast<std::size_t>(n));
  close(report[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(said, "the disk is full");
  EXPECT_EQ(readFile(out), "old");
  EXPECT_EQ(testsupport::namesIn(dir.path()), (std::vector<std::string>{"in.pdf", "out.pdf"}));
}

// Writing is reported from 0 to 100; a write that stops part way still ends at 100, so a bar
// showing it is finished, and leaves nothing behind.
TEST(EngineErrors, WriteProgressEndsAtHundredWhateverBecomesOfTheWrite) {
  TempDir dir;
  const std::string in = writeNumberedPdf(dir.file("in.pdf"), 300);
  PdfEngine engine;
  std::vector<int> seen;
  bool fail = false;
  engine.SetWriteProgress([&](int percent) {
    seen.push_back(percent);
    if (fail && percent >= 30 && percent < 100) throw std::runtime_error("the disk is full");
  });
  ASSERT_TRUE(writeCopy(engine, in, dir.file("out.pdf")));
  EXPECT_GE(seen.size(), 20u);
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  EXPECT_EQ(seen.back(), 100);
  EXPECT_EQ(pageCount(dir.file("out.pdf")), 300);

  seen.clear();
  fail = true;
  EXPECT_FALSE(writeCopy(engine, in, dir.file("cut.pdf")));
  EXPECT_EQ(engine.LastErrorCode(), PdfError::WriteFailed);
  ASSERT_GE(seen.size(), 2u);
  EXPECT_LT(seen[seen.size() - 2], 100);
  EXPECT_EQ(seen.back(), 100);
  EXPECT_FALSE(fileExists(dir.file("cut.pdf")));

  // Without a report nothing is called.
  engine.SetWriteProgress({});
  seen.clear();
  ASSERT_TRUE(writeCopy(engine, in, dir.file("quiet.pdf")));
  EXPECT_TRUE(seen.empty());
}

TEST(EngineErrors, CloseFileReplacesAnOldOutputKeepingItsPermissions) {
  TempDir dir;
  writeFile(dir.file("out.pdf"), "old");
  chmod(dir.file("out.pdf").c_str(), 0640);
  PdfEngine engine;
  ASSERT_TRUE(engine.CreateNewPDF(dir.file("out.pdf")));
  engine.Append();
  closeAndInspect(engine, dir.file("out.pdf"));
  EXPECT_EQ(testsupport::namesIn(dir.path()), std::vector<std::string>{"out.pdf"});
  EXPECT_EQ(pageCount(dir.file("out.pdf")), 1);
  struct stat st {};
  ASSERT_EQ(stat(dir.file("out.pdf").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  // A new output gets the usual permissions, not the temporary file's private ones.
  ASSERT_TRUE(engine.CreateNewPDF(dir.file("new.pdf")));
  engine.Append();
  closeAndInspect(engine, dir.file("new.pdf"));
  ASSERT_EQ(stat(dir.file("new.pdf").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST(EngineErrors, InMemoryDocumentsAndFreeLeaveACleanEngine) {
  TempDir dir;
  writeNumberedPdf(dir.file("in.pdf"), 3);
  PdfEngine engine;
  engine.SetImportFlags(0x8FFFFFFE);
  engine.SetUseGlobalImpFiles(true);
  engine.OpenImportFile(dir.file("in.pdf"), 0, "");
  EXPECT_EQ(engine.GetInPageCount(), 3);
  ASSERT_TRUE(engine.CreateNewPDF(""));  // the information tool's in-memory document
  EXPECT_TRUE(engine.GetInBBox(3, PdfEngine::MediaBox).has_value());
  engine.Append();
  EXPECT_TRUE(engine.CloseFile());
  EXPECT_EQ(engine.MemoryBuffer().rfind("%PDF-", 0), 0u);
  TempDir elsewhere;
  writeFile(elsewhere.file("memory.pdf"), engine.MemoryBuffer());
  std::string report;
  EXPECT_TRUE(qpdfCheck(elsewhere.file("memory.pdf"), &report)) << report;
  engine.FreePDF();
  EXPECT_FALSE(engine.HasDocument());
  EXPECT_LT(engine.GetInPageCount(), 0);
  EXPECT_TRUE(testsupport::namesIn(dir.path()) == std::vector<std::string>{"in.pdf"});
}

TEST(EngineErrors, BadHandlesAndMissingDocumentFailWithoutHarm) {
  PdfEngine engine;
  // No document yet.
  EXPECT_FALSE(engine.Append());
  EXPECT_FALSE(engine.CloseFile());
  EXPECT_EQ(engine.LastErrorCode(), PdfError::NoDocument);
  EXPECT_FALSE(engine.Rectangle(0, 0, 1, 1, PdfEngine::Fill));
  EXPECT_FALSE(engine.WriteText(0, 0, "x"));
  EXPECT_LT(engine.ImportPage(1), 0);
  EXPECT_LT(engine.ImportPDFFile(1), 0);
  EXPECT_LT(engine.CreateExtGState({}), 0);
  EXPECT_TRUE(engine.RenderPagePicture(1).empty());
  EXPECT_FALSE(engine.SetFont("Helvetica", PdfEngine::StyleNormal, 10));

  ASSERT_TRUE(engine.CreateNewPDF(""));
  // Document but no page.
  EXPECT_FALSE(engine.MoveTo(0, 0));
  EXPECT_FALSE(engine.SaveGraphicState());
  EXPECT_LT(engine.ImportPage(1), 0);
  EXPECT_EQ(engine.LastErrorCode(), PdfError::NoImportFile);
  ASSERT_TRUE(engine.Append());
  for (int h : {-1, 0, 7}) {
    SCOPED_TRACE(h);
    EXPECT_FALSE(engine.PlaceTemplateEx(h, 0, 0, 10, 10));
    EXPECT_EQ(engine.LastErrorCode(), PdfError::BadHandle);
    EXPECT_LT(engine.RotateTemplate(h, 90), 0);
    EXPECT_LT(engine.GetTemplWidth(h), 0);
    EXPECT_FALSE(engine.SetExtGState(h));
    EXPECT_FALSE(engine.ApplyShading(h));
    EXPECT_FALSE(engine.ReOpenImportFile(h));
    EXPECT_FALSE(engine.CloseImportFileEx(h));
    EXPECT_FALSE(engine.DeletePage(h == 0 ? 2 : h));
    EXPECT_TRUE(engine.RenderPagePicture(h == 0 ? 2 : h).empty());
  }
  // Values that would write NaN or an invalid path are refused.
  const double nan = std::nan("");
  EXPECT_FALSE(engine.TranslateCoords(nan, 0));
  EXPECT_FALSE(engine.LineTo(1, nan));
  EXPECT_FALSE(engine.DrawCircle(10, 10, -1, PdfEngine::Stroke));
  EXPECT_FALSE(engine.Rectangle(0, 0, 1, 1, static_cast<PdfEngine::FillMode>(99)));
  EXPECT_FALSE(engine.StrokePath());
  EXPECT_FALSE(engine.RestoreGraphicState());
  EXPECT_FALSE(engine.SetTextDrawMode(9));
  EXPECT_FALSE(engine.SetFont("Helvetica", PdfEngine::StyleNormal, 0));
  EXPECT_FALSE(engine.SetFont("No Such Family Anywhere", PdfEngine::StyleNormal, 10));
  EXPECT_EQ(engine.LastErrorCode(), PdfError::FontNotFound);
  EXPECT_FALSE(engine.WriteText(0, 0, "no font yet"));
  EXPECT_TRUE(engine.CloseFile());
}

// ---- Failures that keep their cause -----------------------------------------------------------

// Allocation made to fail on demand: the n-th one after failAllocation(n) throws
// std::bad_alloc, as it does when the machine runs out of memory. Every plain operator new and
// delete is replaced, over malloc and free, so a sanitizer's own ones never meet ours.
namespace {
std::atomic<long> allocationsToFailure{0};  // 0: none fails
// The failure stands for one of the library's own exceptions instead (one it throws on a
// broken object), thrown where it allocates.
std::atomic<bool> failAsLibrary{false};
constexpr const char* kLibraryWords = "object 7 0 has an unexpected type";
void failAllocation(long n, bool asLibrary = false) {
  failAsLibrary = asLibrary;
  allocationsToFailure = n;
}
void failNextAllocation() { failAllocation(1); }
// Whether the failure armed since failAllocation() came; disarms it either way.
bool allocated() { return allocationsToFailure.exchange(0) == 0; }
// Whether this allocation is the one to fail.
bool failsNow() {
  long left = allocationsToFailure.load();
  while (left > 0 && !allocationsToFailure.compare_exchange_weak(left, left - 1)) {
  }
  return left == 1;
}
}  // namespace

void* operator new(std::size_t size) {
  if (failsNow()) {
    if (failAsLibrary) throw std::runtime_error(kLibraryWords);
    throw std::bad_alloc();
  }
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  if (failsNow()) return nullptr;
  return std::malloc(size ? size : 1);
}
// GCC takes free() after a replaced operator new for a mismatch; here both are ours.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
#pragma GCC diagnostic pop

TEST(EngineErrors, RunningOutOfMemorySaysSo) {
  TempDir dir;
  const std::string in = dir.file("in.pdf");
  writeNumberedPdf(in, 2);
  PdfEngine engine;
  ASSERT_TRUE(engine.CreateNewPDF(dir.file("out.pdf")));
  ASSERT_GE(engine.OpenImportFile(in), 0);
  failNextAllocation();
  const int tmpl = engine.ImportPage(1);
  ASSERT_TRUE(allocated());
  EXPECT_LT(tmpl, 0);
  EXPECT_EQ(engine.LastErrorCode(), PdfError::OutOfMemory);
  EXPECT_EQ(engine.LastError(), "there is not enough memory");

  // Opening an input says so too, and the engine goes on once memory is back. The documents
  // are destroyed first, as the window does once the result is told.
  engine.Abandon();
  engine.TearDownFinished();
  failNextAllocation();
  const int opened = engine.OpenImportFile(in);
  ASSERT_TRUE(allocated());
  EXPECT_LT(opened, 0);
  EXPECT_EQ(engine.LastErrorCode(), PdfError::OutOfMemory);
  EXPECT_EQ(engine.LastError(), "there is not enough memory");
  EXPECT_TRUE(writeCopy(engine, in, dir.file("out.pdf")));
}

// The operator reads plain words; whoever diagnoses the file finds the library's own words in
// the log, after the file's name.
TEST(EngineErrors, TheLibrarysWordsOnADamagedFileGoToTheLog) {
  TempDir dir;
  const std::string in = dir.file("damaged.pdf");
  writeFile(in, "%PDF-1.4\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n");
  std::string library;
  try {
    QPDF q;
    q.setSuppressWarnings(true);
    q.processFile(in.c_str());
  } catch (const std::exception& e) {
    library = e.what();
  }
  ASSERT_FALSE(library.empty()) << "the library opens the file";

  PdfEngine engine;
  testing::internal::CaptureStderr();
  EXPECT_LT(engine.OpenImportFile(in), 0);
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(engine.LastErrorCode(), PdfError::NotPdf);
  EXPECT_EQ(engine.LastError(), in + " is not a PDF or is damaged");
  EXPECT_NE(log.find("plivane: " + in + ": " + library), std::string::npos) << log;
}

// A template borrows keys of the input page's content stream dictionary for the copy. Wherever
// an allocation fails in the import, the dictionary is put back as it was: once the document is
// dropped, as a writer drops it, the page placed and copied whole into the next documents gives
// what a run without the failure gives.
TEST(EngineErrors, AnImportThatRunsOutOfMemoryLeavesTheInputAsItWas) {
  TempDir dir;
  FixtureOptions options;
  options.objectStreams = true;
  const std::string in = dir.file("in.pdf");
  writePdf(in, numberedPages(2), options);
  // With the failure armed with `failAt` in a first document, the page placed as a template in
  // the next, and copied whole in the one after; both outputs' bytes. Whether the failure came.
  auto run = [&](long failAt, std::string& placed, std::string& whole) {
    PdfEngine engine;
    engine.SetUseGlobalImpFiles(true);
    EXPECT_GE(engine.OpenImportFile(in), 0);
    // The library reads objects when first asked for, and one whose reading runs out of memory
    // stays null: the page is placed once before, and the output has its page before the
    // failure may come.
    EXPECT_TRUE(engine.CreateNewPDF(""));
    EXPECT_GE(engine.ImportPage(1), 0);
    EXPECT_TRUE(engine.CreateNewPDF(""));
    engine.Append();
    int t = -1;
    {
#if defined(__SANITIZE_ADDRESS__)
      // The library does not free all it made when an allocation fails inside it (objects it
      // had linked and not yet numbered); what it loses there is its own.
      __lsan::ScopedDisabler libraryLosses;
#endif
      failAllocation(failAt);
      t = engine.ImportPage(1);
    }
    const bool failed = allocated() && failAt > 0;
    if (t < 0) {
      EXPECT_TRUE(failed);
      // The check of the page's content reads running out of memory as damaged content.
      EXPECT_TRUE(engine.LastErrorCode() == PdfError::OutOfMemory || engine.LastErrorCode() == PdfError::DamagedContent)
          << engine.LastError();
    }
    EXPECT_TRUE(engine.CreateNewPDF(""));
    const int again = engine.ImportPage(1);
    EXPECT_GE(again, 0) << engine.LastError();
    engine.Append();
    engine.PlaceTemplateEx(again, 0, 0, engine.GetTemplWidth(again), engine.GetTemplHeight(again));
    EXPECT_TRUE(engine.CloseFile()) << engine.LastError();
    placed = engine.MemoryBuffer();
    EXPECT_TRUE(engine.CreateNewPDF(""));
    EXPECT_EQ(engine.ImportPDFPage(1), 1) << engine.LastError();
    EXPECT_TRUE(engine.CloseFile()) << engine.LastError();
    whole = engine.MemoryBuffer();
    return failed;
  };
  std::string placed, whole;
  run(0, placed, whole);
  long failures = 0;
  for (long failAt = 1;; ++failAt) {
    SCOPED_TRACE(failAt);
    std::string p, w;
    if (!run(failAt, p, w)) break;
    ++failures;
    ASSERT_EQ(p, placed);
    ASSERT_EQ(w, whole);
  }
  EXPECT_GT(failures, 0);
}

// Running out of memory while the output is written says so, wherever it happens, and leaves
// nothing behind; the engine then writes the next document.
TEST(EngineErrors, RunningOutOfMemoryWhileWritingSaysSo) {
  TempDir dir;
  const std::string in = writeNumberedPdf(dir.file("in.pdf"), 3);
  const std::string out = dir.file("out.pdf");
  PdfEngine engine;
  long failAt = 1;
  for (; failAt < 1000000; failAt *= 3) {
    SCOPED_TRACE(failAt);
    ASSERT_TRUE(engine.CreateNewPDF(out));
    ASSERT_GE(engine.OpenImportFile(in), 0);
    ASSERT_EQ(engine.ImportPDFFile(1), 3);
    bool closed = false;
    {
#if defined(__SANITIZE_ADDRESS__)
      // What the library made and loses when its exception comes is its own.
      __lsan::ScopedDisabler libraryLosses;
#endif
      failAllocation(failAt);
      closed = engine.CloseFile();
    }
    if (!allocated()) {
      EXPECT_TRUE(closed);
      break;
    }
    EXPECT_FALSE(closed);
    EXPECT_EQ(engine.LastErrorCode(), PdfError::OutOfMemory);
    EXPECT_EQ(engine.LastError(), "there is not enough memory");
    EXPECT_FALSE(engine.HasDocument());
    EXPECT_EQ(testsupport::namesIn(dir.path()), std::vector<std::string>{"in.pdf"});
  }
  EXPECT_TRUE(writeCopy(engine, in, out));
  EXPECT_TRUE(qpdfCheck(out));
}

// A library exception while the output alone is being made reads as a failure to write it,
// while an input is being read as a part of it that cannot be read; the library's words go to
// the log after the name of the file it failed on.
TEST(EngineErrors, ALibraryFailureSaysWhetherAnInputWasBeingRead) {
  TempDir dir;
  const std::string in = writeNumberedPdf(dir.file("job.pdf"), 2);
  struct Case {
    const char* what;
    bool input;
    const char* reason;
    const char* logged;
  } cases[] = {
      {"drawing on a page of our own", false, "the PDF library failed while writing it", "the output document"},
      {"placing an input page", true, "part of an input PDF cannot be read", "job.pdf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PdfEngine engine;
    ASSERT_TRUE(engine.CreateNewPDF(""));
    if (c.input) {
      ASSERT_GE(engine.OpenImportFile(in), 0);
    }
    testing::internal::CaptureStderr();
    failAllocation(1, true);
    const bool done = c.input ? engine.ImportPage(1) >= 0 : engine.Append();
    const bool failed = allocated();
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(failed);
    EXPECT_FALSE(done);
    EXPECT_EQ(engine.LastErrorCode(), PdfError::Other);
    EXPECT_EQ(engine.LastError(), c.reason);
    EXPECT_NE(log.find(std::string("plivane: ") + c.logged + ": " + kLibraryWords), std::string::npos) << log;
  }
}

// A library exception while the output is written, wherever it comes: the operator reads that
// the file could not be written, the library's words go to the log after the output's name, and
// nothing is left behind.
TEST(EngineErrors, ALibraryFailureWhileWritingGoesToTheLog) {
  TempDir dir;
  const std::string in = writeNumberedPdf(dir.file("job.pdf"), 3);
  const struct Case {
    const char* what;
    std::string out;
    const char* logged;
  } cases[] = {
      {"to a file", dir.file("out.pdf"), nullptr},
      {"in memory", "", "the output document"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string logged = c.logged ? c.logged : c.out;
    PdfEngine engine;
    int failures = 0;
    for (long failAt = 1;; failAt *= 3) {
      SCOPED_TRACE(failAt);
      ASSERT_TRUE(engine.CreateNewPDF(c.out));
      ASSERT_GE(engine.OpenImportFile(in), 0);
      ASSERT_EQ(engine.ImportPDFFile(1), 3);
      testing::internal::CaptureStderr();
      bool closed = false;
      {
#if defined(__SANITIZE_ADDRESS__)
        // What the library made and loses when its exception comes is its own.
        __lsan::ScopedDisabler libraryLosses;
#endif
        failAllocation(failAt, true);
        closed = engine.CloseFile();
      }
      const bool failed = allocated();
      const std::string log = testing::internal::GetCapturedStderr();
      if (!failed) {
        EXPECT_TRUE(closed) << engine.LastError();
        if (!c.out.empty()) std::filesystem::remove(c.out);
        break;
      }
      ++failures;
      EXPECT_FALSE(closed);
      EXPECT_EQ(engine.LastErrorCode(), PdfError::WriteFailed);
      EXPECT_EQ(engine.LastError(), "the file could not be written");
      EXPECT_NE(log.find("plivane: " + logged + ": " + kLibraryWords), std::string::npos) << log;
      EXPECT_EQ(testsupport::namesIn(dir.path()), std::vector<std::string>{"job.pdf"});
    }
    EXPECT_GT(failures, 3);
  }
}

// A library failure wherever it comes while a file is opened, in the library's reading or in
// the engine's own look at a file the library had to mend, is told as a failure to open that
// file, never as one of writing; the engine then opens the file once the failure is gone.
TEST(EngineErrors, ALibraryFailureWhileOpeningSaysTheFileDidNotOpen) {
  TempDir dir;
  const std::string in = writeNumberedPdf(dir.file("job.pdf"), 2);
  // Its cross-reference is where it says it is not: the library rebuilds it, and the engine
  // then looks at every page.
  std::string bytes = readFile(in);
  const std::size_t at = bytes.rfind("startxref");
  ASSERT_NE(at, std::string::npos);
  bytes = bytes.substr(0, at) + "startxref\n17\n%%EOF\n";
  writeFile(in, bytes);
  PdfEngine engine;
  int failures = 0;
  for (long failAt = 1;; ++failAt) {
    SCOPED_TRACE(failAt);
    testing::internal::CaptureStderr();
    int opened = -1;
    {
#if defined(__SANITIZE_ADDRESS__)
      __lsan::ScopedDisabler libraryLosses;
#endif
      failAllocation(failAt, true);
      opened = engine.OpenImportFile(in);
    }
    const bool failed = allocated();
    testing::internal::GetCapturedStderr();
    if (!failed) {
      EXPECT_GE(opened, 0) << engine.LastError();
      break;
    }
    if (opened >= 0) continue;  // the library took the failure for a damaged object and read on
    ++failures;
    // Damaged, or with its page tree lost to the failure: either way it did not open.
    EXPECT_TRUE(engine.LastErrorCode() == PdfError::NotPdf || engine.LastErrorCode() == PdfError::NoPages)
        << engine.LastError();
    EXPECT_EQ(engine.LastError().rfind(in + " ", 0), 0u) << engine.LastError();
  }
  EXPECT_GT(failures, 0);
}
