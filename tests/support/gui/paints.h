#pragma once
// Counts the paints a widget gets, for tests of what a window shows while it is busy.
#include <QEvent>
#include <QObject>
#include <QWidget>

namespace testsupport {

class Paints : public QObject {
 public:
  explicit Paints(QWidget* w) { w->installEventFilter(this); }
  int count = 0;

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++count;
    return false;
  }
};

}  // namespace testsupport
