/*
 * Plans a booklet from the typed section fields and the page count. plan_sections checks the
 * fields and yields section sizes and blanks, book_positions turns the blanks into a
 * position-to-page table, and pair_sides folds each section into two-page sides. side_creep then
 * derives a shift for each side from that pairing. Page number 0 stands for a blank throughout.
 */
#include "imposition/booklet/booklet_plan.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "common/common.h"
#include "common/writer_support.h"

namespace booklet {

namespace {

constexpr const char* kSecPagesMessage = "Pages per section should be in multiples of 4.";
constexpr const char* kMinPagesMessage = "Minimum pages per section should be in multiples of 4.";
constexpr const char* kCustomSizeMessage = "Pages/Section should be in multiples of 4.";
constexpr const char* kCustomFormMessage =
    "Custom Sections should be items such as 8x16: a whole number of sections, x, and the pages of each.";
constexpr const char* kOddMessage = "Sections before last should be a whole number of 0 or more.";

// A whole number read from a typed text (its leading number); false for a fraction.
// Large values are kept within +-1e9 so that page arithmetic stays finite.
bool whole(const std::string& text, long long& out) {
  // "16" passes and "12.5" fails, leaving out untouched. The clamp also keeps the cast to an
  // integer within range.
  const double v = common::val(text);
  if (v != std::trunc(v)) return false;
  out = static_cast<long long>(std::clamp(v, -1e9, 1e9));
  return true;
}

// Section and minimum sizes: whole, at least 4 and a multiple of 4.
bool section_size(const std::string& text, long long& out) { return whole(text, out) && out >= 4 && out % 4 == 0; }

std::string trimmed(const std::string& s) {
  const auto a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return {};
  const auto b = s.find_last_not_of(" \t");
  return s.substr(a, b - a + 1);
}

// "8x16" gives count 8 and size 16, that is 128 pages.
struct CustomItem {
  long long count = 0, size = 0;
};

// The items of a custom list ("x" or "X" between count and size; empty items skipped).
std::string parse_custom(const std::string& text, std::vector<CustomItem>& items) {
  // Returns the message of the first bad item, or an empty string on success. Items read before
  // the error stay in the list, so use it only after success.
  for (const std::string& raw : common::split(text, ',')) {
    const std::string item = trimmed(raw);
    if (item.empty()) continue;
    const auto x = item.find_first_of("xX");
    // Exactly one x is allowed: "16" and "2x8x4" are both refused.
    if (x == std::string::npos || item.find_first_of("xX", x + 1) != std::string::npos) return kCustomFormMessage;
    CustomItem c;
    if (!whole(item.substr(0, x), c.count) || c.count < 1 || trimmed(item.substr(0, x)).empty())
      return kCustomFormMessage;
    if (!section_size(item.substr(x + 1), c.size)) return kCustomSizeMessage;
    items.push_back(c);
  }
  // A text of commas and blanks alone, such as " , ", has no items and is refused.
  if (items.empty()) return kCustomFormMessage;
  return {};
}

}  // namespace

// Custom sections win over a section size when both are filled in, and the whole book is the
// fallback.
PlanKind plan_kind(const SectionFields& f) {
  if (!f.custom_sec.empty()) return PlanKind::Custom;
  if (!f.sec_pages.empty()) return PlanKind::Fixed;
  return PlanKind::WholeBook;
}

// Reports the first problem only. plan_sections relies on these checks when it reads the same
// fields again without testing the results.
std::string section_fields_error(const SectionFields& f) {
  long long v = 0;
  const PlanKind kind = plan_kind(f);
  if (!f.sec_pages.empty() && kind == PlanKind::Fixed && !section_size(f.sec_pages, v)) return kSecPagesMessage;
  // The fixed plan needs its minimum; elsewhere a typed one must still be usable.
  if ((kind == PlanKind::Fixed || !f.min_pages.empty()) && !section_size(f.min_pages, v)) return kMinPagesMessage;
  if (kind == PlanKind::Custom) {
    std::vector<CustomItem> items;
    if (std::string e = parse_custom(f.custom_sec, items); !e.empty()) return e;
  }
  if (kind == PlanKind::Fixed && (!whole(f.odd_sec_no, v) || v < 0)) return kOddMessage;
  return {};
}

std::string blank_question(int blanks) {
  if (blanks == 1) return "Add a blank page at the end and proceed ?";
  return "Add " + std::to_string(blanks) + " blank pages at the end and proceed ?";
}

// On failure the error text is set, and blanks and ask may already be filled in, so the error must
// be looked at first.
SectionPlan plan_sections(const SectionFields& f, long long page_count, const std::string& file) {
  SectionPlan plan;
  if (std::string e = section_fields_error(f); !e.empty()) {
    plan.error = e;
    return plan;
  }
  const long long n = page_count;
  switch (plan_kind(f)) {
    case PlanKind::WholeBook: {
      // Rounds up to a multiple of 4: 10 pages leave r = 2, so 2 blanks are added and the single
      // section has 12 pages.
      const long long r = n % 4;
      plan.blanks = r == 0 ? 0 : static_cast<int>(4 - r);
      // The question is needed only when neither option has already settled what happens to the
      // blanks.
      plan.ask = plan.blanks > 0 && !f.before_last && !f.add_blanks;
      plan.before_last = plan.blanks > 0 && f.before_last;
      plan.sizes = {static_cast<int>(n + plan.blanks)};
      break;
    }
    case PlanKind::Fixed: {
      long long sp = 0, m = 0, odd = 0;
      // Both sizes were checked to be at least 4, so the divisions below cannot divide by zero.
      whole(f.sec_pages, sp);
      whole(f.min_pages, m);
      whole(f.odd_sec_no, odd);
      // Only the pages left over after the full sections are padded. With n = 70, sp = 32 and m =
      // 8, 6 pages remain, so 2 blanks make the total 72.
      const long long b = (n % sp) % m;
      plan.blanks = b == 0 ? 0 : static_cast<int>(m - b);
      plan.ask = plan.blanks > 0;
      const long long total = n + plan.blanks;
      // A minimum far above the page count would plan millions of blank sheets.
      if ((total + 1) / 2 > writer::kMaxOutputPages) {
        plan.error = writer::page_cap_message((total + 1) / 2);
        return plan;
      }
      const long long full = total / sp;
      const long long rest = total - sp * full;
      // Without this test full - odd would be negative and the insert below would start before the
      // vector. When nothing is left over, odd plays no part.
      if (rest >= 1 && odd > full) {
        plan.error = "The odd sections cannot go " + std::to_string(odd) + " sections before last: " + file + " has " +
                     std::to_string(full) + " full section" + (full == 1 ? "" : "s") + ".";
        return plan;
      }
      const long long short_count = rest / m;
      plan.sizes.assign(static_cast<std::size_t>(full), static_cast<int>(sp));
      // The short sections go in front of the last odd full ones. For the 72 pages above there are
      // 2 full sections and 1 short one; with odd = 1 the sizes become 32, 8, 32 and the details
      // "1x32,1x8,1x32".
      plan.sizes.insert(plan.sizes.begin() + (short_count > 0 ? full - odd : full),
                        static_cast<std::size_t>(short_count), static_cast<int>(m));
      if (rest == 0) {
        plan.details = std::to_string(full) + "x" + std::to_string(sp);
      } else {
        plan.details = std::to_string(full - odd) + "x" + std::to_string(sp);
        if (short_count >= 1) plan.details += "," + std::to_string(short_count) + "x" + std::to_string(m);
        plan.details += "," + std::to_string(odd) + "x" + std::to_string(sp);
      }
      break;
    }
    case PlanKind::Custom: {
      std::vector<CustomItem> items;
      parse_custom(f.custom_sec, items);
      long long sum = 0;
      // A product is at most 1e18 because both factors are clamped to 1e9. Capping the sum at 4e18
      // therefore keeps the next addition within 64 bits.
      for (const CustomItem& c : items) sum = std::min(sum + c.count * c.size, 4000000000000000000LL);
      // Custom sections get no blanks, so they must match the page count exactly. The match also
      // bounds the size of the list built below.
      if (sum != n) {
        plan.error = "Custom Sections hold " + std::to_string(sum) + " pages, but " + file + " has " +
                     std::to_string(n) + " pages.";
        return plan;
      }
      for (const CustomItem& c : items)
        plan.sizes.insert(plan.sizes.end(), static_cast<std::size_t>(c.count), static_cast<int>(c.size));
      plan.details = f.custom_sec;
      break;
    }
  }
  return plan;
}

// Index 0 is a filler so that the index equals the position in the book. For 10 pages and 2 blanks
// the table ends in 9, 0, 0, 10 with before_last, and in 10, 0, 0 without it.
std::vector<int> book_positions(int page_count, const SectionPlan& plan) {
  std::vector<int> p(static_cast<std::size_t>(page_count) + 1);
  std::iota(p.begin(), p.end(), 0);
  if (plan.before_last && page_count >= 1) p.insert(p.end() - 1, static_cast<std::size_t>(plan.blanks), 0);
  else p.insert(p.end(), static_cast<std::size_t>(plan.blanks), 0);
  return p;
}

// Pairs the outermost pages of a section first and works inwards. A section of 8 gives (1,8),
// (7,2), (3,6), (5,4) when stacked, and each pair the other way round in any other layout.
Pairing pair_sides(const std::vector<int>& sizes, const std::vector<int>& positions, Layout layout) {
  Pairing out;
  const long long last = static_cast<long long>(positions.size()) - 1;
  long long end = 0;
  // Positions outside the table read as blanks.
  auto at = [&](long long pos) { return pos >= 1 && pos <= last ? positions[pos] : 0; };
  for (int size : sizes) {
    const long long start = end + 1;
    end = start + size - 1;
    out.section_starts.push_back(static_cast<int>(start));
    for (long long lo = start, hi = end; hi >= lo; ++lo, --hi) {
      // Parity of the position in the whole book decides which page comes first.
      const bool odd = lo % 2 == 1;
      const bool low_first = layout == Layout::Stacked ? odd : !odd;
      out.sides.push_back(low_first ? Side{at(lo), at(hi)} : Side{at(hi), at(lo)});
    }
  }
  // A side starts its section when it carries a section's first page number (the starts
  // rise, so a binary search finds them).
  for (const Side& s : out.sides) {
    auto has = [&](int page) {
      // Blanks are ruled out first, as 0 is not a page number.
      return page != 0 && std::binary_search(out.section_starts.begin(), out.section_starts.end(), page);
    };
    out.starts.push_back(has(s.first) || has(s.second));
  }
  return out;
}

// Two successive sides, the front and back of one sheet, share a value. For t = 0.1 a section runs
// 0, 0, 0.1, 0.1, 0.2, 0.2 and the next one begins at 0 again.
std::vector<double> side_creep(const Pairing& pairing, double t) {
  std::vector<double> creep;
  double c = t > 0 ? -t : 0;
  for (std::size_t i = 0; i < pairing.sides.size(); ++i) {
    // Resets to -t and not 0, because the addition that follows brings a section's first sheet to
    // 0.
    if (pairing.starts[i] && t > 0) c = -t;
    if (i % 2 == 0) c += t;
    creep.push_back(c);
  }
  return creep;
}

// A sheet holds 4 pages and a part-filled one counts in full: 16 pages need 4 sheets, 10 need 3.
// An empty list gives 0.
int largest_section_sheets(const std::vector<int>& sizes) {
  int most = 0;
  for (int s : sizes) most = std::max(most, (s + 3) / 4);
  return most;
}

}  // namespace booklet
