// Benchmark inputs shaped like the files shops get, written with QPDF directly (not through the
// code being measured).
//   bench_corpus text <out.pdf> <pages>
//       A4 text pages set in an embedded TrueType subset, a JPEG photo on every page (colour on
//       even pages, grey on odd ones), each page with its own resource dictionary; page labels
//       (roman, then arabic), a bookmark per chapter of 20 pages, links from page 1 to the
//       chapters and a filled form field on page 1. `qpdf --object-streams=generate` of it is
//       the object-stream input.
//   bench_corpus resources <out.pdf> <pages>
//       A4 vector pages, each with its own resource dictionary (graphics state, spot colour and a
//       form of its own) and its content in four streams, under a crop box.
//   bench_corpus big <out.pdf> <pages> <side_pt>
//       Square pages of side_pt points: grey text and a grey frame, then one cyan mark in the
//       bottom right-hand corner on even pages.
#include <hb-subset.h>
#include <hb.h>

#include <QBuffer>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench_support.h"

namespace {

using bench::kA4H;
using bench::kA4W;

constexpr int kVectorHeavyPages = 200, kPhotoPages = 300;
constexpr int kFirstChar = 32, kLastChar = 126;
constexpr const char* kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kA4Box = "/MediaBox [0 0 595.28 841.89]";
constexpr const char* kLetterBox = "/MediaBox [0 0 612 792]";

std::string readFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The printable ASCII glyphs of the font, cut to a subset as producers embed it, with the
// advance widths in thousandths of the size.
struct Subset {
  std::string program;
  std::vector<int> widths;
};

Subset subsetFont(const std::string& data) {
  Subset out;
  hb_blob_t* blob =
      hb_blob_create(data.data(), static_cast<unsigned>(data.size()), HB_MEMORY_MODE_READONLY, nullptr, nullptr);
  hb_face_t* face = hb_face_create(blob, 0);
  hb_font_t* font = hb_font_create(face);
  const double upem = hb_face_get_upem(face);
  hb_subset_input_t* input = hb_subset_input_create_or_fail();
  hb_set_t* unicodes = hb_subset_input_unicode_set(input);
  for (int c = kFirstChar; c <= kLastChar; ++c) {
    hb_set_add(unicodes, static_cast<hb_codepoint_t>(c));
    hb_codepoint_t gid = 0;
    hb_font_get_nominal_glyph(font, static_cast<hb_codepoint_t>(c), &gid);
    out.widths.push_back(static_cast<int>(std::lround(hb_font_get_glyph_h_advance(font, gid) * 1000.0 / upem)));
  }
  hb_face_t* sub = hb_subset_or_fail(face, input);
  hb_subset_input_destroy(input);
  if (sub) {
    hb_blob_t* bytes = hb_face_reference_blob(sub);
    unsigned len = 0;
    const char* p = hb_blob_get_data(bytes, &len);
    out.program.assign(p, len);
    hb_blob_destroy(bytes);
    hb_face_destroy(sub);
  }
  hb_font_destroy(font);
  hb_face_destroy(face);
  hb_blob_destroy(blob);
  return out;
}

// A photo-like picture: smooth gradients under fine noise, so that it compresses as photos do.
std::string jpeg(int seed, bool colour) {
  const int w = 720, h = 480;
  QImage image(w, h, colour ? QImage::Format_RGB32 : QImage::Format_Grayscale8);
  std::mt19937 gen(static_cast<unsigned>(seed));
  std::uniform_int_distribution<int> noise(-24, 24);
  const double fx = 0.004 + 0.002 * (seed % 5), fy = 0.006 + 0.001 * (seed % 7);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      auto channel = [&](double phase) {
        const double v = 128 + 100 * std::sin(x * fx + phase) * std::cos(y * fy - phase) + noise(gen);
        return std::clamp(static_cast<int>(v), 0, 255);
      };
      if (colour) image.setPixel(x, y, qRgb(channel(0), channel(1.7), channel(3.1)));
      else image.scanLine(y)[x] = static_cast<uchar>(channel(0.9));
    }
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPG", 85);
  return bytes.toStdString();
}

// A larger photo for the photographs input, made the same way but quickly enough for hundreds
// of megapixels: the picture is sin(x) * cos(y) per channel, from one table per axis, under
// xorshift noise of amplitude `noise`. The same arguments give the same bytes.
std::string photo(int seed, int w, int h, int noise, int quality) {
  QImage image(w, h, QImage::Format_RGB32);
  std::uint32_t state = 2463534242u + static_cast<std::uint32_t>(seed) * 2654435761u;
  auto jitter = [&]() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return static_cast<int>(state % static_cast<std::uint32_t>(2 * noise + 1)) - noise;
  };
  const double fx = 0.002 + 0.001 * (seed % 5), fy = 0.003 + 0.0007 * (seed % 7);
  const double phases[] = {0.3 * (seed % 11), 1.7, 3.1 + 0.2 * (seed % 3)};
  const auto W = static_cast<std::size_t>(w), H = static_cast<std::size_t>(h);
  std::vector<double> sx(3 * W), cy(3 * H);
  for (std::size_t c = 0; c < 3; ++c) {
    for (std::size_t x = 0; x < W; ++x) sx[c * W + x] = std::sin(static_cast<double>(x) * fx + phases[c]);
    for (std::size_t y = 0; y < H; ++y) cy[c * H + y] = std::cos(static_cast<double>(y) * fy - phases[c]);
  }
  for (std::size_t y = 0; y < H; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(static_cast<int>(y)));
    for (std::size_t x = 0; x < W; ++x) {
      int v[3];
      for (std::size_t c = 0; c < 3; ++c)
        v[c] = std::clamp(static_cast<int>(128 + 110 * sx[c * W + x] * cy[c * H + y]) + jitter(), 0, 255);
      line[x] = qRgb(v[0], v[1], v[2]);
    }
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPG", quality);
  return bytes.toStdString();
}

