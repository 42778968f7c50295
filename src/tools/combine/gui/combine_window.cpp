/*
 * Collects PDF paths in a two-column list, lets the operator pick one way of joining them, and
 * hands both to combining::write(). Drops, the file dialog and replayed steps all add rows through
 * add_row(), and do_action() turns rows and boxes into settings, runs the writer and makes the
 * output the new batch. A bold name cell is the only record of a marked row; recount() derives
 * file_count from it. A replay needs set_defaults() first, then apply_script_item() for the
 * recorded items, then the first showEvent(), which adds the remaining batch files, and last
 * script_button_Action().
 */
#include "tools/combine/gui/combine_window.h"

#include <QCheckBox>
#include <QDragEnterEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressBar>
#include <QThread>
#include <QUrl>
#include <algorithm>

#include "common/prompter.h"
#include "controls/grid_cell_paint.h"
#include "controls/help_windows.h"
#include "ui/passing_prompter.h"

namespace {

// Gives other threads a turn between rows. It handles no window events, so no click or paint can
// run in the middle of a loop that calls it.
void yield_once() { QThread::yieldCurrentThread(); }

// Keeps only URLs that name local files; a web link in the same drop is passed over without a
// message. Null data or data without URLs gives an empty list.
std::vector<common::Path> dropped_files(const QMimeData* data) {
  std::vector<common::Path> files;
  if (!data || !data->hasUrls()) return files;
  for (const QUrl& url : data->urls())
    if (url.isLocalFile()) files.emplace_back(url.toLocalFile().toStdString());
  return files;
}

// The step's format has no escaping: these characters would cut a stored constant file.
bool storable(const std::string& text) { return text.find_first_of("|~@^") == std::string::npos; }

}  // namespace

// ---------------------------------------------------------------------------------------------
CombineList::CombineList(QWidget* parent) : QTableWidget(parent) {
  setAcceptDrops(true);
  viewport()->setAcceptDrops(true);
  // DropOnly keeps rows from being dragged out or around, so order changes only through the
  // buttons and the sort.
  setDragDropMode(QAbstractItemView::DropOnly);
}

// Replaces the base class's test, which looks for the table's own item format and would turn away
// files from a file manager.
void CombineList::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
  else event->ignore();
}

// Needed besides the enter handler: Qt asks again while the pointer moves, and the base class
// would judge each position by its item rules.
void CombineList::dragMoveEvent(QDragMoveEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
  else event->ignore();
}

// The list itself adds no rows; it passes the paths to onDrop, so the window can sort, recount and
// reset its boxes in one place. The paths may be empty when no URL was local.
void CombineList::dropEvent(QDropEvent* event) {
  event->acceptProposedAction();
  if (onDrop) onDrop(dropped_files(event->mimeData()));
}

