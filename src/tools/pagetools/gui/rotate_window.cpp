#include "tools/pagetools/gui/rotate_window.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QRadioButton>

#include "common/prompter.h"
#include "controls/help_windows.h"
#include "controls/page_list.h"
#include "controls/select_on_focus.h"
#include "tools/pagetools/rotate_writer.h"

rotate::rotate() : ModuleWindow("Rotate or Flip Pages", "ROTATE OR FLIP PAGES") {
  Placard1 = new QFrame(tab);
  Placard1->setFrameShape(QFrame::StyledPanel);
  Placard1->setGeometry(on_tab(330, 80, 240, 34));
  rotate_flip = new RadioGroup(this);
  rotate_flip->add("Rotate", Placard1)->setGeometry(20, 7, 90, 20);
  rotate_flip->add("Flip", Placard1)->setGeometry(130, 7, 90, 20);

  Placard2 = new QFrame(tab);
  Placard2->setFrameShape(QFrame::StyledPanel);
  Placard2->setGeometry(on_tab(330, 122, 240, 34));
  hor_ver = new RadioGroup(this);
  hor_ver->add("Horizontal", Placard2)->setGeometry(20, 7, 100, 20);
  hor_ver->add("Vertical", Placard2)->setGeometry(130, 7, 100, 20);

  Label12 = new QLabel("Rotate", tab);
  Label12->setGeometry(on_tab(300, 166, 60, 20));
  Label12->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  rot = new QComboBox(tab);
  rot->addItems({"90", "180", "270"});
  rot->setCurrentIndex(0);
  rot->setGeometry(on_tab(366, 164, 80, 24));

  sides = new RadioGroup(this);
  sides->add("Odd Pages", tab)->setGeometry(on_tab(420, 200, 110, 20));
  sides->add("Even Pages", tab)->setGeometry(on_tab(540, 200, 110, 20));
  sides->add("All Pages", tab)->setGeometry(on_tab(300, 200, 110, 20));
  sides->add("Select Pages", tab)->setGeometry(on_tab(300, 228, 120, 20));
  sides->add("Landscape", tab)->setGeometry(on_tab(470, 166, 100, 20));
  sides->add("Portrait", tab)->setGeometry(on_tab(580, 166, 100, 20));

  ex_pages = new page_list(tab);
  ex_pages->setGeometry(on_tab(420, 226, 200, 22));
  connect_select_on_focus(ex_pages);
  Label13 = new QLabel("e.g. 1,5-7,10", tab);
  Label13->setGeometry(on_tab(420, 250, 200, 20));

  action_button->setText("Rotate Pages");

  // Handlers last: the form's own values run none of them.
  rotate_flip->Action = [this](int i) { rotate_flip_Action(i); };
  hor_ver->Action = [this](int i) { hor_ver_Action(i); };
  sides->Action = [this](int i) { sides_Action(i); };
}

rotate* rotate_instance() {
  static QPointer<rotate> window;
  return module_instance(window);
}

void rotate::rotate_flip_Action(int index) {
  rot_flip = index;
  const bool turning = index == 0;
  Label12->setVisible(turning);
  rot->setVisible(turning);
  sides->member(4)->setVisible(turning);
  sides->member(5)->setVisible(turning);
  Placard2->setVisible(!turning);
  hor_ver->member(0)->setVisible(!turning);
  hor_ver->member(1)->setVisible(!turning);
  if (!turning) hor_ver->select(0);
  action_button->setText(turning ? "Rotate Pages" : "Flip Pages");
  action_button->repaint();
}

void rotate::sides_Action(int index) {
  sindex = index;
  static const char* texts[] = {"Odd", "Even", "All", "1", "All", "All"};
  if (index == 4 || index == 5) rot->setCurrentIndex(2);
  ex_pages->setText(texts[index]);
  ex_pages->setEnabled(index == 3);
  if (index == 3) {
    ex_pages->setFocus();
    select_on_focus(ex_pages);
  }
}

void rotate::hor_ver_Action(int index) { h_v = index; }

QString rotate::action_caption() const { return rotate_flip->isSelected(0) ? "Rotate Pages" : "Flip Pages"; }

QString rotate::open_dialog_title() const { return "Select PDF files to insert blank pages"; }

bool rotate::write_pdf() {
  pagetools::RotateSettings s;
  s.input = pdf_in;
  s.all_pages = sides->isSelected(2);
  s.pages = [this](int n) { return ex_pages->pages(n); };
  s.side_index = sindex;
  s.angle = rot->currentIndex() < 0 ? 0 : static_cast<int>(common::val(rot->currentText().toStdString()));
  return pagetools::write_rotated(s, common::engine(), prompter(), feedback(), pdf_out, &output_unchanged);
}

bool rotate::write_pdf_flip() {
  pagetools::FlipSettings s;
  s.input = pdf_in;
  s.all_pages = sides->isSelected(2);
  s.pages = [this](int n) { return ex_pages->pages(n); };
  s.horizontal = hor_ver->isSelected(0);
  return pagetools::write_flipped(s, common::engine(), prompter(), feedback(), pdf_out, &output_unchanged);
}

std::string rotate::settings_error() {
  const std::string spec = ex_pages->text().toStdString();
  if (!sides->isSelected(2) && !writer::is_page_spec(spec)) return writer::page_spec_refusal(spec);
  return {};
}

bool rotate::write_file() { return rotate_flip->isSelected(0) ? write_pdf() : write_pdf_flip(); }

std::string rotate::one_file_message(const std::string& output_name) const {
  return (rotate_flip->isSelected(0) ? "Rotated " : "Flipped ") + output_name + " file created.";
}

std::string rotate::several_files_message(int count) const {
  return std::to_string(count) + (rotate_flip->isSelected(0) ? " Rotated files created." : " Flipped files created.");
}

void rotate::set_defaults() {
  sides->deselect(0);
  sides->deselect(1);
  sides->select(2);
  rotate_flip->select(0);
  hor_ver->select(0);
}

void rotate::apply_script_item(const step_params::Item& item) {
  if (item.is("rotate_flip")) {
    rotate_flip->setFlags(step_params::flags(item.value, rotate_flip->size()));
  } else if (item.is("hor_ver")) {
    hor_ver->setFlags(step_params::flags(item.value, hor_ver->size()));
  } else if (item.is("rot")) {
    if (auto row = step_params::popup_index(item.value, rot->count())) rot->setCurrentIndex(*row);
    rot->repaint();
  } else if (item.is("sides")) {
    sides->setFlags(step_params::flags(item.value, sides->size()));
  } else if (item.is("ex_pages")) {
    ex_pages->setText(QString::fromStdString(item.value));
    ex_pages->repaint();
  }
}

std::string rotate::script_params() const {
  return step_params::Writer()
      .flags("rotate_flip", rotate_flip->flags())
      .flags("hor_ver", hor_ver->flags())
      .index("rot", rot->currentIndex())
      .flags("sides", sides->flags())
      .text("ex_pages", ex_pages->text().toStdString())
      .line();
}

QDialog* rotate::help_window() { return help_rotate_instance(); }
