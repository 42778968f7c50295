#pragma once
// The resize window: margins added or cut (with fill, cut marks and a caption), every chosen
// page set to one size by a 3-by-3 anchor, or pages grown by mirrored bleed.
#include "ui/module_window.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class color_picker;
class measure;
class measure_n;
class page_list;

class resize : public ModuleWindow {
  Q_OBJECT
 public:
  resize();

  int anchor_index = 4;                                   // the selected anchor member
  double min_wd = 0, min_ht = 0, max_wd = 0, max_ht = 0;  // points, from the last size pass

  measure_n* topm;
  measure_n* leftm;
  measure_n* rightm;
  measure_n* bottomm;
  QCheckBox* set_size;
  QCheckBox* max;
  QCheckBox* min;
  QGroupBox* anchor_box;
  RadioGroup* anchor;
  QCheckBox* mixed_alignments;
  QCheckBox* as_bleed;
  RadioGroup* sides;  // 0 Odd Pages, 1 Even Pages, 2 All Pages, 3 Selected
  page_list* pg_no;
  color_picker* fill_color_picker;
  QLineEdit* fill_col;
  measure* cut_mark_length;
  QLineEdit* font_size;
  QLineEdit* desc;
  QLabel* label_top;
  QLabel* label_bottom;
  QLabel* label_left;
  QLabel* label_right;
  QLabel* Label12;
  QLabel* Label13;
  QLabel* Label14;
  QLabel* Label15;
  QLabel* Label16;
  QLabel* fill_label;
  QLabel* margin_label1;
  QLabel* olap_label2;
  QLabel* pg_label;

  void set_size_Action();
  void min_Action();
  void max_Action();
  void as_bleed_Action();
  void anchor_Action(int index);
  void sides_Action(int index);
  void pg_no_TextChange();
  void fill_color_picker_Change();
  void font_size_TextChange();
  // Return in a margin field copies its text into the other three.
  void margin_KeyDown(measure_n* field);

  bool write_pdf();
  bool write_pdf_set();
  bool write_pdf_bleed();

  std::string module_name() const override { return "resize"; }

 protected:
  QString action_caption() const override { return "Resize Pages"; }
  QString open_dialog_title() const override { return "Select PDF files to resize"; }
  std::string settings_error() override;
  bool write_file() override;
  std::string one_file_message(const std::string& output_name) const override;
  std::string several_files_message(int count) const override;
  void extra_reset() override;
  void set_defaults() override;
  void apply_script_item(const step_params::Item& item) override;
  std::string script_params() const override;
  QDialog* help_window() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void limit_changed(QCheckBox* x, QCheckBox* y, const char* word);
  void show_set_size(bool shown);
};

resize* resize_instance();
