#pragma once
// Files written by other programs (Ghostscript, cairo, MuPDF, QPDF, Qt), generated once per
// test run by the `writers.Corpus` CTest step into the folder CTest passes in
// PLIVANE_WRITERS_CORPUS. Tests that read them name their suite OtherWriters* so CTest runs
// that step first (tests/CMakeLists.txt), and start with WRITERS_CORPUS_OR_SKIP.
#include <string>
#include <vector>

namespace testsupport {

// Every generated PDF, full paths sorted by name; empty when the folder is missing or holds
// none (see writers_corpus_absent).
std::vector<std::string> writers_corpus();
// Why writers_corpus() is empty, for the skip or failure message.
std::string writers_corpus_absent();
// True when PLIVANE_REQUIRE_WRITERS=1: a missing corpus is then a failure, not a skip.
bool writers_required();

}  // namespace testsupport

// Declares `files` as the corpus; skips the test when there is none, or fails it when every
// writer is required.
#define WRITERS_CORPUS_OR_SKIP(files)                                                        \
  const std::vector<std::string> files = ::testsupport::writers_corpus();                    \
  if (files.empty()) {                                                                       \
    if (::testsupport::writers_required()) FAIL() << ::testsupport::writers_corpus_absent(); \
    GTEST_SKIP() << ::testsupport::writers_corpus_absent();                                  \
  }
