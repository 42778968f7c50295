/*
 * Builds and runs the window in which sheet and plate presets, the default font and the default
 * unit are edited, then saved, cleared, imported or exported. The name field is the hub: selecting
 * a list row only writes that row's text there, and the field's change handler loads the stored
 * record into the other fields or resets them. The presets live in shared parallel lists of names
 * and records, and each list row shares its index with them, so rows, names and records have to
 * change together. Edits reach the disk through Save, while the enabled state of the save button
 * serves as the mark for unsaved changes. Opening runs through the same handlers as user input, so
 * that mark is cleared as the last step.
 */
#include "presets/gui/defaults_window.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cmath>
#include <utility>

#include "common/common.h"
#include "common/prompter.h"
#include "controls/color_picker.h"
#include "controls/grid_cell_paint.h"
#include "controls/help_windows.h"
#include "controls/measure.h"
#include "controls/select_on_focus.h"
#include "presets/defaults_file.h"

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

// Refills a menu without running its handler, then selects the row naming `current` (case
// ignored; the last such row, else the first row) so the handler runs once for it.
void fill_menu(QComboBox* menu, const common::StringList& items, const std::string& current) {
  {
    // The blocker ends with this inner scope, so the refill is silent but the selection after it
    // is not.
    const QSignalBlocker block(menu);
    menu->clear();
    for (const std::string& item : items) menu->addItem(qs(item));
    // A combo box selects its first item by itself when filled. Going back to -1 makes the later
    // selection of row 0 a real change, without which the handler would not run.
    menu->setCurrentIndex(-1);
  }
  // Later matches overwrite earlier ones. With the items "A", "b", "B" and current "b" the row
  // ends as 2, and with no match it stays 0.
  int row = 0;
  for (std::size_t i = 0; i < items.size(); ++i)
    if (common::equals_ci(items[i], current)) row = static_cast<int>(i);
  if (menu->count() > 0) menu->setCurrentIndex(row);
}
std::string ss(const QString& s) { return s.toStdString(); }

// Stored lengths are shown with two decimals; those that cannot be negative without a sign.
QString shown_length(const std::string& value, bool signed_value) {
  // An empty value has to stay empty instead of turning into "0.00": text in a plate field marks
  // the preset as a plate and switches the sheet fields off.
  if (value.empty()) return {};
  double v = common::val(value);
  // A stored "-2.5" is shown as "-2.50" when signed and as "2.50" otherwise.
  return qs(common::format_fixed(signed_value ? v : std::fabs(v), 2));
}

// Compares the last two characters, so `tail` must be two characters long: "12IN" ends with "in".
// A shorter text is compared whole.
bool ends_with_ci(const QString& text, const char* tail) {
  return text.right(2).compare(QLatin1String(tail), Qt::CaseInsensitive) == 0;
}

QLabel* make_label(QWidget* parent, const QString& text, int x, int y, int w, int h,
                   Qt::Alignment align = Qt::AlignRight | Qt::AlignVCenter) {
  auto* l = new QLabel(text, parent);
  l->setGeometry(x, y, w, h);
  l->setAlignment(align);
  return l;
}

// Builds one preset list. Sorting and dragging are off because a row's index is also its index in
// the shared name and record lists, and single selection lets list_index take the first selected
// item.
QTreeWidget* make_list(QWidget* parent, const QString& heading, int x, int y) {
  auto* l = new QTreeWidget(parent);
  l->setColumnCount(1);
  l->setHeaderLabels({heading});
  l->setRootIsDecorated(false);
  l->setSelectionMode(QAbstractItemView::SingleSelection);
  l->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  l->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  l->setDragDropMode(QAbstractItemView::NoDragDrop);
  l->setSortingEnabled(false);
  l->setGeometry(x, y, 140, 268);
  use_grid_cell_paint(l);
  return l;
}

// These buttons take no focus, so clicking one leaves the keyboard focus in the field being
// edited.
QPushButton* make_bevel(QWidget* parent, const QString& caption, int x, int y, int w, int h) {
  auto* b = new QPushButton(caption, parent);
  b->setGeometry(x, y, w, h);
  b->setFocusPolicy(Qt::NoFocus);
  return b;
}

// Plate fields are created hidden but stay live: their text decides whether a preset is a plate or
// a sheet, and their handlers run although they are not seen.
QLineEdit* make_plate_field(QWidget* parent, int x, int y, int w) {
  auto* f = new QLineEdit(parent);
  f->setGeometry(x, y, w, 22);
  f->setAlignment(Qt::AlignRight);
  f->hide();
  return f;
}

// A QPointer turns null by itself when the window is deleted, which is how defaults_instance knows
// it has to build a new one.
QPointer<defaults> g_window;

}  // namespace

// Two stacked arrow buttons whose clicks are passed on as the Up and Down signals. The Ignored
// size policy drops the buttons' own size hints, so both fit the small area the form gives the
// pair.
preset_arrows::preset_arrows(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::NoFocus);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  up_button = new QToolButton(this);
  up_button->setArrowType(Qt::UpArrow);
  down_button = new QToolButton(this);
  down_button->setArrowType(Qt::DownArrow);
  for (QToolButton* b : {up_button, down_button}) {
    b->setFocusPolicy(Qt::NoFocus);
    b->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    layout->addWidget(b);
  }
  connect(up_button, &QToolButton::clicked, this, &preset_arrows::Up);
  connect(down_button, &QToolButton::clicked, this, &preset_arrows::Down);
}

// ---------------------------------------------------------------------------------------------
// Form.

