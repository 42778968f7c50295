#include "controls/modal.h"

#include <QDialog>
#include <QPointer>
#include <utility>

namespace {
ModalDriver& current_driver() {
  static ModalDriver driver;
  return driver;
}
}  // namespace

ModalDriver install_modal_driver(ModalDriver driver) { return std::exchange(current_driver(), std::move(driver)); }

void show_modal(QDialog& dialog) {
  if (!current_driver()) {
    dialog.exec();
    return;
  }
  QPointer<QDialog> guard(&dialog);
  const bool delete_on_close = dialog.testAttribute(Qt::WA_DeleteOnClose);
  // Copy: the driver may open a nested dialog that reads the driver too.
  ModalDriver driver = current_driver();
  driver(dialog);
  // Whatever the driver left open ends here, as after a real modal loop.
  if (guard && delete_on_close) delete guard.data();
}
