#pragma once
// Showing a dialog modally. The program runs the dialog's own event loop; tests install a
// driver that works the dialog (fills its fields, presses its buttons) and returns, so no test
// ever blocks in a modal loop.
#include <functional>

class QDialog;

using ModalDriver = std::function<void(QDialog&)>;

// Installs `driver` for every later show_modal and returns the one it replaces; an empty
// driver restores the real modal loop.
ModalDriver install_modal_driver(ModalDriver driver);

// Shows `dialog` modally and returns when it has closed. A dialog created with
// Qt::WA_DeleteOnClose is gone afterwards (with a driver too, whether or not it closed it).
void show_modal(QDialog& dialog);
