// Creating a PDF of blank pages.
#include "tools/pagetools/blank_pdf_writer.h"

#include <gtest/gtest.h>

#include "common/common.h"
#include "common/progress.h"
#include "pdf/pdf_engine.h"
#include "support/pdf_inspector.h"
#include "support/scripted_prompter.h"
#include "support/temp_dir.h"

using namespace testsupport;
using pagetools::BlankPdfSettings;

namespace {

// Calls the writer without a window, with sizes and counts as typed text. The text carries no
// unit, so a test sets common::unit before it writes, and TearDown restores the value saved at
// construction. All settings made by the helper point to the same Untitled.pdf.
class BlankPdfWriter : public ::testing::Test {
 protected:
  void TearDown() override { common::unit = saved_unit; }
  TempDir dir;
  PdfEngine pdf;
  ScriptedPrompter ui;
  std::string saved_unit = common::unit;

  BlankPdfSettings settings(std::string w, std::string h, std::string n) {
    return {common::Path(dir.file("Untitled.pdf")), w, h, n};
  }
};

TEST_F(BlankPdfWriter, PagesOfTheTypedSizeInTheCurrentUnit) {
  struct Case {
    std::string unit, w, h, n;
    double pw, ph;
    int pages;
  };
  // Sizes become points: 320 mm / 25.4 * 72 is 907.09, and 12.60 in * 72 is 907.2. The minus sign
  // of -210 is dropped, which gives 595.28, and a count of 2.5 is cut to 2. The last case holds
  // both accepted limits, 3 and 14400 points.
  const std::vector<Case> cases = {
      {"mm", "320.00", "475.00", "1", 907.09, 1346.46, 1},
      {"in", "12.60", "18.70", "3", 907.2, 1346.4, 3},
      {"mm", "-210", "297", "2.5", 595.28, 841.89, 2},
      {"cm", "210.00", "10", "1", 5952.76, 283.46, 1},
      {"pt", "3", "14400", "1", 3, 14400, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.unit + " " + c.w + " x " + c.h);
    common::unit = c.unit;
    // Each case replaces the file of the one before, so the checks below read the latest result.
    ASSERT_TRUE(pagetools::write_blank_pdf(settings(c.w, c.h, c.n), pdf, ui, Progress::none()));
    auto result = inspectPdf(dir.file("Untitled.pdf"));
    ASSERT_EQ(result.pageCount(), c.pages);
    for (const auto& page : result.pages) {
      EXPECT_NEAR(page.media.width(), c.pw, 0.005);
      EXPECT_NEAR(page.media.height(), c.ph, 0.005);
      EXPECT_TRUE(page.xobjects.empty() && page.paths.empty() && page.texts.empty());
    }
    EXPECT_TRUE(qpdfCheck(dir.file("Untitled.pdf")));
  }
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(BlankPdfWriter, RefusesCountsAndSizesOutOfRange) {
  common::unit = "mm";
  const std::string count = "Number of pages must be from 1 to 10000.";
  // The refusal quotes the size as it was understood, with two decimals. The limits of 3 and 14400
  // points are 1.06 and 5080.00 mm.
  auto size = [](const std::string& w, const std::string& h) {
    return "The blank pages would be " + w + " by " + h +
           " mm: a PDF page can be from 1.06 to 5080.00 mm on each side.";
  };
  struct Case {
    BlankPdfSettings s;
    std::string message;
  };
  // A count that is empty, not a number, negative or above 10000 gets the same message. Unlike a
  // size, a count does not lose its minus sign. Text such as abc is read as a size of 0.00, and 1
  // mm and 5081 mm lie just outside the limits.
  const std::vector<Case> cases = {
      {settings("210", "297", "0"), count},
      {settings("210", "297", "-3"), count},
      {settings("210", "297", ""), count},
      {settings("210", "297", "abc"), count},
      {settings("210", "297", "10001"), count},
      {settings("0", "297", "1"), size("0.00", "297.00")},
      {settings("210", "abc", "1"), size("210.00", "0.00")},
      {settings("1", "297", "1"), size("1.00", "297.00")},
      {settings("210", "5081", "1"), size("210.00", "5081.00")},
  };
  for (const auto& c : cases) {
    ui.clearRecords();
    EXPECT_FALSE(pagetools::write_blank_pdf(c.s, pdf, ui, Progress::none()));
    EXPECT_EQ(ui.messages, std::vector<std::string>{c.message});
    // No case here succeeds, so the file must still be absent after each of them.
    EXPECT_FALSE(fileExists(dir.file("Untitled.pdf")));
  }
}

TEST_F(BlankPdfWriter, AnUnwritableFileIsReportedByName) {
  common::unit = "mm";
  // The folder "missing" is not there, and the writer does not create it. The settings themselves
  // are valid, so the failure comes from saving.
  BlankPdfSettings s{common::Path(dir.file("missing/Sheet.pdf")), "210", "297", "1"};
  EXPECT_FALSE(pagetools::write_blank_pdf(s, pdf, ui, Progress::none()));
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_NE(ui.messages[0].find("Sheet.pdf"), std::string::npos);
  EXPECT_FALSE(fileExists(dir.file("missing/Sheet.pdf")));
}

}  // namespace
