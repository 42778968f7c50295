/*
 * Lets the operator pick a script, edit its sequence of steps, list the files to process and start
 * a run. Choosing a row loads "<name>.sts" into the step list and its parallel vectors; edits stay
 * in memory until modify_script_Action writes them back and loads the file again.
 * common::script_file, set by loading or adding a script, is the path that recording, deleting,
 * saving and exporting rely on. The run itself and the hot-folder jobs are left to run_ and jobs_,
 * which receive this window at construction. Controls are built and connected in the constructor,
 * but the script list is filled only at the first show.
 */
#include "script/gui/script_window.h"

#include <algorithm>
#include <utility>

#include <QCloseEvent>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include "common/prompter.h"
#include "controls/get_input.h"
#include "controls/help_windows.h"
#include "controls/modal.h"
#include "pdf/io/atomic_file.h"
#include "script/line_breaks.h"
#include "script/script_format.h"
#include "ui/module_host.h"
#include "ui/passing_prompter.h"

namespace fs = std::filesystem;
using line_breaks::FromBars;
using line_breaks::ToBars;

namespace {

// Stands in the description area when a script has no description. modify_script_Action compares
// against it, ignoring case, so that this placeholder is not written to the file as a description.
const char* kNoDescription = "No description available";

// Gives up the rest of the time slice and nothing more: no Qt events are processed, so the loops
// that call this cannot be re-entered by a click.
void yield_once() { QThread::yieldCurrentThread(); }

QString q(const std::string& s) { return QString::fromStdString(s); }

// A control made from `args`, put at `geometry`.
template <class Widget, class... Args>
Widget* placed(QRect geometry, Args&&... args) {
  // The callers pass the parent as the last argument; it owns the control, and the geometry is
  // relative to it.
  auto* w = new Widget(std::forward<Args>(args)...);
  w->setGeometry(geometry);
  return w;
}

// Changes a copy of the button's palette and sets it back. Without a colour group, setColor covers
// the active, inactive and disabled states, so a disabled button takes the colour too.
void set_caption_colour(QPushButton* b, const QColor& c) {
  QPalette p = b->palette();
  p.setColor(QPalette::ButtonText, c);
  b->setPalette(p);
}

QFont bold_font(QWidget* w) {
  QFont f = w->font();
  f.setBold(true);
  return f;
}

// A table cell that was never filled has no item, and reads as an empty string.
std::string cell(const QTableWidget* t, int row, int column) {
  const QTableWidgetItem* item = t->item(row, column);
  return item ? item->text().toStdString() : std::string();
}

// Reuses the item if the cell has one; otherwise the table takes ownership of the new item. The
// row must exist already. Either way the table emits cellChanged, which for params marks the
// parameters as changed.
void set_cell(QTableWidget* t, int row, int column, const std::string& text) {
  if (QTableWidgetItem* item = t->item(row, column)) item->setText(q(text));
  else t->setItem(row, column, new QTableWidgetItem(q(text)));
}

}  // namespace

// The one shared set of steps, built at the first call. Its members are tested before they are
// called, so a step that nobody has set is simply left out.
LauncherSteps& launcher_steps() {
  static LauncherSteps steps;
  return steps;
}

// ---------------------------------------------------------------------------------------------
FileDropList::FileDropList(QWidget* parent) : QTableWidget(parent) {
  setAcceptDrops(true);
  setDragDropMode(QAbstractItemView::DropOnly);
}

namespace {
// True when at least one URL is a local file that passes as PDF or JPEG; the others are skipped
// without a message. Dropping a.pdf together with a web link is therefore accepted and yields
// a.pdf alone. The drag handlers want only the answer and pass no vector.
bool droppable(const QMimeData* data, std::vector<common::Path>* files = nullptr) {
  if (!data || !data->hasUrls()) return false;
  bool any = false;
  for (const QUrl& url : data->urls()) {
    if (!url.isLocalFile()) continue;
    const common::Path p(url.toLocalFile().toStdString());
    if (!common::matches_type(p, "application/pdf;image/jpeg")) continue;
    any = true;
    if (files) files->push_back(p);
  }
  return any;
}
}  // namespace

// Decides from the files alone, without the table's own handler, which would look for dragged
// table items instead.
void FileDropList::dragEnterEvent(QDragEnterEvent* event) {
  if (droppable(event->mimeData())) event->acceptProposedAction();
  else event->ignore();
}

void FileDropList::dragMoveEvent(QDragMoveEvent* event) {
  if (droppable(event->mimeData())) event->acceptProposedAction();
  else event->ignore();
}

// The base handler is not called, so the table inserts nothing itself; rows appear only through
// onDrop, in the order in which the URLs came.
void FileDropList::dropEvent(QDropEvent* event) {
  std::vector<common::Path> files;
  if (!droppable(event->mimeData(), &files)) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
  if (onDrop) onDrop(files);
}

