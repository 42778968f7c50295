/*
 * Declares the form that collects tiling settings and passes them to the tiling writer. Its
 * protected overrides plug the form into the ModuleWindow base, while the public handlers and
 * loaders keep the fields in step with the chosen preset and unit.
 */
#pragma once
// The tiling window: pages larger than a sheet's print area cut into overlapping tiles.
#include "imposition/tile/tile_writer.h"
#include "ui/module_window.h"

class QCheckBox;
class QComboBox;
class QLabel;
class measure;

class tile : public ModuleWindow {
  Q_OBJECT
 public:
  tile();

  QComboBox* set_names;
  measure* sh_wd;
  measure* sh_ht;
  QPushButton* BevelButton1;  // "Switch"
  measure* prt_wd;
  measure* prt_ht;
  measure* overlap;
  measure* info_space;
  // Beside the sheet, print and overlap rows, in that order; set_defaults and load_units rewrite
  // all three.
  QLabel* unit_label[3];
  QCheckBox* duplex;
  QCheckBox* auto_rotate;
  QComboBox* unit;  // never shown
  QLabel* Label30;
  QLabel* Label29;
  QLabel* Label27;
  QLabel* Label25;
  QLabel* Label26;
  QLabel* Label3;

  // Handlers.
  void set_names_Change();
  void BevelButton1_Action() { do_switch(); }
  void unit_Change();

  // Job driver.
  void init_defaults();
  // Called from the preset handler, and directly with an empty name when there are no presets.
  void load_defaults(const std::string& name);
  void load_units();
  void do_switch();
  bool write_pdf();

  std::string module_name() const override { return "tile"; }

 protected:
  QString action_caption() const override { return "Tile Pages"; }
  QString open_dialog_title() const override { return "Select PDF files to insert blank pages"; }
  std::string settings_error() override;
  bool write_file() override { return write_pdf(); }
  std::string one_file_message(const std::string& output_name) const override;
  std::string several_files_message(int count) const override;
  void extra_reset() override;
  void set_defaults() override;
  void apply_script_item(const step_params::Item& item) override;
  std::string script_params() const override;
  QDialog* help_window() override;

 private:
  // A snapshot: later edits in the form do not reach settings already returned.
  tiling::TileSettings current() const;
};

tile* tile_instance();
