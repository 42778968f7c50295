#pragma once
// A launcher opened on a fresh data folder (XDG_DATA_HOME in a TempDir), the scripted Prompter
// installed, and module windows opened without a nested event loop.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <string>

#include "app/main_menu.h"
#include "common/common.h"
#include "support/scripted_prompter.h"
#include "support/temp_dir.h"
#include "ui/module_host.h"

class LauncherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QApplication::setQuitOnLastWindowClosed(false);
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString(tmp.path()));
    module_host::setBlockingOpen(false);
    common::open_modules.clear();
    common::input_files.clear();
    common::saved_files.clear();
    common::base_file.clear();
    common::script_mode.clear();
    common::script_wait = false;
    common::script_out.close();
    common::view_imposed = false;
    common::unit.clear();
    common::tolerance = 0;
  }

  void TearDown() override {
    const common::StringList open = common::open_modules;
    for (auto it = open.rbegin(); it != open.rend(); ++it) module_host::closeModuleWindow(*it);
    common::open_modules.clear();
    common::script_out.close();
    delete launcher.data();
    // Closed windows are deleted later; do it now so no test sees another's window.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    module_host::setBlockingOpen(true);
  }

  // The data folder of this test (not created).
  std::string data() const { return tmp.path() + "/Plivane"; }
  std::string dataFile(const std::string& name) const { return data() + "/" + name; }
  // Writes a file into the data folder before the launcher opens.
  void seed(const std::string& name, const std::string& content) {
    tmp.subdir("Plivane");
    ASSERT_TRUE(testsupport::writeFile(dataFile(name), content));
  }

  main_menu* open() {
    launcher = main_menu_instance();
    return launcher;
  }

  testsupport::TempDir tmp;
  testsupport::ScriptedPrompter prompter;
  QPointer<main_menu> launcher;
};
