#pragma once
// The page plan of a single-copy job: which input page each cell of each sheet side shows.
// Cells are listed bottom row first, each row from the left; back sides are already mirrored
// row by row, so the page behind front cell (row r, column c) is back cell (r, columns + 1 - c).
#include <cstdint>
#include <string>
#include <vector>

namespace singlecopy {

enum class Repeat { Off, On, PageWise, ColumnWise, RowWise };

// The repeat popup's text ("Repeat Off", ..., case ignored); unknown texts read as Repeat Off.
Repeat repeat_of(const std::string& text);

struct PlanInput {
  std::int64_t pages = 0;    // N
  std::int64_t columns = 1;  // at least 1
  std::int64_t rows = 1;     // at least 1
  bool duplex = false;
  bool cut_stack = false;
  Repeat repeat = Repeat::Off;
};

using Side = std::vector<std::int64_t>;  // page numbers, 0 for a blank cell

// Slots missing on the last sheet in the filling modes (Repeat Off, Repeat On, Page Wise);
// 0 when the pages fill whole sheets or the mode does not fill.
std::int64_t missing_slots(const PlanInput& in);

// Sheet sides the plan will have (before it is built), for the page cap.
std::int64_t side_count(const PlanInput& in);

enum class PlanStatus { Ok, InvalidRepeat };

// Builds the plan. Repeat Off pads the last sheet with blanks (the caller asks first).
// Page Wise with more pages than one sheet holds and a part-filled last sheet is InvalidRepeat.
PlanStatus page_plan(const PlanInput& in, std::vector<Side>& sides);

// "1 2 0 0"
std::string side_text(const Side& side);

}  // namespace singlecopy
