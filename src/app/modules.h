#pragma once
// The module windows the launcher and the script runner open by name.
#include <string>

class QDialog;

// Registers every module window with module_host (safe to call again).
void register_modules();

// A stand-in window for a module whose own window does not exist yet: a plain dialog titled
// with the module name that closes like any module window.
QDialog* placeholder_window(const std::string& name);
