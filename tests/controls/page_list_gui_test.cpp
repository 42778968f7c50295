/*
 * Checks the page list field from both ends: single letters that expand to a keyword while typing,
 * and the expansion of the finished text into page numbers.
 */
#include <gtest/gtest.h>

#include "controls/page_list.h"
#include "controls_test_support.h"

using namespace controls_test;

namespace {

// One row: the text already in the field, the keys typed after it, and the text expected at the
// end.
struct Keys {
  const char* before;
  const char* typed;
  const char* after;
};

class PageListKeys : public ::testing::TestWithParam<Keys> {};

TEST_P(PageListKeys, LetterShortcutsReplaceTheWholeText) {
  const Keys& c = GetParam();
  page_list field;
  field.setText(c.before);
  type(field, QString::fromUtf8(c.typed));
  EXPECT_EQ(field.text().toStdString(), c.after) << "\"" << c.before << "\" + \"" << c.typed << "\"";
}

// "O" becomes "Odd" at once, so the "dd" that follows must be absorbed instead of making "Odddd";
// a comma after it is added normally. The keyword also replaces earlier text, as "1-4" followed by
// "e" gives "Even".
INSTANTIATE_TEST_SUITE_P(Cases, PageListKeys,
                         ::testing::Values(Keys{"", "o", "Odd"}, Keys{"", "O", "Odd"}, Keys{"1-4", "e", "Even"},
                                           Keys{"", "E", "Even"}, Keys{"", "R", "Right,Left"},
                                           Keys{"", "r", "Right,Left"}, Keys{"", "b", "Bottom,Top"},
                                           Keys{"2,5", "B", "Bottom,Top"},
                                           // Letters that are no shortcut, digits and punctuation type freely.
                                           Keys{"", "All", "All"}, Keys{"", "L-1", "L-1"},
                                           Keys{"", "1, 5-7,10", "1, 5-7,10"},
                                           // A keyword typed out in full stays the keyword.
                                           Keys{"", "Odd", "Odd"}, Keys{"", "odd", "Odd"}, Keys{"", "Even", "Even"},
                                           Keys{"", "Odd,", "Odd,"}));

TEST(PageListField, PagesExpandTheCurrentText) {
  page_list field;
  field.setText("1,5-7,L-1");
  // L stands for the last page, so with 10 pages L-1 is 9. Each number has a comma on both sides,
  // including the first and the last.
  EXPECT_EQ(field.pages(10), ",1,5,6,7,9,");
  field.setText("");
  // An empty field means the whole document.
  EXPECT_EQ(field.pages(3), ",1,2,3,");
}

}  // namespace
