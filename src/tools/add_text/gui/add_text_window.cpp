/*
 * Builds the form for stamping text on PDF pages, keeps its fields in step with one another and
 * hands their contents to the stamp writer. Much of the form works through change signals: a
 * colour picker fills a hidden colour field, a page choice fills the page field, and that in turn
 * rules the quantity field. Records of a data file stay in filedata and filepage until another
 * load, Clear Data or set_defaults drops them. A run takes a copy of the form through settings().
 * A script step goes through script_params, which writes the form as one line, and
 * apply_script_item, which sets one control for each item.
 */
#include "tools/add_text/gui/add_text_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTreeWidget>
#include <cmath>

#include "common/prompter.h"
#include "controls/color_picker.h"
#include "controls/help_windows.h"
#include "controls/page_list.h"
#include "controls/select_on_focus.h"
#include "pdf/pdf_engine.h"
#include "tools/add_text/data_file.h"
#include "tools/add_text/stamp_layout.h"
#include "tools/add_text/stamp_writer.h"

namespace {

// Both conversions use UTF-8 for the std::string side, so text outside ASCII survives the way from
// a field to the stamp code and back.
QString q(const std::string& s) { return QString::fromStdString(s); }
std::string s_(const QString& t) { return t.toStdString(); }

// The tab becomes the parent and with that the owner of the field, so the pointer returned must
// not be deleted by hand. The same goes for the other helpers that create a control here.
QLineEdit* field_at(QWidget* tab, const QString& text, QRect geometry, bool right = true) {
  auto* f = new QLineEdit(text, tab);
  f->setGeometry(geometry);
  if (right) f->setAlignment(Qt::AlignRight);
  return f;
}

// A button or check box with its caption at its place on the tab.
template <class Widget>
Widget* widget_at(QWidget* tab, const QString& text, QRect geometry) {
  auto* w = new Widget(text, tab);
  w->setGeometry(geometry);
  return w;
}

QLabel* label_at(QWidget* tab, const QString& text, QRect geometry, Qt::Alignment align = Qt::AlignRight) {
  auto* l = new QLabel(text, tab);
  l->setGeometry(geometry);
  l->setAlignment(align | Qt::AlignVCenter);
  return l;
}

QComboBox* popup_at(QWidget* tab, const QStringList& rows, QRect geometry) {
  auto* p = new QComboBox(tab);
  p->addItems(rows);
  p->setCurrentIndex(0);
  p->setGeometry(geometry);
  return p;
}

QSlider* slider_at(QWidget* tab, QRect geometry) {
  auto* s = new QSlider(Qt::Horizontal, tab);
  s->setRange(0, 100);
  s->setValue(100);
  s->setSingleStep(1);
  s->setPageStep(20);
  // With tracking on, valueChanged comes during the drag and not just at its end, so the opacity
  // field follows the handle.
  s->setTracking(true);
  s->setTickPosition(QSlider::NoTicks);
  s->setGeometry(geometry);
  return s;
}

void small_font(QLabel* l, int size) {
  QFont f = l->font();
  f.setPointSize(size);
  l->setFont(f);
}

// Whole part of the number a text starts with, cut toward zero.
int whole(const QString& text) {
  const double v = std::trunc(common::val(s_(text)));
  // The negated range test also catches a value that is not a number, which then ends at the lower
  // limit because it is not above 0. Both limits fit an int, so the cast below is never given a
  // value it cannot hold.
  if (!(v > -2e9 && v < 2e9)) return v > 0 ? 2000000000 : -2000000000;
  return static_cast<int>(v);
}

}  // namespace

