#pragma once
// The script runner's window: the script list and its files, the steps of the chosen script,
// recording, the files to process, export and import. It shows a run and the hidden hot-folder
// watch, whose work is done by `run_driver` and `hot_jobs`: the window answers what they ask
// of it, opens tool windows by module name through the module host and gives the watch its
// clock.
#include <QDialog>
#include <QTableWidget>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "common/common.h"
#include "script/hot_folder.h"
#include "script/hot_jobs.h"
#include "script/run_driver.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTimer;

// What the window needs of the launcher, installed by the application: pressing one of its
// script-step buttons ("info", "wait", "save", "recall", "base", "new") and showing that a
// recording runs.
struct LauncherSteps {
  std::function<void(const std::string&)> press;
  std::function<void()> show_recording;
};
LauncherSteps& launcher_steps();

// The list of files to process: takes dropped PDF and JPEG files.
class FileDropList : public QTableWidget {
  Q_OBJECT
 public:
  explicit FileDropList(QWidget* parent = nullptr);
  std::function<void(const std::vector<common::Path>&)> onDrop;

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
};

// A run's steps: the tool windows through the module host, the launcher's buttons through
// launcher_steps().
class ToolSteps : public run_driver::Steps {
 public:
  bool is_open(const std::string& module) const override;
  void open(const std::string& module) override;
  void press(const std::string& button) override;
};

class script : public QDialog, private run_driver::Window, private hot_jobs::Host {
  Q_OBJECT
 public:
  script();

  // ---- Properties ----
  common::StringList script_array;
  common::StringList seq_name;
  common::StringList seq_params;
  int crow = 0;
  int scrow = 0;
  std::string next_script;
  hot_folder::Folders hot;

  // ---- Controls ----
  QTabWidget* TabPanel1;
  QComboBox* scripts;
  QPushButton* add_button;
  QLineEdit* new_script;
  QListWidget* sequence;
  QPushButton* execute_button;
  QPushButton* delete_button;
  QPushButton* record_button;
  FileDropList* file_list;
  QPushButton* PushButton4;  // "Select files to Process"
  QPushButton* PushButton3;  // "v"
  QPushButton* PushButton2;  // "^"
  QPushButton* PushButton1;  // "-"
  QPushButton* PushButton5;  // "C"
  QTableWidget* params;
  QPushButton* write_script;  // "Export Script"
  QPushButton* import_button;
  QPushButton* PushButton6;  // "X"
  QPushButton* modify_script;
  QPushButton* PushButton8;  // "^"
  QPushButton* PushButton7;  // "v"
  QLabel* no_files_label;
  QLineEdit* no_files;
  QLabel* c_script_label;
  QLineEdit* c_script;
  QPushButton* PushButton9;  // "Delete all Scripts"
  QPushButton* mod_params;
  QPlainTextEdit* description;
  QTableWidget* var_list;
  QPushButton* PushButton10;  // "Enable Hot Folders", never shown
  QPushButton* help_button;
  QLabel* copyright_label;
  QTimer* check_input;
  // The hot-folder jobs that failed, collected while the watch goes on; made at the first one.
  QDialog* hot_failures = nullptr;
  QPlainTextEdit* hot_failures_text = nullptr;

  // ---- Handlers ----
  void scripts_Change();
  void add_button_Action();
  void new_script_TextChange();
  bool sequence_CellClick(int row);
  bool sequence_HeaderPressed();
  void execute_button_Action();
  void delete_button_Action();
  void record_button_Action();
  void file_list_DropObject(const std::vector<common::Path>& files);
  bool file_list_CellClick(int row);
  void file_list_Change();
  void PushButton4_Action();
  void PushButton3_Action();
  void PushButton2_Action();
  void PushButton1_Action();
  void PushButton5_Action();
  bool params_CellClick(int row, int column);
  void params_CellTextChange();
  void write_script_Action();
  void import_button_Action();
  void PushButton6_Action();
  void modify_script_Action();
  void PushButton8_Action();
  void PushButton7_Action();
  void no_files_TextChange();
  void PushButton9_Action();
  void mod_params_Action();
  void description_TextChange();
  bool var_list_CellClick(int row, int column);
  void PushButton10_Action();
  void help_button_Action();
  void check_input_Action();

  // ---- Methods ----
  void get_scripts();
  void load_script();
  // The step dispatcher, the hot-folder tick and the run driver (`run_driver`, `hot_jobs`).
  bool do_action();
  void hot_action();
  void do_script();

  // Appends a row to `file_list` for a file.
  void add_file_row(const common::Path& file);
  common::StringList file_rows() const override;  // column 1 of every row
  // True once the window has closed (the accessor then makes a new one).
  bool is_closed() const { return closed_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void done(int result) override;

 private:
  void Event_Open();
  void Event_Close();
  // Runs the closing once, however the window closes.
  void close_once();
  // Chooses a row of `scripts`, running its change handler also when the row stays the same.
  void choose_script_row(int row);
  // The chosen script's name, "" for row 0.
  std::string chosen_script() const override;
  bool chosen_script_exists() const override;
  void set_description_text(const std::string& text);
  void refresh_execute();
  void select_file_row(int row);
  // Swaps the highlighted file row `crow` with row `to`, which is highlighted after.
  void move_file_row(int to);
  // Swaps the highlighted step `scrow` with step `to`, which is highlighted after.
  void move_step(int to);
  // A step was removed or moved: the script can be rewritten.
  void steps_edited();
  // "Modify Params" enabled and in red while the shown parameters differ from the step's.
  void set_params_changed(bool changed);

  // What a run reads and sets of the window (run_driver::Window).
  void list_files(const common::PathList& files) override;
  std::string files_at_a_time() const override;
  void set_files_at_a_time(const std::string& text) override;
  std::vector<std::pair<std::string, std::string>> variables() const override;
  bool choose_script(const std::string& name) override;
  void press_execute() override;
  void script_gone() override;
  // What the watch needs of the window (hot_jobs::Host): `check_input` and the failures window.
  void stop_watch() override;
  void start_watch() override;
  void tell(const std::string& text) override;
  std::string held(const std::function<void()>& run) override;

  bool opened_ = false;
  bool closed_ = false;
  ToolSteps steps_;
  run_driver::Driver run_;
  hot_jobs::Jobs jobs_;
};

// The one script window: the open one, or a new one (not shown yet).
script* script_instance();
