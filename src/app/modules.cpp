/*
 * Ties text names to the tool windows and gives the script runner its two hooks into the launcher.
 * register_modules hands module_host a lambda for each name, and a lambda asks for its window only
 * when it is called, so registering does not itself fetch a window. The hooks are stored in
 * launcher_steps() and look up the main_menu at the moment of use.
 */
#include "app/modules.h"

#include "imposition/tile/gui/tile_window.h"
#include "imposition/single_copy/gui/single_copy_window.h"
#include "imposition/booklet/gui/centre_pin_window.h"
#include "imposition/booklet/gui/ss_perfect_window.h"
#include "imposition/ups/gui/ups_window.h"
#include "app/main_menu.h"
#include "presets/gui/defaults_window.h"
#include "tools/join/gui/join_window.h"
#include "tools/combine/gui/combine_window.h"
#include "tools/page/gui/page_window.h"
#include "tools/resize/gui/resize_window.h"
#include "tools/scale/gui/scale_window.h"
#include "script/gui/script_window.h"
#include "tools/pagetools/gui/blank_page_window.h"
#include "tools/pagetools/gui/blank_pdf_window.h"
#include "tools/pagetools/gui/duplicate_window.h"
#include "tools/pagetools/gui/rotate_window.h"
#include "tools/add_text/gui/add_text_window.h"
#include "tools/info/gui/list_pdf_window.h"
#include "tools/info/gui/pdf_info_window.h"
#include "tools/split/gui/split_window.h"
#include "ui/module_host.h"

// Has to run before a script step can press a launcher button through these hooks. A second call
// passes the same names again and replaces both hooks with identical ones.
void register_modules() {
  using module_host::registerModuleWindow;
  // The text is the key callers must use, so renaming one here means renaming it wherever that
  // window is opened by name.
  registerModuleWindow("ups", [] { return ups_instance(); });
  registerModuleWindow("centre_pin", [] { return centre_pin_instance(); });
  registerModuleWindow("single_copy", [] { return single_copy_instance(); });
  registerModuleWindow("tile", [] { return tile_instance(); });
  registerModuleWindow("add_text", [] { return add_text_instance(); });
  registerModuleWindow("scale", [] { return scale_instance(); });
  registerModuleWindow("resize", [] { return resize_instance(); });
  registerModuleWindow("split", [] { return split_instance(); });
  registerModuleWindow("join", [] { return join_instance(); });
  registerModuleWindow("page", [] { return page_instance(); });
  registerModuleWindow("combine", [] { return combine_instance(); });
  registerModuleWindow("rotate", [] { return rotate_instance(); });
  registerModuleWindow("blank_page", [] { return blank_page_instance(); });
  registerModuleWindow("blank_pdf", [] { return blank_pdf_instance(); });
  registerModuleWindow("duplicate", [] { return duplicate_instance(); });
  registerModuleWindow("list_pdf", [] { return list_pdf_instance(); });
  registerModuleWindow("pdf_info", [] { return pdf_info_instance(); });
  registerModuleWindow("ss_perfect", [] { return ss_perfect_instance(); });
  registerModuleWindow("defaults", [] { return defaults_instance(); });
  registerModuleWindow("script", [] { return script_instance(); });
  // The script runner presses the launcher's step buttons and shows a recording on it.
  launcher_steps().press = [](const std::string& step) {
    // Looked up on every press instead of captured once, so the hook keeps no pointer that could
    // outlast the launcher window.
    main_menu* m = main_menu_instance();
    // Steps are compared in exact case and a word outside this chain presses nothing: "save"
    // clicks save_button, "Save" falls through every test.
    if (step == "info") m->info_button->click();
    else if (step == "wait") m->wait_button->click();
    else if (step == "save") m->save_button->click();
    else if (step == "recall") m->recall_button->click();
    else if (step == "base") m->base_button->click();
    else if (step == "new") m->new_button->click();
  };
  launcher_steps().show_recording = [] { main_menu_instance()->show_recording(); };
}
