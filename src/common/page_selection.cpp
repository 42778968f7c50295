/*
 * Turns typed selections into page lists, page sets or split plans by plain string scanning. The
 * page list and page set readers strip blanks, try the whole text as a keyword, then cut the rest
 * at commas and each range at its dash. They report no errors, so the matching check has to run
 * first; the split reader checks as it goes and returns its refusal in the plan. Typed numbers are
 * read as doubles and bounded by the page count before a loop uses them, which keeps huge input
 * from filling memory.
 */
#include "common/page_selection.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "common/common.h"
#include "common/writer_support.h"

namespace common {

namespace {

// Every grammar but the split field ignores blanks (only the blank: tabs stay).
std::string without_blanks(const std::string& text) {
  std::string s;
  for (char c : text)
    if (c != ' ') s += c;
  return s;
}

// ---- page_sequence helpers

void append_item(std::string& out, bool& first, const std::string& item) {
  // A flag rather than out.empty(), since an empty first item still counts: ",1" has to come out
  // as ",1", not "1".
  if (!first) out += ',';
  out += item;
  first = false;
}

void append_number(std::string& out, bool& first, std::int64_t n) { append_item(out, first, std::to_string(n)); }

// A range end: the number the part begins with, cut toward zero, never above limit.
std::int64_t range_end(const std::string& part, std::int64_t limit) {
  // Compared while still a double, because casting a value too large for the integer type is
  // undefined. With a limit of 6, "2000000000" gives 6 and "2.9" gives 2.
  double v = std::trunc(val(part));
  if (v > static_cast<double>(limit)) return limit;
  if (v < 0) return 0;  // a part never holds "-"; kept for safety
  return static_cast<std::int64_t>(v);
}

// ---- page_set helpers

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

void append_entry(std::string& out, std::int64_t n) {
  out += std::to_string(n);
  out += ',';
}

// A range item "a-b": numbers are read as their leading number, whole part toward zero.
void append_set_range(std::string& out, const std::string& item, std::int64_t page_count) {
  const std::size_t dash = item.find('-');
  const std::string first = item.substr(0, dash);
  // A second dash ends the range's second number, so "5-7-9" reads as 5 to 7.
  const std::size_t second_dash = item.find('-', dash + 1);
  const std::string second =
      item.substr(dash + 1, second_dash == std::string::npos ? std::string::npos : second_dash - dash - 1);

  double start = std::trunc(val(first));
  double end = second.empty() ? static_cast<double>(page_count) : std::trunc(val(second));
  // Entries above the page count select nothing; stopping there keeps a huge typed end cheap.
  end = std::min(end, static_cast<double>(page_count));
  // A falling range adds nothing, and neither does one that starts beyond the document: "9-12" in
  // 5 pages has its end cut to 5, below 9.
  if (!(end >= start)) return;
  start = std::max(start, 0.0);  // text without "-" reads as no negative number anyway
  for (auto n = static_cast<std::int64_t>(start), last = static_cast<std::int64_t>(end); n <= last; ++n)
    append_entry(out, n);
}

// ---- Page-list checks

bool is_keyword(const std::string& s) {
  // Two keywords hold a comma, so the test needs the whole text, before it is split into items.
  for (const char* k : {"Odd", "Even", "All", "Others", "Right,Left", "Bottom,Top"})
    if (equals_ci(s, k)) return true;
  return false;
}

bool all_digits(const std::string& s) {
  // The empty text is refused explicitly, as all_of is true for it. The unsigned char matters
  // because isdigit is undefined for negative values.
  return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); });
}

// ---- Split plans

SplitPlan refuse(const std::string& why) {
  // A refused plan has no parts; whatever was collected before the refusal is dropped with the old
  // plan.
  SplitPlan plan;
  plan.refusal = why;
  return plan;
}

std::string whole(long long v) { return std::to_string(v); }

}  // namespace

