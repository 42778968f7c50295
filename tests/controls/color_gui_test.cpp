/*
 * Checks the colour picker and the CMYK dialog behind its Custom row. The two share
 * common::custom_cmyk: the dialog opens on that text and stores the confirmed colour there, and
 * the picker hands it out. common::script_mode decides whether the picker may open the dialog at
 * all. Driver stands in for the modal loop and presses the buttons, while SavedCommon puts the
 * shared values back after a test.
 */
#include <gtest/gtest.h>

#include <QSlider>

#include "controls/cmyk_values.h"
#include "controls/color_picker.h"
#include "controls_test_support.h"
#include "support/scripted_prompter.h"

using namespace controls_test;

namespace {

// ---------------------------------------------------------------------------------------------
// The picker.

struct Row {
  int index;
  const char* name;
  const char* value;
};

TEST(ColorPicker, TwelveRowsWithTheirColoursAndNoneSelected) {
  // Row 9, Custom, is left out because its value comes from the dialog.
  const Row rows[] = {{0, "None", "None"},          {1, "Black", "0 0 0 1"},   {2, "White", "0 0 0 0"},
                      {3, "Red", "0 1 1 0"},        {4, "Green", "1 0 1 0"},   {5, "Blue", "1 1 0 0"},
                      {6, "Cyan", "1 0 0 0"},       {7, "Magenta", "0 1 0 0"}, {8, "Yellow", "0 0 1 0"},
                      {10, "Gradient", "Gradient"}, {11, "Random", "Random"}};
  color_picker picker;
  ASSERT_EQ(picker.count(), 12);
  EXPECT_EQ(picker.currentIndex(), 0);
  EXPECT_EQ(picker.currentText(), "None");
  EXPECT_EQ(picker.itemText(9), "Custom");
  for (const Row& r : rows) {
    EXPECT_EQ(picker.itemText(r.index).toStdString(), r.name);
    EXPECT_EQ(picker.color_value(r.index), r.value) << r.name;
  }
}

TEST(ColorPicker, SetColorByNameIgnoringCase) {
  color_picker picker;
  picker.set_color("black");
  EXPECT_EQ(picker.currentIndex(), 1);
  picker.set_color("MAGENTA");
  EXPECT_EQ(picker.currentIndex(), 7);
  // No such row: nothing selected, and asking for that selection's colour is harmless.
  picker.set_color("Purple");
  EXPECT_EQ(picker.currentIndex(), -1);
  EXPECT_EQ(picker.color_value(picker.currentIndex()), "");
  // Index 12 is one past the last row and gives empty text, just as -1 does.
  EXPECT_EQ(picker.color_value(12), "");
}

TEST(ColorPicker, OpeningAgainGivesTheWindowOneChangeToNone) {
  color_picker picker;
  picker.set_color("Red");
  std::vector<int> changes;
  // Connected after Red is chosen, so the list holds only the changes that Event_Open makes.
  QObject::connect(&picker, &QComboBox::currentIndexChanged, [&](int i) { changes.push_back(i); });
  picker.Event_Open();
  // The braces make a list with the single entry 0: one signal, for row 0. The count below shows
  // that the rows are not doubled.
  EXPECT_EQ(changes, std::vector<int>{0});
  EXPECT_EQ(picker.count(), 12);
}

TEST(ColorPicker, CustomWhileAScriptRunsIsEmptyWithoutTheDialog) {
  SavedCommon saved;
  common::script_mode = "R";
  common::custom_cmyk = ".20 0 0 0";
  // Does nothing with a dialog, but counts it if one should open.
  Driver driver([](QDialog&) {});
  color_picker picker;
  EXPECT_EQ(picker.color_value(9), "");
  EXPECT_EQ(driver.shown, 0);
  EXPECT_EQ(common::custom_cmyk, ".20 0 0 0");
}

TEST(ColorPicker, CustomAsksTheDialogAndKeepsItsColourForEveryPicker) {
  SavedCommon saved;
  // Both of these modes let the dialog open, unlike "R" above.
  for (const char* mode : {"", "n"}) {
    common::script_mode = mode;
    // Blank text makes each pass start as a first use.
    common::custom_cmyk = "";
    // First use, cancelled: the dialog's starting black stays.
    {
      // The inner blocks end each Driver before the next is installed, so the previous driver is
      // restored in the right order.
      Driver cancel([](QDialog& d) { as<cmyk_values>(d).PushButton1_Action(); });
      color_picker picker;
      EXPECT_EQ(picker.color_value(9), "0 0 0 1") << "mode " << mode;
      EXPECT_EQ(cancel.shown, 1);
    }
    {
      // The dialog opens on the black left by the cancelled one, so black has to be set to 0 as
      // well as cyan to 50.
      Driver ok([](QDialog& d) {
        auto& dlg = as<cmyk_values>(d);
        dlg.cyan->setText("50");
        dlg.black->setText("0");
        dlg.PushButton2_Action();
      });
      color_picker picker;
      EXPECT_EQ(picker.color_value(9), ".50 0 0 0");
    }
    // Another window's picker opens the dialog on the colour confirmed last.
    QString cyan_shown;
    // This only reads the field and presses no button, so the picker returns the stored colour
    // unchanged.
    Driver look([&](QDialog& d) { cyan_shown = as<cmyk_values>(d).cyan->text(); });
    color_picker other;
    EXPECT_EQ(other.color_value(9), ".50 0 0 0");
    EXPECT_EQ(cyan_shown, "50");
  }
}

// ---------------------------------------------------------------------------------------------
// The CMYK values dialog.

class CmykValues : public ::testing::Test {
 protected:
  SavedCommon saved;
  // The tests never pass this to the dialog, yet the dialog's questions and their answers go
  // through it.
  testsupport::ScriptedPrompter prompter;

