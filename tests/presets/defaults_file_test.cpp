/*
 * Checks how the presets and the default font turn into text and back. Most cases build records
 * with the local record helper, feed the text to parse_defaults_text or parse_export_text, and
 * compare the resulting DefaultsData, or the text written from it again, with what went in. Two
 * cases also go through the lists and font settings in common, which the whole process shares, so
 * they hold a GlobalsGuard to start from empty values and leave none behind.
 */
#include "presets/defaults_file.h"

#include <gtest/gtest.h>

#include "common/common.h"
#include "support/temp_dir.h"

using namespace presets;

namespace {

// A record as the window writes it: fourteen lines joined by a lone CR.
std::string record(const std::string& name, const std::string& type, const std::string& unit, const std::string& sh_wd,
                   const std::string& pl_wd = "") {
  // An empty pl_wd or sh_wd blanks the rest of its group, so the caller picks a plate or a sheet
  // by which width it passes. With pl_wd "510.00" and sh_wd "" the record has pl_ht 800.00 and an
  // empty sh_ht. The bleed values and the colour are filled either way.
  return build_record(
      name, {type, unit, pl_wd, pl_wd.empty() ? "" : "800.00", pl_wd.empty() ? "" : "10.00",
             pl_wd.empty() ? "" : "12.00", sh_wd, sh_wd.empty() ? "" : "475.00", sh_wd.empty() ? "" : "315.00",
             sh_wd.empty() ? "" : "450.00", "0.00", "1.00", "-1.00", "Black"});
}

// Sheet presets in mm, in and pt and plate presets, as save writes them.
std::string saved_file() {
  // CR LF parts one record from the next, while the lines inside a record are parted by CR alone.
  // The font comes first, then sheets, then plates: the order defaults_text writes, without which
  // the byte comparisons below would fail.
  return "default_font~Helvetica,Bold,12\r\n" + record("SRA3", "sheet", "mm", "320.00") + "\r\n" +
         record("Letter", "sheet", "in", "8.50") + "\r\n" + record("Big", "sheet", "pt", "907.09") + "\r\n" +
         record("GTO", "plate", "mm", "", "510.00") + "\r\n" + record("SM52", "plate", "cm", "", "52.50") + "\r\n";
}

// Clears on entry and again on exit. The destructor also runs when a failed ASSERT returns early
// from a test, so the next test does not see this one's presets.
struct GlobalsGuard {
  GlobalsGuard() { reset(); }
  ~GlobalsGuard() { reset(); }
  static void reset() {
    common::sheet_names.clear();
    common::sheet_records.clear();
    common::plate_names.clear();
    common::plate_records.clear();
    common::default_font.clear();
    common::default_font_style.clear();
    common::default_font_size = 0;
    common::defaults_file.clear();
  }
};

}  // namespace

TEST(DefaultsFile, RecordIsFourteenKeyedLinesJoinedByCr) {
  std::string r = build_record(
      "A4", {"sheet", "mm", "", "", "", "", "210.00", "297.00", "210.00", "297.00", "0.00", "1.00", "1.00", "Black"});
  // Keys without a value keep their line and colon, so a record has fourteen lines whether it
  // describes a sheet or a plate.
  EXPECT_EQ(r,
            "A4:type:sheet\rA4:pref_unit:mm\rA4:pl_wd:\rA4:pl_ht:\rA4:pl_o:\rA4:pl_g:\rA4:sh_wd:210.00\r"
            "A4:sh_ht:297.00\rA4:prt_wd:210.00\rA4:prt_ht:297.00\rA4:bleed:0.00\rA4:bleed_length:1.00\r"
            "A4:bleed_offset:1.00\rA4:cut_mark_color:Black");
}

TEST(DefaultsFile, SaveAfterReadIsByteForByte) {
  const std::string text = saved_file();
  DefaultsData d = parse_defaults_text(text);
  EXPECT_EQ(d.sheet_names, (common::StringList{"SRA3", "Letter", "Big"}));
  EXPECT_EQ(d.plate_names, (common::StringList{"GTO", "SM52"}));
  ASSERT_TRUE(d.has_font);
  EXPECT_EQ(d.font.name, "Helvetica");
  EXPECT_EQ(d.font.style, "Bold");
  EXPECT_EQ(d.font.size, 12);
  EXPECT_EQ(defaults_text(d), text);

  // The same round trip again through a file on disk, which would show a line end changed in
  // writing or reading.
  testsupport::TempDir dir;
  common::Path path = dir.file("defaults.txt");
  ASSERT_TRUE(save_defaults_file(path, d));
  EXPECT_EQ(testsupport::readFile(path), text);
  DefaultsData again;
  ASSERT_EQ(read_defaults_file(path, again), ReadStatus::Read);
  EXPECT_EQ(defaults_text(again), text);
}

