// Whether a PDF has finished arriving: whole files of several writers are, every piece of a
// copy that stopped part way is not, nor is a file the library would have to rebuild.
#include "pdf/whole_file.h"

#include <gtest/gtest.h>

#include <functional>

#include "support/fixtures.h"
#include "support/job_documents.h"
#include "support/other_writers.h"
#include "support/temp_dir.h"

using namespace testsupport;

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
  };
  for (const Source& s : sources)
    for (const Case& c : cases) {
      SCOPED_TRACE(s.name + ", " + c.name);
      const std::string file = dir.file("arriving.pdf");
      ASSERT_TRUE(writeFile(file, c.change(readFile(s.file))));
      EXPECT_EQ(whole_file::is_whole(file), c.whole);
    }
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
