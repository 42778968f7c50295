/*
 * Rebuilds a PDF page by page into a new output with changed margins, one common page size or a
 * mirrored bleed. The three writers share one course: open the input, measure the pages, refuse
 * unusable sizes, then add the new pages and close the output. Measuring comes first so that a
 * refusal happens before a page is added. In the second loop take_page deals with pages that stay
 * as they are and hands back a template for those to be changed, which the writer places on a new
 * page of its own size. Lengths are in points, with the origin at the bottom left.
 */
#include "tools/resize/resize_writer.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <random>
#include <vector>

#include "common/progress.h"
#include "common/prompter.h"
#include "pdf/pdf_engine.h"

namespace resizing {

using namespace writer;

namespace {

// tolower is undefined for negative values, which bytes above 127 have where char is signed, hence
// the cast to unsigned char.
std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Every `key` (any case) in `text` replaced by `value`.
std::string replace_all(const std::string& text, const std::string& key, const std::string& value) {
  // Lowering works byte by byte and keeps the length, so a position found in the lowered copy is
  // valid in the text itself.
  const std::string low = lower(text), k = lower(key);
  std::string out;
  std::size_t from = 0;
  // The search goes on after the key in the original text, so an inserted value is not searched
  // again. The key must not be empty, or the position would never advance.
  for (std::size_t at = low.find(k); at != std::string::npos; at = low.find(k, from)) {
    out += text.substr(from, at - from) + value;
    from = at + k.size();
  }
  return out + text.substr(from);
}

bool chosen(const PageChoice& c, const ListedPages& set, int page) { return c.all_pages || set.has(page); }

// With all pages chosen the list is left empty, because chosen() then answers without it. The
// second test avoids calling an empty std::function, which would throw.
std::string page_set(const PageChoice& c, int n) { return c.all_pages || !c.pages ? std::string() : c.pages(n); }

// These two words mean that no strips are painted and the new area stays bare; other texts,
// numeric ones included, go to Fill.
bool no_fill(const std::string& fill) { return common::equals_ci(fill, "None") || common::equals_ci(fill, "White"); }

// One fill colour per page, "Random" drawn afresh from the run's generator.
class Fill {
 public:
  explicit Fill(const std::string& text) : text_(text), random_(std::random_device{}()) {}
  std::array<double, 4> next() { return cmyk_or_random(text_, random_); }

