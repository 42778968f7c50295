// Whole-page import keeps bookmarks, links, named destinations, page labels and form fields of
// the pages that reach the output; templates keep what annotations show in print.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <set>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include "damaged_fixtures.h"
#include "engine_test_helpers.h"
#include "support/bounded_run.h"
#include "support/field_trees.h"
#include "support/outline_loops.h"

using namespace enginetest;

namespace {

std::vector<std::string> outlineLines(const InspectedPdf& pdf) {
  std::vector<std::string> lines;
  for (const auto& o : pdf.outlines)
    lines.push_back(std::string(std::size_t(o.depth) * 2, ' ') + o.title + " -> " + std::to_string(o.page));
  return lines;
}

std::vector<std::pair<int, int>> linkTargets(const InspectedPdf& pdf) {
  std::vector<std::pair<int, int>> links;
  for (const auto& l : pdf.links) links.emplace_back(l.page, l.target);
  return links;
}

// An explicit destination showing the whole of `page`.
QPDFObjectHandle fitDestination(QPDFObjectHandle page) {
  return QPDFObjectHandle::newArray({page, QPDFObjectHandle::newName("/Fit")});
}

// `count` numbered pages written to `path` after `edit` has changed them (it is given the file
// and its pages); `setUp` may set the writer up first.
void writeEditedNumbered(TempDir& dir, const std::string& path, int count,
                         const std::function<void(QPDF&, std::vector<QPDFObjectHandle>&)>& edit,
                         const std::function<void(QPDFWriter&)>& setUp = {}) {
  const std::string plain = dir.file("plain.pdf");
  writeNumberedPdf(plain, count);
  QPDF pdf;
  pdf.processFile(plain.c_str());
  auto pages = pdf.getAllPages();
  edit(pdf, pages);
  QPDFWriter w(pdf, path.c_str());
  if (setUp) setUp(w);
  w.write();
}

// An engine writing out.pdf, with the structured sample open to import from.
class EngineWhole : public ::testing::Test {
 protected:
  void SetUp() override {
    writeStructuredPdf(dir.file("in.pdf"));
    start("out.pdf");
  }
  void start(const std::string& out) {
    ASSERT_TRUE(engine.CreateNewPDF(dir.file(out)));
    ASSERT_GE(engine.OpenImportFile(dir.file("in.pdf")), 0);
  }
  TempDir dir;
  PdfEngine engine;
};

TEST_F(EngineWhole, WholeFileImportKeepsTheDocumentsParts) {
  // A page of our own first: everything from the file moves one page on.
  engine.Append();
  ASSERT_EQ(engine.ImportPDFFile(2), 4);
  InspectedPdf pdf = closeAndInspect(engine, dir.file("out.pdf"));
  EXPECT_EQ(outlineLines(pdf), (std::vector<std::string>{"Chapter 1 -> 2", "  Section -> 4", "Chapter 2 -> 5"}));
  EXPECT_EQ(linkTargets(pdf), (std::vector<std::pair<int, int>>{{2, 4}, {3, 5}, {4, 5}}));
  EXPECT_EQ(pdf.namedDests, (std::vector<std::pair<std::string, int>>{{"end", 5}, {"start", 2}}));
  EXPECT_EQ(pdf.pageLabels, (std::vector<std::string>{"1", "i", "ii", "1", "2"}));
  EXPECT_EQ(pdf.fieldNames, std::vector<std::string>{"name"});
}

TEST_F(EngineWhole, DestinationsToPagesLeftOutAreDropped) {
  // Pages 3 and 1, in that order: page 4 and its destinations are gone.
  ASSERT_EQ(engine.ImportPDFPage(3), 1);
  ASSERT_EQ(engine.ImportPDFPage(1), 2);
  InspectedPdf pdf = closeAndInspect(engine, dir.file("out.pdf"));
  EXPECT_EQ(outlineLines(pdf), (std::vector<std::string>{"Chapter 1 -> 2", "  Section -> 1"}));
  // Page 3's link led to page 4: it stays a link, but without a destination.
  EXPECT_EQ(linkTargets(pdf), (std::vector<std::pair<int, int>>{{1, 0}, {2, 1}}));
  EXPECT_EQ(pdf.namedDests, (std::vector<std::pair<std::string, int>>{{"start", 2}}));
  EXPECT_EQ(pdf.pageLabels, (std::vector<std::string>{"1", "i"}));
  EXPECT_TRUE(pdf.fieldNames.empty());

  // A page deleted after a whole-file import takes its destinations with it.
  ASSERT_NO_FATAL_FAILURE(start("deleted.pdf"));
  ASSERT_EQ(engine.ImportPDFFile(1), 4);
  ASSERT_TRUE(engine.DeletePage(4));
  pdf = closeAndInspect(engine, dir.file("deleted.pdf"));
  EXPECT_EQ(outlineLines(pdf), (std::vector<std::string>{"Chapter 1 -> 1", "  Section -> 3"}));
  EXPECT_EQ(linkTargets(pdf), (std::vector<std::pair<int, int>>{{1, 3}, {2, 0}, {3, 0}}));
  EXPECT_EQ(pdf.namedDests, (std::vector<std::pair<std::string, int>>{{"start", 1}}));
  EXPECT_EQ(pdf.pageLabels, (std::vector<std::string>{"i", "ii", "1"}));
}

TEST_F(EngineWhole, CopiesOfOnePageKeepTheirOwnFields) {
  ASSERT_EQ(engine.ImportPDFPage(2), 1);
  ASSERT_EQ(engine.ImportPDFPage(2), 2);
  InspectedPdf pdf = closeAndInspect(engine, dir.file("out.pdf"));
  ASSERT_EQ(pdf.fieldNames.size(), 2u);
  EXPECT_NE(pdf.fieldNames[0], pdf.fieldNames[1]);
  EXPECT_EQ(std::count(pdf.fieldNames.begin(), pdf.fieldNames.end(), "name"), 1);
}

TEST_F(EngineWhole, TemplatesShowWhatAnnotationsPrint) {
  for (int page : {1, 2}) ASSERT_TRUE(placedOnItsOwnPage(engine, page));
  InspectedPdf pdf = closeAndInspect(engine, dir.file("out.pdf"));
  EXPECT_NE(extractText(dir.file("out.pdf"), 2).find("Ada"), std::string::npos);
  EXPECT_NE(extractText(dir.file("out.pdf"), 2).find("Page 2"), std::string::npos);
  // A page without printable annotations is placed as before: one form, its own content.
  EXPECT_EQ(pdf.pages[0].xobjects.size(), 1u);
  EXPECT_TRUE(pdf.links.empty());
}

// Every whole-page import of a page already in the output gives a page of its own: drawing on
// one copy, before or after the next is made, shows on that copy only.
TEST_F(EngineWhole, APageImportedAgainIsAPageOfItsOwn) {
  auto stamp = [&](int page) {
    ASSERT_TRUE(engine.EditPage(page));
    ASSERT_TRUE(engine.SetFont("Helvetica", PdfEngine::StyleNormal, 12));
    // Each at a height of its own, so that a stamp showing through another copy reads apart.
    ASSERT_TRUE(engine.WriteText(300, 800 - 40 * page, "Copy " + std::to_string(page)));
    ASSERT_TRUE(engine.EndPage());
  };
  // As numbered tickets are made: import, stamp, import the same page again, stamp.
  for (int source : {2, 3, 2}) {
    const int page = engine.ImportPDFPage(source);
    ASSERT_GE(page, 1);
    stamp(page);
  }
  // The whole file again, in front: its pages 2 and 3 are there a third time.
  ASSERT_EQ(engine.ImportPDFFile(1), 4);
  for (int page = 1; page <= 4; ++page) stamp(page);
  const std::string out = dir.file("out.pdf");
  InspectedPdf pdf = closeAndInspect(engine, out);
  const std::vector<std::string> pages = {"Page 1", "Page 2", "Page 3", "Page 4", "Page 2", "Page 3", "Page 2"};
  ASSERT_EQ(pdf.pageCount(), 7);
  for (int page = 1; page <= 7; ++page) {
    SCOPED_TRACE(page);
    const std::string text = extractText(out, page);
    EXPECT_NE(text.find(pages[page - 1]), std::string::npos) << text;
    // Pages 1-4 were stamped with their numbers after the import, pages 5-7 with 1, 2, 3.
    const int own = page <= 4 ? page : page - 4;
    for (int n = 1; n <= 4; ++n)
      EXPECT_EQ(text.find("Copy " + std::to_string(n)) != std::string::npos, n == own) << text;
  }
  // Each copy has its own annotations, naming their own page; the form field on page 2 is
  // there once per copy.
  std::set<int> annotations;
  for (int page = 1; page <= 7; ++page) {
    for (const auto& a : pdf.pages[page - 1].annotations) {
      EXPECT_TRUE(annotations.insert(a.objectId).second) << a.subtype << " on page " << page;
      EXPECT_EQ(a.owner, page) << a.subtype;
    }
  }
  EXPECT_EQ(pdf.fieldNames.size(), 3u);
  // Page 3's link leads to the named destination "end", page 4; page 2's to page 4 as well.
  EXPECT_EQ(linkTargets(pdf), (std::vector<std::pair<int, int>>{{1, 3}, {2, 4}, {3, 4}, {5, 4}, {6, 4}, {7, 4}}));
  // What the copies did not change, the input page's content stream, is written once.
  auto original = [&](int page) { return pdf.pages[page - 1].contentIds.at(1); };
  EXPECT_EQ(original(2), original(5));
  EXPECT_EQ(original(2), original(7));
  EXPECT_EQ(original(3), original(6));
}

// A file as typesetters write it: its named destinations in a name tree of several levels
// (and one in the catalog's old dictionary of names), reached by name from links and
// bookmarks. Each name must lead where it did, through the pages' new order.
TEST(EngineWholeNames, NamesInADeepTreeLeadWhereTheyDid) {
  TempDir dir;
  writeEditedNumbered(
      dir, dir.file("names.pdf"), 6,
      [&](QPDF& pdf, std::vector<QPDFObjectHandle>& pages) {
        auto dest = [&](int page) { return fitDestination(pages[std::size_t(page - 1)]); };
        // Leaves of two names under two levels of kids, each node with its limits.
        auto node = [&](QPDFObjectHandle kids, const std::string& first, const std::string& last) {
          auto n = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
          n.replaceKey("/Limits", QPDFObjectHandle::newArray(
                                      {QPDFObjectHandle::newString(first), QPDFObjectHandle::newString(last)}));
          n.replaceKey(
              kids.isArray() && kids.getArrayNItems() > 0 && kids.getArrayItem(0).isString() ? "/Names" : "/Kids",
              kids);
          return n;
        };
        auto leaf = [&](int a, int b) {
          const std::string na = "p" + std::to_string(a), nb = "p" + std::to_string(b);
          return node(QPDFObjectHandle::newArray({QPDFObjectHandle::newString(na), dest(a),
                                                  QPDFObjectHandle::newString(nb), pdf.makeIndirectObject(dest(b))}),
                      na, nb);
        };
        auto left = node(QPDFObjectHandle::newArray({leaf(1, 2), leaf(3, 4)}), "p1", "p4");
        auto right = node(QPDFObjectHandle::newArray({leaf(5, 6)}), "p5", "p6");
        auto root = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
        root.replaceKey("/Kids", QPDFObjectHandle::newArray({left, right}));
        auto names = QPDFObjectHandle::newDictionary();
        names.replaceKey("/Dests", root);
        pdf.getRoot().replaceKey("/Names", names);
        auto old = QPDFObjectHandle::newDictionary();
        old.replaceKey("/back", dest(2));
        pdf.getRoot().replaceKey("/Dests", old);
        // Page i links to page 7 - i by /Dest, to page i + 1 by a GoTo action (page 6: none such
        // name) and to page 2 by the old name.
        for (int i = 1; i <= 6; ++i) {
          auto link = [&](const std::string& how, QPDFObjectHandle target) {
            auto a =
                pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Annot /Subtype /Link /Rect [0 0 10 10] >>"));
            if (how == "/A") {
              auto goTo = QPDFObjectHandle::parse("<< /S /GoTo >>");
              goTo.replaceKey("/D", target);
              a.replaceKey("/A", goTo);
            } else {
              a.replaceKey("/Dest", target);
            }
            return a;
          };
          pages[std::size_t(i - 1)].replaceKey(
              "/Annots",
              QPDFObjectHandle::newArray({link("/Dest", QPDFObjectHandle::newString("p" + std::to_string(7 - i))),
                                          link("/A", QPDFObjectHandle::newString("p" + std::to_string(i + 1))),
                                          link("/Dest", QPDFObjectHandle::newName("/back"))}));
        }
        auto outlines = pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Outlines /Count 1 >>"));
        auto item = pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Title (Five) >>"));
        auto goTo = QPDFObjectHandle::parse("<< /S /GoTo >>");
        goTo.replaceKey("/D", QPDFObjectHandle::newString("p5"));
        item.replaceKey("/A", goTo);
        item.replaceKey("/Parent", outlines);
        outlines.replaceKey("/First", item);
        outlines.replaceKey("/Last", item);
        pdf.getRoot().replaceKey("/Outlines", outlines);
      },
      [](QPDFWriter& w) { w.setObjectStreamMode(qpdf_o_generate); });
  // Input page i goes out as page 7 - i, page 6 left out.
  PdfEngine engine;
  ASSERT_TRUE(engine.CreateNewPDF(dir.file("out.pdf")));
  ASSERT_GE(engine.OpenImportFile(dir.file("names.pdf")), 0);
  for (int i = 5; i >= 1; --i) ASSERT_GE(engine.ImportPDFPage(i), 1);
  InspectedPdf pdf = closeAndInspect(engine, dir.file("out.pdf"));
  auto out = [](int in) { return in == 6 ? 0 : 6 - in; };
  std::vector<std::pair<int, int>> expected;
  for (int in = 5; in >= 1; --in) {
    expected.emplace_back(out(in), out(7 - in));
    expected.emplace_back(out(in), in == 6 ? 0 : out(in + 1));
    expected.emplace_back(out(in), out(2));
  }
  EXPECT_EQ(linkTargets(pdf), expected);
  EXPECT_EQ(outlineLines(pdf), std::vector<std::string>{"Five -> 1"});
  EXPECT_EQ(pdf.namedDests, (std::vector<std::pair<std::string, int>>{
                                {"back", 4}, {"p1", 5}, {"p2", 4}, {"p3", 3}, {"p4", 2}, {"p5", 1}}));
}

// Bookmarks stay open or closed as they were, and a file that opens with its bookmarks shown
// still does, also when another file comes first.
TEST(EngineWholeOutlines, OpenAndClosedBookmarksAndTheOutlinePanelStay) {
  TempDir dir;
  FixtureOptions shown;
  // "Parts" is closed over two items, one of them open over its own.
  shown.parts.outlines = {
      {"Parts", 1, {{"Part 1", 1, {{"Detail", 2, {}, true}}, true}, {"Part 2", 3, {}, true}}, false},
      {"Index", 3, {{"Entry", 3, {}, true}}, true}};
  shown.parts.pageMode = "UseOutlines";
  writePdf(dir.file("shown.pdf"), numberedPages(3), shown);
  FixtureOptions plain;
  plain.parts.outlines = {{"Cover", 1, {{"Inside", 1, {}, true}}, false}};
  writePdf(dir.file("plain.pdf"), numberedPages(1), plain);
  struct Case {
    std::vector<std::string> files;
    std::vector<std::pair<std::string, int>> counts;  // /Count of every bookmark holding others
    std::string pageMode;
  };
  const std::vector<Case> cases = {
      {{"shown.pdf"}, {{"Parts", -2}, {"Part 1", 1}, {"Index", 1}}, "UseOutlines"},
      {{"plain.pdf"}, {{"Cover", -1}}, ""},
      {{"plain.pdf", "shown.pdf"}, {{"Cover", -1}, {"Parts", -2}, {"Part 1", 1}, {"Index", 1}}, "UseOutlines"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.files.back() + " after " + c.files.front());
    PdfEngine engine;
    engine.SetUseGlobalImpFiles(true);
    ASSERT_TRUE(engine.CreateNewPDF(dir.file("out.pdf")));
    for (const auto& f : c.files) {
      ASSERT_GE(engine.OpenImportFile(dir.file(f)), 0);
      ASSERT_GE(engine.ImportPDFFile(engine.GetPageCount() + 1), 1);
    }
    InspectedPdf pdf = closeAndInspect(engine, dir.file("out.pdf"));
    std::vector<std::pair<std::string, int>> counts;
    for (const auto& o : pdf.outlines)
      if (o.count != 0) counts.emplace_back(o.title, o.count);
    EXPECT_EQ(counts, c.counts);
    EXPECT_EQ(pdf.pageMode, c.pageMode);
  }
}

// Bookmarks whose links lead back: the import ends, and an item met a second time ends the
// list it is in, wherever it was met first; the items before it stay as they were. The
// outline reaches 51 levels at most.
TEST(EngineWholeOutlines, ALinkLeadingBackEndsItsList) {
  TempDir dir;
  const std::vector<FixtureOutline> ab = {{"A", 1, {{"A1", 1, {}, true}, {"A2", 2, {}, true}}, true},
                                          {"B", 3, {{"B1", 4, {}, true}}, true}};
  const std::vector<FixtureOutline> deep = {
      {"C", 1, {{"C1", 2, {{"C1a", 3, {}, true}, {"C1b", 4, {}, true}, {"C1c", 1, {}, false}}, true}}, true},
      {"D", 2, {}, true}};
  FixtureOutline chain{"Level 59", 4, {}, true};
  for (int level = 58; level >= 0; --level) chain = {"Level " + std::to_string(level), 1, {chain}, true};
  const std::vector<std::string> abKept = {"A -> 1", "  A1 -> 1", "  A2 -> 2", "B -> 3", "  B1 -> 4"};
  const std::vector<std::string> deepKept = {"C -> 1",       "  C1 -> 2",    "    C1a -> 3",
                                             "    C1b -> 4", "    C1c -> 1", "D -> 2"};
  std::vector<std::string> levels;
  for (int level = 0; level <= 50; ++level)
    levels.push_back(std::string(2 * std::size_t(level), ' ') + "Level " + std::to_string(level) + " -> 1");
  struct Case {
    const char* what;
    std::vector<FixtureOutline> items;
    std::vector<OutlineLink> links;
    std::vector<std::string> kept;
  };
  const std::vector<Case> cases = {
      {"a kid's next is the kid before it", ab, {{"A2", "/Next", "A1"}}, abKept},
      {"a kid's next is itself", ab, {{"A2", "/Next", "A2"}}, abKept},
      {"an item is its own first kid, beside a loop of the top level",
       {{"T1", 1, {}, true}, {"Self", 2, {}, true}, {"T3", 3, {}, true}},
       {{"Self", "/First", "Self"}, {"T3", "/Next", "T1"}},
       {"T1 -> 1", "Self -> 2", "T3 -> 3"}},
      {"a loop two levels down", deep, {{"C1c", "/Next", "C1b"}}, deepKept},
      {"a kid's next is its grandparent", deep, {{"C1c", "/Next", "C"}}, deepKept},
      {"a kid's first kid is its parent", deep, {{"C1a", "/First", "C1"}}, deepKept},
      {"an item's next is the outline", ab, {{"B", "/Next", ""}}, abKept},
      {"a kid's next is a kid of another item", ab, {{"B1", "/Next", "A1"}}, abKept},
      {"a loop below the deepest level read", {chain}, {{"Level 59", "/First", "Level 0"}}, levels},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string in = dir.file("loop.pdf");
    const std::string out = dir.file("out.pdf");
    writeLinkedOutline(in, 4, c.items, c.links);
    const BoundedRun run = runBounded([&] {
      PdfEngine engine;
      const bool written = engine.CreateNewPDF(out) && engine.OpenImportFile(in) >= 0 && engine.ImportPDFFile(1) == 4 &&
                           engine.CloseFile();
      return std::vector<std::string>{written ? "written" : engine.LastError()};
    });
    ASSERT_TRUE(run.finished) << run.why;
    ASSERT_EQ(run.lines, std::vector<std::string>{"written"});
    std::string report;
    EXPECT_TRUE(qpdfCheck(out, &report)) << report;
    EXPECT_EQ(readOutline(out), c.kept);
  }
}

// The /MediaBox of page 1 as written, on the page or up its page tree; "" when there is none.
std::string mediaBoxAsWritten(const std::string& path) {
  QPDF pdf;
  pdf.processFile(path.c_str());
  for (QPDFObjectHandle node = pdf.getAllPages()[0]; node.isDictionary(); node = node.getKey("/Parent"))
    if (node.hasKey("/MediaBox")) return node.getKey("/MediaBox").unparseResolved();
  return "";
}

// A page copied whole keeps its boxes, however small or broken, and a reader shows it at the
// size it showed before: a page without a size is never given one.
TEST(EngineWholeBoxes, APageIsCopiedWithTheBoxesItHas) {
  TempDir dir;
  struct Case {
    const char* what;
    std::function<void(FixturePage&)> make;
    const char* box;     // written over the page's /MediaBox when set
    const char* copied;  // the copy's /MediaBox as written
  };
  const std::vector<Case> cases = {
      {"no media box", [](FixturePage& p) { p.noMedia = true; }, nullptr, ""},
      {"a media box of text", [](FixturePage&) {}, "(A4)", "(A4)"},
      {"a media box of three numbers", [](FixturePage&) {}, "[0 0 300]", "[ 0 0 300 ]"},
      {"a zero media box",
       [](FixturePage& p) {
         p.media = Box{0, 0, 0, 0};
       },
       nullptr, "[ 0 0 0 0 ]"},
      {"a tiny media box under a crop box",
       [](FixturePage& p) {
         p.media = Box{0, 0, 0.5, 0.5};
         p.crop = Box{0, 0, 300, 300};
       },
       nullptr, "[ 0 0 0.5 0.5 ]"},
      {"a media box from the page tree", [](FixturePage& p) { p.noMedia = true; }, nullptr, "[ 10 20 310 420 ]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FixturePage page = makePage(300, 400);
    page.text = "Page 1";
    c.make(page);
    FixtureOptions o;
    if (std::string(c.copied) == "[ 10 20 310 420 ]") o.inheritedMedia = Box{10, 20, 310, 420};
    const std::string input = dir.file("in.pdf");
    writePdf(input, {page, makePage(200, 200)}, o);
    if (c.box) {
      QPDF pdf;
      pdf.processFile(input.c_str());
      QPDFObjectHandle first = pdf.getAllPages()[0];
      first.replaceKey("/MediaBox", QPDFObjectHandle::parse(c.box));
      const std::string edited = dir.file("edited.pdf");
      QPDFWriter w(pdf, edited.c_str());
      w.write();
      std::filesystem::rename(edited, input);
    }
    for (int whole = 0; whole < 2; ++whole) {
      PdfEngine engine;
      ASSERT_TRUE(engine.CreateNewPDF(dir.file("out.pdf")));
      ASSERT_GE(engine.OpenImportFile(input), 0);
      ASSERT_EQ(whole ? engine.ImportPDFFile(1) : engine.ImportPDFPage(1), whole ? 2 : 1);
      closeAndInspect(engine, dir.file("out.pdf"));
      EXPECT_EQ(mediaBoxAsWritten(dir.file("out.pdf")), c.copied);
      // A reader shows the copy as it showed the page.
      const RenderedPage before = renderPage(input, 1), after = renderPage(dir.file("out.pdf"), 1);
      EXPECT_EQ(after.width, before.width);
      EXPECT_EQ(after.height, before.height);
      // And the engine still finds no size where there was none.
      double w = 0, h = 0;
      PdfEngine again;
      ASSERT_GE(again.OpenImportFile(dir.file("out.pdf")), 0);
      ASSERT_GE(engine.OpenImportFile(input), 0);
      EXPECT_EQ(again.GetInBBox(1, PdfEngine::MediaBox).has_value(),
                engine.GetInBBox(1, PdfEngine::MediaBox).has_value());
      again.GetInShownSize(1, w, h);
      double iw = 0, ih = 0;
      engine.GetInShownSize(1, iw, ih);
      EXPECT_EQ(w, iw);
      EXPECT_EQ(h, ih);
    }
  }
}

}  // namespace

// Pages whose boxes have the same values as boxes already in the output (of another page,
// another file or a page of our own) share them: every copy still shows each of its boxes
// as its input page had it, and the input pages keep theirs for what is placed next.
TEST(EngineWholeBoxes, BoxesAlikeAreSharedAndEveryPageKeepsItsOwn) {
  TempDir dir;
  auto page = [](double w, double h, std::optional<Box> crop, std::optional<Box> trim, std::optional<Box> bleed) {
    FixturePage p = makePage(w, h);
    p.crop = crop;
    p.trim = trim;
    p.bleed = bleed;
    return p;
  };
  const Box a4{0, 0, 595.276, 841.89};
  const std::vector<FixturePage> a = {
      page(300, 400, Box{10, 10, 290, 390}, Box{20, 20, 280, 380}, std::nullopt),
      page(300, 400, Box{10, 10, 290, 390}, std::nullopt, Box{5, 5, 295, 395}),
      page(595.276, 841.89, std::nullopt, Box{20, 20, 280, 380}, std::nullopt),
  };
  const std::vector<FixturePage> b = {
      page(300, 400, std::nullopt, std::nullopt, Box{5, 5, 295, 395}),
      page(300, 400, Box{0, 0, 300, 400}, Box{10, 10, 290, 390}, std::nullopt),
  };
  writePdf(dir.file("a.pdf"), a);
  FixtureOptions nested;
  nested.nestedPageTree = true;
  nested.inheritedCrop = Box{1, 1, 299, 399};  // b's first page takes its crop box from the tree
  writePdf(dir.file("b.pdf"), b, nested);

  PdfEngine engine;
  engine.SetUseGlobalImpFiles(true);
  ASSERT_TRUE(engine.CreateNewPDF(dir.file("out.pdf")));
  engine.Append();  // an A4 page of our own
  const int first = engine.OpenImportFile(dir.file("a.pdf"));
  ASSERT_EQ(engine.ImportPDFFile(2), 3);
  ASSERT_GE(engine.ImportPDFPage(1), 1);
  ASSERT_GE(engine.OpenImportFile(dir.file("b.pdf")), 0);
  ASSERT_EQ(engine.ImportPDFFile(6), 2);
  ASSERT_GE(engine.ImportPDFPage(2), 1);
  ASSERT_TRUE(engine.ReOpenImportFile(first));
  ASSERT_GE(engine.ImportPDFPage(2), 1);
  // The input pages kept their boxes for whatever comes next.
  for (int p = 1; p <= 3; ++p) {
    SCOPED_TRACE(p);
    const auto media = engine.GetInBBox(p, PdfEngine::MediaBox);
    ASSERT_TRUE(media.has_value());
    EXPECT_NEAR(media->Right, p == 3 ? 595.276 : 300, 0.001);
    EXPECT_EQ(engine.GetInBBox(p, PdfEngine::CropBox).has_value(), p != 3);
  }

  InspectedPdf pdf = closeAndInspect(engine, dir.file("out.pdf"));
  ASSERT_EQ(pdf.pageCount(), 9);
  struct Want {
    Box media, crop;
    std::optional<Box> trim, bleed;
  };
  auto want = [](const FixturePage& p, std::optional<Box> inheritedCrop = std::nullopt) {
    const Box media{0, 0, p.width, p.height};
    const Box crop = p.crop ? *p.crop : inheritedCrop ? *inheritedCrop : media;
    return Want{media, crop, p.trim, p.bleed};
  };
  const Box inherited{1, 1, 299, 399};
  const std::vector<Want> wants = {{a4, a4, std::nullopt, std::nullopt},
                                   want(a[0]),
                                   want(a[1]),
                                   want(a[2]),
                                   want(a[0]),
                                   want(b[0], inherited),
                                   want(b[1], inherited),
                                   want(b[1], inherited),
                                   want(a[1])};
  for (int i = 0; i < 9; ++i) {
    SCOPED_TRACE(i + 1);
    const InspectedPage& got = pdf.pages[i];
    EXPECT_TRUE(boxNear(got.media, wants[i].media));
    EXPECT_TRUE(boxNear(got.crop, wants[i].crop));
    EXPECT_EQ(got.hasTrim, wants[i].trim.has_value());
    if (wants[i].trim) {
      EXPECT_TRUE(boxNear(got.trim, *wants[i].trim));
    }
    EXPECT_EQ(got.hasBleed, wants[i].bleed.has_value());
    if (wants[i].bleed) {
      EXPECT_TRUE(boxNear(got.bleed, *wants[i].bleed));
    }
    EXPECT_FALSE(got.hasArt);
  }
}

// What the engine reads of an input page (boxes inherited from the tree, rotation, shown
// size) stays with its own file and page: the same before and after the page is copied whole
// (which lends its boxes to the output for a moment) or placed twice, with two files open
// at once, and read anew from a file written again under the same name.
TEST(EngineWholeBoxes, InputPageReadingsStayWithTheirFileAndPage) {
  TempDir dir;
  struct Shown {
    double width, height;
    int rotation;
    Box crop;
  };
  auto expectShown = [](PdfEngine& engine, const std::vector<Shown>& want, const char* what) {
    SCOPED_TRACE(what);
    for (int p = 1; p <= static_cast<int>(want.size()); ++p) {
      SCOPED_TRACE(p);
      double w = 0, h = 0;
      ASSERT_TRUE(engine.GetInShownSize(p, w, h));
      EXPECT_NEAR(w, want[p - 1].width, 0.001);
      EXPECT_NEAR(h, want[p - 1].height, 0.001);
      EXPECT_EQ(engine.GetInOrientation(p), want[p - 1].rotation);
      const auto crop = engine.GetInBBox(p, PdfEngine::CropBox);
      ASSERT_TRUE(crop.has_value());
      EXPECT_TRUE(boxNear({crop->Left, crop->Bottom, crop->Right, crop->Top}, want[p - 1].crop));
    }
  };
  // a: the first page takes its crop box and quarter turn from the page tree.
  FixturePage turned = makePage(500, 200, 180);
  turned.crop = Box{0, 0, 400, 200};
  FixtureOptions tree;
  tree.nestedPageTree = true;
  tree.inheritedCrop = Box{10, 10, 210, 310};
  tree.inheritedRotate = 90;
  writePdf(dir.file("a.pdf"), {makePage(300, 400), turned}, tree);
  const std::vector<Shown> a = {{300, 200, 90, Box{10, 10, 210, 310}}, {400, 200, 180, Box{0, 0, 400, 200}}};
  FixturePage cropped = makePage(612, 792, 270);
  cropped.crop = Box{100, 100, 300, 200};
  writePdf(dir.file("b.pdf"), {cropped});
  const std::vector<Shown> b = {{100, 200, 270, Box{100, 100, 300, 200}}};

  PdfEngine engine;
  engine.SetUseGlobalImpFiles(true);
  ASSERT_TRUE(engine.CreateNewPDF(dir.file("out.pdf")));
  const int first = engine.OpenImportFile(dir.file("a.pdf"));
  ASSERT_GE(first, 0);
  expectShown(engine, a, "a, opened");
  const int second = engine.OpenImportFile(dir.file("b.pdf"));
  ASSERT_GE(second, 0);
  expectShown(engine, b, "b, opened beside a");
  ASSERT_TRUE(engine.ReOpenImportFile(first));
  expectShown(engine, a, "a, again");
  ASSERT_EQ(engine.ImportPDFFile(1), 2);
  ASSERT_EQ(engine.ImportPDFPage(1), 3);
  expectShown(engine, a, "a, copied whole and a page placed twice");
  ASSERT_GE(engine.ImportPage(2), 0);
  expectShown(engine, a, "a, a page made a template");
  ASSERT_TRUE(engine.ReOpenImportFile(second));
  expectShown(engine, b, "b, after a was copied");
  ASSERT_TRUE(engine.CloseImportFileEx(first));

  // The copies show what the input pages showed.
  InspectedPdf pdf = closeAndInspect(engine, dir.file("out.pdf"));
  ASSERT_EQ(pdf.pageCount(), 3);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i + 1);
    const Shown& want = a[i == 2 ? 0 : i];
    EXPECT_EQ(pdf.pages[i].rotate, want.rotation);
    EXPECT_TRUE(boxNear(pdf.pages[i].crop, want.crop));
  }

  // The same name written anew reads as the new file.
  FixturePage fresh = makePage(200, 100);
  fresh.crop = Box{0, 0, 150, 100};
  writePdf(dir.file("a.pdf"), {fresh});
  ASSERT_TRUE(engine.CreateNewPDF(""));
  ASSERT_GE(engine.OpenImportFile(dir.file("a.pdf")), 0);
  expectShown(engine, {{150, 100, 0, Box{0, 0, 150, 100}}}, "a, written again");
}

