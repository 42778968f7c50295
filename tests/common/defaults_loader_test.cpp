/*
 * Writes defaults files into a temporary folder, loads them and checks the global font settings
 * and preset lists that result. The loader groups lines by the name before the first colon and
 * files each group as a sheet or a plate preset, with the name in one list and the full text at
 * the same position in another. Those globals outlive a test, so the fixture sets them before and
 * clears them after each one. A scripted prompter records any message the loader shows.
 */
#include <gtest/gtest.h>

#include "common/common.h"
#include "support/scripted_prompter.h"
#include "support/temp_dir.h"

using testsupport::ScriptedPrompter;
using testsupport::TempDir;

namespace {

// A preset as the defaults window writes it: fourteen name:key:value lines.
std::string preset(const std::string& name, const std::string& type, const std::string& eol) {
  // Thirteen keys; with the type line in front they make the fourteen lines.
  const char* keys[] = {"pref_unit", "pl_wd",  "pl_ht", "pl_o",         "pl_g",         "sh_wd",         "sh_ht",
                        "prt_wd",    "prt_ht", "bleed", "bleed_length", "bleed_offset", "cut_mark_color"};
  std::string out = name + ":type:" + type;
  // The line end goes before each further line and not after the last, so the result equals the
  // record the loader should store. Callers add the final line end themselves.
  for (const char* k : keys) out += eol + name + ":" + k + ":1";
  return out;
}

class DefaultsLoader : public ::testing::Test {
 protected:
  void SetUp() override {
    common::defaults_file = dir.file("defaults.txt");
    // Values no test file contains, so a setting the loader left alone can be told from one it
    // set.
    common::default_font = "keep";
    common::default_font_style = "keep";
    common::default_font_size = 99;
  }
  void TearDown() override {
    common::defaults_file.clear();
    for (auto* l : {&common::sheet_names, &common::sheet_records, &common::plate_names, &common::plate_records})
      l->clear();
  }
  // Overwrites the same file each time, so a second call in a test acts as a reload.
  void load(const std::string& content) {
    testsupport::writeFile(dir.file("defaults.txt"), content);
    common::load_defaults_file();
  }
  TempDir dir;
  ScriptedPrompter prompts;
};

TEST_F(DefaultsLoader, FontLine) {
  // The marker is found in any case and anywhere in the line, and the value ends at the next "~".
  // A font line without a size gives 0, while a file without a font line gives an empty font and
  // size 10. 10.9 is cut to 10, not rounded.
  struct {
    const char* line;
    const char* font;
    const char* style;
    std::int64_t size;
  } cases[] = {
      {"default_font~Arial,Bold,12", "Arial", "Bold", 12},
      {"default_font~Arial", "Arial", "", 0},
      {"DEFAULT_FONT~Times,Italic,10.9", "Times", "Italic", 10},
      {"x default_font~Courier,Normal,8~rest", "Courier", "Normal", 8},
      {"", "", "", 10},
      {"Sheet:type:sheet", "", "", 10},
  };
  for (const auto& c : cases) {
    // Brings the "keep" values back for each row, so a row cannot pass on what the row before it
    // loaded.
    TearDown();
    SetUp();
    load(std::string(c.line) + "\n");
    EXPECT_EQ(common::default_font, c.font) << c.line;
    EXPECT_EQ(common::default_font_style, c.style) << c.line;
    EXPECT_EQ(common::default_font_size, c.size) << c.line;
  }
  // The loop does not clear after its last row, so this sees the lists of "Sheet:type:sheet".
  EXPECT_EQ(common::sheet_names, (common::StringList{"Sheet"}));
}

TEST_F(DefaultsLoader, PresetsInFileOrderWithRecordsAsWritten) {
  // Records inside the file are joined by CR, each preset ends with LF (as the saver writes).
  load("default_font~Helvetica,Normal,10\n" + preset("SRA3", "sheet", "\r") + "\n" + preset("GTO", "plate", "\r") +
       "\n" + preset("B2", "sheet", "\r") + "\n");
  EXPECT_EQ(common::sheet_names, (common::StringList{"SRA3", "B2"}));
  EXPECT_EQ(common::plate_names, (common::StringList{"GTO"}));
  ASSERT_EQ(common::sheet_records.size(), 2u);
  ASSERT_EQ(common::plate_records.size(), 1u);
  EXPECT_EQ(common::sheet_records[0], preset("SRA3", "sheet", "\r"));
  EXPECT_EQ(common::plate_records[0], preset("GTO", "plate", "\r"));
  // Fourteen lines need thirteen separators; a CR after the last line would make it fourteen.
  EXPECT_EQ(std::count(common::sheet_records[1].begin(), common::sheet_records[1].end(), '\r'), 13);
  EXPECT_EQ(common::split_lines(common::sheet_records[1]).size(), 14u);
  EXPECT_TRUE(prompts.messages.empty());

  // Any line end reads the same; reloading does not double the lists.
  load(preset("SRA3", "sheet", "\r\n") + "\r\n" + preset("GTO", "plate", "\n") + "\n");
  EXPECT_EQ(common::sheet_records, (common::StringList{preset("SRA3", "sheet", "\r")}));
  EXPECT_EQ(common::plate_records, (common::StringList{preset("GTO", "plate", "\r")}));
}

// The third field of a group's first line decides: "sheet" makes a sheet preset, anything else a
// plate. For B that field is 5, so its later type line changes nothing.
TEST_F(DefaultsLoader, GroupingRules) {
  load(
      "A:type:sheet\rA:sh_wd:320\n"
      "a:sh_ht:450\n"              // same name in another case joins the preset
      "stray line\n"               // a line on its own: a one-line plate preset
      "B:pl_wd:5\rB:type:sheet\n"  // classed by its first line, whatever it holds
      "C:x:type:sheet\n"           // the third field is "type", not "sheet"
  );
  EXPECT_EQ(common::sheet_names, (common::StringList{"A"}));
  // The joined line keeps its own small "a", while the preset keeps the name from its first line.
  EXPECT_EQ(common::sheet_records, (common::StringList{"A:type:sheet\rA:sh_wd:320\ra:sh_ht:450"}));
  EXPECT_EQ(common::plate_names, (common::StringList{"stray line", "B", "C"}));
  EXPECT_EQ(common::plate_records, (common::StringList{"stray line", "B:pl_wd:5\rB:type:sheet", "C:x:type:sheet"}));
}

TEST_F(DefaultsLoader, EmptyAndNamelessLinesKeepNamesAndRecordsInStep) {
  // Blank lines and the line with an empty name are dropped without ending a group: A:sh_wd:1
  // still joins A across the blank line. An entry for a nameless line in just one of the lists
  // would shift the names against their records.
  load("default_font~Arial,Bold,12\n\nA:type:sheet\n\nA:sh_wd:1\n:orphan\n\r\nB:type:plate\n\n");
  EXPECT_EQ(common::sheet_names, (common::StringList{"A"}));
  EXPECT_EQ(common::sheet_records, (common::StringList{"A:type:sheet\rA:sh_wd:1"}));
  EXPECT_EQ(common::plate_names, (common::StringList{"B"}));
  EXPECT_EQ(common::plate_records, (common::StringList{"B:type:plate"}));
}

TEST_F(DefaultsLoader, MissingEmptyAndUnreadableFiles) {
  // Old entries are planted to show that a missing file still empties the lists.
  common::sheet_names = {"old"};
  common::sheet_records = {"old:type:sheet"};
  common::load_defaults_file();  // no file: no presets, fonts untouched, no message
  EXPECT_TRUE(common::sheet_names.empty());
  EXPECT_TRUE(common::sheet_records.empty());
  EXPECT_EQ(common::default_font, "keep");
  EXPECT_EQ(common::default_font_size, 99);
  EXPECT_TRUE(prompts.messages.empty());

  // An empty file is not treated like a missing one: the font settings are reset instead of kept.
  load("");
  EXPECT_EQ(common::default_font, "");
  EXPECT_EQ(common::default_font_size, 10);
  EXPECT_TRUE(common::plate_names.empty());

  // The empty file has just cleared the font, so the marker is set again before the next case.
  common::default_font = "keep";
  // The path exists but is a folder, so it cannot be read as a file. This case gives a message,
  // unlike the missing file, and leaves the font alone.
  common::defaults_file = dir.subdir("defaults_is_a_folder");
  common::load_defaults_file();
  EXPECT_EQ(prompts.messages, (std::vector<std::string>{"Unable to open defaults folder"}));
  EXPECT_EQ(common::default_font, "keep");
}

}  // namespace