// ---------------------------------------------------------------------------------------------
script::script() : run_(*this, steps_, next_script), jobs_(*this, run_, hot) {
  // Qt deletes the window some time after it closes, so nobody may keep a plain pointer to it;
  // script_instance holds a QPointer for this reason.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle("SCRIPTS");
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint |
                 Qt::CustomizeWindowHint);
  setFixedSize(900, 600);

  TabPanel1 = placed<QTabWidget>(QRect(20, 20, 860, 530), this);
  auto* tab = new QWidget();
  TabPanel1->addTab(tab, "SCRIPTS");

  new_script = placed<QLineEdit>(QRect(20, 15, 250, 24), tab);
  add_button = placed<QPushButton>(QRect(280, 15, 100, 24), "Add Script", tab);
  import_button = placed<QPushButton>(QRect(390, 15, 80, 24), "Import", tab);
  scripts = placed<QComboBox>(QRect(20, 50, 250, 24), tab);
  delete_button = placed<QPushButton>(QRect(280, 50, 100, 24), "Delete", tab);
  PushButton9 = placed<QPushButton>(QRect(390, 50, 130, 24), "Delete all Scripts", tab);

  PushButton6 = placed<QPushButton>(QRect(20, 95, 25, 24), "X", tab);
  PushButton8 = placed<QPushButton>(QRect(20, 125, 25, 24), "^", tab);
  PushButton7 = placed<QPushButton>(QRect(20, 155, 25, 24), "v", tab);
  sequence = placed<QListWidget>(QRect(50, 90, 150, 280), tab);
  placed<QLabel>(QRect(50, 76, 150, 14), "Script Sequence", tab);
  description = placed<QPlainTextEdit>(QRect(210, 90, 310, 200), tab);
  // Lies on the same rectangle as description, so the two must not be shown together; steps_edited
  // shows one and hides the other.
  params = placed<QTableWidget>(QRect(210, 90, 310, 200), 0, 2, tab);
  params->setHorizontalHeaderLabels({"Parameter", "Values"});
  params->setColumnWidth(0, 75);
  params->setColumnWidth(1, 175);
  // No click or key opens a cell editor by itself. Editing starts only where params_CellClick
  // calls editItem, and var_list works the same way.
  params->setEditTriggers(QAbstractItemView::NoEditTriggers);
  mod_params = placed<QPushButton>(QRect(210, 295, 150, 24), "Modify Params", tab);
  mod_params->setFont(bold_font(mod_params));
  var_list = placed<QTableWidget>(QRect(210, 325, 310, 100), 0, 2, tab);
  var_list->setHorizontalHeaderLabels({"Key", "Value"});
  var_list->setColumnWidth(0, 80);
  var_list->setEditTriggers(QAbstractItemView::NoEditTriggers);

  record_button = placed<QPushButton>(QRect(50, 380, 150, 30), "Record Script", tab);
  record_button->setFont(bold_font(record_button));
  set_caption_colour(record_button, QColor(255, 0, 0));
  modify_script = placed<QPushButton>(QRect(50, 415, 150, 30), "Modify Existing Script", tab);
  modify_script->setFont(bold_font(modify_script));
  set_caption_colour(modify_script, QColor(255, 0, 0));
  write_script = placed<QPushButton>(QRect(50, 450, 150, 30), "Export Script", tab);
  write_script->setFont(bold_font(write_script));

  PushButton4 = placed<QPushButton>(QRect(540, 15, 230, 24), "Select files to Process", tab);
  PushButton5 = placed<QPushButton>(QRect(780, 15, 30, 24), "C", tab);
  file_list = new FileDropList(tab);
  file_list->setColumnCount(2);
  file_list->setGeometry(540, 50, 240, 330);
  file_list->setHorizontalHeaderLabels({"Files to Process", ""});
  // At 250 this column is wider than the 240 of the list, so column 1, which holds the full path,
  // begins outside the view. file_rows reads the paths from there.
  file_list->setColumnWidth(0, 250);
  file_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  file_list->setSelectionBehavior(QAbstractItemView::SelectRows);
  file_list->setSelectionMode(QAbstractItemView::SingleSelection);
  PushButton1 = placed<QPushButton>(QRect(785, 50, 25, 24), "-", tab);
  PushButton2 = placed<QPushButton>(QRect(785, 80, 25, 24), "^", tab);
  PushButton3 = placed<QPushButton>(QRect(785, 110, 25, 24), "v", tab);
  execute_button = placed<QPushButton>(QRect(540, 390, 270, 30), "Execute Script", tab);
  execute_button->setFont(bold_font(execute_button));
  c_script_label = placed<QLabel>(QRect(540, 430, 90, 22), "Continue with", tab);
  c_script = placed<QLineEdit>(QRect(635, 430, 175, 22), tab);
  no_files = placed<QLineEdit>(QRect(540, 460, 60, 22), tab);
  no_files_label = placed<QLabel>(QRect(605, 460, 120, 22), "files at a time", tab);
  PushButton10 = placed<QPushButton>(QRect(540, 490, 150, 24), "Enable Hot Folders", tab);

  help_button = placed<QPushButton>(QRect(825, 20, 50, 19), "HELP", this);
  copyright_label = placed<QLabel>(QRect(600, 560, 280, 20), this);
  copyright_label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // Created stopped; once started it ticks every 1000 ms until stopped, and each tick looks at the
  // hot folders.
  check_input = new QTimer(this);
  check_input->setInterval(1000);
  check_input->setSingleShot(false);

  // Controls the form keeps out of sight.
  for (QWidget* w : std::initializer_list<QWidget*>{modify_script, mod_params, var_list, no_files, no_files_label,
                                                    c_script, c_script_label, PushButton10, params, description})
    w->setVisible(false);

  // The handlers are connected after all controls are set up, so building the form runs none of
  // them.
  connect(scripts, &QComboBox::currentIndexChanged, this, [this] { scripts_Change(); });
  connect(add_button, &QPushButton::clicked, this, [this] { add_button_Action(); });
  connect(new_script, &QLineEdit::textChanged, this, [this] { new_script_TextChange(); });
  connect(sequence, &QListWidget::itemPressed, this,
          [this](QListWidgetItem* item) { sequence_CellClick(sequence->row(item)); });
  connect(execute_button, &QPushButton::clicked, this, [this] { execute_button_Action(); });
  connect(delete_button, &QPushButton::clicked, this, [this] { delete_button_Action(); });
  connect(record_button, &QPushButton::clicked, this, [this] { record_button_Action(); });
  file_list->onDrop = [this](const std::vector<common::Path>& files) { file_list_DropObject(files); };
  connect(file_list, &QTableWidget::cellPressed, this, [this](int row, int) { file_list_CellClick(row); });
  connect(file_list, &QTableWidget::itemSelectionChanged, this, [this] { file_list_Change(); });
  connect(PushButton4, &QPushButton::clicked, this, [this] { PushButton4_Action(); });
  connect(PushButton3, &QPushButton::clicked, this, [this] { PushButton3_Action(); });
  connect(PushButton2, &QPushButton::clicked, this, [this] { PushButton2_Action(); });
  connect(PushButton1, &QPushButton::clicked, this, [this] { PushButton1_Action(); });
  connect(PushButton5, &QPushButton::clicked, this, [this] { PushButton5_Action(); });
  connect(params, &QTableWidget::cellClicked, this, [this](int r, int c) { params_CellClick(r, c); });
  connect(params, &QTableWidget::cellChanged, this, [this] { params_CellTextChange(); });
  connect(write_script, &QPushButton::clicked, this, [this] { write_script_Action(); });
  connect(import_button, &QPushButton::clicked, this, [this] { import_button_Action(); });
  connect(PushButton6, &QPushButton::clicked, this, [this] { PushButton6_Action(); });
  connect(modify_script, &QPushButton::clicked, this, [this] { modify_script_Action(); });
  connect(PushButton8, &QPushButton::clicked, this, [this] { PushButton8_Action(); });
  connect(PushButton7, &QPushButton::clicked, this, [this] { PushButton7_Action(); });
  connect(no_files, &QLineEdit::textChanged, this, [this] { no_files_TextChange(); });
  connect(PushButton9, &QPushButton::clicked, this, [this] { PushButton9_Action(); });
  connect(mod_params, &QPushButton::clicked, this, [this] { mod_params_Action(); });
  connect(description, &QPlainTextEdit::textChanged, this, [this] { description_TextChange(); });
  connect(var_list, &QTableWidget::cellClicked, this, [this](int r, int c) { var_list_CellClick(r, c); });
  connect(PushButton10, &QPushButton::clicked, this, [this] { PushButton10_Action(); });
  connect(help_button, &QPushButton::clicked, this, [this] { help_button_Action(); });
  connect(check_input, &QTimer::timeout, this, [this] { check_input_Action(); });
}

