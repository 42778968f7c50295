#pragma once
// A launcher on a fresh data folder and desktop, and the script window opened on it; tool
// windows that a run opens are shown in their own modal loop, as in the program.
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <filesystem>

#include "app/launcher_fixture.h"
#include "script/gui/script_window.h"
#include "support/fixtures.h"
#include "ui/module_window.h"

class ScriptWindowTest : public LauncherTest {
 protected:
  void SetUp() override {
    LauncherTest::SetUp();
    qputenv("XDG_DESKTOP_DIR", QByteArray::fromStdString(tmp.subdir("Desktop")));
    common::script_failures.clear();
    ModuleWindow::viewer() = [this](const common::Path& f) { viewed.push_back(f); };
    open();
    module_host::setBlockingOpen(true);  // the runner waits for each step's window
    reopen();
  }
  void TearDown() override {
    if (w) w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    common::script_var_names.clear();
    common::script_var_values.clear();
    qunsetenv("XDG_DESKTOP_DIR");
    LauncherTest::TearDown();
  }
  void reopen() {
    if (w) w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    w = script_instance();
    w->show();
  }
  // Writes a script file and lists it; chooses it when `choose` is set.
  void addScript(const std::string& name, const std::string& text, bool choose = true) {
    ASSERT_TRUE(testsupport::writeFile(dataFile("scripts/" + name + ".sts"), text));
    const int row = w->scripts->currentIndex();
    w->get_scripts();
    if (!choose) {
      w->scripts->setCurrentIndex(row);
      return;
    }
    choose_script(name);
  }
  void choose_script(const std::string& name) {
    const int row = common::index_of(w->script_array, name) + 1;
    ASSERT_GT(row, 0) << name;
    w->scripts->setCurrentIndex(row);
  }
  void list(const std::vector<std::string>& files) {
    std::vector<common::Path> paths(files.begin(), files.end());
    w->file_list_DropObject(paths);
  }
  std::string dir(const std::string& name) { return tmp.subdir(name); }

  QPointer<script> w;
  std::vector<common::Path> viewed;
};
