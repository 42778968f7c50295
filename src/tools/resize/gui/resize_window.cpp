/*
 * Builds the form for resizing PDF pages, keeps its options consistent and turns its fields into
 * settings for the resizing writers. The constructor places the controls and then connects
 * handlers that swap captions, clear fields and untick options excluding each other.
 * settings_error tests the form, and write_file picks set size, bleed or plain margins and calls
 * the matching writer. The left and right margin fields double as width and height while Set Size
 * is on, so their meaning depends on that box. script_params and apply_script_item save the form
 * as text and put it back one item at a time.
 */
#include "tools/resize/gui/resize_window.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include "common/prompter.h"
#include "controls/color_picker.h"
#include "controls/help_windows.h"
#include "controls/measure.h"
#include "controls/page_list.h"
#include "tools/resize/resize_writer.h"

namespace {

// The tab becomes the label's parent and deletes it, so callers may keep a plain pointer.
QLabel* label(const char* text, QWidget* tab, QRect place, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter) {
  auto* l = new QLabel(text, tab);
  l->setGeometry(place);
  l->setAlignment(align);
  return l;
}

QLabel* small_label(const char* text, QWidget* tab, QRect place, int size) {
  QLabel* l = label(text, tab, place, Qt::AlignCenter);
  QFont f = l->font();
  f.setPointSize(size);
  l->setFont(f);
  return l;
}

}  // namespace