defaults::defaults(QWidget* parent) : QDialog(parent) {
  build_form();
  connect_handlers();
  // The colour picker's own opening comes before the window's: it selects "None".
  cut_color_picker->Event_Open();
  Event_Open();
}

defaults::~defaults() = default;

// Creates the widgets with their starting values before connect_handlers has run, so none of the
// texts and rows set here reach this window's handlers.
void defaults::build_form() {
  setWindowTitle(QStringLiteral("DEFAULTS"));
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint);
  setFixedSize(900, 600);

  TabPanel1 = new QTabWidget(this);
  TabPanel1->setGeometry(50, 29, 800, 525);
  TabPanel1->addTab(new QWidget(), QStringLiteral("DEFAULTS"));
  TabPanel1->setFocusPolicy(Qt::NoFocus);
  // The controls below lie on the tab's page; they are the window's children placed over it,
  // so their places read in window coordinates.

  help_button = new QPushButton(QStringLiteral("HELP"), this);
  help_button->setGeometry(785, 19, 50, 20);
  Label2 = make_label(this, QStringLiteral("\u00A9 2026 Plivane"), 705, 560, 141, 20);

  paper_names = make_list(this, QStringLiteral("Paper Size"), 202, 140);
  UpDownArrows1 = new preset_arrows(this);
  UpDownArrows1->setGeometry(345, 172, 13, 23);
  del_paper = new QPushButton(QStringLiteral("Delete Paper Size"), this);
  del_paper->setGeometry(202, 415, 140, 20);
  standard_sizes = new QComboBox(this);
  standard_sizes->addItem(QStringLiteral("Add Standard Sizes"));
  for (const auto& s : presets::standard_sizes()) standard_sizes->addItem(QString::fromLatin1(s.name));
  standard_sizes->setCurrentIndex(0);
  standard_sizes->setGeometry(550, 144, 150, 23);
  set_name = new QLineEdit(this);
  set_name->setGeometry(550, 178, 150, 22);
  add_button = new QPushButton(QStringLiteral("Add/Update Setting"), this);
  add_button->setGeometry(501, 450, 250, 20);

  unit = new QComboBox(this);
  unit->addItems({QStringLiteral("mm"), QStringLiteral("in"), QStringLiteral("cm")});
  unit->setCurrentIndex(0);
  unit->setGeometry(550, 212, 150, 20);

  auto place = [this](measure* m, const char* text, int x, int y) {
    m->setText(QString::fromLatin1(text));
    m->setGeometry(x, y, 65, 22);
    m->setAlignment(Qt::AlignRight);
    return m;
  };
  sh_wd = place(new measure(this), "320.00", 550, 248);
  sh_ht = place(new measure(this), "475.00", 635, 248);
  prt_wd = place(new measure(this), "315.00", 550, 279);
  prt_ht = place(new measure(this), "450.00", 635, 279);
  bleed = place(new measure(this), "0.00", 550, 329);
  bleed_length = place(new measure(this), "1.00", 550, 363);
  // `place` returns the base type. The cast back is valid because the object handed in is the
  // measure_n created in the same expression.
  bleed_offset = static_cast<measure_n*>(place(new measure_n(this), "1.00", 649, 363));

  cut_color_picker = new color_picker(this);
  cut_color_picker->setGeometry(550, 397, 97, 20);
  // Hidden mirror of the picker's colour value, kept up to date by cut_color_picker_Change.
  cut_mark_color = new QLineEdit(QStringLiteral("0 0 0 1"), this);
  cut_mark_color->setGeometry(654, 397, 60, 22);
  cut_mark_color->hide();

  struct LabelPlace {
    int x, y;
    Qt::Alignment align;
    bool shown;
  };
  // The last two labels belong to the hidden plate fields. They still follow the unit, since
  // load_units writes to every entry of unit_label.
  const LabelPlace label_places[] = {
      {702, 249, Qt::AlignCenter, true},
      {702, 280, Qt::AlignCenter, true},
      {619, 330, Qt::AlignLeft | Qt::AlignVCenter, true},
      {619, 364, Qt::AlignLeft | Qt::AlignVCenter, true},
      {349, 61, Qt::AlignCenter, false},
      {349, 91, Qt::AlignCenter, false},
  };
  for (const LabelPlace& p : label_places) {
    QLabel* l = make_label(this, QStringLiteral("mm"), p.x, p.y, 31, 20, p.align);
    l->setVisible(p.shown);
    // The first label has a second use: unit_Change reads it to learn which unit the fields were
    // in, so unit_label must not be empty when that handler runs.
    unit_label.push_back(l);
  }

  plate_names = make_list(this, QStringLiteral("Plate Size"), 53, 140);
  plate_names->hide();
  UpDownArrows2 = new preset_arrows(this);
  UpDownArrows2->setGeometry(70, 94, 13, 23);
  UpDownArrows2->hide();
  del_plate = new QPushButton(QStringLiteral("Delete Plate Size"), this);
  del_plate->setGeometry(54, 415, 140, 20);
  del_plate->hide();
  pl_wd = make_plate_field(this, 197, 60, 65);
  pl_ht = make_plate_field(this, 282, 60, 65);
  pl_o = make_plate_field(this, 197, 91, 63);
  pl_g = make_plate_field(this, 282, 91, 63);

  font_menu = new QComboBox(this);
  font_menu->setGeometry(550, 82, 194, 20);
  style_menu = new QComboBox(this);
  style_menu->setGeometry(552, 114, 116, 20);
  font_size = new QLineEdit(this);
  font_size->setGeometry(680, 114, 43, 22);
  font_size->setAlignment(Qt::AlignRight);

  save_button = make_bevel(this, QStringLiteral("Save Defaults"), 552, 491, 145, 50);
  clear_button = make_bevel(this, QStringLiteral("Clear Defaults"), 202, 462, 140, 30);
  export_button = make_bevel(this, QStringLiteral("Export Defaults"), 119, 504, 140, 30);
  import_button = make_bevel(this, QStringLiteral("Import Defaults"), 274, 504, 140, 30);

  Label6 = make_label(this, QStringLiteral("Default Font"), 440, 83, 100, 20);
  Label7 = make_label(this, QStringLiteral("Default Style & Size"), 410, 115, 130, 20);
  Label1 = make_label(this, QStringLiteral("Name"), 440, 179, 100, 20);
  Label3 = make_label(this, QStringLiteral("Units"), 501, 213, 39, 20);
  Label32 = make_label(this, QStringLiteral("Sheet Size"), 472, 251, 68, 20);
  xlabel = make_label(this, QStringLiteral("x"), 616, 249, 20, 20, Qt::AlignCenter);
  Label30 = make_label(this, QStringLiteral("Print Size"), 472, 282, 68, 20);
  xlabel2 = make_label(this, QStringLiteral("x"), 615, 280, 20, 20, Qt::AlignCenter);
  Label28 = make_label(this, QStringLiteral("Bleed"), 438, 331, 100, 20);
  Label26 = make_label(this, QStringLiteral("Cut Mark Length"), 422, 366, 118, 20);
  Label24 = make_label(this, QStringLiteral("offset"), 718, 364, 43, 20, Qt::AlignLeft | Qt::AlignVCenter);
  Label23 = make_label(this, QStringLiteral("Cut Mark Color"), 429, 400, 111, 20);
  Label33 = make_label(this, QStringLiteral("Plate Size"), 119, 63, 68, 20);
  xlabel1 = make_label(this, QStringLiteral("x"), 263, 61, 20, 20, Qt::AlignCenter);
  Label5 = make_label(this, QStringLiteral("Offset / Gripper"), 85, 91, 110, 20, Qt::AlignCenter);
  for (QLabel* hidden : {Label33, xlabel1, Label5}) hidden->hide();

  // No button is pressed by Enter in a field: the form has no default button.
  for (QPushButton* b : findChildren<QPushButton*>()) b->setAutoDefault(false);

  // Everything but the tab panel lies on top of it.
  for (QObject* child : children())
    if (auto* w = qobject_cast<QWidget*>(child); w && w != TabPanel1) w->raise();

  // Keyboard focus: the fields, then the list and the buttons, then the font controls.
  QWidget* order[] = {sh_wd,     sh_ht,       prt_wd,     prt_ht,           bleed, bleed_length, bleed_offset,
                      set_name,  paper_names, add_button, cut_color_picker, unit,  del_paper,    standard_sizes,
                      font_menu, style_menu,  font_size,  help_button};
  // Each call links one pair, so the loop stops one short of the end: the last widget has no
  // successor.
  for (std::size_t i = 0; i + 1 < std::size(order); ++i) setTabOrder(order[i], order[i + 1]);

  const std::pair<QWidget*, const char*> names[] = {{help_button, "help_button"},
                                                    {paper_names, "paper_names"},
                                                    {UpDownArrows1, "UpDownArrows1"},
                                                    {del_paper, "del_paper"},
                                                    {standard_sizes, "standard_sizes"},
                                                    {set_name, "set_name"},
                                                    {add_button, "add_button"},
                                                    {unit, "unit"},
                                                    {sh_wd, "sh_wd"},
                                                    {sh_ht, "sh_ht"},
                                                    {prt_wd, "prt_wd"},
                                                    {prt_ht, "prt_ht"},
                                                    {bleed, "bleed"},
                                                    {bleed_length, "bleed_length"},
                                                    {bleed_offset, "bleed_offset"},
                                                    {cut_color_picker, "cut_color_picker"},
                                                    {cut_mark_color, "cut_mark_color"},
                                                    {plate_names, "plate_names"},
                                                    {UpDownArrows2, "UpDownArrows2"},
                                                    {del_plate, "del_plate"},
                                                    {pl_wd, "pl_wd"},
                                                    {pl_ht, "pl_ht"},
                                                    {pl_o, "pl_o"},
                                                    {pl_g, "pl_g"},
                                                    {font_menu, "font_menu"},
                                                    {style_menu, "style_menu"},
                                                    {font_size, "font_size"},
                                                    {save_button, "save_button"},
                                                    {clear_button, "clear_button"},
                                                    {export_button, "export_button"},
                                                    {import_button, "import_button"}};
  for (const auto& [w, n] : names) w->setObjectName(QString::fromLatin1(n));
  connect_select_on_focus(cut_mark_color);
}

