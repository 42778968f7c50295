/*
 * Builds the form for scaling pages, keeps its controls consistent with one another and hands
 * their values to write_scaled. An edit or click runs a handler that may switch other boxes, and
 * their handlers run inside that call before it returns. Such chains end because Qt sends toggled
 * just on a real change, and because the placement handlers return when their box is off.
 * settings_of reads whether a box is checked, not whether it shows, so the placement boxes are
 * unchecked before they are hidden. settings_error and write_pdf each take a fresh copy of the
 * form through it.
 */
#include "tools/scale/gui/scale_window.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include "common/prompter.h"
#include "controls/color_picker.h"
#include "controls/help_windows.h"
#include "controls/page_list.h"
#include "tools/scale/scale_writer.h"

namespace {

// A blank or a "0" counts as filled; whether the number can be used is left to settings_error.
bool filled(const QLineEdit* field) { return !field->text().isEmpty(); }

// The tab, given as parent, owns the box and deletes it with itself, so the window's raw pointers
// need no delete. label and field below work the same way.
QCheckBox* check_box(const char* caption, QWidget* tab, QRect place) {
  auto* b = new QCheckBox(caption, tab);
  b->setGeometry(place);
  return b;
}

QLabel* label(const char* text, QWidget* tab, QRect place, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter) {
  auto* l = new QLabel(text, tab);
  l->setGeometry(place);
  l->setAlignment(align);
  return l;
}

QLineEdit* field(QWidget* tab, QRect place) {
  auto* f = new QLineEdit(tab);
  f->setGeometry(place);
  f->setAlignment(Qt::AlignRight);
  return f;
}

}  // namespace

// Controls come first because a handler reaches across the whole form and would otherwise use
// pointers that are not set yet.
scale::scale() : ModuleWindow("Scale Pages", "SCALE PAGES") {
  const auto right = Qt::AlignRight | Qt::AlignVCenter;
  max = check_box("Maximum", tab, on_tab(330, 80, 100, 20));
  min = check_box("Minimum", tab, on_tab(470, 80, 100, 20));
  values = check_box("Value", tab, on_tab(330, 108, 100, 20));
  Percentage = check_box("Percentage", tab, on_tab(470, 108, 110, 20));

  Label17 = label("Page Width", tab, on_tab(230, 140, 90, 20), right);
  s_width = field(tab, on_tab(330, 139, 100, 22));
  // The percentage fields lie on the same rectangles as the length fields. values_Action and
  // Percentage_Action keep one pair in view, so a change of layout has to move both.
  p_width = field(tab, on_tab(330, 139, 100, 22));
  Label16 = label("mm", tab, on_tab(436, 140, 40, 20));
  Label15 = label("Page Height", tab, on_tab(230, 170, 90, 20), right);
  s_height = field(tab, on_tab(330, 169, 100, 22));
  p_height = field(tab, on_tab(330, 169, 100, 22));
  Label14 = label("mm", tab, on_tab(436, 170, 40, 20));
  repeat_size = check_box("Repeat to size", tab, on_tab(490, 140, 130, 20));
  stretch_side = check_box("Stretch Side", tab, on_tab(490, 170, 130, 20));

  exact_size = check_box("Increase to Exact Size", tab, on_tab(200, 205, 175, 20));
  exact_size->hide();
  crop_size = check_box("Crop to Exact Size", tab, on_tab(385, 205, 150, 20));
  crop_size->hide();
  stretch_size = check_box("Stretch to size", tab, on_tab(545, 205, 140, 20));

  fill_label = label("Fill Colour", tab, on_tab(250, 236, 80, 20), right);
  fill_color_picker = new color_picker(tab);
  fill_color_picker->setGeometry(on_tab(336, 234, 130, 24));
  // Never shown, but this is where settings_of takes the colour from: the picker's handler writes
  // the CMYK text here, and a script step can set it directly.
  fill_col = new QLineEdit("0 0 0 1", tab);
  fill_col->setGeometry(on_tab(476, 235, 100, 22));
  fill_col->hide();

  sides = new RadioGroup(this);
  // The order of the add calls gives the indexes 0 to 3 that sides_Action and settings_of rely on.
  // The buttons stand on screen in the opposite order, so place one by its geometry and not by
  // moving its line.
  sides->add("All Pages", tab)->setGeometry(on_tab(560, 268, 100, 20));
  sides->add("Even Pages", tab)->setGeometry(on_tab(450, 268, 105, 20));
  sides->add("Odd Pages", tab)->setGeometry(on_tab(345, 268, 100, 20));
  sides->add("Selected", tab)->setGeometry(on_tab(245, 268, 95, 20));
  sides->select(0);
  pg_no = new page_list(tab);
  pg_no->setGeometry(on_tab(252, 294, 396, 22));
  pg_label = label("e.g. 1,5-10,12", tab, on_tab(252, 316, 396, 16), Qt::AlignCenter);
  QFont small = pg_label->font();
  small.setPointSize(10);
  pg_label->setFont(small);

  action_button->setText("Scale Pages");
  script_button->setVisible(true);

  // Handlers last: the form's own values run none of them.
  connect(exact_size, &QCheckBox::toggled, this, [this] { exact_size_Action(); });
  connect(s_width, &QLineEdit::textChanged, this, [this] { s_width_TextChange(); });
  connect(max, &QCheckBox::toggled, this, [this] { max_Action(); });
  connect(min, &QCheckBox::toggled, this, [this] { min_Action(); });
  sides->Action = [this](int i) { sides_Action(i); };
  connect(values, &QCheckBox::toggled, this, [this] { values_Action(); });
  connect(Percentage, &QCheckBox::toggled, this, [this] { Percentage_Action(); });
  connect(crop_size, &QCheckBox::toggled, this, [this] { crop_size_Action(); });
  connect(stretch_size, &QCheckBox::toggled, this, [this] { stretch_size_Action(); });
  connect(repeat_size, &QCheckBox::toggled, this, [this] { repeat_size_Action(); });
  connect(stretch_side, &QCheckBox::toggled, this, [this] { stretch_side_Action(); });
  connect(fill_color_picker, &QComboBox::currentIndexChanged, this, [this] { fill_color_picker_Change(); });
  connect(s_height, &QLineEdit::textChanged, this, [this] { s_height_TextChange(); });
  connect(p_width, &QLineEdit::textChanged, this, [this] { p_width_TextChange(); });
  connect(p_height, &QLineEdit::textChanged, this, [this] { p_height_TextChange(); });
}