const char* const kWords[] = {"press", "sheet",    "ink",    "paper",  "fold",   "the",      "of",      "and",
                              "cut",   "bleed",    "margin", "plate",  "colour", "proof",    "binding", "stitch",
                              "cover", "page",     "trim",   "gutter", "a",      "to",       "in",      "with",
                              "for",   "register", "grain",  "coated", "matte",  "signature"};

// One line of set text: words with an occasional kerning pair, as producers write them.
std::string textLine(std::mt19937& gen) {
  std::string s = "[(";
  int length = 0;
  while (length < 70) {
    const std::string w = kWords[gen() % std::size(kWords)];
    if (length) s += ' ';
    if (gen() % 5 == 0 && w.size() > 2) {
      s += w.substr(0, 1) + ")" + std::to_string(20 + gen() % 60) + "(" + w.substr(1);
    } else {
      s += w;
    }
    length += static_cast<int>(w.size()) + 1;
  }
  return s + ")]TJ T*\n";
}

QPDFObjectHandle dictOf(const std::string& text) { return QPDFObjectHandle::parse(text); }

QPDFObjectHandle rect(double x1, double y1, double x2, double y2) {
  char buf[128];
  std::snprintf(buf, sizeof buf, "[%.2f %.2f %.2f %.2f]", x1, y1, x2, y2);
  return dictOf(buf);
}

// The subset as an embedded TrueType font named `name`, WinAnsi-encoded.
QPDFObjectHandle embeddedFont(QPDF& pdf, const Subset& subset, const std::string& name) {
  auto file = pdf.newStream(subset.program);
  file.getDict().replaceKey("/Length1", QPDFObjectHandle::newInteger(static_cast<long long>(subset.program.size())));
  auto descriptor =
      pdf.makeIndirectObject(dictOf("<< /Type /FontDescriptor /FontName /" + name +
                                    " /Flags 32 /FontBBox [-1021 -463 1793 1232] "
                                    "/ItalicAngle 0 /Ascent 928 /Descent -236 /CapHeight 729 /StemV 80 >>"));
  descriptor.replaceKey("/FontFile2", file);
  auto widths = QPDFObjectHandle::newArray();
  for (int w : subset.widths) widths.appendItem(QPDFObjectHandle::newInteger(w));
  auto font = pdf.makeIndirectObject(dictOf("<< /Type /Font /Subtype /TrueType /BaseFont /" + name +
                                            " /FirstChar 32 /LastChar 126 /Encoding /WinAnsiEncoding >>"));
  font.replaceKey("/Widths", pdf.makeIndirectObject(widths));
  font.replaceKey("/FontDescriptor", descriptor);
  return font;
}

// An image XObject of DCT-encoded bytes.
QPDFObjectHandle jpegImage(QPDF& pdf, const std::string& bytes, int w, int h, bool colour) {
  auto image = pdf.newStream(bytes);
  auto idict = image.getDict();
  idict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
  idict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
  idict.replaceKey("/Width", QPDFObjectHandle::newInteger(w));
  idict.replaceKey("/Height", QPDFObjectHandle::newInteger(h));
  idict.replaceKey("/ColorSpace", QPDFObjectHandle::newName(colour ? "/DeviceRGB" : "/DeviceGray"));
  idict.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
  idict.replaceKey("/Filter", QPDFObjectHandle::newName("/DCTDecode"));
  return image;
}

// A form XObject drawing `content` inside `bbox` with `resources`.
QPDFObjectHandle formXObject(QPDF& pdf, const std::string& content, QPDFObjectHandle bbox, QPDFObjectHandle resources) {
  auto form = pdf.newStream(content);
  auto dict = form.getDict();
  dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
  dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
  dict.replaceKey("/BBox", bbox);
  dict.replaceKey("/Resources", resources);
  return form;
}

// Adds a page with the boxes `boxes` (say "/MediaBox [0 0 612 792]") at the end, drawing
// `contents` (a stream or an array of them) with `resources`.
void addPage(QPDF& pdf, const std::string& boxes, QPDFObjectHandle resources, QPDFObjectHandle contents) {
  auto page = pdf.makeIndirectObject(dictOf("<< /Type /Page " + boxes + " >>"));
  page.replaceKey("/Resources", resources);
  page.replaceKey("/Contents", contents);
  pdf.addPage(page, false);
}

// Writes a generated input compressed, and the same bytes every time it is made.
void writeInput(QPDF& pdf, const std::string& out, qpdf_object_stream_e streams) {
  QPDFWriter w(pdf, out.c_str());
  w.setCompressStreams(true);
  w.setDeterministicID(true);
  w.setObjectStreamMode(streams);
  w.write();
}

