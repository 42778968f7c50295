// The booklet window: its section fields and option interlocks, its runs and its script step.
#include "imposition/booklet/gui/centre_pin_window.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

#include "controls/color_picker.h"
#include "controls/measure.h"
#include "support/fixtures.h"
#include "support/pdf_inspector.h"
#include "tools/pagetools/window_test_helpers.h"

using namespace testsupport;

namespace {

// Drives the booklet window through its widgets, as a user would, and checks what the other
// widgets, the messages and the written PDFs then show. Each test calls open(), which leaves the
// window in w, then sets fields so that their handlers run, and some go on to do_action() to
// impose real files from the temporary folder. Unit, script mode, script streams and the batch of
// input files are globals in common, so they must be set before the step that reads them. Loops
// that open several windows close each one and flush pending deletes before the next.
class CentrePinWindow : public pagetest::WindowTest<centre_pin, centre_pin_instance> {
 protected:
  // The unit is saved before it is overwritten, because some tests switch it to inches or points
  // and TearDown has to put back what was there.
  void SetUp() override {
    WindowTest::SetUp();
    saved_unit = common::unit;
    common::unit = "mm";
    common::tolerance = 1;
  }
  void TearDown() override {
    WindowTest::TearDown();
    common::unit = saved_unit;
  }
  // Feeds one step line to a new window. The script must be open and the mode "r" before open(),
  // since the window takes its values while opening; both are reset afterwards, so a later
  // do_action() runs as an ordinary one. A failed ASSERT here leaves only this helper, not the
  // calling test.
  void replay(const std::string& line) {
    writeFile(dir.file("step.sts"), line + "\n");
    ASSERT_TRUE(common::script_in.open(dir.file("step.sts")));
    common::script_mode = "r";
    open();
    common::script_in.close();
    common::script_mode.clear();
  }
  std::string saved_unit;
};

TEST_F(CentrePinWindow, OpensInTheSaddleStitchState) {
  for (const char* unit : {"mm", "in"}) {
    SCOPED_TRACE(unit);
    // Set before open() so that the new window builds its labels and default width in this unit.
    common::unit = unit;
    open();
    EXPECT_TRUE(w->hor->isSelected(0));
    EXPECT_FALSE(w->last_rotate->isEnabled());
    EXPECT_EQ(w->Label13->text(), "SADDLE STITCH");
    EXPECT_FALSE(w->min_pages->isEnabled());
    EXPECT_EQ(w->odd_sec_no->text(), "1");
    EXPECT_EQ(w->Label23->text(), "section before last");
    EXPECT_EQ(w->bleed->text(), "");
    EXPECT_FALSE(w->centre_bleed->isEnabled());
    EXPECT_FALSE(w->creep_scale->isEnabled());
    EXPECT_EQ(w->cut_color->text(), "None");
    EXPECT_EQ(w->scut_color->text(), "None");
    EXPECT_TRUE(w->sec_mark->isHidden());
    // The default mark width is 1 mm in either unit: 1 / 25.4 = 0.039, shown as 0.04 in.
    EXPECT_EQ(w->sm_width->text(), common::unit == "mm" ? "1.00" : "0.04");
    for (QLabel* l : w->unit_label) EXPECT_EQ(l->text(), QString(unit));
    w->close();
    pagetest::flush_deletes();
  }
}

TEST_F(CentrePinWindow, SectionFieldsSwitchThePlan) {
  struct Case {
    const char* unit;
    std::function<void(centre_pin*)> act;
    const char* label;
    const char* min_pages;
    bool min_enabled, custom_enabled, marks_shown;
    const char* sm_width;
  };
  // Each case starts from a fresh window. A section size of 16 brings a minimum of 4 and a 3 mm
  // mark width, which is 0.12 in. Text that is no number counts as no section size, while "-8"
  // still changes the label but enables no minimum and shows no marks.
  const std::vector<Case> cases = {
      {"mm", [](centre_pin* win) { win->sec_pages->setText("16"); }, "SECTION SEWED", "4", true, false, true, "3.00"},
      {"in", [](centre_pin* win) { win->sec_pages->setText("16"); }, "SECTION SEWED", "4", true, false, true, "0.12"},
      {"mm",
       [](centre_pin* win) {
         // Clearing the size returns to saddle stitch and hides the marks, but the width stays at
         // 3.00 instead of going back to 1.00.
         win->sec_pages->setText("16");
         win->sec_pages->setText("");
       },
       "SADDLE STITCH", "", false, true, false, "3.00"},
      {"mm", [](centre_pin* win) { win->sec_pages->setText("-8"); }, "SECTION SEWED", "", false, true, false, "1.00"},
      {"mm", [](centre_pin* win) { win->sec_pages->setText("abc"); }, "SADDLE STITCH", "", false, true, false, "1.00"},
      // Custom sections and a changed minimum also draw 3 mm section marks, in every unit.
      {"in", [](centre_pin* win) { win->custom_sec->setText("8x16,1x8"); }, "SECTION SEWED", "4", true, true, true,
       "0.12"},
      {"pt",
       [](centre_pin* win) {
         // The width is set to 1 between the two page fields, so the expected 8.50 can only come
         // from the changed minimum: 3 mm x 72 / 25.4 = 8.50 pt.
         win->sec_pages->setText("16");
         win->sm_width->setText("1");
         win->min_pages->setText("8");
       },
       "SECTION SEWED", "8", true, false, true, "8.50"},
      {"mm",
       [](centre_pin* win) {
         // The custom plan comes first, so its marks are already on when a section size of 1
         // empties the minimum and disables both fields; the marks stay.
         win->custom_sec->setText("8x16");
         win->sec_pages->setText("1");
       },
       "SECTION SEWED", "", false, false, true, "3.00"},
  };
  for (const auto& c : cases) {
    common::unit = c.unit;
    open();
    c.act(w);
    EXPECT_EQ(w->Label13->text(), c.label);
    EXPECT_EQ(w->min_pages->text(), c.min_pages);
    EXPECT_EQ(w->min_pages->isEnabled(), c.min_enabled);
    EXPECT_EQ(w->odd_sec_no->isEnabled(), c.min_enabled);
    EXPECT_EQ(w->custom_sec->isEnabled(), c.custom_enabled);
    // isHidden() reports the widget's own hidden state, so the result does not depend on whether
    // its parent window is on screen.
    EXPECT_EQ(!w->sec_mark->isHidden(), c.marks_shown);
    EXPECT_EQ(w->sec_mark->isChecked(), c.marks_shown);
    EXPECT_EQ(w->sm_width->text(), c.sm_width);
    w->close();
    pagetest::flush_deletes();
  }
}

TEST_F(CentrePinWindow, HidingTheSectionMarksKeepsTheirSettings) {
  open();
  w->sec_pages->setText("16");
  w->sm_width->setText("5");
  // Choosing a row in the picker fills the colour field beside it; row 3 gives "0 1 1 0", which
  // must survive the hiding below.
  w->scut_color_picker->setCurrentIndex(3);
  w->sec_pages->setText("");
  EXPECT_TRUE(w->sm_width->isHidden());
  EXPECT_EQ(w->sm_width->text(), "5");
  EXPECT_EQ(w->scut_color->text(), "0 1 1 0");
}

TEST_F(CentrePinWindow, OptionInterlocks) {
  open();
  // The label is singular for the default of 1; both 2 and an empty field give the plural.
  w->odd_sec_no->setText("2");
  EXPECT_EQ(w->Label23->text(), "sections before last");
  w->odd_sec_no->setText("");
  EXPECT_EQ(w->Label23->text(), "sections before last");

  // Choosing row 1 enables the last page rotation and ticks it. Setting a section size then
  // unticks it, and going back to row 0 disables it.
  w->hor->select(1);
  EXPECT_TRUE(w->last_rotate->isEnabled());
  EXPECT_TRUE(w->last_rotate->isChecked());
  w->sec_pages->setText("16");
  EXPECT_FALSE(w->last_rotate->isChecked());
  w->hor->select(0);
  EXPECT_FALSE(w->last_rotate->isEnabled());

  // A value typed in mm or inches is converted to the current unit, so 0.5in becomes 12.70 mm. One
  // in points stays as typed, yet still counts as a bleed and ticks the centre option.
  const std::vector<std::pair<const char*, const char*>> bleeds = {
      {"3mm", "3.00"}, {"0.5in", "12.70"}, {"10pt", "10pt"}};
  for (auto [typed, shown] : bleeds) {
    w->bleed->setText(typed);
    EXPECT_EQ(w->bleed->text(), shown);
    EXPECT_TRUE(w->centre_bleed->isChecked());
    EXPECT_TRUE(w->centre_bleed->isEnabled());
  }
  w->bleed->setText("0");
  EXPECT_FALSE(w->centre_bleed->isChecked());
  EXPECT_FALSE(w->centre_bleed->isEnabled());

  // Thickness is shown with three decimals. Unlike a bleed, it only makes its dependent option
  // available and leaves the ticking to the user; clearing it unticks and disables that option.
  w->thick->setText("0.2mm");
  EXPECT_EQ(w->thick->text(), "0.200");
  EXPECT_TRUE(w->creep_scale->isEnabled());
  EXPECT_FALSE(w->creep_scale->isChecked());
  w->creep_scale->setChecked(true);
  w->thick->setText("");
  EXPECT_FALSE(w->creep_scale->isChecked());
  EXPECT_FALSE(w->creep_scale->isEnabled());

  // Ticking the cut marks also ticks the second set only when there is extra space. The box is
  // cleared before the second try because setting a checked box to checked again emits no toggle.
  w->cut_marks->setChecked(true);
  EXPECT_FALSE(w->ecut_marks->isChecked());
  w->cut_marks->setChecked(false);
  w->extra->setText("3");
  w->cut_marks->setChecked(true);
  EXPECT_TRUE(w->ecut_marks->isChecked());
  w->cut_marks->setChecked(false);
  EXPECT_FALSE(w->ecut_marks->isChecked());
}

TEST_F(CentrePinWindow, RunsABatchAndReportsTheSections) {
  open();
  // 37 pages need 3 blanks to reach 40, a multiple of 4. With sections of 16 and a minimum of 4,
  // the plan is 16 + 4 + 4 + 16, and two pages to a side give 20 sides.
  const std::string a = writeNumberedPdf(dir.file("a.pdf"), 37, 200, 300);
  common::input_files = {a};
  w->sec_pages->setText("16");
  // The answer is queued before the run, because the question about blanks is asked inside
  // do_action().
  ui.answer(true);
  w->do_action();
  EXPECT_EQ(ui.all, (std::vector<std::string>{"Add 3 blank pages at the end and proceed ?",
                                              "Imposed file a_imposed.pdf created.\nSection details : 1x16,2x4,1x16"}));
  EXPECT_EQ(pageCount(dir.file("a_imposed.pdf")), 20);
  EXPECT_EQ(w->ipage.front(), "16,1");
  EXPECT_EQ(w->action_button->text(), "Impose Pages");

  // A refusal comes before any file; an answered "No" counts no file.
  w->sec_pages->setText("18");
  ui.clearRecords();
  w->do_action();
  EXPECT_EQ(ui.all, std::vector<std::string>{"Pages per section should be in multiples of 4."});

  w->sec_pages->setText("");
  // With blanks allowed in advance, the 37-page file raises no question, so the summary is the
  // only message. The 8-page file fills 4 sides.
  w->add_blanks->setChecked(true);
  common::input_files = {a, writeNumberedPdf(dir.file("b.pdf"), 8, 200, 300)};
  ui.clearRecords();
  w->do_action();
  EXPECT_EQ(ui.all, std::vector<std::string>{"2 files imposed."});
  EXPECT_EQ(pageCount(dir.file("b_imposed.pdf")), 4);
}

TEST_F(CentrePinWindow, RecordsItsStep) {
  open();
  w->hor->select(1);
  w->add_blanks->setChecked(true);
  // Set after row 1 is chosen, this clears the rotation tick, which is why the recorded line holds
  // last_rotate~0.
  w->sec_pages->setText("16");
  w->desc->setText("[filename] [date]");
  w->bleed->setText("3");
  w->extra->setText("12.00");
  w->thick->setText("0.1");
  w->cut_marks->setChecked(true);
  w->cut_color_picker->setCurrentIndex(1);
  w->ecut_marks->setChecked(true);
  w->ecut_color_picker->setCurrentIndex(1);
  common::input_files = {writeNumberedPdf(dir.file("a.pdf"), 32, 200, 300)};
  // Mode "n" makes do_action() record its step, so the mode and the output script must both be
  // ready before the run.
  common::script_mode = "n";
  ASSERT_TRUE(common::script_out.open(dir.file("rec.sts"), false));
  w->do_action();
  common::script_out.close();
  // Values are recorded as the fields show them: "3" and "12.00" keep their own form, and the
  // placeholders in the description are not expanded.
  const std::string line =
      "hor~0,1|last_rotate~0|add_blanks~1|before_last~0|sec_pages~16|min_pages~4|odd_sec_no~1|desc~[filename] "
      "[date]|bleed~3|centre_bleed~1|extra~12.00|thick~0.1|creep_scale~0|cut_marks~1|cut_color_picker~1|cut_color~0 "
      "0 0 1|ecut_marks~1|ecut_color_picker~1|ecut_color~0 0 0 1";
  EXPECT_EQ(readFile(dir.file("rec.sts")), "centre_pin\n" + line + "\n");
  // After the run the batch names the output instead of the input, so a following step would work
  // on the imposed file.
  EXPECT_EQ(common::input_files[0], common::Path(dir.file("a_imposed.pdf")));
  // Read now, because the replayed run writes to the same output name.
  const std::string recorded = inspectPdf(dir.file("a_imposed.pdf")).pages[3].content;

  // Replayed, the step leaves the window as recorded and writes the same sheets.
  w->close();
  pagetest::flush_deletes();
  replay(line);
  EXPECT_TRUE(w->hor->isSelected(1));
  EXPECT_EQ(w->sec_pages->text(), "16");
  EXPECT_TRUE(w->centre_bleed->isChecked());
  EXPECT_TRUE(w->ecut_marks->isChecked());
  EXPECT_EQ(w->cut_color->text(), "0 0 0 1");
  EXPECT_EQ(w->script_params(), line);
  // The first run left its own output in the batch; without this reset the replay would impose the
  // imposed file again.
  common::input_files = {dir.file("a.pdf")};
  w->do_action();
  EXPECT_EQ(inspectPdf(dir.file("a_imposed.pdf")).pages[3].content, recorded);
}

TEST_F(CentrePinWindow, ReplayRunsTheHandlersInLineOrder) {
  struct Case {
    std::string line;
    bool last_rotate;
    int cut_row;
    std::string cut_color, desc;
  };
  // The description cases also show where a value ends: a second ~ cuts "A~B" to "A", and a |
  // starts a new item, so the lone "B" is ignored. In the last case the colour field takes its own
  // value while the picker stays at row 0.
  const std::vector<Case> cases = {
      // The section fields' handlers clear the turned last page set before them...
      {"hor~0,1|last_rotate~1|sec_pages~16|min_pages~8", false, 0, "None", ""},
      // ...but not one set after them; keys ignore case.
      {"HOR~0,1|sec_pages~16|min_pages~8|Last_Rotate~1", true, 0, "None", ""},
      // A picker row is the whole part of the value; a row that does not exist leaves the picker.
      {"cut_color_picker~3.9|desc~A~B", false, 3, "0 1 1 0", "A"},
      {"cut_color_picker~99|cut_color~0.5 0 0 0|desc~A|B", false, 0, "0.5 0 0 0", "A"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    replay(c.line);
    EXPECT_EQ(w->last_rotate->isChecked(), c.last_rotate);
    EXPECT_EQ(w->cut_color_picker->currentIndex(), c.cut_row);
    EXPECT_EQ(w->cut_color->text().toStdString(), c.cut_color);
    EXPECT_EQ(w->desc->text().toStdString(), c.desc);
    w->close();
    pagetest::flush_deletes();
  }
}

TEST_F(CentrePinWindow, SaysWhatTheStepCannotCarry) {
  const std::string custom =
      "Custom Sections are not recorded in the script step: the replayed step plans the book from Pages / "
      "section instead.";
  const std::string rotate =
      "Rotate Last Page is not kept by the script step for a book in sections: the replayed step leaves the last "
      "page unturned.";
  const std::string marks =
      "Section marker settings are not recorded in the script step: the replayed step draws 3 mm section marks in "
      "no set colour.";
  struct Case {
    std::function<void(centre_pin*)> set;
    std::vector<std::string> notes;
  };
  const std::vector<Case> cases = {
      {[](centre_pin* win) { win->custom_sec->setText("2x16"); }, {custom}},
      {[](centre_pin* win) {
         // The rotation is ticked last because setting the section size clears it. It then differs
         // from what a replay would give, as does the unticked section mark, so two notes are due,
         // in this order.
         win->hor->select(1);
         win->sec_pages->setText("16");
         win->last_rotate->setChecked(true);
         win->sec_mark->setChecked(false);
       },
       {rotate, marks}},
      {[](centre_pin* win) {
         // Here the section size has already cleared the rotation and the marks keep their
         // defaults, so the replay loses nothing and no note appears.
         win->hor->select(1);
         win->sec_pages->setText("16");
       },
       {}},
  };
  for (const auto& c : cases) {
    open();
    c.set(w);
    // 32 pages make two full sections of 16, so no question about blanks joins the messages.
    common::input_files = {writeNumberedPdf(dir.file("a.pdf"), 32, 200, 300)};
    common::script_mode = "n";
    ASSERT_TRUE(common::script_out.open(dir.file("rec.sts"), false));
    ui.clearRecords();
    w->do_action();
    common::script_out.close();
    common::script_mode.clear();
    ASSERT_FALSE(ui.messages.empty());
    // The last message is the result of the run itself; the notes are those before it. The ASSERT
    // above keeps end() - 1 valid.
    EXPECT_EQ(std::vector<std::string>(ui.messages.begin(), ui.messages.end() - 1), c.notes);
    w->close();
    pagetest::flush_deletes();
  }
}

TEST_F(CentrePinWindow, ScriptRunGoesPastAMissingOrFailedFile) {
  open();
  // Set after open(), so the window starts from its defaults and only the run behaves as part of a
  // script: problems go to the failure list instead of a message.
  common::script_mode = "r";
  // The empty path stands first to show that the run goes on to the next file. Entries are counted
  // from 1, and the batch afterwards holds only what was written.
  common::input_files = {common::Path(), writeNumberedPdf(dir.file("a.pdf"), 8, 200, 300)};
  w->do_action();
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_EQ(pagetest::failures(), std::vector<std::string>{" at centre_pin: entry 1 of the batch names no file."});
  EXPECT_EQ(common::input_files, common::PathList{dir.file("a_imposed.pdf")});

  // A file that cannot be imposed leaves the batch with the writer's message as its reason.
  common::script_failures.clear();
  makeNotPdf(dir.file("bad.pdf"));
  // a.pdf from the first half is used again after the bad file, so its output in the batch shows
  // that the failure did not end the run.
  common::input_files = {dir.file("bad.pdf"), dir.file("a.pdf")};
  open();
  w->do_action();
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_EQ(
      pagetest::failures(),
      std::vector<std::string>{"bad.pdf at centre_pin: Unable to open bad.pdf : the file is not a PDF or is damaged."});
  EXPECT_EQ(common::input_files, common::PathList{dir.file("a_imposed.pdf")});
}

}  // namespace
