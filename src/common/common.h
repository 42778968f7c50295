#pragma once
// The program's one global module: the run state every window shares and the helpers every
// tool calls. Plain globals on purpose: windows read and assign them by name, all on the GUI
// thread (the launcher's start-up work only assigns `common::pdf`).
//
// Conventions:
// - Texts are std::string in UTF-8. Text comparisons of names ignore case (ASCII).
// - A file reference is a std::filesystem::path; an empty path stands for "no file".
// - Lists exist, empty, from start-up on and are changed in place.
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "pdf/pdf_engine.h"

namespace common {

using Path = std::filesystem::path;
using PathList = std::vector<Path>;
using StringList = std::vector<std::string>;

// ---------------------------------------------------------------------------------------------
// Script streams.

// Reads a script file line by line; a line ends at CR, LF or CR LF.
class ScriptReader {
 public:
  bool open(const Path& path);  // false when the file cannot be read
  bool is_open() const { return open_; }
  bool eof() const;         // true when no line is left (or nothing is open)
  std::string read_line();  // "" at the end
  void close();

 private:
  std::string text_;
  std::size_t pos_ = 0;
  bool open_ = false;
};

// Writes a script file. Every write_line rewrites the whole file through write_file_atomic,
// so the file on disk is always complete (scripts are a few dozen lines). Lines end in LF.
class ScriptWriter {
 public:
  // append = false starts an empty file (created at once); true keeps the existing lines.
  bool open(const Path& path, bool append);
  bool is_open() const { return open_; }
  bool write_line(const std::string& line);  // false when the file could not be written
  void close();
  const Path& path() const { return path_; }

