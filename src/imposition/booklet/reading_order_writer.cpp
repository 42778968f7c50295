/*
 * Undoes a booklet imposition by working out which half of which sheet side carries each book
 * page, then drawing that half on a page of its own. The breakup text is parsed once to check the
 * settings and again to get the section sizes, which must account for exactly two pages per sheet
 * side. Sizes, totals and the output name are tested before the first page is appended, so those
 * refusals come before any drawing. The pairing from the booklet plan is then inverted, and the
 * pages are made in the order 1, 2, 3 and so on.
 */
#include "imposition/booklet/reading_order_writer.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "common/progress.h"
#include "common/prompter.h"
#include "common/writer_support.h"
#include "imposition/booklet/booklet_plan.h"
#include "pdf/pdf_engine.h"

namespace booklet {

using namespace writer;

namespace {

constexpr const char* kBreakupMessage =
    "Section Breakup should be items such as 8x16 or 1x8+4: a whole number of sections, x, and an even "
    "number of pages.";

// A whole number written alone (blanks around it allowed): "8", " 16 ", "8.0"; not "8a" or "4.5".
bool whole_part(const std::string& text, long long& out) {
  const auto a = text.find_first_not_of(" \t");
  if (a == std::string::npos) return false;
  const auto b = text.find_last_not_of(" \t");
  const std::string t = text.substr(a, b - a + 1);
  std::size_t i = t[0] == '+' || t[0] == '-' ? 1 : 0;
  const std::size_t digits = i;
  while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) ++i;
  if (i == digits) return false;
  if (i < t.size() && t[i] == '.') ++i;
  while (i < t.size() && t[i] == '0') ++i;
  if (i != t.size()) return false;
  // The clamp comes before the cast, so a very long run of digits becomes 1e9 instead of
  // overflowing.
  out = static_cast<long long>(std::clamp(common::val(t), -1e9, 1e9));
  return true;
}

}  // namespace

// Appends one entry per section, in the order typed: "2x16,1x8+4" gives 16, 16, 12. After a
// refusal `sizes` may still hold the items before the bad one, so it is usable only when the
// returned text is empty.
std::string parse_breakup(const std::string& text, std::vector<int>& sizes) {
  sizes.clear();
  long long total = 0;
  bool any = false;
  for (const std::string& raw : common::split(text, ',')) {
    // Blank items are passed over, so a trailing comma does no harm, but a text of nothing else is
    // refused at the end.
    if (raw.find_first_not_of(" \t") == std::string::npos) continue;
    any = true;
    // An item without a size ("16") is that many sections of no pages; a count of 0 or less
    // gives none. Both add nothing, so "2x16,1x8,0x16", as the booklet tool writes its plans,
    // reads as 2x16,1x8.
    const auto x = raw.find_first_of("xX");
    long long count = 0, size = 0;
    if (!whole_part(raw.substr(0, x), count)) return kBreakupMessage;
    if (x == std::string::npos) continue;
    for (const std::string& part : common::split(raw.substr(x + 1), '+')) {
      long long v = 0;
      if (!whole_part(part, v) || v < 0) return kBreakupMessage;
      // Capping the running sum keeps it within an int, which the stored sizes need.
      size = std::min(size + v, 1000000000LL);
    }
    // Only the sum has to be even: "1x7+5" passes as 12. The test precedes the count, so "0x15" is
    // refused although it would add no section.
    if (size % 2 != 0) return kBreakupMessage;
    if (count < 1 || size == 0) continue;
    // No file the page cap lets through holds more pages than this.
    const double pages = static_cast<double>(total) + static_cast<double>(count) * static_cast<double>(size);
    // Tested before the insert, so a huge count is refused instead of filling memory with entries.
    if (pages > 2.0 * kMaxOutputPages) return page_cap_message(static_cast<long long>(std::min(pages, 1e18)));
    total += count * size;
    sizes.insert(sizes.end(), static_cast<std::size_t>(count), static_cast<int>(size));
  }
  if (!any) return kBreakupMessage;
  return {};
}

std::string reading_order_settings_error(const ReadingOrderSettings& s) {
  if (s.saddle_stitch) return {};
  std::vector<int> sizes;
  return parse_breakup(s.ex_pages, sizes);
}