int text(const std::string& out, int pages) {
  const std::string data = readFile(kFontFile);
  if (data.empty()) {
    std::fprintf(stderr, "cannot read %s (Debian: fonts-dejavu-core)\n", kFontFile);
    return 1;
  }
  const Subset subset = subsetFont(data);
  if (subset.program.empty()) {
    std::fprintf(stderr, "cannot subset %s\n", kFontFile);
    return 1;
  }
  std::vector<std::string> photos;
  for (int i = 0; i < 16; ++i) photos.push_back(jpeg(i, i % 2 == 0));
  if (photos[0].empty()) {
    std::fprintf(stderr, "cannot write JPEG (Qt's image format plug-ins are missing)\n");
    return 1;
  }

  QPDF pdf;
  pdf.emptyPDF();
  auto font = embeddedFont(pdf, subset, "PLVBNC+DejaVuSans");

  std::mt19937 gen(1234);
  for (int n = 1; n <= pages; ++n) {
    const bool colour = n % 2 == 0;
    auto image = jpegImage(pdf, photos[static_cast<std::size_t>(n % 16)], 720, 480, colour);
    std::string content = "q 0 g BT /F1 10 Tf 12 TL 72 770 Td\n";
    for (int line = 0; line < 33; ++line) content += textLine(gen);
    content += "ET\nq 451.28 0 0 300.8 72 60 cm /Im" + std::to_string(n) + " Do Q\n";
    char folio[96];
    std::snprintf(folio, sizeof folio, "BT /F1 9 Tf 290 30 Td (%d) Tj ET Q\n", n);
    content += folio;

    auto resources = dictOf("<< /ProcSet [/PDF /Text /ImageC /ImageB] >>");
    auto fonts = QPDFObjectHandle::newDictionary();
    fonts.replaceKey("/F1", font);
    resources.replaceKey("/Font", fonts);
    auto xobjects = QPDFObjectHandle::newDictionary();
    xobjects.replaceKey("/Im" + std::to_string(n), image);
    resources.replaceKey("/XObject", xobjects);
    addPage(pdf, kA4Box, resources, pdf.newStream(content));
  }

  auto all = pdf.getAllPages();
  auto root = pdf.getRoot();
  // Front matter in roman numbers, then the body from 1.
  root.replaceKey("/PageLabels",
                  dictOf(pages > 4 ? "<< /Nums [0 << /S /r >> 4 << /S /D >>] >>" : "<< /Nums [0 << /S /D >>] >>"));

  // A bookmark and a link on page 1 for every chapter of 20 pages.
  auto outlines = pdf.makeIndirectObject(dictOf("<< /Type /Outlines >>"));
  auto annots = QPDFObjectHandle::newArray();
  QPDFObjectHandle previous;
  int chapters = 0;
  for (int first = 0; first < pages; first += 20) {
    ++chapters;
    auto dest = QPDFObjectHandle::newArray();
    dest.appendItem(all[static_cast<std::size_t>(first)]);
    dest.appendItem(QPDFObjectHandle::newName("/XYZ"));
    for (int i = 0; i < 3; ++i) dest.appendItem(QPDFObjectHandle::newNull());
    auto item = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
    item.replaceKey("/Title", QPDFObjectHandle::newUnicodeString("Chapter " + std::to_string(chapters)));
    item.replaceKey("/Parent", outlines);
    item.replaceKey("/Dest", dest);
    if (previous.isInitialized()) {
      previous.replaceKey("/Next", item);
      item.replaceKey("/Prev", previous);
    } else {
      outlines.replaceKey("/First", item);
    }
    previous = item;
    if (chapters <= 50) {
      const double y = 800 - 14 * chapters;
      auto link = pdf.makeIndirectObject(dictOf("<< /Type /Annot /Subtype /Link /Border [0 0 0] >>"));
      link.replaceKey("/Rect", rect(500, y, 560, y + 12));
      link.replaceKey("/Dest", dest);
      annots.appendItem(link);
    }
  }
  outlines.replaceKey("/Last", previous);
  outlines.replaceKey("/Count", QPDFObjectHandle::newInteger(chapters));
  root.replaceKey("/Outlines", outlines);

  // A job-ticket field, filled in, with its appearance.
  auto ares = QPDFObjectHandle::newDictionary();
  auto afonts = QPDFObjectHandle::newDictionary();
  afonts.replaceKey("/F1", font);
  ares.replaceKey("/Font", afonts);
  auto appearance = formXObject(pdf, "/Tx BMC q BT /F1 10 Tf 0 g 2 5 Td (Approved for press) Tj ET Q EMC\n",
                                dictOf("[0 0 160 18]"), ares);
  auto field = pdf.makeIndirectObject(
      dictOf("<< /Type /Annot /Subtype /Widget /FT /Tx /T (approval) /V (Approved for press) /F 4 "
             "/Rect [400 20 560 38] /DA (/F1 10 Tf 0 g) >>"));
  auto ap = QPDFObjectHandle::newDictionary();
  ap.replaceKey("/N", appearance);
  field.replaceKey("/AP", ap);
  field.replaceKey("/P", all[0]);
  annots.appendItem(field);
  all[0].replaceKey("/Annots", annots);
  auto acroform = dictOf("<< /DA (/F1 10 Tf 0 g) >>");
  auto fields = QPDFObjectHandle::newArray();
  fields.appendItem(field);
  acroform.replaceKey("/Fields", fields);
  auto dr = QPDFObjectHandle::newDictionary();
  dr.replaceKey("/Font", afonts);
  acroform.replaceKey("/DR", dr);
  root.replaceKey("/AcroForm", acroform);

  writeInput(pdf, out, qpdf_o_disable);
  return 0;
}

