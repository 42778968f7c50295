#include "tools/pagetools/gui/duplicate_window.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

#include "common/prompter.h"
#include "controls/help_windows.h"
#include "controls/page_list.h"
#include "controls/select_on_focus.h"

duplicate::duplicate() : ModuleWindow("Duplicate Page", "DUPLICATE PAGE") {
  Label12 = new QLabel("Duplicate pages", tab);
  Label12->setGeometry(on_tab(300, 150, 200, 20));
  pg_no = new page_list(tab);
  pg_no->setGeometry(on_tab(300, 175, 200, 22));
  connect_select_on_focus(pg_no);
  delete_others = new QCheckBox("Delete other pages", tab);
  delete_others->setGeometry(on_tab(515, 176, 160, 20));
  delete_others->setEnabled(false);  // nothing is listed yet
  Label14 = new QLabel("e.g. 1,5-7,10 or Odd or Even or blank for all pages", tab);
  Label14->setGeometry(on_tab(250, 200, 420, 20));
  Label14->setAlignment(Qt::AlignCenter);
  QFont hint = Label14->font();
  hint.setPointSize(10);
  Label14->setFont(hint);

  times = new QLineEdit("2", tab);
  times->setGeometry(on_tab(300, 240, 60, 22));
  times->setAlignment(Qt::AlignRight);
  connect_select_on_focus(times);
  Label13 = new QLabel("times", tab);
  Label13->setGeometry(on_tab(366, 241, 50, 20));
  page_wise = new QCheckBox("Page Wise", tab);
  page_wise->setGeometry(on_tab(430, 241, 120, 20));

  action_button->setText("Duplicate Pages");

  connect(pg_no, &QLineEdit::textChanged, this, [this] { pg_no_TextChange(); });
}

duplicate* duplicate_instance() {
  static QPointer<duplicate> window;
  return module_instance(window);
}

void duplicate::pg_no_TextChange() {
  delete_others->setEnabled(!pg_no->text().isEmpty());
  delete_others->setChecked(false);
}

pagetools::DuplicateSettings duplicate::settings() const {
  pagetools::DuplicateSettings s;
  s.input = pdf_in;
  s.page_list = pg_no->text().toStdString();
  s.pages = [this](int n) { return pg_no->pages(n); };
  s.delete_others = delete_others->isChecked();
  s.times = times->text().toStdString();
  s.page_wise = page_wise->isChecked();
  return s;
}

std::string duplicate::settings_error() { return pagetools::duplicate_settings_error(settings()); }

bool duplicate::write_pdf() {
  auto s = settings();
  s.page_wise = false;
  return pagetools::write_duplicated(s, common::engine(), prompter(), feedback(), pdf_out, &output_unchanged);
}

bool duplicate::write_pdf_pages() {
  auto s = settings();
  s.page_wise = true;
  return pagetools::write_duplicated(s, common::engine(), prompter(), feedback(), pdf_out, &output_unchanged);
}

bool duplicate::write_file() { return page_wise->isChecked() ? write_pdf_pages() : write_pdf(); }

std::string duplicate::one_file_message(const std::string& output_name) const {
  return output_name + " file created with page duplicated " + times->text().toStdString() + " times.";
}

std::string duplicate::several_files_message(int count) const {
  return "Pages duplicated from " + std::to_string(count) + " files.";
}

void duplicate::extra_reset() { action_button->setCaptionColor(QColor(0, 0, 0)); }

void duplicate::set_defaults() {
  times->setFocus();
  select_on_focus(times);
  pg_no->setText("");
}

void duplicate::apply_script_item(const step_params::Item& item) {
  if (item.is("pg_no")) {
    pg_no->setText(QString::fromStdString(item.value));
    pg_no->repaint();
  } else if (item.is("delete_others")) {
    delete_others->setChecked(step_params::flag(item.value));
    delete_others->repaint();
  } else if (item.is("times")) {
    times->setText(QString::fromStdString(item.value));
    times->repaint();
  } else if (item.is("page_wise")) {
    page_wise->setChecked(step_params::flag(item.value));
    page_wise->repaint();
  }
}

std::string duplicate::script_params() const {
  return step_params::Writer()
      .text("pg_no", pg_no->text().toStdString())
      .flag("delete_others", delete_others->isChecked())
      .text("times", times->text().toStdString())
      .flag("page_wise", page_wise->isChecked())
      .line();
}

QDialog* duplicate::help_window() { return help_duplicate_instance(); }
