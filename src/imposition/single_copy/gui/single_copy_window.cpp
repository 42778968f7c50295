/*
 * Builds the form for imposing single copies, keeps its dependent controls consistent and passes
 * its settings to the writer. Signal handlers do the upkeep, and since they also run when code
 * changes a control, setting one field can cascade into others. A run checks the sizes, gathers a
 * SingleCopyJob from the table in controls() and takes back the output path and any scale the
 * writer found. The same table writes and replays the script step, where the automatic sheet
 * choice is held in pending_auto_ until rows and columns are known.
 */
#include "imposition/single_copy/gui/single_copy_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include "common/prompter.h"
#include "common/writer_support.h"
#include "controls/color_picker.h"
#include "controls/get_input.h"
#include "controls/get_variables.h"
#include "controls/help_windows.h"
#include "controls/measure.h"
#include "controls/select_on_focus.h"
#include "imposition/common/cell_grid.h"
#include "imposition/common/gui/sheet_controls.h"
#include "imposition/common/gui/step_controls.h"
#include "imposition/single_copy/single_copy_layout.h"
#include "imposition/single_copy/single_copy_writer.h"

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }
std::string s(const QString& t) { return t.toStdString(); }
double num(const QLineEdit* f) { return common::val(s(f->text())); }

QLabel* label(const QString& text, QWidget* parent, int x, int y, int w, bool right = true) {
  auto* l = new QLabel(text, parent);
  l->setGeometry(x, y, w, 22);
  if (right) l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return l;
}

// The control is created as a child of `parent`, so Qt deletes it together with that parent and
// nothing here has to free it.
template <class F>
F* field(QWidget* parent, const QString& text, int x, int y, int w) {
  auto* f = new F(parent);
  f->setText(text);
  f->setGeometry(x, y, w, 22);
  return f;
}

QCheckBox* check(const QString& caption, QWidget* parent, bool on, int x, int y, int w) {
  auto* c = new QCheckBox(caption, parent);
  c->setChecked(on);
  c->setGeometry(x, y, w, 22);
  return c;
}

// A length re-expressed from `from` into the current unit; empty stays empty.
std::string converted(const std::string& text, const std::string& from) { return common::parse_measure(text + from); }

}  // namespace

