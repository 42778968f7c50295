// The n-up window: its opening, the option interlocks, presets, units and the job description.
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <functional>

#include "controls/get_input.h"
#include "controls/help_windows.h"
#include "controls/modal.h"
#include "ups_window_fixture.h"

using upstest::boxes;
using upstest::fields;

namespace {

// Drives the n-up window through its widgets and reads the effect back as lines of text. In these
// a disabled field ends in /d, and a box shows 1 or 0 for its tick, then e or d for enabled or
// disabled. What the window takes on opening, such as the unit and the preset records, must be in
// the common globals before open() or reopen(); after that the tests act on w and find messages in
// ui. Tables of cases either reopen the window, reset it by hand or build on the case before, so
// their loops are not interchangeable.
class UpsWindow : public upstest::UpsWindowTest {};

// Building the form runs no handler: before the opening the form's own values stand.
TEST_F(UpsWindow, FormBeforeOpening) {
  // The unit is inches, yet the expected text is in millimetres (315.00, label mm): the
  // constructor does not convert. Conversion belongs to the opening, so lengths read from a form
  // that was merely built are not in the current unit.
  common::unit = "in";
  // Built directly instead of through open(), which would run the very step this test has to stay
  // ahead of.
  ups_window form;
  EXPECT_EQ(fields({{"prt_wd", form.prt_wd},
                    {"opa_dia", form.opa_dia},
                    {"t_margin", form.t_margin},
                    {"r_offset", form.r_offset},
                    {"cut_mark_color", form.cut_mark_color},
                    {"job_color", form.job_color},
                    {"pdf_file", form.pdf_file}}),
            "prt_wd=315.00 opa_dia=4 t_margin=13.5 r_offset= cut_mark_color=0 0 0 1 job_color=0 0 0 1 pdf_file=/d");
  // Not even Custom is listed yet; the opening fills the names and puts Custom at index 0.
  EXPECT_EQ(form.set_names->count(), 0);
  EXPECT_EQ(form.unit->count(), 4);
  EXPECT_EQ(form.unit_label(10)->text(), "mm");
  EXPECT_EQ(boxes(form, {"duplex", "auto_rotate", "cut_marks", "sheet_outline", "auto"}),
            "duplex=1e auto_rotate=1e cut_marks=1e sheet_outline=0eh auto=0eh");
  EXPECT_FALSE(form.action_button->acceptDrops());
}

// Runs without sheet or plate records, so the values come from the opening itself. It differs from
// the bare form in visible ways: prt_wd goes from 315.00 to 310.00 and job_color from 0 0 0 1 to
// None.
TEST_F(UpsWindow, OpensWithItsDefaults) {
  common::copyright_text = "(c) Plivane";
  open();
  EXPECT_EQ(w->windowTitle(), "MULTIPLE COPIES");
  EXPECT_EQ(w->TabPanel1->tabText(0), "MULTIPLE COPIES");
  EXPECT_EQ(w->copyright_label->text(), "(c) Plivane");
  EXPECT_EQ(w->action_button->text().toStdString(), "Impose Pages");
  EXPECT_TRUE(w->action_button->acceptDrops());
  EXPECT_EQ(w->turn->text(), "Work && Turn");  // shown with one ampersand
  EXPECT_EQ(w->auto_rotate->text(), "Auto Rotate");
  // The whole string is compared, so the order of the names here must match the expected text.
  // sheet_outline and side_lay start disabled because they need a chosen plate.
  EXPECT_EQ(boxes(*w, {"duplex", "auto_rotate", "mixed", "r_mark", "fill_blanks", "sheet_centre", "auto",
                       "sheet_outline", "side_lay", "cut_marks", "inner", "head", "flip_back"}),
            "duplex=1e auto_rotate=1e mixed=0e r_mark=0eh fill_blanks=0eh sheet_centre=0eh auto=0eh "
            "sheet_outline=0dh side_lay=0dh cut_marks=1e inner=0e head=0e flip_back=0e");
  EXPECT_TRUE(w->progress->isHidden());
  EXPECT_EQ(fields({{"rows", w->rows},
                    {"columns", w->columns},
                    {"xg", w->xg},
                    {"yg", w->yg},
                    {"fold_h", w->fold_h},
                    {"fold_v", w->fold_v},
                    {"plate_desc", w->plate_desc},
                    {"plate_desc_size", w->plate_desc_size},
                    {"job_desc_size", w->job_desc_size}}),
            "rows= columns= xg= yg= fold_h=0 fold_v=0 plate_desc=/d plate_desc_size=36/d job_desc_size=10");
  // Without sheet presets the built-in Custom values stand, cut marks in black.
  EXPECT_EQ(w->set_names->count(), 1);
  EXPECT_EQ(w->set_names->currentText(), "Custom");
  EXPECT_EQ(fields({{"sh_wd", w->sh_wd},
                    {"sh_ht", w->sh_ht},
                    {"prt_wd", w->prt_wd},
                    {"prt_ht", w->prt_ht},
                    {"bleed", w->bleed},
                    {"bleed_length", w->bleed_length},
                    {"bleed_offset", w->bleed_offset},
                    {"cut_mark_color", w->cut_mark_color},
                    {"job_color", w->job_color}}),
            "sh_wd=320.00 sh_ht=475.00 prt_wd=310.00 prt_ht=450.00 bleed=0.00 bleed_length=1.00 "
            "bleed_offset=1.00 cut_mark_color=0 0 0 1 job_color=None");
  EXPECT_EQ(w->job_color_picker->currentText(), "None");
  EXPECT_EQ(w->plate_names->currentText(), "None");
  EXPECT_EQ(w->unit->currentIndex(), 0);
  // ASSERT stops the test at a missing label, since label 11 is dereferenced just below. Valid
  // indexes run from 0 to 11, and 12 is the first to give null.
  for (int i = 0; i < 12; ++i) ASSERT_NE(w->unit_label(i), nullptr) << i;
  EXPECT_EQ(w->unit_label(12), nullptr);
  // Hidden, but it still has to exist and carry the unit, because the unit tests read the text of
  // all twelve labels.
  EXPECT_TRUE(w->unit_label(11)->isHidden());
}

TEST_F(UpsWindow, OpeningLengthsFollowTheUnit) {
  struct Case {
    const char* unit;
    const char* expected;
  };
  const Case cases[] = {
      {"mm", "r_offset=3.00 opa_dia=4.00 s_margin=3.00 t_margin=12.50 w_margin=2.00 sh_wd=320.00 bleed_length=1.00"},
      {"in", "r_offset=0.12 opa_dia=0.16 s_margin=0.12 t_margin=0.49 w_margin=0.08 sh_wd=12.60 bleed_length=0.04"},
      {"cm", "r_offset=0.30 opa_dia=0.40 s_margin=0.30 t_margin=1.25 w_margin=0.20 sh_wd=32.00 bleed_length=0.10"},
      {"pt", "r_offset=8.50 opa_dia=11.34 s_margin=8.50 t_margin=35.43 w_margin=5.67 sh_wd=907.09 bleed_length=2.83"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.unit);
    // Set before reopen(), because the opening is what converts the defaults; a window already
    // open would keep its old lengths.
    common::unit = c.unit;
    reopen();
    EXPECT_EQ(fields({{"r_offset", w->r_offset},
                      {"opa_dia", w->opa_dia},
                      {"s_margin", w->s_margin},
                      {"t_margin", w->t_margin},
                      {"w_margin", w->w_margin},
                      {"sh_wd", w->sh_wd},
                      {"bleed_length", w->bleed_length}}),
              c.expected);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(w->unit_label(i)->text(), c.unit) << i;
  }
}

// Closing must take out just this module's entry: the list starts with launcher and ups, and
// launcher has to survive.
TEST_F(UpsWindow, ClosingLeavesNoHelpWindowAndFreesTheModule) {
  common::open_modules = {"launcher", "ups"};
  open();
  help_ups_instance()->show();
  // Without this check the later EXPECT_FALSE would also pass if the help window had never opened.
  ASSERT_TRUE(help_is_open("ups"));
  w->close();
  EXPECT_FALSE(help_is_open("ups"));
  EXPECT_EQ(common::open_modules, std::vector<std::string>{"launcher"});
}

// Rows and columns: the rotation caption, the automatic sheet size and fit to page.
TEST_F(UpsWindow, GridFieldsSetRotationAutoSizeAndFit) {
  struct Case {
    // The edits run in order, one setText each, because the outcome depends on the order as well
    // as on the final text.
    std::vector<std::pair<const char*, const char*>> edits;  // field ("rows"/"columns"), text
    const char* rotate_caption;
    const char* expected;
  };
  // Text in either grid field turns the caption to Rotate and unticks the box; emptying both
  // brings Auto Rotate back, ticked. The automatic size is enabled once both fields hold text,
  // even 0 or -1. Emptying rows before columns leaves fit to page ticked, while columns before
  // rows unticks it.
  const std::vector<Case> cases = {
      {{{"rows", "3"}}, "Rotate", "auto_rotate=0e auto=0dh fit_page=1eh"},
      {{{"rows", "3"}, {"columns", "4"}}, "Rotate", "auto_rotate=0e auto=0eh fit_page=1eh"},
      {{{"rows", "3"}, {"columns", "4"}, {"rows", "2"}}, "Rotate", "auto_rotate=0e auto=0eh fit_page=0eh"},
      {{{"rows", "3"}, {"columns", "4"}, {"columns", ""}, {"rows", ""}},
       "Auto Rotate",
       "auto_rotate=1e auto=0dh fit_page=0eh"},
      {{{"rows", "3"}, {"columns", "4"}, {"rows", ""}, {"columns", ""}},
       "Auto Rotate",
       "auto_rotate=1e auto=0dh fit_page=1eh"},
      {{{"columns", "2"}, {"rows", "-1"}}, "Rotate", "auto_rotate=0e auto=0eh fit_page=1eh"},
      {{{"columns", "5"}, {"rows", "0"}}, "Rotate", "auto_rotate=0e auto=0eh fit_page=1eh"},
      {{{"columns", "4"}, {"rows", "2x"}}, "Rotate", "auto_rotate=0e auto=0eh fit_page=0eh"},
  };
  open();
  for (const Case& c : cases) {
    // One window serves all the cases, so the grid is emptied by hand. Fit to page is ticked last
    // because grid edits can untick it, and the case must start with it on.
    w->rows->setText("");
    w->columns->setText("");
    w->fit_page->setChecked(true);
    // Collects the edits as text such as "rows=3 columns=4 " so that a failure names the sequence
    // that led to it.
    std::string trace;
    for (const auto& [name, text] : c.edits) {
      trace += std::string(name) + "=" + text + " ";
      (std::string(name) == "rows" ? w->rows : w->columns)->setText(text);
    }
    SCOPED_TRACE(trace);
    EXPECT_EQ(w->auto_rotate->text(), c.rotate_caption);
    EXPECT_EQ(boxes(*w, {"auto_rotate", "auto", "fit_page"}), c.expected);
  }
}

// Enabling the automatic size and accepting it are separate checks: the box is enabled by any text
// in both grid fields, but the numbers are judged when it is ticked.
TEST_F(UpsWindow, AutoSheetSizeNeedsRowsAndColumns) {
  open();
  w->columns->setText("5");
  // A zero is enough to enable the box, which lets the test reach the refusal: one message, the
  // tick taken back and the sheet width untouched.
  w->rows->setText("0");
  ASSERT_TRUE(w->auto_->isEnabled());
  w->auto_->setChecked(true);
  EXPECT_EQ(ui.messages, std::vector<std::string>{"Rows and Columns should be more than 0"});
  EXPECT_FALSE(w->auto_->isChecked());
  EXPECT_EQ(w->sh_wd->text(), "320.00");

  // Accepted: the sizes read "Auto" and are disabled, fit to page goes off.
  w->rows->setText("2");
  // Ticked first so that accepting the automatic size can be seen to untick it.
  w->fit_page->setChecked(true);
  w->auto_->setChecked(true);
  // A lambda, because the same four sizes are read twice: once disabled and once after they are
  // enabled again.
  const auto sizes = [&] {
    return fields({{"sh_wd", w->sh_wd}, {"sh_ht", w->sh_ht}, {"prt_wd", w->prt_wd}, {"prt_ht", w->prt_ht}});
  };
  EXPECT_EQ(sizes(), "sh_wd=Auto/d sh_ht=Auto/d prt_wd=Auto/d prt_ht=Auto/d");
  EXPECT_EQ(boxes(*w, {"auto", "fit_page"}), "auto=1eh fit_page=0eh");
  // Fit to page turns it off again: the sizes come back enabled, still reading "Auto".
  w->fit_page->setChecked(true);
  EXPECT_EQ(boxes(*w, {"auto", "fit_page"}), "auto=0eh fit_page=1eh");
  EXPECT_EQ(sizes(), "sh_wd=Auto sh_ht=Auto prt_wd=Auto prt_ht=Auto");
  // Emptying a grid field while it is on turns it off and disables it.
  w->auto_->setChecked(true);
  w->columns->setText("");
  EXPECT_EQ(boxes(*w, {"auto"}), "auto=0dh");
  // Still the one message from the refusal, so the two accepted ticks and the emptied field
  // reported nothing.
  EXPECT_EQ(ui.messages.size(), 1u);
}

// The path matters as well as the final ticks. Equal margins ticked alone disables the four fields
// and ticks inner; reached from centre_page it leaves the fields enabled and inner unticked.
TEST_F(UpsWindow, CentringAndEqualMarginsExcludeEachOther) {
  struct Case {
    // Pointers to members rather than widgets, since the table is built before reopen() and w is
    // looked up again in each case.
    std::vector<std::pair<QCheckBox * ups_window::*, bool>> steps;
    const char* boxes;
    const char* fields;
  };
  const std::vector<Case> cases = {
      {{{&ups_window::centre_page, true}},
       "centre_page=1e equal_margins=0e inner=1e sheet_centre=1e",
       "xg=/d yg=/d left_margin=/d bottom_margin=/d"},
      {{{&ups_window::equal_margins, true}},
       "centre_page=0e equal_margins=1e inner=1e sheet_centre=0eh",
       "xg=/d yg=/d left_margin=/d bottom_margin=/d"},
      {{{&ups_window::equal_margins, true}, {&ups_window::centre_page, true}},
       "centre_page=1e equal_margins=0e inner=0e sheet_centre=1e",
       "xg= yg= left_margin= bottom_margin="},
      {{{&ups_window::centre_page, true}, {&ups_window::equal_margins, true}},
       "centre_page=0e equal_margins=1e inner=0e sheet_centre=0eh",
       "xg= yg= left_margin= bottom_margin="},
      {{{&ups_window::centre_page, true}, {&ups_window::centre_page, false}},
       "centre_page=0e equal_margins=0e inner=0e sheet_centre=0eh",
       "xg= yg= left_margin= bottom_margin="},
  };
  for (const Case& c : cases) {
    reopen();
    // Filled so that the emptying shows; fields that were blank from the start would prove
    // nothing.
    for (QLineEdit* f : {w->xg, w->yg, w->left_margin, w->bottom_margin}) f->setText("5.00");
    for (const auto& [box, value] : c.steps) (w->*box)->setChecked(value);
    EXPECT_EQ(boxes(*w, {"centre_page", "equal_margins", "inner", "sheet_centre"}), c.boxes);
    EXPECT_EQ(
        fields({{"xg", w->xg}, {"yg", w->yg}, {"left_margin", w->left_margin}, {"bottom_margin", w->bottom_margin}}),
        c.fields);
  }
  // Turning centring off empties the gutters, not the margins.
  reopen();
  w->centre_page->setChecked(true);
  // Typed after the tick, because ticking empties the margins too. The field is disabled at this
  // point, but setText still works on a disabled line edit.
  w->left_margin->setText("7.00");
  w->centre_page->setChecked(false);
  EXPECT_EQ(fields({{"xg", w->xg}, {"left_margin", w->left_margin}}), "xg= left_margin=7.00");
}

// Follows the boxes that a layout mode ticks, unticks or locks, and what remains after the mode is
// left. Turn, for instance, ticks duplex and locks it even if it was off before, and when turn
// goes off head and fill_blanks keep their ticks.
TEST_F(UpsWindow, LayoutModesAndTheirCompanions) {
  using B = QCheckBox* ups_window::*;
  struct Case {
    std::vector<std::pair<B, bool>> steps;
    const char* expected;
  };
  // boxes() prints in this order, so a name added or moved here changes the expected string of
  // each case.
  const std::vector<std::string> names = {"centre_page", "mixed",  "auto_rotate", "head",        "turn",
                                          "tumble",      "duplex", "flip_back",   "fill_blanks", "sheet_centre"};
  // Locking is mutual between mixed and the other modes: mixed unticks and disables auto_rotate,
  // head, turn and tumble, while ticking head, turn or tumble disables mixed. Unticking duplex
  // clears flip_back, and ticking it again enables flip_back without restoring its tick.
  const std::vector<Case> cases = {
      {{{&ups_window::turn, true}},
       "centre_page=0e mixed=0d auto_rotate=1e head=1e turn=1e tumble=0e duplex=1d flip_back=0e fill_blanks=1e "
       "sheet_centre=1e"},
      {{{&ups_window::turn, true}, {&ups_window::turn, false}},
       "centre_page=0e mixed=0e auto_rotate=1e head=1e turn=0e tumble=0e duplex=1e flip_back=0e fill_blanks=1eh "
       "sheet_centre=0eh"},
      {{{&ups_window::tumble, true}, {&ups_window::tumble, false}},
       "centre_page=0e mixed=0e auto_rotate=1e head=0e turn=0e tumble=0e duplex=1e flip_back=0e fill_blanks=1eh "
       "sheet_centre=0eh"},
      {{{&ups_window::turn, true}, {&ups_window::tumble, true}},
       "centre_page=0e mixed=0d auto_rotate=1e head=0d turn=0e tumble=1e duplex=1d flip_back=0e fill_blanks=1e "
       "sheet_centre=1e"},
      {{{&ups_window::duplex, false}, {&ups_window::turn, true}},
       "centre_page=0e mixed=0d auto_rotate=1e head=1e turn=1e tumble=0e duplex=1d flip_back=0e fill_blanks=1e "
       "sheet_centre=1e"},
      {{{&ups_window::centre_page, true}, {&ups_window::tumble, true}},
       "centre_page=0e mixed=0d auto_rotate=1e head=0d turn=0e tumble=1e duplex=1d flip_back=0e fill_blanks=1e "
       "sheet_centre=1e"},
      {{{&ups_window::mixed, true}},
       "centre_page=0e mixed=1e auto_rotate=0d head=0d turn=0d tumble=0d duplex=1e flip_back=0e fill_blanks=0eh "
       "sheet_centre=0eh"},
      {{{&ups_window::mixed, true}, {&ups_window::mixed, false}},
       "centre_page=0e mixed=0e auto_rotate=1e head=0e turn=0e tumble=0e duplex=1e flip_back=0e fill_blanks=0eh "
       "sheet_centre=0eh"},
      {{{&ups_window::turn, true}, {&ups_window::turn, false}, {&ups_window::mixed, true}},
       "centre_page=0e mixed=1e auto_rotate=0d head=0d turn=0d tumble=0d duplex=1e flip_back=0e fill_blanks=1eh "
       "sheet_centre=0eh"},
      {{{&ups_window::head, true}},
       "centre_page=0e mixed=0d auto_rotate=1e head=1e turn=0e tumble=0e duplex=1e flip_back=0e fill_blanks=0eh "
       "sheet_centre=0eh"},
      {{{&ups_window::head, true}, {&ups_window::head, false}},
       "centre_page=0e mixed=0e auto_rotate=1e head=0e turn=0e tumble=0e duplex=1e flip_back=0e fill_blanks=0eh "
       "sheet_centre=0eh"},
      {{{&ups_window::flip_back, true}, {&ups_window::duplex, false}},
       "centre_page=0e mixed=0e auto_rotate=1e head=0e turn=0e tumble=0e duplex=0e flip_back=0d fill_blanks=0eh "
       "sheet_centre=0eh"},
      {{{&ups_window::flip_back, true}, {&ups_window::duplex, false}, {&ups_window::duplex, true}},
       "centre_page=0e mixed=0e auto_rotate=1e head=0e turn=0e tumble=0e duplex=1e flip_back=0e fill_blanks=0eh "
       "sheet_centre=0eh"},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // The cases have no names, so the index in the table identifies a failing one.
    SCOPED_TRACE(i);
    reopen();
    // Each setChecked runs its handlers before the next step, as successive clicks would.
    for (const auto& [box, value] : cases[i].steps) (w->*box)->setChecked(value);
    EXPECT_EQ(boxes(*w, names), cases[i].expected);
  }
}

TEST_F(UpsWindow, MarkOptions) {
  open();
  // OPA and L marks exclude each other; the white margin follows.
  w->opa->setChecked(true);
  // Ticking the L mark replaces OPA rather than adding to it, renames the length label, and
  // empties and disables the white margin.
  w->lmark->setChecked(true);
  EXPECT_EQ(boxes(*w, {"opa", "lmark"}), "opa=0e lmark=1e");
  EXPECT_EQ(w->opalabel4->text(), "Mark Length");
  EXPECT_EQ(fields({{"w_margin", w->w_margin}}), "w_margin=/d");
  w->opa->setChecked(true);
  EXPECT_EQ(boxes(*w, {"opa", "lmark"}), "opa=1e lmark=0e");
  EXPECT_EQ(w->opalabel4->text(), "OPA Dia");
  EXPECT_EQ(fields({{"w_margin", w->w_margin}}), "w_margin=2.00");
  // Unticking opa leaves a typed margin alone, so 5.00 stays. Going through lmark empties the
  // field, and leaving it gives the default 2.00, not the 5.00 typed earlier.
  w->w_margin->setText("5.00");
  w->opa->setChecked(false);
  EXPECT_EQ(fields({{"w_margin", w->w_margin}}), "w_margin=5.00");
  w->lmark->setChecked(true);
  w->lmark->setChecked(false);
  EXPECT_EQ(fields({{"w_margin", w->w_margin}}), "w_margin=2.00");

  // Cut marks off takes the inner marks with them; on again leaves them off.
  w->inner->setChecked(true);
  w->cut_marks->setChecked(false);
  w->cut_marks->setChecked(true);
  EXPECT_EQ(boxes(*w, {"cut_marks", "inner"}), "cut_marks=1e inner=0e");

  // Named rows turn into four ink values, whereas None and Random pass through as words, so code
  // that reads the field must accept both forms.
  for (const auto& [row, colour] :
       {std::pair{"Red", "0 1 1 0"}, {"None", "None"}, {"Random", "Random"}, {"Black", "0 0 0 1"}}) {
    w->cut_color_picker->set_color(row);
    EXPECT_EQ(w->cut_mark_color->text(), colour);
  }
  w->job_color_picker->set_color("Cyan");
  EXPECT_EQ(w->job_color->text(), "1 0 0 0");

  // Switch exchanges widths and heights; twice restores them.
  w->prt_wd->setText("315.00");
  w->BevelButton1->click();
  EXPECT_EQ(fields({{"sh_wd", w->sh_wd}, {"sh_ht", w->sh_ht}, {"prt_wd", w->prt_wd}, {"prt_ht", w->prt_ht}}),
            "sh_wd=475.00 sh_ht=320.00 prt_wd=450.00 prt_ht=315.00");
  w->BevelButton1->click();
  EXPECT_EQ(fields({{"sh_wd", w->sh_wd}, {"sh_ht", w->sh_ht}, {"prt_wd", w->prt_wd}, {"prt_ht", w->prt_ht}}),
            "sh_wd=320.00 sh_ht=475.00 prt_wd=315.00 prt_ht=450.00");
}

TEST_F(UpsWindow, SheetPresetsInTheirOwnUnit) {
  common::sheet_names = {"SRA3", "Late"};
  // A record is a run of name:key:value entries parted by carriage returns. Entries under another
  // name are passed over, so the width of 1 given for Other leaves the 12.60 of SRA3 alone.
  common::sheet_records = {
      "SRA3:type:sheet\rSRA3:pref_unit:mm\rSRA3:sh_wd:320\rSRA3:sh_ht:450\rSRA3:prt_wd:310\rSRA3:prt_ht:440\r"
      "SRA3:bleed:3\rSRA3:bleed_length:5\rSRA3:bleed_offset:-2\rSRA3:left_margin:\rSRA3:cut_mark_color:Red\r"
      "Other:sh_wd:1",
      // A width before the unit line is taken in the current unit.
      "Late:type:sheet\rLate:sh_wd:12\rLate:pref_unit:mm\rLate:sh_ht:254"};
  common::unit = "in";
  open();
  // The opening selects and applies the first stored preset; Custom at index 0 is chosen at
  // opening if there are none.
  EXPECT_EQ(w->set_names->currentText(), "SRA3");
  EXPECT_EQ(fields({{"sh_wd", w->sh_wd},
                    {"sh_ht", w->sh_ht},
                    {"prt_wd", w->prt_wd},
                    {"prt_ht", w->prt_ht},
                    {"bleed", w->bleed},
                    {"bleed_length", w->bleed_length},
                    {"bleed_offset", w->bleed_offset},
                    {"cut_mark_color", w->cut_mark_color}}),
            "sh_wd=12.60 sh_ht=17.72 prt_wd=12.20 prt_ht=17.32 bleed=0.12 bleed_length=0.20 bleed_offset=-0.08 "
            "cut_mark_color=0 1 1 0");
  EXPECT_EQ(boxes(*w, {"auto"}), "auto=0dh");

  // Filled so that the change of preset can be seen to empty the grid fields.
  w->rows->setText("2");
  w->columns->setText("3");
  // Index 2 is Late. Its width of 12 stands before the unit entry and stays 12.00 in, while the
  // height of 254 after it is taken as millimetres and becomes 10.00 in.
  w->set_names->setCurrentIndex(2);
  EXPECT_EQ(fields({{"sh_wd", w->sh_wd}, {"sh_ht", w->sh_ht}, {"rows", w->rows}, {"columns", w->columns}}),
            "sh_wd=12.00 sh_ht=10.00 rows= columns=");
  // Custom: the built-in values, and the automatic sheet size may be used.
  w->set_names->setCurrentIndex(0);
  EXPECT_EQ(fields({{"sh_wd", w->sh_wd}, {"prt_wd", w->prt_wd}, {"bleed", w->bleed}}),
            "sh_wd=12.60 prt_wd=12.20 bleed=0.00");
  EXPECT_EQ(boxes(*w, {"auto"}), "auto=0eh");
}

// Keys a preset lacks keep what the form gave: nothing else is applied first.
TEST_F(UpsWindow, PresetWithoutKeysLeavesTheFormValues) {
  common::sheet_names = {"Bare"};
  // With just a width given, prt_wd stays at the 315.00 the form was built with rather than
  // Custom's 310.00.
  common::sheet_records = {"Bare:type:sheet\rBare:sh_wd:300"};
  open();
  EXPECT_EQ(fields({{"sh_wd", w->sh_wd},
                    {"sh_ht", w->sh_ht},
                    {"prt_wd", w->prt_wd},
                    {"bleed_length", w->bleed_length},
                    {"cut_mark_color", w->cut_mark_color}}),
            "sh_wd=300.00 sh_ht=475.00 prt_wd=315.00 bleed_length=1.00 cut_mark_color=None");
}

// Choosing a plate fills the label and the job's plate numbers and ticks the marks that go with a
// plate; choosing None undoes the label, the description, side_lay and sheet_outline, but r_mark
// stays ticked.
TEST_F(UpsWindow, PlatePresetSetsThePlateAndItsMarks) {
  common::plate_names = {"GTO"};
  common::plate_records = {
      "GTO:type:plate\rGTO:pref_unit:mm\rGTO:pl_wd:1030\rGTO:pl_ht:790\rGTO:pl_o:10\r"
      "GTO:pl_g:12"};
  open();
  EXPECT_EQ(w->plate_names->count(), 2);
  w->plate_names->setCurrentIndex(1);
  EXPECT_EQ(w->plate_label->text(), "1030.00x790.00");
  EXPECT_DOUBLE_EQ(w->job.pl_x, 1030);
  EXPECT_DOUBLE_EQ(w->job.pl_y, 790);
  EXPECT_DOUBLE_EQ(w->job.pl_o, 10);
  EXPECT_DOUBLE_EQ(w->job.pl_g, 12);
  EXPECT_EQ(boxes(*w, {"r_mark", "side_lay", "sheet_outline"}), "r_mark=1eh side_lay=1eh sheet_outline=1eh");
  EXPECT_TRUE(w->plate_desc->isEnabled());
  // The plate moves with a unit change: the writers read it in the current unit.
  w->unit->setCurrentIndex(3);
  EXPECT_EQ(w->plate_label->text().toStdString(), "103.00x79.00");
  EXPECT_DOUBLE_EQ(w->job.pl_x, 103);
  EXPECT_DOUBLE_EQ(w->job.pl_g, 1.2);
  // Text is entered so that the return to None can be seen to clear the description as well as
  // disable it.
  w->plate_desc->setText("Plate [date]");
  w->plate_names->setCurrentIndex(0);
  EXPECT_EQ(w->plate_label->text(), "");
  EXPECT_EQ(fields({{"plate_desc", w->plate_desc}, {"plate_desc_size", w->plate_desc_size}}),
            "plate_desc=/d plate_desc_size=36/d");
  EXPECT_EQ(boxes(*w, {"r_mark", "side_lay", "sheet_outline"}), "r_mark=1eh side_lay=0dh sheet_outline=0dh");
  EXPECT_DOUBLE_EQ(w->job.pl_x, 103);  // kept; read only while a plate is chosen
  // The index, not the plate size, tells the writers whether there is a plate, which is why the
  // leftover 103 does no harm.
  EXPECT_EQ(w->job_from_controls().plate_index, 0);
}

TEST_F(UpsWindow, UnitChangeConvertsEveryLengthShown) {
  open();
  w->sh_wd->setText("320");
  w->left_margin->setText("");
  // The leading number counts and the rest is dropped: 12abc is read as 12 mm and becomes 0.47 in.
  // Text with no leading number, such as Auto, converts as 0, while an empty field stays empty.
  w->bottom_margin->setText("12abc");
  w->bleed_offset->setText("-1.00");
  w->xg->setText("Auto");
  w->scale_x->setText("50");
  w->scale_y->setText("");
  // The list works as a menu: picking an entry converts the fields, then the selection returns to
  // index 0.
  w->unit->setCurrentIndex(2);
  EXPECT_EQ(common::unit, "in");
  EXPECT_EQ(w->unit->currentIndex(), 0);
  EXPECT_EQ(fields({{"sh_wd", w->sh_wd},
                    {"left_margin", w->left_margin},
                    {"bottom_margin", w->bottom_margin},
                    {"bleed_offset", w->bleed_offset},
                    {"xg", w->xg},
                    {"s_margin", w->s_margin},
                    {"opa_dia", w->opa_dia},
                    {"t_margin", w->t_margin},
                    {"w_margin", w->w_margin},
                    {"r_offset", w->r_offset},
                    {"scale_x", w->scale_x},
                    {"scale_y", w->scale_y}}),
            "sh_wd=12.60 left_margin= bottom_margin=0.47 bleed_offset=-0.04 xg=0.00 s_margin=0.12 opa_dia=0.16 "
            "t_margin=0.49 w_margin=0.08 r_offset=0.12 scale_x=1.97 scale_y=");
  for (int i = 0; i < 12; ++i) EXPECT_EQ(w->unit_label(i)->text(), "in") << i;

  // Back to millimetres: rounding drifts; percentages stay as they are.
  w->percent->setChecked(true);
  w->scale_x->setText("50");
  w->unit->setCurrentIndex(1);
  // The conversion starts from the rounded text, so 12.60 in gives 12.60 x 25.4 = 320.04 mm rather
  // than the 320 first typed.
  EXPECT_EQ(fields({{"sh_wd", w->sh_wd}, {"scale_x", w->scale_x}}), "sh_wd=320.04 scale_x=50");
  EXPECT_EQ(w->unit_label(6)->text(), "%");
  EXPECT_EQ(w->unit_label(10)->text(), "mm");
  EXPECT_EQ(common::unit, "mm");
}

// Unticking percent must bring back the current unit; centimetres are used so that a fixed mm
// label would fail.
TEST_F(UpsWindow, PercentLabelsTheScaleFields) {
  common::unit = "cm";
  open();
  w->percent->setChecked(true);
  EXPECT_EQ(w->unit_label(6)->text(), "%");
  EXPECT_EQ(w->unit_label(10)->text(), "cm");
  w->percent->setChecked(false);
  EXPECT_EQ(w->unit_label(6)->text(), "cm");
}

TEST_F(UpsWindow, JobCaptionEditsTheDescriptionInTheTextDialog) {
  open();
  struct Case {
    bool ok;
    const char* expected;
  };
  // The cases share one window and their order counts: the first accepts a text, and the second
  // must be offered that text and keep it after cancelling.
  for (const Case c : {Case{true, "Job [filename] (2)"}, Case{false, "Job [filename] (2)"}}) {
    std::string shown;
    // The driver has to be in place before the press, since the dialog is modal and sendEvent does
    // not return until it has closed. An ASSERT in the lambda leaves the lambda alone, not the
    // test.
    ModalDriver old = install_modal_driver([&](QDialog& d) {
      auto* dialog = qobject_cast<get_input*>(&d);
      ASSERT_NE(dialog, nullptr);
      shown = dialog->TextArea1->toPlainText().toStdString();
      // The text is replaced in the cancelled case as well, to show that the edit is discarded.
      dialog->TextArea1->setPlainText(c.ok ? "Job [filename] (2)" : "thrown away");
      (c.ok ? dialog->PushButton1 : dialog->PushButton2)->click();
    });
    // A press on the caption opens the dialog.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(w->Label38, &press);
    // Put back before the next pass, because the lambda refers to locals of this loop body.
    install_modal_driver(old);
    EXPECT_EQ(shown, c.ok ? "" : "Job [filename] (2)");
    EXPECT_EQ(w->job_desc->text().toStdString(), c.expected);
  }
}

}  // namespace
