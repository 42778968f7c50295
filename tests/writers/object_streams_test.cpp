// Outputs as compact as their inputs: an input in object streams (ours, QPDF's, a job
// document's) gives an output in object streams, whole pages or placed, that passes qpdf's
// check and renders as the same tool's output of the input written plainly, which itself stays
// without; any file in them decides for several; a PDF/X-1a or X-3 job stays without.
#include <gtest/gtest.h>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include <filesystem>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "common/common.h"
#include "common/progress.h"
#include "pdf/pdf_engine.h"
#include "support/fixtures.h"
#include "support/job_documents.h"
#include "support/pdf_inspector.h"
#include "support/scripted_prompter.h"
#include "support/temp_dir.h"
#include "support/writers_corpus.h"
#include "tools/combine/combine_writer.h"
#include "tools/pagetools/rotate_writer.h"
#include "tools/scale/scale_writer.h"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

// QPDF's table gives each object an entry type: 1 for an object at a byte offset of its own, 2 for
// one held inside an object stream. One entry of type 2 is enough. A file whose cross-reference is
// itself a stream but lists only plain objects therefore gives false.
bool inObjectStreams(QPDF& pdf) {
  for (const auto& [object, entry] : pdf.getXRefTable())
    if (entry.getType() == 2) return true;
  return false;
}
bool inObjectStreams(const std::string& path) {
  QPDF pdf;
  pdf.processFile(path.c_str());
  return inObjectStreams(pdf);
}

// Every page rendered alike (36 dpi).
std::string renderingDifference(const std::string& a, const std::string& b) {
  // The result is empty when the two files render alike and otherwise describes the first
  // difference found, so a caller compares it with "" and gets the reason in the failure message.
  // Page counts are compared first, so the loop never asks `b` for a page it lacks.
  const int pages = pageCount(a);
  if (pages != pageCount(b)) return "page counts differ";
  for (int p = 1; p <= pages; ++p) {
    const RenderedPage x = renderPage(a, p, 36), y = renderPage(b, p, 36);
    if (!x.ok() || !y.ok()) return "page " + std::to_string(p) + " does not render";
    // The pixel bytes are compared exactly, with no tolerance, so a shift in colour or position
    // that changes even one pixel at this resolution counts as a difference.
    if (x.width != y.width || x.height != y.height || x.rgb != y.rgb) return "page " + std::to_string(p) + " differs";
  }
  return {};
}

// `in` written again by QPDF into `out`, its objects in object streams or not.
void rewrite(const std::string& in, const std::string& out, bool objectStreams) {
  QPDF pdf;
  pdf.processFile(in.c_str());
  QPDFWriter w(pdf, out.c_str());
  // The mode is set in both cases because QPDFWriter's default preserves what the input had:
  // without the explicit disable, an input in object streams would stay in them and could not
  // serve as the plain copy.
  w.setObjectStreamMode(objectStreams ? qpdf_o_generate : qpdf_o_disable);
  w.setDeterministicID(true);
  w.write();
}

// Gives each test its own folder, engine and prompter. The unit and default font are globals of
// `common`, so they are set before each test rather than held here.
class OtherWritersObjectStreams : public ::testing::Test {
 protected:
  void SetUp() override {
    common::unit = "pt";
    common::default_font = "Helvetica";
    ui.defaultAnswer = true;
  }
  void TearDown() override { common::unit = ""; }