// Lays the controls out on the tab and connects them at the end. Some of what is set here lasts
// only until set_defaults runs: the font and style rows give way to the shared tables, and the
// "mm" labels to the unit in use.
add_text::add_text() : ModuleWindow("Add Text", "ADD TEXT") {
  const Qt::Alignment left = Qt::AlignLeft;
  // Row 1.
  Label23 = label_at(tab, "Number Start", on_tab(80, 62, 110, 20));
  num_start = field_at(tab, "1", on_tab(195, 61, 60, 22));
  of_pages = widget_at<QCheckBox>(tab, "of pages", on_tab(265, 62, 90, 20));
  Label22 = label_at(tab, "Min. Digits", on_tab(365, 62, 80, 20), left);
  digits = field_at(tab, "1", on_tab(450, 61, 40, 22));
  only_selected = widget_at<QCheckBox>(tab, "Only Selected", on_tab(505, 62, 120, 20));
  // Rows 2 and 3.
  Label20 = label_at(tab, "Prefix Text", on_tab(80, 90, 110, 20));
  prefix_text = field_at(tab, "Page ", on_tab(195, 89, 380, 22), false);
  Label36 = label_at(tab, "$ for line break", on_tab(582, 90, 120, 20), left);
  Label19 = label_at(tab, "Suffix Text", on_tab(80, 118, 110, 20));
  suffix_text = field_at(tab, "", on_tab(195, 117, 380, 22), false);
  // Row 4.
  Label18 = label_at(tab, "Location X", on_tab(80, 146, 110, 20));
  p_x = field_at(tab, "", on_tab(195, 145, 60, 22));
  Label17 = label_at(tab, "Y", on_tab(258, 146, 20, 20));
  p_y = field_at(tab, "", on_tab(282, 145, 60, 22));
  Label21 = label_at(tab, "mm", on_tab(346, 146, 30, 20), left);
  Label16 = label_at(tab, "Alignment", on_tab(380, 146, 70, 20), left);
  text_align = popup_at(tab, {"Left", "Centre", "Right"}, on_tab(452, 145, 90, 22));
  Label24 = label_at(tab, "Rotate", on_tab(548, 146, 50, 20));
  rot = field_at(tab, "", on_tab(602, 145, 50, 22));
  Label15 = label_at(tab, "Blank-centre, Negative-distance from right/top", on_tab(195, 168, 320, 16), left);
  small_font(Label15, 10);
  // Row 5.
  Label25 = label_at(tab, "Leading", on_tab(80, 190, 110, 20));
  p_lead = field_at(tab, "", on_tab(195, 189, 60, 22));
  Label26 = label_at(tab, "mm", on_tab(258, 190, 30, 20), left);
  Label33 = label_at(tab, "Kern", on_tab(290, 190, 50, 20));
  p_kern = field_at(tab, "", on_tab(345, 189, 60, 22));
  Label34 = label_at(tab, "mm", on_tab(408, 190, 30, 20), left);
  kern_align = popup_at(tab, {"Left", "Centre", "Right"}, on_tab(440, 189, 90, 22));
  // Row 6.
  Label14 = label_at(tab, "Text Font", on_tab(80, 218, 110, 20));
  font_name = popup_at(tab, {"Helvetica", "Times", "Courier", "Arial", "Symbol", "Verdana", "Georgia", "Tahoma"},
                       on_tab(195, 217, 180, 22));
  font_type = popup_at(tab, {"Normal", "Bold", "Italic", "BoldItalic"}, on_tab(380, 217, 100, 22));
  Label13 = label_at(tab, "Size", on_tab(485, 218, 35, 20));
  text_size = field_at(tab, "10", on_tab(524, 217, 40, 22));
  Label32 = label_at(tab, "Increase by", on_tab(568, 218, 80, 20));
  increase_by = field_at(tab, "0", on_tab(652, 217, 40, 22));
  // Rows 7 and 8.
  Label12 = label_at(tab, "Text Color", on_tab(80, 246, 110, 20));
  text_color_picker = new color_picker(tab);
  text_color_picker->setGeometry(on_tab(195, 245, 110, 22));
  Label27 = label_at(tab, "Opacity", on_tab(310, 246, 60, 20));
  fill_opacity = field_at(tab, "100", on_tab(374, 245, 40, 22));
  fill_opacity_slider = slider_at(tab, on_tab(420, 246, 120, 20));
  Label28 = label_at(tab, "Stroke Color", on_tab(80, 274, 110, 20));
  stroke_color_picker = new color_picker(tab);
  stroke_color_picker->setGeometry(on_tab(195, 273, 110, 22));
  Label29 = label_at(tab, "Opacity", on_tab(310, 274, 60, 20));
  stroke_opacity = field_at(tab, "100", on_tab(374, 273, 40, 22));
  stroke_opacity_slider = slider_at(tab, on_tab(420, 274, 120, 20));
  Label30 = label_at(tab, "Width", on_tab(545, 274, 45, 20));
  stroke_width = field_at(tab, "0.25", on_tab(594, 273, 40, 22));
  Label31 = label_at(tab, "pt.", on_tab(638, 274, 25, 20), left);
  // Row 9: the page choice, "All Pages" first on screen.
  odd_even = new RadioGroup(this);
  // The order of these four calls fixes the member numbers used in the rest of the code: 0 is odd,
  // 1 even, 2 all and 3 selected. The order on screen comes from the geometry alone, so moving a
  // button is harmless but moving its add call is not.
  QRadioButton* odd = odd_even->add("Odd Pages", tab);
  QRadioButton* even = odd_even->add("Even Pages", tab);
  QRadioButton* all = odd_even->add("All Pages", tab);
  QRadioButton* selected = odd_even->add("Selected", tab);
  all->setGeometry(on_tab(195, 302, 90, 20));
  odd->setGeometry(on_tab(290, 302, 95, 20));
  even->setGeometry(on_tab(390, 302, 100, 20));
  selected->setGeometry(on_tab(495, 302, 85, 20));
  all->setChecked(true);
  qty_label = label_at(tab, "Qty", on_tab(585, 302, 30, 20), left);
  pg_qty = field_at(tab, "", on_tab(618, 301, 50, 22));
  first_page = widget_at<QCheckBox>(tab, "Skip First Page", on_tab(80, 302, 110, 20));
  // Though hidden, the box keeps a state that script steps store and set.
  first_page->hide();
  // Row 10.
  pg_no = new page_list(tab);
  pg_no->setGeometry(on_tab(195, 328, 380, 22));
  pg_label = label_at(tab, "e.g. 1,5-10,12 or Right,Left or Bottom,Top", on_tab(195, 350, 380, 16), Qt::AlignHCenter);
  small_font(pg_label, 10);
  // Rows 11 and 12: the frame's file field and action button, moved under the page field.
  Label1->setGeometry(on_tab(234, 372, 100, 20));
  pdf_file->setGeometry(on_tab(345, 371, 299, 22));
  action_button->setGeometry(on_tab(248, 400, 396, 78));
  // From here on the bar is placed relative to the button's own corner, which is why its geometry
  // is given as plain numbers and not through on_tab.
  progress->setParent(action_button);
  progress->setGeometry(11, 53, 374, 20);
  Label11->setGeometry(on_tab(248, 482, 396, 20));
  fit_text(Label11);

  // The data block, right edge.
  data_file = widget_at<QPushButton>(tab, "Data File", on_tab(700, 274, 100, 22));
  page_label = label_at(tab, "Pages", on_tab(700, 300, 48, 18), Qt::AlignHCenter);
  field_label = label_at(tab, "Field", on_tab(752, 300, 48, 18), Qt::AlignHCenter);
  d_page = field_at(tab, "", on_tab(700, 320, 48, 22), false);
  field = field_at(tab, "", on_tab(752, 320, 48, 22), false);
  PushButton4 = widget_at<QPushButton>(tab, "Clear Data", on_tab(700, 348, 100, 22));

  // The hidden gradient group, left edge.
  linear = widget_at<QCheckBox>(tab, "Linear", on_tab(10, 146, 60, 20));
  Radial = widget_at<QCheckBox>(tab, "Radial", on_tab(10, 166, 60, 20));
  ang_rad_label = label_at(tab, "Angle", on_tab(10, 190, 50, 20), left);
  ang_menu = popup_at(tab, {"0", "90", "180", "270"}, on_tab(10, 210, 60, 22));
  // The field lies exactly over ang_menu. That works because at most one of the two is shown: the
  // menu for a linear gradient, the field for a radial one.
  ang_rad = field_at(tab, "0", on_tab(10, 210, 60, 22));
  Label35 = label_at(tab, "Gradient", on_tab(10, 236, 60, 20), left);
  PushButton3 = widget_at<QPushButton>(tab, "C", on_tab(10, 256, 20, 20));
  gr_add = widget_at<QPushButton>(tab, "+", on_tab(32, 256, 20, 20));
  gr_del = widget_at<QPushButton>(tab, "-", on_tab(54, 256, 20, 20));
  gradient_box = new QTreeWidget(tab);
  gradient_box->setGeometry(on_tab(10, 280, 170, 100));
  gradient_box->setColumnCount(2);
  gradient_box->setHeaderLabels({"Color", "Loc"});
  gradient_box->setColumnWidth(0, 110);
  gradient_box->header()->setSectionResizeMode(QHeaderView::Fixed);
  gradient_box->setRootIsDecorated(false);
  gradient_box->setSelectionMode(QAbstractItemView::SingleSelection);
  // No click or key opens an editor by itself. gradient_box_CellClick calls editItem instead,
  // which lets it admit the location column and refuse the colour column.
  gradient_box->setEditTriggers(QAbstractItemView::NoEditTriggers);
  gradient_box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  gradient_box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  for (QWidget* w : std::initializer_list<QWidget*>{linear, Radial, ang_rad_label, ang_menu, ang_rad, Label35,
                                                    PushButton3, gr_add, gr_del, gradient_box})
    w->hide();

  // These two hidden fields are where the colours are kept as text. The picker handlers fill them,
  // and settings(), script steps and new gradient stops read them from here, so a change of picker
  // that bypassed the handlers would not reach the stamp.
  text_col = field_at(tab, "0 0 0 1", on_tab(700, 470, 90, 22), false);
  stroke_col = field_at(tab, "0 0 0 1", on_tab(700, 494, 90, 22), false);
  text_col->hide();
  stroke_col->hide();

  // A click on the button then leaves the keyboard focus in the field where it was.
  action_button->setFocusPolicy(Qt::NoFocus);
  for (QLineEdit* f : {p_y, p_x, static_cast<QLineEdit*>(prefix_text), num_start, pg_qty, digits, p_lead, p_kern})
    connect_select_on_focus(f);

  // Handlers, bound once the form holds its values.
  for (QLineEdit* f : {p_x, p_y, p_lead, p_kern})
    connect(f, &QLineEdit::textChanged, this, [this, f] { length_TextChange(f); });
  connect(num_start, &QLineEdit::textChanged, this, [this] { num_start_TextChange(); });
  connect(text_color_picker, &QComboBox::currentIndexChanged, this, [this] { text_color_picker_Change(); });
  connect(stroke_color_picker, &QComboBox::currentIndexChanged, this, [this] { stroke_color_picker_Change(); });
  connect(fill_opacity, &QLineEdit::textChanged, this, [this] { fill_opacity_TextChange(); });
  connect(fill_opacity_slider, &QSlider::valueChanged, this, [this] { fill_opacity_slider_ValueChanged(); });
  connect(stroke_opacity, &QLineEdit::textChanged, this, [this] { stroke_opacity_TextChange(); });
  connect(stroke_opacity_slider, &QSlider::valueChanged, this, [this] { stroke_opacity_slider_ValueChanged(); });
  odd_even->Action = [this](int i) { odd_even_Action(i); };
  for (int i = 0; i < odd_even->size(); ++i) {
    // A click on the member that is on already runs the handler as well.
    connect(odd_even->member(i), &QAbstractButton::clicked, this, [this, i](bool) {
      if (odd_even->isSelected(i) && clicked_again_) odd_even_Action(i);
    });
    // The pressed signal comes before the button changes its state, so the flag tells whether this
    // member was on before the click. When clicked arrives the member is on in either case, and
    // without the flag a first click could not be told from a repeated one.
    connect(odd_even->member(i), &QAbstractButton::pressed, this,
            [this, i] { clicked_again_ = odd_even->isSelected(i); });
  }
  connect(pg_no, &QLineEdit::textChanged, this, [this] { pg_no_TextChange(); });
  connect(data_file, &QPushButton::clicked, this, [this] { data_file_Action(); });
  connect(PushButton4, &QPushButton::clicked, this, [this] { PushButton4_Action(); });
  connect(gradient_box, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item, int column) {
    gradient_box_CellClick(gradient_box->indexOfTopLevelItem(item), column);
  });
  connect(PushButton3, &QPushButton::clicked, this, [this] { PushButton3_Action(); });
  connect(gr_add, &QPushButton::clicked, this, [this] { gr_add_Action(); });
  connect(gr_del, &QPushButton::clicked, this, [this] { gr_del_Action(); });
  connect(linear, &QCheckBox::toggled, this, [this] { linear_Action(); });
  connect(Radial, &QCheckBox::toggled, this, [this] { Radial_Action(); });
  connect(ang_menu, &QComboBox::currentIndexChanged, this, [this] { ang_menu_Change(); });
}

