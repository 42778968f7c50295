// The tiling window: presets, switch, result messages and its script step.
#include "imposition/tile/gui/tile_window.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include "../../tools/pagetools/window_test_helpers.h"
#include "controls/measure.h"
#include "support/fixtures.h"
#include "support/pdf_inspector.h"

using namespace testsupport;

namespace {

// The settings under common are globals that outlive a test, so the fixture puts units, font and
// presets into a known state on both sides of each test. A test changes them before open(),
// because the window takes its opening values from them.
class TileWindow : public pagetest::WindowTest<tile, tile_instance> {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    common::unit = "mm";
    common::default_font = "Helvetica";
    common::sheet_names.clear();
    common::sheet_records.clear();
  }
  void TearDown() override {
    WindowTest::TearDown();
    common::sheet_names.clear();
    common::sheet_records.clear();
    common::unit = "mm";
  }
  // The order is sheet width, sheet height, print width, print height, overlap; the expected lists
  // below rely on it. Texts are compared, so the two decimals count too.
  std::vector<QString> sizes() const {
    return {w->sh_wd->text(), w->sh_ht->text(), w->prt_wd->text(), w->prt_ht->text(), w->overlap->text()};
  }
};

TEST_F(TileWindow, OpensWithCustomSizesWithoutPresets) {
  // Both rows are the same sizes: 320 mm / 25.4 = 12.598, shown as 12.60, and 10 mm gives 0.39.
  for (const auto& [unit, expected] : std::vector<std::pair<std::string, std::vector<QString>>>{
           {"mm", {"320.00", "475.00", "315.00", "450.00", "10.00"}},
           {"in", {"12.60", "18.70", "12.40", "17.72", "0.39"}}}) {
    common::unit = unit;
    open();
    EXPECT_EQ(sizes(), expected) << unit;
    EXPECT_EQ(w->set_names->count(), 0);
    EXPECT_FALSE(w->duplex->isChecked());
    EXPECT_TRUE(w->auto_rotate->isChecked());
    for (QLabel* l : w->unit_label) EXPECT_EQ(l->text().toStdString(), unit);
    EXPECT_FALSE(w->unit->isVisible());
    EXPECT_EQ(w->action_button->text(), "Tile Pages");
    w->close();
    // The closed window has to be gone before the next unit opens another one.
    pagetest::flush_deletes();
  }
}

TEST_F(TileWindow, PresetsSetTheSizesAndResetTheOverlap) {
  common::sheet_names = {"Letter", "Big"};
  // Records pair with sheet_names by position, and each field is name:key:value, ended by a
  // carriage return. Letter is stored in inches, while Big names no unit and has no print size.
  common::sheet_records = {
      "Letter:type:sheet\rLetter:pref_unit:in\rLetter:sh_wd:8.50\rLetter:sh_ht:11.00\r"
      "Letter:prt_wd:8\rLetter:prt_ht:10.5",
      "Big:type:sheet\rBig:sh_wd:700\rBig:sh_ht:1000"};
  open();
  // The first preset is applied on opening and converted to mm: 8.50 in x 25.4 = 215.90.
  EXPECT_EQ(sizes(), (std::vector<QString>{"215.90", "279.40", "203.20", "266.70", "10.00"}));
  // Both fields are moved off their opening values so that the switch shows which one a preset
  // resets: the overlap goes back, the info space keeps its 12.
  w->overlap->setText("3");
  w->info_space->setText("12");
  w->set_names->setCurrentIndex(1);
  // A preset without print sizes leaves them; the overlap returns to 10 mm.
  EXPECT_EQ(sizes(), (std::vector<QString>{"700.00", "1000.00", "203.20", "266.70", "10.00"}));
  EXPECT_EQ(w->info_space->text(), "12");
  // The button swaps width and height of sheet and print area together, so a second click restores
  // them.
  w->BevelButton1->click();
  EXPECT_EQ(sizes(), (std::vector<QString>{"1000.00", "700.00", "266.70", "203.20", "10.00"}));
  w->BevelButton1->click();
  EXPECT_EQ(sizes(), (std::vector<QString>{"700.00", "1000.00", "203.20", "266.70", "10.00"}));
}

