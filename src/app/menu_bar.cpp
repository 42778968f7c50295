/*
 * Provides an Edit menu whose commands act on whichever text field has the keyboard focus. Each
 * action calls editFocused, which finds the widget when the command is triggered and passes the
 * operation to it. Focus changes in the application run updateEnabled, which uses the same widget
 * tests to switch the actions on or off.
 */
#include "app/menu_bar.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>

namespace {

enum class Edit { Undo, Cut, Copy, Paste, Clear, SelectAll };

QLineEdit* focusedLineEdit(QWidget* w) {
  if (auto* le = qobject_cast<QLineEdit*>(w)) return le;
  // A combo box that is not editable has no line edit and gives null, so it does not count as a
  // text field.
  if (auto* cb = qobject_cast<QComboBox*>(w)) return cb->lineEdit();
  return nullptr;
}

bool isTextField(QWidget* w) {
  return focusedLineEdit(w) || qobject_cast<QTextEdit*>(w) || qobject_cast<QPlainTextEdit*>(w);
}

// One body for QTextEdit and QPlainTextEdit, which share these method names but no base class that
// declares them.
template <typename T>
void editText(T* t, Edit op) {
  switch (op) {
    case Edit::Undo: t->undo(); break;
    case Edit::Cut: t->cut(); break;
    case Edit::Copy: t->copy(); break;
    case Edit::Paste: t->paste(); break;
    case Edit::Clear: {
      // textCursor returns a copy, so the cursor is set back after the edit. Without a selection
      // nothing is removed.
      QTextCursor c = t->textCursor();
      c.removeSelectedText();
      t->setTextCursor(c);
      break;
    }
    case Edit::SelectAll: t->selectAll(); break;
  }
}

void editFocused(Edit op) {
  // May be null when no widget has focus; the casts then fail and the command does nothing.
  QWidget* w = QApplication::focusWidget();
  if (QLineEdit* le = focusedLineEdit(w)) {
    switch (op) {
      case Edit::Undo: le->undo(); break;
      case Edit::Cut: le->cut(); break;
      case Edit::Copy: le->copy(); break;
      case Edit::Paste: le->paste(); break;
      // Without a selection this deletes the character to the right of the cursor.
      case Edit::Clear: le->del(); break;
      case Edit::SelectAll: le->selectAll(); break;
    }
  } else if (auto* te = qobject_cast<QTextEdit*>(w)) {
    editText(te, op);
  } else if (auto* pe = qobject_cast<QPlainTextEdit*>(w)) {
    editText(pe, op);
  }
}

QPointer<MenuBar1> g_instance;

}  // namespace

MenuBar1::MenuBar1() { Untitled0(); }

void MenuBar1::Untitled0() {
  EditMenu = addMenu(QStringLiteral("&Edit"));
  EditMenu->setObjectName(QStringLiteral("EditMenu"));

  auto item = [this](const char* name, const char* caption, const char* shortcut, Edit op) {
    QAction* a = EditMenu->addAction(QString::fromLatin1(caption));
    a->setObjectName(QString::fromLatin1(name));
    if (*shortcut) a->setShortcut(QKeySequence(QString::fromLatin1(shortcut)));
    connect(a, &QAction::triggered, a, [op] { editFocused(op); });
    return a;
  };
  auto separator = [this](const char* name) { EditMenu->addSeparator()->setObjectName(QString::fromLatin1(name)); };

  EditUndo = item("EditUndo", "&Undo", "Ctrl+Z", Edit::Undo);
  separator("UntitledMenu1");
  EditCut = item("EditCut", "Cu&t", "Ctrl+X", Edit::Cut);
  EditCopy = item("EditCopy", "&Copy", "Ctrl+C", Edit::Copy);
  EditPaste = item("EditPaste", "&Paste", "Ctrl+V", Edit::Paste);
  EditClear = item("EditClear", "&Delete", "", Edit::Clear);
  separator("UntitledMenu0");
  EditSelectAll = item("EditSelectAll", "Select &All", "Ctrl+A", Edit::SelectAll);

  // The commands are offered only while a text field can take them.
  connect(qApp, &QApplication::focusChanged, this, [this] { updateEnabled(); });
  // The signal reports only later changes, so the first state is set here.
  updateEnabled();
}

void MenuBar1::updateEnabled() {
  const bool on = isTextField(QApplication::focusWidget());
  for (QAction* a : EditMenu->actions())
    if (!a->isSeparator()) a->setEnabled(on);
}

MenuBar1* MenuBar1_instance() {
  if (!g_instance) g_instance = new MenuBar1();
  return g_instance;
}
