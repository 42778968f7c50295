#pragma once
// Shared bits of the control tests: typing into a field, moving the focus, and working the
// modal dialogs through a driver instead of a modal loop.
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QDialog>
#include <functional>
#include <stdexcept>
#include <string>

#include "common/common.h"
#include "controls/modal.h"

namespace controls_test {

// Types `text` one character at a time, as key presses and releases.
inline void type(QWidget& field, const QString& text) {
  for (QChar ch : text) {
    const int key = ch.toUpper().unicode();
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(ch));
    QApplication::sendEvent(&field, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(ch));
    QApplication::sendEvent(&field, &release);
  }
}

inline void focus_in(QWidget& w, Qt::FocusReason reason = Qt::TabFocusReason) {
  QFocusEvent e(QEvent::FocusIn, reason);
  QApplication::sendEvent(&w, &e);
}

inline void focus_out(QWidget& w) {
  QFocusEvent e(QEvent::FocusOut, Qt::TabFocusReason);
  QApplication::sendEvent(&w, &e);
}

// The dialog a driver was handed, as its own class.
template <class T>
T& as(QDialog& d) {
  T* dialog = qobject_cast<T*>(&d);
  if (!dialog) throw std::runtime_error(std::string("unexpected dialog ") + d.metaObject()->className());
  return *dialog;
}

// Installs a modal driver for the test's lifetime and counts the dialogs it was given.
class Driver {
 public:
  explicit Driver(std::function<void(QDialog&)> work)
      : previous_(install_modal_driver([this, work](QDialog& d) {
          ++shown;
          work(d);
        })) {}
  ~Driver() { install_modal_driver(previous_); }
  Driver(const Driver&) = delete;
  Driver& operator=(const Driver&) = delete;
  int shown = 0;

 private:
  ModalDriver previous_;
};

// Keeps the shared state a test changes from leaking into the next test.
class SavedCommon {
 public:
  SavedCommon()
      : unit_(common::unit),
        mode_(common::script_mode),
        cmyk_(common::custom_cmyk),
        user_(common::user_input),
        input_(common::input_text),
        vars_(common::variables_text),
        title_(common::variables_title) {}
  ~SavedCommon() {
    common::unit = unit_;
    common::script_mode = mode_;
    common::custom_cmyk = cmyk_;
    common::user_input = user_;
    common::input_text = input_;
    common::variables_text = vars_;
    common::variables_title = title_;
  }

 private:
  std::string unit_, mode_, cmyk_, user_, input_, vars_, title_;
};

}  // namespace controls_test
