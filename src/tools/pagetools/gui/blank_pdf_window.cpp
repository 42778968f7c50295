#include "tools/pagetools/gui/blank_pdf_window.h"

#include <QLabel>
#include <QLineEdit>

#include "common/prompter.h"
#include "controls/help_windows.h"
#include "controls/measure.h"

namespace {
QLabel* label(const char* text, QWidget* parent, const QRect& where, bool right = false) {
  auto* l = new QLabel(text, parent);
  l->setGeometry(where);
  if (right) l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return l;
}
}  // namespace

blank_pdf::blank_pdf() : ModuleWindow("BLANK PDF", "BLANK PDF") {
  label("Width", tab, on_tab(303, 227, 45, 20), true);
  page_width = new measure("320", tab);
  page_width->setGeometry(on_tab(355, 227, 65, 22));
  page_width->setAlignment(Qt::AlignRight);
  Label16 = label("mm", tab, on_tab(424, 227, 32, 20));
  label("Height", tab, on_tab(454, 227, 51, 20), true);
  page_height = new measure("475", tab);
  page_height->setGeometry(on_tab(513, 227, 65, 22));
  page_height->setAlignment(Qt::AlignRight);
  Label17 = label("mm", tab, on_tab(582, 227, 32, 20));
  label("Pages", tab, on_tab(303, 262, 45, 20), true);
  page_nos = new QLineEdit("1", tab);
  page_nos->setGeometry(on_tab(355, 262, 50, 22));
  page_nos->setAlignment(Qt::AlignRight);

  action_button->setText("Create BLANK PDF");
  Label11->hide();  // nothing is dropped on this tool
}

blank_pdf* blank_pdf_instance() {
  static QPointer<blank_pdf> window;
  return module_instance(window);
}

pagetools::BlankPdfSettings blank_pdf::settings() const {
  pagetools::BlankPdfSettings s;
  s.output = pdf_out;
  s.page_width = page_width->text().toStdString();
  s.page_height = page_height->text().toStdString();
  s.page_nos = page_nos->text().toStdString();
  return s;
}

std::string blank_pdf::settings_error() { return pagetools::blank_pdf_settings_error(settings()); }

void blank_pdf::do_action() {
  start_run();
  if (refuses_recording()) return;
  // Refused before the batch is touched or a file name is asked for. The step makes a new
  // file, so in a script run no file of the batch goes on past a refusal.
  if (const std::string refusal = settings_error(); !refusal.empty()) {
    refuse_step(refusal, {});
    return;
  }
  common::input_files.clear();
  std::string chosen = prompter().saveFile("", common::desktop_folder().string(), "Untitled.pdf",
                                           common::pdf_file_type().dialog_filter());
  if (chosen.empty()) return;
  // A name typed without the extension still gets a PDF the desktop recognises.
  if (!common::pdf_file_type().matches(common::Path(chosen))) chosen += ".pdf";
  pdf_out = common::Path(chosen);
  common::input_files.push_back(pdf_out);
  if (!write_entry(
          0, [this] { return pagetools::write_blank_pdf(settings(), common::engine(), prompter(), feedback()); })) {
    common::input_files.clear();
    if (mode_is("r")) {
      common::script_wait = false;
      close();
    }
    return;
  }
  last_written = pdf_out;
  if (!mode_is("r")) prompter().message("PDF " + pdf_out.filename().string() + " file created.");
  if (common::script_mode.empty()) {
    common::input_files.clear();
    action_button->setText("Create BLANK PDF");
    action_button->repaint();
  }
  finish_run();
}

void blank_pdf::set_defaults() {
  Label16->setText(QString::fromStdString(common::unit));
  Label17->setText(QString::fromStdString(common::unit));
  page_width->setText(QString::fromStdString(common::parse_measure("320mm")));
  page_height->setText(QString::fromStdString(common::parse_measure("475mm")));
}

void blank_pdf::apply_script_item(const step_params::Item& item) {
  QLineEdit* field = item.is("page_width")    ? page_width
                     : item.is("page_height") ? page_height
                     : item.is("page_nos")    ? page_nos
                                              : nullptr;
  if (!field) return;
  field->setText(QString::fromStdString(item.value));
  field->repaint();
}

std::string blank_pdf::script_params() const {
  return step_params::Writer()
      .text("page_width", page_width->text().toStdString())
      .text("page_height", page_height->text().toStdString())
      .text("page_nos", page_nos->text().toStdString())
      .line();
}

QDialog* blank_pdf::help_window() { return help_blank_pdf_instance(); }
