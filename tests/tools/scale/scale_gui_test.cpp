// The scale window: size fields and option interlocks, the survey shown after a run, and the
// step recorded and replayed (a percentage step included).
#include "tools/scale/gui/scale_window.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include "controls/color_picker.h"
#include "common/writer_support.h"
#include "controls/page_list.h"
#include "support/fixtures.h"
#include "support/pdf_inspector.h"
#include "tools/pagetools/window_test_helpers.h"

using namespace testsupport;

namespace {

// Drives the scale window through its controls and checks which options they offer, what a run
// reports and what a step records and replays. Sizes are either lengths in the current unit or
// percentages, each with fields of their own, and the number of sizes given decides which
// placements show. A run takes its files from common::input_files and answers through the scripted
// prompter. A replay reads the step as the window opens, runs later and closes the window, so its
// globals must be set before open().
class ScaleWindow : public pagetest::WindowTest<scale, scale_instance> {
 protected:
  // The base sets a unit only when there is none, so the inches left by one test would otherwise
  // reach the next.
  void SetUp() override {
    WindowTest::SetUp();
    common::unit = "mm";
  }
};

TEST_F(ScaleWindow, OpensInValueModeWithWhiteFill) {
  // Set before open(), because the labels checked below already show the unit once the window is
  // up.
  common::unit = "in";
  open();
  EXPECT_EQ(w->windowTitle(), "Scale Pages");
  EXPECT_TRUE(w->values->isChecked());
  EXPECT_FALSE(w->Percentage->isChecked());
  EXPECT_FALSE(w->p_width->isVisible());
  EXPECT_EQ(w->Label16->text(), "in");
  EXPECT_EQ(w->Label14->text(), "in");
  EXPECT_EQ(w->fill_color_picker->currentText(), "White");
  EXPECT_EQ(w->fill_col->text(), "0 0 0 0");
  EXPECT_TRUE(w->sides->isSelected(0));
  EXPECT_TRUE(w->script_button->isVisible());
  EXPECT_EQ(w->script_button->text(), "SCRIPT");
  EXPECT_FALSE(w->exact_size->isVisible());
  EXPECT_FALSE(w->repeat_size->isVisible());  // no size given yet
  EXPECT_FALSE(w->stretch_side->isVisible());
}

TEST_F(ScaleWindow, SizeFieldsConvertSuffixesAndOfferPlacements) {
  open();
  w->s_width->setText("10in");
  // A size typed in inches is converted to the current unit as it is entered, 10 × 25.4 = 254.00,
  // while one typed in points stays as it is.
  EXPECT_EQ(w->s_width->text(), "254.00");
  w->s_width->setText("72pt");
  EXPECT_EQ(w->s_width->text(), "72pt");
  w->s_width->setText("210");
  // One size: repeat and stretch side are offered, the two-size placements are not.
  EXPECT_TRUE(w->repeat_size->isVisible());
  EXPECT_TRUE(w->stretch_side->isVisible());
  EXPECT_FALSE(w->exact_size->isVisible());
  w->repeat_size->setChecked(true);
  // The second size withdraws the options meant for one size. Repeat is unticked as well as
  // hidden, so it cannot stay in force unseen, and exact size takes over.
  w->s_height->setText("297");
  EXPECT_TRUE(w->exact_size->isChecked());
  EXPECT_TRUE(w->exact_size->isVisible());
  EXPECT_TRUE(w->crop_size->isVisible());
  EXPECT_FALSE(w->repeat_size->isChecked());
  EXPECT_FALSE(w->repeat_size->isVisible());
  w->crop_size->setChecked(true);
  EXPECT_FALSE(w->exact_size->isChecked());
  // Cropping comes without a fill choice, so the colour picker goes away with exact size.
  EXPECT_FALSE(w->fill_color_picker->isVisible());
  // Back to one size: the crop option is unticked and hidden in the same way.
  w->s_width->clear();
  EXPECT_FALSE(w->crop_size->isChecked());
  EXPECT_FALSE(w->crop_size->isVisible());
  EXPECT_TRUE(w->stretch_side->isVisible());
}

TEST_F(ScaleWindow, LimitsAndModesKeepTheirInvariants) {
  open();
  w->s_width->setText("100");
  w->min->setChecked(true);
  // The limits exclude each other. Either one supplies both sizes, so the typed 100 is dropped,
  // the field is locked and exact size is chosen as if two sizes had been typed.
  w->max->setChecked(true);
  EXPECT_FALSE(w->min->isChecked());
  EXPECT_EQ(w->s_width->text(), "");
  EXPECT_FALSE(w->s_width->isEnabled());
  EXPECT_TRUE(w->exact_size->isChecked());
  EXPECT_FALSE(w->repeat_size->isVisible());
  // Switching off one mode switches on the other, so one of the two is in force whichever box is
  // used.
  w->values->setChecked(false);  // to percentage mode
  EXPECT_TRUE(w->Percentage->isChecked());
  // The limits belong to value mode: leaving it clears and locks them, and coming back unlocks
  // them but does not tick them again.
  EXPECT_FALSE(w->max->isChecked());
  EXPECT_FALSE(w->max->isEnabled());
  EXPECT_EQ(w->Label16->text(), "%");
  w->Percentage->setChecked(false);
  EXPECT_TRUE(w->values->isChecked());
  EXPECT_TRUE(w->max->isEnabled());
  EXPECT_TRUE(w->s_width->isEnabled());
  w->sides->select(3);
  EXPECT_EQ(w->pg_no->text(), "1");
  EXPECT_TRUE(w->pg_no->isEnabled());
  // A fixed choice writes its own word into the page field and locks it; only the typed list
  // leaves it open.
  w->sides->select(2);
  EXPECT_EQ(w->pg_no->text(), "Odd");
  EXPECT_FALSE(w->pg_no->isEnabled());
}

TEST_F(ScaleWindow, LargestPageRunShowsTheSurveyedSize) {
  open();
  writePdf(dir.file("a.pdf"), {makePage(595.28, 841.89), makePage(841.89, 595.28)});
  common::input_files = {dir.file("a.pdf")};
  w->max->setChecked(true);
  w->do_action();
  EXPECT_EQ(ui.messages, std::vector<std::string>{"Scaled a_scaled.pdf file created."});
  // The largest width comes from the second page and the largest height from the first: 841.89 /
  // 72 × 25.4 = 297.000 mm for both. max_wd keeps the same size in points.
  EXPECT_EQ(w->s_width->text(), "297.000");
  EXPECT_EQ(w->s_height->text(), "297.000");
  EXPECT_NEAR(w->max_wd, 841.89, 0.001);
  const InspectedPdf r = inspectPdf(dir.file("a_scaled.pdf"));
  EXPECT_NEAR(r.pages[0].media.width(), 841.89, 0.01);
  EXPECT_NEAR(r.pages[1].media.height(), 841.89, 0.01);
}

TEST_F(ScaleWindow, PercentageStepIsRecordedUnderTheSizeKeysAndReplayed) {
  open();
  common::script_mode = "n";
  ASSERT_TRUE(common::script_out.open(dir.file("rec.sts"), false));
  writePdf(dir.file("a.pdf"), {makePage(595.28, 841.89)});
  common::input_files = {dir.file("a.pdf")};
  w->Percentage->setChecked(true);
  w->p_width->setText("50");
  w->do_action();
  common::script_out.close();
  EXPECT_EQ(w->s_width->text(), "");  // the run never rewrites the fields
  const std::string recorded = readFile(dir.file("rec.sts"));
  // The percentage is stored under s_width, without a unit, and Percentage~1 tells a replay to put
  // it into the percentage field.
  EXPECT_EQ(recorded,
            "scale\nmax~0|min~0|values~0|Percentage~1|s_width~50|s_height~|exact_size~0|crop_size~0|"
            "stretch_size~0|fill_color_picker~2|fill_col~0 0 0 0|sides~1,0,0,0|pg_no~\n");
  w->close();
  pagetest::flush_deletes();

  // Replayed in a fresh window, the percentages come back into the percentage fields.
  writeFile(dir.file("step.sts"), recorded.substr(recorded.find('\n') + 1));
  ASSERT_TRUE(common::script_in.open(dir.file("step.sts")));
  common::script_mode = "r";
  common::input_files = {dir.file("a.pdf")};
  // The first run's output is removed, so the file inspected at the end can only come from the
  // replay.
  std::filesystem::remove(dir.file("a_scaled.pdf"));
  ui.clearRecords();
  open();
  EXPECT_TRUE(w->Percentage->isChecked());
  EXPECT_EQ(w->p_width->text(), "50");
  EXPECT_TRUE(pagetest::wait_until([&] { return w.isNull() || w->is_closed(); }));
  // A replayed run reports nothing on success; its result shows in the input list, which now holds
  // the output for the next step.
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_EQ(common::input_files, std::vector<common::Path>{dir.file("a_scaled.pdf")});
  const InspectedPdf r = inspectPdf(dir.file("a_scaled.pdf"));
  // Half of 595.28 is 297.64.
  EXPECT_NEAR(r.pages[0].media.width(), 297.64, 0.01);
}

TEST_F(ScaleWindow, RefusalComesBeforeAnyOutput) {
  open();
  writePdf(dir.file("a.pdf"), {makePage(100, 100)});
  common::input_files = {dir.file("a.pdf")};
  w->s_width->setText("-5");
  w->do_action();
  EXPECT_EQ(ui.messages, std::vector<std::string>{"The page size must be more than 0, not \"-5\"."});
  EXPECT_FALSE(fileExists(dir.file("a_scaled.pdf")));

  // A page selection that is no page list is refused; one that names no page is written as is.
  w->s_width->setText("50");
  // Chosen before typing, because this choice unlocks the page field and puts "1" into it.
  w->sides->select(3);
  w->pg_no->setText("x");
  ui.clearRecords();
  w->do_action();
  EXPECT_EQ(ui.messages, std::vector<std::string>{writer::page_spec_refusal("x")});
  EXPECT_FALSE(fileExists(dir.file("a_scaled.pdf")));
  // A valid list, but the file has only one page. That is no error: the file is still written and
  // the message says nothing was changed.
  w->pg_no->setText("12");
  ui.clearRecords();
  w->do_action();
  EXPECT_EQ(ui.messages, std::vector<std::string>{"Scaled a_scaled.pdf file created.\n\nNo page of a.pdf matched the "
                                                  "page selection, so no page was changed."});
  // Still 100 pt wide; a scaled page would be 50 mm, or 141.73 pt.
  EXPECT_NEAR(inspectPdf(dir.file("a_scaled.pdf")).pages[0].media.width(), 100, 0.01);
}

}  // namespace
