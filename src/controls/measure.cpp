/*
 * Turns typed lengths into plain numbers at two moments: while the text changes, a complete unit
 * suffix triggers conversion, and when the focus leaves, the number is rewritten with two
 * decimals. Both handlers write through setText, which raises textChanged again, so their results
 * must not end in a unit.
 */
#include "controls/measure.h"

#include <QFocusEvent>

#include "common/common.h"
#include "controls/select_on_focus.h"

namespace {

bool is_keyword(const QString& text) {
  return text.compare(QLatin1String("max"), Qt::CaseInsensitive) == 0 ||
         text.compare(QLatin1String("min"), Qt::CaseInsensitive) == 0;
}

bool ends_in_unit(const QString& text) {
  if (text.size() < 2) return false;
  const QString tail = text.right(2).toLower();
  return tail == QLatin1String("in") || tail == QLatin1String("mm") || tail == QLatin1String("cm") ||
         tail == QLatin1String("pt");
}

// Left alone on leaving: the keywords and texts such as "Wide" or "W" that windows store.
bool kept_on_leaving(const QString& text) {
  return is_keyword(text) || text.startsWith(QLatin1Char('W'), Qt::CaseInsensitive);
}

}  // namespace

measure::measure(QWidget* parent) : QLineEdit(parent) {
  connect_select_on_focus(this);
  connect(this, &QLineEdit::textChanged, this, &measure::Event_TextChange);
}

// The delegated constructor has connected the signal by now, so an initial "1in" is converted too.
measure::measure(const QString& text, QWidget* parent) : measure(parent) { setText(text); }

void measure::Event_TextChange() {
  const QString t = text();
  // The keyword test has to come first: "min" ends in "in" and would otherwise be converted as
  // inches.
  if (is_keyword(t) || !ends_in_unit(t)) return;
  // The converted text ends in a digit (or is empty), so the change it raises stops here.
  setText(QString::fromStdString(common::parse_measure(t.toStdString())));
}

void measure::Event_LostFocus() {
  const QString t = text();
  if (kept_on_leaving(t)) return;
  const double v = common::val(t.toStdString());
  // 2.5 becomes "2.50"; a text that reads as zero, or an empty one, stays as it is.
  if (v != 0) setText(QString::fromStdString(common::format_fixed(v, 2)));
}

void measure_n::Event_LostFocus() {
  const QString t = text();
  if (t.isEmpty() || kept_on_leaving(t)) return;
  const double v = common::val(t.toStdString());
  if (v != 0) setText(QString::fromStdString(common::format_fixed(v, 2)));
  else setText(t.startsWith(QLatin1Char('-')) ? QStringLiteral("-0.00") : QStringLiteral("0.00"));
}

// The call is virtual, so a measure_n field applies its own rule for zero and empty text.
void measure::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  Event_LostFocus();
}
