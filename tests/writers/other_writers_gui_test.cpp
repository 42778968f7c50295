// One writer per engine path over every file from other writers, each at the settings its
// window opens with: the output must pass QPDF's checks, have the pages it should, carry no
// more indirect numbers and names than its inputs did, and (for the tools that copy pages
// whole) show what its input pages showed.
#include <QCheckBox>
#include <QLineEdit>
#include <gtest/gtest.h>
#include <qpdf/QPDF.hh>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <set>

#include "common/progress.h"
#include "imposition/booklet/booklet_writer.h"
#include "imposition/booklet/gui/centre_pin_window.h"
#include "imposition/single_copy/gui/single_copy_window.h"
#include "imposition/single_copy/single_copy_writer.h"
#include "imposition/ups/gui/ups_window.h"
#include "imposition/ups/ups_writer.h"
#include "pdf/pdf_engine.h"
#include "support/pdf_inspector.h"
#include "support/temp_dir.h"
#include "support/tool_outputs.h"
#include "support/tool_runs.h"
#include "support/writers_corpus.h"
#include "tools/add_text/gui/add_text_window.h"
#include "tools/add_text/stamp_writer.h"
#include "tools/page/gui/page_window.h"
#include "tools/page/page_writer.h"
#include "tools/pagetools/window_test_helpers.h"
#include "tools/scale/gui/scale_window.h"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

// Indirect objects that are bare numbers or names: a copier that carries a stream's indirect
// /Length (or anything alike) over without need leaves more of them than its inputs had.
int indirect_scalars(const std::string& path) {
  QPDF q;
  q.setSuppressWarnings(true);
  q.processFile(path.c_str());
  int n = 0;
  for (auto& obj : q.getAllObjects())
    if (obj.isInteger() || obj.isReal() || obj.isName()) ++n;
  return n;
}

// Every page as poppler draws it at 36 dpi, grey without smoothing: the raw picture files.
std::vector<std::string> render_pages(const std::string& path, const std::string& folder) {
  fs::create_directories(folder);
  std::string out;
  if (runProgram({"pdftoppm", "-r", "36", "-gray", "-aa", "no", "-aaVector", "no", path, folder + "/p"}, &out) != 0) {
    ADD_FAILURE() << "pdftoppm " << path << ": " << out;
    return {};
  }
  std::vector<std::string> names = namesIn(folder);
  std::sort(names.begin(), names.end());
  std::vector<std::string> pages;
  for (const auto& name : names) pages.push_back(readFile(folder + "/" + name));
  return pages;
}

struct Row {
  std::string name;
  Run write;   // on a copy of a corpus file in a folder of its own
  int inputs;  // how many times the input goes into the output
  // Pages over all outputs, from the input's n and the most input pages one output page shows.
  std::function<int(int n, int cells)> pages;
  // The input page output page i (from 1) shows; none: not compared.
  std::function<int(int i, int n)> source;
  // Imposes every input page in cells of one size: each page shows on one output page (in
  // as many cells as it takes), and an input whose pages show different sizes is refused.
  bool imposed = false;
};

// Whether every page shows the same size (its crop box, turned by its rotation).
bool one_shown_size(const std::string& path) {
  const InspectedPdf pdf = inspectPdf(path);
  auto shown = [](const InspectedPage& p) {
    const bool turned = p.rotate % 180 != 0;
    return std::pair<long, long>(std::lround(turned ? p.crop.height() : p.crop.width()),
                                 std::lround(turned ? p.crop.width() : p.crop.height()));
  };
  for (const auto& p : pdf.pages)
    if (shown(p) != shown(pdf.pages.front())) return false;
  return true;
}