  // A job as shops get them: a page cropped out of a larger media box, one turned a quarter,
  // labels, bookmarks and a filled field.
  void writeShopJob(const std::string& path, bool objectStreams) {
    std::vector<FixturePage> pages = numberedPages(3, 612, 792);
    pages[0].media = Box{0, 0, 700, 900};
    // The crop measures 656 - 44 = 612 by 846 - 54 = 792, the size of the other pages, and sits
    // off the media box's origin. A tool that ignored the crop box or its offset would handle this
    // page differently from page 2.
    pages[0].crop = Box{44, 54, 656, 846};
    pages[0].background = Colour::cmyk(0.2, 0, 0.1, 0);
    // Made 792 by 612 and turned 90 degrees, so it shows as 612 by 792. The page from
    // numberedPages is replaced whole, which is why its text is set again.
    pages[2] = makePage(792, 612, 90);
    pages[2].text = "Page 3";
    FixtureOptions o;
    // The only thing that varies between two calls, so a compact and a plain job have the same
    // pages, labels, bookmarks and field.
    o.objectStreams = objectStreams;
    // Two label ranges: lower-case roman from page 1 and decimal from page 2, both starting at 1,
    // so the three pages are labelled i, 1, 2.
    o.parts.labels = {{1, "r", "", 1}, {2, "D", "", 1}};
    o.parts.outlines = {{"Cover", 1, {}, true}, {"Order form", 2, {}, true}};
    o.parts.fields = {{2, "customer", "Ada"}};
    writePdf(path, pages, o);
  }

  TempDir dir;
  PdfEngine pdf;
  ScriptedPrompter ui;
};

// Puts writers with different settings types behind one signature, so each test can loop over
// them. A new tool joins the loops by an entry in tools().
struct Tool {
  const char* name;
  // Writes the tool's output of `in`; returns its path ("" after a failure).
  std::function<std::string(PdfEngine&, ScriptedPrompter&, const std::string&)> run;
};

const std::vector<Tool>& tools() {
  // Built on the first call and kept for the whole run, so the reference handed out stays valid.
  // The lambdas capture nothing: engine and prompter come from the test that calls them.
  static const std::vector<Tool> all = {
      {"rotate (whole pages)",
       [](PdfEngine& pdf, ScriptedPrompter& ui, const std::string& in) {
         pagetools::RotateSettings s;
         s.input = in;
         common::Path out;
         // The path counts only when the writer reports success. A failure becomes "", which the
         // tests assert against before they open the output.
         return pagetools::write_rotated(s, pdf, ui, Progress::none(), out) ? out.string() : std::string();
       }},
      {"scale (pages placed)",
       [](PdfEngine& pdf, ScriptedPrompter& ui, const std::string& in) {
         scaling::ScaleSettings s;
         s.input = in;
         // With this set, the width of "50" is a percentage and not a length in the unit chosen in
         // SetUp.
         s.percentage = true;
         s.width = "50";
         scaling::Survey survey;
         common::Path out;
         return scaling::write_scaled(s, pdf, ui, Progress::none(), out, survey) ? out.string() : std::string();
       }},
  };
  return all;
}

