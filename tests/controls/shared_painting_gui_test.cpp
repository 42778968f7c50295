/*
 * Checks two small helpers shared by the controls: the painting of a grid cell's border, by
 * reading single pixels of an off-screen image, and the selection of a field's text when it gains
 * the focus.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "controls/grid_cell_paint.h"
#include "controls/select_on_focus.h"
#include "controls_test_support.h"

using namespace controls_test;

namespace {

TEST(GridCellPaint, LeftAndTopEdgesOnly) {
  QImage image(20, 10, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    // The inner block ends the painter before the pixels are read.
    QPainter g(&image);
    EXPECT_FALSE(grid_cell_paint(&g, image.rect(), 0, 0));
  }
  EXPECT_EQ(image.pixelColor(0, 5), QColor(Qt::black));   // left edge
  EXPECT_EQ(image.pixelColor(10, 0), QColor(Qt::black));  // top edge
  // The image is 20 wide and 10 high, so 19 and 9 are its last column and row.
  EXPECT_EQ(image.pixelColor(19, 5), QColor(Qt::white));  // no right edge
  EXPECT_EQ(image.pixelColor(10, 9), QColor(Qt::white));  // no bottom edge
  EXPECT_EQ(image.pixelColor(10, 5), QColor(Qt::white));
}

TEST(SelectOnFocus, PlainFieldSelectsItsTextOnEntry) {
  QLineEdit field("12");
  connect_select_on_focus(&field);
  focus_in(field, Qt::OtherFocusReason);
  EXPECT_EQ(field.selectedText(), "12");
}

}  // namespace