TEST_F(TileWindow, RecordsTheStepAndReportsTheBatch) {
  open();
  common::script_mode = "n";
  ASSERT_TRUE(common::script_out.open(dir.file("rec.sts"), false));
  writePdf(dir.file("a.pdf"), {makePage(1000, 1400)});
  writePdf(dir.file("b.pdf"), {makePage(100, 100)});  // fits: nothing written for it
  common::input_files = {dir.file("a.pdf"), dir.file("b.pdf"), dir.file("a.pdf")};
  // Recording is off for the batch and on again for the second run, so the file read below must
  // hold one step only.
  common::script_mode = "";
  w->do_action();
  // a.pdf is listed twice and counts twice, which makes 2 files tiled with b.pdf left out.
  EXPECT_EQ(ui.messages, (std::vector<std::string>{
                             "Page 1 does not need tiling.", "No page of b.pdf needs tiling, so nothing was written.",
                             "2 files tiled.\n\nNot processed (see the messages before): b.pdf."}));
  EXPECT_EQ(w->action_button->text(), "Tiled Pages");
  common::script_mode = "n";
  common::input_files = {dir.file("a.pdf")};
  w->do_action();
  // The step is read back from disk, so the recording is closed first.
  common::script_out.close();
  // With no presets the combo box has no current entry, hence index -1; check boxes are recorded
  // as 0 or 1.
  EXPECT_EQ(readFile(dir.file("rec.sts")),
            "tile\nset_names~-1|sh_wd~320.00|sh_ht~475.00|prt_wd~315.00|prt_ht~450.00|overlap~10.00|info_space~|"
            "duplex~0|auto_rotate~1\n");
  // After a run the input list holds the output, ready for a following step.
  EXPECT_EQ(common::input_files, std::vector<common::Path>{dir.file("a_tile.pdf")});
}

// A file whose pages all fit the sheet: each page is named, nothing is written (an earlier
// output stays as it was), the run says once that no file was written, and the window is idle.
TEST_F(TileWindow, AFileWithNothingToTileSaysSoOnce) {
  FixtureOptions options;
  options.parts.labels = {{1, "r", "", 1}};
  options.parts.outlines = {{"Cover", 1, {}, true}};
  // The second page is stored landscape but turned, so it shows 595 x 842, and the third is
  // cropped to 400 x 575. All lie within the default print area of about 893 x 1276 pt.
  std::vector<FixturePage> pages = {makePage(595, 842), makePage(842, 595, 90), makePage(420, 595)};
  pages[2].crop = Box{10, 10, 410, 585};
  writePdf(dir.file("leaflet.pdf"), pages, options);
  writeFile(dir.file("leaflet_tile.pdf"), "earlier output");
  open();
  // The answer is queued before the click, which asks for the file.
  ui.answerOpenFiles({dir.file("leaflet.pdf")});
  w->action_button->click();
  EXPECT_EQ(ui.messages, (std::vector<std::string>{"Page 1 does not need tiling.", "Page 2 does not need tiling.",
                                                   "Page 3 does not need tiling.",
                                                   "No page of leaflet.pdf needs tiling, so nothing was written."}));
  EXPECT_EQ(readFile(dir.file("leaflet_tile.pdf")), "earlier output");
  EXPECT_EQ(w->action_button->text(), "Tiled Pages");
  EXPECT_TRUE(w->progress->isHidden());
  EXPECT_TRUE(w->pdf_file->text().isEmpty());
}