// Pages copied whole keep their labels, links, fields and the named destinations that lead to
// them; `sources` gives the input page each output page shows. A file given twice is two
// inputs: the second time a page shows, it is the second input's, and its links lead within
// that input. Names lead to the first copy of their page; a link to a page left out, nowhere.
void expect_kept_whole(const InspectedPdf& in, const InspectedPdf& out, const std::vector<int>& sources) {
  auto copy_of = [&](int page, int input) {  // the output page showing `page` of `input`, or 0
    for (std::size_t p = 0; p < sources.size(); ++p)
      if (sources[p] == page && --input == 0) return int(p) + 1;
    return 0;
  };
  auto first_copy = [&](int page) { return copy_of(page, 1); };
  if (!in.pageLabels.empty()) {
    ASSERT_EQ(out.pageLabels.size(), sources.size());
    for (std::size_t p = 0; p < sources.size(); ++p)
      EXPECT_EQ(out.pageLabels[p], in.pageLabels[sources[p] - 1]) << "label of output page " << p + 1;
  }
  std::vector<std::pair<int, int>> links, expected;
  for (const auto& link : out.links) links.emplace_back(link.page, link.target);
  for (std::size_t p = 0; p < sources.size(); ++p) {
    const int input = int(std::count(sources.begin(), sources.begin() + p + 1, sources[p]));
    for (const auto& link : in.links)
      if (link.page == sources[p]) expected.emplace_back(int(p) + 1, copy_of(link.target, input));
  }
  EXPECT_EQ(links, expected) << "links (page, target)";
  std::vector<std::pair<std::string, int>> names;
  for (const auto& [name, page] : in.namedDests)
    if (first_copy(page)) names.emplace_back(name, first_copy(page));
  EXPECT_EQ(out.namedDests, names);
  std::size_t fields = 0;
  for (int page : sources) fields += page == 1 ? in.fieldNames.size() : 0;  // the corpus's fields are on page 1
  EXPECT_EQ(out.fieldNames.size(), fields);
}

// The page window with operation `index` chosen, as the operator leaves it.
page* page_window(int index) {
  page* w = page_instance();
  w->show();
  w->even_odd->choose(index);
  return w;
}

Run select(int index, char code) {
  return [index, code](const Inputs& in, PdfEngine& pdf, ScriptedPrompter& ui) {
    page* w = page_window(index);
    pageops::SelectSettings s;
    s.input = in.first;
    s.code = code;
    s.pages_text = w->ex_pages->text().toStdString();
    s.back = w->back->isChecked();
    s.last_page = w->last_page->isChecked();
    s.sections = w->inter_pages->text().toStdString();
    common::Path out;
    return one(pageops::write_selected(s, pdf, ui, Progress::none(), out), out);
  };
}

const std::vector<Row>& rows() {
  static const std::vector<Row> table = {
      {"odd_pages", select(2, 'o'), 1, [](int n, int) { return (n + 1) / 2; }, [](int i, int) { return 2 * i - 1; }},
      {"reverse", select(3, 'r'), 1, [](int n, int) { return n; }, [](int i, int n) { return n + 1 - i; }},
      {"split_into_files",
       [](const Inputs& in, PdfEngine& pdf, ScriptedPrompter& ui) {
         // The page field opens empty for this operation too; "1" is the simplest of the counts
         // its hint offers.
         pageops::SplitSettings s{in.first, "1"};
         std::vector<common::Path> written;
         return several(pageops::write_split(s, pdf, ui, Progress::none(), written), written);
       },
       1, [](int n, int) { return n; }, [](int i, int) { return i; }},
      {"combine", withItself(combining::Operation::Combine), 2, [](int n, int) { return 2 * n; },
       [](int i, int n) { return (i - 1) % n + 1; }},
      {"interleave", withItself(combining::Operation::Interleave), 2, [](int n, int) { return 2 * n; },
       [](int i, int) { return (i + 1) / 2; }},
      {"two_up",
       [](const Inputs& in, PdfEngine& pdf, ScriptedPrompter& ui) {
         ups_window* w = ups_instance();
         w->show();
         ups::UpsJob job = w->job_from_controls();
         job.pdf_in = in.first;
         return one(ups::write_file(job, pdf, ui, Progress::none()), job.pdf_out);
       },
       1, [](int n, int) { return n; }, nullptr, true},
      {"booklet",
       [](const Inputs& in, PdfEngine& pdf, ScriptedPrompter& ui) {
         centre_pin* w = centre_pin_instance();
         w->show();
         booklet::BookletSettings s = w->settings();
         s.input = in.first;
         common::Path out;
         booklet::BookletResult result;
         return one(booklet::write_booklet(s, pdf, ui, Progress::none(), out, result), out);
       },
       1, [](int n, int) { return (n + 3) / 4 * 2; }, nullptr, true},
      {"single_copy",
       [](const Inputs& in, PdfEngine& pdf, ScriptedPrompter& ui) {
         single_copy* w = single_copy_instance();
         w->show();
         singlecopy::SingleCopyJob job = w->job();
         job.pdf_in = in.first;
         return one(singlecopy::write_single_copy(job, pdf, ui, Progress::none()), job.pdf_out);
       },
       // Both sides of each sheet, duplex.
       1, [](int n, int cells) { return (n + 2 * cells - 1) / (2 * cells) * 2; }, nullptr, true},
      {"scale",
       [](const Inputs& in, PdfEngine&, ScriptedPrompter&) {
         scale* w = scale_instance();
         w->show();
         // The size fields open empty: a width is the least the operator types.
         w->s_width->setText("150");
         w->pdf_in = in.first;
         return one(w->write_pdf(), w->pdf_out);
       },
       1, [](int n, int) { return n; }, nullptr},
      {"text_stamp",
       [](const Inputs& in, PdfEngine& pdf, ScriptedPrompter& ui) {
         add_text* w = add_text_instance();
         w->show();
         textstamp::StampSettings s = w->settings();
         s.input = in.first;
         common::Path out;
         return one(textstamp::write_text(s, pdf, ui, Progress::none(), out), out);
       },
       1, [](int n, int) { return n; }, nullptr},
      {"separation",
       [](const Inputs& in, PdfEngine& pdf, ScriptedPrompter& ui) {
         page* w = page_window(8);
         pageops::SeparationSettings s{in.first, w->back->isChecked()};
         std::vector<common::Path> written;
         return several(pageops::write_separated(s, pdf, ui, Progress::none(), written), written);
       },
       1, [](int n, int) { return n; }, nullptr},
  };
  return table;
}