script* script_instance() {
  // Does not own the window: it turns null when Qt deletes it. Between closing and the delayed
  // deletion it still points to the old window, which is why is_closed() is asked as well. A new
  // window is returned unshown.
  static QPointer<script> window;
  if (!window || window->is_closed()) window = new script();
  return window.data();
}

// ---------------------------------------------------------------------------------------------
void script::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A window can be shown more than once, for example after being hidden, but its opening runs
  // once. The flag is set before the call so that a show event arriving during Event_Open does not
  // start it again.
  if (opened_) return;
  opened_ = true;
  Event_Open();
}

void script::Event_Open() {
  copyright_label->setText(q(common::copyright_text));
  for (QWidget* w : std::initializer_list<QWidget*>{execute_button, modify_script, c_script_label, c_script, no_files,
                                                    no_files_label})
    w->setEnabled(false);
  // Ends by choosing row 0, which runs scripts_Change and sets the state of several controls; the
  // lines below then put the rest into the opening state.
  get_scripts();
  params->setVisible(false);
  description->setVisible(false);
  add_button->setEnabled(false);
  import_button->setEnabled(false);
  mod_params->setEnabled(false);
  check_input->stop();
  hot = hot_folder::Folders::on_desktop(common::desktop_folder());
}

// One close can pass through both done() and closeEvent(). The flag lets Event_Close run once, as
// a second run would remove another "script" entry from the open modules if there were one.
void script::close_once() {
  if (closed_) return;
  closed_ = true;
  check_input->stop();
  Event_Close();
}

void script::done(int result) {
  // Runs before QDialog::done, which hides the window and emits finished, so whoever reacts to
  // that finds the module already off the open list.
  close_once();
  QDialog::done(result);
}

void script::closeEvent(QCloseEvent* event) {
  QDialog::closeEvent(event);
  // A window shown without its own modal loop gets no done().
  if (event->isAccepted()) close_once();
}

void script::Event_Close() {
  common::remove_first(common::open_modules, "script");
  close_help("script");
}

void script::keyPressEvent(QKeyEvent* event) {
  // "X" is the window's cancel button: Escape removes the highlighted step, never closes.
  if (event->key() == Qt::Key_Escape) {
    PushButton6->click();
    // Keeps the key from QDialog, whose own handling of Escape would reject the window.
    return;
  }
  QDialog::keyPressEvent(event);
}

void script::help_button_Action() { show_help("script"); }

// ---------------------------------------------------------------------------------------------
// Script list and loading.

