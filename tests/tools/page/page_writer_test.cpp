// The page writers on real files: outputs and their names, split folders, the separation.
#include "tools/page/page_writer.h"

#include <gtest/gtest.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <signal.h>
#include <sys/wait.h>

#include "common/progress.h"
#include "pdf/damaged_fixtures.h"
#include "pdf/pdf_engine.h"
#include "support/field_trees.h"
#include "support/fixtures.h"
#include "support/job_documents.h"
#include "support/other_writers.h"
#include "support/pdf_inspector.h"
#include "support/scripted_prompter.h"
#include "support/temp_dir.h"
#include "support/traced_child.h"
#include "tools/pagetools/writer_test_helpers.h"

using namespace testsupport;
using pagetest::source_order;

namespace {

class PageWriter : public ::testing::Test {
 protected:
  TempDir dir;
  PdfEngine pdf;
  ScriptedPrompter ui;
  common::Path out;

  bool select(const std::string& input, char code, const std::string& text, const std::string& sections = "2") {
    pageops::SelectSettings s;
    s.input = input;
    s.code = code;
    s.pages_text = text;
    s.sections = sections;
    return pageops::write_selected(s, pdf, ui, Progress::none(), out);
  }
};

TEST_F(PageWriter, WritesEachOperationBesideTheInput) {
  const std::string input = dir.file("brochure.Pdf");
  writePdf(input, pagetest::sized_pages(6));
  struct Case {
    char code;
    std::string text;
    const char* file;
    std::vector<int> order;
  };
  const std::vector<Case> cases = {
      {'s', "3,1", "brochure_Selected.pdf", {3, 1}},
      {'d', "2,5", "brochure_Deleted.pdf", {1, 3, 4, 6}},
      {'e', "", "brochure_Even.pdf", {2, 4, 6}},
      {'o', "", "brochure_Odd.pdf", {1, 3, 5}},
      {'r', "", "brochure_Reverse.pdf", {6, 5, 4, 3, 2, 1}},
      {'i', "", "brochure_Interleave.pdf", {1, 4, 2, 5, 3, 6}},
      {'c', "", "brochure_Calendar.pdf", {1, 2, 5, 6, 3, 4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    ASSERT_TRUE(select(input, c.code, c.text));
    EXPECT_EQ(out, common::Path(dir.file(c.file)));
    EXPECT_EQ(source_order(inspectPdf(out.string())), c.order);
    EXPECT_TRUE(qpdfCheck(out.string()));
  }
  EXPECT_TRUE(ui.messages.empty());
  // An existing output is replaced.
  ASSERT_TRUE(select(input, 's', "6"));
  EXPECT_EQ(source_order(inspectPdf(dir.file("brochure_Selected.pdf"))), std::vector<int>{6});
}

std::vector<std::string> outline_lines(const InspectedPdf& pdf) {
  std::vector<std::string> lines;
  for (const auto& o : pdf.outlines)
    lines.push_back(std::string(std::size_t(o.depth) * 2, ' ') + o.title + " -> " + std::to_string(o.page));
  return lines;
}

std::vector<std::pair<int, int>> link_targets(const InspectedPdf& pdf) {
  std::vector<std::pair<int, int>> links;
  for (const auto& l : pdf.links) links.emplace_back(l.page, l.target);
  return links;
}

// Bookmarks "Chapter 1" -> 1 ("Section" -> 3), "Chapter 2" -> 4; links 1 -> 3, 2 -> 4,
// 3 -> "end" (4); labels i, ii, 1, 2; a form field on page 2.
TEST_F(PageWriter, BookmarksAndLinksFollowTheSurvivingPages) {
  const std::string input = writeStructuredPdf(dir.file("book.pdf"));
  ASSERT_TRUE(select(input, 's', "3,4,1"));
  InspectedPdf r = inspectPdf(out.string());
  EXPECT_EQ(outline_lines(r), (std::vector<std::string>{"Chapter 1 -> 3", "  Section -> 1", "Chapter 2 -> 2"}));
  EXPECT_EQ(link_targets(r), (std::vector<std::pair<int, int>>{{1, 2}, {3, 1}}));
  EXPECT_EQ(r.pageLabels, (std::vector<std::string>{"1", "2", "i"}));
  EXPECT_TRUE(r.fieldNames.empty());

  ASSERT_TRUE(select(input, 'd', "2"));
  r = inspectPdf(out.string());
  EXPECT_EQ(outline_lines(r), (std::vector<std::string>{"Chapter 1 -> 1", "  Section -> 2", "Chapter 2 -> 3"}));
  EXPECT_EQ(link_targets(r), (std::vector<std::pair<int, int>>{{1, 2}, {2, 3}}));
  EXPECT_EQ(r.namedDests, (std::vector<std::pair<std::string, int>>{{"end", 3}, {"start", 1}}));
  EXPECT_EQ(r.pageLabels, (std::vector<std::string>{"i", "1", "2"}));
  EXPECT_TRUE(r.fieldNames.empty());

  ASSERT_TRUE(select(input, 'd', "4"));
  r = inspectPdf(out.string());
  EXPECT_EQ(r.fieldNames, std::vector<std::string>{"name"});
  EXPECT_EQ(outline_lines(r), (std::vector<std::string>{"Chapter 1 -> 1", "  Section -> 3"}));
  EXPECT_TRUE(qpdfCheck(out.string()));

  // The separation writes whole pages too: all four are black and white here.
  std::vector<common::Path> written;
  ASSERT_TRUE(pageops::write_separated({input, false}, pdf, ui, Progress::none(), written));
  r = inspectPdf(dir.file("book_Black.pdf"));
  EXPECT_EQ(link_targets(r), (std::vector<std::pair<int, int>>{{1, 3}, {2, 4}, {3, 4}}));
  EXPECT_EQ(r.fieldNames, std::vector<std::string>{"name"});
}

// Files with and without each part, through every operation that picks pages, a page twice
// included.
TEST_F(PageWriter, EveryKindOfFileKeepsItsPartsThroughEveryOperation) {
  const std::vector<JobSource> sources = {
      {"A", 4, JobAll},    {"B", 4, 0}, {"C", 4, JobLabels}, {"D", 4, JobOutlines | JobNames | JobLinks},
      {"E", 4, JobFields},
  };
  struct Case {
    char code;
    std::string text, sections;
    bool last_page = false;
  };
  const std::vector<Case> cases = {{'s', "2,2", ""},    {'s', "4,1,1", ""}, {'s', "3-1,2", ""}, {'d', "2", ""},
                                   {'d', "1,4", ""},    {'r', "", ""},      {'e', "", ""},      {'i', "", "2"},
                                   {'i', "", "", true}, {'c', "", "1"}};
  for (const auto& source : sources) {
    const std::string input = writeJobPdf(dir.file(source.letter + ".pdf"), source);
    for (const auto& c : cases) {
      SCOPED_TRACE(source.letter + " " + c.code + " " + c.text);
      pageops::SelectSettings s;
      s.input = input;
      s.code = c.code;
      s.pages_text = c.text;
      s.sections = c.sections;
      s.last_page = c.last_page;  // the last page after every other: it comes three times
      ASSERT_TRUE(pageops::write_selected(s, pdf, ui, Progress::none(), out)) << ui.lastMessage();
      EXPECT_EQ(jobDocumentFaults(out.string(), sources), std::vector<std::string>{});
    }
  }
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(PageWriter, RefusalsLeaveAnOldOutputAlone) {
  const std::string input = dir.file("a.pdf");
  writePdf(input, pagetest::sized_pages(3));
  writeFile(dir.file("a_Selected.pdf"), "old");
  for (const char* text : {"4", "x", ""}) {
    ui.clearRecords();
    EXPECT_FALSE(select(input, 's', text)) << text;
    EXPECT_EQ(ui.messages.size(), 1u) << text;
    EXPECT_EQ(readFile(dir.file("a_Selected.pdf")), "old") << text;
  }
  EXPECT_EQ(ui.messages, std::vector<std::string>{"No page of a.pdf would remain."});
  EXPECT_FALSE(select(input, 'c', "", "1"));
  EXPECT_EQ(ui.lastMessage(), "Insufficient number of pages. a.pdf has 3 pages; calendar order needs an even number.");
  EXPECT_FALSE(fileExists(dir.file("a_Calendar.pdf")));

  makeNotPdf(dir.file("b.pdf"));
  EXPECT_FALSE(select(dir.file("b.pdf"), 'r', ""));
  EXPECT_EQ(ui.lastMessage(), "Unable to open b.pdf : the file is not a PDF or is damaged.");
  EXPECT_FALSE(fileExists(dir.file("b_Reverse.pdf")));
}

// The second half of a cairo job is refused with one message naming it, as a file that is no
// PDF is; pages whose /Contents hold more than streams come out reversed and odd, each page
// with its streams alone.
TEST_F(PageWriter, DamagedInputsAreRefusedOrWrittenClean) {
  const std::string gs = dir.file("gs.pdf"), cairo = dir.file("cairo.pdf"), tail = dir.file("ctail.pdf");
  ASSERT_TRUE(enginetest::writeGhostscriptJob(gs, 200)) << "Ghostscript is needed";
  ASSERT_TRUE(rewriteWith(otherWriter("cairo"), gs, cairo)) << "pdftocairo is needed";
  const std::string whole = readFile(cairo);
  ASSERT_TRUE(writeFile(tail, whole.substr(whole.size() / 2 - 1)));
  // Whatever the helpers left there, a refusal adds nothing.
  const std::vector<std::string> before = namesIn(dir.path());
  for (char code : {'r', 'o'}) {
    SCOPED_TRACE(code);
    ui.clearRecords();
    EXPECT_FALSE(select(tail, code, ""));
    EXPECT_EQ(ui.messages, std::vector<std::string>{"Unable to open ctail.pdf : the file is not a PDF or is damaged."});
    EXPECT_EQ(namesIn(dir.path()), before);
  }

  const std::string input = dir.file("contents.pdf");
  ASSERT_TRUE(writeFile(input, enginetest::contentsNotStreamsPdf()));
  struct Case {
    char code;
    const char* file;
    std::vector<int> order;
  };
  for (const Case& c : {Case{'r', "contents_Reverse.pdf", {4, 3, 2, 1}}, Case{'o', "contents_Odd.pdf", {1, 3}}}) {
    SCOPED_TRACE(c.file);
    ASSERT_TRUE(select(input, c.code, "")) << ui.lastMessage();
    std::string report;
    EXPECT_TRUE(qpdfCheck(out.string(), &report)) << report;
    // Pages 1 and 2 draw the blue square, page 2 the red one too; 3 and 4 draw nothing.
    std::vector<int> shown;
    for (int p = 1; p <= static_cast<int>(c.order.size()); ++p) {
      const RenderedPage page = renderPage(out.string(), p);
      shown.push_back(page.darkness(200, 200) > 0 ? 2 : page.darkness(70, 70) > 0 ? 1 : 0);
    }
    std::vector<int> expected;
    for (int from : c.order) expected.push_back(from <= 2 ? from : 0);
    EXPECT_EQ(shown, expected);
  }
}

// A page tree node whose /Resources is a reference to an object the file lacks (the root's are
// real): odd pages read page 1 first, reverse reads it last, after whole-page copies of the
// pages beside it; both refuse the job with the same words and write nothing.
TEST_F(PageWriter, ALostInheritedDictionaryIsOneVerdictWhicheverPageComesFirst) {
  const std::string page = "<< /Type /Page /MediaBox [0 0 300 300] /Contents 20 0 R ";
  const std::string square = "0 0 1 rg 20 20 100 100 re f";
  const std::string input = dir.file("in.pdf");
  ASSERT_TRUE(
      writeFile(input, enginetest::rawPdf({
                           {1, "<< /Type /Catalog /Pages 2 0 R >>"},
                           {2, "<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 4 /Resources << /ProcSet [/PDF] >> >>"},
                           {3, "<< /Type /Pages /Parent 2 0 R /Kids [4 0 R] /Count 1 /Resources 30 0 R >>"},
                           {4, page + "/Parent 3 0 R >>"},
                           {5, "<< /Type /Pages /Parent 2 0 R /Kids [6 0 R 7 0 R 8 0 R] /Count 3 >>"},
                           {6, page + "/Parent 5 0 R >>"},
                           {7, page + "/Parent 5 0 R >>"},
                           {8, page + "/Parent 5 0 R >>"},
                           {20, enginetest::streamObject(std::to_string(square.size()), square)},
                           {31, "null"},
                       })));
  const std::vector<std::string> before = namesIn(dir.path());
  for (char code : {'o', 'r'}) {
    SCOPED_TRACE(code);
    ui.clearRecords();
    EXPECT_FALSE(select(input, code, ""));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_NE(ui.messages[0].find("in.pdf is damaged (page 1's resources is missing)"), std::string::npos)
        << ui.messages[0];
    EXPECT_EQ(namesIn(dir.path()), before);
  }
}

// Fields nested deeper than any form: split into files refuses the job with one message and
// leaves no folder and no part of one, an earlier split of it kept as it was.
TEST_F(PageWriter, SplitRefusesFieldsNestedDeeperThanAnyForm) {
  const std::string input = dir.file("deep.pdf");
  writePdf(input, pagetest::sized_pages(6));
  {
    QPDF q;
    q.processFile(input.c_str());
    addFieldChain(q, 40);
    const std::string deeper = dir.file("deeper.pdf");
    QPDFWriter w(q, deeper.c_str());
    w.write();
  }
  std::filesystem::rename(dir.file("deeper.pdf"), input);
  const std::string folder = dir.file("Pages from deep");
  std::filesystem::create_directory(folder);
  ASSERT_TRUE(writeFile(folder + "/deep_1-3.pdf", "an earlier part"));
  ui.defaultAnswer = true;  // the earlier folder may go
  std::vector<common::Path> written;
  EXPECT_FALSE(pageops::write_split(pageops::SplitSettings{input, "3"}, pdf, ui, Progress::none(), written));
  EXPECT_TRUE(written.empty());
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_NE(ui.messages[0].find("deep.pdf is damaged"), std::string::npos) << ui.messages[0];
  EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"Pages from deep", "deep.pdf"}));
  EXPECT_EQ(namesIn(folder), std::vector<std::string>{"deep_1-3.pdf"});
  EXPECT_EQ(readFile(folder + "/deep_1-3.pdf"), "an earlier part");
}

TEST_F(PageWriter, DeletingNothingWritesACopyAndSaysSo) {
  const std::string input = dir.file("a.pdf");
  writePdf(input, pagetest::sized_pages(2));
  ASSERT_TRUE(select(input, 'd', ""));
  EXPECT_EQ(source_order(inspectPdf(out.string())), (std::vector<int>{1, 2}));
  EXPECT_EQ(ui.messages,
            std::vector<std::string>{"No page of a.pdf matched the page selection, so no page was changed."});
}

TEST_F(PageWriter, SplitsIntoAFolderAndReplacesItOnlyWhenAllowed) {
  const std::string input = dir.file("Brochure.pdf");
  writePdf(input, pagetest::sized_pages(7));
  const std::string folder = dir.file("Pages from Brochure");
  std::vector<common::Path> written;
  pageops::SplitSettings s{input, "3"};
  ASSERT_TRUE(pageops::write_split(s, pdf, ui, Progress::none(), written));
  ASSERT_EQ(written.size(), 3u);
  EXPECT_EQ(source_order(inspectPdf(folder + "/Brochure_1-3.pdf")), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(source_order(inspectPdf(folder + "/Brochure_7-7.pdf")), std::vector<int>{7});
  EXPECT_TRUE(ui.questions.empty());

  // Bad typed ranges are refused before the old folder is touched, and nothing is asked.
  s.spec = "1-90";
  EXPECT_FALSE(pageops::write_split(s, pdf, ui, Progress::none(), written));
  EXPECT_TRUE(ui.questions.empty());
  EXPECT_TRUE(fileExists(folder + "/Brochure_4-6.pdf"));

  // "No" keeps the folder; "Yes" replaces it with the new outputs only.
  s.spec = "S7";
  ui.answer(false);
  EXPECT_FALSE(pageops::write_split(s, pdf, ui, Progress::none(), written));
  EXPECT_EQ(ui.lastQuestion(), "Over write " + folder + " ?");
  EXPECT_TRUE(fileExists(folder + "/Brochure_4-6.pdf"));
  ui.answer(true);
  ASSERT_TRUE(pageops::write_split(s, pdf, ui, Progress::none(), written));
  EXPECT_FALSE(fileExists(folder + "/Brochure_4-6.pdf"));
  EXPECT_EQ(source_order(inspectPdf(folder + "/Brochure_7.pdf")), std::vector<int>{7});

  // A plain file where the folder goes is refused, not deleted.
  const std::string other = dir.file("Other.pdf");
  writePdf(other, pagetest::sized_pages(2));
  writeFile(dir.file("Pages from Other"), "keep me");
  ui.clearRecords();
  EXPECT_FALSE(pageops::write_split({other, "1"}, pdf, ui, Progress::none(), written));
  EXPECT_TRUE(ui.questions.empty());
  EXPECT_EQ(ui.messages, std::vector<std::string>{dir.file("Pages from Other") +
                                                  " is a file, not a folder: Other.pdf was not split."});
  EXPECT_EQ(readFile(dir.file("Pages from Other")), "keep me");
}

TEST_F(PageWriter, ASplitThatFailsPartWayKeepsTheOldFolder) {
  const std::string input = writeStructuredPdf(dir.file("Brochure.pdf"));
  const std::string folder = dir.file("Pages from Brochure");
  std::vector<common::Path> written;
  ASSERT_TRUE(pageops::write_split({input, "2"}, pdf, ui, Progress::none(), written));
  const std::string first = readFile(folder + "/Brochure_1-2.pdf");

  // The second file's name is too long for the file system: the first was already written.
  ui.answer(true);
  ui.clearRecords();
  const std::string spec = "1-1,2-2" + std::string(300, 'x');
  EXPECT_FALSE(pageops::write_split({input, spec}, pdf, ui, Progress::none(), written));
  EXPECT_EQ(ui.questions, std::vector<std::string>{"Over write " + folder + " ?"});
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_NE(ui.messages[0].find("the name is too long"), std::string::npos) << ui.messages[0];
  // The old folder is as it was, and nothing of the failed run is left.
  EXPECT_EQ(namesIn(folder), (std::vector<std::string>{"Brochure_1-2.pdf", "Brochure_3-4.pdf"}));
  EXPECT_EQ(readFile(folder + "/Brochure_1-2.pdf"), first);
  EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"Brochure.pdf", "Pages from Brochure"}));
}

