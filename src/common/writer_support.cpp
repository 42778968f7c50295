/*
 * Supports a writer's run from input PDF to output PDF: checks that can refuse the run, opening,
 * page selection and sizes, and the messages for the operator. open_input comes first; once it
 * returns a page count, the caller builds its pages and ends with close_output or fail_output.
 * OutputOfInput wraps that sequence and holds a guard on the engine between opening and closing.
 * Page sets are texts of page numbers separated by commas.
 */
#include "common/writer_support.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <unistd.h>
#include <cmath>

#include "common/prompter.h"

namespace writer {

std::string file_name(const common::Path& path) { return path.filename().string(); }

namespace {
// The engine's reason as the end of a message.
std::string reason(const PdfEngine& pdf) {
  std::string why = pdf.LastError();
  // This has to come before the test of the last character, since back() on an empty string is
  // undefined.
  if (why.empty()) why = "the file could not be written";
  if (why.back() != '.') why += '.';
  return why;
}
}  // namespace

common::Path output_path(const common::Path& input, const std::string& suffix) {
  return common::output_path(input, suffix);
}

std::string page_cap_message(long long pages) {
  return "Too many pages: this run would create " + std::to_string(pages) + " pages; a run may create at most " +
         std::to_string(kMaxOutputPages) + ".";
}

bool within_page_cap(Prompter& ui, long long pages) {
  if (pages <= kMaxOutputPages) return true;
  ui.message(page_cap_message(pages));
  return false;
}

// True means stop, the opposite sense of within_page_cap, where true means go on.
bool refuse(Prompter& ui, const std::string& refusal) {
  if (refusal.empty()) return false;
  ui.message(refusal);
  return true;
}

// Returns the page count, at least 1, or 0 once the operator has been told and the document
// abandoned, so a caller getting 0 has nothing left to report. Each message is built before
// Abandon, so the error is read before another engine call is made.
int open_input(PdfEngine& pdf, Prompter& ui, const common::Path& input, const common::Path& output) {
  const std::string name = file_name(input);
  if (!pdf.CreateNewPDF(output.string())) {
    ui.message("Unable to create " + file_name(output) + " : " + reason(pdf));
    pdf.Abandon();
    return 0;
  }
  if (pdf.OpenImportFile(input.string(), 0, "") < 0) {
    ui.message("Unable to open " + name + " : " + open_failure(pdf.LastErrorCode(), pdf.LastError()));
    pdf.Abandon();
    return 0;
  }
  int n = pdf.GetInPageCount();
  if (n < 1) {
    ui.message("Unable to open " + name + " : the PDF has no pages.");
    pdf.Abandon();
    return 0;
  }
  return n;
}

std::string open_failure(PdfError code, const std::string& text) {
  switch (code) {
    case PdfError::None: return {};
    case PdfError::FileNotFound: return "the file cannot be found or read.";
    case PdfError::Encrypted: return "the PDF is password protected.";
    case PdfError::NoPages: return "the PDF has no pages.";
    // The engine's words, which say what the system said.
    case PdfError::OutOfMemory:
    // The closing point is added only when it is missing, and an empty text stays empty.
    case PdfError::ReadFailed: return text.empty() || text.back() == '.' ? text : text + ".";
    // Damage found as the file opens, or later, as a step read it.
    case PdfError::NotPdf:
    case PdfError::Damaged:
    default: return "the file is not a PDF or is damaged.";
  }
}

// The result is false in every case, so a caller can report, abandon and return in one statement,
// as close_output does.
bool fail_output(PdfEngine& pdf, Prompter& ui, const common::Path& output) {
  ui.message("Unable to write " + file_name(output) + " : " + reason(pdf));
  pdf.Abandon();
  return false;
}

bool close_output(PdfEngine& pdf, Prompter& ui, const common::Path& output) {
  if (!pdf.CloseFile()) return fail_output(pdf, ui, output);
  pdf.FreePDF();
  return true;
}

// The output path is worked out here and stored in the caller's variable, so the caller knows it
// even when open() fails later. The optional unchanged flag starts false, and only a successful
// close() can set it.
OutputOfInput::OutputOfInput(PdfEngine& pdf, Prompter& ui, const common::Path& input, const std::string& suffix,
                             common::Path& output, bool* unchanged)
    : pdf_(pdf), ui_(ui), input_(input), output_(output = output_path(input, suffix)), unchanged_(unchanged) {
  if (unchanged_) *unchanged_ = false;
}

int OutputOfInput::open() {
  const int n = open_input(pdf_, ui_, input_, output_);
  // The guard exists only while a document is open; after a failure open_input has already
  // abandoned it.
  if (n >= 1) guard_.emplace(pdf_);
  return n;
}

bool OutputOfInput::close(bool same) {
  // The commit comes first because close_output settles the document on either outcome, abandoning
  // it itself when closing fails.
  if (guard_) guard_->commit();
  if (!close_output(pdf_, ui_, output_)) return false;
  if (unchanged_) *unchanged_ = same;
  return true;
}

// Only checks and reports; nothing is deleted here. A directory at the output path is refused with
// EISDIR.
bool can_replace(Prompter& ui, const common::Path& output) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // The link itself is examined, not its target, so a dangling link counts as existing and a link
  // to a folder is not taken for a folder.
  const fs::file_status st = fs::symlink_status(output, ec);
  if (!fs::exists(st)) return true;
  int code = 0;
  if (fs::is_directory(st)) {
    code = EISDIR;
  } else {
    // Replacing a file takes the right to change its folder, as deleting it does.
    const common::Path dir = output.has_parent_path() ? output.parent_path() : common::Path(".");
    if (::access(dir.c_str(), W_OK | X_OK) != 0) code = errno;
  }
  if (code == 0) return true;
  ui.message("Unable to delete existing " + file_name(output) + "\nI/O Error Code : " + std::to_string(code));
  return false;
}

