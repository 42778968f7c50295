// The list of groups a join writes, one per output page, from the window's options.
#include <algorithm>
#include <cmath>

#include "tools/join/join_writer.h"

namespace joining {

namespace {

std::string num(long long n) { return std::to_string(n); }

std::string pair(long long a, long long b) { return num(a) + "," + num(b); }

// Gives npos when the item has no turn; substr(0, npos) is then the whole text, so callers can cut
// out the page number without a test.
std::size_t first_r(const std::string& text) { return text.find_first_of("Rr"); }

bool ends_with(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Facing pages. An odd page count never lists a page twice: without a cover the last pair
// holds the last page; with one, the page before the cover's back stands alone.
void facing_pages(bool cover, bool vertical, int n, std::vector<std::string>& g) {
  if (n == 1) {
    g.push_back("1");
    return;
  }
  // Five pages with a cover give "5,1", "2,3" and "4"; without one, "1", "2,3" and "4,5".
  // compose() stacks from the bottom up, so a vertical pair is the horizontal one reversed, which
  // puts the page meant for the left on top.
  if (cover) g.push_back(vertical ? pair(1, n) : pair(n, 1));
  else g.push_back("1");
  const int last = cover ? n - 1 : n;  // the highest page the pairs may name
  for (int k = 2; k <= last; k += 2) {
    if (k + 1 <= last) g.push_back(vertical ? pair(k + 1, k) : pair(k, k + 1));
    else if (!cover || k < n) g.push_back(num(k));
  }
}

// The last two pages with the odd and the even pages; an odd page left over before them gets
// only the odd pages' partner.
void odd_even(bool front, int n, std::vector<std::string>& g) {
  // Six pages with front set give "1,5", "2,6", "3,5" and "4,6"; five give "1,4", "2,5" and "3,4".
  // Two pages give nothing, and group_list() then falls back on the typed text.
  for (int k = 1; k + 1 <= n - 2 || k == n - 2; k += 2) {
    g.push_back(front ? pair(k, n - 1) : pair(n - 1, k));
    if (k + 1 <= n - 2) g.push_back(front ? pair(k + 1, n) : pair(n, k + 1));
  }
}

// Repeats the groups before "..." through the document, shifted each time by the highest page
// number they name. "1,3;2,4..." has period 4, so eight pages give "1,3", "2,4", "5,7" and "6,8".
std::string pattern_groups(const std::string& text, int n, std::vector<std::string>& g) {
  const std::string pattern = text.substr(0, text.find("..."));
  std::vector<common::StringList> groups;
  long long period = 0;
  for (const std::string& part : common::split(pattern, ';')) {
    groups.push_back(common::split(part, ','));
    for (const std::string& item : groups.back())
      if (item != "^") period = std::max(period, writer::count_of(item.substr(0, first_r(item))));
  }
  // A period of 0 would keep the loop below from ever advancing.
  if (period < 1) return "Join pages \"" + text + "\": the pattern names no page to repeat.";
  for (long long s = 0; s < n; s += period) {
    for (const common::StringList& items : groups) {
      std::string group;
      for (const std::string& item : items) {
        std::string add;
        if (item == "^") {
          add = "^";
        } else {
          const std::size_t r = first_r(item);
          const double v = common::val(item.substr(0, r));
          // A page past the end is dropped from its group instead of refused, so the last round
          // may be short: "1,3;2,4..." over six pages ends in "5" and "6".
          if (v + s > n) continue;
          // The shift moves the number and keeps the turn: "3R90" becomes "7R90" when s is 4. An
          // empty cell stays "0" in every round.
          if (v > 0) add = common::number_text(v + s) + (r == std::string::npos ? "" : "R" + item.substr(r + 1));
          else add = "0";
        }
        group += (group.empty() ? "" : ",") + add;
      }
      if (!group.empty() && group != "^") g.push_back(group);
    }
  }
  return {};
}

}  // namespace

std::string read_item(const std::string& text, Item& item) {
  item = Item{};
  if (text == "^") {
    item.row_break = true;
    return {};
  }
  const std::size_t r = first_r(text);
  item.page = static_cast<int>(writer::count_of(text.substr(0, r)));
  if (r == std::string::npos) return {};
  if (r + 1 == text.size()) {
    item.angle = 180;
    return {};
  }
  long long a = writer::count_of(text.substr(r + 1));
  if (a == -90 || a == -180 || a == -270) a += 360;
  if (a != 0 && a != 90 && a != 180 && a != 270)
    return "Join pages: \"" + text + "\" cannot be turned by " + num(writer::count_of(text.substr(r + 1))) +
           " degrees; use 90, 180 or 270.";
  item.angle = static_cast<int>(a);
  return {};
}

// The options are tried in a fixed order and the first that applies wins. The typed text is used
// only when they leave g empty, as constant_start does for a document of one page. The checks at
// the end cover the groups wherever they came from.
std::string group_list(const JoinSettings& s, int n, std::vector<std::string>& g) {
  g.clear();
  const bool vertical = s.members[1];
  const std::string& text = s.jpages;
  if (s.facing) {
    facing_pages(s.cover, vertical, n, g);
  } else if (text == "2" && (s.left_right || s.right_left)) {
    // The order flips with each pair: five pages with left_right give "1,2", "4,3" and "5".
    bool low_first = s.left_right;
    for (int k = 1; k <= n; k += 2) {
      if (k + 1 <= n) g.push_back(low_first ? pair(k, k + 1) : pair(k + 1, k));
      else g.push_back(num(k));
      low_first = !low_first;
    }
  } else if (s.constant_start || s.constant_end) {
    for (int k = 1; k < n; ++k) g.push_back(s.constant_start ? pair(n, k) : pair(k, n));
  } else if (s.template_oe || s.template_oe_f) {
    odd_even(!s.template_oe, n, g);
  } else if (s.templ || s.template_f) {
    const writer::ListedPages set(s.mpages ? s.mpages(n) : std::string());
    for (int k = 1; k < n; ++k) {
      if (!s.mpages || set.has(k)) g.push_back(s.templ ? pair(n, k) : pair(k, n));
      else g.push_back(num(k));
    }
  }
  if (g.empty()) {
    if (ends_with(text, "...")) {
      if (std::string refusal = pattern_groups(text, n, g); !refusal.empty()) return refusal;
    }
  }
  if (g.empty()) {
    if (text.find_first_of(",;") == std::string::npos) {
      if (text.empty()) {
        std::string all;
        for (int k = 1; k <= n; ++k) all += (k > 1 ? "," : "") + num(k);
        g.push_back(all);
      } else {
        const long long count = writer::count_of(text);
        if (count < 1) return "Join pages \"" + text + "\": a group needs at least 1 page.";
        // A count of 3 over seven pages gives "1,2,3", "4,5,6" and "7"; in the vertical layout
        // each group is reversed, as in "3,2,1", because the first item lands at the bottom.
        for (long long first = 1; first <= n; first += count) {
          const long long last = std::min<long long>(n, first + count - 1);
          std::string group;
          for (long long k = first; k <= last; ++k)
            group += (group.empty() ? "" : ",") + num(vertical ? last - (k - first) : k);
          g.push_back(group);
        }
      }
    } else {
      g = common::split(text, ';');
    }
  }
  if (g.empty()) return "Join pages \"" + text + "\": no group of pages to join.";
  for (const std::string& group : g) {
    if (group.find_first_not_of(" ") == std::string::npos) return "Join pages \"" + text + "\": a group is empty.";
    for (const std::string& t : common::split(group, ',')) {
      Item item;
      if (std::string refusal = read_item(t, item); !refusal.empty()) return refusal;
      // Page 0 passes as an empty cell. compose() indexes the size tables by page without a test
      // of its own, so this range check has to come before it.
      if (item.page < 0 || item.page > n)
        return "Join pages: page " + num(item.page) + " of the group \"" + group + "\" is not in " +
               writer::file_name(s.input) + ", which has " + num(n) + (n == 1 ? " page." : " pages.");
    }
  }
  return {};
}

}  // namespace joining
