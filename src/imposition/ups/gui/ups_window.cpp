/*
 * Builds the form for placing several copies on a sheet, keeps its interdependent boxes and fields
 * consistent, and hands a filled job to the writer. The constructor lays out the controls and then
 * connects the handlers, so from that point a programmatic change runs the same code as a click
 * and the order of statements in a handler matters. One table in controls() links the widgets to
 * the job's members and to the script step's keys. It serves the job that is checked and written,
 * the recorded line and its replay. Plate dimensions travel separately, straight into the `job`
 * member that each new job is copied from.
 */
#include "imposition/ups/gui/ups_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QProgressBar>
#include <algorithm>
#include <cstdint>

#include "common/prompter.h"
#include "controls/color_picker.h"
#include "controls/get_input.h"
#include "controls/help_windows.h"
#include "controls/measure.h"
#include "controls/modal.h"
#include "imposition/common/gui/sheet_controls.h"
#include "imposition/common/gui/step_controls.h"
#include "imposition/ups/ups_writer.h"

namespace {

// The parent widget owns the label, so callers may drop the returned pointer. The default right
// alignment sets a caption against the field that follows it.
QLabel* label(const char* text, QWidget* parent, const QRect& where,
              Qt::Alignment align = Qt::AlignRight | Qt::AlignVCenter) {
  auto* l = new QLabel(text, parent);
  l->setGeometry(where);
  l->setAlignment(align);
  return l;
}

// QLabel::font() gives read-only access, so the size is changed on a copy and the copy is set back
// on the label.
QLabel* hint(const char* text, QWidget* parent, const QRect& where, int points) {
  QLabel* l = label(text, parent, where, Qt::AlignCenter);
  QFont f = l->font();
  f.setPointSize(points);
  l->setFont(f);
  return l;
}

// Works for any widget type with a parent constructor, setText, setGeometry and setAlignment,
// which lets plain line edits and the measure types share it. The caller gets the concrete type
// back.
template <class Field>
Field* field(const char* text, QWidget* parent, const QRect& where, Qt::Alignment align = Qt::AlignRight) {
  auto* f = new Field(parent);
  f->setText(text);
  f->setGeometry(where);
  f->setAlignment(align);
  return f;
}

QCheckBox* check(const char* caption, QWidget* parent, const QRect& where, bool checked = false) {
  auto* c = new QCheckBox(caption, parent);
  c->setGeometry(where);
  c->setChecked(checked);
  return c;
}

// Without rows the box starts empty with index -1. The two preset popups are made that way and are
// filled later by init_defaults.
QComboBox* popup(QWidget* parent, const QRect& where, const QStringList& rows = {}) {
  auto* p = new QComboBox(parent);
  p->addItems(rows);
  if (!rows.isEmpty()) p->setCurrentIndex(0);
  p->setGeometry(where);
  return p;
}

double value(const QLineEdit* f) { return common::val(f->text().toStdString()); }
std::string text(const QLineEdit* f) { return f->text().toStdString(); }
void set_text(QLineEdit* f, const std::string& t) { f->setText(QString::fromStdString(t)); }
// Centring and equal margins count as on only when checked (not indeterminate).
bool on(const QCheckBox* c) { return c->checkState() == Qt::Checked; }

// The keys whose handlers tick companions that the step's later items restore.
bool is_turn_companion(const step_params::Item& item) {
  // The list covers what back_Action changes directly (centre_page, mixed, auto_rotate, head,
  // duplex, fill_blanks) and what it reaches through other handlers: flip_back through
  // duplex_Action, and inner, the gutters and the margins through centre_page_Action. A control
  // added to back_Action belongs here too if the script records it, or replay could overwrite its
  // recorded value.
  static const char* keys[] = {"centre_page", "mixed", "auto_rotate", "head", "duplex",      "flip_back",
                               "fill_blanks", "inner", "xg",          "yg",   "left_margin", "bottom_margin"};
  return std::any_of(std::begin(keys), std::end(keys), [&](const char* k) { return item.is(k); });
}

}  // namespace

// ---------------------------------------------------------------------------------------------
void ClickLabel::mousePressEvent(QMouseEvent* event) {
  QLabel::mousePressEvent(event);
  // The callback is empty until the window assigns one, and calling an empty std::function would
  // throw.
  if (onMouseDown) onMouseDown();
}