single_copy::single_copy() : ModuleWindow("Impose Single Copy", "IMPOSE SINGLE COPY") {
  QWidget* t = tab;
  // Top lines: plate and sheet presets.
  Label41 = label("Plate Size", t, 10, 6, 70);
  plate_names = new QComboBox(t);
  plate_names->setGeometry(85, 6, 150, 22);
  plate_label = label("", t, 240, 6, 150, false);
  Label35 = label("Sheet Size", t, 390, 6, 80);
  set_names = new QComboBox(t);
  set_names->setGeometry(475, 6, 220, 22);
  // Hidden controls stay in use: they keep their values, can be set by handlers or a replayed
  // step, and are still read through controls(). The same holds for the other groups hidden in
  // this constructor.
  for (QWidget* w : std::initializer_list<QWidget*>{Label41, plate_names}) w->setVisible(false);

  // Left column: sheet, print area, bleed and folds, cut marks, cut-mark colour.
  for (int i = 0; i < 12; ++i) {
    // The index is what ties a unit label to its fields, and it does not follow the order on
    // screen. Index 10 stands beside the scale fields and is special: percent_Action and
    // load_units may show "%" there instead of the unit.
    unit_labels_[i] = new QLabel("mm", t);
    unit_labels_[i]->setAlignment(Qt::AlignCenter);
  }
  Label34 = label("Sheet Size", t, 0, 30, 80);
  sh_wd = field<measure>(t, "320.00", 85, 30, 70);
  unit_labels_[0]->setGeometry(157, 30, 30, 22);
  sh_ht = field<measure>(t, "475.00", 189, 30, 70);
  BevelButton1 = new QPushButton("Switch", t);
  BevelButton1->setGeometry(264, 30, 60, 22);
  auto_ = check("Auto Sheet Size", t, false, 330, 30, 120);
  auto_->setVisible(false);
  Label32 = label("Print Size", t, 0, 54, 80);
  prt_wd = field<measure>(t, "315.00", 85, 54, 70);
  unit_labels_[1]->setGeometry(157, 54, 30, 22);
  prt_ht = field<measure>(t, "450.00", 189, 54, 70);
  Label30 = label("Bleed", t, 0, 78, 80);
  bleed = field<measure>(t, "0.00", 85, 78, 70);
  unit_labels_[2]->setGeometry(157, 78, 30, 22);
  Label37 = label("Folds H", t, 185, 78, 55);
  fold_h = field<QLineEdit>(t, "0", 243, 78, 30);
  Label38 = label("V", t, 273, 78, 20);
  fold_v = field<QLineEdit>(t, "0", 296, 78, 30);
  Label28 = label("Cut Mark", t, 0, 102, 80);
  bleed_length = field<measure>(t, "1.00", 85, 102, 70);
  unit_labels_[3]->setGeometry(157, 102, 30, 22);
  Label24 = label("offset", t, 185, 102, 50);
  bleed_offset = field<measure_n>(t, "1.00", 243, 102, 70);
  Label23 = label("Cut Mark Color", t, 0, 126, 100);
  cut_color_picker = new color_picker(t);
  cut_color_picker->setGeometry(105, 126, 110, 22);
  cut_mark_color = field<QLineEdit>(t, "0 0 0 1", 220, 126, 90);
  cut_mark_color->setVisible(false);
  Label43 = label("Job ID Color", t, 0, 150, 100);
  job_color_picker = new color_picker(t);
  job_color_picker->setGeometry(105, 150, 110, 22);
  job_color = field<QLineEdit>(t, "0 0 0 1", 220, 150, 90);
  for (QWidget* w : std::initializer_list<QWidget*>{Label43, job_color_picker, job_color}) w->setVisible(false);

  // Right column: grid, scale, gutters, margins, centring.
  Label20 = label("Rows", t, 400, 30, 50);
  rows = field<QLineEdit>(t, "", 455, 30, 50);
  Label19 = label("Cols", t, 505, 30, 40);
  columns = field<QLineEdit>(t, "", 550, 30, 50);
  fit_to_page = check("Fit to Page", t, false, 610, 30, 100);
  fit_to_page->setVisible(false);
  Label21 = label("Leave blank to maximize", t, 455, 48, 200, false);
  Label44 = label("Scale X", t, 390, 70, 60);
  scale_x = field<QLineEdit>(t, "", 455, 70, 50);
  unit_labels_[10]->setGeometry(507, 70, 30, 22);
  scale_y = field<QLineEdit>(t, "", 540, 70, 50);
  percent = check("%", t, false, 595, 70, 40);
  fit_page = check("Fit to", t, false, 640, 70, 60);
  no_pg = field<QLineEdit>(t, "", 700, 70, 30);
  Label45 = label("sheet", t, 732, 70, 50, false);
  for (QWidget* w : std::initializer_list<QWidget*>{fit_page, no_pg, Label45}) w->setVisible(false);
  auto_rotate = check("Auto Rotate", t, true, 640, 30, 110);
  Label18 = label("Gutter X", t, 390, 94, 60);
  xg = field<QLineEdit>(t, "0", 455, 94, 50);
  unit_labels_[4]->setGeometry(507, 94, 30, 22);
  Label16 = label("Y", t, 537, 94, 18);
  yg = field<QLineEdit>(t, "0", 560, 94, 50);
  Label15 = label("Margin Left", t, 370, 118, 80);
  left_margin = field<measure>(t, "", 455, 118, 50);
  unit_labels_[5]->setGeometry(507, 118, 30, 22);
  Label13 = label("Bottom", t, 535, 118, 50);
  bottom_margin = field<measure>(t, "", 590, 118, 50);
  Label12 = label("Leave blank to centre", t, 455, 135, 200, false);
  centre_page = check("Center Individual page", t, false, 375, 156, 165);
  equal_margins = check("Equal Margins", t, false, 540, 156, 112);
  sheet_centre = check("Sheet Centre Mark", t, false, 655, 156, 140);

  // Job description line.
  Label40 = label("Job", t, 0, 180, 40);
  Label40->setStyleSheet("color: rgb(0, 128, 0);");
  job_desc = field<QLineEdit>(t, "", 45, 180, 300);
  job_desc_size = field<QLineEdit>(t, "10", 350, 180, 35);
  job_location = new QComboBox(t);
  // The row order carries meaning: job() passes the first row as 0 and any other as 1, and the
  // script step stores the row number.
  job_location->addItems({"Right Bottom", "Bottom Right"});
  job_location->setGeometry(390, 180, 120, 22);
  Label42 = label("[filename], [page], [pageof], [date] for substitution", t, 45, 200, 360, false);
  Label39 = label("Plate", t, 515, 180, 40);
  Label39->setStyleSheet("color: rgb(0, 128, 0);");
  plate_desc = field<QLineEdit>(t, "", 560, 180, 150);
  plate_desc_size = field<QLineEdit>(t, "36", 715, 180, 35);
  PushButton6 = new QPushButton("Save Desc.", t);
  PushButton6->setGeometry(560, 200, 80, 22);
  PushButton7 = new QPushButton("Load Desc.", t);
  PushButton7->setGeometry(645, 200, 80, 22);
  for (QWidget* w : std::initializer_list<QWidget*>{Label39, plate_desc, plate_desc_size, PushButton6, PushButton7})
    w->setVisible(false);

  // Page plan and option rows.
  repeat = new QComboBox(t);
  // Job and script step both take the row number of this popup, so a new choice belongs at the
  // end; inserting one earlier would change what existing steps select.
  repeat->addItems({"Repeat Off", "Repeat On", "Page Wise", "Column Wise", "Row Wise"});
  repeat->setGeometry(10, 222, 120, 22);
  duplex = check("Duplex", t, true, 140, 222, 70);
  flip_back = check("Flip Back", t, false, 215, 222, 85);
  // The doubled ampersand shows as one; a single one would be taken by Qt as a shortcut marker.
  cut_stack = check("Cut && Stack", t, true, 305, 222, 100);
  pages_per_stack = field<QLineEdit>(t, "", 405, 222, 40);
  pages_per_stack->setVisible(false);
  cut_marks = check("Cut Marks", t, true, 450, 222, 95);
  inner = check("Inner", t, false, 545, 222, 65);
  opa = check("OPA", t, false, 140, 246, 60);
  lmark = check("L Marks", t, false, 215, 246, 80);
  sheet_outline = check("Sheet Outline", t, false, 305, 246, 110);
  side_lay = check("Side Lay Marks", t, true, 420, 246, 120);
  r_mark = check("Side Reg. Mark Offset", t, false, 545, 246, 160);
  r_offset = field<measure>(t, "", 705, 246, 40);
  unit_labels_[11]->setGeometry(747, 246, 30, 22);
  top_strip = check("Top Color Strip", t, false, 10, 246, 120);
  for (QWidget* w :
       std::initializer_list<QWidget*>{sheet_outline, side_lay, r_mark, r_offset, unit_labels_[11], top_strip})
    w->setVisible(false);

  // OPA fields at the lower left, manual layout at the lower right.
  opalabel1 = label("Side Margin", t, 0, 316, 90);
  s_margin = field<measure>(t, "3", 95, 316, 60);
  unit_labels_[6]->setGeometry(157, 316, 30, 22);
  opalabel2 = label("Top Margin", t, 0, 338, 90);
  t_margin = field<measure>(t, "13.5", 95, 338, 60);
  unit_labels_[7]->setGeometry(157, 338, 30, 22);
  opalabel3 = label("White Margin", t, 0, 360, 90);
  w_margin = field<measure>(t, "2", 95, 360, 60);
  unit_labels_[8]->setGeometry(157, 360, 30, 22);
  opalabel4 = label("OPA Dia", t, 0, 382, 90);
  opa_dia = field<measure>(t, "4", 95, 382, 60);
  unit_labels_[9]->setGeometry(157, 382, 30, 22);
  Label36 = label("Manual Layout", t, 610, 320, 120, false);
  layout = field<QLineEdit>(t, "", 610, 344, 170);

  Label2 = label("Units", t, 610, 392, 50);
  unit = new QComboBox(t);
  // Row 0 is a caption, not a unit. unit_Change ignores it and returns to it after each
  // conversion.
  unit->addItems({"Change Units to", "mm", "in", "cm"});
  unit->setGeometry(665, 392, 120, 22);
  Label2->setVisible(false);
  unit->setVisible(false);

  for (QLineEdit* f : std::initializer_list<QLineEdit*>{rows, columns, scale_x, scale_y, xg, yg, no_pg, fold_h, fold_v,
                                                        job_desc_size, plate_desc_size})
    connect_select_on_focus(f);
  action_button->setText("Impose Single Copy");
  // A QLabel has no clicked signal, so presses on the two description labels are caught in
  // eventFilter.
  Label40->installEventFilter(this);
  Label39->installEventFilter(this);

  // Handlers last: the form's own values run none of them.
  connect(BevelButton1, &QPushButton::clicked, this, [this] { BevelButton1_Action(); });
  connect(rows, &QLineEdit::textChanged, this, [this] { rows_TextChange(); });
  connect(columns, &QLineEdit::textChanged, this, [this] { rows_TextChange(); });
  connect(auto_, &QCheckBox::toggled, this, [this] { auto_Action(); });
  connect(fit_page, &QCheckBox::toggled, this, [this] { fit_page_Action(); });
  connect(no_pg, &QLineEdit::textChanged, this, [this] { no_pg_TextChange(); });
  connect(fit_to_page, &QCheckBox::toggled, this, [this] { fit_to_page_Action(); });
  connect(percent, &QCheckBox::toggled, this, [this] { percent_Action(); });
  connect(centre_page, &QCheckBox::toggled, this, [this] { centre_page_Action(); });
  connect(equal_margins, &QCheckBox::toggled, this, [this] { equal_margins_Action(); });
  connect(duplex, &QCheckBox::toggled, this, [this] { duplex_Action(); });
  connect(cut_stack, &QCheckBox::toggled, this, [this] { cut_stack_Action(); });
  connect(cut_marks, &QCheckBox::toggled, this, [this] { cut_marks_Action(); });
  connect(layout, &QLineEdit::textChanged, this, [this] { layout_TextChange(); });
  connect(opa, &QCheckBox::toggled, this, [this] { opa_Action(); });
  connect(lmark, &QCheckBox::toggled, this, [this] { lmark_Action(); });
  connect(cut_color_picker, &QComboBox::currentIndexChanged, this, [this] { cut_color_picker_Change(); });
  connect(job_color_picker, &QComboBox::currentIndexChanged, this, [this] { job_color_picker_Change(); });
  connect(PushButton6, &QPushButton::clicked, this, [this] { PushButton6_Action(); });
  connect(PushButton7, &QPushButton::clicked, this, [this] { PushButton7_Action(); });
  connect(set_names, &QComboBox::currentIndexChanged, this, [this] { set_names_Change(); });
  connect(plate_names, &QComboBox::currentIndexChanged, this, [this] { plate_names_Change(); });
  connect(unit, &QComboBox::currentIndexChanged, this, [this] { unit_Change(); });

  // The size check comes before the files are taken.
  disconnect(action_button, &QPushButton::clicked, this, nullptr);
  connect(action_button, &QPushButton::clicked, this, [this] {
    if (sizes_given()) action_button_Action();
  });
  // The drop takes the same check as the click. The caption colour is reset first, so it returns
  // to black even when the sizes are refused.
  action_button->onDrop = [this](const QMimeData* d) {
    action_button->setCaptionColor(QColor(0, 0, 0));
    if (sizes_given()) action_button_DropObject(d);
  };

  // The colour pickers open before the window: their row "None" reaches the colour fields.
  cut_color_picker->Event_Open();
  job_color_picker->Event_Open();
}

