// Opening tool windows from the launcher and closing them when the launcher closes.
#include <QCloseEvent>
#include <QPushButton>
#include <QTimer>

#include "app/modules.h"
#include "launcher_fixture.h"

namespace {

// Compared with the recorded questions character for character, so the launcher's wording and this
// text have to change together.
const std::string kOpenWindows = "There are Open Windows. Do you wish to close them and logout?";

// A module window whose own close check keeps it open.
class StubbornWindow : public QDialog {
 protected:
  // An ignored close event makes close() return false and leaves the window visible. hide() and
  // delete do not pass through this check, which is how the last test gets rid of the window.
  void closeEvent(QCloseEvent* e) override { e->ignore(); }
};

}  // namespace

// Each row expects a list holding exactly its own name, so a row passes only if the window of the
// row before was closed and taken off the list.
TEST_F(LauncherTest, EachButtonOpensItsModuleOnceAndTheListFollowsTheWindow) {
  const std::pair<int, const char*> table[] = {
      {1, "ups"},       {2, "centre_pin"}, {3, "single_copy"}, {4, "tile"},       {5, "add_text"},
      {6, "scale"},     {7, "resize"},     {8, "split"},       {9, "join"},       {10, "page"},
      {11, "combine"},  {12, "rotate"},    {13, "blank_page"}, {14, "blank_pdf"}, {15, "duplicate"},
      {16, "list_pdf"}, {100, "pdf_info"}, {101, "defaults"},  {199, "script"},
  };
  main_menu* w = open();
  for (const auto& [index, name] : table) {
    SCOPED_TRACE(name);
    // The window is modal, yet the click returns while it is still open; the blocking way of
    // opening has its own test below.
    w->menu(index)->click();
    EXPECT_EQ(common::open_modules, (common::StringList{name}));
    QDialog* win = module_host::moduleWindow(name);
    ASSERT_NE(win, nullptr);
    EXPECT_TRUE(win->isVisible());
    EXPECT_TRUE(win->isModal());

    // A second press while it is listed opens nothing.
    w->menu(index)->click();
    EXPECT_EQ(common::open_modules, (common::StringList{name}));
    // The pointer is compared as well as the list, because a window rebuilt under the same name
    // would leave the list looking the same.
    EXPECT_EQ(module_host::moduleWindow(name), win);

    win->close();
    EXPECT_TRUE(common::open_modules.empty());
    // No events are processed between close() and this lookup, so the host has to stop reporting
    // the window before close() returns.
    EXPECT_EQ(module_host::moduleWindow(name), nullptr);
  }
  EXPECT_TRUE(prompter.all.empty());
}

TEST_F(LauncherTest, ListedNameBlocksItsButtonWhateverTheCaseAndUnknownIndicesDoNothing) {
  main_menu* w = open();
  // The name is listed by hand with no window behind it. That shows the list alone blocks the
  // button, and that "ROTATE" counts as "rotate".
  common::open_modules = {"ROTATE"};
  w->menu(12)->click();
  EXPECT_EQ(common::open_modules, (common::StringList{"ROTATE"}));
  EXPECT_EQ(module_host::moduleWindow("rotate"), nullptr);

  common::open_modules.clear();
  EXPECT_EQ(w->menu(17), nullptr);
  // Index 17 has no button to click, so the action is called directly.
  w->menu_Action(17);
  w->menu_Action(0);
  EXPECT_TRUE(common::open_modules.empty());
}

TEST_F(LauncherTest, BlockingOpenReturnsAfterTheWindowClosed) {
  main_menu* w = open();
  module_host::setBlockingOpen(true);
  bool listedWhileOpen = false;
  // Queued before the click, because a blocking open does not return until the window has closed.
  // The timer fires in the event loop that runs meanwhile, and it is what ends the wait.
  QTimer::singleShot(0, [&] {
    listedWhileOpen = common::open_modules == common::StringList{"tile"};
    if (QDialog* tile = module_host::moduleWindow("tile")) tile->close();
  });
  w->menu(4)->click();
  EXPECT_TRUE(listedWhileOpen);
  EXPECT_TRUE(common::open_modules.empty());
}