std::string script::chosen_script() const {
  // Row 0 is the "Select a Script" prompt, so row n belongs to script_array[n - 1]: row 3 gives
  // script_array[2]. Rows 0 and -1 give an empty name. The mapping holds only while the combo box
  // and script_array grow and empty together.
  const int row = scripts->currentIndex();
  if (row <= 0 || row > static_cast<int>(script_array.size())) return {};
  return script_array[row - 1];
}

bool script::chosen_script_exists() const {
  // The name is tested first because common::script_file keeps the path of the last loaded script
  // after the operator goes back to row 0.
  if (chosen_script().empty() || common::script_file.empty()) return false;
  std::error_code ec;
  // With an error code the test does not throw; a file that cannot be examined counts as not
  // there.
  return fs::is_regular_file(common::script_file, ec);
}

void script::choose_script_row(int row) {
  // The combo box emits no signal when the index stays the same, so the handler is called directly
  // in that case. Either way scripts_Change runs, and reloads the script.
  if (scripts->currentIndex() == row) scripts_Change();
  else scripts->setCurrentIndex(row);
}

void script::get_scripts() {
  common::scripts_folder = common::data_folder() / "scripts";
  script_array.clear();
  {
    // Without the blocker, clearing and refilling would run scripts_Change while the combo box and
    // script_array are out of step.
    const QSignalBlocker block(scripts);
    scripts->clear();
    scripts->addItem("Select a Script");
    std::vector<std::string> names;
    std::error_code ec;
    // A missing or unreadable folder sets ec and ends the loop, leaving the prompt row alone in
    // the list.
    for (fs::directory_iterator it(common::scripts_folder, ec), end; !ec && it != end; it.increment(ec)) {
      // What a killed write of a script left behind is no script (the next write clears it).
      if (atomic_file::is_temporary(it->path().filename().string())) continue;
      names.push_back(it->path().filename().string());
    }
    // The platform lists a folder in no useful order; the operator finds names sorted.
    std::sort(names.begin(), names.end());
    for (const std::string& n : names) {
      // Cuts the last four characters, the length of ".sts": "daily.sts" has nine and becomes
      // "daily". A name of four or fewer becomes empty but still goes into both lists, so that
      // rows and array indexes keep matching.
      const std::string name = n.size() > 4 ? n.substr(0, n.size() - 4) : std::string();
      scripts->addItem(q(name));
      script_array.push_back(name);
      yield_once();
    }
    // The first item added made row 0 current. Going to -1 while signals are blocked makes the
    // choice of row 0 below a real change, so scripts_Change runs through the signal.
    scripts->setCurrentIndex(-1);
  }
  choose_script_row(0);
}

void script::scripts_Change() {
  sequence->clear();
  params->setRowCount(0);
  const bool chosen = scripts->currentIndex() > 0;
  // Comes before the enabling below because loading decides the state of Execute from the steps;
  // the last test of this method can only turn Execute off.
  if (chosen) load_script();
  record_button->setEnabled(chosen);
  modify_script->setEnabled(false);
  write_script->setEnabled(chosen);
  description->setVisible(chosen);
  for (QWidget* w : std::initializer_list<QWidget*>{c_script_label, c_script, no_files, no_files_label})
    w->setEnabled(chosen);
  // Execute needs a chosen script whose file is there.
  if (!chosen_script_exists()) execute_button->setEnabled(false);
}

void script::set_description_text(const std::string& text) {
  // The area shows line feeds; a stored description carries CR LF.
  std::string shown = text;
  // Drops the CR of each CR LF pair and searches on from the LF that moved into its place:
  // "a\r\nb" is found at 1 and becomes "a\nb". A CR without an LF stays.
  for (std::size_t p = shown.find("\r\n"); p != std::string::npos; p = shown.find("\r\n", p)) shown.erase(p, 1);
  // Emits textChanged as typing does, so description_TextChange marks the parameters as changed;
  // load_script takes that mark back at its end.
  description->setPlainText(q(shown));
}

void script::load_script() {
  // Set before the checks, so the path names the chosen script even when its file is missing or
  // unreadable.
  common::script_file = common::scripts_folder / (chosen_script() + ".sts");
  if (!chosen_script_exists()) {
    prompter().message("This script does not exist.");
    return;
  }
  if (!common::script_in.open(common::script_file)) {
    prompter().message("Unable to read the script file " + common::script_file.filename().string() + ".");
    return;
  }
  seq_name.clear();
  seq_params.clear();
  var_list->setRowCount(0);
  sequence->clear();
  description->setVisible(true);
  set_description_text(kNoDescription);
  execute_button->setEnabled(false);
  c_script->clear();
  no_files->clear();

  const script_format::Listing listing = script_format::read_listing(common::script_in);
  if (listing.has_description) set_description_text(line_breaks::from_bars(listing.description, FromBars::description));
  // The list row, seq_name and seq_params share one index per step. Each edit has to change all
  // three alike.
  for (const script_format::Step& step : listing.steps) {
    sequence->addItem(q(step.id));
    seq_name.push_back(step.id);
    seq_params.push_back(step.params);
    // The size is 1 only right after the first step was added, so only that step is looked at. If
    // it is "wait" or "blank_pdf", in any letter case, Execute is enabled even with no file
    // listed.
    if (seq_name.size() == 1 && (common::equals_ci(step.id, "wait") || common::equals_ci(step.id, "blank_pdf")))
      execute_button->setEnabled(true);
    yield_once();
  }
  // The values start empty; the operator fills them in and variables() hands the pairs to the run.
  for (const std::string& name : listing.variables) {
    const int row = var_list->rowCount();
    var_list->insertRow(row);
    set_cell(var_list, row, 0, name);
    set_cell(var_list, row, 1, "");
  }
  modify_script->setEnabled(false);
  // Has to follow the filling of the description, which raised the changed mark without an edit by
  // the operator.
  set_params_changed(false);
  common::script_in.close();
}