TEST(DefaultsFile, StartupLoaderReadsWhatSaveWrites) {
  GlobalsGuard guard;
  testsupport::TempDir dir;
  DefaultsData d = parse_defaults_text(saved_file());
  // The loader takes no path argument but reads the file named here, so this must be set before
  // the call.
  common::defaults_file = dir.file("defaults.txt");
  ASSERT_TRUE(save_defaults_file(common::defaults_file, d));
  common::load_defaults_file();
  EXPECT_EQ(common::sheet_names, d.sheet_names);
  EXPECT_EQ(common::sheet_records, d.sheet_records);
  EXPECT_EQ(common::plate_names, d.plate_names);
  EXPECT_EQ(common::plate_records, d.plate_records);
  EXPECT_EQ(common::default_font, "Helvetica");
  EXPECT_EQ(common::default_font_style, "Bold");
  EXPECT_EQ(common::default_font_size, 12);
}

TEST(DefaultsFile, AnyLineEndReadsAlikeAndSavesCanonically) {
  const std::string canonical = saved_file();
  std::string lf, crlf;
  for (char c : canonical) {
    // Each LF in the canonical text follows a CR, so dropping the LFs and turning each CR into one
    // line end gives a text where the breaks inside and between records look the same. Records
    // must then be told apart by their names alone.
    if (c == '\n') continue;
    lf += c == '\r' ? "\n" : std::string(1, c);
    crlf += c == '\r' ? "\r\n" : std::string(1, c);
  }
  for (const std::string& text : {lf, crlf, lf.substr(0, lf.size() - 1)}) {
    EXPECT_EQ(defaults_text(parse_defaults_text(text)), canonical);
  }
}

TEST(DefaultsFile, GroupingEdgeCases) {
  // Names differing in case merge under the first; a name with ":" is cut and becomes a plate;
  // blank lines are skipped; a plate before a sheet is written after it.
  const std::string text = record("P1", "plate", "mm", "", "500.00") + "\n\n" + record("A4", "sheet", "mm", "210.00") +
                           "\n" + record("a4", "sheet", "mm", "211.00") + "\n" + "X:1:type:sheet\nX:1:pref_unit:mm\n" +
                           record("A4", "sheet", "in", "8.00") + "\n";
  // Only neighbouring lines are grouped: the second A4 comes after X, so it starts a record of its
  // own and the name is listed twice. In "X:1:type:sheet" the name ends at the first colon and the
  // key is "1", so no type is found and X lands among the plates.
  DefaultsData d = parse_defaults_text(text);
  EXPECT_FALSE(d.has_font);
  EXPECT_EQ(d.sheet_names, (common::StringList{"A4", "A4"}));
  EXPECT_EQ(d.plate_names, (common::StringList{"P1", "X"}));
  ASSERT_EQ(d.sheet_records.size(), 2u);
  // Fourteen lines of A4 and fourteen of a4, merged.
  EXPECT_EQ(common::split_lines(d.sheet_records[0]).size(), 28u);
  // The cut affects the listed name only; the record keeps its lines as they were read.
  EXPECT_EQ(d.plate_records[1], "X:1:type:sheet\rX:1:pref_unit:mm");
  std::string saved = defaults_text(d);
  // Without a font in the data the font line is still written, with empty parts and size 0.
  EXPECT_EQ(saved.substr(0, saved.find("\r\n")), "default_font~,,0");
  EXPECT_LT(saved.find("A4:type:sheet"), saved.find("P1:type:plate"));
}

TEST(DefaultsFile, FontLine) {
  struct Case {
    const char* line;
    const char* name;
    const char* style;
    std::int64_t size;
  } cases[] = {
      {"default_font~Arial,Bold,12", "Arial", "Bold", 12},
      {"DEFAULT_FONT~Arial", "Arial", "", 0},
      {"default_font~Times,Italic,10.9", "Times", "Italic", 10},
      {"default_font~Times,Italic,-3", "Times", "Italic", -3},
      {"default_font~Courier,Normal,x~rest", "Courier", "Normal", 0},
      {"default_font~,,99999999999999999999", "", "", 1000000000},
  };
  // The size drops its fraction (10.9 gives 10), keeps its sign, reads as 0 when absent or not a
  // number, and stops at 1000000000 instead of overflowing.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ASSERT_TRUE(is_font_line(c.line));
    DefaultsFont f = parse_font_line(c.line);
    EXPECT_EQ(f.name, c.name);
    EXPECT_EQ(f.style, c.style);
    EXPECT_EQ(f.size, c.size);
  }
  EXPECT_EQ(font_line({"Helvetica", "Normal", 10}), "default_font~Helvetica,Normal,10");
  // An empty file has neither font nor presets; a file of presets only keeps the font out.
  DefaultsData empty = parse_defaults_text("");
  EXPECT_FALSE(empty.has_font);
  EXPECT_TRUE(empty.sheet_names.empty() && empty.plate_names.empty());
}

