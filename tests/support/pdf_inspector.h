#pragma once
// Reads a written PDF back with QPDF so tests can check what a writer produced: per page the
// boxes and rotation, every placed form or image with its full matrix, paths with their
// colours, clipping, shadings, transparency and text shows. Coordinates are page (default user
// space) points. Pages can also be rendered (poppler's pdftoppm) to check what a reader shows.
// Independent of PdfEngine.
#include <optional>
#include <string>
#include <vector>

#include "fixtures.h"  // Box

namespace testsupport {

// PDF matrix [a b c d e f]: (x, y) -> (a·x + c·y + e, b·x + d·y + f).
struct Matrix {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
  // This matrix followed by `then` (PDF order: cm M gives CTM' = M.then(CTM)).
  Matrix then(const Matrix& then) const;
  void apply(double x, double y, double* ox, double* oy) const;
  // Bounding box of a transformed box.
  Box apply(const Box& box) const;
  bool near(const Matrix& o, double tol = 0.01) const;
};

struct Point {
  double x = 0, y = 0;
};

// A colour as set in the content stream: space is "DeviceGray", "DeviceRGB", "DeviceCMYK",
// or the name given to cs/CS (e.g. "/CS0" or "/Pattern"); `family` resolves a named space
// through the resources ("Separation", "ICCBased", "Indexed", ...; equals space for device
// spaces). `values` are the operands of g/rg/k/sc/scn (a pattern name is in `pattern`).
struct InspectedColour {
  std::string space = "DeviceGray";
  std::string family = "DeviceGray";
  std::vector<double> values{0};
  std::string pattern;
  std::string separation;  // colourant name of a Separation space
  bool isCmyk(double c, double m, double y, double k, double tol = 0.001) const;
  bool isGray(double g, double tol = 0.001) const;
  bool isRgb(double r, double g, double b, double tol = 0.001) const;
};

// A form or image XObject invoked with Do.
struct PlacedXObject {
  std::string name;  // resource name, e.g. "/Fx0"
  int objectId = 0;  // indirect object number (0 if direct)
  bool isForm = false;
  bool isImage = false;
  Matrix ctm;         // CTM at the Do
  Matrix matrix;      // form: /Matrix then CTM (form space -> page); image: ctm
  Box bbox;           // form /BBox (form space); image: unit square
  Box pageBox;        // bbox through `matrix`: where it lands on the page
  int depth = 0;      // 0 = invoked by the page itself
  int parent = -1;    // index (in InspectedPage::xobjects) of the form invoking it
  bool leaf = false;  // a form that invokes no other form ("page form")
  int paths = 0;      // number of painted paths inside (not counting nested forms)
  // Where the middle of the box's top edge lands on the page: the head of the page a form shows.
  Point head() const;
};

struct InspectedPath {
  std::vector<std::vector<Point>> subpaths;  // page coordinates; curves give their end points
  std::vector<Box> rects;                    // each `re`, through the CTM (bounding box)
  bool stroked = false, filled = false, clip = false, evenOdd = false;
  InspectedColour strokeColour, fillColour;
  double lineWidth = 1;      // as set with w (user space)
  std::vector<double> dash;  // dash array of d; empty = solid
  double dashPhase = 0;
  double fillAlpha = 1, strokeAlpha = 1;  // from the ExtGState in force
  Matrix ctm;
  int xobject = -1;    // index of the form drawing it, -1 = page
  Box bounds() const;  // of all points
};

struct InspectedShading {
  std::string name;         // resource name given to sh, or the pattern name for a shading pattern
  int shadingType = 0;      // /ShadingType
  std::string colourSpace;  // /ColorSpace unparsed (resolved when indirect)
  std::string dictionary;   // the shading dictionary itself unparsed (a stream's dictionary)
  Matrix ctm;
  bool viaPattern = false;
  int xobject = -1;
};

struct InspectedGState {
  std::string name;                              // resource name given to gs
  std::optional<double> fillAlpha, strokeAlpha;  // /ca, /CA
  std::string dictionary;                        // the dictionary itself, also when indirect
  int xobject = -1;
};

struct InspectedText {
  std::string fontResource;  // e.g. "/F1"
  std::string baseFont;      // /BaseFont without the slash, subset prefix kept
  double size = 0;
  Matrix matrix;      // text matrix then CTM at the show (start of the string; a show
                      // follows the one before by the font's widths when it has them)
  std::string bytes;  // raw string operands (TJ pieces joined)
  std::string text;   // those bytes as UTF-8 text, through the font's /ToUnicode map
                      // (a simple font without one: its bytes read as Latin-1)
  InspectedColour fillColour;
  int renderMode = 0;
  int xobject = -1;
};

// An annotation as a page lists it.
struct InspectedAnnotation {
  int objectId = 0;     // 0 when direct
  std::string subtype;  // "Link", "Widget", ...
  int owner = 0;        // the page its /P names (from 1); 0 without /P, -1 when /P is no page
};

struct InspectedPage {
  // Effective boxes with inheritance for media/crop (trim/bleed/art default to crop, crop to media).
  Box media, crop, trim, bleed, art;
  // Which boxes the page (or, for media/crop, an ancestor) actually carries.
  bool hasCrop = false, hasTrim = false, hasBleed = false, hasArt = false;
  int rotate = 0;                       // normalised to 0/90/180/270
  int rawRotate = 0;                    // as written (inherited if needed)
  std::vector<PlacedXObject> xobjects;  // in invocation order, depth first
  std::vector<InspectedPath> paths;
  std::vector<InspectedShading> shadings;
  std::vector<InspectedGState> gstates;
  std::vector<InspectedText> texts;
  std::string content;          // the page's own content, decoded and concatenated
  int objectId = 0;             // the page dictionary's object number
  std::vector<int> contentIds;  // object numbers of its content streams, in order
  std::vector<InspectedAnnotation> annotations;

