#pragma once
// The rotate-and-flip window: turns chosen pages by 90, 180 or 270 degrees, or mirrors them.
#include "ui/module_window.h"

class QComboBox;
class QFrame;
class QLabel;
class page_list;

class rotate : public ModuleWindow {
  Q_OBJECT
 public:
  rotate();

  int sindex = 0;    // the sides member last selected
  int rot_flip = 0;  // the rotate_flip member last selected
  int h_v = 0;       // the hor_ver member last selected

  QFrame* Placard1;
  RadioGroup* rotate_flip;  // 0 "Rotate", 1 "Flip"
  QFrame* Placard2;
  RadioGroup* hor_ver;  // 0 "Horizontal", 1 "Vertical"
  QLabel* Label12;
  QComboBox* rot;     // "90", "180", "270"
  RadioGroup* sides;  // Odd, Even, All, Select, Landscape, Portrait
  page_list* ex_pages;
  QLabel* Label13;

  void rotate_flip_Action(int index);
  void sides_Action(int index);
  void hor_ver_Action(int index);

  bool write_pdf();
  bool write_pdf_flip();

  std::string module_name() const override { return "rotate"; }

 protected:
  QString action_caption() const override;
  QString open_dialog_title() const override;
  bool write_file() override;
  std::string settings_error() override;
  std::string one_file_message(const std::string& output_name) const override;
  std::string several_files_message(int count) const override;
  void set_defaults() override;
  void apply_script_item(const step_params::Item& item) override;
  std::string script_params() const override;
  QDialog* help_window() override;
};

rotate* rotate_instance();