scale* scale_instance() {
  // A QPointer turns null when its window is destroyed, so this static is not left pointing at a
  // deleted form.
  static QPointer<scale> window;
  return module_instance(window);
}

// ---------------------------------------------------------------------------------------------
// Size fields.

void scale::unit_suffix(QLineEdit* f) {
  // Percentages carry no unit. In length mode a typed "10in" is converted once its last two
  // letters complete a unit; at "10i" nothing happens yet. The setText re-enters the calling
  // handler with the converted text.
  if (!values->isChecked()) return;
  const QString t = f->text();
  const QString tail = t.right(2).toLower();
  if (tail == "in" || tail == "mm" || tail == "cm")
    f->setText(QString::fromStdString(common::parse_measure(t.toStdString())));
}

void scale::one_side_options() {
  const QLineEdit* a = Percentage->isChecked() ? p_width : s_width;
  const QLineEdit* b = Percentage->isChecked() ? p_height : s_height;
  // Comparing the two fill states is true just when one is filled and the other empty: width "200"
  // with no height offers the boxes, both or neither does not.
  const bool one_side = filled(a) != filled(b) && !max->isChecked() && !min->isChecked();
  if (!one_side) {
    // Unchecked before hiding, or the hidden choice would still reach the writer through
    // settings_of.
    repeat_size->setChecked(false);
    stretch_side->setChecked(false);
  }
  repeat_size->setVisible(one_side);
  stretch_side->setVisible(one_side);
}

// Runs after each size edit. Fit, crop and stretch need a target with two sides, which either
// comes from two filled fields or from Maximum or Minimum. The call to one_side_options at the end
// settles the boxes for a single size, so the two groups are brought up to date together.
void scale::size_options(QLineEdit* a, QLineEdit* b, bool width_handler) {
  const bool offered = max->isChecked() || min->isChecked() || (filled(a) && filled(b));
  if (offered) {
    // Fit is the default as soon as two sides are known. Checking it runs exact_size_Action, which
    // also drops a repeat chosen while there was one size; a crop or stretch already chosen is
    // kept.
    if (!crop_size->isChecked() && !stretch_size->isChecked()) exact_size->setChecked(true);
    exact_size->show();
    crop_size->show();
    stretch_size->show();
    fill_label->show();
    fill_color_picker->show();
  } else {
    exact_size->setChecked(false);
    crop_size->setChecked(false);
    stretch_size->setChecked(false);
    if (width_handler) repeat_size->setChecked(false);
    // The height length handler leaves the three boxes as visible as they were.
    if (width_handler || a == p_width) {
      exact_size->hide();
      crop_size->hide();
      stretch_size->hide();
    }
    fill_label->hide();
    fill_color_picker->hide();
  }
  one_side_options();
}

