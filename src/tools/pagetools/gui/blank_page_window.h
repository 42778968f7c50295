#pragma once
// The blank-pages window: blank pages at the beginning, at the end, after listed pages, or
// after every so many pages.
#include "tools/pagetools/blank_page_writer.h"
#include "ui/module_window.h"

class QLabel;
class QLineEdit;
class page_list;

class blank_page : public ModuleWindow {
  Q_OBJECT
 public:
  blank_page();

  QLineEdit* fblanks;
  QLineEdit* lblanks;
  QLineEdit* ablanks;
  page_list* pg_after;
  QLineEdit* vblanks;
  QLineEdit* vpage;
  QLabel* vlabel1;
  QLabel* vlabel2;

  // Rows 1-3 and row 4 exclude each other: the side last given a positive count wins.
  void fblanks_TextChange(QLineEdit* sender);  // also lblanks
  void ablanks_TextChange();
  void vblanks_TextChange();
  void vpage_TextChange();

  std::string module_name() const override { return "blank_page"; }

 protected:
  QString action_caption() const override { return "Add Blank Pages"; }
  QString open_dialog_title() const override { return "Select PDF files to insert blank pages"; }
  bool shows_file_name() const override { return false; }
  bool stops_on_failure() const override { return true; }
  std::string settings_error() override;
  bool write_file() override;
  std::string one_file_message(const std::string& output_name) const override;
  std::string several_files_message(int count) const override;
  void apply_script_item(const step_params::Item& item) override;
  std::string script_params() const override;
  QDialog* help_window() override;

 private:
  pagetools::BlankPageSettings settings() const;
};

blank_page* blank_page_instance();