// ---------------------------------------------------------------------------------------------
// Creation and deletion.

void script::new_script_TextChange() {
  // Typing a new name gives up the chosen script by going back to row 0, which also empties the
  // step list. Clearing the field leaves the choice alone.
  const bool typed = !new_script->text().isEmpty();
  add_button->setEnabled(typed);
  import_button->setEnabled(typed);
  description->setVisible(false);
  params->setVisible(false);
  if (typed) choose_script_row(0);
}

void script::add_button_Action() {
  const std::string name = new_script->text().toStdString();
  if (common::index_of(script_array, name) >= 0) {
    prompter().message(name + " script already exists.");
    return;
  }
  const common::Path file = common::scripts_folder / (name + ".sts");
  std::error_code ec;
  // Catches what the list does not show, such as a file created since it was read. symlink_status
  // looks at the entry itself, so a link whose target is gone counts as existing too.
  if (!script_format::valid_script_name(name) || fs::exists(fs::symlink_status(file, ec))) {
    prompter().message("Unable to create script file.");
    return;
  }
  common::script_file = file;
  if (!common::script_out.open(file, false)) {
    prompter().message("Unable to create script file.");
    return;
  }
  script_array.push_back(name);
  {
    const QSignalBlocker block(scripts);
    scripts->addItem(q(name));
  }
  // Leaves an empty file behind. It is closed before the new row is chosen because that choice
  // loads the same file at once. The new name stays last in the list until get_scripts sorts it
  // again.
  common::script_out.close();
  choose_script_row(scripts->count() - 1);
}

void script::delete_button_Action() {
  if (scripts->currentIndex() <= 0) {
    prompter().message("Please select a script to delete.");
    return;
  }
  std::error_code ec;
  // Looks at the entry itself, so for a link the link is removed and its target stays.
  if (fs::exists(fs::symlink_status(common::script_file, ec))) fs::remove(common::script_file, ec);
  sequence->clear();
  description->setVisible(false);
  // Reads the folder again instead of removing one row, so a script that could not be deleted
  // shows up again.
  get_scripts();
}

void script::PushButton9_Action() {
  if (!common::ask_yes_no("Delete all available scritps ?")) return;
  common::scripts_folder = common::data_folder() / "scripts";
  // The paths are collected before anything is deleted, since it is unspecified whether a
  // directory iterator notices entries removed while it runs. Every entry of the folder is taken,
  // whatever its extension.
  std::vector<common::Path> items;
  std::error_code ec;
  for (fs::directory_iterator it(common::scripts_folder, ec), end; !ec && it != end; it.increment(ec))
    items.push_back(it->path());
  std::string stayed;
  for (const common::Path& item : items) {
    std::error_code e;
    // A file, a link (never what it points to) or an empty folder; a folder with contents stays.
    fs::remove(item, e);
    if (e || fs::exists(fs::symlink_status(item, e))) stayed += (stayed.empty() ? "" : ", ") + item.filename().string();
    yield_once();
  }
  if (stayed.empty()) prompter().message("All scripts deleted.");
  else prompter().message("These scripts could not be deleted: " + stayed + ".");
  get_scripts();
}

// ---------------------------------------------------------------------------------------------
// Recording.

void script::record_button_Action() {
  if (scripts->currentIndex() <= 0) {
    prompter().message("First select a script to record.");
    return;
  }
  // A script without steps is recorded without a question. Otherwise yes to the first question
  // replaces the file, no and then yes appends to it, and two times no leaves everything as it
  // was.
  bool append = false;
  if (sequence->count() > 0 && !common::ask_yes_no("Replace existing script ?")) {
    if (!common::ask_yes_no("Append to existing script ?")) return;
    append = true;
  }
  bool ok;
  if (append) {
    ok = common::script_out.open(common::script_file, true);
  } else {
    // A replaced script begins with its description, as the first line of the emptied file. The
    // breaks become bars because the description has to fit on one line. Appending keeps the line
    // already there.
    const std::string text = line_breaks::to_bars(description->toPlainText().toStdString(), ToBars::each_break);
    ok = common::script_out.open(common::script_file, false) && common::script_out.write_line("Description~" + text);
  }
  if (!ok) {
    common::script_out.close();
    prompter().message("Unable to record into the script file " + common::script_file.filename().string() + ".");
    return;
  }
  // From here script_out stays open on the chosen file; only the failure path above closes it.
  common::script_mode = "n";
  if (launcher_steps().show_recording) launcher_steps().show_recording();
  // Comes last because closing also gives the window up for deletion.
  close();
}

// ---------------------------------------------------------------------------------------------
// Files to process.

void script::add_file_row(const common::Path& file) {
  // Column 0 shows the file name and column 1 keeps the full path. Execute is not refreshed here;
  // the callers do that once, after their last row.
  const int row = file_list->rowCount();
  file_list->insertRow(row);
  set_cell(file_list, row, 0, file.filename().string());
  set_cell(file_list, row, 1, file.string());
  yield_once();
}

common::StringList script::file_rows() const {
  common::StringList rows;
  for (int r = 0; r < file_list->rowCount(); ++r) rows.push_back(cell(file_list, r, 1));
  return rows;
}

