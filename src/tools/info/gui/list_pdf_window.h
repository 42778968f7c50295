#pragma once
// The "list_pdf" window: a list of PDFs with their sheet sides and reading pages, running
// totals, and the listing PDF of the set. Files are dropped on the list or picked with
// "Select files to list"; the window records no script step.
#include "tools/info/gui/info_dialog.h"
#include <QPointer>
#include <QTreeWidget>

#include "common/common.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QProgressBar;

// The file list: takes dropped PDF files.
class PdfDropList : public QTreeWidget {
  Q_OBJECT
 public:
  explicit PdfDropList(QWidget* parent = nullptr);
  std::function<void(const std::vector<common::Path>&)> onDrop;

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
};

class list_pdf : public InfoDialog {
  Q_OBJECT
 public:
  explicit list_pdf(QWidget* parent = nullptr);

  int crow = 0;          // the row "-", "^" and "v" act on
  common::Path pdf_out;  // the listing chosen in the save dialog

  QTabWidget* TabPanel1;
  QPushButton* PushButton4;
  QPushButton* PushButton5;
  QLabel* Label1;
  QLineEdit* pages_per_side;
  PdfDropList* file_list;
  QPushButton* PushButton1;
  QPushButton* PushButton2;
  QPushButton* PushButton3;
  QLabel* total_pdfs;
  QLabel* total_label2;
  QLabel* total_label1;
  QLabel* total_sides;
  QLabel* total_pages;
  QPushButton* action_button;
  QProgressBar* progress;
  QPushButton* help_button;
  QLabel* copyright_label;

  // Column indexes of file_list.
  enum Column { Serial = 0, Filename = 1, Sides = 2, Pages = 3, FullPath = 4 };

  void action_button_Action();
  void file_list_CellClick(int row);
  void file_list_DropObject(const std::vector<common::Path>& files);
  void PushButton1_Action();
  void PushButton2_Action();
  void PushButton3_Action();
  void PushButton4_Action();
  void PushButton5_Action();
  void pages_per_side_TextChange();
  void help_button_Action();
  void do_action();

  int rows() const;
  std::string cell(int row, int column) const;

 protected:
  void Event_Open() override;
  void Event_Close() override;

 private:
  // Lists the readable files with the field's pages per side (dropped files set it first by
  // their names); a file that cannot be read is refused by name. Returns the rows added.
  int add_files(const std::vector<common::Path>& files, bool by_name);
  // Serial numbers 1..n from the top and totals that are the sums of the rows (blank when
  // the list is empty).
  void renumber_and_total();
  void exchange_rows(int a, int b);
};

list_pdf* list_pdf_instance();
