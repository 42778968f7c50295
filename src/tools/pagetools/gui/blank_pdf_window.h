#pragma once
// The blank-PDF window: a new PDF of empty pages of a typed size and count, saved under a name
// the operator gives. It takes no input files; in a script its file becomes the batch.
#include "tools/pagetools/blank_pdf_writer.h"
#include "ui/module_window.h"

class QLabel;
class QLineEdit;
class measure;

class blank_pdf : public ModuleWindow {
  Q_OBJECT
 public:
  blank_pdf();

  measure* page_width;
  QLabel* Label16;  // unit of page_width
  measure* page_height;
  QLabel* Label17;  // unit of page_height
  QLineEdit* page_nos;

  void do_action() override;

  std::string module_name() const override { return "blank_pdf"; }

 protected:
  QString action_caption() const override { return "Create BLANK PDF"; }
  bool takes_files() const override { return false; }
  std::string settings_error() override;
  void set_defaults() override;
  void apply_script_item(const step_params::Item& item) override;
  std::string script_params() const override;
  QDialog* help_window() override;

 private:
  pagetools::BlankPdfSettings settings() const;
};

blank_pdf* blank_pdf_instance();
