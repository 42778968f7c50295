/*
 * Fills a combo box from a fixed table and turns a row number into a colour text. Every row but
 * "Custom" answers from the table; "Custom" opens the CMYK dialog and returns what is then in
 * common::custom_cmyk.
 */
#include "controls/color_picker.h"

#include "common/common.h"
#include "controls/cmyk_values.h"

namespace {

struct Row {
  const char* name;
  const char* value;
};

// "Custom" keeps a placeholder value: that row is answered by the dialog.
constexpr Row kRows[] = {
    {"None", "None"},      {"Black", "0 0 0 1"},  {"White", "0 0 0 0"},     {"Red", "0 1 1 0"},
    {"Green", "1 0 1 0"},  {"Blue", "1 1 0 0"},   {"Cyan", "1 0 0 0"},      {"Magenta", "0 1 0 0"},
    {"Yellow", "0 0 1 0"}, {"Custom", "0 0 0 0"}, {"Gradient", "Gradient"}, {"Random", "Random"},
};

}  // namespace

color_picker::color_picker(QWidget* parent) : QComboBox(parent) { Event_Open(); }

void color_picker::Event_Open() {
  {
    const QSignalBlocker block(this);
    cname.clear();
    cvalue.clear();
    for (const Row& row : kRows) {
      cname.emplace_back(row.name);
      cvalue.emplace_back(row.value);
    }
    clear();
    for (const std::string& name : cname) addItem(QString::fromStdString(name));
    // addItem() selects the first row of an empty list by itself; going back to -1 makes the
    // unblocked selection below a real change that is signalled.
    setCurrentIndex(-1);
  }
  setCurrentIndex(0);
}

std::string color_picker::color_value(int index) const {
  if (index < 0 || index >= static_cast<int>(cname.size())) return {};
  if (!common::equals_ci(cname[index], "Custom")) return cvalue[index];
  if (common::equals_ci(common::script_mode, "r")) return {};
  // After Cancel this gives the colour stored before, or "0 0 0 1" if there was none.
  cmyk_values_instance()->ShowModal();
  return common::custom_cmyk;
}

void color_picker::set_color(const std::string& name) {
  for (std::size_t i = 0; i < cname.size(); ++i) {
    if (common::equals_ci(cname[i], name)) {
      setCurrentIndex(static_cast<int>(i));
      return;
    }
  }
  setCurrentIndex(-1);
}