// ---------------------------------------------------------------------------------------------
combine::combine() : ModuleWindow("Combine PDF", "COMBINE PDF") {
  // The list is the input: no file field and no drop hint under the button.
  pdf_file->hide();
  Label11->hide();

  name_sort = new QCheckBox("Sort by File name", tab);
  QFont bold = name_sort->font();
  bold.setBold(true);
  name_sort->setFont(bold);
  name_sort->setGeometry(on_tab(100, 60, 200, 20));
  PushButton4 = new QPushButton("Select files to combine", tab);
  PushButton4->setGeometry(on_tab(100, 84, 200, 24));
  PushButton5 = new QPushButton("C", tab);
  PushButton5->setGeometry(on_tab(310, 84, 30, 24));

  file_list = new CombineList(tab);
  file_list->setGeometry(on_tab(100, 114, 500, 180));
  // Column 0 shows the file name and carries the mark; column 1, under a blank header, holds the
  // full path that settings() gives to the writer.
  file_list->setColumnCount(2);
  file_list->setHorizontalHeaderLabels({"Files to combine", ""});
  file_list->horizontalHeader()->setVisible(true);
  file_list->verticalHeader()->setVisible(false);
  file_list->verticalHeader()->setDefaultSectionSize(20);
  file_list->setColumnWidth(0, 482);
  file_list->horizontalHeader()->setStretchLastSection(true);
  file_list->setSelectionMode(QAbstractItemView::SingleSelection);
  file_list->setSelectionBehavior(QAbstractItemView::SelectRows);
  // The cell texts are the data, so an edited cell would change which file is read.
  file_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  file_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  file_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  file_list->setShowGrid(false);
  use_grid_cell_paint(file_list);

  PushButton1 = new QPushButton("-", tab);
  PushButton1->setGeometry(on_tab(610, 114, 30, 24));
  PushButton2 = new QPushButton("^", tab);
  PushButton2->setGeometry(on_tab(610, 144, 30, 24));
  PushButton3 = new QPushButton("v", tab);
  PushButton3->setGeometry(on_tab(610, 174, 30, 24));
  constant = new QCheckBox("Constant Files", tab);
  constant->setGeometry(on_tab(610, 206, 150, 20));

  add_blank = new QCheckBox("Add a blank to PDFs with odd number of pages", tab);
  add_blank->setGeometry(on_tab(100, 300, 400, 20));

  odd_even = new QCheckBox("Interleave Files", tab);
  odd_even->setGeometry(on_tab(100, 326, 260, 20));
  back_ground = new QCheckBox("Merge Last PDF as Background", tab);
  back_ground->setGeometry(on_tab(100, 351, 260, 20));
  fore_ground = new QCheckBox("Merge Last PDF as Foreground", tab);
  fore_ground->setGeometry(on_tab(100, 376, 260, 20));
  last_pdf = new QCheckBox("Combine each PDF with last PDF", tab);
  last_pdf->setGeometry(on_tab(100, 401, 260, 20));

  Label3 = new QLabel("Join Last PDF on", tab);
  Label3->setGeometry(on_tab(380, 326, 115, 20));
  left_side = new QCheckBox("Left side", tab);
  left_side->setGeometry(on_tab(500, 326, 100, 20));
  right_side = new QCheckBox("Right side", tab);
  right_side->setGeometry(on_tab(610, 326, 100, 20));
  Label4 = new QLabel("Join Last PDF on", tab);
  Label4->setGeometry(on_tab(380, 351, 115, 20));
  top_side = new QCheckBox("Top side", tab);
  top_side->setGeometry(on_tab(500, 351, 100, 20));
  bottom_side = new QCheckBox("Bottom side", tab);
  bottom_side->setGeometry(on_tab(610, 351, 100, 20));

  last_insert = new QCheckBox("Insert Second PDF after page", tab);
  last_insert->setGeometry(on_tab(380, 376, 215, 20));
  after = new QLineEdit(tab);
  after->setGeometry(on_tab(600, 375, 60, 22));
  last_replace = new QCheckBox("Replace pages", tab);
  last_replace->setGeometry(on_tab(380, 401, 120, 20));
  replace_page = new QLineEdit(tab);
  replace_page->setGeometry(on_tab(505, 400, 80, 22));
  Label1->setText("with Second PDF");
  Label1->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  Label1->setGeometry(on_tab(592, 401, 130, 20));
  Label2 = new QLabel("e.g. 5 or 10-15", tab);
  Label2->setGeometry(on_tab(485, 423, 120, 18));
  Label2->setAlignment(Qt::AlignCenter);

  join_hor = new QCheckBox("Join PDFs Hor.", tab);
  join_hor->setGeometry(on_tab(100, 446, 150, 20));
  join_ver = new QCheckBox("Join PDFs Ver.", tab);
  join_ver->setGeometry(on_tab(260, 446, 150, 20));

  action_button->setText("Combine PDF");
  action_button->setGeometry(on_tab(248, 470, 396, 66));
  progress->setGeometry(on_tab(259, 512, 374, 20));

  // These names are also the keys of the recorded step: script_params() writes them and
  // apply_script_item() looks them up. Renaming one makes steps stored earlier lose that setting.
  for (auto [b, name] : {std::pair{name_sort, "name_sort"},
                         {constant, "constant"},
                         {add_blank, "add_blank"},
                         {odd_even, "odd_even"},
                         {back_ground, "back_ground"},
                         {fore_ground, "fore_ground"},
                         {last_pdf, "last_pdf"},
                         {join_hor, "join_hor"},
                         {join_ver, "join_ver"},
                         {left_side, "left_side"},
                         {right_side, "right_side"},
                         {top_side, "top_side"},
                         {bottom_side, "bottom_side"},
                         {last_insert, "last_insert"},
                         {last_replace, "last_replace"}})
    b->setObjectName(name);

  constexpr const char* at_least = "Atleast two files should be selected.";
  // Each entry holds the box, whether it needs exactly two rows instead of at least two, the
  // refusal text, and the position field it enables, if it has one. Boxes listed here exclude each
  // other; name_sort, constant and add_blank are absent and so can go with any operation.
  rules_ = {
      {odd_even, false, at_least, nullptr},
      {last_pdf, false, "Atlease two files should be selected.", nullptr},
      {last_insert, true, "Two files should be selected.", after},
      {last_replace, true, "Two files should be selected.", replace_page},
      {back_ground, false, at_least, nullptr},
      {fore_ground, false, at_least, nullptr},
      {left_side, false, at_least, nullptr},
      {top_side, false, at_least, nullptr},
      {right_side, false, at_least, nullptr},
      {bottom_side, false, at_least, nullptr},
      {join_hor, false, at_least, nullptr},
      {join_ver, false, at_least, nullptr},
  };

  // The frame's hidden button gives way to the list-based step start.
  script_button->disconnect(this);
  connect(script_button, &QPushButton::clicked, this, [this] { script_button_Action(); });
  file_list->onDrop = [this](const std::vector<common::Path>& files) { file_list_DropObject(files); };
  connect(file_list, &QTableWidget::cellClicked, this, [this](int r, int c) { file_list_CellClick(r, c); });
  connect(PushButton1, &QPushButton::clicked, this, [this] { PushButton1_Action(); });
  connect(PushButton2, &QPushButton::clicked, this, [this] { PushButton2_Action(); });
  connect(PushButton3, &QPushButton::clicked, this, [this] { PushButton3_Action(); });
  connect(PushButton4, &QPushButton::clicked, this, [this] { PushButton4_Action(); });
  connect(PushButton5, &QPushButton::clicked, this, [this] { PushButton5_Action(); });
  // Runs after rules_ is filled, or no box would be connected. The lambda takes a copy of the box
  // pointer, not the loop's reference, and the handler finds the rule again from it.
  for (const BoxRule& r : rules_) {
    QCheckBox* box = r.box;
    connect(box, &QCheckBox::toggled, this, [this, box] { operation_box_Action(box); });
  }
}