single_copy* single_copy_instance() {
  // A QPointer becomes null when its window is deleted, so a later call does not see a dangling
  // pointer.
  static QPointer<single_copy> window;
  return module_instance(window);
}

QLabel* single_copy::unit_label(int index) const {
  // The null result for an index past the end is what stops the loops in set_defaults and
  // load_units, which run until no label comes back.
  if (index < 0 || index >= static_cast<int>(unit_labels_.size())) return nullptr;
  return unit_labels_[static_cast<std::size_t>(index)];
}

bool single_copy::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress) {
    if (watched == Label40) Label40_MouseDown();
    else if (watched == Label39) Label39_MouseDown();
  }
  // The press is only observed here; the event still goes to the base class for its normal
  // handling.
  return ModuleWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------
// Opening, file entry, batch.

void single_copy::set_defaults() {
  rows->setText("");
  columns->setText("");
  xg->setText("");
  yg->setText("");
  left_margin->setText("");
  bottom_margin->setText("");
  repeat->setCurrentIndex(0);
  duplex->setChecked(true);
  fold_h->setText("0");
  fold_v->setText("0");
  r_mark->setChecked(false);
  r_offset->setText("3mm");
  opa_dia->setText("4mm");
  s_margin->setText("3mm");
  t_margin->setText("12.5mm");
  w_margin->setText("2mm");
  // Choosing the presets runs their handlers. The sheet preset fills sizes, margins and bleed and
  // clears the grid again, while plate "None" clears and disables the plate text, side lay and
  // outline. A value those handlers write would therefore be lost if it were set before this call.
  init_defaults();
  job_color_picker->set_color("None");
  for (int i = 0; unit_label(i); ++i) unit_label(i)->setText(q(common::unit));
  // An automatic sheet choice still waiting from an earlier step must not reach the fresh form.
  pending_auto_ = -1;
}

