// The single-copy window: open values, interlocks, presets, unit change, descriptions, the
// batch run and its script step recorded and replayed.
#include "imposition/single_copy/gui/single_copy_window.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include "../../tools/pagetools/window_test_helpers.h"
#include "controls/color_picker.h"
#include "controls/measure.h"
#include "support/fixtures.h"
#include "support/pdf_inspector.h"

using namespace testsupport;

namespace {

// Unit, tolerance, preset lists and the description file are globals shared with the window, so
// they are set before a test and mostly put back after it. SetUp leaves the window unopened: a
// test calls open() itself and can first fill in presets or a script to replay.
class SingleCopyWindow : public pagetest::WindowTest<single_copy, single_copy_instance> {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    common::unit = "mm";
    common::tolerance = 1;
    // Names and records are parallel lists: the record at an index belongs to the name at the same
    // index, so both are cleared together.
    common::sheet_names.clear();
    common::sheet_records.clear();
    common::plate_names.clear();
    common::plate_records.clear();
    common::plate_desc_file = dir.file("plate_desc.txt");
  }
  // The unit matters here: a test that changes it leaves "in" or "cm" behind, and later lengths
  // would then be read in that unit.
  void TearDown() override {
    WindowTest::TearDown();
    common::unit = "mm";
    common::sheet_names.clear();
    common::sheet_records.clear();
    common::plate_names.clear();
    common::plate_records.clear();
  }
  std::string text(QLineEdit* f) { return f->text().toStdString(); }
};

// The script step of an untouched window in millimetres: name~value items, each closed by "|",
// with 0 or 1 for a check box, an index for a list and the plain text for a field. The whole
// string is compared, so a new control, a changed default or a different order has to be carried
// over here, and a new item also into the count of 52.
const char* const kDefaultStep =
    "plate_names~0|set_names~0|unit~0|auto~0|sh_wd~320.00|sh_ht~475.00|prt_wd~315.00|prt_ht~450.00|"
    "bleed~0.00|fold_h~0|fold_v~0|bleed_length~1.00|bleed_offset~1.00|cut_color_picker~1|"
    "cut_mark_color~0 0 0 1|job_color_picker~0|job_color~None|rows~|columns~|fit_page~0|fit_to_page~0|"
    "no_pg~|centre_page~0|equal_margins~0|scale_x~|scale_y~|percent~0|xg~|yg~|left_margin~|"
    "bottom_margin~|r_mark~0|r_offset~3.00|top_strip~0|plate_desc~|plate_desc_size~36|job_desc~|"
    "job_desc_size~10|job_location~0|repeat~0|flip_back~0|auto_rotate~1|duplex~1|cut_marks~1|inner~0|"
    "opa~0|lmark~0|s_margin~3.00|t_margin~12.50|w_margin~2.00|side_lay~0|sheet_outline~0|";

TEST_F(SingleCopyWindow, OpensWithTheBuiltInSheetAndRecordsThe52Items) {
  open();
  EXPECT_EQ(w->windowTitle(), "Impose Single Copy");
  EXPECT_EQ(w->size(), QSize(900, 600));
  EXPECT_EQ(w->TabPanel1->tabText(0), "IMPOSE SINGLE COPY");
  EXPECT_EQ(w->cut_stack->text(), "Cut && Stack");
  for (int i = 0; i < 12; ++i) EXPECT_EQ(w->unit_label(i)->text(), "mm") << i;
  // Valid label indexes run from 0 to 11; one past the end gives a null pointer rather than a
  // label.
  EXPECT_EQ(w->unit_label(12), nullptr);
  // The automatic sheet is open to the user while rows and columns are both empty or both filled,
  // and shut while just one is filled.
  EXPECT_TRUE(w->auto_->isEnabled());
  EXPECT_FALSE(w->sheet_outline->isVisible());
  EXPECT_EQ(w->plate_desc->isEnabled(), false);
  EXPECT_EQ(w->set_names->currentText(), "Custom");
  EXPECT_EQ(w->plate_names->currentText(), "None");
  const std::string line = kDefaultStep;
  EXPECT_EQ(w->script_params(), line);
  // The bar closes an item rather than standing between two, so counting bars counts items.
  EXPECT_EQ(std::count(line.begin(), line.end(), '|'), 52);
}

