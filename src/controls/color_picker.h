#pragma once
// The drop-down of named colours beside every colour text field. Each row has a name and a
// colour text (four CMYK fractions such as "0 0 0 1", or the words "None", "Gradient",
// "Random"); "Custom" asks the CMYK values dialog for the operator's own colour.
//
// The window pairs the picker with its colour field: its currentIndexChanged handler writes
// color_value(currentIndex()) into the field. Scripts record currentIndex().
#include <QComboBox>
#include <string>
#include <vector>

class color_picker : public QComboBox {
  Q_OBJECT
 public:
  explicit color_picker(QWidget* parent = nullptr);

  std::vector<std::string> cname;   // row names, in row order
  std::vector<std::string> cvalue;  // colour text of each row

  // Fills the twelve rows and selects row 0, "None". The constructor runs it before any
  // handler is connected; a window that connects first and calls it again gets exactly one
  // change to row 0, as the operator's choice of "None" would give.
  void Event_Open();

  // The colour of row `index`. For "Custom": "" while a script runs (common::script_mode "r"),
  // otherwise the CMYK values dialog is shown and common::custom_cmyk returned. An index
  // that names no row (no selection) gives "".
  std::string color_value(int index) const;

  // Selects the first row named `name` (case ignored); no row when none has that name.
  void set_color(const std::string& name);
};
