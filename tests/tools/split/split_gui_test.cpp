// The split window: its opening state, the parts list editing, the option interlocks, the
// blank-part check on a drop, and its script step recorded and replayed.
#include "tools/split/gui/split_window.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QUrl>

#include "../pagetools/window_test_helpers.h"
#include "common/writer_support.h"
#include "controls/measure.h"
#include "controls/page_list.h"
#include "support/fixtures.h"
#include "support/pdf_inspector.h"

using namespace testsupport;

namespace {

class SplitWindow : public pagetest::WindowTest<split, split_instance> {
 protected:
  std::vector<std::string> rows() const { return w->cells(); }
  void set_rows(const std::vector<std::string>& cells) {
    // Drops the old rows, then appends the new ones. The table takes ownership of an item passed
    // to setItem, so nothing is deleted here. The part count is not typed, so the list can hold
    // text that a count would not produce.
    w->parts->setRowCount(0);
    for (const auto& c : cells) {
      w->parts->insertRow(w->parts->rowCount());
      w->parts->setItem(w->parts->rowCount() - 1, 0, new QTableWidgetItem(QString::fromStdString(c)));
    }
  }
};

// The unit is set before open() because the labels are expected to carry it. flags() gives one
// bool per button of a group, in order, so {true, false} means that the first is chosen.
TEST_F(SplitWindow, OpensWithTwoPartsOnAllPages) {
  common::unit = "in";
  open();
  EXPECT_EQ(w->windowTitle(), "Split Pages");
  EXPECT_EQ(w->hor_ver->flags(), (std::vector<bool>{true, false}));
  EXPECT_TRUE(w->direction[0]->isChecked());
  EXPECT_FALSE(w->direction[1]->isChecked());
  EXPECT_EQ(w->val_type_button->flags(), (std::vector<bool>{true, false, false}));
  EXPECT_EQ(w->val_type_button->member(2)->text(), "Value (in)");
  EXPECT_EQ(w->olap_mlabel->text(), "in");
  EXPECT_EQ(w->unit_label->text(), "in");
  EXPECT_EQ(w->sides->flags(), (std::vector<bool>{false, false, true, false}));
  EXPECT_EQ(rows(), (std::vector<std::string>{"1", "1"}));
  EXPECT_EQ(w->parts->horizontalHeaderItem(0)->text(), "Parts");
  EXPECT_EQ(w->split_into->text(), "2");
  EXPECT_FALSE(w->split_into->isReadOnly());
  EXPECT_FALSE(w->ignore_label->isVisible());
  EXPECT_TRUE(w->cover->isEnabled());
  EXPECT_FALSE(w->cover->isChecked());
  EXPECT_FALSE(w->pg_no->isEnabled());
  EXPECT_FALSE(w->ignore_other_pages->isEnabled());
  EXPECT_EQ(w->olap->text(), "0");
  EXPECT_EQ(w->margin->text(), "0");
  EXPECT_EQ(w->font_size->text(), "10");
  EXPECT_FALSE(w->data_file->isVisible());
  EXPECT_FALSE(w->progress->isVisible());
}

TEST_F(SplitWindow, ValueTypesAndAddedParts) {
  open();
  w->val_type_button->member(1)->click();
  EXPECT_EQ(w->val_type, 1);
  EXPECT_EQ(w->parts->horizontalHeaderItem(0)->text(), "Percentage");
  EXPECT_TRUE(w->split_into->isReadOnly());
  EXPECT_FALSE(w->cover->isEnabled());
  struct Case {
    std::vector<std::string> before;
    std::string added;
  };
  // The added row holds what is left of 100. The numbers agree with a remainder cut to a whole
  // number after each subtraction: 100 - 25.5 gives 74, then 48.5 gives 48; three times 33.3 gives
  // 66, 32 and -1. Exact sums would leave 49 and 0.1. Parts beyond 100 give a negative row, as 60
  // + 60 does.
  for (const Case& c : std::vector<Case>{
           {{"50", "50"}, "0"}, {{"25.5", "25.5"}, "48"}, {{"33.3", "33.3", "33.3"}, "-1"}, {{"60", "60"}, "-20"}}) {
    set_rows(c.before);
    w->add_part->click();
    EXPECT_EQ(rows().back(), c.added);
    EXPECT_EQ(w->crow, static_cast<int>(c.before.size()));
  }
  w->val_type_button->member(2)->click();
  EXPECT_TRUE(rows().empty());
  EXPECT_EQ(w->split_into->text(), "");
  w->add_part->click();
  // isHidden() asks for the widget's own hidden flag, while isVisible() would also be false if a
  // parent were not shown. A single row has no neighbour to overlap.
  EXPECT_TRUE(w->olap->isHidden());
  w->add_part->click();
  EXPECT_EQ(rows(), (std::vector<std::string>{"?", "?"}));
  EXPECT_FALSE(w->olap->isHidden());  // two rows show the overlap
  // "-" after a click on the first row removes it and selects the last.
  w->parts_CellClick(0, 0);
  w->del_part->click();
  EXPECT_EQ(rows().size(), 1u);
  EXPECT_EQ(w->crow, 0);
  w->clear_parts->click();  // back to the Value type's empty list
  EXPECT_TRUE(rows().empty());
}

// The list gets as many rows as the leading number cut to a whole one, while the cover needs that
// number to be exactly 2: 2.9 gives two rows but no cover, 2.0 and 2abc give both. Text without a
// number gives an empty list. 5000 stops at 1001 rows, one more than the 1000 parts a page may
// have, so the list still counts as too long when it is run.
TEST_F(SplitWindow, PartCountRebuildsTheListAndDecidesTheCover) {
  open();
  struct Case {
    const char* typed;
    std::size_t rows;
    bool cover;
  };
  for (const Case& c : std::vector<Case>{{"3", 3, false},
                                         {"2.9", 2, false},
                                         {"2.0", 2, true},
                                         {"0", 0, false},
                                         {"x", 0, false},
                                         {"2abc", 2, true},
                                         {"5000", 1001, false}}) {
    // Checked again for each case, because a new count must clear the mark even where the cover
    // stays available.
    w->cover->setChecked(true);
    w->split_into->setText(c.typed);
    EXPECT_EQ(rows().size(), c.rows) << c.typed;
    EXPECT_EQ(w->cover->isEnabled(), c.cover) << c.typed;
    EXPECT_FALSE(w->cover->isChecked()) << c.typed;
  }
}

TEST_F(SplitWindow, AxisOrderPagesAndBandInterlock) {
  common::unit = "mm";
  open();
  w->direction[1]->click();
  EXPECT_FALSE(w->direction[0]->isChecked());
  w->direction[1]->click();  // clicking the checked box moves the check
  EXPECT_TRUE(w->direction[0]->isChecked());
  w->direction[1]->click();
  // Each axis brings its own starting order: vertical checks the second box, and going back to
  // horizontal checks the first again. The order of one axis is not carried over to the other.
  w->hor_ver->member(1)->click();
  EXPECT_EQ(w->direction[0]->text(), "B-T");
  EXPECT_TRUE(w->direction[1]->isChecked());
  EXPECT_FALSE(w->direction[0]->isChecked());
  EXPECT_EQ(w->margin_label->text(), "Side Margin");
  w->hor_ver->member(0)->click();
  EXPECT_TRUE(w->direction[0]->isChecked());
  EXPECT_EQ(w->direction[1]->text(), "R-L");
  EXPECT_EQ(w->margin_label->text(), "Bottom Margin");

  // The odd pages show their name in pg_no but keep the field locked; the last choice empties it
  // and opens it for typing. That switch also takes back the ignore mark set in between.
  w->sides->member(0)->click();
  EXPECT_EQ(w->pg_no->text(), "Odd");
  EXPECT_FALSE(w->pg_no->isEnabled());
  EXPECT_TRUE(w->ignore_other_pages->isEnabled());
  w->ignore_other_pages->setChecked(true);
  w->sides->member(3)->click();
  EXPECT_EQ(w->pg_no->text(), "");
  EXPECT_TRUE(w->pg_no->isEnabled());
  EXPECT_FALSE(w->ignore_other_pages->isChecked());

  // A label needs a band to stand in, so a description typed while the margin is 0 fills in 5 mm.
  // A margin already set, here 3, is kept when the description changes.
  w->desc->setText("[page]");
  EXPECT_EQ(w->margin->text(), "5.00");
  w->margin->setText("3");
  w->desc->setText("[page] x");
  EXPECT_EQ(w->margin->text(), "3");
  w->font_size->setText("");
  EXPECT_EQ(w->desc->text(), "");
}

// "0" and "abc" have no size and both count as blank, so this list holds two. The refusal must
// come before the dropped file replaces the earlier input.
TEST_F(SplitWindow, DropWithTwoBlankPartsIsRefused) {
  open();
  const std::string file = writeNumberedPdf(dir.file("a.pdf"), 1);
  common::input_files = {dir.file("earlier.pdf")};
  w->val_type_button->member(1)->click();
  set_rows({"50", "0", "abc"});
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QString::fromStdString(file))});
  w->action_button_DropObject(&data);
  EXPECT_EQ(ui.messages, std::vector<std::string>{"Only one blank part allowed."});
  EXPECT_EQ(common::input_files, std::vector<common::Path>{dir.file("earlier.pdf")});
  ui.clearRecords();
  // One blank is allowed and takes the rest. The warning still counts only the given 50 %, and the
  // run goes on to write the file.
  set_rows({"50", "?"});
  w->action_button_DropObject(&data);
  EXPECT_EQ(ui.messages,
            (std::vector<std::string>{"Warning : Split value covers only 50 %", "Split a_split.pdf file created."}));
}

