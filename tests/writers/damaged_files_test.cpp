// Every tool with a benchmark, at its benchmark's settings, over damaged and odd files: each
// run ends within a bound of its own processor time, and either refuses the file with one
// message naming it and leaves nothing beside it, or writes outputs that pass QPDF's checks. A
// run that hangs or fills memory is killed and fails its own row only. The files are split into
// parts, each tool's run over a part a case of its own, so that no case runs long.
#include <gtest/gtest.h>
#include <qpdf/QPDF.hh>

#include <algorithm>
#include <filesystem>
#include <set>
#include <stdexcept>

#include "common/common.h"
#include "pdf/pdf_engine.h"
#include "support/bounded_run.h"
#include "support/damaged_files.h"
#include "support/field_trees.h"
#include "support/pdf_inspector.h"
#include "support/scripted_prompter.h"
#include "support/temp_dir.h"
#include "support/tool_runs.h"
#include "support/writers_corpus.h"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

// Processor seconds a run may use. A run of a few pages takes well under one, the slowest (the
// 100,000 forms of one shared dictionary) about two: the bound is many times that, so a slow
// machine passes too, and a busy one keeps nothing from the bound (runBounded counts the run's
// own time).
constexpr double kSeconds = 60;
constexpr int kParts = 8;
constexpr long kMegabytes = 1500;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// Whether the run of `file` is left to the normal build. The chains of 100,000 levels with a
// cross-reference to rebuild, and the 100,000 forms of one shared dictionary, are there for the
// time bound: under the sanitizers the library's rebuild, or its reading of every form the
// dictionary lists, alone takes longer than it; the sanitizers still read the chains read
// cleanly and the shared forms 101 deep.
bool onlyUnsanitized(const DamagedFile& file) {
  return kSanitized &&
         (file.name.find("_100000_rebuilt") != std::string::npos || file.name == "shared_forms_chain_100000_gs.pdf");
}

// What one run left: its outputs and messages, or why it never ended.
struct Outcome {
  bool ended = false;
  std::string why;
  long grewMegabytes = 0;
  std::vector<std::string> outputs, messages;
};

// `tool` on `in`, in a child process killed at the time limit, its engine checking content
// with `threads` (0: as many as the machine gives).
Outcome run(const ToolRun& tool, const std::string& in, int threads = 0) {
  const BoundedRun bounded = runBounded(
      [&] {
        PdfEngine pdf;
        pdf.SetContentCheckThreads(threads);
        ScriptedPrompter ui;
        std::vector<std::string> lines;
        for (const auto& out : tool.run({in, {}}, pdf, ui)) lines.push_back("out:" + out);
        for (const auto& m : ui.messages) lines.push_back("say:" + m);
        return lines;
      },
      kSeconds, kMegabytes);
  Outcome o;
  o.ended = bounded.finished;
  o.why = bounded.why;
  o.grewMegabytes = bounded.grewMegabytes;
  for (const auto& line : bounded.lines)
    (line.rfind("out:", 0) == 0 ? o.outputs : o.messages).push_back(line.substr(4));
  return o;
}

std::string said(const Outcome& o) {
  std::string s;
  for (const auto& m : o.messages) s += "\n  " + m;
  return s;
}

int pagesOf(const std::vector<std::string>& outputs) {
  int pages = 0;
  for (const auto& out : outputs) pages += pageCount(out);
  return pages;
}

// Whether `want` appears, in order, within `titles`.
bool keeps(const std::vector<std::string>& titles, const std::vector<std::string>& want) {
  auto at = titles.begin();
  for (const auto& title : want) {
    at = std::find(at, titles.end(), title);
    if (at == titles.end()) return false;
    ++at;
  }
  return true;
}

// The stored bytes and filter of the file's image whose predictor claims 536,870,911 columns;
// empty when it has none.
std::string storedImage(const std::string& path) {
  QPDF q;
  q.setSuppressWarnings(true);
  q.processFile(path.c_str());
  for (auto object : q.getAllObjects()) {
    if (!object.isStream()) continue;
    QPDFObjectHandle parms = object.getDict().getKey("/DecodeParms");
    if (!parms.isDictionary() || !parms.getKey("/Columns").isInteger() ||
        parms.getKey("/Columns").getIntValue() != 536870911)
      continue;
    auto raw = object.getRawStreamData();
    return object.getDict().getKey("/Filter").unparse() + " " +
           std::string(reinterpret_cast<const char*>(raw->getBuffer()), raw->getSize());
  }
  return {};
}

enum class Verdict { Refused, Written, Either };

