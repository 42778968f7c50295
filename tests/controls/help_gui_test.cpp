// The help windows: fixed read-only windows, one per class, labelled with the copyright line
// current when they open.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollBar>
#include <QTextEdit>
#include <QPointer>
#include <regex>
#include <sstream>

#include "common/common.h"
#include "controls/help_texts.h"
#include "controls/help_windows.h"
#include "controls/modal.h"

namespace {

// One row of the expectation table: the key by which a help window is asked for, and the exact
// title that window must carry.
struct Expected {
  const char* module;
  const char* title;
};

// Needs one row for each name in help_modules(), as the first test compares the two sizes. The
// titles are matched character for character, so the missing space in "SECTIONS- Help" counts.
// "defaults" and "script" share a title, which means a title alone can't tell which window is
// open.
const Expected kWindows[] = {
    {"ups", "MULTIPLE COPIES - Help"},
    {"centre_pin", "CENTRE PIN & SECTIONS- Help"},
    {"single_copy", "SINGLE COPY - Help"},
    {"split", "SPLIT - Help"},
    {"blank_page", "BLANK PAGE - Help"},
    {"resize", "RESIZE - Help"},
    {"page", "PAGES - Help"},
    {"combine", "COMBINE - Help"},
    {"join", "JOIN - Help"},
    {"add_text", "ADD TEXT - Help"},
    {"pdf_info", "HELP PDF INFO - Help"},
    {"scale", "SCALE - Help"},
    {"tile", "TILE - Help"},
    {"defaults", "DEFAULTS - Help"},
    {"duplicate", "DUPLICATE - Help"},
    {"rotate", "ROTATE - Help"},
    {"ss_perfect", "EXTRACT - Help"},
    {"script", "DEFAULTS - Help"},
    {"blank_pdf", "BLANK PDF - Help"},
};

// Closes whatever help windows a test left open and lets their deletion happen.
void closeAll() {
  // Closing goes by module name, so modules with no open window are closed too; that must do
  // nothing and create nothing.
  for (const std::string& m : help_modules()) close_help(m);
  // No event loop runs between tests, so deletions posted by a close would stay queued. A null
  // receiver delivers them for every object at once.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class HelpWindows : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = common::copyright_text; }
  void TearDown() override {
    closeAll();
    common::copyright_text = saved_;
  }
  std::string saved_;
};

}  // namespace