// The steps run on one window and each starts from the state the last one left, so they cannot be
// reordered freely.
TEST_F(SingleCopyWindow, GridAndSheetInterlocks) {
  open();
  // A typed count changes what the rotate box means: it is unticked and captioned "Rotate". Once
  // both counts are empty again it returns to a ticked "Auto Rotate".
  w->rows->setText("2");
  EXPECT_FALSE(w->auto_rotate->isChecked());
  EXPECT_EQ(w->auto_rotate->text(), "Rotate");
  EXPECT_FALSE(w->auto_->isEnabled());
  w->columns->setText("3");
  EXPECT_TRUE(w->auto_->isEnabled());
  w->auto_->setChecked(true);
  for (QLineEdit* f : std::initializer_list<QLineEdit*>{w->sh_wd, w->sh_ht, w->prt_wd, w->prt_ht}) {
    EXPECT_EQ(f->text(), "Auto");
    EXPECT_FALSE(f->isEnabled());
  }
  w->rows->setText("");  // unchecks auto, which gives the size fields back
  EXPECT_FALSE(w->auto_->isChecked());
  EXPECT_TRUE(w->sh_wd->isEnabled());
  EXPECT_FALSE(w->auto_->isEnabled());
  w->columns->setText("");
  EXPECT_TRUE(w->auto_rotate->isChecked());
  EXPECT_EQ(w->auto_rotate->text(), "Auto Rotate");

  // Zeros count as filled, so the box can be ticked, but it unticks itself with a message. As the
  // full message list is compared, this also shows that the earlier steps raised none.
  w->rows->setText("0");
  w->columns->setText("0");
  w->auto_->setChecked(true);
  EXPECT_FALSE(w->auto_->isChecked());
  EXPECT_EQ(ui.messages, std::vector<std::string>{"Rows and Columns should be more than 0"});

  // Fitting onto sheets: an odd sheet count drops duplex and cut and stack.
  w->rows->setText("");
  w->columns->setText("");
  // Ticking fit_page fills in one sheet, and 1 is odd, so duplex goes off and takes cut and stack
  // with it.
  w->fit_page->setChecked(true);
  EXPECT_EQ(w->no_pg->text(), "1");
  EXPECT_FALSE(w->duplex->isChecked());
  EXPECT_FALSE(w->cut_stack->isChecked());
  EXPECT_EQ(w->Label45->text(), "sheet");
  // Ticking duplex by hand is accepted even at one sheet; it is a change of the sheet count that
  // tests it again. 2 keeps it, while 1.5, not an even whole number, drops it.
  w->duplex->setChecked(true);
  EXPECT_TRUE(w->cut_stack->isChecked());
  w->no_pg->setText("2");
  EXPECT_TRUE(w->duplex->isChecked());
  EXPECT_EQ(w->Label45->text(), "sheets");
  w->no_pg->setText("1.5");
  EXPECT_FALSE(w->duplex->isChecked());

  // Centring and equal margins exclude each other.
  w->xg->setText("5");
  w->equal_margins->setChecked(true);
  w->centre_page->setChecked(true);
  EXPECT_FALSE(w->equal_margins->isChecked());
  EXPECT_TRUE(w->inner->isChecked());
  EXPECT_TRUE(w->sheet_centre->isChecked());
  EXPECT_EQ(w->xg->text(), "");
  EXPECT_TRUE(w->xg->isEnabled());

  w->sh_wd->setText("320.00");
  w->sh_ht->setText("475.00");
  w->prt_wd->setText("315.00");
  w->prt_ht->setText("450.00");
  // The button swaps width and height of the sheet and of the print area together: 320 x 475
  // becomes 475 x 320, and 315 x 450 becomes 450 x 315.
  w->BevelButton1->click();
  EXPECT_EQ(w->sh_wd->text(), "475.00");
  EXPECT_EQ(w->prt_ht->text(), "315.00");
}

