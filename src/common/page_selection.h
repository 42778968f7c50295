#pragma once
// Every way a typed page selection is read, side by side. Four grammars share the look of
// "1,5-7,10" but not its meaning:
//   expand_page_list  the page window's page field -> a page_sequence: "1,5,6,7,10", typed
//                     order, "Others" means all, a range may run down, an empty end is 0,
//                     "L-1" is no keyword, an empty text selects nothing.
//   expand_page_spec  the page_list field (page_spec) -> a page_set: ",1,5,6,7,10,", a range
//                     only runs up, an empty end is the last page, the first "L-1" is the last
//                     page but one, an empty text selects every page.
//   is_page_spec / is_page_list  the checks the writers run on those two before expanding.
//   split_plan        the split field: P..., S<k>, ranges, or a page count.
// So "5-" on a 5-page file gives ",5," as a page_spec and 5,4,3,2,1,0 as a page list.
// No Qt: the writers, the fields and the tests share these.
#include <cstdint>
#include <string>
#include <vector>

namespace common {

// ---- Page lists of the page window ----------------------------------------------------------

// Typed page list -> items joined by ",". Ranges stop one past page_count (a number above the
// page count is refused by the caller either way), so "1-2000000000" cannot exhaust memory.
std::string expand_page_list(const std::string& spec, std::int64_t page_count);

// True when `text` is a page list of the page window: empty, a keyword (Odd, Even, All,
// Others, Right,Left, Bottom,Top) or ","-separated whole numbers and ranges "a-b".
bool is_page_list(const std::string& text);

// ---- page_spec of the page_list field ------------------------------------------------------

// The page set of `spec` for a document of `page_count` pages: "," followed by every entry and
// a "," after each (",1,3,5,"), in the order the text names them; callers test a page n with
// "," + n + ",". Blanks are ignored; "Odd", "Even" and "All" (any case), the empty text,
// "Right,Left" and "Bottom,Top" are keywords. Otherwise the first "L-1" stands for
// page_count - 1 and the text is a ","-separated list: "a-b" adds a to b (b empty: to the last
// page), anything else passes through as written, so "12" or "x" stay in and select nothing.
// A range never lists a page above page_count, so a typed "1-2000000000" stays small.
std::string expand_page_spec(const std::string& spec, std::int64_t page_count);

// Whether a typed page selection is a page list at all: a keyword (All, Odd, Even,
// Right,Left, Bottom,Top; empty), or numbers and ranges ("1,5-7,10", "8-", "L-1", "5-L-1").
// Letters other than a whole keyword or "L-1" make it none.
bool is_page_spec(const std::string& text);
// The refusal for a typed selection that is no page list, showing the accepted forms.
std::string page_spec_refusal(const std::string& text);

// ---- The split field ------------------------------------------------------------------------

// One output of a split: its tag (the file is "<name>_<tag>.pdf") and its input pages.
struct SplitPart {
  std::string tag;
  std::vector<int> pages;
};

struct SplitPlan {
  bool orientation = false;  // the P form: parts are filled by each page's shape
  std::vector<SplitPart> parts;
  std::string refusal;
};
// The outputs of `spec` for a document of `page_count` pages (the orientation form leaves the
// page lists to the writer, which measures each page).
SplitPlan split_plan(const std::string& spec, int page_count);

}  // namespace common
