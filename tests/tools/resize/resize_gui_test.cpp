// The resize window: its three modes and their interlocks, the margin check, and the step
// recorded with units and replayed in another unit.
#include "tools/resize/gui/resize_window.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include "controls/color_picker.h"
#include "controls/measure.h"
#include "controls/page_list.h"
#include "support/fixtures.h"
#include "support/pdf_inspector.h"
#include "tools/pagetools/window_test_helpers.h"

using namespace testsupport;

namespace {

// Drives the resize window through its controls and checks what they show, what a run writes and
// what a recorded step holds. A test sets the unit, script mode and input files in the globals of
// common, then opens the window or calls do_action. Recording goes to script_out; replay reads
// script_in, fills the controls on opening, runs later by itself and closes the window. For
// replay, the step file, mode and inputs must therefore be in place before open().
class ResizeWindow : public pagetest::WindowTest<resize, resize_instance> {
 protected:
  // The base resets the unit only when it is empty, so a "pt" or "in" left by an earlier test has
  // to be replaced here.
  void SetUp() override {
    WindowTest::SetUp();
    common::unit = "mm";
  }
  // sendEvent delivers the key at once, without focus or an event loop, so the caller can check
  // the result on its next line.
  void press_return(QLineEdit* field) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
    QApplication::sendEvent(field, &press);
  }
};

TEST_F(ResizeWindow, OpensInMarginsModeAnchoredAtTheCentre) {
  open();
  EXPECT_EQ(w->windowTitle(), "Resize Pages");
  EXPECT_EQ(w->anchor_index, 4);
  EXPECT_TRUE(w->anchor->isSelected(4));
  EXPECT_FALSE(w->anchor_box->isVisible());
  EXPECT_FALSE(w->max->isVisible());
  EXPECT_FALSE(w->pg_no->isVisible());
  EXPECT_EQ(w->pg_no->text(), "All");
  EXPECT_TRUE(w->sides->isSelected(2));
  EXPECT_EQ(w->fill_color_picker->currentText(), "White");
  EXPECT_EQ(w->fill_col->text(), "0 0 0 0");
  EXPECT_EQ(w->font_size->text(), "10");
  EXPECT_EQ(w->Label13->text(), "mm");
  EXPECT_EQ(w->label_left->text(), "Left");
}

TEST_F(ResizeWindow, ModesSwitchTheirControls) {
  common::unit = "pt";
  open();
  w->as_bleed->setChecked(true);
  // Bleed fills in 2 mm on each side, shown in the current unit: 2 / 25.4 × 72 = 5.67 pt.
  for (QLineEdit* f : std::initializer_list<QLineEdit*>{w->topm, w->leftm, w->rightm, w->bottomm})
    EXPECT_EQ(f->text(), "5.67");
  EXPECT_FALSE(w->fill_color_picker->isVisible());
  // Moved off the centre first, so that index 4 below proves that entering set size puts the
  // anchor back.
  w->anchor->select(0);
  w->set_size->setChecked(true);  // bleed ends first, then set size begins
  EXPECT_FALSE(w->as_bleed->isChecked());
  EXPECT_TRUE(w->fill_color_picker->isVisible());
  // Set size reuses the margin fields: the left one holds the width and the right one the height.
  EXPECT_EQ(w->label_left->text(), "Width");
  EXPECT_FALSE(w->topm->isVisible());
  EXPECT_TRUE(w->anchor_box->isVisible());
  EXPECT_EQ(w->anchor_index, 4);
  EXPECT_EQ(w->leftm->text(), "");
  w->max->setChecked(true);
  // Ticking one limit unticks the other, and the word in the locked field says which is in force;
  // unticking it empties and unlocks the field.
  w->min->setChecked(true);
  EXPECT_FALSE(w->max->isChecked());
  EXPECT_EQ(w->leftm->text(), "min");
  EXPECT_FALSE(w->rightm->isEnabled());
  w->min->setChecked(false);
  EXPECT_EQ(w->leftm->text(), "");
  EXPECT_TRUE(w->leftm->isEnabled());
  w->leftm->setText("120");
  // Return in the width field copies the width to the height, which makes a square page.
  press_return(w->leftm);
  EXPECT_EQ(w->rightm->text(), "120");
  w->sides->select(3);
  EXPECT_EQ(w->pg_no->text(), "1");
  // A single letter, in either case, is completed to a mirroring choice that names its side last.
  w->pg_no->setText("l");
  EXPECT_EQ(w->pg_no->text(), "Right,Left");
  w->pg_no->setText("T");
  EXPECT_EQ(w->pg_no->text(), "Bottom,Top");
  w->desc->setText("[page]");
  // A caption needs a font size, so emptying the size empties the caption too.
  w->font_size->clear();
  EXPECT_EQ(w->desc->text(), "");
}

