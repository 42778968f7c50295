#include "common/common.h"
#include "common/prompter.h"

namespace common {

namespace fs = std::filesystem;

namespace {

StringList split_fields(const std::string& text, char sep) {
  StringList out;
  std::size_t start = 0;
  while (true) {
    auto p = text.find(sep, start);
    out.push_back(text.substr(start, p == std::string::npos ? std::string::npos : p - start));
    if (p == std::string::npos) break;
    start = p + 1;
  }
  return out;
}

bool contains_ci(const std::string& text, const std::string& word) {
  if (word.size() > text.size()) return false;
  for (std::size_t i = 0; i + word.size() <= text.size(); ++i)
    if (equals_ci(text.substr(i, word.size()), word)) return true;
  return false;
}

}  // namespace

void load_defaults_file() {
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

  default_font.clear();
  default_font_style.clear();
  default_font_size = 10;

  StringList lines = split_lines(text);
  std::size_t first = 0;
  if (!lines.empty() && contains_ci(lines[0], "default_font~")) {
    const std::string& line = lines[0];
    auto t1 = line.find('~');
    auto t2 = line.find('~', t1 + 1);
    StringList f = split_fields(line.substr(t1 + 1, t2 == std::string::npos ? std::string::npos
                                                                            : t2 - t1 - 1),
                                ',');
    default_font = f.size() > 0 ? f[0] : "";
    default_font_style = f.size() > 1 ? f[1] : "";
    double size = f.size() > 2 ? val(f[2]) : 0;
    // Cut toward zero; a size no font could have is kept within range rather than overflowing.
    if (size > 1e9) size = 1e9;
    if (size < -1e9) size = -1e9;
    default_font_size = static_cast<std::int64_t>(size);
    first = 1;
  }

  std::string current_name, record;
  bool sheet = false;
  auto flush = [&] {
    if (record.empty()) return;
    (sheet ? sheet_records : plate_records).push_back(record);
  };
  for (std::size_t i = first; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    std::string name = line.substr(0, line.find(':'));
    // A line without a name (an empty line, or one starting with ":") would give a preset no
    // one can pick and could put the name and record lists out of step: skip it.
    if (name.empty()) continue;
    if (!equals_ci(name, current_name)) {
      flush();
      StringList fields = split_fields(line, ':');
      sheet = fields.size() > 2 && equals_ci(fields[2], "sheet");
      (sheet ? sheet_names : plate_names).push_back(name);
      current_name = name;
      record = line;
    } else {
      record += '\r';
      record += line;
    }
  }
  flush();
}

}  // namespace common
