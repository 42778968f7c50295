/*
 * Turns an operation code and the typed fields into a list of input page numbers, then copies
 * those pages into one new PDF. write_selected opens the input first because the order depends on
 * its page count; select_order then works out the complete list without touching the engine. A
 * refusal comes back as text in PageOrder, and write_selected shows it before importing a page.
 * Since the order is plain data, it can repeat pages (interleave with the last page) as well as
 * drop them (delete).
 */
#include <algorithm>
#include <cctype>
#include <cmath>
#include <set>

#include "common/progress.h"
#include "common/prompter.h"
#include "pdf/pdf_engine.h"
#include "tools/page/page_writer.h"

namespace pageops {

using namespace writer;

namespace {

// Starts from a fresh PageOrder, so pages collected before the refusal are dropped with it.
PageOrder refuse(const std::string& why) {
  PageOrder o;
  o.refusal = why;
  return o;
}

// The typed pages as numbers, checked against 1..n.
bool typed_pages(const SelectSettings& s, int n, std::vector<int>& pages, std::string& refusal) {
  if (!is_page_list(s.pages_text)) {
    refusal = "\"" + s.pages_text + "\" is not a page list.";
    return false;
  }
  const std::string list = common::expand_page_list(s.pages_text, n);
  // An empty expansion is no error here: select then ends in the "No page" refusal, while delete
  // keeps every page and marks the order unchanged.
  if (list.empty()) return true;
  const common::StringList items = common::split(list, ',');
  if (static_cast<long long>(items.size()) > kMaxOutputPages) {
    refusal = page_cap_message(static_cast<long long>(items.size()));
    return false;
  }
  for (const std::string& item : items) {
    const double v = common::val(item);
    // The range test comes before the cast to int, and one bad number refuses the whole list.
    if (v < 1 || v > n) {
      refusal = "Invalid page numbers. " + file_name(s.input) + " has no page " + item + ".";
      return false;
    }
    pages.push_back(static_cast<int>(v));
  }
  return true;
}

}  // namespace

std::string select_suffix(char code) {
  switch (code) {
    case 's': return "_Selected.pdf";
    case 'd': return "_Deleted.pdf";
    case 'e': return "_Even.pdf";
    case 'o': return "_Odd.pdf";
    case 'r': return "_Reverse.pdf";
    case 'i': return "_Interleave.pdf";
    case 'c': return "_Calendar.pdf";
    default: return "";
  }
}

std::string select_caption(char code) {
  switch (code) {
    case 's': return "Extracting Selected pages";
    case 'd': return "Deleting Selected pages";
    case 'e': return "Extracting Even pages";
    case 'o': return "Extracting Odd pages";
    case 'r': return "Reversing Page order";
    case 'i': return "Interleaving pages";
    case 'c': return "Re-ordering pages in calendar format";
    default: return "";
  }
}

PageOrder select_order(const SelectSettings& s, int n) {
  PageOrder o;
  const std::string name = file_name(s.input);
  switch (s.code) {
    case 's': {
      std::vector<int> typed;
      if (!typed_pages(s, n, typed, o.refusal)) return o;
      if (!s.back) {
        o.pages = typed;
        break;
      }
      // Whole leaves (1-2, 3-4, ...), each once, odd page first, in the order first named.
      std::set<int> seen;
      auto add = [&](int p) {
        if (seen.insert(p).second) o.pages.push_back(p);
      };
      for (int p : typed) {
        if (seen.count(p)) continue;
        // An odd page pairs with the next one, an even page with the one before: typed 5, 2 in a
        // six-page file gives 5, 6, 1, 2. Only an odd last page lacks a partner, and it refuses
        // the whole order.
        const int other = p % 2 == 1 ? p + 1 : p - 1;
        if (other > n)
          return refuse("Invalid page numbers. Page " + std::to_string(p) + " of " + name + " has no back page.");
        if (p % 2 == 1) {
          add(p);
          add(other);
        } else {
          add(other);
          add(p);
        }
      }
      break;
    }
    case 'd': {
      std::vector<int> typed;
      if (!typed_pages(s, n, typed, o.refusal)) return o;
      const std::set<int> gone(typed.begin(), typed.end());
      for (int p = 1; p <= n; ++p)
        if (!gone.count(p)) o.pages.push_back(p);
      o.unchanged = gone.empty();
      break;
    }
    case 'e':
    case 'o':
      for (int p = s.code == 'e' ? 2 : 1; p <= n; p += 2) o.pages.push_back(p);
      break;
    case 'r':
      for (int p = n; p >= 1; --p) o.pages.push_back(p);
      break;
    case 'i': {
      if (s.last_page) {
        // Four pages give 1, 4, 2, 4, 3, 4. A single page gives an empty list, which is refused
        // after the switch.
        for (int l = 1; l < n; ++l) {
          o.pages.push_back(l);
          o.pages.push_back(n);
        }
        break;
      }
      const double k = common::val(s.sections);
      // Written as a negation so that a NaN is refused too.
      if (!(k >= 1) || k != std::floor(k))
        return refuse("Sections must be a whole number of 1 or more, not \"" + s.sections + "\".");
      // A count above n becomes 0 before the cast, so a huge number cannot overflow int. Testing
      // for 0 first then keeps the modulo from dividing by zero.
      const int sections = k > n ? 0 : static_cast<int>(k);
      if (sections == 0 || n % sections != 0)
        return refuse("Insufficient number of pages. The " + std::to_string(n) + " pages of " + name + " do not make " +
                      common::number_text(k) + " equal sections.");
      const int length = n / sections;
      // Takes page m of each section in turn: six pages in two sections have length 3 and come out
      // as 1, 4, 2, 5, 3, 6.
      for (int m = 1; m <= length; ++m)
        for (int c = 1; c <= sections; ++c) o.pages.push_back(m + (c - 1) * length);
      break;
    }
    case 'c': {
      if (n % 2 != 0)
        return refuse("Insufficient number of pages. " + name + " has " + std::to_string(n) +
                      " pages; calendar order needs an even number.");
      // The fraction is cut off here, so 1.9 acts as 1, whereas interleave refuses it.
      const double kv = std::trunc(common::val(s.sections));
      if (kv < 1 || kv > 2) return refuse("Sectons should be 1 or 2");
      const int k = static_cast<int>(kv);
      const int h = n / 2;
      int b = n - k + 1;
      // Blocks of k pages are taken from the front (a, rising) and the back (b, falling) in turn.
      // Eight pages give 1, 8, 2, 7, 3, 6, 4, 5 for k = 1 and 1, 2, 7, 8, 3, 4, 5, 6 for k = 2.
      for (int a = 1; a <= h; a += k) {
        for (int p = a; p <= a + k - 1; ++p) o.pages.push_back(p);
        // With six pages and k = 2, a and b both reach 3 in the last round; without this test
        // pages 3 and 4 would be written twice.
        if (a + k - 1 < b)
          for (int p = b; p <= b + k - 1; ++p) o.pages.push_back(p);
        b -= k;
      }
      break;
    }
    default: return refuse("Unknown page operation.");
  }
  // The finished list is measured as well, since whole leaves and the repeated last page can make
  // it longer than the typed list or the input.
  if (static_cast<long long>(o.pages.size()) > kMaxOutputPages)
    return refuse(page_cap_message(static_cast<long long>(o.pages.size())));
  if (o.pages.empty()) return refuse("No page of " + name + " would remain.");
  return o;
}

bool write_selected(const SelectSettings& s, PdfEngine& pdf, Prompter& ui, Progress& progress, common::Path& output) {
  progress.caption("Reading PDF");
  output = output_path(s.input, select_suffix(s.code));
  const int n = open_input(pdf, ui, s.input, output);
  if (n < 1) return false;
  PdfDocumentGuard guard(pdf);

  progress.caption(select_caption(s.code));
  const PageOrder order = select_order(s, n);
  if (!order.refusal.empty()) {
    ui.message(order.refusal);
    return false;
  }

  progress.setValue(0);
  progress.setVisible(true);
  // Delete writes the pages that remain: copied page by page, they bring only their own
  // fields, bookmarks and links, where a whole copy would keep the deleted pages' fields.
  progress.setMaximum(static_cast<int>(order.pages.size()) - 1);
  for (std::size_t j = 0; j < order.pages.size(); ++j) {
    progress.setValue(static_cast<int>(j));
    if (pdf.ImportPDFPage(order.pages[j], 1.0, 1.0) < 1) return fail_output(pdf, ui, output);
    progress.yield();
  }

  // Reached only when every page has been imported; the returns above leave the guard uncommitted.
  guard.commit();
  if (!close_output(pdf, ui, output)) return false;
  if (order.unchanged) ui.message(no_page_changed_message(s.input));
  progress.caption("Extract PDF");
  progress.setVisible(false);
  return true;
}

}  // namespace pageops
