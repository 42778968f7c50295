// Start-up of the launcher: data folder, start PDF, title, fonts, preferences and settings.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <filesystem>

#include "app/menu_bar.h"
#include "launcher_fixture.h"

namespace fs = std::filesystem;
using testsupport::fileExists;
using testsupport::readFile;

namespace {

// The start PDF as its lines read; only "0 4" is ended by LF, the last line by nothing.
std::string expectedStartPdf() {
  // The numbers in the xref lines are byte offsets counted with one-byte line ends: "%PDF-1.5" is
  // 8 bytes plus CR, so object 1 starts at 9, and xref itself starts at 194, the number after
  // startxref. A change in length before xref means working out these offsets again, and the total
  // of 334 checked below.
  const char* lines[] = {"%PDF-1.5",
                         "1 0 obj",
                         "<</Type /Catalog /Pages 2 0 R>>",
                         "endobj",
                         "2 0 obj",
                         "<</Count 1/Type/Pages/Kids[3 0 R]>>",
                         "endobj",
                         "3 0 obj",
                         "<</Parent 2 0 R/Contents []/MediaBox[0.0 0.0 595.28 841.89]/Type/Page>>",
                         "endobj",
                         "xref",
                         "0 4",
                         "0000000000 65535 f ",
                         "0000000009 00000 n ",
                         "0000000056 00000 n ",
                         "0000000107 00000 n ",
                         "trailer",
                         "<</Size 4 /Root 1 0 R>>",
                         "startxref",
                         "194",
                         "%%EOF"};
  std::string pdf;
  for (const char* l : lines) {
    // Looks at the text joined so far, before the next line is added, so the separator belongs to
    // the line just ended. An xref entry is 19 characters, its trailing space included, and the CR
    // brings it to the 20 bytes the format requires.
    if (!pdf.empty()) pdf += pdf.ends_with("0 4") ? "\n" : "\r";
    pdf += l;
  }
  return pdf;
}

}  // namespace

TEST_F(LauncherTest, FirstStartPreparesDataFolderAndState) {
  // Set after SetUp() has cleared the shared state, so the checks below show that opening a
  // launcher drops leftovers by itself.
  common::open_modules = {"stale"};
  common::script_mode = "n";
  main_menu* w = open();
  ASSERT_TRUE(w->opened());

  const std::string pdf = readFile(dataFile("start_pdfo.pdf"));
  // 194 bytes up to xref and 140 from there on. A wrong length fails here with two short numbers,
  // ahead of the full text comparison.
  EXPECT_EQ(pdf.size(), 334u);
  EXPECT_EQ(pdf, expectedStartPdf());
  ASSERT_TRUE(fs::is_directory(dataFile("scripts")));
  EXPECT_TRUE(fs::is_empty(dataFile("scripts")));
  // Opening writes no settings file, which is why a first closing still has preferences to ask
  // about.
  for (const char* absent : {"defaults.txt", "pref.txt", "plate_desc.txt"})
    EXPECT_FALSE(fileExists(dataFile(absent))) << absent;

  EXPECT_EQ(w->windowTitle().toStdString(), "Plivane Utilities - Version : 1.0.8");
  EXPECT_EQ(w->menu_panel->tabText(0), w->windowTitle());
  EXPECT_TRUE(common::open_modules.empty());
  EXPECT_EQ(common::script_mode, "");
  ASSERT_NE(common::pdf, nullptr);

  // SetUp() left the unit empty and the tolerance 0, so the "mm" and 1 found below come from the
  // opening. saved_unit stays empty because there was no pref.txt to read.
  EXPECT_EQ(common::unit_names, (common::StringList{"mm", "in", "cm", "pt"}));
  EXPECT_EQ(w->unit_menu->count(), 4);
  EXPECT_EQ(w->unit_menu->currentText(), "mm");
  EXPECT_EQ(common::unit, "mm");
  EXPECT_EQ(common::saved_unit, "");
  // The field shows the tolerance in force.
  EXPECT_EQ(common::tolerance, 1);
  EXPECT_EQ(w->tolerance->text(), "1");
  EXPECT_FALSE(common::view_imposed);

  EXPECT_EQ(common::default_font, "Helvetica");
  EXPECT_EQ(common::default_font_style, "Normal");
  EXPECT_EQ(common::default_font_size, 10);
  EXPECT_EQ(common::font_styles, (common::StringList{"Normal", "Bold", "Italic", "BoldItalic"}));
  EXPECT_GE(common::index_of(common::font_names, "Helvetica"), 0);

  // isHidden() tells whether the widget itself was hidden. isVisible() would also be false for a
  // child of a window that is not on screen, and so would prove nothing here.
  for (QPushButton* b :
       {w->info_button, w->save_button, w->wait_button, w->recall_button, w->base_button, w->new_button})
    EXPECT_TRUE(b->isHidden()) << b->text().toStdString();
  for (int i : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 100, 101, 199}) {
    ASSERT_NE(w->menu(i), nullptr) << i;
    EXPECT_FALSE(w->menu(i)->isHidden()) << i;
    EXPECT_TRUE(w->menu(i)->isEnabled()) << i;
  }
  EXPECT_EQ(w->menu(199)->text(), "SCRIPT");
  EXPECT_EQ(w->menu(199)->palette().color(QPalette::ButtonText), QColor(0, 0, 255));
  EXPECT_FALSE(w->Canvas1->pixmap().isNull());
  EXPECT_TRUE(prompter.all.empty());
}