  // Forms that invoke no other form: the imported pages inside any wrappers.
  std::vector<const PlacedXObject*> leafForms() const;
  std::vector<const PlacedXObject*> topLevel() const;  // depth 0
  std::vector<const InspectedPath*> strokedPaths() const;
  std::vector<const InspectedPath*> filledPaths() const;
  // The glyph codes its texts show (two bytes each, as the engine's fonts write them), sorted:
  // the same forms give the same list whatever order they are drawn in.
  std::vector<std::string> glyphsShown() const;
};

// Document parts that refer to pages; page numbers from 1, 0 for none.
struct InspectedOutline {
  std::string title;
  int page = 0;
  int depth = 0;
  int count = 0;  // /Count as written
};
struct InspectedLink {
  int page = 0;    // the page carrying the link
  int target = 0;  // where it leads; 0 when it has no destination, -1 when it points at no page
};

struct InspectedPdf {
  bool ok = false;
  std::string error;  // why it could not be read
  bool encrypted = false;
  std::string version;  // e.g. "1.7"
  std::vector<InspectedPage> pages;
  std::string title, author, creator, producer;         // from /Info
  std::vector<InspectedOutline> outlines;               // depth first
  std::vector<InspectedLink> links;                     // page order
  std::vector<std::string> pageLabels;                  // per page; empty when the file has none
  std::vector<std::pair<std::string, int>> namedDests;  // sorted by name
  std::vector<std::string> fieldNames;                  // terminal form fields, fully qualified
  std::string pageMode;                                 // the catalog's /PageMode without the slash
  int pageCount() const { return int(pages.size()); }
};

// Reads and analyses every page; ok == false (with error) if QPDF cannot open it.
InspectedPdf inspectPdf(const std::string& path, const std::string& password = "");

// -1 when the file cannot be opened.
int pageCount(const std::string& path, const std::string& password = "");
bool isEncrypted(const std::string& path);
// True when QPDF opens the file without a password.
bool opensWithoutPassword(const std::string& path);

// Text of all pages (page == 0) or one page (1-based), through `pdftotext -layout`.
std::string extractText(const std::string& path, int page = 0);
// The characters of extractText in the order read, without the blanks, line ends and
// direction marks pdftotext puts between the pieces it finds.
std::string extractLetters(const std::string& path, int page = 0);
// Runs `qpdf --check`; true when it reports no errors or warnings. `output` gets its output.
bool qpdfCheck(const std::string& path, std::string* output = nullptr);
// What `qpdf --check` finds, read in process: the file opened, every page's content parsed,
// every object written out (streams decoded where QPDF can, unless `decode` is false: a
// predictor that claims half a billion columns costs QPDF half a minute) to nowhere, and every
// warning QPDF gave on the way. Empty when clean.
std::vector<std::string> checkFaults(const std::string& path, bool decode = true);

// A page as poppler renders it (pdftoppm), for checks of what a reader shows. Positions are
// page points from the lower-left corner of the media box, y up, for unrotated pages.
struct RenderedPage {
  int width = 0, height = 0;       // pixels
  double scale = 1;                // pixels per point
  std::vector<unsigned char> rgb;  // 3 bytes per pixel, rows top to bottom
  bool ok() const { return width > 0 && height > 0; }
  // The darkness (0 white .. 255 black, the mean of the three channels inverted) of the pixel
  // under (x, y); 0 outside the picture.
  int darkness(double x, double y) const;
  // The darkest pixel whose centre lies inside the box.
  int darkestIn(const Box& box) const;
  // The same picture mirrored left to right: the other side of a sheet turned over sideways.
  RenderedPage mirrored() const;
};
// Renders one page (from 1) at `dpi`; !ok() when it cannot.
RenderedPage renderPage(const std::string& path, int page, int dpi = 72);

// Runs a program (no shell) and returns its exit code (-1 if it cannot run); stdout+stderr into `output`.
int runProgram(const std::vector<std::string>& argv, std::string* output);

}  // namespace testsupport