int resources(const std::string& out, int pages) {
  QPDF pdf;
  pdf.emptyPDF();
  for (int n = 1; n <= pages; ++n) {
    // The page's content split where producers split it: the opening "q", the strokes, the
    // fills with the page's own graphics state, spot colour and form, the closing "Q".
    const std::string all = bench::page_content(n);
    const std::size_t boxes = all.find(" k ");
    const std::size_t split = all.rfind('\n', boxes) + 1;
    std::vector<std::string> parts = {
        "q\n", all.substr(0, split),
        all.substr(split, all.size() - split - 2) + "/GS1 gs /CS1 cs 0.5 scn 480 760 60 40 re f /Fm1 Do\n", "Q\n"};
    auto contents = QPDFObjectHandle::newArray();
    for (const auto& part : parts) contents.appendItem(pdf.newStream(part));

    auto logo = formXObject(pdf, "q 0 0 0 1 k 500 40 m 540 40 l 520 75 l h f Q\nBT ET\n", dictOf("[490 30 550 85]"),
                            QPDFObjectHandle::newDictionary());

    auto res = pdf.makeIndirectObject(
        dictOf("<< /ExtGState << /GS1 << /Type /ExtGState /CA 1 /ca 0.9 /OP true /op true /OPM 1 >> >> "
               "/ColorSpace << /CS1 [/Separation /Varnish /DeviceCMYK << /FunctionType 2 /Domain [0 1] "
               "/C0 [0 0 0 0] /C1 [0.1 0.1 0 0] /N 1 >>] >> /ProcSet [/PDF] >>"));
    auto xobjects = QPDFObjectHandle::newDictionary();
    xobjects.replaceKey("/Fm1", logo);
    res.replaceKey("/XObject", xobjects);
    addPage(pdf, std::string(kA4Box) + " /CropBox [8.5 8.5 586.78 833.39]", res, contents);
  }
  writeInput(pdf, out, qpdf_o_preserve);
  return 0;
}

int big(const std::string& out, int pages, double side) {
  return bench::write_a4_document(
      out, pages,
      [side](int n) {
        char buf[512];
        std::snprintf(buf, sizeof buf,
                      "0 0 0 1 K 4 w 20 20 %.2f %.2f re S 0.5 g 40 40 200 200 re f "
                      "BT /F1 48 Tf 60 %.2f Td (Page %d) Tj ET\n",
                      side - 40, side - 40, side - 120, n);
        std::string s = buf;
        if (n % 2 == 0) {
          std::snprintf(buf, sizeof buf, "1 0 0 0 k %.2f 30 20 20 re f\n", side - 60);
          s += buf;
        }
        return s;
      },
      "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>", side, side);
}

// 200 A4 pages of a map or chart: polylines of short strokes with a curve every sixth segment,
// each path in its own colour and width, some closed and filled; 5,000 lines and 1,000 curves
// per page, some 30 KB of compressed content.
int vectorheavy(const std::string& out) {
  return bench::write_a4_document(out, kVectorHeavyPages, [](int n) {
    std::mt19937 gen(static_cast<unsigned>(7919 * n));
    std::uniform_real_distribution<double> px(40, 555), py(40, 800);
    std::uniform_int_distribution<int> step(-4, 4), tint(0, 9);
    std::string s = "q 1 J 1 j\n";
    s.reserve(140000);
    char buf[160];
    int segments = 0;
    for (int path = 0; segments < 6000; ++path) {
      double x = px(gen), y = py(gen);
      std::snprintf(buf, sizeof buf, "0.%d 0.%d 0.%d 0.%d K 0.%d w %.1f %.1f m\n", tint(gen), tint(gen), tint(gen) / 3,
                    tint(gen) / 2, 1 + path % 9, x, y);
      s += buf;
      for (int k = 0; k < 30; ++k, ++segments) {
        if (k % 6 == 5) {
          std::snprintf(buf, sizeof buf, "%.1f %.1f %.1f %.1f %.1f %.1f c\n", x + 3, y + 2, x + 6, y - 2, x + 9, y + 1);
          x += 9;
          y += 1;
        } else {
          x += step(gen);
          y += step(gen);
          std::snprintf(buf, sizeof buf, "%.1f %.1f l\n", x, y);
        }
        s += buf;
      }
      if (path % 10 == 9) {
        std::snprintf(buf, sizeof buf, "h 0 0.%d 0.%d 0 k b\n", tint(gen), tint(gen));
        s += buf;
      } else {
        s += "S\n";
      }
    }
    return s + "Q\n";
  });
}

