#pragma once
// Values for the "{name}" placeholders of a text (common::variables_text), titled by
// common::variables_title. Each distinct name (case ignored) gets one row; OK replaces every
// placeholder by its row's value and stores the result back, Cancel leaves the text as it was.
// A "{" with no "}" after it is plain text.
#include <QDialog>
#include <string>
#include <vector>

class QPlainTextEdit;
class QPushButton;
class QTableWidget;

class get_variables : public QDialog {
  Q_OBJECT
 public:
  explicit get_variables(QWidget* parent = nullptr);

  void ShowModal();
  void Event_Open();          // title, text and one row per distinct name
  void PushButton1_Action();  // OK
  void PushButton2_Action();  // Cancel

  QPlainTextEdit* TextArea1;
  QTableWidget* var_list;  // column 0 "Key", column 1 "Value"
  QPushButton* PushButton1;
  QPushButton* PushButton2;

  std::vector<std::string> v;  // the names in row order
};

get_variables* get_variables_instance();

// The click handler of a two-column key/value list (also the script window's variable list):
// a click on the key edits the value in the text input dialog, a click elsewhere edits the
// value cell in place. Returns false: the list's own click handling goes on.
bool var_list_CellClick(QTableWidget* list, int row, int column, int x = 0, int y = 0);

// The placeholder names of `text` in order of appearance, repeats included: each runs from a
// "{" to the first "}" after it; scanning goes on after that "}".
std::vector<std::string> placeholder_names(const std::string& text);
