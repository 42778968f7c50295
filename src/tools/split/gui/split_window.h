#pragma once
// The split window: cuts every chosen page into parts by count, percentage or length.
#include <QStringList>

#include "ui/module_window.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class measure;
class page_list;

class split : public ModuleWindow {
  Q_OBJECT
 public:
  split();

  int crow = 0;      // the parts row last clicked, added or left current by a removal
  int val_type = 0;  // 0 Parts, 1 Percentage, 2 Value
  QStringList var_page;
  QStringList var_data;

  RadioGroup* hor_ver;  // 0 "Horizontal", 1 "Vertical"
  QCheckBox* cover;
  QCheckBox* direction[2];  // "L-R" / "R-L" ("B-T" / "T-B" when vertical)
  QGroupBox* GroupBox1;
  RadioGroup* val_type_button;  // 0 "Parts", 1 "%", 2 "Value (unit)"
  QLabel* Label12;
  QTableWidget* parts;
  QPushButton* add_part;
  QPushButton* del_part;
  QPushButton* clear_parts;
  QLineEdit* split_into;
  QLabel* ignore_label1;
  QLabel* ignore_label;
  QLabel* olap_label;
  measure* olap;
  QLabel* olap_mlabel;
  QPushButton* data_file;
  QLabel* margin_label;
  QLineEdit* margin;
  QLabel* unit_label;
  QLabel* margin_label1;
  QLineEdit* font_size;
  QLabel* olap_label2;
  QLineEdit* desc;
  QLabel* Label13;
  QGroupBox* GroupBox2;
  RadioGroup* sides;  // 0 "Odd Pages", 1 "Even Pages", 2 "All Pages", 3 "Selected"
  page_list* pg_no;
  QCheckBox* ignore_other_pages;
  QLabel* pg_label;

  // Handlers.
  void hor_ver_Action(int index);
  void direction_Action(int index);
  void val_type_button_Action(int index);
  void add_part_Action();
  void del_part_Action();
  void clear_parts_Action();
  void parts_CellClick(int row, int column);
  void parts_CellTextChange(int row, int column);
  void split_into_TextChange();
  void sides_Action(int index);
  void margin_TextChange(QLineEdit* sender);
  void desc_TextChange();
  void data_file_Action();
  void action_button_DropObject(const QMimeData* data);

  void do_action() override;
  bool write_pdf();

  // The cells of the parts list, in row order.
  std::vector<std::string> cells() const;
  void set_cell(int row, const QString& text);

  std::string module_name() const override { return "split"; }

 protected:
  QString action_caption() const override { return "Split Pages"; }
  QString open_dialog_title() const override { return "Select PDF files to split"; }
  std::string settings_error() override;
  bool write_file() override { return write_pdf(); }
  std::string one_file_message(const std::string& output_name) const override;
  std::string several_files_message(int count) const override;
  void set_defaults() override;
  void apply_script_item(const step_params::Item& item) override;
  std::string script_params() const override;
  QDialog* help_window() override;

 private:
  void clear_rows();
  void append_row(const QString& text);
  void cover_rule();
  void show_overlap(bool shown);
  bool filling_ = false;         // rows added from code run no cell handler
  long long script_parts_ = -1;  // part count of a replayed step too long to load
};

split* split_instance();
