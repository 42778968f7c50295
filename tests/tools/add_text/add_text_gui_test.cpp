// The text stamp window: its opening state, field handlers, page choice, data file, gradient
// stops, script step and run.
#include "tools/add_text/gui/add_text_window.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QSlider>
#include <QTreeWidget>

#include "controls/color_picker.h"
#include "controls/page_list.h"
#include "support/fixtures.h"
#include "support/gui/scripted_prompter.h"
#include "support/pdf_inspector.h"
#include "support/temp_dir.h"
#include "tools/pagetools/window_test_helpers.h"

using namespace testsupport;

namespace {

// Adapts the shared window fixture to this tool. The window under test is `w`, there after open(),
// and `ui` holds the scripted answers and the messages shown.
class AddTextWindow : public pagetest::WindowTest<add_text, add_text_instance> {
 protected:
  // The unit and the fonts are shared by the program and have to be set before a test calls
  // open(), since the window shows them from the start. Millimetres also decide what the length
  // fields convert to.
  void SetUp() override {
    pagetest::WindowTest<add_text, add_text_instance>::SetUp();
    common::unit = "mm";
    common::font_names = PdfEngine::FontFamilies();
    common::font_styles = {"Normal", "Bold", "Italic", "BoldItalic"};
    common::default_font = "Helvetica";
  }
  // The gradient list as text, one "colour,position" for each row from the top, so that a test can
  // compare the whole list at once.
  std::vector<std::string> stops() {
    std::vector<std::string> rows;
    for (int i = 0; i < w->gradient_box->topLevelItemCount(); ++i)
      rows.push_back(w->gradient_box->topLevelItem(i)->text(0).toStdString() + "," +
                     w->gradient_box->topLevelItem(i)->text(1).toStdString());
    return rows;
  }
};

// The values line an untouched window records: name~value pairs joined by |, with a comma list for
// the four page choices, of which the third, All, is on. A control added, renamed or moved in the
// script step changes this line.
const char* kFreshLine =
    "field~|d_page~|num_start~1|of_pages~0|digits~1|only_selected~0|prefix_text~Page |suffix_text~|p_x~|p_y~|"
    "text_align~0|rot~|p_lead~|p_kern~|kern_align~0|font_name~0|text_size~10|increase_by~0|text_color_picker~1|"
    "text_col~0 0 0 1|fill_opacity~100|stroke_color_picker~0|stroke_col~None|stroke_opacity~0|stroke_width~0|"
    "linear~0|radial~0|ang_menu~0|ang_rad~0|gradient_box~|odd_even~0,0,1,0|first_page~0|pg_no~All|pg_qty~";

TEST_F(AddTextWindow, OpensWithItsDefaults) {
  open();
  EXPECT_EQ(w->text_col->text(), "0 0 0 1");
  EXPECT_EQ(w->fill_opacity->text(), "100");
  EXPECT_TRUE(w->fill_opacity_slider->isEnabled());
  EXPECT_EQ(w->stroke_col->text(), "None");
  EXPECT_EQ(w->stroke_opacity->text(), "0");
  EXPECT_EQ(w->stroke_width->text(), "0");
  // A stroke colour of None leaves the width without effect, so its field is disabled until a
  // colour is chosen.
  EXPECT_FALSE(w->stroke_width->isEnabled());
  EXPECT_EQ(w->text_color_picker->count(), 12);
  EXPECT_EQ(w->pg_no->text(), "All");
  EXPECT_FALSE(w->pg_no->isEnabled());
  EXPECT_FALSE(w->pg_qty->isEnabled());
  EXPECT_FALSE(w->field_label->isEnabled());
  EXPECT_EQ(w->Label21->text(), "mm");
  EXPECT_EQ(w->font_name->currentText(), "Helvetica");
  EXPECT_FALSE(w->gradient_box->isVisibleTo(w));
  EXPECT_FALSE(w->first_page->isVisibleTo(w));
  EXPECT_EQ(w->action_button->text(), "Add Text");
}

TEST_F(AddTextWindow, FieldHandlersKeepTheControlsInStep) {
  open();
  struct Length {
    const char* typed;
    const char* shown;
  };
  // A length with a unit becomes millimetres with two decimals, in either case: 1IN is 25.40.
  // Points stay as typed, a unit inside the text is left alone, and a unit with no number empties
  // the field. A single m must stay, or mm could not be typed.
  for (const auto& c : std::vector<Length>{{"1IN", "25.40"},
                                           {"12pt", "12pt"},
                                           {"1in5", "1in5"},
                                           {"-1in", "-25.40"},
                                           {"5 mm", "5.00"},
                                           {"mm", ""},
                                           {"m", "m"}}) {
    w->p_y->setText(c.typed);
    EXPECT_EQ(w->p_y->text(), c.shown) << c.typed;
  }
  // The digit count follows the start number up but not down: 001 gives 3, and 7 leaves it at 3.
  // An empty start clears it.
  w->num_start->setText("001");
  EXPECT_EQ(w->digits->text(), "3");
  w->num_start->setText("7");
  EXPECT_EQ(w->digits->text(), "3");
  w->num_start->setText("");
  EXPECT_EQ(w->digits->text(), "");
  // R is not a number to compare with, so the length of the new start number, 1, takes its place.
  w->digits->setText("R");
  w->num_start->setText("5");
  EXPECT_EQ(w->digits->text(), "1");

  // None sets the opacity to 0 and locks it. The next real colour brings back 100, not the 40 from
  // before, while a change from one colour to another keeps what was typed.
  w->fill_opacity->setText("40");
  w->text_color_picker->set_color("None");
  EXPECT_EQ(w->fill_opacity->text(), "0");
  EXPECT_FALSE(w->fill_opacity->isEnabled());
  w->text_color_picker->set_color("Red");
  EXPECT_EQ(w->text_col->text(), "0 1 1 0");
  EXPECT_EQ(w->fill_opacity->text(), "100");
  w->fill_opacity->setText("40");
  w->text_color_picker->set_color("Blue");
  EXPECT_EQ(w->fill_opacity->text(), "40");
  // Going from None to a colour gives the stroke a visible start, since its width and opacity were
  // both 0.
  w->stroke_color_picker->set_color("Green");
  EXPECT_EQ(w->stroke_width->text(), "0.25");
  EXPECT_EQ(w->stroke_opacity->text(), "100");

  w->fill_opacity_slider->setValue(30);
  EXPECT_EQ(w->fill_opacity->text(), "30");
  // The text moves the slider to 50, and the slider's change writes 50 back into the field.
  w->fill_opacity->setText("50.7");
  EXPECT_EQ(w->fill_opacity_slider->value(), 50);
  EXPECT_EQ(w->fill_opacity->text(), "50");
  // The slider already stands at 50, so it sends no change signal and the typed fraction stays.
  w->fill_opacity->setText("50.7");
  EXPECT_EQ(w->fill_opacity->text(), "50.7");
}

TEST_F(AddTextWindow, PageChoiceAndItsShorthands) {
  open();
  w->odd_even->member(0)->click();
  EXPECT_EQ(w->pg_no->text(), "Odd");
  // The fourth member is the typed choice: it starts at page 1 and opens both fields.
  w->odd_even->member(3)->click();
  EXPECT_EQ(w->pg_no->text(), "1");
  EXPECT_TRUE(w->pg_no->isEnabled());
  EXPECT_TRUE(w->pg_qty->isEnabled());
  // Clicking the member that is on runs its handler again.
  w->pg_no->setText("Even");
  w->odd_even->member(3)->click();
  EXPECT_EQ(w->pg_no->text(), "1");
  // A lone letter, in either case, expands to a pair of sides. With a digit in front of it, the
  // text is left as typed.
  for (const auto& [typed, shown] :
       std::vector<std::pair<QString, QString>>{{"l", "Right,Left"}, {"T", "Bottom,Top"}, {"3l", "3l"}, {"12", "12"}}) {
    w->pg_no->setText(typed);
    EXPECT_EQ(w->pg_no->text(), shown);
  }
  EXPECT_TRUE(w->pg_qty->isEnabled());
  // A number of copies goes with a single page, so the comma that begins a list clears the field
  // and locks it.
  w->pg_qty->setText("4");
  w->pg_no->setText("12,");
  EXPECT_EQ(w->pg_qty->text(), "");
  EXPECT_FALSE(w->pg_qty->isEnabled());
  // Choosing another member also takes back the first page option.
  w->first_page->setChecked(true);
  w->odd_even->member(1)->click();
  EXPECT_FALSE(w->first_page->isChecked());
}

TEST_F(AddTextWindow, DataFileLoadsAsTheCellsReadWithoutAMessage) {
  open();
  writeFile(dir.file("pages.txt"), "3\tA\n5\tB\n7\tC\n");
  // Column 1 of the file holds the page numbers.
  w->d_page->setText("1");
  ui.answerOpenFile(dir.file("pages.txt"));
  w->data_file_Action();
  EXPECT_EQ(w->filedata.size(), 3u);
  EXPECT_EQ(w->filepage, (std::vector<std::int64_t>{3, 5, 7}));
  EXPECT_EQ(w->pg_no->text(), "3,5,7");
  // The fourth member is on, but the list came from the file, so its field is locked and not open
  // as after a click.
  EXPECT_FALSE(w->pg_no->isEnabled());
  EXPECT_EQ(w->field->text(), "2");
  EXPECT_TRUE(w->odd_even->isSelected(3));

  // A cancelled dialog, a file that cannot be read and an empty file drop the records and
  // leave the page choice as the load set it.
  writeFile(dir.file("empty.txt"), "");
  // A good file is loaded before each bad choice, so that there are records to drop.
  for (const std::string& chosen : {std::string(), dir.file("missing.txt"), dir.file("empty.txt")}) {
    ui.answerOpenFile(dir.file("pages.txt"));
    w->data_file_Action();
    ui.answerOpenFile(chosen);
    w->data_file_Action();
    EXPECT_TRUE(w->filedata.empty()) << chosen;
    EXPECT_TRUE(w->filepage.empty()) << chosen;
    EXPECT_EQ(w->pg_no->text(), "3,5,7") << chosen;
  }
  EXPECT_FALSE(w->field->isVisibleTo(w));  // the empty file hides the column field
  EXPECT_EQ(w->field->text(), "");

  // Page cells read by their leading number.
  struct Load {
    std::string text, d_page;
    std::vector<std::int64_t> filepage;
    QString pg_no, field;
  };
  // A cell gives its leading whole number, or 0 without one: 12abc is 12, 7.9 is 7 and x is 0.
  // With page column 1 the text column is expected to be the last, 2 of 2 or 3 of 3. With 2 or 01
  // it is expected to be 1, though 01 still reads its pages from the first column.
  for (const auto& c : std::vector<Load>{
           {"12abc\tA\n7.9\tB\nx\tC\n", "1", {12, 7, 0}, "12,7,0", "2"},
           {"12\tx\ty\n", "1", {12}, "12", "3"},
           {"12\tx\ty\n", "2", {0}, "0", "1"},
           {"12\tx\ty\n", "01", {12}, "12", "1"},
           {"\xEF\xBB\xBF"
            "4\tA\r\n6\tB\r\n",
            "1",
            {4, 6},
            "4,6",
            "2"},  // saved with a byte-order mark
       }) {
    writeFile(dir.file("cells.txt"), c.text);
    w->d_page->setText(QString::fromStdString(c.d_page));
    ui.answerOpenFile(dir.file("cells.txt"));
    w->data_file_Action();
    EXPECT_EQ(w->filepage, c.filepage) << c.text;
    EXPECT_EQ(w->pg_no->text(), c.pg_no) << c.text;
    EXPECT_EQ(w->field->text(), c.field) << c.text;
  }
  // The record starts at the 4 and ends at the A: neither the byte-order mark nor the carriage
  // return is part of it.
  EXPECT_EQ(w->filedata.front(), "4\tA");
  EXPECT_TRUE(ui.messages.empty());

  // Without a page column, "All" becomes page 1 copied once per record.
  w->PushButton4_Action();
  EXPECT_TRUE(w->filedata.empty());
  EXPECT_EQ(w->pg_no->text(), "All");
  EXPECT_TRUE(w->odd_even->isSelected(2));
  ui.answerOpenFile(dir.file("pages.txt"));
  w->data_file_Action();
  // Three records and no page column give page 1 in three copies, with the text taken from column
  // 1.
  EXPECT_EQ(w->pg_no->text(), "1");
  EXPECT_EQ(w->pg_qty->text(), "3");
  EXPECT_EQ(w->field->text(), "1");
}

// Page cells that name no page (no number, 0 or below) select no page: the run writes the
// file, stamps nothing and says so. One such record is a copy of page 0, which is refused.
TEST_F(AddTextWindow, PageCellsThatNameNoPageStampNothing) {
  open();
  const std::string pdf = writeNumberedPdf(dir.file("a.pdf"), 2);
  struct Run {
    std::string data;
    QString pg_no;
    std::string message;
    std::vector<std::string> stamps;  // per page, "" for none; empty when nothing is written
  };
  const std::string written = "a_text.pdf file created.";
  const std::string unchanged = written + "\n\nNo page of a.pdf matched the page selection, so no page was changed.";
  // An empty line counts as a record, so the second case has three zeros. In the third case page 2
  // gets number 2 and cell B, although page 1 went without a stamp.
  for (const auto& c : std::vector<Run>{
           {"x\tA\n0\tB\n", "0,0", unchanged, {"", ""}},
           {"\tA\n-3\tB\n\n", "0,0,0", unchanged, {"", ""}},
           {"x\tA\n2\tB\n", "0,2", written, {"", "No. 2 B"}},
           {"0\tA\n", "0", "Page 0 is not in a.pdf, which has 2 pages.", {}},
       }) {
    SCOPED_TRACE(c.data);
    // A file left by the case before would make the refused run look as if it had written one.
    std::filesystem::remove(dir.file("a_text.pdf"));
    ui.messages.clear();
    w->d_page->setText("1");
    writeFile(dir.file("pages.txt"), c.data);
    ui.answerOpenFile(dir.file("pages.txt"));
    w->data_file_Action();
    EXPECT_EQ(w->pg_no->text(), c.pg_no);
    w->prefix_text->setText("No. ");
    common::input_files = {pdf};
    w->do_action();
    EXPECT_EQ(ui.messages, std::vector<std::string>{c.message});
    if (c.stamps.empty()) {
      EXPECT_FALSE(std::filesystem::exists(dir.file("a_text.pdf")));
      continue;
    }
    for (int page = 1; page <= 2; ++page) {
      const std::string text = extractText(dir.file("a_text.pdf"), page);
      // Pages count from 1 and `stamps` from 0.
      const std::string& stamp = c.stamps[static_cast<std::size_t>(page - 1)];
      if (stamp.empty()) {
        // The prefix is searched for alone, so that a stamp with a wrong number or text is found
        // too.
        EXPECT_EQ(text.find("No."), std::string::npos) << page << ": " << text;
      } else {
        EXPECT_NE(text.find(stamp), std::string::npos) << page << ": " << text;
      }
    }
  }
}

TEST_F(AddTextWindow, TicketsFromASpreadsheetTextFile) {
  open();
  // Tab-delimited text as a spreadsheet saves it in Windows-1252, without a page column.
  writeFile(dir.file("guests.txt"),
            "Caf\xE9 Z\xFCrich\t1\r\nNo\xEBl \x84Gro\xDF\x93\t2\r\n\x80 12,50 \x96 Ende\t3\r\n");
  ui.answerOpenFile(dir.file("guests.txt"));
  w->data_file_Action();
  EXPECT_EQ(w->pg_qty->text(), "3");
  w->prefix_text->setText("No. ");
  common::input_files = {writeNumberedPdf(dir.file("ticket.pdf"), 1)};
  w->do_action();
  EXPECT_EQ(ui.messages, std::vector<std::string>{"ticket_text.pdf file created."});
  // The same texts in UTF-8. Bytes 80 to 9F are the telling ones, being control characters in
  // Latin-1: 80 must become the euro sign, 84 and 93 quotation marks, and 96 a dash.
  const std::vector<std::string> tickets = {"No. 1 Caf\xC3\xA9 Z\xC3\xBCrich",
                                            "No. 2 No\xC3\xABl \xE2\x80\x9EGro\xC3\x9F\xE2\x80\x9C",
                                            "No. 3 \xE2\x82\xAC 12,50 \xE2\x80\x93 Ende"};
  const auto out = inspectPdf(dir.file("ticket_text.pdf"));
  // One page and three records give three pages. The loop indexes them, so a wrong count ends the
  // test here.
  ASSERT_EQ(out.pageCount(), 3);
  for (int p = 0; p < 3; ++p) {
    std::string shown;
    for (const auto& t : out.pages[p].texts) shown += t.text + "|";
    // The | closes each show, so the ticket's text has to end where its show ends.
    EXPECT_NE(shown.find(tickets[p] + "|"), std::string::npos) << shown;
    // Each copy is a page of its own: no ticket shows under another's stamp.
    for (int q = 0; q < 3; ++q) {
      if (q != p) {
        EXPECT_EQ(shown.find(tickets[q]), std::string::npos) << p << ": " << shown;
      }
    }
  }
  EXPECT_NE(extractText(dir.file("ticket_text.pdf"), 1).find(tickets[0]), std::string::npos);
}

TEST_F(AddTextWindow, GradientStopsSpreadAndTheKindInterlocks) {
  open();
  // A single stop has no position yet and is not a gradient, so the kind cannot be chosen.
  w->gr_add_Action();
  EXPECT_EQ(stops(), std::vector<std::string>{"0 0 0 1,"});
  EXPECT_FALSE(w->linear->isEnabled());
  w->text_color_picker->set_color("Cyan");
  // The second stop makes it a gradient: linear is switched on with an angle of 0, and the new
  // stop takes the current text colour.
  w->gr_add_Action();
  EXPECT_EQ(stops(), (std::vector<std::string>{"0 0 0 1,0.00", "1 0 0 0,1"}));
  EXPECT_TRUE(w->linear->isChecked());
  EXPECT_TRUE(w->ang_menu->isVisibleTo(w));
  EXPECT_EQ(w->ang_rad->text(), "0");
  w->gr_add_Action();
  w->gr_add_Action();
  // Four stops stand a third apart: 0, 0.33, 0.67 and 1. The one just added shows a plain 1, the
  // others two decimals.
  EXPECT_EQ(stops(), (std::vector<std::string>{"0 0 0 1,0.00", "1 0 0 0,0.33", "1 0 0 0,0.67", "1 0 0 0,1"}));
  w->gradient_box->setCurrentItem(w->gradient_box->topLevelItem(1));
  // Deleting spreads the remaining three again, a half apart, and now the last is written with two
  // decimals as well.
  w->gr_del_Action();
  EXPECT_EQ(stops(), (std::vector<std::string>{"0 0 0 1,0.00", "1 0 0 0,0.50", "1 0 0 0,1.00"}));
  w->ang_menu->setCurrentIndex(1);
  EXPECT_EQ(w->ang_rad->text(), "90");
  // The two kinds share one number field, so the change to radial renames its label and replaces
  // the angle of 90 with a radius of 1.
  w->Radial->setChecked(true);
  EXPECT_FALSE(w->linear->isChecked());
  EXPECT_EQ(w->ang_rad_label->text(), "Radius");
  EXPECT_EQ(w->ang_rad->text(), "1");
  w->Radial->setChecked(false);
  EXPECT_FALSE(w->ang_rad_label->isVisibleTo(w));
}

TEST_F(AddTextWindow, RecordsTheStepExactlyAndReplaysIt) {
  open();
  // In this mode, with an output script open, a run also records its step.
  common::script_mode = "n";
  ASSERT_TRUE(common::script_out.open(dir.file("rec.sts"), false));
  common::input_files = {writeNumberedPdf(dir.file("a.pdf"), 2)};
  w->do_action();
  // A step is two lines: the tool's name, then its values.
  EXPECT_EQ(readFile(dir.file("rec.sts")), std::string("add_text\n") + kFreshLine + "\n");
  EXPECT_EQ(ui.messages, std::vector<std::string>{"a_text.pdf file created."});

  // A changed window records its values; a new window replays them into the same line.
  w->prefix_text->setText("No. ");
  w->text_color_picker->set_color("Magenta");
  // Typed over the picker's magenta, so that the stops below must come from the text field and not
  // from the picker.
  w->text_col->setText("0.2 0 0.5 0");
  w->gradient_box->clear();
  w->gr_add_Action();
  w->gr_add_Action();
  w->Radial->setChecked(true);
  w->odd_even->member(3)->click();
  w->pg_no->setText("5");
  w->pg_qty->setText("10");
  // No entry chosen: the -1 has to survive both recording and replay.
  w->kern_align->setCurrentIndex(-1);
  common::input_files = {dir.file("a.pdf")};
  w->do_action();
  common::script_out.close();
  const std::string recorded = common::split_lines(readFile(dir.file("rec.sts")))[3];
  EXPECT_NE(
      recorded.find(
          "|linear~0|radial~1|ang_menu~0|ang_rad~1|gradient_box~0.2 0 0.5 0,0.00^0.2 0 0.5 0,1|odd_even~0,0,0,1|"),
      std::string::npos)
      << recorded;
  // The old window has to be gone before open() is called again, or the values read below could be
  // those typed here.
  w->close();
  pagetest::flush_deletes();

  // Holds the values line alone, without the line naming the tool.
  writeFile(dir.file("play.sts"), recorded + "\n");
  ASSERT_TRUE(common::script_in.open(dir.file("play.sts")));
  common::script_mode = "r";
  common::input_files.clear();  // the replayed step waits with nothing to run
  open();
  EXPECT_EQ(w->text_col->text(), "0.2 0 0.5 0");
  EXPECT_EQ(w->pg_qty->text(), "10");
  EXPECT_EQ(w->kern_align->currentIndex(), -1);
  // Back to recording, so that the replayed window can write down what it holds. The whole line is
  // compared, which covers the controls not checked singly.
  common::script_mode = "n";
  ASSERT_TRUE(common::script_out.open(dir.file("again.sts"), false));
  w->write_script();
  common::script_out.close();
  EXPECT_EQ(readFile(dir.file("again.sts")), "add_text\n" + recorded + "\n");
}

TEST_F(AddTextWindow, ResultMessagesCountTheFiles) {
  open();
  common::input_files = {writeNumberedPdf(dir.file("a.pdf"), 1), writeNumberedPdf(dir.file("b.pdf"), 1),
                         writeNumberedPdf(dir.file("c.pdf"), 1)};
  w->do_action();
  // With several files the message gives their number, where a single one is named.
  EXPECT_EQ(ui.messages, std::vector<std::string>{"Text added to 3 files."});
  // The run also clears the file field and hides the progress bar, which leaves the window ready
  // for other files.
  EXPECT_EQ(w->pdf_file->text(), "");
  EXPECT_FALSE(w->progress->isVisible());
  EXPECT_NE(extractText(dir.file("c_text.pdf")).find("Page 1"), std::string::npos);
}

}  // namespace