TEST(DefaultsFile, ExportAndImport) {
  DefaultsData d = parse_defaults_text(saved_file());
  const std::string exported = export_text(d);
  // An export is the saved text under one heading line.
  EXPECT_EQ(exported, "Plivane Defaults\r\n" + saved_file());

  DefaultsData back;
  ASSERT_TRUE(parse_export_text(exported, back));
  EXPECT_EQ(defaults_text(back), saved_file());

  struct Case {
    std::string text;
    bool ok;
    bool font;
    std::size_t sheets;
  } cases[] = {
      {"plivane DEFAULTS\n" + saved_file(), true, true, 3},
      {"Plivane Defaults\r\n", true, false, 0},
      {"Plivane Defaults\r\n" + record("A4", "sheet", "mm", "210.00") + "\r\n", true, false, 1},
      {"Plivane Defaults \r\n" + saved_file(), false, false, 0},
      {saved_file(), false, false, 0},
      {"", false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 20));
    // Starting from three sheets and a font shows both outcomes: a refused text leaves the three,
    // while the heading alone is accepted and replaces them with none and clears has_font.
    DefaultsData out = parse_defaults_text(saved_file());
    ASSERT_EQ(parse_export_text(c.text, out), c.ok);
    if (!c.ok) {
      // A refused file leaves what was there.
      EXPECT_EQ(out.sheet_names.size(), 3u);
      continue;
    }
    EXPECT_EQ(out.has_font, c.font);
    EXPECT_EQ(out.sheet_names.size(), c.sheets);
  }
}

TEST(DefaultsFile, ApplyKeepsFontWhenFileHasNone) {
  GlobalsGuard guard;
  // The style stays empty from the guard, hence the two commas in a row in the text expected at
  // the end.
  common::default_font = "Courier";
  common::default_font_size = 9;
  DefaultsData d;
  ASSERT_TRUE(parse_export_text("Plivane Defaults\r\n" + record("A4", "sheet", "mm", "210.00") + "\r\n", d));
  apply_defaults(d);
  EXPECT_EQ(common::default_font, "Courier");
  EXPECT_EQ(common::default_font_size, 9);
  EXPECT_EQ(common::sheet_names, (common::StringList{"A4"}));
  EXPECT_EQ(defaults_text(current_defaults()),
            "default_font~Courier,,9\r\n" + record("A4", "sheet", "mm", "210.00") + "\r\n");
}

TEST(DefaultsFile, FailedSaveLeavesOldFile) {
  testsupport::TempDir dir;
  // The directory does not exist, so the file cannot be created; the save reports that and does
  // not make the directory.
  EXPECT_FALSE(save_defaults_file(dir.file("missing/defaults.txt"), DefaultsData{}));
  EXPECT_FALSE(testsupport::fileExists(dir.file("missing/defaults.txt")));
}

TEST(DefaultsFile, RecordEntriesAndNames) {
  std::string r = record("A4", "sheet", "mm", "210.00") + "\rB5:sh_wd:1\ra4:extra:x:y";
  // The name matches whatever its case, so the fourteen A4 lines and the a4 line make 15 and the
  // B5 line is left out. A value ends at the next colon: "x:y" gives "x".
  auto e = record_entries(r, "a4");
  ASSERT_EQ(e.size(), 15u);
  EXPECT_EQ(e[1], (std::pair<std::string, std::string>{"pref_unit", "mm"}));
  EXPECT_EQ(e[12], (std::pair<std::string, std::string>{"bleed_offset", "-1.00"}));
  EXPECT_EQ(e[14], (std::pair<std::string, std::string>{"extra", "x"}));

  // A colon would end the name early when the record is read back, and a CR or LF would break its
  // line in two.
  for (const char* bad : {"", "A4:1", "A\r4", "A\n4"}) EXPECT_FALSE(valid_preset_name(bad)) << bad;
  for (const char* good : {"A4", "SRA3 long grain", "19x26"}) EXPECT_TRUE(valid_preset_name(good)) << good;
}