TEST_F(SingleCopyWindow, MarkInterlocks) {
  open();
  // A single space is already a layout entry. It ticks inner and locks it; switching cut marks off
  // still unticks inner, and switching them on ticks it again while the entry stands.
  w->layout->setText(" ");
  EXPECT_TRUE(w->inner->isChecked());
  EXPECT_FALSE(w->inner->isEnabled());
  w->cut_marks->setChecked(false);
  EXPECT_FALSE(w->inner->isChecked());
  w->cut_marks->setChecked(true);
  EXPECT_TRUE(w->inner->isChecked());
  w->layout->setText("");
  EXPECT_FALSE(w->inner->isChecked());
  EXPECT_TRUE(w->inner->isEnabled());

  // The two mark kinds exclude each other and share one label. Choosing lmark empties and locks
  // w_margin, and going over to opa brings back its 2.00.
  w->lmark->setChecked(true);
  EXPECT_EQ(w->opalabel4->text(), "Mark Length");
  EXPECT_EQ(w->w_margin->text(), "");
  EXPECT_FALSE(w->w_margin->isEnabled());
  w->opa->setChecked(true);
  EXPECT_FALSE(w->lmark->isChecked());
  EXPECT_EQ(w->opalabel4->text(), "OPA Dia");
  EXPECT_EQ(w->w_margin->text(), "2.00");

  // Cut and stack is unticked by hand first, yet ticking duplex again turns it on: duplex sets it
  // and does not remember the earlier choice.
  w->cut_stack->setChecked(false);
  EXPECT_FALSE(w->pages_per_stack->isEnabled());
  w->duplex->setChecked(false);
  EXPECT_FALSE(w->flip_back->isEnabled());
  EXPECT_FALSE(w->cut_stack->isChecked());
  w->duplex->setChecked(true);
  EXPECT_TRUE(w->cut_stack->isChecked());
  EXPECT_TRUE(w->pages_per_stack->isEnabled());

  w->cut_color_picker->set_color("None");
  EXPECT_EQ(w->cut_mark_color->text(), "None");
  // With the script mode at "r", choosing "Custom" leaves the colour field empty for a value to be
  // filled in.
  common::script_mode = "r";
  w->cut_color_picker->set_color("Custom");
  EXPECT_EQ(w->cut_mark_color->text(), "");
}