TEST_F(LauncherTest, QuittingWithoutOpenWindowsAsksNoCloseQuestion) {
  // Preferences are on disk before the launcher opens, and then quitting asks nothing at all. The
  // closing tests below seed no file and do get the "Save Preferences ?" question.
  seed("pref.txt", "pref_unit~mm|tolerance~1|view_imposed~0\n");
  main_menu* w = open();
  w->show();
  w->PushButton1->click();
  EXPECT_FALSE(w->isVisible());
  EXPECT_TRUE(prompter.all.empty());
}

TEST_F(LauncherTest, ClosingWithYesClosesTheWindowsLastOpenedFirst) {
  main_menu* w = open();
  std::vector<std::string> closed;
  QObject watcher;  // ends the connections with the test
  for (int index : {101, 199, 1}) {
    w->menu(index)->click();
    const std::string name = common::open_modules.back();
    // watcher is declared after closed and so is destroyed first; no late signal can reach a
    // vector that is gone. The name is captured by value because it changes with each round.
    QObject::connect(module_host::moduleWindow(name), &QDialog::finished, &watcher,
                     [&closed, name] { closed.push_back(name); });
  }
  // The script runner opened the reading-order window, which has no button.
  ASSERT_TRUE(module_host::openModuleWindow("ss_perfect"));
  ASSERT_EQ(common::open_modules, (common::StringList{"defaults", "script", "ups", "ss_perfect"}));

  // Both answers are queued ahead, since the questions come up inside close(), in this order.
  prompter.answer(true);   // close the windows
  prompter.answer(false);  // do not save preferences
  EXPECT_TRUE(w->close());
  EXPECT_EQ(prompter.questions, (std::vector<std::string>{kOpenWindows, "Save Preferences ?"}));
  // Opened as defaults, script, ups and closed in reverse. ss_perfect was not connected to the
  // recorder, so its closing is checked through the host instead.
  EXPECT_EQ(closed, (std::vector<std::string>{"ups", "script", "defaults"}));
  EXPECT_TRUE(common::open_modules.empty());
  EXPECT_EQ(module_host::moduleWindow("ss_perfect"), nullptr);
}

TEST_F(LauncherTest, ClosingWithNoKeepsEverythingOpen) {
  main_menu* w = open();
  w->show();
  w->menu(12)->click();
  w->menu(15)->click();
  prompter.answer(false);
  EXPECT_FALSE(w->close());
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(common::open_modules, (common::StringList{"rotate", "duplicate"}));
  EXPECT_TRUE(module_host::moduleWindow("rotate")->isVisible());
  EXPECT_TRUE(module_host::moduleWindow("duplicate")->isVisible());
  // Only the window question: the launcher did not get as far as its preferences.
  EXPECT_EQ(prompter.questions, (std::vector<std::string>{kOpenWindows}));
}

TEST_F(LauncherTest, QuitAsksOnceAndAWindowThatStaysOpenDoesNotStopIt) {
  main_menu* w = open();
  w->show();
  // Replaces the window behind "defaults" for this test. The QPointer turns null when the window
  // is deleted, so a later call would build a new one instead of returning a dead pointer.
  module_host::registerModuleWindow("defaults", [] {
    static QPointer<StubbornWindow> win;
    if (!win) win = new StubbornWindow;
    return win.data();
  });
  w->menu(101)->click();
  w->menu(12)->click();

  prompter.answer(true);
  prompter.answer(false);
  w->PushButton1->click();
  EXPECT_EQ(prompter.questions, (std::vector<std::string>{kOpenWindows, "Save Preferences ?"}));
  EXPECT_FALSE(w->isVisible());
  // rotate has gone and only the window that refused is still listed, so one refusal does not
  // spare the others.
  EXPECT_EQ(common::open_modules, (common::StringList{"defaults"}));

  // Let the test's teardown close it.
  QDialog* stubborn = module_host::moduleWindow("defaults");
  stubborn->hide();
  delete stubborn;
  // Registers the modules again, so that "defaults" does not stay tied to the stubborn window.
  register_modules();
}
