#include "controls/page_list.h"

#include <QKeyEvent>

#include "controls/page_selection.h"

std::string page_list::pages(std::int64_t count) const { return expand_page_spec(text().toStdString(), count); }

void page_list::Event_KeyUp(const QString& key) {
  const QString k = key.toLower();
  // The letter itself was typed on the key press; the keyword replaces the whole text.
  if (k == QLatin1String("o"))
    setText(QStringLiteral("Odd"));
  else if (k == QLatin1String("e"))
    setText(QStringLiteral("Even"));
  else if (k == QLatin1String("r"))
    setText(QStringLiteral("Right,Left"));
  else if (k == QLatin1String("b"))
    setText(QStringLiteral("Bottom,Top"));
}

void page_list::keyReleaseEvent(QKeyEvent* event) {
  QLineEdit::keyReleaseEvent(event);
  Event_KeyUp(event->text());
}