// Both lists share one handler and pass themselves as the sender. This has to run before
// Event_Open, which relies on these connections to load the first preset.
void defaults::connect_handlers() {
  connect(help_button, &QPushButton::clicked, this, &defaults::help_button_Action);
  connect(paper_names, &QTreeWidget::itemSelectionChanged, this, [this] { paper_names_Change(paper_names); });
  connect(plate_names, &QTreeWidget::itemSelectionChanged, this, [this] { paper_names_Change(plate_names); });
  connect(UpDownArrows1, &preset_arrows::Up, this, &defaults::UpDownArrows1_Up);
  connect(UpDownArrows1, &preset_arrows::Down, this, &defaults::UpDownArrows1_Down);
  connect(del_paper, &QPushButton::clicked, this, &defaults::del_paper_Action);
  connect(standard_sizes, &QComboBox::currentIndexChanged, this, &defaults::standard_sizes_Change);
  connect(set_name, &QLineEdit::textChanged, this, &defaults::set_name_TextChange);
  connect(add_button, &QPushButton::clicked, this, &defaults::add_button_Action);
  connect(unit, &QComboBox::currentIndexChanged, this, &defaults::unit_Change);
  connect(cut_color_picker, &QComboBox::currentIndexChanged, this, &defaults::cut_color_picker_Change);
  // The lambda captures the field by value, so pl_TextChange knows which of the four was edited.
  for (QLineEdit* f : {pl_wd, pl_ht, pl_o, pl_g})
    connect(f, &QLineEdit::textChanged, this, [this, f] { pl_TextChange(f); });
  connect(font_menu, &QComboBox::currentIndexChanged, this, &defaults::font_menu_Change);
  connect(style_menu, &QComboBox::currentIndexChanged, this, &defaults::style_menu_Change);
  connect(font_size, &QLineEdit::textChanged, this, &defaults::font_size_TextChange);
  connect(save_button, &QPushButton::clicked, this, &defaults::save_button_Action);
  connect(clear_button, &QPushButton::clicked, this, &defaults::clear_button_Action);
  connect(export_button, &QPushButton::clicked, this, &defaults::export_button_Action);
  connect(import_button, &QPushButton::clicked, this, &defaults::import_button_Action);
}