// Name and number trees as files bring them: kids over several levels, a kid that leads back
// up the tree, a name given twice (the first stands) and a key of the wrong type. Every name
// and label is read once and goes where it did; the loop ends nothing and repeats nothing.
TEST(EngineWholeNames, TreesWithLoopsAndRepeatsAreReadOnce) {
  TempDir dir;
  writeEditedNumbered(dir, dir.file("trees.pdf"), 6, [&](QPDF& pdf, std::vector<QPDFObjectHandle>& pages) {
    auto dest = [&](int page) { return fitDestination(pages[std::size_t(page - 1)]); };
    auto str = [](const char* s) { return QPDFObjectHandle::newString(s); };
    auto node = [&](const char* key, std::vector<QPDFObjectHandle> items) {
      auto n = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
      n.replaceKey(key, QPDFObjectHandle::newArray(items));
      return n;
    };
    auto names = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
    auto back = node("/Kids", {node("/Names", {str("p1"), dest(5), str("p3"), dest(3)}), names});
    names.replaceKey("/Kids",
                     QPDFObjectHandle::newArray({node("/Names", {str("p1"), dest(1), QPDFObjectHandle::newName("/p4"),
                                                                 dest(4), str("p2"), dest(2)}),
                                                 back}));
    auto dictionary = QPDFObjectHandle::newDictionary();
    dictionary.replaceKey("/Dests", names);
    pdf.getRoot().replaceKey("/Names", dictionary);

    auto labels = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
    auto later =
        node("/Kids",
             {node("/Nums", {QPDFObjectHandle::newInteger(3), QPDFObjectHandle::parse("<< /S /D /P (A-) /St 5 >>")}),
              labels});
    labels.replaceKey(
        "/Kids",
        QPDFObjectHandle::newArray(
            {node("/Nums", {QPDFObjectHandle::newInteger(1), QPDFObjectHandle::parse("<< /S /r >>")}), later}));
    pdf.getRoot().replaceKey("/PageLabels", labels);
  });
  PdfEngine engine;
  ASSERT_TRUE(engine.CreateNewPDF(dir.file("out.pdf")));
  ASSERT_GE(engine.OpenImportFile(dir.file("trees.pdf")), 0);
  for (int i = 6; i >= 1; --i) ASSERT_GE(engine.ImportPDFPage(i), 1);
  InspectedPdf pdf = closeAndInspect(engine, dir.file("out.pdf"));
  EXPECT_EQ(pdf.namedDests, (std::vector<std::pair<std::string, int>>{{"p1", 6}, {"p2", 5}, {"p3", 4}}));
  // Input page 1 has no label: it is numbered by its place.
  EXPECT_EQ(pdf.pageLabels, (std::vector<std::string>{"A-7", "A-6", "A-5", "ii", "i", "6"}));
}