void scale::s_width_TextChange() {
  unit_suffix(s_width);
  size_options(s_width, s_height, true);
}

void scale::s_height_TextChange() {
  unit_suffix(s_height);
  size_options(s_width, s_height, false);
}

// No unit_suffix call here, as the percentage fields hold plain numbers.
void scale::p_width_TextChange() { size_options(p_width, p_height, true); }

void scale::p_height_TextChange() { size_options(p_width, p_height, false); }

// ---------------------------------------------------------------------------------------------
// Option interlocks.

void scale::exact_size_Action() {
  // Needed for the exclusion to work: unchecking the others below runs their handlers, which
  // return at this same test instead of switching boxes back. Unchecking a box therefore selects
  // no replacement, and place_page treats none chosen as fit.
  if (!exact_size->isChecked()) return;
  crop_size->setChecked(false);
  stretch_size->setChecked(false);
  repeat_size->setChecked(false);
  // Fit is the one placement that can leave bands beside the page, so the colour is offered with
  // it and hidden for crop and stretch.
  fill_label->show();
  fill_color_picker->show();
}

void scale::crop_size_Action() {
  if (!crop_size->isChecked()) return;
  exact_size->setChecked(false);
  stretch_size->setChecked(false);
  repeat_size->setChecked(false);
  fill_label->hide();
  fill_color_picker->hide();
}

void scale::stretch_size_Action() {
  if (!stretch_size->isChecked()) return;
  exact_size->setChecked(false);
  crop_size->setChecked(false);
  repeat_size->setChecked(false);
  fill_label->hide();
  fill_color_picker->hide();
}

// Repeat and stretch side exclude each other as well as the three placements for two sides. The
// fill controls are not touched here, since size_options hides them while just one size is filled.
void scale::repeat_size_Action() {
  if (!repeat_size->isChecked()) return;
  exact_size->setChecked(false);
  crop_size->setChecked(false);
  stretch_size->setChecked(false);
  stretch_side->setChecked(false);
}

void scale::stretch_side_Action() {
  if (!stretch_side->isChecked()) return;
  exact_size->setChecked(false);
  crop_size->setChecked(false);
  stretch_size->setChecked(false);
  repeat_size->setChecked(false);
}

// x is the box that was toggled and y its partner. At most one stays checked, and while one is,
// the length fields are emptied and locked, because the target comes from the document.
void scale::limit_changed(QCheckBox* x, QCheckBox* y) {
  if (x->isChecked()) {
    // Runs this method again with the roles swapped. x is already checked at that point, so the
    // nested call does not unlock the fields.
    y->setChecked(false);
    s_width->clear();
    s_width->setEnabled(false);
    s_height->clear();
    s_height->setEnabled(false);
  }
  // With both limits off the user has to type a size again, so the fields open up and take the
  // focus.
  if (!x->isChecked() && !y->isChecked()) {
    s_width->setEnabled(true);
    s_height->setEnabled(true);
    s_width->setFocus();
  }
  if (x->isChecked() || y->isChecked() || (filled(s_width) && filled(s_height))) {
    if (!crop_size->isChecked() && !stretch_size->isChecked()) exact_size->setChecked(true);
    exact_size->show();
    crop_size->show();
    stretch_size->show();
  } else {
    exact_size->setChecked(false);
    crop_size->setChecked(false);
    stretch_size->setChecked(false);
    exact_size->hide();
    crop_size->hide();
    stretch_size->hide();
  }
  one_side_options();
}

void scale::max_Action() { limit_changed(max, min); }

void scale::min_Action() { limit_changed(min, max); }

