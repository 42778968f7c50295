#include "app/modules.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>
#include <map>

#include "imposition/booklet/gui/centre_pin_window.h"
#include "imposition/booklet/gui/ss_perfect_window.h"
#include "imposition/ups/gui/ups_window.h"
#include "presets/gui/defaults_window.h"
#include "tools/pagetools/gui/blank_page_window.h"
#include "tools/pagetools/gui/blank_pdf_window.h"
#include "tools/pagetools/gui/duplicate_window.h"
#include "tools/pagetools/gui/rotate_window.h"
#include "ui/module_host.h"

QDialog* placeholder_window(const std::string& name) {
  static std::map<std::string, QPointer<QDialog>> windows;
  QPointer<QDialog>& w = windows[name];
  if (!w) {
    w = new QDialog();
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setObjectName(QString::fromStdString(name));
    w->setWindowTitle(QString::fromStdString(name));
    auto* layout = new QVBoxLayout(w);
    layout->addWidget(new QLabel(QString::fromStdString(name), w));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, w);
    QObject::connect(buttons, &QDialogButtonBox::rejected, w, &QDialog::reject);
    layout->addWidget(buttons);
  }
  return w;
}

void register_modules() {
  using module_host::registerModuleWindow;
  registerModuleWindow("ups", [] { return ups_instance(); });
  registerModuleWindow("centre_pin", [] { return centre_pin_instance(); });
  registerModuleWindow("single_copy", [] { return placeholder_window("single_copy"); });
  registerModuleWindow("tile", [] { return placeholder_window("tile"); });
  registerModuleWindow("add_text", [] { return placeholder_window("add_text"); });
  registerModuleWindow("scale", [] { return placeholder_window("scale"); });
  registerModuleWindow("resize", [] { return placeholder_window("resize"); });
  registerModuleWindow("split", [] { return placeholder_window("split"); });
  registerModuleWindow("join", [] { return placeholder_window("join"); });
  registerModuleWindow("page", [] { return placeholder_window("page"); });
  registerModuleWindow("combine", [] { return placeholder_window("combine"); });
  registerModuleWindow("rotate", [] { return rotate_instance(); });
  registerModuleWindow("blank_page", [] { return blank_page_instance(); });
  registerModuleWindow("blank_pdf", [] { return blank_pdf_instance(); });
  registerModuleWindow("duplicate", [] { return duplicate_instance(); });
  registerModuleWindow("list_pdf", [] { return placeholder_window("list_pdf"); });
  registerModuleWindow("pdf_info", [] { return placeholder_window("pdf_info"); });
  registerModuleWindow("ss_perfect", [] { return ss_perfect_instance(); });
  registerModuleWindow("defaults", [] { return defaults_instance(); });
  registerModuleWindow("script", [] { return placeholder_window("script"); });
}
