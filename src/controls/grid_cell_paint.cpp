/*
 * Paints a list's cells through a delegate that lets Qt draw the cell first and then adds the two
 * grid lines.
 */
#include "controls/grid_cell_paint.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QPen>

bool grid_cell_paint(QPainter* g, const QRect& cell, int /*row*/, int /*column*/) {
  g->save();
  g->setPen(QPen(Qt::black, 0));  // hairline: one device pixel at any scale
  g->drawLine(cell.bottomLeft(), cell.topLeft());
  g->drawLine(cell.topLeft(), cell.topRight());
  g->restore();
  return false;
}

void grid_cell_delegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  // Must come first: painted afterwards, the cell's own background could cover the lines.
  QStyledItemDelegate::paint(painter, option, index);
  grid_cell_paint(painter, option.rect, index.row(), index.column());
}

void use_grid_cell_paint(QAbstractItemView* list) {
  if (list) list->setItemDelegate(new grid_cell_delegate(list));
}