// The seven fields that are converted, cleared, enabled and disabled as a group. A sheet length
// left out here would keep its old number when the unit changes.
std::vector<measure*> defaults::sheet_measures() const {
  return {sh_wd, sh_ht, prt_wd, prt_ht, bleed, bleed_length, bleed_offset};
}

// Returns -1 when nothing is selected. It asks for the selection and not the current item, because
// a tree can have a current item that is not selected.
int defaults::list_index(QTreeWidget* list) {
  const auto sel = list->selectedItems();
  return sel.isEmpty() ? -1 : list->indexOfTopLevelItem(sel.first());
}

// Does nothing when the row is already selected, so no handler runs then. An index outside the
// list, such as -1 or 3 with three rows, clears the selection, which leaves the fields alone
// because paper_names_Change ignores an empty selection.
void defaults::set_list_index(QTreeWidget* list, int index) {
  if (index == list_index(list)) return;
  if (index < 0 || index >= list->topLevelItemCount()) {
    list->clearSelection();
    return;
  }
  list->setCurrentItem(list->topLevelItem(index), 0, QItemSelectionModel::ClearAndSelect);
}

// topLevelItem gives null for a row outside the list, which becomes an empty text here.
QString defaults::row_text(QTreeWidget* list, int row) {
  QTreeWidgetItem* item = list->topLevelItem(row);
  return item ? item->text(0) : QString();
}

// Replaces all rows with signals blocked and leaves nothing selected, so the fields keep their
// contents until a caller selects a row. The list owns the new items and clear() deletes the old
// ones.
void defaults::fill_list(QTreeWidget* list, const std::vector<std::string>& names) {
  const QSignalBlocker block(list);
  list->clear();
  for (const std::string& n : names) list->addTopLevelItem(new QTreeWidgetItem(QStringList{qs(n)}));
}

// Rebuilds both lists from the shared names, which puts rows and entries back in step after a bulk
// change.
void defaults::show_preset_lists() {
  fill_list(paper_names, common::sheet_names);
  fill_list(plate_names, common::plate_names);
}

// Empties names and records together so that they stay parallel. The fields and the default font
// values are not touched.
void defaults::clear_preset_lists() {
  common::sheet_names.clear();
  common::sheet_records.clear();
  common::plate_names.clear();
  common::plate_records.clear();
  show_preset_lists();
}

// ---------------------------------------------------------------------------------------------
// Opening and closing.

void defaults::fill_unit_rows() {
  // The blocker covers the whole function, the final -1 included. The caller's next selection
  // therefore counts as a change and runs unit_Change, unless the caller blocks it too.
  const QSignalBlocker block(unit);
  unit->clear();
  common::StringList names = common::unit_names;
  if (names.empty()) names = {"mm", "in", "cm", "pt"};
  for (const std::string& n : names) unit->addItem(qs(n));
  unit->setCurrentIndex(-1);
}

