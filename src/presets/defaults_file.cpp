#include "presets/defaults_file.h"

#include <filesystem>

namespace presets {

namespace {

constexpr const char* kLineEnd = "\r\n";

common::StringList split_at(const std::string& text, char sep) {
  common::StringList out;
  std::size_t start = 0;
  while (true) {
    auto p = text.find(sep, start);
    out.push_back(text.substr(start, p == std::string::npos ? std::string::npos : p - start));
    if (p == std::string::npos) break;
    start = p + 1;
  }
  return out;
}

std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// The third ":"-field of a line ("" when it has fewer).
std::string third_field(const std::string& line) {
  common::StringList f = split_at(line, ':');
  return f.size() > 2 ? f[2] : std::string();
}

// Groups preset lines into records: consecutive lines of one name (case ignored) are one
// preset, typed by the third field of its first line.
void group_presets(const common::StringList& lines, std::size_t first, DefaultsData& out) {
  std::string current_name, record;
  bool sheet = false;
  auto flush = [&] {
    if (record.empty()) return;
    (sheet ? out.sheet_records : out.plate_records).push_back(record);
  };
  for (std::size_t i = first; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    std::string name = line.substr(0, line.find(':'));
    // A nameless line (blank, or starting with ":") would make a preset nobody can pick and
    // could put a name list and its records out of step: skip it, as the start-up loader does.
    if (name.empty()) continue;
    if (!common::equals_ci(name, current_name)) {
      flush();
      sheet = common::equals_ci(third_field(line), "sheet");
      (sheet ? out.sheet_names : out.plate_names).push_back(name);
      current_name = name;
      record = line;
    } else {
      record += '\r';
      record += line;
    }
  }
  flush();
}

void parse_body(const common::StringList& lines, std::size_t first, DefaultsData& out) {
  if (first < lines.size() && is_font_line(lines[first])) {
    out.has_font = true;
    out.font = parse_font_line(lines[first]);
    ++first;
  }
  group_presets(lines, first, out);
}

}  // namespace

std::string font_line(const DefaultsFont& font) {
  return "default_font~" + font.name + "," + font.style + "," + std::to_string(font.size);
}

bool is_font_line(const std::string& line) {
  return lower(line).find("default_font~") != std::string::npos;
}

DefaultsFont parse_font_line(const std::string& line) {
  DefaultsFont font;
  auto t1 = line.find('~');
  if (t1 == std::string::npos) return font;
  auto t2 = line.find('~', t1 + 1);
  std::string body = line.substr(t1 + 1, t2 == std::string::npos ? std::string::npos : t2 - t1 - 1);
  common::StringList f = split_at(body, ',');
  font.name = f.size() > 0 ? f[0] : "";
  font.style = f.size() > 1 ? f[1] : "";
  double size = f.size() > 2 ? common::val(f[2]) : 0;
  // Cut toward zero; an absurd size is held in range instead of overflowing.
  if (size > 1e9) size = 1e9;
  if (size < -1e9) size = -1e9;
  font.size = static_cast<std::int64_t>(size);
  return font;
}

DefaultsData parse_defaults_text(const std::string& text) {
  DefaultsData data;
  parse_body(common::split_lines(text), 0, data);
  return data;
}

std::string defaults_text(const DefaultsData& data) {
  std::string out = font_line(data.font) + kLineEnd;
  for (const auto& r : data.sheet_records) out += r + kLineEnd;
  for (const auto& r : data.plate_records) out += r + kLineEnd;
  return out;
}

std::string export_text(const DefaultsData& data) {
  return std::string(kExportHeader) + kLineEnd + defaults_text(data);
}

bool parse_export_text(const std::string& text, DefaultsData& out) {
  common::StringList lines = common::split_lines(text);
  if (lines.empty() || !common::equals_ci(lines[0], kExportHeader)) return false;
  DefaultsData data;
  parse_body(lines, 1, data);
  out = std::move(data);
  return true;
}

DefaultsData current_defaults() {
  DefaultsData d;
  d.has_font = true;
  d.font = {common::default_font, common::default_font_style, common::default_font_size};
  d.sheet_names = common::sheet_names;
  d.sheet_records = common::sheet_records;
  d.plate_names = common::plate_names;
  d.plate_records = common::plate_records;
  return d;
}

void apply_defaults(const DefaultsData& data) {
  // The lists are changed in place: other windows may hold on to them.
  common::sheet_names.assign(data.sheet_names.begin(), data.sheet_names.end());
  common::sheet_records.assign(data.sheet_records.begin(), data.sheet_records.end());
  common::plate_names.assign(data.plate_names.begin(), data.plate_names.end());
  common::plate_records.assign(data.plate_records.begin(), data.plate_records.end());
  if (data.has_font) {
    common::default_font = data.font.name;
    common::default_font_style = data.font.style;
    common::default_font_size = data.font.size;
  }
}

ReadStatus read_defaults_file(const common::Path& path, DefaultsData& out) {
  std::error_code ec;
  if (path.empty() || !std::filesystem::exists(path, ec)) return ReadStatus::Missing;
  std::string text;
  if (!common::read_file(path, text)) return ReadStatus::Unreadable;
  out = parse_defaults_text(text);
  return ReadStatus::Read;
}

bool save_defaults_file(const common::Path& path, const DefaultsData& data) {
  return common::write_file_atomic(path, defaults_text(data));
}

std::string build_record(const std::string& name, const std::array<std::string, 14>& values) {
  std::string record;
  for (std::size_t i = 0; i < kRecordKeys.size(); ++i) {
    if (i) record += '\r';
    record += name + ":" + kRecordKeys[i] + ":" + values[i];
  }
  return record;
}

std::vector<std::pair<std::string, std::string>> record_entries(const std::string& record,
                                                                const std::string& name) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const std::string& line : common::split_lines(record)) {
    common::StringList f = split_at(line, ':');
    if (!common::equals_ci(f[0], name)) continue;
    out.emplace_back(f.size() > 1 ? f[1] : "", f.size() > 2 ? f[2] : "");
  }
  return out;
}

bool valid_preset_name(const std::string& name) {
  return !name.empty() && name.find_first_of(":\r\n") == std::string::npos;
}

const std::array<StandardSize, 4>& standard_sizes() {
  // The 19x26 offset carries its unit like the others, so it means 1 mm in every unit.
  static const std::array<StandardSize, 4> sizes = {{
      {"A5", "148.50mm", "210.00mm", "148.50mm", "210.00mm", "0.00", "1.00mm", "1.00mm"},
      {"A4", "210.00mm", "297.00mm", "210.00mm", "297.00mm", "0.00", "1.00mm", "1.00mm"},
      {"A3", "297.00mm", "420.00mm", "297.00mm", "420.00mm", "0.00", "1.00mm", "1.00mm"},
      {"19x26", "660.00mm", "480.00mm", "635.00mm", "455.00mm", "0.00", "1.00mm", "1.00mm"},
  }};
  return sizes;
}

}  // namespace presets
