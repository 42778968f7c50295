// The stamp writer end to end: placement as a viewer shows the page, copies, gradients,
// opacity states, kept document parts and refusals.
#include "tools/add_text/stamp_writer.h"

#include <gtest/gtest.h>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <algorithm>
#include <functional>

#include "common/progress.h"
#include "pdf/damaged_fixtures.h"
#include "pdf/pdf_engine.h"
#include "support/fixtures.h"
#include "support/pdf_inspector.h"
#include "support/scripted_prompter.h"
#include "support/temp_dir.h"

using namespace testsupport;
using textstamp::StampSettings;

namespace {

// "Page 1" in Helvetica at 10 pt: P 667, a g e 556 each, space 278, 1 556 per 1000, with the
// pair "Pa" kerned by -39 when the line is drawn whole.
constexpr double kPage1Width = 31.30;

// Each test gets its own temporary folder, engine and prompter. dir has to stay declared before
// input and output_file, because members are initialised in order and both paths are built from
// it.
class StampWriter : public ::testing::Test {
 protected:
  // Positions in these tests are then plain points and need no conversion. The unit is a global,
  // so TearDown puts millimetres back for whatever test runs next in the same process.
  void SetUp() override { common::unit = "pt"; }
  void TearDown() override { common::unit = "mm"; }

  TempDir dir;
  PdfEngine pdf;
  ScriptedPrompter ui;
  std::string input = dir.file("proof.pdf");
  // No test hands this path to the writer. It is the name the writer is expected to choose for
  // proof.pdf, so a change in its naming breaks the tests that read the output.
  std::string output_file = dir.file("proof_text.pdf");
  common::Path out;

