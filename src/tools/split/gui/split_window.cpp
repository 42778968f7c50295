/*
 * Builds the page for splitting PDFs, keeps its controls consistent with each other and turns them
 * into the settings that splitting::write_split works from. The parts table holds one cell per
 * part. The type buttons, the "+" and "-" buttons and the count field refill or change it, and
 * filling_ keeps those changes from code out of the cell handler. A run goes through do_action,
 * which normalises typed lengths, settings_error, which can refuse the settings, and write_pdf.
 * script_params records the same controls as one line, and apply_script_item sets them again
 * through the same handlers, so the order of the items matters.
 */
#include "tools/split/gui/split_window.h"

#include <QCheckBox>
#include <QFont>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QThread>
#include <QUrl>
#include <cmath>

#include "common/prompter.h"
#include "controls/grid_cell_paint.h"
#include "controls/help_windows.h"
#include "controls/measure.h"
#include "controls/page_list.h"
#include "tools/split/split_writer.h"

namespace {

QLabel* label(const QString& text, QWidget* parent, const QRect& r, Qt::Alignment align = Qt::AlignLeft) {
  auto* l = new QLabel(text, parent);
  l->setGeometry(r);
  l->setAlignment(align | Qt::AlignVCenter);
  return l;
}

QLineEdit* field(const QString& text, QWidget* parent, const QRect& r) {
  auto* f = new QLineEdit(text, parent);
  f->setGeometry(r);
  f->setAlignment(Qt::AlignRight);
  return f;
}

// Works on a copy of the widget's font, so the family and weight stay and only the size changes.
void set_point_size(QWidget* w, int size) {
  QFont f = w->font();
  f.setPointSize(size);
  w->setFont(f);
}

QString q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

split::split() : ModuleWindow("Split Pages", "SPLIT PAGES") {
  hor_ver = new RadioGroup(this);
  hor_ver->add("Horizontal", tab)->setGeometry(on_tab(300, 70, 110, 20));
  hor_ver->add("Vertical", tab)->setGeometry(on_tab(420, 70, 110, 20));
  hor_ver->member(0)->setChecked(true);
  cover = new QCheckBox("Begins with Cover", tab);
  cover->setGeometry(on_tab(560, 70, 160, 20));

  direction[0] = new QCheckBox("L-R", tab);
  direction[0]->setGeometry(on_tab(300, 96, 80, 20));
  direction[0]->setChecked(true);
  direction[1] = new QCheckBox("R-L", tab);
  direction[1]->setGeometry(on_tab(420, 96, 80, 20));

  GroupBox1 = new QGroupBox(tab);
  GroupBox1->setGeometry(on_tab(290, 120, 360, 36));
  val_type_button = new RadioGroup(this);
  val_type_button->add("Parts", GroupBox1)->setGeometry(10, 8, 80, 20);
  val_type_button->add("%", GroupBox1)->setGeometry(110, 8, 60, 20);
  val_type_button->add("Value (mm)", GroupBox1)->setGeometry(190, 8, 150, 20);
  val_type_button->member(0)->setChecked(true);

  Label12 = label("Split into", tab, on_tab(190, 166, 100, 20), Qt::AlignRight);
  // The table starts without rows; the starting rows of each type come from
  // val_type_button_Action.
  parts = new QTableWidget(0, 1, tab);
  parts->setGeometry(on_tab(300, 166, 120, 120));
  parts->setHorizontalHeaderLabels({"Parts"});
  parts->horizontalHeader()->setStretchLastSection(true);
  parts->verticalHeader()->setVisible(false);
  parts->setShowGrid(false);
  parts->setSelectionMode(QAbstractItemView::SingleSelection);
  parts->setSelectionBehavior(QAbstractItemView::SelectRows);
  parts->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  parts->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Qt opens no editor on its own with this setting. Editing begins only through editItem, in
  // add_part_Action and parts_CellClick, so crow is set before a cell can be edited.
  parts->setEditTriggers(QAbstractItemView::NoEditTriggers);
  use_grid_cell_paint(parts);
  add_part = new QPushButton("+", tab);
  add_part->setGeometry(on_tab(425, 166, 24, 22));
  del_part = new QPushButton("-", tab);
  del_part->setGeometry(on_tab(425, 192, 24, 22));
  clear_parts = new QPushButton("C", tab);
  clear_parts->setGeometry(on_tab(425, 218, 24, 22));

  split_into = field("2", tab, on_tab(460, 166, 50, 22));
  split_into->setReadOnly(true);
  ignore_label1 = label("For Value type, a \"?\" means remaining part", tab, on_tab(460, 192, 330, 20));
  ignore_label = label("Negative values will not be included", tab, on_tab(460, 214, 330, 20));

  olap_label = label("Overlap", tab, on_tab(190, 296, 100, 20), Qt::AlignRight);
  olap = new measure("0", tab);
  olap->setGeometry(on_tab(300, 296, 60, 22));
  olap->setAlignment(Qt::AlignRight);
  olap_mlabel = label("mm", tab, on_tab(365, 296, 40, 20));
  data_file = new QPushButton("Data File - 0", tab);
  data_file->setGeometry(on_tab(560, 296, 120, 22));
  data_file->setVisible(false);

  margin_label = label("Bottom Margin", tab, on_tab(160, 324, 130, 20), Qt::AlignRight);
  margin = field("0", tab, on_tab(300, 324, 60, 22));
  unit_label = label("mm", tab, on_tab(365, 324, 40, 20));
  margin_label1 = label("Font Size", tab, on_tab(400, 324, 70, 20), Qt::AlignRight);
  font_size = field("10", tab, on_tab(475, 324, 40, 22));
  olap_label2 = label("Text", tab, on_tab(520, 324, 40, 20), Qt::AlignRight);
  desc = new QLineEdit(tab);
  desc->setGeometry(on_tab(565, 324, 230, 22));
  Label13 = label("[filename], [page], [date] for substitution", tab, on_tab(400, 348, 395, 20), Qt::AlignHCenter);
  set_point_size(Label13, 12);

  GroupBox2 = new QGroupBox(tab);
  GroupBox2->setGeometry(on_tab(150, 372, 420, 34));
  sides = new RadioGroup(this);
  sides->add("Odd Pages", GroupBox2)->setGeometry(100, 7, 100, 20);
  sides->add("Even Pages", GroupBox2)->setGeometry(200, 7, 100, 20);
  sides->add("All Pages", GroupBox2)->setGeometry(300, 7, 100, 20);
  // "Selected" stands leftmost but is added last, which makes it index 3. sides_Action, the checks
  // for index 2 and the recorded flags depend on this order of adding, not on the places on
  // screen.
  sides->add("Selected", GroupBox2)->setGeometry(10, 7, 90, 20);
  sides->member(2)->setChecked(true);
  pg_no = new page_list(tab);
  pg_no->setGeometry(on_tab(580, 378, 110, 22));
  ignore_other_pages = new QCheckBox("Delete other pages", tab);
  ignore_other_pages->setGeometry(on_tab(700, 378, 140, 20));
  pg_label = label("e.g. 1,5-10,12", tab, on_tab(580, 402, 110, 16), Qt::AlignHCenter);
  set_point_size(pg_label, 10);

  // The frame's own rows move down below the split controls.
  Label1->setGeometry(on_tab(234, 424, 100, 20));
  pdf_file->setGeometry(on_tab(345, 423, 299, 22));
  action_button->setGeometry(on_tab(248, 450, 396, 60));
  progress->setGeometry(on_tab(259, 486, 374, 18));
  Label11->setGeometry(on_tab(100, 512, 700, 20));
  action_button->setText("Split Pages");

  // Handlers last: the form's own values run none of them.
  hor_ver->Action = [this](int i) { hor_ver_Action(i); };
  // Both boxes report to the same handler, which makes the pair behave like two radio buttons.
  for (int i = 0; i < 2; ++i) connect(direction[i], &QCheckBox::toggled, this, [this, i] { direction_Action(i); });
  val_type_button->Action = [this](int i) { val_type_button_Action(i); };
  connect(add_part, &QPushButton::clicked, this, [this] { add_part_Action(); });
  connect(del_part, &QPushButton::clicked, this, [this] { del_part_Action(); });
  connect(clear_parts, &QPushButton::clicked, this, [this] { clear_parts_Action(); });
  connect(parts, &QTableWidget::cellClicked, this, [this](int r, int c) { parts_CellClick(r, c); });
  connect(parts, &QTableWidget::cellChanged, this, [this](int r, int c) {
    if (!filling_) parts_CellTextChange(r, c);
  });
  connect(split_into, &QLineEdit::textChanged, this, [this] { split_into_TextChange(); });
  sides->Action = [this](int i) { sides_Action(i); };
  connect(margin, &QLineEdit::textChanged, this, [this] { margin_TextChange(margin); });
  // The font size shares the margin's handler: emptying either field removes the text that needs
  // both.
  connect(font_size, &QLineEdit::textChanged, this, [this] { margin_TextChange(font_size); });
  connect(desc, &QLineEdit::textChanged, this, [this] { desc_TextChange(); });
  connect(data_file, &QPushButton::clicked, this, [this] { data_file_Action(); });
  action_button->onDrop = [this](const QMimeData* d) { action_button_DropObject(d); };
}

split* split_instance() {
  // A QPointer turns null by itself when the window is deleted, so this static never keeps a
  // dangling address.
  static QPointer<split> window;
  return module_instance(window);
}

// ---------------------------------------------------------------------------------------------
std::vector<std::string> split::cells() const {
  std::vector<std::string> out;
  for (int r = 0; r < parts->rowCount(); ++r) {
    const QTableWidgetItem* item = parts->item(r, 0);
    // A row without an item still yields an empty string, so the index in the result stays equal
    // to the row and part k is always at k - 1.
    out.push_back(item ? item->text().toStdString() : std::string());
  }
  return out;
}

void split::set_cell(int row, const QString& text) {
  // A row that has no item is passed over without a word. The caller sets filling_ if the change
  // must not run the cell handler.
  if (QTableWidgetItem* item = parts->item(row, 0)) item->setText(text);
}

void split::clear_rows() {
  filling_ = true;
  parts->setRowCount(0);
  filling_ = false;
}

// Adds a row without running parts_CellTextChange. Without the guard, typing 5 in the Parts type
// would go wrong at the first row: the handler would write 1 into split_into, and that change
// would start the rebuild again for one part. The flag is simply cleared at the end, not restored,
// so a caller can't hold it set across several calls.
void split::append_row(const QString& text) {
  filling_ = true;
  const int r = parts->rowCount();
  parts->insertRow(r);
  auto* item = new QTableWidgetItem(text);
  item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  item->setFlags(item->flags() | Qt::ItemIsEditable);
  // The table takes ownership of the item and deletes it with its row.
  parts->setItem(r, 0, item);
  filling_ = false;
}

// The cover option is offered only for exactly two parts in the Parts type, since the writer
// always cuts a cover into two halves. The tick is removed on each call, even if the option stays
// enabled, so anything that sets cover must do so after the count and the type.
void split::cover_rule() {
  cover->setChecked(false);
  cover->setEnabled(val_type == 0 && common::val(split_into->text().toStdString()) == 2);
}

void split::show_overlap(bool shown) {
  olap_label->setVisible(shown);
  olap->setVisible(shown);
  olap_mlabel->setVisible(shown);
}

// ---------------------------------------------------------------------------------------------
void split::val_type_button_Action(int index) {
  // val_type is set first because cover_rule, called at the end and also through split_into's
  // change signal, reads it.
  val_type = index;
  static const char* headings[] = {"Parts", "Percentage", "Value"};
  parts->setHorizontalHeaderLabels({headings[index]});
  clear_rows();
  if (index == 0) {
    // The two rows are added here as well as by split_into_TextChange, because setText("2") sends
    // no signal when the field already shows 2. If the signal does come, the handler clears the
    // list and builds the same two rows again.
    append_row("1");
    append_row("1");
    split_into->setText("2");
    split_into->setReadOnly(false);
    ignore_label->setVisible(false);
  } else if (index == 1) {
    append_row("50");
    append_row("50");
    split_into->setText("2");
    split_into->setReadOnly(true);
    ignore_label->setVisible(true);
  } else {
    // The Value type starts with an empty list, and settings_refusal turns an empty list down
    // until a part is added.
    split_into->setText("");
    split_into->setReadOnly(true);
    ignore_label->setVisible(true);
  }
  cover_rule();
}

void split::split_into_TextChange() {
  // Only in the Parts type does the number drive the list. In the other types the field merely
  // shows the row count, and a rebuild would wipe out the sizes entered.
  if (val_type_button->isSelected(0)) {
    clear_rows();
    // Past the largest count a page can take, one more row is enough for the refusal.
    for (long long i = 1; i <= common::val(split_into->text().toStdString()) && i <= splitting::kMaxParts + 1; ++i) {
      append_row("1");
      QThread::yieldCurrentThread();
    }
  }
  cover_rule();
}

// Appends a part with a likely value, makes it current and opens its editor at once. In the Value
// type that is "?", the part that takes what remains of the page.
void split::add_part_Action() {
  QString cell;
  if (val_type_button->isSelected(0)) {
    cell = "1";
  } else if (val_type_button->isSelected(2)) {
    cell = "?";
  } else {
    long long r = 100;
    // The suggestion is what is left of 100, cut to a whole number after each row. Rows of 30 and
    // 45 give 70, then 25; a single row of 33.3 gives 66.
    for (const std::string& c : cells()) r = static_cast<long long>(std::trunc(r - common::val(c)));
    cell = QString::number(r);
  }
  append_row(cell);
  crow = parts->rowCount() - 1;
  parts->selectRow(crow);
  show_overlap(parts->rowCount() == 2);
  // write_pdf reads olap even while it is hidden. A value kept from a list of two would otherwise
  // widen every part of a list of three.
  olap->setText("0");
  parts->editItem(parts->item(crow, 0));
}

void split::del_part_Action() {
  if (parts->rowCount() == 0) return;
  // A rebuilt list may leave crow past its end: the last row goes then.
  const int row = crow >= 0 && crow < parts->rowCount() ? crow : parts->rowCount() - 1;
  filling_ = true;
  parts->removeRow(row);
  filling_ = false;
  if (parts->rowCount() > 0) {
    // The last row becomes current, so repeated clicks take rows off the end. With four rows and
    // crow at 1, the second row goes first, then crow is 2, the last of the three left.
    crow = parts->rowCount() - 1;
    parts->selectRow(crow);
  }
  show_overlap(parts->rowCount() == 2);
}

// Goes back through the type buttons with the type in force instead of emptying the table here, so
// the starting rows are defined in one place.
void split::clear_parts_Action() { val_type_button->choose(val_type); }

void split::parts_CellClick(int row, int column) {
  crow = row;
  parts->editItem(parts->item(row, column));
}

// Reached only when a cell is edited by hand, as code that fills the list sets filling_. QLineEdit
// signals a change only if the text differs, so editing a cell while the count is already right
// leaves the list alone. In the Parts type a different count makes split_into_TextChange rebuild
// the rows.
void split::parts_CellTextChange(int, int) { split_into->setText(QString::number(parts->rowCount())); }

void split::hor_ver_Action(int) {
  if (hor_ver->isSelected(0)) {
    direction[0]->setText("L-R");
    direction[1]->setText("R-L");
    direction[0]->setChecked(true);
    direction[1]->setChecked(false);
    margin_label->setText("Bottom Margin");
  } else {
    direction[0]->setText("B-T");
    direction[1]->setText("T-B");
    // Cutting down the page starts at the top by default. Positions are counted from the bottom
    // edge, so that is the second box, and write_pdf then passes from_start as false.
    direction[1]->setChecked(true);
    direction[0]->setChecked(false);
    margin_label->setText("Side Margin");
  }
}

void split::direction_Action(int index) {
  const int other = 1 - index;
  // setChecked signals only a real change, which ends the exchange between the boxes. Ticking box
  // 1 unticks box 0; box 0's handler then asks for box 1 to be ticked, which it is already, and
  // nothing more happens.
  direction[other]->setChecked(!direction[index]->isChecked());
}

// Resets what depends on the page choice, including any text in pg_no, so a page list or a "Delete
// other pages" tick must be set after the choice.
void split::sides_Action(int index) {
  ignore_other_pages->setChecked(false);
  ignore_other_pages->setEnabled(true);
  // Odd and Even travel as words in the page list, so write_pdf and settings_error read these
  // choices through pg_no just like a typed list. The text for All stays unused, because all_pages
  // is set instead.
  static const char* texts[] = {"Odd", "Even", "", ""};
  pg_no->setText(texts[index]);
  pg_no->setEnabled(index == 3);
  // With all pages chosen there are no others to delete.
  if (index == 2) ignore_other_pages->setEnabled(false);
  if (index == 3) pg_no->setFocus();
}

void split::margin_TextChange(QLineEdit* sender) {
  if (sender->text().isEmpty()) desc->setText("");
}

// The text is written into the margin band, so entering text while the margin is empty or zero
// opens a band of 5 mm, converted to the current unit. A margin already set is kept.
void split::desc_TextChange() {
  if (!desc->text().isEmpty() && (margin->text().isEmpty() || common::val(margin->text().toStdString()) == 0))
    margin->setText(q(common::parse_measure("5mm")));
}

void split::data_file_Action() {
  // Cleared before the dialog opens, so a cancelled dialog or an unreadable file leaves no data
  // and the button goes back to 0.
  var_page.clear();
  var_data.clear();
  const std::string file =
      prompter().openFile("", common::desktop_folder().string(), common::text_file_type().dialog_filter());
  if (!file.empty()) {
    std::string text;
    if (common::read_file(file, text)) {
      const common::StringList lines = common::split_lines(common::unify_line_ends(text));
      int read = 0;
      for (std::size_t i = 0; i < lines.size(); ++i) {
        // The line end after the last line starts no line of its own.
        if (i + 1 == lines.size() && lines[i].empty()) break;
        // Each line adds one entry to both lists, which keeps them in step. "3", a tab and "Smith"
        // give "3" and "Smith"; a line without a tab gets an empty second entry.
        const common::StringList fields = common::split(lines[i], '\t');
        var_page << q(fields[0]);
        var_data << q(fields.size() > 1 ? fields[1] : std::string());
        ++read;
        QThread::yieldCurrentThread();
      }
      if (read > 0) desc->setText(desc->text() + "[var]");
    }
  }
  data_file->setText("Data File - " + QString::number(var_data.size()));
}

void split::action_button_DropObject(const QMimeData* mime) {
  action_button->setCaptionColor(QColor(0, 0, 0));
  // Only the first address is tested for being a local file; the whole drop is handed on to the
  // base class.
  if (!mime || !mime->hasUrls() || mime->urls().isEmpty() || !mime->urls().first().isLocalFile()) return;
  int blanks = 0;
  // plan_parts can give the remainder to a single row, so two or more cells without a number of
  // their own stop the drop before any file is taken up.
  for (const std::string& c : cells()) {
    if (common::val(c) == 0) ++blanks;
    QThread::yieldCurrentThread();
  }
  if (blanks >= 2) {
    prompter().message("Only one blank part allowed.");
    return;
  }
  ModuleWindow::action_button_DropObject(mime);
}

// ---------------------------------------------------------------------------------------------
void split::do_action() {
  // Lengths typed with a unit become numbers in the current unit before any file.
  if (val_type_button->isSelected(2)) {
    const std::vector<std::string> rows = cells();
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
      const std::string& cell = rows[r];
      // The last two characters, in lower case, decide whether a unit was typed: "12MM" ends in
      // "mm" and is converted, while "12" is left as a number in the current unit. A cell of one
      // character can't match any unit.
      std::string tail = cell.size() >= 2 ? cell.substr(cell.size() - 2) : cell;
      for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (tail.find("in") != std::string::npos || tail.find("mm") != std::string::npos ||
          tail.find("cm") != std::string::npos || tail.find("pt") != std::string::npos) {
        filling_ = true;
        set_cell(r, q(common::parse_measure(cell)));
        filling_ = false;
      }
    }
  }
  ModuleWindow::do_action();
}

