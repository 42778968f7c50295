// The blank-PDF window: defaults in the current unit, the save dialog and its script step.
#include "tools/pagetools/gui/blank_pdf_window.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>

#include "controls/measure.h"
#include "support/gui/scripted_prompter.h"
#include "support/pdf_inspector.h"
#include "support/temp_dir.h"
#include "window_test_helpers.h"

using namespace testsupport;

namespace {

// Runs the window with millimetres as the current unit and puts the global unit back afterwards.
// Tests queue an answer for the save dialog before the run, then compare the messages, the batch
// and the PDF.
class BlankPdfWindow : public pagetest::WindowTest<blank_pdf, blank_pdf_instance> {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    common::unit = "mm";
  }
  // The base class finishes while the unit is still the one the test used; the old value comes
  // back last.
  void TearDown() override {
    WindowTest::TearDown();
    common::unit = saved_unit;
  }
  // Read when the fixture is constructed, which is before SetUp changes the unit.
  std::string saved_unit = common::unit;
};

TEST_F(BlankPdfWindow, OpensWithTheDefaultSizeInTheCurrentUnit) {
  // Must come before open(), which fills the fields in the current unit. The defaults are 320 x
  // 475 mm, and 320 / 25.4 gives 12.60 in, 475 / 25.4 gives 18.70.
  common::unit = "in";
  open();
  EXPECT_EQ(w->page_width->text(), "12.60");
  EXPECT_EQ(w->page_height->text(), "18.70");
  EXPECT_EQ(w->Label16->text(), "in");
  EXPECT_EQ(w->page_nos->text(), "1");
  EXPECT_FALSE(w->action_button->acceptDrops());
}

TEST_F(BlankPdfWindow, RunAsksForTheFileAndEmptiesTheBatch) {
  open();
  common::input_files = {dir.file("old.pdf")};
  w->action_button->click();  // cancelled save dialog
  // The batch is emptied even though the dialog was cancelled and no file was made.
  EXPECT_TRUE(common::input_files.empty());
  EXPECT_TRUE(ui.messages.empty());
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_EQ(ui.dialogs[0].suggestedName, "Untitled.pdf");

  ui.answerSaveFile(dir.file("Untitled.pdf"));
  w->action_button->click();
  EXPECT_EQ(ui.messages, std::vector<std::string>{"PDF Untitled.pdf file created."});
  EXPECT_TRUE(common::input_files.empty());
  auto pdf = inspectPdf(dir.file("Untitled.pdf"));
  ASSERT_EQ(pdf.pageCount(), 1);
  // 320 mm / 25.4 * 72 is 907.09 points.
  EXPECT_NEAR(pdf.pages[0].media.width(), 907.09, 0.005);
}

// Fixes the order inside a run: the fields are checked first, so a bad count neither opens the
// dialog nor touches the batch.
TEST_F(BlankPdfWindow, RefusalComesBeforeTheDialogAndTheBatch) {
  open();
  w->page_nos->setText("0");
  common::input_files = {dir.file("kept.pdf")};
  w->do_action();
  EXPECT_EQ(ui.messages, std::vector<std::string>{"Number of pages must be from 1 to 10000."});
  EXPECT_TRUE(ui.dialogs.empty());
  EXPECT_EQ(common::input_files, std::vector<common::Path>{dir.file("kept.pdf")});
}

TEST_F(BlankPdfWindow, RecordedStepReplaysAsTheBatch) {
  open();
  common::script_mode = "n";
  ASSERT_TRUE(common::script_out.open(dir.file("rec.sts"), false));
  ui.answerSaveFile(dir.file("first.pdf"));
  w->do_action();
  common::script_out.close();
  EXPECT_EQ(readFile(dir.file("rec.sts")), "blank_pdf\npage_width~320.00|page_height~475.00|page_nos~1\n");
  // Unlike an interactive run, a recorded one leaves the new file in the batch for the step that
  // follows.
  EXPECT_EQ(common::input_files, std::vector<common::Path>{dir.file("first.pdf")});
  w->close();
  pagetest::flush_deletes();

  writeFile(dir.file("step.sts"), "PAGE_NOS~3\n");
  ASSERT_TRUE(common::script_in.open(dir.file("step.sts")));
  common::script_mode = "r";
  common::input_files.clear();
  ui.clearRecords();
  // The answer has to be queued before open(), because opening in replay mode starts the run by
  // itself. The step names just the page count, in upper case.
  ui.answerSaveFile(dir.file("second.pdf"));
  open();
  // The window closes itself after the replay and may already be deleted, so w is tested for null
  // before it is used.
  ASSERT_TRUE(pagetest::wait_until([&] { return !w || w->is_closed(); }));
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_EQ(common::input_files, std::vector<common::Path>{dir.file("second.pdf")});
  EXPECT_EQ(pageCount(dir.file("second.pdf")), 3);
}

}  // namespace
