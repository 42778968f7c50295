/*
 * Builds the booklet window, keeps its fields consistent while the operator types, and passes
 * their values to write_booklet. Most rules live in the change handlers, and these set off one
 * another: a new text in one field can fill, empty, lock or tick others, whose own handlers then
 * run. settings() takes a snapshot of the widgets, hidden ones included, for both the check and
 * the run. The same fields can be saved to a script step and set again from one, which also goes
 * through the handlers, so the order of the items matters.
 */
#include "imposition/booklet/gui/centre_pin_window.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include "common/prompter.h"
#include "controls/color_picker.h"
#include "controls/help_windows.h"
#include "controls/measure.h"
#include "controls/select_on_focus.h"

namespace {

// The parent given to each widget owns and deletes it, so the plain pointers need no cleanup. A
// point size of 0 keeps the inherited font.
QLabel* label(const QString& text, QWidget* parent, const QRect& at, int point_size = 0,
              Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter) {
  auto* l = new QLabel(text, parent);
  l->setGeometry(at);
  l->setAlignment(align);
  if (point_size > 0) {
    QFont f = l->font();
    f.setPointSize(point_size);
    l->setFont(f);
  }
  return l;
}

QLineEdit* field(const QString& text, QWidget* parent, const QRect& at) {
  auto* f = new QLineEdit(text, parent);
  f->setGeometry(at);
  return f;
}

double value_of(const QLineEdit* f) { return common::val(f->text().toStdString()); }

// The last two characters name a unit the field converts on entry ("pt" stays as typed).
bool ends_in_unit(const QString& text) {
  const QString tail = text.right(2).toLower();
  return tail.contains("in") || tail.contains("mm") || tail.contains("cm");
}

}  // namespace