combine* combine_instance() {
  // QPointer becomes null when the window is deleted, so the static never keeps a dangling address
  // between calls.
  static QPointer<combine> window;
  return module_instance(window);
}

QDialog* combine::help_window() { return help_combine_instance(); }

// ---- Rows ----------------------------------------------------------------------------------
int combine::row_count() const { return file_list->rowCount(); }

std::string combine::row_name(int row) const {
  const auto* item = file_list->item(row, 0);
  return item ? item->text().toStdString() : std::string();
}

std::string combine::row_path(int row) const {
  const auto* item = file_list->item(row, 1);
  return item ? item->text().toStdString() : std::string();
}

bool combine::row_marked(int row) const {
  const auto* item = file_list->item(row, 0);
  return item && item->font().bold();
}

// Appends an unmarked row. A caller that rebuilds rows has to set the mark again, as
// sort_by_name() does.
void combine::add_row(const std::string& name, const std::string& path) {
  const int row = file_list->rowCount();
  file_list->insertRow(row);
  file_list->setItem(row, 0, new QTableWidgetItem(QString::fromStdString(name)));
  file_list->setItem(row, 1, new QTableWidgetItem(QString::fromStdString(path)));
}

// Changes only the font; a caller that relies on file_count must call recount() afterwards. A row
// without a name cell is ignored.
void combine::set_marked(int row, bool marked) {
  auto* item = file_list->item(row, 0);
  if (!item) return;
  QFont f = item->font();
  f.setBold(marked);
  item->setFont(f);
}

void combine::swap_rows(int a, int b) {
  // Texts and marks move together: a constant file stays constant wherever it goes.
  for (int c = 0; c < 2; ++c) {
    // Both items leave the table before either is put back: setItem() deletes the item it replaces
    // and does not accept one the table still owns.
    QTableWidgetItem* x = file_list->takeItem(a, c);
    QTableWidgetItem* y = file_list->takeItem(b, c);
    file_list->setItem(a, c, y);
    file_list->setItem(b, c, x);
  }
}

