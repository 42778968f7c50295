#pragma once
// A window's script step as one table of its controls in line order: the line it writes and
// the items it reads back come from the same rows, so they cannot drift apart. A window whose
// job is read from its controls keeps one table of rows (key, control, the job's member) for
// the step and the job alike.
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

// A control of a window whose job is read from its controls: the step's key (nullptr for a
// control the step does not hold) and the job's member it fills, none for one the job does not
// read or reads its own way. A check fills a flag, a text field a text, a popup its text or its
// row. `full`: a check counts as on only when fully ticked (not indeterminate).
template <class Job>
struct Row {
  Row(const char* k, Control::Kind c, QWidget* w) : key(k), kind(c), widget(w) {}
  Row(const char* k, Control::Kind c, QWidget* w, bool Job::*m, bool f = false)
      : key(k), kind(c), widget(w), flag(m), full(f) {}
  Row(const char* k, Control::Kind c, QWidget* w, std::string Job::*m) : key(k), kind(c), widget(w), text(m) {}
  Row(const char* k, Control::Kind c, QWidget* w, int Job::*m) : key(k), kind(c), widget(w), index(m) {}
  const char* key;
  Control::Kind kind;
  QWidget* widget;
  bool Job::*flag = nullptr;
  std::string Job::*text = nullptr;
  int Job::*index = nullptr;
  bool full = false;
};

// The step's controls: the rows with a key, in their order.
template <class Job>
std::vector<Control> step(const std::vector<Row<Job>>& rows) {
  std::vector<Control> out;
  for (const Row<Job>& r : rows)
    if (r.key) out.push_back({r.key, r.kind, r.widget});
  return out;
}

// Fills the job's members from the rows' controls.
template <class Job>
void fill(const std::vector<Row<Job>>& rows, Job& job) {
  for (const Row<Job>& r : rows) {
    if (r.flag) {
      const auto* box = static_cast<const QCheckBox*>(r.widget);
      job.*r.flag = r.full ? box->checkState() == Qt::Checked : box->isChecked();
    } else if (r.text) {
      job.*r.text = r.kind == Control::Popup ? static_cast<const QComboBox*>(r.widget)->currentText().toStdString()
                                             : static_cast<const QLineEdit*>(r.widget)->text().toStdString();
    } else if (r.index) {
      job.*r.index = static_cast<const QComboBox*>(r.widget)->currentIndex();
    }
  }
}

}  // namespace step_controls