resize::resize() : ModuleWindow("Resize Pages", "RESIZE PAGES") {
  const auto right = Qt::AlignRight | Qt::AlignVCenter;
  as_bleed = new QCheckBox("Extend as Bleed", tab);
  as_bleed->setGeometry(on_tab(300, 66, 140, 20));
  set_size = new QCheckBox("Set Size", tab);
  set_size->setGeometry(on_tab(480, 66, 120, 20));
  for (QCheckBox* b : {as_bleed, set_size}) {
    QFont f = b->font();
    f.setBold(true);
    b->setFont(f);
  }

  label_top = label("Top", tab, on_tab(405, 88, 90, 18), Qt::AlignCenter);
  topm = new measure_n(tab);
  topm->setGeometry(on_tab(405, 106, 90, 22));
  max = new QCheckBox("Maximum", tab);
  // Maximum and Minimum belong to Set Size alone and stay hidden until show_set_size(true).
  max->setGeometry(on_tab(300, 107, 95, 20));
  max->hide();
  min = new QCheckBox("Minimum", tab);
  min->setGeometry(on_tab(505, 107, 95, 20));
  min->hide();
  label_left = label("Left", tab, on_tab(250, 136, 50, 20), right);
  leftm = new measure_n(tab);
  leftm->setGeometry(on_tab(305, 135, 90, 22));
  Label13 = label("mm", tab, on_tab(405, 136, 90, 20), Qt::AlignCenter);
  rightm = new measure_n(tab);
  rightm->setGeometry(on_tab(505, 135, 90, 22));
  label_right = label("Right", tab, on_tab(600, 136, 50, 20));
  bottomm = new measure_n(tab);
  bottomm->setGeometry(on_tab(405, 164, 90, 22));
  label_bottom = label("Bottom", tab, on_tab(405, 186, 90, 18), Qt::AlignCenter);

  anchor_box = new QGroupBox("Anchor", tab);
  anchor_box->setGeometry(on_tab(660, 86, 90, 90));
  anchor = new RadioGroup(this);
  // Members run row by row from the top left: i % 3 is the column and i / 3 the row. Member 5
  // lands in column 2, row 1, at x = 15 + 44 = 59 and y = 22 + 20 = 42. anchor_offset in the
  // writer relies on this order.
  for (int i = 0; i < 9; ++i)
    anchor->add(QString(), anchor_box)->setGeometry(15 + 22 * (i % 3), 22 + 20 * (i / 3), 20, 20);
  // The centre member, matching the initial value of anchor_index, since anchor_Action is not
  // attached yet.
  anchor->select(4);
  anchor_box->hide();
  mixed_alignments = new QCheckBox("Mixed", tab);
  mixed_alignments->setGeometry(on_tab(760, 136, 70, 20));
  mixed_alignments->hide();

  Label12 = small_label("Positive values increase white space and negative values crop the image", tab,
                        on_tab(150, 206, 600, 18), 10);

  margin_label1 = label("Font Size", tab, on_tab(150, 232, 60, 20), right);
  font_size = new QLineEdit("10", tab);
  font_size->setGeometry(on_tab(215, 231, 40, 22));
  olap_label2 = label("Text", tab, on_tab(262, 232, 40, 20), right);
  desc = new QLineEdit(tab);
  desc->setGeometry(on_tab(307, 231, 280, 22));
  Label16 = label("[filename], [page], [date]", tab, on_tab(592, 232, 180, 20));
  QFont f12 = Label16->font();
  f12.setPointSize(12);
  Label16->setFont(f12);
  fit_text(Label16);

  Label14 = label("Cut Mark Length", tab, on_tab(150, 262, 110, 20), right);
  cut_mark_length = new measure(tab);
  cut_mark_length->setGeometry(on_tab(265, 261, 60, 22));
  Label15 = label("mm", tab, on_tab(330, 262, 40, 20));
  fill_label = label("Fill Colour", tab, on_tab(420, 262, 80, 20), right);
  fill_color_picker = new color_picker(tab);
  fill_color_picker->setGeometry(on_tab(505, 260, 130, 24));
  // Hidden, yet this text is what the margin and set size runs read as the fill; the picker
  // reaches them only through fill_color_picker_Change.
  fill_col = new QLineEdit("0 0 0 1", tab);
  fill_col->setGeometry(on_tab(640, 261, 100, 22));
  fill_col->hide();

  sides = new RadioGroup(this);
  sides->add("Odd Pages", tab)->setGeometry(on_tab(360, 292, 100, 20));
  sides->add("Even Pages", tab)->setGeometry(on_tab(465, 292, 105, 20));
  sides->add("All Pages", tab)->setGeometry(on_tab(575, 292, 100, 20));
  // Added last, so it is member 3 although it stands leftmost on the form. sides_Action and
  // choice_of depend on these indexes, not on the positions.
  sides->add("Selected", tab)->setGeometry(on_tab(255, 292, 100, 20));
  sides->select(2);
  pg_no = new page_list(tab);
  pg_no->setGeometry(on_tab(252, 314, 396, 22));
  pg_label = small_label("e.g. 1,5-10,12 or Right,Left or Bottom,Top", tab, on_tab(252, 336, 396, 16), 10);

  action_button->setText("Resize Pages");

  // Handlers last: the form's own values run none of them.
  connect(set_size, &QCheckBox::toggled, this, [this] { set_size_Action(); });
  connect(min, &QCheckBox::toggled, this, [this] { min_Action(); });
  connect(max, &QCheckBox::toggled, this, [this] { max_Action(); });
  connect(as_bleed, &QCheckBox::toggled, this, [this] { as_bleed_Action(); });
  anchor->Action = [this](int i) { anchor_Action(i); };
  sides->Action = [this](int i) { sides_Action(i); };
  connect(pg_no, &QLineEdit::textChanged, this, [this] { pg_no_TextChange(); });
  connect(fill_color_picker, &QComboBox::currentIndexChanged, this, [this] { fill_color_picker_Change(); });
  connect(font_size, &QLineEdit::textChanged, this, [this] { font_size_TextChange(); });
  // Routes key presses of the four margin fields through eventFilter, which gives Return its
  // copying role.
  for (measure_n* m : {topm, leftm, rightm, bottomm}) m->installEventFilter(this);
}

// The QPointer turns null by itself when the window is deleted, so the static never keeps a
// dangling pointer.
resize* resize_instance() {
  static QPointer<resize> window;
  return module_instance(window);
}

