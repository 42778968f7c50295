// Whole-page import keeps bookmarks, links, named destinations, page labels and form fields of
// the pages that reach the output; templates keep what annotations show in print.
#include <algorithm>

#include "engine_test_helpers.h"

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
  for (int page : {1, 2}) {
    int t = engine.ImportPage(page);
    ASSERT_GE(t, 0);
    engine.Append();
    engine.SetPageWidth(engine.GetTemplWidth(t));
    engine.SetPageHeight(engine.GetTemplHeight(t));
    engine.PlaceTemplateEx(t, 0, 0, engine.GetTemplWidth(t), engine.GetTemplHeight(t));
  }
  InspectedPdf pdf = closeAndInspect(engine, dir.file("out.pdf"));
  EXPECT_NE(extractText(dir.file("out.pdf"), 2).find("Ada"), std::string::npos);
  EXPECT_NE(extractText(dir.file("out.pdf"), 2).find("Page 2"), std::string::npos);
  // A page without printable annotations is placed as before: one form, its own content.
  EXPECT_EQ(pdf.pages[0].xobjects.size(), 1u);
  EXPECT_TRUE(pdf.links.empty());
}

}  // namespace
