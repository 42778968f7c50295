#pragma once
// The files a tool's run wrote, as the writer tables list them: none after a refusal.
#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

inline std::vector<std::string> one(bool ok, const std::filesystem::path& out) {
  if (!ok) return {};
  return {out.string()};
}

inline std::vector<std::string> several(bool ok, const std::vector<std::filesystem::path>& written) {
  std::vector<std::string> files;
  if (ok)
    for (const auto& p : written) files.push_back(p.string());
  return files;
}

}  // namespace testsupport