// ---------------------------------------------------------------------------------------------
// Option interlocks.

void resize::show_set_size(bool shown) {
  anchor_box->setVisible(shown);
  for (int i = 0; i < anchor->size(); ++i) anchor->member(i)->setVisible(shown);
  max->setVisible(shown);
  min->setVisible(shown);
}

// Runs on each change of the box, by hand or from code. Both branches empty the width and height
// fields, because a margin left over from one mode would be read as a page size in the other, or
// the reverse.
void resize::set_size_Action() {
  mixed_alignments->setChecked(false);
  mixed_alignments->hide();
  if (set_size->isChecked()) {
    // If bleed was on, this runs as_bleed_Action at once, which clears the margins and brings the
    // fill controls back. That branch leaves set_size alone, so the two handlers do not call each
    // other in a circle.
    as_bleed->setChecked(false);
    for (QWidget* c : std::initializer_list<QWidget*>{label_top, topm, label_bottom, bottomm}) c->hide();
    label_left->setText("Width");
    label_right->setText("Height");
    show_set_size(true);
    anchor->select(4);
    max->show();
    max->setChecked(false);
    min->show();
    min->setChecked(false);
    leftm->clear();
    rightm->clear();
    leftm->setFocus();
    sides->select(2);
  } else {
    label_top->show();
    topm->show();
    topm->clear();
    label_bottom->show();
    bottomm->show();
    bottomm->clear();
    label_left->setText("Left");
    label_right->setText("Right");
    // Maximum or Minimum may have disabled the two fields, and margins have to be typed into them
    // again.
    leftm->setEnabled(true);
    leftm->clear();
    rightm->setEnabled(true);
    rightm->clear();
    show_set_size(false);
    topm->setFocus();
    sides->select(2);
  }
}

// x is the box just changed and y its rival. Unticking y runs its own handler with the roles
// swapped, but that call finds y off and x on and does nothing. Ticking Minimum while Maximum is
// on therefore ends with "min" in both fields. Only when both boxes are off are the fields emptied
// and opened for typing.
void resize::limit_changed(QCheckBox* x, QCheckBox* y, const char* word) {
  if (x->isChecked()) {
    y->setChecked(false);
    leftm->setText(word);
    rightm->setText(word);
    leftm->setEnabled(false);
    rightm->setEnabled(false);
  } else if (!y->isChecked()) {
    leftm->clear();
    rightm->clear();
    leftm->setEnabled(true);
    rightm->setEnabled(true);
    leftm->setFocus();
  }
}

void resize::min_Action() { limit_changed(min, max, "min"); }

void resize::max_Action() { limit_changed(max, min, "max"); }

void resize::as_bleed_Action() {
  if (as_bleed->isChecked()) {
    // Has to come before the fields are filled: if Set Size was on, its handler clears all four of
    // them.
    set_size->setChecked(false);
    const QString two = QString::fromStdString(common::parse_measure("2mm"));
    for (measure_n* m : {topm, bottomm, leftm, rightm}) m->setText(two);
    // A bleed run takes no fill colour, since the mirrored page covers the added edge.
    fill_label->hide();
    fill_color_picker->hide();
  } else {
    for (measure_n* m : {topm, bottomm, leftm, rightm}) m->clear();
    fill_label->show();
    fill_color_picker->show();
    fill_color_picker->set_color("White");
  }
}

// The set size run reads anchor_index, not the radio group, so it has to follow the selection.
void resize::anchor_Action(int index) { anchor_index = index; }

// Keeps pg_no valid for each choice, even while hidden: members 0 to 2 write their own word into
// it, and Selected starts at page "1" and opens the field. choice_of can thus read the field
// without asking which member is on.
void resize::sides_Action(int index) {
  pg_no->hide();
  pg_label->hide();
  static const char* texts[] = {"Odd", "Even", "All"};
  // The bound keeps member 3, or a negative index, from reading past the three words.
  if (index >= 0 && index <= 2) pg_no->setText(texts[index]);
  if (index == 3) {
    pg_no->setText("1");
    pg_no->show();
    pg_label->show();
    pg_no->setFocus();
  }
}

