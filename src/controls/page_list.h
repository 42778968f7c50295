#pragma once
// The page-selection field. One letter key turns the whole text into a keyword ("o" Odd,
// "e" Even, "r" Right,Left, "b" Bottom,Top); pages() expands the text for a document.
#include <QLineEdit>
#include <cstdint>
#include <string>

class page_list : public QLineEdit {
  Q_OBJECT
 public:
  using QLineEdit::QLineEdit;

  // The page set of the text for a document of `count` pages (see common::expand_page_spec).
  std::string pages(std::int64_t count) const;

  // Run after a key is released in the field; `key` is the key's text.
  void Event_KeyUp(const QString& key);

 protected:
  void keyReleaseEvent(QKeyEvent* event) override;

 private:
  void drop_letter_after_keyword(const QString& key);
};