// A typeset book of 528 pages, written with object streams and a cross-reference stream: eight
// pages of contents (a link on every entry), then 26 chapters of 10 sections of two pages, in
// three embedded fonts (serif text, bold sans headings, mono listings), page labels in roman
// then arabic numbers. 1,048 named destinations in a name tree (every page, section and
// figure), a bookmark per chapter and section pointing at them by name, and four links on every
// body page to other sections, figures and pages by name.
int book(const std::string& out) {
  constexpr int kTocPages = 8, kChapters = 26, kSections = 10, kSectionPages = 2;
  constexpr int kPages = kTocPages + kChapters * kSections * kSectionPages;
  const char* files[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf",
                         "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
                         "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"};
  const char* fontNames[] = {"PLVBKA+DejaVuSerif", "PLVBKB+DejaVuSans-Bold", "PLVBKC+DejaVuSansMono"};
  QPDF pdf;
  pdf.emptyPDF();
  auto fonts = QPDFObjectHandle::newDictionary();
  for (int i = 0; i < 3; ++i) {
    const Subset subset = subsetFont(readFile(files[i]));
    if (subset.program.empty()) {
      std::fprintf(stderr, "cannot read or subset %s (Debian: fonts-dejavu-core)\n", files[i]);
      return 1;
    }
    fonts.replaceKey("/F" + std::to_string(i + 1), embeddedFont(pdf, subset, fontNames[i]));
  }
  auto resources = pdf.makeIndirectObject(dictOf("<< /ProcSet [/PDF /Text] >>"));
  resources.replaceKey("/Font", fonts);

  std::vector<QPDFObjectHandle> pages;
  for (int n = 0; n < kPages; ++n) {
    auto page = pdf.makeIndirectObject(dictOf("<< /Type /Page /MediaBox [0 0 595.28 841.89] >>"));
    page.replaceKey("/Resources", resources);
    pdf.addPage(page, false);
    pages.push_back(page);
  }
  auto pageOf = [&](int chapter, int section) {
    return kTocPages + ((chapter - 1) * kSections + section - 1) * kSectionPages;
  };
  auto sectionName = [](int c, int s) { return "section." + std::to_string(c) + "." + std::to_string(s); };
  auto figureName = [](int c, int s) { return "figure." + std::to_string(c) + "." + std::to_string(s); };

  std::map<std::string, QPDFObjectHandle> dests;
  auto dest = [&](const std::string& name, int page, double top) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "[0 /XYZ 72 %.1f null]", top);
    auto d = dictOf(buf);
    d.setArrayItem(0, pages[static_cast<std::size_t>(page)]);
    dests[name] = pdf.makeIndirectObject(d);
  };
  for (int n = 0; n < kPages; ++n) dest("page." + std::to_string(n + 1), n, 800);
  for (int c = 1; c <= kChapters; ++c) {
    for (int sct = 1; sct <= kSections; ++sct) {
      dest(sectionName(c, sct), pageOf(c, sct), 790);
      dest(figureName(c, sct), pageOf(c, sct) + 1, 420);
    }
  }

  // A link annotation over a line of text, to a name by a GoTo action or by /Dest.
  auto link = [&](const std::string& name, double x, double y, double w, bool action) {
    auto a = pdf.makeIndirectObject(dictOf("<< /Type /Annot /Subtype /Link /Border [0 0 0] /H /I >>"));
    a.replaceKey("/Rect", rect(x, y - 2, x + w, y + 9));
    if (action) {
      auto goTo = dictOf("<< /S /GoTo >>");
      goTo.replaceKey("/D", QPDFObjectHandle::newString(name));
      a.replaceKey("/A", goTo);
    } else {
      a.replaceKey("/Dest", QPDFObjectHandle::newString(name));
    }
    return a;
  };

  // Contents: one line per chapter and section, each a link.
  {
    int n = 0, line = 0;
    std::string content;
    auto annots = QPDFObjectHandle::newArray();
    auto flush = [&]() {
      pages[static_cast<std::size_t>(n)].replaceKey("/Contents", pdf.newStream(content));
      pages[static_cast<std::size_t>(n)].replaceKey("/Annots", annots);
      content.clear();
      annots = QPDFObjectHandle::newArray();
      line = 0;
      ++n;
    };
    for (int c = 1; c <= kChapters; ++c) {
      for (int sct = 0; sct <= kSections; ++sct) {
        if (line == 36) flush();
        const double y = 780 - 20 * line;
        char buf[200];
        if (sct == 0)
          std::snprintf(buf, sizeof buf, "BT /F2 11 Tf 72 %.1f Td (Chapter %d) Tj 440 0 Td (%d) Tj ET\n", y, c,
                        pageOf(c, 1) - kTocPages + 1);
        else
          std::snprintf(buf, sizeof buf, "BT /F1 10 Tf 90 %.1f Td (%d.%d  Section on %s) Tj 422 0 Td (%d) Tj ET\n", y,
                        c, sct, kWords[static_cast<std::size_t>(c * 7 + sct) % std::size(kWords)],
                        pageOf(c, sct) - kTocPages + 1);
        content += buf;
        annots.appendItem(link(sectionName(c, sct == 0 ? 1 : sct), 72, y, 460, sct % 2 == 0));
        ++line;
      }
    }
    while (n < kTocPages) flush();
  }

  // The body: a heading on a section's first page, a figure and a listing on its second, set
  // text around them, and four cross-references set as links.
  std::mt19937 gen(4321);
  for (int c = 1; c <= kChapters; ++c) {
    for (int sct = 1; sct <= kSections; ++sct) {
      for (int half = 0; half < kSectionPages; ++half) {
        const int n = pageOf(c, sct) + half;
        std::string content = "q 0 g\n";
        char buf[240];
        double top = 770;
        if (half == 0) {
          std::snprintf(buf, sizeof buf, "BT /F2 16 Tf 72 %.1f Td (%d.%d %s and %s) Tj ET\n", top, c, sct,
                        kWords[gen() % std::size(kWords)], kWords[gen() % std::size(kWords)]);
          content += buf;
          top -= 30;
        }
        const int lines = half == 0 ? 54 : 24;
        content += "BT /F1 10 Tf 12 TL 72 " + std::to_string(top) + " Td\n";
        for (int l = 0; l < lines; ++l) content += textLine(gen);
        content += "ET\n";
        if (half == 1) {
          // The figure: a framed chart, its caption, then a listing in the mono font.
          content += "q 0.5 w 0 0 0 1 K 100 262 400 176 re S 0 0 1 0 K 1 w 110 320 m";
          for (int k = 1; k <= 40; ++k) {
            std::snprintf(buf, sizeof buf, " %d %.1f l", 110 + 9 * k, 320 + 60 * std::sin(k * 0.3 + c + sct));
            content += buf;
          }
          content += " S Q\n";
          std::snprintf(buf, sizeof buf, "BT /F1 9 Tf 100 250 Td (Figure %d.%d: %s per %s) Tj ET\n", c, sct,
                        kWords[gen() % std::size(kWords)], kWords[gen() % std::size(kWords)]);
          content += buf;
          content += "BT /F3 8 Tf 10 TL 90 220 Td\n";
          for (int l = 0; l < 14; ++l) {
            std::snprintf(buf, sizeof buf, "(    sheet[%d].%s = plate(%d, %s);) Tj T*\n", l,
                          kWords[gen() % std::size(kWords)], static_cast<int>(gen() % 100),
                          kWords[gen() % std::size(kWords)]);
            content += buf;
          }
          content += "ET\n";
        }
        std::snprintf(buf, sizeof buf, "BT /F1 9 Tf 290 30 Td (%d) Tj ET Q\n", n - kTocPages + 1);
        content += buf;
        pages[static_cast<std::size_t>(n)].replaceKey("/Contents", pdf.newStream(content));

        auto annots = QPDFObjectHandle::newArray();
        for (int k = 0; k < 4; ++k) {
          const int tc = 1 + static_cast<int>(gen() % kChapters), ts = 1 + static_cast<int>(gen() % kSections);
          const std::string name = k == 0   ? figureName(tc, ts)
                                   : k == 1 ? "page." + std::to_string(1 + gen() % kPages)
                                            : sectionName(tc, ts);
          annots.appendItem(link(name, 72 + 110 * k, top - 12 * (3 + 9 * k), 100, k % 2 == 0));
        }
        pages[static_cast<std::size_t>(n)].replaceKey("/Annots", annots);
      }
    }
  }

  auto root = pdf.getRoot();
  root.replaceKey("/PageLabels", dictOf("<< /Nums [0 << /S /r >> " + std::to_string(kTocPages) + " << /S /D >>] >>"));

  // The name tree: leaves of 32 names in order, then nodes of 32 kids; every node under the
  // root carries the first and last name below it.
  struct Node {
    QPDFObjectHandle dict;
    std::string first, last;
  };
  auto limited = [](Node& node) {
    auto limits = QPDFObjectHandle::newArray();
    limits.appendItem(QPDFObjectHandle::newString(node.first));
    limits.appendItem(QPDFObjectHandle::newString(node.last));
    node.dict.replaceKey("/Limits", limits);
  };
  std::vector<Node> level;
  for (auto it = dests.begin(); it != dests.end();) {
    Node leaf{pdf.makeIndirectObject(QPDFObjectHandle::newDictionary()), it->first, {}};
    auto entries = QPDFObjectHandle::newArray();
    for (int k = 0; k < 32 && it != dests.end(); ++k, ++it) {
      entries.appendItem(QPDFObjectHandle::newString(it->first));
      entries.appendItem(it->second);
      leaf.last = it->first;
    }
    leaf.dict.replaceKey("/Names", entries);
    level.push_back(leaf);
  }
  while (level.size() > 1) {
    std::vector<Node> up;
    for (std::size_t i = 0; i < level.size(); i += 32) {
      const std::size_t end = std::min(level.size(), i + 32);
      Node node{pdf.makeIndirectObject(QPDFObjectHandle::newDictionary()), level[i].first, level[end - 1].last};
      auto kids = QPDFObjectHandle::newArray();
      for (std::size_t k = i; k < end; ++k) {
        limited(level[k]);
        kids.appendItem(level[k].dict);
      }
      node.dict.replaceKey("/Kids", kids);
      up.push_back(node);
    }
    level = std::move(up);
  }
  auto nameDict = QPDFObjectHandle::newDictionary();
  nameDict.replaceKey("/Dests", level.front().dict);
  root.replaceKey("/Names", nameDict);

  // Bookmarks: a chapter (its first section's name) with its sections under it, every other
  // chapter closed.
  auto outlines = pdf.makeIndirectObject(dictOf("<< /Type /Outlines >>"));
  auto chain = [](QPDFObjectHandle parent, std::vector<QPDFObjectHandle>& items) {
    for (std::size_t i = 0; i < items.size(); ++i) {
      items[i].replaceKey("/Parent", parent);
      if (i > 0) items[i].replaceKey("/Prev", items[i - 1]);
      if (i + 1 < items.size()) items[i].replaceKey("/Next", items[i + 1]);
    }
    parent.replaceKey("/First", items.front());
    parent.replaceKey("/Last", items.back());
  };
  std::vector<QPDFObjectHandle> chapters;
  int visible = 0;
  for (int c = 1; c <= kChapters; ++c) {
    auto item = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
    item.replaceKey("/Title", QPDFObjectHandle::newUnicodeString("Chapter " + std::to_string(c)));
    item.replaceKey("/Dest", QPDFObjectHandle::newString(sectionName(c, 1)));
    std::vector<QPDFObjectHandle> sections;
    for (int sct = 1; sct <= kSections; ++sct) {
      auto child = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
      child.replaceKey("/Title",
                       QPDFObjectHandle::newUnicodeString(std::to_string(c) + "." + std::to_string(sct) + " Section"));
      auto goTo = dictOf("<< /S /GoTo >>");
      goTo.replaceKey("/D", QPDFObjectHandle::newString(sectionName(c, sct)));
      child.replaceKey("/A", goTo);
      sections.push_back(child);
    }
    chain(item, sections);
    const bool open = c % 2 == 1;
    item.replaceKey("/Count", QPDFObjectHandle::newInteger(open ? kSections : -kSections));
    visible += 1 + (open ? kSections : 0);
    chapters.push_back(item);
  }
  chain(outlines, chapters);
  outlines.replaceKey("/Count", QPDFObjectHandle::newInteger(visible));
  root.replaceKey("/Outlines", outlines);
  root.replaceKey("/PageMode", QPDFObjectHandle::newName("/UseOutlines"));

  writeInput(pdf, out, qpdf_o_generate);
  return 0;
}

