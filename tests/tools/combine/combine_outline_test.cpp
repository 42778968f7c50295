// Bookmarks, links, named destinations, page labels and form fields of whole pages follow
// them into the combined files, for any mix of files that have them or not.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "combine_test_helpers.h"
#include "common/progress.h"
#include "pdf/pdf_engine.h"
#include "support/job_documents.h"
#include "support/pdf_inspector.h"
#include "support/scripted_prompter.h"
#include "support/temp_dir.h"
#include "tools/combine/combine_writer.h"

using namespace testsupport;
using combining::CombineResult;
using combining::CombineSettings;
using combining::Operation;

namespace {

// Runs combining::write on small PDFs and checks that bookmarks, links, page labels and other
// page-bound parts arrive with their pages. The tests write lettered sources into a temporary
// directory, go through a table of operations, then reopen each output and compare what the
// readers find with the table. The engine, prompter and result live in the fixture, so the cases
// of one test share them. Several cases write the same output name, so each output has to be
// checked before the next write.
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
  // Bookmarks are written as "title>page" and links as "page>target page", counted from 1 in the
  // output. The field holds the typed position for Insert and Replace.
  struct Case {
    Operation op;
    std::string field;
    std::string output;
    Labels bookmarks, links;
  };
  // Interleaving three A pages with two B pages gives A1 B1 A2 B2 A3 B1, so A3 is on page 5 and
  // the link of A1 reads "1>5". The repeated B1 adds a link but no second bookmark. Replacing page
  // 2 drops A2 together with its bookmark.
  const std::vector<Case> cases = {
      {Operation::Combine, "", "a_Combined.pdf", {"A1>1", "A2>2", "A3>3", "B1>4", "B2>5"}, {"1>3", "4>5"}},
      // B1 comes again on page 6 and still links to B2.
      {Operation::Interleave, "", "a_Combined.pdf", {"A1>1", "A2>3", "A3>5", "B1>2", "B2>4"}, {"1>5", "2>4", "6>4"}},
      {Operation::EachWithLast, "", "a_Combined.pdf", {"A1>1", "A2>2", "A3>3", "B1>4", "B2>5"}, {"1>3", "4>5"}},
      {Operation::Insert, "1", "a_Inserted.pdf", {"A1>1", "A2>4", "A3>5", "B1>2", "B2>3"}, {"1>5", "2>3"}},
      {Operation::Replace, "2", "a_Replaced.pdf", {"A1>1", "A3>4", "B1>2", "B2>3"}, {"1>4", "2>3"}},
  };
  for (const auto& c : cases) {
    // Three operations share one output name, so the operation number tells their failures apart.
    SCOPED_TRACE(c.output + " " + std::to_string(static_cast<int>(c.op)));
    CombineSettings s;
    s.files = {dir.file("a.pdf"), dir.file("b.pdf")};
    s.after = s.replace_page = c.field;
    // Interleave asks before repeating pages of the shorter file, and a refusal there would make
    // write() return false.
    ui.defaultAnswer = true;
    ASSERT_TRUE(combining::write(c.op, s, pdf, ui, Progress::none(), result));
    const std::string out = dir.file(c.output);
    // Both sides are sorted because bookmarks() returns outline order while the table lists titles
    // by letter; the order of the outline is therefore not checked here.
    EXPECT_EQ(sorted(combinetest::bookmarks(out)), sorted(c.bookmarks));
    EXPECT_EQ(sorted(combinetest::links(out)), sorted(c.links));
    EXPECT_TRUE(qpdfCheck(out));
  }
}

