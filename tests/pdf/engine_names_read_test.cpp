// The names content uses, as the engine's one tokenizer reads them from decoded streams: what
// strings, comments and inline images hold is no use; a command split between the streams of a
// content array is read whole; each operator takes its name from where it stands.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "pdf/engine/drawing_reader.h"

using pdf_engine_detail::joinedNames;
using pdf_engine_detail::Named;
using pdf_engine_detail::NameUse;
using pdf_engine_detail::readStreamNames;
using pdf_engine_detail::StreamNames;

namespace {

// The names of `streams` read as one page's content array, sorted.
std::vector<NameUse> namesOf(const std::vector<std::string>& streams) {
  std::vector<StreamNames> read;
  for (const auto& s : streams) read.push_back(readStreamNames(s));
  std::vector<const StreamNames*> parts;
  for (const auto& r : read) parts.push_back(&r);
  std::vector<NameUse> names = joinedNames(parts).names;
  std::sort(names.begin(), names.end());
  return names;
}

// Numbers and operators that name nothing, about `bytes` long, as vector drawings are written.
std::string plain(std::size_t bytes) {
  std::string s;
  for (int i = 0; s.size() < bytes; ++i)
    s += std::to_string(i % 590) + " " + std::to_string((i * 7) % 830) + ".5 m -" + std::to_string(i % 13) + " 0 l S\n";
  return s;
}

}  // namespace

TEST(EngineNamesRead, EachOperatorTakesItsNameAndWhatIsNoUseIsPassedOver) {
  const NameUse im1{Named::XObject, "/Im1"}, im2{Named::XObject, "/Im2"};
  struct Case {
    const char* what;
    std::vector<std::string> streams;
    std::vector<NameUse> names;
  };
  const std::vector<Case> cases = {
      {"every operator that names one",
       {"q /Im1 Do /F1 12 Tf /Sh1 sh /GS1 gs /CS1 cs /CS2 CS /P1 scn 0.2 0.4 /P2 SCN /Tag /MC0 BDC /Tag /Pr1 DP "
        "/Tag BMC EMC Q"},
       {im1,
        {Named::Font, "/F1"},
        {Named::Shading, "/Sh1"},
        {Named::ExtGState, "/GS1"},
        {Named::ColorSpace, "/CS1"},
        {Named::ColorSpace, "/CS2"},
        {Named::Pattern, "/P1"},
        {Named::Pattern, "/P2"},
        {Named::Properties, "/MC0"},
        {Named::Properties, "/Pr1"}}},
      {"a pattern's name after its components, not before them",
       {"0.5 /P1 scn /P2 0.5 scn 1 0 0 /P3 SCN"},
       {{Named::Pattern, "/P1"}, {Named::Pattern, "/P3"}}},
      {"an operand in the place of the name", {"0.5 /Im1 Do [/Im2] Do /Tag <</MCID 0>> BDC /Tag 1 DP"}, {}},
      {"each name once", {"/Im2 Do /Im1 Do /Im2 Do"}, {im1, im2}},
      {"#xx escapes read", {"/F#31 12 Tf /Im#32 Do /A#2fB Do"}, {{Named::Font, "/F1"}, im2, {Named::XObject, "/A/B"}}},
      {"a name ends at a delimiter", {"/Im1(x)Tj/Im2 Do"}, {im2}},
      {"strings with escapes and nesting",
       {"(/Im1 Do \\) /Im1 Do (nested /Im1 Do) /Im1 Do) Tj /Im2 Do (\\\\) Tj /Im1 Do"},
       {im2, im1}},
      {"comments to the end of their line", {"% /Im1 Do\n/Im2 Do %/Im1 Do\r/F1 1 Tf"}, {im2, {Named::Font, "/F1"}}},
      {"hexadecimal strings, arrays and dictionaries",
       {"<2F496D3120446F> Tj [(/Im1 Do) -20 (x)] TJ /Span <</ActualText (/Im1 Do) /A [/Im1]>> BDC /Im2 Do"},
       {im2}},
      {"an inline image's colour space, its data passed over",
       {"q BI /W 2 /H 1 /CS /CS0 /BPC 8 ID \x01/Im1 Do EIx EI Q /Im2 Do "
        "BI /ColorSpace /CS1 /W 1 /H 1 /BPC 8 ID \xff EI /CS2 cs"},
       {{Named::ColorSpace, "/CS0"}, im2, {Named::ColorSpace, "/CS1"}, {Named::ColorSpace, "/CS2"}}},
      {"an inline image's colour space is the value of its key only",
       {"BI /W 1 /H 1 /BPC 8 /CS /G /F /Fl ID x EI"},
       {{Named::ColorSpace, "/G"}}},
      {"an operand and its operator in two streams", {"q /Im1", "Do Q"}, {im1}},
      {"a font's name and size before the operator's stream", {"BT /F1", "12", "Tf ET"}, {{Named::Font, "/F1"}}},
      {"a pattern's components in the stream before", {"q 0.2 0.4", "/P1 scn"}, {{Named::Pattern, "/P1"}}},
      {"a number before the name in the stream before", {"q 1 2 3 4 5 6 cm 5", "/Im1 Do"}, {}},
      {"the second operand of a mark split away", {"/OC", "/MC0 BDC"}, {{Named::Properties, "/MC0"}}},
      {"an operator ends a stream's command", {"/Im1 Do /Im2", "Q Do"}, {im1}},
      {"a name in a comment of the stream before", {"q % /Im1", "Do"}, {}},
  };
  for (auto c : cases) {
    std::sort(c.names.begin(), c.names.end());
    EXPECT_EQ(namesOf(c.streams), c.names) << c.what;
  }
}

