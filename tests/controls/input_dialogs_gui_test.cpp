/*
 * Runs the three dialogs that exchange text with their callers through globals: user_input,
 * input_text and variables_text in common. A dialog that starts from a caller's text takes it when
 * it is created, and OK writes the result back, while Cancel leaves the global alone. Tests either
 * build a dialog and call its button handlers directly, or call ShowModal with a Driver whose
 * callback plays the operator. The global therefore has to be set before the dialog is made. The
 * placeholder dialog also opens the text dialog to edit a value, which joins the two.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTextCursor>

#include "controls/get_input.h"
#include "controls/get_user_input.h"
#include "controls/get_variables.h"
#include "controls_test_support.h"
#include "support/scripted_prompter.h"

using namespace controls_test;

namespace {

// ---------------------------------------------------------------------------------------------
// Message dialog.

TEST(GetUserInput, OkStoresTheTextEvenWhenEmptyAndEveryOpeningStartsEmpty) {
  SavedCommon saved;
  // A leftover message serves two checks: it must not appear in the newly opened dialog, and OK on
  // an empty field must overwrite it with "".
  common::user_input = "old message";
  Driver driver([](QDialog& d) {
    auto& dlg = as<get_user_input>(d);
    EXPECT_TRUE(dlg.input_string->toPlainText().isEmpty());
    dlg.PushButton1_Action();
  });
  get_user_input_instance()->ShowModal();
  EXPECT_EQ(common::user_input, "");

  // Takes over while the first driver still exists. If the first one answered again, the message
  // would end up empty.
  Driver typed([](QDialog& d) {
    auto& dlg = as<get_user_input>(d);
    EXPECT_TRUE(dlg.input_string->toPlainText().isEmpty());
    dlg.input_string->setPlainText("Load paper\nthen resume");
    dlg.reject();  // Escape does nothing
    dlg.PushButton1_Action();
  });
  get_user_input_instance()->ShowModal();
  EXPECT_EQ(common::user_input, "Load paper\nthen resume");
}

// ---------------------------------------------------------------------------------------------
// Text input dialog.

class GetInput : public ::testing::Test {
 protected:
  SavedCommon saved;
  testsupport::ScriptedPrompter prompter;
};

// The rows show that the check compares the number of round brackets and nothing else. ")(" has
// one of each and passes despite its order, "f(a(b)" has two against one and is refused, and the
// unclosed "{ [" passes because other brackets aren't looked at. With the box unticked even "(("
// is stored.
TEST_F(GetInput, BracketCheckOnOk) {
  struct Case {
    const char* typed;
    bool validate;
    bool stored;
  } cases[] = {{"", true, true},        {")(", true, true},           {"((", true, false},
               {"f(a(b)", true, false}, {"{ [ unclosed", true, true}, {"(a)[b]{c}", true, true},
               {"((", false, true}};
  for (const Case& c : cases) {
    // Set again for each row, since an accepted row leaves its own text in the global and the next
    // refusal would be compared with the wrong value.
    common::input_text = "caller's text";
    prompter.clearRecords();
    // Never shown: the handlers work on the widgets directly, so no driver is needed.
    get_input d;
    EXPECT_TRUE(d.brackets->isChecked());
    EXPECT_EQ(d.TextArea1->toPlainText(), "caller's text");
    d.TextArea1->setPlainText(c.typed);
    d.brackets->setChecked(c.validate);
    d.PushButton1_Action();
    EXPECT_EQ(common::input_text, c.stored ? c.typed : "caller's text") << c.typed;
    if (c.stored) EXPECT_TRUE(prompter.messages.empty()) << c.typed;
    else EXPECT_EQ(prompter.lastMessage(), "Brackets are not balanced.") << c.typed;
  }
}

// Both halves share one global: the text accepted in the first half is the caller's text that
// Cancel must keep in the second.
TEST_F(GetInput, RefusedTextCanBeCorrectedAndCancelKeepsTheCallersText) {
  common::input_text = "Job (A";
  Driver driver([](QDialog& d) {
    auto& dlg = as<get_input>(d);
    // "Job (A" has one opening bracket and no closing one. The refusal must leave the dialog
    // usable, as the same callback goes on to correct the text.
    dlg.PushButton1_Action();  // refused, still open
    dlg.TextArea1->setPlainText("Job (A)");
    dlg.PushButton1_Action();
  });
  get_input_instance()->ShowModal();
  EXPECT_EQ(common::input_text, "Job (A)");

  Driver cancel([](QDialog& d) {
    auto& dlg = as<get_input>(d);
    EXPECT_TRUE(dlg.brackets->isChecked());  // a new dialog every time
    dlg.brackets->setChecked(false);
    dlg.TextArea1->setPlainText("edited");
    dlg.PushButton2_Action();
  });
  get_input_instance()->ShowModal();
  EXPECT_EQ(common::input_text, "Job (A)");
}

TEST_F(GetInput, FilePathReplacesTheSelectionOrGoesInAtTheCaret) {
  common::input_text = "Proof for CLIENT please";
  get_input d;
  QTextCursor cursor = d.TextArea1->textCursor();
  // "Proof for " is 10 characters long, so the anchor goes to 10 and the caret to 16, just behind
  // the T.
  cursor.setPosition(10);
  cursor.setPosition(16, QTextCursor::KeepAnchor);  // "CLIENT"
  // textCursor() returns a copy, so moving it changes nothing in the widget until it is set back.
  d.TextArea1->setTextCursor(cursor);
  prompter.answerOpenFile("/jobs/a (1).pdf");
  d.PushButton3_Action();
  EXPECT_EQ(d.TextArea1->toPlainText(), "Proof for /jobs/a (1).pdf please");
  ASSERT_EQ(prompter.dialogs.size(), 1u);
  EXPECT_EQ(prompter.dialogs[0].kind, "openFile");
  EXPECT_EQ(prompter.dialogs[0].filter, common::pdf_file_type().dialog_filter());

  // Without KeepAnchor the anchor moves along with the caret, so nothing is selected and the path
  // is inserted at the very start.
  cursor.setPosition(0);
  d.TextArea1->setTextCursor(cursor);
  prompter.answerOpenFile("/b.pdf");
  d.PushButton3_Action();
  EXPECT_EQ(d.TextArea1->toPlainText(), "/b.pdfProof for /jobs/a (1).pdf please");

  // A scripted answer serves one file dialog. None is left here, which counts as a cancelled
  // dialog and must not alter the text.
  d.PushButton3_Action();  // dialog cancelled
  EXPECT_EQ(d.TextArea1->toPlainText(), "/b.pdfProof for /jobs/a (1).pdf please");
  // Only OK hands the text over.
  EXPECT_EQ(common::input_text, "Proof for CLIENT please");
}

// ---------------------------------------------------------------------------------------------
// Placeholder values dialog.

class GetVariables : public ::testing::Test {
 protected:
  SavedCommon saved;
  // Reads the name column from top to bottom, so comparing the result checks the order as well as
  // the names.
  static std::vector<std::string> keys(const get_variables& d) {
    std::vector<std::string> out;
    for (int r = 0; r < d.var_list->rowCount(); ++r) out.push_back(d.var_list->item(r, 0)->text().toStdString());
    return out;
  }
  // Writes the value column by row number. There must not be more values than rows, because item()
  // returns null for a row that doesn't exist.
  static void fill(get_variables& d, const std::vector<std::string>& values) {
    for (std::size_t r = 0; r < values.size(); ++r)
      d.var_list->item(static_cast<int>(r), 1)->setText(QString::fromStdString(values[r]));
  }
};

TEST_F(GetVariables, ListsEachNameOnceAndReplacesEveryOccurrence) {
  // A name runs from a "{" to the next "}". In "{a{b}c}" that is "a{b", and the leftover "c}"
  // stays as text, giving "Vc}". Names match regardless of case and are listed in their first
  // spelling, so {JOB_NO} adds no row but still becomes 812. Spaces count, which makes " a" and
  // "a" two names, and "{}" is a placeholder with an empty name.
  struct Case {
    const char* text;
    std::vector<std::string> keys;
    std::vector<std::string> values;
    const char* result;
  } cases[] = {
      {"Job {job_no} for {customer}, ref {JOB_NO}",
       {"job_no", "customer"},
       {"812", "Baker"},
       "Job 812 for Baker, ref 812"},
      {"Job {job_no} for {customer}, ref {JOB_NO}", {"job_no", "customer"}, {"812", ""}, "Job 812 for , ref 812"},
      {"no placeholders } here", {}, {}, "no placeholders } here"},
      {"{}x{}", {""}, {"7"}, "7x7"},
      {"{ a}{a}", {" a", "a"}, {"1", "2"}, "12"},
      {"{a{b}c}", {"a{b"}, {"V"}, "Vc}"},
      // Values are inserted as typed and never scanned again.
      {"[{v}]", {"v"}, {"{w}"}, "[{w}]"},
      // A "{" with no "}" after it is plain text for the listing and the replacement alike.
      {"{a} and {b", {"a"}, {"1"}, "1 and {b"},
      {"{", {}, {}, "{"},
  };
  for (const Case& c : cases) {
    common::variables_title = "Data for Job Description";
    // Title and text are both read by the constructor, so they are set before the dialog is
    // declared.
    common::variables_text = c.text;
    get_variables d;
    EXPECT_EQ(d.windowTitle(), "Data for Job Description");
    EXPECT_EQ(d.TextArea1->toPlainText().toStdString(), c.text);
    EXPECT_EQ(keys(d), c.keys) << c.text;
    // The dialog's own list must hold the same names in the same order as the table's rows.
    EXPECT_EQ(d.v, c.keys) << c.text;
    fill(d, c.values);
    d.PushButton1_Action();
    EXPECT_EQ(common::variables_text, c.result) << c.text;
  }
}

TEST_F(GetVariables, CancelLeavesThePlaceholders) {
  common::variables_text = "Plate {plate}";
  Driver driver([](QDialog& d) {
    auto& dlg = as<get_variables>(d);
    dlg.var_list->item(0, 1)->setText("P1");
    dlg.PushButton2_Action();
  });
  get_variables_instance()->ShowModal();
  EXPECT_EQ(common::variables_text, "Plate {plate}");
}

TEST_F(GetVariables, KeyClickEditsTheValueInTheTextDialog) {
  common::variables_text = "{a} {b}";
  // A marker: if the text dialog opened with this instead of the cell's value, the first entry of
  // shown would reveal it.
  common::input_text = "untouched";
  std::vector<std::string> shown;
  int answer = 0;  // 0: OK with a new text, 1: cancel
  // One driver serves both clicks. It holds answer by reference, so changing that variable between
  // the clicks switches it from OK to Cancel.
  Driver driver([&](QDialog& d) {
    auto& dlg = as<get_input>(d);
    shown.push_back(dlg.TextArea1->toPlainText().toStdString());
    if (answer == 0) {
      dlg.TextArea1->setPlainText("first");
      dlg.PushButton1_Action();
    } else {
      dlg.TextArea1->setPlainText("discarded");
      dlg.PushButton2_Action();
    }
  });
  // Built directly rather than through ShowModal, because the driver casts whatever dialog it is
  // given to get_input.
  get_variables d;
  EXPECT_FALSE(var_list_CellClick(d.var_list, 0, 0));
  EXPECT_EQ(d.var_list->item(0, 1)->text(), "first");
  answer = 1;
  EXPECT_FALSE(var_list_CellClick(d.var_list, 0, 0));
  EXPECT_EQ(d.var_list->item(0, 1)->text(), "first");
  // The second opening starts with "first", so the dialog is filled from the value cell each time.
  EXPECT_EQ(shown, (std::vector<std::string>{"", "first"}));
  // A click on a value cell edits it in place, without the dialog.
  d.show();
  EXPECT_FALSE(var_list_CellClick(d.var_list, 1, 1));
  // The count is still 2 after the third click, so no dialog opened; the line edit inside the
  // viewport is the table's own cell editor.
  EXPECT_EQ(driver.shown, 2);
  EXPECT_FALSE(d.var_list->viewport()->findChildren<QLineEdit*>().isEmpty());
  d.PushButton1_Action();
  // The value of {b} was never filled in, so it becomes empty and just the space after "first"
  // remains.
  EXPECT_EQ(common::variables_text, "first ");
}

}  // namespace