// values and Percentage act as a pair of radio buttons made from check boxes: switching one sets
// the other to the opposite. The second handler then sets the first box to the state it already
// has, which sends no signal, and the exchange ends there.
void scale::values_Action() {
  const QString unit = QString::fromStdString(common::unit);
  if (values->isChecked()) {
    // When Percentage was on, this runs the else branch of Percentage_Action, and that is what
    // brings the length fields back; this branch just hides the percentage pair.
    Percentage->setChecked(false);
    p_width->hide();
    p_height->hide();
    Label14->setText(unit);
    Label16->setText(unit);
  } else {
    Percentage->setChecked(true);
    p_width->show();
    p_height->show();
    Label14->setText("%");
    Label16->setText("%");
  }
  // Lengths are dropped at a change of mode, while the percentage fields keep their text.
  s_width->clear();
  s_height->clear();
  one_side_options();
}

void scale::Percentage_Action() {
  const QString unit = QString::fromStdString(common::unit);
  if (Percentage->isChecked()) {
    values->setChecked(false);
    s_width->hide();
    s_height->hide();
    Label14->setText("%");
    Label16->setText("%");
    p_width->setFocus();
    // A percentage is taken of each page's own size, so a target shared by the whole document has
    // no meaning here. Both limits are cleared and locked until lengths return.
    max->setChecked(false);
    min->setChecked(false);
    max->setEnabled(false);
    min->setEnabled(false);
  } else {
    values->setChecked(true);
    s_width->show();
    s_height->show();
    Label14->setText(unit);
    Label16->setText(unit);
    s_width->setFocus();
    max->setChecked(false);
    min->setChecked(false);
    max->setEnabled(true);
    min->setEnabled(true);
  }
  s_width->clear();
  s_height->clear();
  one_side_options();
}

void scale::sides_Action(int index) {
  static const char* texts[] = {"All", "Even", "Odd", "1"};
  // Keeps the index inside the four texts above.
  if (index < 0 || index > 3) return;
  // Replaces whatever the page field held, so a page list has to be set after the button is
  // chosen. "1" is just a valid start for typing one.
  pg_no->setText(texts[index]);
  pg_no->setEnabled(index == 3);
  if (index == 3) pg_no->setFocus();
}

// Overwrites the hidden CMYK text, so a colour set directly in fill_col lasts until the picker's
// next change.
void scale::fill_color_picker_Change() {
  fill_col->setText(QString::fromStdString(fill_color_picker->color_value(fill_color_picker->currentIndex())));
}

void scale::set_defaults() {
  // If values is checked already this sends no signal and values_Action does not run, which is why
  // the unit labels are also set below.
  values->setChecked(true);
  sides->select(0);
  Label16->setText(QString::fromStdString(common::unit));
  Label14->setText(QString::fromStdString(common::unit));
  fill_color_picker->set_color("White");
  one_side_options();
  s_width->setFocus();
}

// ---------------------------------------------------------------------------------------------
// Runs.

namespace {

// Copies the form into plain settings, so the writer needs no knowledge of the controls. The page
// list is the exception: it stays a live call.
scaling::ScaleSettings settings_of(const scale& w) {
  scaling::ScaleSettings s;
  s.input = w.pdf_in;
  s.percentage = w.Percentage->isChecked();
  // Percentages and lengths travel in the same two members; the percentage flag tells the writer
  // how to read them.
  s.width = (s.percentage ? w.p_width : w.s_width)->text().toStdString();
  s.height = (s.percentage ? w.p_height : w.s_height)->text().toStdString();
  s.max = w.max->isChecked();
  s.min = w.min->isChecked();
  s.all_pages = w.sides->isSelected(0);
  const page_list* pages = w.pg_no;
  // The page field can be resolved only once the page count is known, so the writer calls this
  // after opening the file. It holds a bare pointer to the control, so the settings must not
  // outlive the window.
  s.pages = [pages](int n) { return pages->pages(n); };
  s.exact = w.exact_size->isChecked();
  s.crop = w.crop_size->isChecked();
  s.stretch = w.stretch_size->isChecked();
  s.repeat = w.repeat_size->isChecked();
  s.stretch_side = w.stretch_side->isChecked();
  s.fill_name = w.fill_color_picker->currentText().toStdString();
  s.fill_col = w.fill_col->text().toStdString();
  return s;
}

}  // namespace

std::string scale::settings_error() {
  const std::string spec = pg_no->text().toStdString();
  // With All Pages the page field is not consulted, so its text is checked for the other three
  // choices only.
  if (!sides->isSelected(0) && !writer::is_page_spec(spec)) return writer::page_spec_refusal(spec);
  return scaling::scale_settings_error(settings_of(*this));
}

