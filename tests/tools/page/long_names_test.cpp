// Outputs whose own names are 248 to 255 bytes long are written; one over 255 is refused.
#include "tools/page/page_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/progress.h"
#include "pdf/pdf_engine.h"
#include "support/fixtures.h"
#include "support/pdf_inspector.h"
#include "support/scripted_prompter.h"
#include "support/temp_dir.h"

using namespace testsupport;

namespace {

// A file name stem of exactly `bytes` bytes in a shop's words, with characters of two, three
// and four bytes, so the names' ends fall at every point of a character.
std::string stem_of(std::size_t bytes) {
  std::string s = "Auftrag M\xc3\xbcller ";
  const std::string words[] = {"Brosch\xc3\xbcre ", "50\xe2\x82\xac ", "\xf0\x9f\x93\x98 ", "Fr\xc3\xbchjahr "};
  for (std::size_t i = 0; s.size() + words[i % 4].size() <= bytes; ++i) s += words[i % 4];
  return s.append(bytes - s.size(), '_');
}

class LongOutputNames : public ::testing::Test {
 protected:
  TempDir dir;
  PdfEngine pdf;
  ScriptedPrompter ui;

  // A four-page job with labels, bookmarks, links and a filled field, named `stem`.pdf.
  std::string input(const std::string& stem) { return writeStructuredPdf(dir.file(stem + ".pdf")); }
};

TEST_F(LongOutputNames, ASelectionIsWrittenUnderAnyLegalName) {
  for (std::size_t bytes = 248; bytes <= 256; ++bytes) {
    SCOPED_TRACE(bytes);
    const std::string stem = stem_of(bytes - 13);
    const std::string in = input(stem);
    pageops::SelectSettings s;
    s.input = in;
    s.code = 's';
    s.pages_text = "3,1";
    common::Path out;
    ui.clearRecords();
    const bool written = pageops::write_selected(s, pdf, ui, Progress::none(), out);
    ASSERT_EQ(out.filename().string(), stem + "_Selected.pdf");
    ASSERT_EQ(out.filename().string().size(), bytes);
    if (bytes == 256) {
      EXPECT_FALSE(written);
      EXPECT_EQ(ui.messages,
                std::vector<std::string>{"Unable to write " + out.filename().string() + " : the name is too long."});
      EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{stem + ".pdf"});
    } else {
      ASSERT_TRUE(written) << (ui.messages.empty() ? "" : ui.messages[0]);
      EXPECT_TRUE(ui.messages.empty());
      const InspectedPdf result = inspectPdf(out.string());
      ASSERT_EQ(result.pageCount(), 2);
      EXPECT_NE(extractText(out.string(), 1).find("Page 3"), std::string::npos);
      EXPECT_TRUE(qpdfCheck(out.string()));
      EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{stem + ".pdf", out.filename().string()}));
    }
    for (const std::string& n : namesIn(dir.path())) std::filesystem::remove(dir.file(n));
  }
}

// The folder "Pages from <name>" is the long name here, and its staging folder and the old
// folder set aside while it is replaced are named after it.
TEST_F(LongOutputNames, ASplitIntoFilesFillsAFolderOfAnyLegalName) {
  for (std::size_t bytes = 248; bytes <= 256; ++bytes) {
    SCOPED_TRACE(bytes);
    const std::string stem = stem_of(bytes - 11);
    const std::string in = input(stem);
    const std::string folder = "Pages from " + stem;
    ASSERT_EQ(folder.size(), bytes);
    std::vector<common::Path> written;
    ui.clearRecords();
    ui.answer(true);
    if (bytes == 256) {
      EXPECT_FALSE(pageops::write_split({in, "2"}, pdf, ui, Progress::none(), written));
      EXPECT_EQ(ui.messages, std::vector<std::string>{"Unable to write in " + dir.path() + " : the name is too long."});
      EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{stem + ".pdf"});
      continue;
    }
    // Written, then written again over the first folder.
    for (const char* spec : {"1", "2"}) {
      ASSERT_TRUE(pageops::write_split({in, spec}, pdf, ui, Progress::none(), written))
          << (ui.messages.empty() ? "" : ui.messages.back());
    }
    EXPECT_EQ(ui.questions, std::vector<std::string>{"Over write " + dir.file(folder) + " ?"});
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{stem + ".pdf", folder}));
    EXPECT_EQ(namesIn(dir.file(folder)), (std::vector<std::string>{stem + "_1-2.pdf", stem + "_3-4.pdf"}));
    const std::string second = dir.file(folder) + "/" + stem + "_3-4.pdf";
    EXPECT_EQ(inspectPdf(second).pageCount(), 2);
    EXPECT_NE(extractText(second, 1).find("Page 3"), std::string::npos);
    std::filesystem::remove_all(dir.file(folder));
    std::filesystem::remove(in);
  }
}

// The black and the colour file differ only in their ends, past what their temporary names
// keep of them.
TEST_F(LongOutputNames, ASeparationWritesItsPairUnderLongNames) {
  for (std::size_t bytes : {248u, 255u}) {
    SCOPED_TRACE(bytes);
    const std::string stem = stem_of(bytes - 10);
    const std::string in = dir.file(stem + ".pdf");
    FixturePage colour = makePage(200, 200);
    colour.rects.push_back({{50, 50, 150, 150}, Colour::rgb(1, 0, 0), {}});
    FixturePage grey = makePage(200, 200);
    grey.text = "black";
    writePdf(in, {grey, colour, grey});
    std::vector<common::Path> written;
    ui.clearRecords();
    ASSERT_TRUE(pageops::write_separated({in, false}, pdf, ui, Progress::none(), written))
        << (ui.messages.empty() ? "" : ui.messages[0]);
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{stem + ".pdf", stem + "_Black.pdf", stem + "_Color.pdf"}));
    EXPECT_EQ(inspectPdf(dir.file(stem + "_Black.pdf")).pageCount(), 2);
    EXPECT_EQ(inspectPdf(dir.file(stem + "_Color.pdf")).pageCount(), 1);
    for (const std::string& n : namesIn(dir.path())) std::filesystem::remove(dir.file(n));
  }
}

}  // namespace
