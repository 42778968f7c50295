/*
 * Checks how typed lengths are read, how lengths go to and from points, and how numbers turn into
 * text and back. Many of these helpers take no unit argument but read the global common::unit, so
 * the tests set it first and UnitScope puts it back. Results are compared as exact text or exact
 * doubles, which makes the rounding part of what is tested.
 */
#include <gtest/gtest.h>

#include "common/common.h"

namespace {

struct UnitScope {
  // The member is initialised before the body runs, so it holds the former unit. Tests may assign
  // common::unit again inside the scope; the destructor still restores the first one.
  explicit UnitScope(const std::string& u) : old(common::unit) { common::unit = u; }
  ~UnitScope() { common::unit = old; }
  std::string old;
};

struct MeasureCase {
  const char* unit;
  const char* text;
  const char* result;
};

// 10in is 10 * 25.4 = 254.00 mm, and a bare number is taken in the current unit. "min" ends in a
// known unit and reads as 0.00, while "max" does not and gives a plain "0". A unit with nothing
// before it gives empty text, as does a conversion when the current unit is blank or unknown.
TEST(ParseMeasure, WorkedExamples) {
  const MeasureCase cases[] = {
      {"mm", "10in", "254.00"},
      {"mm", "12", "12.00"},
      {"mm", "12 mm", "12.00"},
      {"mm", "12MM", "12.00"},
      {"mm", "-3in", "-76.20"},
      {"mm", "2.5cm", "25.00"},
      {"mm", "595.28pt", "210.00"},
      {"mm", "1,5mm", "1.00"},
      {"mm", "xmm", "0.00"},
      {"mm", "min", "0.00"},
      {"mm", "max", "0"},
      {"mm", "12xx", "0"},
      {"mm", "12 ", "0"},
      {"mm", "12mm ", "0"},
      {"mm", "12.", "0"},
      {"mm", "", "0"},
      {"mm", "mm", ""},
      {"mm", " MM ", ""},
      {"in", "25.4mm", "1.00"},
      {"in", "72pt", "1.00"},
      {"cm", "10in", "25.40"},
      {"cm", "15mm", "1.50"},
      {"cm", "72pt", "2.54"},
      {"pt", "210mm", "595.28"},
      {"pt", "21cm", "595.28"},
      {"pt", "1in", "72.00"},
      {"pt", "5pt", "5.00"},
      {"", "12mm", ""},
      {"", "12", "12.00"},
      {"xx", "12mm", ""},
      // unit names of the current unit in another case still count
      {"MM", "1cm", "10.00"},
  };
  for (const auto& c : cases) {
    UnitScope u(c.unit);
    EXPECT_EQ(common::parse_measure(c.text), c.result) << "unit " << c.unit << " text '" << c.text << "'";
  }
}

// The third decimal shows what two hide: 595.28 * 25.4 / 72 is 210.002, not 210.
TEST(ParseMeasure, ThreeDecimals) {
  const MeasureCase cases[] = {{"mm", "595.28pt", "210.002"}, {"in", "612pt", "8.500"}, {"mm", "841.89pt", "297.000"}};
  for (const auto& c : cases) {
    UnitScope u(c.unit);
    EXPECT_EQ(common::parse_measure_prec(c.text, 3), c.result) << c.text;
  }
}

TEST(UnitConversions, ToAndFromPoints) {
  UnitScope u("mm");
  EXPECT_EQ(common::to_pt_str(210), "595.28");
  EXPECT_EQ(common::to_pt_str(-10), "-28.35");
  EXPECT_EQ(common::to_pt_abs_str(-10), "28.35");
  EXPECT_EQ(common::pt_to_unit(595.28), 210);
  EXPECT_EQ(common::pt_to_unit_fmt(841.89), "297.00");
  // Round trip of a two-decimal length, and the one-way loss of points.
  EXPECT_EQ(common::pt_to_unit(common::val(common::to_pt_str(210))), 210);
  // 100 pt is 35.278 mm, kept as 35.28, which would go back as 100.01 pt.
  EXPECT_EQ(common::pt_to_unit(100), 35.28);

  common::unit = "in";
  // 8.5 * 72 is 612; this text carries no padding zeros, unlike the fixed format.
  EXPECT_EQ(common::to_pt_str(8.5), "612");
  EXPECT_EQ(common::pt_to_unit(595.28), 8.27);
  common::unit = "cm";
  EXPECT_EQ(common::pt_to_unit(595.28), 21);

  // Millimetre conversions must ignore the current unit: 5 / 25.4 * 72 is 14.17 throughout.
  for (const char* unit : {"mm", "in", "cm", "pt", "", "furlong"}) {
    common::unit = unit;
    EXPECT_EQ(common::mm_to_pt_str(5), "14.17") << unit;
    EXPECT_EQ(common::mm_to_pt_fmt(5), "14.17") << unit;
  }
  common::unit = "furlong";
  // With an unknown unit the text forms are empty and the numeric form is 0.
  EXPECT_EQ(common::to_pt_str(10), "");
  EXPECT_EQ(common::to_pt_abs_str(10), "");
  EXPECT_EQ(common::pt_to_unit(10), 0);
  EXPECT_EQ(common::pt_to_unit_fmt(10), "");
}

TEST(NumberTexts, ReadAndWrite) {
  // 400 nines exceed the range of a double and must read as 0, not infinity. The string has to
  // outlive the table, which keeps a pointer into it.
  const std::string too_long(400, '9');
  struct {
    const char* text;
    double value;
  } reads[] = {{"12", 12}, {"-3.5x", -3.5}, {"+2", 2}, {".5", 0.5}, {"1,5", 1}, {"1.2.3", 1.2},
               {"abc", 0}, {"", 0},         {"-", 0},  {"  7", 7},  {"1e3", 1}, {too_long.c_str(), 0}};
  for (const auto& r : reads) EXPECT_EQ(common::val(r.text), r.value) << r.text;

  EXPECT_EQ(common::format_fixed(254, 2), "254.00");
  EXPECT_EQ(common::format_fixed(-76.2, 2), "-76.20");
  EXPECT_EQ(common::format_fixed(0.5, 2), "0.50");
  // The value rounds to zero and must lose its minus sign as well.
  EXPECT_EQ(common::format_fixed(-0.001, 2), "0.00");
  EXPECT_EQ(common::format_fixed(1234567.891, 2), "1234567.89");

  // Number texts read back to exactly the value, in plain decimals (no exponent).
  for (double v : {595.28, -28.35, 612.0, 0.01, 1e-7, 1e22, 14.17, -0.0}) {
    std::string t = common::number_text(v);
    EXPECT_EQ(t.find_first_of("eE"), std::string::npos) << t;
    // Minus zero equals zero here, so its sign is not checked.
    EXPECT_EQ(common::val(t), v) << t;
  }
}

TEST(UnitNames, ValidationFallsBackToMillimetres) {
  EXPECT_EQ(common::valid_unit("IN"), "in");
  EXPECT_EQ(common::valid_unit("pt"), "pt");
  EXPECT_EQ(common::valid_unit("inch"), "mm");
  EXPECT_EQ(common::valid_unit(""), "mm");
  EXPECT_TRUE(common::is_unit_name("Cm"));
  EXPECT_FALSE(common::is_unit_name("c m"));
}

}  // namespace