  static void set(cmyk_values& d, int c, int m, int y, int k) {
    d.cyan->setText(QString::number(c));
    d.magenta->setText(QString::number(m));
    d.yellow->setText(QString::number(y));
    d.black->setText(QString::number(k));
  }
  static std::string rgb(const QColor& c) {
    return std::to_string(c.red()) + "," + std::to_string(c.green()) + "," + std::to_string(c.blue());
  }
};

TEST_F(CmykValues, FirstOpeningStartsAtBlack) {
  common::custom_cmyk = "";
  cmyk_values d;
  EXPECT_EQ(d.cyan->text(), "0");
  EXPECT_EQ(d.magenta->text(), "0");
  EXPECT_EQ(d.yellow->text(), "0");
  EXPECT_EQ(d.black->text(), "100");
  EXPECT_EQ(d.black_slider->value(), 100);
  EXPECT_EQ(d.cyan_slider->value(), 0);
  EXPECT_EQ(rgb(d.preview_color()), "0,0,0");
  // Cancel still leaves black in the shared text, which was blank before.
  d.PushButton1_Action();
  EXPECT_EQ(common::custom_cmyk, "0 0 0 1");
}

TEST_F(CmykValues, OpensOnTheStoredColour) {
  // Inks are stored as fractions of 1, separated by spaces, and shown as percentages. Inks missing
  // from the text count as 0, so "1" alone is full cyan.
  struct Case {
    const char* stored;
    const char *c, *m, *y, *k;
  } cases[] = {
      {".50 .05 0 1", "50", "5", "0", "100"}, {".29 .57 .99 .01", "29", "57", "99", "1"}, {"1", "100", "0", "0", "0"}};
  for (const Case& c : cases) {
    common::custom_cmyk = c.stored;
    cmyk_values d;
    // In doubles 0.29 * 100 falls just below 29, so cutting off the fraction would show 28; the
    // value has to be rounded.
    EXPECT_EQ(d.cyan->text(), c.c) << c.stored;
    EXPECT_EQ(d.magenta->text(), c.m) << c.stored;
    EXPECT_EQ(d.yellow->text(), c.y) << c.stored;
    EXPECT_EQ(d.black->text(), c.k) << c.stored;
    EXPECT_EQ(d.magenta_slider->value(), d.magenta->text().toInt());
  }
}

TEST_F(CmykValues, OkStoresColourText) {
  // Stored fractions have two decimals and no leading zero: 5 becomes ".05" and 90 becomes ".90",
  // while 0 and 100 become plain "0" and "1". The question comes when black is 100 and another ink
  // is above 0; black alone or black at 99 does not raise it.
  struct Case {
    int c, m, y, k;
    bool asked;
    const char* stored;
  } cases[] = {{0, 0, 0, 0, false, "0 0 0 0"},
               {0, 0, 0, 100, false, "0 0 0 1"},
               {100, 0, 0, 0, false, "1 0 0 0"},
               {50, 5, 0, 0, false, ".50 .05 0 0"},
               {75, 68, 67, 90, false, ".75 .68 .67 .90"},
               {0, 0, 10, 99, false, "0 0 .10 .99"},
               {20, 0, 0, 99, false, ".20 0 0 .99"},
               {20, 0, 0, 100, true, ".20 0 0 1"},
               {100, 100, 100, 100, true, "1 1 1 1"}};
  for (const Case& c : cases) {
    common::custom_cmyk = "0 0 0 1";
    prompter.clearRecords();
    // An answer is queued for each row, asked or not. One that is not used is dropped at the end
    // of the pass, so that it cannot answer a later row.
    prompter.answer(true);
    cmyk_values d;
    set(d, c.c, c.m, c.y, c.k);
    d.PushButton2_Action();
    EXPECT_EQ(common::custom_cmyk, c.stored) << c.c << " " << c.m << " " << c.y << " " << c.k;
    EXPECT_EQ(prompter.questions.size(), c.asked ? 1u : 0u) << c.stored;
    prompter.answers.clear();
  }
}

TEST_F(CmykValues, NoToTheBlackQuestionKeepsTheDialogAndTheColour) {
  common::custom_cmyk = ".50 0 0 0";
  // Both presses of OK happen inside the driver's work, on the same dialog, which shows that "No"
  // leaves it usable.
  Driver driver([this](QDialog& d) {
    auto& dlg = as<cmyk_values>(d);
    set(dlg, 0, 0, 10, 100);
    prompter.answer(false);
    dlg.PushButton2_Action();
    EXPECT_EQ(common::custom_cmyk, ".50 0 0 0");
    EXPECT_EQ(prompter.lastQuestion(), "Black is 100%. Ok to proceed ?");
    // Still open: a second OK answered "Yes" stores the colour.
    prompter.answer(true);
    dlg.PushButton2_Action();
  });
  cmyk_values_instance()->ShowModal();
  EXPECT_EQ(common::custom_cmyk, "0 0 .10 1");
}

TEST_F(CmykValues, InksOutsideTheRangeAreHeldAtTheNearerEnd) {
  common::custom_cmyk = "0 0 0 0";
  cmyk_values d;
  // Typed while the slider stands at 100 already: the slider cannot move, the field is held.
  d.cyan_slider->setValue(100);
  d.cyan->setText("150");
  EXPECT_EQ(d.cyan->text(), "100");
  d.magenta->setText("-5");
  EXPECT_EQ(d.magenta->text(), "0");
  d.yellow->setText("250");
  EXPECT_EQ(d.yellow->text(), "100");
  EXPECT_EQ(d.yellow_slider->value(), 100);
  // Black is still 0, so no question comes up and no answer is queued.
  d.PushButton2_Action();
  EXPECT_EQ(common::custom_cmyk, "1 0 1 0");
}

TEST_F(CmykValues, FieldsAndSlidersFollowEachOther) {
  common::custom_cmyk = "0 0 0 0";
  cmyk_values d;
  d.cyan_slider->setValue(37);
  EXPECT_EQ(d.cyan->text(), "37");
  // 37% of 255 is 94.35, so red loses 94.
  EXPECT_EQ(d.preview_color().red(), 255 - 94);
  d.magenta->setText("40");
  EXPECT_EQ(d.magenta_slider->value(), 40);
  d.magenta->setText("abc");  // no number: the slider goes to 0 and writes it back
  EXPECT_EQ(d.magenta_slider->value(), 0);
  EXPECT_EQ(d.magenta->text(), "0");
  d.yellow->clear();
  // After "12" the slider already stands at 12, so the rest of the typing does not move it and
  // nothing is written back over the fraction.
  type(*d.yellow, "12.9");  // the slider takes the whole part; the typed fraction stays
  EXPECT_EQ(d.yellow_slider->value(), 12);
  EXPECT_EQ(d.yellow->text(), "12.9");
}

// Black is added to each ink and the sum capped at 100%: with cyan 60 and black 60, red is 0 and
// the others keep 40% of 255, which is 102. Halves do not all round up: 127.5 shows as 128, but
// 178.5 as 178.
TEST_F(CmykValues, PreviewColour) {
  struct Case {
    int c, m, y, k;
    const char* rgb;
  } cases[] = {{0, 0, 0, 0, "255,255,255"},  {0, 0, 0, 100, "0,0,0"},      {100, 0, 0, 0, "0,255,255"},
               {50, 0, 0, 0, "128,255,255"}, {30, 0, 0, 0, "178,255,255"}, {60, 0, 0, 60, "0,102,102"},
               {0, 20, 40, 0, "255,204,153"}};
  common::custom_cmyk = "0 0 0 0";
  cmyk_values d;
  for (const Case& c : cases) {
    set(d, c.c, c.m, c.y, c.k);
    EXPECT_EQ(rgb(d.preview_color()), c.rgb) << c.c << " " << c.m << " " << c.y << " " << c.k;
  }
}

}  // namespace