bool single_copy::sizes_given() {
  // A choice held back from a replayed step has to be settled first, because it decides whether
  // the size fields are checked at all.
  apply_pending_auto();
  // The size fields read "Auto" in this state, which would fail the check for a positive number.
  if (auto_->isChecked()) return true;
  const std::string refusal = sheet_controls::missing_size({sh_wd, sh_ht, prt_wd, prt_ht});
  if (!refusal.empty()) prompter().message(refusal);
  return refusal.empty();
}

// Returns the first problem found as text, and an empty string when the settings can run. The
// checks run from sheet sizes through gutters and plate to the folds, so a form with several
// mistakes reports them one at a time.
std::string single_copy::settings_error() {
  if (!auto_->isChecked()) {
    if (std::string e = sheet_controls::missing_size({sh_wd, sh_ht, prt_wd, prt_ht}); !e.empty()) return e;
    // Equality is allowed: a 320 wide print area fits a 320 wide sheet, 321 does not. Each side is
    // compared with its own counterpart, so a print area that would fit only when turned is
    // refused.
    if (num(prt_wd) > num(sh_wd) || num(prt_ht) > num(sh_ht)) return "Improper Print area";
  } else if (!(num(rows) > 0) || !(num(columns) > 0)) {
    return "Auto Page Size requires both rows and columns to be specified.";
  }
  if (std::string e = singlecopy::gutter_error("Gutter X", s(xg->text())); !e.empty()) return e;
  if (std::string e = singlecopy::gutter_error("Gutter Y", s(yg->text())); !e.empty()) return e;
  // Row 0 is "None" and -1 is no selection, so the plate's size matters only from row 1 on.
  if (plate_names->currentIndex() > 0 && (!(pl_x > 0) || !(pl_y > 0))) return "The plate has no width or height.";
  return imposition::fold_marks_error(s(fold_h->text()), s(fold_v->text()));
}

void single_copy::do_action() {
  // Catches a step that held back the automatic sheet but never reached its columns item, which is
  // where the choice is normally applied.
  apply_pending_auto();
  ModuleWindow::do_action();
}

std::string single_copy::one_file_message(const std::string& output_name) const {
  return "Imposed PDF " + output_name + " created.";
}

std::string single_copy::several_files_message(int count) const {
  return std::to_string(count) + " files imposed for single copy.";
}

QDialog* single_copy::help_window() { return help_single_instance(); }

// The table fills the members that map directly to one control; the assignments after it cover
// what has no such row, such as the plate numbers kept in this window. A new plain option needs a
// row in controls() and no line here.
singlecopy::SingleCopyJob single_copy::job() const {
  singlecopy::SingleCopyJob j;
  step_controls::fill(controls(), j);
  j.pdf_in = pdf_in;
  // grid_changed switches this caption between "Rotate" and "Auto Rotate", so the tick alone does
  // not tell which of the two is meant.
  j.auto_rotate_caption = s(auto_rotate->text());
  j.job_location = job_location->currentIndex() == 0 ? 0 : 1;
  // The popup row decides whether there is a plate. The four numbers below may still be those of a
  // plate chosen earlier, because "None" does not reset them.
  j.plate = plate_names->currentIndex() > 0;
  j.pl_x = pl_x;
  j.pl_y = pl_y;
  j.pl_o = pl_o;
  j.pl_g = pl_g;
  return j;
}