struct Expected {
  Verdict verdict = Verdict::Either;
  std::vector<std::string> bookmarks;  // kept, in this order, by the tools that keep bookmarks
  long megabytes = 0;                  // the most a run may grow by, when it is bounded closer
  bool atOpen = false;                 // refused as the file is opened
  // Outputs checked with their streams decoded; not where one is kept as stored (and checked
  // byte for byte) whose decoding alone takes the check many times the tool's run.
  bool decoded = true;
};

// What the issue asks of each file. The mended files (whose source is set) must write every
// page the tool writes of their source.
Expected expected(const DamagedFile& file, const ToolRun& tool) {
  // Pages or their content gone, or an update cut on its way: refused at open.
  static const std::set<std::string> refused = {"cairo_tail.pdf",
                                                "last_page_missing.pdf",
                                                "lost_content_gs.pdf",
                                                "lost_content_mupdf.pdf",
                                                "lost_font_cairo.pdf",
                                                "lost_third_qpdf.pdf",
                                                "lost_third_locked_qpdf.pdf",
                                                "update_cut_60_gs.pdf",
                                                "update_cut_half_gs.pdf",
                                                "update_cut_xref_cairo.pdf",
                                                "update_cut_startxref_mupdf.pdf",
                                                "linearized_cut_qpdf.pdf",
                                                "lost_resources_gs.pdf",
                                                "lost_inherited_resources_gs.pdf",
                                                "lost_fonts_rebuilt_gs.pdf"};
  if (refused.count(file.name)) return {Verdict::Refused, {}};
  // A font the file lacks in a dictionary pages share, drawn by page 2 or 11 only: refused by
  // every tool that takes that page, whichever page it reads first.
  if (file.name == "lost_shared_font_page2_gs.pdf")
    return {tool.name == "odd_pages" ? Verdict::Written : Verdict::Refused, {}};
  if (file.name == "lost_shared_font_page11_gs.pdf") return {Verdict::Refused, {}};
  // Cut at or after a "%%EOF" inside the update.
  if (file.name.rfind("update_mark_", 0) == 0 && file.name.find("_cut_") != std::string::npos)
    return {Verdict::Refused, {}};
  // Every stream of a page's content is looked at for loss, not only the last.
  if (file.name == "lost_first_of_array_qpdf.pdf") return {Verdict::Refused, {}, 0, true};
  // Found lost only when the library first reads the object: by the copy, the check, the grey
  // test's open or the writer. A page the job leaves out (the odd pages leave out the last and
  // the second) is never read.
  // Bookmarks are read as the output is written, by the tools that keep them.
  if (file.name == "overwritten_bookmark_gs.pdf")
    return {tool.keepsBookmarks ? Verdict::Refused : Verdict::Written, {}};
  // The typeset manual's pages inherit their resources: giving a page what it inherits makes
  // the library read every object of the file, so the odd pages meet the damage of the others.
  if (file.name.rfind("overwritten_", 0) == 0) {
    const bool even =
        file.name.find("_unselected_") != std::string::npos || file.name.find("_last_") != std::string::npos;
    const bool readWhole = file.name.find("_groff") != std::string::npos;
    return {even && !readWhole && tool.name == "odd_pages" ? Verdict::Written : Verdict::Refused, {}};
  }
  if (file.name == "content_cut_half_gs.pdf") return {Verdict::Refused, {}};
  // What the engine keeps follows the objects met, not their numbers; an image goes out as
  // stored, never decoded at the rows its predictor claims.
  if (file.name == "object_2000000000.pdf") return {Verdict::Written, {}, 100};
  if (file.name == "lzw_columns_gs.pdf") return {Verdict::Written, {}, 200, false, false};
  // Pages nested deeper in the page tree than the engine reads, refused before the library
  // lists them.
  if (file.name.rfind("page_tree_", 0) == 0 &&
      file.name != "page_tree_" + std::to_string(kMaxPageTreeLevels) + "_gs.pdf")
    return {Verdict::Refused, {}, 0, true};
  // Objects nested deeper than the library's copy goes, in a file whose pages it copies;
  // without a form only the renderer's copy is the library's (the separation's).
  if (file.name.rfind("reference_chain_", 0) == 0) {
    if (file.name.find("_form_") == std::string::npos) return {Verdict::Either, {}};
    return {file.name == "reference_chain_" + std::to_string(kMaxCopyLevels / 2) + "_form_gs.pdf" ? Verdict::Written
                                                                                                  : Verdict::Refused,
            {}};
  }
  // Drawing nested deeper than readers draw it is damaged, refused before anything walks it;
  // at their bound it is written.
  if (file.name.find("_chain_") != std::string::npos && file.name.rfind("field_", 0) != 0)
    return {file.name.find("_chain_" + std::to_string(kMaxDrawingLevels) + "_") != std::string::npos ? Verdict::Written
                                                                                                     : Verdict::Refused,
            {}};
  if (file.name == "outline_kids_loop.pdf")
    return {tool.keepsBookmarks ? Verdict::Written : Verdict::Either, {"Before", "A", "A1", "A2", "After"}};
  if (file.name == "outline_self_loop.pdf")
    return {tool.keepsBookmarks ? Verdict::Written : Verdict::Either, {"Start", "Self", "End"}};
  // Fields nested deeper than any form are damaged for the tools that copy pages whole (they
  // keep the fields; the separation renders them too); the others place what pages show.
  if (file.name.rfind("field_chain_", 0) == 0) return {tool.keepsBookmarks ? Verdict::Refused : Verdict::Written, {}};
  if (file.name == "predictor_row.pdf") return {Verdict::Refused, {}, 100};
  return {Verdict::Written, {}};
}

