#pragma once
// PdfEngine: the program's PDF layer over QPDF (structure, import, writing), FreeType /
// fontconfig / HarfBuzz (fonts) and poppler (rendering). The writers call these operations by
// the names and numeric codes they use; nothing here knows about Qt.
//
// Coordinates are points with the origin at the current page's lower-left corner, y up.
// Pages are numbered from 1. Handles are >= 0; a negative handle means failure.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct PdfRect {
  double Left = 0, Bottom = 0, Right = 0, Top = 0;
  double width() const { return Right - Left; }
  double height() const { return Top - Bottom; }
};

// A point (u, v) lands at (a·u + c·v + x, b·u + d·v + y).
class PdfMatrix {
 public:
  PdfMatrix() = default;
  void SetValues(double a_, double b_, double c_, double d_, double x_, double y_) {
    a = a_;
    b = b_;
    c = c_;
    d = d_;
    x = x_;
    y = y_;
  }
  double a = 1, b = 0, c = 0, d = 1, x = 0, y = 0;
};

struct PdfExtGState {
  double FillAlpha = 1.0;
  double StrokeAlpha = 1.0;
};

// An RGB picture of a rendered page (3 bytes per pixel, rows top to bottom).
struct PdfPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;
  bool empty() const { return width <= 0 || height <= 0; }
};

// One piece of a shaped line (PdfEngine::GetTextClusters).
struct PdfTextCluster {
  std::string text;  // its characters, in reading order
  int reading = 0;   // its place in the line's reading order, from 0
  double em = 0;     // its advance in points at a size of 1 point
};

// True when every pixel is grey (|r-g|, |g-b|, |r-b| <= tolerance). An empty picture is not grey.
bool isGray(const PdfPicture& picture, int tolerance);

// Why the last failing operation failed.
enum class PdfError {
  None = 0,
  FileNotFound,    // the input does not exist or cannot be read
  NotPdf,          // the input is not a PDF or is damaged beyond repair (found as it opens)
  Damaged,         // an open input proved damaged as it was read or written (lost objects, nesting)
  Encrypted,       // the input needs a password
  NoPages,         // the input has no pages
  WriteFailed,     // the output could not be written
  NoDocument,      // an operation needs an output document (CreateNewPDF) first
  NoImportFile,    // an operation needs an open import file first
  BadPage,         // a page number outside the document
  BadHandle,       // an unknown template, shading or graphics-state handle
  FontNotFound,    // SetFont could not resolve the font
  DamagedContent,  // an input page's content cannot be read (its stream does not decode)
  OutOfMemory,     // the machine ran out of memory
  ReadFailed,      // an input could not be read from the disk (the system failed, or the file shrank)
  Other,
};

class PdfEngine {
 public:
  // Box codes of GetInBBox / SetBBox.
  enum Box { ArtBox = 0, BleedBox = 1, CropBox = 2, TrimBox = 3, MediaBox = 4 };
  // Fill modes of Rectangle / DrawCircle / ClipPath.
  enum FillMode { Fill = 3, Stroke = 4, PathOnly = 10 };
  // The named font style codes of SetFont. A code is a bit field (the weight from bit 20 up,
  // 600 or more bold; bit 0 italic), so SetFont takes any code, these among them.
  enum FontStyle : std::uint32_t {
    StyleNormal = 0x500,
    StyleBold = 0x2BC00000,
    StyleItalic = 1,
    StyleBoldItalic = 0x2BC00001,
  };
  // Colour space codes.
  enum ColorSpace { DeviceRGB = 0, DeviceCMYK = 1, DeviceGray = 2 };

  PdfEngine();
  ~PdfEngine();
  PdfEngine(const PdfEngine&) = delete;
  PdfEngine& operator=(const PdfEngine&) = delete;

