/*
 * Keeps four ink fields, four sliders and a colour preview in step, and turns them into a colour
 * text shared through common::custom_cmyk. Loading splits that text into percentages and writes
 * them into the fields; a changed field moves its slider and repaints the preview, and a moved
 * slider writes its number into the field, so both routes end in field_changed. Apart from the
 * default put into an empty custom_cmyk on loading, nothing is stored until OK. The signals must
 * be connected before the first load, which relies on them to set the sliders and the preview.
 */
#include "controls/cmyk_values.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <tuple>
#include <cmath>

#include "common/common.h"
#include "controls/modal.h"
#include "controls/select_on_focus.h"

namespace {

double number_in(const QLineEdit* field) { return common::val(field->text().toStdString()); }

// A value read back from a colour text: a whole number when it differs from one only by
// floating-point error (.29 gives 29, not 28.999...).
QString shortest(double x) {
  double r = std::round(x * 1e6) / 1e6;
  if (r == 0) r = 0;  // no "-0"
  // 29 is first written as "29.000000"; the zeros go, then the bare point. The point stops the
  // loop, so 100 keeps its own zeros.
  QString s = QString::number(r, 'f', 6);
  while (s.endsWith(QLatin1Char('0'))) s.chop(1);
  if (s.endsWith(QLatin1Char('.'))) s.chop(1);
  return s;
}

// One RGB channel from its complementary ink and black, 2.55 steps per percent. Cyan 40 with black
// 20 gives 255 - 153 = 102; sums above 100 would fall below zero and are held at 0.
int channel(int ink, int k) {
  return std::max(0, 255 - static_cast<int>(std::lround(2.55 * static_cast<double>(ink + k))));
}

}  // namespace

std::string cmyk_item(double percent) {
  percent = std::clamp(percent, 0.0, 100.0);
  const std::string t = common::format_fixed(percent / 100.0, 2);
  // The ends are tested on the rounded text, not on percent: 99.6 becomes "1.00" and then "1", 0.4
  // becomes "0.00" and then "0". Anything between starts with "0.", so dropping one character
  // turns "0.50" into ".50".
  const double back = common::val(t);
  if (back == 1 || back == 0) return t.substr(0, 1);
  return t.substr(1);
}