void combine::sort_by_name() {
  struct Row {
    QString name, path;
    bool marked;
  };
  std::vector<Row> rows;
  for (int r = 0; r < row_count(); ++r)
    rows.push_back({file_list->item(r, 0)->text(), file_list->item(r, 1)->text(), row_marked(r)});
  std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
    return QString::compare(a.name, b.name, Qt::CaseInsensitive) < 0;
  });
  file_list->setRowCount(0);
  for (const Row& r : rows) {
    add_row(r.name.toStdString(), r.path.toStdString());
    set_marked(row_count() - 1, r.marked);
  }
}

// Counts afresh instead of adjusting by one, so removals, sorts and toggles can all use it.
// script_params() writes the row list only when this count is above zero.
void combine::recount() {
  file_count = 0;
  for (int r = 0; r < row_count(); ++r) file_count += row_marked(r) ? 1 : 0;
}

// ---- List handlers ---------------------------------------------------------------------------
void combine::file_list_DropObject(const std::vector<common::Path>& files) {
  // A drop without local files leaves the list and the chosen operation untouched.
  if (files.empty()) return;
  for (const common::Path& f : files) {
    add_row(f.filename().string(), f.string());
    yield_once();
  }
  // Makes the last row current, so the row buttons work after a drop without a click first.
  crow = row_count() - 1;
  if (name_sort->isChecked()) sort_by_name();
  recount();
  // An operation chosen for the old list may not suit the longer one: with two rows and
  // last_insert checked, one more file breaks the exactly-two rule.
  do_clear();
}

bool combine::file_list_CellClick(int row, int /*column*/) {
  crow = row;
  // A click anywhere on a row marks or unmarks the row; only the name cell carries the mark.
  if (constant->isChecked() && row >= 0 && row < row_count()) {
    set_marked(row, !row_marked(row));
    recount();
  }
  return false;
}

// crow keeps its value, so the next press removes the row that moved up: with crow 1 in four rows,
// old row 2 is now row 1. After the last row is removed crow equals the row count and the guard
// stops further presses.
void combine::PushButton1_Action() {
  if (crow < 0 || crow >= row_count()) return;
  file_list->removeRow(crow);
  recount();
}

// The top row has nowhere to go. crow follows the moved file, so repeated presses carry the same
// file upwards.
void combine::PushButton2_Action() {
  if (crow <= 0 || crow >= row_count()) return;
  swap_rows(crow, crow - 1);
  --crow;
  file_list->selectRow(crow);
}

// The limit is one less than the row count because the last row has no neighbour below to swap
// with.
void combine::PushButton3_Action() {
  if (crow < 0 || crow >= row_count() - 1) return;
  swap_rows(crow, crow + 1);
  ++crow;
  file_list->selectRow(crow);
}

void combine::PushButton4_Action() {
  const std::vector<std::string> files = prompter().openFiles(
      "Select PDF files to combine", common::desktop_folder().string(), common::pdf_file_type().dialog_filter());
  for (const std::string& f : files) {
    const common::Path p(f);
    add_row(p.filename().string(), p.string());
    yield_once();
  }
  // Sorts the whole list, not just the new files, so an order made with the row buttons is lost
  // while the box is checked.
  if (name_sort->isChecked()) sort_by_name();
  recount();
  do_clear();
}

void combine::PushButton5_Action() {
  file_list->setRowCount(0);
  recount();
  odd_even->setChecked(false);
  last_pdf->setChecked(false);
  last_insert->setChecked(false);
  last_replace->setChecked(false);
  after->clear();
  replace_page->clear();
}

// ---- Operation boxes ---------------------------------------------------------------------------
void combine::operation_box_Action(QCheckBox* box) {
  // A replayed step sets the boxes exactly as recorded.
  if (mode_is("r")) return;
  const auto rule = std::find_if(rules_.begin(), rules_.end(), [box](const BoxRule& r) { return r.box == box; });
  if (rule == rules_.end()) return;
  // Also reached when code unchecks a box, so clearing and disabling the position field happens
  // here for refusals and for switches between operations alike.
  if (!box->isChecked()) {
    if (rule->field) {
      rule->field->clear();
      rule->field->setEnabled(false);
    }
    return;
  }
  // The count is tested at the moment of checking. With three rows and last_pdf off, last_insert
  // is refused, while odd_even is accepted.
  const int rows = row_count();
  bool refused;
  if (box == last_pdf) refused = rows < 2;
  else refused = !last_pdf->isChecked() && (rule->exactly_two ? rows != 2 : rows < 2);
  if (refused) {
    prompter().message(rule->message);
    // Emits toggled again and re-enters this handler, whose unchecked branch resets the field.
    box->setChecked(false);
    return;
  }
  // Each box that was on re-enters this handler and takes the unchecked branch. That branch
  // touches no other box, so the recursion ends one level down.
  for (const BoxRule& other : rules_)
    if (other.box != box) other.box->setChecked(false);
  if (rule->field) {
    rule->field->setEnabled(true);
    rule->field->setFocus();
  }
}

