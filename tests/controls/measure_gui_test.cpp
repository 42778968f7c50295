/*
 * Types lengths into the two kinds of measure field and checks that they come out in the current
 * unit with two decimals. A number with a unit suffix is converted as soon as the suffix is
 * complete, and leaving the field formats what is left. Both steps depend on the global
 * common::unit, so a test about conversion sets it before typing and doesn't change it until the
 * result has been read. The helpers type, focus_in and focus_out stand in for the operator.
 */
#include <gtest/gtest.h>

#include "controls/measure.h"
#include "controls_test_support.h"

using namespace controls_test;

namespace {

// The two results differ just where the text has no value other than zero: measure keeps "0" or
// "abc" as typed, while measure_n turns both into "0.00".
struct Typed {
  const char* unit;
  const char* typed;
  const char* measure_text;    // after typing and leaving a measure field
  const char* measure_n_text;  // the same in a measure_n field
};

class MeasureFields : public ::testing::TestWithParam<Typed> {
 protected:
  SavedCommon saved;
};

TEST_P(MeasureFields, TypedThenLeft) {
  const Typed& c = GetParam();
  common::unit = c.unit;
  measure m;
  measure_n n;
  // measure_n derives from measure; the casts give both pointers one type so that a single loop
  // can treat the fields alike.
  for (measure* field : {static_cast<measure*>(&m), static_cast<measure*>(&n)}) {
    type(*field, QString::fromUtf8(c.typed));
    focus_out(*field);
  }
  EXPECT_EQ(m.text().toStdString(), c.measure_text) << c.typed << " in " << c.unit;
  EXPECT_EQ(n.text().toStdString(), c.measure_n_text) << c.typed << " in " << c.unit;
}

// 72pt is one inch and so gives 25.40. Suffixes match in either case, and a suffix without a
// number empties the field. Words such as "max", "Wide" and "w5" are kept as they are, capitals
// included.
INSTANTIATE_TEST_SUITE_P(Millimetres, MeasureFields,
                         ::testing::Values(Typed{"mm", "12", "12.00", "12.00"}, Typed{"mm", "-3.5", "-3.50", "-3.50"},
                                           Typed{"mm", "1in", "25.40", "25.40"},
                                           Typed{"mm", "10cm", "100.00", "100.00"},
                                           Typed{"mm", "72pt", "25.40", "25.40"}, Typed{"mm", "2.5 mm", "2.50", "2.50"},
                                           Typed{"mm", "10MM", "10.00", "10.00"}, Typed{"mm", "mm", "", ""},
                                           Typed{"mm", "IN", "", ""}, Typed{"mm", "max", "max", "max"},
                                           Typed{"mm", "Min", "Min", "Min"}, Typed{"mm", "Wide", "Wide", "Wide"},
                                           Typed{"mm", "w5", "w5", "w5"}, Typed{"mm", "", "", ""},
                                           Typed{"mm", "0", "0", "0.00"}, Typed{"mm", "0.0", "0.0", "0.00"},
                                           Typed{"mm", "-0", "-0", "-0.00"}, Typed{"mm", "abc", "abc", "0.00"},
                                           Typed{"mm", "7.456", "7.46", "7.46"}));

// The same rules with other target units. 10mm in points is 10 / 25.4 x 72 = 28.346, shown as
// 28.35.
INSTANTIATE_TEST_SUITE_P(OtherUnits, MeasureFields,
                         ::testing::Values(Typed{"in", "25.4mm", "1.00", "1.00"}, Typed{"in", "1in", "1.00", "1.00"},
                                           Typed{"in", "72pt", "1.00", "1.00"}, Typed{"cm", "1in", "2.54", "2.54"},
                                           Typed{"cm", "15mm", "1.50", "1.50"}, Typed{"pt", "1in", "72.00", "72.00"},
                                           Typed{"pt", "10mm", "28.35", "28.35"}, Typed{"pt", "2cm", "56.69", "56.69"},
                                           Typed{"pt", "-1in", "-72.00", "-72.00"}));

// What a window reads back: the field's text taken in the current unit, in points.
TEST(MeasureField, TypedLengthReachesTheWindowAsTheSamePoints) {
  SavedCommon saved;
  struct Case {
    const char* unit;
    const char* typed;
    const char* text;
    const char* points;
  } cases[] = {{"mm", "1in", "25.40", "72"},     {"mm", "72pt", "25.40", "72"},  {"in", "25.4mm", "1.00", "72"},
               {"in", "2.54cm", "1.00", "72"},   {"cm", "36pt", "1.27", "36"},   {"cm", "15mm", "1.50", "42.52"},
               {"pt", "10mm", "28.35", "28.35"}, {"pt", "0.5in", "36.00", "36"}, {"mm", "-1in", "-25.40", "-72"}};
  for (const Case& c : cases) {
    common::unit = c.unit;
    measure m;
    type(m, QString::fromUtf8(c.typed));
    focus_out(m);
    EXPECT_EQ(m.text().toStdString(), c.text) << c.typed << " in " << c.unit;
    // Follows the path of a window that uses the field: text to number, then number to points in
    // the current unit. 15mm typed in cm shows 1.50, and 1.5 / 2.54 x 72 gives 42.52. The unit
    // must still be the one used while typing, or the number would be read on another scale.
    EXPECT_EQ(common::to_pt_str(common::val(m.text().toStdString())), c.points) << c.typed << " in " << c.unit;
  }
}

TEST(MeasureField, ConvertsOnTheKeystrokeThatCompletesTheSuffix) {
  SavedCommon saved;
  common::unit = "mm";
  measure m;
  type(m, "1");
  EXPECT_EQ(m.text(), "1");
  type(m, "i");
  EXPECT_EQ(m.text(), "1i");
  type(m, "n");
  // The field has not been left at this point, so the conversion comes from the keystroke alone.
  EXPECT_EQ(m.text(), "25.40");
  // "min" is a keyword at every step, never a length in inches.
  measure k;
  // The last two letters are also the inch suffix, so a check of the ending alone would take this
  // word for a length.
  type(k, "min");
  EXPECT_EQ(k.text(), "min");
}

TEST(MeasureField, TextSetFromCodeIsConvertedButPlainWordsStay) {
  SavedCommon saved;
  common::unit = "in";
  measure m;
  // No key is pressed and no focus moves: setText itself must trigger the conversion, here 12.7 /
  // 25.4 = 0.50.
  m.setText("12.7mm");
  EXPECT_EQ(m.text(), "0.50");
  m.setText("Auto");
  EXPECT_EQ(m.text(), "Auto");
}

TEST(MeasureField, EnteringSelectsTheWholeText) {
  measure m("12.50");
  focus_in(m);
  EXPECT_EQ(m.selectedText(), "12.50");
  // A click that gives the focus would move the caret with its press; the text stays selected.
  measure_n n("3.00");
  // The events follow the order of a real click: focus first, then press, then release. A plain
  // line edit would drop the selection at the press, so the field has to hold on to it until the
  // release.
  focus_in(n, Qt::MouseFocusReason);
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(&n, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(&n, &release);
  EXPECT_EQ(n.selectedText(), "3.00");
}

}  // namespace