// Checks what can be judged without opening a PDF and returns the text of the refusal, empty if
// there is none.
std::string split::settings_error() {
  // This comes first because the table still holds the list from before the oversized step, and
  // the later checks would pass or refuse the wrong parts.
  if (script_parts_ >= 0)
    return "Split into " + std::to_string(script_parts_) + " parts: at most " + std::to_string(splitting::kMaxParts) +
           " parts per page are possible.";
  // Tested on the typed number, since split_into_TextChange stops adding rows one past the limit.
  // The message can then name the number the user entered.
  if (val_type_button->isSelected(0) && common::val(split_into->text().toStdString()) > splitting::kMaxParts)
    return "Split into " + split_into->text().toStdString() + " parts: at most " +
           std::to_string(splitting::kMaxParts) + " parts per page are possible.";
  if (!sides->isSelected(2) && !writer::is_page_spec(pg_no->text().toStdString()))
    return writer::page_spec_refusal(pg_no->text().toStdString());
  // Only the fields that settings_refusal reads are filled in; the rest keep their defaults.
  splitting::SplitSettings s;
  s.parts = cells();
  s.desc = desc->text().toStdString();
  s.font_size = font_size->text().toStdString();
  return splitting::settings_refusal(s);
}

// Takes a fresh copy of the controls for the current input file, pdf_in, and lets the writer
// report through pdf_out and output_unchanged.
bool split::write_pdf() {
  splitting::SplitSettings s;
  s.input = pdf_in;
  s.horizontal = hor_ver->isSelected(0);
  s.from_start = direction[0]->isChecked();
  s.val_type = val_type;
  s.parts = cells();
  s.overlap = olap->text().toStdString();
  s.margin = margin->text().toStdString();
  s.all_pages = sides->isSelected(2);
  // A page list can be resolved only once the page count is known, so the writer calls this back
  // after opening the input. It reads pg_no at that moment and must not be kept beyond the call.
  s.pages = [this](int n) { return pg_no->pages(n); };
  s.ignore_other_pages = ignore_other_pages->isChecked();
  s.cover = cover->isChecked();
  s.desc = desc->text().toStdString();
  s.font_size = font_size->text().toStdString();
  return splitting::write_split(s, common::engine(), prompter(), feedback(), pdf_out, &output_unchanged);
}

