#include "tools/add_text/stamp_writer.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <optional>
#include <map>
#include <random>
#include <utility>
#include <vector>

#include "common/progress.h"
#include "common/prompter.h"
#include "common/writer_support.h"
#include "pdf/pdf_engine.h"
#include "tools/add_text/stamp_layout.h"
#include "tools/add_text/stamp_text.h"

namespace textstamp {

using namespace writer;

std::string settings_error(const StampSettings& s) {
  if (!is_page_spec(s.pg_no)) return page_spec_refusal(s.pg_no);
  if (!(common::val(s.text_size) > 0)) return "The text size must be more than 0 pt.";
  if (start_digits(s.num_start) > kMaxStartDigits)
    return "The Number Start must have " + std::to_string(kMaxStartDigits) + " digits or fewer.";
  if (copies_mode(s)) {
    const long long copies = count_of(s.pg_qty);
    if (copies < 1) return "The quantity must be 1 or more.";
    if (copies > kMaxOutputPages) return page_cap_message(copies);
  }
  return {};
}

namespace {

std::string expand_all(long long n) {
  std::string set = ",";
  for (long long p = 1; p <= n; ++p) set += std::to_string(p) + ",";
  return set;
}

bool is_none(const std::string& colour) { return common::equals_ci(colour, "None"); }
bool is_random(const std::string& colour) { return common::equals_ci(colour, "Random"); }

// The page's shown box, as the engine's shown-size rule picks it (a page without one is
// sizeless and never stamped), and the matrix that takes the page as shown (origin at its
// lower-left corner) to the page's own unrotated space.
PdfMatrix shown_frame(PdfEngine& pdf, int page, double& W, double& H) {
  const PdfRect box = pdf.GetInShownBox(page).value_or(PdfRect{});
  pdf.GetInShownSize(page, W, H);
  const double w = box.width(), h = box.height();
  PdfMatrix m;
  switch (pdf.GetInOrientation(page)) {
    case 90: m.SetValues(0, 1, -1, 0, box.Left + w, box.Bottom); break;
    case 180: m.SetValues(-1, 0, 0, -1, box.Left + w, box.Bottom + h); break;
    case 270: m.SetValues(0, -1, 1, 0, box.Left, box.Bottom + h); break;
    default: m.SetValues(1, 0, 0, 1, box.Left, box.Bottom); break;
  }
  return m;
}

// One writer call's drawing of the stamp on a page.
class Stamper {
 public:
  Stamper(const StampSettings& s, PdfEngine& pdf, Progress& progress) : s_(s), pdf_(pdf), progress_(progress) {}

  // The font family to use: the chosen one, else the launcher's fallbacks in order.
  bool choose_font() {
    style_ = style_code(s_.font_type);
    const double size = common::val(s_.text_size);
    const std::array<std::string, 4> names{s_.font_name, "Helvetica", "Arial", "Courier"};
    for (const std::string& name : names) {
      if (!name.empty() && pdf_.SetFont(name, style_, size, true, 39)) {
        font_ = name;
        return true;
      }
    }
    // Listing the installed fonts is slow; only a system without the usual ones needs it.
    const auto families = PdfEngine::FontFamilies();
    if (!families.empty() && pdf_.SetFont(families.front(), style_, size, true, 39)) {
      font_ = families.front();
      return true;
    }
    return false;
  }

  bool stamp(const std::string& text, const PdfMatrix& frame, double W, double H, long long n) {
    ok_ = true;
    frame_ = frame;
    align_ = s_.text_align;
    stamp_y_ = axis_position(s_.p_y, H, mirrors(s_.pg_no, "Bottom,Top", n));
    bool flipped = false;
    stamp_x_ = axis_position(s_.p_x, W, mirrors(s_.pg_no, "Right,Left", n), &flipped);
    if (flipped) align_ = swap_alignment(align_);
    step_ = common::val(s_.increase_by);
    for (const std::string& line : split_lines(text)) {
      line_ = line;
      clusters_.reset();
      shaped_.reset();
      size_ = common::val(s_.text_size);
      set_size();
      const double width = line_width(line);
      check(pdf_.SaveGraphicState());
      if (s_.linear || s_.radial) gradient_line(line, width);
      else plain_line(line, width, s_.text_col);
      check(pdf_.RestoreGraphicState());
      if (!s_.p_lead.empty()) stamp_y_ -= common::length_pt(s_.p_lead);
      progress_.yield();
    }
    return ok_;
  }

 private:
  // A piece of the line drawn on its own: a cluster of the whole line's shaping (its place in
  // the order drawn) or a character shaped alone, its size, where its advance starts and how
  // wide it is.
  struct Piece {
    int cluster = -1;
    std::string text;
    double size = 0, x = 0, width = 0;
  };

