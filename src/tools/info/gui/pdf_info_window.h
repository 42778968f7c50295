#pragma once
// The "pdf_info" window: drop a PDF (or pick one with Select) to see its page count, shown page
// sizes and rotations in the current unit, and on request the five page boxes of one page or of
// every page. It writes no file and takes part in no script.
#include "tools/info/gui/info_dialog.h"
#include <QPointer>

#include "common/common.h"
#include "tools/info/pdf_analysis.h"

class ActionButton;
class QLabel;
class QLineEdit;
class QMimeData;
class QPushButton;
class QTabWidget;
class QTextEdit;
class QTreeWidget;

class pdf_info : public InfoDialog {
  Q_OBJECT
 public:
  explicit pdf_info(QWidget* parent = nullptr);

  common::Path pdf_in;
  info::PdfAnalysis results;  // the last analysis

  QTabWidget* TabPanel1;
  QPushButton* help_button;
  QLabel* copyright_label;
  QLabel* Label1;
  QLineEdit* pdf_file;
  QPushButton* PushButton16;
  ActionButton* action_button;
  QLabel* Label11;
  QLabel* Label14;
  QTextEdit* content;
  QTreeWidget* property_list;
  QPushButton* view_page;
  QPushButton* view_bbox;
  QLineEdit* page_no;
  QLabel* image_count;
  QWidget* Canvas1;

  void action_button_DragEnter(const QMimeData* data);
  void action_button_DragExit();
  void action_button_DropObject(const QMimeData* data);
  void PushButton16_Action();
  void view_bbox_Action();
  void view_page_Action();
  void help_button_Action();

  // Analyses pdf_in and writes the size report; false (after one message naming the file)
  // when the file cannot be read: the earlier results are then cleared.
  bool analyze();
  void display_pages();

 protected:
  void Event_Open() override;
  void Event_Close() override;

 private:
  void show_content_empty();
  // The report area emptied and shown for a new file's report, the box table hidden.
  void show_new_report();
  bool left_aligned_ = false;  // once a per-page table was shown, reports stay left-aligned
};

pdf_info* pdf_info_instance();
