#pragma once
// The frame every tool window is built on: the common controls, file entry by the open dialog
// or by dropping files on the action button, the batch loop, the script hooks (a replayed step
// loads its parameter line and runs from Timer1; a recorded run appends one step), the help
// button and the closing. A tool fills the variation points (its writer, captions, messages,
// script keys) and puts its own controls on `tab`.
#include <QColor>
#include <QDialog>
#include <QPointer>
#include <QPushButton>
#include <functional>
#include <string>
#include <vector>

#include "common/common.h"
#include "common/progress.h"
#include "common/step_params.h"

class QLabel;
class QLineEdit;
class QMimeData;
class QProgressBar;
class QRadioButton;
class QTabWidget;
class QTimer;

// The action button: a drop target whose caption colour tells whether a dragged file is a PDF.
class ActionButton : public QPushButton {
  Q_OBJECT
 public:
  explicit ActionButton(QWidget* parent = nullptr);
  void setCaptionColor(const QColor& colour);
  QColor captionColor() const { return colour_; }

  std::function<void(const QMimeData*)> onDragEnter;
  std::function<void()> onDragExit;
  std::function<void(const QMimeData*)> onDrop;

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  QColor colour_{0, 0, 0};
};

// A radio-button control array. Selecting a member from code runs the group's handler as a
// click does, only when the member was not selected before; deselecting runs nothing, so a
// script may leave a group with no member selected.
class RadioGroup : public QObject {
  Q_OBJECT
 public:
  explicit RadioGroup(QObject* parent = nullptr);
  QRadioButton* add(const QString& caption, QWidget* parent);
  int size() const { return static_cast<int>(members_.size()); }
  QRadioButton* member(int i) const { return members_.at(i); }
  bool isSelected(int i) const;
  void select(int i);
  // Selects member i and runs the handler, also when it was selected already.
  void choose(int i);
  void deselect(int i);
  // A script's flags: member j selected for "1", deselected for "0", from member 0 on. With
  // `rerun` a member selected already runs the handler again.
  void setFlags(const std::vector<bool>& flags, bool rerun = false);
  std::vector<bool> flags() const;

  std::function<void(int)> Action;

 private:
  void clicked(int i);
  std::vector<QRadioButton*> members_;
};

class ModuleWindow : public QDialog {
  Q_OBJECT
 public:
  ModuleWindow(const QString& title, const QString& tab_caption, QWidget* parent = nullptr);
  ~ModuleWindow() override;

  // The input of the current pass and the output of the last writer call.
  common::Path pdf_in;
  common::Path pdf_out;

  QTabWidget* TabPanel1;
  QWidget* tab;  // the one tab page: the tool's controls go here
  ActionButton* action_button;
  QProgressBar* progress;
  QLineEdit* pdf_file;
  QLabel* Label1;
  QLabel* Label11;
  QWidget* Canvas1;
  QPushButton* help_button;
  QLabel* copyright_label;
  QPushButton* script_button;
  QTimer* Timer1;

  // Handlers.
  void action_button_Action();
  void action_button_DragEnter(const QMimeData* data);
  void action_button_DragExit();
  void action_button_DropObject(const QMimeData* data);
  void Timer1_Action();
  void script_button_Action();
  void help_button_Action();

  // The batch loop over common::input_files.
  virtual void do_action();
  void load_script();
  void write_script();

  virtual std::string module_name() const = 0;
  // True once the window has closed (the accessor then makes a new one).
  bool is_closed() const { return closed_; }

  // Opens a finished output in the system's viewer; tests replace it.
  static std::function<void(const common::Path&)>& viewer();
  // What viewer() does unless replaced: the desktop's viewer, or a message when there is none.
  static void open_in_viewer(const common::Path& file);

 protected:
  // ---- Variation points ----------------------------------------------------------------------
  virtual QString action_caption() const = 0;
  virtual QString open_dialog_title() const { return {}; }
  // False for a tool that takes no input files (no drops, no dialog, runs on an empty batch).
  virtual bool takes_files() const { return true; }
  virtual bool shows_file_name() const { return true; }
  // True when a failed file ends an interactive run (recorded and replayed runs go on); the
  // result message then names what was written, the file that failed and those not tried.
  virtual bool stops_on_failure() const { return false; }
  // A refusal message for settings no file can be written with; checked before the batch.
  virtual std::string settings_error() { return {}; }
  // Writes the output of pdf_in; sets pdf_out; false after the writer's own message.
  virtual bool write_file() { return false; }
  // The result message after a batch: one output written, or `count` outputs.
  virtual std::string one_file_message(const std::string& /*output_name*/) const { return {}; }
  virtual std::string several_files_message(int /*count*/) const { return {}; }
  // Reset after each file outside scripts, besides the caption and the progress bar.
  virtual void extra_reset() {}
  // The tool's own defaults as the window opens, before a replayed step is loaded.
  virtual void set_defaults() {}
  virtual void apply_script_item(const step_params::Item& item) = 0;
  virtual std::string script_params() const = 0;
  // The tool's help window: shown modally from HELP, closed with the window.
  virtual QDialog* help_window() { return nullptr; }