  void check(bool ok) { ok_ = ok_ && ok; }

  // Sizes that have shrunk to nothing keep the last usable size, for measuring and drawing alike.
  void set_size() {
    if (size_ > 0 && std::isfinite(size_)) check(pdf_.SetFont(font_, style_, size_, true, 39));
  }

  // The current line's clusters as the whole line is shaped, in the order drawn.
  const std::vector<PdfTextCluster>& clusters() {
    if (!clusters_) clusters_ = pdf_.GetTextClusters(line_);
    return *clusters_;
  }

  bool shaped_line() {
    if (!shaped_) shaped_ = keeps_line_shaping(line_);
    return *shaped_;
  }

  // The sizes of `n` pieces along the reading order.
  std::vector<double> sizes(std::size_t n, bool grow) const {
    std::vector<double> out(n);
    double size = common::val(s_.text_size), used = size;
    for (double& at : out) {
      at = used;
      if (!grow) continue;
      size += step_;
      if (size > 0 && std::isfinite(size)) used = size;
    }
    return out;
  }

  // The pieces in reading order, laid out left to right as the line is drawn: sizes grow
  // along the reading order (a right-to-left word grows from its right end), and each piece
  // takes its pitch slot (with a Kern) or follows the one drawn before it at its own size.
  // A line that needs no shaping across its characters is cut into characters, each as wide as
  // it is alone: what comes before a character does not move it.
  std::vector<Piece> lay_out(bool grow) {
    const bool pitched = !s_.p_kern.empty();
    const double pitch = pitched ? common::length_pt(s_.p_kern) : 0;
    std::vector<Piece> pieces;
    if (!shaped_line()) {
      const std::vector<std::string> characters = line_characters(line_);
      const std::vector<double> at = sizes(characters.size(), grow);
      double x = 0;
      for (std::size_t j = 0; j < characters.size(); ++j) {
        Piece p{-1, characters[j], at[j], pitched ? static_cast<double>(j) * pitch : x, 0};
        draw_size(p.size);
        p.width = pdf_.GetTextWidth(p.text);
        x += p.width;
        pieces.push_back(std::move(p));
      }
      draw_size(common::val(s_.text_size));
      return pieces;
    }
    const auto& cs = clusters();
    const std::vector<double> at = sizes(cs.size(), grow);
    double x = 0;
    for (std::size_t j = 0; j < cs.size(); ++j) {
      const auto k = std::min(static_cast<std::size_t>(std::max(cs[j].reading, 0)), cs.size() - 1);
      Piece p{static_cast<int>(j), {}, at[k], pitched ? static_cast<double>(j) * pitch : x, 0};
      p.width = cs[j].em * p.size;
      x += p.width;
      pieces.push_back(p);
    }
    std::stable_sort(pieces.begin(), pieces.end(),
                     [&](const Piece& a, const Piece& b) { return cs[a.cluster].reading < cs[b.cluster].reading; });
    return pieces;
  }

  void draw_size(double size) {
    size_ = size;
    set_size();
  }

  void write_piece(const Piece& p, double x) {
    draw_size(p.size);
    check(p.cluster >= 0 ? pdf_.WriteTextCluster(x, 0, line_, p.cluster) : pdf_.WriteText(x, 0, p.text));
  }

  double line_width(const std::string& line) {
    if (!s_.p_kern.empty()) {
      const std::size_t pieces = shaped_line() ? clusters().size() : line_characters(line).size();
      return common::length_pt(s_.p_kern) * static_cast<double>(pieces);
    }
    if (step_ == 0) return pdf_.GetTextWidth(line);
    double width = 0;
    for (const Piece& p : lay_out(true)) width += p.width;
    return width;
  }

  void place(double width) {
    check(pdf_.TranslateCoords(stamp_x_, stamp_y_));
    check(pdf_.RotateCoords(common::val(s_.rot), 0, 0));
    if (common::equals_ci(align_, "Centre")) check(pdf_.TranslateCoords(-(width / 2), 0));
    else if (common::equals_ci(align_, "Right")) check(pdf_.TranslateCoords(-width, 0));
  }

  void draw_mode(const std::string& fill, const std::string& stroke) {
    if (!is_none(fill) && is_none(stroke)) check(pdf_.SetTextDrawMode(0));
    else if (is_none(fill) && !is_none(stroke)) check(pdf_.SetTextDrawMode(1));
    else if (!is_none(fill) && !is_none(stroke)) check(pdf_.SetTextDrawMode(2));
  }