add_text* add_text_instance() {
  // A QPointer turns null by itself when its window is deleted, so the static never holds a
  // dangling address.
  static QPointer<add_text> window;
  return module_instance(window);
}

// ---- Opening ------------------------------------------------------------------------------

void add_text::set_defaults() {
  // The pickers' own opening comes first: each lands on "None" and its handler follows.
  text_color_picker->Event_Open();
  stroke_color_picker->Event_Open();

  font_name->clear();
  for (const auto& f : common::font_names) font_name->addItem(q(f));
  // The index is looked up by name, so the default font may stand at any place in the table.
  font_name->setCurrentIndex(common::index_of(common::font_names, common::default_font));
  font_type->clear();
  for (const auto& f : common::font_styles) font_type->addItem(q(f));
  font_type->setCurrentIndex(0);
  field_label->setEnabled(false);
  num_start->setFocus();
  p_x->setText("");
  p_y->setText("");
  datacount = 0;
  // The handler has left the fill opacity at 0 for "None"; the move to "Black" makes it enable the
  // field again and raise it to 100. Setting the colour before Event_Open would lose it.
  text_color_picker->set_color("Black");
  stroke_color_picker->set_color("None");
  odd_even->choose(2);
  for (QLabel* l : {Label21, Label26, Label34}) l->setText(q(common::unit));
  linear->setChecked(false);
  Radial->setChecked(false);
  filedata.clear();
  filepage.clear();
}