// Two starts on one data folder: the first must keep the operator's version of the PDF, the second
// must make both missing entries again.
TEST_F(LauncherTest, StartPdfIsRewrittenOnlyWhenMissing) {
  seed("start_pdfo.pdf", "%PDF-1.4 changed by the operator");
  open();
  EXPECT_EQ(readFile(dataFile("start_pdfo.pdf")), "%PDF-1.4 changed by the operator");
  // Deleting the launcher makes the next open() a new start; the QPointer goes null by itself, so
  // TearDown() can delete through it again without harm.
  delete launcher.data();

  fs::remove(dataFile("start_pdfo.pdf"));
  // fs::remove() takes a folder only when it is empty, which holds because the first start put
  // nothing into "scripts".
  fs::remove(dataFile("scripts"));
  open();
  EXPECT_EQ(readFile(dataFile("start_pdfo.pdf")), expectedStartPdf());
  EXPECT_TRUE(fs::is_directory(dataFile("scripts")));
}

// seed() creates the data folder as well, so that step succeeds and it is the scripts folder,
// blocked by a plain file of the same name, that stops the start.
TEST_F(LauncherTest, AScriptsFolderThatCannotBeMadeEndsTheStart) {
  seed("scripts", "a file where the folder should be");
  main_menu* w = open();
  EXPECT_FALSE(w->opened());
  EXPECT_EQ(prompter.messages, (std::vector<std::string>{"Unable to install application."}));
  w->close();
}

TEST_F(LauncherTest, DataFolderThatCannotBeMadeEndsTheStart) {
  // XDG_DATA_HOME is a plain file, so no folder can be made inside it.
  const std::string blocker = tmp.file("not-a-folder");
  ASSERT_TRUE(testsupport::writeFile(blocker, "x"));
  // Replaces the folder set by SetUp() and must come before open(), which works out the data
  // folder from it. The next test's SetUp() sets the variable again.
  qputenv("XDG_DATA_HOME", QByteArray::fromStdString(blocker));

  main_menu* w = open();
  EXPECT_FALSE(w->opened());
  EXPECT_EQ(prompter.messages, (std::vector<std::string>{"Unable to install application."}));
  w->close();
  // Closing a launcher whose start failed must not offer to save preferences, since there is no
  // folder to hold them.
  EXPECT_TRUE(prompter.questions.empty());
  EXPECT_FALSE(fileExists(blocker + "/Plivane/pref.txt"));
}

