// The engine's object copier: what an input keeps in objects of their own stays there and is
// shared with nothing, chains of objects as long as the library copies go through, and every
// page comes out as the library's copier makes it.
#include <cstdio>
#include <map>
#include <set>

#include <qpdf/QPDF.hh>

#include "damaged_fixtures.h"
#include "engine_test_helpers.h"
#include "pdf/engine/object_copier.h"
#include "support/writers_corpus.h"

using namespace enginetest;
using pdf_engine_detail::ObjectCopier;

namespace {

// Two pages as Ghostscript and cairo write them: each content stream's /Length an object of its
// own (17 both times), and beside the values a page holds directly (a /Rotate of 90, /Form,
// 0.5, [17 17]), objects holding the same values.
std::string indirectValuesPdf() {
  const std::string content = "0 0 m 100 100 l S";  // 17 bytes
  const std::string values = "/Foo [17 17] /Same [90 /Form 0.5] /Turn 7 0 R /Kind 8 0 R /Half 9 0 R";
  return rawPdf({
      {1, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>"},
      {3,
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Rotate 90 /Contents 5 0 R /Resources 12 0 R "
       "/Foo [17 17] /Same [90 /Form 0.5] >>"},
      {4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 10 0 R /Resources 12 0 R >>"},
      {5, streamObject("6 0 R", content)},
      {6, "17"},
      {7, "90"},
      {8, "/Form"},
      {9, "0.5"},
      {10, streamObject("11 0 R", content)},
      {11, "17"},
      {12, "<< /Plv << " + values + " >> >>"},
  });
}

// One page whose resources lead to `links` indirect one-item arrays, each holding the next, the
// last holding 1; with `direct`, as many direct arrays nested in the page itself.
std::string chainPdf(int links, bool direct) {
  std::map<int, std::string> objects{
      {1, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {4, streamObject("17", "0 0 m 100 100 l S")},
  };
  const std::string nested = std::string(links, '[') + "1" + std::string(links, ']');
  objects[3] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R /Resources << /Plv " +
               (direct ? nested : "5 0 R") + " >> >>";
  if (!direct)
    for (int i = 0; i < links; ++i) objects[5 + i] = i + 1 < links ? "[" + std::to_string(6 + i) + " 0 R]" : "[1]";
  return rawPdf(objects);
}

// A page holding direct dictionaries typed as a page tree node and as a page, and a stream
// whose dictionary is typed as a page. The library's copier walks into none of them: what they
// hold becomes null unless copied anyway (here the array, which the page also holds).
std::string pageDictsPdf() {
  return rawPdf({
      {1, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3,
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R /Also 6 0 R "
       "/Node << /Type /Pages /Kids [5 0 R] /Held 6 0 R /Deeper [<< /Left 5 0 R >>] >> "
       "/Leaf << /Type /Page /Parent 7 0 R /Held 5 0 R >> /Resources << /XObject << /S 8 0 R >> >> >>"},
      {4, streamObject("17", "0 0 m 100 100 l S")},
      {5, "<< /A 1 >>"},
      {6, "[2]"},
      {7, "<< /Type /Page /W 1 >>"},
      {8, "<< /Type /Page /Held 5 0 R /Also 6 0 R /Length 1 >>\nstream\nx\nendstream"},
  });
}

// Dictionaries typed as the library tells pages: by the string (Page) (a direct dictionary, a
// stream's own dictionary), and a page-typed dictionary held in a form's dictionary; the
// string (Pages) types nothing, so what that dictionary holds is copied.
std::string stringTypedPdf() {
  return rawPdf({
      {1, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3,
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R /Leaf << /Type (Page) /Held 5 0 R >> "
       "/Node << /Type (Pages) /Held 6 0 R >> /Also 9 0 R /Resources << /XObject << /F 7 0 R >> >> >>"},
      {4, streamObject("17", "0 0 m 100 100 l S")},
      {5, "<< /Only 5 >>"},
      {6, "<< /Only 6 >>"},
      {7,
       "<< /Type /XObject /Subtype /Form /BBox [0 0 10 10] /Info << /Type /Page /Held 8 0 R >> /Length 1 >>\n"
       "stream\nn\nendstream"},
      {8, "<< /Only 8 >>"},
      {9, "<< /Type (Page) /Held 10 0 R /Length 1 >>\nstream\nx\nendstream"},
      {10, "<< /Only 10 >>"},
  });
}

// How a test takes the input's pages into an engine document.
enum class Take { WholeFile, Templates, FileTwice };

void take(PdfEngine& engine, const std::string& input, Take how) {
  ASSERT_GE(engine.OpenImportFile(input), 0) << engine.LastError();
  const int pages = engine.GetInPageCount();
  if (how == Take::Templates) {
    for (int p = 1; p <= pages; ++p) {
      const int t = engine.ImportPage(p);
      ASSERT_GE(t, 0) << engine.LastError();
      ASSERT_TRUE(engine.Append());
      ASSERT_TRUE(engine.PlaceTemplateEx(t, 0, 0, engine.GetTemplWidth(t), engine.GetTemplHeight(t)));
    }
    return;
  }
  ASSERT_EQ(engine.ImportPDFFile(engine.GetPageCount() + 1), pages) << engine.LastError();
  if (how == Take::FileTwice) {
    ASSERT_GE(engine.OpenImportFile(input), 0) << engine.LastError();
    ASSERT_EQ(engine.ImportPDFFile(engine.GetPageCount() + 1), pages) << engine.LastError();
  }
}

std::vector<QPDFObjectHandle> itemsOf(QPDFObjectHandle holder) {
  std::vector<QPDFObjectHandle> items;
  if (holder.isDictionary())
    for (auto& [key, item] : holder.getDictAsMap()) items.push_back(item);
  if (holder.isArray()) items = holder.getArrayAsVector();
  return items;
}

// Calls `visit` with every dictionary and array of the written file, the trailer and stream
// dictionaries included, each once.
template <class Visit>
void eachContainer(QPDF& pdf, const Visit& visit) {
  std::vector<QPDFObjectHandle> work = pdf.getAllObjects();
  work.push_back(pdf.getTrailer());
  while (!work.empty()) {
    QPDFObjectHandle holder = work.back();
    work.pop_back();
    if (holder.isStream()) holder = holder.getDict();
    visit(holder);
    for (auto& item : itemsOf(holder))
      if (!item.isIndirect() && (item.isDictionary() || item.isArray())) work.push_back(item);
  }
}

bool directArrayOf(QPDFObjectHandle array, const std::vector<std::string>& values) {
  if (array.isIndirect() || !array.isArray() || array.getArrayNItems() != static_cast<int>(values.size())) return false;
  for (std::size_t i = 0; i < values.size(); ++i) {
    QPDFObjectHandle item = array.getArrayItem(static_cast<int>(i));
    if (item.isIndirect() || item.unparse() != values[i]) return false;
  }
  return true;
}

class CopierValues : public ::testing::TestWithParam<Take> {};

// Before, the first indirect 17 gave the output's one shared 17 an object number: the second
// failed the run, and every direct 17 of the output (the page's [17 17], a box) became a
// reference to it.
TEST_P(CopierValues, ObjectsHoldingValuesStayObjectsOfTheirOwn) {
  TempDir dir;
  const std::string input = dir.file("values.pdf");
  ASSERT_TRUE(writeFile(input, indirectValuesPdf()));
  const std::string output = dir.file("out.pdf");
  {
    PdfEngine engine;
    engine.SetUseGlobalImpFiles(true);
    ASSERT_TRUE(engine.CreateNewPDF(output));
    take(engine, input, GetParam());
    closeAndInspect(engine, output);
  }
  QPDF pdf;
  pdf.processFile(output.c_str());

  // An object holding a number or name is held in one place only, as in the input.
  std::map<QPDFObjGen, int> holders;
  int values = 0;  // the /Plv dictionaries seen
  eachContainer(pdf, [&](QPDFObjectHandle holder) {
    for (auto& item : itemsOf(holder))
      if (item.isIndirect() && (item.isNumber() || item.isName())) ++holders[item.getObjGen()];
    if (holder.isDictionary() && holder.hasKey("/Same")) {
      EXPECT_TRUE(directArrayOf(holder.getKey("/Foo"), {"17", "17"})) << holder.unparse();
      EXPECT_TRUE(directArrayOf(holder.getKey("/Same"), {"90", "/Form", "0.5"})) << holder.unparse();
    }
    if (holder.isDictionary() && holder.hasKey("/Turn")) {
      ++values;
      EXPECT_EQ(holder.getKey("/Turn").unparseResolved() + holder.getKey("/Kind").unparseResolved() +
                    holder.getKey("/Half").unparseResolved(),
                "90/Form0.5");
    }
    if (holder.isDictionary() && (holder.getKey("/Type").isNameAndEquals("/Page") || holder.hasKey("/BBox"))) {
      for (const char* key : {"/Type", "/Subtype", "/Rotate", "/MediaBox", "/BBox"})
        EXPECT_FALSE(holder.getKey(key).isIndirect()) << key << " in " << holder.unparse();
    }
  });
  for (const auto& [og, count] : holders) EXPECT_EQ(count, 1) << og.unparse(' ') << " is held " << count << " times";
  EXPECT_GE(values, 1);
  for (QPDFObjectHandle page : pdf.getAllPages()) {
    if (!page.hasKey("/Foo")) continue;
    EXPECT_TRUE(directArrayOf(page.getKey("/Foo"), {"17", "17"})) << page.unparse();
    EXPECT_TRUE(page.getKey("/Rotate").isInteger() && page.getKey("/Rotate").getIntValue() == 90);
  }
}

INSTANTIATE_TEST_SUITE_P(Takes, CopierValues, ::testing::Values(Take::WholeFile, Take::Templates, Take::FileTwice));

// The deepest array below the page's /Plv: how many arrays lead to it, and what it holds.
std::pair<int, std::string> chainBelow(QPDFObjectHandle resources) {
  QPDFObjectHandle link = resources.getKey("/Plv");
  int arrays = 0;
  while (link.isArray() && link.getArrayNItems() == 1) {
    ++arrays;
    link = link.getArrayItem(0);
  }
  return {arrays, link.unparse()};
}

struct ChainCase {
  int links;
  bool direct;
  Take how;
};

class CopierChains : public ::testing::TestWithParam<ChainCase> {};

// The copier walked a chain with three stack frames a link, the library's one: a chain of
// 20,000 crashed every whole-page tool. Direct nesting goes as deep as the parser reads it
// (500 levels in one object: the page and its resources, then the arrays).
TEST_P(CopierChains, GoesThroughWholeAndAsATemplate) {
  const ChainCase c = GetParam();
  TempDir dir;
  const std::string input = dir.file("chain.pdf");
  ASSERT_TRUE(writeFile(input, chainPdf(c.links, c.direct)));
  {
    QPDF in;
    in.processFile(input.c_str());
    ASSERT_EQ(chainBelow(QPDFObjectHandle(in.getAllPages()[0]).getKey("/Resources")),
              std::make_pair(c.links, std::string("1")));
  }
  const std::string output = dir.file("out.pdf");
  {
    PdfEngine engine;
    ASSERT_TRUE(engine.CreateNewPDF(output));
    take(engine, input, c.how);
    ASSERT_TRUE(engine.CloseFile()) << engine.LastError();
  }
  QPDF pdf;
  pdf.processFile(output.c_str());
  ASSERT_EQ(pdf.getAllPages().size(), 1u);
  QPDFObjectHandle resources = QPDFObjectHandle(pdf.getAllPages()[0]).getKey("/Resources");
  if (c.how == Take::Templates) {
    auto forms = resources.getKey("/XObject").getDictAsMap();
    ASSERT_EQ(forms.size(), 1u);
    resources = forms.begin()->second.getDict().getKey("/Resources");
  }
  EXPECT_EQ(chainBelow(resources), std::make_pair(c.links, std::string("1")));
}

INSTANTIATE_TEST_SUITE_P(
    Lengths, CopierChains,
    ::testing::Values(ChainCase{20000, false, Take::WholeFile}, ChainCase{40000, false, Take::WholeFile},
                      ChainCase{20000, false, Take::Templates}, ChainCase{40000, false, Take::Templates},
                      ChainCase{498, true, Take::WholeFile}, ChainCase{498, true, Take::Templates}));

std::string bytes(QPDFObjectHandle stream) {
  auto data = stream.getRawStreamData();
  return {reinterpret_cast<const char*>(data->getBuffer()), data->getSize()};
}

// The two outputs as graphs, from their trailers: at each place both hold a reference (to
// objects that correspond one to one) or both a direct value; values alike after following
// references, stream data byte for byte. Object numbers and the document ID may differ, and so
// may what a cross-reference stream's dictionary, which is the trailer, says of its own data.
std::vector<std::string> graphDifferences(QPDF& a, QPDF& b) {
  std::vector<std::string> found;
  std::map<QPDFObjGen, QPDFObjGen> ab, ba;
  struct Place {
    QPDFObjectHandle a, b;
    std::string path;
  };
  std::vector<Place> work{{a.getTrailer(), b.getTrailer(), "trailer"}};
  while (!work.empty() && found.size() < 10) {
    Place p = work.back();
    work.pop_back();
    if (p.a.isIndirect() != p.b.isIndirect()) {
      found.push_back(p.path + ": " + p.a.unparse() + " against " + p.b.unparse());
      continue;
    }
    if (p.a.isIndirect()) {
      auto [x, freshA] = ab.emplace(p.a.getObjGen(), p.b.getObjGen());
      auto [y, freshB] = ba.emplace(p.b.getObjGen(), p.a.getObjGen());
      if (x->second != p.b.getObjGen() || y->second != p.a.getObjGen()) {
        found.push_back(p.path + ": one object in one output where the other holds two");
        continue;
      }
      if (!freshA) continue;
    }
    if (p.a.getTypeCode() != p.b.getTypeCode()) {
      found.push_back(p.path + ": " + p.a.getTypeName() + " against " + p.b.getTypeName());
    } else if (p.a.isStream()) {
      if (bytes(p.a) != bytes(p.b)) found.push_back(p.path + ": stream data differs");
      work.push_back({p.a.getDict(), p.b.getDict(), p.path + " (stream)"});
    } else if (p.a.isDictionary()) {
      auto x = p.a.getDictAsMap(), y = p.b.getDictAsMap();
      if (p.path == "trailer")
        for (const char* key : {"/ID", "/Type", "/Length", "/Filter", "/DecodeParms", "/W", "/Index"})
          x.erase(key), y.erase(key);
      std::set<std::string> keys;
      for (auto& [key, item] : x) keys.insert(key);
      for (auto& [key, item] : y) keys.insert(key);
      for (const auto& key : keys) {
        if (!x.count(key) || !y.count(key)) found.push_back(p.path + key + ": in one output only");
        else work.push_back({x[key], y[key], p.path + key});
      }
    } else if (p.a.isArray()) {
      auto x = p.a.getArrayAsVector(), y = p.b.getArrayAsVector();
      if (x.size() != y.size())
        found.push_back(p.path + ": " + std::to_string(x.size()) + " items against " + std::to_string(y.size()));
      else
        for (std::size_t i = 0; i < x.size(); ++i) work.push_back({x[i], y[i], p.path + "[" + std::to_string(i) + "]"});
    } else if (p.a.unparseResolved() != p.b.unparseResolved()) {
      found.push_back(p.path + ": " + p.a.unparseResolved() + " against " + p.b.unparseResolved());
    }
  }
  return found;
}

// The inputs' pages through the engine: templates of every page, then every page whole and
// the first again, input after input; through the library's copier alone when `library`.
std::string throughEngine(const std::vector<std::string>& inputs, bool library) {
  struct Reference {
    explicit Reference(bool on) { ObjectCopier::libraryOnly(on); }
    ~Reference() { ObjectCopier::libraryOnly(false); }
  } reference(library);
  PdfEngine engine;
  engine.SetUseGlobalImpFiles(true);
  EXPECT_TRUE(engine.CreateNewPDF(""));
  for (const auto& input : inputs) {
    take(engine, input, Take::Templates);
    take(engine, input, Take::WholeFile);
    EXPECT_GT(engine.ImportPDFPage(1), 0) << engine.LastError();
  }
  EXPECT_TRUE(engine.CloseFile()) << engine.LastError();
  return engine.MemoryBuffer();
}

// Inputs of our own beside the other writers': labels, bookmarks, links and names; a form;
// boxes, turns and attributes inherited from a nested page tree; several content streams in
// object streams; objects holding values; a chain; dictionaries typed as pages; contents that
// are not streams.
std::vector<std::string> fixtureInputs(TempDir& dir) {
  std::vector<std::string> files;
  auto add = [&](const std::string& name) { return files.emplace_back(dir.file(name)); };

  auto pages = numberedPages(4);
  pages[0].crop = Box{20, 20, 500, 800};
  pages[1].rotate = 90;
  pages[2].trim = Box{10, 10, 580, 830};
  pages[2].bleed = Box{5, 5, 590, 835};
  pages[3].rotate = -270;
  FixtureOptions parts;
  parts.parts.outlines = {{"One", 1, {{"Three", 3, {}, true}}, false}, {"Four", 4, {}, true}};
  parts.parts.links = {
      {1, {10, 10, 60, 30}, 3, false, ""}, {2, {10, 10, 60, 30}, 4, true, ""}, {3, {}, 1, false, "end"}};
  parts.parts.labels = {{1, "r", "", 1}, {3, "D", "A-", 1}};
  parts.parts.namedDests = {{"start", 1}, {"end", 4}};
  parts.parts.pageMode = "UseOutlines";
  writePdf(add("parts.pdf"), pages, parts);

  writeStructuredPdf(add("form.pdf"));

  FixtureOptions tree;
  tree.inheritedMedia = Box{0, 0, 420, 595};
  tree.inheritedCrop = Box{10, 10, 410, 585};
  tree.inheritedRotate = 180;
  tree.nestedPageTree = true;
  tree.contentStreams = 3;
  tree.objectStreams = true;
  auto inherited = numberedPages(3, 420, 595);
  inherited[1].rotate = 90;
  writePdf(add("tree.pdf"), inherited, tree);

  EXPECT_TRUE(writeFile(add("values.pdf"), indirectValuesPdf()));
  EXPECT_TRUE(writeFile(add("chain.pdf"), chainPdf(300, false)));
  EXPECT_TRUE(writeFile(add("page_dicts.pdf"), pageDictsPdf()));
  EXPECT_TRUE(writeFile(add("string_typed.pdf"), stringTypedPdf()));
  EXPECT_TRUE(writeFile(add("contents_not_streams.pdf"), contentsNotStreamsPdf()));
  return files;
}

void expectAsTheLibraryCopies(const std::vector<std::string>& inputs) {
  const std::string ours = throughEngine(inputs, false);
  const std::string library = throughEngine(inputs, true);
  ASSERT_FALSE(ours.empty());
  ASSERT_FALSE(library.empty());
  QPDF a, b;
  a.processMemoryFile("ours", ours.data(), ours.size());
  b.processMemoryFile("library", library.data(), library.size());
  for (const auto& difference : graphDifferences(a, b)) ADD_FAILURE() << difference;
  // The writer numbers objects in the order it meets them: the same graph is the same bytes.
  // Inside an object stream, though, objects stand in the order of the numbers the document
  // gave them, which the two copiers give apart: such outputs are compared written out plainly.
  auto plainly = [](QPDF& pdf) {
    pdf.getTrailer().removeKey("/ID");  // ours, from our bytes
    QPDFWriter w(pdf);
    w.setOutputMemory();
    w.setObjectStreamMode(qpdf_o_disable);
    w.setStaticID(true);
    w.write();
    auto buffer = w.getBufferSharedPointer();
    return std::string(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
  };
  bool inObjectStreams = false;
  for (const auto& [object, entry] : a.getXRefTable()) inObjectStreams = inObjectStreams || entry.getType() == 2;
  if (inObjectStreams) EXPECT_TRUE(plainly(a) == plainly(b)) << "alike as graphs, the outputs differ in their bytes";
  else EXPECT_TRUE(ours == library) << "alike as graphs, the outputs differ in their bytes";
}

// Every page of every file from other writers and of our fixtures, one input at a time and all
// of them in one output.
TEST(OtherWritersCopier, EveryPageComesOutAsTheLibraryCopiesIt) {
  WRITERS_CORPUS_OR_SKIP(corpus);
  TempDir dir;
  std::vector<std::string> inputs = corpus;
  for (const auto& file : fixtureInputs(dir)) inputs.push_back(file);
  for (const auto& input : inputs) {
    SCOPED_TRACE(input);
    expectAsTheLibraryCopies({input});
  }
  SCOPED_TRACE("all at once");
  expectAsTheLibraryCopies(inputs);
}

}  // namespace
