#pragma once
// The marks and texts every sheet side of an imposition gets besides its pages, in two
// stages: `furniture_under` before the pages (job colour strip, outline, division lines,
// register targets, top colour bar, side lay, job description) and `furniture_over` after
// them (OPA or L marks, plate description with its C M Y K key). Drawn in sheet coordinates.
#include <array>
#include <map>
#include <string>

#include "imposition/common/sheet_marks.h"

class PdfEngine;

namespace imposition {

// Where the grid of cells lies on the sheet; the furniture measures from it.
struct SheetFrame {
  double osx = 0, osy = 0;  // sheet
  double plm = 0, pbm = 0;  // grid's lower-left corner
  double cw = 0, ch = 0;    // one cell
  double ogx = 0, ogy = 0;  // gaps between columns / rows
  long long ocol = 1, orow = 1;
  double grid_right() const { return plm + ocol * cw + (ocol - 1) * ogx; }
  double grid_top() const { return pbm + orow * ch + (orow - 1) * ogy; }
};

// The top colour bar as one form per position, drawn on the first sheet that needs it and
// placed on the others: a run's sheets then share its many squares. Valid for one output.
class ColourBarForms {
 public:
  void draw(PdfEngine& pdf, double x, double y, double margin);

 private:
  std::map<std::array<double, 3>, int> forms_;
};

struct SheetFurniture {
  std::string job_color_picker = "None";  // "None" (any case): no job colour strip
  std::string job_color;
  bool sheet_outline = false;
  std::string cut_mark_color;  // outline, division lines, side lay
  bool sheet_centre = false;
  // Division lines split the whole sheet into the grid's columns and rows; a sheet whose
  // halves are fronts and backs gets its turning axis instead.
  bool centre_line_only = false;
  bool r_mark = false;
  double r_offset = 0;  // points: from the grid's left and right edges to the targets
  bool top_strip = false;
  bool side_lay = false;
  std::string job_desc;
  double job_desc_size = 10;
  OpaMarks opa;
  std::string plate_desc;
  double plate_desc_size = 10;
  std::string file_name;                // for [filename]
  ColourBarForms* bar_forms = nullptr;  // shares the colour bar between sheets when set
};

// [filename], [date], [page] and [pageof] replaced, in that order.
std::string expand_placeholders(const std::string& text, const std::string& file_name, long long sheet,
                                long long sheets);

void furniture_under(PdfEngine& pdf, const SheetFurniture& f, const SheetFrame& frame, long long sheet,
                     long long sheets);
// The C M Y K key of the plate description, straddling the sheet's bottom edge at its centre.
void draw_plate_key(PdfEngine& pdf, double sheet_w);

void furniture_over(PdfEngine& pdf, const SheetFurniture& f, const SheetFrame& frame, long long sheet,
                    long long sheets);

}  // namespace imposition
