/*
 * Runs a small modal text editor whose input and result both pass through common::input_text. The
 * constructor loads that text, OK checks the brackets and stores the edited text, and the other
 * ways out leave it as it was. A caller must therefore set input_text before asking for a new
 * instance, and read the result from there rather than from the dialog, which is deleted when it
 * closes.
 */
#include "controls/get_input.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextCursor>
#include <QVBoxLayout>

#include "common/common.h"
#include "common/prompter.h"
#include "controls/modal.h"

get_input::get_input(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Text Input"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setModal(true);
  setFixedSize(490, 226);

  TextArea1 = new QPlainTextEdit(this);
  // Tab moves to the next control instead of being typed into the text.
  TextArea1->setTabChangesFocus(true);
  PushButton1 = new QPushButton(QStringLiteral("OK"), this);
  PushButton1->setAutoDefault(false);
  PushButton2 = new QPushButton(QStringLiteral("CANCEL"), this);
  PushButton2->setAutoDefault(false);
  brackets = new QCheckBox(QStringLiteral("Validate Brackets"), this);
  brackets->setChecked(true);
  PushButton3 = new QPushButton(QStringLiteral("File Path"), this);
  PushButton3->setAutoDefault(false);

  auto* row = new QHBoxLayout;
  row->addWidget(brackets);
  row->addStretch(1);
  row->addWidget(PushButton3);
  row->addWidget(PushButton2);
  row->addWidget(PushButton1);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(TextArea1, 1);
  layout->addLayout(row);

  setTabOrder(TextArea1, PushButton1);
  setTabOrder(PushButton1, PushButton2);
  setTabOrder(PushButton2, brackets);
  setTabOrder(brackets, PushButton3);

  connect(PushButton1, &QPushButton::clicked, this, &get_input::PushButton1_Action);
  connect(PushButton2, &QPushButton::clicked, this, &get_input::PushButton2_Action);
  connect(PushButton3, &QPushButton::clicked, this, &get_input::PushButton3_Action);

  Event_Open();
}

void get_input::ShowModal() { show_modal(*this); }

void get_input::Event_Open() { TextArea1->setPlainText(QString::fromStdString(common::input_text)); }

void get_input::PushButton1_Action() {
  const QString text = TextArea1->toPlainText();
  // Only the counts are compared, so ")(" passes and "(()" is refused. After the message the
  // dialog stays open and input_text is unchanged.
  if (brackets->isChecked() && text.count(QLatin1Char('(')) != text.count(QLatin1Char(')'))) {
    prompter().message("Brackets are not balanced.");
    return;
  }
  common::input_text = text.toStdString();
  done(QDialog::Accepted);
}

void get_input::PushButton2_Action() { done(QDialog::Rejected); }

void get_input::PushButton3_Action() {
  const std::string file = prompter().openFile("", "", common::pdf_file_type().dialog_filter());
  // No file was chosen: the text and the selection stay.
  if (file.empty()) return;
  // Replaces the selection, or goes in at the caret when nothing is selected.
  QTextCursor cursor = TextArea1->textCursor();
  cursor.insertText(QDir::toNativeSeparators(QString::fromStdString(file)));
  // textCursor() gives a copy, so it is set back to leave the caret after the path.
  TextArea1->setTextCursor(cursor);
}

get_input* get_input_instance() {
  static QPointer<get_input> open;
  // Null before the first call and again after the last dialog was deleted.
  if (!open) {
    open = new get_input(QApplication::activeWindow());
    open->setAttribute(Qt::WA_DeleteOnClose);
  }
  return open;
}
