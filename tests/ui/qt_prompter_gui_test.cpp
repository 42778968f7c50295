// The Qt Prompter: questions answer true only for "Yes", whatever other way the box is left.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <functional>

#include "ui/qt_prompter.h"

namespace {

QPushButton* buttonNamed(QMessageBox* box, const QString& text) {
  for (QAbstractButton* b : box->buttons())
    if (b->text() == text) return qobject_cast<QPushButton*>(b);
  return nullptr;
}

// Runs `act` on the message box once it is shown.
void whenShown(std::function<void(QMessageBox*)> act) {
  QTimer::singleShot(0, [act] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    act(box);
    // Never leave the test waiting on the box.
    if (box->isVisible()) box->done(QMessageBox::Cancel);
  });
}

}  // namespace

TEST(QtPrompter, QuestionIsYesOnlyForTheYesButton) {
  const struct {
    const char* how;
    std::function<void(QMessageBox*)> act;
    bool answer;
  } cases[] = {
      {"Yes", [](QMessageBox* b) { buttonNamed(b, "Yes")->click(); }, true},
      {"No", [](QMessageBox* b) { buttonNamed(b, "No")->click(); }, false},
      {"Escape",
       [](QMessageBox* b) {
         QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
         QApplication::sendEvent(b, &esc);
       },
       false},
      {"close box", [](QMessageBox* b) { b->close(); }, false},
  };
  QtPrompter p;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    QString text;
    QStringList captions;
    QString defaultCaption;
    whenShown([&](QMessageBox* b) {
      text = b->text();
      for (QAbstractButton* btn : b->buttons()) captions << btn->text();
      if (b->defaultButton()) defaultCaption = b->defaultButton()->text();
      c.act(b);
    });
    EXPECT_EQ(p.askYesNo("Save Preferences ?"), c.answer);
    EXPECT_EQ(text, "Save Preferences ?");
    captions.sort();
    EXPECT_EQ(captions, (QStringList{"No", "Yes"}));
    EXPECT_EQ(defaultCaption, "Yes");
  }
}

TEST(QtPrompter, MessageShowsTheTextWithOk) {
  QtPrompter p;
  QString text;
  bool hasOk = false;
  whenShown([&](QMessageBox* b) {
    text = b->text();
    hasOk = b->button(QMessageBox::Ok) != nullptr;
    b->button(QMessageBox::Ok)->click();
  });
  p.message("Unable to install application.");
  EXPECT_EQ(text, "Unable to install application.");
  EXPECT_TRUE(hasOk);
}
