// The join window: its opening state, the option interlocks, result messages and its script
// step recorded and replayed.
#include "tools/join/gui/join_window.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>

#include "../pagetools/window_test_helpers.h"
#include "controls/color_picker.h"
#include "controls/measure.h"
#include "controls/page_list.h"
#include "support/fixtures.h"
#include "support/pdf_inspector.h"

using namespace testsupport;

namespace {

// Binds the shared window fixture to the join window. The window is created by open(), so a test
// can set the unit or a script before it.
class JoinWindow : public pagetest::WindowTest<join, join_instance> {};

TEST_F(JoinWindow, OpensSideBySideWithNoMarkColour) {
  // Set before open(), because the unit labels are filled from it when the window opens.
  common::unit = "in";
  open();
  EXPECT_EQ(w->windowTitle(), "Join Pages");
  EXPECT_EQ(w->sindex, 0);
  // One flag for each radio button of the direction group. The third belongs to the template
  // options and stays hidden at first.
  EXPECT_EQ(w->hor_ver->flags(), (std::vector<bool>{true, false, false}));
  EXPECT_FALSE(w->hor_ver->member(2)->isVisible());
  EXPECT_FALSE(w->facing->isChecked());
  EXPECT_TRUE(w->cover->isEnabled());
  EXPECT_FALSE(w->cover->isChecked());
  EXPECT_EQ(w->jpages->text(), "");
  for (QLabel* l : w->unit_label) EXPECT_EQ(l->text(), "in");
  EXPECT_EQ(w->stroke_color_picker->currentText(), "None");
  EXPECT_EQ(w->stroke_col->text(), "None");
  for (QWidget* hidden : std::initializer_list<QWidget*>{
           w->left_right, w->right_left, w->constant_start, w->constant_end, w->template_oe, w->template_oe_f,
           w->template_, w->template_f, w->mpages, w->Label24, w->stroke_col, w->progress})
    EXPECT_FALSE(hidden->isVisible());
  EXPECT_EQ(w->action_button->text(), "Join Pages");
}

// Walks through the options in one window, so each step starts from the state the previous one
// left. The order of the blocks matters.
TEST_F(JoinWindow, OptionsInterlock) {
  open();
  w->left_right->setChecked(true);
  w->jpages->setText("2");
  EXPECT_FALSE(w->left_right->isChecked());
  EXPECT_TRUE(w->left_right->isEnabled());
  w->right_left->setChecked(true);
  w->left_right->setChecked(true);
  EXPECT_FALSE(w->right_left->isChecked());
  // The text is taken as typed: the trailing space makes it a different entry from a plain 2.
  w->jpages->setText("2 ");
  EXPECT_FALSE(w->right_left->isEnabled());

  w->hor_ver->member(1)->click();
  EXPECT_EQ(w->sindex, 1);
  EXPECT_EQ(w->left_right->text(), "Top & Bottom");
  // Facing pages fix the grouping and the direction themselves, so the page field is emptied and
  // locked and the direction returns to side by side.
  w->facing->click();
  EXPECT_EQ(w->jpages->text(), "");
  EXPECT_FALSE(w->jpages->isEnabled());
  EXPECT_EQ(w->sindex, 0);
  w->facing->click();
  EXPECT_TRUE(w->jpages->isEnabled());
  EXPECT_FALSE(w->cover->isEnabled());

  // The template options exclude one another, and choosing one selects the hidden third direction.
  // Clearing the last of them returns the direction to 0.
  w->template_->setChecked(true);
  w->template_f->setChecked(true);
  EXPECT_FALSE(w->template_->isChecked());
  EXPECT_EQ(w->sindex, 2);
  EXPECT_EQ(w->right_left->text(), "Front & Back");
  EXPECT_EQ(w->jpages->text(), "1");
  EXPECT_FALSE(w->mpages->isHidden());
  w->template_oe->setChecked(true);
  EXPECT_TRUE(w->mpages->isHidden());
  w->template_oe->setChecked(false);
  EXPECT_EQ(w->sindex, 0);

  w->constant_start->setChecked(true);
  EXPECT_FALSE(w->jpages->isEnabled());
  EXPECT_EQ(w->jpages->text(), "");
  w->constant_end->setChecked(true);
  EXPECT_FALSE(w->constant_start->isChecked());
}

// One file written is named in the closing message, while several are only counted. Files that
// failed are listed below it.
TEST_F(JoinWindow, MessagesCountTheFilesWritten) {
  open();
  common::unit = "pt";
  common::input_files = {writeNumberedPdf(dir.file("a.pdf"), 2)};
  w->do_action();
  EXPECT_EQ(ui.messages, std::vector<std::string>{"Joined file a_joined.pdf created."});
  EXPECT_EQ(w->mess, "Joined file a_joined.pdf created.");
  ui.clearRecords();
  w->jpages->setText("1,3");
  common::input_files = {writeNumberedPdf(dir.file("b.pdf"), 3), writeNumberedPdf(dir.file("c.pdf"), 2),
                         writeNumberedPdf(dir.file("d.pdf"), 4)};
  w->do_action();
  // The message about c.pdf comes as soon as it fails, and the batch goes on. The closing message
  // then counts b.pdf and d.pdf.
  EXPECT_EQ(ui.messages,
            (std::vector<std::string>{"Join pages: page 3 of the group \"1,3\" is not in c.pdf, which has 2 pages.",
                                      "2 files joined\n\nNot processed (see the messages before): c.pdf."}));
  EXPECT_FALSE(fileExists(dir.file("c_joined.pdf")));

  // The one file written is named, also when a later file of the batch failed.
  ui.clearRecords();
  w->jpages->clear();
  testsupport::FixturePage bare = testsupport::makePage(300, 400);
  // Without a media box the page has no size, so e.pdf fails after a.pdf has already been written.
  bare.noMedia = true;
  testsupport::writePdf(dir.file("e.pdf"), {bare, testsupport::makePage(300, 400)});
  common::input_files = {dir.file("a.pdf"), dir.file("e.pdf")};
  w->do_action();
  EXPECT_EQ(ui.messages, (std::vector<std::string>{"Page 1 of e.pdf has no size.",
                                                   "Joined file a_joined.pdf created.\n\nNot processed (see the "
                                                   "messages before): e.pdf."}));
}

// The recorded line is compared as a whole, since the item names and their order are the format
// that a replay reads. Note that the value of bleed_len is stored under cut_marks.
TEST_F(JoinWindow, RecordsItsEighteenItems) {
  open();
  w->hor_ver->member(1)->click();
  w->gutter->setText("5");
  w->bleed_len->setText("3");
  w->stroke_color_picker->setCurrentIndex(1);
  // With this mode and an open output script, do_action() also records the step.
  common::script_mode = "n";
  ASSERT_TRUE(common::script_out.open(dir.file("rec.sts"), false));
  common::input_files = {writeNumberedPdf(dir.file("a.pdf"), 2)};
  w->do_action();
  common::script_out.close();
  EXPECT_EQ(readFile(dir.file("rec.sts")),
            "join\njpages~|left_right~0|right_left~0|facing~0|cover~0|constant_start~0|constant_end~0|template_oe~0|"
            "template_oe_f~0|template~0|template_f~0|mpages~|hor_ver~0,1,0|gutter~5|bleed~0|cut_marks~3|"
            "stroke_color_picker~1|stroke_col~0 0 0 1\n");
  // The input list now holds the output, so a following step would work on the joined file.
  EXPECT_EQ(common::input_files, std::vector<common::Path>{dir.file("a_joined.pdf")});
}

// The step leaves out some items, such as gutter and bleed, and still has to run. The script and
// its mode are set before open(), which loads the values into the window.
TEST_F(JoinWindow, ReplayedMergeStepOverlaysTheLastPage) {
  writeFile(dir.file("step.sts"),
            "jpages~|left_right~1|facing~0|template~1|mpages~Odd|hor_ver~0,0,1|cut_marks~0|stroke_color_picker~9|"
            "stroke_col~0 1 0 0\n");
  ASSERT_TRUE(common::script_in.open(dir.file("step.sts")));
  common::script_mode = "r";
  common::unit = "pt";
  writePdf(dir.file("a.pdf"), {makePage(200, 300), makePage(200, 300), makePage(100, 100)});
  common::input_files = {dir.file("a.pdf")};
  open();
  EXPECT_EQ(w->sindex, 2);
  EXPECT_TRUE(w->template_->isChecked());
  EXPECT_FALSE(w->mpages->isHidden());
  EXPECT_EQ(w->mpages->text(), "Odd");
  EXPECT_EQ(w->stroke_col->text(), "0 1 0 0");  // the recorded custom colour survives
  // The replay runs and closes the window by itself. The pointer may be null by then, so it is
  // tested before is_closed().
  ASSERT_TRUE(pagetest::wait_until([&] { return !w || w->is_closed(); }));
  EXPECT_TRUE(ui.messages.empty());
  auto out = inspectPdf(dir.file("a_joined.pdf"));
  ASSERT_EQ(out.pageCount(), 2);  // [3,1] [2]
  EXPECT_EQ(out.pages[0].leafForms().size(), 2u);
  // The width stays at 200 and does not grow to 300, so the last page was laid over the first and
  // not placed beside it.
  EXPECT_NEAR(out.pages[0].media.width(), 200, 0.01);
  EXPECT_EQ(out.pages[1].leafForms().size(), 1u);
}

}  // namespace
