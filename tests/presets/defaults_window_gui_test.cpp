/*
 * Drives the defaults window through its own widgets and checks the fields, the preset lists and
 * settings in common, the questions asked and the file on disk. A test writes a defaults file and
 * opens the window on it with open(), queues answers in the prompter before the action that asks
 * for them, then acts and compares. The lists in common are the window's working copy: adding,
 * moving, deleting and importing change them at once, while the file waits for the save button,
 * except that clearing empties it straight away.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <memory>

#include "common/common.h"
#include "controls/color_picker.h"
#include "controls/help_windows.h"
#include "controls/measure.h"
#include "controls/modal.h"
#include "imposition/ups/gui/ups_window.h"
#include "presets/defaults_file.h"
#include "presets/gui/defaults_window.h"
#include "support/fixtures.h"
#include "support/gui/scripted_prompter.h"
#include "support/pdf_inspector.h"
#include "support/temp_dir.h"

using testsupport::readFile;
using testsupport::writeFile;

namespace {

// The plate array holds pl_wd, pl_ht, pl_o and pl_g; the sheet array holds sh_wd, sh_ht, prt_wd,
// prt_ht, bleed, bleed_length and bleed_offset. Passing {} leaves a whole group empty, as a record
// of the other type needs.
std::string record(const std::string& name, const std::string& type, const std::string& unit,
                   std::array<std::string, 4> plate, std::array<std::string, 7> sheet, const std::string& colour) {
  return presets::build_record(name, {type, unit, plate[0], plate[1], plate[2], plate[3], sheet[0], sheet[1], sheet[2],
                                      sheet[3], sheet[4], sheet[5], sheet[6], colour});
}

// The empty printable size and the negative offset differ from what the form fills in by itself,
// so tests can tell a loaded value from a default.
const std::string kSra3 =
    record("SRA3", "sheet", "mm", {}, {"320.00", "475.00", "", "", "0.00", "1.00", "-1.00"}, "Black");
// The sheet size of SRA3 in points: 320 mm / 25.4 * 72 = 907.09.
const std::string kBig =
    record("Big", "sheet", "pt", {}, {"907.09", "1346.46", "900.00", "1340.00", "0.00", "2.83", "2.83"}, "Red");
const std::string kGto = record("GTO", "plate", "mm", {"510.00", "400.00", "10.00", "12.00"}, {}, "None");

// Laid out just as a save writes it, so tests can compare it with the saved file byte for byte.
// Its font differs from the one SetUp puts in common, which shows whether the font was taken from
// the file.
std::string file_of(std::initializer_list<std::string> records, const std::string& font = "Times,Bold,12") {
  std::string text = "default_font~" + font + "\r\n";
  for (const auto& r : records) text += r + "\r\n";
  return text;
}

// Gives each test its own directory, known settings in common and a scripted prompter that answers
// the window's questions and file dialogs.
class DefaultsWindow : public ::testing::Test {
 protected:
  // These settings are shared by the whole process and the window changes several of them, so they
  // are set anew for each test. The "defaults" entry in open_modules is what closing the window is
  // expected to take out.
  void SetUp() override {
    common::defaults_file = dir.file("defaults.txt");
    common::unit_names = {"mm", "in", "cm", "pt"};
    common::unit = "mm";
    common::font_names = {"Helvetica", "Times", "Courier"};
    common::font_styles = {"Normal", "Bold", "Italic", "BoldItalic"};
    common::default_font = "Helvetica";
    common::default_font_style = "Normal";
    common::default_font_size = 10;
    common::open_modules = {"defaults"};
    common::script_mode.clear();
  }
  // The window goes first, so that none is left showing lists that are then emptied.
  void TearDown() override {
    w.reset();
    common::defaults_file.clear();
    for (auto* l : {&common::sheet_names, &common::sheet_records, &common::plate_names, &common::plate_records})
      l->clear();
  }

  // The file must be written before the window is built, because the window fills its lists from
  // it. A second call in one test builds the new window before the old one is destroyed, and
  // references to the old one are then no longer valid.
  defaults& open(const std::string& file_text) {
    writeFile(common::defaults_file, file_text);
    w = std::make_unique<defaults>();
    w->show();
    return *w;
  }

  // What the window would save now.
  std::string saved_text() { return presets::defaults_text(presets::current_defaults()); }

  // The record of a sheet (or plate) preset as a key -> value table.
  static std::map<std::string, std::string> values(const std::string& name, bool plate = false) {
    const auto& names = plate ? common::plate_names : common::sheet_names;
    const auto& records = plate ? common::plate_records : common::sheet_records;
    // The first preset of that name is taken. A missing one is reported as a failure and gives an
    // empty table, so the records are not indexed with a negative number.
    int i = common::index_of(names, name);
    EXPECT_GE(i, 0) << name;
    std::map<std::string, std::string> out;
    if (i < 0) return out;
    for (const auto& [k, v] : presets::record_entries(records[i], name)) out[k] = v;
    return out;
  }

  static QString text(QLineEdit* f) { return f->text(); }

  testsupport::TempDir dir;
  // Declared before the window so that it is destroyed after it and can still answer while the
  // window goes away.
  testsupport::ScriptedPrompter prompter;
  std::unique_ptr<defaults> w;
};

}  // namespace

TEST_F(DefaultsWindow, OpensOnFirstPresetInItsOwnUnitAndGivesTheUnitBack) {
  defaults& d = open(file_of({kBig, kSra3, kGto}, "times,bogus,0"));
  EXPECT_EQ(d.unit->count(), 4);
  // The first preset decides the unit, both in the window and in common, in place of the mm that
  // SetUp chose.
  EXPECT_EQ(d.unit->currentText(), "pt");
  EXPECT_EQ(common::unit, "pt");
  EXPECT_EQ(d.unit_label[0]->text(), "pt");
  EXPECT_EQ(d.set_name->text(), "Big");
  EXPECT_EQ(d.sh_wd->text(), "907.09");
  EXPECT_EQ(d.bleed_length->text(), "2.83");
  EXPECT_EQ(d.cut_color_picker->currentText(), "Red");
  EXPECT_EQ(d.cut_mark_color->text(), "0 1 1 0");
  // Font matched ignoring case, unknown style and size 0 replaced.
  EXPECT_EQ(common::default_font, "Times");
  EXPECT_EQ(common::default_font_style, "Normal");
  EXPECT_EQ(d.font_size->text(), "10");
  // Replacing the file's bad style and size does not count as a change by the user.
  EXPECT_FALSE(d.save_button->isEnabled());

  // With nothing changed, closing asks no question, and the unit borrowed from the preset is
  // swapped back for the earlier mm.
  d.close();
  EXPECT_TRUE(prompter.questions.empty());
  EXPECT_FALSE(d.isVisible());
  EXPECT_EQ(common::unit, "mm");
  EXPECT_TRUE(common::open_modules.empty());
}

TEST_F(DefaultsWindow, WithoutPresetsOpensOnNewPresetValues) {
  // With no preset to bring its own unit, the window keeps the one that was set when it opened.
  common::unit = "in";
  defaults& d = open("");
  EXPECT_EQ(d.set_name->text(), "");
  EXPECT_EQ(d.unit->currentText(), "in");
  EXPECT_EQ(d.unit_label[3]->text(), "in");
  // The new preset's 1 mm in inches: 1 / 25.4 = 0.04.
  EXPECT_EQ(d.bleed_length->text(), "0.04");
  EXPECT_EQ(d.bleed_offset->text(), "0.04");
  EXPECT_EQ(d.cut_color_picker->currentText(), "Black");
  EXPECT_FALSE(d.save_button->isEnabled());
}

TEST_F(DefaultsWindow, ShowsAHandEditedRecordWhateverTheCaseOfItsKeys) {
  defaults& d = open(file_of({kSra3,
                              "Hand:TYPE:sheet\rhand:SH_WD:8.5\rHAND:Pref_Unit:in\rHand:Bleed_Offset:-1\r"
                              "Hand:CUT_MARK_COLOR:red"}));
  // Setting the name is enough to show a preset, and the match ignores case here too.
  d.set_name->setText("hand");
  EXPECT_EQ(d.unit->currentText(), "in");
  // The width shown before the unit line is re-expressed in the new unit.
  EXPECT_EQ(text(d.sh_wd), "0.33");
  EXPECT_EQ(text(d.bleed_offset), "-1.00");
  EXPECT_EQ(d.cut_color_picker->currentText(), "Red");
}

TEST_F(DefaultsWindow, UnitChangeReexpressesWhatIsSaved) {
  defaults& d = open(file_of({kSra3}));
  d.unit->setCurrentText("in");
  // 320 / 25.4 = 12.60 and 475 / 25.4 = 18.70; an empty field stays empty instead of becoming 0.
  EXPECT_EQ(text(d.sh_wd), "12.60");
  EXPECT_EQ(text(d.sh_ht), "18.70");
  EXPECT_EQ(text(d.prt_wd), "");
  EXPECT_EQ(text(d.bleed_offset), "-0.04");
  EXPECT_EQ(common::unit, "in");
  d.unit->setCurrentText("mm");
  // Conversion starts from the rounded text in the field, not from the record: 12.60 * 25.4 =
  // 320.04. Two decimals of a point are fine enough that the next trip through pt loses nothing
  // more.
  EXPECT_EQ(text(d.sh_wd), "320.04");
  EXPECT_EQ(text(d.sh_ht), "474.98");
  d.unit->setCurrentText("pt");
  d.unit->setCurrentText("mm");
  EXPECT_EQ(text(d.sh_wd), "320.04");

  d.unit->setCurrentText("cm");
  // The form still carries the name SRA3, so adding it asks whether to replace the preset.
  prompter.answer(true);
  d.add_button->click();
  EXPECT_EQ(prompter.questions, (std::vector<std::string>{"Replace existing SRA3 ?"}));
  auto v = values("SRA3");
  EXPECT_EQ(v["pref_unit"], "cm");
  // The record holds what the fields show after the unit changes: 320.04 mm is 32.00 cm.
  EXPECT_EQ(v["sh_wd"], "32.00");
  EXPECT_EQ(v["prt_wd"], "");
  EXPECT_EQ(v["bleed_offset"], "-0.10");
  EXPECT_TRUE(d.save_button->isEnabled());
  EXPECT_FALSE(d.UpDownArrows1->isEnabled());
}

TEST_F(DefaultsWindow, PlateFieldsLockTheSheetGroup) {
  defaults& d = open(file_of({kSra3}));
  // No preset has this name, so the form keeps its values and the name is free for the new plate.
  d.set_name->setText("GTO 52");
  d.pl_wd->setText("510mm");
  d.pl_ht->setText("400pt");
  EXPECT_EQ(text(d.pl_wd), "510.00");
  EXPECT_EQ(text(d.pl_ht), "400pt");
  // Any text in a plate field makes this a plate: the sheet fields are emptied and locked and the
  // colour becomes None, so a record cannot hold both sizes.
  EXPECT_FALSE(d.sh_wd->isEnabled());
  EXPECT_FALSE(d.cut_color_picker->isEnabled());
  EXPECT_EQ(text(d.sh_wd), "");
  EXPECT_EQ(text(d.bleed), "");
  EXPECT_EQ(d.cut_color_picker->currentText(), "None");

  d.add_button->click();
  EXPECT_TRUE(prompter.questions.empty());
  auto v = values("GTO 52", true);
  EXPECT_EQ(v["type"], "plate");
  EXPECT_EQ(v["pl_wd"], "510.00");
  EXPECT_EQ(v["pl_ht"], "400pt");
  EXPECT_EQ(v["sh_wd"], "");
  EXPECT_EQ(v["cut_mark_color"], "None");
  // The new preset went to the plate list; the sheet list still has its one row.
  EXPECT_EQ(d.paper_names->topLevelItemCount(), 1);

  // Emptying the last plate field brings back an editable sheet with the form's sizes.
  d.pl_wd->setText("");
  // The height still holds text, so the sheet group stays locked until that is gone too.
  EXPECT_FALSE(d.sh_wd->isEnabled());
  d.pl_ht->setText("");
  EXPECT_TRUE(d.sh_wd->isEnabled());
  // These are the form's own starting values and not those of SRA3, whose printable height is
  // empty.
  EXPECT_EQ(text(d.sh_wd), "320.00");
  EXPECT_EQ(text(d.prt_ht), "450.00");
  EXPECT_EQ(text(d.bleed_length), "1.00");
  EXPECT_EQ(d.cut_color_picker->currentText(), "Black");
}

TEST_F(DefaultsWindow, ShowingSheetAfterPlateUnlocksAndFills) {
  defaults& d = open(file_of({kSra3, kGto}));
  d.set_name->setText("GTO");
  EXPECT_EQ(text(d.pl_wd), "510.00");
  EXPECT_FALSE(d.sh_wd->isEnabled());
  // Going straight from a plate to a sheet unlocks the group and then shows the record: the empty
  // printable width and the -1.00 offset must win over the form's starting values.
  d.set_name->setText("SRA3");
  EXPECT_TRUE(d.sh_wd->isEnabled());
  EXPECT_EQ(text(d.pl_wd), "");
  EXPECT_EQ(text(d.sh_wd), "320.00");
  EXPECT_EQ(text(d.prt_wd), "");
  EXPECT_EQ(text(d.bleed_offset), "-1.00");
}

TEST_F(DefaultsWindow, StandardSizes) {
  struct Case {
    const char* unit;
    const char* size;
    const char* sh_wd;
    const char* prt_ht;
    const char* bleed_length;
    const char* bleed_offset;
  } cases[] = {
      {"mm", "A5", "148.50", "210.00", "1.00", "1.00"},
      {"mm", "A4", "210.00", "297.00", "1.00", "1.00"},
      {"cm", "A3", "29.70", "42.00", "0.10", "0.10"},
      // The offset means 1 mm like the length, not one inch.
      {"in", "19x26", "25.98", "17.91", "0.04", "0.04"},
  };
  // Each pass rewrites the file and opens a new window on it, so the size is again a new preset
  // and only one question is asked.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    defaults& d = open(file_of({kSra3}));
    d.unit->setCurrentText(c.unit);
    // The check below compares the whole list of questions, so those of earlier passes have to go
    // first.
    prompter.clearRecords();
    prompter.answer(true);
    d.standard_sizes->setCurrentText(c.size);
    EXPECT_EQ(prompter.questions,
              (std::vector<std::string>{std::string("Are you sure you want to add standard size : ") + c.size + " ?"}));
    auto v = values(c.size);
    EXPECT_EQ(v["type"], "sheet");
    EXPECT_EQ(v["pref_unit"], c.unit);
    // Sizes are given in the unit the window shows: the 297 mm of A3 read 29.70 in cm.
    EXPECT_EQ(v["sh_wd"], c.sh_wd);
    EXPECT_EQ(v["prt_ht"], c.prt_ht);
    EXPECT_EQ(v["bleed"], "0.00");
    EXPECT_EQ(v["bleed_length"], c.bleed_length);
    EXPECT_EQ(v["bleed_offset"], c.bleed_offset);
    EXPECT_EQ(v["cut_mark_color"], "None");
    // The menu returns to its first entry, so picking the same size again is a change and is acted
    // on; the next test picks A4 twice.
    EXPECT_EQ(d.standard_sizes->currentIndex(), 0);
    // The new sheet is added after SRA3, at row 1, and becomes the selected one.
    EXPECT_EQ(defaults::list_index(d.paper_names), 1);
    EXPECT_EQ(d.set_name->text(), c.size);
    EXPECT_TRUE(d.save_button->isEnabled());
  }
}

TEST_F(DefaultsWindow, StandardSizeThatExistsAsksTwiceAndNoKeepsIt) {
  const std::string a4 = record("A4", "sheet", "mm", {}, {"200.00", "290.00", "", "", "0.00", "1.00", "1.00"}, "Black");
  defaults& d = open(file_of({a4, kSra3}));
  // Answers are used up in the order they are queued: yes to adding, then no to replacing.
  prompter.answer(true);
  prompter.answer(false);
  d.standard_sizes->setCurrentText("A4");
  EXPECT_EQ(prompter.questions,
            (std::vector<std::string>{"Are you sure you want to add standard size : A4 ?", "Replace existing A4 ?"}));
  EXPECT_EQ(common::sheet_records[0], a4);
  EXPECT_FALSE(d.save_button->isEnabled());

  prompter.answer(true);
  prompter.answer(true);
  d.standard_sizes->setCurrentText("A4");
  EXPECT_EQ(values("A4")["sh_wd"], "210.00");
  // A replaced preset keeps its place in the list.
  EXPECT_EQ(common::sheet_names, (common::StringList{"A4", "SRA3"}));
}

// A standard size keeps "None" as its mark colour, in the preset and in a recorded step; the
// n-up sheets imposed with it still carry their cut marks, printed in registration colour.
TEST_F(DefaultsWindow, StandardSizeWithMarkColourNonePrintsItsMarks) {
  defaults& d = open(file_of({kSra3}));
  prompter.answer(true);
  d.standard_sizes->setCurrentText("A4");
  EXPECT_EQ(values("A4")["cut_mark_color"], "None");
  // The window is no longer needed: the A4 preset is in the lists in common, where the n-up window
  // finds it by name.
  w.reset();

  // A job shaped like a real one: crop boxes inside larger media boxes, one page turned.
  std::vector<testsupport::FixturePage> pages = testsupport::numberedPages(3, 150, 200);
  for (auto& p : pages) {
    p.media = testsupport::Box{-9, -9, 159, 209};
    p.crop = testsupport::Box{0, 0, 150, 200};
  }
  // Turned by 90 degrees, this 200 x 150 page shows as 150 x 200, the size of the other two.
  pages[1] = testsupport::makePage(200, 150, 90);
  const std::string input = dir.file("job.pdf");
  testsupport::writePdf(input, pages);

  ups_window* u = ups_instance();
  u->show();
  u->set_names->setCurrentText("A4");
  EXPECT_EQ(u->cut_mark_color->text(), "None");
  ASSERT_TRUE(u->cut_marks->isChecked());
  // With a script mode set and the script file open, the action also records its step, which is
  // read back below. Both are undone afterwards so that later tests do not record.
  common::script_mode = "n";
  ASSERT_TRUE(common::script_out.open(dir.file("rec.sts"), false));
  common::input_files = {input};
  u->do_action();
  common::script_out.close();
  common::script_mode.clear();
  u->close();
  // A deletion put off with deleteLater happens only when such events are processed; sending them
  // here carries it out before the test goes on.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  common::input_files.clear();
  common::open_modules = {"defaults"};

  EXPECT_NE(readFile(dir.file("rec.sts")).find("|cut_mark_color~None|"), std::string::npos);
  const std::string output = dir.file("job_ups.pdf");
  const testsupport::InspectedPdf doc = testsupport::inspectPdf(output);
  ASSERT_EQ(doc.pageCount(), 3);
  for (int p = 0; p < 3; ++p) {
    SCOPED_TRACE(p + 1);
    const testsupport::RenderedPage shown = testsupport::renderPage(output, p + 1, 144);
    ASSERT_TRUE(shown.ok());
    int marks = 0;
    for (const auto* path : doc.pages[p].strokedPaths()) {
      // Lines drawn inside a form XObject belong to the placed pages; only strokes made directly
      // on the sheet can be its marks.
      if (path->xobject >= 0) continue;
      EXPECT_TRUE(path->strokeColour.isCmyk(1, 1, 1, 1));
      for (const auto& sub : path->subpaths) {
        // A mark is a single straight line, so it has exactly two points.
        if (sub.size() != 2) continue;
        ++marks;
        const double x = (sub[0].x + sub[1].x) / 2, y = (sub[0].y + sub[1].y) / 2;
        // Looks at the rendered sheet within one point of the middle of the mark, because a mark
        // can be in the file and still be covered or clipped away.
        EXPECT_GT(shown.darkestIn({x - 1, y - 1, x + 1, y + 1}), 60) << x << ", " << y;
      }
    }
    EXPECT_GE(marks, 8);
  }
}

TEST_F(DefaultsWindow, AddRefusesNamesTheFileCannotCarry) {
  defaults& d = open(file_of({kSra3}));
  // Each of these would damage the file: a colon ends the name early, a line break splits the
  // record's line, and an empty name leaves nothing to list it by.
  for (const char* name : {"", "A4:1", "Long\ngrain"}) {
    SCOPED_TRACE(name);
    prompter.clearRecords();
    d.set_name->setText(name);
    d.add_button->click();
    EXPECT_EQ(prompter.messages.size(), 1u);
    EXPECT_TRUE(prompter.questions.empty());
    EXPECT_EQ(common::sheet_names, (common::StringList{"SRA3"}));
    EXPECT_FALSE(d.save_button->isEnabled());
  }
}

TEST_F(DefaultsWindow, SaveWritesWhatTheLoaderReadsBack) {
  const std::string original = file_of({kBig, kSra3, kGto});
  defaults& d = open(original);
  d.font_menu->setCurrentText("Times");
  d.style_menu->setCurrentText("Bold");
  d.font_size->setText("12");
  d.save_button->click();
  EXPECT_EQ(readFile(common::defaults_file), original);
  EXPECT_FALSE(d.save_button->isEnabled());

  // A new name leaves the other fields as they are, so Card takes over the values and the pt unit
  // of Big, apart from the width typed next.
  d.set_name->setText("Card");
  d.sh_wd->setText("8.5in");
  d.add_button->click();
  d.save_button->click();
  const std::string saved = readFile(common::defaults_file);
  EXPECT_EQ(saved, saved_text());

  // Copies are kept and the lists emptied, so that what matches afterwards can only have come from
  // the file.
  auto sheets = common::sheet_records;
  auto plates = common::plate_records;
  common::sheet_names.clear();
  common::sheet_records.clear();
  common::plate_names.clear();
  common::plate_records.clear();
  common::load_defaults_file();
  EXPECT_EQ(common::sheet_names, (common::StringList{"Big", "SRA3", "Card"}));
  EXPECT_EQ(common::sheet_records, sheets);
  EXPECT_EQ(common::plate_records, plates);
  // Typed in inches while the window shows the first preset's points.
  EXPECT_EQ(values("Card")["sh_wd"], "612.00");
  EXPECT_EQ(values("Card")["pref_unit"], "pt");
}

TEST_F(DefaultsWindow, FailedSaveSaysSoAndStaysUnsaved) {
  defaults& d = open(file_of({kSra3}));
  // Changed only after the window has read its file, to a directory that does not exist, so
  // opening works and saving fails.
  common::defaults_file = dir.file("gone/defaults.txt");
  d.font_size->setText("11");
  d.save_button->click();
  ASSERT_EQ(prompter.messages.size(), 1u);
  EXPECT_NE(prompter.messages[0].find("gone/defaults.txt"), std::string::npos);
  // The change is still unsaved, so the button stays on and the user can try again.
  EXPECT_TRUE(d.save_button->isEnabled());
}

TEST_F(DefaultsWindow, ExportAndImport) {
  defaults& d = open(file_of({kSra3, kGto}));
  const std::string out = dir.file("export.txt");
  prompter.answerSaveFile(out);
  d.export_button->click();
  EXPECT_EQ(prompter.dialogs.at(0).suggestedName, "plivane defaults.txt");
  EXPECT_EQ(prompter.lastMessage(), "Defaults saved as export.txt");
  EXPECT_EQ(readFile(out), "Plivane Defaults\r\n" + saved_text());

  // Refused files change nothing.
  const std::string not_export = dir.file("defaults_copy.txt");
  writeFile(not_export, file_of({kBig}));
  // The first file has valid presets but no export heading, the second does not exist; both must
  // leave the lists and the save button alone.
  for (const std::string& f : {not_export, dir.file("missing.txt")}) {
    prompter.answerOpenFile(f);
    d.import_button->click();
    EXPECT_EQ(common::sheet_names, (common::StringList{"SRA3"}));
    EXPECT_EQ(d.paper_names->topLevelItemCount(), 1);
    EXPECT_FALSE(d.save_button->isEnabled());
  }
  // Message 0 is the one from the export, so 1 belongs to the first refused file.
  EXPECT_EQ(prompter.messages.at(1), "Invalid Default File");

  const std::string in = dir.file("in.txt");
  // Neighbouring records of the same name merge into one preset, so the list gets a single Big.
  // The import replaces the lists: SRA3 and GTO are gone.
  writeFile(in, "Plivane Defaults\r\n" + kBig + "\r\n" + kBig + "\r\n");
  prompter.answerOpenFile(in);
  d.import_button->click();
  EXPECT_EQ(prompter.lastMessage(), "Defaults imported.\rClick the Save Defaults Button to confirm.");
  EXPECT_EQ(common::sheet_names, (common::StringList{"Big"}));
  EXPECT_TRUE(common::plate_names.empty());
  EXPECT_EQ(d.paper_names->topLevelItemCount(), 1);
  EXPECT_EQ(d.plate_names->topLevelItemCount(), 0);
  EXPECT_EQ(common::default_font, "Times");  // no font line: the font stays
  EXPECT_TRUE(d.save_button->isEnabled());
}

TEST_F(DefaultsWindow, ListMovesAndDeletes) {
  const std::string a5 = record("A5", "sheet", "mm", {}, {"148.50", "210.00", "", "", "0.00", "1.00", "1.00"}, "Black");
  const std::string a3 = record("A3", "sheet", "mm", {}, {"297.00", "420.00", "", "", "0.00", "1.00", "1.00"}, "Black");
  defaults& d = open(file_of({a5, kSra3, a3, kGto}));
  defaults::set_list_index(d.paper_names, 2);
  d.UpDownArrows1_Up();
  EXPECT_EQ(common::sheet_names, (common::StringList{"A5", "A3", "SRA3"}));
  // Names and records are parallel lists matched by index, so a move has to change both alike. The
  // selection goes along with the moved row.
  EXPECT_EQ(common::sheet_records, (common::StringList{a5, a3, kSra3}));
  EXPECT_EQ(defaults::row_text(d.paper_names, 1), "A3");
  EXPECT_EQ(defaults::list_index(d.paper_names), 1);
  EXPECT_TRUE(d.save_button->isEnabled());
  d.UpDownArrows1_Down();
  d.UpDownArrows1_Down();  // already last: nothing
  EXPECT_EQ(common::sheet_names, (common::StringList{"A5", "SRA3", "A3"}));

  defaults::set_list_index(d.paper_names, 1);
  prompter.answer(true);
  d.del_paper->click();
  EXPECT_EQ(prompter.lastQuestion(), "Delete SRA3 ?");
  EXPECT_EQ(common::sheet_names, (common::StringList{"A5", "A3"}));
  EXPECT_EQ(common::sheet_records, (common::StringList{a5, a3}));
  EXPECT_EQ(common::plate_names, (common::StringList{"GTO"}));
  // The selection moves to the row before the deleted one, and the form shows that preset.
  EXPECT_EQ(defaults::list_index(d.paper_names), 0);
  EXPECT_EQ(d.set_name->text(), "A5");
  EXPECT_EQ(text(d.sh_wd), "148.50");

  prompter.answer(true);
  d.clear_button->click();
  EXPECT_EQ(prompter.lastQuestion(), "Clear all Defaults sizes ?");
  EXPECT_TRUE(common::sheet_names.empty() && common::plate_names.empty());
  // Clearing empties the file at once, without a save. The font is still in memory, so the next
  // save writes its line and nothing else.
  EXPECT_EQ(testsupport::fileSize(common::defaults_file), 0);
  EXPECT_EQ(d.paper_names->topLevelItemCount(), 0);
  EXPECT_TRUE(d.save_button->isEnabled());
  d.save_button->click();
  EXPECT_EQ(readFile(common::defaults_file), "default_font~Times,Bold,12\r\n");
}

TEST_F(DefaultsWindow, DeleteRemovesTheSelectedRowsOwnRecordAmongSameNames) {
  const std::string first = record("X", "sheet", "mm", {}, {"100.00", "", "", "", "", "", ""}, "Black");
  const std::string second = record("X", "sheet", "mm", {}, {"200.00", "", "", "", "", "", ""}, "Black");
  // SRA3 stands between the two X records because neighbours of the same name would be merged into
  // one.
  defaults& d = open(file_of({first, kSra3, second}));
  defaults::set_list_index(d.paper_names, 2);
  prompter.answer(true);
  d.del_paper->click();
  // The row decides which record goes; looking it up by name would have removed the first X.
  EXPECT_EQ(common::sheet_records, (common::StringList{first, kSra3}));
}

TEST_F(DefaultsWindow, CloseWithUnsavedChangesAsks) {
  defaults& d = open(file_of({kSra3}));
  d.unit->setCurrentText("in");
  // The size is a whole number and its fraction is dropped.
  d.font_size->setText("12.7");
  EXPECT_EQ(common::default_font_size, 12);

  // Answering no must cancel the close altogether: the window stays, with the inches and the
  // converted sizes still in it.
  prompter.answer(false);
  d.close();
  EXPECT_EQ(prompter.questions, (std::vector<std::string>{"Quit without saving changes ?"}));
  EXPECT_TRUE(d.isVisible());
  EXPECT_EQ(common::unit, "in");
  EXPECT_EQ(text(d.sh_wd), "12.60");

  // Answering yes closes without writing and gives the earlier unit back.
  prompter.answer(true);
  d.close();
  EXPECT_FALSE(d.isVisible());
  EXPECT_EQ(common::unit, "mm");
  EXPECT_EQ(common::default_font_size, 12);  // kept in memory, not in the file
  EXPECT_EQ(readFile(common::defaults_file), file_of({kSra3}));
}

TEST_F(DefaultsWindow, HelpButtonShowsItsHelp) {
  QString shown;
  // The driver stands in for running the dialog, so the click returns instead of waiting for a
  // user. It refers to the local variable shown, so the previous driver has to be put back before
  // the test ends.
  ModalDriver previous = install_modal_driver([&](QDialog& dialog) { shown = dialog.windowTitle(); });
  defaults& d = open("");
  d.help_button->click();
  install_modal_driver(previous);
  EXPECT_EQ(shown, "DEFAULTS - Help");
}
