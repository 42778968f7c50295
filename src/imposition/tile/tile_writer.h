#pragma once
// Tiling pages larger than a sheet's print area onto overlapping sheet-size tiles, with a
// frame, dashed overlap guides and a label beside the page: "<name>_tile.pdf".
#include <string>
#include <vector>

#include "common/common.h"

class PdfEngine;
class Prompter;
class Progress;

namespace tiling {

struct TileSettings {
  common::Path input;
  // Lengths as typed, in common::unit.
  std::string sh_wd = "320", sh_ht = "475", prt_wd = "315", prt_ht = "450";
  std::string overlap, info_space;
  bool duplex = false;
  bool auto_rotate = true;
};

// The sheet in its current orientation, in points.
struct Sheet {
  double osx = 0, osy = 0;  // sheet
  double opx = 0, opy = 0;  // print area
  double plm = 0, pbm = 0;  // print area's left and bottom margins
  void turn();
};

// One tile page: page `page` placed at (x, y) in the content area's coordinates.
struct Tile {
  int page = 0;
  bool back = false;
  int row = 0, column = 0;
  double x = 0, y = 0;
  bool column_guide = false, row_guide = false;  // a column / row follows
};

// The tiles of one page (or front and back pair) of shown size w x h; empty when it fits.
// `sheet` carries the orientation from page to page.
struct PagePlan {
  Sheet sheet;
  double cw = 0;            // content width: print width less the info space
  long long count = 0;      // tiles the page needs
  std::vector<Tile> tiles;  // left empty when `count` is past the limit
};
PagePlan plan_page(int page, double w, double h, bool back_follows, Sheet& sheet, double overlap, double info,
                   bool auto_rotate, long long limit = 1LL << 62);

// The smallest count c of spans `span` overlapping by `overlap` that covers more than `length`.
long long count_needed(double length, double span, double overlap);

// A refusal for settings no tile can be planned with ("" when none).
std::string settings_refusal(const TileSettings& s);

// Writes the tiles; sets `output` first; false after its message (nothing written). A tile
// whose label no strip of the sheet holds goes without it, and once the output is written one
// message names the pages whose tiles carry no label.
bool write_tiles(const TileSettings& s, PdfEngine& pdf, Prompter& ui, Progress& progress, common::Path& output);

}  // namespace tiling