// The three parts are family, style and size. An unknown family is kept as written, while the
// empty style becomes "Normal" and the size 0 becomes 10.
TEST_F(LauncherTest, DefaultFontFromDefaultsFileIsKeptAndCompleted) {
  seed("defaults.txt", "default_font~No Such Family,,0\n");
  open();
  EXPECT_EQ(common::default_font, "No Such Family");
  EXPECT_EQ(common::default_font_style, "Normal");
  EXPECT_EQ(common::default_font_size, 10);
}

// ---- Preferences -------------------------------------------------------------------------

struct PrefCase {
  // Content written to pref.txt before the opening; the other members are what must be in force
  // afterwards.
  const char* file;
  const char* unit;
  double tolerance;
  // Text expected in the tolerance field, kept apart from the number because the two are checked
  // separately.
  const char* field;
  bool view;
};

TEST_F(LauncherTest, PreferencesFileIsRead) {
  // For "1mm" the sum is 72 / 25.4 = 2.8346, and the rounded 2.83 is what is kept in force, not
  // just what is shown. A stored 0 stays 0, whereas a missing or empty tolerance gives 1.
  const PrefCase cases[] = {
      {"pref_unit~in|tolerance~2.5|view_imposed~1\n", "in", 2.5, "2.5", true},
      {"pref_unit~cm|tolerance~0|view_imposed~0", "cm", 0, "0", false},
      // No tolerance item: the tolerance in force is 1, and the field says so.
      {"view_imposed~1|pref_unit~in\n", "in", 1, "1", true},
      // A stored length with a unit is converted as if typed.
      {"tolerance~1mm\n", "mm", 2.83, "2.83", false},
      // Keys ignore case; other keys and empty values are skipped.
      {"PREF_UNIT~pt|colour~red|Tolerance~|VIEW_IMPOSED~1", "pt", 1, "1", true},
      // An unknown unit falls back to mm; only the first line counts.
      {"pref_unit~furlong|tolerance~3\r\npref_unit~in\r\n", "mm", 3, "3", false},
      {"", "mm", 1, "1", false},
  };
  // SetUp() runs once for the whole table, so each case starts with the shared values left by the
  // one before. The order therefore matters: the third case must get 1 although the second left 0,
  // and the empty file must get back to "mm" and 1 after a tolerance of 3.
  for (const PrefCase& c : cases) {
    SCOPED_TRACE(c.file);
    seed("pref.txt", c.file);
    main_menu* w = open();
    EXPECT_EQ(common::unit, c.unit);
    EXPECT_EQ(w->unit_menu->currentText().toStdString(), c.unit);
    EXPECT_NEAR(common::tolerance, c.tolerance, 1e-9);
    EXPECT_EQ(w->tolerance->text().toStdString(), c.field);
    EXPECT_EQ(common::view_imposed, c.view);
    EXPECT_EQ(w->view_imposed_pdf->isChecked(), c.view);
    // Nothing changed since the opening: closing asks nothing and keeps the file.
    w->close();
    EXPECT_TRUE(prompter.questions.empty());
    // Holds for the odd files too: an unknown unit, a length in mm or an empty file is not
    // rewritten in tidy form. An empty pref.txt also asks nothing, unlike a missing one.
    EXPECT_EQ(readFile(dataFile("pref.txt")), c.file);
    delete launcher.data();
    prompter.clearRecords();
  }
}

TEST_F(LauncherTest, FirstCloseAsksAndSavesTheSettingsInForce) {
  main_menu* w = open();
  // The answer has to be lined up before close(), because the question is put and answered inside
  // that call.
  prompter.answer(false);
  // "No" declines the saving, not the closing, so close() still reports success.
  EXPECT_TRUE(w->close());
  EXPECT_EQ(prompter.questions, (std::vector<std::string>{"Save Preferences ?"}));
  EXPECT_FALSE(fileExists(dataFile("pref.txt")));
  delete launcher.data();

  // "No" wrote nothing, so the next closing asks again; "Yes" writes the tolerance in force.
  prompter.clearRecords();
  w = open();
  prompter.answer(true);
  w->close();
  EXPECT_EQ(prompter.questions, (std::vector<std::string>{"Save Preferences ?"}));
  EXPECT_EQ(readFile(dataFile("pref.txt")), "pref_unit~mm|tolerance~1|view_imposed~0\n");
  delete launcher.data();

  // Third start: the file now exists and matches the settings in force, so this closing has
  // nothing to ask.
  prompter.clearRecords();
  open();
  EXPECT_EQ(common::tolerance, 1);
  launcher->close();
  EXPECT_TRUE(prompter.questions.empty());
}