  // The other fields keep their defaults, which print "Page 1", "Page 2" and so on. Tests that
  // want bare text clear num_start.
  StampSettings settings() {
    StampSettings s;
    s.input = input;
    s.pg_no = "All";
    return s;
  }
  // A false result means the job was refused, and the reason is then the prompter's last message.
  // r may stay null when a test does not need the result.
  bool run(const StampSettings& s, textstamp::StampResult* r = nullptr) {
    return textstamp::write_text(s, pdf, ui, Progress::none(), out, r);
  }
};

TEST_F(StampWriter, AlignedStampsLandAsShownAtEveryRotation) {
  struct Case {
    int rotate;
    std::string align;
    double x, y, a, b;  // start of the baseline on the unrotated page, and its direction
  };
  // Page 400 x 600; the stamp anchored 50 from the shown left, 100 from the shown bottom.
  const double L = 50, C = 50 - kPage1Width / 2, R = 50 - kPage1Width;
  // The expected points are in the page's own unrotated space. With a rotation of 90 the shown
  // bottom is the page's right edge and the shown left is its bottom edge, so the anchor 50, 100
  // becomes x = 400 - 100 = 300, y = 50, and the text runs up the page. Centre and Right move the
  // start back along that direction by half a width, 15.65, or a whole one, 31.30.
  const std::vector<Case> cases = {
      {0, "Left", L, 100, 1, 0},          {0, "Centre", C, 100, 1, 0},          {0, "Right", R, 100, 1, 0},
      {90, "Left", 300, L, 0, 1},         {90, "Centre", 300, C, 0, 1},         {90, "Right", 300, R, 0, 1},
      {180, "Left", 400 - L, 500, -1, 0}, {180, "Centre", 400 - C, 500, -1, 0}, {180, "Right", 400 - R, 500, -1, 0},
      {270, "Left", 100, 600 - L, 0, -1}, {270, "Centre", 100, 600 - C, 0, -1}, {270, "Right", 100, 600 - R, 0, -1},
  };
  for (const auto& c : cases) {
    writePdf(input, {makePage(400, 600, c.rotate)});
    StampSettings s = settings();
    s.p_x = "50";
    s.p_y = "100";
    s.text_align = c.align;
    ASSERT_TRUE(run(s)) << ui.lastMessage();
    auto result = inspectPdf(output_file);
    ASSERT_EQ(result.pageCount(), 1);
    // The page keeps its rotation entry; the stamp is turned to suit it, not the page.
    EXPECT_EQ(result.pages[0].rotate, c.rotate);
    ASSERT_EQ(result.pages[0].texts.size(), 1u) << c.rotate << c.align;
    const auto& t = result.pages[0].texts[0];
    EXPECT_EQ(t.text, "Page 1");
    EXPECT_NEAR(t.matrix.e, c.x, 0.01) << c.rotate << " " << c.align;
    EXPECT_NEAR(t.matrix.f, c.y, 0.01) << c.rotate << " " << c.align;
    EXPECT_NEAR(t.matrix.a, c.a, 0.001);
    EXPECT_NEAR(t.matrix.b, c.b, 0.001);
    EXPECT_NE(extractText(output_file).find("Page 1"), std::string::npos);
  }
}

TEST_F(StampWriter, CropBoxOriginAndMirroredPagesAndLines) {
  FixturePage page = makePage(400, 600);
  page.crop = Box{20, 30, 320, 530};
  writePdf(input, {page, page});
  StampSettings s = settings();
  s.pg_no = "Right,Left";
  // Stands in for resolving the keyword: pages 1 and 2 are selected whatever the argument, as a
  // list with a comma at both ends.
  s.pages = [](int) { return std::string(",1,2,"); };
  s.p_x = "10";
  s.p_y = "-10";
  s.p_lead = "-12";
  s.prefix_text = "A$B";
  s.num_start = "";
  ASSERT_TRUE(run(s)) << ui.lastMessage();
  auto result = inspectPdf(output_file);
  ASSERT_EQ(result.pageCount(), 2);
  ASSERT_EQ(result.pages[0].texts.size(), 2u);
  // Page 1: left-aligned 10 from the crop box's left, top line 10 below its top, next 12 lower.
  EXPECT_NEAR(result.pages[0].texts[0].matrix.e, 30, 0.01);
  EXPECT_NEAR(result.pages[0].texts[0].matrix.f, 520, 0.01);
  EXPECT_NEAR(result.pages[0].texts[1].matrix.f, 508, 0.01);
  EXPECT_EQ(result.pages[0].texts[1].text, "B");
  // Page 2 mirrors: 10 from the right edge, right-aligned ("A" is 6.67 pt wide).
  ASSERT_EQ(result.pages[1].texts.size(), 2u);
  // Mirroring has to turn the alignment as well as the edge. The line ends at 320 - 10 = 310 and
  // so starts at 303.33; if it stayed left-aligned, it would start at 310 and run towards the
  // edge.
  EXPECT_NEAR(result.pages[1].texts[0].matrix.e, 320 - 10 - 6.67, 0.01);
}

TEST_F(StampWriter, CopiesRepeatOnePageEachStampedWithTheNextNumber) {
  writePdf(input, numberedPages(5, 300, 400));
  StampSettings s = settings();
  s.selected = true;
  s.pg_no = "3";
  s.pg_qty = "4";
  s.of_pages = true;
  textstamp::StampResult r;
  ASSERT_TRUE(run(s, &r)) << ui.lastMessage();
  auto result = inspectPdf(output_file);
  ASSERT_EQ(result.pageCount(), 4);
  for (int i = 0; i < 4; ++i) {
    std::string all;
    // The bar closes each piece of text. Without it, the search for the page's own "Page 3" would
    // also match the stamp "Page 3 of 4" on the third copy.
    for (const auto& t : result.pages[i].texts) all += t.text + "|";
    EXPECT_NE(all.find("Page 3|"), std::string::npos) << all;
    // The total is the number of copies, 4, and not the 5 pages of the input.
    EXPECT_NE(all.find("Page " + std::to_string(i + 1) + " of 4|"), std::string::npos) << all;
  }
  EXPECT_EQ(r.page_no, 4);

  // A keyword or an empty page field copies page 1; a page the file lacks is refused.
  s.pg_no = "Odd";
  s.pg_qty = "2";
  ASSERT_TRUE(run(s));
  // The second copy is stamped "Page 2 of 2", so "Page 1" can come just from the copied page
  // itself.
  EXPECT_NE(extractText(output_file, 2).find("Page 1"), std::string::npos);
  // The earlier run's file has to go first, or the last check could not show that the refused run
  // wrote nothing.
  std::filesystem::remove(output_file);
  s.pg_no = "9";
  EXPECT_FALSE(run(s));
  EXPECT_EQ(ui.lastMessage(), "Page 9 is not in proof.pdf, which has 5 pages.");
  EXPECT_FALSE(fileExists(output_file));
}

// Numbered tickets: every copy of the page carries its own number (or data record) and none of
// the others', read back page by page as a reader extracts it.
TEST_F(StampWriter, EachTicketCarriesOnlyItsOwnStamp) {
  // Page 2 becomes the ticket and carries what copying can get wrong: a crop box, a form field, a
  // link and a page label, in a file packed with object streams.
  std::vector<FixturePage> pages = numberedPages(3, 300, 200);
  pages[1].text = "Admit one";
  pages[1].crop = Box{10, 10, 290, 190};
  FixtureOptions options;
  options.objectStreams = true;
  options.parts.fields = {FixtureField{2, "holder", "Guest", {20, 120, 200, 150}}};
  options.parts.links = {FixtureLink{2, {20, 20, 80, 40}, 1, false, ""}};
  options.parts.labels = {{1, "D", "T-", 1}};
  writePdf(input, pages, options);
  // Words are sorted because extraction may return the stamp before or after the page's own text,
  // depending on where it stands.
  auto words = [](const std::string& text) {
    std::vector<std::string> w;
    std::istringstream in(text);
    for (std::string word; in >> word;) w.push_back(word);
    std::sort(w.begin(), w.end());
    return w;
  };
  const std::vector<std::string> ticket = words(extractText(input, 2));
  ASSERT_EQ(ticket, (std::vector<std::string>{"Admit", "Guest", "one"}));
  struct Case {
    std::string name;
    std::function<void(StampSettings&)> set;
    std::vector<std::string> stamps;
  };
  const std::vector<Case> cases = {
      {"numbers",
       [](StampSettings& s) {
         s.prefix_text = "No. ";
         s.digits = "3";
       },
       {"No. 001", "No. 002", "No. 003", "No. 004"}},
      {"data records",
       [](StampSettings& s) {
         s.prefix_text = "";
         s.num_start = "";
         s.field = "1";
         s.filedata = {"Ann", "Bob", "Cyd", "Dee"};
       },
       {"Ann", "Bob", "Cyd", "Dee"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StampSettings s = settings();
    s.selected = true;
    s.pg_no = "2";
    s.pg_qty = "4";
    s.p_x = "150";
    s.p_y = "60";
    c.set(s);
    ASSERT_TRUE(run(s)) << ui.lastMessage();
    std::string report;
    EXPECT_TRUE(qpdfCheck(output_file, &report)) << report;
    ASSERT_EQ(pageCount(output_file), 4);
    for (int page = 1; page <= 4; ++page) {
      // The page must hold the ticket's words plus its own stamp and nothing else. Comparing whole
      // sorted lists means a stamp left over from another copy fails the test, which a search for
      // the right number would miss.
      std::vector<std::string> want = ticket;
      for (const auto& w : words(c.stamps[page - 1])) want.push_back(w);
      std::sort(want.begin(), want.end());
      EXPECT_EQ(words(extractText(output_file, page)), want) << "ticket " << page;
    }
    // Each ticket keeps a field and a link of its own.
    const InspectedPdf result = inspectPdf(output_file);
    std::set<int> annotations;
    for (int page = 1; page <= 4; ++page) {
      ASSERT_EQ(result.pages[page - 1].annotations.size(), 2u);
      for (const auto& a : result.pages[page - 1].annotations) {
        // insert reports false for an object number already seen, so a field or link shared
        // between two tickets fails here. Four tickets with two annotations each need eight
        // separate objects.
        EXPECT_TRUE(annotations.insert(a.objectId).second) << a.subtype << " on ticket " << page;
        EXPECT_EQ(a.owner, page);
      }
    }
    EXPECT_EQ(result.fieldNames.size(), 4u);
    // A copy keeps the label of the page it was taken from. Page 2 is T-2 in the input, so the
    // labels repeat instead of counting on.
    EXPECT_EQ(result.pageLabels, (std::vector<std::string>{"T-2", "T-2", "T-2", "T-2"}));
  }
}

TEST_F(StampWriter, RefusalsComeBeforeAnyOutput) {
  writePdf(input, numberedPages(2));
  // An earlier output is planted so that the test can tell a refusal before writing from one that
  // has already emptied or replaced the file.
  writeFile(output_file, "old");
  struct Case {
    std::function<void(StampSettings&)> change;
    std::string message;
  };
  // Both start numbers are too long, with 20 digits and, after the minus sign, 16. A quantity of 0
  // is refused, unlike an empty one, which just means no copies are wanted.
  const std::vector<Case> cases = {
      {[](StampSettings& s) { s.pg_no = "pages 2"; },
       "The page selection \"pages 2\" is not a page list. Type All, Odd or Even, or page numbers and ranges such "
       "as 1,5-7,10 (8- runs to the last page, L-1 is the last page but one)."},
      {[](StampSettings& s) { s.text_size = "0"; }, "The text size must be more than 0 pt."},
      {[](StampSettings& s) { s.num_start = "12345678901234567890"; },
       "The Number Start must have 15 digits or fewer."},
      {[](StampSettings& s) { s.num_start = "-1000000000000000"; }, "The Number Start must have 15 digits or fewer."},
      {[](StampSettings& s) {
         s.selected = true;
         s.pg_no = "1";
         s.pg_qty = "100001";
       },
       writer::page_cap_message(100001)},
      {[](StampSettings& s) {
         s.selected = true;
         s.pg_no = "1";
         s.pg_qty = "0";
       },
       "The quantity must be 1 or more."},
  };
  for (const auto& c : cases) {
    StampSettings s = settings();
    c.change(s);
    EXPECT_FALSE(run(s));
    EXPECT_EQ(ui.lastMessage(), c.message);
    EXPECT_EQ(readFile(output_file), "old");
  }
}

// Ordinary stamping accepts a selection outside the document: the run succeeds, reports unchanged
// and still writes the file. Copies mode differs, since it has no page to repeat and refuses.
TEST_F(StampWriter, SelectionMatchingNoPageWritesTheFileUnchanged) {
  writePdf(input, numberedPages(2));
  StampSettings s = settings();
  s.pg_no = "7";
  s.pages = [](int) { return std::string(",7,"); };
  textstamp::StampResult r;
  ASSERT_TRUE(run(s, &r));
  EXPECT_TRUE(r.unchanged);
  auto result = inspectPdf(output_file);
  ASSERT_EQ(result.pageCount(), 2);
  EXPECT_EQ(result.pages[1].texts.size(), 1u);  // the fixture's own text only
}

// A page whose /Contents holds more than streams ([4 0 R null], a reference to nothing, a
// number) is stamped over what its streams draw; the file was once refused whole.
TEST_F(StampWriter, PagesWithContentsThatAreNotStreamsAreStampedOverTheirStreams) {
  ASSERT_TRUE(writeFile(input, enginetest::contentsNotStreamsPdf()));
  ASSERT_TRUE(run(settings())) << ui.lastMessage();
  EXPECT_TRUE(ui.messages.empty());
  std::string report;
  EXPECT_TRUE(qpdfCheck(output_file, &report)) << report;
  auto result = inspectPdf(output_file);
  ASSERT_EQ(result.pageCount(), 4);
  for (int p = 1; p <= 4; ++p) {
    // Exactly one text is expected on each page, which shows that the stamp was added once and
    // that the odd entries brought in nothing readable.
    ASSERT_EQ(result.pages[p - 1].texts.size(), 1u) << p;
    EXPECT_EQ(result.pages[p - 1].texts[0].text, "Page " + std::to_string(p));
  }
  // The blue square of pages 1 and 2, the red one of page 2; page 3 draws nothing of its own.
  EXPECT_GT(renderPage(output_file, 1).darkness(70, 70), 100);
  const RenderedPage second = renderPage(output_file, 2);
  // Dark pixels at both points show that the page's two squares survive under the stamp, so none
  // of its streams was dropped along with the entries that are not streams.
  EXPECT_GT(second.darkness(70, 70), 100);
  EXPECT_GT(second.darkness(200, 200), 100);
  EXPECT_EQ(renderPage(output_file, 3).darkness(70, 70), 0);
}

TEST_F(StampWriter, GradientsArePaintedThroughTheTextWhereItStands) {
  writePdf(input, {makePage(400, 600)});
  StampSettings s = settings();
  s.p_x = "50";
  s.p_y = "100";
  s.stops = {{"0 0 0 0", "0.00"}, {"1 0 0 0", "1"}};
  s.fill_opacity = "50";
  s.linear = true;
  ASSERT_TRUE(run(s)) << ui.lastMessage();
  auto page = inspectPdf(output_file).pages.at(0);
  ASSERT_EQ(page.texts.size(), 1u);
  // Mode 7 draws nothing itself but adds the letters to the clipping path, so the shading painted
  // next shows through their shapes.
  EXPECT_EQ(page.texts[0].renderMode, 7);
  ASSERT_EQ(page.shadings.size(), 1u);
  EXPECT_EQ(page.shadings[0].shadingType, 2);
  // The axis runs along the baseline from the start of the text to its end.
  EXPECT_NE(page.shadings[0].dictionary.find("/Coords [ 50 100 81.3 100 ]"), std::string::npos)
      << page.shadings[0].dictionary;
  // With an identity matrix the shading's coordinates are page coordinates, which is what lets the
  // numbers above be compared directly.
  EXPECT_TRUE(page.shadings[0].ctm.near(Matrix{}));
  ASSERT_FALSE(page.gstates.empty());
  EXPECT_NEAR(*page.gstates.back().fillAlpha, 0.5, 1e-6);

  // Radial, turned a quarter: centred on the middle of the turned line.
  s.linear = false;
  s.radial = true;
  s.ang_rad = "1";
  s.rot = "90";
  ASSERT_TRUE(run(s));
  page = inspectPdf(output_file).pages.at(0);
  ASSERT_EQ(page.shadings.size(), 1u);
  EXPECT_EQ(page.shadings[0].shadingType, 3);
  // The quarter turn sends the line upward from 50, 100, so its middle is at y = 100 + 31.30 / 2 =
  // 115.65. The radius runs from 15.65 down to 0, which puts the first colour on the outer edge
  // and the last in the centre.
  EXPECT_NE(page.shadings[0].dictionary.find("/Coords [ 50 115.65 15.65 50 115.65 0 ]"), std::string::npos)
      << page.shadings[0].dictionary;
  EXPECT_NEAR(page.texts.at(0).matrix.b, 1, 0.001);

  // A gradient that cannot be painted fills plainly in its first colour.
  for (auto change : std::vector<std::function<void(StampSettings&)>>{[](StampSettings& t) { t.stops.resize(1); },
                                                                      [](StampSettings& t) {
                                                                        t.linear = true;
                                                                        t.radial = false;
                                                                        t.ang_rad = "45";
                                                                      }}) {
    StampSettings t = s;
    // The stops are set before the change is applied, because the first change cuts this list down
    // to one. Both cases then begin with the same colour, 0 1 0 0, and must fill with it in plain
    // mode 0.
    t.stops = {{"0 1 0 0", "0"}, {"1 0 0 0", "1"}};
    change(t);
    ASSERT_TRUE(run(t));
    page = inspectPdf(output_file).pages.at(0);
    EXPECT_TRUE(page.shadings.empty());
    ASSERT_EQ(page.texts.size(), 1u);
    EXPECT_EQ(page.texts[0].renderMode, 0);
    EXPECT_TRUE(page.texts[0].fillColour.isCmyk(0, 1, 0, 0));
  }
}

// Each page's gradient runs along its own line, also when the page before had another size or
// the line another width.
TEST_F(StampWriter, GradientsFollowTheLineOfEveryPage) {
  // Page 3 is smaller, and the running number can change the line's width. An axis kept from page
  // 1 would have its middle at 200 there instead of 150.
  writePdf(input, {makePage(400, 600), makePage(400, 600), makePage(300, 500), makePage(400, 600)});
  StampSettings s = settings();
  s.of_pages = true;
  s.p_y = "40";
  s.text_align = "Centre";
  s.stops = {{"1 0 0 0", "0.00"}, {"0 1 0 0", "1"}};
  s.linear = true;
  s.ang_rad = "0";
  ASSERT_TRUE(run(s)) << ui.lastMessage();
  const auto stamped = inspectPdf(output_file);
  ASSERT_EQ(stamped.pages.size(), 4u);
  const double centres[] = {200, 200, 150, 200};
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE("page " + std::to_string(i + 1));
    const auto& page = stamped.pages[i];
    ASSERT_EQ(page.shadings.size(), 1u);
    const std::string& dict = page.shadings[0].dictionary;
    const auto at = dict.find("/Coords [");
    ASSERT_NE(at, std::string::npos) << dict;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // The offset 9 is the length of "/Coords [", so reading starts at the first number. All four
    // must be read, or the values below would still be the zeros set above.
    ASSERT_EQ(std::sscanf(dict.c_str() + at + 9, "%lf %lf %lf %lf", &x0, &y0, &x1, &y1), 4) << dict;
    EXPECT_NEAR((x0 + x1) / 2, centres[i], 0.01);
    EXPECT_NEAR(y0, 40, 0.01);
    EXPECT_NEAR(y1, 40, 0.01);
    // The lower bound rules out an axis shrunk to a point, which would still pass the checks on
    // its middle and height.
    EXPECT_GT(x1 - x0, 40);  // "Page n of 4" in 12 pt
  }
}

TEST_F(StampWriter, OneGraphicsStatePerOpacityAndFontsOncePerDocument) {
  writePdf(input, numberedPages(3));
  StampSettings s = settings();
  s.fill_opacity = "50";
  // Two lines on three pages make six stamped lines. They must share one graphics state object and
  // one font object instead of adding a pair for each line or page.
  s.prefix_text = "A$B";
  ASSERT_TRUE(run(s));
  QPDF q;
  q.processFile(output_file.c_str());
  std::set<QPDFObjGen> states, fonts;
  for (auto& page : QPDFPageDocumentHelper(q).getAllPages()) {
    auto res = page.getObjectHandle().getKey("/Resources");
    for (auto& [k, v] : res.getKey("/ExtGState").ditems()) states.insert(v.getObjGen());
    for (auto& [k, v] : res.getKey("/Font").ditems())
      if (v.getKey("/Subtype").getName() == "/Type0") fonts.insert(v.getObjGen());
  }
  // The sets hold object numbers, so resource names may differ from page to page as long as they
  // lead to the same object. Just composite fonts are counted, which leaves out any simple font
  // the page brought along.
  EXPECT_EQ(states.size(), 1u);
  EXPECT_EQ(fonts.size(), 1u);
  EXPECT_TRUE(qpdfCheck(output_file));
}

// Ordinary stamping has to leave the document's structure alone: the bookmark and the link must
// still lead to page 2, and the field must keep its name without a copy number.
TEST_F(StampWriter, BookmarksLinksAndFieldsStay) {
  FixtureOptions options;
  options.parts.outlines = {{"Two", 2, {}, true}};
  FixtureLink link;
  link.page = 1;
  link.target = 2;
  options.parts.links = {link};
  options.parts.fields = {FixtureField{2, "name", "Ann", {50, 50, 250, 80}}};
  writePdf(input, numberedPages(2), options);
  ASSERT_TRUE(run(settings()));
  auto result = inspectPdf(output_file);
  ASSERT_EQ(result.outlines.size(), 1u);
  EXPECT_EQ(result.outlines[0].page, 2);
  ASSERT_EQ(result.links.size(), 1u);
  EXPECT_EQ(result.links[0].target, 2);
  EXPECT_EQ(result.fieldNames, std::vector<std::string>{"name"});
}

TEST_F(StampWriter, UnknownFontFallsBackAndPerCharacterModesKeepTheirText) {
  writePdf(input, {makePage(400, 600)});
  StampSettings s = settings();
  s.font_name = "No Such Font Family";
  // Random colour forces drawing one character at a time, so the text arrives in pieces and is
  // joined again in drawing order before it is compared.
  s.text_col = "Random";
  s.p_x = "10";
  ASSERT_TRUE(run(s)) << ui.lastMessage();
  auto page = inspectPdf(output_file).pages.at(0);
  std::string all;
  for (const auto& t : page.texts) all += t.text;
  EXPECT_EQ(all, "Page 1");
  // The last piece is the "1", after P, a, g, e and a space: 6.67 + 3 * 5.56 + 2.78 = 26.13. With
  // the kerned pair it would stand at 25.74, so the tolerance tells the two apart.
  EXPECT_NEAR(page.texts.back().matrix.e, 10 + 26.13, 0.01);  // each character as wide as it is alone

  // Pitched: every character's left edge on its pitch point.
  s.text_col = "0 0 0 1";
  s.p_kern = "20";
  ASSERT_TRUE(run(s));
  page = inspectPdf(output_file).pages.at(0);
  ASSERT_EQ(page.texts.size(), 6u);
  // The sixth character stands five pitches on: 10 + 5 * 20 = 110.
  EXPECT_NEAR(page.texts[5].matrix.e, 110, 0.01);
}

// Drawn character by character, a left-to-right line takes no kerning: at 54 pt the "o" after
// "W" stands a whole W (944 per 1000) on, not 60 per 1000 closer as the pair is kerned.
TEST_F(StampWriter, CharacterByCharacterEachCharacterTakesItsOwnWidth) {
  writePdf(input, {makePage(400, 300)});
  constexpr double W = 0.944, o = 0.556;
  struct Mode {
    std::string name;
    std::function<void(StampSettings&)> set;
    double w_at, o_at;  // where the two characters start
  };
  // The "o" grows to 56 pt when increase_by is 2. Right-aligned, the line must end at 100, so o
  // starts at 100 - 0.556 * 56 = 68.86 and W another 50.98 before it. With a pitch of 60 the
  // anchor points are 100 and 160, and kern_align 1 centres each character on its point while 2
  // ends it there. Kerning would move o by 3.24 pt, far beyond the tolerance.
  const std::vector<Mode> modes = {
      {"increase", [](StampSettings& s) { s.increase_by = "2"; }, 100, 100 + W * 54},
      {"increase right",
       [](StampSettings& s) {
         s.increase_by = "2";
         s.text_align = "Right";
       },
       100 - W * 54 - o * 56, 100 - o * 56},
      {"random", [](StampSettings& s) { s.text_col = "Random"; }, 100, 100 + W * 54},
      {"kern left", [](StampSettings& s) { s.p_kern = "60"; }, 100, 160},
      {"kern centre",
       [](StampSettings& s) {
         s.p_kern = "60";
         s.kern_align = 1;
       },
       100 - W * 54 / 2, 160 - o * 54 / 2},
      {"kern right growing",
       [](StampSettings& s) {
         s.p_kern = "60";
         s.kern_align = 2;
         s.increase_by = "2";
       },
       100 - W * 54, 160 - o * 56},
      {"gradient increase",
       [](StampSettings& s) {
         s.linear = true;
         s.stops = {{"1 0 0 0", "0"}, {"0 1 0 0", "1"}};
         s.increase_by = "2";
       },
       100, 100 + W * 54},
  };
  for (const auto& mode : modes) {
    StampSettings s = settings();
    s.font_name = "Helvetica";
    s.prefix_text = "Wo";
    s.num_start = "";
    s.text_size = "54";
    s.text_align = "Left";
    s.p_x = "100";
    s.p_y = "100";
    // The mode comes last so that it can replace the common settings, as the right-aligned row
    // does.
    mode.set(s);
    ASSERT_TRUE(run(s)) << ui.lastMessage();
    const auto page = inspectPdf(output_file).pages.at(0);
    std::map<std::string, double> at;
    for (const auto& t : page.texts) at[t.text] = t.matrix.e;
    // Two entries show that the line was drawn in pieces; drawn whole, it would give the single
    // key "Wo".
    ASSERT_EQ(at.size(), 2u) << mode.name;
    EXPECT_NEAR(at["W"], mode.w_at, 0.01) << mode.name;
    EXPECT_NEAR(at["o"], mode.o_at, 0.01) << mode.name;
  }
}

TEST_F(StampWriter, RightToLeftAndMixedTextReadsAsTheWholeLineInEveryMode) {
  writePdf(input, {makePage(500, 300)});
  struct Line {
    std::string text;
    bool rtl;  // read from the right
    std::string font = "DejaVu Sans";
  };
  // The first strong letter decides a line's direction, so Latin followed by Arabic reads from the
  // left, and Hebrew followed by digits and Latin from the right. The last row uses a font without
  // Arabic letters, so one line draws on two fonts.
  const std::vector<Line> lines = {
      {"\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85 \xD8\xB9\xD9\x84\xD9\x8A\xD9\x83\xD9\x85", true},  // salam alaykum
      {"\xD8\xA8\xD9\x90\xD8\xB3\xD9\x92\xD9\x85\xD9\x90 \xD8\xA7\xD9\x84\xD9\x84\xD9\x91\xD9\x8E\xD9\x87\xD9\x90",
       true},                                                                       // with vowel marks
      {"\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D", true},  // Hebrew
      {"Page 12 \xD8\xB3\xD9\x84\xD8\xA7\xD9\x85", false},                          // Latin first
      {"\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D 2024 abc", true},                          // Hebrew first
      {"Invoice 12 \xD8\xB3\xD9\x84\xD8\xA7\xD9\x85", false, "Helvetica"},          // Arabic from a fallback font
  };
  struct Mode {
    std::string name;
    std::function<void(StampSettings&)> set;
    // Set for the modes that change the size along the line. The check of the reading order needs
    // those sizes and is skipped for the others.
    bool grows;
  };
  // Pitches near the letters' widths at 12 pt: pdftotext then neither runs overlapping letters
  // together nor reads the words as columns.
  const std::vector<Mode> modes = {
      {"increase", [](StampSettings& s) { s.increase_by = "0.5"; }, true},
      {"kern left", [](StampSettings& s) { s.p_kern = "7"; }, false},
      {"kern centre",
       [](StampSettings& s) {
         s.p_kern = "7";
         s.kern_align = 1;
       },
       false},
      {"kern right growing",
       [](StampSettings& s) {
         s.p_kern = "7";
         s.kern_align = 2;
         s.increase_by = "0.2";
       },
       true},
      {"random", [](StampSettings& s) { s.text_col = "Random"; }, false},
      {"random increase",
       [](StampSettings& s) {
         s.text_col = "Random";
         s.stroke_col = "Random";
         s.increase_by = "0.5";
       },
       true},
      {"random kern",
       [](StampSettings& s) {
         s.text_col = "Random";
         s.p_kern = "7";
       },
       false},
      {"gradient increase",
       [](StampSettings& s) {
         s.linear = true;
         s.stops = {{"1 0 0 0", "0"}, {"0 1 0 0", "1"}};
         s.increase_by = "0.5";
       },
       true},
  };
  for (const auto& line : lines) {
    StampSettings base = settings();
    base.font_name = line.font;
    base.prefix_text = line.text;
    base.num_start = "";
    base.text_size = "12";
    base.p_x = "250";
    base.text_align = "Centre";
    ASSERT_TRUE(run(base)) << ui.lastMessage();
    // The line drawn whole is the reference for all modes. It is first checked against the source
    // text with its spaces taken out, so trouble in plain drawing or extraction shows here and not
    // as a failure of some mode.
    const std::string whole = extractLetters(output_file);
    ASSERT_EQ(whole, [&] {
      std::string t = line.text;
      std::erase(t, ' ');
      return t;
    }()) << "whole line";
    // The glyphs are kept as well, because extraction gives the same letters for joined and
    // isolated forms and could not tell them apart.
    const auto wholeGlyphs = inspectPdf(output_file).pages.at(0).glyphsShown();

    for (const auto& mode : modes) {
      StampSettings s = base;
      mode.set(s);
      ASSERT_TRUE(run(s)) << ui.lastMessage();
      const std::string where = line.text + " / " + mode.name;
      EXPECT_EQ(extractLetters(output_file), whole) << where;
      const auto page = inspectPdf(output_file).pages.at(0);
      // The joined forms and ligatures of the whole line, not each letter shaped alone.
      EXPECT_EQ(page.glyphsShown(), wholeGlyphs) << where;
      if (!mode.grows) continue;
      // Sizes grow in reading order: the smallest piece starts the line at its reading end.
      const auto first = std::min_element(page.texts.begin(), page.texts.end(),
                                          [](const auto& a, const auto& b) { return a.size < b.size; });
      for (const auto& t : page.texts) {
        // The smallest piece is not compared with itself, nor with pieces of the same size, whose
        // order the size does not tell.
        if (&t == &*first || t.size == first->size) continue;
        if (line.rtl) {
          // Read from the right, the first and smallest piece must stand to the right of all
          // larger ones; if sizes grew from the left instead, it would be at the other end.
          EXPECT_GT(first->matrix.e, t.matrix.e) << where;
        } else {
          EXPECT_LT(first->matrix.e, t.matrix.e) << where;
        }
      }
    }
  }
}

}  // namespace
