// Form-field trees deeper than any form are damaged for whole-page import and the grey test,
// which hand fields to the library's form helper and the renderer; templates place the page
// as it shows and read no fields.
#include <algorithm>
#include <functional>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include "engine_test_helpers.h"
#include "support/bounded_run.h"
#include "support/field_trees.h"
#include "support/other_writers.h"
#include "support/writers_corpus.h"

using namespace enginetest;

namespace {

// Two numbered pages written to `path` after `edit` changed them.
void writeWithFields(TempDir& dir, const std::string& path, const std::function<void(QPDF&)>& edit) {
  const std::string plain = dir.file("plain.pdf");
  writeNumberedPdf(plain, 2);
  QPDF pdf;
  pdf.processFile(plain.c_str());
  edit(pdf);
  QPDFWriter w(pdf, path.c_str());
  w.setStaticID(true);
  w.write();
}

std::string chainName(int levels) {
  std::string name;
  for (int level = 1; level <= levels; ++level) name += (level > 1 ? ".level" : "level") + std::to_string(level);
  return name;
}

struct TreeCase {
  std::string name;
  std::function<void(QPDF&)> edit;
  bool damaged;
  std::vector<std::string> fields;  // among those a whole-page copy keeps, when not damaged
};

TEST(EngineFields, TreesDeeperThanAnyFormAreDamagedForWholePagesAndTheGreyTest) {
  const std::string refusal = " is damaged (its form fields nest more than 32 levels deep)";
  const std::vector<TreeCase> cases = {
      {"chain_32", [](QPDF& q) { addFieldChain(q, 32); }, false, {chainName(32)}},
      {"chain_33", [](QPDF& q) { addFieldChain(q, 33); }, true, {}},
      // Thirty-two levels of fields, the last with a widget of its own below it: a widget is
      // where a field shows, not a level.
      {"chain_32_widget",
       [](QPDF& q) {
         addFieldChain(q, 33);
         QPDFObjectHandle page = q.getAllPages().at(0);
         QPDFObjectHandle leaf = page.getKey("/Annots").getArrayItem(0);
         QPDFObjectHandle field = leaf.getKey("/Parent");
         for (const char* key : {"/V", "/DA"}) field.replaceKey(key, leaf.getKey(key));
         field.replaceKey("/FT", QPDFObjectHandle::newName("/Tx"));
         for (const char* key : {"/T", "/V", "/DA"}) leaf.removeKey(key);
       },
       false,
       {chainName(32)}},
      // The same widget read up from the page alone: the form lists nothing.
      {"chain_32_widget_unlisted",
       [](QPDF& q) {
         addFieldChain(q, 33);
         QPDFObjectHandle page = q.getAllPages().at(0);
         QPDFObjectHandle leaf = page.getKey("/Annots").getArrayItem(0);
         leaf.removeKey("/T");
         q.getRoot().getKey("/AcroForm").replaceKey("/Fields", QPDFObjectHandle::newArray());
       },
       false,
       {}},
      // Read down from the form alone: the widget is on no page.
      {"unplaced_40",
       [](QPDF& q) {
         addFieldChain(q, 40);
         QPDFObjectHandle page = q.getAllPages().at(0);
         page.removeKey("/Annots");
       },
       true,
       {}},
      // Read up from the widget alone: the form lists nothing.
      {"unlisted_40",
       [](QPDF& q) {
         addFieldChain(q, 40);
         q.getRoot().getKey("/AcroForm").replaceKey("/Fields", QPDFObjectHandle::newArray());
       },
       true,
       {}},
      // Read up from the widget, a tree that leads back into itself is a field's own from the
      // field met again: the copy keeps the widget's field below that one, and no loop.
      {"loop", [](QPDF& q) { addFieldChain(q, 6, true); }, false, {"level5.level6"}},
      // Thirty levels whose top leads back down: a loop that is not deep.
      {"loop_30", [](QPDF& q) { addFieldChain(q, 30, true); }, false, {"level29.level30"}},
      {"shallow", addShallowForm, false, shallowFormFields()},
  };
  for (const TreeCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string in = dir.file(c.name + ".pdf"), out = dir.file("out.pdf");
    writeWithFields(dir, in, c.edit);
    PdfEngine engine;
    ASSERT_TRUE(engine.CreateNewPDF(out));
    ASSERT_GE(engine.OpenImportFile(in), 0) << engine.LastError();
    // A template places the page as it shows, its widget drawn, the fields unread.
    EXPECT_GE(engine.ImportPage(1), 0) << engine.LastError();
    if (c.damaged) {
      EXPECT_LT(engine.GetInPageGray(1), 0);
      EXPECT_EQ(engine.LastError(), c.name + ".pdf" + refusal);
      EXPECT_LT(engine.ImportPDFPage(1), 0);
      EXPECT_EQ(engine.LastError(), c.name + ".pdf" + refusal);
      EXPECT_LT(engine.ImportPDFFile(1), 0);
      EXPECT_EQ(engine.LastErrorCode(), PdfError::Damaged);
      EXPECT_EQ(engine.GetPageCount(), 0);
      continue;
    }
    EXPECT_GE(engine.GetInPageGray(1), 0) << engine.LastError();
    ASSERT_EQ(engine.ImportPDFFile(1), 2) << engine.LastError();
    InspectedPdf pdf = closeAndInspect(engine, out);
    // The copy holds no loop of fields, whatever the input's tree.
    std::string report;
    EXPECT_TRUE(qpdfCheck(out, &report)) << report;
    for (const auto& field : c.fields)
      EXPECT_NE(std::find(pdf.fieldNames.begin(), pdf.fieldNames.end(), field), pdf.fieldNames.end())
          << field << " lost; fields: " << ::testing::PrintToString(pdf.fieldNames);
  }
}

// As other programs write them: MuPDF keeps the tree as it was (in object streams), Ghostscript
// and cairo draw the fields into the page and keep no form; QPDF puts it in object streams. Each
// file gets the verdict of the tree it holds.
TEST(EngineFields, FilesFromOtherWritersGetTheVerdictOfTheTreeTheyHold) {
  TempDir dir;
  const std::vector<std::pair<std::string, std::function<void(QPDF&)>>> trees = {
      {"chain_33", [](QPDF& q) { addFieldChain(q, 33); }}, {"shallow", addShallowForm}};
  for (const auto& [tree, edit] : trees) {
    const std::string source = dir.file(tree + ".pdf");
    writeWithFields(dir, source, edit);
    const int depth = fieldDepth(source);
    std::vector<std::pair<std::string, std::string>> written;  // writer, file
    {
      const std::string out = dir.file("qpdf_" + tree + ".pdf");
      QPDF q;
      q.processFile(source.c_str());
      QPDFWriter w(q, out.c_str());
      w.setObjectStreamMode(qpdf_o_generate);
      w.write();
      written.emplace_back("QPDF", out);
    }
    for (const OtherWriter& writer : otherWriters()) {
      const std::string out = dir.file(writer.name + "_" + tree + ".pdf");
      if (rewriteWith(writer, source, out)) written.emplace_back(writer.name, out);
      else if (writers_required()) ADD_FAILURE() << writer.name << " could not rewrite " << tree;
    }
    for (const auto& [writer, file] : written) {
      SCOPED_TRACE(writer + " " + tree);
      const int held = fieldDepth(file);
      if (writer == "QPDF" || writer == "MuPDF") {
        EXPECT_EQ(held, depth);
      }
      PdfEngine engine;
      ASSERT_TRUE(engine.CreateNewPDF(dir.file("out.pdf")));
      ASSERT_GE(engine.OpenImportFile(file), 0) << engine.LastError();
      const bool refused = engine.ImportPDFFile(1)<0, deep = held> 32;
      EXPECT_EQ(refused, deep) << engine.LastError();
      if (refused) continue;
      const InspectedPdf pdf = closeAndInspect(engine, dir.file("out.pdf"));
      if (held > 0 && tree == "shallow") {
        for (const auto& field : shallowFormFields())
          EXPECT_NE(std::find(pdf.fieldNames.begin(), pdf.fieldNames.end(), field), pdf.fieldNames.end()) << field;
      }
    }
  }
}

// A chain of 20,000 levels is judged without walking it once per level: the copy and the grey
// test are refused at once, and its page still becomes a template.
TEST(EngineFields, TwentyThousandLevelsAreRefusedAtOnce) {
  TempDir dir;
  const std::string in = dir.file("deep.pdf");
  writeWithFields(dir, in, [](QPDF& q) { addFieldChain(q, 20000); });
  const BoundedRun run = runBounded(
      [&] {
        PdfEngine engine;
        std::vector<std::string> said;
        if (!engine.CreateNewPDF(dir.file("out.pdf")) || engine.OpenImportFile(in) < 0) return said;
        said.push_back(std::to_string(engine.ImportPDFFile(1)));
        said.push_back(engine.LastError());
        said.push_back(std::to_string(engine.GetInPageGray(2)));
        said.push_back(std::to_string(engine.ImportPage(2) >= 0));
        return said;
      },
      10);
  ASSERT_TRUE(run.finished) << run.why;
  ASSERT_EQ(run.lines.size(), 4u);
  EXPECT_EQ(run.lines[0], "-1");
  EXPECT_EQ(run.lines[1], "deep.pdf is damaged (its form fields nest more than 32 levels deep)");
  EXPECT_EQ(run.lines[2], "-1");
  EXPECT_EQ(run.lines[3], "1");
}

}  // namespace