// Pages of a file without a form, copied in another order and one of them twice: what they
// share (an image) goes out once, each copy has its own annotations naming its own page, a link
// to a page copied later still leads there, and image data stored unfiltered goes out compressed.
TEST(EngineWholeCopies, WhatPagesShareGoesOutOnceAndEachCopyIsItsOwn) {
  TempDir dir;
  const std::string in = dir.file("in.pdf");
  writeEditedNumbered(
      dir, in, 3,
      [&](QPDF& pdf, std::vector<QPDFObjectHandle>& pages) {
        auto image = QPDFObjectHandle::newStream(&pdf, std::string(32 * 32, 'x'));
        image.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
        image.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
        image.getDict().replaceKey("/Width", QPDFObjectHandle::newInteger(32));
        image.getDict().replaceKey("/Height", QPDFObjectHandle::newInteger(32));
        image.getDict().replaceKey("/ColorSpace", QPDFObjectHandle::newName("/DeviceGray"));
        image.getDict().replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
        for (auto& page : pages) {
          auto xobjects = QPDFObjectHandle::newDictionary();
          xobjects.replaceKey("/Im", image);
          page.getKey("/Resources").replaceKey("/XObject", xobjects);
          QPDFPageObjectHelper(page).addPageContents(QPDFObjectHandle::newStream(&pdf, "q 20 0 0 20 0 0 cm /Im Do Q\n"),
                                                     false);
        }
        auto link =
            pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Annot /Subtype /Link /Rect [0 0 10 10] >>"));
        link.replaceKey("/Dest", fitDestination(pages[2]));
        link.replaceKey("/P", pages[0]);
        pages[0].replaceKey("/Annots", QPDFObjectHandle::newArray({link}));
      },
      [](QPDFWriter& w) { w.setCompressStreams(false); });  // the image stays unfiltered
  PdfEngine engine;
  ASSERT_TRUE(engine.CreateNewPDF(dir.file("out.pdf")));
  ASSERT_GE(engine.OpenImportFile(in), 0);
  for (int page : {3, 1, 2, 1}) ASSERT_GE(engine.ImportPDFPage(page), 1);
  const std::string out = dir.file("out.pdf");
  InspectedPdf pdf = closeAndInspect(engine, out);
  ASSERT_EQ(pdf.pageCount(), 4);
  const int shown[] = {3, 1, 2, 1};
  for (int page = 1; page <= 4; ++page)
    EXPECT_NE(extractText(out, page).find("Page " + std::to_string(shown[page - 1])), std::string::npos) << page;
  EXPECT_EQ(linkTargets(pdf), (std::vector<std::pair<int, int>>{{2, 1}, {4, 1}}));
  ASSERT_EQ(pdf.pages[1].annotations.size(), 1u);
  ASSERT_EQ(pdf.pages[3].annotations.size(), 1u);
  EXPECT_EQ(pdf.pages[1].annotations[0].owner, 2);
  EXPECT_EQ(pdf.pages[3].annotations[0].owner, 4);
  EXPECT_NE(pdf.pages[1].annotations[0].objectId, pdf.pages[3].annotations[0].objectId);
  QPDF written;
  written.processFile(out.c_str());
  std::set<QPDFObjGen> images;
  for (auto page : written.getAllPages()) {
    auto image = page.getKey("/Resources").getKey("/XObject").getKey("/Im");
    ASSERT_TRUE(image.isStream());
    EXPECT_EQ(image.getDict().getKey("/Filter").unparse(), "/FlateDecode");
    images.insert(image.getObjGen());
  }
  EXPECT_EQ(images.size(), 1u);
}