// ---- Field handlers -----------------------------------------------------------------------

void add_text::length_TextChange(QLineEdit* sender) {
  const QString t = sender->text();
  const QString end = t.right(2).toLower();
  // Nothing is converted until both letters of the unit are there: "1" and "1i" stay as typed, and
  // "1in" is handed to parse_measure. The new text runs this handler once more, and that call ends
  // at once as long as the result carries no unit.
  if (end == "in" || end == "mm" || end == "cm") sender->setText(q(common::parse_measure(s_(t))));
}

void add_text::num_start_TextChange() {
  const QString start = num_start->text();
  // The word "Data" is no number, so its length says nothing about digits.
  if (start.compare("Data", Qt::CaseInsensitive) == 0) return;
  const int n = static_cast<int>(start.size());
  const double d = common::val(s_(digits->text()));
  // The minimum follows the typed length upwards but not down: a start of "001" turns a minimum of
  // 1 into 3, and shortening it to "1" leaves the 3. Emptying the start makes n 0, and then the
  // digits field is emptied too.
  if (d < n) digits->setText(QString::number(n));
  else if (start.isEmpty()) digits->setText("");
}

void add_text::text_color_picker_Change() {
  text_col->setText(q(text_color_picker->color_value(text_color_picker->currentIndex())));
  if (text_color_picker->currentText() != "None") {
    fill_opacity->setEnabled(true);
    fill_opacity_slider->setEnabled(true);
    // A 0 is what the "None" branch leaves behind, and a colour with no opacity would not show.
    // Another value stays, so going from one colour to the next keeps the opacity.
    if (fill_opacity->text() == "0") fill_opacity->setText("100");
  } else {
    // The change of text moves the slider to 0 through fill_opacity_TextChange, so the slider
    // needs no line of its own here.
    fill_opacity->setText("0");
    fill_opacity->setEnabled(false);
    fill_opacity_slider->setEnabled(false);
  }
}

// Follows the pattern of the text colour, and rules the line width as well: 0 and locked with
// "None", 0.25 with a colour. The width is written anew at each change to a colour, so whoever
// sets picker and width together must set the width second.
void add_text::stroke_color_picker_Change() {
  stroke_col->setText(q(stroke_color_picker->color_value(stroke_color_picker->currentIndex())));
  if (stroke_color_picker->currentText() != "None") {
    stroke_opacity->setEnabled(true);
    stroke_opacity_slider->setEnabled(true);
    stroke_width->setText("0.25");
    stroke_width->setEnabled(true);
    if (stroke_opacity->text() == "0") stroke_opacity->setText("100");
  } else {
    stroke_opacity->setText("0");
    stroke_opacity->setEnabled(false);
    stroke_opacity_slider->setEnabled(false);
    stroke_width->setText("0");
    stroke_width->setEnabled(false);
  }
}

