// Outputs whose names are near the file system's 255-byte limit: the temporary files and
// staging folders made for them stay within it, and their leftovers are still known.
#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <sys/file.h>
#include <unistd.h>

#include "common/common.h"
#include "common/output_set.h"
#include "pdf/io/atomic_file.h"
#include "pdf/pdf_engine.h"
#include "pdf/utf8.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using testsupport::namesIn;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

// A name of exactly `bytes` bytes ending in `ending`: `offset` letters, then `unit` repeated
// (characters of one to four bytes), then letters to make up the length.
std::string name_of(std::size_t bytes, const std::string& unit, std::size_t offset = 0,
                    const std::string& ending = ".pdf") {
  std::string name(offset, 'a');
  while (name.size() + unit.size() + ending.size() <= bytes) name += unit;
  name.append(bytes - ending.size() - name.size(), 'z');
  return name + ending;
}

// The name a temporary file of `target` gets with these six letters.
std::string temporary(const std::string& target, const std::string& six = "AbC123") {
  std::string name = atomic_file::temporary_pattern(target);
  return name.replace(name.size() - 6, 6, six);
}

const std::vector<std::string> kUnits = {"x", "\xc3\xa9", "\xe2\x82\xac", "\xf0\x9d\x84\x9e"};  // x é € 𝄞

TEST(LongNames, EveryLegalNameIsWrittenAndItsTemporaryNameFits) {
  TempDir dir;
  for (std::size_t bytes = 230; bytes <= 255; ++bytes)
    for (const std::string& unit : kUnits)
      for (std::size_t offset = 0; offset < unit.size(); ++offset) {
        const std::string name = name_of(bytes, unit, offset);
        SCOPED_TRACE(std::to_string(bytes) + " bytes, unit of " + std::to_string(unit.size()));
        ASSERT_EQ(name.size(), bytes);
        const std::string tmp = temporary(name);
        EXPECT_LE(tmp.size(), atomic_file::kNameMax);
        EXPECT_TRUE(utf8::valid(tmp));  // never cut inside a character
        EXPECT_TRUE(atomic_file::is_temporary(tmp, name));
        EXPECT_TRUE(atomic_file::is_temporary(tmp));
        // The start of the name stays readable in it.
        EXPECT_EQ(tmp.compare(1, 200, name, 0, 200), 0);
        if (bytes <= 239) {
          EXPECT_EQ(tmp, "." + name + ".plivane-AbC123");
        }

        ASSERT_TRUE(common::write_file_atomic(dir.file(name), name)) << name;
        EXPECT_EQ(readFile(dir.file(name)), name);
        EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{name});
        fs::remove(dir.file(name));
      }
}

TEST(LongNames, ANameOverTheLimitIsRefusedBeforeAnythingIsWritten) {
  TempDir dir;
  const std::string name = name_of(256, "\xc3\xa9");
  std::string why;
  bool filled = false;
  EXPECT_FALSE(atomic_file::replace(
      dir.file(name),
      [&](int, std::string&) {
        filled = true;
        return true;
      },
      why));
  EXPECT_EQ(why, "the name is too long");
  EXPECT_FALSE(filled);

  PdfEngine engine;
  ASSERT_TRUE(engine.CreateNewPDF(dir.file(name)));
  ASSERT_TRUE(engine.Append());
  EXPECT_FALSE(engine.CloseFile());
  EXPECT_EQ(engine.LastError(), "the name is too long");
  EXPECT_TRUE(namesIn(dir.path()).empty());

  // One byte less is written.
  const std::string legal = name.substr(0, 251) + ".pdf";
  ASSERT_TRUE(engine.CreateNewPDF(dir.file(legal)));
  ASSERT_TRUE(engine.Append());
  EXPECT_TRUE(engine.CloseFile()) << engine.LastError();
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{legal});
}

// Two outputs whose names differ only past the part a temporary name keeps, as a black and
// a colour file of a long job name do: their temporary names differ, and what killed writes of
// either left is cleared, but not what a write going on holds.
TEST(LongNames, LeftoversOfLongNamesAreClearedButNotWhatAWriteHolds) {
  TempDir dir;
  const std::string job = name_of(240, "\xe2\x82\xac", 1, "");
  const std::string black = job + "_Black.pdf", colour = job + "_Color.pdf";
  ASSERT_NE(temporary(black), temporary(colour));
  EXPECT_FALSE(atomic_file::is_temporary(temporary(colour), black));

  writeFile(dir.file("outside.pdf"), "not ours");
  const std::vector<std::string> cleared = {temporary(black), temporary(black, "zz9YY8"), temporary(colour)};
  const std::vector<std::string> kept = {
      temporary(colour, "held12"),                              // a write still going on
      temporary(black, "Lnk123"),                               // a link
      temporary(black).substr(0, temporary(black).size() - 1),  // too few letters
  };
  for (const auto& n : cleared) writeFile(dir.file(n), "half");
  for (std::size_t i = 0; i < kept.size(); ++i)
    if (i != 1) writeFile(dir.file(kept[i]), "keep");
  fs::create_symlink(dir.file("outside.pdf"), dir.file(kept[1]));
  const int held = ::open(dir.file(kept[0]).c_str(), O_RDONLY);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);

  ASSERT_TRUE(common::write_file_atomic(dir.file(black), "new"));
  ::close(held);
  std::set<std::string> want(kept.begin(), kept.end());
  want.insert({black, "outside.pdf"});
  const std::vector<std::string> names = namesIn(dir.path());
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), want);
  EXPECT_EQ(readFile(dir.file("outside.pdf")), "not ours");
}

TEST(LongNames, AnOutputSetOfLongNamesIsStagedAndReplacedWithinTheLimit) {
  TempDir dir;
  const std::string d = dir.subdir("jobs");
  for (std::size_t bytes = 248; bytes <= 255; ++bytes) {
    SCOPED_TRACE(bytes);
    const std::string job = name_of(bytes - 10, "\xc3\xa9", bytes % 2, "");
    const std::vector<common::OutputSet::Member> pair = {{job + "_Black.pdf"}, {job + "_Color.pdf"}};
    ASSERT_EQ(pair[0].name.size(), bytes);
    // What a killed run of this set left, and one of a set named alike in its start: both go.
    const std::string leftover = temporary(pair[0].name, "a1B2c3");
    const std::string alike = temporary(name_of(bytes, "\xc3\xa9", bytes % 2, "_Other.pdf"), "a1B2c3");
    ASSERT_NE(leftover, alike);
    dir.subdir("jobs/" + leftover);
    dir.subdir("jobs/" + alike);
    writeFile(d + "/" + pair[0].name, "old black");
    writeFile(d + "/" + pair[1].name, "old colour");

    for (int run = 0; run < 2; ++run) {
      common::OutputSet set(d, pair);
      std::string why;
      ASSERT_TRUE(set.begin(why)) << why;
      writeFile(set.staged(pair[0].name).string(), "black " + std::to_string(run));
      ASSERT_TRUE(set.commit(why)) << why;
      EXPECT_EQ(why, "");
    }
    EXPECT_EQ(namesIn(d), (std::vector<std::string>{pair[0].name}));
    EXPECT_EQ(readFile(d + "/" + pair[0].name), "black 1");
    fs::remove_all(d);
    dir.subdir("jobs");
  }

  // A member over the limit is refused, and nothing is made.
  common::OutputSet set(d, {{name_of(256, "x")}});
  std::string why;
  EXPECT_FALSE(set.begin(why));
  EXPECT_EQ(why, "Unable to write in " + d + " : the name is too long.");
  EXPECT_TRUE(namesIn(d).empty());
}

}  // namespace