// 300 A4 pages of photographs: each its own 1344 x 896 JPEG (1.2 megapixels, 100-150 KB) with a
// caption line under it in an embedded font.
int photos(const std::string& out) {
  constexpr int kW = 1344, kH = 896;
  const Subset subset = subsetFont(readFile(kFontFile));
  if (subset.program.empty()) {
    std::fprintf(stderr, "cannot read or subset %s (Debian: fonts-dejavu-core)\n", kFontFile);
    return 1;
  }
  QPDF pdf;
  pdf.emptyPDF();
  auto font = embeddedFont(pdf, subset, "PLVBPH+DejaVuSans");
  for (int n = 1; n <= kPhotoPages; ++n) {
    const std::string bytes = photo(n, kW, kH, 10, 80);
    if (bytes.empty()) {
      std::fprintf(stderr, "cannot write JPEG (Qt's image format plug-ins are missing)\n");
      return 1;
    }
    auto resources = dictOf("<< /ProcSet [/PDF /Text /ImageC] >>");
    auto fonts = QPDFObjectHandle::newDictionary();
    fonts.replaceKey("/F1", font);
    resources.replaceKey("/Font", fonts);
    auto xobjects = QPDFObjectHandle::newDictionary();
    xobjects.replaceKey("/Photo", jpegImage(pdf, bytes, kW, kH, true));
    resources.replaceKey("/XObject", xobjects);
    char content[256];
    std::snprintf(content, sizeof content,
                  "q 504 0 0 336 45.64 420 cm /Photo Do Q\n"
                  "BT /F1 10 Tf 45.64 400 Td (Plate %d: %s %s on %s stock, frame %03d) Tj ET\n",
                  n, kWords[static_cast<std::size_t>(n) % std::size(kWords)],
                  kWords[static_cast<std::size_t>(n * 7) % std::size(kWords)],
                  kWords[static_cast<std::size_t>(n * 13) % std::size(kWords)], n);
    addPage(pdf, kA4Box, resources, pdf.newStream(std::string(content)));
  }
  writeInput(pdf, out, qpdf_o_disable);
  return 0;
}

