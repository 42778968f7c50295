#pragma once
// The output page being drawn, and what drawing places on it (templates, shadings): the state
// the page, path, text and template operations share (pdf_engine_pages.cpp and beside it).

#include "pdf/pdf_engine.h"

#include "pdf/engine/numbers.h"

#include <qpdf/QPDFObjectHandle.hh>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

class PdfFont;

namespace pdf_engine_detail {

struct Template {
  QPDFObjectHandle form;         // in the output document; its /Matrix brings the box to (0, 0)
  double width = 0, height = 0;  // unrotated box size
  int rotation = 0;
  std::map<int, int> turned;  // rotation -> template handle
};

struct Shading {
  QPDFObjectHandle object;
  Mat ctm;  // coordinates in force when it was created
};

// One element of a path under construction, kept with the transformation in force when it
// was given so that painting after a coordinate change still draws what was meant.
struct PathSeg {
  char op;  // 'm', 'l', 'c', 'r' (rectangle), 'h'
  double v[6];
  Mat ctm;
};

struct GState {
  Mat ctm;
  int textMode = 0;
};

// What SaveGraphicState keeps besides what the content stream's q/Q restores itself.
struct SavedState {
  GState gs;
  PdfFont* font = nullptr;
  double fontSize = 0;
  std::uint32_t fontStyle = 0;
};

// One of the current page's own resource sub-dictionaries (/XObject, /Font, ...) and, per name
// base, the names resourceName has found or given in it: placing a template is then a lookup,
// not a walk through the names the page has.
struct ResourceNames {
  std::string base;
  std::map<QPDFObjGen, std::string> byObject;
  int scanned = 0;  // base, base_1, ... are known up to here
};
struct ResourceKind {
  std::string kind;
  QPDFObjectHandle dict;
  std::vector<ResourceNames> bases;
};

// The current page and its drawing, all of it gone when the page stops being current
// (resetPageState).
struct PageDrawing {
  mutable QPDFObjectHandle page;
  std::optional<PdfRect> pageMedia;  // the current page's own media box, while known here
  bool needsWrap = false;            // the page had content before this editing began
  bool resourcesOwned = false;
  std::vector<ResourceKind> resourceKinds;
  std::string content;
  std::vector<PathSeg> path;
  GState gs;
  std::vector<SavedState> stack;
  bool inText = false;
  bool textClips = false;  // the open text object adds to the clipping path
  bool textHasGlyphs = false;
  PdfFont* textFont = nullptr;  // font and size selected in the open text object
  double textSize = 0;
  int textModeSet = -1;
};

}  // namespace pdf_engine_detail
