#pragma once
// The cell painter of the file and parts lists: a thin black line along each cell's left and
// top edges; the neighbouring cells' lines close the grid, so the last column and row have no
// right or bottom line. Lists that use it switch their own grid off.
#include <QStyledItemDelegate>

class QAbstractItemView;
class QPainter;
class QRect;

// Draws the two lines into `cell`. Returns false: the list still draws the cell's content.
bool grid_cell_paint(QPainter* g, const QRect& cell, int row, int column);

// Item delegate that paints every cell as usual and then runs grid_cell_paint on it.
class grid_cell_delegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// Gives `list` the grid cell painter (the delegate is owned by the list).
void use_grid_cell_paint(QAbstractItemView* list);