// A manual shaped as TeX's PGF/TikZ writes one: the pages of a chapter and the pictures (forms)
// they draw share one resource dictionary, which lists the chapter's pictures, so the forms
// list themselves and only their content tells how deep they draw. Text in three fonts, a
// picture or two on most pages, some pictures drawing others, a shading and a graphics state.
int manual(const std::string& out, int pages) {
  QPDF pdf;
  pdf.emptyPDF();
  std::mt19937 gen(1321);
  auto fonts = QPDFObjectHandle::newDictionary();
  const char* bases[] = {"Times-Roman", "Times-Bold", "Courier", "Helvetica"};
  for (int f = 0; f < 4; ++f)
    fonts.replaceKey("/F" + std::to_string(f + 1),
                     pdf.makeIndirectObject(dictOf(std::string("<< /Type /Font /Subtype /Type1 /BaseFont /") +
                                                   bases[f] + " /Encoding /WinAnsiEncoding >>")));
  auto shading = pdf.makeIndirectObject(
      dictOf("<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 100 0] /Function << /FunctionType 2 "
             "/Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> /Extend [true true] >>"));
  auto state = pdf.makeIndirectObject(dictOf("<< /ca 0.5 /CA 0.5 >>"));
  constexpr int kChapter = 16, kForms = 8;
  QPDFObjectHandle res;
  for (int n = 1; n <= pages; ++n) {
    if ((n - 1) % kChapter == 0) {
      res =
          pdf.makeIndirectObject(dictOf("<< /XObject << >> /ExtGState << >> /Shading << >> /ProcSet [/PDF /Text] >>"));
      res.replaceKey("/Font", fonts);
      res.getKey("/ExtGState").replaceKey("/pgfA", state);
      res.getKey("/Shading").replaceKey("/pgfsh1", shading);
      for (int i = 0; i < kForms; ++i) {
        std::string art = "q 0.4 w 0 0.3 0.7 RG\n";
        for (int k = 0; k < 30; ++k)
          art += std::to_string(gen() % 200) + " " + std::to_string(gen() % 150) + " m " + std::to_string(gen() % 200) +
                 " " + std::to_string(gen() % 150) + " l S\n";
        art += "BT /F4 8 Tf 10 10 Td (Figure " + std::to_string(n + i) + ") Tj ET\n";
        if (i % 4 == 0) art += "q /pgfA gs 0 0 100 60 re W n /pgfsh1 sh Q\n";
        // Pictures drawing pictures made before them, as a shared node or arrow tip is.
        if (i > 0 && i % 3 == 0) art += "q 0.5 0 0 0.5 20 20 cm /pgf" + std::to_string(gen() % i) + " Do Q\n";
        art += "Q\n";
        res.getKey("/XObject").replaceKey("/pgf" + std::to_string(i), formXObject(pdf, art, rect(0, 0, 200, 150), res));
      }
    }
    std::string content = "BT /F2 14 Tf 72 770 Td (Section " + std::to_string(n) + ") Tj ET\n";
    content += "BT /F1 10 Tf 12 TL 72 740 Td\n";
    for (int l = 0; l < 45; ++l) {
      if (l % 9 == 4) content += "/F3 9 Tf\n";
      if (l % 9 == 6) content += "/F1 10 Tf\n";
      content += textLine(gen);
    }
    content += "ET\n";
    for (int k = 0; k < 1 + static_cast<int>(gen() % 2); ++k)
      content +=
          "q 1 0 0 1 " + std::to_string(100 + 150 * k) + " 150 cm /pgf" + std::to_string(gen() % kForms) + " Do Q\n";
    addPage(pdf, kLetterBox, res, pdf.newStream(content));
  }
  writeInput(pdf, out, qpdf_o_generate);
  return 0;
}

