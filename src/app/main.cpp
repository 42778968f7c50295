#include <QApplication>

#include "app/main_menu.h"
#include "common/common.h"
#include "ui/qt_prompter.h"

int main(int argc, char** argv) {
  // Command-line arguments (a PDF path, say) are not acted on: the launcher always opens alone.
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Plivane"));
  QApplication::setApplicationVersion(QStringLiteral(PLIVANE_VERSION));
  QApplication::setDesktopFileName(QStringLiteral("plivane"));

  QtPrompter qtPrompter;
  installPrompter(&qtPrompter);
  common::register_file_types();

  main_menu* launcher = main_menu_instance();
  if (!launcher->opened()) {
    delete launcher;
    return 1;
  }
  launcher->show();
  const int rc = app.exec();
  delete launcher;
  installPrompter(nullptr);
  return rc;
}
