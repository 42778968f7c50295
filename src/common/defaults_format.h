#pragma once
// The defaults file's format, read by the start-up loader and read and written by the presets
// window: a first line "default_font~" + name + "," + style + "," + size, then the sheet and
// plate presets. In memory a preset record is its "name:key:value" lines joined by "\r" (the
// form common::sheet_records and common::plate_records hold); on disk each record is followed
// by CR LF, so the lines inside a record end with a lone CR.
#include <cstdint>
#include <string>

#include "common/common.h"

namespace common {

struct DefaultsFont {
  std::string name;
  std::string style;
  std::int64_t size = 0;
};

// Everything a defaults file holds.
struct DefaultsData {
  bool has_font = false;  // the text began with a font line
  DefaultsFont font;
  StringList sheet_names, sheet_records;
  StringList plate_names, plate_records;
};

std::string font_line(const DefaultsFont& font);
bool is_font_line(const std::string& line);  // contains "default_font~", case ignored
DefaultsFont parse_font_line(const std::string& line);

// Reads lines[first..]: the font line when the first of them is one, then the presets.
// Consecutive lines of one name (case ignored) are one preset, a sheet preset when the third
// field of its first line is "sheet"; nameless lines (blank, or starting with ":") are skipped.
DefaultsData parse_defaults_lines(const StringList& lines, std::size_t first = 0);
DefaultsData parse_defaults_text(const std::string& text);
// The file's text: the font line, every sheet record, then every plate record, each + CR LF.
std::string defaults_text(const DefaultsData& data);

}  // namespace common