// Changes all three settings, saves them and reads them back. The data folder must end up with
// exactly three entries: pref.txt, start_pdfo.pdf and "scripts"; a fourth would be a leftover of
// the writing.
TEST_F(LauncherTest, ChangedSettingsRoundTrip) {
  seed("pref.txt", "pref_unit~mm|tolerance~1|view_imposed~0\n");
  main_menu* w = open();
  w->unit_menu->setCurrentText("in");
  // The typed suffix decides the conversion, not the unit chosen a line earlier: 5 * 72 / 25.4 =
  // 14.173, saved as 14.17.
  w->tolerance->setText("5mm");
  w->view_imposed_pdf->setChecked(true);
  EXPECT_EQ(common::unit, "in");
  EXPECT_TRUE(common::view_imposed);

  prompter.answer(true);
  w->close();
  EXPECT_EQ(prompter.questions, (std::vector<std::string>{"Save Preferences ?"}));
  EXPECT_EQ(readFile(dataFile("pref.txt")), "pref_unit~in|tolerance~14.17|view_imposed~1\n");
  // Written through a temporary file that is gone afterwards.
  EXPECT_EQ(std::distance(fs::directory_iterator(data()), fs::directory_iterator()), 3);
  delete launcher.data();

  w = open();
  EXPECT_EQ(common::unit, "in");
  // The rounded value was saved, so reading it back gives the same number and no further rounding
  // creeps in.
  EXPECT_NEAR(common::tolerance, 14.17, 1e-9);
  EXPECT_EQ(w->tolerance->text(), "14.17");
  EXPECT_TRUE(common::view_imposed);
}

// Settings are compared by value and not by whether they were touched: going to "in" and back to
// "mm" counts as no change, while a tolerance of 2 against the saved 1 does.
TEST_F(LauncherTest, ClosingAsksOnlyWhenASettingDiffersFromTheSavedOne) {
  seed("pref.txt", "pref_unit~mm|tolerance~1|view_imposed~0\n");
  main_menu* w = open();
  // Changed and changed back: nothing to save.
  w->unit_menu->setCurrentText("in");
  w->unit_menu->setCurrentText("mm");
  w->view_imposed_pdf->setChecked(true);
  w->view_imposed_pdf->setChecked(false);
  w->close();
  EXPECT_TRUE(prompter.questions.empty());
  delete launcher.data();

  // "No" leaves the file as it was.
  w = open();
  w->tolerance->setText("2");
  prompter.answer(false);
  w->close();
  EXPECT_EQ(prompter.questions, (std::vector<std::string>{"Save Preferences ?"}));
  EXPECT_EQ(readFile(dataFile("pref.txt")), "pref_unit~mm|tolerance~1|view_imposed~0\n");
}

TEST_F(LauncherTest, TypedToleranceIsConvertedToPoints) {
  // Suffixes ignore case, and a converted length replaces the typed text with two decimals, so
  // "2in" becomes "144.00". Text already in points stays as typed, with or without "pt". Text that
  // holds no number, down to a lone "m" that is shorter than a unit, counts as 0 and is left in
  // the field.
  const struct {
    const char* typed;
    const char* shown;
    double points;
  } cases[] = {
      {"5mm", "14.17", 14.17}, {"5MM", "14.17", 14.17}, {"1cm", "28.35", 28.35}, {"2in", "144.00", 144},
      {"3pt", "3pt", 3},       {"0.5", "0.5", 0.5},     {"abc", "abc", 0},       {"m", "m", 0},
  };
  main_menu* w = open();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    w->tolerance->setText(c.typed);
    // No focus change or Enter is needed: the field is rewritten during setText() itself.
    EXPECT_EQ(w->tolerance->text().toStdString(), c.shown);
    // The margin is far smaller than the rounding, so for "5mm" this demands 14.17 and would
    // reject the unrounded 14.173.
    EXPECT_NEAR(common::tolerance, c.points, 1e-9);
  }
}