// Both commas are part of the search, so page 1 is not found inside 12. The set therefore needs a
// comma at each end: ",3,12," lists 3 and 12, while "3,12" lists neither.
bool listed(const std::string& page_set, int page) {
  return page_set.find("," + std::to_string(page) + ",") != std::string::npos;
}

// The pages `listed` finds: items between two commas written as a page number is, without sign
// or leading zero.
ListedPages::ListedPages(const std::string& page_set) {
  std::size_t comma = page_set.find(',');
  while (comma != std::string::npos) {
    const std::size_t next = page_set.find(',', comma + 1);
    if (next == std::string::npos) break;
    const std::string_view item(page_set.data() + comma + 1, next - comma - 1);
    // Nine digits at most keep std::stoi within int, as 999999999 is below 2147483647.
    if (!item.empty() && item.size() <= 9 && (item[0] != '0' || item.size() == 1) &&
        item.find_first_not_of("0123456789") == std::string_view::npos) {
      pages_.push_back(std::stoi(std::string(item)));
    }
    // The comma that closes one item also opens the next, so neighbours share it.
    comma = next;
  }
  // has() uses a binary search, which needs this order. Duplicates do no harm.
  std::sort(pages_.begin(), pages_.end());
}

bool ListedPages::has(int page) const { return std::binary_search(pages_.begin(), pages_.end(), page); }

// Items at either end need no outer comma here. With 5 pages, "7,05,4" is true through 4: 7 is
// past the end and 05 has a leading zero.
bool selects_any(const std::string& page_set, int n) {
  std::size_t pos = 0;
  while (pos < page_set.size()) {
    std::size_t comma = page_set.find(',', pos);
    if (comma == std::string::npos) comma = page_set.size();
    const std::string item = page_set.substr(pos, comma - pos);
    // Only the plain numbers `listed` finds: no sign, no leading zero.
    if (!item.empty() && item.size() <= 10 && item[0] != '0' &&
        item.find_first_not_of("0123456789") == std::string::npos) {
      // Ten digits can exceed int, so the number is read as long long before it is compared with
      // n.
      const long long page = std::stoll(item);
      if (page >= 1 && page <= n) return true;
    }
    pos = comma + 1;
  }
  return false;
}

std::string no_page_changed_message(const common::Path& input) {
  return "No page of " + file_name(input) + " matched the page selection, so no page was changed.";
}