bool single_copy::write_pdf() {
  // The job is a local copy that the writer also reports back through, so its results have to be
  // carried into the window before it goes out of scope.
  singlecopy::SingleCopyJob j = job();
  const bool ok = singlecopy::write_single_copy(j, common::engine(), prompter(), feedback());
  pdf_out = j.pdf_out;
  // A scale worked out by the writer is shown in the X field. Ticking percent with it makes the
  // label read "%" and keeps a later unit change from converting the number as a length.
  if (j.found_scale) {
    scale_x->setText(q(*j.found_scale));
    percent->setChecked(true);
  }
  return ok;
}

// ---------------------------------------------------------------------------------------------
// Layout options.

void single_copy::BevelButton1_Action() { sheet_controls::swap_sides(sh_wd, sh_ht, prt_wd, prt_ht); }

// Runs for both fields, and for text set by code as well as typing. With rows and columns both
// filled the automatic sheet becomes available; emptying either one unticks it, which in turn runs
// auto_Action and unlocks the size fields.
void single_copy::rows_TextChange() { sheet_controls::grid_changed(rows, columns, auto_rotate, auto_); }

void single_copy::auto_Action() {
  if (auto_->isChecked()) {
    // The automatic sheet is derived from the grid, so both counts must be positive; a filled
    // field holding 0 enables the box but is refused here.
    if (num(rows) > 0 && num(columns) > 0) {
      for (measure* f : {sh_wd, sh_ht, prt_wd, prt_ht}) f->setText("Auto");
      for (measure* f : {sh_wd, sh_ht, prt_wd, prt_ht}) f->setEnabled(false);
      fit_page->setChecked(false);
    } else {
      // A replayed step goes on without a box; the run's own checks then refuse it.
      if (!common::equals_ci(common::script_mode, "r")) prompter().message("Rows and Columns should be more than 0");
      // Unticking runs this handler again from within itself, and that inner call takes the other
      // branch and enables the size fields.
      auto_->setChecked(false);
    }
  } else {
    for (measure* f : {sh_wd, sh_ht, prt_wd, prt_ht}) f->setEnabled(true);
  }
}

void single_copy::fit_page_Action() {
  if (fit_page->isChecked()) {
    auto_->setChecked(false);
    // One sheet is suggested only while no grid is typed. Writing "1" also runs no_pg_TextChange,
    // and as 1 is odd that turns duplex and cut and stack off.
    if (rows->text().isEmpty() && columns->text().isEmpty()) no_pg->setText("1");
  } else {
    no_pg->setText("");
  }
}

void single_copy::no_pg_TextChange() {
  const long long n = writer::count_of(s(no_pg->text()));
  // An odd count such as 3 turns both options off. An even one leaves them as they are, so going
  // from 3 to 4 does not bring them back.
  if (n % 2 == 1) {
    duplex->setChecked(false);
    cut_stack->setChecked(false);
  }
  Label45->setText(no_pg->text() == "1" ? "sheet" : "sheets");
}

void single_copy::fit_to_page_Action() {
  if (fit_to_page->isChecked()) auto_->setChecked(false);
}

void single_copy::percent_Action() {
  // The scale fields hold lengths in the current unit while the box is clear.
  unit_label(10)->setText(percent->isChecked() ? QString("%") : q(common::unit));
}

void single_copy::centre_page_Action() {
  const bool centred = centre_page->isChecked();
  sheet_controls::lock_margins(centred, xg, yg, left_margin, bottom_margin, inner);
  // Clearing equal margins unlocks the fields and clears inner: inner is ticked again.
  if (centred) equal_margins->setChecked(false);
  // The mark follows the centring box both ways, so a tick set by hand is overwritten whenever
  // centring changes.
  sheet_centre->setChecked(centred);
  sheet_centre->setVisible(true);
  if (centred) inner->setChecked(true);
}

void single_copy::equal_margins_Action() {
  const bool equal = equal_margins->isChecked();
  sheet_controls::lock_margins(equal, xg, yg, left_margin, bottom_margin, inner);
  if (equal) centre_page->setChecked(false);
}

// ---------------------------------------------------------------------------------------------
// Sides, stacks and marks.

void single_copy::duplex_Action() {
  // Each change of duplex starts flip back from unticked. Turning duplex on also ticks cut and
  // stack, whereas turning it off leaves that tick alone.
  if (duplex->isChecked()) {
    flip_back->setChecked(false);
    flip_back->setEnabled(true);
    cut_stack->setChecked(true);
    cut_stack->setEnabled(true);
  } else {
    flip_back->setChecked(false);
    // Flip back is locked while printing is single-sided, since there is no back to turn.
    flip_back->setEnabled(false);
    cut_stack->setEnabled(true);
  }
}

void single_copy::cut_stack_Action() {
  if (cut_stack->isChecked()) {
    pages_per_stack->setEnabled(true);
  } else {
    // The count is cleared as well as locked, so an old number does not reappear when stacking is
    // ticked again.
    pages_per_stack->setText("");
    pages_per_stack->setEnabled(false);
  }
}

