/*
 * Keeps a table of PDF files with their side and page counts and writes that table out as a
 * listing PDF. Dropped and picked files both go through add_files, which counts each file, appends
 * a row and then refreshes serials and totals. The table's cell text is the only store: totals,
 * recounts and the listing read the numbers back from it. Editing the pages-per-side field
 * recomputes the Pages column through its textChanged signal. The row buttons share crow, which
 * can outlive the row it named, so each checks it against the current row count first.
 */
#include "tools/info/gui/list_pdf_window.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QFont>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QThread>
#include <QUrl>
#include <cmath>

#include "common/prompter.h"
#include "controls/grid_cell_paint.h"
#include "tools/info/listing.h"

namespace {

// Turns null by itself when the window is deleted, so it never dangles.
QPointer<list_pdf> g_window;

QString qs(const std::string& s) { return QString::fromStdString(s); }

// Keeps the local PDF files and silently leaves out the rest, so a mixed drop still counts as a
// drop; an empty result means there is nothing to take.
std::vector<common::Path> pdf_files_of(const QMimeData* data) {
  std::vector<common::Path> files;
  if (!data || !data->hasUrls()) return files;
  for (const QUrl& url : data->urls()) {
    if (!url.isLocalFile()) continue;
    common::Path p(url.toLocalFile().toStdString());
    if (common::pdf_file_type().matches(p)) files.push_back(p);
  }
  return files;
}

// Gives up the processor for a moment but handles no Qt events, so by itself it cannot let a click
// or drop change the list in the middle of a loop.
void yield_once() { QThread::yieldCurrentThread(); }

}  // namespace

PdfDropList::PdfDropList(QWidget* parent) : QTreeWidget(parent) {}

void PdfDropList::dragEnterEvent(QDragEnterEvent* event) {
  if (pdf_files_of(event->mimeData()).empty()) event->ignore();
  else event->acceptProposedAction();
}

// Repeats the check made on entry because the base view judges each move by its own model's MIME
// types and would refuse plain file URLs.
void PdfDropList::dragMoveEvent(QDragMoveEvent* event) {
  if (pdf_files_of(event->mimeData()).empty()) event->ignore();
  else event->acceptProposedAction();
}

// Does not call the base class, which would try to insert the data into the tree itself; the rows
// come from the onDrop handler.
void PdfDropList::dropEvent(QDropEvent* event) {
  const auto files = pdf_files_of(event->mimeData());
  if (files.empty()) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
  if (onDrop) onDrop(files);
}

list_pdf::list_pdf(QWidget* parent) : InfoDialog("list_pdf", "List PDF", parent) {
  TabPanel1 = new QTabWidget(this);
  TabPanel1->setGeometry(50, 29, 800, 525);
  auto* tab = new QWidget();
  TabPanel1->addTab(tab, "LIST PDF");

  PushButton4 = new QPushButton("Select files to list", tab);
  PushButton4->setGeometry(on_tab(191, 80, 200, 22));
  PushButton5 = new QPushButton("C", tab);
  PushButton5->setGeometry(on_tab(396, 80, 30, 22));
  Label1 = new QLabel("Pages per Side", tab);
  Label1->setGeometry(on_tab(520, 80, 120, 22));
  Label1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  pages_per_side = new QLineEdit("2", tab);
  pages_per_side->setGeometry(on_tab(649, 80, 60, 22));

  file_list = new PdfDropList(tab);
  file_list->setGeometry(on_tab(191, 115, 518, 300));
  file_list->setColumnCount(5);
  file_list->setHeaderLabels({"Sl.", "Filename", "Sides", "Pages", ""});
  // These four widths add up to 500 of the list's 518 pixels, so the untitled FullPath column gets
  // only the narrow rest, and the scroll bar is switched off so it cannot be scrolled into view.
  file_list->setColumnWidth(Serial, 50);
  file_list->setColumnWidth(Filename, 330);
  file_list->setColumnWidth(Sides, 60);
  file_list->setColumnWidth(Pages, 60);
  file_list->setRootIsDecorated(false);
  file_list->setSelectionMode(QAbstractItemView::SingleSelection);
  file_list->setDragDropMode(QAbstractItemView::DropOnly);
  file_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  use_grid_cell_paint(file_list);

  PushButton1 = new QPushButton("-", tab);
  PushButton1->setGeometry(on_tab(715, 115, 28, 24));
  PushButton2 = new QPushButton("^", tab);
  PushButton2->setGeometry(on_tab(715, 145, 28, 24));
  PushButton3 = new QPushButton("v", tab);
  PushButton3->setGeometry(on_tab(715, 175, 28, 24));

  QFont bold = font();
  bold.setBold(true);
  // The totals share one line under the list, so y and height are fixed here and callers give just
  // x, width and side.
  auto total_label = [&](const QString& text, int x, int w, Qt::Alignment align) {
    auto* l = new QLabel(text, tab);
    l->setGeometry(on_tab(x, 420, w, 20));
    l->setAlignment(align | Qt::AlignVCenter);
    return l;
  };
  total_pdfs = total_label("", 191, 40, Qt::AlignRight);
  total_pdfs->setFont(bold);
  total_label2 = total_label("PDFs", 236, 40, Qt::AlignLeft);
  total_label1 = total_label("TOTAL SIDES & PAGES", 300, 265, Qt::AlignRight);
  total_sides = total_label("", 571, 60, Qt::AlignRight);
  total_sides->setFont(bold);
  total_pages = total_label("", 631, 60, Qt::AlignRight);
  total_pages->setFont(bold);

  action_button = new QPushButton("List PDF", tab);
  action_button->setGeometry(on_tab(252, 455, 396, 78));
  progress = new QProgressBar(tab);
  progress->setGeometry(on_tab(263, 500, 374, 20));
  progress->setVisible(false);

  help_button = new QPushButton("HELP", this);
  help_button->setGeometry(785, 19, 50, 20);
  copyright_label = new QLabel(this);
  copyright_label->setGeometry(605, 560, 241, 20);
  copyright_label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

  file_list->onDrop = [this](const std::vector<common::Path>& f) { file_list_DropObject(f); };
  connect(file_list, &QTreeWidget::itemClicked, this,
          [this](QTreeWidgetItem* item, int) { file_list_CellClick(file_list->indexOfTopLevelItem(item)); });
  connect(PushButton1, &QPushButton::clicked, this, [this] { PushButton1_Action(); });
  connect(PushButton2, &QPushButton::clicked, this, [this] { PushButton2_Action(); });
  connect(PushButton3, &QPushButton::clicked, this, [this] { PushButton3_Action(); });
  connect(PushButton4, &QPushButton::clicked, this, [this] { PushButton4_Action(); });
  connect(PushButton5, &QPushButton::clicked, this, [this] { PushButton5_Action(); });
  // Connected after the field was created with "2", so that first value triggers no recount.
  connect(pages_per_side, &QLineEdit::textChanged, this, [this] { pages_per_side_TextChange(); });
  connect(action_button, &QPushButton::clicked, this, [this] { action_button_Action(); });
  connect(help_button, &QPushButton::clicked, this, [this] { help_button_Action(); });
}