// Lengths may carry a unit of their own and are converted to the current one with two decimals:
// 1in and 72pt both become 25.40 mm, 2CM shows that case does not matter, the minus sign is kept,
// and ? stays as it is. The table and the recorded step must then show the same text.
TEST_F(SplitWindow, RecordsTheStepWithUnitsResolved) {
  common::unit = "mm";
  open();
  w->val_type_button->member(2)->click();
  set_rows({"1in", "2CM", "25mm", "-1in", "72pt", "?"});
  common::script_mode = "n";
  ASSERT_TRUE(common::script_out.open(dir.file("rec.sts"), false));
  writePdf(dir.file("a.pdf"), {makePage(1000, 300)});
  common::input_files = {dir.file("a.pdf")};
  w->do_action();
  common::script_out.close();
  EXPECT_EQ(rows(), (std::vector<std::string>{"25.40", "20.00", "25.00", "-25.40", "25.40", "?"}));
  // The first line names the tool, the second holds name~value pairs joined by |. The text is
  // compared to the letter, so a renamed or moved setting fails here.
  EXPECT_EQ(readFile(dir.file("rec.sts")),
            "split\nhor_ver~1,0|direction~1,0|val_type_button~0,0,1|parts~25.40,20.00,25.00,-25.40,25.40,?|cover~0|"
            "olap~0|font_size~10|margin~0|desc~|sides~0,0,1,0|pg_no~|ignore_other_pages~0\n");
  EXPECT_EQ(common::input_files, std::vector<common::Path>{dir.file("a_split.pdf")});
  EXPECT_EQ(pageCount(dir.file("a_split.pdf")), 5);  // the "-1in" part is left out
}