void script::select_file_row(int row) {
  file_list->selectRow(row);
  // selectRow emits no signal when the row is already selected, so the refresh is made explicitly
  // as well.
  refresh_execute();
}

void script::file_list_DropObject(const std::vector<common::Path>& files) {
  if (files.empty()) return;
  // New files go below those already listed, and a file listed before is added a second time. The
  // last new row becomes the current one.
  for (const common::Path& f : files) add_file_row(f);
  crow = file_list->rowCount() - 1;
  select_file_row(crow);
}

bool script::file_list_CellClick(int row) {
  crow = row;
  return false;
}

void script::PushButton4_Action() {
  const std::vector<std::string> files = prompter().openFiles(
      "Select PDF files to combine", common::desktop_folder().string(), common::pdf_file_type().dialog_filter());
  // An empty result from the dialog changes nothing, because file_list_DropObject returns at once.
  file_list_DropObject(std::vector<common::Path>(files.begin(), files.end()));
}

namespace {
// Exchanges the texts of both columns and leaves the items in place, so name and path travel
// together.
void swap_rows(QTableWidget* t, int a, int b) {
  for (int c = 0; c < 2; ++c) {
    const std::string x = cell(t, a, c);
    set_cell(t, a, c, cell(t, b, c));
    set_cell(t, b, c, x);
  }
}
}  // namespace

// Both callers check that crow and the target are real rows. As crow follows the file, repeated
// presses carry the same file on: from row 2 up to 1, then to 0.
void script::move_file_row(int to) {
  swap_rows(file_list, crow, to);
  crow = to;
  select_file_row(crow);
}

void script::PushButton3_Action() {
  // -1 means no current row. With four rows, row 3 is the last and 3 + 1 >= 4 stops the move.
  if (crow < 0 || crow + 1 >= file_list->rowCount()) return;
  move_file_row(crow + 1);
}

void script::PushButton2_Action() {
  if (crow <= 0 || crow >= file_list->rowCount()) return;
  move_file_row(crow - 1);
}

void script::PushButton1_Action() {
  if (file_list->rowCount() == 0 || crow < 0 || crow >= file_list->rowCount()) return;
  file_list->removeRow(crow);
  if (file_list->rowCount() > 0) {
    // The next file moves up into the freed row, so crow normally stays. After the last row goes
    // it steps back: with three rows and crow 2, two rows remain and crow becomes 1.
    if (crow >= file_list->rowCount()) crow = file_list->rowCount() - 1;
    select_file_row(crow);
  } else {
    crow = -1;
    refresh_execute();
  }
}

void script::PushButton5_Action() {
  // crow keeps its old value; the move and remove handlers test it against the row count, and with
  // no rows each of them returns.
  file_list->setRowCount(0);
  refresh_execute();
}

// ---------------------------------------------------------------------------------------------
// The run driver.

void script::file_list_Change() { refresh_execute(); }

// The number typed here shapes both its own label and the caption of Execute, hence the refresh.
void script::no_files_TextChange() {
  no_files_label->setText(q(script_format::files_at_a_time_label(no_files->text().toStdString())));
  refresh_execute();
}

// The common end of changes to the file list or the group size: Execute needs at least one file
// and a chosen script that exists on disk, and its caption depends on both the file count and the
// group size.
void script::refresh_execute() {
  const auto rows = static_cast<std::size_t>(file_list->rowCount());
  execute_button->setEnabled(rows > 0 && chosen_script_exists());
  execute_button->setText(q(script_format::execute_caption(rows, no_files->text().toStdString())));
}

bool script::var_list_CellClick(int row, int column) {
  if (row < 0 || row >= var_list->rowCount()) return false;
  if (column == 0) {
    // A click on the key edits the value in the separate input window. common::input_text carries
    // it in and brings it back, and show_modal returns only when that window is done.
    common::input_text = cell(var_list, row, 1);
    show_modal(*get_input_instance());
    set_cell(var_list, row, 1, common::input_text);
  } else {
    // editItem needs an item to work on, and a cell that was never filled has none.
    if (!var_list->item(row, 1)) set_cell(var_list, row, 1, "");
    var_list->editItem(var_list->item(row, 1));
  }
  return false;
}

void script::execute_button_Action() { do_script(); }

// run_ does the work and comes back to this window through the functions below for its files,
// variables and controls.
void script::do_script() { run_.do_script(); }

bool script::do_action() { return run_.do_action(); }

// ---------------------------------------------------------------------------------------------
// What a run reads and sets of the window.

std::string script::files_at_a_time() const { return no_files->text().toStdString(); }

void script::set_files_at_a_time(const std::string& text) { no_files->setText(q(text)); }

std::vector<std::pair<std::string, std::string>> script::variables() const {
  std::vector<std::pair<std::string, std::string>> rows;
  for (int r = 0; r < var_list->rowCount(); ++r) rows.emplace_back(cell(var_list, r, 0), cell(var_list, r, 1));
  return rows;
}

void script::list_files(const common::PathList& files) {
  // Replaces the list instead of adding to it. An empty set of files leaves no rows, and the
  // refresh then disables Execute.
  file_list->setRowCount(0);
  for (const common::Path& f : files) add_file_row(f);
  refresh_execute();
}

bool script::choose_script(const std::string& name) {
  // A name that is not found has index -1 and so chooses row 0, the prompt, and gives false. Index
  // 4 chooses row 5.
  const int row = common::index_of(script_array, name) + 1;
  choose_script_row(row);
  return row > 0;
}