std::string split::one_file_message(const std::string& output_name) const {
  return "Split " + output_name + " file created.";
}

std::string split::several_files_message(int count) const { return std::to_string(count) + " split files created."; }

void split::set_defaults() {
  sides->choose(2);
  // The unit captions are set again here, not just in the constructor, so they follow the current
  // value of common::unit.
  val_type_button->member(2)->setText("Value (" + q(common::unit) + ")");
  olap_mlabel->setText(q(common::unit));
  unit_label->setText(q(common::unit));
  val_type_button->choose(0);
  // Lifts the refusal left by an oversized recorded list; nothing else resets it.
  script_parts_ = -1;
}

void split::apply_script_item(const step_params::Item& item) {
  if (item.is("hor_ver")) {
    hor_ver->setFlags(step_params::flags(item.value, hor_ver->size()), true);
  } else if (item.is("direction")) {
    const std::vector<bool> flags = step_params::flags(item.value, 2);
    // Each change passes through direction_Action, so the boxes stay opposite even for odd input:
    // with both flags set, the second one wins and box 0 ends unticked.
    for (int j = 0; j < static_cast<int>(flags.size()); ++j) direction[j]->setChecked(flags[j]);
  } else if (item.is("val_type_button")) {
    val_type_button->setFlags(step_params::flags(item.value, val_type_button->size()), true);
  } else if (item.is("parts")) {
    // An empty value means no parts at all, not one part with an empty cell.
    const common::StringList rows = item.value.empty() ? common::StringList{} : common::split(item.value, ',');
    if (rows.size() > static_cast<std::size_t>(splitting::kMaxParts)) {
      // Refused when the step runs; the list stays as it was.
      script_parts_ = static_cast<long long>(rows.size());
      return;
    }
    // The count first: in the Parts type its change rebuilds the list as that many plain parts,
    // which must not replace the recorded cells (a part left out, a part of its own size).
    split_into->setText(QString::number(rows.size()));
    clear_rows();
    for (const std::string& r : rows) append_row(q(r));
    parts->repaint();
  } else if (item.is("cover")) {
    cover->setChecked(step_params::flag(item.value));
  } else if (item.is("olap")) {
    olap->setText(q(item.value));
  } else if (item.is("font_size")) {
    font_size->setText(q(item.value));
  } else if (item.is("margin")) {
    margin->setText(q(item.value));
  } else if (item.is("desc")) {
    desc->setText(q(item.value));
  } else if (item.is("sides")) {
    sides->setFlags(step_params::flags(item.value, sides->size()), true);
  } else if (item.is("pg_no")) {
    pg_no->setText(q(item.value));
  } else if (item.is("ignore_other_pages")) {
    ignore_other_pages->setChecked(step_params::flag(item.value));
  }
}

// Joins the cells with commas, the separator that apply_script_item splits on.
std::string split::script_params() const {
  const std::vector<std::string> rows = cells();
  std::string joined;
  for (std::size_t i = 0; i < rows.size(); ++i) joined += (i ? "," : "") + rows[i];
  // The order matters when the line is replayed from left to right. The type resets the parts, a
  // changed part count unticks the cover, and the page choice overwrites pg_no and
  // ignore_other_pages, so each of these stands before what it affects. The margin comes before
  // the text so that the text finds its band already open.
  return step_params::Writer()
      .flags("hor_ver", hor_ver->flags())
      .flags("direction", {direction[0]->isChecked(), direction[1]->isChecked()})
      .flags("val_type_button", val_type_button->flags())
      .text("parts", joined)
      .flag("cover", cover->isChecked())
      .text("olap", olap->text().toStdString())
      .text("font_size", font_size->text().toStdString())
      .text("margin", margin->text().toStdString())
      .text("desc", desc->text().toStdString())
      .flags("sides", sides->flags())
      .text("pg_no", pg_no->text().toStdString())
      .flag("ignore_other_pages", ignore_other_pages->isChecked())
      .line();
}

QDialog* split::help_window() { return help_split_instance(); }