void single_copy::cut_marks_Action() {
  // Inner marks depend on two controls. Without cut marks they are off and locked, with a manual
  // layout they are on and locked, and otherwise the box is free and keeps its present tick.
  const bool layout_text = !layout->text().isEmpty();
  if (!cut_marks->isChecked()) {
    inner->setChecked(false);
    inner->setEnabled(false);
  } else if (layout_text) {
    inner->setChecked(true);
    inner->setEnabled(false);
  } else {
    inner->setEnabled(true);
  }
}

void single_copy::layout_TextChange() {
  const bool layout_text = !layout->text().isEmpty();
  if (!cut_marks->isChecked()) {
    inner->setChecked(false);
    inner->setEnabled(false);
  } else {
    // Runs on each edit of the layout text: the first character ticks and locks inner, and
    // deleting the last one unticks and frees it. Unlike cut_marks_Action, this path does not keep
    // an earlier tick when the layout is empty.
    inner->setChecked(layout_text);
    inner->setEnabled(!layout_text);
  }
}

// Ticking OPA while L marks are on unticks those, which runs lmark_Action inside this call. Both
// paths end with the same label and a white margin of 2 mm, so the nesting does no harm.
void single_copy::opa_Action() { sheet_controls::opa_changed(opa, lmark, opalabel4, w_margin); }

// When this unticks OPA, opa_Action runs first and writes "OPA Dia" to the label; lmark_changed
// writes "Mark Length" after it. Setting the label before clearing the other box would leave the
// wrong text.
void single_copy::lmark_Action() { sheet_controls::lmark_changed(opa, lmark, opalabel4, w_margin); }

void single_copy::cut_color_picker_Change() {
  // The job reads this text field, not the picker. In the step the picker comes before the text,
  // so on replay a stored colour text overrides the value derived here.
  cut_mark_color->setText(q(cut_color_picker->color_value(cut_color_picker->currentIndex())));
}

void single_copy::job_color_picker_Change() {
  // Here the job reads both: the picker's text, where "None" means no strip, and this field for
  // the colour itself.
  job_color->setText(q(job_color_picker->color_value(job_color_picker->currentIndex())));
}

// ---------------------------------------------------------------------------------------------
// Job and plate descriptions.

void single_copy::Label40_MouseDown() {
  // The shared input_text carries the text into the dialog and back out. ShowModal returns when
  // the dialog is done, so whatever the variable holds then goes into the field.
  common::input_text = s(job_desc->text());
  get_input_instance()->ShowModal();
  job_desc->setText(q(common::input_text));
}

void single_copy::Label39_MouseDown() {
  // The label can still receive presses while its field is disabled, as it is with plate "None",
  // so the state is checked here.
  if (!plate_desc->isEnabled()) return;
  common::input_text = s(plate_desc->text());
  get_input_instance()->ShowModal();
  plate_desc->setText(q(common::input_text));
}

void single_copy::PushButton6_Action() {
  // The overload taking an error code does not throw. If the lookup itself fails, the file counts
  // as absent and no question is asked.
  std::error_code ec;
  if (std::filesystem::exists(common::plate_desc_file, ec) && !common::ask_yes_no("Replace existing description ?"))
    return;
  // Written whole and renamed, so a failed save keeps the old description.
  if (!common::write_file_atomic(common::plate_desc_file, s(job_desc->text()) + "|" + s(plate_desc->text())))
    prompter().message("Unable to save description.");
}

void single_copy::PushButton7_Action() {
  std::error_code ec;
  std::string text;
  if (!std::filesystem::exists(common::plate_desc_file, ec) || !common::read_file(common::plate_desc_file, text)) {
    prompter().message("Saved description not available.");
    return;
  }
  // The saved form is the job text, a "|" and the plate text. From "Ticket {no}|Front", the job
  // half opens the variables dialog because of its brace and the plate half is set directly.
  const std::string line = common::split_lines(text)[0];
  const common::StringList f = common::split(line, '|');
  common::variables_title = "Data for Job Description";
  common::variables_text = f[0];
  if (common::variables_text.find('{') != std::string::npos) get_variables_instance()->ShowModal();
  job_desc->setText(q(common::variables_text));
  common::variables_title = "Data for Plate Description";
  // Without a plate the second half is skipped, since the plate text is cleared and disabled then.
  if (common::equals_ci(s(plate_names->currentText()), "None")) return;
  // A saved line without a separator has no second part and gives an empty plate description.
  common::variables_text = f.size() > 1 ? f[1] : "";
  if (common::variables_text.find('{') != std::string::npos) get_variables_instance()->ShowModal();
  plate_desc->setText(q(common::variables_text));
}

// ---------------------------------------------------------------------------------------------
// Presets.

void single_copy::init_defaults() {
  // Filling happens with signals blocked and ends with no row selected, so each selection below
  // counts as a change and runs its handler.
  sheet_controls::fill_preset_popups(set_names, plate_names);
  plate_names->setCurrentIndex(0);
  // Row 0 is "Custom", so row 1 is the first stored preset; with none stored, "Custom" supplies
  // the sizes.
  set_names->setCurrentIndex(set_names->count() > 1 ? 1 : 0);
}