// The step starts at its settings, without the line that names the tool: the window reads the
// settings line itself, and the name has to be consumed before it opens.
TEST_F(SplitWindow, ReplayedStepRunsAndHandsOnItsOutput) {
  writeFile(dir.file("step.sts"),
            "hor_ver~0,1|direction~1,0|val_type_button~0,0,1|parts~{W},?|cover~0|olap~0|font_size~10|margin~0|"
            "desc~|sides~0,0,1,0|pg_no~|ignore_other_pages~0\n");
  ASSERT_TRUE(common::script_in.open(dir.file("step.sts")));
  common::script_mode = "r";
  common::unit = "pt";
  // Names and values are matched by position. {W} finds "w", so case does not count, and becomes
  // 100, read in points.
  common::script_var_names = {"w"};
  common::script_var_values = {"100"};
  writePdf(dir.file("a.pdf"), {makePage(300, 400)});
  common::input_files = {dir.file("a.pdf")};
  open();
  // The window may already be deleted when the condition is tested, so w is checked before
  // is_closed() is called on it.
  ASSERT_TRUE(pagetest::wait_until([&] { return !w || w->is_closed(); }));
  EXPECT_TRUE(ui.messages.empty());
  ASSERT_EQ(common::input_files, std::vector<common::Path>{dir.file("a_split.pdf")});
  auto out = inspectPdf(dir.file("a_split.pdf"));
  ASSERT_EQ(out.pageCount(), 2);
  EXPECT_NEAR(out.pages[0].media.height(), 100, 0.01);  // bottom to top: 100 pt, then the rest
  EXPECT_NEAR(out.pages[1].media.height(), 300, 0.01);
  EXPECT_NEAR(out.pages[1].leafForms()[0]->pageBox.bottom, -100, 0.01);
}

