/*
 * Converts between the text of a defaults file and DefaultsData. Reading takes an optional font
 * line first, then gathers neighbouring lines of one name into a record and files it under sheets
 * or plates. Writing puts the font line first and the stored records after it unchanged.
 */
#include "common/defaults_format.h"

namespace common {

namespace {
constexpr const char* kLineEnd = "\r\n";
}

std::string font_line(const DefaultsFont& font) {
  return "default_font~" + font.name + "," + font.style + "," + std::to_string(font.size);
}

// Accepts the marker anywhere in the line, not just at its start.
bool is_font_line(const std::string& line) {
  std::string lower = line;
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower.find("default_font~") != std::string::npos;
}

// "default_font~Arial,Bold,12" gives Arial, Bold and 12. Missing fields become empty or 0, and a
// line without "~" gives an empty font of size 0.
DefaultsFont parse_font_line(const std::string& line) {
  DefaultsFont font;
  auto t1 = line.find('~');
  if (t1 == std::string::npos) return font;
  auto t2 = line.find('~', t1 + 1);
  StringList f = split(line.substr(t1 + 1, t2 == std::string::npos ? std::string::npos : t2 - t1 - 1), ',');
  font.name = f.size() > 0 ? f[0] : "";
  font.style = f.size() > 1 ? f[1] : "";
  double size = f.size() > 2 ? val(f[2]) : 0;
  // Cut toward zero; an absurd size is held in range instead of overflowing.
  if (size > 1e9) size = 1e9;
  if (size < -1e9) size = -1e9;
  font.size = static_cast<std::int64_t>(size);
  return font;
}

DefaultsData parse_defaults_lines(const StringList& lines, std::size_t first) {
  DefaultsData out;
  if (first < lines.size() && is_font_line(lines[first])) {
    out.has_font = true;
    out.font = parse_font_line(lines[first]);
    ++first;
  }
  std::string current_name, record;
  bool sheet = false;
  // Uses the current value of sheet, so it must run before sheet is set for the next preset. The
  // record is empty only before the first preset.
  auto flush = [&] {
    if (record.empty()) return;
    (sheet ? out.sheet_records : out.plate_records).push_back(record);
  };
  for (std::size_t i = first; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    std::string name = line.substr(0, line.find(':'));
    // A nameless line would make a preset nobody can pick and could put a name list and its
    // records out of step.
    if (name.empty()) continue;
    // Only neighbouring lines are joined: names A, B, A give three presets, two of them called A.
    if (!equals_ci(name, current_name)) {
      flush();
      StringList fields = split(line, ':');
      sheet = fields.size() > 2 && equals_ci(fields[2], "sheet");
      (sheet ? out.sheet_names : out.plate_names).push_back(name);
      current_name = name;
      record = line;
    } else {
      record += '\r';
      record += line;
    }
  }
  // The last record has no following name to trigger its flush; without this call its name would
  // stand in the list with no record.
  flush();
  return out;
}

DefaultsData parse_defaults_text(const std::string& text) { return parse_defaults_lines(split_lines(text)); }

std::string defaults_text(const DefaultsData& data) {
  // Written even when has_font is false, so the output always opens with a font line.
  std::string out = font_line(data.font) + kLineEnd;
  for (const auto& r : data.sheet_records) out += r + kLineEnd;
  for (const auto& r : data.plate_records) out += r + kLineEnd;
  return out;
}

}  // namespace common