std::string expand_page_list(const std::string& spec, std::int64_t page_count) {
  const std::string s = without_blanks(spec);
  if (s.empty()) return "";

  std::string out;
  bool first = true;
  if (equals_ci(s, "Odd")) {
    for (std::int64_t p = 1; p <= page_count; p += 2) append_number(out, first, p);
    return out;
  }
  if (equals_ci(s, "Even")) {
    for (std::int64_t p = 2; p <= page_count; p += 2) append_number(out, first, p);
    return out;
  }
  if (equals_ci(s, "All") || equals_ci(s, "Others") || equals_ci(s, "Right,Left") || equals_ci(s, "Bottom,Top")) {
    for (std::int64_t p = 1; p <= page_count; ++p) append_number(out, first, p);
    return out;
  }

  // Numbers beyond the document are refused by the caller however many there are, so a range
  // stops one past the page count instead of running to whatever was typed.
  const std::int64_t limit = std::max<std::int64_t>(page_count, 0) + 1;
  std::size_t start = 0;
  while (true) {
    auto comma = s.find(',', start);
    std::string item = s.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    auto dash = item.find('-');
    if (dash == std::string::npos) {
      // A single number passes through as typed, without the limit, so "99" stays visible to the
      // caller even in a 5-page file.
      append_item(out, first, item);
    } else {
      auto dash2 = item.find('-', dash + 1);
      std::int64_t a = range_end(item.substr(0, dash), limit);
      std::int64_t b =
          range_end(item.substr(dash + 1, dash2 == std::string::npos ? std::string::npos : dash2 - dash - 1), limit);
      // Direction follows the two ends: "3-1" gives 3,2,1. In a 5-page file the limit is 6, so
      // "4-9" gives 4,5,6, and the 6 still shows that the range left the document.
      if (a <= b)
        for (std::int64_t p = a; p <= b; ++p) append_number(out, first, p);
      else
        for (std::int64_t p = a; p >= b; --p) append_number(out, first, p);
    }
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return out;
}

bool is_page_list(const std::string& text) {
  const std::string s = without_blanks(text);
  if (s.empty() || is_keyword(s)) return true;
  for (const std::string& item : split(s, ',')) {
    const auto dash = item.find('-');
    if (dash == std::string::npos) {
      if (!all_digits(item)) return false;
      // placeholder
      continue;
    }
    // A range needs both ends: an empty one would run to page 0.
    if (!all_digits(item.substr(0, dash)) || !all_digits(item.substr(dash + 1))) return false;
  }
  return true;
}

std::string expand_page_spec(const std::string& spec, std::int64_t page_count) {
  std::string t = without_blanks(spec);
  // With a comma on both sides of each entry, a search for ",1," finds page 1 but not 11 or 21.
  std::string out = ",";
  const std::string key = lower(t);
  if (key == "odd") {
    for (std::int64_t n = 1; n <= page_count; n += 2) append_entry(out, n);
    return out;
  }
  if (key == "even") {
    for (std::int64_t n = 2; n <= page_count; n += 2) append_entry(out, n);
    return out;
  }
  if (key.empty() || key == "all" || key == "right,left" || key == "bottom,top") {
    for (std::int64_t n = 1; n <= page_count; ++n) append_entry(out, n);
    return out;
  }

  // Only the first "L-1" is the last page but one; a later one stays as typed.
  const std::size_t l = key.find("l-1");
  // The position found in the lower-case copy is valid in `t`, since lowering keeps the length.
  // For 10 pages "5-L-1" becomes "5-9", which then reads as an ordinary range.
  if (l != std::string::npos) t.replace(l, 3, std::to_string(page_count - 1));

  std::size_t pos = 0;
  while (true) {
    const std::size_t comma = t.find(',', pos);
    const std::string item = t.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
    if (item.find('-') != std::string::npos) {
      append_set_range(out, item, page_count);
    } else {
      out += item;
      out += ',';
    }
    if (comma == std::string::npos) break;
    pos = comma + 1;
  }
  return out;
}

bool is_page_spec(const std::string& text) {
  std::string t = lower(without_blanks(text));
  if (t.empty() || t == "all" || t == "odd" || t == "even" || t == "right,left" || t == "bottom,top") return true;
  // Each "L-1" turns into a digit, so a letter that remains belongs to no accepted form: "5-L-1"
  // becomes "5-0" and passes, "5-L" does not.
  for (std::size_t l = t.find("l-1"); l != std::string::npos; l = t.find("l-1", l)) t.replace(l, 3, "0");
  // Only the characters are checked, not their order or the page numbers, so "8-" passes here and
  // gets its end during expansion.
  return t.find_first_not_of("0123456789.-,") == std::string::npos;
}

std::string page_spec_refusal(const std::string& text) {
  return "The page selection \"" + text +
         "\" is not a page list. Type All, Odd or Even, or page numbers and ranges such as 1,5-7,10 "
         "(8- runs to the last page, L-1 is the last page but one).";
}

SplitPlan split_plan(const std::string& spec, int n) {
  SplitPlan plan;
  // The first letter alone picks the P or S form; what follows a P is not read.
  const char first = spec.empty() ? '\0' : spec[0];
  if (first == 'P' || first == 'p') {
    plan.orientation = true;
    plan.parts = {{"Portrait", {}}, {"Landscape", {}}};
    return plan;
  }
  if (first == 'S' || first == 's') {
    const long long k = writer::count_of(spec.substr(1));
    // The order of the tests matters: k < 1 stops the chain before n % k could divide by zero.
    if (k < 1 || k > n || n % k != 0)
      return refuse("Insufficient number of pages. The " + whole(n) + " pages do not make " +
                    (k < 1 ? std::string("\"") + spec + "\"" : whole(k)) + " equal sections.");
    for (long long s = 1; s <= k; ++s) {
      SplitPart part{whole(s), {}};
      // Sections are dealt out in turn, not cut in blocks: "S2" on 6 pages gives 1,3,5 and 2,4,6.
      for (long long p = s; p <= n; p += k) part.pages.push_back(static_cast<int>(p));
      plan.parts.push_back(std::move(part));
    }
    return plan;
  }

  std::vector<std::string> items;
  // A comma or dash means explicit ranges; otherwise the text is one page count.
  if (spec.find(',') != std::string::npos || spec.find('-') != std::string::npos) {
    items = split(spec, ',');
  } else {
    const long long c = writer::count_of(spec);
    if (c < 1) return refuse("Please specify number of pages in each file");
    // A count is rewritten as ranges so that both forms share the checks below. 4 on 10 pages
    // gives "1-4", "5-8" and "9-10", the last one short, and these texts become the tags.
    for (long long a = 1; a <= n; a += c) items.push_back(whole(a) + "-" + whole(std::min<long long>(a + c - 1, n)));
  }

  // Every item is checked before anything is written.
  long long total = 0;
  for (const std::string& item : items) {
    const auto dash = item.find('-');
    double start = 0, end = 0;
    if (dash != std::string::npos) {
      const auto dash2 = item.find('-', dash + 1);
      start = val(item.substr(0, dash));
      end = val(item.substr(dash + 1, dash2 == std::string::npos ? std::string::npos : dash2 - dash - 1));
    }
    // A single page needs both ends, as "3-3"; a bare "3" among the items is refused, as is an
    // open "5-", whose end reads as 0.
    if (dash == std::string::npos || start < 1 || start > end || end > n)
      return refuse("Invalid page numbers. \"" + item + "\" is not a range within the " + whole(n) + " pages.");
    // The item becomes part of a file name, and reading a leading number ignores what follows it:
    // "1-3/x" would count as 1 to 3 and yet point into another folder.
    if (item.find('/') != std::string::npos || item.find('\\') != std::string::npos ||
        item.find("..") != std::string::npos)
      return refuse("Invalid page numbers. \"" + item + "\" cannot name a file in the folder.");
    SplitPart part{item, {}};
    // Fractions are cut before counting, matching the loop below. Pages in overlapping ranges
    // count once for each range.
    total += static_cast<long long>(end) - static_cast<long long>(start) + 1;
    // Past the cap no more pages are stored, which bounds the memory used; the incomplete plan is
    // never returned, because the total is tested after the loop.
    if (total > writer::kMaxOutputPages) continue;  // counted on, for the message
    for (int p = static_cast<int>(start); p <= static_cast<int>(end); ++p) part.pages.push_back(p);
    plan.parts.push_back(std::move(part));
  }
  if (total > writer::kMaxOutputPages) return refuse(writer::page_cap_message(total));
  return plan;
}

}  // namespace common