TEST_F(SplitWindow, AReplayedStepWritesWhatTheRecordedRunWrote) {
  // Parts of their own sizes with one left out, on a book with bookmarks, links, labels and a
  // form: the replay must not come back as four equal parts.
  const std::string recorded = dir.subdir("recorded"), replayed = dir.subdir("replayed");
  writeStructuredPdf(recorded + "/book.pdf");
  writeStructuredPdf(replayed + "/book.pdf");
  open();
  w->hor_ver->member(1)->click();
  w->split_into->setText("4");
  w->parts->item(1, 0)->setText("-1");
  w->parts->item(3, 0)->setText("2");
  ASSERT_EQ(rows(), (std::vector<std::string>{"1", "-1", "1", "2"}));
  common::script_mode = "n";
  ASSERT_TRUE(common::script_out.open(dir.file("rec.sts"), false));
  common::input_files = {recorded + "/book.pdf"};
  w->do_action();
  common::script_out.close();
  // Ends the recording. The first window is then closed and its deletion carried out before a
  // second one opens for the replay.
  common::script_mode.clear();
  ASSERT_NE(readFile(dir.file("rec.sts")).find("|parts~1,-1,1,2|"), std::string::npos);
  w->close();
  pagetest::flush_deletes();

  ASSERT_TRUE(common::script_in.open(dir.file("rec.sts")));
  ASSERT_EQ(common::script_in.read_line(), "split");
  common::script_mode = "r";
  common::input_files = {replayed + "/book.pdf"};
  ui.clearRecords();
  open();
  ASSERT_TRUE(pagetest::wait_until([&] { return !w || w->is_closed(); }));
  EXPECT_TRUE(ui.messages.empty()) << ui.lastMessage();
  ASSERT_EQ(common::input_files, std::vector<common::Path>{replayed + "/book_split.pdf"});
  const InspectedPdf by_hand = inspectPdf(recorded + "/book_split.pdf");
  const InspectedPdf by_script = inspectPdf(replayed + "/book_split.pdf");
  ASSERT_EQ(by_hand.pageCount(), 12);  // three parts of each of the four pages
  ASSERT_EQ(by_script.pageCount(), by_hand.pageCount());
  for (int p = 0; p < by_hand.pageCount(); ++p) {
    EXPECT_EQ(by_script.pages[p].media, by_hand.pages[p].media) << p;
    EXPECT_NEAR(by_script.pages[p].leafForms().at(0)->pageBox.bottom,
                by_hand.pages[p].leafForms().at(0)->pageBox.bottom, 0.01)
        << p;
  }
}

// Tries two settings that cannot be run: a page list written with a semicolon, and 1 + 1000 = 1001
// parts. During a replay the refusal goes to the list of failures, with the file and the step in
// front, and the prompter stays silent.
TEST_F(SplitWindow, ScriptRefusalsFailTheStepBeforeAnyOutput) {
  std::string many = "parts~1";
  for (int i = 1; i < 1001; ++i) many += ",1";
  for (const std::string& line : {std::string("sides~0,0,0,1|pg_no~1;2"), many}) {
    writeFile(dir.file("step.sts"), line + "\n");
    ASSERT_TRUE(common::script_in.open(dir.file("step.sts")));
    common::script_mode = "r";
    common::input_files = {writeNumberedPdf(dir.file("a.pdf"), 2)};
    common::script_failures.clear();
    open();
    ASSERT_TRUE(pagetest::wait_until([&] { return !w || w->is_closed(); }));
    EXPECT_TRUE(ui.messages.empty());
    // The text for the page list is taken from page_spec_refusal, so only the prefix is fixed
    // here.
    EXPECT_EQ(
        pagetest::failures(),
        std::vector<std::string>{"a.pdf at split: " +
                                 (line == many ? "Split into 1001 parts: at most 1000 parts per page are possible."
                                               : writer::page_spec_refusal("1;2"))});
    EXPECT_FALSE(fileExists(dir.file("a_split.pdf")));
    pagetest::flush_deletes();
    common::script_in.close();
  }
}

}  // namespace
