#pragma once
// The message of a recorded WAIT or INFO step. OK is the only way out, so
// common::user_input always holds the text as confirmed (empty included).
#include <QDialog>

class QPlainTextEdit;
class QPushButton;

class get_user_input : public QDialog {
  Q_OBJECT
 public:
  explicit get_user_input(QWidget* parent = nullptr);

  void ShowModal();
  void PushButton1_Action();  // OK

  QPlainTextEdit* input_string;
  QPushButton* PushButton1;

 public slots:
  void reject() override {}  // Escape does not close it

 protected:
  void closeEvent(QCloseEvent* event) override;
};

get_user_input* get_user_input_instance();