  // ---- For the tools ---------------------------------------------------------------------------
  Progress& feedback();
  // Window coordinates (as the forms give them) to the tab page's coordinates.
  static QRect on_tab(int x, int y, int w, int h);
  // Files that fail leave a recorded or replayed batch and the step goes on with the others;
  // in a script run each one is added to common::script_failures with its reason, which the
  // runner names once its run has ended. The frame's batch loop is built on the helpers below,
  // and a tool with a loop of its own calls them too.

  // Clears the step's failures; every batch loop starts with it.
  void start_run();
  // While recording, refuses a step whose parameter line could not carry one of its values
  // (after the message); true when refused.
  bool refuses_recording();
  // Runs `write` for entry `i` of the batch. In a script run the writer's messages are held: a
  // failure makes them (with `failure_note` after them) the file's reason, a success shows them.
  // Outside runs `failure_note` is shown after a failure.
  bool write_entry(std::size_t i, const std::function<bool()>& write, const std::string& failure_note = {});
  // Entry `i` of the batch failed at this step.
  void fail_entry(std::size_t i, const std::string& reason);
  // Entry `i` was written as several outputs that no one file stands for (a folder of parts, a
  // pair of files): in a script run the entry stays in the batch and the outputs are noted as
  // what it became, so a run's result can name them.
  void hand_on_several(std::size_t i, const common::PathList& outputs);
  // Takes the failed entries out of a recorded or replayed batch; call after the loop.
  void drop_failed_entries();
  // A step that can process none of its files (refused settings): outside script runs the
  // operator is told; in a run every file of the batch (or of `files`) fails with `reason`, the
  // batch is emptied and the window closes, and the run goes on with its later steps.
  void refuse_step(const std::string& reason);
  void refuse_step(const std::string& reason, const common::PathList& files);
  // Makes a label on the tab as wide as its text needs at its font, growing about its centre
  // when centred and to the right otherwise, never past the tab's edges; a text still too long
  // wraps onto more lines below. Call it once the label has its text and font.
  static void fit_text(QLabel* label);
  // Whether the script mode is `mode` ("n" recording, "r" replaying), in either case.
  static bool mode_is(const char* mode);
  // Set by write_file (a writer's `unchanged` out-parameter) when the output was written but
  // its page selection matched no page: the result message says so. Cleared before each file.
  bool output_unchanged = false;
  // The steps after the last file: empty the file field, close a resumed step, record the
  // step, open the last output.
  void finish_run();
  // The action button's idle caption, the bar hidden at 0, and the tool's extra reset.
  void reset_controls();
  // The output written last in the current run, for the viewer.
  common::Path last_written;

  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void done(int result) override;

 private:
  void Event_Open();
  void Event_Close();
  // A run from the button, a drop or a replayed step: do_action with the engine's writing
  // reported and the operator's input during it thrown away.
  void run();
  // The result message of a run: the tool's own text, the outputs a stopped batch wrote
  // ("Written: …"), then the files that failed, those it did not try, and those written unchanged.
  std::string result_message(int written, const std::string& last_output) const;
  // How the run's messages name entry `i`: its file's name, or "entry N" where it has none.
  static std::string entry_name(std::size_t i);
  std::vector<std::string> failed_;          // names of the files not written
  std::vector<std::string> written_;         // names of the outputs written
  std::vector<std::string> not_tried_;       // names of the files after the one a batch stopped at
  bool stopped_ = false;                     // the batch stopped at a file it could not write
  std::string stopped_at_;                   // that file's name
  std::vector<std::size_t> failed_entries_;  // their places in the batch
  std::vector<std::string> unchanged_;       // notes on outputs their selection left unchanged
  bool opened_ = false;
  bool closed_ = false;
  QPointer<QDialog> help_;
  class ButtonProgress;
  ButtonProgress* progress_feedback_;
};

// The accessor pattern: the open window of a class, or a new one.
template <class W>
W* module_instance(QPointer<W>& slot) {
  if (!slot || slot->is_closed()) slot = new W();
  return slot.data();
}