centre_pin::centre_pin() : ModuleWindow("Centre Pin Books & Sections", "CENTRE PIN BOOK && SECTIONS") {
  Label13 = label("SADDLE STITCH", tab, on_tab(100, 80, 200, 20), 0, Qt::AlignCenter);
  QFont bold = Label13->font();
  bold.setBold(true);
  Label13->setFont(bold);

  Canvas2 = new QWidget(tab);
  Canvas2->setGeometry(on_tab(320, 72, 480, 56));
  Canvas2->setAttribute(Qt::WA_TranslucentBackground);
  hor = new RadioGroup(this);
  hor->add("Hor", Canvas2)->setGeometry(0, 4, 70, 20);
  hor->add("Ver", Canvas2)->setGeometry(80, 4, 70, 20);
  // The handler of this group is bound further down, so this tick does not run hor_Action;
  // set_defaults puts Rotate Last Page in the matching state.
  hor->member(0)->setChecked(true);
  last_rotate = new QCheckBox("Rotate Last Page", Canvas2);
  last_rotate->setGeometry(170, 4, 160, 20);
  add_blanks = new QCheckBox("Blanks at last", Canvas2);
  add_blanks->setGeometry(0, 30, 150, 20);
  before_last = new QCheckBox("Blanks before last page", Canvas2);
  before_last->setGeometry(170, 30, 200, 20);

  Label12 = label("Pages / section", tab, on_tab(100, 130, 110, 20), 0, Qt::AlignRight | Qt::AlignVCenter);
  sec_pages = field("", tab, on_tab(216, 129, 60, 22));
  Label25 = label("Custom Sections", tab, on_tab(330, 130, 120, 20), 0, Qt::AlignRight | Qt::AlignVCenter);
  custom_sec = field("", tab, on_tab(456, 129, 220, 22));
  Label27 = label("e.g. 8x16,1x8,1x16", tab, on_tab(456, 151, 220, 18), 10);

  Label19 = label("Min. pages in the odd section", tab, on_tab(60, 172, 200, 20), 0, Qt::AlignRight | Qt::AlignVCenter);
  min_pages = field("", tab, on_tab(266, 171, 50, 22));
  // Pages / section starts empty, which means a saddle-stitched book, so the two odd-section
  // fields start locked and the section-mark controls below start hidden.
  min_pages->setEnabled(false);
  odd_sec_no = field("1", tab, on_tab(420, 171, 40, 22));
  odd_sec_no->setEnabled(false);
  Label23 = label("section before last", tab, on_tab(466, 172, 180, 20));
  Label24 = label("Leave blank for middle section", tab, on_tab(420, 193, 240, 18), 10);

  sec_mark = new QCheckBox("Section marker", tab);
  sec_mark->setGeometry(on_tab(100, 214, 140, 20));
  sec_mark->setVisible(false);
  scut_color_picker = new color_picker(tab);
  scut_color_picker->setGeometry(on_tab(246, 212, 120, 24));
  scut_color_picker->setVisible(false);
  Label17 = label("Width", tab, on_tab(380, 214, 50, 20), 0, Qt::AlignRight | Qt::AlignVCenter);
  Label17->setVisible(false);
  sm_width = new measure("1", tab);
  sm_width->setGeometry(on_tab(436, 213, 60, 22));
  sm_width->setVisible(false);
  scut_color = field("0 0 0 1", tab, on_tab(560, 213, 100, 22));
  // Read-only because the picker's handler fills it. The three colour fields stay hidden, yet
  // settings() takes the colours from them and not from the pickers.
  scut_color->setReadOnly(true);
  scut_color->setVisible(false);

  Label26 = label("Description", tab, on_tab(100, 240, 90, 20), 0, Qt::AlignRight | Qt::AlignVCenter);
  desc = field("", tab, on_tab(196, 239, 300, 22));
  connect_select_on_focus(desc);
  Label28 = label("[filename] for name of file, [date] for date.", tab, on_tab(504, 240, 300, 20), 10);

  Label20 = label("Bleed", tab, on_tab(60, 266, 50, 20), 0, Qt::AlignRight | Qt::AlignVCenter);
  bleed = field("0", tab, on_tab(116, 265, 60, 22));
  centre_bleed = new QCheckBox("Centre", tab);
  centre_bleed->setGeometry(on_tab(212, 266, 80, 20));
  Label22 = label("Extra Space", tab, on_tab(296, 266, 90, 20), 0, Qt::AlignRight | Qt::AlignVCenter);
  extra = new measure("0", tab);
  extra->setGeometry(on_tab(392, 265, 60, 22));
  Label30 = label("Creep Value", tab, on_tab(490, 266, 90, 20), 0, Qt::AlignRight | Qt::AlignVCenter);
  thick = field("0", tab, on_tab(586, 265, 60, 22));
  creep_scale = new QCheckBox("Scale", tab);
  creep_scale->setGeometry(on_tab(684, 266, 70, 20));
  // The order counts: bleed, extra space, creep, and last the section-mark width. Index 3 is shown
  // and hidden together with the section-mark controls, so a new label belongs after it.
  for (const QRect& at :
       {on_tab(180, 266, 30, 20), on_tab(456, 266, 30, 20), on_tab(650, 266, 30, 20), on_tab(500, 214, 30, 20)})
    unit_label.push_back(label("mm", tab, at));
  unit_label[3]->setVisible(false);

  cut_marks = new QCheckBox("Cut Marks", tab);
  cut_marks->setGeometry(on_tab(100, 296, 100, 20));
  Label14 = label("Color", tab, on_tab(200, 296, 40, 20));
  cut_color_picker = new color_picker(tab);
  cut_color_picker->setGeometry(on_tab(244, 294, 110, 24));
  cut_color = field("0 0 0 1", tab, on_tab(360, 295, 80, 22));
  cut_color->setReadOnly(true);
  cut_color->setVisible(false);
  ecut_marks = new QCheckBox("External Cut Marks", tab);
  ecut_marks->setGeometry(on_tab(400, 296, 160, 20));
  Label15 = label("Color", tab, on_tab(560, 296, 40, 20));
  ecut_color_picker = new color_picker(tab);
  ecut_color_picker->setGeometry(on_tab(604, 294, 110, 24));
  ecut_color = field("0 0 0 1", tab, on_tab(720, 295, 80, 22));
  ecut_color->setReadOnly(true);
  ecut_color->setVisible(false);

  action_button->setText("Impose Pages");

  // Handlers last: the form's own values run none of them.
  connect(sec_pages, &QLineEdit::textChanged, this, [this] { sec_pages_TextChange(); });
  connect(custom_sec, &QLineEdit::textChanged, this, [this] { custom_sec_TextChange(); });
  connect(min_pages, &QLineEdit::textChanged, this, [this] { min_pages_TextChange(); });
  connect(odd_sec_no, &QLineEdit::textChanged, this, [this] { odd_sec_no_TextChange(); });
  hor->Action = [this](int i) { hor_Action(i); };
  connect(cut_marks, &QCheckBox::toggled, this, [this] { cut_marks_Action(); });
  connect(bleed, &QLineEdit::textChanged, this, [this] { bleed_TextChange(); });
  connect(thick, &QLineEdit::textChanged, this, [this] { thick_TextChange(); });
  connect(cut_color_picker, &QComboBox::currentIndexChanged, this, [this] { cut_color_picker_Change(); });
  connect(ecut_color_picker, &QComboBox::currentIndexChanged, this, [this] { ecut_color_picker_Change(); });
  connect(scut_color_picker, &QComboBox::currentIndexChanged, this, [this] { scut_color_picker_Change(); });
  // The pickers open after their handlers are bound, so their fields start at "None".
  for (color_picker* p : {cut_color_picker, ecut_color_picker, scut_color_picker}) p->Event_Open();
}

