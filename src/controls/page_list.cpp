#include "controls/page_list.h"

#include <QKeyEvent>

#include "common/page_selection.h"

std::string page_list::pages(std::int64_t count) const { return common::expand_page_spec(text().toStdString(), count); }

namespace {
// The page keywords, each typed by its first letter.
constexpr const char* kKeywords[] = {"Odd", "Even", "Right,Left", "Bottom,Top"};
}  // namespace

// A keyword typed out letter by letter: the letter just added to it is dropped again, so
// "Odd" stays "Odd" rather than growing to "Odddd".
void page_list::drop_letter_after_keyword(const QString& k) {
  if (k.size() == 1 && k[0].isLetter()) {
    const int at = cursorPosition() - 1;
    if (at >= 0 && at < text().size() && text()[at].toLower() == k[0]) {
      QString without = text();
      without.remove(at, 1);
      for (const char* word : kKeywords) {
        if (without.compare(QLatin1String(word), Qt::CaseInsensitive) == 0) {
          setText(QLatin1String(word));
          return;
        }
      }
    }
  }
}

void page_list::Event_KeyUp(const QString& key) {
  const QString k = key.toLower();
  // The letter itself was typed on the key press; the keyword replaces the whole text.
  for (const char* word : kKeywords) {
    if (k == QChar::fromLatin1(word[0]).toLower()) {
      setText(QLatin1String(word));
      return;
    }
  }
  drop_letter_after_keyword(k);
}

void page_list::keyReleaseEvent(QKeyEvent* event) {
  QLineEdit::keyReleaseEvent(event);
  Event_KeyUp(event->text());
}