// The fields (full names) the tools that copy pages whole keep of the file.
std::vector<std::string> keptFields(const DamagedFile& file) {
  // Read up from the widget, the loop is the field's own from the field met again.
  if (file.name == "field_loop.pdf") return {"level3.level4"};
  if (file.name == "shallow_form.pdf") return shallowFormFields();
  return {};
}

// The files, made once for all the cases of this build.
struct Made {
  std::string folder, why;
  std::vector<DamagedFile> files = sharedDamagedFiles(&folder, &why);
  std::string file(const std::string& name) const { return folder + "/" + name; }
};

const Made& made() {
  static const Made m;
  return m;
}

#define DAMAGED_FILES_OR_SKIP()                   \
  if (made().files.empty()) {                     \
    if (writers_required()) FAIL() << made().why; \
    GTEST_SKIP() << made().why;                   \
  }

const DamagedFile& damaged(const std::string& name) {
  for (const auto& file : made().files)
    if (file.name == name) return file;
  throw std::runtime_error("no damaged file " + name);
}

// The files hold the damage they are named for: the table below relies on it, and a new
// pdftocairo or Ghostscript that writes its objects in another order must not quietly mend it.
TEST(DamagedFileShapes, EachHoldsItsDamage) {
  DAMAGED_FILES_OR_SKIP();
  {
    QPDF q;
    q.setSuppressWarnings(true);
    q.processFile(damaged("cairo_tail.pdf").path.c_str());
    int gone = 0;
    for (auto page : q.getAllPages()) gone += page.isDictionary() ? 0 : 1;
    EXPECT_GT(gone, 0) << "pages the page tree lists but the file no longer holds";
    EXPECT_LT(gone, int(q.getAllPages().size()));
  }
  {
    QPDF q;
    q.processFile(damaged("null_contents.pdf").path.c_str());
    QPDFObjectHandle page = q.getAllPages().at(0);
    QPDFObjectHandle contents = page.getKey("/Contents");
    ASSERT_TRUE(contents.isArray());
    EXPECT_TRUE(contents.getArrayItem(0).isStream());
    EXPECT_TRUE(contents.getArrayItem(1).isNull());
  }
  bool loop = false;
  EXPECT_EQ(outlineTitles(damaged("outline_kids_loop.pdf").path, &loop),
            (std::vector<std::string>{"Before", "A", "A1", "A2", "After"}));
  EXPECT_TRUE(loop);
  EXPECT_EQ(outlineTitles(damaged("outline_self_loop.pdf").path, &loop),
            (std::vector<std::string>{"Start", "Self", "End"}));
  EXPECT_TRUE(loop);
  {
    QPDF q;
    q.processFile(damaged("rotate_1e300.pdf").path.c_str());
    const std::string huge = "1" + std::string(300, '0') + ".5";
    std::vector<QPDFObjectHandle> pages = q.getAllPages();
    EXPECT_EQ(pages.at(0).getKey("/Rotate").unparse(), huge);
    EXPECT_EQ(pages.at(1).getKey("/Rotate").unparse(), "-" + huge);
  }
  {
    QPDF q;
    q.processFile(damaged("predictor_row.pdf").path.c_str());
    QPDFObjectHandle page = q.getAllPages().at(10);
    QPDFObjectHandle contents = page.getKey("/Contents");
    if (contents.isArray()) contents = contents.getArrayItem(0);
    EXPECT_EQ(contents.getDict().getKey("/DecodeParms").getKey("/Columns").getIntValue(), 2147483647);
    EXPECT_TRUE(contents.getDict().getKey("/Filter").isNameAndEquals("/FlateDecode"));
  }
  for (const char* name : {"wrong_startxref.pdf", "junk_300.pdf", "junk_2000.pdf", "junk_65529.pdf", "junk_65531.pdf",
                           "junk_65533.pdf", "gateway_2000.pdf"}) {
    SCOPED_TRACE(name);
    QPDF q;
    q.setSuppressWarnings(true);
    q.processFile(damaged(name).path.c_str());
    // Within its first 1,024 bytes a reader finds the header and reads on; beyond, it rebuilds.
    EXPECT_EQ(q.anyWarnings(), std::string(name) != "junk_300.pdf");
    EXPECT_EQ(q.getAllPages().size(), 12u);
  }
  EXPECT_EQ(readFile(damaged("junk_300.pdf").path).find("%PDF-"), 300u);
  EXPECT_EQ(readFile(damaged("junk_2000.pdf").path).find("%PDF-"), 2000u);
  EXPECT_EQ(fieldDepth(damaged("field_chain_20000.pdf").path), 20000);
  EXPECT_EQ(fieldDepth(damaged("shallow_form.pdf").path), 4);
  {
    // Four levels, the top field's parent the widget's, which lists the top among its kids.
    EXPECT_EQ(fieldDepth(damaged("field_loop.pdf").path), 4);
    QPDF q;
    q.processFile(damaged("field_loop.pdf").path.c_str());
    QPDFObjectHandle top = q.getRoot().getKey("/AcroForm").getKey("/Fields").getArrayItem(0);
    QPDFObjectHandle page = q.getAllPages().at(0);
    QPDFObjectHandle widget = page.getKey("/Annots").getArrayItem(0);
    EXPECT_TRUE(top.getKey("/Parent").isSameObjectAs(widget.getKey("/Parent")));
    EXPECT_TRUE(widget.getKey("/Parent").getKey("/Kids").getArrayItem(1).isSameObjectAs(top));
  }
  EXPECT_EQ(readFile(damaged("junk_65533.pdf").path).find("%PDF-"), 65533u);
  {
    QPDF q;
    q.processFile(damaged("null_stream_null.pdf").path.c_str());
    QPDFObjectHandle page = q.getAllPages().at(0);
    QPDFObjectHandle contents = page.getKey("/Contents");
    ASSERT_TRUE(contents.isArray());
    ASSERT_EQ(contents.getArrayNItems(), 3);
    EXPECT_TRUE(contents.getArrayItem(0).isNull() && contents.getArrayItem(2).isNull());
    EXPECT_TRUE(contents.getArrayItem(1).isStream());
  }
  // Rebuilt, these list every page as a dictionary, and some page refers to what is gone.
  const std::string fontName = [] {
    QPDF q;
    q.processFile(made().file("cairo_job.pdf").c_str());
    QPDFObjectHandle page = q.getAllPages().at(2);
    return *page.getKey("/Resources").getKey("/Font").getKeys().begin();
  }();
  for (const char* name :
       {"lost_content_gs.pdf", "lost_content_mupdf.pdf", "lost_font_cairo.pdf", "lost_third_qpdf.pdf"}) {
    SCOPED_TRACE(name);
    QPDF q;
    q.setSuppressWarnings(true);
    q.processFile(damaged(name).path.c_str());
    EXPECT_TRUE(q.anyWarnings());
    int lost = 0;
    for (auto page : q.getAllPages()) {
      ASSERT_TRUE(page.isDictionary());
      QPDFObjectHandle contents = page.getKey("/Contents");
      // The library lists no key whose object is gone: the font is looked up by its name.
      QPDFObjectHandle font = page.getKey("/Resources").getKey("/Font").getKey(fontName);
      const bool gone = (contents.isIndirect() && contents.isNull()) || (font.isIndirect() && font.isNull());
      lost += gone ? 1 : 0;
    }
    EXPECT_GT(lost, 0);
  }
  {
    QPDF q;
    q.setSuppressWarnings(true);
    q.processFile(damaged("last_page_missing.pdf").path.c_str());
    std::vector<QPDFObjectHandle> pages = q.getAllPages();
    ASSERT_EQ(pages.size(), 13u);
    EXPECT_FALSE(pages.back().isDictionary());
  }
  // An object overwritten where it stands: the file opens without a word from the library,
  // which finds the object lost once it reads it.
  for (const DamagedFile& file : made().files) {
    if (file.name.rfind("overwritten_", 0) != 0) continue;
    SCOPED_TRACE(file.name);
    QPDF q;
    q.setSuppressWarnings(true);
    q.processFile(file.path.c_str());
    EXPECT_EQ(q.getAllPages().size(), 12u);
    EXPECT_FALSE(q.anyWarnings());
    for (auto object : q.getAllObjects()) (void)object.isNull();
    bool lost = false;
    for (const auto& warning : q.getWarnings())
      lost = lost || warning.getMessageDetail().find("not found in file after regenerating") != std::string::npos;
    EXPECT_TRUE(lost);
  }
  // The chains go as deep as named, read cleanly or rebuilt; page 1 still draws its own content.
  for (const char* kind : {"forms", "patterns", "glyphs"})
    for (int levels : {kMaxDrawingLevels, kMaxDrawingLevels + 1}) {
      for (const char* rebuilt : {"", "_rebuilt"}) {
        const std::string name = std::string(kind) + "_chain_" + std::to_string(levels) + rebuilt + "_gs.pdf";
        SCOPED_TRACE(name);
        QPDF q;
        q.setSuppressWarnings(true);
        q.processFile(damaged(name).path.c_str());
        EXPECT_EQ(q.anyWarnings(), *rebuilt != 0);
        QPDFObjectHandle page = q.getAllPages().at(0);
        EXPECT_EQ(page.getKey("/Contents").getArrayNItems(), 2);
        QPDFObjectHandle at = page.getKey("/Resources").getKey("/XObject").getKey("/PlvChain");
        int depth = 0;
        for (std::set<QPDFObjGen> seen; at.isIndirect() && seen.insert(at.getObjGen()).second; ++depth) {
          QPDFObjectHandle res = (at.isStream() ? at.getDict() : at).getKey("/Resources");
          QPDFObjectHandle next = QPDFObjectHandle::newNull();
          for (const char* key : {"/XObject", "/Pattern", "/Font"})
            if (res.getKey(key).isDictionary()) next = res.getKey(key).getKey("/X");
          at = next;
        }
        EXPECT_EQ(depth, levels);
      }
    }
  // Forms drawing each other as deep as named, all listed by the page; their resources the
  // page's, or each its own listing the next.
  for (int levels : {kMaxDrawingLevels, kMaxDrawingLevels + 1, 100000})
    for (const char* kind : {"shared", "listed"}) {
      const std::string name = std::string(kind) + "_forms_chain_" + std::to_string(levels) + "_gs.pdf";
      if (levels == 100000 && std::string(kind) == "listed") continue;
      SCOPED_TRACE(name);
      QPDF q;
      q.setSuppressWarnings(true);
      q.processFile(damaged(name).path.c_str());
      QPDFObjectHandle resources = QPDFObjectHandle(q.getAllPages().at(0)).getKey("/Resources");
      EXPECT_EQ(resources.getKey("/XObject").getKeys().size(), static_cast<std::size_t>(levels));
      QPDFObjectHandle first = resources.getKey("/XObject").getKey("/X1");
      EXPECT_EQ(first.getDict().getKey("/Resources").isSameObjectAs(resources), std::string(kind) == "shared");
      int depth = 1;
      for (QPDFObjectHandle at = first; depth <= levels; ++depth) {
        auto data = at.getStreamData();
        const std::string content(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
        const std::string next = "/X" + std::to_string(depth + 1);
        if (content != next + " Do") break;
        QPDFObjectHandle own = at.getDict().getKey("/Resources").getKey("/XObject");
        at = own.getKey(next);
      }
      EXPECT_EQ(depth, levels);
    }
  // Page trees as deep as named, the job's pages at the bottom.
  for (int levels : {kMaxPageTreeLevels, kMaxPageTreeLevels + 1, 100000}) {
    const std::string name = "page_tree_" + std::to_string(levels) + "_gs.pdf";
    SCOPED_TRACE(name);
    QPDF q;
    q.setSuppressWarnings(true);
    q.processFile(damaged(name).path.c_str());
    QPDFObjectHandle node = q.getRoot().getKey("/Pages");
    int depth = 0;
    for (; node.getKey("/Kids").isArray() && depth <= levels; ++depth) {
      QPDFObjectHandle kid = node.getKey("/Kids").getArrayItem(0);
      if (!kid.hasKey("/Kids")) {
        EXPECT_EQ(node.getKey("/Kids").getArrayNItems(), 12);
        EXPECT_FALSE(q.anyWarnings());
      }
      node = kid;
    }
    EXPECT_EQ(depth, levels);
  }
  // Chains of dictionaries as long as named, with a form or without.
  for (const char* name : {"reference_chain_5000_form_gs.pdf", "reference_chain_10001_form_gs.pdf",
                           "reference_chain_100000_form_gs.pdf", "reference_chain_10001_gs.pdf"}) {
    SCOPED_TRACE(name);
    QPDF q;
    q.setSuppressWarnings(true);
    q.processFile(damaged(name).path.c_str());
    EXPECT_EQ(q.getRoot().getKey("/AcroForm").isDictionary(), std::string(name).find("_form_") != std::string::npos);
    int links = 0;
    for (QPDFObjectHandle at =
             QPDFObjectHandle(q.getAllPages().at(0)).getKey("/Resources").getKey("/Properties").getKey("/PlvLink");
         at.isDictionary(); at = at.getKey("/Next"))
      ++links;
    EXPECT_EQ(links, std::stoi(std::string(name).substr(std::string("reference_chain_").size())));
  }
  for (const char* name : {"lost_resources_gs.pdf", "lost_inherited_resources_gs.pdf", "null_resources_gs.pdf"}) {
    SCOPED_TRACE(name);
    QPDF q;
    q.setSuppressWarnings(true);
    q.processFile(damaged(name).path.c_str());
    QPDFObjectHandle page = q.getAllPages().at(0);
    QPDFObjectHandle resources = std::string(name) == "lost_inherited_resources_gs.pdf"
                                     ? page.getKey("/Parent").getDictAsMap()["/Resources"]
                                     : page.getDictAsMap()["/Resources"];
    EXPECT_TRUE(resources.isNull());
    EXPECT_EQ(resources.isIndirect(), std::string(name) != "null_resources_gs.pdf");
    EXPECT_FALSE(page.hasKey("/Resources"));
  }
  // The updates and junk hold what they are named for: read whole, the update adds a page.
  EXPECT_EQ(pageCount(damaged("update_whole_gs.pdf").path), 13);
  for (const char* mark : {"comment_gs", "string_cairo", "stream_mupdf", "embedded_end_objstm_qpdf"}) {
    SCOPED_TRACE(mark);
    const std::string stem = std::string("update_mark_") + mark;
    EXPECT_EQ(pageCount(damaged(stem + ".pdf").path), 13);
    const std::string whole = readFile(damaged(stem + ".pdf").path);
    // The update's own mark ends the file; the one inside it ends each cut.
    for (const char* cut : {"_cut_at.pdf", "_cut_after.pdf"}) {
      const std::string bytes = readFile(damaged(stem + cut).path);
      const std::size_t inside = bytes.rfind("%%EOF");
      EXPECT_EQ(whole.compare(0, bytes.size(), bytes), 0) << cut;
      EXPECT_LT(bytes.size() - inside, 200u) << cut;
      EXPECT_NE(whole.find("%%EOF", inside + 5), std::string::npos) << cut;
    }
  }
  // Read whole by the library alone, the object-stream and hybrid files with junk around them
  // are rebuilt (which fails for the object streams).
  for (const char* kind : {"objstm", "hybrid"})
    for (const char* junk : {"spaces_after_2k", "junk_after_2m", "junk_before_1024", "junk_before_1100"}) {
      const std::string name = std::string(kind) + "_" + junk + "_qpdf.pdf";
      SCOPED_TRACE(name);
      QPDF q;
      q.setSuppressWarnings(true);
      if (std::string(kind) == "objstm") {
        EXPECT_ANY_THROW(q.processFile(damaged(name).path.c_str()));
      } else {
        q.processFile(damaged(name).path.c_str());
        EXPECT_TRUE(q.anyWarnings());
      }
    }
  for (const char* name : {"update_cut_60_gs.pdf", "update_cut_half_gs.pdf", "update_cut_xref_cairo.pdf",
                           "update_cut_startxref_mupdf.pdf", "linearized_cut_qpdf.pdf"}) {
    SCOPED_TRACE(name);
    const std::string bytes = readFile(damaged(name).path);
    const std::size_t eof = bytes.rfind("%%EOF");
    ASSERT_NE(eof, std::string::npos);
    EXPECT_TRUE(bytes.find(" obj", eof) != std::string::npos || bytes.find("xref", eof) != std::string::npos);
  }
}

// One tool over one part of the files.
struct TablePart {
  ToolRun tool;
  int part = 0;
};

void PrintTo(const TablePart& p, std::ostream* os) { *os << p.tool.name << " part " << p.part + 1; }

std::vector<TablePart> tableParts() {
  std::vector<TablePart> parts;
  for (const ToolRun& tool : benchTools())
    for (int part = 0; part < kParts; ++part) parts.push_back({tool, part});
  return parts;
}

// Every kParts-th file from the part-th on: files of one kind stand together in the list, so
// the slow ones (the 100,000 levels) fall into different parts.
std::vector<DamagedFile> partOf(const std::vector<DamagedFile>& files, int part) {
  std::vector<DamagedFile> mine;
  for (std::size_t i = static_cast<std::size_t>(part); i < files.size(); i += kParts) mine.push_back(files[i]);
  return mine;
}

class DamagedFiles : public ::testing::TestWithParam<TablePart> {
 protected:
  TempDir dir;
};

TEST_P(DamagedFiles, RefusedWithAMessageOrWrittenWhole) {
  DAMAGED_FILES_OR_SKIP();
  const ToolRun& tool = GetParam().tool;

  // The undamaged job first: what the mended files must come out as.
  const std::string source = dir.subdir("source") + "/gs_job.pdf";
  fs::copy_file(made().file("gs_job.pdf"), source);
  const Outcome clean = run(tool, source);
  ASSERT_TRUE(clean.ended) << clean.why;
  ASSERT_FALSE(clean.outputs.empty()) << "the undamaged job was not written:" << said(clean);
  const int cleanPages = pagesOf(clean.outputs);

  for (const DamagedFile& file : partOf(made().files, GetParam().part)) {
    if (onlyUnsanitized(file)) continue;
    SCOPED_TRACE(file.name);
    const std::string folder = dir.subdir(fs::path(file.name).stem().string());
    const std::string in = folder + "/" + file.name;
    fs::copy_file(file.path, in);
    const Expected want = expected(file, tool);
    const Outcome o = run(tool, in);
    if (!o.ended) {
      ADD_FAILURE() << o.why;
      continue;
    }

    if (want.megabytes > 0) {
      EXPECT_LT(o.grewMegabytes, want.megabytes);
    }

    std::vector<std::string> left = namesIn(folder);
    if (o.outputs.empty()) {
      EXPECT_NE(want.verdict, Verdict::Written) << "refused:" << said(o);
      // The separation says which of its files has no pages before it writes the other, where a
      // bookmark is found lost.
      const std::size_t notices = tool.name == "separation" && file.name == "overwritten_bookmark_gs.pdf" ? 1 : 0;
      ASSERT_EQ(o.messages.size(), notices + 1) << said(o);
      EXPECT_NE(o.messages.back().find(file.name), std::string::npos) << o.messages.back();
      if (want.atOpen) {
        EXPECT_EQ(o.messages.back().rfind("Unable to open " + file.name, 0), 0u) << o.messages.back();
      }
      EXPECT_EQ(left, std::vector<std::string>{file.name}) << "left beside the input";
      continue;
    }
    EXPECT_NE(want.verdict, Verdict::Refused) << "written:" << said(o);
    std::vector<std::string> names{file.name};
    for (const auto& out : o.outputs) {
      SCOPED_TRACE(fs::path(out).filename().string());
      names.push_back(fs::path(out).filename().string());
      const std::vector<std::string> faults = checkFaults(out, want.decoded);
      EXPECT_TRUE(faults.empty()) << faults.size() << " faults, the first: " << faults.front();
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(left, names) << "left beside the input";
    if (!file.source.empty()) {
      EXPECT_EQ(pagesOf(o.outputs), cleanPages) << said(o);
    }

    if (tool.keepsBookmarks && !want.bookmarks.empty()) {
      std::vector<std::string> titles;
      for (const auto& out : o.outputs) {
        bool loop = false;
        const std::vector<std::string> got = outlineTitles(out, &loop);
        EXPECT_FALSE(loop) << fs::path(out).filename().string() << " keeps a bookmark loop";
        titles.insert(titles.end(), got.begin(), got.end());
      }
      EXPECT_TRUE(keeps(titles, want.bookmarks)) << "bookmarks: " << ::testing::PrintToString(titles);
    }
    if (tool.keepsBookmarks && !keptFields(file).empty()) {
      std::vector<std::string> fields;
      for (const auto& out : o.outputs) {
        const InspectedPdf read = inspectPdf(out);
        fields.insert(fields.end(), read.fieldNames.begin(), read.fieldNames.end());
      }
      for (const auto& field : keptFields(file))
        EXPECT_NE(std::find(fields.begin(), fields.end(), field), fields.end())
            << field << " lost; fields: " << ::testing::PrintToString(fields);
    }
    if (!file.shows_as.empty()) {
      // Written as the file a viewer shows it as is: page by page the same rotation and picture.
      const std::string shownFolder = dir.subdir(fs::path(file.name).stem().string() + "_shown");
      const std::string shownIn = shownFolder + "/" + file.name;
      fs::copy_file(file.shows_as, shownIn);
      const Outcome shown = run(tool, shownIn);
      ASSERT_TRUE(shown.ended) << shown.why;
      ASSERT_EQ(shown.outputs.size(), o.outputs.size()) << said(shown);
      for (std::size_t i = 0; i < o.outputs.size(); ++i) {
        const InspectedPdf got = inspectPdf(o.outputs[i]), as = inspectPdf(shown.outputs[i]);
        ASSERT_EQ(got.pageCount(), as.pageCount());
        for (int p = 1; p <= got.pageCount(); ++p) {
          SCOPED_TRACE("page " + std::to_string(p));
          EXPECT_EQ(got.pages[p - 1].rotate, as.pages[p - 1].rotate);
          const RenderedPage a = renderPage(o.outputs[i], p, 9), b = renderPage(shown.outputs[i], p, 9);
          EXPECT_TRUE(a.ok() && a.width == b.width && a.height == b.height && a.rgb == b.rgb);
        }
      }
    }
    if (file.name == "lzw_columns_gs.pdf") {
      // The image is written with the bytes and filters it was stored with.
      const std::string stored = storedImage(in);
      ASSERT_FALSE(stored.empty());
      bool kept = false;
      for (const auto& out : o.outputs) kept = kept || storedImage(out) == stored;
      EXPECT_TRUE(kept) << "the LZW image was rewritten";
    }
    if (tool.name == "text_stamp" && (file.name == "null_contents.pdf" || file.name == "null_stream_null.pdf")) {
      // The page with the null entry is stamped like the others.
      EXPECT_NE(extractText(o.outputs[0], 1).find("of 12"), std::string::npos) << extractText(o.outputs[0], 1);
    }
  }
}

// With threads that inflate content ahead of the copy, a tool refuses what it refuses with the
// engine's thread alone, with the same words, and writes the same bytes.
TEST_P(DamagedFiles, ContentCheckedOnThreadsGivesWhatItGivesAlone) {
  DAMAGED_FILES_OR_SKIP();
  const ToolRun& tool = GetParam().tool;
  std::vector<DamagedFile> files = made().files;
  files.push_back({"gs_job.pdf", made().file("gs_job.pdf"), "", ""});
  for (const DamagedFile& file : partOf(files, GetParam().part)) {
    if (onlyUnsanitized(file)) continue;
    SCOPED_TRACE(file.name);
    std::vector<Outcome> outcomes;
    std::vector<std::string> folders;
    for (int threads : {1, 4}) {
      folders.push_back(dir.subdir(fs::path(file.name).stem().string() + "_" + std::to_string(threads)));
      fs::copy_file(file.path, folders.back() + "/" + file.name);
      outcomes.push_back(run(tool, folders.back() + "/" + file.name, threads));
      ASSERT_TRUE(outcomes.back().ended) << outcomes.back().why;
    }
    auto inFolder = [](std::string text, const std::string& folder) {
      for (std::size_t at; (at = text.find(folder)) != std::string::npos;) text.replace(at, folder.size(), "<folder>");
      return text;
    };
    ASSERT_EQ(outcomes[0].messages.size(), outcomes[1].messages.size()) << said(outcomes[0]) << said(outcomes[1]);
    for (std::size_t i = 0; i < outcomes[0].messages.size(); ++i)
      EXPECT_EQ(inFolder(outcomes[0].messages[i], folders[0]), inFolder(outcomes[1].messages[i], folders[1]));
    ASSERT_EQ(outcomes[0].outputs.size(), outcomes[1].outputs.size());
    for (std::size_t i = 0; i < outcomes[0].outputs.size(); ++i) {
      EXPECT_EQ(inFolder(outcomes[0].outputs[i], folders[0]), inFolder(outcomes[1].outputs[i], folders[1]));
      EXPECT_TRUE(readFile(outcomes[0].outputs[i]) == readFile(outcomes[1].outputs[i]))
          << fs::path(outcomes[0].outputs[i]).filename().string() << " differs";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryTool, DamagedFiles, ::testing::ValuesIn(tableParts()),
                         [](const ::testing::TestParamInfo<TablePart>& p) {
                           return p.param.tool.name + "_part" + std::to_string(p.param.part + 1);
                         });

}  // namespace