void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

class OtherWritersTools : public ::testing::TestWithParam<Row> {
 protected:
  void SetUp() override { pagetest::reset_run_state(); }
  void TearDown() override {
    for (QWidget* w : QApplication::topLevelWidgets()) w->close();
    pagetest::flush_deletes();
    pagetest::reset_run_state();
  }
  TempDir dir;
};

TEST_P(OtherWritersTools, WriteEveryFile) {
  WRITERS_CORPUS_OR_SKIP(files);
  const Row& row = GetParam();
  for (const auto& file : files) {
    const std::string stem = fs::path(file).stem().string();
    SCOPED_TRACE(stem);
    const std::string folder = dir.subdir(stem);
    const std::string in = folder + "/" + stem + ".pdf";
    fs::copy_file(file, in);
    const int n = pageCount(in);
    PdfEngine pdf;
    ScriptedPrompter ui;
    ui.defaultAnswer = true;
    const std::vector<std::string> outputs = row.write({in, {}}, pdf, ui);
    if (row.imposed && !one_shown_size(in)) {
      EXPECT_EQ(outputs, std::vector<std::string>{});
      ASSERT_FALSE(ui.messages.empty());
      EXPECT_NE(ui.lastMessage().find("different"), std::string::npos) << ui.lastMessage();
      continue;
    }
    if (outputs.empty()) {
      std::string said;
      for (const auto& m : ui.all) said += "\n  " + m;
      ADD_FAILURE() << "nothing written" << said;
      continue;
    }

    int pages = 0, scalars = 0, placed = 0, cells = 1;
    for (const auto& out : outputs) {
      SCOPED_TRACE(fs::path(out).filename().string());
      EXPECT_EQ(checkFaults(out), std::vector<std::string>{});
      const InspectedPdf written = inspectPdf(out);
      pages += written.pageCount();
      scalars += indirect_scalars(out);
      for (const auto& page : written.pages) {
        std::set<int> shown;
        for (const PlacedXObject* form : page.leafForms()) shown.insert(form->objectId);
        placed += int(shown.size());
        cells = std::max(cells, int(shown.size()));
      }
    }
    EXPECT_EQ(pages, row.pages(n, cells));
    if (row.imposed) {
      EXPECT_EQ(placed, n) << "input pages placed";
    }
    EXPECT_LE(scalars, row.inputs * indirect_scalars(in));

    if (!row.source) continue;
    const std::vector<std::string> before = render_pages(in, folder + "/before");
    ASSERT_EQ(int(before.size()), n);
    const InspectedPdf original = inspectPdf(in);
    int i = 0;
    for (const auto& out : outputs) {
      const std::vector<std::string> after = render_pages(out, folder + "/after_" + fs::path(out).stem().string());
      std::vector<int> sources;  // per page of this output
      for (const auto& picture : after) {
        ++i;
        const int source = row.source(i, n);
        ASSERT_TRUE(source >= 1 && source <= n) << "output page " << i;
        EXPECT_TRUE(picture == before[source - 1]) << "output page " << i << " differs from input page " << source;
        sources.push_back(source);
      }
      expect_kept_whole(original, inspectPdf(out), sources);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, OtherWritersTools, ::testing::ValuesIn(rows()),
                         [](const ::testing::TestParamInfo<Row>& row) { return row.param.name; });

}  // namespace
