#pragma once
// The scale window: pages scaled to a width, a height or both, by value or percentage, or to
// the document's largest or smallest page, with fit, crop, stretch, stretch side and repeat.
#include "ui/module_window.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class color_picker;
class page_list;

class scale : public ModuleWindow {
  Q_OBJECT
 public:
  scale();

  // The largest and smallest page of the last file scaled with Maximum or Minimum, in points.
  double max_wd = 0, max_ht = 0, min_wd = 0, min_ht = 0;

  QCheckBox* exact_size;
  QLabel* Label14;  // unit of the height row
  QLabel* Label15;
  QLabel* Label16;  // unit of the width row
  QLabel* Label17;
  QLineEdit* s_width;
  QCheckBox* max;
  QCheckBox* min;
  RadioGroup* sides;  // 0 All Pages, 1 Even Pages, 2 Odd Pages, 3 Selected
  page_list* pg_no;
  QLabel* pg_label;
  QCheckBox* values;
  QCheckBox* Percentage;
  QCheckBox* crop_size;
  QCheckBox* stretch_size;
  QCheckBox* repeat_size;
  QCheckBox* stretch_side;
  color_picker* fill_color_picker;
  QLineEdit* fill_col;
  QLineEdit* s_height;
  QLabel* fill_label;
  QLineEdit* p_width;
  QLineEdit* p_height;

  void s_width_TextChange();
  void s_height_TextChange();
  void p_width_TextChange();
  void p_height_TextChange();
  void exact_size_Action();
  void crop_size_Action();
  void stretch_size_Action();
  void repeat_size_Action();
  void stretch_side_Action();
  void max_Action();
  void min_Action();
  void values_Action();
  void Percentage_Action();
  void sides_Action(int index);
  void fill_color_picker_Change();

  bool write_pdf();
  std::string module_name() const override { return "scale"; }

 protected:
  QString action_caption() const override { return "Scale Pages"; }
  QString open_dialog_title() const override { return "Select PDF files to scale"; }
  std::string settings_error() override;
  bool write_file() override { return write_pdf(); }
  std::string one_file_message(const std::string& output_name) const override;
  std::string several_files_message(int count) const override;
  void set_defaults() override;
  void apply_script_item(const step_params::Item& item) override;
  std::string script_params() const override;
  QDialog* help_window() override;

 private:
  // The placement options follow the sizes of one pair of fields (lengths or percentages).
  void size_options(QLineEdit* a, QLineEdit* b, bool width_handler);
  // Repeat and stretch along one side need exactly one size and no document limit.
  void one_side_options();
  void limit_changed(QCheckBox* x, QCheckBox* y);
  void unit_suffix(QLineEdit* field);
};

scale* scale_instance();
