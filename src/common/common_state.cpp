/*
 * Holds the storage for run state that the windows share, plus the case-blind list helpers. The
 * variables start empty, zero or false and wait for other code to fill them; start_pdf_hex is the
 * exception, a constant worked out at start-up by passing the built-in PDF bytes through to_hex.
 * The helpers build on each other: remove_first finds its entry with index_of, which compares with
 * equals_ci.
 */
#include "common/common.h"

#include <string_view>

namespace common {

PathList input_files;
PathList saved_files;
Path base_file;
std::string script_mode;
ScriptReader script_in;
ScriptWriter script_out;
Path script_file;
bool script_wait = false;
StringList script_var_names;
StringList script_var_values;
StringList open_modules;
bool view_imposed = false;

std::string unit;
StringList unit_names;
double tolerance = 0;
std::string saved_unit;
double saved_tolerance = 0;
bool saved_view_imposed = false;
bool save_prefs = false;

std::string app_name;
std::string version_text;
std::string bit_suffix;
std::string copyright_text;

Path defaults_file;
Path pref_file;
Path plate_desc_file;
Path scripts_folder;
Path start_pdf_file;

namespace {
// One empty A4 page; the xref offsets match the bytes exactly, so keep every CR and the one LF.
constexpr std::string_view kStartPdf =
    "%PDF-1.5\r"
    "1 0 obj\r"
    "<</Type /Catalog /Pages 2 0 R>>\r"
    "endobj\r"
    "2 0 obj\r"
    "<</Count 1/Type/Pages/Kids[3 0 R]>>\r"
    "endobj\r"
    "3 0 obj\r"
    "<</Parent 2 0 R/Contents []/MediaBox[0.0 0.0 595.28 841.89]/Type/Page>>\r"
    "endobj\r"
    "xref\r"
    "0 4\n"
    "0000000000 65535 f \r"
    "0000000009 00000 n \r"
    "0000000056 00000 n \r"
    "0000000107 00000 n \r"
    "trailer\r"
    "<</Size 4 /Root 1 0 R>>\r"
    "startxref\r"
    "194\r"
    "%%EOF";

// Writes the high four bits first, so "%" (0x25) becomes "25". The loop variable is unsigned
// because a plain char may be negative from 0x80 up, and c >> 4 would then index before the
// digits.
std::string to_hex(std::string_view bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}
}  // namespace

// Computed during static initialisation, so initialisers of globals in other source files must not
// read it: the order between source files is not fixed. kStartPdf is constexpr and therefore ready
// in time.
const std::string start_pdf_hex = to_hex(kStartPdf);

StringList sheet_names;
StringList sheet_records;
StringList plate_names;
StringList plate_records;
std::string default_font;
std::string default_font_style;
std::int64_t default_font_size = 0;
StringList font_names;
StringList font_styles;

std::string user_input;
std::string input_text;
std::string variables_text;
std::string variables_title;
std::string custom_cmyk;

PathList tree_files;
PathList tree_folders;

Path margin_source;
StringList page_alignments;
StringList alignment_names;
std::vector<double> white_left;
std::vector<double> white_right;
std::vector<double> white_top;
std::vector<double> white_bottom;

namespace {
// Changes A to Z only, whatever the locale. Bytes of multi-byte UTF-8 characters pass unchanged,
// so accented letters still compare by exact case.
char lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }
}  // namespace

bool equals_ci(const std::string& a, const std::string& b) {
  // Lowering never changes a length, so unequal sizes settle the answer; the check also keeps b[i]
  // in range below.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

int index_of(const StringList& list, const std::string& text) {
  for (std::size_t i = 0; i < list.size(); ++i)
    if (equals_ci(list[i], text)) return static_cast<int>(i);
  return -1;
}

// With "a", "B", "b" and the text "b", only "B" goes. Later entries move down one place, so a list
// kept parallel to this one must lose the same position.
bool remove_first(StringList& list, const std::string& text) {
  int i = index_of(list, text);
  if (i < 0) return false;
  list.erase(list.begin() + i);
  return true;
}

}  // namespace common