  // One graphics state per distinct pair of opacities, reused on every line and page, not one
  // made for each line: states of the same values draw alike, and a long stamped job would
  // otherwise carry thousands of identical objects. None where what the line paints is opaque
  // (a fill or stroke not drawn counts as opaque).
  void opacity(bool filled, bool stroked) {
    const PdfExtGState gs{filled ? std::min(1.0, common::val(s_.fill_opacity) / 100) : 1.0,
                          stroked ? std::min(1.0, common::val(s_.stroke_opacity) / 100) : 1.0};
    if (!(gs.FillAlpha < 1) && !(gs.StrokeAlpha < 1)) return;
    const auto key = std::make_pair(gs.FillAlpha, gs.StrokeAlpha);
    auto it = states_.find(key);
    if (it == states_.end()) it = states_.emplace(key, pdf_.CreateExtGState(gs)).first;
    check(it->second >= 0 && pdf_.SetExtGState(it->second));
  }

  void output_line(const std::string& line) {
    if (s_.p_kern.empty() && step_ == 0) {
      check(pdf_.WriteText(0, 0, line));
      return;
    }
    if (s_.p_kern.empty()) {
      for (const Piece& p : lay_out(true)) {
        write_piece(p, p.x);
        progress_.yield();
      }
      return;
    }
    for (const Piece& p : lay_out(step_ != 0)) {
      if (s_.kern_align == 0) write_piece(p, p.x);
      else if (s_.kern_align == 1) write_piece(p, p.x - p.width / 2);
      else if (s_.kern_align == 2) write_piece(p, p.x - p.width);
      else draw_size(p.size);
      progress_.yield();
    }
  }

  void plain_line(const std::string& line, double width, const std::string& fill) {
    const std::string& stroke = s_.stroke_col;
    if (!is_random(fill) && !is_random(stroke)) {
      if (!is_none(fill)) check(pdf_.SetFillColor(common::cmyk_of(fill)));
      if (!is_none(stroke)) check(pdf_.SetStrokeColor(common::cmyk_of(stroke)));
      place(width);
      draw_mode(fill, stroke);
      opacity(!is_none(fill), !is_none(stroke));
      check(pdf_.SetLineWidth(common::val(s_.stroke_width)));
      output_line(line);
      return;
    }
    place(width);
    draw_mode(fill, stroke);
    opacity(!is_none(fill), !is_none(stroke));
    check(pdf_.SetLineWidth(common::val(s_.stroke_width)));
    std::mt19937 generator{std::random_device{}()};
    // With a Kern every cluster starts on its pitch point at the one size; otherwise the
    // clusters follow one another, growing when asked.
    for (const Piece& p : lay_out(s_.p_kern.empty() && step_ != 0)) {
      check(pdf_.SetFillColor(cmyk_or_random(fill, generator)));
      check(pdf_.SetStrokeColor(cmyk_or_random(stroke, generator)));
      write_piece(p, p.x);
      progress_.yield();
    }
  }

  void gradient_line(const std::string& line, double width) {
    // A gradient that cannot be painted fills the text plainly in its first colour.
    if (!gradient_paints(s_)) {
      plain_line(line, width, fallback_colour(s_));
      return;
    }
    const double depth = std::fabs(pdf_.GetDescent());
    const GradientAxis axis = gradient_axis(s_, align_, stamp_x_, stamp_y_, width, common::val(s_.text_size), depth);
    // The stops are read once per line shape, not once per page: a run's lines mostly repeat.
    const std::array<double, 5> shape{axis.x0, axis.y0, axis.dx, axis.dy, width};
    if (shape != shades_for_) {
      shades_ =
          s_.linear ? linear_shades(s_.stops, s_.ang_rad, axis) : radial_shades(s_.stops, axis.x0, axis.y0, width);
      shades_for_ = shape;
    }
    const std::vector<Shade>& shades = shades_;
    // Made in the page's coordinates, before the line is moved and turned. A shading the
    // document has already (the same stamp width on a page of the same frame) is used again.
    std::vector<int> handles;
    for (const Shade& sh : shades) {
      const ShadeKey key{s_.linear ? 1.0 : 0.0,
                         frame_.a,
                         frame_.b,
                         frame_.c,
                         frame_.d,
                         frame_.x,
                         frame_.y,
                         sh.x0,
                         sh.y0,
                         sh.r0,
                         sh.x1,
                         sh.y1,
                         sh.r1,
                         static_cast<double>(sh.colour1),
                         static_cast<double>(sh.colour2),
                         sh.extend ? 1.0 : 0.0};
      // A shading of the same values is made once and reused, for the same reason as the
      // graphics states: it paints alike wherever it is applied.
      auto it = shadings_.find(key);
      if (it == shadings_.end()) {
        const int h = s_.linear ? pdf_.CreateAxialShading(sh.x0, sh.y0, sh.x1, sh.y1, 1.0, sh.colour1, sh.colour2,
                                                          sh.extend, sh.extend)
                                : pdf_.CreateRadialShading(sh.x0, sh.y0, sh.r0, sh.x1, sh.y1, sh.r1, 1.0, sh.colour1,
                                                           sh.colour2, sh.extend, sh.extend);
        check(h >= 0);
        it = shadings_.emplace(key, h).first;
      }
      handles.push_back(it->second);
      progress_.yield();
    }
    place(width);
    if (is_none(s_.stroke_col)) {
      check(pdf_.SetTextDrawMode(7));
    } else {
      check(pdf_.SetStrokeColor(common::cmyk_of(s_.stroke_col)));
      check(pdf_.SetTextDrawMode(5));
    }
    opacity(true, !is_none(s_.stroke_col));
    output_line(line);
    for (int h : handles) {
      if (h >= 0) check(pdf_.ApplyShading(h));
      progress_.yield();
    }
  }

