#pragma once
// The program's one menu bar: an Edit menu whose commands act on the focused text field.
#include <QMenuBar>

class MenuBar1 : public QMenuBar {
  Q_OBJECT
 public:
  MenuBar1();

  QMenu* EditMenu = nullptr;
  QAction* EditUndo = nullptr;
  QAction* EditCut = nullptr;
  QAction* EditCopy = nullptr;
  QAction* EditPaste = nullptr;
  QAction* EditClear = nullptr;
  QAction* EditSelectAll = nullptr;

 private:
  void Untitled0();
  void updateEnabled();
};

// The one MenuBar1 of the program; created by the first call. A window that takes it with
// setMenuBar owns it; the next call after that window is gone makes a new one.
MenuBar1* MenuBar1_instance();
