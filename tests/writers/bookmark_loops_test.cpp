// Bookmarks whose links lead back into the outline go through every tool that keeps them: each
// run ends within seconds, and the output keeps the bookmarks met before the link that leads
// back, in their order, without that link.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>

#include "common/progress.h"
#include "pdf/pdf_engine.h"
#include "support/bounded_run.h"
#include "support/outline_loops.h"
#include "support/pdf_inspector.h"
#include "support/scripted_prompter.h"
#include "support/temp_dir.h"
#include "support/writers_corpus.h"
#include "tools/add_text/stamp_writer.h"
#include "tools/combine/combine_writer.h"
#include "tools/page/page_writer.h"
#include "tools/pagetools/rotate_writer.h"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

// A bookmark the output must keep: its level, title and input page.
struct Kept {
  int depth;
  std::string title;
  int page;
};

struct LoopedFile {
  const char* name;
  std::function<void(const std::string& path)> write;
  std::vector<Kept> kept;
  std::vector<bool> grey;  // per input page: whether the separation takes it as black and white
};

struct Tool {
  const char* name;
  // Writes from `in`; the output whose bookmarks are read, "" when nothing was written.
  std::function<std::string(const std::string& in, PdfEngine&, ScriptedPrompter&)> write;
  int copies;  // times the input's bookmarks go out
  // The output page showing `page` of copy `copy` (from 0), 0 when that page is left out.
  std::function<int(int copy, int page, const std::vector<bool>& grey)> place;
};

std::string selected(const std::string& in, char code, PdfEngine& pdf, ScriptedPrompter& ui) {
  pageops::SelectSettings s;
  s.input = in;
  s.code = code;
  common::Path out;
  return pageops::write_selected(s, pdf, ui, Progress::none(), out) ? out.string() : "";
}

std::string combined(const std::string& in, combining::Operation op, PdfEngine& pdf, ScriptedPrompter& ui) {
  combining::CombineSettings s;
  s.files = {in, in};
  combining::CombineResult result;
  return combining::write(op, s, pdf, ui, Progress::none(), result) ? result.output.string() : "";
}

int same(int, int page, const std::vector<bool>&) { return page; }

const std::vector<Tool>& tools() {
  static const std::vector<Tool> table = {
      {"odd_pages",
       [](const std::string& in, PdfEngine& pdf, ScriptedPrompter& ui) { return selected(in, 'o', pdf, ui); }, 1,
       [](int, int page, const std::vector<bool>&) { return page % 2 ? (page + 1) / 2 : 0; }},
      {"reverse",
       [](const std::string& in, PdfEngine& pdf, ScriptedPrompter& ui) { return selected(in, 'r', pdf, ui); }, 1,
       [](int, int page, const std::vector<bool>& grey) { return int(grey.size()) + 1 - page; }},
      {"text_stamp",
       [](const std::string& in, PdfEngine& pdf, ScriptedPrompter& ui) {
         textstamp::StampSettings s;
         s.input = in;
         s.pg_no = "All";
         common::Path out;
         return textstamp::write_text(s, pdf, ui, Progress::none(), out) ? out.string() : "";
       },
       1, same},
      {"combine",
       [](const std::string& in, PdfEngine& pdf, ScriptedPrompter& ui) {
         return combined(in, combining::Operation::Combine, pdf, ui);
       },
       2, [](int copy, int page, const std::vector<bool>& grey) { return copy * int(grey.size()) + page; }},
      {"interleave",
       [](const std::string& in, PdfEngine& pdf, ScriptedPrompter& ui) {
         return combined(in, combining::Operation::Interleave, pdf, ui);
       },
       2, [](int copy, int page, const std::vector<bool>&) { return 2 * page - 1 + copy; }},
      {"rotate",
       [](const std::string& in, PdfEngine& pdf, ScriptedPrompter& ui) {
         pagetools::RotateSettings s;
         s.input = in;
         common::Path out;
         return pagetools::write_rotated(s, pdf, ui, Progress::none(), out) ? out.string() : "";
       },
       1, same},
      {"separation",  // its black and white output
       [](const std::string& in, PdfEngine& pdf, ScriptedPrompter& ui) {
         pageops::SeparationSettings s{in, false};
         std::vector<common::Path> written;
         if (!pageops::write_separated(s, pdf, ui, Progress::none(), written)) return std::string();
         for (const auto& f : written)
           if (f.string().find("_Black") != std::string::npos) return f.string();
         return std::string();
       },
       1,
       [](int, int page, const std::vector<bool>& grey) {
         return grey[std::size_t(page - 1)] ? int(std::count(grey.begin(), grey.begin() + page, true)) : 0;
       }},
  };
  return table;
}