// A2 on A3 with a print area that leaves no room for a label anywhere: the poster is tiled,
// and the run names its page before saying the file was created.
TEST_F(TileWindow, APosterWithoutRoomForLabelsIsTiledAndSaysWhichPages) {
  writePdf(dir.file("poster.pdf"), {makePage(1190.55, 1683.78)});
  open();
  w->sh_wd->setText("297");
  w->sh_ht->setText("420");
  // 291 x 414 on 297 x 420 leaves 3 mm on each side.
  w->prt_wd->setText("291");
  w->prt_ht->setText("414");
  ui.answerOpenFiles({dir.file("poster.pdf")});
  w->action_button->click();
  EXPECT_EQ(ui.messages, (std::vector<std::string>{"Tiles of page 1 of poster.pdf carry no label: neither the Info "
                                                   "Space nor a margin of the sheet has room for one.",
                                                   "Tiled poster_tile.pdf file created."}));
  // The page is 420 x 594 mm: one print area covers neither direction and two cover both, so 2 x 2
  // tiles.
  EXPECT_EQ(inspectPdf(dir.file("poster_tile.pdf")).pageCount(), 4);
}

TEST_F(TileWindow, ReplayedStepWinsOverTheOpeningAndRuns) {
  writeFile(
      dir.file("step.sts"),
      "set_names~0|sh_wd~{W}|sh_ht~300|prt_wd~180|prt_ht~280|overlap~0|info_space~15|duplex~1|auto_rotate~0|x~1\n");
  ASSERT_TRUE(common::script_in.open(dir.file("step.sts")));
  common::script_mode = "r";
  common::unit = "pt";
  // Names and values are matched by position.
  common::script_var_names = {"W"};
  common::script_var_values = {"200"};
  writePdf(dir.file("a.pdf"), {makePage(300, 200), makePage(300, 200)});
  common::input_files = {dir.file("a.pdf")};
  open();
  // These checks see the replayed values because the step runs only after open() has returned.
  EXPECT_TRUE(w->duplex->isChecked());
  EXPECT_FALSE(w->auto_rotate->isChecked());
  EXPECT_EQ(w->sh_wd->text(), "200");
  // The window closes itself after the step and may already be deleted, so the pointer is tested
  // before it is used.
  ASSERT_TRUE(pagetest::wait_until([&] { return !w || w->is_closed(); }));
  EXPECT_TRUE(ui.messages.empty());
  auto out = inspectPdf(dir.file("a_tile.pdf"));
  // The info space takes 15 of the 180 pt print width. The remaining 165 need two columns for a
  // 300 pt page, and 280 pt of height hold its 200 in one row.
  ASSERT_EQ(out.pageCount(), 4);  // two columns, each front and back
  EXPECT_EQ(out.pages[0].media, (Box{0, 0, 200, 300}));
  EXPECT_EQ(out.pages[3].texts.at(0).text, "PAGE : 2     ROW : 1     COLUMN : 2     BACK");
}

TEST_F(TileWindow, ScriptRefusalFailsTheStepsFiles) {
  // Only the widths are given, so the heights stay at their defaults: 450 mm and 475 mm appear in
  // the message as 1275.59 and 1346.46 pt.
  writeFile(dir.file("step.sts"), "prt_wd~400|sh_wd~300\n");
  ASSERT_TRUE(common::script_in.open(dir.file("step.sts")));
  common::script_mode = "r";
  common::unit = "pt";
  common::input_files = {writeNumberedPdf(dir.file("a.pdf"), 1)};
  open();
  ASSERT_TRUE(pagetest::wait_until([&] { return !w || w->is_closed(); }));
  // In a replay the refusal is recorded against the input file instead of being shown as a
  // message.
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_EQ(
      pagetest::failures(),
      std::vector<std::string>{
          "a.pdf at tile: The Print Size 400 pt x 1275.59 pt is larger than the Sheet Size 300 pt x 1346.46 pt."});
  EXPECT_FALSE(fileExists(dir.file("a_tile.pdf")));
}

}  // namespace