// The order matters: the unit comes first, then the file, then the first preset, then the font
// menus, which show values the file may have set. The unit is remembered here because loading a
// preset overwrites common::unit, and Event_Close puts it back.
void defaults::Event_Open() {
  start_unit = common::unit;

  // All four units are offered before the first preset is shown, so a preset kept in "pt"
  // finds its row, and the labels already name the unit the measures convert into.
  fill_unit_rows();
  {
    // Chosen silently because the labels still say "mm" from build_form: unit_Change would take
    // that for the old unit and convert the fields from it.
    const QSignalBlocker block(unit);
    int row = unit->findText(qs(common::unit), Qt::MatchFixedString);
    unit->setCurrentIndex(row >= 0 ? row : 0);
  }
  // With the signal blocked, the labels and common::unit have to be set by hand. If common::unit
  // was not among the rows, it now becomes the first row's unit.
  load_units();

  read_defaults();

  if (paper_names->topLevelItemCount() > 0) {
    // Selecting the row is enough to fill the form: the selection writes the name, and the changed
    // name loads the record.
    set_list_index(paper_names, 0);
  } else {
    set_name->setText(QString());
    // Called directly because the name field is already empty at this point, and setting an
    // unchanged text sends no signal.
    load_defaults("");
    if (plate_names->topLevelItemCount() > 0) set_list_index(plate_names, 0);
  }

  // The handler that runs for the chosen row writes it back to the shared default, so a font or
  // style missing from the menu is replaced by the first entry.
  fill_menu(font_menu, common::font_names, common::default_font);
  fill_menu(style_menu, common::font_styles, common::default_font_style);

  // A size of 0 counts as not set and becomes 10.
  if (common::default_font_size == 0) common::default_font_size = 10;
  font_size->setText(QString::number(common::default_font_size));

  // Refilling puts the row back to -1, so the selection below runs unit_Change even when the unit
  // stays the same. The labels already name that unit, which makes it both the old and the new
  // one.
  fill_unit_rows();
  int unit_row = unit->findText(qs(common::unit), Qt::MatchFixedString);
  // The window always works in one of the four units.
  unit->setCurrentIndex(unit_row >= 0 ? unit_row : 0);

  // Has to stay last: the font, style and size handlers have enabled the button during opening,
  // although the user has changed nothing.
  save_button->setEnabled(false);
}

// Returns true when the window must stay open. Without unsaved changes it does not ask; otherwise
// a "yes" to quitting gives false.
bool defaults::Event_CancelClose(bool /*quitting*/) {
  if (!save_button->isEnabled()) return false;
  return !common::ask_yes_no("Quit without saving changes ?");
}

// Puts back the unit that was in force before the window opened, since each preset shown may have
// changed common::unit.
void defaults::Event_Close() {
  common::remove_first(common::open_modules, "defaults");
  common::unit = start_unit;
  close_help("defaults");
}

// QDialog sends both Escape and the window's close button here, so this is the one place that asks
// about unsaved changes. `closing_` stops a second pass, so Event_Close runs once.
void defaults::reject() {
  if (closing_) return;
  if (Event_CancelClose(false)) return;
  closing_ = true;
  Event_Close();
  QDialog::reject();
}

// Returns the open window or builds a new one. Because it deletes itself on closing, callers
// should ask for it again and not keep the pointer.
defaults* defaults_instance() {
  if (!g_window) {
    g_window = new defaults();
    g_window->setAttribute(Qt::WA_DeleteOnClose);
  }
  return g_window;
}

void defaults::help_button_Action() { help_defaults_instance()->ShowModal(); }

// ---------------------------------------------------------------------------------------------
// Defaults file.

void defaults::read_defaults() {
  // Emptied before reading, so a missing or unreadable file leaves empty lists and not the presets
  // from an earlier opening.
  clear_preset_lists();

  presets::DefaultsData loaded;
  switch (presets::read_defaults_file(common::defaults_file, loaded)) {
    case presets::ReadStatus::Missing: return;
    case presets::ReadStatus::Unreadable: prompter().message("Unable to open defaults folder"); return;
    case presets::ReadStatus::Read: break;
  }
  presets::apply_defaults(loaded);
  show_preset_lists();
}

// Writes the shared lists, not the fields: sizes typed into the form are left out until the add
// button has put them into a record.
bool defaults::save_defaults() {
  if (presets::save_defaults_file(common::defaults_file, presets::current_defaults())) return true;
  prompter().message("Unable to save the defaults file " + common::defaults_file.string());
  return false;
}

void defaults::save_button_Action() {
  // A failed save keeps the changes marked as unsaved.
  if (!save_defaults()) return;
  save_button->setEnabled(false);
  // Counterpart of add_button_Action, which turns the arrows off. A successful save is what turns
  // them on again.
  UpDownArrows1->setEnabled(true);
}

// ---------------------------------------------------------------------------------------------
// Fields, units and clearing.

void defaults::load_defaults(const std::string& name) {
  // An empty name resets the form; any other name is looked up and its record is played into the
  // fields. A name with no record yields no entries, and the fields then stay as they are.
  if (name.empty()) {
    set_name->setText(QString());
    load_new();
  } else {
    std::string record;
    // Sheets are searched first, so a name used by both a sheet and a plate loads the sheet. The
    // size checks guard against a name without a record at the same index.
    int i = common::index_of(common::sheet_names, name);
    if (i >= 0 && i < static_cast<int>(common::sheet_records.size())) {
      record = common::sheet_records[i];
    } else {
      int p = common::index_of(common::plate_names, name);
      if (p >= 0 && p < static_cast<int>(common::plate_records.size())) record = common::plate_records[p];
    }
    const std::pair<const char*, QLineEdit*> lengths[] = {{"pl_wd", pl_wd},
                                                          {"pl_ht", pl_ht},
                                                          {"pl_o", pl_o},
                                                          {"pl_g", pl_g},
                                                          {"sh_wd", sh_wd},
                                                          {"sh_ht", sh_ht},
                                                          {"prt_wd", prt_wd},
                                                          {"prt_ht", prt_ht},
                                                          {"bleed", bleed},
                                                          {"bleed_length", bleed_length},
                                                          {"bleed_offset", bleed_offset}};
    // Keys, like names, are compared ignoring case: a file edited by hand still loads.
    for (const auto& [key, value] : presets::record_entries(record, name)) {
      if (common::equals_ci(key, "pref_unit")) {
        // In a record "pref_unit" stands before the lengths, so the conversion run by this change
        // acts on the old field contents, and the stored numbers are then written unconverted. A
        // unit that is not in the menu gives row -1 and empty labels.
        unit->setCurrentIndex(unit->findText(qs(value), Qt::MatchFixedString));
      } else if (common::equals_ci(key, "cut_mark_color")) {
        cut_color_picker->set_color(value);
      } else {
        // Plate keys come before sheet keys in a record. When a sheet follows a plate, emptying
        // the last plate field runs enable_sheet and fills in its starting sizes, which the sheet
        // values then overwrite. Only bleed_offset keeps its sign.
        for (const auto& [length_key, field] : lengths)
          if (common::equals_ci(key, length_key)) field->setText(shown_length(value, field == bleed_offset));
      }
    }
  }
  // The width is selected so that typing replaces it. Focus goes there only when the preset has a
  // name, otherwise to the name field.
  sh_wd->selectAll();
  if (set_name->text().isEmpty()) set_name->setFocus();
  else sh_wd->setFocus();
}