 private:
  std::string text_;
  std::mt19937 random_;
};

// Refuses a new page of a size no PDF page can have, naming the page; true when it can be made.
bool sizes_usable(Prompter& ui, const std::string& name, int page, double W, double H) {
  // refuse answers true when it has turned something down, so the result is negated.
  return !refuse(ui, page_size_refusal("Page " + std::to_string(page) + " of " + name, W, H));
}

// The page is appended first because the size is then set on the page just added.
void new_page(PdfEngine& pdf, double W, double H) {
  pdf.Append();
  pdf.SetColorSpace(PdfEngine::DeviceCMYK);
  pdf.SetPageWidth(W);
  pdf.SetPageHeight(H);
}

// Change leaves the new page to the caller, Copied means the page is already in the output, and
// Failed obliges the caller to give the output up through fail_output.
enum class Step { Change, Copied, Failed };

// Page i left as it is: one with no size is copied as it stands (noted when chosen), one not
// chosen as shown. Otherwise Change, with its shown template in `t`.
Step take_page(PdfEngine& pdf, Progress& progress, int i, bool unsized_page, bool chosen_page, double w, double h,
               SizelessNote& unsized, int& t) {
  // Tested before the choice, since a page without a size has no width or height to compute
  // margins or an anchor from.
  if (unsized_page) {
    if (pdf.ImportPDFPage(i, 1.0, 1.0) < 1) return Step::Failed;
    if (chosen_page) unsized.add(i);
    return Step::Copied;
  }
  t = shown_template(pdf, i);
  if (t < 0) return Step::Failed;
  // Returns before a page is added, because the caller alone knows the new size. Pages not chosen
  // are redrawn below at their shown size.
  if (chosen_page) return Step::Change;
  new_page(pdf, w, h);
  pdf.PlaceTemplateEx(t, 0, 0, w, h);
  progress.yield();
  return Step::Copied;
}

}  // namespace

// "[filename] p[page]" with file a.pdf and page 3 gives "a.pdf p3". The file name goes in first,
// so a date or page placeholder within it is filled in as well.
std::string caption_line(const std::string& desc, const std::string& file, const std::string& date, int page) {
  return replace_all(replace_all(replace_all(desc, "[filename]", file), "[date]", date), "[page]",
                     std::to_string(page));
}

// Anchors count row by row from the top left, while y grows upwards, hence 2 - row. Anchor 5 with
// a 500 by 700 page on 600 by 800 has row 1 and column 2, giving x = 100 and y = 50: right edge,
// middle height. A page larger than the new size gets negative offsets: 500 wide on 400 with a
// centre anchor gives x = -50, cutting 50 from each side. Values outside 0 to 8 are clamped.
void anchor_offset(int anchor, double W, double H, double w, double h, double& x, double& y) {
  const int row = std::clamp(anchor, 0, 8) / 3, column = std::clamp(anchor, 0, 8) % 3;
  const double dx = W - w, dy = H - h;
  x = column * dx / 2;
  y = (2 - row) * dy / 2;
}

std::string margin_settings_error(const MarginSettings& s) {
  if (!s.desc.empty() && !(common::val(s.font_size) > 0))
    return "The font size of the text must be more than 0, not \"" + s.font_size + "\".";
  return {};
}

std::string set_size_settings_error(const SetSizeSettings& s) {
  // The size then comes from the pages themselves, so the two texts are not looked at.
  if (s.max || s.min) return {};
  // Looping over addresses lets the message tell width from height by comparing pointers.
  for (const std::string* text : {&s.width, &s.height})
    if (!(common::signed_length_pt(*text) > 0))
      return "The page " + std::string(text == &s.width ? "width" : "height") + " must be more than 0, not \"" + *text +
             "\".";
  return {};
}

// ---------------------------------------------------------------------------------------------
bool write_margins(const MarginSettings& s, PdfEngine& pdf, Prompter& ui, Progress& progress, common::Path& output,
                   bool* unchanged) {
  OutputOfInput out(pdf, ui, s.input, "_resized.pdf", output, unchanged);
  // Tested here as well, so a caller that has not asked margin_settings_error gets the same
  // refusal before the input is opened.
  if (writer::refuse(ui, margin_settings_error(s))) return false;
  const int n = out.open();
  if (n < 1) return false;
  const std::string name = file_name(s.input);

  const double T0 = common::signed_length_pt(s.top), B0 = common::signed_length_pt(s.bottom),
               R0 = common::signed_length_pt(s.right), L0 = common::signed_length_pt(s.left);
  // The sign of the mark length is dropped; zero means no marks.
  const double M = std::fabs(common::signed_length_pt(s.cut_mark_length));
  // One millimetre in points, about 2.83: the gap between page corner and cut mark, and between
  // caption and page edge.
  const double O = common::val(common::mm_to_pt_str(1));
  const std::string set = page_set(s.choice, n);
  const ListedPages listed_pages(set);
  const bool right_left = common::equals_ci(s.choice.text, "Right,Left");
  const bool bottom_top = common::equals_ci(s.choice.text, "Bottom,Top");
  struct Page {
    bool chosen, unsized;
    double w, h, L, R, T, B;
  };
  // One slot more than there are pages, so that the index is the page number; slot 0 is unused.
  std::vector<Page> pages(n + 1);
  for (int i = 1; i <= n; ++i) {
    Page& p = pages[i];
    shown_size(pdf, i, p.w, p.h);
    p.chosen = chosen(s.choice, listed_pages, i);
    p.unsized = sizeless(pdf, i);
    const bool even = i % 2 == 0;
    // On even pages "Right,Left" swaps the sides: left 10 and right 20 become L = 20 and R = 10 on
    // page 2, while page 1 keeps them as entered.
    p.L = right_left && even ? R0 : L0;
    p.R = right_left && even ? L0 : R0;
    p.T = bottom_top && even ? B0 : T0;
    p.B = bottom_top && even ? T0 : B0;
    if (p.chosen && !p.unsized && !sizes_usable(ui, name, i, p.L + p.w + p.R, p.B + p.h + p.T)) return false;
  }

  Fill fill(s.fill_col);
  const std::string date = common::today_dmy();
  SizelessNote unsized;
  for (int i = 1; i <= n; ++i) {
    const Page& p = pages[i];
    int t = -1;
    const Step step = take_page(pdf, progress, i, p.unsized, p.chosen, p.w, p.h, unsized, t);
    if (step == Step::Failed) return fail_output(pdf, ui, output);
    if (step == Step::Copied) continue;
    const double W = p.L + p.w + p.R, H = p.B + p.h + p.T;
    new_page(pdf, W, H);
    if (!no_fill(s.fill_col)) {
      // Taken once per page, so with "Random" the strips of one page share a colour.
      pdf.SetFillColor(fill.next());
      // A zero or negative margin adds no area and gets no strip. The strips overlap at the
      // corners in the same colour, and they are painted before the page so that they lie beneath
      // it.
      if (p.L > 0) pdf.Rectangle(0, 0, p.L, H, PdfEngine::Fill);
      if (p.R > 0) pdf.Rectangle(p.L + p.w, 0, p.R, H, PdfEngine::Fill);
      if (p.B > 0) pdf.Rectangle(0, 0, W, p.B, PdfEngine::Fill);
      if (p.T > 0) pdf.Rectangle(0, p.B + p.h, W, p.T, PdfEngine::Fill);
    }
    // A negative margin crops by position: with L = -10 the page starts ten points left of the new
    // page's edge, and that part falls outside.
    pdf.PlaceTemplateEx(t, p.L, p.B, p.w, p.h);
    if (M > 0) {
      const double x0 = p.L, x1 = p.L + p.w, y0 = p.B, y1 = p.B + p.h;
      pdf.SetStrokeColor(0, 0, 0, 1);
      // Two marks at each corner of the old page area, pointing outwards. With p.L = 30 and M = 10
      // the lower left one runs at height y0 from about 27.17 to 17.17.
      const double lines[8][4] = {
          {x0 - O, y0, x0 - O - M, y0}, {x0, y0 - O, x0, y0 - O - M}, {x1 + O, y0, x1 + O + M, y0},
          {x1, y0 - O, x1, y0 - O - M}, {x0 - O, y1, x0 - O - M, y1}, {x0, y1 + O, x0, y1 + O + M},
          {x1 + O, y1, x1 + O + M, y1}, {x1, y1 + O, x1, y1 + O + M},
      };
      for (const auto& l : lines) {
        pdf.MoveTo(l[0], l[1]);
        pdf.LineTo(l[2], l[3]);
      }
      pdf.StrokePath();
    }
    if (!s.desc.empty()) {
      if (!pdf.SetFont(s.font, PdfEngine::StyleNormal, common::val(s.font_size), true, 0x27))
        return fail_output(pdf, ui, output);
      // The margin fill may have left another fill colour on this page, so black is set again for
      // the text.
      pdf.SetFillColor(0, 0, 0, 1);
      const std::string line = caption_line(s.desc, name, date, i);
      // The descenders sit one millimetre above the page edge.
      pdf.WriteText((W - pdf.GetTextWidth(line)) / 2, std::fabs(pdf.GetDescent()) + O, line);
    }
    progress.yield();
  }

  // The argument is true when the selection matches no page, that is, when no page was meant to
  // change.
  if (!out.close(!s.choice.all_pages && !selects_any(set, n))) return false;
  // Told only after the output has been closed successfully, so a failed run does not report it.
  unsized.tell(ui, s.input);
  return true;
}

// ---------------------------------------------------------------------------------------------
bool write_set_size(const SetSizeSettings& s, PdfEngine& pdf, Prompter& ui, Progress& progress, common::Path& output,
                    Survey& survey, bool* unchanged) {
  OutputOfInput out(pdf, ui, s.input, "_resized.pdf", output, unchanged);
  if (writer::refuse(ui, set_size_settings_error(s))) return false;
  progress.caption("Reading PDF");
  const int n = out.open();
  if (n < 1) return false;

  std::vector<double> ws(n + 1), hs(n + 1);
  std::vector<bool> unsized_page(n + 1);
  int first = 0;
  for (int i = 1; i <= n; ++i) {
    shown_size(pdf, i, ws[i], hs[i]);
    unsized_page[i] = sizeless(pdf, i);
    if (!unsized_page[i] && first == 0) first = i;
  }
  double W, H;
  if (s.max || s.min) {
    // Starts from the first page that has a size, so that an unsized one cannot set the minimum.
    // Page 1 stands in when there is none.
    const int f = first == 0 ? 1 : first;
    survey = {ws[f], hs[f], ws[f], hs[f]};
    for (int i = f + 1; i <= n; ++i) {
      if (unsized_page[i]) continue;
      // Width and height are taken separately, over sized pages whether chosen or not. Pages of
      // 595 by 842 and 842 by 595 give a maximum of 842 by 842, a size neither page has.
      survey.max_wd = std::max(survey.max_wd, ws[i]);
      survey.max_ht = std::max(survey.max_ht, hs[i]);
      survey.min_wd = std::min(survey.min_wd, ws[i]);
      survey.min_ht = std::min(survey.min_ht, hs[i]);
    }
    progress.setVisible(false);
    W = s.max ? survey.max_wd : survey.min_wd;
    H = s.max ? survey.max_ht : survey.min_ht;
  } else {
    W = common::signed_length_pt(s.width);
    H = common::signed_length_pt(s.height);
  }

  const std::string set = page_set(s.choice, n);
  const ListedPages listed_pages(set);
  // The new size is the same for the whole run, so the first chosen page with a size decides, and
  // a refusal names that page.
  for (int i = 1; i <= n; ++i)
    if (chosen(s.choice, listed_pages, i) && !unsized_page[i] && !sizes_usable(ui, file_name(s.input), i, W, H))
      return false;
  progress.caption("Resizing PDF pages");
  Fill fill(s.fill_col);
  SizelessNote unsized;
  for (int i = 1; i <= n; ++i) {
    const double w = ws[i], h = hs[i];
    int t = -1;
    const Step step = take_page(pdf, progress, i, unsized_page[i], chosen(s.choice, listed_pages, i), w, h, unsized, t);
    if (step == Step::Failed) return fail_output(pdf, ui, output);
    if (step == Step::Copied) continue;
    double x, y;
    // The page is not scaled: it keeps w and h and is only shifted within the new size.
    anchor_offset(s.anchor, W, H, w, h, x, y);
    new_page(pdf, W, H);
    pdf.SetUseTransparency(true);
    if (!no_fill(s.fill_col)) {
      pdf.SetFillColor(fill.next());
      // x is the strip on the left and W - x - w the one on the right: 600 - 50 - 500 leaves 50.
      // Where the page is larger than the new size these are zero or negative, so no strip is
      // drawn.
      if (x > 0) pdf.Rectangle(0, 0, x, H, PdfEngine::Fill);
      if (W - x - w > 0) pdf.Rectangle(x + w, 0, W - x - w, H, PdfEngine::Fill);
      if (y > 0) pdf.Rectangle(0, 0, W, y, PdfEngine::Fill);
      if (H - y - h > 0) pdf.Rectangle(0, y + h, W, H - y - h, PdfEngine::Fill);
    }
    pdf.PlaceTemplateEx(t, x, y, w, h);
    progress.yield();
  }

  progress.caption("Writing resized PDF");
  if (!out.close(!s.choice.all_pages && !selects_any(set, n))) return false;
  unsized.tell(ui, s.input);
  return true;
}

// ---------------------------------------------------------------------------------------------
bool write_bleed(const BleedSettings& s, PdfEngine& pdf, Prompter& ui, Progress& progress, common::Path& output,
                 bool* unchanged) {
  OutputOfInput out(pdf, ui, s.input, "_bleed.pdf", output, unchanged);
  const int n = out.open();
  if (n < 1) return false;
  const std::string name = file_name(s.input);
  const double T = common::signed_length_pt(s.top), R = common::signed_length_pt(s.right),
               B = common::signed_length_pt(s.bottom), L = common::signed_length_pt(s.left);
  const std::string set = page_set(s.choice, n);
  const ListedPages listed_pages(set);

  std::vector<double> ws(n + 1), hs(n + 1);
  std::vector<bool> unsized_page(n + 1);
  for (int i = 1; i <= n; ++i) {
    shown_size(pdf, i, ws[i], hs[i]);
    unsized_page[i] = sizeless(pdf, i);
    // The opposite bleeds add to the page size, and the sum has to be a possible page size before
    // anything is written.
    if (chosen(s.choice, listed_pages, i) && !unsized_page[i] &&
        !sizes_usable(ui, name, i, L + ws[i] + R, B + hs[i] + T))
      return false;
  }

  PdfMatrix m;
  SizelessNote unsized;
  for (int i = 1; i <= n; ++i) {
    const double w = ws[i], h = hs[i];
    int t = -1;
    const Step step = take_page(pdf, progress, i, unsized_page[i], chosen(s.choice, listed_pages, i), w, h, unsized, t);
    if (step == Step::Failed) return fail_output(pdf, ui, output);
    if (step == Step::Copied) continue;
    new_page(pdf, L + w + R, B + h + T);
    pdf.PlaceTemplateEx(t, L, B, w, h);
    // The page mirrored into each side and turned into each corner, edge to edge with it.
    const double mirrors[8][6] = {
        {-1, 0, 0, 1, L + 2 * w, B},          {-1, 0, 0, 1, L, B},          {1, 0, 0, -1, L, B},
        {1, 0, 0, -1, L, B + 2 * h},          {-1, 0, 0, -1, L, B},         {-1, 0, 0, -1, L + 2 * w, B},
        {-1, 0, 0, -1, L + 2 * w, B + 2 * h}, {-1, 0, 0, -1, L, B + 2 * h},
    };
    for (const auto& v : mirrors) {
      // Saving and restoring around each copy undoes its matrix, so the next one starts from the
      // page's own coordinates.
      pdf.SaveGraphicState();
      m.SetValues(v[0], v[1], v[2], v[3], v[4], v[5]);
      pdf.SetMatrix(m);
      pdf.PlaceTemplateEx(t, 0, 0, w, h);
      pdf.RestoreGraphicState();
    }
    progress.yield();
  }

  progress.caption("Writing PDF with Bleed");
  if (!out.close(!s.choice.all_pages && !selects_any(set, n))) return false;
  unsized.tell(ui, s.input);
  return true;
}

}  // namespace resizing
