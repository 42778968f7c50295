/*
 * Moves preset defaults between the program's shared globals, a defaults file and an export text,
 * and builds and reads the records that hold a preset's values. DefaultsData is the form in
 * between: it is filled from the globals or parsed from text, then written out or applied back.
 * The export text is the defaults text with one header line in front, by which an import is
 * recognised.
 */
#include "presets/defaults_file.h"

#include <filesystem>

namespace presets {

namespace {

constexpr const char* kLineEnd = "\r\n";

}  // namespace

std::string export_text(const DefaultsData& data) {
  return std::string(kExportHeader) + kLineEnd + defaults_text(data);
}

bool parse_export_text(const std::string& text, DefaultsData& out) {
  common::StringList lines = common::split_lines(text);
  // Without the header, `out` is left as it was. Letter case in the header does not matter.
  if (lines.empty() || !common::equals_ci(lines[0], kExportHeader)) return false;
  // Parsing starts at index 1, past the header line.
  out = common::parse_defaults_lines(lines, 1);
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
  // Data without a font leaves the current default font alone, whereas the four lists are replaced
  // even when the new ones are empty.
  if (data.has_font) {
    common::default_font = data.font.name;
    common::default_font_style = data.font.style;
    common::default_font_size = data.font.size;
  }
}

ReadStatus read_defaults_file(const common::Path& path, DefaultsData& out) {
  std::error_code ec;
  // With `ec` given, exists() returns false on an error instead of throwing, so a path that cannot
  // be examined also counts as Missing.
  if (path.empty() || !std::filesystem::exists(path, ec)) return ReadStatus::Missing;
  std::string text;
  if (!common::read_file(path, text)) return ReadStatus::Unreadable;
  out = parse_defaults_text(text);
  return ReadStatus::Read;
}

bool save_defaults_file(const common::Path& path, const DefaultsData& data) {
  // Written without the export header; read_defaults_file checks for none.
  return common::write_file_atomic(path, defaults_text(data));
}

// Values are matched to kRecordKeys by position, so their order must follow the keys. The result
// is lines of the form name:key:value, parted by a lone carriage return with none after the last.
std::string build_record(const std::string& name, const std::array<std::string, 14>& values) {
  std::string record;
  for (std::size_t i = 0; i < kRecordKeys.size(); ++i) {
    if (i) record += '\r';
    record += name + ":" + kRecordKeys[i] + ":" + values[i];
  }
  return record;
}

std::vector<std::pair<std::string, std::string>> record_entries(const std::string& record, const std::string& name) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const std::string& line : common::split_lines(record)) {
    common::StringList f = common::split(line, ':');
    if (!common::equals_ci(f[0], name)) continue;
    // A line that lacks its key or value still gives an entry, with empty text for what is absent.
    out.emplace_back(f.size() > 1 ? f[1] : "", f.size() > 2 ? f[2] : "");
  }
  return out;
}

bool valid_preset_name(const std::string& name) {
  // A colon parts the fields of a record line and a line break parts the lines, so either inside a
  // name would break the record: "A:B" would read back as name "A" with key "B".
  return !name.empty() && name.find_first_of(":\r\n") == std::string::npos;
}

// The table is built on the first call and lives until the program ends, so callers may keep the
// reference.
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