// A lone R or L, in either case, grows into the full pair that write_margins compares with to swap
// margins on even pages; B and T do the same for top and bottom. setText calls this handler again,
// but the longer text matches no single letter, so it stops there.
void resize::pg_no_TextChange() {
  const QString t = pg_no->text();
  if (t.compare("R", Qt::CaseInsensitive) == 0 || t.compare("L", Qt::CaseInsensitive) == 0)
    pg_no->setText("Right,Left");
  // Read again because the text may just have been replaced.
  const QString u = pg_no->text();
  if (u.compare("B", Qt::CaseInsensitive) == 0 || u.compare("T", Qt::CaseInsensitive) == 0)
    pg_no->setText("Bottom,Top");
}

// Overwrites whatever fill_col held, including a value set by a script item applied earlier.
void resize::fill_color_picker_Change() {
  fill_col->setText(QString::fromStdString(fill_color_picker->color_value(fill_color_picker->currentIndex())));
}

// Emptying the size drops the caption too. margin_settings_error tests the size only when there is
// a caption, so an empty size does not block a plain margin run.
void resize::font_size_TextChange() {
  if (font_size->text().isEmpty()) desc->clear();
}

// With Set Size on, the same key in the width field gives the height the same value, since the
// left and right fields stand for them.
void resize::margin_KeyDown(measure_n* field) {
  const QString text = field->text();
  std::vector<measure_n*> others;
  if (field == topm) others = {bottomm, leftm, rightm};
  else if (field == leftm) others = {topm, bottomm, rightm};
  else if (field == rightm) others = {topm, bottomm, leftm};
  else others = {topm, leftm, rightm};
  for (measure_n* m : others) m->setText(text);
}

// Return and Enter are consumed here for whatever object this filter watches; other events go on
// to the base class.
bool resize::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      for (measure_n* m : {topm, leftm, rightm, bottomm})
        if (watched == m) margin_KeyDown(m);
      return true;  // Return would otherwise press the dialog's default button
    }
  }
  return ModuleWindow::eventFilter(watched, event);
}

// The boxes are unticked before the visibility calls below, because their handlers can show
// controls again.
void resize::set_defaults() {
  sides->select(2);
  topm->setFocus();
  mixed_alignments->hide();
  as_bleed->setChecked(false);
  set_size->setChecked(false);
  Label13->setText(QString::fromStdString(common::unit));
  Label15->setText(QString::fromStdString(common::unit));
  fill_color_picker->set_color("White");
  // A box that was already off sends no toggled signal, so set_size_Action may not have run; the
  // hidden state is therefore set here directly.
  show_set_size(false);
  pg_no->setText("All");
  pg_no->hide();
  pg_label->hide();
}

// ---------------------------------------------------------------------------------------------
// Runs.

