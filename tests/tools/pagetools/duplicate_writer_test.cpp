// Repeating pages copy-wise and page-wise.
#include "tools/pagetools/duplicate_writer.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/progress.h"
#include "support/fixtures.h"
#include "pdf/pdf_engine.h"
#include "support/pdf_inspector.h"
#include "support/scripted_prompter.h"
#include "support/temp_dir.h"
#include "writer_test_helpers.h"

using namespace testsupport;
using pagetools::DuplicateSettings;

namespace {

// Runs write_duplicated on small PDFs and reads the output back to see which source page landed
// where. settings() builds the request, the shared engine and prompter serve the repeated runs
// inside a test, and the output path comes back through out. The pages differ in size, which lets
// source_order() turn an output into a list of source page numbers. Refusals are checked by their
// message and by the missing output file.
class DuplicateWriter : public ::testing::Test {
 protected:
  TempDir dir;
  PdfEngine pdf;
  ScriptedPrompter ui;
  // Members initialise in declaration order, so dir has to stay above this line.
  std::string input = dir.file("proof.pdf");
  common::Path out;

  // The list as typed and its expanded set are passed separately and nothing here compares them,
  // so a new case must keep the two in step by hand.
  DuplicateSettings settings(const std::string& list, const std::string& set, bool delete_others,
                             const std::string& times, bool page_wise) {
    DuplicateSettings s;
    s.input = input;
    s.page_list = list;
    // The set is captured by value because the callback outlives this function's parameters.
    s.pages = [set](int) { return set; };
    s.delete_others = delete_others;
    s.times = times;
    s.page_wise = page_wise;
    return s;
  }
};

TEST_F(DuplicateWriter, RepeatsListedPagesInEitherOrder) {
  writePdf(input, pagetest::sized_pages(4));
  struct Case {
    std::string list, set;
    bool delete_others;
    std::string times;
    std::vector<int> copy_wise, page_wise;
  };
  // Copy-wise, the first pass holds the whole document and later passes the listed pages: "2-3"
  // twice gives 1 2 3 4 2 3. Page-wise, repeats stand next to their page. An empty list means all
  // pages, "3,1" still comes out in document order, a list beyond the last page changes nothing,
  // and "2.9" counts as 2.
  const std::vector<Case> cases = {
      {"2-3", ",2,3,", false, "2", {1, 2, 3, 4, 2, 3}, {1, 2, 2, 3, 3, 4}},
      {"2-3", ",2,3,", true, "2", {2, 3, 2, 3}, {2, 2, 3, 3}},
      {"", "", false, "2", {1, 2, 3, 4, 1, 2, 3, 4}, {1, 1, 2, 2, 3, 3, 4, 4}},
      {"3,1", ",3,1,", false, "2", {1, 2, 3, 4, 1, 3}, {1, 1, 2, 3, 3, 4}},
      {"5-9", ",5,6,7,8,9,", false, "2", {1, 2, 3, 4}, {1, 2, 3, 4}},
      {"2-3", ",2,3,", true, "1", {2, 3}, {2, 3}},
      {"2", ",2,", false, "2.9", {1, 2, 3, 4, 2}, {1, 2, 2, 3, 4}},
  };
  for (const auto& c : cases) {
    // Both layouts write to the same output name, so from the second run on this also covers
    // replacing an existing output.
    for (bool page_wise : {false, true}) {
      SCOPED_TRACE(c.list + (c.delete_others ? " delete others" : "") + " x" + c.times +
                   (page_wise ? " page-wise" : " copy-wise"));
      ASSERT_TRUE(pagetools::write_duplicated(settings(c.list, c.set, c.delete_others, c.times, page_wise), pdf, ui,
                                              Progress::none(), out));
      EXPECT_EQ(out, common::Path(dir.file("proof_duplicated.pdf")));
      EXPECT_EQ(pagetest::source_order(inspectPdf(out.string())), page_wise ? c.page_wise : c.copy_wise);
    }
  }
  EXPECT_TRUE(qpdfCheck(out.string()));
  // The records are not cleared between runs, so this covers all the rows.
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(DuplicateWriter, PlacesTurnedPagesAsShown) {
  // A 400 x 600 sheet stored with a quarter turn shows as 600 x 400, and the output pages must
  // have that size without a rotation of their own to explain it.
  FixturePage turned = makePage(400, 600, 90);
  writePdf(input, {turned});
  ASSERT_TRUE(pagetools::write_duplicated(settings("", "", false, "2", true), pdf, ui, Progress::none(), out));
  auto result = inspectPdf(out.string());
  ASSERT_EQ(result.pageCount(), 2);
  for (const auto& page : result.pages) {
    EXPECT_NEAR(page.media.width(), 600, 0.01);
    EXPECT_NEAR(page.media.height(), 400, 0.01);
    auto forms = page.leafForms();
    ASSERT_EQ(forms.size(), 1u);
    // The page's lower-left corner shows at the top left, as a viewer turns it: not stretched.
    Point p = pagetest::lands(*forms[0], forms[0]->bbox.left, forms[0]->bbox.bottom);
    EXPECT_NEAR(p.x, 0, 0.01);
    EXPECT_NEAR(p.y, 400, 0.01);
    EXPECT_NEAR(forms[0]->pageBox.width(), 600, 0.01);
  }
}

TEST_F(DuplicateWriter, RefusesCountsBelowOneAndAnEmptyKeepList) {
  writePdf(input, pagetest::sized_pages(4));
  struct Case {
    DuplicateSettings s;
    std::string message;
  };
  // Text that is no number is refused just as 0 is. The last row lists no existing page; without
  // Delete other pages that is accepted, but here it would leave an empty document.
  const std::vector<Case> cases = {
      {settings("", "", false, "0", false), "Number of times must be 1 or more."},
      {settings("", "", false, "abc", true), "Number of times must be 1 or more."},
      {settings("", "", false, "-2", false), "Number of times must be 1 or more."},
      {settings("5-9", ",5,6,7,8,9,", true, "2", false),
       "No page of proof.pdf is in the page list, so Delete other pages would leave none."},
  };
  for (const auto& c : cases) {
    // Without this the messages of earlier rows would still be in the list compared below.
    ui.clearRecords();
    EXPECT_FALSE(pagetools::write_duplicated(c.s, pdf, ui, Progress::none(), out));
    EXPECT_EQ(ui.messages, std::vector<std::string>{c.message});
    EXPECT_FALSE(fileExists(dir.file("proof_duplicated.pdf")));
  }
}

TEST_F(DuplicateWriter, AnOutputThatCannotBeDeletedStopsTheFile) {
  writePdf(input, pagetest::sized_pages(2));
  // A directory with something in it cannot be removed by a plain file delete, which forces the
  // failure without relying on file permissions.
  std::filesystem::create_directories(dir.file("proof_duplicated.pdf") + "/inside");
  EXPECT_FALSE(pagetools::write_duplicated(settings("", "", false, "2", false), pdf, ui, Progress::none(), out));
  ASSERT_EQ(ui.messages.size(), 1u);
  // rfind from position 0 tests for a prefix; the error code that follows depends on the platform.
  EXPECT_EQ(ui.messages[0].rfind("Unable to delete existing proof_duplicated.pdf\nI/O Error Code : ", 0), 0u);
  // The engine is clean for the next file.
  std::filesystem::remove_all(dir.file("proof_duplicated.pdf"));
  EXPECT_TRUE(pagetools::write_duplicated(settings("", "", false, "2", false), pdf, ui, Progress::none(), out));
}

}  // namespace
