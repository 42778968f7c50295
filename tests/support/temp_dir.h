#pragma once
// A fresh folder for one test, removed with everything in it when the TempDir goes away.
// Lives under $PLIVANE_TEST_TMP when set (ctest sets it to <build>/test-tmp), else /tmp.
#include <string>
#include <vector>

namespace testsupport {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The folder, without a trailing slash.
  const std::string& path() const { return path_; }
  // path() + "/" + name; nothing is created.
  std::string file(const std::string& name) const;
  // Creates (with parents) and returns path() + "/" + name.
  std::string subdir(const std::string& name) const;

 private:
  std::string path_;
};

// Small file helpers for tests.
bool writeFile(const std::string& path, const std::string& content);
std::string readFile(const std::string& path);  // empty when unreadable
bool fileExists(const std::string& path);
long long fileSize(const std::string& path);  // -1 when missing
// The names of every entry of a folder, hidden ones and links included, sorted; empty when
// it cannot be read.
std::vector<std::string> namesIn(const std::string& folder);

}  // namespace testsupport