// Leaves name_sort, add_blank and constant as they are, so they carry over to the next list.
void combine::do_clear() {
  for (QCheckBox* b :
       {back_ground, fore_ground, odd_even, last_pdf, left_side, right_side, top_side, bottom_side, last_insert})
    b->setChecked(false);
  // Unchecking a box that is already off emits no signal, and in a replay the handler returns
  // early, so the field needs its own clear.
  after->clear();
  last_replace->setChecked(false);
  replace_page->clear();
}

// ---- Run ---------------------------------------------------------------------------------------
combining::Operation combine::chosen_operation() {
  // Starts from plain combining and lets each later test override the earlier ones. This matters
  // in a replay, where boxes do not exclude each other: odd_even with join_hor gives 7. The
  // numbers must match the Operation values because of the cast, and success_message() and
  // failure_message() read choice, so this has to run before them.
  choice = 0;
  if (odd_even->isChecked()) choice = 1;
  if (last_pdf->isChecked()) choice = 2;
  if (last_insert->isChecked()) choice = 3;
  if (last_replace->isChecked()) choice = 4;
  if (back_ground->isChecked() || fore_ground->isChecked()) choice = 5;
  if (left_side->isChecked() || top_side->isChecked() || right_side->isChecked() || bottom_side->isChecked())
    choice = 6;
  if (join_hor->isChecked() || join_ver->isChecked()) choice = 7;
  return static_cast<combining::Operation>(choice);
}

combining::CombineSettings combine::settings() {
  combining::CombineSettings s;
  // Files go in by row number, so the index the writer passes to `taken` is the table row to mark.
  for (int r = 0; r < row_count(); ++r) s.files.emplace_back(row_path(r));
  s.add_blank = add_blank->isChecked();
  s.back_ground = back_ground->isChecked();
  s.fore_ground = fore_ground->isChecked();
  s.left_side = left_side->isChecked();
  s.right_side = right_side->isChecked();
  s.top_side = top_side->isChecked();
  s.bottom_side = bottom_side->isChecked();
  // join_ver is not passed on: once Attach is chosen, join_hor being false means stacked, and
  // join_hor wins if both are set.
  s.join_hor = join_hor->isChecked();
  s.after = after->text().toStdString();
  s.replace_page = replace_page->text().toStdString();
  s.taken = [this](int row) {
    set_marked(row, true);
    // repaint() draws at once. The writer runs inside this window's handler, so an ordinary update
    // request would wait until the run is over.
    file_list->viewport()->repaint();
  };
  return s;
}

// Relies on choice from the last chosen_operation(). Case 2 gives a count instead of a name
// because it can write several outputs; the default covers both 6 and 7.
std::string combine::success_message(const combining::CombineResult& r, int rows) const {
  const std::string name = r.output.filename().string();
  switch (choice) {
    case 0: return std::to_string(rows) + " PDFs combined in " + name;
    case 1: return "Interleaved PDF named " + name + " created.";
    case 2: return std::to_string(r.written) + " combined PDFs created.";
    case 3: return "Inserted PDF named " + name + " created.";
    case 4: return "Replaced PDF named " + name + " created.";
    case 5: return "Merged PDF named " + name + " created.";
    default: return "Joined PDF named " + name + " created.";
  }
}

std::string combine::failure_message() const {
  switch (choice) {
    case 0: return "Unable to combine PDFs";
    case 1: return "Unable to interleave PDFs";
    case 2: return "Unable to interleave last PDF";
    case 3: return "Unable to insert pages PDF";
    case 4: return "Unable to replace pages in PDF";
    case 5: return "Unable to merge PDFs";
    default: return "Unable to join PDFs";
  }
}

