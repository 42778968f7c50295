#include "controls/select_on_focus.h"

#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>
#include <QObject>

void select_on_focus(QLineEdit* sender) {
  if (sender) sender->selectAll();
}

namespace {

class SelectOnFocusFilter : public QObject {
 public:
  using QObject::QObject;

  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* field = qobject_cast<QLineEdit*>(watched);
    if (!field) return false;
    switch (event->type()) {
      case QEvent::FocusIn:
        // The field handles the event first, then the text is selected.
        field->event(event);
        select_on_focus(field);
        after_mouse_focus_ = static_cast<QFocusEvent*>(event)->reason() == Qt::MouseFocusReason;
        return true;
      case QEvent::MouseButtonRelease:
        // The click that gave the focus has moved the caret with its press; select again.
        if (after_mouse_focus_) {
          after_mouse_focus_ = false;
          field->event(event);
          select_on_focus(field);
          return true;
        }
        return false;
      case QEvent::FocusOut: after_mouse_focus_ = false; return false;
      default: return false;
    }
  }

 private:
  bool after_mouse_focus_ = false;
};

}  // namespace

void connect_select_on_focus(QLineEdit* field) {
  if (field) field->installEventFilter(new SelectOnFocusFilter(field));
}
