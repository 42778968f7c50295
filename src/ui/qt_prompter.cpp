#include "ui/qt_prompter.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

#include "common/common.h"

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }
std::string s(const QString& q) { return q.toStdString(); }

// Boxes belong to the window in front so they stay above a modal tool window.
QWidget* owner() {
  if (QWidget* w = QApplication::activeModalWidget()) return w;
  return QApplication::activeWindow();
}

// Every dialog starts in a folder that exists, with its name field empty: handed a folder
// that does not exist, the dialog would start in its parent with the folder's name typed in.
QString startIn(const std::string& dir) {
  if (!dir.empty() && QFileInfo(q(dir)).isDir()) return q(dir);
  return q(common::dialog_folder().string());
}

QString boxTitle() {
  const QString name = QApplication::applicationDisplayName();
  return name.isEmpty() ? QStringLiteral("Plivane") : name;
}

}  // namespace

void QtPrompter::message(const std::string& text) {
  QMessageBox box(owner());
  box.setWindowTitle(boxTitle());
  box.setText(q(text));
  box.setStandardButtons(QMessageBox::Ok);
  box.exec();
}

bool QtPrompter::askYesNo(const std::string& text) {
  QMessageBox box(owner());
  box.setWindowTitle(boxTitle());
  box.setIcon(QMessageBox::Question);
  box.setText(q(text));
  QPushButton* yes = box.addButton(QStringLiteral("Yes"), QMessageBox::AcceptRole);
  QPushButton* no = box.addButton(QStringLiteral("No"), QMessageBox::RejectRole);
  box.setDefaultButton(yes);
  box.setEscapeButton(no);
  box.exec();
  // Any other way out (close box, Escape) counts as "No".
  return box.clickedButton() == yes;
}

std::vector<std::string> QtPrompter::openFiles(const std::string& title, const std::string& startDir,
                                               const std::string& filter) {
  std::vector<std::string> out;
  for (const QString& f : QFileDialog::getOpenFileNames(owner(), q(title), startIn(startDir), q(filter)))
    out.push_back(s(f));
  return out;
}

std::string QtPrompter::openFile(const std::string& title, const std::string& startDir, const std::string& filter) {
  return s(QFileDialog::getOpenFileName(owner(), q(title), startIn(startDir), q(filter)));
}

std::string QtPrompter::saveFile(const std::string& title, const std::string& startDir,
                                 const std::string& suggestedName, const std::string& filter) {
  return s(
      QFileDialog::getSaveFileName(owner(), q(title), QDir(startIn(startDir)).filePath(q(suggestedName)), q(filter)));
}

std::string QtPrompter::chooseFolder(const std::string& title, const std::string& startDir) {
  return s(QFileDialog::getExistingDirectory(owner(), q(title), startIn(startDir)));
}