// Pages from a file without labels, after pages labelled with a prefix, are numbered by their
// place alone: the prefix stays with the pages that had it.
TEST(EngineWholeLabels, PagesWithoutLabelsTakeNoPrefixFromThePagesBefore) {
  TempDir dir;
  FixtureOptions labelled;
  labelled.parts.labels = {{1, "D", "Cover-", 1}};
  writePdf(dir.file("covers.pdf"), numberedPages(2), labelled);
  writeNumberedPdf(dir.file("body.pdf"), 2);
  struct Job {
    std::string name;
    std::function<void(PdfEngine&, int covers, int body)> build;
    std::vector<std::string> labels;
  };
  const std::vector<Job> jobs = {
      {"covers then the body",
       [](PdfEngine& e, int covers, int body) {
         ASSERT_TRUE(e.ReOpenImportFile(covers));
         ASSERT_EQ(e.ImportPDFFile(1), 2);
         ASSERT_TRUE(e.ReOpenImportFile(body));
         ASSERT_EQ(e.ImportPDFFile(3), 2);
       },
       {"Cover-1", "Cover-2", "3", "4"}},
      {"a page of our own and a body page between the covers",
       [](PdfEngine& e, int covers, int body) {
         ASSERT_TRUE(e.ReOpenImportFile(covers));
         ASSERT_EQ(e.ImportPDFPage(1), 1);
         e.Append();
         e.SetPageWidth(300);
         e.SetPageHeight(300);
         ASSERT_TRUE(e.ReOpenImportFile(body));
         ASSERT_EQ(e.ImportPDFPage(2), 3);
         ASSERT_TRUE(e.ReOpenImportFile(covers));
         ASSERT_EQ(e.ImportPDFPage(2), 4);
       },
       {"Cover-1", "2", "3", "Cover-2"}},
  };
  for (const Job& job : jobs) {
    SCOPED_TRACE(job.name);
    PdfEngine engine;
    ASSERT_TRUE(engine.CreateNewPDF(dir.file("out.pdf")));
    engine.SetUseGlobalImpFiles(true);
    const int covers = engine.OpenImportFile(dir.file("covers.pdf"));
    const int body = engine.OpenImportFile(dir.file("body.pdf"));
    ASSERT_GE(covers, 0);
    ASSERT_GE(body, 0);
    job.build(engine, covers, body);
    InspectedPdf pdf = closeAndInspect(engine, dir.file("out.pdf"));
    EXPECT_EQ(pdf.pageLabels, job.labels);
  }
}

