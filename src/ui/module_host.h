#pragma once
// Module windows by name. The launcher and the script runner open tool windows only through
// here, so `common::open_modules` always lists the windows that are open, in opening order.
#include <QDialog>
#include <functional>
#include <string>

namespace module_host {

// Returns the one window of a module, creating it when none exists (creation runs its opening).
using Accessor = std::function<QDialog*()>;

// Registers (or replaces) the accessor for a module name (case ignored).
void registerModuleWindow(const std::string& name, Accessor accessor);
bool isRegistered(const std::string& name);

// Appends `name` to `common::open_modules`, obtains the window and shows it modally. Does
// nothing and returns false when the name is already listed or unknown. In blocking mode (the
// default) this returns after the window has closed.
bool openModuleWindow(const std::string& name);

// Closes the open window of `name` as its close box would (its close check may refuse).
// Returns false when the window stayed open.
bool closeModuleWindow(const std::string& name);

// True when `name` is listed in `common::open_modules` (case ignored).
bool isModuleOpen(const std::string& name);

// The window opened for `name`, or nullptr when none is open.
QDialog* moduleWindow(const std::string& name);

// A window's closing step: removes the first entry `name` from `common::open_modules`.
// The host also calls it when a window it opened finishes, so calling it twice is harmless.
void moduleWindowClosed(const std::string& name);

// Tests open windows without entering a nested event loop: openModuleWindow then shows the
// window application-modal and returns at once.
void setBlockingOpen(bool blocking);
bool blockingOpen();

}  // namespace module_host