list_pdf* list_pdf_instance() {
  // A closed window may exist a little longer until its deferred deletion runs; testing
  // is_closed() as well keeps callers from getting that dying window back.
  if (!g_window || g_window->is_closed()) g_window = new list_pdf();
  return g_window.data();
}

int list_pdf::rows() const { return file_list->topLevelItemCount(); }

std::string list_pdf::cell(int row, int column) const {
  const QTreeWidgetItem* item = file_list->topLevelItem(row);
  return item ? item->text(column).toStdString() : std::string();
}

void list_pdf::Event_Open() {
  copyright_label->setText(qs(common::copyright_text));
  file_list->setAcceptDrops(true);
  file_list->headerItem()->setTextAlignment(Sides, Qt::AlignRight);
  file_list->headerItem()->setTextAlignment(Pages, Qt::AlignRight);
}

// The string has to stay the same as the module name given to the base constructor.
void list_pdf::Event_Close() { common::remove_first(common::open_modules, "list_pdf"); }

void list_pdf::file_list_CellClick(int row) { crow = row; }

void list_pdf::renumber_and_total() {
  const int n = rows();
  if (n == 0) {
    total_pdfs->clear();
    total_sides->clear();
    total_pages->clear();
    return;
  }
  double sides = 0, pages = 0;
  for (int i = 0; i < n; ++i) {
    QTreeWidgetItem* item = file_list->topLevelItem(i);
    item->setText(Serial, QString::number(i + 1));
    // Truncating after each addition keeps the running sum whole, and it is not the same as
    // truncating once at the end: two cells of 2.5 would give 2, then 4, not 5.
    // pages_per_side_TextChange adds in the same way, so both arrive at the same page total.
    sides = std::trunc(sides + common::val(cell(i, Sides)));
    pages = std::trunc(pages + common::val(cell(i, Pages)));
    yield_once();
  }
  total_pdfs->setText(QString::number(n));
  total_sides->setText(qs(common::number_text(sides)));
  total_pages->setText(qs(common::number_text(pages)));
}

int list_pdf::add_files(const std::vector<common::Path>& files, bool by_name) {
  int added = 0;
  for (const common::Path& file : files) {
    std::string reason;
    const int n = info::count_pages(common::engine(), file, reason);
    // A count below 1 means the file could not be used. It is reported and skipped before it can
    // alter the field or the list, and the remaining files still go on.
    if (n < 1) {
      prompter().message("Unable to list " + file.filename().string() + " : " + reason);
      continue;
    }
    // The last dropped file's name sets the rule for the whole list (the field's change
    // recounts the rows listed before).
    if (by_name) pages_per_side->setText(qs(info::pages_per_side_for(file.filename().string())));
    // Passing the tree as parent appends the row at the bottom and gives the tree ownership. The
    // row is made after the field is set, so its Pages cell below already uses the new value.
    auto* item = new QTreeWidgetItem(file_list);
    item->setText(Filename, qs(file.filename().string()));
    item->setText(Sides, QString::number(n));
    item->setText(Pages, qs(info::pages_cell(n, common::val(pages_per_side->text().toStdString()))));
    item->setText(FullPath, qs(file.string()));
    item->setTextAlignment(Sides, Qt::AlignRight | Qt::AlignVCenter);
    item->setTextAlignment(Pages, Qt::AlignRight | Qt::AlignVCenter);
    ++added;
    yield_once();
  }
  // Runs even when nothing was added, which also blanks the page total again if the list is still
  // empty.
  renumber_and_total();
  return added;
}

