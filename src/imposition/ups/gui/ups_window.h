#pragma once
// The n-up (step-and-repeat) window: sheet and print area, grid, scaling, gutters and margins,
// mixed layouts, work-and-turn and work-and-tumble, duplex, marks and their colours, and the
// job and plate descriptions. Its handlers keep these options consistent with each other;
// a run fills the job from the controls and hands each file to the job driver.
#include <QLabel>
#include <vector>

#include "imposition/common/gui/step_controls.h"
#include "imposition/ups/ups_job.h"
#include "ui/module_window.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QMouseEvent;
class color_picker;
class measure;
class measure_n;

// A label that opens the job description in the text dialog when the mouse goes down on it.
class ClickLabel : public QLabel {
  Q_OBJECT
 public:
  using QLabel::QLabel;
  std::function<void()> onMouseDown;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
};

// One member of the window's unit-label array; each knows its index.
class UnitLabel : public QLabel {
  Q_OBJECT
 public:
  UnitLabel(int index, QWidget* parent);
  const int index;
};

// The module "ups"; the name `ups` itself is the namespace of the job and its writers.
class ups_window : public ModuleWindow {
  Q_OBJECT
 public:
  ups_window();

  // The job in hand: what the run reads from the controls, the plate from load_plate, and
  // what the driver computes for the last file (grid, totals, output).
  ups::UpsJob job;
  ups::UpsJob written_job_;  // the job of the last file written, for the result message

  // ---- Presets and grid
  QLabel* Label2;
  QComboBox* unit;  // "Change Units to", "mm", "in", "cm"; hidden
  QLabel* Label36;
  QComboBox* plate_names;  // "None", then the plate presets; hidden
  QLabel* plate_label;
  QLabel* Label33;
  QComboBox* set_names;  // "Custom", then the sheet presets
  QCheckBox* auto_;      // "Auto Sheet Size" (the control named auto); hidden
  QLabel* Label21;
  QLabel* Label20;
  QLineEdit* rows;
  QLabel* Label19;
  QLineEdit* columns;
  QCheckBox* fit_page;  // hidden

  // ---- Sheet and print area
  QLabel* Label32;
  measure* sh_wd;
  measure* sh_ht;
  QPushButton* BevelButton1;  // "Switch"
  QLabel* Label30;
  measure* prt_wd;
  measure* prt_ht;
  QLabel* Label28;
  measure* bleed;
  QLabel* Label34;
  QLineEdit* fold_h;
  QLabel* Label35;
  QLineEdit* fold_v;
  QLabel* Label26;
  measure* bleed_length;
  measure_n* bleed_offset;
  QLabel* Label24;
  QLabel* Label23;
  color_picker* cut_color_picker;
  QCheckBox* sheet_centre;
  QLabel* Label40;
  color_picker* job_color_picker;  // hidden
  QLineEdit* job_color;            // hidden
  QLineEdit* cut_mark_color;       // hidden
  QCheckBox* sheet_outline;        // hidden
  QCheckBox* side_lay;             // hidden

  // ---- Scale, gutters and margins
  QLabel* Label42;
  QLineEdit* scale_x;
  QLineEdit* scale_y;
  QCheckBox* percent;
  QLabel* Label18;
  measure* xg;
  measure* yg;
  QLabel* Label16;
  QLabel* Label15;
  measure* left_margin;
  measure* bottom_margin;
  QLabel* Label13;
  QLabel* Label12;
  QCheckBox* centre_page;
  QCheckBox* equal_margins;
  QCheckBox* r_mark;     // hidden
  measure* r_offset;     // hidden
  QCheckBox* top_strip;  // hidden

  // ---- Descriptions
  ClickLabel* Label38;
  QLineEdit* job_desc;
  QLabel* Label39;
  QLineEdit* job_desc_size;
  QLineEdit* plate_desc;
  QLineEdit* plate_desc_size;

  // ---- Options
  QCheckBox* flip_back;
  QCheckBox* head;
  QCheckBox* mixed;
  QCheckBox* duplex;
  QCheckBox* auto_rotate;
  QCheckBox* cut_marks;
  QCheckBox* inner;
  QCheckBox* turn;
  QCheckBox* tumble;
  QCheckBox* fill_blanks;  // hidden

  // ---- OPA and L marks
  QCheckBox* opa;
  QCheckBox* lmark;
  QLabel* opalabel4;
  measure* opa_dia;
  QLabel* opalabel1;
  measure* s_margin;
  QLabel* opalabel2;
  measure* t_margin;
  QLabel* opalabel3;
  measure* w_margin;

  // The unit labels 0 to 11; nullptr for an index without a member.
  UnitLabel* unit_label(int index) const;

  // ---- Handlers
  void action_button_Action();
  void action_button_DropObject(const QMimeData* data);
  void columns_TextChange();
  void rows_TextChange();
  void auto_Action();
  void fit_page_Action();
  void percent_Action();
  void centre_page_Action();
  void equal_margins_Action();
  void mixed_Action();
  void turn_Action();
  void tumble_Action();
  void back_Action(QCheckBox* self, QCheckBox* other, bool head_on);
  void head_Action();
  void duplex_Action();
  void cut_marks_Action();
  void cut_color_picker_Change();
  void job_color_picker_Change();
  void opa_Action();
  void lmark_Action();
  void BevelButton1_Action();
  bool Label38_MouseDown();
  void set_names_Change();
  void plate_names_Change();
  void unit_Change();

  // ---- Presets and units
  void init_defaults();
  void load_defaults(const std::string& name);
  void load_plate(const std::string& name);
  void load_units();

  // The job as the controls describe it, plus the plate from load_plate.
  ups::UpsJob job_from_controls() const;

  std::string module_name() const override { return "ups"; }
  void do_action() override;

 protected:
  QString action_caption() const override { return "Impose Pages"; }
  QString open_dialog_title() const override { return "Select PDF files to be modified"; }
  bool stops_on_failure() const override { return true; }
  std::string settings_error() override;
  bool write_file() override;
  std::string one_file_message(const std::string& output_name) const override;
  std::string several_files_message(int count) const override;
  void set_defaults() override;
  void apply_script_item(const step_params::Item& item) override;
  std::string script_params() const override;
  QDialog* help_window() override;
  void showEvent(QShowEvent* event) override;

 private:
  // The size check made before any file is taken; empty when the sizes may be used.
  std::string size_refusal() const;
  void reset_idle();
  void apply_item(const step_params::Item& item);
  // The window's controls, a row each: the step's line and its replay, and the job, are read
  // from them.
  std::vector<step_controls::Row<ups::UpsJob>> controls() const;
  void replay(std::vector<step_params::Item> items);

  std::vector<UnitLabel*> unit_labels_;
  // A replayed step's items, gathered while the frame reads the line and applied once it
  // has been read, so that options can be applied before the companions they tick.
  std::vector<step_params::Item> replayed_;
  // A refusal met while a step was replayed: the step fails with it instead of a box.
  std::string replay_refusal_;
  bool replaying_ = false;
};

ups_window* ups_instance();