  // ---- Output document -------------------------------------------------------------------
  // Starts an output document written to `file` by CloseFile; "" keeps it in memory.
  // An unfinished previous document is abandoned first.
  bool CreateNewPDF(const std::string& file = "");
  // Ends the current page and writes the document (to a temporary file renamed over the
  // target, so a failure leaves no partial output and an old file untouched). False when the
  // file cannot be written (LastError tells) or there is no document.
  bool CloseFile();
  // Called while CloseFile writes the file, with how far it got from 0 to 100; a write that
  // stops part way ends with 100 too, so a caller showing it can finish. Empty: not reported.
  void SetWriteProgress(std::function<void(int percent)> report);
  // Releases the output document and every import file; the engine then serves the next writer.
  // The documents of a written output and of a released job are destroyed, and their memory
  // given back, by TearDownFinished or as the next job starts (CreateNewPDF, OpenImportFile).
  void FreePDF();
  // Destroys the documents that written outputs and released jobs left; after a job, gives
  // the freed memory back. Called once the result is told, where nothing waits for it.
  void TearDownFinished();
  // Drops the output document without writing anything and closes the import files.
  void Abandon();
  bool HasDocument() const;
  // The bytes of an in-memory document (CreateNewPDF("")) after CloseFile.
  const std::string& MemoryBuffer() const;

  PdfError LastErrorCode() const;
  // A human-readable reason for the last failure ("" when none).
  std::string LastError() const;

  // ---- Import files ------------------------------------------------------------------------
  // Recorded and ignored: every import keeps the page whole, as these flags would ask.
  void SetImportFlags(std::uint32_t flags);
  void SetImportFlags2(std::uint32_t flags);
  void SetUseGlobalImpFiles(bool global);
  // Threads that decode imported content for the damage check while pages are copied, the
  // calling thread counted: 0 (the default) as many as the machine gives the process, at most
  // eight; 1 the calling thread alone. Verdicts and outputs are the same either way. Takes back
  // what is being checked.
  void SetContentCheckThreads(int threads);
  // Opens `file` for import and makes it current. pwdType 0 = no password. Returns the import
  // handle (>= 0) or a negative value (missing, not a PDF, encrypted; LastErrorCode tells).
  int OpenImportFile(const std::string& file, int pwdType = 0, const std::string& password = "");
  // Makes an open import file the current one.
  bool ReOpenImportFile(int handle);
  // Names import file `handle` the primary source of the output being made (after
  // CreateNewPDF): the one whose document the output goes on with ("What an output keeps" in
  // docs/engine.md). Without it, the source opened first.
  bool SetPrimarySource(int handle);
  // Closes the current import file.
  bool CloseImportFile();
  bool CloseImportFileEx(int handle);
  // Pages of the current import file; 0 or negative on failure (no pages: NoPages).
  int GetInPageCount();
  // Box of an input page (inheritance from the page tree honoured); none when the page lacks it.
  std::optional<PdfRect> GetInBBox(int page, Box box);
  // The input page's /Rotate normalised to 0, 90, 180 or 270.
  int GetInOrientation(int page);
  // The box of an input page a viewer shows, unrotated: its crop box clipped to its media box;
  // the media box where the crop box is missing or the two share less than 1 pt either way;
  // the crop box where the media box is missing or narrower or lower than 1 pt; else
  // [0 0 612 792]. None when there is no such page.
  std::optional<PdfRect> GetInShownBox(int page);
  // The size of that box, width and height exchanged for a page turned a quarter. False
  // (sizes 0) when there is no such page.
  bool GetInShownSize(int page, double& width, double& height);

  // ---- Templates ---------------------------------------------------------------------------
  // A form XObject of input page `page`, unrotated, whose box is the one GetInShownSize
  // measures. Importing the same page again may
  // return the same handle. Negative on failure.
  int ImportPage(int page);
  // A template showing `tmpl` turned as a viewer shows a page with /Rotate = degrees
  // (width and height exchanged for 90/270). `rotateCoords` is accepted and ignored.
  int RotateTemplate(int tmpl, int degrees, bool rotateCoords = false);
  double GetTemplWidth(int tmpl) const;
  double GetTemplHeight(int tmpl) const;

