#pragma once
// Builds small PDFs for tests with QPDF directly (never through PdfEngine, so engine faults
// cannot hide in the fixtures): page sizes, the five boxes (on the page, inherited from the
// page tree, or offset from the origin), /Rotate written exactly as given, vector content in a
// chosen colour, simple Helvetica text, and broken files.
// All sizes are points. Every function throws std::runtime_error when it cannot write.
#include <optional>
#include <string>
#include <vector>

class QPDF;

namespace testsupport {

struct Box {
  double left = 0, bottom = 0, right = 0, top = 0;
  double width() const { return right - left; }
  double height() const { return top - bottom; }
  bool operator==(const Box&) const = default;
};

// A colour as written to the content stream: Gray -> g/G, RGB -> rg/RG, CMYK -> k/K.
struct Colour {
  enum Space { None, Gray, RGB, CMYK };
  Space space = None;
  std::vector<double> values;

  static Colour gray(double g) { return {Gray, {g}}; }
  static Colour rgb(double r, double g, double b) { return {RGB, {r, g, b}}; }
  static Colour cmyk(double c, double m, double y, double k) { return {CMYK, {c, m, y, k}}; }
  bool isSet() const { return space != None; }
};

// A rectangle drawn with `re`: filled when `fill` is set, stroked when `stroke` is set.
struct FixtureRect {
  Box rect;
  Colour fill;
  Colour stroke;
  double lineWidth = 1;
};

struct FixturePage {
  // Media box [0 0 width height] unless `media` is given.
  double width = 595.276;  // A4
  double height = 841.89;
  std::optional<Box> media;
  // No /MediaBox at all (a broken page readers still show); `media`/width/height then only
  // place the drawing.
  bool noMedia = false;
  std::optional<Box> crop, trim, bleed, art;
  // Written to /Rotate as given (may be -90, 450, ...); 0 writes no /Rotate.
  int rotate = 0;
  // Fills the whole media box first (so rendering shows the colour).
  Colour background;
  std::vector<FixtureRect> rects;
  // Helvetica text, lines split at '\n', first baseline at (textX, textY), 1.2 x size apart.
  std::string text;
  double textX = 36, textY = 36, fontSize = 12;
  // Appended to the content stream as is.
  std::string rawContent;
};

// Parts of a document beyond its pages. Pages are numbered from 1.
struct FixtureOutline {
  std::string title;
  int page = 0;  // target; 0 for an item without destination
  std::vector<FixtureOutline> kids;
  bool open = true;
};
struct FixtureLink {
  int page = 1;
  Box rect{10, 10, 60, 30};
  int target = 1;
  bool viaAction = false;  // a GoTo action instead of /Dest
  std::string named;       // a named destination instead of the page
};
struct FixtureLabel {
  int firstPage = 1;
  std::string style = "D";  // D, r, R, a, A, or "" for prefix only
  std::string prefix;
  int start = 1;
};
// A text field whose appearance shows `value` in Helvetica (printable).
struct FixtureField {
  int page = 1;
  std::string name;
  std::string value;
  Box rect{50, 50, 250, 80};
};
struct FixtureParts {
  std::vector<FixtureOutline> outlines;
  std::vector<FixtureLink> links;
  std::vector<FixtureLabel> labels;
  std::vector<std::pair<std::string, int>> namedDests;  // name tree entries
  std::vector<FixtureField> fields;
  std::string pageMode;  // written to the catalog's /PageMode when set ("UseOutlines", ...)
};

struct FixtureOptions {
  // Attributes put on the root /Pages node. A page whose own value is not set inherits it:
  // with `inheritedMedia` set, pages without `media` carry no /MediaBox of their own.
  // (Trim/bleed/art are not inheritable in PDF; putting them there tests that readers ignore them.)
  std::optional<Box> inheritedMedia, inheritedCrop, inheritedTrim, inheritedBleed, inheritedArt;
  std::optional<int> inheritedRotate;  // pages with rotate == 0 then carry no /Rotate
  // Pages hang under an intermediate /Pages node (attributes above stay on the root).
  bool nestedPageTree = false;
  // The page content split into this many streams (/Contents becomes an array when > 1).
  int contentStreams = 1;
  // Objects written in object streams (with a cross-reference stream), as most producers do.
  bool objectStreams = false;
  // Encrypts with this user password (AES-256) when non-empty; owner password likewise.
  std::string userPassword;
  std::string ownerPassword;
  FixtureParts parts;
};

// Writes the PDF; throws std::runtime_error on failure.
void writePdf(const std::string& path, const std::vector<FixturePage>& pages, const FixtureOptions& options = {});
// `items` as the bookmarks of `pdf` (which has none), as writePdf writes them.
void addOutline(QPDF& pdf, const std::vector<FixtureOutline>& items);

// A page of the given size and rotation.
FixturePage makePage(double width, double height, int rotate = 0);
// n pages of one size, page i carrying the text "Page i" (so order shows in extracted text).
std::vector<FixturePage> numberedPages(int n, double width = 595.276, double height = 841.89);
// writePdf(path, numberedPages(n, width, height)); returns path.
std::string writeNumberedPdf(const std::string& path, int n, double width = 595.276, double height = 841.89);

// Four numbered pages with bookmarks ("Chapter 1" -> 1 with "Section" -> 3, "Chapter 2" -> 4),
// links (1 -> 3 by /Dest, 2 -> 4 by a GoTo action, 3 -> the named destination "end"),
// named destinations ("start" -> 1, "end" -> 4), page labels i, ii, 1, 2 and a filled text
// field "name" = "Ada" on page 2. Returns path.
std::string writeStructuredPdf(const std::string& path);

// Broken inputs.
void makeNotPdf(const std::string& path);     // a text file named .pdf
void makeTruncated(const std::string& path);  // a real PDF cut off inside its first object
void makeEncrypted(const std::string& path, const std::string& userPassword = "secret",
                   const std::string& ownerPassword = "owner");  // one numbered page
void makeNoPages(const std::string& path);                       // a valid PDF whose page tree is empty
void makeEmptyFile(const std::string& path);                     // zero bytes
// Two pages; page 2's content stream claims LZW compression but holds bytes that do not decode.
void makeDamagedContent(const std::string& path);

}  // namespace testsupport