centre_pin* centre_pin_instance() {
  // QPointer turns null when the window is destroyed, so a later call can't hand out a dangling
  // pointer.
  static QPointer<centre_pin> window;
  return module_instance(window);
}

// ---- Handlers -------------------------------------------------------------------------------
void centre_pin::mode_label() {
  // The book counts as saddle-stitched only when neither Pages / section nor Custom Sections asks
  // for sections. This sets the heading alone; the handlers switch the fields.
  const bool saddle = value_of(sec_pages) == 0 && custom_sec->text().isEmpty();
  Label13->setText(saddle ? "SADDLE STITCH" : "SECTION SEWED");
}

// The section-mark width is 3 mm in every unit, for fixed and custom sections alike.
void centre_pin::show_section_marks() {
  sec_mark->setVisible(true);
  // Every call ticks the marker again and puts width and colour back to their start values, so a
  // later edit in one of the section fields replaces what the operator chose here.
  sec_mark->setChecked(true);
  unit_label[3]->setVisible(true);
  sm_width->setVisible(true);
  sm_width->setText(QString::fromStdString(common::parse_measure("3mm")));
  Label17->setVisible(true);
  scut_color_picker->setCurrentIndex(0);
  scut_color_picker->setVisible(true);
}

// Hiding keeps the width and colour the operator chose.
void centre_pin::hide_section_marks() {
  sec_mark->setVisible(false);
  // Hiding alone would not be enough: settings() reads the tick even when the box can't be seen,
  // and the writer would go on drawing marks.
  sec_mark->setChecked(false);
  unit_label[3]->setVisible(false);
  sm_width->setVisible(false);
  Label17->setVisible(false);
  scut_color_picker->setVisible(false);
}

// A book in sections opens the odd-section fields, starting at 4 pages; a saddle-stitched one
// empties and locks them.
void centre_pin::odd_section_fields(bool sections) {
  // A changed text runs min_pages_TextChange, so "4" also shows the section marks, and an empty
  // field hides them when Pages / section is below 2. A minimum typed earlier is overwritten with
  // 4 whenever this runs for sections.
  min_pages->setText(sections ? "4" : "");
  min_pages->setEnabled(sections);
  // Only the lock changes here; the number typed in this field stays.
  odd_sec_no->setEnabled(sections);
}

