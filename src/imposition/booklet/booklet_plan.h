#pragma once
// The plan of a booklet: blank pages, sections, which two book positions share each sheet
// side, and the creep of every side. Shared by the side-by-side and the stacked writers and,
// for the pairing, by the conversion back to reading order.
#include <string>
#include <vector>

namespace booklet {

// The section fields of the booklet window, as typed.
struct SectionFields {
  std::string custom_sec;    // "8x16,1x8,1x16"; not empty selects the custom plan
  std::string sec_pages;     // pages of each full section; empty: one saddle-stitched book
  std::string min_pages;     // pages of each odd (short) section
  std::string odd_sec_no;    // full sections after the odd ones; empty reads 0
  bool before_last = false;  // whole book: blanks go before the last page, unasked
  bool add_blanks = false;   // whole book: blanks go at the end, unasked
};

enum class PlanKind { WholeBook, Fixed, Custom };
PlanKind plan_kind(const SectionFields& f);

// A refusal of section fields no file can be planned with; "" when they are usable.
std::string section_fields_error(const SectionFields& f);

struct SectionPlan {
  std::string error;         // a refusal for this file; the rest is then meaningless
  int blanks = 0;            // blank pages added to the book
  bool ask = false;          // the operator must agree to add them
  bool before_last = false;  // the blanks stand before the last page
  std::vector<int> sizes;    // pages of every section, in book order
  std::string details;       // the plan as shown to the operator ("1x16,2x4,1x16")
};

// The plan for a file of `page_count` pages named `file` (the name goes into refusals).
SectionPlan plan_sections(const SectionFields& f, long long page_count, const std::string& file);

// "Add a blank page at the end and proceed ?" or "Add N blank pages at the end and proceed ?".
std::string blank_question(int blanks);

// The book after blank completion: entry i (from 1) holds the input page at position i, 0 for
// a blank; entry 0 is a placeholder.
std::vector<int> book_positions(int page_count, const SectionPlan& plan);

// Side by side: the first page of a side is its left half. Stacked: its lower half.
enum class Layout { SideBySide, Stacked };

struct Side {
  int first = 0, second = 0;  // page numbers, 0 for a blank half
  bool operator==(const Side&) const = default;
};

struct Pairing {
  std::vector<Side> sides;          // in output order; fronts at even indexes
  std::vector<int> section_starts;  // first position of every section
  std::vector<bool> starts;         // per side: it is the first side of its section
};

// Pairs every section from both ends inward: the outer sheet's front carries the section's
// first and last positions. `positions` maps positions to page numbers (book_positions).
Pairing pair_sides(const std::vector<int>& sizes, const std::vector<int>& positions, Layout layout);

// Creep of every side for `t` points per sheet: 0 on a section's outer sheet, t on the next,
// and so on; a section with no page of its own carries on with the creep before it.
std::vector<double> side_creep(const Pairing& pairing, double t);

// Sheets in the largest section (4 pages to a sheet).
int largest_section_sheets(const std::vector<int>& sizes);

}  // namespace booklet
