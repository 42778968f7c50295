// Stamp texts, numbering, data files and the gradient arithmetic, without writing a PDF.
#include "tools/add_text/stamp_text.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"
#include "tools/add_text/data_file.h"
#include "tools/add_text/stamp_layout.h"

using namespace textstamp;

namespace {

// One row of settings with the texts they must print. records and filepage run in parallel:
// filepage[i] is the page number belonging to records[i], filled in just for the row that looks
// records up through d_page.
struct Numbering {
  std::string prefix, num_start, digits;
  bool of_pages;
  std::vector<std::string> records;
  std::string field, d_page;
  std::vector<std::int64_t> filepage;
  // The loop reads indices 0 to 3 without checking the size, so a row needs four entries, with an
  // empty string where a page prints nothing.
  std::vector<std::string> expected;  // pages 1 to 4 of a four-page run, every page stamped
};

TEST(StampText, NumberingAndDataFieldsPageByPage) {
  const std::vector<Numbering> cases = {
      {"Page ", "1", "1", false, {}, "", "", {}, {"Page 1", "Page 2", "Page 3", "Page 4"}},
      {"Page ", "7", "3", false, {}, "", "", {}, {"Page 007", "Page 008", "Page 009", "Page 010"}},
      {"Page ", "1", "3", true, {}, "", "", {}, {"Page 1 of 4", "Page 2 of 4", "Page 3 of 4", "Page 4 of 4"}},
      {"Page ", "1", "R", true, {}, "", "", {}, {"Page I of IV", "Page II of IV", "Page III of IV", "Page IV of IV"}},
      {"", "1", "r", false, {}, "", "", {}, {"i", "ii", "iii", "iv"}},
      {"COPY", "", "1", false, {}, "", "", {}, {"COPY", "COPY", "COPY", "COPY"}},
      // The largest start number runs on exactly.
      {"No. ",
       "999999999999998",
       "1",
       false,
       {},
       "",
       "",
       {},
       {"No. 999999999999998", "No. 999999999999999", "No. 1000000000000000", "No. 1000000000000001"}},
      // A Roman number of 0 or below prints nothing; digits 0 or below mean no padding.
      {"N", "-1", "R", false, {}, "", "", {}, {"N", "N", "NI", "NII"}},
      {"N", "0", "0", false, {}, "", "", {}, {"N0", "N1", "N2", "N3"}},
      {"N", "1", "-4", false, {}, "", "", {}, {"N1", "N2", "N3", "N4"}},
      {"N", "1", "99", false, {}, "", "", {}, {"N0000000001", "N0000000002", "N0000000003", "N0000000004"}},
      // Records in file order; used up, the space stays; a short record gives an empty field.
      {"Page ", "1", "1", false, {"A\tx", "B\ty", "C"}, "2", "", {}, {"Page 1 x", "Page 2 y", "Page 3 ", "Page 4 "}},
      {"", "", "1", false, {"A\tx"}, "1", "", {}, {"A", "", "", ""}},
      // Records looked up by the running number.
      {"Page ",
       "1",
       "1",
       false,
       {"2\tAnn", "4\tBob", "4\tEve"},
       "2",
       "1",
       {2, 4, 4},
       {"Page 1 ", "Page 2 Ann", "Page 3 ", "Page 4 Bob"}},
  };
  for (const auto& c : cases) {
    StampSettings s;
    s.prefix_text = c.prefix;
    s.num_start = c.num_start;
    s.digits = c.digits;
    s.of_pages = c.of_pages;
    s.filedata = c.records;
    s.field = c.field;
    s.d_page = c.d_page;
    s.filepage = c.filepage;
    StampCounter counter;
    // The counter is raised ahead of each text, so it has to start one below the first number: a
    // start of 7 must print 007 after one increment. It is made once per row and carried through
    // the four pages, which lets numbers and records run on.
    counter.page_no = first_page_no(s);
    for (int page = 0; page < 4; ++page) {
      ++counter.page_no;
      EXPECT_EQ(stamp_text(s, counter, 4), c.expected[page]) << c.prefix << "|" << c.num_start << "|" << c.digits;
    }
  }
}

// An empty page field or a keyword such as Odd still counts as one page, and the writer then
// copies page 1. A range, a comma list or an empty quantity turns the mode off.
TEST(StampText, CopiesModeNeedsSelectedOnePageAndAQuantity) {
  struct Case {
    bool selected;
    std::string pg_no, pg_qty;
    bool copies;
  };
  for (const auto& c : std::vector<Case>{{true, "3", "4", true},
                                         {true, "", "4", true},
                                         {true, "Odd", "2", true},
                                         {true, "3", "", false},
                                         {true, "3-5", "4", false},
                                         {true, "3,5", "4", false},
                                         {false, "3", "4", false}}) {
    StampSettings s;
    s.selected = c.selected;
    s.pg_no = c.pg_no;
    s.pg_qty = c.pg_qty;
    EXPECT_EQ(copies_mode(s), c.copies) << c.pg_no << " " << c.pg_qty;
  }
}

// On an extent of 600 an empty field means the middle, 300. A plain number counts from the near
// edge and a negative one from the far edge, so 20 mm is 20 * 72 / 25.4 = 56.69 and -20 is 543.31.
// "-0" gives 600, so the sign has to come from the typed text, since the number alone equals 0.
// Mirroring swaps the edges and reports it through flipped, except for the empty field, which has
// no edge to swap.
TEST(StampLayout, PositionsFromTheNearOrFarEdgeAndMirrored) {
  common::unit = "mm";
  struct Case {
    std::string typed;
    bool mirrored;
    double expected;
    bool flipped;
  };
  for (const auto& c : std::vector<Case>{{"", false, 300, false},
                                         {"", true, 300, false},
                                         {"20", false, 56.69, false},
                                         {"20", true, 600 - 56.69, true},
                                         {"-20", false, 600 - 56.69, false},
                                         {"-20", true, 56.69, true},
                                         {"-0", false, 600, false},
                                         {"abc", false, 0, false}}) {
    bool flipped = false;
    EXPECT_NEAR(axis_position(c.typed, 600, c.mirrored, &flipped), c.expected, 0.005) << c.typed;
    EXPECT_EQ(flipped, c.flipped) << c.typed;
  }
  // The two spellings differ in case and still match. Page 2 is mirrored and page 3 is not.
  EXPECT_TRUE(mirrors("right,left", "Right,Left", 2));
  EXPECT_FALSE(mirrors("Right,Left", "Right,Left", 3));
  // Two separators in a row keep an empty line between them, so the lines below do not move up.
  EXPECT_EQ(split_lines("A$$B"), (std::vector<std::string>{"A", "", "B"}));
  EXPECT_EQ(style_code("bolditalic"), 0x2BC00001u);
  EXPECT_EQ(style_code(""), 0u);
}

// A segment joins two neighbouring stops, so three stops give two. On an axis from x 10 with a
// step of 100, the stop at 0.25 falls at 10 + 0.25 * 100 = 35, where the first segment ends and
// the second begins.
TEST(StampLayout, LinearSegmentsFollowTheStopsInEachDirection) {
  const GradientAxis axis{10, 20, 100, 0};
  const std::vector<GradientStop> three = {{"0 0 0 0", "0.00"}, {"0.5 1 0", "0.25"}, {"0 0 0 1", "1.00"}};
  auto s0 = linear_shades(three, "0", axis);
  ASSERT_EQ(s0.size(), 2u);
  EXPECT_DOUBLE_EQ(s0[0].x1, 35);
  EXPECT_DOUBLE_EQ(s0[1].x0, 35);
  EXPECT_DOUBLE_EQ(s0[1].x1, 110);
  EXPECT_TRUE(s0[0].extend);
  EXPECT_FALSE(s0[1].extend);
  // The stop "0.5 1 0" has three components, and the fourth counts as 0. 0.5 * 255 = 127.5 is cut
  // to 127, not rounded up.
  EXPECT_EQ(s0[0].colour2, PdfEngine::CMYK(127, 255, 0, 0));
  // Reversed: the last stop at the start, gaps kept.
  auto s180 = linear_shades(three, "180", axis);
  ASSERT_EQ(s180.size(), 2u);
  // The gap between the last two stops, 1.00 - 0.25 = 0.75, now comes first: 10 + 75 = 85.
  EXPECT_NEAR(s180[0].x1, 85, 1e-9);
  EXPECT_EQ(s180[0].colour1, PdfEngine::CMYK(0, 0, 0, 255));
  EXPECT_FALSE(s180[0].extend);
  // Across the line the x step is subtracted.
  auto s90 = linear_shades({{"0 0 0 0", "0"}, {"0 0 0 1", "1"}}, "90", GradientAxis{10, 20, 0, 12});
  ASSERT_EQ(s90.size(), 1u);
  EXPECT_DOUBLE_EQ(s90[0].y1, 32);
  // An angle other than the quarter turns tried above, or a single stop, gives no segments. The
  // writer then fills the text plainly in the first stop's colour.
  EXPECT_TRUE(linear_shades(three, "45", axis).empty());
  EXPECT_TRUE(linear_shades({{"0 0 0 1", "0"}}, "0", axis).empty());

  auto rings =
      radial_shades({{"0 0 0 0", "0.00"}, {"0 0 0 0", "0.70"}, {"0 0 0 0", "0.40"}, {"0 0 0 1", "1.00"}}, 5, 6, 100);
  ASSERT_EQ(rings.size(), 3u);
  // The last argument is a width, so the outer radius is 50, and a stop at t lies at 50 * (1 - t):
  // 0.70 gives 15 and 0.40 gives 30. Stops are taken in list order, not sorted, so the second ring
  // grows outward again.
  EXPECT_NEAR(rings[0].r0, 50, 1e-9);
  EXPECT_NEAR(rings[0].r1, 15, 1e-9);
  EXPECT_NEAR(rings[1].r1, 30, 1e-9);
  EXPECT_NEAR(rings[2].r1, 0, 1e-9);
}

// One settings object is changed step by step, so a block inherits what the earlier ones set. The
// turn has to be cleared before the across-the-line case, or that axis would be turned as well.
TEST(StampLayout, GradientAxisAlongAndAcrossTheLine) {
  StampSettings s;
  s.linear = true;
  s.ang_rad = "0";
  auto a = gradient_axis(s, "Centre", 50, 700, 100, 10, 2);
  // Centred on x 50 with a width of 100, the line starts at 50 - 100 / 2 = 0.
  EXPECT_DOUBLE_EQ(a.x0, 0);
  EXPECT_DOUBLE_EQ(a.dx, 100);
  s.rot = "90";
  a = gradient_axis(s, "Left", 50, 700, 100, 10, 2);
  // This comparison allows next to no error around 0, so a quarter turn must give an exact zero
  // and not the tiny remainder of a computed cosine.
  EXPECT_DOUBLE_EQ(a.dx, 0);
  EXPECT_DOUBLE_EQ(a.dy, 100);
  // Across: from the descender line, one font size up.
  s.rot = "";
  s.ang_rad = "90";
  a = gradient_axis(s, "Right", 50, 700, 100, 10, 2);
  EXPECT_DOUBLE_EQ(a.y0, 698);
  EXPECT_DOUBLE_EQ(a.dy, 10);
  s.linear = false;
  s.radial = true;
  s.ang_rad = "1";
  a = gradient_axis(s, "Left", 50, 700, 100, 10, 2);
  // The radial centre is the middle of the line, 50 + 100 / 2 = 100 for left-aligned text, and it
  // stays on the baseline at 700.
  EXPECT_DOUBLE_EQ(a.x0, 100);
  EXPECT_DOUBLE_EQ(a.y0, 700);
}

TEST(StampLayout, StopLocationsAccumulate) {
  // Locations are compared as text, so their form counts: with true the list ends in "1", with
  // false in "1.00".
  EXPECT_EQ(spread_locations(2, true), (std::vector<std::string>{"0.00", "1"}));
  EXPECT_EQ(spread_locations(4, true), (std::vector<std::string>{"0.00", "0.33", "0.67", "1"}));
  EXPECT_EQ(spread_locations(3, false), (std::vector<std::string>{"0.00", "0.50", "1.00"}));
}

// Which lines are drawn one character at a time, and what a character is there.
TEST(StampLayout, CharactersOfALineDrawnPieceByPiece) {
  struct Case {
    std::string line;
    bool shaped;  // keeps the whole line's shaping
    std::vector<std::string> characters;
  };
  const std::vector<Case> cases = {
      {"Wo fi", false, {"W", "o", " ", "f", "i"}},
      {"Cafe\xCC\x81 \xC3\xA9", false, {"C", "a", "f", "e\xCC\x81", " ", "\xC3\xA9"}},  // accent typed apart
      {"\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA\xF0\x9F\x87\xAB",
       false,  // a flag, then half of one
       {"\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA", "\xF0\x9F\x87\xAB"}},
      {"\xE0\xB8\x81\xE0\xB8\xB4", false, {"\xE0\xB8\x81\xE0\xB8\xB4"}},  // Thai with its vowel
      {"No. \xD7\xA9", true, {}},                                         // Hebrew
      {"12 \xD8\xB3\xD9\x84", true, {}},                                  // Arabic
      {"\xE0\xA4\x95\xE0\xA5\x8D\xE0\xA4\xB7", true, {}},                 // a conjunct through its virama
      {"\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB", true, {}},         // joined by a joiner
      {"\xE1\xA0\xAE\xE1\xA0\xA4", true, {}},                             // Mongolian
  };
  for (const auto& c : cases) {
    // One Hebrew or Arabic letter is enough to keep a whole line together, even after Latin text.
    // Such rows list no characters, so the cutting is checked just for lines that may be cut.
    EXPECT_EQ(keeps_line_shaping(c.line), c.shaped) << c.line;
    if (!c.shaped) {
      EXPECT_EQ(line_characters(c.line), c.characters) << c.line;
    }
  }
}

TEST(DataFile, RecordsAndTheirPageCells) {
  testsupport::TempDir dir;
  struct Case {
    std::string text, d_page;
    std::vector<std::string> records;
    std::vector<std::int64_t> pages;
    std::string page_list;
    int columns;
  };
  // LF, CRLF and a lone CR each end a record. A blank line inside the file stays as an empty
  // record, but the last line end adds none. d_page is read as a number too, so "1.8" means column
  // 1, and column 0 or a cell without a number gives page 0. A negative page stays -2 in pages but
  // becomes 0 in page_list. Columns are counted on the first record alone, so an empty first line
  // gives 0.
  const std::vector<Case> cases = {
      {"a\tb", "", {"a\tb"}, {}, "", 2},
      {"a\tb\n", "", {"a\tb"}, {}, "", 2},
      {"x\r\n\r\nz", "", {"x", "", "z"}, {}, "", 1},
      {"\nq\r", "", {"", "q"}, {}, "", 0},
      {"3\tA\n5\tB\n7\tC\n", "1", {"3\tA", "5\tB", "7\tC"}, {3, 5, 7}, "3,5,7", 2},
      // A cell is read by its leading number; one that names no page is listed as 0.
      {"12abc\tA\n7.9\tB\nx\tC\n -2\tD\n",
       "1",
       {"12abc\tA", "7.9\tB", "x\tC", " -2\tD"},
       {12, 7, 0, -2},
       "12,7,0,0",
       2},
      {"12\tx\ty\n", "2", {"12\tx\ty"}, {0}, "0", 3},
      {"A\t3\n", "0", {"A\t3"}, {0}, "0", 2},
      // Several records naming one page stay a list, so the run stamps that page.
      {"3\tA\nx\tB\n99999999999999999999\tC\n",
       "1.8",
       {"3\tA", "x\tB", "99999999999999999999\tC"},
       {3, 0, 0},
       "3,0,0",
       2},
      {"4\tA\n", "1", {"4\tA"}, {4}, "4", 2},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(testsupport::writeFile(dir.file("d.txt"), c.text));
    DataFile data;
    EXPECT_TRUE(read_data_file(dir.file("d.txt"), c.d_page, data)) << c.text;
    EXPECT_EQ(data.records, c.records) << c.text;
    EXPECT_EQ(data.pages, c.pages) << c.text;
    EXPECT_EQ(data.page_list, c.page_list) << c.text;
    EXPECT_EQ(data.first_columns, c.columns) << c.text;
  }
  ASSERT_TRUE(testsupport::writeFile(dir.file("e.txt"), ""));
  DataFile data;
  EXPECT_TRUE(read_data_file(dir.file("e.txt"), "1", data));
  EXPECT_TRUE(data.records.empty());
  // The old record is planted to show that a failed read empties data instead of leaving the
  // previous file's records in it.
  data.records = {"old"};
  EXPECT_FALSE(read_data_file(dir.file("missing.txt"), "", data));
  EXPECT_TRUE(data.records.empty());
}

// UTF-16 of UTF-8 text (characters of the Basic Multilingual Plane), with its byte-order mark.
std::string utf16(const std::string& utf8, bool big_endian) {
  std::string out = big_endian ? "\xFE\xFF" : "\xFF\xFE";
  for (std::size_t i = 0; i < utf8.size();) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    const int len = c < 0x80 ? 1 : c < 0xE0 ? 2 : 3;
    // The lead byte gives its low bits and each following byte adds six. For the euro sign E2 82
    // AC this runs 0x2, 0x82, 0x20AC, written as 20 AC or, little-endian, AC 20.
    unsigned cp = len == 1 ? c : len == 2 ? c & 0x1F : c & 0x0F;
    for (int k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    i += len;
    const char hi = static_cast<char>(cp >> 8), lo = static_cast<char>(cp & 0xFF);
    // The braces build a string of exactly these two bytes, so the zero high byte of an ASCII
    // character is kept.
    out += big_endian ? std::string{hi, lo} : std::string{lo, hi};
  }
  return out;
}

TEST(DataFile, FilesAsShopsSaveThemGiveTheSameRecords) {
  testsupport::TempDir dir;
  // A page column, accents, the euro sign and typographic quotes and dashes.
  const std::string text =
      "3\tCaf\xC3\xA9 \xE2\x80\x9EZo\xC3\xAB\xE2\x80\x9C\r\n5\t\xE2\x82\xAC 12,50 \xE2\x80\x94 \xC3\x9C\r\n";
  // These bytes are not valid UTF-8: E9 would open a three-byte sequence, but a space follows.
  // That lets a reader tell this encoding apart without a mark.
  const std::string cp1252 = "3\tCaf\xE9 \x84Zo\xEB\x93\r\n5\t\x80 12,50 \x97 \xDC\r\n";
  const std::vector<std::pair<std::string, std::string>> files = {
      {"UTF-8", text},
      {"UTF-8 with its mark", "\xEF\xBB\xBF" + text},
      {"UTF-16 LE", utf16(text, false)},
      {"UTF-16 BE", utf16(text, true)},
      {"Windows-1252", cp1252},
  };
  for (const auto& [name, bytes] : files) {
    ASSERT_TRUE(testsupport::writeFile(dir.file("d.txt"), bytes));
    DataFile data;
    ASSERT_TRUE(read_data_file(dir.file("d.txt"), "1", data)) << name;
    // The byte-order mark must be gone here. Left in front of the first cell, it would also stop
    // that cell from starting with its page number 3.
    EXPECT_EQ(data.records, (std::vector<std::string>{"3\tCaf\xC3\xA9 \xE2\x80\x9EZo\xC3\xAB\xE2\x80\x9C",
                                                      "5\t\xE2\x82\xAC 12,50 \xE2\x80\x94 \xC3\x9C"}))
        << name;
    EXPECT_EQ(data.pages, (std::vector<std::int64_t>{3, 5})) << name;
    EXPECT_EQ(data.page_list, "3,5") << name;
  }
  // Every byte of Windows-1252 reads as a character, none as a replacement.
  std::string high;
  for (int c = 0x80; c <= 0xFF; ++c) high += static_cast<char>(c);
  const std::string read = data_text(high);
  EXPECT_EQ(read.find("\xEF\xBF\xBD"), std::string::npos);
  // None of the 128 high bytes may read as a line end, or the text would fall into several
  // records.
  EXPECT_EQ(data_records(read).size(), 1u);
  // Beyond the Basic Multilingual Plane, UTF-16 pairs its units.
  EXPECT_EQ(data_text(std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6)), "\xF0\x9F\x98\x80");
}

}  // namespace