// Field and slider set each other, and the circle ends because neither signals a change when it is
// given the value it already has. With the slider at 15, a text of "150" moves it to its end at
// 100, and the slider's handler then writes "100" back into the field.
void add_text::opacity_text_change(QLineEdit* f, QSlider* slider) { slider->setValue(whole(f->text())); }

void add_text::fill_opacity_TextChange() { opacity_text_change(fill_opacity, fill_opacity_slider); }
void add_text::fill_opacity_slider_ValueChanged() {
  fill_opacity->setText(QString::number(fill_opacity_slider->value()));
}
void add_text::stroke_opacity_TextChange() { opacity_text_change(stroke_opacity, stroke_opacity_slider); }
void add_text::stroke_opacity_slider_ValueChanged() {
  stroke_opacity->setText(QString::number(stroke_opacity_slider->value()));
}

// ---- Page choice --------------------------------------------------------------------------

void add_text::odd_even_Action(int) {
  // Skipping the first page is kept for the odd and all choices. The even pages never hold page 1,
  // and a selection names its own pages.
  if (!odd_even->isSelected(0) && !odd_even->isSelected(2)) {
    first_page->setChecked(false);
    first_page->hide();
  }
  const std::pair<int, const char*> words[] = {{2, "All"}, {0, "Odd"}, {1, "Even"}};
  for (const auto& [member, word] : words) {
    if (odd_even->isSelected(member)) {
      // This must come before the quantity is locked: the new text runs pg_no_TextChange, which
      // enables pg_qty for a text without a comma or hyphen, and a word such as "All" is one. In
      // the opposite order the quantity would stay open.
      pg_no->setText(word);
      pg_no->setEnabled(false);
      pg_qty->setText("");
      pg_qty->setEnabled(false);
      return;
    }
  }
  pg_qty->setEnabled(true);
  if (odd_even->isSelected(3)) {
    // The three words belong to the other choices, so coming from one of them the field starts at
    // page 1 and is opened for typing. Any other text, such as the page list of a data file, is
    // kept, and so is the locked state of the field.
    const QString t = pg_no->text();
    if (t.compare("All", Qt::CaseInsensitive) == 0 || t.compare("Odd", Qt::CaseInsensitive) == 0 ||
        t.compare("Even", Qt::CaseInsensitive) == 0) {
      pg_no->setText("1");
      pg_no->setVisible(true);
      pg_no->setEnabled(true);
      pg_no->setFocus();
    }
  } else if (!odd_even->isSelected(3)) {
    // Reached only when none of the four members is on.
    qty_label->hide();
    pg_qty->hide();
    pg_no->setEnabled(false);
  }
}

void add_text::pg_no_TextChange() {
  QString t = pg_no->text();
  // A lone "r" or "l" is completed to "Right,Left", and a lone "b" or "t" to "Bottom,Top". Each
  // setText runs this handler again before it returns, so the text is read afresh afterwards. The
  // completed words are longer than one letter, which is why the inner call does not set them
  // again.
  if (t.compare("R", Qt::CaseInsensitive) == 0 || t.compare("L", Qt::CaseInsensitive) == 0)
    pg_no->setText("Right,Left");
  t = pg_no->text();
  if (t.compare("B", Qt::CaseInsensitive) == 0 || t.compare("T", Qt::CaseInsensitive) == 0)
    pg_no->setText("Bottom,Top");
  t = pg_no->text();
  // A quantity goes with a single entry such as "7". A list, a range or an empty field clears and
  // locks it, and the completed word pairs count as lists because of their comma.
  if (t.contains(',') || t.contains('-') || t.isEmpty()) {
    pg_qty->setText("");
    pg_qty->setEnabled(false);
  } else {
    pg_qty->setEnabled(true);
  }
}

// ---- Data file ----------------------------------------------------------------------------

void add_text::data_file_Action() {
  // The records of an earlier load go first, also when no file is chosen or read. The loader
  // shows no message: a file that cannot be read loads nothing.
  filedata.clear();
  filepage.clear();
  const std::string chosen = prompter().openFile("", "", common::text_file_type().dialog_filter());
  textstamp::DataFile loaded;
  // The empty choice is tested first, so the loader is not called without a path. On this way out
  // the page choice and the fields stay as they were.
  if (chosen.empty() || !textstamp::read_data_file(chosen, s_(d_page->text()), loaded)) {
    num_start->setFocus();
    return;
  }
  filedata = loaded.records;
  field_label->hide();
  field->hide();
  field->setText("");
  // A file without records ends here, with the column field already hidden and emptied but the
  // page fields untouched.
  if (filedata.empty()) return;
  datacount = static_cast<std::int64_t>(filedata.size());
  // The number of records stands as the quantity as long as the page field holds one entry. If a
  // page list with commas is set further down, pg_no_TextChange clears and locks the quantity
  // again.
  pg_qty->setText(QString::number(datacount));
  pg_qty->setVisible(true);
  pg_qty->setEnabled(true);
  if (loaded.first_columns >= 1) {
    field_label->show();
    field->show();
    // Column 1 is proposed for the text unless it is the page column; then the last column of the
    // first record is taken. With three columns and the pages in column 1 the field shows "3".
    field->setText(d_page->text() == "1" ? QString::number(loaded.first_columns) : QString("1"));
  }
  if (d_page->text().isEmpty()) {
    pg_no->setEnabled(true);
  } else {
    // filepage is filled only with a page column, so it is either empty or as long as filedata.
    // The page field is locked in this case because its list comes from the same records.
    filepage = loaded.pages;
    pg_no->setText(q(loaded.page_list));
    pg_no->setEnabled(false);
  }
  // Chosen after the page text is set, because odd_even_Action keeps a list it finds in the field
  // but turns "All", "Odd" or "Even" into "1".
  odd_even->choose(3);
  prefix_text->setFocus();
}

