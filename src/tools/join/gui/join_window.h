/*
 * Declares the form on which a join is set up and started. The public pointers are its controls,
 * the handlers react to changes in them, and the protected overrides give ModuleWindow the
 * captions, messages, defaults and script parameters of this tool. File writing enters through
 * write_file(), which only forwards to write_pdf().
 */
#pragma once
// The join window: groups of pages of each PDF joined onto single pages.
#include "ui/module_window.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class color_picker;
class measure;
class page_list;

class join : public ModuleWindow {
  Q_OBJECT
 public:
  join();

  // The numbering is that of joining::Layout, and JoinSettings::members is indexed in the same
  // order, so a new order of the radio members has to reach all three.
  int sindex = 0;    // the arrangement in force: 0 Horizontal, 1 Vertical, 2 Merge
  std::string mess;  // the last file's result text

  QLabel* Label20;
  QLineEdit* jpages;
  QCheckBox* left_right;
  QCheckBox* right_left;
  QLabel* Label21;
  QLabel* Label22;
  QCheckBox* facing;
  QCheckBox* cover;
  QCheckBox* constant_start;
  QCheckBox* constant_end;
  QCheckBox* template_oe;
  QCheckBox* template_oe_f;
  QCheckBox* template_;  // "template" is a C++ keyword
  QCheckBox* template_f;
  QLabel* Label24;
  page_list* mpages;
  QLabel* Label25;
  QLabel* Label26;
  RadioGroup* hor_ver;  // 0 "Horizontal", 1 "Vertical", 2 "Merge" (never shown)
  QLabel* Label23;
  measure* gutter;
  QLabel* unit_label[3];
  QLabel* Label28;
  measure* bleed_len;
  QLabel* Label27;
  measure* bleed;
  QLabel* Label29;
  color_picker* stroke_color_picker;
  QLineEdit* stroke_col;

  // Handlers.
  void jpages_TextChange();
  void hor_ver_Action(int index);
  void facing_Action();
  // Takes the box concerned as its argument, so one handler can serve more than one check box.
  void constant_Action(QCheckBox* box);
  void pair_Action(QCheckBox* box);
  void template_Action(QCheckBox* box);
  void stroke_color_picker_Change();

  bool write_pdf();

  std::string module_name() const override { return "join"; }

 protected:
  QString action_caption() const override { return "Join Pages"; }
  QString open_dialog_title() const override { return "Select PDF files to be Joined"; }
  bool write_file() override { return write_pdf(); }
  std::string one_file_message(const std::string& output_name) const override;
  std::string several_files_message(int count) const override;
  void set_defaults() override;
  void apply_script_item(const step_params::Item& item) override;
  std::string script_params() const override;
  QDialog* help_window() override;

 private:
  void show_mpages(bool shown);
};

join* join_instance();