TEST_F(OtherWritersObjectStreams, AnInputInObjectStreamsGivesAnOutputInThemThatShowsTheSame) {
  WRITERS_CORPUS_OR_SKIP(corpus);
  struct Input {
    std::string name, compact, plain;  // the same document in object streams and without
  };
  // Each in a folder of its own, where the tools write their outputs beside it.
  auto inFolder = [&](const std::string& name, const std::string& folder) {
    // Both copies are called job.pdf, so separate folders are what keep the output of the plain
    // one from landing on that of the compact one while the two are still to be compared.
    std::filesystem::create_directories(dir.file(folder));
    std::filesystem::create_directories(dir.file(folder + "_plain"));
    return Input{name, dir.file(folder + "/job.pdf"), dir.file(folder + "_plain/job.pdf")};
  };
  auto copy = [&](const std::string& name, const std::string& to) {
    // Looks the file up by name, whatever folder the corpus has it in. A missing name is recorded
    // with ADD_FAILURE, since gtest's ASSERT macros cannot be used in a lambda that returns a
    // value; the false returned then makes the caller's ASSERT_TRUE end the test.
    for (const auto& file : corpus)
      if (std::filesystem::path(file).filename() == name) return std::filesystem::copy_file(file, to);
    ADD_FAILURE() << name << " is not in the writers corpus";
    return false;
  };
  std::vector<Input> inputs;
  inputs.push_back(inFolder("our fixture", "ours"));
  writeShopJob(inputs.back().compact, true);
  writeShopJob(inputs.back().plain, false);
  // QPDF's object streams of Ghostscript's job, and the job itself.
  inputs.push_back(inFolder("QPDF", "qpdf"));
  ASSERT_TRUE(copy("qpdf_objstm.pdf", inputs.back().compact));
  ASSERT_TRUE(copy("gs_job.pdf", inputs.back().plain));
  inputs.push_back(inFolder("job document", "jobs"));
  writeJobPdf(inputs.back().compact, {"A", 4, JobAll});
  // The plain copy is derived from the compact one, so the two hold the same document and differ
  // only in how it is stored.
  rewrite(inputs.back().compact, inputs.back().plain, false);
  for (const Input& input : inputs) {
    // Checks the premise first: if the compact input were not in object streams, or the plain one
    // were, the results below would say nothing about what the tools preserve.
    ASSERT_TRUE(inObjectStreams(input.compact)) << input.name;
    ASSERT_FALSE(inObjectStreams(input.plain)) << input.name;
    for (const Tool& tool : tools()) {
      SCOPED_TRACE(input.name + ", " + tool.name);
      const std::string kept = tool.run(pdf, ui, input.compact);
      ASSERT_FALSE(kept.empty()) << ui.lastMessage();
      // The bytes are held in memory before the tool runs again, because a rerun on the same input
      // may write over this file.
      const std::string first = readFile(kept);
      ASSERT_FALSE(tool.run(pdf, ui, input.compact).empty());
      // Compared inside EXPECT_TRUE so that a mismatch prints the message and not the contents of
      // two PDFs.
      EXPECT_TRUE(readFile(kept) == first) << "the same input and settings gave other bytes";
      const std::string plain = tool.run(pdf, ui, input.plain);
      ASSERT_FALSE(plain.empty()) << ui.lastMessage();

      std::string report;
      EXPECT_TRUE(qpdfCheck(kept, &report)) << report;
      EXPECT_TRUE(qpdfCheck(plain, &report)) << report;
      EXPECT_TRUE(inObjectStreams(kept));
      EXPECT_FALSE(inObjectStreams(plain));
      // The plain output keeps its cross-reference table.
      const std::string bytes = readFile(plain);
      // Takes the last startxref, the one a reader follows. The word has 9 letters, and stoll
      // skips the line break after it and stops at the next, so "startxref\n1234\n%%EOF" gives
      // 1234. The bytes at that offset must be "xref"; a cross-reference stream would begin there
      // with an object number.
      const auto at = std::stoll(bytes.substr(bytes.rfind("startxref") + 9));
      EXPECT_EQ(bytes.compare(static_cast<std::size_t>(at), 4, "xref"), 0);
      EXPECT_LT(fileSize(kept), fileSize(plain));
      EXPECT_EQ(renderingDifference(kept, plain), "");
      // Its ID is its own, written into the cross-reference stream.
      QPDF read;
      read.processFile(kept.c_str());
      auto id = read.getTrailer().getKey("/ID");
      ASSERT_TRUE(id.isArray() && id.getArrayNItems() == 2);
      // The two halves of a PDF's ID are the same in a newly made file and part ways when it is
      // later updated, so equal halves mean the output got a fresh ID.
      EXPECT_EQ(id.getArrayItem(0).getStringValue(), id.getArrayItem(1).getStringValue());
      // unparse gives the string as PDF syntax writes it, binary bytes as hex in angle brackets,
      // so it can be compared with the fixed ID below.
      EXPECT_NE(QPDFObjectHandle::newString(id.getArrayItem(0).getStringValue()).unparse(),
                "<31415926535897932384626433832795>");
      // For a file with a cross-reference stream, QPDF's trailer is that stream's dictionary,
      // which carries this type; the trailer of a classic table has none.
      EXPECT_EQ(read.getTrailer().getKey("/Type").getName(), "/XRef");
    }
  }
}