namespace {

// Page choice shared by the three kinds of run. The text goes along with the page function because
// "Right,Left" and "Bottom,Top" also tell write_margins to swap sides.
resizing::PageChoice choice_of(const resize& w) {
  resizing::PageChoice c;
  c.all_pages = w.sides->isSelected(2);
  const page_list* pages = w.pg_no;
  // Holds a bare pointer to the page field, so the settings must not outlive the window. The page
  // count is passed later, once the writer has opened the PDF.
  c.pages = [pages](int n) { return pages->pages(n); };
  c.text = w.pg_no->text().toStdString();
  return c;
}

std::string text_of(const QLineEdit* f) { return f->text().toStdString(); }

// Finds the words "max" and "min" that limit_changed puts in the fields, through their m; a plain
// number holds neither letter.
bool has_letter(const QLineEdit* f) {
  return f->text().contains('W', Qt::CaseInsensitive) || f->text().contains('M', Qt::CaseInsensitive);
}

// Lengths are passed on as typed; write_margins converts them to points.
resizing::MarginSettings margin_settings(const resize& w) {
  resizing::MarginSettings s;
  s.input = w.pdf_in;
  s.top = text_of(w.topm);
  s.bottom = text_of(w.bottomm);
  s.left = text_of(w.leftm);
  s.right = text_of(w.rightm);
  s.cut_mark_length = text_of(w.cut_mark_length);
  s.choice = choice_of(w);
  s.fill_col = text_of(w.fill_col);
  s.desc = text_of(w.desc);
  s.font_size = text_of(w.font_size);
  s.font = common::default_font.empty() ? "Helvetica" : common::default_font;
  return s;
}

// Under Maximum or Minimum the two fields may hold a word instead of a number. That does no harm,
// as the writer then ignores width and height.
resizing::SetSizeSettings set_size_settings(const resize& w) {
  resizing::SetSizeSettings s;
  s.input = w.pdf_in;
  s.width = text_of(w.leftm);
  s.height = text_of(w.rightm);
  s.max = w.max->isChecked();
  s.min = w.min->isChecked();
  s.anchor = w.anchor_index;
  s.choice = choice_of(w);
  s.fill_col = text_of(w.fill_col);
  return s;
}

}  // namespace

// An empty result means the form can be run. The modes are tested in the same order as in
// write_file, so the checks match the writer that will be called.
std::string resize::settings_error() {
  const std::string spec = pg_no->text().toStdString();
  // All Pages skips the test because the writer then never consults the page list.
  if (!sides->isSelected(2) && !writer::is_page_spec(spec)) return writer::page_spec_refusal(spec);
  if (set_size->isChecked()) return resizing::set_size_settings_error(set_size_settings(*this));
  if (as_bleed->isChecked()) return {};
  for (const QLineEdit* f : {topm, bottomm, leftm, rightm})
    if (has_letter(f)) return "Margin details not available";
  return resizing::margin_settings_error(margin_settings(*this));
}

bool resize::write_pdf() {
  return resizing::write_margins(margin_settings(*this), common::engine(), prompter(), feedback(), pdf_out,
                                 &output_unchanged);
}

// Writes the set size output, then shows the size found by Maximum or Minimum in the width and
// height fields.
bool resize::write_pdf_set() {
  // Starts from the sizes of the last pass, so a run that stops before measuring hands them back
  // unchanged. The order of the values has to match Survey: both maxima, then both minima.
  resizing::Survey survey{max_wd, max_ht, min_wd, min_ht};
  const bool ok = resizing::write_set_size(set_size_settings(*this), common::engine(), prompter(), feedback(), pdf_out,
                                           survey, &output_unchanged);
  if (max->isChecked() || min->isChecked()) {
    max_wd = survey.max_wd;
    max_ht = survey.max_ht;
    min_wd = survey.min_wd;
    min_ht = survey.min_ht;
    // The size found stays on show; the run itself used it in points.
    const bool largest = max->isChecked();
    // Replaces the word "max" or "min" with a number, for example 210.000 for 595.276 points when
    // the unit is mm. The box stays ticked, so the next run measures afresh and does not read this
    // text.
    leftm->setText(QString::fromStdString(common::format_fixed(common::pt_to_unit(largest ? max_wd : min_wd), 3)));
    rightm->setText(QString::fromStdString(common::format_fixed(common::pt_to_unit(largest ? max_ht : min_ht), 3)));
    leftm->repaint();
    rightm->repaint();
  }
  return ok;
}

bool resize::write_pdf_bleed() {
  resizing::BleedSettings s;
  s.input = pdf_in;
  s.top = text_of(topm);
  s.right = text_of(rightm);
  s.bottom = text_of(bottomm);
  s.left = text_of(leftm);
  s.choice = choice_of(*this);
  return resizing::write_bleed(s, common::engine(), prompter(), feedback(), pdf_out, &output_unchanged);
}