bool write_reading_order(const ReadingOrderSettings& s, PdfEngine& pdf, Prompter& ui, Progress& progress,
                         common::Path& output) {
  // Set ahead of every test, so the caller has the output name even when the file is refused.
  output = output_path(s.input, "_perfect.pdf");
  if (writer::refuse(ui, reading_order_settings_error(s))) return false;
  const int sheets = open_input(pdf, ui, s.input, output);
  if (sheets < 1) return false;
  PdfDocumentGuard guard(pdf);
  // 2LL makes the product 64-bit, so it cannot overflow before the cap is tested.
  if (!within_page_cap(ui, 2LL * sheets)) return false;
  const std::string name = file_name(s.input);

  progress.caption("Reading page sizes.");
  double W, H;
  if (writer::refuse(ui, sizeless_refusal(pdf, 1, s.input))) return false;
  shown_size(pdf, 1, W, H);
  for (int p = 2; p <= sheets; ++p) {
    if (writer::refuse(ui, sizeless_refusal(pdf, p, s.input))) return false;
    double w, h;
    shown_size(pdf, p, w, h);
    // The comparison is exact, since the one W and H taken from page 1 serve to cut and place
    // every side.
    if (w != W || h != H) {
      ui.message("Cannot impose files with different page sizes. Use Resize module to make all pages the same size.");
      return false;
    }
    progress.yield();
  }

  std::vector<int> sizes;
  if (s.saddle_stitch) {
    sizes = {2 * sheets};
  } else {
    // The result can be dropped because the same text already passed reading_order_settings_error
    // above.
    parse_breakup(s.ex_pages, sizes);
    long long total = 0;
    for (int v : sizes) total += v;
    // Eight sheet sides need 16 pages: "2x8" matches, while "1x8" would leave half the sides
    // unassigned.
    if (total != 2LL * sheets) {
      ui.message("Section Breakup holds " + std::to_string(total) + " pages, but the " + std::to_string(sheets) +
                 " sheet sides of " + name + " hold " + std::to_string(2LL * sheets) + " pages.");
      return false;
    }
  }

  const double out_w = s.horizontal ? W / 2 : W;
  const double out_h = s.horizontal ? H : H / 2;
  if (writer::refuse(ui, page_size_refusal("The pages cut from " + name, out_w, out_h))) return false;
  if (!can_replace(ui, output)) return false;

  // Book page k lies on sheet side where[k] / 2 + 1, in its first or second half.
  const int pages = 2 * sheets;
  // Maps each number to itself, so the pairing speaks directly in book page numbers; element 0 is
  // there because pages count from 1.
  std::vector<int> identity(static_cast<std::size_t>(pages) + 1);
  for (int k = 0; k <= pages; ++k) identity[k] = k;
  const Pairing pairing = pair_sides(sizes, identity, s.horizontal ? Layout::SideBySide : Layout::Stacked);
  std::vector<int> where(static_cast<std::size_t>(pages) + 1, -1);
  // Inverts the pairing. If the first side pairs pages 8 and 1, where[8] becomes 0 and where[1]
  // becomes 1, so page 1 is later cut from the second half of side 1.
  for (std::size_t i = 0; i < pairing.sides.size(); ++i) {
    where[pairing.sides[i].first] = static_cast<int>(2 * i);
    where[pairing.sides[i].second] = static_cast<int>(2 * i + 1);
  }

  progress.caption("Ordering pages.");
  progress.setMaximum(pages);
  progress.setValue(0);
  progress.setVisible(true);
  for (int k = 1; k <= pages; ++k) {
    progress.setValue(k);
    const int side = where[k] / 2 + 1;
    const bool second = where[k] % 2 == 1;
    const int t = shown_template(pdf, side);
    if (t < 0 || !pdf.Append()) return fail_output(pdf, ui, output);
    pdf.SetColorSpace(PdfEngine::DeviceCMYK);
    pdf.SetPageWidth(out_w);
    pdf.SetPageHeight(out_h);
    pdf.SaveGraphicState();
    // The clip is set before any rotation, so it stays in the new page's own coordinates. It
    // removes what the shift pushes left of or below the page; the halved page size cuts off the
    // rest.
    pdf.Rectangle(0, 0, W, H, PdfEngine::PathOnly);
    pdf.ClipPath(1, PdfEngine::PathOnly);
    double x = 0, y = 0;
    // The whole sheet is placed at full size and slid: on a sheet 800 wide, x = -400 brings the
    // right half onto the 400-wide page.
    if (second && s.horizontal) x = -W / 2;
    if (second && !s.horizontal) {
      y = -H / 2;
      // The page imposed head to the fold is set upright again.
      if (s.last_rotate && side == 1) common::rotate_coords(pdf, 180, W, H / 2);
    }
    const bool ok = pdf.PlaceTemplateEx(t, x, y, W, H);
    // Restored before the result is looked at, so each save has its match even when placing fails.
    pdf.RestoreGraphicState();
    if (!ok) return fail_output(pdf, ui, output);
    progress.yield();
  }

  progress.caption("Writing imposed PDF");
  guard.commit();
  if (!close_output(pdf, ui, output)) return false;
  progress.setValue(0);
  progress.setVisible(false);
  return true;
}

}  // namespace booklet