// Combined, either file in object streams gives an output in them, whichever comes first; a
// PDF/X-1a or X-3 job among them keeps it without.
TEST_F(OtherWritersObjectStreams, AnyFileInObjectStreamsDecidesForSeveral) {
  const std::string compact = dir.file("compact.pdf"), plain = dir.file("plain.pdf"), early = dir.file("x3.pdf");
  writeShopJob(compact, true);
  writeShopJob(plain, false);
  {
    // Derived from the plain job, with an info dictionary that holds only the PDF/X-3 claim. The
    // writer's mode is left alone, so the file stays without object streams like its source. The
    // block ends the reader and writer before a tool opens the file.
    QPDF job;
    job.processFile(plain.c_str());
    auto info = job.makeIndirectObject(QPDFObjectHandle::newDictionary());
    info.replaceKey("/GTS_PDFXVersion", QPDFObjectHandle::newString("PDF/X-3:2002"));
    job.getTrailer().replaceKey("/Info", info);
    QPDFWriter w(job, early.c_str());
    w.write();
  }
  struct Pair {
    std::string first, second;
    // The expected answer for the output. The last pair sets the two rules against each other: one
    // file is in object streams, but the PDF/X-3 claim of the other wins.
    bool compact;
  } pairs[] = {{compact, plain, true}, {plain, compact, true}, {plain, plain, false}, {compact, early, false}};
  for (auto op : {combining::Operation::Combine, combining::Operation::Insert}) {
    for (const Pair& pair : pairs) {
      SCOPED_TRACE(std::string(op == combining::Operation::Insert ? "inserted before page 1, " : "combined, ") +
                   fs::path(pair.first).filename().string() + " and " + fs::path(pair.second).filename().string());
      combining::CombineSettings s;
      s.files = {pair.first, pair.second};
      // Position 0 puts the second file ahead of page 1 of the first when inserting.
      s.after = "0";
      combining::CombineResult r;
      ASSERT_TRUE(combining::write(op, s, pdf, ui, Progress::none(), r)) << ui.lastMessage();
      const std::string out = combining::output_paths(op, s).front().string();
      EXPECT_TRUE(qpdfCheck(out));
      EXPECT_EQ(inObjectStreams(out), pair.compact);
      // Both operations keep every page of both files: 3 + 3.
      EXPECT_EQ(pageCount(out), 6);
    }
  }
}

