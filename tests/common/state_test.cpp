/*
 * Checks the built-in start page and the name-list helpers. The page is hex text that gets turned
 * into bytes, probed at fixed offsets and then opened by qpdf from memory. The list helpers are
 * tried on names that differ in case.
 */
#include <gtest/gtest.h>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include "common/common.h"

namespace {

std::string from_hex(const std::string& hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) out += char(std::stoi(hex.substr(i, 2), nullptr, 16));
  return out;
}

TEST(ModuleState, StartPdfIsTheFixedA4Page) {
  const std::string& hex = common::start_pdf_hex;
  ASSERT_EQ(hex.size(), 668u);
  EXPECT_EQ(hex.find_first_not_of("0123456789ABCDEF"), std::string::npos);
  const std::string bytes = from_hex(hex);
  EXPECT_EQ(bytes.substr(0, 9), "%PDF-1.5\r");
  EXPECT_EQ(bytes.substr(bytes.size() - 5), "%%EOF");
  // Offsets count from the start of the 334 decoded bytes, so a byte added or lost early in the
  // hex shifts all the later ones.
  EXPECT_EQ(bytes.find("1 0 obj"), 9u);
  EXPECT_EQ(bytes.find("2 0 obj"), 56u);
  EXPECT_EQ(bytes.find("3 0 obj"), 107u);
  EXPECT_EQ(bytes.find("xref"), 194u);

  QPDF pdf;
  // This keeps warnings off the error stream, but qpdf still collects them, so anyWarnings can
  // report them.
  pdf.setSuppressWarnings(true);
  pdf.processMemoryFile("start", bytes.data(), bytes.size());
  EXPECT_FALSE(pdf.anyWarnings());  // the cross-reference table is exact
  auto pages = QPDFPageDocumentHelper(pdf).getAllPages();
  ASSERT_EQ(pages.size(), 1u);
  auto box = pages[0].getMediaBox().getArrayAsRectangle();
  EXPECT_DOUBLE_EQ(box.urx, 595.28);
  EXPECT_DOUBLE_EQ(box.ury, 841.89);
}

TEST(ModuleState, NameListsIgnoreCase) {
  common::StringList modules = {"script", "ups", "rotate", "UPS"};
  EXPECT_EQ(common::index_of(modules, "Ups"), 1);
  EXPECT_EQ(common::index_of(modules, "tile"), -1);
  // The match at index 1 goes; the later UPS stays.
  EXPECT_TRUE(common::remove_first(modules, "ups"));
  EXPECT_EQ(modules, (common::StringList{"script", "rotate", "UPS"}));
  EXPECT_FALSE(common::remove_first(modules, "tile"));
  EXPECT_TRUE(common::equals_ci("Centre_Pin", "centre_pin"));
  EXPECT_FALSE(common::equals_ci("ups", "ups "));
}

}  // namespace