void single_copy::set_names_Change() {
  if (set_names->currentIndex() < 0) return;
  // Must come before the automatic sheet box is set. Loading empties rows and columns, and if they
  // held text rows_TextChange then disables that box; "Custom" has to enable it afterwards.
  load_defaults(s(set_names->currentText()));
  if (common::equals_ci(s(set_names->currentText()), "Custom")) {
    auto_->setEnabled(true);
  } else {
    // A stored preset has fixed sizes, so the automatic sheet is unticked before it is locked.
    auto_->setChecked(false);
    auto_->setEnabled(false);
  }
}

void single_copy::load_defaults(const std::string& name) {
  // The values must follow the member order of SheetFields. Nearly all are line edits, so two
  // swapped entries would compile and fill the wrong fields.
  const sheet_controls::SheetFields fields{sh_wd,         sh_ht, prt_wd,       prt_ht,       left_margin,
                                           bottom_margin, bleed, bleed_length, bleed_offset, cut_color_picker};
  // The last argument is the print width for "Custom" and plays no part for stored presets. If the
  // name is no longer listed the sizes stay as they were, but the grid is still cleared below.
  sheet_controls::load_sheet_preset(name, s(set_names->currentText()), fields, "315.00mm");
  columns->setText("");
  rows->setText("");
  sh_wd->selectAll();
  sh_wd->setFocus();
}

void single_copy::plate_names_Change() {
  if (common::equals_ci(s(plate_names->currentText()), "None")) {
    plate_label->setText("");
    plate_desc->setText("");
    plate_desc->setEnabled(false);
    plate_desc_size->setEnabled(false);
    side_lay->setChecked(false);
    side_lay->setEnabled(false);
    sheet_outline->setChecked(false);
    sheet_outline->setEnabled(false);
  } else {
    // With no row selected the text is empty rather than "None", so this branch is reached with
    // nothing to load.
    if (plate_names->currentIndex() >= 0) load_plate(s(plate_names->currentText()));
    plate_desc->setEnabled(true);
    plate_desc_size->setEnabled(true);
    r_mark->setChecked(true);
    side_lay->setEnabled(true);
    side_lay->setChecked(true);
    sheet_outline->setChecked(true);
    sheet_outline->setEnabled(true);
  }
  auto_rotate->setChecked(true);
  auto_rotate->setEnabled(true);
}

void single_copy::load_plate(const std::string& name) {
  // The numbers are stored in the unit current at loading, which is why load_units has to convert
  // them along with the fields.
  sheet_controls::load_plate_preset(name, s(plate_names->currentText()), plate_label, pl_x, pl_y, pl_o, pl_g);
}

// ---------------------------------------------------------------------------------------------
// Unit change.

void single_copy::unit_Change() {
  // Returning to the caption row at the end runs this handler once more, and this test ends that
  // inner call.
  if (unit->currentIndex() <= 0) return;
  load_units();
  unit->setCurrentIndex(0);
}

void single_copy::load_units() {
  const std::string to = s(unit->currentText());
  for (int i = 0; unit_label(i); ++i) unit_label(i)->setText(i == 10 && percent->isChecked() ? QString("%") : q(to));
  const std::string from = common::unit;
  // The old unit is kept in `from` and the new one set before any conversion, because converted()
  // gives its result in the current unit. A field holding 25.4 is parsed as "25.4mm" and becomes
  // one inch; switching later would leave it in millimetres.
  common::unit = to;
  for (double* v : {&pl_x, &pl_y, &pl_o, &pl_g}) *v = common::val(converted(common::number_text(*v), from));

  // Blank margins have a meaning of their own, centring, and an empty text would pass a bare unit
  // to the parser, so blanks are left alone.
  auto length = [&](QLineEdit* f) {
    const std::string t = s(f->text());
    // "Auto" marks the automatic sheet; it is no length.
    if (t.empty() || common::equals_ci(t, "Auto")) return;
    f->setText(q(converted(t, from)));
  };
  // A gutter list is re-expressed entry by entry; empty entries stay empty.
  auto gutters = [&](QLineEdit* f) {
    std::string out;
    const common::StringList entries = common::split(s(f->text()), ',');
    // For "5,,3" the first and third entries are converted and the middle one stays blank, so each
    // gutter keeps its place in the list.
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (i) out += ',';
      if (!entries[i].empty()) out += converted(entries[i], from);
    }
    f->setText(q(out));
  };
  for (QLineEdit* f : std::initializer_list<QLineEdit*>{sh_wd, sh_ht, prt_wd, prt_ht, left_margin, bottom_margin, bleed,
                                                        bleed_length, bleed_offset})
    length(f);
  gutters(xg);
  gutters(yg);
  for (QLineEdit* f : std::initializer_list<QLineEdit*>{r_offset, opa_dia, s_margin, t_margin, w_margin}) length(f);
  // Percentages do not depend on the unit; scale values are converted only while they stand for
  // lengths.
  if (!percent->isChecked()) {
    length(scale_x);
    length(scale_y);
  }
}

// ---------------------------------------------------------------------------------------------
// Script step.