bool scale::write_pdf() {
  // Starts from the stored sizes because write_scaled fills the survey for Maximum and Minimum
  // alone; other runs hand it back as it was.
  scaling::Survey survey{max_wd, max_ht, min_wd, min_ht};
  const bool ok = scaling::write_scaled(settings_of(*this), common::engine(), prompter(), feedback(), pdf_out, survey,
                                        &output_unchanged);
  if (!Percentage->isChecked() && (max->isChecked() || min->isChecked())) {
    max_wd = survey.max_wd;
    max_ht = survey.max_ht;
    min_wd = survey.min_wd;
    min_ht = survey.min_ht;
    // The size found stays on show; the run itself used it in points.
    const bool largest = max->isChecked();
    // Three decimals are for reading only. While Maximum or Minimum is on, the writer ignores
    // these texts, so the next file is measured afresh and not scaled to this one's size.
    s_width->setText(QString::fromStdString(common::format_fixed(common::pt_to_unit(largest ? max_wd : min_wd), 3)));
    s_height->setText(QString::fromStdString(common::format_fixed(common::pt_to_unit(largest ? max_ht : min_ht), 3)));
    s_width->repaint();
    s_height->repaint();
  }
  return ok;
}

std::string scale::one_file_message(const std::string& output_name) const {
  return "Scaled " + output_name + " file created.";
}

std::string scale::several_files_message(int count) const { return std::to_string(count) + " files scaled."; }

void scale::apply_script_item(const step_params::Item& item) {
  auto set_box = [&](QCheckBox* b) {
    // Goes through the same toggled handlers as a click, so a step sets off the interlocks too.
    // repaint draws at once instead of waiting for the event loop.
    b->setChecked(step_params::flag(item.value));
    b->repaint();
  };
  auto set_text = [&](QLineEdit* f) {
    f->setText(QString::fromStdString(item.value));
    f->repaint();
  };
  // Items depend on those applied before them. Maximum, Minimum and a change of mode clear the
  // length fields, and a size goes to the pair that Percentage selects at that moment, so these
  // flags have to come before the sizes.
  if (item.is("max")) set_box(max);
  else if (item.is("min")) set_box(min);
  else if (item.is("values")) set_box(values);
  else if (item.is("Percentage")) set_box(Percentage);
  // A percentage step carries its percentages under the size keys.
  else if (item.is("s_width")) set_text(Percentage->isChecked() ? p_width : s_width);
  else if (item.is("s_height")) set_text(Percentage->isChecked() ? p_height : s_height);
  else if (item.is("exact_size")) set_box(exact_size);
  else if (item.is("crop_size")) set_box(crop_size);
  else if (item.is("stretch_size")) set_box(stretch_size);
  else if (item.is("fill_color_picker")) {
    // Without a usable row the current colour stays. A new row rewrites fill_col through the
    // picker's handler, so a fill_col item must follow this one to have effect.
    if (auto row = step_params::popup_index(item.value, fill_color_picker->count()))
      fill_color_picker->setCurrentIndex(*row);
    fill_color_picker->repaint();
  } else if (item.is("fill_col")) set_text(fill_col);
  else if (item.is("sides")) sides->setFlags(step_params::flags(item.value, sides->size()));
  else if (item.is("pg_no")) set_text(pg_no);
}

std::string scale::script_params() const {
  // Writes the pair in use under the size keys, matching how apply_script_item reads them. The
  // keys are written in the order that method needs: mode before sizes, picker before fill_col,
  // sides before pg_no.
  const bool pct = Percentage->isChecked();
  return step_params::Writer()
      .flag("max", max->isChecked())
      .flag("min", min->isChecked())
      .flag("values", values->isChecked())
      .flag("Percentage", pct)
      .text("s_width", (pct ? p_width : s_width)->text().toStdString())
      .text("s_height", (pct ? p_height : s_height)->text().toStdString())
      .flag("exact_size", exact_size->isChecked())
      .flag("crop_size", crop_size->isChecked())
      .flag("stretch_size", stretch_size->isChecked())
      .index("fill_color_picker", fill_color_picker->currentIndex())
      .text("fill_col", fill_col->text().toStdString())
      .flags("sides", sides->flags())
      .text("pg_no", pg_no->text().toStdString())
      .line();
}

QDialog* scale::help_window() { return help_scale_instance(); }