// A comment and its pop-up: every copy of their page has its own pair, the pop-up among that
// copy's annotations and its parent that copy's comment.
TEST(EngineWholeAnnotations, EachCopyOfACommentedPageHasItsOwnPopup) {
  TempDir dir;
  const std::string input = dir.file("notes.pdf");
  {
    writeNumberedPdf(input, 2);
    QPDF doc;
    doc.processFile(input.c_str());
    QPDFObjectHandle page = doc.getAllPages().at(0);
    auto note = doc.makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Type /Annot /Subtype /Text /Rect [100 700 120 720] /Contents (Check the bleed) /Open false >>"));
    auto popup = doc.makeIndirectObject(
        QPDFObjectHandle::parse("<< /Type /Annot /Subtype /Popup /Rect [120 600 320 700] /Open false >>"));
    note.replaceKey("/Popup", popup);
    note.replaceKey("/P", page);
    popup.replaceKey("/Parent", note);
    popup.replaceKey("/P", page);
    // The pop-up first, as some producers list them.
    page.replaceKey("/Annots", QPDFObjectHandle::newArray({popup, note}));
    writePdf(doc, dir.file("notes-in.pdf"));
  }
  PdfEngine engine;
  ASSERT_TRUE(engine.CreateNewPDF(dir.file("out.pdf")));
  ASSERT_GE(engine.OpenImportFile(dir.file("notes-in.pdf")), 0);
  ASSERT_EQ(engine.ImportPDFPage(1), 1);
  ASSERT_EQ(engine.ImportPDFPage(1), 2);
  ASSERT_EQ(engine.ImportPDFFile(3), 2);  // the whole file again: a third copy, then page 2
  closeAndInspect(engine, dir.file("out.pdf"));

  QPDF out;
  out.processFile(dir.file("out.pdf").c_str());
  std::vector<QPDFObjectHandle> pages = out.getAllPages();
  ASSERT_EQ(pages.size(), 4u);
  std::set<QPDFObjGen> notes;
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE("copy " + std::to_string(i + 1));
    QPDFObjectHandle page = pages[i];
    std::set<QPDFObjGen> own;
    QPDFObjectHandle note;
    for (auto& annot : page.getKey("/Annots").aitems()) {
      own.insert(annot.getObjGen());
      if (annot.getKey("/Subtype").isNameAndEquals("/Text")) note = annot;
    }
    ASSERT_EQ(own.size(), 2u);
    ASSERT_TRUE(note.isDictionary());
    EXPECT_TRUE(notes.insert(note.getObjGen()).second);
    QPDFObjectHandle popup = note.getKey("/Popup");
    EXPECT_EQ(own.count(popup.getObjGen()), 1u);
    EXPECT_EQ(popup.getKey("/Parent").getObjGen(), note.getObjGen());
    EXPECT_EQ(popup.getKey("/P").getObjGen(), page.getObjGen());
    EXPECT_EQ(note.getKey("/P").getObjGen(), page.getObjGen());
  }
  EXPECT_FALSE(pages[3].getKey("/Annots").isArray());
}

namespace {

// An explicit destination as written in `pdf`: its page's number in the output, then its other
// items as their text ("2 /XYZ 72.5 700.25 0"); "none" for anything else.
std::string destinationText(QPDF& pdf, QPDFObjectHandle dest) {
  if (!dest.isArray() || dest.getArrayNItems() < 1) return "none";
  const auto pages = pdf.getAllPages();
  const auto page = std::find_if(pages.begin(), pages.end(), [&](const QPDFObjectHandle& p) {
    return p.getObjGen() == dest.getArrayItem(0).getObjGen();
  });
  std::string text = page == pages.end() ? "?" : std::to_string(page - pages.begin() + 1);
  for (int i = 1; i < dest.getArrayNItems(); ++i) text += " " + dest.getArrayItem(i).unparse();
  return text;
}

}  // namespace

// Numbers of any size a damaged or careless producer wrote in destinations, link rectangles and
// page boxes: the pages are copied whole (reversed, and after another file) without the write
// failing, every destination keeps its page and its coordinates exactly, a whole number beyond
// 64 bits stays a real of the same value, one too small to show is 0, and a page box with a
// coordinate of 2^31 or more, on either side of 0, leaves the page without a usable size,
// copied as it was.
TEST(EngineWholeNumbers, NumbersOfAnySizeGoThroughAndDestinationsKeepTheirPlaces) {
  TempDir dir;
  enum Where { Destination, LinkRect, MediaBox };
  struct Case {
    Where where;
    const char* left;  // the destination's left, the link's right edge, the media box's numbers
    const char* top;   // the destination's top
    const char* wantLeft;
    const char* wantTop;
  };
  const char* big = "100000000000000000000.0";
  const std::vector<Case> cases = {
      {Destination, "0", big, "0", big},
      {Destination, "-100000000000000000000.0", "0", "-100000000000000000000.0", "0"},
      {Destination, "9300000000000000000.0", "700.5", "9300000000000000000.0", "700.5"},
      {Destination, "0.000000000000000000000000000001", "700.5", "0", "700.5"},
      {Destination, "72.5", "700.25", "72.5", "700.25"},
      {LinkRect, big, "", big, ""},
      {LinkRect, "-100000000000000000000.0", "", "-100000000000000000000.0", ""},
      {LinkRect, "9300000000000000000.0", "", "9300000000000000000.0", ""},
      {LinkRect, "0.000000000000000000000000000001", "", "0.000000000000000000000000000001", ""},
      {MediaBox, "0 0 595.276 100000000000000000000.0", "", "0 0 595.276 100000000000000000000.0", ""},
      {MediaBox, "0 0 2147483648 842", "", "0 0 2147483648 842", ""},
      {MediaBox, "-100000000000000000000.0 0 595 842", "", "-100000000000000000000.0 0 595 842", ""},
      {MediaBox, "0 0 -2147483648.0 842", "", "0 0 -2147483648.0 842", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.where == Destination ? "destination "
                             : c.where == LinkRect  ? "link /Rect "
                                                    : "box ") +
                 c.left + " " + c.top);
    const std::string dest = c.where == Destination ? std::string(c.left) + " " + c.top : "72 700";
    const std::string wantDest = c.where == Destination ? std::string(c.wantLeft) + " " + c.wantTop : "72 700";
    // Page 1 links to page 2; a bookmark and the named destination "there" lead there too.
    writeEditedNumbered(dir, dir.file("in.pdf"), 2, [&](QPDF& pdf, std::vector<QPDFObjectHandle>& pages) {
      auto place = [&] {
        auto made = QPDFObjectHandle::parse("[ null /XYZ " + dest + " 0 ]");
        made.setArrayItem(0, pages[1]);
        return made;
      };
      auto link = pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Annot /Subtype /Link /Rect [ 10 10 " +
                                                                 std::string(c.where == LinkRect ? c.left : "60") +
                                                                 " 30 ] >>"));
      link.replaceKey("/Dest", place());
      pages[0].replaceKey("/Annots", QPDFObjectHandle::newArray({link}));
      auto outlines = pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Outlines /Count 1 >>"));
      auto item = pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Title (There) /Dest (there) >>"));
      item.replaceKey("/Parent", outlines);
      outlines.replaceKey("/First", item);
      outlines.replaceKey("/Last", item);
      pdf.getRoot().replaceKey("/Outlines", outlines);
      auto tree = QPDFObjectHandle::newDictionary();
      tree.replaceKey("/Names", QPDFObjectHandle::newArray({QPDFObjectHandle::newString("there"), place()}));
      auto names = QPDFObjectHandle::newDictionary();
      names.replaceKey("/Dests", pdf.makeIndirectObject(tree));
      pdf.getRoot().replaceKey("/Names", names);
      if (c.where == MediaBox)
        pages[0].replaceKey("/MediaBox", QPDFObjectHandle::parse(std::string("[ ") + c.left + " ]"));
    });
    writeNumberedPdf(dir.file("other.pdf"), 1);
    struct Run {
      const char* name;
      std::function<void(PdfEngine&)> build;
      int from, to;  // the output pages of input pages 1 and 2
    };
    const std::vector<Run> runs = {
        {"reversed",
         [](PdfEngine& e) {
           ASSERT_EQ(e.ImportPDFPage(2), 1);
           ASSERT_EQ(e.ImportPDFPage(1), 2);
         },
         2, 1},
        {"after another file",
         [&](PdfEngine& e) {
           ASSERT_GE(e.OpenImportFile(dir.file("other.pdf")), 0);
           ASSERT_EQ(e.ImportPDFFile(1), 1);
           ASSERT_GE(e.OpenImportFile(dir.file("in.pdf")), 0);
           ASSERT_EQ(e.ImportPDFFile(2), 2);
         },
         2, 3},
    };
    for (const Run& run : runs) {
      SCOPED_TRACE(run.name);
      PdfEngine engine;
      engine.SetUseGlobalImpFiles(true);
      ASSERT_TRUE(engine.CreateNewPDF(dir.file("out.pdf")));
      ASSERT_GE(engine.OpenImportFile(dir.file("in.pdf")), 0);
      if (c.where == MediaBox) {
        // The page has no usable size: writers refuse it or copy it unchanged.
        EXPECT_FALSE(engine.GetInBBox(1, PdfEngine::MediaBox).has_value());
        double w = 0, h = 0;
        ASSERT_TRUE(engine.GetInShownSize(1, w, h));
        EXPECT_EQ(w, 612);
        EXPECT_EQ(h, 792);
      }
      ASSERT_NO_FATAL_FAILURE(run.build(engine));
      InspectedPdf inspected = closeAndInspect(engine, dir.file("out.pdf"));
      EXPECT_EQ(linkTargets(inspected), (std::vector<std::pair<int, int>>{{run.from, run.to}}));
      EXPECT_EQ(outlineLines(inspected), std::vector<std::string>{"There -> " + std::to_string(run.to)});
      EXPECT_EQ(inspected.namedDests, (std::vector<std::pair<std::string, int>>{{"there", run.to}}));

      QPDF out;
      out.setSuppressWarnings(true);
      out.processFile(dir.file("out.pdf").c_str());
      EXPECT_FALSE(out.anyWarnings());
      const std::string want = std::to_string(run.to) + " /XYZ " + wantDest + " 0";
      QPDFObjectHandle from = out.getAllPages().at(std::size_t(run.from - 1));
      QPDFObjectHandle link = from.getKey("/Annots").getArrayItem(0);
      EXPECT_EQ(destinationText(out, link.getKey("/Dest")), want);
      EXPECT_EQ(destinationText(out, out.getRoot().getKey("/Outlines").getKey("/First").getKey("/Dest")), want);
      EXPECT_EQ(destinationText(out, out.getRoot().getKey("/Names").getKey("/Dests").getKey("/Names").getArrayItem(1)),
                want);
      EXPECT_EQ(link.getKey("/Rect").unparse(),
                std::string("[ 10 10 ") + (c.where == LinkRect ? c.wantLeft : "60") + " 30 ]");
      if (c.where == MediaBox) {
        EXPECT_EQ(from.getKey("/MediaBox").unparse(), std::string("[ ") + c.wantLeft + " ]");
        PdfEngine again;
        ASSERT_GE(again.OpenImportFile(dir.file("out.pdf")), 0);
        EXPECT_FALSE(again.GetInBBox(run.from, PdfEngine::MediaBox).has_value());
      }
    }
  }
}

