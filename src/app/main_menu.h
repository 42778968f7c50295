#pragma once
// The launcher: opens the tool windows, holds the unit / tolerance / view settings and the
// script-step buttons, prepares the data folder and the shared PDF engine at opening.
#include <QMainWindow>
#include <map>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

class main_menu : public QMainWindow {
  Q_OBJECT
 public:
  main_menu();
  ~main_menu() override;

  // Runs once after construction; false when the data folder cannot be made (the operator has
  // been told and the program should end).
  bool Event_Open();
  bool opened() const { return opened_; }

  // The tool button of a table index (1..16, 100, 101, 199); nullptr for other indices.
  QPushButton* menu(int index) const;
  // The module a tool button opens ("" for SCRIPT and unknown indices).
  static std::string module_of(int index);

  void menu_Action(int index);
  bool close_app();
  void PushButton1_Action();
  void unit_menu_Change();
  void tolerance_TextChange();
  void view_imposed_pdf_Action();
  void wait_button_Action();
  void save_button_Action();
  void recall_button_Action();
  void info_button_Action();
  void base_button_Action();
  void new_button_Action();

  // What a recording start shows on the launcher: "STOP SCRIPT" in red, WAIT / SAVE / RECALL.
  void show_recording();
  // Ends a recording as the SCRIPT button does while it reads "STOP SCRIPT".
  void end_recording();

  // Controls, named as the operator's steps and the script runner know them.
  QTabWidget* menu_panel = nullptr;
  QLabel* Canvas1 = nullptr;
  QLabel* Label1 = nullptr;
  QComboBox* unit_menu = nullptr;
  QLabel* Label2 = nullptr;
  QLineEdit* tolerance = nullptr;
  QLabel* Label3 = nullptr;
  QPushButton* info_button = nullptr;
  QPushButton* save_button = nullptr;
  QPushButton* wait_button = nullptr;
  QPushButton* recall_button = nullptr;
  QPushButton* base_button = nullptr;
  QPushButton* new_button = nullptr;
  QPushButton* PushButton1 = nullptr;
  QCheckBox* view_imposed_pdf = nullptr;
  QLabel* copyright_label = nullptr;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void build();
  void connectHandlers();
  void read_preferences();
  void Event_Close();
  void set_script_caption(bool recording);

  std::map<int, QPushButton*> menu_;
  bool opened_ = false;
  bool close_checked_ = false;
};

// The one launcher, constructed and opened by the first call (see main_menu::opened()).
main_menu* main_menu_instance();

// The message line of a WAIT step: line breaks become "|", and "||" then becomes "|".
std::string wait_message_line(const std::string& text);
