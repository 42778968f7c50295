// What every page-tool writer shares: page selections that are no list or select nothing,
// documents kept whole, pages without a media box, and the page cap.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "common/progress.h"
#include "pdf/pdf_engine.h"
#include "support/fixtures.h"
#include "support/job_documents.h"
#include "support/pdf_inspector.h"
#include "support/scripted_prompter.h"
#include "support/temp_dir.h"
#include "tools/pagetools/blank_page_writer.h"
#include "tools/pagetools/duplicate_writer.h"
#include "tools/pagetools/rotate_writer.h"

using namespace testsupport;

namespace {

// A writer run with a typed page selection; `unchanged` tells what the writer reported.
using SelectionWriter = std::function<bool(const std::string& input, const std::string& spec, PdfEngine&, Prompter&,
                                           common::Path& out, bool& unchanged)>;

// Turns typed text into the callback the writers ask for. An empty text or "All" becomes ",1,2,3,"
// for three pages; other text is only wrapped, so "9" becomes ",9," whether or not the page
// exists, and "xyz" passes through for the writer to refuse. The text is captured by value, since
// the callback outlives the call.
std::function<std::string(int)> expander(const std::string& spec) {
  // The writers see the field's expansion; these cases need only plain numbers and keywords.
  return [spec](int n) {
    if (spec.empty() || spec == "All") {
      std::string s = ",";
      for (int i = 1; i <= n; ++i) s += std::to_string(i) + ",";
      return s;
    }
    return "," + spec + ",";
  };
}

// Gives the four writers one signature that takes the typed selection and hands back the unchanged
// flag. The names are used in the traces, and one test also picks out rotate and flip by them.
const std::vector<std::pair<std::string, SelectionWriter>>& selection_writers() {
  static const std::vector<std::pair<std::string, SelectionWriter>> all = {
      {"rotate",
       [](const std::string& in, const std::string& spec, PdfEngine& pdf, Prompter& ui, common::Path& out, bool& u) {
         pagetools::RotateSettings s;
         s.input = in;
         // Switched off so that the selection from the callback decides which pages are turned.
         s.all_pages = false;
         s.pages = expander(spec);
         return pagetools::write_rotated(s, pdf, ui, Progress::none(), out, &u);
       }},
      {"flip",
       [](const std::string& in, const std::string& spec, PdfEngine& pdf, Prompter& ui, common::Path& out, bool& u) {
         pagetools::FlipSettings s;
         s.input = in;
         s.all_pages = false;
         s.pages = expander(spec);
         return pagetools::write_flipped(s, pdf, ui, Progress::none(), out, &u);
       }},
      {"duplicate",
       [](const std::string& in, const std::string& spec, PdfEngine& pdf, Prompter& ui, common::Path& out, bool& u) {
         pagetools::DuplicateSettings s;
         s.input = in;
         // Duplicate needs both forms: the typed text, which a refusal quotes, and its expansion
         // into page numbers.
         s.page_list = spec;
         s.pages = expander(spec);
         return pagetools::write_duplicated(s, pdf, ui, Progress::none(), out, &u);
       }},
      {"blank pages",
       [](const std::string& in, const std::string& spec, PdfEngine& pdf, Prompter& ui, common::Path& out, bool& u) {
         pagetools::BlankPageSettings s;
         s.input = in;
         // The list of pages has an effect only together with a count, so one blank is asked for
         // after each listed page.
         s.ablanks = "1";
         s.pg_after = spec;
         s.pages = expander(spec);
         return pagetools::write_blank_pages(s, pdf, ui, Progress::none(), out, &u);
       }},
  };
  return all;
}

TEST(PageToolSelections, ASelectionMatchingNoPageWritesAndSaysSo) {
  TempDir dir;
  const std::string input = writeNumberedPdf(dir.file("short.pdf"), 3);
  PdfEngine pdf;
  struct Case {
    const char* spec;
    bool unchanged;
  };
  for (const auto& [name, write] : selection_writers()) {
    // Page 9 does not exist in a file of three pages: the run still succeeds and writes its
    // output, but reports it as unchanged. An empty selection means all pages and is no such case.
    for (const Case& c : {Case{"9", true}, Case{"", false}, Case{"2", false}}) {
      SCOPED_TRACE(name + " with \"" + c.spec + "\"");
      ScriptedPrompter ui;
      common::Path out;
      // Starts at the opposite of the expected value, so the test fails if the writer does not set
      // the flag.
      bool unchanged = !c.unchanged;
      ASSERT_TRUE(write(input, c.spec, pdf, ui, out, unchanged));
      EXPECT_TRUE(ui.messages.empty());
      EXPECT_EQ(unchanged, c.unchanged);
      // Rotate and flip keep the three pages, while duplicate and blank pages may add some, so
      // only the lower limit is common to all.
      EXPECT_EQ(pageCount(out.string()) >= 3, true);
      // Takes the output away, so the next case cannot pass by reading an old file.
      std::filesystem::remove(out);
    }
  }
}

TEST(PageToolSelections, TextThatIsNoPageListIsRefusedBeforeAnyOutput) {
  TempDir dir;
  const std::string input = writeNumberedPdf(dir.file("job.pdf"), 3);
  PdfEngine pdf;
  // Rotate and flip take their selection from the window, which refuses it there.
  for (const auto& [name, write] : selection_writers()) {
    if (name == "rotate" || name == "flip") continue;
    // Misspelled keywords and a number with a word in front are refused as a whole; nothing is
    // picked out of them.
    for (const char* spec : {"xyz", "Odddd", "Evenn", "page 2"}) {
      SCOPED_TRACE(name + " with \"" + spec + "\"");
      ScriptedPrompter ui;
      common::Path out;
      bool unchanged = false;
      EXPECT_FALSE(write(input, spec, pdf, ui, out, unchanged));
      // The refusal quotes the text as typed, without the commas that the expander put around it.
      EXPECT_EQ(ui.messages, std::vector<std::string>{writer::page_spec_refusal(spec)});
      EXPECT_FALSE(fileExists(out.string()));
      EXPECT_FALSE(pdf.HasDocument());
    }
  }
}

TEST(PageToolDocuments, BookmarksLinksLabelsAndFieldsFollowThePages) {
  TempDir dir;
  const std::string input = writeStructuredPdf(dir.file("guide.pdf"));
  PdfEngine pdf;
  ScriptedPrompter ui;
  common::Path out;
  // Reduces the outline to title and page number, so that whole lists can be compared in order.
  auto outlines = [](const InspectedPdf& p) {
    std::vector<std::pair<std::string, int>> o;
    for (const auto& item : p.outlines) o.emplace_back(item.title, item.page);
    return o;
  };
  auto links = [](const InspectedPdf& p) {
    std::vector<std::pair<int, int>> l;
    for (const auto& link : p.links) l.emplace_back(link.page, link.target);
    return l;
  };

  // Rotating moves no page, so the targets here are those of the source, and they are the base for
  // the shifted numbers further down.
  pagetools::RotateSettings r;
  r.input = input;
  ASSERT_TRUE(pagetools::write_rotated(r, pdf, ui, Progress::none(), out));
  InspectedPdf rotated = inspectPdf(out.string());
  EXPECT_TRUE(qpdfCheck(out.string()));
  EXPECT_EQ(outlines(rotated),
            (std::vector<std::pair<std::string, int>>{{"Chapter 1", 1}, {"Section", 3}, {"Chapter 2", 4}}));
  EXPECT_EQ(links(rotated), (std::vector<std::pair<int, int>>{{1, 3}, {2, 4}, {3, 4}}));
  EXPECT_EQ(rotated.pageLabels, (std::vector<std::string>{"i", "ii", "1", "2"}));
  EXPECT_EQ(rotated.namedDests, (std::vector<std::pair<std::string, int>>{{"end", 4}, {"start", 1}}));
  EXPECT_EQ(rotated.fieldNames, std::vector<std::string>{"name"});

  // A blank page after page 1: everything behind it moves one on.
  pagetools::BlankPageSettings b;
  // The new page is number 2, so old pages 2, 3 and 4 become 3, 4 and 5. The link from 2 to 4 is
  // then one from 3 to 5, and the bookmark to page 3 points to 4.
  b.input = input;
  b.ablanks = "1";
  b.pg_after = "1";
  b.pages = [](int) { return std::string(",1,"); };
  ASSERT_TRUE(pagetools::write_blank_pages(b, pdf, ui, Progress::none(), out));
  InspectedPdf blank = inspectPdf(out.string());
  EXPECT_TRUE(qpdfCheck(out.string()));
  EXPECT_EQ(outlines(blank),
            (std::vector<std::pair<std::string, int>>{{"Chapter 1", 1}, {"Section", 4}, {"Chapter 2", 5}}));
  EXPECT_EQ(links(blank), (std::vector<std::pair<int, int>>{{1, 4}, {3, 5}, {4, 5}}));
  // The blank page is labelled "2" after its place in the file, and the original pages keep their
  // labels, so "2" occurs twice.
  EXPECT_EQ(blank.pageLabels, (std::vector<std::string>{"i", "2", "ii", "1", "2"}));
  EXPECT_EQ(blank.fieldNames, std::vector<std::string>{"name"});

  // Duplicate places pages as templates: the filled field still shows on every copy.
  pagetools::DuplicateSettings d;
  d.input = input;
  d.page_list = "2";
  d.pages = [](int) { return std::string(",2,"); };
  // With the other pages dropped, two copies of page 2 are the whole result.
  d.delete_others = true;
  d.times = "2";
  ASSERT_TRUE(pagetools::write_duplicated(d, pdf, ui, Progress::none(), out));
  ASSERT_EQ(pageCount(out.string()), 2);
  for (int page : {1, 2}) EXPECT_NE(extractText(out.string(), page).find("Ada"), std::string::npos) << page;
  EXPECT_TRUE(ui.messages.empty());
}

// Blank pages between the pages of files with and without each part: the parts stay with their
// pages, and in a labelled file the blank pages are numbered by their place.
TEST(PageToolDocuments, BlankPagesKeepEveryKindOfFileWhole) {
  TempDir dir;
  // The flags choose which parts a file has: A has all of them, B none, and the rest one group
  // each. This shows whether a part is lost, or whether its absence upsets the run.
  const std::vector<JobSource> sources = {
      {"A", 3, JobAll},    {"B", 3, 0}, {"C", 3, JobLabels}, {"D", 3, JobOutlines | JobNames | JobLinks},
      {"E", 3, JobFields},
  };
  PdfEngine pdf;
  ScriptedPrompter ui;
  common::Path out;
  for (const auto& source : sources) {
    const std::string input = writeJobPdf(dir.file(source.letter + ".pdf"), source);
    pagetools::BlankPageSettings s;
    s.input = input;
    s.fblanks = "1";
    s.lblanks = "2";
    s.ablanks = "1";
    s.pg_after = "1,2";
    s.pages = [](int) { return std::string(",1,2,"); };
    SCOPED_TRACE(source.letter);
    ASSERT_TRUE(pagetools::write_blank_pages(s, pdf, ui, Progress::none(), out));
    // 3 pages, 1 blank in front, 2 at the end and 1 after each of pages 1 and 2 make 8.
    EXPECT_EQ(pageCount(out.string()), 8);
    // An empty list means no faults. It gets all the sources, not just the one in this round.
    EXPECT_EQ(jobDocumentFaults(out.string(), sources), std::vector<std::string>{});
  }
  EXPECT_TRUE(ui.messages.empty());
}

TEST(PageToolDocuments, APageWithoutMediaBoxIsCopiedUnchangedNeverGivenASize) {
  TempDir dir;
  FixturePage bare = makePage(300, 400);
  // Page 1 has no media box and page 2 is normal, so each run meets both kinds in one file.
  bare.noMedia = true;
  bare.text = "Page 1";
  const std::string input = dir.file("bare.pdf");
  writePdf(input, {bare, makePage(300, 400)});
  PdfEngine pdf;
  ScriptedPrompter ui;
  common::Path out;
  // The runs capture by reference and share one input, engine, recorder and output path; out
  // therefore holds the result of the run just made.
  const std::vector<std::pair<std::string, std::function<bool()>>> runs = {
      {"rotate",
       [&] {
         pagetools::RotateSettings s;
         s.input = input;
         // A half turn is asked for so that the raw rotation of 0 checked below proves that page 1
         // was left alone.
         s.angle = 180;
         return pagetools::write_rotated(s, pdf, ui, Progress::none(), out);
       }},
      {"flip",
       [&] {
         pagetools::FlipSettings s;
         s.input = input;
         return pagetools::write_flipped(s, pdf, ui, Progress::none(), out);
       }},
      {"duplicate",
       [&] {
         pagetools::DuplicateSettings s;
         s.input = input;
         s.pages = [](int) { return std::string(",1,2,"); };
         return pagetools::write_duplicated(s, pdf, ui, Progress::none(), out);
       }},
  };
  for (const auto& [name, run] : runs) {
    SCOPED_TRACE(name);
    // The messages are compared as a complete list, so those of the run before must go first.
    ui.clearRecords();
    ASSERT_TRUE(run());
    std::string report;
    EXPECT_TRUE(qpdfCheck(out.string(), &report)) << report;
    InspectedPdf result = inspectPdf(out.string());
    // Duplicate may give more than two pages, so only the minimum is fixed.
    ASSERT_GE(result.pageCount(), 2);
    // The first page goes across as it is: unturned, its own text, nothing placed.
    EXPECT_EQ(result.pages[0].rawRotate, 0);
    EXPECT_TRUE(result.pages[0].xobjects.empty());
    EXPECT_EQ(ui.messages,
              std::vector<std::string>{"Page 1 of bare.pdf has no width or height and was copied unchanged."});
    // The copy has no size either, so a later step does not take one for it.
    pagetools::BlankPageSettings next;
    // Feeds the result into a second step, as a chain of tools would. If the first writer had
    // given page 1 a default size, this step would succeed instead of refusing.
    next.input = out;
    next.fblanks = "1";
    ui.clearRecords();
    // A path of its own for the second step, because out is still needed for the file name in the
    // expected message.
    common::Path padded;
    EXPECT_FALSE(pagetools::write_blank_pages(next, pdf, ui, Progress::none(), padded));
    EXPECT_EQ(ui.messages, std::vector<std::string>{"Page 1 of " + out.filename().string() + " has no size."});
  }

  // A blank page would take page 1's size, which it has not.
  pagetools::BlankPageSettings s;
  s.input = input;
  s.fblanks = "1";
  ui.clearRecords();
  EXPECT_FALSE(pagetools::write_blank_pages(s, pdf, ui, Progress::none(), out));
  EXPECT_EQ(ui.messages, std::vector<std::string>{"Page 1 of bare.pdf has no size."});
}

// The cap is checked in two places. The settings check refuses a count that is too high by itself,
// before any file is opened; the writer multiplies by the pages of the file and checks again.
TEST(PageToolLimits, RunsOverTheCapAreRefusedBeforeAnyPageIsMade) {
  TempDir dir;
  const std::string input = writeNumberedPdf(dir.file("job.pdf"), 3);
  PdfEngine pdf;
  ScriptedPrompter ui;
  common::Path out;
  pagetools::DuplicateSettings d;
  d.input = input;
  d.times = "10000000";
  EXPECT_EQ(pagetools::duplicate_settings_error(d), writer::page_cap_message(10000000));
  d.times = "40000";  // three pages 40,000 times
  // 40,000 copies are within the cap for a single page, so the settings alone give no reason to
  // refuse.
  EXPECT_EQ(pagetools::duplicate_settings_error(d), "");
  d.pages = [](int) { return std::string(",1,2,3,"); };
  EXPECT_FALSE(pagetools::write_duplicated(d, pdf, ui, Progress::none(), out));
  // The message carries the number of pages the run would make: 3 pages * 40,000 = 120,000.
  EXPECT_EQ(ui.messages, std::vector<std::string>{writer::page_cap_message(120000)});
  EXPECT_FALSE(fileExists(out.string()));

  ui.clearRecords();
  pagetools::BlankPageSettings b;
  b.input = input;
  b.fblanks = "10000000";
  EXPECT_EQ(pagetools::blank_page_settings_error(b), writer::page_cap_message(10000000));
  // The count in front is cleared, so that the next refusal comes from the blanks after listed
  // pages alone.
  b.fblanks = "";
  b.ablanks = "50000";
  b.pages = [](int) { return std::string(",1,2,3,"); };
  EXPECT_FALSE(pagetools::write_blank_pages(b, pdf, ui, Progress::none(), out));
  // Blank pages are added to the file's own, so the total is 3 * 50,000 + 3 = 150,003. Duplicate
  // above counts the copies alone.
  EXPECT_EQ(ui.messages, std::vector<std::string>{writer::page_cap_message(150003)});
  EXPECT_FALSE(fileExists(out.string()));
  // The writer had to open the file to count its pages, and the refusal must close it again.
  EXPECT_FALSE(pdf.HasDocument());
}

}  // namespace