// A PDF/X-1a or X-3 job, said in its info or its XMP, is written without object streams
// whatever it used; a PDF/X-4 job keeps them.
TEST_F(OtherWritersObjectStreams, PdfX1aAndX3JobsStayWithout) {
  const std::string plain = dir.file("plain.pdf");
  writeShopJob(plain, false);
  auto xmp = [](const std::string& inside) {
    return "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">"
           "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">" +
           inside + "</rdf:RDF></x:xmpmeta>\n<?xpacket end=\"w\"?>";
  };
  // One way of making, or not making, the claim. The XMP rows vary the prefix, the quotes, and
  // attribute against element, so a reader that knew one spelling would fail the others. The
  // PDF/X-4 row uses the same key with another value, which shows that the key alone must not
  // decide.
  struct Claim {
    const char* name;
    std::string info;  // /GTS_PDFXVersion, "" for none
    std::string xmp;   // the metadata stream, "" for none
    bool compact;
  } claims[] = {
      {"PDF/X-1a in the info", "PDF/X-1:2001", "", false},
      {"PDF/X-3 in the info", "PDF/X-3:2002", "", false},
      {"PDF/X-3 in an XMP attribute", "",
       xmp("<rdf:Description rdf:about=\"\" xmlns:pdfxid=\"http://www.npes.org/pdfx/ns/id/\" "
           "pdfxid:GTS_PDFXVersion=\"PDF/X-3:2003\"/>"),
       false},
      {"PDF/X-3 in an XMP attribute in single quotes", "",
       xmp("<rdf:Description rdf:about='' xmlns:pdfxid='http://www.npes.org/pdfx/ns/id/' "
           "pdfxid:GTS_PDFXVersion='PDF/X-3:2002'/>"),
       false},
      {"PDF/X-1a in an XMP element", "",
       xmp("<rdf:Description rdf:about=\"\" xmlns:pdfx=\"http://ns.adobe.com/pdfx/1.3/\">"
           "<pdfx:GTS_PDFXVersion>PDF/X-1:2001</pdfx:GTS_PDFXVersion></rdf:Description>"),
       false},
      {"PDF/X-3 in an XMP element with an attribute of its own", "",
       xmp("<rdf:Description rdf:about=\"\" xmlns:pdfx=\"http://ns.adobe.com/pdfx/1.3/\">"
           "<pdfx:GTS_PDFXVersion xml:lang=\"x-default\">PDF/X-3:2002</pdfx:GTS_PDFXVersion></rdf:Description>"),
       false},
      {"PDF/X-4 in the XMP", "",
       xmp("<rdf:Description rdf:about=\"\" xmlns:pdfxid=\"http://www.npes.org/pdfx/ns/id/\">"
           "<pdfxid:GTS_PDFXVersion>PDF/X-4</pdfxid:GTS_PDFXVersion></rdf:Description>"),
       true},
      {"no claim", "", "", true},
  };
  for (const Claim& c : claims) {
    SCOPED_TRACE(c.name);
    const std::string in = dir.file("claim.pdf");
    {
      QPDF job;
      job.processFile(plain.c_str());
      // A row with no info value leaves the dictionary of the shop job as it was, so the claim
      // then rests on the XMP alone.
      if (!c.info.empty()) {
        auto info = job.makeIndirectObject(QPDFObjectHandle::newDictionary());
        info.replaceKey("/GTS_PDFXVersion", QPDFObjectHandle::newString(c.info));
        job.getTrailer().replaceKey("/Info", info);
      }
      if (!c.xmp.empty()) {
        auto metadata = job.newStream(c.xmp);
        metadata.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/Metadata"));
        metadata.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/XML"));
        job.getRoot().replaceKey("/Metadata", metadata);
      }
      QPDFWriter w(job, in.c_str());
      // Every row starts in object streams, whatever it claims, so an output without them can only
      // come from the claim being honoured.
      w.setObjectStreamMode(qpdf_o_generate);
      w.write();
    }
    ASSERT_TRUE(inObjectStreams(in));
    for (const Tool& tool : tools()) {
      SCOPED_TRACE(tool.name);
      const std::string out = tool.run(pdf, ui, in);
      ASSERT_FALSE(out.empty()) << ui.lastMessage();
      EXPECT_TRUE(qpdfCheck(out));
      EXPECT_EQ(inObjectStreams(out), c.compact);
    }
  }

  // Ghostscript's PDF/X-3 job (its definitions naming Ghostscript's own CMYK profile), put in
  // object streams.
  std::string said;
  const std::string def = dir.file("pdfx_def.ps"), ps = dir.file("x3.ps"), gs = dir.file("gs_x3.pdf");
  std::string version;
  // The claims above have been checked by now, so a machine without Ghostscript loses only the
  // part below. Where the writers are required, the absence fails the test instead of skipping it.
  if (runProgram({"gs", "--version"}, &version) != 0) {
    if (writers_required()) FAIL() << "Ghostscript is missing";
    GTEST_SKIP() << "Ghostscript is missing";
  }
  while (!version.empty() && (version.back() == '\n' || version.back() == '\r')) version.pop_back();
  // The version becomes part of the path, so the line break that the program prints after it had
  // to be trimmed first.
  const std::string lib = "/usr/share/ghostscript/" + version;
  std::string definitions = readFile(lib + "/lib/PDFX_def.ps");
  ASSERT_FALSE(definitions.empty()) << lib;
  const std::string profile = "(ISO Coated sb.icc)";
  ASSERT_NE(definitions.find(profile), std::string::npos);
  // Replaces every mention of the profile. The loop ends because the new text does not contain the
  // old one.
  for (std::size_t at; (at = definitions.find(profile)) != std::string::npos;)
    definitions.replace(at, profile.size(), "(" + lib + "/iccprofiles/default_cmyk.icc)");
  ASSERT_TRUE(writeFile(def, definitions));
  ASSERT_TRUE(
      writeFile(ps,
                "%!PS\n/Helvetica findfont 20 scalefont setfont 0 0 0 1 setcmykcolor 72 700 moveto (Proof) show\n"
                "0.2 0.5 0 0 setcmykcolor 72 72 200 200 rectfill showpage\n"));
  // -dSAFER bars Ghostscript from reading files it was not given, so the folder holding the CMYK
  // profile has to be permitted by name.
  ASSERT_EQ(runProgram({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-dPDFX", "-sDEVICE=pdfwrite",
                        "-sColorConversionStrategy=CMYK", "-sProcessColorModel=DeviceCMYK",
                        "--permit-file-read=" + lib + "/", "-o", gs, def, ps},
                       &said),
            0)
      << said;
  {
    QPDF job;
    job.processFile(gs.c_str());
    // Confirms that Ghostscript did write the claim; without it the outputs below would rightly
    // stay in object streams and the failure would point at the wrong place.
    ASSERT_EQ(job.getTrailer().getKey("/Info").getKey("/GTS_PDFXVersion").getUTF8Value(), "PDF/X-3:2002");
  }
  const std::string in = dir.file("x3.pdf");
  rewrite(gs, in, true);
  ASSERT_TRUE(inObjectStreams(in));
  for (const Tool& tool : tools()) {
    SCOPED_TRACE(std::string("Ghostscript PDF/X-3, ") + tool.name);
    const std::string out = tool.run(pdf, ui, in);
    ASSERT_FALSE(out.empty()) << ui.lastMessage();
    EXPECT_TRUE(qpdfCheck(out));
    EXPECT_FALSE(inObjectStreams(out));
  }
}