// Labels 0 to 6 stand in the middle of a row and are centred in their gap. Labels 7 to 11 trail a
// single field and start right beside it.
UnitLabel::UnitLabel(int i, QWidget* parent) : QLabel("mm", parent), index(i) {
  setAlignment(i <= 6 ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
}

// ---------------------------------------------------------------------------------------------
ups_window::ups_window() : ModuleWindow("MULTIPLE COPIES", "MULTIPLE COPIES") {
  QWidget* t = tab;
  // Each label's index equals its position in the vector. The placing calls below and later
  // lookups such as unit_label(6) depend on that, so all twelve must exist before the first one is
  // placed.
  for (int i = 0; i < 12; ++i) unit_labels_.push_back(new UnitLabel(i, t));
  auto place_unit = [this](int i, const QRect& where) { unit_labels_[i]->setGeometry(where); };

  // Presets and grid.
  Label2 = label("Units", t, on_tab(56, 54, 50, 20));
  // Row 0 is a caption rather than a unit. unit_Change ignores it and returns to it after each
  // conversion.
  unit = popup(t, on_tab(108, 52, 130, 24), {"Change Units to", "mm", "in", "cm"});
  Label36 = label("Plate Size", t, on_tab(246, 54, 70, 20));
  plate_names = popup(t, on_tab(318, 52, 130, 24));
  plate_label = label("", t, on_tab(456, 54, 160, 20), Qt::AlignLeft | Qt::AlignVCenter);
  plate_label->setAttribute(Qt::WA_TranslucentBackground);
  Label33 = label("Sheet Size", t, on_tab(56, 82, 80, 20));
  set_names = popup(t, on_tab(138, 80, 180, 24));
  auto_ = check("Auto Sheet Size", t, on_tab(326, 82, 130, 20));
  Label21 = hint("Leave blank to maximize", t, on_tab(556, 62, 170, 16), 10);
  Label20 = label("Rows", t, on_tab(516, 82, 40, 20));
  rows = field<QLineEdit>("", t, on_tab(558, 80, 60, 22));
  Label19 = label("Cols", t, on_tab(620, 82, 36, 20));
  columns = field<QLineEdit>("", t, on_tab(658, 80, 60, 22));
  fit_page = check("Fit to Page", t, on_tab(728, 82, 100, 20));

  // Sheet and print area.
  Label32 = label("Sheet Size", t, on_tab(56, 112, 84, 20));
  sh_wd = field<measure>("320.00", t, on_tab(142, 110, 65, 22));
  place_unit(0, on_tab(209, 112, 31, 20));
  sh_ht = field<measure>("475.00", t, on_tab(242, 110, 65, 22));
  BevelButton1 = new QPushButton("Switch", t);
  BevelButton1->setGeometry(on_tab(314, 110, 60, 22));
  BevelButton1->setFocusPolicy(Qt::NoFocus);
  Label30 = label("Print Size", t, on_tab(56, 138, 84, 20));
  prt_wd = field<measure>("315.00", t, on_tab(142, 136, 65, 22));
  place_unit(1, on_tab(209, 138, 31, 20));
  prt_ht = field<measure>("450.00", t, on_tab(242, 136, 65, 22));
  Label28 = label("Bleed", t, on_tab(56, 164, 84, 20));
  bleed = field<measure>("0.00", t, on_tab(142, 162, 65, 22));
  place_unit(2, on_tab(209, 164, 31, 20));
  Label34 = label("Folds H", t, on_tab(250, 164, 56, 20));
  fold_h = field<QLineEdit>("0", t, on_tab(308, 162, 33, 22));
  Label35 = label("V", t, on_tab(343, 164, 14, 20));
  fold_v = field<QLineEdit>("0", t, on_tab(359, 162, 33, 22));
  Label26 = label("Cut Mark", t, on_tab(56, 190, 84, 20));
  bleed_length = field<measure>("1.00", t, on_tab(142, 188, 65, 22));
  place_unit(3, on_tab(209, 190, 31, 20));
  bleed_offset = field<measure_n>("1.00", t, on_tab(242, 188, 65, 22));
  Label24 = label("offset", t, on_tab(310, 190, 50, 20), Qt::AlignLeft | Qt::AlignVCenter);
  Label23 = label("Cut Mark Color", t, on_tab(40, 216, 100, 20));
  cut_color_picker = new color_picker(t);
  cut_color_picker->setGeometry(on_tab(142, 214, 110, 24));
  sheet_centre = check("Sheet Centre Mark", t, on_tab(262, 216, 160, 20));
  Label40 = label("Job ID Color", t, on_tab(40, 242, 100, 20));
  job_color_picker = new color_picker(t);
  job_color_picker->setGeometry(on_tab(142, 240, 110, 24));
  job_color = field<QLineEdit>("0 0 0 1", t, on_tab(256, 240, 80, 22), Qt::AlignLeft);
  cut_mark_color = field<QLineEdit>("0 0 0 1", t, on_tab(340, 240, 80, 22), Qt::AlignLeft);
  sheet_outline = check("Sheet Outline", t, on_tab(60, 266, 130, 20));
  side_lay = check("Side Lay Marks", t, on_tab(200, 266, 140, 20));

  // Scale, gutters and margins.
  Label42 = label("Scale X", t, on_tab(470, 112, 90, 20));
  scale_x = field<QLineEdit>("", t, on_tab(562, 110, 60, 22));
  place_unit(6, on_tab(624, 112, 31, 20));
  scale_y = field<QLineEdit>("", t, on_tab(657, 110, 60, 22));
  percent = check("%", t, on_tab(726, 112, 50, 20));
  Label18 = label("Gutter X", t, on_tab(470, 138, 90, 20));
  xg = field<measure>("", t, on_tab(562, 136, 60, 22));
  place_unit(4, on_tab(624, 138, 31, 20));
  yg = field<measure>("", t, on_tab(657, 136, 60, 22));
  Label16 = label("Y", t, on_tab(720, 138, 20, 20), Qt::AlignLeft | Qt::AlignVCenter);
  Label15 = label("Margin Left", t, on_tab(470, 164, 90, 20));
  left_margin = field<measure>("", t, on_tab(562, 162, 60, 22));
  place_unit(5, on_tab(624, 164, 31, 20));
  bottom_margin = field<measure>("", t, on_tab(657, 162, 60, 22));
  Label13 = label("Bottom", t, on_tab(720, 164, 60, 20), Qt::AlignLeft | Qt::AlignVCenter);
  Label12 = hint("Leave blank to centre", t, on_tab(562, 186, 155, 16), 10);
  centre_page = check("Center Individual page", t, on_tab(480, 204, 180, 20));
  equal_margins = check("Equal Margins", t, on_tab(670, 204, 130, 20));
  // This box, its offset field and top_strip occupy the same area as centre_page and
  // equal_margins. They are among the widgets hidden at the end of the layout, and showing them
  // needs new positions first.
  r_mark = check("Side Reg. Mark Offset", t, on_tab(480, 204, 170, 20));
  r_offset = field<measure>("", t, on_tab(652, 202, 40, 22));
  place_unit(11, on_tab(694, 204, 31, 20));
  top_strip = check("Top Color Strip", t, on_tab(670, 204, 130, 20));

  // Descriptions.
  Label38 = new ClickLabel("Job", t);
  Label38->setGeometry(on_tab(420, 226, 40, 20));
  Label38->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  Label38->setAttribute(Qt::WA_TranslucentBackground);
  {
    QPalette p = Label38->palette();
    p.setColor(QPalette::WindowText, QColor(0, 138, 57));
    Label38->setPalette(p);
  }
  job_desc = field<QLineEdit>("", t, on_tab(462, 224, 315, 22), Qt::AlignLeft);
  job_desc_size = field<QLineEdit>("10", t, on_tab(780, 224, 40, 22));
  Label39 = hint("[filename], [page], [pageof], [date] for substitution", t, on_tab(412, 247, 415, 16), 10);
  plate_desc = field<QLineEdit>("", t, on_tab(462, 264, 315, 22), Qt::AlignLeft);
  plate_desc_size = field<QLineEdit>("36", t, on_tab(780, 264, 40, 22));

  // Options.
  flip_back = check("Flip Back Side", t, on_tab(170, 288, 120, 20));
  head = check("Head-Head", t, on_tab(390, 288, 100, 20));
  mixed = check("Mixed Layout", t, on_tab(60, 310, 110, 20));
  duplex = check("Duplex", t, on_tab(170, 310, 90, 20), true);
  auto_rotate = check("Auto Rotate", t, on_tab(270, 310, 110, 20), true);
  cut_marks = check("Cut Marks", t, on_tab(390, 310, 100, 20), true);
  inner = check("Inner", t, on_tab(500, 310, 70, 20));
  // In a Qt caption a doubled ampersand shows as one. A single one would be swallowed and turn the
  // next character into a shortcut.
  turn = check("Work && Turn", t, on_tab(720, 310, 125, 20));
  tumble = check("Work && Tumble", t, on_tab(720, 332, 125, 20));
  fill_blanks = check("Fill Blanks", t, on_tab(720, 354, 125, 20));

  // OPA and L marks.
  opa = check("OPA", t, on_tab(60, 338, 60, 20));
  lmark = check("L Marks", t, on_tab(125, 338, 80, 20));
  opalabel4 = label("OPA Dia", t, on_tab(56, 362, 84, 20));
  opa_dia = field<measure>("4", t, on_tab(142, 360, 40, 22));
  place_unit(10, on_tab(184, 362, 31, 20));
  opalabel1 = label("Side Margin", t, on_tab(56, 386, 84, 20));
  s_margin = field<measure>("3", t, on_tab(142, 384, 40, 22));
  place_unit(7, on_tab(184, 386, 31, 20));
  opalabel2 = label("Top Margin", t, on_tab(56, 410, 84, 20));
  t_margin = field<measure>("13.5", t, on_tab(142, 408, 40, 22));
  place_unit(8, on_tab(184, 410, 31, 20));
  opalabel3 = label("White Margin", t, on_tab(56, 434, 84, 20));
  w_margin = field<measure>("2", t, on_tab(142, 432, 40, 22));
  place_unit(9, on_tab(184, 434, 31, 20));
  for (QLabel* l : {opalabel1, opalabel2, opalabel3, opalabel4}) l->setAttribute(Qt::WA_TranslucentBackground);

  action_button->setText("Impose Pages");
  action_button->setFocusPolicy(Qt::NoFocus);

  // What the form hides; sheet_centre and progress are hidden by the opening.
  for (QWidget* hidden : std::initializer_list<QWidget*>{
           unit, Label2, plate_names, Label36, auto_, fit_page, job_color_picker, Label40, job_color, cut_mark_color,
           sheet_outline, side_lay, r_mark, r_offset, top_strip, fill_blanks, unit_labels_[11]})
    hidden->setVisible(false);

  // The seventeen main fields in keyboard order.
  QWidget* order[] = {sh_wd, sh_ht,   prt_wd,  prt_ht,  bleed, fold_h, fold_v,      bleed_length, bleed_offset,
                      rows,  columns, scale_x, scale_y, xg,    yg,     left_margin, bottom_margin};
  // setTabOrder links one pair at a time, so the seventeen fields take sixteen calls. They must
  // run in sequence, because each call continues from the field placed by the one before.
  for (std::size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);

  // Handlers last: the form's own values run none of them. The frame's click and drop are
  // taken over so that the size check comes before any file is taken.
  disconnect(action_button, &QPushButton::clicked, this, nullptr);
  connect(action_button, &QPushButton::clicked, this, [this] { action_button_Action(); });
  action_button->onDrop = [this](const QMimeData* d) { action_button_DropObject(d); };
  connect(rows, &QLineEdit::textChanged, this, [this] { rows_TextChange(); });
  connect(columns, &QLineEdit::textChanged, this, [this] { columns_TextChange(); });
  connect(auto_, &QCheckBox::toggled, this, [this] { auto_Action(); });
  connect(fit_page, &QCheckBox::toggled, this, [this] { fit_page_Action(); });
  connect(percent, &QCheckBox::toggled, this, [this] { percent_Action(); });
  // This box and the next use stateChanged because a move from indeterminate to checked does not
  // emit toggled, and on() tells those two states apart.
  connect(centre_page, &QCheckBox::stateChanged, this, [this] { centre_page_Action(); });
  connect(equal_margins, &QCheckBox::stateChanged, this, [this] { equal_margins_Action(); });
  connect(mixed, &QCheckBox::toggled, this, [this] { mixed_Action(); });
  connect(turn, &QCheckBox::toggled, this, [this] { turn_Action(); });
  connect(tumble, &QCheckBox::toggled, this, [this] { tumble_Action(); });
  connect(head, &QCheckBox::toggled, this, [this] { head_Action(); });
  connect(duplex, &QCheckBox::toggled, this, [this] { duplex_Action(); });
  connect(cut_marks, &QCheckBox::toggled, this, [this] { cut_marks_Action(); });
  connect(cut_color_picker, &QComboBox::currentIndexChanged, this, [this] { cut_color_picker_Change(); });
  connect(job_color_picker, &QComboBox::currentIndexChanged, this, [this] { job_color_picker_Change(); });
  connect(opa, &QCheckBox::toggled, this, [this] { opa_Action(); });
  connect(lmark, &QCheckBox::toggled, this, [this] { lmark_Action(); });
  connect(BevelButton1, &QPushButton::clicked, this, [this] { BevelButton1_Action(); });
  Label38->onMouseDown = [this] { Label38_MouseDown(); };
  connect(set_names, &QComboBox::currentIndexChanged, this, [this] { set_names_Change(); });
  connect(plate_names, &QComboBox::currentIndexChanged, this, [this] { plate_names_Change(); });
  connect(unit, &QComboBox::currentIndexChanged, this, [this] { unit_Change(); });
}

ups_window* ups_instance() {
  // A QPointer turns null when the window is deleted, so the static does not keep a dangling
  // address between openings.
  static QPointer<ups_window> window;
  return module_instance(window);
}

// An index outside the vector yields null. The callers here use 0 and 6 without a test, which
// holds because the constructor creates indices 0 to 11.
UnitLabel* ups_window::unit_label(int index) const {
  return index >= 0 && index < static_cast<int>(unit_labels_.size()) ? unit_labels_[index] : nullptr;
}

QDialog* ups_window::help_window() { return help_ups_instance(); }

// ---------------------------------------------------------------------------------------------
// File entry: sizes are checked before any file is taken.

std::string ups_window::size_refusal() const {
  // An empty string means the run may go on. With the automatic size on, the four fields read
  // "Auto" and there is no typed size to ask for.
  if (auto_->isChecked()) return {};
  return sheet_controls::missing_size({sh_wd, sh_ht, prt_wd, prt_ht});
}

void ups_window::action_button_Action() {
  if (const std::string refusal = size_refusal(); !refusal.empty()) {
    prompter().message(refusal);
    return;
  }
  ModuleWindow::action_button_Action();
}

void ups_window::action_button_DropObject(const QMimeData* mime) {
  // The colour is reset before the size check, so the caption returns to black even when the drop
  // is refused.
  action_button->setCaptionColor(QColor(0, 0, 0));
  if (const std::string refusal = size_refusal(); !refusal.empty()) {
    prompter().message(refusal);
    return;
  }
  ModuleWindow::action_button_DropObject(mime);
}

// ---------------------------------------------------------------------------------------------
// Grid, scaling and margins.

void ups_window::columns_TextChange() { sheet_controls::grid_changed(rows, columns, auto_rotate, auto_); }

void ups_window::rows_TextChange() {
  columns_TextChange();
  const double r = value(rows), c = value(columns);
  // Fit to page survives only while the grid is half given. Rows 2 with columns 3 clears it, and
  // so does 0 with 0, but rows 2 with columns 0 leaves it alone.
  if ((r > 0 && c > 0) || (r == 0 && c == 0)) fit_page->setChecked(false);
}

void ups_window::auto_Action() {
  if (!auto_->isChecked()) {
    for (QLineEdit* f : {sh_wd, sh_ht, prt_wd, prt_ht}) f->setEnabled(true);
    return;
  }
  // Both counts must be positive before the automatic size is accepted: 2 by 3 passes, while 2 by
  // 0 is refused and the tick is taken back.
  if (!(value(rows) > 0 && value(columns) > 0)) {
    const std::string refusal = "Rows and Columns should be more than 0";
    // A script run must not wait on a box: the step fails with the refusal when it runs.
    if (replaying_) replay_refusal_ = refusal;
    else prompter().message(refusal);
    // This re-enters the handler with the box off, and that inner call takes the first branch and
    // leaves the four size fields enabled.
    auto_->setChecked(false);
    return;
  }
  for (QLineEdit* f : {sh_wd, sh_ht, prt_wd, prt_ht}) f->setText("Auto");
  for (QLineEdit* f : {sh_wd, sh_ht, prt_wd, prt_ht}) f->setEnabled(false);
  // The automatic size and fit to page exclude each other. Clearing the box runs fit_page_Action,
  // which acts only on a tick, so the two handlers do not bounce back and forth.
  fit_page->setChecked(false);
}

void ups_window::fit_page_Action() {
  if (fit_page->isChecked()) auto_->setChecked(false);
}

// Label 6 sits between the two scale fields. It shows a percent sign or the current length unit,
// and load_units makes the same choice when the unit changes.
void ups_window::percent_Action() {
  // The label beside the scale fields tells how they are read.
  unit_label(6)->setText(percent->isChecked() ? QString("%") : QString::fromStdString(common::unit));
}

void ups_window::centre_page_Action() {
  const bool centred = on(centre_page);
  sheet_controls::lock_margins(centred, xg, yg, left_margin, bottom_margin, inner);
  // The sheet centre mark follows this box in both directions. A caller that clears centre_page
  // but wants the mark must set it afterwards, as back_Action does.
  sheet_centre->setChecked(centred);
  sheet_centre->setVisible(centred);
  // Only a tick clears the other box. The clearing runs equal_margins_Action with its box off, and
  // that call leaves centre_page as it is, so the exchange ends there.
  if (centred) equal_margins->setCheckState(Qt::Unchecked);
}

void ups_window::equal_margins_Action() {
  const bool equal = on(equal_margins);
  sheet_controls::lock_margins(equal, xg, yg, left_margin, bottom_margin, inner);
  if (equal) centre_page->setCheckState(Qt::Unchecked);
}

// ---------------------------------------------------------------------------------------------
// Sheet sides, orientation and duplex.

void ups_window::mixed_Action() {
  if (mixed->isChecked()) {
    // The order of this list matters. Clearing a ticked turn or tumble runs back_Action, whose
    // release part ticks auto_rotate and enables auto_rotate, head and mixed. With those two
    // handled first, auto_rotate and head still end up cleared and locked.
    for (QCheckBox* c : {turn, tumble, auto_rotate, head}) {
      c->setChecked(false);
      c->setEnabled(false);
    }
    return;
  }
  // When head_Action clears the mixed box, head is already ticked and this block is skipped. Turn
  // and tumble then wait for head_Action to enable them once head is cleared.
  if (!head->isChecked()) {
    turn->setEnabled(true);
    tumble->setEnabled(true);
    auto_rotate->setEnabled(true);
    auto_rotate->setChecked(true);
  }
  // Head stays as it is while turn or tumble is ticked, because back_Action sets it for them: open
  // with turn, locked with tumble.
  if (!turn->isChecked() && !tumble->isChecked()) head->setEnabled(true);
}

void ups_window::turn_Action() { back_Action(turn, tumble, true); }

void ups_window::tumble_Action() { back_Action(tumble, turn, false); }

// Work and turn and work and tumble exclude each other and set the same controls; only the
// head-to-head box differs (kept with turn, cleared and locked with tumble).
void ups_window::back_Action(QCheckBox* self, QCheckBox* other, bool head_on) {
  if (self->isChecked()) {
    // Must come before the sheet centre mark is set below. Clearing a ticked centre_page runs
    // centre_page_Action, which unticks and hides that mark.
    centre_page->setCheckState(Qt::Unchecked);
    // If mixed was ticked, this runs mixed_Action, which can enable and tick auto_rotate. The
    // settings for auto_rotate and head follow so that they have the last word.
    mixed->setChecked(false);
    mixed->setEnabled(false);
    auto_rotate->setChecked(true);
    auto_rotate->setEnabled(true);
    // The change runs head_Action. When tumble clears a ticked head, that handler finds tumble
    // checked and keeps mixed locked. Locking head comes after its value has been set.
    head->setChecked(head_on);
    head->setEnabled(head_on);
    // If the other box was ticked, this calls back_Action again with the roles exchanged. That
    // inner call sees this box checked and returns early, so the settings made so far stay.
    other->setChecked(false);
    sheet_centre->setChecked(true);
    sheet_centre->setVisible(true);
    fill_blanks->setVisible(true);
    fill_blanks->setChecked(true);
    // Duplex is ticked before it is locked, so the user cannot switch it off while turn or tumble
    // is on. If it was off, the tick also makes flip_back available through duplex_Action.
    duplex->setChecked(true);
    duplex->setEnabled(false);
    return;
  }
  // Reached when one mode has just replaced the other. For example, ticking tumble while turn is
  // on clears turn, and turn's handler must not release the controls that tumble has just set.
  if (other->isChecked()) return;
  auto_rotate->setEnabled(true);
  auto_rotate->setChecked(true);
  head->setEnabled(true);
  mixed->setEnabled(true);
  sheet_centre->setChecked(false);
  sheet_centre->setVisible(false);
  fill_blanks->setVisible(false);
  duplex->setChecked(true);
  duplex->setEnabled(true);
}

void ups_window::head_Action() {
  if (head->isChecked()) {
    mixed->setChecked(false);
    mixed->setEnabled(false);
    return;
  }
  // Mixed locks turn and tumble itself, so they are opened here only when it is off.
  if (!mixed->isChecked()) {
    turn->setEnabled(true);
    tumble->setEnabled(true);
  }
  // Mixed becomes available only when head, turn and tumble are all off, since each of the three
  // locks it.
  if (!turn->isChecked() && !tumble->isChecked()) mixed->setEnabled(true);
}

void ups_window::duplex_Action() {
  if (duplex->isChecked()) {
    flip_back->setEnabled(true);
  } else {
    // The tick is removed as well as locked, so no flip stays set behind a disabled box. Ticking
    // duplex again enables the box but does not bring the old tick back.
    flip_back->setChecked(false);
    flip_back->setEnabled(false);
  }
}

// ---------------------------------------------------------------------------------------------
// Marks and colours.

void ups_window::cut_marks_Action() {
  // Inner depends on cut marks, so it is cleared with them. Switching cut marks on again does not
  // restore it.
  if (!cut_marks->isChecked()) inner->setCheckState(Qt::Unchecked);
}

void ups_window::cut_color_picker_Change() {
  // A preset colour that names no row leaves no selection: the field keeps its colour.
  if (cut_color_picker->currentIndex() < 0) return;
  // The job takes the cut mark colour from this text field, not from the picker, so a choice has
  // no effect on the output until it is copied here.
  set_text(cut_mark_color, cut_color_picker->color_value(cut_color_picker->currentIndex()));
}

void ups_window::job_color_picker_Change() {
  if (job_color_picker->currentIndex() < 0) return;
  set_text(job_color, job_color_picker->color_value(job_color_picker->currentIndex()));
}

void ups_window::opa_Action() { sheet_controls::opa_changed(opa, lmark, opalabel4, w_margin); }

void ups_window::lmark_Action() { sheet_controls::lmark_changed(opa, lmark, opalabel4, w_margin); }

void ups_window::BevelButton1_Action() { sheet_controls::swap_sides(sh_wd, sh_ht, prt_wd, prt_ht); }

// ---------------------------------------------------------------------------------------------
// Job description.

bool ups_window::Label38_MouseDown() {
  // The dialog and this window exchange text through the shared common::input_text. It must be
  // loaded before the modal call and read back afterwards, and whatever it then holds replaces the
  // description.
  common::input_text = text(job_desc);
  show_modal(*get_input_instance());
  set_text(job_desc, common::input_text);
  return false;
}

// ---------------------------------------------------------------------------------------------
// Sheet and plate presets.

void ups_window::init_defaults() {
  sheet_controls::fill_preset_popups(set_names, plate_names);
  // Row 1 is preferred, with row 0 as the fallback for a list of one. In an empty list the index
  // stays at -1, which set_names_Change ignores.
  set_names->setCurrentIndex(set_names->count() > 1 ? 1 : 0);
  plate_names->setCurrentIndex(0);
}

void ups_window::set_names_Change() {
  if (set_names->currentIndex() < 0) return;
  const std::string name = set_names->currentText().toStdString();
  load_defaults(name);
  // Only the "Custom" entry lets the user choose the automatic size. For the others the tick is
  // cleared after the preset has loaded; auto_Action then merely enables the size fields, so the
  // preset's sizes are not overwritten with "Auto".
  if (common::equals_ci(name, "Custom")) {
    auto_->setEnabled(true);
  } else {
    auto_->setChecked(false);
    auto_->setEnabled(false);
  }
}

void ups_window::load_defaults(const std::string& name) {
  const sheet_controls::SheetFields fields{sh_wd,         sh_ht, prt_wd,       prt_ht,       left_margin,
                                           bottom_margin, bleed, bleed_length, bleed_offset, cut_color_picker};
  // A preset gone from the list since the window opened changes nothing.
  if (!sheet_controls::load_sheet_preset(name, set_names->currentText().toStdString(), fields, "310.00mm")) return;
  // The old grid was chosen for another sheet. Blank counts ask for as many copies as fit, as the
  // hint above the fields says. Both assignments run the text handlers.
  columns->setText("");
  rows->setText("");
  // With the width selected and focused, the next keystroke replaces it.
  sh_wd->selectAll();
  sh_wd->setFocus();
}

void ups_window::plate_names_Change() {
  if (common::equals_ci(plate_names->currentText().toStdString(), "None")) {
    plate_label->setText("");
    plate_desc->setText("");
    plate_desc->setEnabled(false);
    plate_desc_size->setEnabled(false);
    // Both boxes are cleared before they are locked, so neither mark stays requested behind a
    // disabled control when there is no plate.
    side_lay->setChecked(false);
    side_lay->setEnabled(false);
    sheet_outline->setChecked(false);
    sheet_outline->setEnabled(false);
    return;
  }
  if (plate_names->currentIndex() >= 0) load_plate(plate_names->currentText().toStdString());
  r_mark->setChecked(true);
  plate_desc->setEnabled(true);
  plate_desc_size->setEnabled(true);
  side_lay->setChecked(true);
  side_lay->setEnabled(true);
  sheet_outline->setChecked(true);
  sheet_outline->setEnabled(true);
}

void ups_window::load_plate(const std::string& name) {
  // The preset's dimensions go into `job` itself, as no control in the table carries them.
  // job_from_controls passes them on because it starts from a copy of that member.
  sheet_controls::load_plate_preset(name, plate_names->currentText().toStdString(), plate_label, job.pl_x, job.pl_y,
                                    job.pl_o, job.pl_g);
}

// ---------------------------------------------------------------------------------------------
// Units.

void ups_window::unit_Change() {
  // The reset to row 0 at the end runs this handler again, and this test stops it. The reset is
  // also needed because a popup signals only a change of row, so the same unit could not be picked
  // twice in succession otherwise.
  if (unit->currentIndex() <= 0) return;
  load_units();
  unit->setCurrentIndex(0);
}

void ups_window::load_units() {
  // The old unit must be read before the loop below overwrites the labels. Label 0 is used because
  // it holds a length unit, whereas label 6 may show a percent sign.
  const std::string from = unit_label(0)->text().toStdString();
  const std::string to = unit->currentText().toStdString();
  for (UnitLabel* l : unit_labels_) l->setText(QString::fromStdString(to));
  // The conversions below pass only the text and the old unit, so the new unit has to be in place
  // first. A field reading 25.4 in millimetres, for instance, is handed over as "25.4mm" and read
  // with the new unit current.
  common::unit = to;
  // The loop has just put the length unit on all the labels, so the percent sign is set again when
  // the scale is a percentage.
  if (percent->isChecked()) unit_label(6)->setText("%");
  auto convert = [&](QLineEdit* f) {
    // An empty field stays empty: the unit's name alone reads as "".
    set_text(f, common::parse_measure(text(f) + from));
  };
  for (QLineEdit* f : std::initializer_list<QLineEdit*>{sh_wd, sh_ht, prt_wd, prt_ht, left_margin, bottom_margin, bleed,
                                                        bleed_length, bleed_offset, xg, yg})
    convert(f);
  // Every other length the window shows follows too, or 3 mm would silently become 3 in.
  for (QLineEdit* f : {r_offset, opa_dia, s_margin, t_margin, w_margin}) convert(f);
  // A percentage does not depend on the unit, so 50 stays 50. Otherwise the two scale fields hold
  // lengths and are converted like the rest.
  if (!percent->isChecked()) {
    convert(scale_x);
    convert(scale_y);
  }
  // The plate is read in the current unit as well, so it moves with the fields.
  auto plate = [&](double& v) { v = common::val(common::parse_measure(common::format_fixed(v, 2) + from)); };
  // These are numbers rather than texts, so each is formatted with two decimals, given the old
  // unit and parsed back: 510 millimetres goes through as "510.00mm". The window keeps the
  // converted value, so nothing beyond two decimals enters a conversion.
  for (double* v : {&job.pl_x, &job.pl_y, &job.pl_o, &job.pl_g}) plate(*v);
  // An empty label means no plate is shown, and it must not start to display a size.
  if (!plate_label->text().isEmpty())
    plate_label->setText(
        QString::fromStdString(common::format_fixed(job.pl_x, 2) + "x" + common::format_fixed(job.pl_y, 2)));
}

// ---------------------------------------------------------------------------------------------
// Opening.

void ups_window::set_defaults() {
  // The colour pickers' own opening: row "None", which their handlers copy to the colours.
  cut_color_picker->Event_Open();
  job_color_picker->Event_Open();
  rows->setText("");
  columns->setText("");
  for (QLineEdit* f : {xg, yg, left_margin, bottom_margin}) f->setText("");
  fold_h->setText("0");
  fold_v->setText("0");
  r_offset->setText("3mm");
  r_mark->setChecked(false);
  opa_dia->setText("4mm");
  s_margin->setText("3mm");
  t_margin->setText("12.5mm");
  w_margin->setText("2mm");
  // Comes after the margins are blanked, because choosing a sheet preset passes left_margin and
  // bottom_margin on to be loaded. Blanking them later would discard what the preset put there.
  init_defaults();
  duplex->setChecked(true);
  mixed->setCheckState(Qt::Unchecked);
  // Set after mixed, whose handler changes this box, so the form opens with rotation on whatever
  // state it was left in.
  auto_rotate->setCheckState(Qt::Checked);
  duplex->setCheckState(Qt::Checked);
  sheet_centre->setVisible(false);
  fill_blanks->setChecked(false);
  fill_blanks->setVisible(false);
  progress->setVisible(false);
  job_color_picker->set_color("None");
  for (UnitLabel* l : unit_labels_) l->setText(QString::fromStdString(common::unit));
}

// ---------------------------------------------------------------------------------------------
// The run.

std::string ups_window::settings_error() {
  // A refusal kept by auto_Action during replay takes precedence, because it names the cause. By
  // then the automatic box has been unticked, and checking the remaining settings could report
  // something else or nothing.
  if (!replay_refusal_.empty()) return replay_refusal_;
  return ups::ups_settings_error(job_from_controls());
}

ups::UpsJob ups_window::job_from_controls() const {
  // Starting from a copy keeps the members no control fills, such as the plate dimensions. The
  // method changes nothing in the window, so the settings check can call it freely.
  ups::UpsJob j = job;
  step_controls::fill(controls(), j);
  return j;
}

bool ups_window::write_file() {
  // The computed state of the last file stays in `job` until the next one is laid out.
  job = job_from_controls();
  // The input path belongs to the window and not to a control, so it is set once the controls have
  // been read. Done earlier, it would be lost when `job` is replaced.
  job.pdf_in = pdf_in;
  const bool ok = ups::write_file(job, common::engine(), prompter(), feedback());
  // The writer reports the output path through the job. It is copied back whether or not the file
  // succeeded.
  pdf_out = job.pdf_out;
  // Updated only on success, so the result messages describe the last file that was really written
  // even when a later one in the batch fails.
  if (ok) written_job_ = job;
  // After a failure the button and the bar go back to idle, whatever the script mode.
  if (!ok) reset_idle();
  return ok;
}

void ups_window::reset_idle() {
  action_button->setText(action_caption());
  action_button->setCaptionColor(QColor(0, 0, 0));
  progress->setValue(0);
  progress->setVisible(false);
}

void ups_window::do_action() {
  ModuleWindow::do_action();
  // A recorded run leaves the button idle once its step is written.
  if (common::equals_ci(common::script_mode, "n")) reset_idle();
}

// Told of the last file written: a later file of a recorded batch may have failed.
std::string ups_window::one_file_message(const std::string& /*output_name*/) const {
  return ups::result_message(written_job_, 1);
}

std::string ups_window::several_files_message(int count) const { return ups::result_message(written_job_, count); }

// ---------------------------------------------------------------------------------------------
// The script step.

// The step's items in line order.
// The window's controls: the step's items in line order, then those only the job reads.
std::vector<step_controls::Row<ups::UpsJob>> ups_window::controls() const {
  using C = step_controls::Control;
  using J = ups::UpsJob;
  // The order is part of the script's meaning, as replay runs the handlers. A popup comes before
  // the fields its handler fills: set_names before the sizes, margins, rows and columns, and
  // cut_color_picker before cut_mark_color, so the recorded values win. Rows without a job member
  // matter only to the step. The last two have no key, so a script cannot name them and only the
  // job reads them.
  return {{"plate_names", C::Popup, plate_names, &J::plate_index},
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
          {"centre_page", C::Check, centre_page, &J::centre_page, true},
          {"equal_margins", C::Check, equal_margins, &J::equal_margins, true},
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
          {"mixed", C::Check, mixed, &J::mixed},
          {"flip_back", C::Check, flip_back, &J::flip_back},
          {"auto_rotate", C::Check, auto_rotate, &J::auto_rotate, true},
          {"duplex", C::Check, duplex, &J::duplex},
          {"head", C::Check, head, &J::head},
          {"turn", C::Check, turn, &J::turn},
          {"tumble", C::Check, tumble, &J::tumble},
          {"fill_blanks", C::Check, fill_blanks, &J::fill_blanks},
          {"cut_marks", C::Check, cut_marks, &J::cut_marks},
          {"inner", C::Check, inner, &J::inner, true},
          {"opa", C::Check, opa, &J::opa},
          {"lmark", C::Check, lmark, &J::lmark},
          {"s_margin", C::Text, s_margin, &J::s_margin},
          {"t_margin", C::Text, t_margin, &J::t_margin},
          {"w_margin", C::Text, w_margin, &J::w_margin},
          {"side_lay", C::Check, side_lay, &J::side_lay},
          {"sheet_outline", C::Check, sheet_outline, &J::sheet_outline},
          {nullptr, C::Check, sheet_centre, &J::sheet_centre},
          {nullptr, C::Text, opa_dia, &J::opa_dia}};
}

// Built from the same step list that apply_item searches, so the keys written and the keys
// understood stay in agreement.
std::string ups_window::script_params() const { return step_controls::line(step_controls::step(controls())); }

void ups_window::apply_script_item(const step_params::Item& item) {
  // Gathered while the frame reads the line; applied together once it has been read.
  replayed_.push_back(item);
}

void ups_window::showEvent(QShowEvent* event) {
  ModuleWindow::showEvent(event);
  if (!replayed_.empty()) {
    std::vector<step_params::Item> items;
    // The swap empties the member before anything is applied, so showing the window again does not
    // replay the same items over later edits.
    items.swap(replayed_);
    replay(std::move(items));
  }
}

void ups_window::replay(std::vector<step_params::Item> items) {
  // Line order, except that work-and-turn and work-and-tumble go before the first of the
  // companions they tick (so the recorded companions win), and the automatic sheet size goes
  // after the rows and columns it needs.
  const int n = static_cast<int>(items.size());
  std::vector<std::pair<double, int>> order;
  for (int i = 0; i < n; ++i) {
    // The sort key is the item's own position unless it has to move. Half steps place a moved item
    // between two whole positions without renumbering the others.
    double at = i;
    if (items[i].is("turn") || items[i].is("tumble")) {
      // Finds the earliest companion ahead of this item. With centre_page at 0, mixed at 1 and
      // turn at 2, turn gets -0.5 and runs first, then the recorded centre_page and mixed are
      // applied over what it set. If no companion precedes it, it keeps its place.
      for (int j = 0; j < i; ++j)
        if (is_turn_companion(items[j])) {
          at = j - 0.5;
          break;
        }
    } else if (items[i].is("auto")) {
      // Searches from the end for the later of rows and columns. With auto at 0, sh_wd at 1, rows
      // at 2 and columns at 3, auto gets 3.5 and runs last, when auto_Action can find both counts.
      // If neither follows, it stays where it was.
      for (int j = n - 1; j > i; --j)
        if (items[j].is("rows") || items[j].is("columns")) {
          at = j + 0.5;
          break;
        }
    }
    order.emplace_back(at, i);
  }
  // Turn and tumble can receive the same key when both move ahead of one companion. A stable sort
  // then keeps them in line order, so the later of the two is still applied last.
  std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  // While this is set, auto_Action stores its refusal instead of opening a message box. It is
  // lowered again after the last item, so that the user's own clicks get the message.
  replaying_ = true;
  for (const auto& [at, i] : order) apply_item(items[i]);
  replaying_ = false;
}

void ups_window::apply_item(const step_params::Item& item) {
  // The list has to stay in a local variable, because the pointer found below refers to an element
  // inside it.
  const std::vector<step_controls::Control> items = step_controls::step(controls());
  // An item whose key matches no control is skipped without a message, and the rest of the line
  // still applies.
  if (const step_controls::Control* c = step_controls::find(items, item)) step_controls::apply(*c, item);
}
