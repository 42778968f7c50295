#pragma once
// The defaults file (format in common/defaults_format.h): presets of fourteen "name:key:value"
// lines, the standard sizes, and the exported form: the header line "Plivane Defaults"
// followed by the same content.
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "common/common.h"
#include "common/defaults_format.h"

namespace presets {

using common::defaults_text;
using common::DefaultsData;
using common::DefaultsFont;
using common::font_line;
using common::is_font_line;
using common::parse_defaults_text;
using common::parse_font_line;

inline constexpr const char* kExportHeader = "Plivane Defaults";
inline constexpr const char* kExportName = "plivane defaults.txt";

// The record keys, in the order every record carries them.
inline constexpr std::array<const char*, 14> kRecordKeys = {
    "type",  "pref_unit", "pl_wd",  "pl_ht", "pl_o",         "pl_g",         "sh_wd",
    "sh_ht", "prt_wd",    "prt_ht", "bleed", "bleed_length", "bleed_offset", "cut_mark_color"};

// Exported form. parse_export_text returns false, leaving `out` untouched, when the first
// line is not the header (letter case ignored).
std::string export_text(const DefaultsData& data);
bool parse_export_text(const std::string& text, DefaultsData& out);

// The shared globals as a DefaultsData, and back. apply_defaults replaces the four preset
// lists, and the font values only when data.has_font.
DefaultsData current_defaults();
void apply_defaults(const DefaultsData& data);

enum class ReadStatus { Read, Missing, Unreadable };
ReadStatus read_defaults_file(const common::Path& path, DefaultsData& out);
// Written through a temporary file; false when it could not be written (the old file stays).
bool save_defaults_file(const common::Path& path, const DefaultsData& data);

// Builds a record from its fourteen values in kRecordKeys order.
std::string build_record(const std::string& name, const std::array<std::string, 14>& values);
// The (key, value) pairs of the record's lines that carry `name` (case ignored), in order.
// The value is the text between the second and the third ":".
std::vector<std::pair<std::string, std::string>> record_entries(const std::string& record, const std::string& name);

// A name the record format can carry: not empty, no ":", CR or LF.
bool valid_preset_name(const std::string& name);

struct StandardSize {
  const char* name;
  const char* sh_wd;
  const char* sh_ht;
  const char* prt_wd;
  const char* prt_ht;
  const char* bleed;
  const char* bleed_length;
  const char* bleed_offset;
};
// A5, A4, A3 and 19x26, in the order the standard-sizes popup lists them.
const std::array<StandardSize, 4>& standard_sizes();

}  // namespace presets
