#pragma once
// The module windows the launcher and the script runner open by name.

// Registers every module window with module_host (safe to call again).
void register_modules();
