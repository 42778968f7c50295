/*
 * Asks for a text that has to be confirmed: OK copies it into common::user_input and ends the
 * dialog, while closeEvent ignores requests to close the window. The field starts empty, because
 * nothing is loaded into it.
 */
#include "controls/get_user_input.h"

#include <QApplication>
#include <QCloseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/common.h"
#include "controls/modal.h"

get_user_input::get_user_input(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("User Message"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setModal(true);
  setFixedSize(394, 164);

  input_string = new QPlainTextEdit(this);
  input_string->setTabChangesFocus(true);
  PushButton1 = new QPushButton(QStringLiteral("OK"), this);
  PushButton1->setDefault(true);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(input_string, 1);
  layout->addWidget(PushButton1, 0, Qt::AlignRight);

  connect(PushButton1, &QPushButton::clicked, this, &get_user_input::PushButton1_Action);
}

void get_user_input::ShowModal() { show_modal(*this); }

void get_user_input::PushButton1_Action() {
  common::user_input = input_string->toPlainText().toStdString();
  // done() still ends the dialog although closeEvent ignores close requests.
  done(QDialog::Accepted);
}

void get_user_input::closeEvent(QCloseEvent* event) { event->ignore(); }

get_user_input* get_user_input_instance() {
  static QPointer<get_user_input> open;
  // Deleting the closed dialog resets the QPointer, so the next call makes a new, blank one.
  if (!open) {
    open = new get_user_input(QApplication::activeWindow());
    open->setAttribute(Qt::WA_DeleteOnClose);
  }
  return open;
}
