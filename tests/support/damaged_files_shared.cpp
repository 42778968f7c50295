#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "damaged_files.h"

namespace fs = std::filesystem;

namespace testsupport {

namespace {

// What tells this build of the test program from the last one: its files are made again.
std::string buildKey() {
  struct stat st {};
  if (::stat("/proc/self/exe", &st) != 0) return "unknown";
  return std::to_string(st.st_ino) + "-" + std::to_string(st.st_size) + "-" + std::to_string(st.st_mtim.tv_sec) + "-" +
         std::to_string(st.st_mtim.tv_nsec);
}

// A field of a list line; names and paths hold no tab or line end.
constexpr char kTab = '\t';

std::vector<DamagedFile> readList(const fs::path& list) {
  std::vector<DamagedFile> files;
  std::ifstream in(list);
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    DamagedFile f;
    std::getline(fields, f.name, kTab);
    std::getline(fields, f.path, kTab);
    std::getline(fields, f.source, kTab);
    std::getline(fields, f.shows_as, kTab);
    files.push_back(f);
  }
  return files;
}

bool writeList(const fs::path& list, const std::vector<DamagedFile>& files) {
  const fs::path part = list.string() + ".part";
  {
    std::ofstream out(part, std::ios::trunc);
    for (const DamagedFile& f : files)
      out << f.name << kTab << f.path << kTab << f.source << kTab << f.shows_as << '\n';
    if (!out.flush()) return false;
  }
  std::error_code ec;
  fs::rename(part, list, ec);
  return !ec;
}

// Removes the files of other builds that no program is reading (their lock is free).
void removeOtherBuilds(const fs::path& base, const std::string& own) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(base, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("damaged-files-", 0) != 0 || name.size() < 5 || name.substr(name.size() - 5) != ".lock" ||
        name == own + ".lock")
      continue;
    const int fd = ::open(entry.path().c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) continue;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      const fs::path files = base / name.substr(0, name.size() - 5);
      fs::remove_all(files, ec);
      fs::remove(files.string() + ".make", ec);
      fs::remove(entry.path(), ec);
    }
    ::close(fd);
  }
}

}  // namespace

std::vector<DamagedFile> sharedDamagedFiles(std::string* folder, std::string* why) {
  const char* env = std::getenv("PLIVANE_TEST_TMP");
  const fs::path base = env && *env ? fs::path(env) : fs::temp_directory_path();
  std::error_code ec;
  fs::create_directories(base, ec);
  const std::string own = "damaged-files-" + buildKey();
  const fs::path dir = base / own, list = dir / "files.list";
  if (folder) *folder = dir.string();
  // The use lock, held shared for as long as the program runs, so that no other build's run
  // removes the files while they are read; the make lock, held alone while they are made (the
  // programs that read them wait for it).
  const std::string useLock = (base / (own + ".lock")).string(), makeLock = (base / (own + ".make")).string();
  const int use = ::open(useLock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (use < 0 || ::flock(use, LOCK_SH) != 0) {
    if (why) *why = "cannot lock " + useLock;
    if (use >= 0) ::close(use);
    return {};
  }
  if (fs::exists(list, ec)) return readList(list);
  const int make = ::open(makeLock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (make < 0 || ::flock(make, LOCK_EX) != 0) {
    if (why) *why = "cannot lock " + makeLock;
    if (make >= 0) ::close(make);
    ::close(use);
    return {};
  }
  std::vector<DamagedFile> files;
  if (fs::exists(list, ec)) {
    // Made by another program while this one waited.
    files = readList(list);
  } else {
    removeOtherBuilds(base, own);
    // What a maker killed part way left.
    fs::remove_all(dir, ec);
    fs::create_directories(dir, ec);
    files = makeDamagedFiles(dir.string(), why);
    if (!files.empty() && !writeList(list, files)) {
      if (why) *why = "cannot write " + list.string();
      files.clear();
    }
    if (files.empty()) fs::remove_all(dir, ec);
  }
  ::close(make);
  if (files.empty()) ::close(use);
  return files;
}

}  // namespace testsupport
