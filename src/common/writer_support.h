#pragma once
// Steps every writer shares: opening the input of a new output document with every failure
// reported once, naming the file; closing the output; output names, the page cap, page
// selections, page membership and page sizes.
#include <array>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "common/common.h"
#include "common/page_selection.h"
#include "pdf/pdf_engine.h"

class Prompter;

namespace writer {

// The page_set of a page field for a document of n pages: ",1,3,5," style.
using PageSet = std::function<std::string(int)>;

// Says `refusal` when there is one, and then gives true: settings are refused before any input
// is opened, what only the input shows before any output is touched.
bool refuse(Prompter& ui, const std::string& refusal);

// Starts an output document for `output` and opens `input` for import. Returns the input's
// page count, or 0 after one message naming the input when it is missing, not a PDF,
// password-protected or without pages (the output document is then abandoned).
int open_input(PdfEngine& pdf, Prompter& ui, const common::Path& input, const common::Path& output);

// Why an input did not open, as the end of "Unable to open <name> : ", from the engine's
// LastErrorCode and LastError: the one wording of every failure to open an input.
std::string open_failure(PdfError code, const std::string& text);

// Writes the output and releases the engine; false after a message naming the output. The
// message says in plain words what went wrong.
bool close_output(PdfEngine& pdf, Prompter& ui, const common::Path& output);

// One output made from one input's pages, as the tools that edit a file make it: the output
// named from the input with `suffix`, `unchanged` false until the output is written, and the
// output document abandoned should the writer return before close.
class OutputOfInput {
 public:
  OutputOfInput(PdfEngine& pdf, Prompter& ui, const common::Path& input, const std::string& suffix,
                common::Path& output, bool* unchanged);
  // open_input for the output: the input's page count, or 0 after its message.
  int open();
  // Writes the output (close_output); `same`: no page of it was changed. False after a message.
  bool close(bool same);

 private:
  PdfEngine& pdf_;
  Prompter& ui_;
  const common::Path input_;
  const common::Path output_;
  bool* unchanged_;
  std::optional<PdfDocumentGuard> guard_;
};

// Reports an engine failure while the output was being built and abandons the document.
bool fail_output(PdfEngine& pdf, Prompter& ui, const common::Path& output);

// For writers that delete an existing output first: whether an existing `output` could be
// replaced; otherwise false after "Unable to delete existing <name>" with the error code. The
// old output itself stays until the new one has been written over it.
bool can_replace(Prompter& ui, const common::Path& output);

// Whether page n is in a page_set.
bool listed(const std::string& page_set, int page);
// A page_set read once, for writers that ask about every page: `listed` searches the whole set
// each time, which over a long document costs more than the pages.
class ListedPages {
 public:
  explicit ListedPages(const std::string& page_set);
  bool has(int page) const;

 private:
  std::vector<int> pages_;  // sorted
};

// The check of a typed page_spec and its refusal (common/page_selection.h).
using common::is_page_spec;
using common::page_spec_refusal;
// Whether a page_set names any page from 1 to n.
bool selects_any(const std::string& page_set, int n);
// The note for an output written unchanged because its selection matched no page.
std::string no_page_changed_message(const common::Path& input);

// Page size as shown (the engine's GetInShownSize): the crop box within the media box, else the
// media box, else 612 x 792, width and height exchanged for pages turned a quarter.
void shown_size(PdfEngine& pdf, int page, double& w, double& h);

// A template of input page `page` turned as a viewer shows it; negative on failure.
int shown_template(PdfEngine& pdf, int page);

// Rotation normalised to 0, 90, 180 or 270 (any multiple of 90 in, quarter turns rounded).
int normal_rotation(int degrees);

std::string file_name(const common::Path& path);

// The output for `input`: beside it, named from the input's name without its final ".pdf"
// (any case) followed by `suffix`.
common::Path output_path(const common::Path& input, const std::string& suffix);

// The most pages one run may create in one output.
constexpr long long kMaxOutputPages = 100000;

// The refusal for a run that would create more than kMaxOutputPages pages.
std::string page_cap_message(long long pages);

// True when `pages` is within the cap; otherwise false after page_cap_message. Call it before
// any output is created.
bool within_page_cap(Prompter& ui, long long pages);

// Whole part of the number a typed text starts with, kept within +-1e9 so counts stay finite.
long long count_of(const std::string& text);

// ---- Pages without a size -------------------------------------------------------------------

// Whether neither the crop box nor the media box of input page `page` gives it a width and a
// height of 1 pt or more: shown_size would lend such a page a default size it does not have.
bool sizeless(PdfEngine& pdf, int page);

// Writers that lay pages out in cells refuse such a page before any output: "" when input
// page `page` of `input` has a size, else "Page 3 of job.pdf has no size.".
std::string sizeless_refusal(PdfEngine& pdf, int page, const common::Path& input);

// Writers that go page by page copy such a page unchanged; this note names the pages of one
// input (the chosen ones) to the operator once the output is written.
class SizelessNote {
 public:
  void add(int page);
  bool empty() const { return pages_.empty(); }
  // "Page 2, 5 of job.pdf has no width or height and was copied unchanged."; "" for none.
  std::string text(const common::Path& input) const;
  // Says the text, when there is one.
  void tell(Prompter& ui, const common::Path& input) const;

 private:
  std::string pages_;
};

// ---- Page sizes a run sets ------------------------------------------------------------------

// The sides a written page may have, in points: readers refuse or clip larger pages.
constexpr double kMinPageSide = 3, kMaxPageSide = 14400;

// "" when a page of w x h points may be written; else the refusal naming `what` ("Page 3 of
// job.pdf", "The sheet"), the size and the limits, in the current unit. Every page or sheet
// whose size a run sets is checked before any output; a page copied whole keeps its size.
std::string page_size_refusal(const std::string& what, double w, double h);

// ---- Colours typed as text ------------------------------------------------------------------

// The colour for one use of a colour text: "Random" (any case) draws cyan, magenta and yellow
// in tenths and black up to 0.3 from `random`; any other text is read by common::cmyk_of.
std::array<double, 4> cmyk_or_random(const std::string& text, std::mt19937& random);

}  // namespace writer
