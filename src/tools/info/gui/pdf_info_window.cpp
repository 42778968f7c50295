/*
 * Shows the page sizes, rotations and page boxes of one PDF that is dropped on the window or
 * picked in a dialog. Both ways in set pdf_in and hand analyze() to run(). That fills results, and
 * the two view buttons later rebuild their output from results alone. The text report (content)
 * and the box table (property_list) occupy the same rectangle, so a handler that shows one must
 * hide the other.
 */
#include "tools/info/gui/pdf_info_window.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTabWidget>
#include <QTextEdit>
#include <QThread>
#include <QTreeWidget>
#include <QUrl>

#include "common/prompter.h"
#include "controls/help_windows.h"
#include "ui/module_window.h"

namespace {

// A QPointer turns null when Qt destroys the window, so pdf_info_instance() can test it without
// touching freed memory.
QPointer<pdf_info> g_window;

QString qs(const std::string& s) { return QString::fromStdString(s); }

// The first local file of a drag, if any.
bool first_file(const QMimeData* data, QString* file) {
  if (!data || !data->hasUrls()) return false;
  for (const QUrl& url : data->urls()) {
    // Web links are passed over rather than ending the search: a drag holding a web address and
    // then a local file yields the local file.
    if (!url.isLocalFile()) continue;
    *file = url.toLocalFile();
    return true;
  }
  // The caller's string is left as it was when the drag has no local file.
  return false;
}

}  // namespace

// Widgets whose parent is the window take window coordinates as they stand, while those on the tab
// pass theirs through on_tab(). Each widget has a parent in the end, so Qt deletes them with the
// window and no destructor is needed.
pdf_info::pdf_info(QWidget* parent) : InfoDialog("pdf_info", "PDF Information", parent) {
  TabPanel1 = new QTabWidget(this);
  TabPanel1->setGeometry(50, 29, 800, 525);
  auto* tab = new QWidget();
  // The tab page is created without a parent; addTab() makes the tab widget its owner.
  TabPanel1->addTab(tab, "PDF INFO");

  help_button = new QPushButton("HELP", this);
  help_button->setGeometry(785, 19, 50, 20);
  copyright_label = new QLabel(this);
  copyright_label->setGeometry(705, 560, 141, 20);
  copyright_label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

  Label1 = new QLabel("PDF Filename", tab);
  Label1->setGeometry(on_tab(231, 116, 100, 20));
  Label1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  pdf_file = new QLineEdit(tab);
  pdf_file->setGeometry(on_tab(349, 116, 203, 22));
  // For display only: the name comes from a drop or from Select, and typing here could not change
  // pdf_in.
  pdf_file->setEnabled(false);
  PushButton16 = new QPushButton("Select", tab);
  PushButton16->setGeometry(on_tab(568, 117, 80, 20));
  action_button = new ActionButton(tab);
  action_button->setText("Analyze PDF");
  action_button->setGeometry(on_tab(252, 156, 396, 78));
  Label11 = new QLabel("Drop pdf files in the above box or Select pdf files", tab);
  Label11->setGeometry(on_tab(252, 237, 396, 20));
  Label11->setAlignment(Qt::AlignCenter);
  Label14 = new QLabel("PDF Properties", tab);
  Label14->setGeometry(on_tab(252, 341, 396, 20));
  Label14->setAlignment(Qt::AlignCenter);

  content = new QTextEdit(tab);
  content->setGeometry(on_tab(200, 373, 500, 165));
  content->setReadOnly(true);
  content->setAlignment(Qt::AlignCenter);
  content->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  property_list = new QTreeWidget(tab);
  // The same rectangle as content. The table starts hidden so that the report is seen first.
  property_list->setGeometry(on_tab(200, 373, 500, 165));
  property_list->setColumnCount(6);
  property_list->setHeaderLabels({"Property", "Page", "Left", "Bottom", "Width", "Height"});
  // The first column keeps its 100 pixels; the other five share the rest of the width, with or
  // without the vertical scroll bar, so the table never scrolls sideways.
  property_list->header()->setStretchLastSection(false);
  property_list->header()->setSectionResizeMode(0, QHeaderView::Fixed);
  for (int c = 1; c < 6; ++c) property_list->header()->setSectionResizeMode(c, QHeaderView::Stretch);
  property_list->setColumnWidth(0, 100);
  property_list->setRootIsDecorated(false);
  property_list->setVisible(false);

  view_page = new QPushButton("View Page", tab);
  view_page->setGeometry(on_tab(712, 373, 110, 20));
  view_bbox = new QPushButton("Bounding Box", tab);
  view_bbox->setGeometry(on_tab(712, 416, 110, 20));
  // With "1" here, Bounding Box lists the first page until the user types another number; clearing
  // the field lists every page.
  page_no = new QLineEdit("1", tab);
  page_no->setGeometry(on_tab(736, 448, 60, 22));
  page_no->setAlignment(Qt::AlignRight);
  image_count = new QLabel(tab);
  image_count->setGeometry(on_tab(708, 482, 132, 20));
  image_count->setAlignment(Qt::AlignCenter);
  Canvas1 = new QWidget(this);
  Canvas1->setGeometry(785, 60, 50, 50);

  // ActionButton reports drags through callback members, not signals, so these three are assigned
  // where the buttons below are connected.
  action_button->onDragEnter = [this](const QMimeData* d) { action_button_DragEnter(d); };
  action_button->onDragExit = [this] { action_button_DragExit(); };
  action_button->onDrop = [this](const QMimeData* d) { action_button_DropObject(d); };
  connect(PushButton16, &QPushButton::clicked, this, [this] { PushButton16_Action(); });
  connect(view_bbox, &QPushButton::clicked, this, [this] { view_bbox_Action(); });
  connect(view_page, &QPushButton::clicked, this, [this] { view_page_Action(); });
  connect(help_button, &QPushButton::clicked, this, [this] { help_button_Action(); });
}

