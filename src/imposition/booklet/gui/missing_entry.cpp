/*
 * While a script runs and its step has not already failed, walks the batch in order and stops at
 * the first empty name, reporting its position counted from 1.
 */
#include "imposition/booklet/gui/missing_entry.h"

#include "common/common.h"
#include "common/prompter.h"
#include "common/step_params.h"

bool missing_entry_stops_run(const std::string& module) {
  if (!common::equals_ci(common::script_mode, "r") || common::script_step_failed) return false;
  for (std::size_t i = 0; i < common::input_files.size(); ++i) {
    if (common::input_files[i].empty()) {
      prompter().message("The script stopped at the " + module + " step: entry " + std::to_string(i + 1) +
                         " of the batch names no file.");
      return true;
    }
  }
  return false;
}