// A one-page file whose cross-reference is a stream: with `hybrid`, a classic table whose
// trailer points (/XRefStm) at a stream listing the page, kept in an object stream; otherwise
// a cross-reference stream listing every object plainly, no object stream among them.
std::string xrefStreamFile(bool hybrid) {
  // Object streams and cross-reference streams came with PDF 1.5, hence the version. The second
  // line's high bytes mark the file as binary. Together the two lines take 15 bytes, so object 1
  // starts at offset 15.
  std::string pdf = "%PDF-1.5\n%\xe2\xe3\xcf\xd3\n";
  std::map<int, std::size_t> at;
  auto object = [&](int n, const std::string& body) {
    // The offset is noted before the text is added, so it points at the object number, as a
    // cross-reference entry must. Objects therefore have to be appended through here, in file
    // order.
    at[n] = pdf.size();
    pdf += std::to_string(n) + " 0 obj\n" + body + "\nendobj\n";
  };
  const std::string content = "0 0 0 1 k 50 50 100 100 re f";
  const std::string page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R >>";
  object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  // In the hybrid file, object 3 must not appear on its own: it exists only inside the object
  // stream built below.
  if (!hybrid) object(3, page);
  object(4, "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
  // Packs one row of a cross-reference stream as /W [1 4 2] lays it out: 1 byte of type, 4 and 2
  // bytes of fields, high byte first. Type 1 holds an offset and a generation, type 2 an object
  // stream's number and an index in it. entry(1, 15, 0) gives 01 00 00 00 0F 00 00.
  auto entry = [](int type, std::size_t field2, int field3) {
    std::string e(1, static_cast<char>(type));
    for (int shift = 24; shift >= 0; shift -= 8) e += static_cast<char>((field2 >> shift) & 255);
    e += static_cast<char>((field3 >> 8) & 255);
    e += static_cast<char>(field3 & 255);
    return e;
  };
  if (!hybrid) {
    std::string rows = entry(0, 0, 65535);
    for (int n = 1; n <= 4; ++n) rows += entry(1, at[n], 0);
    // The stream lists itself as object 5, and its offset is the current size because it is
    // appended next. That makes six rows for objects 0 to 5, matching /Size 6, so no /Index is
    // needed.
    rows += entry(1, pdf.size(), 0);
    const std::size_t xref = pdf.size();
    object(5, "<< /Type /XRef /Size 6 /W [1 4 2] /Root 1 0 R /Length " + std::to_string(rows.size()) + " >>\nstream\n" +
                  rows + "\nendstream");
    return pdf + "startxref\n" + std::to_string(xref) + "\n%%EOF\n";
  }
  // The object stream's header: object 3 begins 0 bytes after /First. /First is this header's
  // length, 4, so the space at its end counts.
  const std::string held = "3 0 ";
  object(5, "<< /Type /ObjStm /N 1 /First " + std::to_string(held.size()) + " /Length " +
                std::to_string(held.size() + page.size()) + " >>\nstream\n" + held + page + "\nendstream");
  // A single row: object 3 is the first object (index 0) in object stream 5. /Index [3 1] says
  // that the rows start at object 3 and number one.
  const std::string rows = entry(2, 5, 0);
  object(6, "<< /Type /XRef /Size 7 /W [1 4 2] /Index [3 1] /Length " + std::to_string(rows.size()) + " >>\nstream\n" +
                rows + "\nendstream");
  const std::size_t table = pdf.size();
  char line[32];
  // The table covers objects 0 to 2 here and 4 to 6 below. Object 3 is left out, so a reader finds
  // the page only by following /XRefStm.
  pdf += "xref\n0 3\n0000000000 65535 f \n";
  for (int n : {1, 2}) {
    // Entries in a classic table are exactly 20 bytes, which is why a space stands before the line
    // break. Object 1 becomes "0000000015 00000 n ".
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", at[n]);
    pdf += line;
  }
  pdf += "4 3\n";
  for (int n : {4, 5, 6}) {
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", at[n]);
    pdf += line;
  }
  // startxref leads to the classic table, and its trailer leads on to the stream in object 6.
  // /Root stands only in this trailer, since the stream's dictionary leaves it out.
  return pdf + "trailer\n<< /Size 7 /Root 1 0 R /XRefStm " + std::to_string(at[6]) + " >>\nstartxref\n" +
         std::to_string(table) + "\n%%EOF\n";
}

// Which files are in object streams is read from what their cross-reference says: a hybrid
// file's objects in an object stream count, a cross-reference stream of plain objects does not.
TEST_F(OtherWritersObjectStreams, CrossReferenceStreamsAloneAreNotObjectStreams) {
  for (bool hybrid : {true, false}) {
    SCOPED_TRACE(hybrid ? "hybrid" : "cross-reference stream");
    const std::string in = dir.file(hybrid ? "hybrid.pdf" : "xref_stream.pdf");
    ASSERT_TRUE(writeFile(in, xrefStreamFile(hybrid)));
    std::string report;
    ASSERT_TRUE(qpdfCheck(in, &report)) << report;
    // Tests the helper as much as the file: both variants contain a cross-reference stream, but
    // only the hybrid has an entry of type 2. The tools are then held to the same distinction.
    ASSERT_EQ(inObjectStreams(in), hybrid);
    for (const Tool& tool : tools()) {
      SCOPED_TRACE(tool.name);
      const std::string out = tool.run(pdf, ui, in);
      ASSERT_FALSE(out.empty()) << ui.lastMessage();
      EXPECT_TRUE(qpdfCheck(out));
      EXPECT_EQ(inObjectStreams(out), hybrid);
    }
  }
}

}  // namespace