TEST_F(PageWriter, SplitsByShapeOnTurnedPages) {
  const std::string input = dir.file("mix.pdf");
  FixturePage sideways = makePage(842, 595, 90);  // shown upright
  writePdf(input, {makePage(595, 842), makePage(842, 595), makePage(500, 500), sideways});
  std::vector<common::Path> written;
  ASSERT_TRUE(pageops::write_split({input, "PL"}, pdf, ui, Progress::none(), written));
  const InspectedPdf portrait = inspectPdf(dir.file("Pages from mix/mix_Portrait.pdf"));
  const InspectedPdf landscape = inspectPdf(dir.file("Pages from mix/mix_Landscape.pdf"));
  ASSERT_EQ(portrait.pageCount(), 3);
  ASSERT_EQ(landscape.pageCount(), 1);
  const InspectedPage& turned = portrait.pages[2];
  EXPECT_NEAR(turned.media.width(), 595, 0.01);
  EXPECT_NEAR(turned.media.height(), 842, 0.01);
  EXPECT_EQ(turned.rotate, 0);
  ASSERT_EQ(turned.leafForms().size(), 1u);
  // Turned a quarter clockwise, as a viewer shows /Rotate 90: the form fills the page.
  const Box lands = turned.leafForms()[0]->pageBox;
  EXPECT_NEAR(lands.left, 0, 0.01);
  EXPECT_NEAR(lands.bottom, 0, 0.01);
  EXPECT_NEAR(lands.right, 595, 0.01);
  EXPECT_NEAR(lands.top, 842, 0.01);
  const Matrix& m = turned.leafForms()[0]->matrix;
  EXPECT_NEAR(m.a, 0, 1e-6);
  EXPECT_NEAR(m.b, -1, 1e-6);

  // All pages upright: no landscape file, and the operator is told.
  const std::string upright = dir.file("up.pdf");
  writePdf(upright, pagetest::sized_pages(2));
  ASSERT_TRUE(pageops::write_split({upright, "P"}, pdf, ui, Progress::none(), written));
  EXPECT_EQ(written, std::vector<common::Path>{dir.file("Pages from up/up_Portrait.pdf")});
  EXPECT_FALSE(fileExists(dir.file("Pages from up/up_Landscape.pdf")));
  EXPECT_EQ(ui.lastMessage(), "up.pdf has no landscape page: up_Landscape.pdf was not written.");
}

