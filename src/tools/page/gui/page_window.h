#pragma once
// The page window: select, delete, even, odd, reverse, interleave, calendar order, split into
// files, and the separation of black-and-white from colour pages.
#include <QLineEdit>
#include <functional>

#include "ui/module_window.h"

class QCheckBox;
class QLabel;

// The page field: its own key shortcut ("p" or "l" turns the whole text into "PL").
class page_field : public QLineEdit {
  Q_OBJECT
 public:
  using QLineEdit::QLineEdit;
  std::function<void(const QString&)> KeyUp;

 protected:
  void keyReleaseEvent(QKeyEvent* event) override;
};

class page : public ModuleWindow {
  Q_OBJECT
 public:
  page();

  int ex_index = 0;  // the chosen operation, 0 to 8
  int cfn = 0;       // the index in the batch of the file being worked on

  page_field* ex_pages;
  QLabel* Label13;
  RadioGroup* even_odd;
  QCheckBox* last_page;
  QCheckBox* back;
  QLineEdit* inter_pages;
  QLabel* sec_label;

  void even_odd_Action(int index);
  void ex_pages_KeyUp(const QString& key);
  void last_page_Action();
  void back_Action();

  // The writers; each reads the window's fields.
  bool get_select_pages(char code);
  bool get_split_pages();
  bool bw_color();

  void do_action() override;
  std::string module_name() const override { return "page"; }

 protected:
  QString action_caption() const override { return "Extract PDF"; }
  QString open_dialog_title() const override;
  void set_defaults() override;
  void apply_script_item(const step_params::Item& item) override;
  std::string script_params() const override;
  QDialog* help_window() override;

 private:
  // True when the running script has a step after this one.
  static bool later_step_follows();
  int separated_ = 0;
  std::string separated_name_;
};

page* page_instance();