TEST_F(HelpWindows, EveryServedWindowHasItsFixedReadOnlyWindow) {
  // Fatal on purpose: with differing sizes, a module added to the program but not to the table
  // would go unchecked by the loop below.
  ASSERT_EQ(help_modules().size(), std::size(kWindows));
  for (const Expected& e : kWindows) {
    SCOPED_TRACE(e.module);
    HelpWindow* w = help_instance(e.module);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle().toStdString(), e.title);
    // The size, the minimum and the maximum must agree, since equal limits are what stop the
    // window from being resized.
    EXPECT_EQ(w->size(), QSize(600, 400));
    EXPECT_EQ(w->minimumSize(), QSize(600, 400));
    EXPECT_EQ(w->maximumSize(), QSize(600, 400));
    const Qt::WindowFlags flags = w->windowFlags();
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    // The two hints are joined before the test, so one of them being set is enough to fail.
    EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(w->TextArea1->isReadOnly());
    EXPECT_EQ(w->TextArea1->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    // This asks for no particular policy, just that vertical scrolling isn't switched off, because
    // the texts can be taller than the window.
    EXPECT_NE(w->TextArea1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(w->TextArea1->lineWrapMode(), QTextEdit::WidgetWidth);
    EXPECT_EQ(w->TextArea1->toPlainText(), help_text(e.module));
    EXPECT_TRUE(w->TextArea1->toPlainText().startsWith("USES :"));
  }
  // The listing window has none.
  EXPECT_EQ(help_instance("list_pdf"), nullptr);
  // A module without a help window is reported by the return value, so no modal dialog opens and
  // the test doesn't block.
  EXPECT_FALSE(show_help("list_pdf"));
}

// Walks through each formatted text line by line and sorts the lines into headings, numbered
// points and the rest. The order of the branches matters: a heading would otherwise reach the last
// branch and fail there for not being indented.
TEST_F(HelpWindows, TextsKeepTheirLayout) {
  // Headings on lines of their own, numbered points, continuation lines indented, no line
  // wider than the hand-wrapped width; the one note is the booklet tool's.
  const std::regex point(R"(^(\d+)\. \S.*)");
  const std::regex option(R"(^ +[a-z]\. \S.*)");
  for (const HelpContent& c : all_help_contents()) {
    SCOPED_TRACE(c.module);
    std::istringstream lines(format_help(c));
    std::string line;
    std::vector<std::string> headings;
    int expected = 1;
    while (std::getline(lines, line)) {
      // The size counts bytes, so a character outside ASCII takes up more than one place of the
      // width.
      EXPECT_LE(line.size(), size_t(kHelpLineWidth)) << line;
      std::smatch m;
      if (line == "USES :" || line == "NOTE :" || line == "HOW TO") {
        headings.push_back(line);
        // Numbering starts again under each heading: points 1, 2, 3 below "USES :" are followed by
        // a new 1 below "HOW TO".
        expected = 1;
      } else if (std::regex_match(line, m, point)) {
        EXPECT_EQ(std::stoi(m[1]), expected++) << line;
      } else if (!line.empty()) {
        // Lettered options such as "   a. " end up here as well and pass because they begin with
        // spaces.
        EXPECT_TRUE(line[0] == ' ') << "continuation not indented: " << line;
      }
    }
    // The order is compared too: a note has to stand between the uses and the instructions.
    std::vector<std::string> want{"USES :"};
    if (c.module == "centre_pin") want.push_back("NOTE :");
    want.push_back("HOW TO");
    EXPECT_EQ(headings, want);
  }
  // The page tool's first step offers lettered options.
  std::string page = format_help(*help_content("page"));
  EXPECT_NE(page.find("   a. "), std::string::npos);
  EXPECT_NE(page.find("   i. "), std::string::npos);
}

TEST_F(HelpWindows, LongTextScrollsDownButNeverSideways) {
  HelpWindow* w = help_ups_instance();
  w->show();
  // The scroll ranges depend on the laid-out text and the real viewport, so the window is shown
  // and its pending events are handled before they are read.
  QCoreApplication::processEvents();
  // A maximum above 0 means there is text below the visible part; 0 on the horizontal bar means no
  // line reaches past the edge.
  EXPECT_GT(w->TextArea1->verticalScrollBar()->maximum(), 0);
  EXPECT_EQ(w->TextArea1->horizontalScrollBar()->maximum(), 0);
}

TEST_F(HelpWindows, TypingChangesNothing) {
  HelpWindow* w = help_rotate_instance();
  w->show();
  w->activateWindow();
  w->TextArea1->setFocus();
  QCoreApplication::processEvents();
  const QString before = w->TextArea1->toPlainText();
  // With the whole text selected, a single key that got through would show: X would replace
  // everything, Backspace or Delete would empty the field.
  w->TextArea1->selectAll();
  for (int key : {int(Qt::Key_X), int(Qt::Key_Backspace), int(Qt::Key_Delete), int(Qt::Key_Return)}) {
    // Text widgets insert the text an event carries, not its key code, so X has to bring "x" along
    // to be a real attempt at typing.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, key == Qt::Key_X ? "x" : "");
    QApplication::sendEvent(w->TextArea1, &press);
  }
  EXPECT_EQ(w->TextArea1->toPlainText(), before);
}

TEST_F(HelpWindows, LabelShowsTheCopyrightLineOfItsOpening) {
  // Set before the window is requested, because the label takes its text when the window is
  // created.
  common::copyright_text = "\u00A9 first";
  HelpWindow* w = help_tile_instance();
  EXPECT_EQ(w->copyright_label->text().toStdString(), "\u00A9 first");
  // The mask drops the vertical alignment bits, which are free to differ.
  EXPECT_EQ(w->copyright_label->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);

  // The open window keeps its line; the next opening shows the new one.
  common::copyright_text = "\u00A9 second";
  EXPECT_EQ(help_tile_instance()->copyright_label->text().toStdString(), "\u00A9 first");
  // Pending deletions are not delivered here, so the next request must build a new window even if
  // the closed one still exists.
  close_help("tile");
  EXPECT_EQ(help_tile_instance()->copyright_label->text().toStdString(), "\u00A9 second");
}

TEST_F(HelpWindows, OneWindowPerClassAndReopeningShowsTheSameText) {
  // QPointer turns null when its object is destroyed, which lets the test see the deletion without
  // touching a dead window.
  QPointer<help_rotate> first = help_rotate_instance();
  EXPECT_EQ(help_rotate_instance(), first.data());
  EXPECT_EQ(help_instance("rotate"), first.data());
  // The two windows that share a title are still separate classes.
  EXPECT_NE(static_cast<HelpWindow*>(help_script_instance()), static_cast<HelpWindow*>(help_defaults_instance()));
  // Titles can't tell these two apart, so their texts are compared.
  EXPECT_NE(help_script_instance()->TextArea1->toPlainText(), help_defaults_instance()->TextArea1->toPlainText());

  // Copied before closing, as the window it comes from is gone when the reopened one is compared.
  const QString text = first->TextArea1->toPlainText();
  EXPECT_TRUE(help_is_open("rotate"));
  close_help("rotate");
  // A closed window stops counting as open at once, although the object itself lives until the
  // deferred deletion below is delivered.
  EXPECT_FALSE(help_is_open("rotate"));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(first.isNull());

  help_rotate* second = help_rotate_instance();
  EXPECT_EQ(second->TextArea1->toPlainText(), text);
  EXPECT_EQ(second->windowTitle(), "ROTATE - Help");
}

TEST_F(HelpWindows, ClosingFromTheServedWindowCreatesNone) {
  close_help("duplicate");  // nothing open: nothing created
  EXPECT_FALSE(help_is_open("duplicate"));
  close_help("list_pdf");
  close_help("no such module");
  // Asking for the instance is enough to make it count as open; it doesn't have to be shown.
  help_duplicate_instance();
  EXPECT_TRUE(help_is_open("duplicate"));
  EXPECT_FALSE(help_is_open("rotate"));
}

TEST_F(HelpWindows, HelpButtonShowsTheWindowModally) {
  std::vector<std::string> shown;
  // The driver takes the place of the modal wait: it is handed each dialog, notes the title and
  // closes it, so both calls below return without an operator.
  ModalDriver old = install_modal_driver([&](QDialog& d) {
    shown.push_back(d.windowTitle().toStdString());
    d.close();  // the operator closes it with the close box
  });
  EXPECT_TRUE(show_help("ss_perfect"));
  help_page_instance()->ShowModal();
  // The lambda refers to the local list of titles, so the previous driver has to be back before
  // that list goes out of scope.
  install_modal_driver(old);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(shown, (std::vector<std::string>{"EXTRACT - Help", "PAGES - Help"}));
  // Closing by the close box must unregister the window just as close_help does.
  EXPECT_FALSE(help_is_open("ss_perfect"));
  EXPECT_FALSE(help_is_open("page"));
}