// Files typeset alike name their destinations alike ("X" in each): combined, each file's link
// leads to its own page.
TEST(EngineWholeNames, TheSameNameInTwoFilesLeadsToEachFilesOwnPage) {
  TempDir dir;
  FixtureOptions named;
  named.parts.namedDests = {{"X", 2}};
  named.parts.links = {{1, Box{10, 10, 60, 30}, 0, false, "X"}, {2, Box{10, 10, 60, 30}, 0, true, "X"}};
  writePdf(dir.file("a.pdf"), numberedPages(2), named);
  named.objectStreams = true;
  writePdf(dir.file("b.pdf"), numberedPages(3), named);
  PdfEngine engine;
  engine.SetUseGlobalImpFiles(true);
  ASSERT_TRUE(engine.CreateNewPDF(dir.file("out.pdf")));
  for (const char* file : {"a.pdf", "b.pdf"}) {
    ASSERT_GE(engine.OpenImportFile(dir.file(file)), 0);
    ASSERT_GE(engine.ImportPDFFile(engine.GetPageCount() + 1), 2);
  }
  InspectedPdf pdf = closeAndInspect(engine, dir.file("out.pdf"));
  EXPECT_EQ(linkTargets(pdf), (std::vector<std::pair<int, int>>{{1, 2}, {2, 2}, {3, 4}, {4, 4}}));
  // The output's own name goes to the file that came first.
  EXPECT_EQ(pdf.namedDests, (std::vector<std::pair<std::string, int>>{{"X", 2}}));
}

// Content that is not a stream draws nothing; copied as it was, it fails the output's check.
// Every copy of such a page, whole or again, holds its streams alone and shows what they show,
// in files of our own and of other writers (fonts, images, object streams).
TEST(EngineWholeContents, ContentsThatAreNotStreamsAreLeftOut) {
  TempDir dir;
  // Each input, and a file of its pages with their streams alone.
  std::vector<std::pair<std::string, std::string>> inputs{{dir.file("raw.pdf"), dir.file("raw_streams.pdf")}};
  ASSERT_TRUE(writeFile(inputs[0].first, contentsNotStreamsPdf()));
  ASSERT_TRUE(writeFile(inputs[0].second, contentsNotStreamsPdf(true)));
  const std::string gs = dir.file("gs.pdf");
  ASSERT_TRUE(writeGhostscriptJob(gs, 3)) << "Ghostscript is needed";
  std::vector<std::string> written{gs};
  for (const OtherWriter& w : otherWriters()) {
    if (w.name == "Ghostscript") continue;
    ASSERT_TRUE(rewriteWith(w, gs, written.emplace_back(dir.file(w.name + ".pdf")))) << w.name << " is needed";
  }
  for (const std::string& file : written) {
    withNullContents(file, file + ".null.pdf");
    inputs.emplace_back(file + ".null.pdf", file);
  }
  for (const auto& [input, shown] : inputs) {
    SCOPED_TRACE(input);
    ASSERT_FALSE(qpdfCheck(input)) << "the input holds no content that is not a stream";
    const std::string out = dir.file("out.pdf");
    PdfEngine engine;
    ASSERT_TRUE(engine.CreateNewPDF(out));
    ASSERT_GE(engine.OpenImportFile(input), 0) << engine.LastError();
    const int pages = engine.GetInPageCount();
    ASSERT_EQ(engine.ImportPDFFile(1), pages) << engine.LastError();
    for (int p = 1; p <= pages; ++p) ASSERT_GT(engine.ImportPDFPage(p), 0) << engine.LastError();
    closeAndInspect(engine, out);
    for (int p = 1; p <= 2 * pages; ++p) {
      SCOPED_TRACE(p);
      const RenderedPage before = renderPage(shown, (p - 1) % pages + 1), after = renderPage(out, p);
      ASSERT_TRUE(before.ok() && after.ok());
      EXPECT_TRUE(after.rgb == before.rgb);
    }
  }
}

namespace {

// Three pages of a form whose widgets share appearances: on every page a text field shows
// stream A, which is also its icon (/MK /I), and a button shows stream B. Two streams in all.
void writeSharedAppearances(TempDir& dir, const std::string& path) {
  writeEditedNumbered(dir, path, 3, [](QPDF& pdf, std::vector<QPDFObjectHandle>& pages) {
    auto appearance = [&](const std::string& content) {
      QPDFObjectHandle s = QPDFObjectHandle::newStream(&pdf, content);
      s.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
      s.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
      s.getDict().replaceKey("/BBox", QPDFObjectHandle::parse("[0 0 100 20]"));
      return s;
    };
    QPDFObjectHandle a = appearance("0 0 1 rg 0 0 100 20 re f\n");
    QPDFObjectHandle b = appearance("1 0 0 rg 0 0 100 20 re f\n");
    QPDFObjectHandle fields = QPDFObjectHandle::newArray();
    for (std::size_t i = 0; i < pages.size(); ++i) {
      const std::string n = std::to_string(i + 1);
      QPDFObjectHandle text = pdf.makeIndirectObject(
          QPDFObjectHandle::parse("<< /Type /Annot /Subtype /Widget /FT /Tx /F 4 /Rect [50 700 150 720] /T (text" + n +
                                  ") /V (value " + n + ") >>"));
      text.replaceKey("/AP", QPDFObjectHandle::parse("<< >>"));
      text.getKey("/AP").replaceKey("/N", a);
      text.replaceKey("/MK", QPDFObjectHandle::parse("<< >>"));
      text.getKey("/MK").replaceKey("/I", a);
      QPDFObjectHandle button = pdf.makeIndirectObject(QPDFObjectHandle::parse(
          "<< /Type /Annot /Subtype /Widget /FT /Btn /Ff 65536 /F 4 /Rect [50 650 150 670] /T (button" + n + ") >>"));
      button.replaceKey("/AP", QPDFObjectHandle::parse("<< >>"));
      button.getKey("/AP").replaceKey("/N", b);
      for (auto w : {text, button}) {
        w.replaceKey("/P", pages[i]);
        fields.appendItem(w);
      }
      pages[i].replaceKey("/Annots", QPDFObjectHandle::newArray({text, button}));
    }
    QPDFObjectHandle form = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
    form.replaceKey("/Fields", fields);
    form.replaceKey("/DA", QPDFObjectHandle::newString("/Helv 0 Tf 0 g"));
    pdf.getRoot().replaceKey("/AcroForm", form);
  });
}

// Per page, each widget's field name, value and the object numbers of its /AP /N and /MK /I
// (0 for none), read back.
struct WidgetRead {
  std::string name, value;
  int normal = 0, icon = 0, annot = 0;
};
std::vector<std::vector<WidgetRead>> readWidgets(const std::string& path) {
  QPDF pdf;
  pdf.setSuppressWarnings(true);
  pdf.processFile(path.c_str());
  std::vector<std::vector<WidgetRead>> out;
  for (auto page : pdf.getAllPages()) {
    auto& row = out.emplace_back();
    QPDFObjectHandle annots = page.getKey("/Annots");
    if (!annots.isArray()) continue;
    for (auto a : annots.aitems()) {
      WidgetRead w;
      w.annot = a.getObjectID();
      if (a.getKey("/T").isString()) w.name = a.getKey("/T").getUTF8Value();
      if (a.getKey("/V").isString()) w.value = a.getKey("/V").getUTF8Value();
      QPDFObjectHandle n = a.getKey("/AP").getKey("/N");
      if (n.isStream()) w.normal = n.getObjectID();
      QPDFObjectHandle i = a.getKey("/MK").getKey("/I");
      if (i.isStream()) w.icon = i.getObjectID();
      row.push_back(w);
    }
  }
  return out;
}

}  // namespace

// Widgets sharing appearances in the input share them in the output, however the pages are
// ordered or copied again; each copy of a page still has annotations and fields of its own.
TEST(EngineWholeForms, WidgetsKeepTheirAppearancesShared) {
  TempDir dir;
  const std::string in = dir.file("form.pdf");
  writeSharedAppearances(dir, in);
  PdfEngine engine;
  ASSERT_TRUE(engine.CreateNewPDF(dir.file("out.pdf")));
  ASSERT_GE(engine.OpenImportFile(in), 0);
  // Reversed, then the last page again.
  for (int page : {3, 2, 1, 3}) ASSERT_GE(engine.ImportPDFPage(page), 1);
  InspectedPdf inspected = closeAndInspect(engine, dir.file("out.pdf"));
  std::string report;
  EXPECT_TRUE(qpdfCheck(dir.file("out.pdf"), &report)) << report;
  auto pages = readWidgets(dir.file("out.pdf"));
  ASSERT_EQ(pages.size(), 4u);
  std::set<int> streams, annots;
  const std::vector<int> from = {3, 2, 1, 3};
  for (std::size_t p = 0; p < pages.size(); ++p) {
    SCOPED_TRACE(p + 1);
    ASSERT_EQ(pages[p].size(), 2u);
    const WidgetRead& text = pages[p][0];
    const WidgetRead& button = pages[p][1];
    // The field's value stays; a copy of a page brings a field renamed apart.
    EXPECT_EQ(text.value, "value " + std::to_string(from[p]));
    EXPECT_EQ(text.name.rfind("text" + std::to_string(from[p]), 0), 0u) << text.name;
    ASSERT_NE(text.normal, 0);
    ASSERT_NE(button.normal, 0);
    EXPECT_EQ(text.icon, text.normal);
    streams.insert({text.normal, button.normal});
    EXPECT_TRUE(annots.insert(text.annot).second);
    EXPECT_TRUE(annots.insert(button.annot).second);
  }
  // As in the input: two appearance streams.
  EXPECT_EQ(streams.size(), 2u);
  EXPECT_EQ(inspected.fieldNames.size(), 8u);
  // They show as before on every page.
  for (int p = 1; p <= 4; ++p) {
    SCOPED_TRACE(p);
    RenderedPage got = renderPage(dir.file("out.pdf"), p, 36), want = renderPage(in, from[p - 1], 36);
    ASSERT_TRUE(got.ok());
    EXPECT_EQ(got.rgb, want.rgb);
  }
}

// A form asking the viewer to draw its fields, its text field "Carol" without appearance: a
// template of the page prints the value, and a whole copy of the page made after still asks,
// with no appearance made for the field, so the viewer shows it as on the input.
TEST(EngineWholeForms, AFormAskingTheViewerPrintsOnTemplatesAndGoesOnAsking) {
  TempDir dir;
  const std::string in = dir.file("form.pdf"), out = dir.file("out.pdf");
  writeEditedNumbered(dir, in, 2, [](QPDF& q, std::vector<QPDFObjectHandle>&) { testsupport::addSpreadForm(q, true); });
  PdfEngine engine;
  ASSERT_TRUE(engine.CreateNewPDF(out));
  ASSERT_GE(engine.OpenImportFile(in), 0);
  ASSERT_TRUE(placedOnItsOwnPage(engine, 1));
  ASSERT_EQ(engine.ImportPDFPage(1), 2);
  ASSERT_TRUE(engine.CloseFile());
  std::string report;
  EXPECT_TRUE(qpdfCheck(out, &report)) << report;
  EXPECT_NE(extractText(out, 1).find("Carol"), std::string::npos) << extractText(out, 1);

  QPDF q;
  q.processFile(out.c_str());
  QPDFObjectHandle asks = q.getRoot().getKey("/AcroForm").getKey("/NeedAppearances");
  EXPECT_TRUE(asks.isBool() && asks.getBoolValue());
  int carols = 0;
  QPDFObjectHandle copied = q.getAllPages().at(1);
  for (QPDFObjectHandle annot : copied.getKey("/Annots").aitems()) {
    if (annot.getKey("/T").isString() && annot.getKey("/T").getUTF8Value() == "carol") {
      ++carols;
      EXPECT_FALSE(annot.hasKey("/AP")) << annot.getKey("/AP").unparse();
    }
  }
  EXPECT_EQ(carols, 1);
  const RenderedPage got = renderPage(out, 2, 36), want = renderPage(in, 1, 36);
  ASSERT_TRUE(got.ok());
  EXPECT_TRUE(got.rgb == want.rgb);
}

