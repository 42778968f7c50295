// The files from other writers hold what they were made to hold: the tests that read them
// rely on it, and a writer's new version must not quietly drop it.
#include "support/writers_corpus.h"

#include <gtest/gtest.h>
#include <qpdf/QPDF.hh>

#include <filesystem>
#include <map>
#include <set>

#include "support/pdf_inspector.h"

using namespace testsupport;

namespace {

// What the file's objects show, whatever its pages hold.
struct Objects {
  bool embedded_font = false;
  bool indirect_length = false;
  bool object_streams = false;
};

Objects scan_objects(const std::string& path) {
  Objects o;
  QPDF q;
  q.processFile(path.c_str());
  for (auto& obj : q.getAllObjects()) {
    QPDFObjectHandle dict = obj.isStream() ? obj.getDict() : obj;
    if (!dict.isDictionary()) continue;
    if (obj.isStream() && dict.getKey("/Length").isIndirect()) o.indirect_length = true;
    for (const char* key : {"/FontFile", "/FontFile2", "/FontFile3"})
      if (dict.hasKey(key)) o.embedded_font = true;
  }
  for (const auto& [og, entry] : q.getXRefTable())
    if (entry.getType() == 2) o.object_streams = true;
  return o;
}

struct Shape {
  int pages;
  std::vector<int> rotate;  // per page
  int cropped_page;         // 0: none
  bool outline_and_link;
  bool image;
  std::string first_words;  // the start of page 1's letters
  Objects objects;
  bool labels_names_form = false;  // labels, a named destination with its bookmark and link, a field
};

// What each writer was asked to write (tests/writers/make_corpus.sh). cairo redraws every
// page upright without boxes or bookmarks; the job's pages are turned 0, 0, 90 otherwise.
const std::map<std::string, Shape>& shapes() {
  static const std::map<std::string, Shape> table = {
      {"gs_job.pdf", {3, {0, 0, 90}, 2, true, true, "Coverpage", {true, true, false}}},
      {"mutool_clean.pdf", {3, {0, 0, 90}, 2, true, true, "Coverpage", {true, false, false}}},
      {"qpdf_objstm.pdf", {3, {0, 0, 90}, 2, true, true, "Coverpage", {true, false, true}}},
      {"qpdf_qdf.pdf", {3, {0, 0, 90}, 2, true, true, "Coverpage", {true, true, false}}},
      {"cairo_job.pdf", {3, {0, 0, 0}, 0, false, true, "Coverpage", {true, true, false}}},
      {"gs_helvetica.pdf", {3, {0, 0, 0}, 0, false, false, "Page1", {false, true, false}}},
      {"gs_book.pdf", {2, {0, 0}, 0, false, false, "Contents", {true, true, false}, true}},
      {"mutool_create.pdf", {2, {0, 180}, 0, false, false, "Firstpage", {false, false, false}}},
      {"qt.pdf", {2, {0, 0}, 0, false, false, "Qtpage1", {true, false, false}}},
  };
  return table;
}

TEST(OtherWriters, EveryFileHoldsWhatItWasMadeWith) {
  WRITERS_CORPUS_OR_SKIP(files);
  std::set<std::string> seen;
  for (const auto& file : files) {
    const std::string name = std::filesystem::path(file).filename().string();
    SCOPED_TRACE(name);
    seen.insert(name);
    auto it = shapes().find(name);
    ASSERT_NE(it, shapes().end()) << "a file the corpus does not describe";
    const Shape& want = it->second;
    const InspectedPdf pdf = inspectPdf(file);
    ASSERT_TRUE(pdf.ok) << pdf.error;
    ASSERT_EQ(pdf.pageCount(), want.pages);
    for (int i = 0; i < want.pages; ++i) {
      EXPECT_EQ(pdf.pages[i].rotate, want.rotate[i]) << "page " << i + 1;
      EXPECT_EQ(pdf.pages[i].hasCrop, i + 1 == want.cropped_page) << "page " << i + 1;
    }
    if (want.cropped_page) {
      EXPECT_LT(pdf.pages[want.cropped_page - 1].crop.width(), pdf.pages[1].media.width());
    }
    if (want.outline_and_link) {
      ASSERT_EQ(pdf.outlines.size(), 3u);
      EXPECT_EQ(pdf.outlines[1].title, "Inside");
      EXPECT_EQ(pdf.outlines[2].page, 3);
      ASSERT_EQ(pdf.links.size(), 1u);
      EXPECT_EQ(pdf.links[0].page, 1);
      EXPECT_EQ(pdf.links[0].target, 3);
    }
    if (want.labels_names_form) {
      EXPECT_EQ(pdf.pageLabels, (std::vector<std::string>{"i", "Chapter-"}));
      EXPECT_EQ(pdf.namedDests, (std::vector<std::pair<std::string, int>>{{"chapter", 2}}));
      ASSERT_EQ(pdf.outlines.size(), 1u);
      EXPECT_EQ(pdf.outlines[0].page, 2);
      ASSERT_EQ(pdf.links.size(), 1u);
      EXPECT_EQ(pdf.links[0].target, 2);
      EXPECT_EQ(pdf.fieldNames, std::vector<std::string>{"approval"});
    }
    bool image = false;
    for (const auto& x : pdf.pages[0].xobjects) image = image || x.isImage;
    EXPECT_EQ(image, want.image);
    EXPECT_EQ(extractLetters(file, 1).rfind(want.first_words, 0), 0u) << extractLetters(file, 1);
    const Objects objects = scan_objects(file);
    EXPECT_EQ(objects.embedded_font, want.objects.embedded_font);
    // Ghostscript and cairo give stream lengths as objects of their own.
    if (want.objects.indirect_length) {
      EXPECT_TRUE(objects.indirect_length);
    }
    EXPECT_EQ(objects.object_streams, want.objects.object_streams);
    EXPECT_TRUE(qpdfCheck(file));
  }
  if (writers_required()) {
    EXPECT_EQ(seen.size(), shapes().size()) << "a writer wrote nothing";
  }
}

}  // namespace