TEST_F(LauncherTest, UnitChangeIsRefusedWhileAWindowIsOpen) {
  main_menu* w = open();
  // click() returns with the window still open because the fixture turned blocking opens off.
  w->menu(12)->click();
  ASSERT_EQ(common::open_modules, (common::StringList{"rotate"}));

  w->unit_menu->setCurrentText("cm");
  // Exactly one message: putting the menu back to "mm" is itself a change of the menu and must not
  // set off a second refusal.
  EXPECT_EQ(prompter.messages, (std::vector<std::string>{"Please close all open windows before changing units."}));
  EXPECT_EQ(common::unit, "mm");
  EXPECT_EQ(w->unit_menu->currentText(), "mm");

  // Once the window is closed the same change goes through, and the message count stays at the one
  // from before.
  module_host::moduleWindow("rotate")->close();
  w->unit_menu->setCurrentText("cm");
  EXPECT_EQ(common::unit, "cm");
  EXPECT_EQ(prompter.messages.size(), 1u);
}

TEST_F(LauncherTest, EditMenuActsOnTheFocusedTextField) {
  main_menu* w = open();
  MenuBar1* bar = MenuBar1_instance();
  EXPECT_EQ(w->menuBar(), bar);

  // Each entry is a pair of text and shortcut, with "-" for a separator, so one comparison covers
  // order, grouping, mnemonics and keys. toString() gives the portable form by default, which
  // keeps "Ctrl+Z" independent of the platform.
  std::vector<std::pair<std::string, std::string>> entries;
  for (QAction* a : bar->EditMenu->actions())
    entries.emplace_back(a->isSeparator() ? "-" : a->text().toStdString(), a->shortcut().toString().toStdString());
  EXPECT_EQ(entries, (std::vector<std::pair<std::string, std::string>>{{"&Undo", "Ctrl+Z"},
                                                                       {"-", ""},
                                                                       {"Cu&t", "Ctrl+X"},
                                                                       {"&Copy", "Ctrl+C"},
                                                                       {"&Paste", "Ctrl+V"},
                                                                       {"&Delete", ""},
                                                                       {"-", ""},
                                                                       {"Select &All", "Ctrl+A"}}));

  // The edit actions work on the widget that has the focus, and a widget gets that only in an
  // active window. Events are therefore handled once to activate the window and again after
  // setFocus(); the ASSERT stops the test here if the focus did not arrive.
  w->show();
  w->activateWindow();
  QApplication::processEvents();
  w->tolerance->setFocus();
  QApplication::processEvents();
  ASSERT_EQ(QApplication::focusWidget(), w->tolerance);
  w->tolerance->setText("12.5");

  bar->EditSelectAll->trigger();
  EXPECT_EQ(w->tolerance->selectedText(), "12.5");
  bar->EditCut->trigger();
  EXPECT_EQ(w->tolerance->text(), "");
  // Emptying the field through the menu takes effect like typing does: the tolerance drops to 0 at
  // once.
  EXPECT_EQ(common::tolerance, 0);
  // The text comes from the clipboard filled by the cut, so this checks both actions.
  bar->EditPaste->trigger();
  EXPECT_EQ(w->tolerance->text(), "12.5");
  bar->EditSelectAll->trigger();
  bar->EditCopy->trigger();
  bar->EditClear->trigger();
  EXPECT_EQ(w->tolerance->text(), "");
  // Takes back just the last step, the deletion of the selected text, so the pasted value returns
  // and the tolerance follows it.
  bar->EditUndo->trigger();
  EXPECT_EQ(w->tolerance->text(), "12.5");
  // An exact comparison works because 12.5 has an exact binary form.
  EXPECT_EQ(common::tolerance, 12.5);
}