namespace {

// Four pages sharing one resource dictionary: /F1 and /GS1 drawn on odd pages, /F2 and the
// image /Im1 on even ones, /Unused by none; a fifth with a dictionary of its own listing a font
// it does not use. With `unreadable`, page 3 also draws a form, drawing with
// the shared dictionary, whose data is under a filter no reader knows.
void writeSharedResources(const std::string& path, bool unreadable) {
  QPDF pdf;
  pdf.emptyPDF();
  auto font = [&](const char* base) {
    return pdf.makeIndirectObject(QPDFObjectHandle::parse(std::string("<< /Type /Font /Subtype /Type1 /BaseFont /") +
                                                          base + " /Encoding /WinAnsiEncoding >>"));
  };
  QPDFObjectHandle image = QPDFObjectHandle::newStream(&pdf, std::string(3, '\x80'));
  image.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
  image.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
  for (const char* k : {"/Width", "/Height", "/BitsPerComponent"})
    image.getDict().replaceKey(k, QPDFObjectHandle::newInteger(k[1] == 'B' ? 8 : 1));
  image.getDict().replaceKey("/ColorSpace", QPDFObjectHandle::newName("/DeviceRGB"));
  QPDFObjectHandle shared = pdf.makeIndirectObject(
      QPDFObjectHandle::parse("<< /Font << >> /XObject << >> /ExtGState << /GS1 << /ca 0.5 >> >> >>"));
  shared.getKey("/Font").replaceKey("/F1", font("Helvetica"));
  shared.getKey("/Font").replaceKey("/F2", font("Courier"));
  shared.getKey("/Font").replaceKey("/Unused", font("Times-Roman"));
  shared.getKey("/XObject").replaceKey("/Im1", image);
  if (unreadable) {
    QPDFObjectHandle form = QPDFObjectHandle::newStream(&pdf, "garbled");
    form.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
    form.getDict().replaceKey("/BBox", QPDFObjectHandle::parse("[0 0 10 10]"));
    form.getDict().replaceKey("/Filter", QPDFObjectHandle::newName("/NoSuchDecode"));
    shared.getKey("/XObject").replaceKey("/Fm1", form);
  }
  QPDFObjectHandle own = QPDFObjectHandle::parse("<< /Font << >> >>");
  own.getKey("/Font").replaceKey("/F1", font("Helvetica-Bold"));
  own.getKey("/Font").replaceKey("/F9", font("Symbol"));
  QPDFPageDocumentHelper helper(pdf);
  for (int n = 1; n <= 5; ++n) {
    std::string content =
        n == 5 || n % 2
            ? "q /GS1 gs BT /F1 24 Tf 72 700 Td (Page " + std::to_string(n) + ") Tj ET Q\n"
            : "BT /F2 24 Tf 72 700 Td (Page " + std::to_string(n) + ") Tj ET q 100 0 0 100 72 500 cm /Im1 Do Q\n";
    if (unreadable && n == 3) content += "/Fm1 Do\n";
    QPDFObjectHandle stream = QPDFObjectHandle::newStream(&pdf, content);
    QPDFObjectHandle page =
        pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 595 842] >>"));
    page.replaceKey("/Contents", stream);
    page.replaceKey("/Resources", n == 5 ? own : shared);
    helper.addPage(QPDFPageObjectHelper(page), false);
  }
  QPDFWriter w(pdf, path.c_str());
  w.setStaticID(true);
  w.write();
}

// The names listed under `kind` in page `page`'s resources, read back.
std::set<std::string> resourceNames(const std::string& path, int page, const std::string& kind) {
  QPDF pdf;
  pdf.processFile(path.c_str());
  std::set<std::string> names;
  QPDFObjectHandle p = pdf.getAllPages().at(page - 1);
  QPDFObjectHandle listed = p.getKey("/Resources").getKey(kind);
  if (listed.isDictionary())
    for (const auto& key : listed.getKeys()) names.insert(key);
  return names;
}

}  // namespace

namespace {

// One resource dictionary, every kind of it a dictionary of its own, listing a resource for
// every way content names one; page 1 draws by the case's way, page 2 nothing of it. Shared
// by both pages, or (`ownDictionaries`) each page with a dictionary of its own that lists the
// same kinds.
struct DrawnWay {
  const char* name;
  std::vector<std::string> streams;  // page 1's content
  std::string annotation;            // on page 1, "" for none; "APPEARANCE" stands for its stream
  std::string appearance;
  std::vector<std::pair<std::string, std::string>> kept;  // (kind, name) the output still lists
  std::vector<std::pair<std::string, std::string>> dropped;
  // Its input page prints nothing (content hidden in a layer that is off, an icon no viewer
  // draws): the same picture then proves only that nothing came back.
  bool blank = false;
};

void writeDrawnEveryWay(const std::string& path, const DrawnWay& way, bool ownDictionaries) {
  QPDF pdf;
  pdf.emptyPDF();
  auto object = [&](const std::string& text) { return pdf.makeIndirectObject(QPDFObjectHandle::parse(text)); };
  const std::string form = "<< /Type /XObject /Subtype /Form /BBox [0 0 300 300] >>";
  const std::string red = "<< /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [1 0 0] /N 1 >>";
  const std::string white = "<< /FunctionType 2 /Domain [0 1] /C0 [1 1 1] /C1 [1 1 1] /N 1 >>";
  std::map<std::string, QPDFObjectHandle> kinds;
  for (const char* kind : {"/XObject", "/Font", "/Shading", "/ColorSpace", "/Pattern", "/ExtGState", "/Properties"})
    kinds[kind] = object("<< >>");
  auto add = [&](const char* kind, const char* name, QPDFObjectHandle value) { kinds[kind].replaceKey(name, value); };
  const std::string redPixel("\xff\x00\x00", 3);
  add("/XObject", "/Im1",
      streamWith(pdf, redPixel,
                 "<< /Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceRGB "
                 "/BitsPerComponent 8 >>"));
  add("/XObject", "/Fm1", streamWith(pdf, "1 0 0 rg 0 0 10 10 re f", "<< /Subtype /Form /BBox [0 0 10 10] >>"));
  add("/XObject", "/Fm2", streamWith(pdf, "1 g 0 0 300 300 re f", form));
  add("/Font", "/F1", object("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"));
  // Its glyph draws the image with the resources of the page showing it.
  add("/Font", "/T3",
      object("<< /Type /Font /Subtype /Type3 /FontBBox [0 0 100 100] /FontMatrix [0.01 0 0 0.01 0 0] "
             "/FirstChar 97 /LastChar 97 /Widths [100] /Encoding << /Differences [97 /a] >> >>"));
  kinds["/Font"].getKey("/T3").replaceKey("/CharProcs", QPDFObjectHandle::parse("<< >>"));
  kinds["/Font"]
      .getKey("/T3")
      .getKey("/CharProcs")
      .replaceKey("/a", streamWith(pdf, "100 0 d0 q 100 0 0 100 0 0 cm /Im1 Do Q", "<< >>"));
  add("/Shading", "/Sh1",
      object("<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 300 0] /Function " + red +
             " /Extend [true true] >>"));
  add("/Shading", "/Sh2",
      object("<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 300 0] /Function " + white +
             " /Extend [true true] >>"));
  add("/ColorSpace", "/CS1", QPDFObjectHandle::parse("[/Separation /Red /DeviceRGB " + red + "]"));
  add("/ColorSpace", "/PCS", QPDFObjectHandle::parse("[/Pattern /DeviceRGB]"));
  add("/ColorSpace", "/CSi", QPDFObjectHandle::parse("[/Indexed /DeviceRGB 0 <FF0000>]"));
  // Used without being named: grey and RGB colours are set in it.
  add("/ColorSpace", "/DefaultRGB", QPDFObjectHandle::parse("[/CalRGB << /WhitePoint [0.9505 1 1.089] >>]"));
  const std::string tile = "/Type /Pattern /PatternType 1 /TilingType 1 /BBox [0 0 10 10] /XStep 10 /YStep 10 ";
  add("/Pattern", "/P1", streamWith(pdf, "1 0 0 rg 0 0 10 10 re f", "<< " + tile + "/PaintType 1 /Resources << >> >>"));
  add("/Pattern", "/P2", streamWith(pdf, "0 0 10 10 re f", "<< " + tile + "/PaintType 2 /Resources << >> >>"));
  add("/Pattern", "/P3",
      object("<< /Type /Pattern /PatternType 2 /Shading << /ShadingType 2 /ColorSpace /DeviceRGB "
             "/Coords [0 0 300 0] /Function " +
             red + " /Extend [true true] >> >>"));
  // Soft masks whose groups draw, with the page's resources, a white form or a white shading.
  const std::string group =
      "<< /Type /XObject /Subtype /Form /BBox [0 0 300 300] /Group << /S /Transparency "
      "/CS /DeviceRGB >> >>";
  for (auto [gs, drawn] : {std::pair{"/GSf", "/Fm2 Do"}, std::pair{"/GSs", "/Sh2 sh"}}) {
    QPDFObjectHandle state = object("<< /Type /ExtGState /SMask << /S /Luminosity >> >>");
    state.getKey("/SMask").replaceKey("/G", streamWith(pdf, drawn, group));
    add("/ExtGState", gs, state);
  }
  QPDFObjectHandle layer = object("<< /Type /OCG /Name (Hidden) >>");
  add("/Properties", "/MC0", layer);
  pdf.getRoot().replaceKey("/OCProperties", QPDFObjectHandle::parse("<< /OCGs [] /D << /OFF [] >> >>"));
  pdf.getRoot().getKey("/OCProperties").getKey("/OCGs").appendItem(layer);
  pdf.getRoot().getKey("/OCProperties").getKey("/D").getKey("/OFF").appendItem(layer);
  QPDFObjectHandle shared = object("<< >>");
  for (auto& [kind, dict] : kinds) shared.replaceKey(kind, dict);

  QPDFPageDocumentHelper helper(pdf);
  for (int n = 1; n <= 2; ++n) {
    QPDFObjectHandle page = object("<< /Type /Page /MediaBox [0 0 300 300] >>");
    QPDFObjectHandle contents = QPDFObjectHandle::newArray();
    for (const auto& part : n == 1 ? way.streams : std::vector<std::string>{"0 0 1 1 re f\n"})
      contents.appendItem(streamWith(pdf, part, "<< >>"));
    page.replaceKey("/Contents", contents);
    page.replaceKey("/Resources", ownDictionaries ? shared.shallowCopy() : shared);
    if (n == 1 && !way.annotation.empty()) {
      QPDFObjectHandle annot = object(way.annotation);
      // Without resources of its own: it draws with the page's.
      QPDFObjectHandle shown = streamWith(pdf, way.appearance, "<< /Subtype /Form /BBox [0 0 100 100] >>");
      if (annot.hasKey("/MK")) annot.getKey("/MK").replaceKey("/I", shown);
      else annot.getKey("/AP").replaceKey("/N", shown);
      page.replaceKey("/Annots", QPDFObjectHandle::newArray({annot}));
    }
    helper.addPage(QPDFPageObjectHelper(page), false);
  }
  QPDFWriter w(pdf, path.c_str());
  w.setStaticID(true);
  w.write();
}

}  // namespace