pdf_info* pdf_info_instance() {
  // A window that was closed but not yet destroyed counts as gone, so the caller gets a fresh one
  // with no results from the last session.
  if (!g_window || g_window->is_closed()) g_window = new pdf_info();
  return g_window.data();
}

// Puts the report pane in front, whichever pane was visible before.
void pdf_info::Event_Open() {
  copyright_label->setText(qs(common::copyright_text));
  action_button->setAcceptDrops(true);
  content->setVisible(true);
  property_list->setVisible(false);
}

void pdf_info::Event_Close() {
  // Takes back what the window holds outside itself: its entry in the shared list of open modules
  // and its help window.
  common::remove_first(common::open_modules, "pdf_info");
  close_help("pdf_info");
}

void pdf_info::action_button_DragEnter(const QMimeData* mime) {
  QString file;
  if (!first_file(mime, &file)) return;
  // The case of the extension is ignored, so "A.PDF" turns the caption green. The colour is only a
  // hint: a drop is accepted whatever the extension, and analyze() reports a file it cannot read.
  const bool is_pdf = common::equals_ci(common::Path(file.toStdString()).extension().string(), ".pdf");
  action_button->setCaptionColor(is_pdf ? QColor(0x00, 0xFF, 0x00) : QColor(0xFF, 0x00, 0x00));
}

void pdf_info::action_button_DragExit() { action_button->setCaptionColor(QColor(0, 0, 0)); }

void pdf_info::show_content_empty() {
  content->setVisible(true);
  content->clear();
  // repaint() draws at once, where update() would wait for the event loop, so the old text is gone
  // from the screen before the work that follows.
  content->repaint();
}

void pdf_info::show_new_report() {
  show_content_empty();
  // The new file's report shows: the last file's table left on top of it would hide it.
  property_list->setVisible(false);
}

void pdf_info::action_button_DropObject(const QMimeData* mime) {
  // Reset before the early return, or a drop without a local file would leave the caption in its
  // drag colour.
  action_button->setCaptionColor(QColor(0, 0, 0));
  QString file;
  if (!first_file(mime, &file)) return;
  show_new_report();
  pdf_in = common::Path(file.toStdString());
  pdf_file->setText(qs(pdf_in.filename().string()));
  run([this] { analyze(); });
  action_button->setCaptionColor(QColor(0, 0, 0));
}

void pdf_info::PushButton16_Action() {
  const std::string chosen =
      prompter().openFile("", common::desktop_folder().string(), common::dialog_filter(common::all_file_types()));
  pdf_in = common::Path(chosen);
  pdf_file->clear();
  // With nothing chosen, pdf_in and the name field are now empty, but results and the report still
  // belong to the last file, and the view buttons keep working on them.
  if (chosen.empty()) return;
  show_new_report();
  pdf_file->setText(qs(pdf_in.filename().string()));
  run([this] { analyze(); });
}

bool pdf_info::analyze() {
  std::string reason;
  const bool ok = info::analyze_pdf(common::engine(), pdf_in, results, reason);
  if (!ok) {
    // Both panes are emptied, since either may hold the last file's data. analyze_pdf() has
    // already set results.pc to 0, which makes both view buttons do nothing.
    content->clear();
    property_list->clear();
    prompter().message("Unable to read " + pdf_in.filename().string() + " : " + reason);
  } else {
    display_pages();
  }
  image_count->clear();
  return ok;
}

void pdf_info::display_pages() {
  bool left = false;
  const std::string text = info::size_report(results, &left);
  // Once a per-page table was shown the area stays left-aligned.
  if (left) left_aligned_ = true;
  content->setPlainText(qs(text));
  // In a Qt text document alignment belongs to the paragraph, and the editor's setAlignment() acts
  // on the current or selected ones. A cursor over the whole document therefore aligns every line,
  // and this must come after setPlainText() has put the lines in.
  QTextCursor all(content->document());
  all.select(QTextCursor::Document);
  QTextBlockFormat f;
  f.setAlignment(left_aligned_ ? Qt::AlignLeft : Qt::AlignCenter);
  all.mergeBlockFormat(f);
}

void pdf_info::view_bbox_Action() {
  if (results.pc < 1) return;
  property_list->setVisible(true);
  content->setVisible(false);
  // Clearing first keeps repeated clicks from adding the rows again below the old ones.
  property_list->clear();
  for (const auto& row : info::box_rows(results, page_no->text().toStdString())) {
    // Constructing the item with the tree as parent both appends it and gives the tree ownership.
    // A separator row has no cells, so its item stays blank.
    auto* item = new QTreeWidgetItem(property_list);
    for (int c = 0; c < static_cast<int>(row.size()); ++c) item->setText(c, qs(row[c]));
    QThread::yieldCurrentThread();
  }
}

void pdf_info::view_page_Action() {
  if (results.pc < 1) return;
  property_list->setVisible(false);
  show_content_empty();
  // The report is formatted anew from results, so its lengths appear in the unit in force at this
  // click.
  display_pages();
}

void pdf_info::help_button_Action() { help_pdf_info_instance()->ShowModal(); }
