#pragma once
// Text fields for lengths in the current unit (common::unit). A length typed with a unit
// suffix ("1in", "10 cm", "72pt") is converted into the current unit as soon as the suffix is
// complete; entering the field selects its text; leaving it writes the number with two
// decimals. "max", "min" (any case) and, on leaving, texts beginning with "W" stay as typed.
#include <QLineEdit>

class measure : public QLineEdit {
  Q_OBJECT
 public:
  explicit measure(QWidget* parent = nullptr);
  explicit measure(const QString& text, QWidget* parent = nullptr);

  // Run on every text change, whether typed or set from code.
  void Event_TextChange();
  // Run when the field loses the focus.
  virtual void Event_LostFocus();

 protected:
  void focusOutEvent(QFocusEvent* event) override;
};

// A length that may be negative or left empty: on leaving, an empty field stays empty and a
// zero reads "0.00", or "-0.00" when typed with a minus sign.
class measure_n : public measure {
  Q_OBJECT
 public:
  using measure::measure;
  void Event_LostFocus() override;
};
