#pragma once
// The booklet window: saddle-stitched booklets and section-sewn books, side by side or
// stacked, with blank pages, sections, creep, bleed, section and crop marks and a slug line.
#include <string>
#include <vector>

#include "imposition/booklet/booklet_writer.h"
#include "ui/module_window.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QWidget;
class color_picker;
class measure;

class centre_pin : public ModuleWindow {
  Q_OBJECT
 public:
  centre_pin();

  // Run state the writer leaves: the section plan and the pages of every sheet side.
  std::string sec_details;
  std::vector<std::string> ipage;

  QLabel* Label13;  // mode label
  QWidget* Canvas2;
  RadioGroup* hor;  // 0 "Hor" side by side, 1 "Ver" stacked
  QCheckBox* last_rotate;
  QCheckBox* add_blanks;
  QCheckBox* before_last;
  QLabel* Label12;
  QLineEdit* sec_pages;
  QLabel* Label25;
  QLineEdit* custom_sec;
  QLabel* Label27;
  QLabel* Label19;
  QLineEdit* min_pages;
  QLineEdit* odd_sec_no;
  QLabel* Label23;
  QLabel* Label24;
  QCheckBox* sec_mark;
  color_picker* scut_color_picker;
  QLabel* Label17;
  measure* sm_width;
  std::vector<QLabel*> unit_label;  // 0 bleed, 1 extra, 2 creep, 3 section-mark width
  QLineEdit* scut_color;
  QLabel* Label26;
  QLineEdit* desc;
  QLabel* Label28;
  QLabel* Label20;
  QLineEdit* bleed;
  QCheckBox* centre_bleed;
  QLabel* Label22;
  measure* extra;
  QLabel* Label30;
  QLineEdit* thick;
  QCheckBox* creep_scale;
  QCheckBox* cut_marks;
  QLabel* Label14;
  color_picker* cut_color_picker;
  QLineEdit* cut_color;
  QCheckBox* ecut_marks;
  QLabel* Label15;
  color_picker* ecut_color_picker;
  QLineEdit* ecut_color;

  // Handlers.
  void sec_pages_TextChange();
  void custom_sec_TextChange();
  void min_pages_TextChange();
  void odd_sec_no_TextChange();
  void hor_Action(int index);
  void cut_marks_Action();
  void bleed_TextChange();
  void thick_TextChange();
  void cut_color_picker_Change();
  void ecut_color_picker_Change();
  void scut_color_picker_Change();

  void do_action() override;

  std::string module_name() const override { return "centre_pin"; }
  booklet::BookletSettings settings() const;
  // The step's parameter line as recorded.
  std::string script_params() const override;

 protected:
  QString action_caption() const override { return "Impose Pages"; }
  QString open_dialog_title() const override { return "Select PDF files to be modified"; }
  std::string settings_error() override;
  bool write_file() override;
  std::string one_file_message(const std::string& output_name) const override;
  std::string several_files_message(int count) const override;
  void set_defaults() override;
  void apply_script_item(const step_params::Item& item) override;
  QDialog* help_window() override;

 private:
  void mode_label();
  void show_section_marks();
  void hide_section_marks();
  void odd_section_fields(bool sections);
};

centre_pin* centre_pin_instance();