TEST_F(SingleCopyWindow, SheetAndPlatePresets) {
  common::sheet_names = {"SRA3", "B2"};
  // A record is a run of name:key:value entries parted by carriage returns. SRA3 gives inches, so
  // its width of 8.27 becomes 8.27 x 25.4 = 210.06 mm and its bleed of 0.1 becomes 2.54. B2 names
  // no unit, and its 500 is taken as it stands.
  common::sheet_records = {
      "SRA3:type:sheet\rSRA3:pref_unit:in\rSRA3:sh_wd:8.27\rSRA3:sh_ht:12.6\rSRA3:prt_wd:8\rSRA3:prt_ht:12\r"
      "SRA3:bleed:0.1\rSRA3:cut_mark_color:Red",
      "B2:type:sheet\rB2:sh_wd:500"};
  common::plate_names = {"GTO"};
  common::plate_records = {"GTO:type:plate\rGTO:pref_unit:mm\rGTO:pl_wd:520\rGTO:pl_ht:720\rGTO:pl_o:5\rGTO:pl_g:10"};
  open();
  // When presets exist the window opens on the first of them, not on "Custom", which keeps index
  // 0; the automatic sheet is shut while a preset is chosen.
  EXPECT_EQ(w->set_names->currentText(), "SRA3");
  EXPECT_EQ(text(w->sh_wd), "210.06");
  EXPECT_EQ(text(w->bleed), "2.54");
  EXPECT_EQ(text(w->cut_mark_color), "0 1 1 0");
  EXPECT_FALSE(w->auto_->isEnabled());
  w->set_names->setCurrentIndex(2);
  EXPECT_EQ(text(w->sh_wd), "500.00");
  EXPECT_EQ(text(w->sh_ht), "320.04");  // the last preset's value stays
  // "Custom" brings back the built-in sizes, so nothing of a preset's height remains.
  w->set_names->setCurrentIndex(0);
  EXPECT_TRUE(w->auto_->isEnabled());
  EXPECT_EQ(text(w->sh_ht), "475.00");

  w->plate_names->setCurrentIndex(1);
  EXPECT_EQ(w->plate_label->text(), "520.00x720.00");
  EXPECT_DOUBLE_EQ(w->pl_x, 520);
  EXPECT_DOUBLE_EQ(w->pl_g, 10);
  EXPECT_TRUE(w->r_mark->isChecked());
  EXPECT_TRUE(w->side_lay->isChecked());
  EXPECT_TRUE(w->plate_desc->isEnabled());
  // Going back to "None" does not undo everything: the register mark stays ticked and pl_x keeps
  // 520. A non-zero plate size is therefore no sign that a plate is chosen.
  w->plate_names->setCurrentIndex(0);
  EXPECT_EQ(w->plate_label->text(), "");
  EXPECT_FALSE(w->side_lay->isChecked());
  EXPECT_TRUE(w->r_mark->isChecked());
  EXPECT_DOUBLE_EQ(w->pl_x, 520);
}

TEST_F(SingleCopyWindow, UnitChangeReexpressesEveryLength) {
  open();
  w->plate_names->addItem("P");
  w->pl_x = 254;
  // The gutter is a comma list in which an empty entry has a place of its own. Its entries are
  // converted one by one: 5.08 mm gives 0.20, the gap stays empty, and 25.4 mm gives 1.00.
  w->xg->setText("5.08,,25.4");
  w->yg->setText("2.54");
  w->left_margin->setText("");
  w->bottom_margin->setText("12.7");
  w->opa_dia->setText("4");
  w->s_margin->setText("25.4");
  w->scale_x->setText("50.8");
  w->scale_y->setText("");
  w->unit->setCurrentIndex(2);  // "in"
  EXPECT_EQ(common::unit, "in");
  // The unit list falls back to index 0 after a choice, so the current unit has to be read from
  // common::unit and not from the list.
  EXPECT_EQ(w->unit->currentIndex(), 0);
  EXPECT_EQ(text(w->sh_wd), "12.60");
  EXPECT_EQ(text(w->xg), "0.20,,1.00");
  EXPECT_EQ(text(w->yg), "0.10");
  EXPECT_EQ(text(w->left_margin), "");
  EXPECT_EQ(text(w->bottom_margin), "0.50");
  EXPECT_EQ(text(w->bleed_length), "0.04");
  EXPECT_EQ(text(w->opa_dia), "0.16");
  EXPECT_EQ(text(w->s_margin), "1.00");
  EXPECT_EQ(text(w->r_offset), "0.12");
  EXPECT_EQ(text(w->scale_x), "2.00");
  EXPECT_DOUBLE_EQ(w->pl_x, 10);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(w->unit_label(i)->text(), "in") << i;

  // Per-cent scales are no lengths: they stay, and so does their "%".
  w->percent->setChecked(true);
  w->scale_x->setText("80");
  w->unit->setCurrentIndex(3);  // "cm"
  EXPECT_EQ(text(w->scale_x), "80");
  EXPECT_EQ(w->unit_label(10)->text(), "%");
  EXPECT_EQ(w->unit_label(9)->text(), "cm");
  EXPECT_EQ(text(w->sh_wd), "32.00");
  // The scale label takes the unit in force now, centimetres, although inches were set when per
  // cent was ticked.
  w->percent->setChecked(false);
  EXPECT_EQ(w->unit_label(10)->text(), "cm");
}