// A pure-black page, a cyan hairline on white, a grey image page, a colour page; page i is
// 200 + 10·i points wide so an output page names its source.
void write_mixed(const std::string& path) {
  auto blank = [](int i) {
    FixturePage p = makePage(pagetest::width_of(i), 300);
    p.text = "Page " + std::to_string(i);
    return p;
  };
  FixturePage black = blank(1);
  black.rects.push_back({{50, 50, 150, 250}, Colour::cmyk(0, 0, 0, 1), {}});
  FixturePage hairline = blank(2);
  hairline.rawContent = "1 0 0 0 K 0.25 w 20 150.3 m 200 150.3 l S";
  FixturePage image = blank(3);
  image.rawContent = "q 150 0 0 200 50 50 cm BI /W 2 /H 2 /CS /G /BPC 8 ID \x20\x60\xa0\xe0 EI Q";
  FixturePage colour = blank(4);
  colour.rects.push_back({{50, 50, 150, 250}, Colour::rgb(1, 0, 0), {}});
  writePdf(path, {black, hairline, image, colour});
}

TEST_F(PageWriter, SeparatesGreyFromColourJudgingEachPageOnce) {
  const std::string input = dir.file("brochure.pdf");
  write_mixed(input);
  std::vector<common::Path> written;
  ASSERT_TRUE(pageops::write_separated({input, false}, pdf, ui, Progress::none(), written));
  EXPECT_EQ(written, (std::vector<common::Path>{dir.file("brochure_Black.pdf"), dir.file("brochure_Color.pdf")}));
  EXPECT_EQ(source_order(inspectPdf(dir.file("brochure_Black.pdf"))), (std::vector<int>{1, 3}));
  EXPECT_EQ(source_order(inspectPdf(dir.file("brochure_Color.pdf"))), (std::vector<int>{2, 4}));
  EXPECT_TRUE(qpdfCheck(dir.file("brochure_Black.pdf")));
  EXPECT_TRUE(ui.messages.empty());

  // With "Include Back" each leaf holds colour, so nothing is black: no black file, and the
  // one the first run wrote goes with the old pair.
  ASSERT_TRUE(pageops::write_separated({input, true}, pdf, ui, Progress::none(), written));
  EXPECT_EQ(written, std::vector<common::Path>{dir.file("brochure_Color.pdf")});
  EXPECT_FALSE(fileExists(dir.file("brochure_Black.pdf")));
  EXPECT_EQ(source_order(inspectPdf(dir.file("brochure_Color.pdf"))), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(ui.messages, std::vector<std::string>{
                             "No page of brochure.pdf is black and white: brochure_Black.pdf was not written."});
}

// Files in one folder as jobs come in: the same name again with other pages, and another job.
TEST_F(PageWriter, ASeparationRunAgainReplacesItsWholePairAndNoOtherJobs) {
  const std::string job = dir.file("job.pdf");
  std::vector<common::Path> written;
  auto separate = [&](const std::string& input) {
    ui.clearRecords();
    return pageops::write_separated({input, false}, pdf, ui, Progress::none(), written);
  };
  write_mixed(job);
  ASSERT_TRUE(separate(job));
  writeStructuredPdf(dir.file("other.pdf"));  // black text only
  ASSERT_TRUE(separate(dir.file("other.pdf")));
  const std::string other_black = readFile(dir.file("other_Black.pdf"));

  // The next job of that name is all colour: its colour file replaces the old one, and the old
  // black file (another job's pages) goes.
  FixturePage red = makePage(300, 300);
  red.rects.push_back({{0, 0, 300, 300}, Colour::cmyk(0, 1, 1, 0), {}});
  writePdf(job, {red, red, red});
  ASSERT_TRUE(separate(job));
  EXPECT_FALSE(fileExists(dir.file("job_Black.pdf")));
  EXPECT_EQ(inspectPdf(dir.file("job_Color.pdf")).pageCount(), 3);

  // Then one in black only: the colour file of the earlier job goes.
  writeStructuredPdf(job);
  ASSERT_TRUE(separate(job));
  EXPECT_FALSE(fileExists(dir.file("job_Color.pdf")));
  const InspectedPdf black = inspectPdf(dir.file("job_Black.pdf"));
  EXPECT_EQ(black.pageCount(), 4);
  EXPECT_EQ(black.pageLabels, (std::vector<std::string>{"i", "ii", "1", "2"}));

  // The other job's output was never touched, and no work file is left in the folder.
  EXPECT_EQ(readFile(dir.file("other_Black.pdf")), other_black);
  for (const std::string& name : namesIn(dir.path())) EXPECT_NE(name[0], '.') << name;
}

// A separation killed at each rename it makes (the test's own child), then the next job's
// separation in that folder: the pair is the one before whole or the new one whole, whoever
// wrote the new job, and nothing of the killed run is left.
TEST_F(PageWriter, ASeparationKilledAtAnyRenameLeavesOnePairWhole) {
  // The mixed pages in another order, as other programs write them, so each pair names its run.
  const std::string mixed = dir.file("mixed.pdf"), reversed = dir.file("reversed.pdf");
  write_mixed(mixed);
  {
    QPDF in;
    in.processFile(mixed.c_str());
    QPDFPageDocumentHelper pages(in);
    std::vector<QPDFPageObjectHelper> all = pages.getAllPages();
    for (auto& page : all) pages.removePage(page);
    for (auto it = all.rbegin(); it != all.rend(); ++it) pages.addPage(*it, false);
    QPDFWriter w(in, reversed.c_str());
    w.write();
  }
  struct Case {
    const char* writer;  // of the new job; "" for the mixed file with "Include Back"
    bool back;
  };
  const Case cases[] = {{"Ghostscript", false}, {"cairo", false}, {"MuPDF", false}, {"", true}};
  using Pair = std::pair<std::vector<int>, std::vector<int>>;  // black, colour; {-1} for none
  auto pairIn = [](const std::string& folder) {
    auto order = [&](const std::string& name) {
      const std::string p = folder + "/" + name;
      return fileExists(p) ? source_order(inspectPdf(p)) : std::vector<int>{-1};
    };
    return Pair{order("job_Black.pdf"), order("job_Color.pdf")};
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(*c.writer ? c.writer : "Include Back");
    const std::string next = dir.subdir(std::string("next ") + c.writer) + "/job.pdf";
    if (*c.writer) ASSERT_TRUE(rewriteWith(otherWriter(c.writer), reversed, next)) << c.writer << " is needed";
    else ASSERT_TRUE(writeFile(next, readFile(mixed)));

    // Each run in a folder of its own that holds the pair before, the next job beside it.
    int runs = 0;
    auto folderWithOldPair = [&] {
      const std::string folder = dir.subdir(std::string("run ") + c.writer + std::to_string(++runs));
      write_mixed(folder + "/job.pdf");
      std::vector<common::Path> written;
      EXPECT_TRUE(pageops::write_separated({folder + "/job.pdf", false}, pdf, ui, Progress::none(), written));
      EXPECT_TRUE(writeFile(folder + "/job.pdf", readFile(next)));
      return folder;
    };
    // The separation of the next job in `folder`, killed where `kill` says.
    auto separate = [&](const std::string& folder, const std::function<bool(const testsupport::Call&)>& kill) {
      return testsupport::traced(
          [] { return true; },
          [&] {
            PdfEngine engine;
            ScriptedPrompter prompter;
            std::vector<common::Path> written;
            return pageops::write_separated({folder + "/job.pdf", c.back}, engine, prompter, Progress::none(), written);
          },
          kill);
    };
    const std::string whole = folderWithOldPair();
    const Pair before = pairIn(whole);
    ASSERT_EQ(before, (Pair{{1, 3}, {2, 4}}));
    int renames = 0;
    const int status = separate(whole, [&](const testsupport::Call& call) {
      renames += call.entering && testsupport::isRename(call.nr);
      return false;
    });
    if (status == -1) GTEST_SKIP() << "a child of the test cannot be traced here";
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    const Pair after = pairIn(whole);
    ASSERT_NE(after, before);
    ASSERT_GE(renames, 2);

    // Killed on the way into each rename, and once the last is done.
    for (int at = 1; at <= renames + 1; ++at) {
      SCOPED_TRACE("rename " + std::to_string(at) + " of " + std::to_string(renames));
      const std::string folder = folderWithOldPair();
      int seen = 0;
      const int killed = separate(folder, [&](const testsupport::Call& call) {
        if (!testsupport::isRename(call.nr)) return false;
        seen += call.entering;
        return at <= renames ? call.entering && seen == at : !call.entering && seen == renames;
      });
      ASSERT_TRUE(WIFSIGNALED(killed) && WTERMSIG(killed) == SIGKILL) << "status " << killed;
      write_mixed(folder + "/other.pdf");
      std::vector<common::Path> written;
      ASSERT_TRUE(pageops::write_separated({folder + "/other.pdf", false}, pdf, ui, Progress::none(), written));
      EXPECT_EQ(pairIn(folder), at <= renames ? before : after);
      for (const std::string& name : namesIn(folder)) EXPECT_NE(name[0], '.') << name;
    }
  }
}

// The mixed pages as a shop gets them: object streams, page labels, one grey form drawn on two
// pages, a turned page under a crop box, and pages placed twice. Grey pages judged from their
// content and colour pages rendered sort as before.
TEST_F(PageWriter, SeparationSortsAShopFileAsItsPagesShow) {
  const std::string base = dir.file("base.pdf"), input = dir.file("shop.pdf");
  write_mixed(base);
  {
    QPDF shop;
    shop.processFile(base.c_str());
    auto pages = shop.getAllPages();
    auto form = QPDFObjectHandle::newStream(&shop, "0 0 0 0.4 k 0 0 20 20 re f 0.7 g BT /F1 6 Tf 2 2 Td (Proof) Tj ET");
    form.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    form.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
    form.getDict().replaceKey("/BBox", QPDFObjectHandle::parse("[0 0 20 20]"));
    for (int i : {0, 2}) {
      auto res = pages[i].getKey("/Resources");
      auto xobjects =
          res.getKey("/XObject").isDictionary() ? res.getKey("/XObject") : QPDFObjectHandle::newDictionary();
      xobjects.replaceKey("/Fm7", form);
      res.replaceKey("/XObject", xobjects);
      QPDFPageObjectHelper(pages[i]).addPageContents(QPDFObjectHandle::newStream(&shop, "q 1 0 0 1 10 10 cm /Fm7 Do Q"),
                                                     false);
    }
    pages[2].replaceKey("/Rotate", QPDFObjectHandle::newInteger(180));
    pages[2].replaceKey("/CropBox", QPDFObjectHandle::parse("[0 5 230 290]"));
    QPDFPageDocumentHelper helper(shop);
    helper.addPage(QPDFPageObjectHelper(pages[1]), false);
    helper.addPage(QPDFPageObjectHelper(pages[0]), false);
    shop.getRoot().replaceKey("/PageLabels", QPDFObjectHandle::parse("<< /Nums [0 << /S /r >> 2 << /S /D >>] >>"));
    QPDFWriter w(shop, input.c_str());
    w.setObjectStreamMode(qpdf_o_generate);
    w.write();
  }
  std::vector<common::Path> written;
  ASSERT_TRUE(pageops::write_separated({input, false}, pdf, ui, Progress::none(), written));
  const InspectedPdf black = inspectPdf(dir.file("shop_Black.pdf")), colour = inspectPdf(dir.file("shop_Color.pdf"));
  EXPECT_EQ(source_order(black), (std::vector<int>{1, 3, 1}));
  EXPECT_EQ(source_order(colour), (std::vector<int>{2, 4, 2}));
  EXPECT_EQ(black.pageLabels, (std::vector<std::string>{"i", "1", "4"}));
  EXPECT_EQ(colour.pageLabels, (std::vector<std::string>{"ii", "2", "3"}));
  EXPECT_TRUE(qpdfCheck(dir.file("shop_Black.pdf")));
  EXPECT_TRUE(qpdfCheck(dir.file("shop_Color.pdf")));
}

// Pages of text whose only colour is low down (a hairline in the last row, a point in the last
// corner of a turned page) are colour; colour the crop box cuts off is not shown and is not.
TEST_F(PageWriter, SeparationFindsColourLowOnAPage) {
  auto text_page = [](double width, double height, int rotate = 0) {
    FixturePage p = makePage(width, height, rotate);
    for (int line = 0; line < 40; ++line) p.text += "Line " + std::to_string(line) + " of a report set in black\n";
    p.textY = height - 30;
    p.fontSize = 10;
    return p;
  };
  using pagetest::width_of;
  FixturePage grey = text_page(width_of(1), 600);
  grey.rects.push_back({{20, 2, 200, 4}, Colour::gray(0.5), {}});
  FixturePage hairline = text_page(width_of(2), 600);
  hairline.rawContent = "0 1 0 0 K 0 w 10 0.5 m 200 0.5 l S";
  FixturePage corner = text_page(600, width_of(3), 90);  // shown as wide as page 3 should be
  corner.rects.push_back({{599, 0, 600, 1}, Colour::cmyk(1, 0, 0, 0), {}});
  FixturePage cut = text_page(width_of(4), 600);
  cut.crop = Box{0, 20, width_of(4), 600};
  cut.rects.push_back({{20, 0, 200, 15}, Colour::rgb(1, 0, 0), {}});
  const std::string input = dir.file("report.pdf");
  writePdf(input, {grey, hairline, corner, cut});
  std::vector<common::Path> written;
  ASSERT_TRUE(pageops::write_separated({input, false}, pdf, ui, Progress::none(), written));
  EXPECT_EQ(source_order(inspectPdf(dir.file("report_Black.pdf"))), (std::vector<int>{1, 4}));
  EXPECT_EQ(source_order(inspectPdf(dir.file("report_Color.pdf"))), (std::vector<int>{2, 3}));
}

TEST_F(PageWriter, SeparationOfAnOddCountJudgesTheLastPageAlone) {
  const std::string input = dir.file("odd.pdf");
  writePdf(input, pagetest::sized_pages(3));  // black text only
  std::vector<common::Path> written;
  ASSERT_TRUE(pageops::write_separated({input, true}, pdf, ui, Progress::none(), written));
  EXPECT_EQ(source_order(inspectPdf(dir.file("odd_Black.pdf"))), (std::vector<int>{1, 2, 3}));
  EXPECT_FALSE(fileExists(dir.file("odd_Color.pdf")));
  EXPECT_EQ(ui.messages, std::vector<std::string>{"No page of odd.pdf is in colour: odd_Color.pdf was not written."});
}

}  // namespace