  // ---- Whole-page import -----------------------------------------------------------------
  // Inserts every page of the current import file as output pages, the first becoming page
  // destPage (pages from there on move back). Pages keep their boxes and rotation, their form
  // fields, and (settled when the output is written) the bookmarks, links, named destinations
  // and page labels that lead to pages reaching the output. A page whose content does not
  // decode fails the import (DamagedContent), as it does for ImportPDFPage and ImportPage. A file
  // whose form fields nest deeper than any form fails it and ImportPDFPage (Damaged).
  // Returns the number of pages inserted, negative on failure. Scale factors are ignored.
  int ImportPDFFile(int destPage, double scaleX = 1.0, double scaleY = 1.0);
  // Appends input page `page` as the next output page; returns its output page number. Scale
  // factors are ignored.
  int ImportPDFPage(int page, double scaleX = 1.0, double scaleY = 1.0);

  // ---- Output pages ------------------------------------------------------------------------
  // Appends a new page (A4 until sized) and makes it current; ends the page before it.
  bool Append();
  // Appends a page drawn as output page `page` (one Append made) was, showing template toTmpl
  // wherever that page shows fromTmpl, and makes it current; ends the page before it. Sheets
  // laid out alike need not be drawn again. False, nothing appended, when the two templates
  // differ in size or turn, or the page is not one of ours.
  bool AppendPageLike(int page, int fromTmpl, int toTmpl);
  // Makes an existing output page current for drawing and size changes.
  bool EditPage(int page);
  bool EndPage();
  bool DeletePage(int page);
  int GetPageCount() const;
  // Size of the current page (its media box, unrotated).
  double GetPageWidth() const;
  double GetPageHeight() const;
  // /Rotate of the current page as stored (one no int holds: as a viewer shows it);
  // SetOrientation stores the value given (any multiple of 90, 360 included).
  int GetOrientation() const;
  bool SetOrientation(int degrees);
  bool SetPageWidth(double width);
  bool SetPageHeight(double height);
  // Sets box `box` of the current page to the rectangle (x1, y1)-(x2, y2).
  bool SetBBox(Box box, double x1, double y1, double x2, double y2);
  // A value of the document (default DeviceRGB, reset by CreateNewPDF) that only GetColorSpace
  // reads: colours are always written as DeviceCMYK, so it does not change the output.
  bool SetColorSpace(int colorSpace);
  int GetColorSpace() const;
  void SetUseTransparency(bool use);  // recorded and ignored

  // ---- Graphics state and coordinates -------------------------------------------------------
  bool SaveGraphicState();
  bool RestoreGraphicState();
  bool TranslateCoords(double x, double y);
  // Moves the origin to (x, y), then turns the axes counter-clockwise by alpha degrees.
  bool RotateCoords(double alpha, double x, double y);
  bool SetMatrix(const PdfMatrix& m);
  // Draws a template with its lower-left corner at (x, y) scaled to w × h.
  bool PlaceTemplateEx(int tmpl, double x, double y, double w, double h);

  // ---- Colours and paths ---------------------------------------------------------------------
  // CMYK fractions 0..1 (clamped).
  bool SetFillColor(double c, double m, double y, double k);
  bool SetFillColor(const std::array<double, 4>& cmyk);
  bool SetStrokeColor(double c, double m, double y, double k);
  bool SetStrokeColor(const std::array<double, 4>& cmyk);
  bool SetLineWidth(double width);
  // Dash lengths as text, "5,5" or "" for solid, and the phase.
  bool SetLineDashPattern(const std::string& dash, double phase);
  bool MoveTo(double x, double y);
  bool LineTo(double x, double y);
  bool StrokePath();
  bool Rectangle(double x, double y, double w, double h, FillMode fillMode);
  // Turns the current path into the clipping path (clipMode 1 non-zero winding).
  bool ClipPath(int clipMode, FillMode fillMode);
  bool DrawCircle(double x, double y, double r, FillMode fillMode);