void centre_pin::sec_pages_TextChange() {
  mode_label();
  // Pages / section wins over Custom Sections, which is emptied and locked until this field no
  // longer holds a value above 0. If it reads 0 while custom text is present, neither branch runs
  // and the custom sections keep their controls.
  if (value_of(sec_pages) > 0) {
    odd_section_fields(true);
    custom_sec->setText("");
    custom_sec->setEnabled(false);
    // Has to follow the clearing of custom_sec. That can run custom_sec_TextChange, which hides
    // the marks again while this field still reads 1, as it does on the way to typing "16".
    show_section_marks();
    // In the Ver layout, turning to sections clears the rotation, but the box stays enabled and
    // can be ticked again afterwards.
    if (hor->isSelected(1)) last_rotate->setChecked(false);
  } else if (custom_sec->text().isEmpty()) {
    odd_section_fields(false);
    hide_section_marks();
    custom_sec->setEnabled(true);
  }
}

void centre_pin::custom_sec_TextChange() {
  mode_label();
  if (!custom_sec->text().isEmpty()) {
    odd_section_fields(true);
    show_section_marks();
  } else if (value_of(sec_pages) < 2) {
    odd_section_fields(false);
    hide_section_marks();
  }
}

void centre_pin::min_pages_TextChange() {
  if (value_of(min_pages) > 1) {
    show_section_marks();
    if (hor->isSelected(1)) last_rotate->setChecked(false);
  } else if (value_of(sec_pages) < 2) {
    hide_section_marks();
  }
}

void centre_pin::odd_sec_no_TextChange() {
  Label23->setText(value_of(odd_sec_no) == 1 ? "section before last" : "sections before last");
}

void centre_pin::hor_Action(int index) {
  // Side by side has no rotated page, so Hor clears and locks the box. Ver unlocks it and proposes
  // the rotation when Pages / section is below 2, otherwise it leaves the box clear.
  if (index == 0) {
    last_rotate->setChecked(false);
    last_rotate->setEnabled(false);
  } else {
    last_rotate->setChecked(value_of(sec_pages) < 2);
    last_rotate->setEnabled(true);
  }
}

// External marks stand at the distance given by Extra Space; with 0 they would fall on the page
// corners, so they are proposed only for a value above 0. This is worked out when Cut Marks is
// toggled, not when Extra Space changes.
void centre_pin::cut_marks_Action() { ecut_marks->setChecked(cut_marks->isChecked() && value_of(extra) > 0); }

void centre_pin::bleed_TextChange() {
  if (ends_in_unit(bleed->text())) {
    // The new text has no suffix; its own change runs this handler again.
    bleed->setText(QString::fromStdString(common::parse_measure(bleed->text().toStdString())));
    return;
  }
  // Any bleed above 0 ticks Centre, and this happens on each change of the text, so the operator's
  // own choice lasts only until the bleed is edited again. Without bleed the box is cleared and
  // locked.
  const bool some = value_of(bleed) > 0;
  centre_bleed->setChecked(some);
  centre_bleed->setEnabled(some);
}

void centre_pin::thick_TextChange() {
  if (ends_in_unit(thick->text())) {
    thick->setText(QString::fromStdString(common::parse_measure_prec(thick->text().toStdString(), 3)));
    // The replaced text has already run this handler for the converted value, so the rest is
    // skipped here.
    return;
  }
  // Unlike Centre for the bleed, a creep value only unlocks Scale and does not tick it. Without
  // creep the tick is removed, so that no hidden choice remains in the settings.
  if (value_of(thick) > 0) {
    creep_scale->setEnabled(true);
  } else {
    creep_scale->setChecked(false);
    creep_scale->setEnabled(false);
  }
}

void centre_pin::cut_color_picker_Change() {
  // Runs only when the picker's index changes. Choosing the same row again leaves the colour text
  // alone, even if a script step had set it to something else.
  cut_color->setText(QString::fromStdString(cut_color_picker->color_value(cut_color_picker->currentIndex())));
}

void centre_pin::ecut_color_picker_Change() {
  ecut_color->setText(QString::fromStdString(ecut_color_picker->color_value(ecut_color_picker->currentIndex())));
}

