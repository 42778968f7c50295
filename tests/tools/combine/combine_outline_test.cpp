// Bookmarks and links of whole pages follow them into the combined files.
#include <gtest/gtest.h>

#include <algorithm>

#include "combine_test_helpers.h"
#include "common/progress.h"
#include "pdf/pdf_engine.h"
#include "support/pdf_inspector.h"
#include "support/scripted_prompter.h"
#include "support/temp_dir.h"
#include "tools/combine/combine_writer.h"

using namespace testsupport;
using combining::CombineResult;
using combining::CombineSettings;
using combining::Operation;

namespace {

std::vector<std::string> sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

using Labels = std::vector<std::string>;

class CombineOutline : public ::testing::Test {
 protected:
  TempDir dir;
  PdfEngine pdf;
  ScriptedPrompter ui;
  CombineResult result;
};

TEST_F(CombineOutline, BookmarksAndLinksFollowTheirPages) {
  combinetest::write_marked(dir.file("a.pdf"), "A", 3);
  combinetest::write_marked(dir.file("b.pdf"), "B", 2);
  struct Case {
    Operation op;
    std::string field;
    std::string output;
    Labels bookmarks, links;
  };
  const std::vector<Case> cases = {
      {Operation::Combine, "", "a_Combined.pdf", {"A1>1", "A2>2", "A3>3", "B1>4", "B2>5"}, {"1>3", "4>5"}},
      // B1 comes again on page 6 and still links to B2.
      {Operation::Interleave, "", "a_Combined.pdf", {"A1>1", "A2>3", "A3>5", "B1>2", "B2>4"}, {"1>5", "2>4", "6>4"}},
      {Operation::EachWithLast, "", "a_Combined.pdf", {"A1>1", "A2>2", "A3>3", "B1>4", "B2>5"}, {"1>3", "4>5"}},
      {Operation::Insert, "1", "a_Inserted.pdf", {"A1>1", "A2>4", "A3>5", "B1>2", "B2>3"}, {"1>5", "2>3"}},
      {Operation::Replace, "2", "a_Replaced.pdf", {"A1>1", "A3>4", "B1>2", "B2>3"}, {"1>4", "2>3"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.output + " " + std::to_string(static_cast<int>(c.op)));
    CombineSettings s;
    s.files = {dir.file("a.pdf"), dir.file("b.pdf")};
    s.after = s.replace_page = c.field;
    ui.defaultAnswer = true;
    ASSERT_TRUE(combining::write(c.op, s, pdf, ui, Progress::none(), result));
    const std::string out = dir.file(c.output);
    EXPECT_EQ(sorted(combinetest::bookmarks(out)), sorted(c.bookmarks));
    EXPECT_EQ(sorted(combinetest::links(out)), sorted(c.links));
    EXPECT_TRUE(qpdfCheck(out));
  }
}

}  // namespace
