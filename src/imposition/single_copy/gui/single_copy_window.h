#pragma once
// The single-copy imposition window: one copy of each page on press sheets by a page plan
// (repeat modes, duplex with mirrored backs, cut and stack), with marks and descriptions.
#include <array>

#include "imposition/common/gui/step_controls.h"
#include "imposition/single_copy/single_copy_job.h"
#include "ui/module_window.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class color_picker;
class measure;
class measure_n;

class single_copy : public ModuleWindow {
  Q_OBJECT
 public:
  single_copy();

  // Plate of the chosen plate preset, in the current unit.
  double pl_x = 0, pl_y = 0, pl_o = 0, pl_g = 0;

  // ---- Sheet and print area ---------------------------------------------------------------------
  QLabel* Label35;
  QComboBox* set_names;
  QLabel* Label34;
  measure* sh_wd;
  measure* sh_ht;
  QLabel* Label32;
  measure* prt_wd;
  measure* prt_ht;
  QPushButton* BevelButton1;  // "Switch"
  QCheckBox* auto_;           // "Auto Sheet Size", hidden

  // ---- Grid and scale ----------------------------------------------------------------------------
  QLabel* Label20;
  QLineEdit* rows;
  QLabel* Label19;
  QLineEdit* columns;
  QLabel* Label21;
  QCheckBox* fit_to_page;  // hidden
  QLabel* Label44;
  QLineEdit* scale_x;
  QLineEdit* scale_y;
  QCheckBox* percent;
  QCheckBox* fit_page;  // "Fit to", hidden
  QLineEdit* no_pg;     // hidden
  QLabel* Label45;      // "sheet" / "sheets", hidden
  QCheckBox* auto_rotate;

  // ---- Gutters and margins -----------------------------------------------------------------------
  QLabel* Label18;
  QLineEdit* xg;
  QLabel* Label16;
  QLineEdit* yg;
  QLabel* Label15;
  measure* left_margin;
  QLabel* Label13;
  measure* bottom_margin;
  QLabel* Label12;
  QCheckBox* centre_page;
  QCheckBox* equal_margins;

  // ---- Page plan, sides and stacks ---------------------------------------------------------------
  QComboBox* repeat;
  QCheckBox* duplex;
  QCheckBox* flip_back;
  QCheckBox* cut_stack;
  QLineEdit* pages_per_stack;  // hidden

  // ---- Marks -------------------------------------------------------------------------------------
  QCheckBox* cut_marks;
  QCheckBox* inner;
  QLabel* Label36;
  QLineEdit* layout;
  QCheckBox* sheet_centre;
  QLabel* Label30;
  measure* bleed;
  QLabel* Label28;
  measure* bleed_length;
  QLabel* Label24;
  measure_n* bleed_offset;
  QLabel* Label37;
  QLineEdit* fold_h;
  QLabel* Label38;
  QLineEdit* fold_v;
  QCheckBox* sheet_outline;  // hidden
  QCheckBox* side_lay;       // hidden
  QCheckBox* r_mark;         // hidden
  measure* r_offset;         // hidden
  QCheckBox* top_strip;      // hidden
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

  // ---- Colours -----------------------------------------------------------------------------------
  QLabel* Label23;
  color_picker* cut_color_picker;
  QLineEdit* cut_mark_color;       // hidden
  QLabel* Label43;                 // hidden
  color_picker* job_color_picker;  // hidden
  QLineEdit* job_color;            // hidden

  // ---- Job and plate texts -----------------------------------------------------------------------
  QLabel* Label40;  // "Job", green; a click edits job_desc
  QLineEdit* job_desc;
  QLineEdit* job_desc_size;
  QComboBox* job_location;
  QLabel* Label42;
  QLabel* Label39;             // "Plate", hidden
  QLineEdit* plate_desc;       // hidden
  QLineEdit* plate_desc_size;  // hidden
  QPushButton* PushButton6;    // "Save Desc.", hidden
  QPushButton* PushButton7;    // "Load Desc.", hidden

  // ---- Units and plate ---------------------------------------------------------------------------
  QLabel* Label2;          // hidden
  QComboBox* unit;         // hidden: "Change Units to", "mm", "in", "cm"
  QLabel* Label41;         // hidden
  QComboBox* plate_names;  // hidden
  QLabel* plate_label;

  // The unit beside the length fields, members 0 to 11; nullptr past the last.
  QLabel* unit_label(int index) const;

  // ---- Handlers ------------------------------------------------------------------------------------
  void BevelButton1_Action();
  void rows_TextChange();
  void auto_Action();
  void fit_page_Action();
  void no_pg_TextChange();
  void fit_to_page_Action();
  void percent_Action();
  void centre_page_Action();
  void equal_margins_Action();
  void duplex_Action();
  void cut_stack_Action();
  void cut_marks_Action();
  void layout_TextChange();
  void opa_Action();
  void lmark_Action();
  void cut_color_picker_Change();
  void job_color_picker_Change();
  void Label40_MouseDown();
  void Label39_MouseDown();
  void PushButton6_Action();
  void PushButton7_Action();
  void set_names_Change();
  void plate_names_Change();
  void unit_Change();

  // ---- Methods ------------------------------------------------------------------------------------
  void init_defaults();
  void load_defaults(const std::string& name);
  void load_plate(const std::string& name);
  void load_units();
  bool write_pdf();
  // The window's values as the writer takes them.
  singlecopy::SingleCopyJob job() const;

  std::string module_name() const override { return "single_copy"; }
  void do_action() override;
  // The step's parameter line: 52 items, each ending in "|".
  std::string script_params() const override;

 protected:
  QString action_caption() const override { return "Impose Single Copy"; }
  QString open_dialog_title() const override { return "Select PDF files to be imposed for Single Copy"; }
  std::string settings_error() override;
  bool write_file() override { return write_pdf(); }
  std::string one_file_message(const std::string& output_name) const override;
  std::string several_files_message(int count) const override;
  void set_defaults() override;
  void apply_script_item(const step_params::Item& item) override;
  QDialog* help_window() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The size check of a drop, a click and the batch run; false after its message.
  bool sizes_given();
  void apply_pending_auto();
  // The window's controls, a row each: the step's line and its replay, and the job, are read
  // from them.
  std::vector<step_controls::Row<singlecopy::SingleCopyJob>> controls() const;
  std::array<QLabel*, 12> unit_labels_{};
  int pending_auto_ = -1;  // a replayed "auto" item, applied once rows and columns are in
};

single_copy* single_copy_instance();
