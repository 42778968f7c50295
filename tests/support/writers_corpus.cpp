/*
 * Lists the PDF files of a folder named in the environment, and words the reason when there are
 * none. The environment is read anew at each call.
 */
#include "writers_corpus.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace testsupport {

namespace {

std::string corpus_folder() {
  const char* env = std::getenv("PLIVANE_WRITERS_CORPUS");
  return env ? env : "";
}

}  // namespace

std::vector<std::string> writers_corpus() {
  std::vector<std::string> files;
  const std::string folder = corpus_folder();
  std::error_code ec;
  // With the error code, a missing folder gives an empty list and no exception.
  if (folder.empty() || !fs::is_directory(folder, ec)) return files;
  for (const auto& entry : fs::directory_iterator(folder, ec))
    if (entry.is_regular_file() && entry.path().extension() == ".pdf") files.push_back(entry.path().string());
  // Directory iteration has no fixed order.
  std::sort(files.begin(), files.end());
  return files;
}

std::string writers_corpus_absent() {
  const std::string folder = corpus_folder();
  if (folder.empty())
    return "no files from other writers: PLIVANE_WRITERS_CORPUS is not set (ctest sets it and runs writers.Corpus)";
  return "no files from other writers in " + folder + " (see the writers.Corpus step's messages)";
}

bool writers_required() {
  // Nothing but exactly 1 counts: unset, empty or "true" gives false.
  const char* env = std::getenv("PLIVANE_REQUIRE_WRITERS");
  return env && std::string(env) == "1";
}

}  // namespace testsupport