int normal_rotation(int degrees) {
  int quarters = static_cast<int>(std::lround(degrees / 90.0));
  // The % operator keeps the sign of a negative number, hence the added 4: -90 gives -1, then 3,
  // then 270. Odd angles go to the nearest quarter, so 100 gives 90.
  return ((quarters % 4) + 4) % 4 * 90;
}

void shown_size(PdfEngine& pdf, int page, double& w, double& h) { pdf.GetInShownSize(page, w, h); }

int shown_template(PdfEngine& pdf, int page) {
  int t = pdf.ImportPage(page);
  // A negative result is passed on as it is, so callers must test the number before using it as a
  // template.
  if (t < 0) return t;
  int r = normal_rotation(pdf.GetInOrientation(page));
  return r == 0 ? t : pdf.RotateTemplate(t, r);
}

long long count_of(const std::string& text) {
  double v = std::trunc(common::val(text));
  // Clamping comes before the cast so that a huge number cannot overflow it. The product of two
  // such counts, at most 1e18 in size, still fits long long. Text without a number gives 0.
  return static_cast<long long>(std::clamp(v, -1e9, 1e9));
}

// ---- Pages without a size -------------------------------------------------------------------

bool sizeless(PdfEngine& pdf, int page) {
  // One box of at least 1 by 1 point is enough: a page with an empty crop box but a usable media
  // box has a size.
  for (PdfEngine::Box box : {PdfEngine::CropBox, PdfEngine::MediaBox})
    if (auto r = pdf.GetInBBox(page, box); r && r->width() >= 1 && r->height() >= 1) return false;
  return true;
}

std::string sizeless_refusal(PdfEngine& pdf, int page, const common::Path& input) {
  if (!sizeless(pdf, page)) return {};
  return "Page " + std::to_string(page) + " of " + file_name(input) + " has no size.";
}

// Pages appear in the order they are added, repeats included: 2 and then 5 give "2, 5".
void SizelessNote::add(int page) { pages_ += (pages_.empty() ? "" : ", ") + std::to_string(page); }

std::string SizelessNote::text(const common::Path& input) const {
  if (pages_.empty()) return {};
  return "Page " + pages_ + " of " + file_name(input) + " has no width or height and was copied unchanged.";
}

void SizelessNote::tell(Prompter& ui, const common::Path& input) const {
  if (!pages_.empty()) ui.message(text(input));
}

// ---- Page sizes a run sets ------------------------------------------------------------------

std::string page_size_refusal(const std::string& what, double w, double h) {
  // Both limits are allowed values. NaN fails both comparisons and is refused too.
  auto fits = [](double side) { return side >= kMinPageSide && side <= kMaxPageSide; };
  if (fits(w) && fits(h)) return {};
  // Said in the operator's unit; points when none is set.
  const bool unit = common::is_unit_name(common::unit);
  auto length = [&](double pt) {
    // Infinity is worded as "endless", and NaN or minus infinity as "no size", since the
    // formatting functions would show them as zero.
    if (!std::isfinite(pt)) return std::string(pt > 0 ? "endless" : "no size");
    return unit ? common::pt_to_unit_fmt(pt) : common::format_fixed(pt, 2);
  };
  const std::string u = unit ? common::unit : "pt";
  return what + " would be " + length(w) + " by " + length(h) + " " + u + ": a PDF page can be from " +
         length(kMinPageSide) + " to " + length(kMaxPageSide) + " " + u + " on each side.";
}

// ---- Colours typed as text ------------------------------------------------------------------

std::array<double, 4> cmyk_or_random(const std::string& text, std::mt19937& random) {
  if (!common::equals_ci(text, "Random")) return common::cmyk_of(text);
  std::uniform_int_distribution<int> tenth(0, 10), black(0, 3);
  // The draws are made in the fixed order c, m, y, black, so a generator in the same state gives
  // the same colour. The first three range from 0 to 1 in tenths, black only up to 0.3.
  const double c = tenth(random) / 10.0, m = tenth(random) / 10.0, y = tenth(random) / 10.0;
  return {c, m, y, black(random) / 10.0};
}

}  // namespace writer