// Runs every tool on `file` (written into `dir`), each in a process of its own that must end
// within seconds, and checks the bookmarks of what it wrote.
void runTools(const TempDir& dir, const LoopedFile& file) {
  for (const Tool& tool : tools()) {
    SCOPED_TRACE(std::string(file.name) + " through " + tool.name);
    const std::string folder = dir.subdir(std::string(file.name) + "_" + tool.name);
    const std::string in = folder + "/in.pdf";
    file.write(in);
    const BoundedRun run = runBounded([&] {
      PdfEngine pdf;
      ScriptedPrompter ui;
      ui.defaultAnswer = true;
      std::vector<std::string> lines{tool.write(in, pdf, ui)};
      lines.insert(lines.end(), ui.all.begin(), ui.all.end());
      return lines;
    });
    ASSERT_TRUE(run.finished) << run.why;
    const std::string out = run.lines.front();
    ASSERT_FALSE(out.empty()) << "nothing written: " << ::testing::PrintToString(run.lines);
    std::string report;
    EXPECT_TRUE(qpdfCheck(out, &report)) << report;
    std::vector<std::string> expected;
    for (int copy = 0; copy < tool.copies; ++copy)
      for (const Kept& k : file.kept)
        expected.push_back(std::string(2 * std::size_t(k.depth), ' ') + k.title + " -> " +
                           std::to_string(tool.place(copy, k.page, file.grey)));
    EXPECT_EQ(readOutline(out), expected);
  }
}

TEST(BookmarkLoops, EveryToolEndsAndKeepsTheBookmarksBeforeTheLoop) {
  TempDir dir;
  const std::vector<bool> grey(3, true);
  const std::vector<LoopedFile> files = {
      {"kids_loop",  // A2 leads back to A1
       [](const std::string& path) {
         writeLinkedOutline(path, 3, {{"A", 1, {{"A1", 1, {}, true}, {"A2", 3, {}, true}}, true}, {"B", 3, {}, true}},
                            {{"A2", "/Next", "A1"}});
       },
       {{0, "A", 1}, {1, "A1", 1}, {1, "A2", 3}, {0, "B", 3}},
       grey},
      {"own_child",  // beside a loop of the top-level list
       [](const std::string& path) {
         writeLinkedOutline(path, 3, {{"T1", 1, {}, true}, {"Self", 3, {}, true}, {"T3", 1, {}, true}},
                            {{"Self", "/First", "Self"}, {"T3", "/Next", "T1"}});
       },
       {{0, "T1", 1}, {0, "Self", 3}, {0, "T3", 1}},
       grey},
      {"two_down",  // in object streams, as most producers write
       [](const std::string& path) {
         writeLinkedOutline(
             path, 3,
             {{"C", 1, {{"C1", 1, {{"C1a", 1, {}, true}, {"C1b", 3, {}, true}, {"C1c", 1, {}, true}}, true}}, true},
              {"D", 3, {}, true}},
             {{"C1c", "/Next", "C1b"}}, true);
       },
       {{0, "C", 1}, {1, "C1", 1}, {2, "C1a", 1}, {2, "C1b", 3}, {2, "C1c", 1}, {0, "D", 3}},
       grey},
  };
  for (const auto& file : files) runTools(dir, file);
}

// Ghostscript's job (three pages: a cover, a page in colour, a turned page; "Cover" and
// "Inside" over "Turned"), as Ghostscript, MuPDF and QPDF's object streams write it, with a
// bookmark that is its own child and one that is its own next.
TEST(OtherWritersBookmarkLoops, FilesFromOtherWritersEndAndKeepTheirBookmarks) {
  WRITERS_CORPUS_OR_SKIP(corpus);
  TempDir dir;
  for (const char* name : {"gs_job.pdf", "mutool_clean.pdf", "qpdf_objstm.pdf"}) {
    const auto source = std::find_if(corpus.begin(), corpus.end(),
                                     [&](const std::string& f) { return fs::path(f).filename() == name; });
    ASSERT_NE(source, corpus.end()) << name;
    const std::string from = *source;
    runTools(dir, {name,
                   [from](const std::string& path) {
                     linkOutline(from, path, {{"Cover", "/First", "Cover"}, {"Turned", "/Next", "Turned"}});
                   },
                   {{0, "Cover", 1}, {0, "Inside", 2}, {1, "Turned", 3}},
                   {true, false, true}});
  }
}

}  // namespace
