/*
 * Builds the Join Pages form, keeps its options consistent and turns them into a JoinSettings for
 * joining::write_joined(). Many options exclude one another: a handler that sets one clears the
 * others, and because Qt signals also fire for changes made in code, one click can run several
 * handlers, which makes the order of statements inside them matter. script_params() saves the form
 * as keyed items and apply_script_item() puts them back through the same widgets, so the handlers
 * run then too.
 */
#include "tools/join/gui/join_window.h"

#include <QCheckBox>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>

#include "common/prompter.h"
#include "controls/color_picker.h"
#include "controls/help_windows.h"
#include "controls/measure.h"
#include "controls/page_list.h"
#include "tools/join/join_writer.h"

namespace {

// A size of 0 keeps the default font. Vertical centring is added to whatever alignment is asked
// for, so callers pass only the horizontal part.
QLabel* label(const QString& text, QWidget* parent, const QRect& r, Qt::Alignment align = Qt::AlignLeft, int size = 0) {
  auto* l = new QLabel(text, parent);
  l->setGeometry(r);
  l->setAlignment(align | Qt::AlignVCenter);
  l->setWordWrap(true);
  if (size > 0) {
    QFont f = l->font();
    f.setPointSize(size);
    l->setFont(f);
  }
  return l;
}

QCheckBox* box(const QString& caption, QWidget* parent, const QRect& r, bool shown = true) {
  auto* b = new QCheckBox(caption, parent);
  b->setGeometry(r);
  b->setVisible(shown);
  return b;
}

// A measure field starts as the text "0" and is right-aligned, so lengths line up with the unit
// label beside them.
measure* length(QWidget* parent, const QRect& r) {
  auto* m = new measure("0", parent);
  m->setGeometry(r);
  m->setAlignment(Qt::AlignRight);
  return m;
}

QString q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

join::join() : ModuleWindow("Join Pages", "JOIN PAGES") {
  Label20 = label("Join pages", tab, on_tab(150, 70, 100, 22), Qt::AlignRight);
  jpages = new QLineEdit(tab);
  jpages->setGeometry(on_tab(260, 70, 300, 22));
  // Boxes created with false start hidden, yet they are full settings: write_pdf() reads them,
  // scripts can set them, and their handlers run like those of the visible ones.
  left_right = box("Left & Right", tab, on_tab(570, 70, 120, 20), false);
  right_left = box("Right & Left", tab, on_tab(690, 70, 120, 20), false);
  Label21 = label(
      "e.g 3 for every 3 pages or 1,3,4 for joining pages 1,3 & 4 or 1,2,3;4,5,6 for joining pages 1,2 & 3 "
      "and 4,5 & 6 or blank for joining all pages",
      tab, on_tab(100, 96, 700, 32), Qt::AlignHCenter, 10);
  Label22 = label(
      "You can specifiy rotation of 90,180 or 270 for a page. e.g. To rotate page 3 by 90, specifying the "
      "page as 3R90",
      tab, on_tab(100, 128, 700, 32), Qt::AlignHCenter, 10);
  facing = box("Facing Pages", tab, on_tab(300, 166, 130, 20));
  cover = box("Cover included", tab, on_tab(450, 166, 140, 20));
  constant_start = box("Join last page before each page", tab, on_tab(300, 190, 300, 20), false);
  constant_end = box("Join last page after each page", tab, on_tab(300, 190, 300, 20), false);
  template_oe = box("Merge last two pages as background (Odd / Even)", tab, on_tab(300, 190, 340, 20), false);
  template_oe_f = box("as foreground", tab, on_tab(650, 190, 140, 20), false);
  template_ = box("Merge last page as background", tab, on_tab(300, 190, 300, 20), false);
  template_f = box("as foreground", tab, on_tab(650, 190, 140, 20), false);
  Label24 = label("to pages", tab, on_tab(190, 214, 100, 22), Qt::AlignRight);
  mpages = new page_list(tab);
  mpages->setGeometry(on_tab(300, 214, 150, 22));
  Label25 = label("e.g. blank for all pages or Odd or Even", tab, on_tab(460, 212, 300, 14), Qt::AlignLeft, 10);
  Label26 = label("or 1,5-10,20", tab, on_tab(460, 226, 300, 14), Qt::AlignLeft, 10);

  // The order of adding fixes the indexes used throughout: 0 Horizontal, 1 Vertical, 2 Merge. The
  // captions in hor_ver_Action() and s.members in write_pdf() depend on it.
  hor_ver = new RadioGroup(this);
  hor_ver->add("Horizontal", tab)->setGeometry(on_tab(300, 246, 110, 20));
  hor_ver->add("Vertical", tab)->setGeometry(on_tab(420, 246, 110, 20));
  hor_ver->add("Merge", tab)->setGeometry(on_tab(540, 246, 110, 20));
  // Merge is hidden from the user but not unused: template_Action() selects it in code.
  hor_ver->member(2)->setVisible(false);
  hor_ver->member(0)->setChecked(true);

  Label23 = label("Gutter", tab, on_tab(190, 276, 100, 22), Qt::AlignRight);
  gutter = length(tab, on_tab(300, 276, 60, 22));
  // Index 0 belongs to Gutter, 1 to Bleed and 2 to Mark Length. The "mm" is a first text that
  // set_defaults() replaces with the current unit.
  unit_label[0] = label("mm", tab, on_tab(365, 276, 40, 22));
  Label28 = label("Mark Length", tab, on_tab(420, 276, 100, 22), Qt::AlignRight);
  bleed_len = length(tab, on_tab(530, 276, 60, 22));
  unit_label[2] = label("mm", tab, on_tab(595, 276, 40, 22));
  Label27 = label("Bleed", tab, on_tab(190, 304, 100, 22), Qt::AlignRight);
  bleed = length(tab, on_tab(300, 304, 60, 22));
  unit_label[1] = label("mm", tab, on_tab(365, 304, 40, 22));
  Label29 = label("Color", tab, on_tab(420, 304, 100, 22), Qt::AlignRight);
  stroke_color_picker = new color_picker(tab);
  stroke_color_picker->setGeometry(on_tab(530, 304, 120, 22));
  // Holds the colour as text, and this text is what write_pdf() passes on. The picker only fills
  // it in, and a script may set it directly.
  stroke_col = new QLineEdit("0 0 0 1", tab);
  stroke_col->setGeometry(on_tab(660, 304, 100, 22));
  stroke_col->setVisible(false);

  action_button->setText("Join Pages");

  // Handlers last: the form's own values run none of them.
  connect(jpages, &QLineEdit::textChanged, this, [this] { jpages_TextChange(); });
  hor_ver->Action = [this](int i) { hor_ver_Action(i); };
  connect(facing, &QCheckBox::toggled, this, [this] { facing_Action(); });
  // The box is captured by value, so each connection hands its own box to the shared handler.
  for (QCheckBox* b : {constant_start, constant_end})
    connect(b, &QCheckBox::toggled, this, [this, b] { constant_Action(b); });
  for (QCheckBox* b : {left_right, right_left}) connect(b, &QCheckBox::toggled, this, [this, b] { pair_Action(b); });
  for (QCheckBox* b : {template_oe, template_oe_f, template_, template_f})
    connect(b, &QCheckBox::toggled, this, [this, b] { template_Action(b); });
  connect(stroke_color_picker, &QComboBox::currentIndexChanged, this, [this] { stroke_color_picker_Change(); });
}

join* join_instance() {
  // Static, so the same window is found on later calls; the QPointer turns null when Qt destroys
  // it.
  static QPointer<join> window;
  return module_instance(window);
}

// ---------------------------------------------------------------------------------------------
void join::jpages_TextChange() {
  // An order picked for the earlier text no longer applies, so any edit clears both boxes before
  // they are enabled or disabled.
  left_right->setChecked(false);
  right_left->setChecked(false);
  // Only the exact text "2" counts, which joins every 2 pages; "1,2" or "2,1" leaves both boxes
  // disabled, as a list already states its order.
  const bool pair = jpages->text() == "2";
  right_left->setEnabled(pair);
  left_right->setEnabled(pair);
}

// The same two boxes serve all three arrangements and only their captions change, so their checked
// state carries over. The index goes straight into the table and must be 0 to 2.
void join::hor_ver_Action(int index) {
  sindex = index;
  static const char* captions[3][2] = {
      {"Left & Right", "Right & Left"}, {"Top & Bottom", "Bottom & Top"}, {"Back & Front", "Front & Back"}};
  left_right->setText(captions[index][0]);
  right_left->setText(captions[index][1]);
}

void join::facing_Action() {
  if (facing->isChecked()) {
    // If there was text, this runs jpages_TextChange(), which clears and disables the two order
    // boxes as well.
    jpages->setText("");
    jpages->setEnabled(false);
    cover->setEnabled(true);
    cover->setChecked(false);
    // Unchecking a template box that was on runs the else branch of template_Action(), which also
    // empties and hides the page list.
    for (QCheckBox* b : {template_oe, template_oe_f, template_, template_f, constant_start, constant_end})
      b->setChecked(false);
    hor_ver->select(0);
  } else {
    // Reached as well when another option unchecks facing, since toggled fires for changes made in
    // code.
    jpages->setEnabled(true);
    cover->setEnabled(false);
    cover->setChecked(false);
  }
}

void join::constant_Action(QCheckBox* b) {
  // Unchecks often come from the other handlers. Returning here ends the chain, so clearing this
  // option never clears the one that was just chosen.
  if (!b->isChecked()) return;
  jpages->setText("");
  jpages->setEnabled(false);
  facing->setChecked(false);
  cover->setChecked(false);
  for (QCheckBox* t : {template_oe, template_oe_f, template_, template_f}) t->setChecked(false);
  (b == constant_start ? constant_end : constant_start)->setChecked(false);
  hor_ver->select(0);
}

void join::pair_Action(QCheckBox* b) {
  // An uncheck does nothing more, so both boxes may be off, but checking one turns the other off.
  if (b->isChecked()) (b == left_right ? right_left : left_right)->setChecked(false);
}

void join::show_mpages(bool shown) {
  // The list's type is spelled out because the field and its three labels have different pointer
  // types, which a plain braced list in a loop could not deduce.
  for (QWidget* w : std::initializer_list<QWidget*>{mpages, Label24, Label25, Label26}) w->setVisible(shown);
}

void join::template_Action(QCheckBox* b) {
  if (b->isChecked()) {
    // This loop must come first: unchecking another template runs this handler's else branch,
    // which selects Horizontal and empties and hides the page list. The lines below then set the
    // state that should last.
    for (QCheckBox* other : {template_, template_f, template_oe, template_oe_f})
      if (other != b) other->setChecked(false);
    hor_ver->select(2);
    jpages->setText("1");
    // A single background page can be limited to chosen pages, so the page list appears and takes
    // the focus. The odd and even pair has no such choice, and any text left from before is
    // removed.
    if (b == template_ || b == template_f) {
      show_mpages(true);
      mpages->setFocus();
    } else {
      mpages->setText("");
      show_mpages(false);
    }
    // None of these unchecks touches hor_ver, so Merge stays selected even though they come after
    // it.
    for (QCheckBox* other : {facing, cover, constant_start, constant_end}) other->setChecked(false);
  } else {
    // No template is left, so the arrangement goes back to Horizontal and the page list, which
    // serves only the single template, is emptied and hidden.
    hor_ver->select(0);
    mpages->setText("");
    show_mpages(false);
  }
}

void join::stroke_color_picker_Change() {
  stroke_col->setText(q(stroke_color_picker->color_value(stroke_color_picker->currentIndex())));
}

// ---------------------------------------------------------------------------------------------
bool join::write_pdf() {
  feedback().caption("Reading PDF");
  joining::JoinSettings s;
  s.input = pdf_in;
  s.jpages = jpages->text().toStdString();
  s.facing = facing->isChecked();
  s.cover = cover->isChecked();
  s.left_right = left_right->isChecked();
  s.right_left = right_left->isChecked();
  s.constant_start = constant_start->isChecked();
  s.constant_end = constant_end->isChecked();
  s.template_oe = template_oe->isChecked();
  s.template_oe_f = template_oe_f->isChecked();
  s.templ = template_->isChecked();
  s.template_f = template_f->isChecked();
  // Passed as a function because the number it needs is supplied by the writer during the call,
  // not known on the form.
  s.mpages = [this](int n) { return mpages->pages(n); };
  s.members = {hor_ver->isSelected(0), hor_ver->isSelected(1), hor_ver->isSelected(2)};
  // The arrangement follows the members as they stand, whatever selected them.
  sindex = s.layout();
  // Lengths and colour cross over as the text in the fields; nothing is parsed or converted here.
  s.gutter = gutter->text().toStdString();
  s.bleed = bleed->text().toStdString();
  s.bleed_len = bleed_len->text().toStdString();
  s.stroke_col = stroke_col->text().toStdString();
  return joining::write_joined(s, common::engine(), prompter(), feedback(), pdf_out, mess);
}

// Named from the file written: `mess` holds what the last file of the batch gave, a failure too.
std::string join::one_file_message(const std::string& last_output) const {
  return "Joined file " + last_output + " created.";
}

std::string join::several_files_message(int count) const { return std::to_string(count) + " files joined"; }

void join::set_defaults() {
  stroke_color_picker->Event_Open();
  // Hidden until a single template is chosen.
  show_mpages(false);
  for (QLabel* l : unit_label) l->setText(q(common::unit));
  jpages->setText("");
}

void join::apply_script_item(const step_params::Item& item) {
  const QString value = q(item.value);
  // The two arrays are parallel: the box at an index belongs to the key at that index, and the
  // loop bound of 10 is the length of both. A new option must be added at the same place in each.
  QCheckBox* boxes[] = {left_right,   right_left,  facing,        cover,     constant_start,
                        constant_end, template_oe, template_oe_f, template_, template_f};
  const char* keys[] = {"left_right",   "right_left",  "facing",        "cover",    "constant_start",
                        "constant_end", "template_oe", "template_oe_f", "template", "template_f"};
  for (int i = 0; i < 10; ++i)
    if (item.is(keys[i])) {
      // Setting the box runs its handler like a click, so one item can change other fields, and a
      // later item can override that.
      boxes[i]->setChecked(step_params::flag(item.value));
      return;
    }
  // A key that matches nothing in this chain is ignored without a message. The key "cut_marks"
  // stands for the Mark Length field, bleed_len.
  if (item.is("jpages")) jpages->setText(value);
  else if (item.is("mpages")) mpages->setText(value);
  else if (item.is("hor_ver")) hor_ver->setFlags(step_params::flags(item.value, hor_ver->size()));
  else if (item.is("gutter")) gutter->setText(value);
  else if (item.is("bleed")) bleed->setText(value);
  else if (item.is("cut_marks")) bleed_len->setText(value);
  else if (item.is("stroke_color_picker")) {
    // The picker keeps its row when the script's value gives no index.
    if (auto row = step_params::popup_index(item.value, stroke_color_picker->count()))
      stroke_color_picker->setCurrentIndex(*row);
  } else if (item.is("stroke_col")) stroke_col->setText(value);
}

std::string join::script_params() const {
  // The order matters when the items are applied in turn. Changing jpages clears the order boxes,
  // so it comes before them. Checking facing clears cover, so cover follows. The template boxes
  // change the page list and arrangement, so mpages and hor_ver come later. Choosing a picker row
  // overwrites stroke_col, so the colour text is last.
  return step_params::Writer()
      .text("jpages", jpages->text().toStdString())
      .flag("left_right", left_right->isChecked())
      .flag("right_left", right_left->isChecked())
      .flag("facing", facing->isChecked())
      .flag("cover", cover->isChecked())
      .flag("constant_start", constant_start->isChecked())
      .flag("constant_end", constant_end->isChecked())
      .flag("template_oe", template_oe->isChecked())
      .flag("template_oe_f", template_oe_f->isChecked())
      .flag("template", template_->isChecked())
      .flag("template_f", template_f->isChecked())
      .text("mpages", mpages->text().toStdString())
      .flags("hor_ver", hor_ver->flags())
      .text("gutter", gutter->text().toStdString())
      .text("bleed", bleed->text().toStdString())
      .text("cut_marks", bleed_len->text().toStdString())
      .index("stroke_color_picker", stroke_color_picker->currentIndex())
      .text("stroke_col", stroke_col->text().toStdString())
      .line();
}

QDialog* join::help_window() { return help_join_instance(); }
