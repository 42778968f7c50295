// The rotate window: its modes, page choices, and its script step recorded and replayed.
#include "tools/pagetools/gui/rotate_window.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QElapsedTimer>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <algorithm>
#include <set>

#include "controls/help_windows.h"
#include "controls/modal.h"
#include "common/writer_support.h"
#include "controls/page_list.h"
#include "support/fixtures.h"
#include "support/gui/paints.h"
#include "support/gui/scripted_prompter.h"
#include "support/pdf_inspector.h"
#include "support/temp_dir.h"
#include "ui/module_host.h"
#include "window_test_helpers.h"
#include "writer_test_helpers.h"

using namespace testsupport;

namespace {

// Works the rotate window by setting controls and calling do_action(), by loading script steps
// while it opens, and by clicking the action button so that files come from the open dialog.
// Results are read from the controls, the prompter's records, the recorded step and the PDFs on
// disk. Runs share common::input_files: a recorded or replayed run replaces the list with its
// outputs for the next step, while an interactive run leaves the inputs there. Script mode, files
// and variables therefore have to be set before the action that reads them.
class RotateWindow : public pagetest::WindowTest<rotate, rotate_instance> {};

TEST_F(RotateWindow, OpensInRotateModeWithAllPages) {
  open();
  EXPECT_EQ(w->windowTitle(), "Rotate or Flip Pages");
  EXPECT_EQ(rotate_instance(), w.data());
  EXPECT_EQ(w->rotate_flip->flags(), (std::vector<bool>{true, false}));
  EXPECT_EQ(w->rot->currentText(), "90");
  // The flags run in member order and one is set at a time; index 2 is All, which is also what
  // sindex holds.
  EXPECT_EQ(w->sides->flags(), (std::vector<bool>{false, false, true, false, false, false}));
  EXPECT_EQ(w->sindex, 2);
  EXPECT_EQ(w->ex_pages->text(), "All");
  EXPECT_FALSE(w->ex_pages->isEnabled());
  EXPECT_TRUE(w->sides->member(4)->isVisible());
  EXPECT_FALSE(w->hor_ver->member(0)->isVisible());
  EXPECT_EQ(w->action_button->text(), "Rotate Pages");
}

TEST_F(RotateWindow, FlipModeAlwaysStartsHorizontal) {
  open();
  // Flip mode has no angle, so the angle controls go away together with the page choice at index
  // 5, and the direction choice appears.
  w->rotate_flip->select(1);
  EXPECT_FALSE(w->rot->isVisible());
  EXPECT_FALSE(w->Label12->isVisible());
  EXPECT_FALSE(w->sides->member(5)->isVisible());
  EXPECT_TRUE(w->Placard2->isVisible());
  EXPECT_EQ(w->hor_ver->flags(), (std::vector<bool>{true, false}));
  EXPECT_EQ(w->action_button->text(), "Flip Pages");
  w->hor_ver->member(1)->click();
  EXPECT_EQ(w->h_v, 1);
  w->rotate_flip->member(0)->click();
  EXPECT_EQ(w->action_button->text(), "Rotate Pages");
  w->rotate_flip->member(1)->click();
  // Vertical was chosen before leaving flip mode, yet coming back starts at horizontal again.
  EXPECT_EQ(w->hor_ver->flags(), (std::vector<bool>{true, false}));
  w->rotate_flip->member(1)->click();  // clicking the selected member keeps it selected
  EXPECT_TRUE(w->rotate_flip->isSelected(1));
}

TEST_F(RotateWindow, PageChoicesFillThePageField) {
  open();
  struct Case {
    int member;
    const char* text;
    bool enabled;
    int rot;
  };
  // Index 3 is the typed list: it starts at "1" and is the one choice here that opens the field
  // for editing. It stands first so that the later rows also show the field being locked again.
  // Indexes 4 and 5 move the angle to row 2, which is 270.
  const std::vector<Case> cases = {
      {3, "1", true, 0}, {0, "Odd", false, 0}, {1, "Even", false, 0}, {4, "All", false, 2}, {5, "All", false, 2}};
  for (const auto& c : cases) {
    // Starting from row 0 makes a change by the click visible, and shows that the other choices
    // leave the angle alone.
    w->rot->setCurrentIndex(0);
    w->sides->member(c.member)->click();
    EXPECT_EQ(w->sindex, c.member);
    EXPECT_EQ(w->ex_pages->text(), c.text);
    EXPECT_EQ(w->ex_pages->isEnabled(), c.enabled);
    EXPECT_EQ(w->rot->currentIndex(), c.rot);
  }
}

TEST_F(RotateWindow, LoadsItemsInLineOrder) {
  struct Case {
    const char* line;
    std::vector<bool> rotate_flip, hor_ver, sides;
    int rot;
    const char* pages;
  };
  // Order matters in the first row too: switching to flip resets the direction to horizontal, so
  // hor_ver has to follow rotate_flip for its vertical choice to hold. In the last row the two
  // extra side flags and the unknown item are passed over.
  const std::vector<Case> cases = {
      {"rotate_flip~0,1|hor_ver~0,1|rot~1|sides~1,0,0,0,0,0|ex_pages~Odd",
       {false, true},
       {false, true},
       {true, false, false, false, false, false},
       1,
       "Odd"},
      // Landscape picks 270 whatever the recorded angle; placed first, the angle wins.
      {"rot~0|sides~0,0,0,0,1,0", {true, false}, {true, false}, {false, false, false, false, true, false}, 2, "All"},
      {"sides~0,0,0,0,1,0|ROT~1", {true, false}, {true, false}, {false, false, false, false, true, false}, 1, "All"},
      // Rows and members that do not exist leave the controls as they were.
      {"rot~7|sides~0,0,0,1,0,0,1,1|ex_pages~{p}|other~1",
       {true, false},
       {true, false},
       {false, false, false, true, false, false},
       0,
       "2-4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    writeFile(dir.file("step.sts"), std::string(c.line) + "\n");
    ASSERT_TRUE(common::script_in.open(dir.file("step.sts")));
    // The variable is stored as P and the line asks for {p}, so the lookup has to ignore case.
    common::script_var_names = {"P"};
    common::script_var_values = {"2-4"};
    common::script_mode = "r";  // an empty batch: the step loads but does not run
    open();
    EXPECT_EQ(w->rotate_flip->flags(), c.rotate_flip);
    EXPECT_EQ(w->hor_ver->flags(), c.hor_ver);
    EXPECT_EQ(w->sides->flags(), c.sides);
    EXPECT_EQ(w->rot->currentIndex(), c.rot);
    EXPECT_EQ(w->ex_pages->text(), c.pages);
    w->close();
    // The closed window's pending delete is carried out here, before the next row opens one.
    pagetest::flush_deletes();
    common::script_in.close();
  }
}

TEST_F(RotateWindow, RecordedRunWritesTheStepOnce) {
  open();
  common::script_mode = "n";
  ASSERT_TRUE(common::script_out.open(dir.file("rec.sts"), false));
  common::input_files = {writeNumberedPdf(dir.file("a.pdf"), 2), writeNumberedPdf(dir.file("b.pdf"), 1)};
  w->do_action();
  common::script_out.close();
  // Two files give one step: the module name on its own line, then the items, with groups written
  // as one flag per member.
  EXPECT_EQ(readFile(dir.file("rec.sts")),
            "rotate\nrotate_flip~1,0|hor_ver~1,0|rot~0|sides~0,0,1,0,0,0|ex_pages~All\n");
  EXPECT_EQ(ui.messages, std::vector<std::string>{"2 Rotated files created."});
  // The outputs take the place of the inputs, so a following step would work on the rotated files.
  EXPECT_EQ(common::input_files, (std::vector<common::Path>{dir.file("a_rotated.pdf"), dir.file("b_rotated.pdf")}));
  // A recorded run leaves the working caption in place; an interactive run puts the idle caption
  // back.
  EXPECT_EQ(w->action_button->text(), "Writing rotated PDF");
}

TEST_F(RotateWindow, RecordingGoesPastAFileThatIsNoPdf) {
  open();
  common::script_mode = "n";
  ASSERT_TRUE(common::script_out.open(dir.file("rec.sts"), false));
  makeNotPdf(dir.file("bad.pdf"));
  // The bad file stands between two good ones, so the third output proves that the run went on
  // after the failure.
  common::input_files = {writeNumberedPdf(dir.file("good.pdf"), 2), dir.file("bad.pdf"),
                         writeNumberedPdf(dir.file("other.pdf"), 1)};
  w->do_action();
  common::script_out.close();
  EXPECT_TRUE(fileExists(dir.file("other_rotated.pdf")));
  EXPECT_EQ(readFile(dir.file("rec.sts")),
            "rotate\nrotate_flip~1,0|hor_ver~1,0|rot~0|sides~0,0,1,0,0,0|ex_pages~All\n");
  // The failure is reported when it happens and named again in the summary, whose count covers
  // just the files written.
  EXPECT_EQ(ui.messages, (std::vector<std::string>{
                             "Unable to open bad.pdf : the file is not a PDF or is damaged.",
                             "2 Rotated files created.\n\nNot processed (see the messages before): bad.pdf."}));
  // The failed file drops out of the list, so the next step gets two files instead of three.
  EXPECT_EQ(common::input_files,
            (std::vector<common::Path>{dir.file("good_rotated.pdf"), dir.file("other_rotated.pdf")}));
}

TEST_F(RotateWindow, ReplayedStepRunsOnTheBatchAndCloses) {
  // The file starts at the item line. The module name that heads a recorded step is left out,
  // because the window reads just its own items.
  writeFile(dir.file("step.sts"), "rotate_flip~0,1|hor_ver~0,1|rot~0|sides~0,0,1,0,0,0|ex_pages~All\n");
  ASSERT_TRUE(common::script_in.open(dir.file("step.sts")));
  common::script_mode = "r";
  common::input_files = {writeNumberedPdf(dir.file("a.pdf"), 2), writeNumberedPdf(dir.file("b.pdf"), 2)};
  // This test bypasses the launcher, so it adds the entry itself; otherwise the empty list below
  // would prove nothing about closing.
  common::open_modules = {"rotate"};
  open();
  // The run starts after open() returns, so the test has to wait. The window may already be
  // deleted by then, which is why w is tested before it is asked anything.
  ASSERT_TRUE(pagetest::wait_until([&] { return !w || w->is_closed(); }));
  // A replayed run that succeeds shows no message, so a batch is not held up.
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_TRUE(common::open_modules.empty());
  ASSERT_EQ(common::input_files, (std::vector<common::Path>{dir.file("a_flipped.pdf"), dir.file("b_flipped.pdf")}));
  auto out = inspectPdf(dir.file("b_flipped.pdf"));
  ASSERT_EQ(out.pageCount(), 2);
  EXPECT_LT(out.pages[0].leafForms().at(0)->matrix.d, 0);  // mirrored top to bottom
}

TEST_F(RotateWindow, OneFileMessagesFollowTheMode) {
  open();
  common::input_files = {writeNumberedPdf(dir.file("plan.pdf"), 1)};
  w->do_action();
  w->rotate_flip->select(1);
  // The second run takes plan.pdf again, as its output name shows: the interactive run before it
  // did not put plan_rotated.pdf in the list.
  w->do_action();
  EXPECT_EQ(ui.messages, (std::vector<std::string>{"Rotated plan_rotated.pdf file created.",
                                                   "Flipped plan_flipped.pdf file created."}));
  EXPECT_EQ(w->action_button->text(), "Flip Pages");
}

TEST_F(RotateWindow, TypedPagesAreCheckedBeforeAnyFileAndAShortFileIsNamed) {
  open();
  common::input_files = {writeNumberedPdf(dir.file("plan.pdf"), 3)};
  // Index 3 is the typed list; under the other choices the window fills the field itself.
  w->sides->select(3);
  w->ex_pages->setText("xyz");
  w->do_action();
  // The expected text comes from the writer's own function, so a change of wording there does not
  // break this test.
  EXPECT_EQ(ui.messages, std::vector<std::string>{writer::page_spec_refusal("xyz")});
  EXPECT_FALSE(fileExists(dir.file("plan_rotated.pdf")));

  ui.clearRecords();
  // "9" is a valid list but plan.pdf has 3 pages. That is no refusal: the file is still written,
  // unchanged, and the message says so.
  w->ex_pages->setText("9");
  w->do_action();
  EXPECT_EQ(ui.messages, std::vector<std::string>{"Rotated plan_rotated.pdf file created.\n\nNo page of plan.pdf "
                                                  "matched the page selection, so no page was changed."});
  EXPECT_TRUE(fileExists(dir.file("plan_rotated.pdf")));
}

TEST_F(RotateWindow, HelpShowsModallyAndClosesWithTheWindow) {
  open();
  std::vector<QString> shown;
  // The driver stands in for showing the dialog, so the click returns at once instead of waiting
  // for a user. The old driver is put back before the next help window is shown.
  ModalDriver old = install_modal_driver([&](QDialog& d) { shown.push_back(d.windowTitle()); });
  w->help_button->click();
  install_modal_driver(old);
  EXPECT_EQ(shown, std::vector<QString>{"ROTATE - Help"});
  // This time the help is left open without a modal loop, so that closing the main window has
  // something to close.
  help_rotate_instance()->show();
  ASSERT_TRUE(help_is_open("rotate"));
  w->close();
  EXPECT_FALSE(help_is_open("rotate"));
}

// The operator's path: the launcher opens the window, the open dialog hands over two files,
// and the outputs are read back.
TEST_F(RotateWindow, RunsFilesChosenInTheOpenDialog) {
  // The upper-case extension checks that the output name still ends in _rotated.pdf.
  const std::string plan = dir.file("Plan.pdf"), second = dir.file("Second.PDF");
  FixturePage turned = makePage(595, 842, 90);
  turned.crop = Box{10, 20, 585, 822};  // 575 x 802, shown 802 x 575
  writePdf(plan, {makePage(595, 842), makePage(842, 595), turned});
  writeNumberedPdf(second, 2);
  std::vector<common::Path> viewed;
  ModuleWindow::viewer() = [&](const common::Path& p) { viewed.push_back(p); };
  common::view_imposed = true;

  module_host::registerModuleWindow("rotate", [] { return rotate_instance(); });
  // With blocking on, the launcher would hold the test until the window closed. It is switched
  // back as soon as the window is up.
  module_host::setBlockingOpen(false);
  ASSERT_TRUE(module_host::openModuleWindow("rotate"));
  module_host::setBlockingOpen(true);
  // The launcher made this window, not open(), so the fixture's pointer has to be set by hand.
  w = rotate_instance();
  EXPECT_EQ(common::open_modules, std::vector<std::string>{"rotate"});
  w->sides->member(3)->click();
  w->ex_pages->setText("2-3");
  w->rot->setCurrentIndex(1);
  // The answer is queued first, because the dialog is asked for during the click.
  ui.answerOpenFiles({plan, second});
  w->action_button->click();

  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_EQ(ui.dialogs[0].kind, "openFiles");
  EXPECT_EQ(ui.dialogs[0].title, "Select PDF files to insert blank pages");
  EXPECT_EQ(ui.dialogs[0].startDir, common::desktop_folder().string());
  EXPECT_EQ(ui.messages, std::vector<std::string>{"2 Rotated files created."});
  EXPECT_EQ(common::input_files, (std::vector<common::Path>{plan, second}));
  EXPECT_EQ(w->action_button->text(), "Rotate Pages");
  EXPECT_FALSE(w->progress->isVisible());
  EXPECT_TRUE(w->pdf_file->text().isEmpty());
  // Of the two outputs, just the last one is handed to the viewer.
  EXPECT_EQ(viewed, std::vector<common::Path>{dir.file("Second_rotated.pdf")});
  // Row 1 of the angle list is 180 and the pages are 2-3. Page 1 stays at 0, page 2 goes from 0 to
  // 180, page 3 from 90 to 270. The second file has two pages, so the list reaches just its page
  // 2.
  for (const auto& [file, expected] : {std::pair<std::string, std::vector<int>>{"Plan_rotated.pdf", {0, 180, 270}},
                                       {"Second_rotated.pdf", {0, 180}}}) {
    auto out = inspectPdf(dir.file(file));
    std::vector<int> r;
    for (const auto& page : out.pages) r.push_back(page.rawRotate);
    EXPECT_EQ(r, expected) << file;
    EXPECT_TRUE(qpdfCheck(dir.file(file))) << file;
  }

  // Flip top to bottom: the turned page is rebuilt as it shows, mirrored, not stretched.
  w->rotate_flip->member(1)->click();
  // The page choice 2-3 is still set from the first run, so page 1 is rebuilt without being
  // mirrored.
  w->hor_ver->member(1)->click();
  ui.clearRecords();
  ui.answerOpenFiles({plan});
  w->action_button->click();
  EXPECT_EQ(ui.messages, std::vector<std::string>{"Flipped Plan_flipped.pdf file created."});
  EXPECT_EQ(w->action_button->text(), "Flip Pages");
  auto out = inspectPdf(dir.file("Plan_flipped.pdf"));
  ASSERT_EQ(out.pageCount(), 3);
  // The last size is the crop box, 585 - 10 = 575 by 822 - 20 = 802, with its sides swapped by the
  // quarter turn.
  const std::vector<Box> sizes = {{0, 0, 595, 842}, {0, 0, 842, 595}, {0, 0, 802, 575}};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE("page " + std::to_string(i + 1));
    const auto& page = out.pages[i];
    EXPECT_EQ(page.rawRotate, 0);
    EXPECT_EQ(page.media, sizes[i]);
    auto forms = page.leafForms();
    ASSERT_EQ(forms.size(), 1u);
    EXPECT_NEAR(forms[0]->pageBox.width(), sizes[i].width(), 0.01);
    EXPECT_NEAR(forms[0]->pageBox.height(), sizes[i].height(), 0.01);
    const auto& m = forms[0]->matrix;
    // A mirrored matrix has a negative determinant; turning a page keeps it positive.
    EXPECT_EQ(m.a * m.d - m.b * m.c<0, i> 0);  // only the listed pages are mirrored
  }
  // Shown turned a quarter, the crop box's lower-left corner is at the top left; mirrored
  // top to bottom it comes to the origin.
  Point p = pagetest::lands(*out.pages[2].leafForms()[0], 10, 20);
  EXPECT_NEAR(p.x, 0, 0.01);
  EXPECT_NEAR(p.y, 0, 0.01);

  w->close();
  EXPECT_TRUE(common::open_modules.empty());
}

// A long job through the window: the bar also moves while the file is written, and the window
// is painted a few dozen times a second however many pages go by.
TEST_F(RotateWindow, ALongRunShowsTheWriteAndPaintsByTimeNotByPage) {
  const int n = 3000;
  std::vector<FixturePage> pages = numberedPages(n);
  // The turned and cropped pages follow different strides, 7 and 5, so they overlap on some pages
  // and the checks at the end can work out both from the index.
  for (int i = 0; i < n; i += 7) pages[i].rotate = 90;
  for (int i = 3; i < n; i += 5) pages[i].crop = Box{20, 30, 560, 800};
  FixtureOptions options;
  // Roman labels start at page 1 and decimal ones at page 5, each counting from 1. Page 4 is
  // therefore "iv" and page 3000 is 3000 - 4 = 2996.
  options.parts.labels = {{1, "r", "", 1}, {5, "D", "", 1}};
  options.parts.outlines = {{"Front", 1, {}, true}, {"Middle", n / 2, {}, true}, {"Back", n, {}, true}};
  writePdf(dir.file("catalogue.pdf"), pages, options);
  open();

  // What the bar shows while the caption reads "Writing rotated PDF".
  std::vector<int> writing;
  bool shown_while_writing = true;
  QObject::connect(w->progress, &QProgressBar::valueChanged, [&](int value) {
    // The bar serves other parts of the run as well, so values are kept just while the caption and
    // the 0 to 100 range belong to the write.
    if (w->action_button->text() != "Writing rotated PDF" || w->progress->maximum() != 100) return;
    writing.push_back(value);
    // Once the bar has been found hidden this stays false, so a single lapse fails the test.
    shown_while_writing = shown_while_writing && !w->progress->isHidden();
  });
  // The counters have to be attached before the click, since the whole job runs inside it.
  Paints bar(w->progress), button(w->action_button);
  ui.answerOpenFiles({dir.file("catalogue.pdf")});
  QElapsedTimer clock;
  clock.start();
  w->action_button->click();
  const qint64 ms = clock.elapsed();

  ASSERT_EQ(ui.messages, std::vector<std::string>{"Rotated catalogue_rotated.pdf file created."});
  // Paced: one round of paints per 40 ms at most, and a few more around the run's ends. The
  // pacer reads the clock this reads, so a slow run only widens the bound; paints by page
  // (3,000) stay past it unless each page took 40 ms.
  EXPECT_LE(bar.count, ms / 40 + 4) << ms << " ms";
  EXPECT_LE(button.count, ms / 40 + 4) << ms << " ms";
  // This has to stop the test on failure, because back() on an empty list below is undefined. Ten
  // different values show a bar that really moves, not one that jumps to the end.
  ASSERT_GE(std::set<int>(writing.begin(), writing.end()).size(), 10u);
  EXPECT_EQ(writing.back(), 100);
  EXPECT_TRUE(std::is_sorted(writing.begin(), writing.end()));
  EXPECT_TRUE(shown_while_writing);
  EXPECT_EQ(w->action_button->text(), "Rotate Pages");
  EXPECT_TRUE(w->progress->isHidden());

  const InspectedPdf out = inspectPdf(dir.file("catalogue_rotated.pdf"));
  ASSERT_EQ(out.pageCount(), n);
  for (int i = 0; i < n; ++i) {
    // The window's defaults turn all pages by 90, so pages stored at 90 end at 180 and the others
    // at 90.
    ASSERT_EQ(out.pages[i].rotate, i % 7 == 0 ? 180 : 90) << "page " << i + 1;
    ASSERT_EQ(out.pages[i].hasCrop, i % 5 == 3) << "page " << i + 1;
  }
  EXPECT_EQ(out.pageLabels[3], "iv");
  EXPECT_EQ(out.pageLabels[n - 1], std::to_string(n - 4));
  ASSERT_EQ(out.outlines.size(), 3u);
  EXPECT_EQ(out.outlines[2].page, n);
}

}  // namespace
