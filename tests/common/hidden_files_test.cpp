// An operator's own hidden files and folders beside an output are never taken for what a
// killed write of ours left: only names with the program's mark are cleared, by every writer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "common/common.h"
#include "common/progress.h"
#include "pdf/io/atomic_file.h"
#include "pdf/pdf_engine.h"
#include "support/fixtures.h"
#include "support/other_writers.h"
#include "support/pdf_inspector.h"
#include "support/scripted_prompter.h"
#include "support/temp_dir.h"
#include "tools/add_text/stamp_writer.h"
#include "tools/page/page_writer.h"

namespace fs = std::filesystem;
using namespace testsupport;

namespace {

TEST(HiddenFiles, OnlyNamesWithTheProgramsMarkAreTemporary) {
  EXPECT_EQ(atomic_file::temporary_pattern("x.pdf"), ".x.pdf.plivane-XXXXXX");
  struct Case {
    const char* name;
    const char* target;  // "" for any target
    bool ours;
  };
  // The full shape is a dot, the target, the mark and six letters or digits, so
  // .x.pdf.plivane-AbC123 matches x.pdf and any target but not y.pdf. The mark is case-sensitive
  // and needs its own dot. In ..plivane-AbC123 nothing stands between the two dots, so it is
  // refused even when any target will do.
  for (const Case& c : {
           Case{".x.pdf.backup", "x.pdf", false},  // six letters, as mkstemp's are
           Case{".x.pdf.notes1", "x.pdf", false},
           Case{".x.pdf.backup", "", false},
           Case{".x.pdf.AbC123", "", false},
           Case{".x.pdf.plivane-AbC123", "x.pdf", true},
           Case{".x.pdf.plivane-AbC123", "", true},
           Case{".x.pdf.plivane-AbC123", "y.pdf", false},
           Case{".x.pdf.plivane-AbC12", "x.pdf", false},
           Case{".x.pdf.plivane-AbC1234", "x.pdf", false},
           Case{".x.pdf.plivane-AbC-23", "x.pdf", false},
           Case{".x.pdf.Plivane-AbC123", "x.pdf", false},
           Case{".x.pdfplivane-AbC123", "x.pdf", false},
           Case{"x.pdf.plivane-AbC123", "", false},
           Case{"..plivane-AbC123", "", false},
       }) {
    SCOPED_TRACE(std::string(c.name) + " for " + c.target);
    EXPECT_EQ(atomic_file::is_temporary(c.name, c.target), c.ours);
  }
}

// Runs in `dir`: what it names without a folder is there.
class InFolder {
 public:
  // The current folder is shared by the whole process, so the old one is noted before the change
  // and put back by the destructor.
  explicit InFolder(const std::string& dir) : before_(fs::current_path()) { fs::current_path(dir); }
  ~InFolder() { fs::current_path(before_); }

 private:
  fs::path before_;
};

class WritersBesideHiddenFiles : public ::testing::Test {
 protected:
  void SetUp() override { common::unit = "pt"; }
  // The unit is a global; gtest runs TearDown even after a failed ASSERT, so later tests find mm
  // again.
  void TearDown() override { common::unit = "mm"; }

  // A document of a grey, a colour and a grey page as MuPDF writes it.
  std::string input(const std::string& name) {
    FixturePage colour = makePage(300, 400);
    colour.text = "Page 2";
    // The red rectangle is what makes page 2 the colour page; the separation test counts on it.
    colour.rects.push_back({{50, 50, 150, 250}, Colour::rgb(1, 0, 0), {}});
    std::vector<FixturePage> pages = numberedPages(3, 300, 400);
    pages[1] = colour;
    writePdf(dir.file("made.pdf"), pages);
    // Relies on the MuPDF writer being the last entry of otherWriters(). An EXPECT is used because
    // ASSERT cannot stand in a function that returns a value.
    EXPECT_TRUE(rewriteWith(otherWriters().back(), dir.file("made.pdf"), dir.file(name))) << "mutool is needed";
    // The tests compare the folder's whole listing, so the intermediate file must not stay in it.
    fs::remove(dir.file("made.pdf"));
    return dir.file(name);
  }
  // An operator's hidden folder holding a file, and a hidden file.
  void operators(const std::string& folder, const std::string& file) {
    fs::create_directory(dir.file(folder));
    writeFile(dir.file(folder + "/photo.jpg"), "mine");
    writeFile(dir.file(file), "mine too");
  }
  void expect_operators_kept(const std::string& folder, const std::string& file) {
    EXPECT_EQ(readFile(dir.file(folder + "/photo.jpg")), "mine");
    EXPECT_EQ(readFile(dir.file(file)), "mine too");
  }
  // What a killed run left: a folder of `name` with the mark, with something half written.
  void killed_run(const std::string& name) {
    // The pattern ends in six X, which are swapped for fixed letters: f_Black.pdf gives
    // .f_Black.pdf.plivane-k1L2d3.
    std::string left = atomic_file::temporary_pattern(name);
    left.replace(left.size() - 6, 6, "k1L2d3");
    fs::create_directory(dir.file(left));
    writeFile(dir.file(left + "/half.pdf"), "%PDF-1.4 half");
  }