cmyk_values::cmyk_values(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("CMYK Color Values"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setModal(true);
  setFixedSize(394, 226);

  auto make_row = [this](const char* caption, QLabel*& label, QLineEdit*& field, QSlider*& slider) {
    label = new QLabel(QString::fromLatin1(caption), this);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    field = new QLineEdit(QStringLiteral("0"), this);
    field->setAlignment(Qt::AlignRight);
    field->setFixedWidth(50);
    connect_select_on_focus(field);
    slider = new QSlider(Qt::Horizontal, this);
    slider->setRange(0, 100);
    slider->setSingleStep(1);
    slider->setPageStep(20);
    slider->setTracking(true);
    slider->setTickPosition(QSlider::NoTicks);
  };
  make_row("Cyan", Label1, cyan, cyan_slider);
  make_row("Magenta", Label2, magenta, magenta_slider);
  make_row("Yellow", Label3, yellow, yellow_slider);
  make_row("Black", Label4, black, black_slider);

  PushButton1 = new QPushButton(QStringLiteral("Cancel"), this);
  // Otherwise a focused Cancel would become the default button and Enter would cancel.
  PushButton1->setAutoDefault(false);
  PushButton2 = new QPushButton(QStringLiteral("OK"), this);
  PushButton2->setDefault(true);

  color_box = new QFrame(this);
  color_box->setFixedSize(120, 120);
  color_box->setFrameShape(QFrame::Box);
  color_box->setLineWidth(1);
  color_box->setAutoFillBackground(true);
  {
    // White is the preview of four zero inks. Loading "0 0 0 0" into fields that already read "0"
    // changes no text, so no handler would paint it.
    QPalette p = color_box->palette();
    p.setColor(QPalette::Window, Qt::white);
    p.setColor(QPalette::WindowText, Qt::black);
    color_box->setPalette(p);
  }

  Label5 = new QLabel(QStringLiteral("Displayed color is only indicative not accurate"), this);
  Label5->setAlignment(Qt::AlignCenter);

  auto* rows = new QGridLayout;
  const std::array<std::tuple<QLabel*, QLineEdit*, QSlider*>, 4> all{
      std::tuple{Label1, cyan, cyan_slider}, std::tuple{Label2, magenta, magenta_slider},
      std::tuple{Label3, yellow, yellow_slider}, std::tuple{Label4, black, black_slider}};
  for (int r = 0; r < 4; ++r) {
    rows->addWidget(std::get<0>(all[r]), r, 0);
    rows->addWidget(std::get<1>(all[r]), r, 1);
    rows->addWidget(std::get<2>(all[r]), r, 2);
  }
  auto* top = new QHBoxLayout;
  top->addLayout(rows, 1);
  top->addWidget(color_box);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(PushButton1);
  buttons->addWidget(PushButton2);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(Label5);
  layout->addLayout(buttons);

  setTabOrder(cyan, cyan_slider);
  setTabOrder(cyan_slider, magenta);
  setTabOrder(magenta, magenta_slider);
  setTabOrder(magenta_slider, yellow);
  setTabOrder(yellow, yellow_slider);
  setTabOrder(yellow_slider, black);
  setTabOrder(black, black_slider);
  setTabOrder(black_slider, PushButton1);
  setTabOrder(PushButton1, PushButton2);

  connect(cyan, &QLineEdit::textChanged, this, &cmyk_values::cyan_TextChange);
  connect(magenta, &QLineEdit::textChanged, this, &cmyk_values::magenta_TextChange);
  connect(yellow, &QLineEdit::textChanged, this, &cmyk_values::yellow_TextChange);
  connect(black, &QLineEdit::textChanged, this, &cmyk_values::black_TextChange);
  connect(cyan_slider, &QSlider::valueChanged, this, &cmyk_values::cyan_slider_ValueChanged);
  connect(magenta_slider, &QSlider::valueChanged, this, &cmyk_values::magenta_slider_ValueChanged);
  connect(yellow_slider, &QSlider::valueChanged, this, &cmyk_values::yellow_slider_ValueChanged);
  connect(black_slider, &QSlider::valueChanged, this, &cmyk_values::black_slider_ValueChanged);
  connect(PushButton1, &QPushButton::clicked, this, &cmyk_values::PushButton1_Action);
  connect(PushButton2, &QPushButton::clicked, this, &cmyk_values::PushButton2_Action);

  Event_Open();
}

void cmyk_values::ShowModal() { show_modal(*this); }

void cmyk_values::Event_Open() {
  // The default is stored, not just shown, so a caller reads "0 0 0 1" even after Cancel.
  if (common::custom_cmyk.empty()) common::custom_cmyk = "0 0 0 1";
  // Items are separated by single spaces; a missing item reads as 0.
  std::vector<std::string> items;
  std::size_t pos = 0;
  while (true) {
    const std::size_t sp = common::custom_cmyk.find(' ', pos);
    items.push_back(common::custom_cmyk.substr(pos, sp == std::string::npos ? std::string::npos : sp - pos));
    if (sp == std::string::npos) break;
    pos = sp + 1;
  }
  QLineEdit* fields[] = {cyan, magenta, yellow, black};
  for (std::size_t n = 0; n < 4; ++n) {
    // Items after the fourth are ignored. "0 .5 0 .29" gives 0, 50, 0 and 29; a text that differs
    // from the field's present one runs that field's handler.
    const double v = n < items.size() ? common::val(items[n]) : 0.0;
    fields[n]->setText(shortest(v * 100));
  }
}

void cmyk_values::field_changed(QLineEdit* field, QSlider* slider) {
  const double v = number_in(field);
  // Inks stay within 0..100: an out-of-range number is replaced by the nearer end even when
  // the slider stands there already (the new text runs this handler again).
  if (v > 100) {
    field->setText(QStringLiteral("100"));
    return;
  }
  if (v < 0) {
    field->setText(QStringLiteral("0"));
    return;
  }
  // The slider holds whole numbers. If its value changes, its handler writes that number back into
  // the field; the exchange ends because Qt sends no signal for an unchanged value or text. When
  // 12 is edited to 12.5 the slider stays at 12 and the fraction remains in the field.
  slider->setValue(static_cast<int>(std::trunc(v)));
  show_color();
}

void cmyk_values::cyan_TextChange() { field_changed(cyan, cyan_slider); }
void cmyk_values::magenta_TextChange() { field_changed(magenta, magenta_slider); }
void cmyk_values::yellow_TextChange() { field_changed(yellow, yellow_slider); }
void cmyk_values::black_TextChange() { field_changed(black, black_slider); }

// A slider reaches the preview through its field: the new text runs field_changed, which finds the
// slider already in place and repaints.
void cmyk_values::cyan_slider_ValueChanged() { cyan->setText(QString::number(cyan_slider->value())); }
void cmyk_values::magenta_slider_ValueChanged() { magenta->setText(QString::number(magenta_slider->value())); }
void cmyk_values::yellow_slider_ValueChanged() { yellow->setText(QString::number(yellow_slider->value())); }
void cmyk_values::black_slider_ValueChanged() { black->setText(QString::number(black_slider->value())); }

void cmyk_values::show_color() {
  auto ink = [](const QLineEdit* f) { return std::clamp(static_cast<int>(std::trunc(number_in(f))), 0, 100); };
  const int c = ink(cyan), m = ink(magenta), y = ink(yellow), k = ink(black);
  QPalette p = color_box->palette();
  p.setColor(QPalette::Window, QColor(channel(c, k), channel(m, k), channel(y, k)));
  color_box->setPalette(p);
}

QColor cmyk_values::preview_color() const { return color_box->palette().color(QPalette::Window); }

// done() is called directly because reject() is overridden to do nothing.
void cmyk_values::PushButton1_Action() { done(QDialog::Rejected); }

void cmyk_values::PushButton2_Action() {
  const double c = number_in(cyan), m = number_in(magenta), y = number_in(yellow), k = number_in(black);
  // Answering no keeps the dialog open with custom_cmyk untouched, so the inks can still be
  // changed.
  if (k == 100 && (c != 0 || m != 0 || y != 0)) {
    if (!common::ask_yes_no("Black is 100%. Ok to proceed ?")) return;
  }
  // Inks 50, 0, 5 and 100 are stored as ".50 0 .05 1".
  common::custom_cmyk = cmyk_item(c) + " " + cmyk_item(m) + " " + cmyk_item(y) + " " + cmyk_item(k);
  done(QDialog::Accepted);
}

void cmyk_values::closeEvent(QCloseEvent* event) {
  // No close box: only Cancel and OK end the dialog.
  event->ignore();
}

cmyk_values* cmyk_values_instance() {
  static QPointer<cmyk_values> open;
  // The QPointer becomes null once the closed dialog is deleted, so the next call builds a new
  // one, which loads custom_cmyk afresh.
  if (!open) {
    open = new cmyk_values(QApplication::activeWindow());
    open->setAttribute(Qt::WA_DeleteOnClose);
  }
  return open;
}
