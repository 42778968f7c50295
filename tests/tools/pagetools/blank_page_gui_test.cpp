// The blank-pages window: field interlocks, its script step and a run stopped by a refusal.
#include "tools/pagetools/gui/blank_page_window.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>

#include "controls/page_list.h"
#include "support/fixtures.h"
#include "support/gui/scripted_prompter.h"
#include "support/pdf_inspector.h"
#include "support/temp_dir.h"
#include "window_test_helpers.h"

using namespace testsupport;

namespace {

// Drives a real window through w and checks its fields, the ui messages, the files on disk and the
// global script and batch state in common. A test calls open() first, types into the fields, fills
// common::input_files and then runs do_action(). A closed window is followed by flush_deletes()
// before another is opened.
class BlankPageWindow : public pagetest::WindowTest<blank_page, blank_page_instance> {};

// Typing goes through setText, so the window's change handling runs at each step and the order of
// the lines matters. A positive interval count empties the position rows, and a position count
// empties vblanks but leaves vpage alone.
TEST_F(BlankPageWindow, PositionRowsAndTheIntervalRowExcludeEachOther) {
  open();
  w->fblanks->setText("2");
  w->ablanks->setText("1");
  w->pg_after->setText("3");
  w->vblanks->setText("1");
  EXPECT_EQ(w->vlabel1->text(), "page after every");
  EXPECT_EQ(w->vpage->text(), "1");
  EXPECT_EQ(w->vlabel2->text(), "page");
  for (QLineEdit* f : {w->fblanks, w->lblanks, w->ablanks, static_cast<QLineEdit*>(w->pg_after)})
    EXPECT_TRUE(f->text().isEmpty());
  // Moves vpage off 1, so that the next count can be seen to put it back. 1.5 is above 1 and turns
  // the first label plural.
  w->vpage->setText("4");
  w->vblanks->setText("1.5");
  EXPECT_EQ(w->vlabel1->text(), "pages after every");
  EXPECT_EQ(w->vpage->text(), "1");
  w->vpage->setText("3");
  w->vblanks->setText("abc");  // no positive count: nothing else changes
  EXPECT_EQ(w->vpage->text(), "3");
  EXPECT_EQ(w->vlabel2->text(), "pages");
  w->lblanks->setText("1");
  EXPECT_TRUE(w->vblanks->text().isEmpty());
  EXPECT_EQ(w->vpage->text(), "3");
  w->pg_after->setText("2");
  // A count of 0 after listed pages leaves the list without a purpose, so pg_after is emptied too.
  w->ablanks->setText("0");
  EXPECT_TRUE(w->pg_after->text().isEmpty());
}

TEST_F(BlankPageWindow, StepRecordsEveryFieldAndReplaysInLineOrder) {
  open();
  common::script_mode = "n";
  ASSERT_TRUE(common::script_out.open(dir.file("rec.sts"), false));
  common::input_files = {writeNumberedPdf(dir.file("a.pdf"), 2)};
  // With the mode at "n" and script_out open, the run also writes its step. The fields are blank,
  // so each is recorded with an empty value and the PDF is a plain copy.
  w->do_action();
  common::script_out.close();
  EXPECT_EQ(readFile(dir.file("rec.sts")), "blank_page\nfblanks~|lblanks~|ablanks~|pg_after~|vblanks~|vpage~\n");
  EXPECT_EQ(ui.messages, std::vector<std::string>{"a_blank.pdf file created with blank pages."});
  w->close();
  pagetest::flush_deletes();

  struct Case {
    const char* line;
    const char* vpage;
  };
  // Fields are filled in the order of the line. With vblanks first, its reset of vpage to 1 is
  // overwritten by 4; with vblanks last, the 4 is reset to 1. The upper-case name shows that case
  // is ignored.
  for (const Case& c : {Case{"vblanks~1|vpage~4", "4"}, Case{"vpage~4|VBLANKS~2", "1"}}) {
    writeFile(dir.file("step.sts"), std::string(c.line) + "\n");
    ASSERT_TRUE(common::script_in.open(dir.file("step.sts")));
    // The mode and the open script must be in place before open(), because the window reads its
    // step while opening.
    common::script_mode = "r";
    open();
    EXPECT_EQ(w->vpage->text(), c.vpage) << c.line;
    w->close();
    pagetest::flush_deletes();
    common::script_in.close();
  }
}

TEST_F(BlankPageWindow, AFileThatIsNoMultipleEndsAnInteractiveRunOnly) {
  open();
  w->vblanks->setText("1");
  w->vpage->setText("4");
  common::input_files = {writeNumberedPdf(dir.file("ten.pdf"), 10), writeNumberedPdf(dir.file("eight.pdf"), 8)};
  w->do_action();
  EXPECT_EQ(ui.messages, (std::vector<std::string>{"Number of pages not multiples of 4",
                                                   "Not processed (see the messages before): ten.pdf.\n\n"
                                                   "Not tried, as the batch stopped at ten.pdf: eight.pdf."}));
  EXPECT_FALSE(fileExists(dir.file("ten_blank.pdf")));
  EXPECT_FALSE(fileExists(dir.file("eight_blank.pdf")));

  ui.clearRecords();
  // eight.pdf is still on disk from the first run, and the window still holds 1 blank after 4
  // pages. Eight pages therefore gain two blanks, which makes 10.
  common::input_files = {writeNumberedPdf(dir.file("four.pdf"), 4), dir.file("eight.pdf")};
  w->do_action();
  EXPECT_EQ(ui.messages, std::vector<std::string>{"2 files created with blank pages."});
  EXPECT_EQ(pageCount(dir.file("eight_blank.pdf")), 10);
  EXPECT_TRUE(w->pdf_file->text().isEmpty());

  // Recorded and replayed runs go on past such a file: it leaves the batch.
  for (const char* mode : {"n", "r"}) {
    SCOPED_TRACE(mode);
    // Removes the earlier result, so that the page count below can come only from this run.
    std::filesystem::remove(dir.file("eight_blank.pdf"));
    ui.clearRecords();
    common::script_failures.clear();
    common::script_mode = mode;
    if (common::script_mode == "n") {
      ASSERT_TRUE(common::script_out.open(dir.file("rec.sts"), false));
    }
    common::input_files = {dir.file("ten.pdf"), dir.file("eight.pdf")};
    w->do_action();
    common::script_out.close();
    common::script_mode.clear();
    // After a scripted run the batch holds the outputs for the next step. ten.pdf gave none, so
    // one path is left.
    EXPECT_EQ(common::input_files, common::PathList{dir.file("eight_blank.pdf")});
    EXPECT_EQ(pageCount(dir.file("eight_blank.pdf")), 10);
    if (std::string(mode) == "n") {
      EXPECT_EQ(readFile(dir.file("rec.sts")).substr(0, 11), "blank_page\n");
    } else {
      // A replay shows no message box; the refusal goes to the failure list with the file and step
      // names.
      EXPECT_TRUE(ui.messages.empty());
      EXPECT_EQ(pagetest::failures(),
                std::vector<std::string>{"ten.pdf at blank_page: Number of pages not multiples of 4"});
    }
  }
}

}  // namespace
