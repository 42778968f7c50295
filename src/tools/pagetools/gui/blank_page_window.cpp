#include "tools/pagetools/gui/blank_page_window.h"

#include <QLabel>
#include <QLineEdit>

#include "common/prompter.h"
#include "controls/help_windows.h"
#include "controls/page_list.h"

namespace {

QLineEdit* count_field(QWidget* parent, const QRect& where) {
  auto* f = new QLineEdit(parent);
  f->setGeometry(where);
  f->setAlignment(Qt::AlignRight);
  return f;
}

QLabel* label(const char* text, QWidget* parent, const QRect& where) {
  auto* l = new QLabel(text, parent);
  l->setGeometry(where);
  return l;
}

double number(const QLineEdit* f) { return common::val(f->text().toStdString()); }

}  // namespace

blank_page::blank_page() : ModuleWindow("Blank Pages", "BLANK PAGES") {
  label("Add", tab, on_tab(200, 120, 40, 20));
  fblanks = count_field(tab, on_tab(245, 119, 50, 22));
  label("blank pages at the beginning", tab, on_tab(302, 120, 300, 20));

  label("Add", tab, on_tab(200, 155, 40, 20));
  lblanks = count_field(tab, on_tab(245, 154, 50, 22));
  label("pages at the end", tab, on_tab(302, 155, 300, 20));

  label("Add", tab, on_tab(200, 190, 40, 20));
  ablanks = count_field(tab, on_tab(245, 189, 50, 22));
  label("pages after", tab, on_tab(302, 190, 90, 20));
  pg_after = new page_list(tab);
  pg_after->setGeometry(on_tab(395, 189, 180, 22));
  QLabel* hint = label("e.g. 10,20,25,L-1", tab, on_tab(585, 190, 160, 20));
  QFont small = hint->font();
  small.setPointSize(10);
  hint->setFont(small);

  label("Add", tab, on_tab(200, 250, 40, 20));
  vblanks = count_field(tab, on_tab(245, 249, 50, 22));
  vlabel1 = label("pages after every", tab, on_tab(302, 250, 130, 20));
  vpage = count_field(tab, on_tab(435, 249, 50, 22));
  vlabel2 = label("pages", tab, on_tab(492, 250, 80, 20));

  action_button->setText("Add Blank Pages");

  connect(fblanks, &QLineEdit::textChanged, this, [this] { fblanks_TextChange(fblanks); });
  connect(lblanks, &QLineEdit::textChanged, this, [this] { fblanks_TextChange(lblanks); });
  connect(ablanks, &QLineEdit::textChanged, this, [this] { ablanks_TextChange(); });
  connect(vblanks, &QLineEdit::textChanged, this, [this] { vblanks_TextChange(); });
  connect(vpage, &QLineEdit::textChanged, this, [this] { vpage_TextChange(); });
}

blank_page* blank_page_instance() {
  static QPointer<blank_page> window;
  return module_instance(window);
}

void blank_page::fblanks_TextChange(QLineEdit* sender) {
  if (number(sender) > 0) vblanks->setText("");
}

void blank_page::ablanks_TextChange() {
  if (number(ablanks) > 0) vblanks->setText("");
  else pg_after->setText("");
}

void blank_page::vblanks_TextChange() {
  const double n = number(vblanks);
  if (n <= 0) return;
  vlabel1->setText(n > 1 ? "pages after every" : "page after every");
  fblanks->setText("");
  lblanks->setText("");
  ablanks->setText("");
  pg_after->setText("");
  vpage->setText("1");
}

void blank_page::vpage_TextChange() { vlabel2->setText(number(vpage) == 1 ? "page" : "pages"); }

pagetools::BlankPageSettings blank_page::settings() const {
  pagetools::BlankPageSettings s;
  s.input = pdf_in;
  s.fblanks = fblanks->text().toStdString();
  s.lblanks = lblanks->text().toStdString();
  s.ablanks = ablanks->text().toStdString();
  s.pg_after = pg_after->text().toStdString();
  s.pages = [this](int n) { return pg_after->pages(n); };
  s.vblanks = vblanks->text().toStdString();
  s.vpage = vpage->text().toStdString();
  return s;
}

std::string blank_page::settings_error() { return pagetools::blank_page_settings_error(settings()); }

bool blank_page::write_file() {
  return pagetools::write_blank_pages(settings(), common::engine(), prompter(), feedback(), pdf_out, &output_unchanged);
}

std::string blank_page::one_file_message(const std::string& output_name) const {
  return output_name + " file created with blank pages.";
}

std::string blank_page::several_files_message(int count) const {
  return std::to_string(count) + " files created with blank pages.";
}

void blank_page::apply_script_item(const step_params::Item& item) {
  QLineEdit* fields[] = {fblanks, lblanks, ablanks, pg_after, vblanks, vpage};
  const char* keys[] = {"fblanks", "lblanks", "ablanks", "pg_after", "vblanks", "vpage"};
  for (int k = 0; k < 6; ++k) {
    if (item.is(keys[k])) {
      fields[k]->setText(QString::fromStdString(item.value));
      fields[k]->repaint();
      return;
    }
  }
}

std::string blank_page::script_params() const {
  return step_params::Writer()
      .text("fblanks", fblanks->text().toStdString())
      .text("lblanks", lblanks->text().toStdString())
      .text("ablanks", ablanks->text().toStdString())
      .text("pg_after", pg_after->text().toStdString())
      .text("vblanks", vblanks->text().toStdString())
      .text("vpage", vpage->text().toStdString())
      .line();
}

QDialog* blank_page::help_window() { return help_blank_instance(); }