void defaults::unit_Change() {
  // The old unit has to be read from the label before load_units overwrites it. A field showing
  // "320.00" under the label "mm" is then passed to parse_measure as "320.00mm", with common::unit
  // already set to the new unit.
  last_units = ss(unit_label[0]->text());
  load_units();
  for (measure* m : sheet_measures()) m->setText(qs(common::parse_measure(ss(m->text()) + last_units)));
}

// Copies the menu's unit to the labels and to common::unit. With no row selected both become
// empty.
void defaults::load_units() {
  const QString u = unit->currentIndex() >= 0 ? unit->currentText() : QString();
  for (QLabel* l : unit_label) l->setText(u);
  common::unit = ss(u);
}

// Resets the fields for a name that is in neither list. The plate fields are cleared first:
// emptying the last filled one runs enable_sheet through its handler, and the lines below then
// replace the sizes it put in.
void defaults::load_new() {
  for (QLineEdit* f : {pl_wd, pl_ht, pl_o, pl_g}) f->setText(QString());
  for (measure* m : {sh_wd, sh_ht, prt_wd, prt_ht}) m->setText(QString());
  bleed->setText(QStringLiteral("0.00"));
  // The unit is written out, so the length means one millimetre whichever unit is chosen.
  bleed_length->setText(QStringLiteral("1mm"));
  bleed_offset->setText(QStringLiteral("1mm"));
  cut_color_picker->set_color("Black");
}

// The name goes first because changing it runs load_new, which fills in bleed and mark lengths
// that the later lines empty again. The plate fields precede the measures for the same reason, as
// clearing them can run enable_sheet.
void defaults::clear_fields() {
  set_name->setText(QString());
  for (QLineEdit* f : {pl_wd, pl_ht, pl_o, pl_g}) f->setText(QString());
  for (measure* m : sheet_measures()) m->setText(QString());
  cut_color_picker->setCurrentIndex(0);
  save_button->setEnabled(true);
}

// The fields are emptied as well as disabled, so a plate's record gets empty sheet lengths from
// add_setting.
void defaults::disable_sheet() {
  for (measure* m : sheet_measures()) m->setText(QString());
  cut_color_picker->setCurrentIndex(0);
  for (measure* m : sheet_measures()) m->setEnabled(false);
  cut_color_picker->setEnabled(false);
}

// Gives the same starting sizes as build_form, replacing whatever the fields held, so a caller
// with sizes of its own has to write them afterwards.
void defaults::enable_sheet() {
  sh_wd->setText(QStringLiteral("320.00"));
  sh_ht->setText(QStringLiteral("475.00"));
  prt_wd->setText(QStringLiteral("315.00"));
  prt_ht->setText(QStringLiteral("450.00"));
  bleed->setText(QStringLiteral("0.00"));
  bleed_length->setText(QStringLiteral("1.00"));
  bleed_offset->setText(QStringLiteral("1.00"));
  cut_color_picker->set_color("Black");
  for (measure* m : sheet_measures()) m->setEnabled(true);
  cut_color_picker->setEnabled(true);
}

// ---------------------------------------------------------------------------------------------
// Adding presets and standard sizes.

void defaults::set_name_TextChange() {
  // Runs for typed text and for names set by code. With only "A4" stored, typing "A" resets the
  // fields and adding the "4" loads the preset. Code that fills in sizes must therefore set the
  // name first.
  const std::string name = ss(set_name->text());
  if (common::index_of(common::sheet_names, name) < 0 && common::index_of(common::plate_names, name) < 0) load_new();
  else load_defaults(name);
}

void defaults::add_button_Action() {
  const std::string name = ss(set_name->text());
  // The file keeps name, key and value apart by ":" and lines by CR: such a name would come
  // back as another preset, or none.
  if (!presets::valid_preset_name(name)) {
    prompter().message("Please type a preset name without \":\" or line breaks.");
    return;
  }
  // Text in the plate width alone makes the preset a plate; add_setting applies the same test and
  // the two must agree. Names are compared within one kind, so a sheet and a plate may share a
  // name without a question.
  const bool plate = !pl_wd->text().isEmpty();
  const common::StringList& names = plate ? common::plate_names : common::sheet_names;
  if (common::index_of(names, name) >= 0 && !common::ask_yes_no("Replace existing " + name + " ?")) {
    QTreeWidget* list = plate ? plate_names : paper_names;
    set_list_index(list, list_index(list));
    return;
  }
  add_setting();
  save_button->setEnabled(true);
  // After adding, the order cannot be changed until the presets are saved.
  UpDownArrows1->setEnabled(false);
}