// Set Size and bleed untick each other in their handlers, so at most one of the first two tests
// holds; plain margins are what remains.
bool resize::write_file() {
  feedback().caption("Reading PDF");
  if (set_size->isChecked()) return write_pdf_set();
  if (as_bleed->isChecked()) return write_pdf_bleed();
  return write_pdf();
}

std::string resize::one_file_message(const std::string& output_name) const {
  return "Resized " + output_name + " file created.";
}

std::string resize::several_files_message(int count) const { return std::to_string(count) + " files resized"; }

void resize::extra_reset() { pdf_file->clear(); }

// Sets one control from one script item; an unknown name changes nothing. Checkboxes and text
// fields send their usual signals, so the interlocks run as they do for a click, and a later item
// can overwrite what an earlier one triggered.
void resize::apply_script_item(const step_params::Item& item) {
  auto set_box = [&](QCheckBox* b) {
    b->setChecked(step_params::flag(item.value));
    b->repaint();
  };
  auto set_measure = [&](QLineEdit* f) {
    f->setText(QString::fromStdString(common::parse_measure(item.value)));
    f->repaint();
  };
  auto set_text = [&](QLineEdit* f) {
    f->setText(QString::fromStdString(item.value));
    f->repaint();
  };
  if (item.is("as_bleed")) set_box(as_bleed);
  else if (item.is("set_size")) set_box(set_size);
  else if (item.is("max")) set_box(max);
  else if (item.is("min")) set_box(min);
  else if (item.is("topm")) set_measure(topm);
  else if (item.is("leftm")) set_measure(leftm);
  else if (item.is("rightm")) set_measure(rightm);
  else if (item.is("bottomm")) set_measure(bottomm);
  else if (item.is("cut_mark_length")) set_measure(cut_mark_length);
  else if (item.is("fill_color_picker")) {
    // A value that yields no row leaves the picker as it was.
    if (auto row = step_params::popup_index(item.value, fill_color_picker->count()))
      fill_color_picker->setCurrentIndex(*row);
    fill_color_picker->repaint();
  } else if (item.is("fill_col")) set_text(fill_col);
  else if (item.is("font_size")) set_text(font_size);
  else if (item.is("desc")) set_text(desc);
  else if (item.is("anchor")) anchor->setFlags(step_params::flags(item.value, anchor->size()));
  else if (item.is("sides")) sides->setFlags(step_params::flags(item.value, sides->size()));
  else if (item.is("pg_no")) set_text(pg_no);
}

// The order of the items matters when they are applied from left to right. as_bleed and set_size
// rewrite the margin fields, so they precede them; the picker precedes fill_col, which its handler
// overwrites; and an empty font_size clears desc, so desc follows it. Measures carry the current
// unit, in the "2mm" form that parse_measure is given elsewhere.
std::string resize::script_params() const {
  const std::string unit = common::unit;
  return step_params::Writer()
      .flag("as_bleed", as_bleed->isChecked())
      .flag("set_size", set_size->isChecked())
      .flag("max", max->isChecked())
      .flag("min", min->isChecked())
      .text("topm", text_of(topm) + unit)
      .text("leftm", text_of(leftm) + unit)
      .text("rightm", text_of(rightm) + unit)
      .text("bottomm", text_of(bottomm) + unit)
      .text("cut_mark_length", text_of(cut_mark_length) + unit)
      .index("fill_color_picker", fill_color_picker->currentIndex())
      .text("fill_col", text_of(fill_col))
      .text("font_size", text_of(font_size))
      .text("desc", text_of(desc))
      .flags("anchor", anchor->flags())
      .flags("sides", sides->flags())
      .text("pg_no", text_of(pg_no))
      .line();
}

QDialog* resize::help_window() { return help_resize_instance(); }
