#pragma once
// Edits a text handed over in common::input_text: OK writes the edited text back, Cancel and
// the close box leave the caller's text there. "Validate Brackets" refuses unequal counts of
// "(" and ")"; "File Path" puts the path of a chosen PDF in place of the selection.
#include <QDialog>

class QCheckBox;
class QPlainTextEdit;
class QPushButton;

class get_input : public QDialog {
  Q_OBJECT
 public:
  explicit get_input(QWidget* parent = nullptr);

  void ShowModal();
  void Event_Open();          // shows common::input_text
  void PushButton1_Action();  // OK
  void PushButton2_Action();  // CANCEL
  void PushButton3_Action();  // File Path

  QPlainTextEdit* TextArea1;
  QPushButton* PushButton1;
  QPushButton* PushButton2;
  QCheckBox* brackets;
  QPushButton* PushButton3;
};

get_input* get_input_instance();