void combine::do_action() {
  start_run();
  file_names.clear();
  // Builds the recorded row list before the writer runs, because the `taken` callback marks rows
  // too and would make every file it reports look constant.
  if (mode_is("n")) {
    recount();
    for (int r = 0; r < row_count(); ++r) {
      if (!row_marked(r)) {
        // An empty name stands for a file from the batch at replay. An unmarked row followed by a
        // constant a.pdf in /in is recorded as "^^@a.pdf^/in/a.pdf".
        file_names.push_back("^^");
      } else if (!storable(row_name(r)) || !storable(row_path(r))) {
        file_names.clear();
        prompter().message("The constant file " + row_name(r) +
                           " cannot be recorded: its name or folder holds one of the characters | ~ @ ^.");
        return;
      } else {
        file_names.push_back(row_name(r) + "^" + row_path(r));
      }
      yield_once();
    }
  }
  if (refuses_recording()) return;
  const combining::Operation op = chosen_operation();
  const combining::CombineSettings s = settings();
  // Bad settings leave the list and the boxes as they are.
  if (const std::string refusal = combining::settings_error(op, s); !refusal.empty()) {
    refuse_step(refusal);
    return;
  }
  // The copy keeps the original batch for refuse_step() if a replay fails. The shared list is
  // emptied so that on success the output takes the place of its sources for later steps.
  const common::PathList batch = common::input_files;
  common::input_files.clear();
  last_written.clear();
  // The writer's messages are counted, so the window knows whether the writer has already told
  // the operator why it stopped; in a script run they are held back to become the batch's reason.
  HeldMessages ui(mode_is("r"));
  combining::CombineResult result;
  const bool ok = combining::write(op, s, common::engine(), ui, feedback(), result);
  ui.restore();
  if (mode_is("r") && (!ok || ui.count > 0)) {
    // A file left out or a failed output: the batch's files go no further, since later steps
    // would work on a missing or incomplete file.
    const std::string held = ui.text();
    // The writer's own words are preferred as the batch's reason; the general sentence is used
    // only when it said nothing.
    const std::string cause = held.empty() ? failure_message() : held;
    file_list->setRowCount(0);
    refuse_step(cause, batch);
    return;
  }
  // Returns before the list is emptied, so the operator can correct a position, such as a page
  // beyond the first file, and run again.
  if (result.refused) return;
  const int rows = row_count();
  if (ok) {
    pdf_out = result.output;
    last_written = result.output;
    common::input_files.push_back(result.output);
    if (!mode_is("r")) prompter().message(success_message(result, rows));
    for (const std::string& note : result.notes) prompter().message(note);
  } else if (ui.count == 0) {
    // Reached when the writer failed without a message, as with an interleave the operator
    // declined; otherwise a second message would repeat the failure.
    prompter().message(failure_message());
  }
  // file_count and file_names are deliberately not refreshed here: script_params() still needs
  // them to describe the rows now gone.
  file_list->setRowCount(0);
  // Has to come before do_clear(), since the recorded parameters are read from the boxes and
  // fields that it resets.
  if (mode_is("n")) write_script();
  do_clear();
  if (common::script_wait) {
    close();
    common::script_wait = false;
  }
  // With an error code, exists() answers false on a file system error instead of throwing out of
  // the handler.
  std::error_code ec;
  if (ok && common::view_imposed && std::filesystem::exists(last_written, ec)) viewer()(last_written);
}

// ---- Script step -------------------------------------------------------------------------------
void combine::script_button_Action() {
  // The list takes no files of its own, yet a replayed step still needs a batch.
  if (common::input_files.empty()) return;
  // showEvent() found too few batch files for the recorded rows. Stopping here keeps the base
  // handler from starting a run on an incomplete list.
  if (!load_error_.empty()) {
    refuse_step(load_error_);
    return;
  }
  ModuleWindow::script_button_Action();
}

// Must run before a step's items are applied. A run_pos_ left from an earlier step would skip
// batch files, and an old missing_ or load_error_ would refuse a good step.
void combine::set_defaults() {
  file_list->setRowCount(0);
  run_pos_ = 0;
  missing_ = 0;
  load_error_.clear();
}