// Files with and without each part, in many orders, the same file twice, three files and more,
// through every operation that copies whole pages.
TEST_F(CombineOutline, EveryMixOfSourcesKeepsTheirParts) {
  // The last value combines flags for the parts a file has; 0 means none of them.
  const std::vector<JobSource> sources = {
      {"A", 3, JobAll},    {"B", 2, 0},
      {"C", 3, JobLabels}, {"D", 2, JobOutlines | JobNames | JobLinks},
      {"E", 2, JobFields}, {"F", 1, JobFields | JobLinks | JobOutlines | JobLabels},
  };
  std::map<char, common::Path> file;
  for (const auto& s : sources) file[s.letter[0]] = writeJobPdf(dir.file(s.letter + ".pdf"), s);
  // Each letter names one source, so "CAC" lists C, A and C again.
  const std::vector<std::string> mixes = {"AB", "BA",    "BC",  "CB",  "AA",  "BB", "DEC",
                                          "ED", "ABCDE", "CAC", "EAE", "AFE", "FB"};
  // "2-1" is a range typed downwards: page 1 comes before the second file and page 2 onwards after
  // it.
  const std::vector<std::pair<Operation, std::string>> operations = {
      {Operation::Combine, ""}, {Operation::Interleave, ""}, {Operation::EachWithLast, ""},
      {Operation::Insert, "1"}, {Operation::Replace, "1"},   {Operation::Replace, "2-1"},
  };
  ui.defaultAnswer = true;
  for (const auto& mix : mixes) {
    for (const auto& [op, field] : operations) {
      CombineSettings s;
      for (char c : mix) s.files.push_back(file[c]);
      s.after = s.replace_page = field;
      if (op == Operation::Replace && field == "2-1" && mix[0] == 'F') continue;  // F has one page
      SCOPED_TRACE(mix + " operation " + std::to_string(static_cast<int>(op)) + " " + field);
      ASSERT_TRUE(combining::write(op, s, pdf, ui, Progress::none(), result)) << ui.lastMessage();
      // EachWithLast can write several files, so the list of outputs is asked for instead of one
      // name.
      for (const auto& out : combining::output_paths(op, s)) {
        EXPECT_EQ(jobDocumentFaults(out.string(), sources), std::vector<std::string>{});
        // Later operations reuse these names; removing the file keeps an old output from standing
        // in for one that was not written.
        std::filesystem::remove(out);
      }
    }
  }
  // Messages are not cleared between runs, so one from any combination fails here.
  EXPECT_TRUE(ui.messages.empty());
}

// What the operator sees of the labels where one file has them and the other has none, and of
// a page that comes twice.
TEST_F(CombineOutline, PagesOfUnlabelledFilesAreNumberedByTheirPlace) {
  writeJobPdf(dir.file("c.pdf"), {"C", 3, JobLabels});
  writeJobPdf(dir.file("b.pdf"), {"B", 2, 0});
  struct Case {
    Operation op;
    std::vector<std::string> files;
    std::string field;
    Labels pages, labels;
  };
  // An unlabelled page shows its position in the output, not in its source: after three C pages,
  // B1 is "4". Interleaved, the same B1 is "2" and, on its second appearance, "6".
  const std::vector<Case> cases = {
      {Operation::Combine, {"b", "c"}, "", {"B1", "B2", "C1", "C2", "C3"}, {"1", "2", "C-cover", "C-1", "C-2"}},
      {Operation::Combine, {"c", "b"}, "", {"C1", "C2", "C3", "B1", "B2"}, {"C-cover", "C-1", "C-2", "4", "5"}},
      {Operation::Interleave,
       {"c", "b"},
       "",
       {"C1", "B1", "C2", "B2", "C3", "B1"},
       {"C-cover", "2", "C-1", "4", "C-2", "6"}},
      {Operation::Replace, {"c", "b"}, "3-2", {"C1", "C2", "B1", "B2", "C3"}, {"C-cover", "C-1", "3", "4", "C-2"}},
      {Operation::Insert, {"b", "c"}, "1", {"B1", "C1", "C2", "C3", "B2"}, {"1", "C-cover", "C-1", "C-2", "5"}},
  };
  ui.defaultAnswer = true;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.files[0] + c.files[1] + " " + std::to_string(static_cast<int>(c.op)));
    CombineSettings s;
    for (const auto& f : c.files) s.files.push_back(dir.file(f + ".pdf"));
    s.after = s.replace_page = c.field;
    ASSERT_TRUE(combining::write(c.op, s, pdf, ui, Progress::none(), result)) << ui.lastMessage();
    const std::string out = result.output.string();
    EXPECT_EQ(combinetest::labels(out), c.pages);
    EXPECT_EQ(inspectPdf(out).pageLabels, c.labels);
    EXPECT_TRUE(qpdfCheck(out));
  }
}

}  // namespace
