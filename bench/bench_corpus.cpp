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

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "bench_support.h"

namespace {

using bench::kA4H;
using bench::kA4W;

constexpr int kFirstChar = 32, kLastChar = 126;
constexpr const char* kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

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
  hb_blob_t* blob = hb_blob_create(data.data(), static_cast<unsigned>(data.size()), HB_MEMORY_MODE_READONLY, nullptr, nullptr);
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

const char* const kWords[] = {"press", "sheet", "ink", "paper", "fold", "the", "of", "and", "cut", "bleed", "margin",
                              "plate", "colour", "proof", "binding", "stitch", "cover", "page", "trim", "gutter",
                              "a", "to", "in", "with", "for", "register", "grain", "coated", "matte", "signature"};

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
  auto file = pdf.newStream(subset.program);
  file.getDict().replaceKey("/Length1", QPDFObjectHandle::newInteger(static_cast<long long>(subset.program.size())));
  auto descriptor = pdf.makeIndirectObject(dictOf(
      "<< /Type /FontDescriptor /FontName /PLVBNC+DejaVuSans /Flags 32 /FontBBox [-1021 -463 1793 1232] "
      "/ItalicAngle 0 /Ascent 928 /Descent -236 /CapHeight 729 /StemV 80 >>"));
  descriptor.replaceKey("/FontFile2", file);
  auto widths = QPDFObjectHandle::newArray();
  for (int w : subset.widths) widths.appendItem(QPDFObjectHandle::newInteger(w));
  auto font = pdf.makeIndirectObject(dictOf("<< /Type /Font /Subtype /TrueType /BaseFont /PLVBNC+DejaVuSans "
                                            "/FirstChar 32 /LastChar 126 /Encoding /WinAnsiEncoding >>"));
  font.replaceKey("/Widths", pdf.makeIndirectObject(widths));
  font.replaceKey("/FontDescriptor", descriptor);

  std::mt19937 gen(1234);
  for (int n = 1; n <= pages; ++n) {
    const bool colour = n % 2 == 0;
    auto image = pdf.newStream(photos[static_cast<std::size_t>(n % 16)]);
    auto idict = image.getDict();
    idict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    idict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
    idict.replaceKey("/Width", QPDFObjectHandle::newInteger(720));
    idict.replaceKey("/Height", QPDFObjectHandle::newInteger(480));
    idict.replaceKey("/ColorSpace", QPDFObjectHandle::newName(colour ? "/DeviceRGB" : "/DeviceGray"));
    idict.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
    idict.replaceKey("/Filter", QPDFObjectHandle::newName("/DCTDecode"));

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
    auto page = pdf.makeIndirectObject(dictOf("<< /Type /Page /MediaBox [0 0 595.28 841.89] >>"));
    page.replaceKey("/Resources", resources);
    page.replaceKey("/Contents", pdf.newStream(content));
    pdf.addPage(page, false);
  }

  auto all = pdf.getAllPages();
  auto root = pdf.getRoot();
  // Front matter in roman numbers, then the body from 1.
  root.replaceKey("/PageLabels", dictOf(pages > 4 ? "<< /Nums [0 << /S /r >> 4 << /S /D >>] >>" : "<< /Nums [0 << /S /D >>] >>"));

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
  auto appearance = pdf.newStream(std::string("/Tx BMC q BT /F1 10 Tf 0 g 2 5 Td (Approved for press) Tj ET Q EMC\n"));
  auto adict = appearance.getDict();
  adict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
  adict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
  adict.replaceKey("/BBox", dictOf("[0 0 160 18]"));
  auto ares = QPDFObjectHandle::newDictionary();
  auto afonts = QPDFObjectHandle::newDictionary();
  afonts.replaceKey("/F1", font);
  ares.replaceKey("/Font", afonts);
  adict.replaceKey("/Resources", ares);
  auto field = pdf.makeIndirectObject(dictOf(
      "<< /Type /Annot /Subtype /Widget /FT /Tx /T (approval) /V (Approved for press) /F 4 "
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

  QPDFWriter w(pdf, out.c_str());
  w.setCompressStreams(true);
  w.setObjectStreamMode(qpdf_o_disable);
  w.write();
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

    auto logo = pdf.newStream("q 0 0 0 1 k 500 40 m 540 40 l 520 75 l h f Q\nBT ET\n");
    auto ldict = logo.getDict();
    ldict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    ldict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
    ldict.replaceKey("/BBox", dictOf("[490 30 550 85]"));
    ldict.replaceKey("/Resources", QPDFObjectHandle::newDictionary());

    auto res = pdf.makeIndirectObject(dictOf(
        "<< /ExtGState << /GS1 << /Type /ExtGState /CA 1 /ca 0.9 /OP true /op true /OPM 1 >> >> "
        "/ColorSpace << /CS1 [/Separation /Varnish /DeviceCMYK << /FunctionType 2 /Domain [0 1] "
        "/C0 [0 0 0 0] /C1 [0.1 0.1 0 0] /N 1 >>] >> /ProcSet [/PDF] >>"));
    auto xobjects = QPDFObjectHandle::newDictionary();
    xobjects.replaceKey("/Fm1", logo);
    res.replaceKey("/XObject", xobjects);
    auto page = pdf.makeIndirectObject(
        dictOf("<< /Type /Page /MediaBox [0 0 595.28 841.89] /CropBox [8.5 8.5 586.78 833.39] >>"));
    page.replaceKey("/Resources", res);
    page.replaceKey("/Contents", contents);
    pdf.addPage(page, false);
  }
  QPDFWriter w(pdf, out.c_str());
  w.setCompressStreams(true);
  w.write();
  return 0;
}

int big(const std::string& out, int pages, double side) {
  return bench::write_a4_document(out, pages, [side](int n) {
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
  }, "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>", side, side);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "text" && argc == 4) return text(argv[2], std::atoi(argv[3]));
  if (mode == "resources" && argc == 4) return resources(argv[2], std::atoi(argv[3]));
  if (mode == "big" && argc == 5) return big(argv[2], std::atoi(argv[3]), std::atof(argv[4]));
  std::fprintf(stderr, "usage: %s text|resources <out.pdf> <pages> | big <out.pdf> <pages> <side_pt>\n", argv[0]);
  return 2;
}
