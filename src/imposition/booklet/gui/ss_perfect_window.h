#pragma once
// The reading-order window: cuts imposed booklet sheets back into pages in reading order.
// Only script steps open it; it loads their settings and records no step of its own.
#include "imposition/booklet/reading_order_writer.h"
#include "ui/module_window.h"

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;

class ss_perfect : public ModuleWindow {
  Q_OBJECT
 public:
  ss_perfect();

  RadioGroup* ss_or_perfect;  // 0 "Saddle Stitch", 1 "Section Sewed Perfect"
  QLabel* Label14;
  QLineEdit* ex_pages;
  QLabel* Label13;
  QFrame* Placard1;
  RadioGroup* hor_ver;  // 0 "Horizontal", 1 "Vertical"
  QCheckBox* last_rotate;

  void ss_or_perfect_Action(int index);
  void hor_ver_Action(int index);

  std::string module_name() const override { return "ss_perfect"; }
  booklet::ReadingOrderSettings settings() const;

 protected:
  QString action_caption() const override;
  QString open_dialog_title() const override { return "Select PDF files to insert blank pages"; }
  std::string settings_error() override;
  bool write_file() override;
  void set_defaults() override;
  void apply_script_item(const step_params::Item& item) override;
  std::string script_params() const override;
  QDialog* help_window() override;
};

ss_perfect* ss_perfect_instance();