void centre_pin::scut_color_picker_Change() {
  scut_color->setText(QString::fromStdString(scut_color_picker->color_value(scut_color_picker->currentIndex())));
}

// ---- Run ------------------------------------------------------------------------------------
booklet::BookletSettings centre_pin::settings() const {
  // Texts go over just as typed, with lengths still in the current unit; the writer turns them
  // into points.
  auto text = [](const QLineEdit* f) { return f->text().toStdString(); };
  booklet::BookletSettings s;
  s.input = pdf_in;
  s.layout = hor->isSelected(0) ? booklet::Layout::SideBySide : booklet::Layout::Stacked;
  s.last_rotate = last_rotate->isChecked();
  s.sections.custom_sec = text(custom_sec);
  s.sections.sec_pages = text(sec_pages);
  s.sections.min_pages = text(min_pages);
  s.sections.odd_sec_no = text(odd_sec_no);
  s.sections.before_last = before_last->isChecked();
  s.sections.add_blanks = add_blanks->isChecked();
  s.desc = text(desc);
  s.bleed = text(bleed);
  s.centre_bleed = centre_bleed->isChecked();
  s.extra = text(extra);
  s.thick = text(thick);
  s.creep_scale = creep_scale->isChecked();
  s.cut_marks = cut_marks->isChecked();
  s.cut_color = text(cut_color);
  s.ecut_marks = ecut_marks->isChecked();
  s.ecut_color = text(ecut_color);
  s.sec_mark = sec_mark->isChecked();
  s.scut_color = text(scut_color);
  s.sm_width = text(sm_width);
  return s;
}

// Uses the same snapshot function as write_file, so the early check and the run judge the same
// fields.
std::string centre_pin::settings_error() { return booklet::booklet_settings_error(settings()); }

// The settings carry the layout the Hor / Ver choice shows.
bool centre_pin::write_file() {
  booklet::BookletResult r;
  // write_booklet sets pdf_out. On a failure or a "No" the details and page pairs of the file
  // before stay in place, because they are replaced only below.
  if (!booklet::write_booklet(settings(), common::engine(), prompter(), feedback(), pdf_out, r)) return false;
  sec_details = r.sec_details;
  ipage.clear();
  // One entry for each sheet side, first half before second, with 0 for a blank: page 8 beside a
  // blank becomes "8,0".
  for (const booklet::Side& side : r.sheet_sides)
    ipage.push_back(std::to_string(side.first) + "," + std::to_string(side.second));
  return true;
}

std::string centre_pin::one_file_message(const std::string& output_name) const {
  std::string m = "Imposed file " + output_name + " created.";
  // A saddle-stitched book has no section details, so its message is a single line.
  if (!sec_details.empty()) m += "\nSection details : " + sec_details;
  return m;
}

std::string centre_pin::several_files_message(int count) const { return std::to_string(count) + " files imposed."; }

void centre_pin::do_action() {
  // The step line has no place for these settings: say so while they can still be changed.
  if (common::equals_ci(common::script_mode, "n") && settings_error().empty()) {
    if (!custom_sec->text().isEmpty())
      prompter().message(
          "Custom Sections are not recorded in the script step: the replayed step plans the book "
          "from Pages / section instead.");
    // The step holds last_rotate before sec_pages, and in the Ver layout a value above 0 in
    // sec_pages clears the tick again through its handler.
    if (hor->isSelected(1) && value_of(sec_pages) > 0 && last_rotate->isChecked())
      prompter().message(
          "Rotate Last Page is not kept by the script step for a book in sections: the replayed "
          "step leaves the last page unturned.");
    const bool sections = value_of(sec_pages) > 0 || !custom_sec->text().isEmpty();
    // Compares with the state show_section_marks sets up: ticked, first colour, 3 mm. That is what
    // a replayed step ends up with, so only a difference from it is worth a note.
    if (sections && (!sec_mark->isChecked() || scut_color_picker->currentIndex() != 0 ||
                     sm_width->text().toStdString() != common::parse_measure("3mm")))
      prompter().message(
          "Section marker settings are not recorded in the script step: the replayed step draws "
          "3 mm section marks in no set colour.");
  }
  ModuleWindow::do_action();
}