// The window's controls: the step's 52 items in line order, then those only the job reads.
std::vector<step_controls::Row<singlecopy::SingleCopyJob>> single_copy::controls() const {
  using C = step_controls::Control;
  using J = singlecopy::SingleCopyJob;
  // Line order is also replay order. Presets come before the sizes, margins and grid they
  // overwrite, the unit before the lengths, and each colour picker before its text. The kind must
  // match the widget's real class, because the casts that use it are unchecked. For a popup the
  // member's type decides what the job gets: job_color_picker receives the text, repeat the row
  // number.
  return {{"plate_names", C::Popup, plate_names},
          {"set_names", C::Popup, set_names},
          {"unit", C::Popup, unit},
          {"auto", C::Check, auto_, &J::auto_},
          {"sh_wd", C::Text, sh_wd, &J::sh_wd},
          {"sh_ht", C::Text, sh_ht, &J::sh_ht},
          {"prt_wd", C::Text, prt_wd, &J::prt_wd},
          {"prt_ht", C::Text, prt_ht, &J::prt_ht},
          {"bleed", C::Text, bleed, &J::bleed},
          {"fold_h", C::Text, fold_h, &J::fold_h},
          {"fold_v", C::Text, fold_v, &J::fold_v},
          {"bleed_length", C::Text, bleed_length, &J::bleed_length},
          {"bleed_offset", C::Text, bleed_offset, &J::bleed_offset},
          {"cut_color_picker", C::Popup, cut_color_picker},
          {"cut_mark_color", C::Text, cut_mark_color, &J::cut_mark_color},
          {"job_color_picker", C::Popup, job_color_picker, &J::job_color_picker},
          {"job_color", C::Text, job_color, &J::job_color},
          {"rows", C::Text, rows, &J::rows},
          {"columns", C::Text, columns, &J::columns},
          {"fit_page", C::Check, fit_page, &J::fit_page},
          {"fit_to_page", C::Check, fit_to_page, &J::fit_to_page},
          {"no_pg", C::Text, no_pg, &J::no_pg},
          {"centre_page", C::Check, centre_page, &J::centre_page},
          {"equal_margins", C::Check, equal_margins, &J::equal_margins},
          {"scale_x", C::Text, scale_x, &J::scale_x},
          {"scale_y", C::Text, scale_y, &J::scale_y},
          {"percent", C::Check, percent, &J::percent},
          {"xg", C::Text, xg, &J::xg},
          {"yg", C::Text, yg, &J::yg},
          {"left_margin", C::Text, left_margin, &J::left_margin},
          {"bottom_margin", C::Text, bottom_margin, &J::bottom_margin},
          {"r_mark", C::Check, r_mark, &J::r_mark},
          {"r_offset", C::Text, r_offset, &J::r_offset},
          {"top_strip", C::Check, top_strip, &J::top_strip},
          {"plate_desc", C::Text, plate_desc, &J::plate_desc},
          {"plate_desc_size", C::Text, plate_desc_size, &J::plate_desc_size},
          {"job_desc", C::Text, job_desc, &J::job_desc},
          {"job_desc_size", C::Text, job_desc_size, &J::job_desc_size},
          {"job_location", C::Popup, job_location},
          {"repeat", C::Popup, repeat, &J::repeat},
          {"flip_back", C::Check, flip_back, &J::flip_back},
          {"auto_rotate", C::Check, auto_rotate, &J::auto_rotate},
          {"duplex", C::Check, duplex, &J::duplex},
          {"cut_marks", C::Check, cut_marks, &J::cut_marks},
          {"inner", C::Check, inner, &J::inner},
          {"opa", C::Check, opa, &J::opa},
          {"lmark", C::Check, lmark, &J::lmark},
          {"s_margin", C::Text, s_margin, &J::s_margin},
          {"t_margin", C::Text, t_margin, &J::t_margin},
          {"w_margin", C::Text, w_margin, &J::w_margin},
          {"side_lay", C::Check, side_lay, &J::side_lay},
          {"sheet_outline", C::Check, sheet_outline, &J::sheet_outline},
          {nullptr, C::Check, cut_stack, &J::cut_stack},
          {nullptr, C::Check, sheet_centre, &J::sheet_centre},
          {nullptr, C::Text, opa_dia, &J::opa_dia}};
}

std::string single_copy::script_params() const { return step_controls::line(step_controls::step(controls())); }

void single_copy::apply_script_item(const step_params::Item& item) {
  // The pointer found below points into this list, so the list has to live until the item is
  // applied.
  const std::vector<step_controls::Control> items = step_controls::step(controls());
  const step_controls::Control* c = step_controls::find(items, item);
  // An item whose key is not in the table is ignored, so the rest of the step still applies.
  if (!c) return;
  if (c->widget == auto_) {
    // Applied once rows and columns are in: before them it could only be refused.
    pending_auto_ = step_params::flag(item.value) ? 1 : 0;
    return;
  }
  step_controls::apply(*c, item);
  // Columns follow rows in the step, so at this point both counts are in and auto_Action can
  // accept the choice.
  if (c->widget == columns) apply_pending_auto();
}

void single_copy::apply_pending_auto() {
  // -1 means nothing is waiting, while 0 and 1 are a held off and on. The value is cleared before
  // it is applied, so a later call from sizes_given or do_action does not repeat it over a choice
  // made since.
  if (pending_auto_ < 0) return;
  const bool on = pending_auto_ == 1;
  pending_auto_ = -1;
  auto_->setChecked(on);
}