// Most content is numbers and operators that name nothing: a name found wherever it stands
// among them, at any distance from the last name and at any byte of the stream.
TEST(EngineNamesRead, ANameAmongLongPlainContentIsFoundWhereverItStands) {
  const NameUse im1{Named::XObject, "/Im1"};
  for (std::size_t before = 0; before < 300; before += 7)
    for (const char* tail : {"", " 0 0 m", "\n"}) {
      const std::string lead = plain(before);
      EXPECT_EQ(namesOf({lead + "/Im1 Do" + tail}), std::vector<NameUse>{im1}) << before;
      // Its operands, numbers and a name, as many in front of the operator as written.
      EXPECT_EQ(namesOf({lead + "0 0 1 /P1 scn" + tail}), (std::vector<NameUse>{{Named::Pattern, "/P1"}})) << before;
      EXPECT_EQ(namesOf({lead + "1 /Im1 Do" + tail}), std::vector<NameUse>{}) << before;
      EXPECT_EQ(namesOf({lead + "(/Im2 Do) Tj " + plain(before) + " /Im1 Do"}), std::vector<NameUse>{im1}) << before;
      // An operator beginning with B among the numbers (fill and stroke, text) names nothing.
      EXPECT_EQ(namesOf({lead + "B BT 1 0 0 1 9 9 Tm /F1 9 Tf ET B* " + plain(before)}),
                (std::vector<NameUse>{{Named::Font, "/F1"}}))
          << before;
      EXPECT_EQ(namesOf({lead + "BI /W 1 /H 1 /CS /CS0 /BPC 8 ID \x01/Im2 Do EI /Im1 Do"}),
                (std::vector<NameUse>{im1, {Named::ColorSpace, "/CS0"}}))
          << before;
      // Split between streams after long content: the numbers left at the end are operands.
      EXPECT_EQ(namesOf({lead + " 0.25", "/P1 scn"}), (std::vector<NameUse>{{Named::Pattern, "/P1"}})) << before;
      EXPECT_EQ(namesOf({lead + " 1", "/Im1 Do"}), std::vector<NameUse>{}) << before;
      EXPECT_EQ(namesOf({lead + " /Im1", plain(before + 1) + "Do"}), std::vector<NameUse>{}) << before;
    }
}