void add_text::PushButton4_Action() {
  pg_qty->setText("");
  d_page->setText("");
  pg_no->setText("");
  field->setText("");
  filedata.clear();
  filepage.clear();
  // This comes last: the handler for all pages writes "All" into pg_no, and emptying the field
  // after it would wipe that out.
  odd_even->choose(2);
}

// ---- Gradient stops -----------------------------------------------------------------------

void add_text::spread(bool after_addition) {
  const int n = gradient_box->topLevelItemCount();
  const auto locations = textstamp::spread_locations(n, after_addition);
  // Locations typed by hand are overwritten as well, while the colours in column 0 stay. The
  // second bound covers a list shorter than the rows.
  for (int i = 0; i < n && i < static_cast<int>(locations.size()); ++i)
    gradient_box->topLevelItem(i)->setText(1, q(locations[i]));
}

// The new stop takes the text colour now held in text_col. A single stop makes no gradient, so
// both kinds are switched off and locked until there is a second one; from then on the locations
// are spread anew with each stop added.
void add_text::gr_add_Action() {
  auto* row = new QTreeWidgetItem({text_col->text(), QString()});
  // Tree items are not editable by default, and editItem would open no editor on the row without
  // this flag.
  row->setFlags(row->flags() | Qt::ItemIsEditable);
  gradient_box->addTopLevelItem(row);
  const int n = gradient_box->topLevelItemCount();
  if (n > 1) {
    // Both boxes are locked just after the first stop, so this makes linear the kind to start with
    // when the second arrives. With further stops the boxes are open already and the operator's
    // choice is left alone.
    if (!linear->isEnabled() && !Radial->isEnabled()) linear->setChecked(true);
    for (QWidget* w : std::initializer_list<QWidget*>{linear, Radial, ang_menu, ang_rad}) w->setEnabled(true);
    spread(true);
  } else {
    linear->setChecked(false);
    Radial->setChecked(false);
    for (QWidget* w : std::initializer_list<QWidget*>{linear, Radial, ang_menu, ang_rad}) w->setEnabled(false);
  }
}

void add_text::gr_del_Action() {
  QTreeWidgetItem* current = gradient_box->currentItem();
  // An item can be current without being highlighted, so both are asked before anything is
  // deleted.
  if (!current || !current->isSelected()) return;
  // Deleting the item also takes it out of the tree, so the count below is already the new one.
  delete current;
  const int n = gradient_box->topLevelItemCount();
  if (n > 1) {
    if (!linear->isEnabled() && !Radial->isEnabled()) linear->setChecked(true);
    linear->setEnabled(true);
    Radial->setEnabled(true);
  } else {
    linear->setChecked(false);
    Radial->setChecked(false);
    linear->setEnabled(false);
    Radial->setEnabled(false);
  }
  // The locations are blanked first, so a single stop that remains is left without one; two or
  // more get theirs from spread.
  for (int i = 0; i < n; ++i) gradient_box->topLevelItem(i)->setText(1, "");
  if (n > 1) spread(false);
  gradient_box->clearSelection();
  if (n > 0) {
    // The new last stop is selected, so pressing the button again goes on deleting from the end.
    gradient_box->setCurrentItem(gradient_box->topLevelItem(n - 1));
    gradient_box->topLevelItem(n - 1)->setSelected(true);
  } else {
    gradient_box->setCurrentItem(nullptr);
  }
}

void add_text::PushButton3_Action() { gradient_box->clear(); }

// Opens the editor for a location; a colour is fixed when its stop is added. The row is -1 for an
// item that is not at the top level, and the range test turns that away.
bool add_text::gradient_box_CellClick(int row, int column) {
  if (column == 1 && row >= 0 && row < gradient_box->topLevelItemCount())
    gradient_box->editItem(gradient_box->topLevelItem(row), 1);
  return false;
}

void add_text::linear_Action() {
  if (linear->isChecked()) {
    // If Radial was on, this runs Radial_Action in the middle of the present call. Linear is
    // already checked by then, so the part there for neither kind is passed over and hides nothing
    // that is shown below.
    Radial->setChecked(false);
    ang_rad_label->setText("Angle");
    ang_rad_label->show();
    ang_rad->hide();
    ang_menu->show();
    ang_menu->setCurrentIndex(0);
  }
  // This part also serves when the box is unchecked from gr_add_Action or gr_del_Action because
  // too few stops remain.
  if (!linear->isChecked() && !Radial->isChecked()) {
    ang_rad_label->hide();
    ang_rad->setText("");
    ang_rad->hide();
    ang_menu->hide();
    ang_menu->setCurrentIndex(0);
  }
}