void script::press_execute() {
  // click() does nothing on a disabled button, so it is enabled first. The handler is connected
  // directly, so the run is started before this returns.
  execute_button->setEnabled(true);
  execute_button->click();
}

void script::script_gone() {
  // Empties the rows and both vectors together so that their indexes keep matching; the chosen row
  // of the combo box is not touched.
  sequence->clear();
  seq_name.clear();
  seq_params.clear();
  var_list->setRowCount(0);
  execute_button->setEnabled(false);
}

bool ToolSteps::is_open(const std::string& module) const { return module_host::isModuleOpen(module); }

void ToolSteps::open(const std::string& module) { module_host::openModuleWindow(module); }

void ToolSteps::press(const std::string& button) {
  // Without a press step set by the launcher the request is dropped silently.
  if (launcher_steps().press) launcher_steps().press(button);
}

// ---------------------------------------------------------------------------------------------
// Hot folders.

void script::PushButton10_Action() {
  // The timer itself is the on/off state, so no separate flag has to be kept in step with it.
  if (!check_input->isActive()) {
    check_input->start();
    PushButton10->setText("Disable Hot Folders");
  } else {
    check_input->stop();
    PushButton10->setText("Enable Hot Folders");
  }
}

void script::check_input_Action() { hot_action(); }

void script::hot_action() { jobs_.hot_action(); }

// Touches the timer alone: the caption of PushButton10 stays as it was, here and in start_watch.
void script::stop_watch() { check_input->stop(); }

// Starts a full interval, so the next look at the folders comes 1000 ms later.
void script::start_watch() { check_input->start(); }

void script::tell(const std::string& text) {
  // The failures (and what the runs of jobs said) collect in a window of their own while the
  // watch goes on.
  if (!hot_failures) {
    // Made at the first message and owned by this window, so it goes when the window does. Closing
    // it merely hides it, and the next message shows it again with the earlier ones still in it.
    hot_failures = new QDialog(this);
    hot_failures->setWindowTitle("Hot-folder jobs");
    hot_failures->setModal(false);
    hot_failures->resize(600, 300);
    hot_failures_text = new QPlainTextEdit(hot_failures);
    hot_failures_text->setReadOnly(true);
    hot_failures_text->setGeometry(10, 10, 580, 280);
  }
  // The added line feed leaves a blank line between messages.
  hot_failures_text->appendPlainText(q(text + "\n"));
  hot_failures->show();
  hot_failures->raise();
}

std::string script::held(const std::function<void()>& run) {
  // Has to exist for the whole of run(), and its text is taken before the end of the scope
  // destroys it.
  HeldMessages messages;
  run();
  return messages.text();
}

// ---------------------------------------------------------------------------------------------
// The script editor.

bool script::sequence_CellClick(int row) {
  scrow = row;
  return false;
}

bool script::sequence_HeaderPressed() {
  params->setVisible(false);
  return true;
}

namespace {
template <class T>
void swap_at(std::vector<T>& v, int a, int b) {
  // Does no range check; move_step gets indexes that its callers have tested against both the list
  // and seq_name.
  std::swap(v[static_cast<std::size_t>(a)], v[static_cast<std::size_t>(b)]);
}
}  // namespace

void script::PushButton6_Action() {
  const int i = sequence->currentRow();
  if (i < 0 || i >= sequence->count() || i >= static_cast<int>(seq_name.size())) return;
  // takeItem hands the item over to the caller, which must delete it. The same index is then
  // erased from both vectors, so later steps move up in all three alike.
  delete sequence->takeItem(i);
  seq_name.erase(seq_name.begin() + i);
  seq_params.erase(seq_params.begin() + i);
  steps_edited();
}

void script::steps_edited() {
  description->setVisible(true);
  params->setVisible(false);
  // The steps now differ from the file, which still has the old ones, so writing them back is made
  // available.
  modify_script->setEnabled(true);
}

void script::move_step(int to) {
  // Swaps the step in the visible list and in both vectors, then moves scrow and the highlight
  // along, so that another press, or a removal, acts on the same step.
  const QString a = sequence->item(scrow)->text();
  sequence->item(scrow)->setText(sequence->item(to)->text());
  sequence->item(to)->setText(a);
  swap_at(seq_name, scrow, to);
  swap_at(seq_params, scrow, to);
  scrow = to;
  sequence->setCurrentRow(scrow);
  steps_edited();
}

void script::PushButton8_Action() {
  // The step must be a row of the list and an entry of seq_name, and must not be the first. With
  // four steps, scrow may be 1 to 3 here and 0 to 2 for the move down.
  if (scrow <= 0 || scrow > sequence->count() - 1 || scrow >= static_cast<int>(seq_name.size())) return;
  move_step(scrow - 1);
}

void script::PushButton7_Action() {
  if (scrow < 0 || scrow >= sequence->count() - 1 || scrow + 1 >= static_cast<int>(seq_name.size())) return;
  move_step(scrow + 1);
}

// Enabled and red mean edits that no step has received yet; mod_params_Action and a fresh load put
// the button back to black.
void script::set_params_changed(bool changed) {
  mod_params->setEnabled(changed);
  set_caption_colour(mod_params, changed ? QColor(255, 0, 0) : QColor(0, 0, 0));
}

void script::description_TextChange() { set_params_changed(true); }

void script::params_CellTextChange() { set_params_changed(true); }