  // ---- Text ----------------------------------------------------------------------------------
  // Selects a font family by name (fontconfig; Helvetica, Times and Courier always resolve)
  // with a style code (FontStyle), a size in points. `embed` and `codePage` are ignored: fonts
  // are always embedded as subsets and text is always UTF-8.
  bool SetFont(const std::string& name, std::uint32_t style, double size, bool embed = true, int codePage = 39);
  // Width of UTF-8 text in the current font and size.
  double GetTextWidth(const std::string& text);
  double GetAscent() const;   // positive, points, current font and size
  double GetDescent() const;  // negative, points
  // Writes UTF-8 text with the start of its baseline at (x, y).
  bool WriteText(double x, double y, const std::string& text);
  // PDF text rendering modes: 0 fill, 1 stroke, 2 fill and stroke, 5 stroke and clip, 7 clip.
  bool SetTextDrawMode(int mode);
  // Installed font families: Helvetica, Times, Courier first, then the others sorted; none when
  // the font module cannot be loaded.
  static std::vector<std::string> FontFamilies();
  // A line cut into the pieces drawn one at a time (a character with its marks, a syllable, a
  // ligature), as the current font shapes the whole line: in the order drawn, left to right.
  std::vector<PdfTextCluster> GetTextClusters(const std::string& text);
  // Draws cluster `index` of GetTextClusters(text) at the current size with the glyphs the
  // whole line's shaping chose (joined forms, ligatures), the start of its advance at (x, y).
  bool WriteTextCluster(double x, double y, const std::string& text, int index);

  // ---- Transparency and shadings -------------------------------------------------------------
  int CreateExtGState(const PdfExtGState& gs);
  bool SetExtGState(int handle);
  // Packs four integer components (0..255, clamped when used) into a colour value.
  static std::uint32_t CMYK(int c, int m, int y, int k);
  int CreateAxialShading(double sX, double sY, double eX, double eY, double centre, std::uint32_t colour1,
                         std::uint32_t colour2, bool extend1, bool extend2);
  int CreateRadialShading(double sX, double sY, double r1, double eX, double eY, double r2, double centre,
                          std::uint32_t colour1, std::uint32_t colour2, bool extend1, bool extend2);
  // Paints a shading within the clipping path, in the coordinates in force when it was created.
  bool ApplyShading(int handle);

  // ---- Rendering -----------------------------------------------------------------------------
  // Renders page `page` of the current output document (at 72 dpi), drawing so far included.
  // DeviceCMYK black and equal-CMY greys come out neutral, for the grey test.
  PdfPicture RenderPagePicture(int page);
  // Whether page `page` of the current import file renders grey at 72 dpi (every pixel with
  // r = g = b, DeviceCMYK as for RenderPagePicture): 1 grey, 0 colour, -1 when it cannot be
  // rendered or its content is damaged. The page is rendered in strips of bounded size, so
  // memory does not grow with the page size, and no further than its first coloured pixel.
  // A page whose content proves it grey (neutral colours and grey images only) is not rendered.
  // A file whose form fields nest deeper than any form is not judged (-1, Damaged).
  // The renderer is given the file only once the content of every page passed the damage check.
  int GetInPageGray(int page);

  // ---- Drawn templates -----------------------------------------------------------------------
  // Drawing between BeginTemplate and EndTemplate goes into a new form XObject instead of the
  // current page, in the page's coordinates (origin and axes as on a fresh page). The form shows
  // the box (x1, y1)-(x2, y2); EndTemplate returns its handle (negative on failure) and drawing
  // goes on where it was. PlaceTemplateEx(h, x1, y1, x2 - x1, y2 - y1) puts it back where it was
  // drawn, so something drawn the same on many pages is written once.
  bool BeginTemplate(double x1, double y1, double x2, double y2);
  int EndTemplate();

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
};

// Abandons the engine's output document unless commit() was called: a writer that returns
// early leaves no partial file and a clean engine for the next writer.
class PdfDocumentGuard {
 public:
  explicit PdfDocumentGuard(PdfEngine& engine) : engine_(engine) {}
  ~PdfDocumentGuard() {
    if (!committed_) engine_.Abandon();
  }
  void commit() { committed_ = true; }
  PdfDocumentGuard(const PdfDocumentGuard&) = delete;
  PdfDocumentGuard& operator=(const PdfDocumentGuard&) = delete;

 private:
  PdfEngine& engine_;
  bool committed_ = false;
};
