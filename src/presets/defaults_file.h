#pragma once
// The defaults file: the default font line and the sheet and plate presets, each preset a
// record of fourteen "name:key:value" lines. In memory a record is its lines joined by "\r"
// (the form common::sheet_records and common::plate_records hold); on disk each record is
// followed by CR LF, so the lines inside a record end with a lone CR.
//
// The exported form is the header line "Plivane Defaults" followed by the same content.
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "common/common.h"

namespace presets {

struct DefaultsFont {
  std::string name;
  std::string style;
  std::int64_t size = 0;
};

// Everything a defaults file (or an exported one) holds.
struct DefaultsData {
  bool has_font = false;  // the file began with a font line
  DefaultsFont font;
  common::StringList sheet_names, sheet_records;
  common::StringList plate_names, plate_records;
};

inline constexpr const char* kExportHeader = "Plivane Defaults";
inline constexpr const char* kExportName = "plivane defaults.txt";

// The record keys, in the order every record carries them.
inline constexpr std::array<const char*, 14> kRecordKeys = {
    "type",  "pref_unit", "pl_wd", "pl_ht",        "pl_o",         "pl_g",          "sh_wd",
    "sh_ht", "prt_wd",    "prt_ht", "bleed", "bleed_length", "bleed_offset", "cut_mark_color"};

// "default_font~" + name + "," + style + "," + size.
std::string font_line(const DefaultsFont& font);
bool is_font_line(const std::string& line);  // contains "default_font~", case ignored
DefaultsFont parse_font_line(const std::string& line);

// Reads a defaults file's text: the font line when the first line is one, then the presets.
DefaultsData parse_defaults_text(const std::string& text);
// The file's text: the font line, every sheet record, then every plate record, each + CR LF.
std::string defaults_text(const DefaultsData& data);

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
std::vector<std::pair<std::string, std::string>> record_entries(const std::string& record,
                                                                const std::string& name);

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