  const StampSettings& s_;
  PdfEngine& pdf_;
  Progress& progress_;
  std::string font_;
  std::uint32_t style_ = 0;
  std::map<std::pair<double, double>, int> states_;
  using ShadeKey = std::array<double, 16>;
  std::map<ShadeKey, int> shadings_;
  std::array<double, 5> shades_for_{std::nan(""), 0, 0, 0, 0};
  std::vector<Shade> shades_;
  PdfMatrix frame_;
  std::string line_;
  std::optional<std::vector<PdfTextCluster>> clusters_;
  std::optional<bool> shaped_;
  std::string align_;
  double stamp_x_ = 0, stamp_y_ = 0, size_ = 0, step_ = 0;
  bool ok_ = true;
};

}  // namespace

bool write_text(const StampSettings& s, PdfEngine& pdf, Prompter& ui, Progress& progress, common::Path& output,
                StampResult* result) {
  StampResult local;
  StampResult& r = result ? *result : local;
  r = {};
  output = output_path(s.input, "_text.pdf");
  if (writer::refuse(ui, settings_error(s))) return false;
  const int count = open_input(pdf, ui, s.input, output);
  if (count < 1) return false;
  PdfDocumentGuard guard(pdf);

  const bool copies = copies_mode(s);
  double total = count;
  int copy_page = 0;
  if (copies) {
    total = common::val(s.pg_qty);
    // A keyword or an empty field names no page: the first page is copied.
    const auto first = s.pg_no.find_first_not_of(' ');
    const bool numeric = first != std::string::npos && (std::isdigit(static_cast<unsigned char>(s.pg_no[first])) ||
                                                        s.pg_no[first] == '.' || s.pg_no[first] == '+');
    const double page = numeric ? std::trunc(common::val(s.pg_no)) : 1;
    if (page < 1 || page > count) {
      ui.message("Page " + s.pg_no + " is not in " + file_name(s.input) + ", which has " + std::to_string(count) +
                 (count == 1 ? " page." : " pages."));
      return false;
    }
    copy_page = static_cast<int>(page);
  }
  const long long pages = static_cast<long long>(std::trunc(total));
  const std::string page_set = s.pages ? s.pages(pages) : expand_all(pages);
  if (!copies && !selects_any(page_set, count)) r.unchanged = true;
  const ListedPages chosen(page_set);

  Stamper stamper(s, pdf, progress);
  if (!stamper.choose_font()) return fail_output(pdf, ui, output);

  StampCounter counter;
  counter.page_no = first_page_no(s);
  SizelessNote unsized;
  for (long long index = 1; index <= pages; ++index) {
    const int source = copies ? copy_page : static_cast<int>(index);
    const int out_page = pdf.ImportPDFPage(source);
    if (out_page < 1) return fail_output(pdf, ui, output);
    bool stamped = copies || chosen.has(static_cast<int>(index));
    if (stamped || !s.only_selected) ++counter.page_no;
    // A page without a size has no frame to place the stamp in: it keeps its number's place.
    if (stamped && sizeless(pdf, source)) {
      if (!copies || index == 1) unsized.add(source);
      stamped = false;
    }
    if (stamped) {
      double W = 0, H = 0;
      const PdfMatrix frame = shown_frame(pdf, source, W, H);
      const std::string text = stamp_text(s, counter, total);
      if (!pdf.EditPage(out_page) || !pdf.SaveGraphicState() || !pdf.SetMatrix(frame) ||
          !stamper.stamp(text, frame, W, H, index) || !pdf.RestoreGraphicState() || !pdf.EndPage())
        return fail_output(pdf, ui, output);
    }
    progress.yield();
  }
  r.page_no = counter.page_no;
  guard.commit();
  if (!close_output(pdf, ui, output)) return false;
  unsized.tell(ui, s.input);
  return true;
}

}  // namespace textstamp
