/*
 * Fills the global font values and preset lists from the defaults file, and breaks a single preset
 * record into items for display in the current unit.
 */
#include "common/common.h"
#include "common/defaults_format.h"
#include "common/prompter.h"

namespace common {

namespace fs = std::filesystem;

void load_defaults_file() {
  // Cleared before any early return, so a missing or unreadable file leaves no presets, while the
  // font values keep what they held.
  sheet_names.clear();
  sheet_records.clear();
  plate_names.clear();
  plate_records.clear();

  std::error_code ec;
  if (defaults_file.empty() || !fs::exists(defaults_file, ec)) return;
  std::string text;
  if (!read_file(defaults_file, text)) {
    prompter().message("Unable to open defaults folder");
    return;
  }

  DefaultsData data = parse_defaults_text(text);
  default_font = data.has_font ? data.font.name : "";
  default_font_style = data.has_font ? data.font.style : "";
  default_font_size = data.has_font ? data.font.size : 10;
  sheet_names = std::move(data.sheet_names);
  sheet_records = std::move(data.sheet_records);
  plate_names = std::move(data.plate_names);
  plate_records = std::move(data.plate_records);
}

std::vector<PresetItem> preset_items(const std::string& record, const std::string& name) {
  std::vector<PresetItem> items;
  std::string record_unit;
  for (const std::string& line : split_lines(record)) {
    const StringList f = split(line, ':');
    if (!equals_ci(f[0], name)) continue;
    PresetItem item;
    item.key = f.size() > 1 ? f[1] : "";
    item.value = f.size() > 2 ? f[2] : "";
    item.complete = f.size() > 2;
    // Converted before record_unit is updated, so a unit counts only for later lines: after
    // "A:pref_unit:mm", the line "A:width:12" is measured as "12mm".
    item.converted = parse_measure(item.value + record_unit);
    if (equals_ci(item.key, "pref_unit")) record_unit = item.value;
    items.push_back(std::move(item));
  }
  return items;
}

}  // namespace common