TEST_F(ResizeWindow, MarginLettersStopTheRunBeforeAnyFile) {
  open();
  common::script_mode = "n";
  // Recording is on so that the empty file at the end proves a refused run leaves no step behind.
  ASSERT_TRUE(common::script_out.open(dir.file("rec.sts"), false));
  common::input_files = {writeNumberedPdf(dir.file("a.pdf"), 1)};
  w->topm->setText("max");
  w->do_action();
  common::script_out.close();
  EXPECT_EQ(ui.messages, std::vector<std::string>{"Margin details not available"});
  EXPECT_FALSE(fileExists(dir.file("a_resized.pdf")));
  EXPECT_EQ(readFile(dir.file("rec.sts")), "");
}

TEST_F(ResizeWindow, RecordsMeasuresWithTheirUnitAndReplaysThemInAnother) {
  open();
  common::script_mode = "n";
  ASSERT_TRUE(common::script_out.open(dir.file("rec.sts"), false));
  common::input_files = {writeNumberedPdf(dir.file("a.pdf"), 1)};
  w->topm->setText("25.40");
  w->leftm->setText("5.00");
  w->rightm->setText("5.00");
  w->cut_mark_length->setText("3.00");
  w->desc->setText("[filename]");
  w->do_action();
  common::script_out.close();
  EXPECT_EQ(ui.messages, std::vector<std::string>{"Resized a_resized.pdf file created."});
  const std::string recorded = readFile(dir.file("rec.sts"));
  // Each measure carries its unit, even an empty one, which is written as "mm" alone. The caption
  // keeps its placeholder unexpanded, so a replay can fill in its own file name.
  EXPECT_EQ(recorded,
            "resize\nas_bleed~0|set_size~0|max~0|min~0|topm~25.40mm|leftm~5.00mm|rightm~5.00mm|bottomm~mm|"
            "cut_mark_length~3.00mm|fill_color_picker~2|fill_col~0 0 0 0|font_size~10|desc~[filename]|"
            "anchor~0,0,0,0,1,0,0,0,0|sides~0,0,1,0|pg_no~All\n");
  w->close();
  // No event loop runs between here and the next open(), so the pending deletion of the old window
  // is carried out by hand.
  pagetest::flush_deletes();

  common::unit = "in";
  // 254 mm by 127 mm is 10 by 5 inches, or 720 by 360 pt. The top margin is still in the line but
  // adds nothing in set size mode.
  writeFile(dir.file("step.sts"),
            "as_bleed~0|set_size~1|max~0|min~0|topm~25.40mm|leftm~254.00mm|rightm~127mm|bottomm~mm|"
            "cut_mark_length~mm|fill_color_picker~1|fill_col~0 0 0 1|font_size~10|desc~|"
            "anchor~0,0,0,0,0,0,1,0,0|sides~0,0,1,0|pg_no~All\n");
  ASSERT_TRUE(common::script_in.open(dir.file("step.sts")));
  common::script_mode = "r";
  writePdf(dir.file("b.pdf"), {makePage(144, 72)});
  common::input_files = {dir.file("b.pdf")};
  ui.clearRecords();
  open();
  EXPECT_TRUE(w->set_size->isChecked());
  // Read straight after open(): the fields are already loaded and converted, 254 / 25.4 = 10.00.
  EXPECT_EQ(w->leftm->text(), "10.00");
  EXPECT_EQ(w->rightm->text(), "5.00");
  // The bare "mm" comes back as an empty field, not as zero.
  EXPECT_EQ(w->bottomm->text(), "");
  EXPECT_EQ(w->anchor_index, 6);
  EXPECT_TRUE(pagetest::wait_until([&] { return w.isNull() || w->is_closed(); }));
  EXPECT_TRUE(ui.messages.empty());
  // The output replaces the input in the list, so a following step would work on the resized file.
  EXPECT_EQ(common::input_files, std::vector<common::Path>{dir.file("b_resized.pdf")});
  const InspectedPdf r = inspectPdf(dir.file("b_resized.pdf"));
  EXPECT_NEAR(r.pages[0].media.width(), 720, 0.01);
  EXPECT_NEAR(r.pages[0].media.height(), 360, 0.01);
  const Box placed = r.pages[0].leafForms()[0]->pageBox;
  EXPECT_NEAR(placed.left, 0, 0.01);
  EXPECT_NEAR(placed.bottom, 0, 0.01);
  // Anchor 6 is the bottom left corner, so only the bands above and to the right of the page are
  // left to fill.
  ASSERT_EQ(r.pages[0].filledPaths().size(), 2u);
  EXPECT_TRUE(r.pages[0].filledPaths()[0]->fillColour.isCmyk(0, 0, 0, 1));
}

}  // namespace
