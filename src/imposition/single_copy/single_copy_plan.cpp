/*
 * Decides which page number each cell of each sheet side shows, using whole numbers only. The
 * repeating column and row modes step through a cycle of pages, while the other modes first build
 * a slot list of whole sheets and then deal it out to the sides. missing_slots and side_count give
 * the padding and the length without building anything, so a caller can refuse or ask first; they
 * must stay in step with page_plan. With duplex, fronts and backs alternate in the result, front
 * first.
 */
#include "imposition/single_copy/single_copy_plan.h"

#include "common/common.h"

namespace singlecopy {

namespace {

std::int64_t sides_per_sheet(const PlanInput& in) { return in.duplex ? 2 : 1; }

// Column Wise and Row Wise: the pages (pairs with duplex) that the least common multiple
// cycles through. A document that would lose its last page, or that has no whole pair, is
// padded with a blank to a whole pair first.
struct Cycle {
  std::vector<std::int64_t> base;  // the slot contents cycled through
  std::int64_t sheets = 0;         // C
};

Cycle cycle_of(const PlanInput& in, std::int64_t lines) {
  const std::int64_t s = sides_per_sheet(in);
  const std::int64_t n = in.pages;
  std::int64_t p = n / s;
  // One sheet uses up `lines` entries, so the cycle closes at the least common multiple. Four
  // single-sided pages in 3 columns give 12 / 3 = 4 sheets: 1 2 3, 4 1 2, 3 4 1, 2 3 4.
  std::int64_t l = common::lcm(lines, p);
  Cycle c;
  for (std::int64_t i = 1; i <= n; ++i) c.base.push_back(i);
  // Five duplex pages in 2 columns make 2 whole pairs, and a cycle of 4 slots would never reach
  // page 5. Padded to 6 there are 3 pairs, a multiple of 6 and 3 sheets.
  if (p == 0 || s * l < n) {
    const std::int64_t padded = (n + s - 1) / s * s;
    c.base.resize(static_cast<std::size_t>(padded), 0);
    p = padded / s;
    l = common::lcm(lines, p);
  }
  c.sheets = lines > 0 ? l / lines : 0;
  return c;
}

}  // namespace

Repeat repeat_of(const std::string& text) {
  if (common::equals_ci(text, "Repeat On")) return Repeat::On;
  if (common::equals_ci(text, "Page Wise")) return Repeat::PageWise;
  if (common::equals_ci(text, "Column Wise")) return Repeat::ColumnWise;
  if (common::equals_ci(text, "Row Wise")) return Repeat::RowWise;
  return Repeat::Off;
}

std::int64_t missing_slots(const PlanInput& in) {
  if (in.repeat == Repeat::ColumnWise || in.repeat == Repeat::RowWise || in.pages < 1) return 0;
  // Columns and rows must be at least 1, or the remainder below divides by zero; side_count and
  // page_plan check this before calling. Ten pages on a 2 x 2 duplex sheet of 8 slots leave 2
  // over, so 6 are missing.
  const std::int64_t sheet = in.columns * in.rows * sides_per_sheet(in);
  const std::int64_t r = in.pages % sheet;
  return r == 0 ? 0 : sheet - r;
}

std::int64_t side_count(const PlanInput& in) {
  const std::int64_t s = sides_per_sheet(in);
  const std::int64_t u = in.columns * in.rows;
  if (in.pages < 1 || u < 1) return 0;
  if (in.repeat == Repeat::ColumnWise) return cycle_of(in, in.columns).sheets * s;
  if (in.repeat == Repeat::RowWise) return cycle_of(in, in.rows).sheets * s;
  const std::int64_t a = missing_slots(in);
  if (a == 0) return in.pages / u;
  // Page Wise with a part-filled sheet makes exactly one sheet; 0 marks the case page_plan answers
  // with InvalidRepeat.
  if (in.repeat == Repeat::PageWise) return u * s < in.pages ? 0 : s;
  return (in.pages + a) / u;
}

PlanStatus page_plan(const PlanInput& in, std::vector<Side>& sides) {
  sides.clear();
  const std::int64_t s = sides_per_sheet(in);
  const std::int64_t cols = in.columns, rows = in.rows, u = cols * rows, n = in.pages;
  if (n < 1 || u < 1) return PlanStatus::Ok;

  if (in.repeat == Repeat::ColumnWise || in.repeat == Repeat::RowWise) {
    const bool by_column = in.repeat == Repeat::ColumnWise;
    const Cycle c = cycle_of(in, by_column ? cols : rows);
    const std::int64_t per_sheet = (by_column ? cols : rows) * s;
    auto slot = [&](std::int64_t i) { return c.base[static_cast<std::size_t>((i - 1) % c.base.size())]; };
    for (std::int64_t t = 1; t <= c.sheets; ++t) {
      const std::int64_t b = (t - 1) * per_sheet + 1;
      Side front, back;
      for (std::int64_t r = 1; r <= rows; ++r) {
        for (std::int64_t col = 1; col <= cols; ++col) {
          if (by_column) {
            front.push_back(slot(b + (col - 1) * s));
            // Takes the back page of the pair in the mirrored column: with 3 columns, back column
            // 1 shows the back of front column 3.
            if (s == 2) back.push_back(slot(b + (cols - col) * 2 + 1));
          } else {
            front.push_back(slot(b + (r - 1) * s));
            // No mirroring is needed, as the whole row shows one page.
            if (s == 2) back.push_back(slot(b + (r - 1) * s + 1));
          }
        }
      }
      sides.push_back(std::move(front));
      if (s == 2) sides.push_back(std::move(back));
    }
    return PlanStatus::Ok;
  }

  // Filling modes: the slot list, whole sheets long.
  std::vector<std::int64_t> slots;
  const std::int64_t sheet = u * s;
  const std::int64_t a = missing_slots(in);
  if (a > 0 && in.repeat == Repeat::PageWise) {
    if (sheet < n) return PlanStatus::InvalidRepeat;
    // One sheet on which every page (pair) repeats k times; the last one takes what is left.
    // A pair past the last page shows a blank back.
    const std::int64_t k = sheet / n;
    // Three single-sided pages on 8 cells give k = 2 and the slots 1 1 2 2 3 3 3 3. Stepping p
    // back after the last page makes it fill the rest.
    std::int64_t p = 1, remaining = sheet;
    while (remaining > 0) {
      for (std::int64_t i = 0; i < k && remaining > 0; ++i) {
        slots.push_back(p);
        if (s == 2) slots.push_back(p + 1 <= n ? p + 1 : 0);
        remaining -= s;
      }
      p += s;
      if (p > n) p -= s;
    }
  } else {
    for (std::int64_t i = 1; i <= n; ++i) slots.push_back(i);
    // Repeat On starts again at page 1, and wraps once more if the gap is longer than the
    // document.
    for (std::int64_t i = 0; i < a; ++i) slots.push_back(in.repeat == Repeat::On ? i % n + 1 : 0);
  }

  const std::int64_t t_count = static_cast<std::int64_t>(slots.size()) / u;
  auto slot = [&](std::int64_t i) { return slots[static_cast<std::size_t>(i - 1)]; };
  for (std::int64_t j = 1; j <= t_count; ++j) {
    const bool back = s == 2 && j % 2 == 0;
    Side side;
    side.reserve(static_cast<std::size_t>(u));
    for (std::int64_t r = 1; r <= rows; ++r) {
      for (std::int64_t c = 1; c <= cols; ++c) {
        const std::int64_t q = (r - 1) * cols + c;
        const std::int64_t mq = (r - 1) * cols + cols - c;  // mirrored position, from 0
        if (in.cut_stack) {
          // Neighbouring cells lie t_count slots apart, so each cut pile runs on in sequence: 6
          // single-sided pages two-up give sides 1 4, 2 5 and 3 6. Duplex counts backs in t_count
          // too: 8 pages give 1 5 on the front and 6 2 behind it.
          side.push_back(back ? slot(j + mq * t_count) : slot(j + (q - 1) * t_count));
        } else {
          const std::int64_t b = (j - 1) / s * sheet;
          // Sheet after sheet, fronts take the odd slots and backs the even ones, mirrored: two-up
          // duplex gives 1 3 and then 4 2.
          side.push_back(back ? slot(b + 2 + mq * 2) : slot(b + 1 + (q - 1) * s));
        }
      }
    }
    sides.push_back(std::move(side));
  }
  return PlanStatus::Ok;
}

std::string side_text(const Side& side) {
  std::string out;
  for (std::size_t i = 0; i < side.size(); ++i) {
    if (i) out += ' ';
    out += std::to_string(side[i]);
  }
  return out;
}

}  // namespace singlecopy
