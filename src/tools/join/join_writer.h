#pragma once
// Joining groups of pages of one PDF onto single pages, side by side, stacked or laid over one
// another, with a gutter, a margin for cut marks and per-page turns: "<name>_joined.pdf".
#include <array>
#include <string>
#include <vector>

#include "common/common.h"
#include "common/writer_support.h"

class PdfEngine;
class Prompter;
class Progress;

namespace joining {

enum Layout { Horizontal = 0, Vertical = 1, Merge = 2 };

struct JoinSettings {
  common::Path input;
  // What the group list is built from.
  std::string jpages;
  bool facing = false, cover = false;
  bool left_right = false, right_left = false;
  bool constant_start = false, constant_end = false;
  bool template_oe = false, template_oe_f = false, templ = false, template_f = false;
  writer::PageSet mpages;  // the page_set of the merge page field; none: every page
  // The arrangement radio members as they stand: "Horizontal", "Vertical", "Merge".
  std::array<bool, 3> members{true, false, false};
  // Lengths as typed, in common::unit.
  std::string gutter = "0", bleed = "0", bleed_len = "0";
  std::string stroke_col = "None";  // cut-mark colour: a cmyk_text, "Random" or "None" (registration)

  // The arrangement in force: the member selected, Horizontal when none is.
  int layout() const { return members[1] ? Vertical : members[2] ? Merge : Horizontal; }
};

// One item of a group: page 0 is an empty cell (also "^" outside the side-by-side layout).
struct Item {
  bool row_break = false;  // "^"
  int page = 0;
  int angle = 0;  // 0, 90, 180 or 270
};

// Reads one item; "" or a refusal naming it (an angle other than 0, 90, 180, 270).
std::string read_item(const std::string& text, Item& item);

// The groups, one text per output page, for a document of n pages. Returns "" or a refusal:
// a group naming a page outside 0..n, an empty group, a pattern without a page, a count
// below 1.
std::string group_list(const JoinSettings& s, int n, std::vector<std::string>& groups);

// Where each page of a group lands on its output page.
struct Placed {
  int item = 0;  // index in the group
  Item what;
  double x = 0, y = 0;  // lower-left corner of its shown (turned) box
  double w = 0, h = 0;  // its shown (turned) size
};
struct Composed {
  double width = 0, height = 0;                     // the output page
  std::vector<Placed> pages;                        // the pages placed (empty cells and row breaks excluded)
  double left = 0, bottom = 0, right = 0, top = 0;  // the group's outer edges
  int items = 0;
};

// Composes one group from the shown page sizes (index 0: the last page's size).
Composed compose(const std::string& group, int layout, double gutter, double margin, const std::vector<double>& widths,
                 const std::vector<double>& heights);

// The cut-mark segments of one placed page, in page coordinates: {x1, y1, x2, y2} each.
// `first`/`last`: the page starts or ends its row (side by side) or its group (stacked).
std::vector<std::array<double, 4>> cut_marks(const Composed& c, const Placed& p, bool first, bool last,
                                             const std::array<bool, 3>& members, double bleed, double length);

// Writes the joined output; sets `output` first; returns false after one message through
// `ui`. On success `mess` is "Joined file <name> created.".
bool write_joined(const JoinSettings& s, PdfEngine& pdf, Prompter& ui, Progress& progress, common::Path& output,
                  std::string& mess);

}  // namespace joining
