#pragma once
// The duplicate window: repeats chosen pages, copy after copy or each page in its place.
#include "tools/pagetools/duplicate_writer.h"
#include "ui/module_window.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class page_list;

class duplicate : public ModuleWindow {
  Q_OBJECT
 public:
  duplicate();

  QLabel* Label12;
  page_list* pg_no;
  QCheckBox* delete_others;
  QLabel* Label14;
  QLineEdit* times;
  QLabel* Label13;
  QCheckBox* page_wise;

  void pg_no_TextChange();

  bool write_pdf();        // copy-wise
  bool write_pdf_pages();  // page-wise

  std::string module_name() const override { return "duplicate"; }

 protected:
  QString action_caption() const override { return "Duplicate Pages"; }
  QString open_dialog_title() const override { return "Select PDF files to duplicate pages"; }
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
  pagetools::DuplicateSettings settings() const;
};

duplicate* duplicate_instance();
