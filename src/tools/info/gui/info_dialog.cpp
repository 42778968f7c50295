/*
 * Guards the dialog's opening and closing hooks with two flags: the first show calls Event_Open,
 * and Event_Close runs from done() or closeEvent(), whichever gets there first.
 */
#include "tools/info/gui/info_dialog.h"

#include <QCloseEvent>
#include <QShowEvent>

#include "common/common.h"

InfoDialog::InfoDialog(const QString& module_name, const QString& title, QWidget* parent) : QDialog(parent) {
  setAttribute(Qt::WA_DeleteOnClose);
  setObjectName(module_name);
  setWindowTitle(title);
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint |
                 Qt::CustomizeWindowHint);
  setFixedSize(900, 600);
}

void InfoDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (opened_) return;
  opened_ = true;
  Event_Open();
}

void InfoDialog::close_once() {
  if (closed_) return;
  closed_ = true;
  Event_Close();
}

// A window closed while hidden gets no done().
void InfoDialog::closeEvent(QCloseEvent* event) {
  QDialog::closeEvent(event);
  if (event->isAccepted()) close_once();
}

void InfoDialog::done(int result) {
  // Must come before the base call, which hides the dialog and, with WA_DeleteOnClose set, leads
  // to its deletion.
  close_once();
  QDialog::done(result);
}

void InfoDialog::run(const std::function<void()>& work) {
  work();
  common::engine().TearDownFinished();
}
