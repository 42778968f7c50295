#pragma once
// The combine window: an ordered list of PDF files and one operation over the whole list
// (combine, interleave, each with the last, insert, replace, merge, join at a side, attach).
#include <QTableWidget>
#include <functional>
#include <string>
#include <vector>

#include "tools/combine/combine_writer.h"
#include "ui/module_window.h"

class QCheckBox;
class QLabel;
class QLineEdit;

// The file list: takes dropped files and hands them to the window.
class CombineList : public QTableWidget {
  Q_OBJECT
 public:
  explicit CombineList(QWidget* parent = nullptr);
  std::function<void(const std::vector<common::Path>&)> onDrop;

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
};

class combine : public ModuleWindow {
  Q_OBJECT
 public:
  combine();

  CombineList* file_list;
  QPushButton* PushButton1;  // "-"
  QPushButton* PushButton2;  // "^"
  QPushButton* PushButton3;  // "v"
  QPushButton* PushButton4;  // "Select files to combine"
  QPushButton* PushButton5;  // "C"
  QCheckBox* name_sort;
  QCheckBox* constant;
  QCheckBox* odd_even;
  QCheckBox* last_insert;
  QLineEdit* after;
  QLineEdit* replace_page;
  QCheckBox* last_replace;
  // Label1 (the frame's) reads "with Second PDF".
  QCheckBox* back_ground;
  QCheckBox* fore_ground;
  QCheckBox* last_pdf;
  QLabel* Label2;
  QCheckBox* left_side;
  QCheckBox* top_side;
  QLabel* Label3;
  QCheckBox* right_side;
  QCheckBox* bottom_side;
  QLabel* Label4;
  QCheckBox* join_hor;
  QCheckBox* join_ver;
  QCheckBox* add_blank;

  int crow = 0;                         // the row the "-", "^" and "v" buttons work on
  int file_count = 0;                   // rows marked as constant files
  int choice = 0;                       // the operation of the last run
  std::vector<std::string> file_names;  // the rows of the run being recorded

  // List handlers.
  void file_list_DropObject(const std::vector<common::Path>& files);
  bool file_list_CellClick(int row, int column);
  void PushButton1_Action();
  void PushButton2_Action();
  void PushButton3_Action();
  void PushButton4_Action();
  void PushButton5_Action();
  // The handler every operation box runs when its tick changes.
  void operation_box_Action(QCheckBox* box);
  void do_clear();
  void script_button_Action();

  void do_action() override;
  std::string module_name() const override { return "combine"; }

  // Rows as the writers read them.
  int row_count() const;
  std::string row_name(int row) const;
  std::string row_path(int row) const;
  bool row_marked(int row) const;

 protected:
  QString action_caption() const override { return "Combine PDF"; }
  bool takes_files() const override { return false; }
  bool shows_file_name() const override { return false; }
  void set_defaults() override;
  void apply_script_item(const step_params::Item& item) override;
  std::string script_params() const override;
  QDialog* help_window() override;
  void showEvent(QShowEvent* event) override;

 private:
  struct BoxRule {
    QCheckBox* box;
    bool exactly_two;  // insert and replace want two files, the others at least two
    const char* message;
    QLineEdit* field;  // the page field the box opens
  };
  std::vector<BoxRule> rules_;
  // Replay: the next batch file a run-time entry takes, and entries the batch could not fill.
  std::size_t run_pos_ = 0;
  int missing_ = 0;
  std::string load_error_;
  bool shown_once_ = false;

  void add_row(const std::string& name, const std::string& path);
  void set_marked(int row, bool marked);
  void swap_rows(int a, int b);
  void sort_by_name();
  void recount();
  combining::Operation chosen_operation();
  combining::CombineSettings settings();
  std::string success_message(const combining::CombineResult& result, int rows) const;
  std::string failure_message() const;
};

combine* combine_instance();
