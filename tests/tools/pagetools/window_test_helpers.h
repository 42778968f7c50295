#pragma once
// Shared bits of the page-tool window tests: a clean run state and waiting for Timer1.
#include <QApplication>
#include <QPointer>
#include <gtest/gtest.h>

#include "common/common.h"
#include "common/step_params.h"
#include "support/gui/scripted_prompter.h"
#include "support/gui/wait_until.h"
#include "support/temp_dir.h"
#include "ui/module_window.h"

namespace pagetest {

inline void reset_run_state() {
  common::input_files.clear();
  common::script_mode.clear();
  common::script_wait = false;
  common::view_imposed = false;
  common::script_failures.clear();
  common::script_var_names.clear();
  common::script_var_values.clear();
  common::open_modules.clear();
  common::script_in.close();
  common::script_out.close();
  if (common::unit.empty()) common::unit = "mm";
  ModuleWindow::viewer() = [](const common::Path&) {};
}

// The script run's failures, one "file at step: reason" each (no file name for a step without).
inline std::vector<std::string> failures() {
  std::vector<std::string> out;
  for (const common::ScriptFailure& f : common::script_failures)
    out.push_back(f.file.filename().string() + " at " + f.step + ": " + f.reason);
  return out;
}

using testsupport::wait_until;

inline void flush_deletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// A tool window opened through its accessor, closed and deleted after each test, with a clean
// run state around it.
template <class Window, Window* (*Accessor)()>
class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override { reset_run_state(); }
  void TearDown() override {
    if (w) w->close();
    flush_deletes();
    reset_run_state();
  }
  void open() {
    w = Accessor();
    w->show();
  }
  testsupport::TempDir dir;
  testsupport::ScriptedPrompter ui;
  QPointer<Window> w;
};

}  // namespace pagetest