void add_text::Radial_Action() {
  if (Radial->isChecked()) {
    linear->setChecked(false);
    ang_rad_label->show();
    ang_rad_label->setText("Radius");
    ang_rad->show();
    ang_menu->hide();
    ang_menu->setCurrentIndex(0);
    // The radius is written last because resetting the menu two steps earlier can run
    // ang_menu_Change, which puts an angle into this same field.
    ang_rad->setText("1");
  }
  if (!linear->isChecked() && !Radial->isChecked()) {
    ang_rad_label->hide();
    ang_rad->setText("");
    ang_rad->hide();
    ang_menu->hide();
    ang_menu->setCurrentIndex(0);
  }
}

// ang_rad holds the angle or the radius, whichever applies, and settings() reads that field alone.
// The menu's choice therefore has to be copied into it even while the field is hidden.
void add_text::ang_menu_Change() { ang_rad->setText(ang_menu->currentText()); }

// ---- The run ------------------------------------------------------------------------------

textstamp::StampSettings add_text::settings() const {
  // Numbers go over as the text typed, and nothing is judged here. settings_error and write_text
  // each take a fresh copy, so a change made to the form in between is seen by the second.
  textstamp::StampSettings s;
  s.input = pdf_in;
  s.prefix_text = s_(prefix_text->text());
  s.suffix_text = s_(suffix_text->text());
  s.num_start = s_(num_start->text());
  s.digits = s_(digits->text());
  s.of_pages = of_pages->isChecked();
  s.only_selected = only_selected->isChecked();
  s.field = s_(field->text());
  s.d_page = s_(d_page->text());
  s.selected = odd_even->isSelected(3);
  s.pg_no = s_(pg_no->text());
  s.pg_qty = s_(pg_qty->text());
  // This is the one entry that is not a copy: the callback asks the window's page field when it is
  // called, so the settings must not be used after the window is gone.
  s.pages = [this](int n) { return pg_no->pages(n); };
  s.p_x = s_(p_x->text());
  s.p_y = s_(p_y->text());
  s.p_lead = s_(p_lead->text());
  s.p_kern = s_(p_kern->text());
  s.text_align = s_(text_align->currentText());
  s.kern_align = kern_align->currentIndex();
  s.rot = s_(rot->text());
  s.font_name = s_(font_name->currentText());
  s.font_type = s_(font_type->currentText());
  s.text_size = s_(text_size->text());
  s.increase_by = s_(increase_by->text());
  s.text_col = s_(text_col->text());
  s.stroke_col = s_(stroke_col->text());
  s.fill_opacity = s_(fill_opacity->text());
  s.stroke_opacity = s_(stroke_opacity->text());
  s.stroke_width = s_(stroke_width->text());
  s.linear = linear->isChecked();
  s.radial = Radial->isChecked();
  s.ang_rad = s_(ang_rad->text());
  for (int i = 0; i < gradient_box->topLevelItemCount(); ++i)
    s.stops.push_back({s_(gradient_box->topLevelItem(i)->text(0)), s_(gradient_box->topLevelItem(i)->text(1))});
  s.filedata = filedata;
  s.filepage = filepage;
  return s;
}

std::string add_text::settings_error() { return textstamp::settings_error(settings()); }

bool add_text::write_text() {
  textstamp::StampResult result;
  const bool ok = textstamp::write_text(settings(), common::engine(), prompter(), feedback(), pdf_out, &result);
  // Both values are taken over whether or not the writer succeeded, so they belong to the latest
  // call and not to the latest success.
  page_no = result.page_no;
  output_unchanged = result.unchanged;
  return ok;
}

bool add_text::write_file() { return write_text(); }

std::string add_text::one_file_message(const std::string& output_name) const { return output_name + " file created."; }

std::string add_text::several_files_message(int count) const {
  return "Text added to " + std::to_string(count) + " files.";
}

void add_text::extra_reset() { action_button->setCaptionColor(QColor(0, 0, 0)); }

QDialog* add_text::help_window() { return help_add_text_instance(); }

// ---- Script step --------------------------------------------------------------------------