void centre_pin::set_defaults() {
  hor->select(0);
  last_rotate->setChecked(false);
  last_rotate->setEnabled(false);
  for (QLabel* l : unit_label) l->setText(QString::fromStdString(common::unit));
  sm_width->setText("1mm");
  // Emptying bleed and creep runs their handlers, which clear and lock Centre and Scale. The
  // constructor can't do this, as it fills both fields before the handlers are bound.
  bleed->setText("");
  thick->setText("");
}

// ---- Script step ----------------------------------------------------------------------------
void centre_pin::apply_script_item(const step_params::Item& item) {
  const QString value = QString::fromStdString(item.value);
  auto check = [&](QCheckBox* box) {
    // The repaint after each value shows it at once, without waiting for the event loop.
    box->setChecked(step_params::flag(item.value));
    box->repaint();
  };
  auto text = [&](QLineEdit* f) {
    f->setText(value);
    f->repaint();
  };
  auto row = [&](color_picker* p) {
    // The picker moves only if the value yields an index for its number of rows; otherwise it
    // keeps its current colour.
    if (auto i = step_params::popup_index(item.value, p->count())) p->setCurrentIndex(*i);
    p->repaint();
  };
  if (item.is("hor")) hor->setFlags(step_params::flags(item.value, hor->size()));
  else if (item.is("last_rotate")) check(last_rotate);
  else if (item.is("add_blanks")) check(add_blanks);
  else if (item.is("before_last")) check(before_last);
  else if (item.is("sec_pages")) text(sec_pages);
  else if (item.is("min_pages")) text(min_pages);
  else if (item.is("odd_sec_no")) text(odd_sec_no);
  else if (item.is("desc")) text(desc);
  else if (item.is("bleed")) text(bleed);
  else if (item.is("centre_bleed")) check(centre_bleed);
  else if (item.is("extra")) text(extra);
  else if (item.is("thick")) text(thick);
  else if (item.is("creep_scale")) check(creep_scale);
  else if (item.is("cut_marks")) check(cut_marks);
  else if (item.is("cut_color_picker")) row(cut_color_picker);
  else if (item.is("cut_color")) text(cut_color);
  else if (item.is("ecut_marks")) check(ecut_marks);
  else if (item.is("ecut_color_picker")) row(ecut_color_picker);
  else if (item.is("ecut_color")) text(ecut_color);
}

// The order of the items is part of the format. A field that a handler sets has to come after the
// field that handler belongs to, or replaying would overwrite it: sec_pages resets min_pages to 4,
// bleed ticks centre_bleed, thick may clear creep_scale, cut_marks sets ecut_marks, and each
// picker fills its colour text. Custom sections and the section-mark settings are not written,
// which is why do_action tells the operator about them.
std::string centre_pin::script_params() const {
  auto text = [](const QLineEdit* f) { return f->text().toStdString(); };
  return step_params::Writer()
      .flags("hor", hor->flags())
      .flag("last_rotate", last_rotate->isChecked())
      .flag("add_blanks", add_blanks->isChecked())
      .flag("before_last", before_last->isChecked())
      .text("sec_pages", text(sec_pages))
      .text("min_pages", text(min_pages))
      .text("odd_sec_no", text(odd_sec_no))
      .text("desc", text(desc))
      .text("bleed", text(bleed))
      .flag("centre_bleed", centre_bleed->isChecked())
      .text("extra", text(extra))
      .text("thick", text(thick))
      .flag("creep_scale", creep_scale->isChecked())
      .flag("cut_marks", cut_marks->isChecked())
      .index("cut_color_picker", cut_color_picker->currentIndex())
      .text("cut_color", text(cut_color))
      .flag("ecut_marks", ecut_marks->isChecked())
      .index("ecut_color_picker", ecut_color_picker->currentIndex())
      .text("ecut_color", text(ecut_color))
      .line();
}

QDialog* centre_pin::help_window() { return help_centre_pin_instance(); }