bool script::params_CellClick(int row, int column) {
  if (row < 0 || row >= params->rowCount()) return false;
  if (column == 0) {
    // Works like var_list_CellClick: a click on the name edits the value in the input window, a
    // click on the value edits it in place.
    common::input_text = cell(params, row, 1);
    show_modal(*get_input_instance());
    if (!common::equals_ci(cell(params, row, 1), common::input_text)) {
      set_cell(params, row, 1, common::input_text);
      set_params_changed(true);
    }
  } else {
    if (!params->item(row, 1)) set_cell(params, row, 1, "");
    params->editItem(params->item(row, 1));
  }
  return false;
}

void script::mod_params_Action() {
  const int i = sequence->currentRow();
  // No highlighted step: no step receives the line.
  if (i < 0 || i >= static_cast<int>(seq_params.size())) return;
  // Rows are joined with "|" as name~value, except "Info", which gives its bare value. The rows
  // file/a.pdf, Info/note and copies/2 become "file~a.pdf|note|copies~2". The line reaches the
  // step in memory, not yet the file.
  std::string line;
  for (int r = 0; r < params->rowCount(); ++r) {
    if (!line.empty()) line += "|";
    if (common::equals_ci(cell(params, r, 0), "Info")) line += cell(params, r, 1);
    else line += cell(params, r, 0) + "~" + cell(params, r, 1);
  }
  seq_params[static_cast<std::size_t>(i)] = line;
  modify_script->setEnabled(true);
  set_params_changed(false);
}

namespace {
std::vector<script_format::Step> steps_of(const common::StringList& names, const common::StringList& params) {
  std::vector<script_format::Step> steps;
  // A step without a matching entry in params gets an empty string, so a shorter params list is
  // never read past its end; surplus entries are ignored.
  for (std::size_t i = 0; i < names.size(); ++i) steps.push_back({names[i], i < params.size() ? params[i] : ""});
  return steps;
}
}  // namespace

void script::modify_script_Action() {
  if (!common::ask_yes_no("Modify existing script ?")) {
    // Answering no drops the edits: the steps come back from the file.
    load_script();
    return;
  }
  if (!c_script->text().isEmpty()) {
    // The follow-up script becomes a last step whose parameters are its name and the group size:
    // "daily" and 5 give "daily|5". Both fields are read before they are cleared, and clearing
    // keeps the step from being added again by the next save.
    seq_name.push_back("continue");
    seq_params.push_back(c_script->text().toStdString() + "|" + no_files->text().toStdString());
    sequence->addItem("continue");
    c_script->clear();
    no_files->clear();
  }
  // The area shows each line break of the stored description (CR LF) as a line feed; the
  // rewrite maps the stored form, so a blank line (CR LF CR LF) stays one ("||").
  const std::string text = common::replace_all(description->toPlainText().toStdString(), "\n", "\r\n");
  std::string line;
  if (!common::equals_ci(text, kNoDescription)) line = "description~" + line_breaks::to_bars(text, ToBars::collapse);
  if (!common::write_file_atomic(common::script_file, script_format::render(line, steps_of(seq_name, seq_params))))
    prompter().message("Unable to write the script file " + common::script_file.filename().string() + ".");
  // Shows what the file now holds. After a failed write the edits in memory are replaced by the
  // file's content.
  load_script();
}

// ---------------------------------------------------------------------------------------------
// Export and import.

void script::write_script_Action() {
  if (common::script_file.empty()) return;
  const std::string chosen =
      prompter().saveFile("Export Script", common::desktop_folder().string(), common::script_file.filename().string(),
                          common::text_file_type().dialog_filter());
  if (chosen.empty()) return;
  // Takes the description and steps as they stand in the window, including edits not yet written
  // to the script file itself.
  const std::string line =
      "Description~" + line_breaks::to_bars(description->toPlainText().toStdString(), ToBars::each_break);
  if (!common::write_file_atomic(chosen, script_format::render(line, steps_of(seq_name, seq_params)))) {
    prompter().message("Unable to write the script file " + common::Path(chosen).filename().string() + ".");
    return;
  }
  prompter().message("Modified script file " + common::script_file.filename().string() + " created.");
}

void script::import_button_Action() {
  const std::string name = new_script->text().toStdString();
  const std::string chosen =
      prompter().openFile("Import Script", common::desktop_folder().string(), common::text_file_type().dialog_filter());
  if (chosen.empty()) return;
  // The script is named by the text typed in new_script, not by the picked file: with "daily"
  // typed, picking x.txt creates daily.sts. The tests run left to right, so the write comes last
  // and only after the name, the free destination and the reading have all succeeded. The contents
  // are copied as they are.
  const common::Path destination = common::scripts_folder / (name + ".sts");
  std::string contents;
  std::error_code ec;
  // An existing script is never overwritten by an import.
  const bool ok = script_format::valid_script_name(name) && common::index_of(script_array, name) < 0 &&
                  !fs::exists(fs::symlink_status(destination, ec)) && common::read_file(chosen, contents) &&
                  common::write_file_atomic(destination, contents);
  if (!ok) {
    prompter().message("Unable to import script file " + common::Path(chosen).filename().string());
    return;
  }
  prompter().message("Script file " + name + " imported.");
  script_array.push_back(name);
  {
    const QSignalBlocker block(scripts);
    scripts->addItem(q(name));
  }
  // Clearing the field hides the description, so it comes before the choice of the new row, which
  // shows the description again and loads the imported steps.
  new_script->clear();
  choose_script_row(scripts->count() - 1);
}
