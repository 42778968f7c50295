// Whether a PDF has finished arriving: whole files of several writers are, every piece of a
// copy that stopped part way is not (in the middle of an appended update too), nor is a file
// the library would have to rebuild.
#include "pdf/io/whole_file.h"

#include <qpdf/QPDF.hh>

#include <gtest/gtest.h>

#include <functional>

#include "pdf/io/file_ending.h"
#include "pdf/io/file_source.h"

#include "support/fixtures.h"
#include "support/job_documents.h"
#include "support/other_writers.h"
#include "support/pdf_update.h"
#include "support/temp_dir.h"

using namespace testsupport;
using file_ending::kReadPiece;

namespace {

struct Source {
  std::string name;
  std::string file;
};

// Whole documents: ours in both cross-reference forms, an encrypted one, and each of them as
// other programs write them.
std::vector<Source> whole_sources(const TempDir& dir) {
  std::vector<Source> sources = {
      {"fixture, a table", writeStructuredPdf(dir.file("table.pdf"))},
      {"fixture, object streams", writeJobPdf(dir.file("streams.pdf"), {"A", 6, JobAll})},
  };
  makeEncrypted(dir.file("locked.pdf"));
  sources.push_back({"encrypted", dir.file("locked.pdf")});
  for (const OtherWriter& w : otherWriters())
    if (rewriteWith(w, dir.file("table.pdf"), dir.file(w.name + ".pdf")))
      sources.push_back({w.name, dir.file(w.name + ".pdf")});
  return sources;
}

TEST(WholeFile, WholeFilesAreAndEveryPieceOfOneIsNot) {
  TempDir dir;
  const std::vector<Source> sources = whole_sources(dir);
  ASSERT_GE(sources.size(), 6u) << "Ghostscript, pdftocairo and mutool are needed";
  using Change = std::function<std::string(const std::string&)>;
  struct Case {
    const char* name;
    Change change;
    bool whole;
  };
  const std::vector<Case> cases = {
      {"as written", [](const std::string& d) { return d; }, true},
      {"cut in the middle", [](const std::string& d) { return d.substr(0, d.size() / 2); }, false},
      {"its second half alone", [](const std::string& d) { return d.substr(d.size() / 2); }, false},
      {"cut before its last bytes", [](const std::string& d) { return d.substr(0, d.size() - 8); }, false},
      {"an update on its way after it",
       [](const std::string& d) { return d + "9999 0 obj\n(" + std::string(2000, 'x') + ")\nendobj\n"; }, false},
      {"a cross-reference in the wrong place",
       [](const std::string& d) {
         const std::size_t at = d.rfind("startxref");
         return d.substr(0, at) + "startxref\n17\n%%EOF\n";
       },
       false},
      {"white space after it", [](const std::string& d) { return d + std::string("\0\0\r\n \t\f", 7); }, true},
      // Read from its header on, as the engine reads it.
      {"1,100 bytes of junk before it", [](const std::string& d) { return std::string(1100, 'J') + d; }, true},
      // A mail client's part boundary: what the file is part of may still be arriving.
      {"a mail boundary after it", [](const std::string& d) { return d + "\r\n--=_part_1--\r\n"; }, false},
  };
  for (const Source& s : sources)
    for (const Case& c : cases) {
      SCOPED_TRACE(s.name + ", " + c.name);
      const std::string file = dir.file("arriving.pdf");
      ASSERT_TRUE(writeFile(file, c.change(readFile(s.file))));
      EXPECT_EQ(whole_file::is_whole(file), c.whole);
    }
}

// An update saved in place, cut on its way: the first revision's end mark and cross-reference
// are still near the end and read clean, but the file is not the one being sent.
TEST(WholeFile, AFileCutInsideAnAppendedUpdateIsNot) {
  TempDir dir;
  std::vector<Source> sources = whole_sources(dir);
  ASSERT_GE(sources.size(), 6u) << "Ghostscript, pdftocairo and mutool are needed";
  std::erase_if(sources, [](const Source& s) { return s.name == "encrypted"; });
  for (const Source& s : sources) {
    const Updated u = withUpdate(readFile(s.file));
    const std::size_t update_eof = u.bytes.rfind("%%EOF");
    const std::size_t update_startxref = u.bytes.rfind("startxref");
    struct Cut {
      std::string name;
      std::size_t at;
      bool whole;
    };
    for (const Cut& c :
         {Cut{"the update whole", u.bytes.size(), true}, Cut{"60 bytes into the update", u.update_at + 60, false},
          Cut{"in its cross-reference", u.bytes.find("xref\n", u.update_at) + 8, false},
          Cut{"before its offset", update_startxref + 10, false}, Cut{"before its end mark", update_eof, false},
          Cut{"in its end mark", update_eof + 3, false}}) {
      SCOPED_TRACE(s.name + ", cut " + c.name);
      const std::string file = dir.file("arriving.pdf");
      ASSERT_TRUE(writeFile(file, u.bytes.substr(0, c.at)));
      EXPECT_EQ(whole_file::is_whole(file), c.whole);
    }
  }
}

// How files end, read the one way: as a revision, with junk after the end (of any length, the
// end mark on either side of a read piece's edge), cut inside an update (at points large and
// small, or a linearized file after its first page), or with no end at all.
TEST(FileEnding, EveryFileEndsOneOfFourWays) {
  using file_ending::Ending;
  TempDir dir;
  std::vector<Source> sources = whole_sources(dir);
  ASSERT_GE(sources.size(), 6u) << "Ghostscript, pdftocairo and mutool are needed";
  std::erase_if(sources, [](const Source& s) { return s.name == "encrypted"; });
  const Linearized linear = linearized(sources.front().file);
  for (const Source& s : sources) {
    const std::string whole = readFile(s.file);
    const Updated u = withUpdate(whole, 90000);
    struct Case {
      std::string name;
      std::string bytes;
      Ending ending;
      // The library mends what it reads (warns): the file does not count as arrived whole.
      bool mended = false;
    };
    std::vector<Case> cases = {
        {"as written", whole, Ending::Revision},
        {"with its update", u.bytes, Ending::Revision},
        {"white space after it", whole + std::string("\0\r\n \t\f", 6), Ending::Revision},
        {"a mail boundary after it", whole + "\r\n--=_part_1--\r\n", Ending::JunkAfterEnd},
        {"gateway text after it", whole + "Received: by gateway 12 0 objects follow\r\n", Ending::JunkAfterEnd},
        {"mail text after it", whole + "\r\nthe trailer of the film and the xref list follow\r\n",
         Ending::JunkAfterEnd},
        {"128 KB of zeros after it", whole + std::string(128 * 1024, '\0') + "x", Ending::JunkAfterEnd},
        {"its update cut in its end mark", u.bytes.substr(0, u.bytes.rfind("%%EOF") + 3), Ending::JunkAfterEnd},
        {"its update cut after an object header", u.bytes.substr(0, u.bytes.find(" obj", u.update_at) + 5),
         Ending::CutInUpdate},
        {"its update cut in its content", u.bytes.substr(0, u.update_at + 50000), Ending::CutInUpdate},
        {"its update cut in its cross-reference", u.bytes.substr(0, u.bytes.find("xref\n", u.update_at) + 8),
         Ending::CutInUpdate},
        {"its update cut before its trailer", u.bytes.substr(0, u.bytes.find("trailer", u.update_at) + 7),
         Ending::CutInUpdate},
        {"its update cut in its offset", u.bytes.substr(0, u.bytes.rfind("startxref") + 11), Ending::CutInUpdate},
        {"cut in the middle", whole.substr(0, whole.size() / 2), Ending::NoEnd},
        {"linearized", linear.whole, Ending::Revision},
        {"linearized, cut after its first page", linear.first_page, Ending::CutInUpdate},
        // Words after the end: keywords that do not stand as file syntax.
        {"a note naming xref after it", whole + "\r\nsee xref 12 for details\r\n", Ending::JunkAfterEnd},
        {"a line of words starting with xref after it", whole + "\r\nxref 12 for details\r\n", Ending::JunkAfterEnd},
        {"a line starting with an object's name after it", whole + "\r\n12 0 obj was sent twice\r\n",
         Ending::JunkAfterEnd},
        {"a line ending in trailer after it", whole + "\r\nthe film and its trailer\r\n", Ending::JunkAfterEnd},
        {"a line starting with trailer after it", whole + "\r\ntrailer of the film\r\n", Ending::JunkAfterEnd},
        {"a note naming startxref and an end mark after it", whole + "\r\nsee startxref 12\r\n%%EOF\r\n",
         Ending::JunkAfterEnd},
        // An update cut right at or just after its first object header.
        {"its update cut right after obj", u.bytes.substr(0, u.bytes.find(" obj", u.update_at) + 4),
         Ending::CutInUpdate},
        {"its update cut inside its first object header", u.bytes.substr(0, u.bytes.find(" obj", u.update_at) + 2),
         Ending::CutInUpdate},
    };
    // A "%%EOF" inside the update (a comment, a string, a stream, an embedded file's end, the
    // end of the file it is appended to, whose offset leads to a cross-reference): whole, the
    // file is its update; cut at or after that mark, it is cut inside it.
    for (const auto& [where, mark] :
         {std::pair{"a comment", MarkIn::Comment}, std::pair{"a string", MarkIn::String},
          std::pair{"a stream", MarkIn::Stream}, std::pair{"an embedded file's end", MarkIn::EmbeddedEnd},
          std::pair{"the title, the previous end", MarkIn::PreviousEndInString},
          std::pair{"the content, the previous end", MarkIn::PreviousEndInStream}}) {
      const Updated m = withUpdate(whole, 40000, mark);
      const std::string name = std::string("its update with a %%EOF in ") + where;
      cases.push_back({name, m.bytes, Ending::Revision});
      cases.push_back({name + ", cut at that mark", m.bytes.substr(0, m.mark_at + 5), Ending::CutInUpdate});
      cases.push_back({name + ", cut after that mark", m.bytes.substr(0, m.mark_at + 105), Ending::CutInUpdate});
    }
    // Shapes of a revision's end and of an update that readers take as they stand: a last mark
    // without its line end, an update that starts right after the mark, an update whose
    // cross-reference is a stream (its object without its endobj too), a content stream whose
    // keyword has spaces before its line end; "startxref" run into a word is none.
    std::string bare = whole;
    while (file_ending::is_white(bare.back())) bare.pop_back();
    const Updated onBare = withUpdate(bare);
    std::string glued = onBare.bytes;
    glued.erase(bare.size(), 1);
    glued.insert(bare.size() - 5, " ");
    const Updated previous = withUpdate(whole, 40000, MarkIn::PreviousEndInStream);
    std::string keywordSpaced = previous.bytes.substr(0, previous.mark_at + 6);
    keywordSpaced.replace(keywordSpaced.find("stream\n", previous.update_at), 7, "stream \r\n");
    std::string joined = u.bytes;
    joined.insert(joined.rfind("startxref"), "x");
    cases.insert(
        cases.end(),
        {
            {"its last line end taken off", bare, Ending::Revision},
            {"with its update, its last line end taken off", u.bytes.substr(0, u.bytes.size() - 1), Ending::Revision},
            {"an update right after its end mark", glued, Ending::Revision},
            {"an update right after its end mark, cut after an object header",
             glued.substr(0, glued.find(" obj", bare.size()) + 5), Ending::CutInUpdate},
            {"an update whose startxref runs into a word", joined, Ending::CutInUpdate},
            {"an update whose cross-reference is a stream", withStreamUpdate(whole, true), Ending::Revision},
            {"an update whose cross-reference is a stream without its endobj", withStreamUpdate(whole, false),
             Ending::Revision, true},
            {"its update cut after the previous end in its content, its stream keyword spaced", keywordSpaced,
             Ending::CutInUpdate},
        });
    // An update after white space, each of its keywords across the edge of a read piece: whole,
    // and cut right after that keyword.
    for (const std::string keyword : {" obj", "xref", "trailer", "startxref", "%%EOF"})
      for (std::size_t before : {1, 3, 5}) {
        const std::size_t target = (whole.size() / kReadPiece + 3) * kReadPiece - before;
        Updated spaced = withUpdate(whole);
        // The update's numbers may take a digit more or less as it moves.
        std::ptrdiff_t lines = 0;
        for (int round = 0; round < 8 && spaced.bytes.find(keyword, spaced.update_at) != target; ++round) {
          lines += std::ptrdiff_t(target) - std::ptrdiff_t(spaced.bytes.find(keyword, spaced.update_at));
          spaced = withUpdate(whole, 0, MarkIn::Nowhere, std::size_t(std::max<std::ptrdiff_t>(lines, 0)));
        }
        ASSERT_EQ(spaced.bytes.find(keyword, spaced.update_at), target) << keyword;
        const std::string name = "an update whose " + keyword + " ends " + std::to_string(keyword.size() - before) +
                                 " bytes into a read piece";
        cases.push_back({name, spaced.bytes, Ending::Revision});
        if (keyword != "%%EOF")
          cases.push_back(
              {name + ", cut after it", spaced.bytes.substr(0, target + keyword.size()), Ending::CutInUpdate});
      }
    // The mark just inside, across and just outside the edge of the last 64 KiB.
    for (std::size_t junk : {65530, 65531, 65533, 65536, 65540, 140000})
      cases.push_back(
          {std::to_string(junk) + " bytes of junk after it", whole + std::string(junk, 'J'), Ending::JunkAfterEnd});
    for (const Case& c : cases) {
      SCOPED_TRACE(s.name + ", " + c.name);
      const std::string file = dir.file("ending.pdf");
      ASSERT_TRUE(writeFile(file, c.bytes));
      EXPECT_EQ(int(file_ending::ending_of(file)), int(c.ending));
      EXPECT_EQ(whole_file::is_whole(file), c.ending == Ending::Revision && !c.mended);
    }
  }
  makeEmptyFile(dir.file("empty.pdf"));
  EXPECT_EQ(file_ending::ending_of(dir.file("empty.pdf")), Ending::NoEnd);
  EXPECT_EQ(file_ending::ending_of(dir.file("missing.pdf")), Ending::NoEnd);
}

// The library reads a file from its header to its last revision's end: junk before and after
// them costs no rebuild, which a file whose objects are in object streams would not survive.
TEST(FileEnding, TheLibraryReadsFromTheHeaderToTheLastRevisionsEnd) {
  TempDir dir;
  const std::string streams = readFile(writeJobPdf(dir.file("streams.pdf"), {"A", 6, JobAll}));
  ASSERT_NE(streams.find("/ObjStm"), std::string::npos);
  for (const auto& [kind, whole] : {std::pair{"object streams", streams}, std::pair{"hybrid", hybridOf(streams)}}) {
    struct Case {
      std::string name;
      std::size_t before, after;
      char junk;
    };
    for (const Case& c :
         {Case{"as written", 0, 0, ' '}, Case{"2 KB of spaces after it", 0, 2048, ' '},
          Case{"2 MB of junk after it", 0, 2 << 20, 'J'}, Case{"1,024 bytes before it", 1024, 0, 'J'},
          Case{"1,100 bytes before it", 1100, 0, 'J'}, Case{"1,100 bytes before and 2 KB after it", 1100, 2048, 'J'}}) {
      SCOPED_TRACE(std::string(kind) + ", " + c.name);
      const std::string file = dir.file("junk.pdf");
      ASSERT_TRUE(writeFile(file, std::string(c.before, 'J') + whole + std::string(c.after, c.junk)));
      const file_ending::Reading reading = file_ending::reading_of(file);
      EXPECT_EQ(reading.begin, c.before);
      EXPECT_EQ(reading.end, c.before + whole.size());
      EXPECT_EQ(int(reading.ending),
                int(c.after == 0 ? file_ending::Ending::Revision : file_ending::Ending::JunkAfterEnd));
      QPDF q;
      q.setSuppressWarnings(true);
      q.processInputSource(WindowedFileSource::open(file, qpdf_offset_t(reading.begin), qpdf_offset_t(reading.end)));
      EXPECT_FALSE(q.anyWarnings());
      EXPECT_EQ(q.getAllPages().size(), 6u);
    }
  }
}

// The engine tells a file whose beginning is missing by the library's warnings: it words them
// as the engine reads them.
TEST(FileEnding, TheLibraryWordsItsWarningsAsTheEngineReadsThem) {
  TempDir dir;
  const std::string file = writeStructuredPdf(dir.file("table.pdf"));
  const std::string headless = readFile(file).substr(readFile(file).find("%PDF-") + 5);
  QPDF q;
  q.setSuppressWarnings(true);
  q.processMemoryFile("headless", headless.data(), headless.size());
  std::string said;
  for (const auto& warning : q.getWarnings()) said += warning.getMessageDetail() + "\n";
  EXPECT_NE(said.find(file_ending::kNoHeaderWarning), std::string::npos) << said;
  EXPECT_NE(said.find(file_ending::kRebuildWarning), std::string::npos) << said;
}

TEST(WholeFile, WhatIsNoPdfIsNotWhole) {
  TempDir dir;
  writeFile(dir.file("text.pdf"), "a letter\n%%EOF\n");
  makeNotPdf(dir.file("not.pdf"));
  makeEmptyFile(dir.file("empty.pdf"));
  makeTruncated(dir.file("truncated.pdf"));
  for (const char* name : {"text.pdf", "not.pdf", "empty.pdf", "truncated.pdf", "missing.pdf"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(whole_file::is_whole(dir.file(name)));
  }
}

}  // namespace
