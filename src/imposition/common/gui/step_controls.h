#pragma once
// A window's script step as one table of its controls in line order: the line it writes and
// the items it reads back come from the same rows, so they cannot drift apart.
// Header-only: the imposition windows' libraries link no library of this folder.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <string>
#include <vector>

#include "common/step_params.h"

namespace step_controls {

struct Control {
  enum Kind { Popup, Check, Text };
  const char* key;
  Kind kind;
  QWidget* widget;
};

// The step's line; every item, the last one too, ends in "|".
inline std::string line(const std::vector<Control>& controls) {
  step_params::Writer out;
  for (const Control& c : controls) {
    switch (c.kind) {
      case Control::Popup: out.index(c.key, static_cast<const QComboBox*>(c.widget)->currentIndex()); break;
      case Control::Check: out.flag(c.key, static_cast<const QCheckBox*>(c.widget)->isChecked()); break;
      case Control::Text: out.text(c.key, static_cast<const QLineEdit*>(c.widget)->text().toStdString()); break;
    }
  }
  return out.line() + "|";
}

// The row the item names; nullptr for a key the step does not have.
inline const Control* find(const std::vector<Control>& controls, const step_params::Item& item) {
  for (const Control& c : controls)
    if (item.is(c.key)) return &c;
  return nullptr;
}

// Sets the control from the item and repaints it at once (no event pump runs during a replay).
// A popup row that does not exist leaves the popup as it was.
inline void apply(const Control& c, const step_params::Item& item) {
  switch (c.kind) {
    case Control::Popup: {
      auto* box = static_cast<QComboBox*>(c.widget);
      if (auto row = step_params::popup_index(item.value, box->count())) box->setCurrentIndex(*row);
      break;
    }
    case Control::Check: static_cast<QCheckBox*>(c.widget)->setChecked(step_params::flag(item.value)); break;
    case Control::Text: static_cast<QLineEdit*>(c.widget)->setText(QString::fromStdString(item.value)); break;
  }
  c.widget->repaint();
}

}  // namespace step_controls