 private:
  Path path_;
  std::string text_;
  bool open_ = false;
};

// ---------------------------------------------------------------------------------------------
// Batch and script state.

extern PathList input_files;     // the batch of the current run, in order
extern PathList saved_files;     // put aside by a "save" step
extern Path base_file;           // remembered by a "new" step; empty = none
extern std::string script_mode;  // "" none, "n" recording, "r" running
extern ScriptReader script_in;   // the script being run (or loaded for editing)
extern ScriptWriter script_out;  // the script being written
extern Path script_file;         // the script selected in the script window
extern bool script_wait;
extern StringList script_var_names;   // without braces
extern StringList script_var_values;  // parallel to script_var_names
extern StringList open_modules;       // class names of the open tool windows, in opening order
extern bool view_imposed;

// The one PDF engine. The launcher creates it at start-up (`pdf = std::make_unique<PdfEngine>()`);
// engine() returns it and creates it first if nobody has, so a run never finds it missing.
// Create it on the GUI thread before starting any other work that touches it.
// It is deliberately not destroyed at exit: QPDF's own statics may be gone by then. Call
// pdf.reset() before leaving main() to release it earlier.
extern std::unique_ptr<PdfEngine>& pdf;
PdfEngine& engine();

// ---------------------------------------------------------------------------------------------
// Unit, tolerance and the launcher's settings.

extern std::string unit;        // "mm", "in", "cm" or "pt" ("" until the launcher opens)
extern StringList unit_names;   // set by the launcher: "mm", "in", "cm", "pt"
extern double tolerance;        // points
extern std::string saved_unit;  // as read from pref.txt; "" without one
extern double saved_tolerance;
extern bool saved_view_imposed;
extern bool save_prefs;

// ---------------------------------------------------------------------------------------------
// Identity.

extern std::string app_name;      // "Plivane"
extern std::string version_text;  // "1.0.8"
extern std::string bit_suffix;    // stays empty
extern std::string copyright_text;

// ---------------------------------------------------------------------------------------------
// Data folder entries (set by the launcher's opening).

extern Path defaults_file;               // <data>/defaults.txt
extern Path pref_file;                   // <data>/pref.txt
extern Path plate_desc_file;             // <data>/plate_desc.txt
extern Path scripts_folder;              // <data>/scripts
extern Path start_pdf_file;              // <data>/start_pdfo.pdf
extern const std::string start_pdf_hex;  // the 334-byte start PDF, 668 upper-case hex digits

// $XDG_DATA_HOME/<app> (default ~/.local/share/<app>); <app> is app_name, "Plivane" when empty.
Path data_folder();
// The XDG desktop directory (XDG_DESKTOP_DIR from user-dirs.dirs, else ~/Desktop).
Path desktop_folder();
// Where file dialogs start: the desktop folder when it exists, else the home folder.
Path dialog_folder();

// ---------------------------------------------------------------------------------------------
// Presets and fonts.
//
// A preset record (`sheet_records[i]`, `plate_records[i]`) is the preset's lines exactly as in
// defaults.txt, joined by "\r", without a line end at its end; each line is
// name ":" key ":" value, the first one name ":type:sheet" or name ":type:plate".
// sheet_names[i] names sheet_records[i]; likewise for plates. Split a record with split_lines.

extern StringList sheet_names;
extern StringList sheet_records;
extern StringList plate_names;
extern StringList plate_records;
extern std::string default_font;
extern std::string default_font_style;
extern std::int64_t default_font_size;
extern StringList font_names;   // installed fonts
extern StringList font_styles;  // "Normal", "Bold", "Italic", "BoldItalic"

// ---------------------------------------------------------------------------------------------
// Values handed to a dialog and back.

extern std::string user_input;
extern std::string input_text;
extern std::string variables_text;
extern std::string variables_title;
extern std::string custom_cmyk;

// ---------------------------------------------------------------------------------------------
// Folder-tree scratch lists (delete_folder_tree / collect_folder_tree).

extern PathList tree_files;
extern PathList tree_folders;

// ---------------------------------------------------------------------------------------------
// Margin data of the resize tool: nothing assigns these; they stay empty for the whole run.

extern Path margin_source;
extern StringList page_alignments;
extern StringList alignment_names;
extern std::vector<double> white_left;
extern std::vector<double> white_right;
extern std::vector<double> white_top;
extern std::vector<double> white_bottom;

// ---------------------------------------------------------------------------------------------
// Name lists (case ignored).

bool equals_ci(const std::string& a, const std::string& b);
// Position of text in list, ignoring case; -1 when absent.
int index_of(const StringList& list, const std::string& text);
// Removes the first entry equal to text (case ignored); false when there was none.
bool remove_first(StringList& list, const std::string& text);

// ---------------------------------------------------------------------------------------------
// Numbers and units.

// The leading number of a text (optional sign, digits, at most one "."); 0 when none.
// Leading blanks are skipped.
double val(const std::string& text);
// Format "-0." + `decimals` zeros: rounded, "." as the point, no grouping, "-" only when the
// shown value is not zero.
std::string format_fixed(double value, int decimals);
// Plain decimal text that reads back (with val) to exactly `value`.
std::string number_text(double value);

bool is_unit_name(const std::string& name);  // "mm", "in", "cm", "pt", any case
// The unit to use for a stored or typed unit name: the lower-case name, "mm" when unknown.
std::string valid_unit(const std::string& name);

double round_to(double value, int decimals);
std::string to_pt_str(double v);      // current unit -> points, number text; "" for no unit
std::string to_pt_abs_str(double v);  // the same, absolute value
// A length typed in the current unit as points rounded to two decimals, sign dropped / kept.
double length_pt(const std::string& text);
double signed_length_pt(const std::string& text);
std::string mm_to_pt_str(double mm);    // round_to(mm / 25.4 * 72, 2), number text
std::string mm_to_pt_fmt(double mm);    // mm / 25.4 * 72 in "-0.00"
double pt_to_unit(double pt);           // points -> current unit, 2 decimals; 0 for no unit
std::string pt_to_unit_fmt(double pt);  // the same in "-0.00"; "" for no unit
// A measure text ("12", "12.5mm", "3 in") in the current unit, "-0.00"; "" or "0" as the
// rules say ("" for a unit name alone, "0" for an unrecognised ending).
std::string parse_measure(const std::string& text);
std::string parse_measure_prec(const std::string& text, int decimals);

// ---------------------------------------------------------------------------------------------
// File types.

struct FileType {
  std::string label;       // shown in dialogs, e.g. "PDF"
  std::string name;        // "application/pdf", "text/plain", "template", "script", "image/jpeg"
  std::string extensions;  // ".pdf" or ".jfif;.jpe;.jpeg;.jpg"
  std::string mac_type, mac_creator, mime_type;
  bool imported = true;
  std::string conforms_to, uti;

