/*
 * Puts a form over the reading-order writer, with the widgets themselves as the only store of the
 * choices. Clicks, defaults and script items change the widgets, and settings() reads them afresh
 * for both the check and the write. The two radio groups drive the dependent fields through their
 * handlers, which also overwrite those fields. A group therefore has to be set before the field
 * that depends on it.
 */
#include "imposition/booklet/gui/ss_perfect_window.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include "common/prompter.h"
#include "controls/help_windows.h"

ss_perfect::ss_perfect() : ModuleWindow("Saddle Stitch to Perfect", "SADDLE STITCH TO PERFECT") {
  ss_or_perfect = new RadioGroup(this);
  ss_or_perfect->add("Saddle Stitch", tab)->setGeometry(on_tab(309, 116, 109, 20));
  ss_or_perfect->add("Section Sewed Perfect", tab)->setGeometry(on_tab(422, 116, 176, 20));

  Label14 = new QLabel("Section Breakup", tab);
  Label14->setGeometry(on_tab(370, 148, 153, 20));
  Label14->setAlignment(Qt::AlignCenter);
  ex_pages = new QLineEdit(tab);
  ex_pages->setGeometry(on_tab(327, 172, 238, 22));
  Label13 = new QLabel("e.g. 8x16,1x8+4,1x8", tab);
  Label13->setGeometry(on_tab(327, 194, 238, 20));
  Label13->setAlignment(Qt::AlignCenter);
  QFont hint = Label13->font();
  hint.setPointSize(10);
  Label13->setFont(hint);

  Placard1 = new QFrame(tab);
  Placard1->setFrameShape(QFrame::StyledPanel);
  Placard1->setGeometry(on_tab(356, 226, 181, 34));
  hor_ver = new RadioGroup(this);
  hor_ver->add("Horizontal", Placard1)->setGeometry(7, 8, 86, 20);
  hor_ver->add("Vertical", Placard1)->setGeometry(104, 8, 72, 20);
  last_rotate = new QCheckBox("Last Page Rotate", tab);
  last_rotate->setGeometry(on_tab(459, 265, 131, 20));
  // Hidden from the start because the turn concerns stacked pages alone; hor_ver_Action shows it
  // for "Vertical".
  last_rotate->setVisible(false);

  Label11->setText("Drop pdf files in the above box or Select pdf files");
  Label11->setFont(hint);

  // Handlers last: Event_Open's selections then run them.
  ss_or_perfect->Action = [this](int i) { ss_or_perfect_Action(i); };
  hor_ver->Action = [this](int i) { hor_ver_Action(i); };
}

ss_perfect* ss_perfect_instance() {
  // A QPointer becomes null when its window is deleted, so the static never keeps a dangling
  // address.
  static QPointer<ss_perfect> window;
  return module_instance(window);
}

QString ss_perfect::action_caption() const {
  return ss_or_perfect->isSelected(0) ? "Saddle Stitch to Perfect" : "Section Sewed Perfect to Perfect";
}

void ss_perfect::ss_or_perfect_Action(int index) {
  // Every run of this handler empties the breakup, even when sections are chosen, so text set
  // before the mode is lost.
  ex_pages->setText("");
  const bool sections = index == 1;
  ex_pages->setVisible(sections);
  if (sections) ex_pages->setFocus();
  Label13->setText(sections ? "e.g. 8x16,1x8+4,1x8" : "");
  Label13->setVisible(sections);
  Label14->setVisible(sections);
  action_button->setText(action_caption());
  action_button->repaint();
}

void ss_perfect::hor_ver_Action(int index) {
  if (index == 0) {
    last_rotate->setVisible(false);
  } else {
    last_rotate->setVisible(true);
    // Choosing "Vertical" ticks the box each time, so an earlier untick does not survive a switch
    // of direction. Hiding it for "Horizontal" leaves the tick in place.
    last_rotate->setChecked(true);
  }
}

booklet::ReadingOrderSettings ss_perfect::settings() const {
  booklet::ReadingOrderSettings s;
  s.input = pdf_in;
  s.saddle_stitch = ss_or_perfect->isSelected(0);
  s.ex_pages = ex_pages->text().toStdString();
  s.horizontal = hor_ver->isSelected(0);
  // This can be true while the box is hidden; the writer looks at it for stacked halves only, so
  // side-by-side sheets are unaffected.
  s.last_rotate = last_rotate->isChecked();
  return s;
}

// Catches a malformed section breakup without opening the input. Whether the breakup adds up to
// the file's pages is known only once the sheets are counted, so write_reading_order tests that.
std::string ss_perfect::settings_error() { return booklet::reading_order_settings_error(settings()); }

// Each file shows "Reading PDF" until the writer takes over, and the spread type after it.
bool ss_perfect::write_file() {
  action_button->setText("Reading PDF");
  action_button->repaint();
  // The settings carry the spread the Horizontal / Vertical choice shows.
  const bool ok = booklet::write_reading_order(settings(), common::engine(), prompter(), feedback(), pdf_out);
  // The caption is put back before the result is returned, so a refused file does not leave
  // "Reading PDF" on the button.
  action_button->setText(action_caption());
  action_button->repaint();
  return ok;
}

void ss_perfect::set_defaults() {
  ss_or_perfect->select(0);
  hor_ver->select(0);
}

// Each item touches one widget, and a name not listed here is ignored.
void ss_perfect::apply_script_item(const step_params::Item& item) {
  if (item.is("ss_or_perfect")) {
    ss_or_perfect->setFlags(step_params::flags(item.value, ss_or_perfect->size()));
  } else if (item.is("ex_pages")) {
    ex_pages->setText(QString::fromStdString(item.value));
    ex_pages->repaint();
  } else if (item.is("hor_ver")) {
    hor_ver->setFlags(step_params::flags(item.value, hor_ver->size()));
  } else if (item.is("last_rotate")) {
    last_rotate->setChecked(step_params::flag(item.value));
    last_rotate->repaint();
  }
}

// Writes each group ahead of the field its handler overwrites: ss_or_perfect before ex_pages,
// hor_ver before last_rotate. Keep this order if items are added, so that a replay in sequence
// ends with the recorded text and tick.
std::string ss_perfect::script_params() const {
  return step_params::Writer()
      .flags("ss_or_perfect", ss_or_perfect->flags())
      .text("ex_pages", ex_pages->text().toStdString())
      .flags("hor_ver", hor_ver->flags())
      .flag("last_rotate", last_rotate->isChecked())
      .line();
}

QDialog* ss_perfect::help_window() { return help_ss_perfect_instance(); }