// Turns the fields into a record and stores it under its name. The caller has already checked the
// name and asked about replacing.
void defaults::add_setting() {
  const std::string name = ss(set_name->text());
  const bool plate = !pl_wd->text().isEmpty();
  // The values follow kRecordKeys position by position, since build_record matches them by index.
  // A new key needs its value at the same place here.
  std::array<std::string, 14> values = {
      plate ? "plate" : "sheet",
      common::unit,
      ss(pl_wd->text()),
      ss(pl_ht->text()),
      ss(pl_o->text()),
      ss(pl_g->text()),
      ss(sh_wd->text()),
      ss(sh_ht->text()),
      ss(prt_wd->text()),
      ss(prt_ht->text()),
      ss(bleed->text()),
      ss(bleed_length->text()),
      ss(bleed_offset->text()),
      cut_color_picker->currentIndex() >= 0 ? ss(cut_color_picker->currentText()) : std::string()};
  const std::string record = presets::build_record(name, values);

  common::StringList& names = plate ? common::plate_names : common::sheet_names;
  common::StringList& records = plate ? common::plate_records : common::sheet_records;
  QTreeWidget* list = plate ? plate_names : paper_names;
  int i = common::index_of(names, name);
  if (i < 0) {
    names.push_back(name);
    // The new row appears without a selection change, so the form keeps what was typed. Name, row
    // and record are all appended at the end, which keeps their indexes equal.
    const QSignalBlocker block(list);
    list->addTopLevelItem(new QTreeWidgetItem(QStringList{qs(name)}));
    records.push_back(record);
  } else {
    // Replacing changes the record in place, so the preset keeps its position and its row.
    records[i] = record;
  }
}

// Switches the form between plate and sheet: any text in the four plate fields clears and disables
// the sheet fields, and emptying the last one brings them back.
void defaults::pl_TextChange(QLineEdit* sender) {
  bool any = false;
  for (QLineEdit* f : {pl_wd, pl_ht, pl_o, pl_g})
    if (!f->text().isEmpty()) any = true;
  if (!any) {
    // load_new empties the sheet sizes, so it has to come before enable_sheet, which fills in the
    // starting ones.
    load_new();
    enable_sheet();
    return;
  }
  disable_sheet();
  // A unit typed at the end, as in "10in", is converted at once. Writing the result runs this
  // handler again, and that pass converts only if the text still ends in one of the three units.
  const QString t = sender->text();
  // "pt" stays as typed here, unlike in the measure fields.
  if (ends_with_ci(t, "in") || ends_with_ci(t, "mm") || ends_with_ci(t, "cm"))
    sender->setText(qs(common::parse_measure(ss(t))));
}

void defaults::standard_sizes_Change() {
  const int row = standard_sizes->currentIndex();
  // Row 0 is the menu's caption and not a size. This test also ends the nested call made when the
  // menu is set back to 0 below.
  if (row <= 0) return;
  const std::string size_name = ss(standard_sizes->currentText());
  if (!common::ask_yes_no("Are you sure you want to add standard size : " + size_name + " ?")) return;
  // The caption shifts the rows by one, so row 1 is entry 0 of the table.
  const presets::StandardSize& size = presets::standard_sizes()[row - 1];

  // Must precede the sizes: the name's handler resets or loads all fields and would wipe values
  // set before it.
  set_name->setText(qs(size_name));
  unit->setCurrentIndex(unit->findText(qs(common::unit), Qt::MatchFixedString));
  sh_wd->setText(QString::fromLatin1(size.sh_wd));
  sh_ht->setText(QString::fromLatin1(size.sh_ht));
  prt_wd->setText(QString::fromLatin1(size.prt_wd));
  prt_ht->setText(QString::fromLatin1(size.prt_ht));
  bleed->setText(QString::fromLatin1(size.bleed));
  bleed_length->setText(QString::fromLatin1(size.bleed_length));
  bleed_offset->setText(QString::fromLatin1(size.bleed_offset));
  cut_color_picker->setCurrentIndex(0);

  // Goes through the button so that the name check and the question about replacing apply here
  // too. The click is handled before the next line runs.
  add_button->click();
  standard_sizes->setCurrentIndex(0);
  set_list_index(paper_names, paper_names->topLevelItemCount() - 1);
}

// Mirrors the chosen row's colour value in the hidden field. The record stores the picker's row
// text, not this value.
void defaults::cut_color_picker_Change() {
  // No row selected (a stored colour the picker lacks) gives an empty colour text.
  cut_mark_color->setText(qs(cut_color_picker->color_value(cut_color_picker->currentIndex())));
}

// ---------------------------------------------------------------------------------------------
// Preset lists.

void defaults::paper_names_Change(QTreeWidget* sender) {
  // Loading happens through the name field. If it already holds this row's text, no signal is sent
  // and the fields are not reloaded, so edits in them survive.
  const int row = list_index(sender);
  if (row < 0) return;
  set_name->setText(row_text(sender, row));
}

// Moves the selected preset up by swapping it with its neighbour in the rows, the names and the
// records. With A, B, C and C selected, i is 2 and the result is A, C, B with row 1 selected. The
// first row and no selection are both ruled out by i < 1.
void defaults::UpDownArrows1_Up() {
  const int i = list_index(paper_names);
  if (i < 1) return;
  QTreeWidgetItem* a = paper_names->topLevelItem(i - 1);
  QTreeWidgetItem* b = paper_names->topLevelItem(i);
  const QString t = a->text(0);
  a->setText(0, b->text(0));
  b->setText(0, t);
  std::swap(common::sheet_names[i - 1], common::sheet_names[i]);
  std::swap(common::sheet_records[i - 1], common::sheet_records[i]);
  // The selection follows the preset. Its name is normally still in the name field, so moving it
  // does not reload the fields.
  set_list_index(paper_names, i - 1);
  save_button->setEnabled(true);
}

