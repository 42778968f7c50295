/*
 * Lays the groups of pages of one PDF onto new pages and writes the result. write_joined() runs
 * it: it reads the page sizes, gets the groups from group_list(), lets compose() turn each into
 * coordinates, and refuses bad input before the first output page is begun. Only then does it
 * append pages, draw each source page as a template at the place compose() gave it, and add the
 * lines from cut_marks(). compose() and cut_marks() only calculate, with the origin at the lower
 * left, and rely on group_list() having checked the groups.
 */
#include "tools/join/join_writer.h"

#include <algorithm>
#include <random>

#include "common/progress.h"
#include "common/prompter.h"
#include "pdf/pdf_engine.h"

namespace joining {

using namespace writer;

namespace {

bool turned(int angle) { return angle % 180 == 90; }

}  // namespace

Composed compose(const std::string& group, int layout, double g, double m, const std::vector<double>& widths,
                 const std::vector<double>& heights) {
  Composed c;
  std::vector<Item> items;
  int rows = 1;
  for (const std::string& t : common::split(group, ',')) {
    Item item;
    // The refusal text can be ignored here because group_list() has already read these items and
    // returned any refusal.
    read_item(t, item);
    if (item.row_break) ++rows;
    items.push_back(item);
  }
  c.items = static_cast<int>(items.size());
  auto wt = [&](const Item& i) { return turned(i.angle) ? heights[i.page] : widths[i.page]; };
  auto ht = [&](const Item& i) { return turned(i.angle) ? widths[i.page] : heights[i.page]; };

  double W = 0, H = 0;
  if (layout == Horizontal) {
    double t = 0;
    for (const Item& i : items) {
      if (i.row_break) {
        W = std::max(W, t);
        t = 0;
      } else {
        t += wt(i);
        H = std::max(H, ht(i));
      }
    }
    W = std::max(W, t) + g * (c.items - 1);
  } else {
    // A row break stands for an empty cell here.
    for (Item& i : items)
      if (i.row_break) i = Item{};
    for (const Item& i : items) {
      if (layout == Vertical) H += ht(i);
      else H = std::max(H, ht(i));
      W = std::max(W, wt(i));
    }
    if (layout == Vertical) H += g * (c.items - 1);
  }
  c.width = W + 2 * m;
  // Side by side, each row gets the height of the tallest page in the group, so rows of 700 and
  // 800 make a content height of 1600.
  c.height = rows * H + 2 * m;
  c.left = m;
  c.bottom = m;
  c.right = m + W;
  c.top = m + rows * H;

  double x = m, y = m;
  for (int k = 0; k < c.items; ++k) {
    const Item& i = items[k];
    if (layout == Horizontal && i.row_break) {
      x = m;
      // The next row starts above the last one, so the first row of the group is the lowest on the
      // page.
      y += H;
      continue;
    }
    // Merged pages share the margin corner and are drawn in group order, later ones over earlier
    // ones.
    if (i.page > 0) c.pages.push_back({k, i, layout == Merge ? m : x, layout == Merge ? m : y, wt(i), ht(i)});
    // An empty cell steps by its own size, as the content size counted it.
    if (layout == Horizontal) x += wt(i) + g;
    else if (layout == Vertical) y += ht(i) + g;
  }
  return c;
}

std::vector<std::array<double, 4>> cut_marks(const Composed& c, const Placed& p, bool first, bool last,
                                             const std::array<bool, 3>& members, double b, double L) {
  // Drawn outward from the group's outer edges, so no mark crosses a neighbour or the gutter.
  std::vector<std::array<double, 4>> marks;
  // The bleed moves the lines inward from the page's own edges: x 10, width 200 and bleed 5 give
  // 15 and 205.
  const double x1 = p.x + b, x2 = p.x + p.w - b, y1 = p.y + b, y2 = p.y + p.h - b;
  auto below = [&] {
    for (double x : {x1, x2}) marks.push_back({x, c.bottom, x, c.bottom - L});
  };
  auto above = [&] {
    for (double x : {x1, x2}) marks.push_back({x, c.top, x, c.top + L});
  };
  auto left = [&] {
    for (double y : {y1, y2}) marks.push_back({c.left, y, c.left - L, y});
  };
  auto right = [&] {
    for (double y : {y1, y2}) marks.push_back({c.right, y, c.right + L, y});
  };
  // In a row the neighbours lie to the sides, so each page is marked below and above and only the
  // row ends get side marks; the stacked case further down swaps the two directions.
  if (members[0] || members[2]) {
    below();
    above();
    if (first) left();
    if (last) right();
  }
  if (members[1]) {
    left();
    right();
    if (first) below();
    if (last) above();
  }
  return marks;
}

namespace {

// The mark colour of one page: "Random" afresh for each, "None" registration colour.
std::array<double, 4> mark_colour(const std::string& text) {
  static std::mt19937 random{std::random_device{}()};
  if (common::equals_ci(text, "Random")) return cmyk_or_random(text, random);
  return common::mark_cmyk(text);
}

}  // namespace

bool write_joined(const JoinSettings& s, PdfEngine& pdf, Prompter& ui, Progress& progress, common::Path& output,
                  std::string& mess) {
  output = output_path(s.input, "_joined.pdf");
  mess.clear();
  auto refuse = [&](const std::string& text) {
    mess = text;
    ui.message(text);
    return false;
  };
  const double g = common::signed_length_pt(s.gutter);
  const double bl = common::length_pt(s.bleed);
  const double bll = common::signed_length_pt(s.bleed_len);
  if (bll < 0) return refuse("Mark Length \"" + s.bleed_len + "\" cannot be negative.");
  // The margin equals the mark length, so marks drawn outward from the content end exactly at the
  // page edge; a length of 0 gives neither margin nor marks.
  const double m = bll;

  // Passes each call on to ui and keeps the text of a message in mess, so that a failure reported
  // inside the shared helpers also reaches the caller.
  struct Reporter : Prompter {
    Prompter& to;
    std::string& mess;
    Reporter(Prompter& p, std::string& m) : to(p), mess(m) {}
    void message(const std::string& text) override {
      mess = text;
      to.message(text);
    }
    bool askYesNo(const std::string& text) override { return to.askYesNo(text); }
    std::vector<std::string> openFiles(const std::string& a, const std::string& b, const std::string& c) override {
      return to.openFiles(a, b, c);
    }
    std::string openFile(const std::string& a, const std::string& b, const std::string& c) override {
      return to.openFile(a, b, c);
    }
    std::string saveFile(const std::string& a, const std::string& b, const std::string& c,
                         const std::string& d) override {
      return to.saveFile(a, b, c, d);
    }
    std::string chooseFolder(const std::string& a, const std::string& b) override { return to.chooseFolder(a, b); }
  } report(ui, mess);
  const int n = open_input(pdf, report, s.input, output);
  if (n < 1) return false;
  PdfDocumentGuard guard(pdf);

  progress.caption("Reading PDF page sizes");
  // One longer than the page count so that page numbers index directly; slot 0 serves the empty
  // cells.
  std::vector<double> widths(n + 1), heights(n + 1);
  for (int i = 1; i <= n; ++i) {
    shown_size(pdf, i, widths[i], heights[i]);
    progress.yield();
  }
  widths[0] = widths[n];
  heights[0] = heights[n];

  // Every group is checked before a page is written.
  std::vector<std::string> groups;
  if (std::string refusal = group_list(s, n, groups); !refusal.empty()) return refuse(refusal);
  if (static_cast<long long>(groups.size()) > kMaxOutputPages)
    return refuse(page_cap_message(static_cast<long long>(groups.size())));
  const int layout = s.layout();
  std::vector<Composed> pages;
  pages.reserve(groups.size());
  for (std::size_t k = 0; k < groups.size(); ++k) {
    pages.push_back(compose(groups[k], layout, g, m, widths, heights));
    // An empty cell takes the last page's size.
    for (const std::string& text : common::split(groups[k], ',')) {
      Item item;
      read_item(text, item);
      // Side by side a break has no size of its own; in the other layouts compose() treats it as
      // an empty cell, so the last page is checked for it.
      if (item.row_break && layout == Horizontal) continue;
      if (std::string refusal = sizeless_refusal(pdf, item.page > 0 ? item.page : n, s.input); !refusal.empty())
        return refuse(refusal);
    }
    // A negative gutter can use up the content: two pages 100 wide with a gutter of -200 leave 0.
    // The negated form also refuses a NaN.
    if (!(pages.back().width > 0 && pages.back().height > 0))
      return refuse("Join pages: the group \"" + groups[k] + "\" gives a page without size.");
    if (std::string refusal = page_size_refusal("The joined page of the group \"" + groups[k] + "\"",
                                                pages.back().width, pages.back().height);
        !refusal.empty())
      return refuse(refusal);
  }

  progress.caption("Joining PDF pages");
  progress.setValue(0);
  progress.setMaximum(static_cast<int>(groups.size()));
  progress.setVisible(true);
  // -1 marks a page without a template yet; a page that recurs in many groups is made into one
  // once and then reused.
  std::vector<int> templates(n + 1, -1);
  for (std::size_t k = 0; k < pages.size(); ++k) {
    progress.setValue(static_cast<int>(k) + 1);
    const Composed& c = pages[k];
    if (!pdf.Append()) return fail_output(pdf, report, output);
    pdf.SetColorSpace(PdfEngine::DeviceCMYK);
    pdf.SetPageWidth(c.width);
    pdf.SetPageHeight(c.height);
    for (std::size_t i = 0; i < c.pages.size(); ++i) {
      const Placed& p = c.pages[i];
      int& t = templates[p.what.page];
      if (t < 0 && (t = shown_template(pdf, p.what.page)) < 0) return fail_output(pdf, report, output);
      // Saved and restored around each page, so the shift and turn of one don't carry over to the
      // next.
      pdf.SaveGraphicState();
      pdf.TranslateCoords(p.x, p.y);
      // The sizes here are the unturned ones: a 600 by 800 page turned by 90 has p.w 800 and p.h
      // 600, yet its template is drawn 600 by 800.
      common::rotate_coords(pdf, p.what.angle, widths[p.what.page], heights[p.what.page]);
      const bool placed = pdf.PlaceTemplateEx(t, 0, 0, widths[p.what.page], heights[p.what.page]);
      pdf.RestoreGraphicState();
      if (!placed) return fail_output(pdf, report, output);
      if (bll != 0) {
        // Side by side a row ends at a break; stacked or merged the group is one run.
        const std::vector<std::string> items = common::split(groups[k], ',');
        auto is_break = [&](int j) { return layout == Horizontal && items[j] == "^"; };
        // In "1,2,^,3" page 2 ends the first row and page 3 starts the second. The end tests come
        // first and keep is_break() inside the list.
        const bool first = p.item == 0 || is_break(p.item - 1);
        const bool last = p.item == c.items - 1 || is_break(p.item + 1);
        pdf.SaveGraphicState();
        for (const auto& mark : cut_marks(c, p, first, last, s.members, bl, bll)) {
          pdf.MoveTo(mark[0], mark[1]);
          pdf.LineTo(mark[2], mark[3]);
        }
        pdf.SetStrokeColor(mark_colour(s.stroke_col));
        pdf.StrokePath();
        pdf.RestoreGraphicState();
      }
      progress.yield();
    }
    progress.yield();
  }
  guard.commit();
  if (!close_output(pdf, report, output)) return false;
  mess = "Joined file " + file_name(output) + " created.";
  return true;
}

}  // namespace joining