  // Declared first and so destroyed last, after the engine that works on files in it.
  TempDir dir;
  PdfEngine pdf;
  ScriptedPrompter ui;
  std::vector<common::Path> written;
};

TEST_F(WritersBesideHiddenFiles, TheTextStampKeepsThemAndClearsItsOwnLeftovers) {
  const std::string in = input("g.pdf");
  operators(".g_text.pdf.photos", ".g_text.pdf.backup");
  // notes1 has six characters, as a mkstemp ending does, so only the missing mark tells it from a
  // leftover.
  writeFile(dir.file(".g_text.pdf.notes1"), "notes");
  writeFile(dir.file(".g_text.pdf.plivane-k1L2d3"), "%PDF-1.4 half");
  textstamp::StampSettings s;
  s.input = in;
  s.pg_no = "All";
  common::Path out;
  ASSERT_TRUE(textstamp::write_text(s, pdf, ui, Progress::none(), out, nullptr)) << ui.lastMessage();
  expect_operators_kept(".g_text.pdf.photos", ".g_text.pdf.backup");
  EXPECT_EQ(readFile(dir.file(".g_text.pdf.notes1")), "notes");
  // The whole listing is compared: the marked leftover must be gone, and the stamping may add
  // nothing but g_text.pdf.
  EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{".g_text.pdf.backup", ".g_text.pdf.notes1",
                                                           ".g_text.pdf.photos", "g.pdf", "g_text.pdf"}));
  EXPECT_EQ(inspectPdf(out.string()).pageCount(), 3);
  // The last page's own text has to survive under the stamp.
  EXPECT_NE(extractText(out.string(), 3).find("Page 3"), std::string::npos);
}

TEST_F(WritersBesideHiddenFiles, TheSeparationKeepsThemAndClearsItsOwnLeftovers) {
  const std::string in = input("f.pdf");
  operators(".f_Black.pdf.photos", ".f_Black.pdf.backup");
  // This leftover is a folder with a file in it, so clearing it means removing its contents as
  // well.
  killed_run("f_Black.pdf");
  ASSERT_TRUE(pageops::write_separated({in, false}, pdf, ui, Progress::none(), written)) << ui.lastMessage();
  expect_operators_kept(".f_Black.pdf.photos", ".f_Black.pdf.backup");
  EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{".f_Black.pdf.backup", ".f_Black.pdf.photos", "f.pdf",
                                                           "f_Black.pdf", "f_Color.pdf"}));
  // Pages 1 and 3 are grey and go to the black file; page 2 goes to the colour file.
  EXPECT_EQ(inspectPdf(dir.file("f_Black.pdf")).pageCount(), 2);
  EXPECT_NE(extractText(dir.file("f_Color.pdf")).find("Page 2"), std::string::npos);
}

TEST_F(WritersBesideHiddenFiles, TheSplitIntoFilesKeepsThemAndClearsItsOwnLeftovers) {
  const std::string in = input("f.pdf");
  operators(".Pages from f.backup", ".Pages from f.notes1");
  killed_run("Pages from f");
  ASSERT_TRUE(pageops::write_split({in, "1"}, pdf, ui, Progress::none(), written)) << ui.lastMessage();
  expect_operators_kept(".Pages from f.backup", ".Pages from f.notes1");
  // The expected names are in byte order, where a dot comes before capitals and capitals before
  // small letters.
  EXPECT_EQ(namesIn(dir.path()),
            (std::vector<std::string>{".Pages from f.backup", ".Pages from f.notes1", "Pages from f", "f.pdf"}));
  // Three pages split one by one give three files.
  EXPECT_EQ(namesIn(dir.file("Pages from f")).size(), 3u);
}

// An input named without its folder: the outputs' folder is the current one, and what a killed
// run left there is cleared all the same.
TEST_F(WritersBesideHiddenFiles, AnInputNamedWithoutItsFolderClearsLeftoversWhereItIs) {
  // The returned path is not used, since the writers below get the bare name f.pdf.
  input("f.pdf");
  killed_run("f_Black.pdf");
  killed_run("Pages from f");
  // The folder is named like an output of the separation and the file like that of the split, so
  // each writer meets one of them.
  operators(".f_Black.pdf.photos", ".Pages from f.backup");
  {
    // Lasts for both writers and ends before the checks, which name their files through dir.
    InFolder here(dir.path());
    ASSERT_TRUE(pageops::write_separated({"f.pdf", false}, pdf, ui, Progress::none(), written)) << ui.lastMessage();
    ASSERT_TRUE(pageops::write_split({"f.pdf", "2"}, pdf, ui, Progress::none(), written)) << ui.lastMessage();
  }
  EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{".Pages from f.backup", ".f_Black.pdf.photos",
                                                           "Pages from f", "f.pdf", "f_Black.pdf", "f_Color.pdf"}));
  expect_operators_kept(".f_Black.pdf.photos", ".Pages from f.backup");
  EXPECT_EQ(inspectPdf(dir.file("f_Color.pdf")).pageCount(), 1);
  // Three pages in parts of two give two files, the second with page 3 alone.
  EXPECT_EQ(namesIn(dir.file("Pages from f")).size(), 2u);
}

}  // namespace