// Mirror of the upward move. With three rows it stops at i = 2, because there is no row below to
// swap with.
void defaults::UpDownArrows1_Down() {
  const int i = list_index(paper_names);
  if (i < 0 || i >= paper_names->topLevelItemCount() - 1) return;
  QTreeWidgetItem* a = paper_names->topLevelItem(i);
  QTreeWidgetItem* b = paper_names->topLevelItem(i + 1);
  const QString t = a->text(0);
  a->setText(0, b->text(0));
  b->setText(0, t);
  std::swap(common::sheet_names[i], common::sheet_names[i + 1]);
  std::swap(common::sheet_records[i], common::sheet_records[i + 1]);
  set_list_index(paper_names, i + 1);
  save_button->setEnabled(true);
}

void defaults::del_paper_Action() {
  const int row = list_index(paper_names);
  if (row < 0) return;
  const std::string name = ss(row_text(paper_names, row));
  if (!common::ask_yes_no("Delete " + name + " ?")) return;
  // Rows and lists are parallel: the selected row's own entry goes, also when an earlier
  // preset has the same name.
  int i = row;
  // If the entry at this row has another name, the first entry with the right name is taken
  // instead.
  if (i >= static_cast<int>(common::sheet_names.size()) || !common::equals_ci(common::sheet_names[i], name))
    i = common::index_of(common::sheet_names, name);
  // Both erasures use the same index and happen together, or every later name would point to the
  // wrong record. An index of -1 erases nothing.
  if (i >= 0 && i < static_cast<int>(common::sheet_records.size())) {
    common::sheet_records.erase(common::sheet_records.begin() + i);
    common::sheet_names.erase(common::sheet_names.begin() + i);
  }
  {
    // Removing the row must not make a neighbour the selection on its own.
    const QSignalBlocker block(paper_names);
    paper_names->clearSelection();
    // takeTopLevelItem hands the item over to the caller, so it has to be deleted here.
    delete paper_names->takeTopLevelItem(row);
    paper_names->setCurrentItem(nullptr);
    paper_names->clearSelection();
  }
  // Emptying the name first makes sure that selecting row 0 counts as a change and loads its
  // preset, even when it has the same name as the deleted one.
  clear_fields();
  if (paper_names->topLevelItemCount() > 0) set_list_index(paper_names, 0);
  else set_name->setFocus();
}

// Unlike the other edits, this one empties the file at once, without waiting for Save. If writing
// fails, the message is shown and the lists in memory are cleared all the same.
void defaults::clear_button_Action() {
  if (!common::ask_yes_no("Clear all Defaults sizes ?")) return;
  if (!common::write_file_atomic(common::defaults_file, ""))
    prompter().message("Unable to save the defaults file " + common::defaults_file.string());
  clear_preset_lists();
  clear_fields();
  set_name->setFocus();
}

// ---------------------------------------------------------------------------------------------
// Import and export.

void defaults::export_button_Action() {
  // Exports the presets held in memory, including changes not yet saved to the defaults file. An
  // empty path means that no file was chosen.
  const std::string path = prompter().saveFile("Export Defaults", common::desktop_folder().string(),
                                               presets::kExportName, common::text_file_type().dialog_filter());
  if (path.empty()) return;
  const std::string file_name = common::Path(path).filename().string();
  if (!common::write_file_atomic(path, presets::export_text(presets::current_defaults()))) {
    prompter().message("Unable to write " + file_name);
    return;
  }
  prompter().message("Defaults saved as " + file_name);
}

void defaults::import_button_Action() {
  const std::string path = prompter().openFile("Import Defaults", common::desktop_folder().string(),
                                               common::text_file_type().dialog_filter());
  if (path.empty()) return;
  std::string text;
  if (!common::read_file(path, text)) {
    prompter().message("Unable to open " + common::Path(path).filename().string());
    return;
  }
  // The file is read whole first: a refused file leaves the presets as they were.
  presets::DefaultsData loaded;
  if (!presets::parse_export_text(text, loaded)) {
    prompter().message("Invalid Default File");
    return;
  }
  // The imported presets replace the present ones and are not merged with them. The defaults file
  // stays as it is until Save, which is why the button is enabled.
  presets::apply_defaults(loaded);
  show_preset_lists();
  save_button->setEnabled(true);
  prompter().message("Defaults imported.\rClick the Save Defaults Button to confirm.");
}

// ---------------------------------------------------------------------------------------------
// Default font.

void defaults::font_menu_Change() {
  // The shared default changes at once, not on Save. The handler also runs when fill_menu selects
  // a row during opening.
  common::default_font = ss(font_menu->currentText());
  save_button->setEnabled(true);
}

// Works like the font handler: the shared style changes immediately and the change is marked as
// unsaved.
void defaults::style_menu_Change() {
  common::default_font_style = ss(style_menu->currentText());
  save_button->setEnabled(true);
}

// Takes the size while it is being typed. The limits come before the cast because converting a
// double that does not fit the integer type is undefined. The cast drops the fraction, so 12.7 is
// kept as 12, and 5000000000 is limited to 1000000000.
void defaults::font_size_TextChange() {
  double v = common::val(ss(font_size->text()));
  if (v > 1e9) v = 1e9;
  if (v < -1e9) v = -1e9;
  common::default_font_size = static_cast<std::int64_t>(v);
  save_button->setEnabled(true);
}