std::string add_text::script_params() const {
  // The stops become one value, with "," between colour and location and "^" between stops: two
  // stops read "0 0 0 1,10^1 0 0 0,90". apply_script_item splits at the same signs, so a cell must
  // hold neither of them.
  std::string stops;
  for (int i = 0; i < gradient_box->topLevelItemCount(); ++i) {
    if (i > 0) stops += "^";
    stops += s_(gradient_box->topLevelItem(i)->text(0)) + "," + s_(gradient_box->topLevelItem(i)->text(1));
  }
  auto t = [](const QLineEdit* f) { return s_(f->text()); };
  // Where the items are applied in this order, it matters. The pickers come before their colour,
  // opacity and width, ang_menu before ang_rad, and odd_even before pg_no and pg_qty, because
  // setting the former overwrites the latter through the handlers. An item moved ahead of the
  // control that rules it would lose its value.
  return step_params::Writer()
      .text("field", t(field))
      .text("d_page", t(d_page))
      .text("num_start", t(num_start))
      .flag("of_pages", of_pages->isChecked())
      .text("digits", t(digits))
      .flag("only_selected", only_selected->isChecked())
      .text("prefix_text", t(prefix_text))
      .text("suffix_text", t(suffix_text))
      .text("p_x", t(p_x))
      .text("p_y", t(p_y))
      .index("text_align", text_align->currentIndex())
      .text("rot", t(rot))
      .text("p_lead", t(p_lead))
      .text("p_kern", t(p_kern))
      .index("kern_align", kern_align->currentIndex())
      .index("font_name", font_name->currentIndex())
      .text("text_size", t(text_size))
      .text("increase_by", t(increase_by))
      .index("text_color_picker", text_color_picker->currentIndex())
      .text("text_col", t(text_col))
      .text("fill_opacity", t(fill_opacity))
      .index("stroke_color_picker", stroke_color_picker->currentIndex())
      .text("stroke_col", t(stroke_col))
      .text("stroke_opacity", t(stroke_opacity))
      .text("stroke_width", t(stroke_width))
      .flag("linear", linear->isChecked())
      .flag("radial", Radial->isChecked())
      .index("ang_menu", ang_menu->currentIndex())
      .text("ang_rad", t(ang_rad))
      .text("gradient_box", stops)
      .flags("odd_even", odd_even->flags())
      .flag("first_page", first_page->isChecked())
      .text("pg_no", t(pg_no))
      .text("pg_qty", t(pg_qty))
      .line();
}

// Finds the one control that belongs to the item's key and sets it from the value; a key found in
// no table changes nothing. The controls are set in the ordinary way, so their change handlers run
// as if the operator had made the entry.
void add_text::apply_script_item(const step_params::Item& item) {
  const std::string& v = item.value;
  auto text = [&](QLineEdit* f) {
    f->setText(q(v));
    // repaint draws at once instead of waiting for the event loop, so the entry is seen while the
    // step is still being carried out.
    f->repaint();
  };
  auto check = [&](QCheckBox* b) {
    b->setChecked(step_params::flag(v));
    b->repaint();
  };
  // A popup takes its rows and -1 for none; a colour picker needs one of its rows. Other
  // numbers leave the control as it was.
  auto row = [&](QComboBox* p, bool none_allowed) {
    // The value is cut toward zero first, so "-1.5" means no row just as "-1" does.
    if (none_allowed && std::trunc(common::val(v)) == -1) p->setCurrentIndex(-1);
    else if (auto i = step_params::popup_index(v, p->count())) p->setCurrentIndex(*i);
    p->repaint();
  };
  const std::pair<const char*, QLineEdit*> texts[] = {{"field", field},
                                                      {"d_page", d_page},
                                                      {"num_start", num_start},
                                                      {"digits", digits},
                                                      {"prefix_text", prefix_text},
                                                      {"suffix_text", suffix_text},
                                                      {"p_x", p_x},
                                                      {"p_y", p_y},
                                                      {"rot", rot},
                                                      {"p_lead", p_lead},
                                                      {"p_kern", p_kern},
                                                      {"text_size", text_size},
                                                      {"increase_by", increase_by},
                                                      {"text_col", text_col},
                                                      {"fill_opacity", fill_opacity},
                                                      {"stroke_col", stroke_col},
                                                      {"stroke_opacity", stroke_opacity},
                                                      {"stroke_width", stroke_width},
                                                      {"ang_rad", ang_rad},
                                                      {"pg_no", pg_no},
                                                      {"pg_qty", pg_qty}};
  for (const auto& [key, f] : texts) {
    // The return ends the search at the first key that fits; text itself gives nothing back.
    if (item.is(key)) return text(f);
  }
  const std::pair<const char*, QCheckBox*> checks[] = {{"of_pages", of_pages},
                                                       {"only_selected", only_selected},
                                                       {"linear", linear},
                                                       {"radial", Radial},
                                                       {"first_page", first_page}};
  for (const auto& [key, b] : checks) {
    if (item.is(key)) return check(b);
  }
  const std::pair<const char*, QComboBox*> popups[] = {
      {"text_align", text_align}, {"kern_align", kern_align}, {"font_name", font_name}, {"ang_menu", ang_menu}};
  for (const auto& [key, p] : popups) {
    if (item.is(key)) return row(p, true);
  }
  if (item.is("text_color_picker")) return row(text_color_picker, false);
  if (item.is("stroke_color_picker")) return row(stroke_color_picker, false);
  if (item.is("gradient_box")) {
    if (v.empty()) return;
    for (const std::string& stop : common::split(v, '^')) {
      const auto cells = common::split(stop, ',');
      // A stop written without a "," gets an empty location, and anything after a second "," is
      // ignored.
      auto* r = new QTreeWidgetItem({q(cells[0]), cells.size() > 1 ? q(cells[1]) : QString()});
      r->setFlags(r->flags() | Qt::ItemIsEditable);
      gradient_box->addTopLevelItem(r);
    }
    gradient_box->repaint();
    return;
  }
  if (item.is("odd_even")) {
    // An empty value leaves the page choice as it stands.
    if (v.empty()) return;
    odd_even->setFlags(step_params::flags(v, odd_even->size()), true);
  }
}
