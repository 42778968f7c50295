/*
 * Declares the window that collects a text stamp's settings and keeps them in its widgets, with
 * the loaded data file held beside them in plain members. Edits arrive through the public
 * handlers, while settings() gathers the controls into one StampSettings value for the writer.
 * Reset, defaults, script steps and file writing plug into ModuleWindow as overrides.
 */
#pragma once
// The text stamp window: what is stamped (prefix, number, data field, suffix), where, in which
// font and colours, with which gradient and on which pages; its data file and script step.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/add_text/stamp_settings.h"
#include "ui/module_window.h"

// Forward declarations are enough because the class holds only pointers to these; RadioGroup is
// not among them and has to come in through the includes.
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QTreeWidget;
class color_picker;
class page_list;

class add_text : public ModuleWindow {
  Q_OBJECT
 public:
  add_text();

  // The loaded data file.
  std::vector<std::string> filedata;
  // The counters start at zero and the vectors empty, so a new window holds no data.
  std::int64_t datacount = 0;
  std::int64_t page_no = 0;
  std::vector<std::int64_t> filepage;

  // None of the widget pointers has an initialiser, so each must be assigned before anything reads
  // it.
  QLineEdit* num_start;
  QCheckBox* of_pages;
  QLineEdit* digits;
  QCheckBox* only_selected;
  QLineEdit* prefix_text;
  QLineEdit* suffix_text;
  // Position stays text because its form matters: axis_position() reads blank as the middle and
  // "-0" as the far edge.
  QLineEdit* p_x;
  QLineEdit* p_y;
  QComboBox* text_align;
  QLineEdit* rot;
  QLineEdit* p_lead;
  QLineEdit* p_kern;
  QComboBox* kern_align;
  QComboBox* font_name;
  QComboBox* font_type;
  QLineEdit* text_size;
  QLineEdit* increase_by;
  color_picker* text_color_picker;
  QLineEdit* fill_opacity;
  QSlider* fill_opacity_slider;
  color_picker* stroke_color_picker;
  QLineEdit* stroke_opacity;
  QSlider* stroke_opacity_slider;
  QLineEdit* stroke_width;
  RadioGroup* odd_even;
  QLineEdit* pg_qty;
  page_list* pg_no;
  QLineEdit* d_page;
  QLineEdit* field;
  QPushButton* data_file;
  QPushButton* PushButton4;
  QLineEdit* text_col;
  QLineEdit* stroke_col;
  QCheckBox* first_page;
  // Check boxes do not exclude each other by themselves, so any either-or between these two must
  // come from code.
  QCheckBox* linear;
  QCheckBox* Radial;
  QLabel* ang_rad_label;
  QComboBox* ang_menu;
  // The layout code compares the angle as exact text, so "90.0" is not "90" and paints no linear
  // gradient.
  QLineEdit* ang_rad;
  QLabel* Label35;
  QPushButton* PushButton3;
  QPushButton* gr_add;
  QPushButton* gr_del;
  QTreeWidget* gradient_box;

  QLabel *Label23, *Label22, *Label20, *Label36, *Label19, *Label18, *Label17, *Label21, *Label16, *Label24, *Label15,
      *Label25, *Label26, *Label33, *Label34, *Label14, *Label13, *Label32, *Label12, *Label27, *Label28, *Label29,
      *Label30, *Label31, *page_label, *field_label, *qty_label, *pg_label;

  // Handlers.
  void length_TextChange(QLineEdit* sender);
  void num_start_TextChange();
  void text_color_picker_Change();
  void stroke_color_picker_Change();
  void fill_opacity_TextChange();
  void fill_opacity_slider_ValueChanged();
  void stroke_opacity_TextChange();
  void stroke_opacity_slider_ValueChanged();
  void odd_even_Action(int index);
  void pg_no_TextChange();
  void data_file_Action();
  void PushButton4_Action();
  bool gradient_box_CellClick(int row, int column);
  void PushButton3_Action();
  void gr_add_Action();
  void gr_del_Action();
  void linear_Action();
  void Radial_Action();
  void ang_menu_Change();

  bool write_text();
  // The controls as typed, for the writer.
  ::textstamp::StampSettings settings() const;

  std::string module_name() const override { return "add_text"; }

 protected:
  QString action_caption() const override { return "Add Text"; }
  QString open_dialog_title() const override { return "Select PDF files to add text"; }
  std::string settings_error() override;
  bool write_file() override;
  std::string one_file_message(const std::string& output_name) const override;
  std::string several_files_message(int count) const override;
  void extra_reset() override;
  void set_defaults() override;
  void apply_script_item(const step_params::Item& item) override;
  std::string script_params() const override;
  QDialog* help_window() override;

 private:
  bool clicked_again_ = false;  // the pressed page-choice member was on already
  // The flag has the meaning it has in textstamp::spread_locations(), where it picks "1" or "1.00"
  // as the last location.
  void spread(bool after_addition);
  void opacity_text_change(QLineEdit* field, QSlider* slider);
};

add_text* add_text_instance();