TEST_F(SingleCopyWindow, BatchChecksComeBeforeAnyFile) {
  open();
  common::input_files = {writeNumberedPdf(dir.file("a.pdf"), 4, 200, 300)};
  struct Case {
    std::function<void()> set;
    const char* message;
  };
  // The messages come from different checks: 330 is wider than the 320 mm sheet, in "4,5x" just
  // the second entry is named, and 101 is one over the fold limit.
  const std::vector<Case> cases = {
      {[&] { w->prt_ht->setText("0"); }, "Please specify Sheet size and Print area"},
      {[&] { w->prt_ht->setText("-5"); }, "Please specify Sheet size and Print area"},
      {[&] { w->prt_wd->setText("330"); }, "Improper Print area"},
      {[&] { w->xg->setText("4,5x"); }, "The Gutter X entry \"5x\" is not a number."},
      {[&] { w->fold_h->setText("101"); }, "A cell edge can have at most 100 fold marks."},
  };
  for (const Case& c : cases) {
    // Qt signals no index change when the same index is set again, so the list goes through -1
    // first. Selecting 0 then refills the built-in sizes that the last case spoiled.
    w->set_names->setCurrentIndex(-1);
    w->set_names->setCurrentIndex(0);
    w->xg->setText("");
    w->fold_h->setText("100");
    ui.clearRecords();
    c.set();
    w->do_action();
    EXPECT_EQ(ui.messages, std::vector<std::string>{c.message});
    EXPECT_FALSE(fileExists(dir.file("a_single.pdf")));
  }
  ui.clearRecords();
  w->set_names->setCurrentIndex(-1);
  w->set_names->setCurrentIndex(0);
  w->xg->setText("");
  w->fold_h->setText("100");  // the limit itself is accepted
  w->duplex->setChecked(false);
  // The 315 x 450 mm print area is about 893 x 1276 pt and holds 4 x 4 pages of 200 x 300 pt. With
  // duplex off that is 16 cells for 4 pages, hence the question about 12 blanks.
  ui.answer(true);
  w->do_action();
  EXPECT_EQ(ui.all,
            (std::vector<std::string>{"Add 12 pages at end and proceed ?", "Imposed PDF a_single.pdf created."}));
  EXPECT_EQ(w->action_button->text(), "Impose Single Copy");
}

TEST_F(SingleCopyWindow, MissingSizesStopAClickBeforeTheDialog) {
  open();
  common::input_files = {dir.file("kept.pdf")};
  // Text that is not a number counts as a missing size. The click ends before the file dialog, and
  // the files chosen earlier stay in the list.
  w->prt_ht->setText("abc");
  w->action_button->click();
  EXPECT_EQ(ui.messages, std::vector<std::string>{"Please specify Sheet size and Print area"});
  EXPECT_TRUE(ui.dialogs.empty());
  EXPECT_EQ(common::input_files, std::vector<common::Path>{dir.file("kept.pdf")});
  // With the automatic sheet the typed sizes do not matter: the dialog opens.
  w->rows->setText("2");
  w->columns->setText("2");
  w->auto_->setChecked(true);
  w->action_button->click();
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_EQ(ui.dialogs[0].title, "Select PDF files to be imposed for Single Copy");
}