  StringList extension_list() const;     // ".pdf", ...
  bool matches(const Path& path) const;  // extension belongs to the type, case ignored
  std::string dialog_filter() const;     // Qt name filter, e.g. "PDF (*.pdf *.PDF *.Pdf)"
};

void register_file_types();  // idempotent; the getters register on first use as well
const FileType& pdf_file_type();
const FileType& text_file_type();
const FileType& template_file_type();
const FileType& script_file_type();
const FileType& jpeg_file_type();
std::string all_file_types();  // "application/pdf;text/plain;template;script;image/jpeg"
// Qt name filter for type names joined by ";" (unknown names are skipped).
std::string dialog_filter(const std::string& type_names);
// True when path belongs to one of the types named (names joined by ";"), case ignored.
bool matches_type(const Path& path, const std::string& type_names);

// ---------------------------------------------------------------------------------------------
// Page lists, script variables, text helpers.

// Replaces "{name}" by the script variable's value (case ignored); unknown names vanish.
std::string expand_variables(const std::string& text);
std::string repeat_text(const std::string& text, std::int64_t count);
std::string unify_line_ends(const std::string& text);
StringList split_lines(const std::string& text);  // "" gives one empty line
// Every field between separators, empty ones included ("" gives one empty field).
StringList split(const std::string& text, char sep);
// The names one after another, `separator` between each two: "a.pdf, b.pdf".
std::string joined(const StringList& names, const std::string& separator = ", ");
// Every `from` in `text` (exact case) replaced by `to`, left to right.
std::string replace_all(std::string text, const std::string& from, const std::string& to);
// A colour text ("c m y k", fields cut at single blanks) as four numbers; a missing or
// non-numeric field gives 0, so "None" or "" give 0 0 0 0.
std::array<double, 4> cmyk_of(const std::string& text);
// Registration colour, all four inks at 100 %: what printer's marks are printed in.
inline constexpr std::array<double, 4> kRegistration{1, 1, 1, 1};
// The colour of a printer's mark or sheet text from its colour text. A text that does not open
// with a number ("None", "Random", "Gradient", "") gives registration colour, so a mark the
// operator switched on always prints; the text itself stays as it is in presets and recorded
// steps. A text that opens with a number reads as cmyk_of reads it, "0 0 0 0" included.
std::array<double, 4> mark_cmyk(const std::string& text);
bool variant_to_bool(const std::string& value);  // "1" (or a value reading as 1) is true
std::string bool_to_flag(bool flag);             // "1" / "0"
std::string today_dmy();                         // "05-03-2024"

// ---------------------------------------------------------------------------------------------
// Questions and folder deletion (messages through prompter()).

bool ask_yes_no(const std::string& question);
bool confirm_yes_no(const std::string& question);
// Deletes folder and everything below it; symbolic links are removed as links, never followed.
// False (after a message) when something could not be deleted or folder is not a folder.
bool delete_folder_tree(const Path& folder);
void collect_folder_tree(const Path& item);

// ---------------------------------------------------------------------------------------------
// Defaults file: reads `defaults_file` into the font values and the preset lists.

void load_defaults_file();

// One line of a preset record: its key, its value as stored and that value re-expressed in the
// current unit from the record's own unit (its "pref_unit" line, in force from where it stands).
// `complete` is false for a line that holds no value field.
struct PresetItem {
  std::string key, value, converted;
  bool complete = true;
};
// The lines of `record` that belong to the preset shown as `name` (case ignored), in order.
std::vector<PresetItem> preset_items(const std::string& record, const std::string& name);

// ---------------------------------------------------------------------------------------------
// Sheet drawing helpers, on the current page of engine() (or the engine given).

void draw_colour_bar(double x, double y, double angle, double margin);
void draw_colour_bar(PdfEngine& target, double x, double y, double angle, double margin);
void rotate_coords(std::int64_t angle, double w, double h);
void rotate_coords(PdfEngine& target, std::int64_t angle, double w, double h);
double sin_deg(double degrees);
double cos_deg(double degrees);

// ---------------------------------------------------------------------------------------------
// Roman numerals and least common multiple.

// 1..1000 as a numeral, upper case when style starts with "R", else lower case; "" for 0;
// "?" above 1000 or below 0.
std::string roman_numeral(std::int64_t n, const std::string& style);
std::int64_t lcm(std::int64_t a, std::int64_t b);

// ---------------------------------------------------------------------------------------------
// Output names and program files.

// The file name without its final ".pdf" (any case); other names keep their extension.
std::string name_without_extension(const Path& path);
// input's folder / (name_without_extension(input) + suffix).
Path output_path(const Path& input, const std::string& suffix);
// Writes contents to a temporary file beside path and renames it over path; false on failure
// (the old file is then untouched and no temporary file is left).
bool write_file_atomic(const Path& path, const std::string& contents);
// Reads a whole file; false when it cannot be read.
bool read_file(const Path& path, std::string& contents);

}  // namespace common