// A page kept from a dictionary it shares with a page left out prints as it did whatever way
// its content names what it draws, and keeps what it names; a name its content holds only in a
// string or a comment keeps nothing. Each dictionary shared whole, and each kind of it shared by
// pages with dictionaries of their own.
TEST(EngineWholeResources, PagesLeftOutTakeWhatOnlyTheyUsedDrawnEveryWay) {
  const std::string square = " 50 50 100 100 re f\n";
  const std::string widget =
      "<< /Type /Annot /Subtype /Widget /FT /Btn /Ff 65536 /T (b) /Rect [50 50 150 150] /F 4 "
      "/MK << >> /AP << /N << >> >> >>";
  const std::vector<DrawnWay> ways = {
      {"Do of an image",
       {"q 100 0 0 100 50 50 cm /Im1 Do Q\n"},
       "",
       "",
       {{"/XObject", "/Im1"}},
       {{"/XObject", "/Fm1"}}},
      {"Do of a form", {"q 10 0 0 10 50 50 cm /Fm1 Do Q\n"}, "", "", {{"/XObject", "/Fm1"}}, {{"/XObject", "/Im1"}}},
      {"Tf", {"BT /F1 48 Tf 20 100 Td (Hello) Tj ET\n"}, "", "", {{"/Font", "/F1"}}, {{"/Font", "/T3"}}},
      {"sh", {"q 50 50 100 100 re W n /Sh1 sh Q\n"}, "", "", {{"/Shading", "/Sh1"}}, {{"/Shading", "/Sh2"}}},
      {"cs and sc", {"/CS1 cs 1 sc" + square}, "", "", {{"/ColorSpace", "/CS1"}}, {{"/ColorSpace", "/CSi"}}},
      {"CS and SCN", {"/CS1 CS 1 SCN 20 w 50 50 m 200 200 l S\n"}, "", "", {{"/ColorSpace", "/CS1"}}, {}},
      {"a tiling pattern", {"/Pattern cs /P1 scn" + square}, "", "", {{"/Pattern", "/P1"}}, {{"/Pattern", "/P2"}}},
      {"a tiling pattern stroked",
       {"/Pattern CS /P1 SCN 20 w 50 50 m 200 200 l S\n"},
       "",
       "",
       {{"/Pattern", "/P1"}},
       {{"/Pattern", "/P3"}}},
      {"a pattern after its colour",
       {"/PCS cs 1 0 0 /P2 scn" + square},
       "",
       "",
       {{"/Pattern", "/P2"}, {"/ColorSpace", "/PCS"}},
       {{"/Pattern", "/P1"}}},
      {"a shading pattern", {"/Pattern cs /P3 scn" + square}, "", "", {{"/Pattern", "/P3"}}, {{"/Pattern", "/P1"}}},
      {"a soft mask drawing a form",
       {"q /GSf gs 1 0 0 rg" + square + "Q\n"},
       "",
       "",
       {{"/ExtGState", "/GSf"}, {"/XObject", "/Fm2"}},
       {{"/ExtGState", "/GSs"}, {"/Shading", "/Sh2"}}},
      {"a soft mask drawing a shading",
       {"q /GSs gs 1 0 0 rg" + square + "Q\n"},
       "",
       "",
       {{"/ExtGState", "/GSs"}, {"/Shading", "/Sh2"}},
       {{"/XObject", "/Fm2"}}},
      {"BDC with properties",
       {"/OC /MC0 BDC 1 0 0 rg" + square + "EMC\n"},
       "",
       "",
       {{"/Properties", "/MC0"}},
       {},
       true},
      {"an inline image's colour space",
       {std::string("q 100 0 0 100 50 50 cm BI /W 1 /H 1 /CS /CSi /BPC 8 ID ") + '\0' + " EI Q\n"},
       "",
       "",
       {{"/ColorSpace", "/CSi"}},
       {{"/ColorSpace", "/CS1"}}},
      {"Type 3 glyphs with the page's resources",
       {"BT /T3 100 Tf 50 50 Td (a) Tj ET\n"},
       "",
       "",
       {{"/Font", "/T3"}, {"/XObject", "/Im1"}},
       {{"/Font", "/F1"}}},
      {"an appearance without resources",
       {"0 0 1 1 re f\n"},
       "<< /Type /Annot /Subtype /Square /Rect [50 50 150 150] /F 4 /AP << >> >>",
       "q 10 0 0 10 0 0 cm /Fm1 Do Q",
       {{"/XObject", "/Fm1"}},
       {{"/XObject", "/Im1"}}},
      {"an /MK icon without resources",
       {"0 0 1 1 re f\n"},
       widget,
       "q 100 0 0 100 0 0 cm /Im1 Do Q",
       {{"/XObject", "/Im1"}},
       {{"/XObject", "/Fm1"}},
       true},
      {"a name with #xx escapes", {"q 100 0 0 100 50 50 cm /Im#31 Do Q\n"}, "", "", {{"/XObject", "/Im1"}}, {}},
      {"a name and its operator in two streams",
       {"q 100 0 0 100 50 50 cm /Im1", " Do Q\n"},
       "",
       "",
       {{"/XObject", "/Im1"}},
       {}},
      {"names in a string and a comment",
       {"BT /F1 12 Tf 20 20 Td (/Im1 Do /Sh1 sh) Tj ET % /Fm1 Do\n"},
       "",
       "",
       {{"/Font", "/F1"}},
       {{"/XObject", "/Im1"}, {"/XObject", "/Fm1"}, {"/Shading", "/Sh1"}}},
      {"a default colour space",
       {"1 0 0 rg" + square},
       "",
       "",
       {{"/ColorSpace", "/DefaultRGB"}},
       {{"/ColorSpace", "/CS1"}}},
  };
  TempDir dir;
  for (bool own : {false, true})
    for (const auto& way : ways) {
      SCOPED_TRACE(std::string(way.name) + (own ? ", dictionaries of their own" : ", one dictionary"));
      const std::string in = dir.file("in.pdf"), out = dir.file("out.pdf");
      writeDrawnEveryWay(in, way, own);
      PdfEngine engine;
      ASSERT_TRUE(engine.CreateNewPDF(out));
      ASSERT_GE(engine.OpenImportFile(in), 0);
      ASSERT_GE(engine.ImportPDFPage(1), 1) << engine.LastError();
      ASSERT_TRUE(engine.CloseFile()) << engine.LastError();
      engine.FreePDF();
      for (const auto& [kind, name] : way.kept) EXPECT_TRUE(resourceNames(out, 1, kind).count(name)) << kind << name;
      for (const auto& [kind, name] : way.dropped)
        EXPECT_FALSE(resourceNames(out, 1, kind).count(name)) << kind << name;
      RenderedPage got = renderPage(out, 1, 36), want = renderPage(in, 1, 36);
      ASSERT_TRUE(got.ok() && want.ok());
      // The input shows what it draws, so that the same picture proves something.
      if (!way.blank) {
        EXPECT_GT(want.darkestIn({0, 0, 300, 300}), 0) << "the input page prints nothing";
      }
      EXPECT_TRUE(got.rgb == want.rgb) << "page 1 prints otherwise";
    }
}

// Odd pages of a file whose pages share one resource dictionary leave out what only the even
// ones drew with; a page's own dictionary stays as it was, and a dictionary shared with a page
// whose content cannot be read keeps everything.
TEST(EngineWholeResources, PagesLeftOutTakeWhatOnlyTheyUsed) {
  TempDir dir;
  struct Case {
    const char* name;
    bool unreadable;
    std::set<std::string> fonts, xobjects;
  };
  const std::vector<Case> cases = {
      {"readable", false, {"/F1"}, {}},
      {"page 3 unreadable", true, {"/F1", "/F2", "/Unused"}, {"/Fm1", "/Im1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string in = dir.file(std::string(c.name) + ".pdf");
    const std::string out = dir.file(std::string(c.name) + "-odd.pdf");
    writeSharedResources(in, c.unreadable);
    PdfEngine engine;
    ASSERT_TRUE(engine.CreateNewPDF(out));
    ASSERT_GE(engine.OpenImportFile(in), 0);
    for (int page : {1, 3, 5}) ASSERT_GE(engine.ImportPDFPage(page), 1);
    ASSERT_TRUE(engine.CloseFile());
    engine.FreePDF();
    std::string report;
    EXPECT_TRUE(qpdfCheck(out, &report)) << report;
    for (int page : {1, 2}) {
      EXPECT_EQ(resourceNames(out, page, "/Font"), c.fonts);
      EXPECT_EQ(resourceNames(out, page, "/XObject"), c.xobjects);
      EXPECT_EQ(resourceNames(out, page, "/ExtGState"), (std::set<std::string>{"/GS1"}));
    }
    EXPECT_EQ(resourceNames(out, 3, "/Font"), (std::set<std::string>{"/F1", "/F9"}));
    // What the kept pages show is as before.
    if (!c.unreadable) {
      for (int page : {1, 3}) {
        RenderedPage got = renderPage(out, page == 1 ? 1 : 3, 36), want = renderPage(in, page == 1 ? 1 : 5, 36);
        ASSERT_TRUE(got.ok());
        EXPECT_EQ(got.rgb, want.rgb);
      }
    }
  }
  // Every page kept: the dictionary is not shared with a page left out, and stays whole.
  const std::string in = dir.file("readable.pdf");
  PdfEngine engine;
  ASSERT_TRUE(engine.CreateNewPDF(dir.file("all.pdf")));
  ASSERT_GE(engine.OpenImportFile(in), 0);
  for (int page : {4, 3, 2, 1}) ASSERT_GE(engine.ImportPDFPage(page), 1);
  ASSERT_TRUE(engine.CloseFile());
  EXPECT_EQ(resourceNames(dir.file("all.pdf"), 1, "/Font"), (std::set<std::string>{"/F1", "/F2", "/Unused"}));
}
