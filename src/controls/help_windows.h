#pragma once
// The read-only help windows of the tool windows, the script window and the presets window.
// All nineteen share one form (HelpWindow) and differ only in title and text.
//
// Use from a served window:
//   help button:   help_rotate_instance()->ShowModal();      (or show_help("rotate"))
//   Event_Close:   close_help("rotate");                      (closes an open one, creates none)
//   ModuleWindow:  QDialog* help_window() override { return help_rotate_instance(); }
//
// Each accessor returns the open window of its class or creates one; at most one window of a
// class exists at a time. A window deletes itself when closed, so the next call after closing
// creates a fresh one with the same text.
#include <QDialog>
#include <QString>
#include <string>
#include <vector>

class QLabel;
class QTextEdit;

class HelpWindow : public QDialog {
  Q_OBJECT
 public:
  HelpWindow(const QString& title, const QString& text, QWidget* parent = nullptr);

  // Read-only, wraps long lines, scrolls vertically only.
  QTextEdit* TextArea1;
  // Shows common::copyright_text as it was when the window opened.
  QLabel* copyright_label;

  // Shows the window modally (through show_modal, so tests can drive it).
  void ShowModal();
  // True once the window has been closed; it is then on its way to deletion.
  bool is_closed() const { return closed_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void done(int result) override;

 private:
  void help_open();
  bool closed_ = false;
};

// One class per served window; the help text is set in its form.
class help_ups : public HelpWindow {
 public:
  explicit help_ups(QWidget* parent = nullptr);
};
class help_centre_pin : public HelpWindow {
 public:
  explicit help_centre_pin(QWidget* parent = nullptr);
};
class help_single : public HelpWindow {
 public:
  explicit help_single(QWidget* parent = nullptr);
};
class help_split : public HelpWindow {
 public:
  explicit help_split(QWidget* parent = nullptr);
};
class help_blank : public HelpWindow {
 public:
  explicit help_blank(QWidget* parent = nullptr);
};
class help_resize : public HelpWindow {
 public:
  explicit help_resize(QWidget* parent = nullptr);
};
class help_page : public HelpWindow {
 public:
  explicit help_page(QWidget* parent = nullptr);
};
class help_combine : public HelpWindow {
 public:
  explicit help_combine(QWidget* parent = nullptr);
};
class help_join : public HelpWindow {
 public:
  explicit help_join(QWidget* parent = nullptr);
};
class help_add_text : public HelpWindow {
 public:
  explicit help_add_text(QWidget* parent = nullptr);
};
class help_pdf_info : public HelpWindow {
 public:
  explicit help_pdf_info(QWidget* parent = nullptr);
};
class help_scale : public HelpWindow {
 public:
  explicit help_scale(QWidget* parent = nullptr);
};
class help_tile : public HelpWindow {
 public:
  explicit help_tile(QWidget* parent = nullptr);
};
class help_defaults : public HelpWindow {
 public:
  explicit help_defaults(QWidget* parent = nullptr);
};
class help_duplicate : public HelpWindow {
 public:
  explicit help_duplicate(QWidget* parent = nullptr);
};
class help_rotate : public HelpWindow {
 public:
  explicit help_rotate(QWidget* parent = nullptr);
};
class help_ss_perfect : public HelpWindow {
 public:
  explicit help_ss_perfect(QWidget* parent = nullptr);
};
class help_script : public HelpWindow {
 public:
  explicit help_script(QWidget* parent = nullptr);
};
class help_blank_pdf : public HelpWindow {
 public:
  explicit help_blank_pdf(QWidget* parent = nullptr);
};

// Accessors: the open window of the class, or a new one.
help_ups* help_ups_instance();
help_centre_pin* help_centre_pin_instance();
help_single* help_single_instance();
help_split* help_split_instance();
help_blank* help_blank_instance();
help_resize* help_resize_instance();
help_page* help_page_instance();
help_combine* help_combine_instance();
help_join* help_join_instance();
help_add_text* help_add_text_instance();
help_pdf_info* help_pdf_info_instance();
help_scale* help_scale_instance();
help_tile* help_tile_instance();
help_defaults* help_defaults_instance();
help_duplicate* help_duplicate_instance();
help_rotate* help_rotate_instance();
help_ss_perfect* help_ss_perfect_instance();
help_script* help_script_instance();
help_blank_pdf* help_blank_pdf_instance();

// By the served window's module name ("ups", "single_copy", "blank_page", "script",
// "defaults", ...). Unknown names and "list_pdf" (which has no help window) give nullptr.
HelpWindow* help_instance(const std::string& module_name);
// The accessor, then ShowModal; false when the module has no help window.
bool show_help(const std::string& module_name);
// Closes the module's help window when one is open; creates none.
void close_help(const std::string& module_name);
// True while a help window of the module's class exists and has not been closed.
bool help_is_open(const std::string& module_name);
// The nineteen module names that have a help window.
const std::vector<std::string>& help_modules();
// The text of a module's help window (empty for a module without one).
QString help_text(const std::string& module_name);
