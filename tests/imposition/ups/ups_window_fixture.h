#pragma once
// The n-up window under test: opened through its accessor with a clean run state and no
// presets, closed after each test; and a compact view of the option boxes for tables.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <gtest/gtest.h>

#include "common/common.h"
#include "controls/color_picker.h"
#include "controls/measure.h"
#include "imposition/ups/gui/ups_window.h"
#include "tools/pagetools/window_test_helpers.h"

namespace upstest {

inline void clear_presets() {
  for (auto* l : {&common::sheet_names, &common::sheet_records, &common::plate_names, &common::plate_records})
    l->clear();
}

class UpsWindowTest : public pagetest::WindowTest<ups_window, ups_instance> {
 protected:
  void SetUp() override {
    pagetest::WindowTest<ups_window, ups_instance>::SetUp();
    clear_presets();
    common::unit = "mm";
    common::tolerance = 1;
  }
  void TearDown() override {
    pagetest::WindowTest<ups_window, ups_instance>::TearDown();
    clear_presets();
    common::unit = "mm";
  }
  // Opens a window that replays `line` as its script step (an empty batch: it does not run).
  void open_replaying(const std::string& line) {
    testsupport::writeFile(dir.file("step.sts"), line + "\n");
    ASSERT_TRUE(common::script_in.open(dir.file("step.sts")));
    common::script_mode = "r";
    open();
    common::script_in.close();
  }
  void reopen() {
    if (w) w->close();
    pagetest::flush_deletes();
    open();
  }
};

// "name=" value (0/1) + enabled (e/d) + "h" when hidden, for each box named.
inline std::string boxes(const ups_window& w, const std::vector<std::string>& names) {
  const std::vector<std::pair<const char*, QCheckBox*>> all = {{"auto", w.auto_},
                                                               {"fit_page", w.fit_page},
                                                               {"percent", w.percent},
                                                               {"centre_page", w.centre_page},
                                                               {"equal_margins", w.equal_margins},
                                                               {"inner", w.inner},
                                                               {"sheet_centre", w.sheet_centre},
                                                               {"mixed", w.mixed},
                                                               {"turn", w.turn},
                                                               {"tumble", w.tumble},
                                                               {"head", w.head},
                                                               {"duplex", w.duplex},
                                                               {"flip_back", w.flip_back},
                                                               {"auto_rotate", w.auto_rotate},
                                                               {"fill_blanks", w.fill_blanks},
                                                               {"cut_marks", w.cut_marks},
                                                               {"opa", w.opa},
                                                               {"lmark", w.lmark},
                                                               {"r_mark", w.r_mark},
                                                               {"side_lay", w.side_lay},
                                                               {"sheet_outline", w.sheet_outline},
                                                               {"top_strip", w.top_strip}};
  std::string out;
  for (const std::string& n : names) {
    for (const auto& [key, box] : all) {
      if (n != key) continue;
      if (!out.empty()) out += ' ';
      out += n + "=" + (box->isChecked() ? "1" : "0") + (box->isEnabled() ? "e" : "d") + (box->isHidden() ? "h" : "");
    }
  }
  return out;
}

// The same for text fields: "name=text" + "/d" when disabled.
inline std::string fields(const std::vector<std::pair<const char*, const QLineEdit*>>& list) {
  std::string out;
  for (const auto& [name, f] : list) {
    if (!out.empty()) out += ' ';
    out += std::string(name) + "=" + f->text().toStdString() + (f->isEnabled() ? "" : "/d");
  }
  return out;
}

}  // namespace upstest
