// The Qt Prompter: questions answer true only for "Yes", whatever other way the box is left.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <functional>

#include "common/common.h"
#include "support/temp_dir.h"
#include "ui/qt_prompter.h"

namespace {

// Finds a button by its exact caption, or gives null when there is none. Callers click the result
// at once, so the caption has to exist on the box.
QPushButton* buttonNamed(QMessageBox* box, const QString& text) {
  for (QAbstractButton* b : box->buttons())
    if (b->text() == text) return qobject_cast<QPushButton*>(b);
  return nullptr;
}

// Runs `act` on the message box once it is shown.
void whenShown(std::function<void(QMessageBox*)> act) {
  // The zero timer fires inside the event loop that the modal box runs, so this has to be called
  // before the box is opened. The call that opens the box blocks until `act` has closed it, which
  // is why `act` may refer to the caller's local variables.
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
         // sendEvent() does not take ownership, so the event can live on the stack.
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
    // The texts are copied out before c.act closes the box, because the box may be gone once
    // askYesNo returns.
    whenShown([&](QMessageBox* b) {
      text = b->text();
      for (QAbstractButton* btn : b->buttons()) captions << btn->text();
      if (b->defaultButton()) defaultCaption = b->defaultButton()->text();
      c.act(b);
    });
    EXPECT_EQ(p.askYesNo("Save Preferences ?"), c.answer);
    EXPECT_EQ(text, "Save Preferences ?");
    // The order of the buttons depends on the platform's style, so the captions are sorted before
    // they are compared.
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

namespace {

// Sets an environment variable for the life of the object, then puts the old value back.
class EnvValue {
 public:
  // An empty value removes the variable instead of setting it to nothing. The old state is read
  // first, before either change is made.
  EnvValue(const char* name, const std::string& value) : name_(name), had_(qEnvironmentVariableIsSet(name)) {
    old_ = qgetenv(name);
    if (value.empty()) qunsetenv(name);
    else qputenv(name, QByteArray::fromStdString(value));
  }
  // had_ tells a variable that was not set from one set to an empty value; old_ is empty in both
  // cases.
  ~EnvValue() {
    if (had_) qputenv(name_, old_);
    else qunsetenv(name_);
  }

 private:
  // The pointer is kept, not the text, so the name has to outlive the object. A string literal
  // does.
  const char* name_;
  bool had_;
  QByteArray old_;
};

struct Opened {
  std::string folder;
  std::string typed;
};

// Runs `open` (which shows a file dialog) and tells the folder the dialog started in and what its
// name field held; the dialog is cancelled.
Opened dialogStart(const std::function<void()>& open) {
  Opened seen;
  // Queued before open() for the same reason as in whenShown: the dialog blocks, and this runs
  // from its event loop.
  QTimer::singleShot(0, [&seen] {
    auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    // The canonical path resolves symbolic links, so a temporary folder reached through a link
    // still compares equal to homePath.
    seen.folder = QDir(d->directory()).canonicalPath().toStdString();
    // This is the object name of the name field in Qt's own file dialog. If no such field is
    // found, typed stays empty.
    if (auto* name = d->findChild<QLineEdit*>("fileNameEdit")) seen.typed = name->text().toStdString();
    d->reject();
  });
  open();
  return seen;
}

}  // namespace

TEST(QtPrompter, DialogsStartOnTheDesktopElseAtHomeWithNothingTyped) {
  testsupport::TempDir home;
  const std::string homePath = QDir(QString::fromStdString(home.path())).canonicalPath().toStdString();
  // Home and the configuration folder both point into the temporary folder, so the user's own
  // desktop settings have no say in where the dialogs start.
  EnvValue h("HOME", home.path()), config("XDG_CONFIG_HOME", home.path() + "/config"), desktop("XDG_DESKTOP_DIR", "");
  QtPrompter p;
  const std::string filter = "PDF (*.pdf)";
  // The calls are wrapped in functions so that desktop_folder() is looked up when each dialog
  // opens, and so sees the Desktop folder once the second round has made it.
  const std::vector<std::pair<const char*, std::function<void()>>> dialogs = {
      {"open files", [&] { p.openFiles("Select PDF files", common::desktop_folder().string(), filter); }},
      {"open file", [&] { p.openFile("", "", filter); }},
      {"save", [&] { p.saveFile("", common::desktop_folder().string(), "Untitled.pdf", filter); }},
  };
  // The order matters: the Desktop folder made in the second round stays, so the round without it
  // has to come first.
  for (bool withDesktop : {false, true}) {
    if (withDesktop) home.subdir("Desktop");
    const std::string start = withDesktop ? homePath + "/Desktop" : homePath;
    for (const auto& [what, open] : dialogs) {
      SCOPED_TRACE(std::string(what) + (withDesktop ? " with a desktop" : " without a desktop"));
      const Opened seen = dialogStart(open);
      EXPECT_EQ(seen.folder, start);
      // `what` is turned into a string because comparing two char pointers would compare addresses
      // and not text.
      EXPECT_EQ(seen.typed, std::string(what) == "save" ? "Untitled.pdf" : "");
    }
  }
}