// Records a run, then replays the written step on a copy of the input and compares both outputs by
// their geometry.
TEST_F(SingleCopyWindow, ReplayedStepGivesTheRecordedOutput) {
  const std::string a = writeNumberedPdf(dir.file("a.pdf"), 6, 200, 300);
  open();
  w->rows->setText("2");
  w->columns->setText("2");
  w->auto_->setChecked(true);
  // The trailing comma is deliberate input: the gutter text must come back from the script exactly
  // as typed.
  w->xg->setText("5,");
  w->yg->setText("3");
  w->repeat->setCurrentIndex(1);  // Repeat On
  w->job_desc->setText("[filename] [pageof]");
  // Mode "n" writes the step to script_out during do_action; mode "r" further down reads it back
  // from script_in when the window opens.
  common::script_mode = "n";
  ASSERT_TRUE(common::script_out.open(dir.file("rec.sts"), false));
  common::input_files = {a};
  w->do_action();
  common::script_out.close();
  const std::string recorded = readFile(dir.file("rec.sts"));
  ASSERT_EQ(recorded.rfind("single_copy\n", 0), 0u);
  // Cuts off "single_copy" and its line break, 12 characters. What remains is the parameter line
  // with its own line break, which is why one is added to script_params() in the comparison below.
  const std::string line = recorded.substr(12);
  EXPECT_NE(line.find("|auto~1|"), std::string::npos);
  const InspectedPdf first = inspectPdf(dir.file("a_single.pdf"));
  // Six pages in 2 x 2 cells, with duplex on by default and Repeat On, fill one sheet, that is two
  // sides.
  ASSERT_EQ(first.pageCount(), 2);
  // The first window has to be closed and its pending deletion carried out before open() is called
  // for the replay.
  w->close();
  pagetest::flush_deletes();

  // Replayed on a copy in another folder: same settings, same sheets, no box.
  const std::string b = dir.subdir("again") + "/a.pdf";
  std::filesystem::copy_file(a, b);
  writeFile(dir.file("step.sts"), line);
  ASSERT_TRUE(common::script_in.open(dir.file("step.sts")));
  common::script_mode = "r";
  common::input_files = {b};
  common::open_modules = {"single_copy"};
  ui.clearRecords();
  open();
  EXPECT_TRUE(w->auto_->isChecked());
  EXPECT_EQ(w->script_params() + "\n", line);
  // The replayed window runs and closes without a click. The pointer is tested first because the
  // window may already be deleted when the condition is checked.
  ASSERT_TRUE(pagetest::wait_until([&] { return !w || w->is_closed(); }));
  EXPECT_TRUE(ui.all.empty());
  const InspectedPdf again = inspectPdf(dir.subdir("again") + "/a_single.pdf");
  ASSERT_EQ(again.pageCount(), first.pageCount());
  for (int p = 0; p < first.pageCount(); ++p) {
    EXPECT_NEAR(again.pages[p].media.width(), first.pages[p].media.width(), 0.001);
    ASSERT_EQ(again.pages[p].xobjects.size(), first.pages[p].xobjects.size());
    for (std::size_t i = 0; i < first.pages[p].xobjects.size(); ++i)
      EXPECT_TRUE(again.pages[p].xobjects[i].matrix.near(first.pages[p].xobjects[i].matrix, 0.001));
    ASSERT_EQ(again.pages[p].texts.size(), first.pages[p].texts.size());
  }
}

TEST_F(SingleCopyWindow, DescriptionsSaveAndLoadThroughTheFile) {
  open();
  w->job_desc->setText("Job {x}");
  w->PushButton6->click();
  // The file holds the job text, a bar, then the plate text, which is empty here. Loading splits
  // at the bar, and the plate part may run over several lines.
  EXPECT_EQ(readFile(dir.file("plate_desc.txt")), "Job {x}|");
  writeFile(dir.file("plate_desc.txt"), "Run [date]|Plate text\nsecond");
  w->job_desc->setText("");
  w->PushButton7->click();
  EXPECT_EQ(text(w->job_desc), "Run [date]");
  EXPECT_EQ(text(w->plate_desc), "");  // no plate chosen
  // The first save found no file and asked nothing. This one would replace a text, so it asks, and
  // a "no" leaves the file as it was.
  ui.answer(false);
  w->PushButton6->click();
  EXPECT_EQ(ui.questions, std::vector<std::string>{"Replace existing description ?"});
  EXPECT_EQ(readFile(dir.file("plate_desc.txt")), "Run [date]|Plate text\nsecond");
}

}  // namespace
