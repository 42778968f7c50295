#pragma once
// Handlers that the sheet-based imposition windows (n-up, single copy, tile) share: the sheet
// and plate presets, the Switch button, the grid fields, the margin locks and the OPA / L mark
// choice. Each window keeps what differs around these calls.
// Header-only: the imposition windows' libraries link no library of this folder.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <initializer_list>
#include <string>

#include "common/common.h"
#include "controls/color_picker.h"

namespace sheet_controls {

// The Switch button: sheet and print area turn a quarter.
inline void swap_sides(QLineEdit* sh_wd, QLineEdit* sh_ht, QLineEdit* prt_wd, QLineEdit* prt_ht) {
  const QString sw = sh_wd->text();
  sh_wd->setText(sh_ht->text());
  sh_ht->setText(sw);
  const QString pw = prt_wd->text();
  prt_wd->setText(prt_ht->text());
  prt_ht->setText(pw);
  sh_wd->setFocus();
  sh_wd->selectAll();
}

// The refusal of a sheet or print area without a size; empty when every size is given. A
// negative size is refused too, not only 0: no sheet has a negative side, and one would give
// the output page a box turned inside out, which readers show empty or refuse.
inline std::string missing_size(std::initializer_list<const QLineEdit*> sizes) {
  for (const QLineEdit* f : sizes)
    if (!(common::val(f->text().toStdString()) > 0)) return "Please specify Sheet size and Print area";
  return {};
}

// Rows or columns typed: a fixed grid is not turned on its own, and the automatic sheet needs
// both counts.
inline void grid_changed(const QLineEdit* rows, const QLineEdit* columns, QCheckBox* auto_rotate,
                         QCheckBox* auto_sheet) {
  const bool r = !rows->text().isEmpty(), c = !columns->text().isEmpty();
  if (r || c) {
    auto_rotate->setChecked(false);
    auto_rotate->setText("Rotate");
  } else {
    auto_rotate->setChecked(true);
    auto_rotate->setText("Auto Rotate");
  }
  if (r && c) {
    auto_sheet->setEnabled(true);
  } else {
    auto_sheet->setChecked(false);
    auto_sheet->setEnabled(false);
  }
}

// Centring and equal margins place the pages themselves: gutters and margins are cleared and
// locked while either is on, with inner cut marks. Turned off, the gutters are cleared again.
inline void lock_margins(bool locked, QLineEdit* xg, QLineEdit* yg, QLineEdit* left_margin, QLineEdit* bottom_margin,
                         QCheckBox* inner) {
  const auto fields = {xg, yg, left_margin, bottom_margin};
  if (locked) {
    for (QLineEdit* f : fields) f->setText("");
    for (QLineEdit* f : fields) f->setEnabled(false);
  } else {
    xg->setText("");
    yg->setText("");
    for (QLineEdit* f : fields) f->setEnabled(true);
  }
  inner->setChecked(locked);
}

// OPA targets and L marks exclude each other; L marks have no white margin, and the size
// field's label tells which mark it measures.
inline void opa_changed(QCheckBox* opa, QCheckBox* lmark, QLabel* size_label, QLineEdit* w_margin) {
  if (opa->isChecked()) {
    lmark->setChecked(false);
    w_margin->setText(QString::fromStdString(common::parse_measure("2mm")));
    w_margin->setEnabled(true);
  }
  size_label->setText("OPA Dia");
}

inline void lmark_changed(QCheckBox* opa, QCheckBox* lmark, QLabel* size_label, QLineEdit* w_margin) {
  if (lmark->isChecked()) {
    opa->setChecked(false);
    size_label->setText("Mark Length");
    w_margin->setText("");
    w_margin->setEnabled(false);
  } else {
    size_label->setText("OPA Dia");
    w_margin->setText(QString::fromStdString(common::parse_measure("2mm")));
    w_margin->setEnabled(true);
  }
}

// Fills the preset popups ("Custom" and "None" first) with nothing selected: Qt would select
// the first row added and apply it under the preset. The caller makes the first choices.
inline void fill_preset_popups(QComboBox* sheets, QComboBox* plates) {
  const QSignalBlocker quiet_sheets(sheets), quiet_plates(plates);
  sheets->clear();
  sheets->addItem("Custom");
  plates->clear();
  plates->addItem("None");
  for (const std::string& name : common::sheet_names) sheets->addItem(QString::fromStdString(name));
  for (const std::string& name : common::plate_names) plates->addItem(QString::fromStdString(name));
  sheets->setCurrentIndex(-1);
  plates->setCurrentIndex(-1);
}

// The fields a sheet preset fills.
struct SheetFields {
  QLineEdit *sh_wd, *sh_ht, *prt_wd, *prt_ht, *left_margin, *bottom_margin, *bleed, *bleed_length, *bleed_offset;
  color_picker* cut_color;
};

// Fills the fields from the sheet preset `name`, shown in its popup as `shown`; "Custom" gives
// the form's own sizes with `custom_print_width`. False when the list no longer holds `name`.
inline bool load_sheet_preset(const std::string& name, const std::string& shown, const SheetFields& f,
                              const char* custom_print_width) {
  if (common::equals_ci(name, "Custom")) {
    f.sh_wd->setText("320.00mm");
    f.sh_ht->setText("475.00mm");
    f.prt_wd->setText(custom_print_width);
    f.prt_ht->setText("450.00mm");
    f.left_margin->setText("");
    f.bottom_margin->setText("");
    f.bleed->setText("0.00");
    f.bleed_length->setText("1.00mm");
    f.bleed_offset->setText("1.00mm");
    f.cut_color->set_color("Black");
    return true;
  }
  const int i = common::index_of(common::sheet_names, name);
  if (i < 0 || i >= static_cast<int>(common::sheet_records.size())) return false;
  for (const common::PresetItem& item : common::preset_items(common::sheet_records[i], shown)) {
    const std::string& key = item.key;
    const QString v = QString::fromStdString(item.converted);
    // A margin the preset leaves empty stays empty (centred), whatever its unit.
    const QString margin = item.value.empty() ? QString() : v;
    if (common::equals_ci(key, "sh_wd")) f.sh_wd->setText(v);
    else if (common::equals_ci(key, "sh_ht")) f.sh_ht->setText(v);
    else if (common::equals_ci(key, "prt_wd")) f.prt_wd->setText(v);
    else if (common::equals_ci(key, "prt_ht")) f.prt_ht->setText(v);
    else if (common::equals_ci(key, "left_margin")) f.left_margin->setText(margin);
    else if (common::equals_ci(key, "bottom_margin")) f.bottom_margin->setText(margin);
    else if (common::equals_ci(key, "bleed")) f.bleed->setText(v);
    else if (common::equals_ci(key, "bleed_length")) f.bleed_length->setText(v);
    else if (common::equals_ci(key, "bleed_offset")) f.bleed_offset->setText(v);
    else if (common::equals_ci(key, "cut_mark_color")) f.cut_color->set_color(item.value);
  }
  return true;
}

// The plate of the plate preset `name`, shown in its popup as `shown`, in the current unit:
// its sizes into the label and the four values. "None" only clears the label; a plate no
// longer listed changes nothing.
inline void load_plate_preset(const std::string& name, const std::string& shown, QLabel* plate_label, double& pl_x,
                              double& pl_y, double& pl_o, double& pl_g) {
  if (common::equals_ci(name, "None")) {
    plate_label->setText("");
    return;
  }
  const int i = common::index_of(common::plate_names, name);
  if (i < 0 || i >= static_cast<int>(common::plate_records.size())) return;
  std::string width;
  for (const common::PresetItem& item : common::preset_items(common::plate_records[i], shown)) {
    const std::string& key = item.key;
    const std::string& v = item.converted;
    if (common::equals_ci(key, "pl_wd")) {
      width = v;
      pl_x = common::val(v);
    } else if (common::equals_ci(key, "pl_ht")) {
      plate_label->setText(QString::fromStdString(width + "x" + v));
      pl_y = common::val(v);
    } else if (common::equals_ci(key, "pl_o")) {
      pl_o = common::val(v);
    } else if (common::equals_ci(key, "pl_g")) {
      pl_g = common::val(v);
    }
  }
}

}  // namespace sheet_controls