void list_pdf::file_list_DropObject(const std::vector<common::Path>& files) {
  int added = 0;
  run([&] { added = add_files(files, true); });
  // New rows go to the end, so the last one added becomes the current row: two files dropped on
  // three rows give crow 4. If every file was refused, crow stays as it was.
  if (added > 0) crow = rows() - 1;
}

void list_pdf::PushButton4_Action() {
  const auto chosen = prompter().openFiles("Select PDF files to list", common::desktop_folder().string(),
                                           common::pdf_file_type().dialog_filter());
  if (chosen.empty()) return;
  std::vector<common::Path> files(chosen.begin(), chosen.end());
  // Picked files leave the typed pages per side alone, and crow is not moved to them.
  run([&] { add_files(files, false); });
}

// Rebuilds each Pages cell from its Sides cell, not from the old Pages text, so repeated edits do
// not build up rounding. The total of sides does not depend on the field and is left untouched.
void list_pdf::pages_per_side_TextChange() {
  const double per_side = common::val(pages_per_side->text().toStdString());
  double sum = 0;
  for (int i = 0; i < rows(); ++i) {
    const std::string pages = info::pages_cell(common::val(cell(i, Sides)), per_side);
    file_list->topLevelItem(i)->setText(Pages, qs(pages));
    sum = std::trunc(common::val(pages) + sum);
    yield_once();
  }
  total_pages->setText(qs(common::number_text(sum)));
}

void list_pdf::PushButton1_Action() {
  if (crow < 0 || crow >= rows()) return;
  // takeTopLevelItem hands ownership to the caller, so the row must be deleted here. crow keeps
  // its number and now names the row that moved up; after removing the last row it is out of
  // range, and the buttons do nothing until crow is set again.
  delete file_list->takeTopLevelItem(crow);
  renumber_and_total();
}

void list_pdf::exchange_rows(int a, int b) {
  QTreeWidgetItem* ia = file_list->topLevelItem(a);
  QTreeWidgetItem* ib = file_list->topLevelItem(b);
  // Starts at Filename so the serial stays with the position: 1 A, 2 B becomes 1 B, 2 A. No
  // renumbering is needed afterwards, and the totals do not change.
  for (int c = Filename; c <= FullPath; ++c) {
    const QString t = ia->text(c);
    ia->setText(c, ib->text(c));
    ib->setText(c, t);
  }
}

void list_pdf::PushButton2_Action() {
  if (crow <= 0 || crow >= rows()) return;
  exchange_rows(crow, crow - 1);
  // crow and the highlight follow the moved file, so repeated presses carry the same file further
  // up.
  --crow;
  file_list->setCurrentItem(file_list->topLevelItem(crow));
}

void list_pdf::PushButton3_Action() {
  // The last row has nothing below it to change places with; on an empty list the bound is -1, so
  // crow 0 is refused too.
  if (crow < 0 || crow >= rows() - 1) return;
  exchange_rows(crow, crow + 1);
  ++crow;
  file_list->setCurrentItem(file_list->topLevelItem(crow));
}

void list_pdf::PushButton5_Action() {
  // Removes the rows but keeps the column headers and the pages-per-side value.
  file_list->clear();
  renumber_and_total();
}

void list_pdf::help_button_Action() { prompter().message("No Help available"); }

void list_pdf::action_button_Action() {
  // Goes through run() so that documents opened for the listing are torn down once do_action
  // returns, including when it returns early.
  run([this] { do_action(); });
}

void list_pdf::do_action() {
  const int n = rows();
  if (n == 0) return;
  // The last row's serial equals the number of files, since serials run from 1 without gaps; it
  // goes into the suggested name with today's date.
  const std::string name = info::listing_default_name(cell(n - 1, Serial), common::today_dmy());
  std::string chosen =
      prompter().saveFile("", common::desktop_folder().string(), name, common::pdf_file_type().dialog_filter());
  if (chosen.empty()) return;
  pdf_out = common::Path(chosen);
  // The extension is added to the end, not swapped: notes.txt becomes notes.txt.pdf.
  if (!common::pdf_file_type().matches(pdf_out)) pdf_out += ".pdf";
  std::vector<info::ListingRow> list;
  for (int i = 0; i < n; ++i) list.push_back({cell(i, Serial), cell(i, Filename), cell(i, Pages)});
  // The page total is passed as the label's text, so the listing carries the figure shown in the
  // window. The completion message depends on write_listing returning true.
  if (info::write_listing(common::engine(), prompter(), pdf_out, list, total_pages->text().toStdString(),
                          common::default_font))
    prompter().message("List completed.");
}