// What the reading of a page's drawing costs, alone: text on every page, the odd ones with a
// dictionary of their own that lists a font only (its resources bound how deep it draws: its
// content need not be read), the even ones sharing one that lists a letterhead of many lines
// with that same dictionary as its resources (it lists itself: content is read, the letterhead
// once for the file).
int walk(const std::string& out, int pages) {
  QPDF pdf;
  pdf.emptyPDF();
  std::mt19937 gen(62);
  auto font = pdf.makeIndirectObject(
      dictOf("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"));
  auto fonts = QPDFObjectHandle::newDictionary();
  fonts.replaceKey("/F1", font);
  auto shared = pdf.makeIndirectObject(dictOf("<< /XObject << >> /ProcSet [/PDF /Text] >>"));
  shared.replaceKey("/Font", fonts);
  std::string head = "q BT /F1 7 Tf 8 TL 40 800 Td\n";
  for (int l = 0; l < 1500; ++l) head += "(" + std::to_string(l) + ") Tj /F1 7 Tf T* (Letterhead line) Tj\n";
  head += "ET Q\n";
  shared.getKey("/XObject").replaceKey("/Head", formXObject(pdf, head, rect(0, 0, 612, 792), shared));
  for (int n = 1; n <= pages; ++n) {
    std::string content = "BT /F1 10 Tf 12 TL 72 740 Td\n";
    for (int l = 0; l < 5; ++l) content += textLine(gen);
    // The odd pages long and alike, a font set for every word, so what reading them costs is
    // not lost in what they weigh.
    for (int l = 0; n % 2 && l < 2000; ++l) content += "/F1 10 Tf 0 -12 Td (Proof) Tj\n";
    content += "ET\n";
    QPDFObjectHandle res = shared;
    if (n % 2) {
      res = pdf.makeIndirectObject(dictOf("<< /ProcSet [/PDF /Text] >>"));
      res.replaceKey("/Font", fonts);
    } else {
      content += "/Head Do\n";
    }
    addPage(pdf, kLetterBox, res, pdf.newStream(content));
  }
  writeInput(pdf, out, qpdf_o_disable);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "text" && argc == 4) return text(argv[2], std::atoi(argv[3]));
  if (mode == "resources" && argc == 4) return resources(argv[2], std::atoi(argv[3]));
  if (mode == "vectorheavy" && argc == 3) return vectorheavy(argv[2]);
  if (mode == "book" && argc == 3) return book(argv[2]);
  if (mode == "photos" && argc == 3) return photos(argv[2]);
  if (mode == "manual" && argc == 4) return manual(argv[2], std::atoi(argv[3]));
  if (mode == "walk" && argc == 4) return walk(argv[2], std::atoi(argv[3]));
  if (mode == "big" && argc == 5) return big(argv[2], std::atoi(argv[3]), std::atof(argv[4]));
  std::fprintf(stderr,
               "usage: %s text|resources|manual|walk <out.pdf> <pages> | vectorheavy|book|photos <out.pdf> | "
               "big <out.pdf> <pages> <side_pt>\n",
               argv[0]);
  return 2;
}