void combine::showEvent(QShowEvent* event) {
  // A window can be shown many times, for instance after being minimised; only the first show sets
  // up the list.
  const bool first = !shown_once_;
  shown_once_ = true;
  ModuleWindow::showEvent(event);
  if (!first) return;
  // Marks set by hand serve only to record constant files, so the box is offered only in the mode
  // that writes a step.
  constant->setVisible(mode_is("n"));
  if (!mode_is("r")) return;
  // The batch files no run-time entry took follow the recorded rows.
  for (; run_pos_ < common::input_files.size(); ++run_pos_) {
    const common::Path& f = common::input_files[run_pos_];
    add_row(f.filename().string(), f.string());
    yield_once();
  }
  file_list->repaint();
  // Sorts after the remaining batch files are added, so recorded rows and batch files are ordered
  // together.
  if (name_sort->isChecked()) sort_by_name();
  // With two batch files and three empty-name entries, run_pos_ reaches 2 and missing_ is 1, so
  // the text says the step takes 3 files but the batch holds 2. The run is refused later, when the
  // step is started.
  if (missing_ > 0)
    load_error_ = "The combine step takes " + std::to_string(common::input_files.size() + missing_) +
                  " files from the batch, but the batch holds " + std::to_string(common::input_files.size()) + ".";
}

void combine::apply_script_item(const step_params::Item& item) {
  for (QCheckBox* b : {name_sort, add_blank, odd_even, back_ground, fore_ground, last_pdf, join_hor, join_ver,
                       left_side, right_side, top_side, bottom_side, last_insert, last_replace}) {
    if (item.is(b->objectName().toStdString())) {
      // The toggled handler does nothing in a replay. If it tested the row count here it could
      // refuse a valid operation, because batch files may not be in the list until showEvent().
      b->setChecked(step_params::flag(item.value));
      b->repaint();
      return;
    }
  }
  if (item.is("after")) {
    after->setText(QString::fromStdString(item.value));
    after->repaint();
  } else if (item.is("replace_page")) {
    replace_page->setText(QString::fromStdString(item.value));
    replace_page->repaint();
  } else if (item.is("file_list")) {
    for (const std::string& entry : common::split(item.value, '@')) {
      // In "a.pdf^/in/a.pdf" the caret is at 5, giving the name a.pdf and a path from position 6.
      // In "^^" it is at 0, so the name is empty and the next batch file is used. An entry without
      // a caret is all name, with an empty path.
      const auto caret = entry.find('^');
      const std::string name = entry.substr(0, caret);
      if (!name.empty()) {
        std::string path;
        // The path ends at a second caret if there is one: "a^b^c" gives length 3 - 1 - 1 = 1, so
        // "b". Without one, find() returns npos, the length stays huge and substr() stops at the
        // end of the entry.
        if (caret != std::string::npos) path = entry.substr(caret + 1, entry.find('^', caret + 1) - caret - 1);
        add_row(name, path);
      } else if (run_pos_ < common::input_files.size()) {
        // Batch files are handed out in order, and run_pos_ tells showEvent() where the unused
        // ones begin.
        const common::Path& f = common::input_files[run_pos_++];
        add_row(f.filename().string(), f.string());
      } else {
        ++missing_;
      }
      yield_once();
    }
    file_list->repaint();
  }
}

std::string combine::script_params() const {
  step_params::Writer w;
  w.flag("name_sort", name_sort->isChecked());
  // Without a constant row no row list is written, so the step fixes no number of files and
  // showEvent() fills the list with the whole batch. With one, each row is written, to keep the
  // constant file's place among the others.
  if (file_count > 0) {
    std::string entries;
    // Entries are joined with @ and their parts with ^, and nothing is escaped; do_action() has
    // already turned away constant names and paths holding these characters.
    for (std::size_t i = 0; i < file_names.size(); ++i) entries += (i ? "@" : "") + file_names[i];
    w.text("file_list", entries);
  }
  for (QCheckBox* b : {add_blank, odd_even, back_ground, fore_ground, last_pdf, join_hor, join_ver, left_side,
                       right_side, top_side, bottom_side, last_insert})
    w.flag(b->objectName().toStdString(), b->isChecked());
  w.text("after", after->text().toStdString());
  w.flag("last_replace", last_replace->isChecked());
  w.text("replace_page", replace_page->text().toStdString());
  return w.line();
}
