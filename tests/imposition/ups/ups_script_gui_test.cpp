// The n-up window's runs: refusals before any output, the recorded step line, and replayed
// steps that leave the window, and the output, as they were recorded.
#include <QMimeData>
#include <QUrl>
#include <filesystem>
#include <functional>
#include <sstream>

#include "imposition/common/sheet_check.h"
#include "support/fixtures.h"
#include "support/job_documents.h"
#include "support/pdf_inspector.h"
#include "ups_window_fixture.h"

using namespace testsupport;
using upstest::boxes;
using upstest::fields;

namespace {

class UpsRun : public upstest::UpsWindowTest {
 protected:
  // The parameter line the window would record now.
  std::string recorded_line() {
    const std::string file = dir.file("line.sts");
    EXPECT_TRUE(common::script_out.open(file, false));
    w->write_script();
    common::script_out.close();
    std::string text = readFile(file);
    EXPECT_EQ(text.rfind("ups\n", 0), 0u);
    text = text.substr(4);
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
  }

  // Everything a replay must bring back: values, enabled and hidden states, captions.
  std::string state() {
    std::string s = boxes(
        *w, {"auto", "fit_page", "percent", "centre_page", "equal_margins", "inner",       "sheet_centre", "mixed",
             "turn", "tumble",   "head",    "duplex",      "flip_back",     "auto_rotate", "fill_blanks",  "cut_marks",
             "opa",  "lmark",    "r_mark",  "side_lay",    "sheet_outline", "top_strip"});
    s += "\n" + fields({{"sh_wd", w->sh_wd},
                        {"sh_ht", w->sh_ht},
                        {"prt_wd", w->prt_wd},
                        {"prt_ht", w->prt_ht},
                        {"xg", w->xg},
                        {"yg", w->yg},
                        {"left_margin", w->left_margin},
                        {"bottom_margin", w->bottom_margin},
                        {"w_margin", w->w_margin},
                        {"opa_dia", w->opa_dia},
                        {"cut_mark_color", w->cut_mark_color},
                        {"job_color", w->job_color},
                        {"plate_desc", w->plate_desc}});
    s += "\n" + w->auto_rotate->text().toStdString() + " " + w->opalabel4->text().toStdString() + " " +
         w->unit_label(6)->text().toStdString() + " " + w->unit_label(10)->text().toStdString();
    return s;
  }

  std::string pdf(const std::string& name, int pages = 2, double width = 200, double height = 300) {
    return writeNumberedPdf(dir.file(name), pages, width, height);
  }
};

// What a sheet shows: its size, where every copy lands and how, and every drawn path.
std::string sheets_of(const std::string& file) {
  const InspectedPdf out = inspectPdf(file);
  std::ostringstream s;
  s.setf(std::ios::fixed);
  s.precision(2);
  for (const InspectedPage& page : out.pages) {
    s << "page " << page.media.width() << "x" << page.media.height() << "\n";
    for (const PlacedXObject* f : page.leafForms())
      s << " form " << f->pageBox.left << "," << f->pageBox.bottom << " " << f->matrix.a << " " << f->matrix.b << " "
        << f->matrix.c << " " << f->matrix.d << "\n";
    for (const InspectedPath& p : page.paths) {
      s << " path";
      for (const auto& sub : p.subpaths)
        for (const Point& pt : sub) s << " " << pt.x << "," << pt.y;
      s << "\n";
    }
    s << " texts " << page.texts.size() << "\n";
  }
  return s.str();
}

TEST_F(UpsRun, RecordedStepLineIsExact) {
  open();
  w->rows->setText("2");
  w->columns->setText("3");
  w->xg->setText("5.00");
  w->cut_color_picker->set_color("Red");
  w->job_color_picker->set_color("Blue");
  w->job_desc->setText("Job [filename]");
  w->opa->setChecked(true);
  w->percent->setChecked(true);
  w->scale_x->setText("100");

  common::script_mode = "n";
  ASSERT_TRUE(common::script_out.open(dir.file("rec.sts"), false));
  common::input_files = {pdf("a.pdf")};
  w->do_action();
  common::script_out.close();
  EXPECT_EQ(ui.messages, std::vector<std::string>{"a_ups.pdf file created with 3 columns and 2 rows."});
  EXPECT_EQ(common::input_files, std::vector<common::Path>{dir.file("a_ups.pdf")});
  EXPECT_EQ(w->action_button->text().toStdString(), "Impose Pages");
  EXPECT_TRUE(w->progress->isHidden());
  EXPECT_EQ(readFile(dir.file("rec.sts")),
            "ups\n"
            "plate_names~0|set_names~0|unit~0|auto~0|sh_wd~320.00|sh_ht~475.00|prt_wd~310.00|prt_ht~450.00|"
            "bleed~0.00|fold_h~0|fold_v~0|bleed_length~1.00|bleed_offset~1.00|cut_color_picker~3|"
            "cut_mark_color~0 1 1 0|job_color_picker~5|job_color~1 1 0 0|rows~2|columns~3|fit_page~0|"
            "centre_page~0|equal_margins~0|scale_x~100|scale_y~|percent~1|xg~5.00|yg~|left_margin~|"
            "bottom_margin~|r_mark~0|r_offset~3.00|top_strip~0|plate_desc~|plate_desc_size~36|"
            "job_desc~Job [filename]|job_desc_size~10|mixed~0|flip_back~0|auto_rotate~0|duplex~1|head~0|turn~0|"
            "tumble~0|fill_blanks~0|cut_marks~1|inner~0|opa~1|lmark~0|s_margin~3.00|t_margin~12.50|"
            "w_margin~2.00|side_lay~0|sheet_outline~0|\n");
}

TEST_F(UpsRun, ReplayLeavesTheWindowAsRecorded) {
  using Setup = std::function<void(ups_window&)>;
  const std::vector<std::pair<const char*, Setup>> setups = {
      {"defaults", [](ups_window&) {}},
      {"turn with head and blanks unticked",
       [](ups_window& u) {
         u.turn->setChecked(true);
         u.head->setChecked(false);
         u.fill_blanks->setChecked(false);
         u.flip_back->setChecked(true);
       }},
      {"turn then centring",
       [](ups_window& u) {
         u.turn->setChecked(true);
         u.centre_page->setChecked(true);
       }},
      {"tumble without blanks",
       [](ups_window& u) {
         u.tumble->setChecked(true);
         u.fill_blanks->setChecked(false);
         u.auto_rotate->setChecked(false);
       }},
      {"mixed with L marks and inner marks alone",
       [](ups_window& u) {
         u.mixed->setChecked(true);
         u.cut_marks->setChecked(false);
         u.inner->setChecked(true);
         u.lmark->setChecked(true);
       }},
      {"automatic sheet size in percent",
       [](ups_window& u) {
         u.rows->setText("2");
         u.columns->setText("3");
         u.auto_->setChecked(true);
         u.percent->setChecked(true);
         u.scale_x->setText("50");
       }},
      {"equal margins and OPA marks",
       [](ups_window& u) {
         u.equal_margins->setChecked(true);
         u.opa->setChecked(true);
         u.w_margin->setText("3.00");
       }},
      {"centring, colours and descriptions",
       [](ups_window& u) {
         u.centre_page->setChecked(true);
         u.job_color_picker->set_color("Magenta");
         u.cut_color_picker->set_color("Cyan");
         u.job_desc->setText("[filename] [page] of [pageof] [date]");
         u.job_desc_size->setText("8");
         u.fold_h->setText("1");
         u.bleed_offset->setText("-1.00");
       }},
  };
  for (const auto& [name, setup] : setups) {
    SCOPED_TRACE(name);
    reopen();
    setup(*w);
    const std::string line = recorded_line();
    const std::string before = state();
    w->close();
    pagetest::flush_deletes();
    open_replaying(line);
    EXPECT_EQ(state(), before);
    EXPECT_EQ(recorded_line(), line);
    EXPECT_TRUE(ui.messages.empty());
    w->close();
    pagetest::flush_deletes();
    common::script_mode.clear();
  }
}

TEST_F(UpsRun, ReplayReadsKeysAndVariablesAndIgnoresOddValues) {
  common::plate_names = {"GTO"};
  common::plate_records = {"GTO:type:plate\rGTO:pref_unit:mm\rGTO:pl_wd:510\rGTO:pl_ht:400"};
  struct Case {
    const char* line;
    std::function<std::string(ups_window&)> look;
    const char* expected;
  };
  const auto popups = [](ups_window& u) {
    return std::to_string(u.set_names->currentIndex()) + " " + std::to_string(u.unit->currentIndex()) + " " +
           u.cut_color_picker->currentText().toStdString();
  };
  const std::vector<Case> cases = {
      {"SH_WD~{W}|Rows~4|nothing~1|",
       [](ups_window& u) {
         return fields({{"sh_wd", u.sh_wd}, {"rows", u.rows}});
       },
       "sh_wd=500 rows=4"},
      {"sh_wd~{missing}5in",
       [](ups_window& u) {
         return fields({{"sh_wd", u.sh_wd}});
       },
       "sh_wd=127.00"},
      {"set_names~7|unit~9|cut_color_picker~-1", popups, "0 0 Black"},
      {"cut_color_picker~2.7", popups, "0 0 White"},
      {"cut_color_picker~", popups, "0 0 None"},
      {"duplex~yes|mixed~1.0",
       [](ups_window& u) {
         return boxes(u, {"duplex", "mixed"});
       },
       "duplex=0e mixed=1e"},
      {"job_desc~a|b~c|job_desc_size",
       [](ups_window& u) {
         return fields({{"job_desc", u.job_desc}, {"job_desc_size", u.job_desc_size}});
       },
       "job_desc=a job_desc_size="},
      {"unit~2|sh_wd~100",
       [](ups_window& u) {
         return fields({{"sh_wd", u.sh_wd}, {"sh_ht", u.sh_ht}}) + " " + common::unit;
       },
       "sh_wd=100 sh_ht=18.70 in"},
      {"plate_names~1",
       [](ups_window& u) {
         return u.plate_label->text().toStdString() + " " + boxes(u, {"side_lay", "r_mark"});
       },
       "510.00x400.00 side_lay=1eh r_mark=1eh"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    common::unit = "mm";
    common::script_var_names = {"w"};
    common::script_var_values = {"500"};
    open_replaying(c.line);
    EXPECT_EQ(c.look(*w), c.expected);
    w->close();
    pagetest::flush_deletes();
  }
}

TEST_F(UpsRun, ReplayedRefusalFailsTheBatchAndTheRunGoesOn) {
  const std::string a = pdf("a.pdf");
  common::input_files = {a};
  common::open_modules = {"ups"};
  open_replaying("set_names~0|auto~1|rows~|columns~|");
  // The replay itself asks nothing: a script run must not wait on a box.
  EXPECT_TRUE(ui.messages.empty());
  ASSERT_TRUE(pagetest::wait_until([&] { return !w || w->is_closed(); }));
  EXPECT_TRUE(ui.messages.empty());  // the runner names the failures at the end of the run
  EXPECT_EQ(pagetest::failures(), std::vector<std::string>{"a.pdf at ups: Rows and Columns should be more than 0"});
  EXPECT_FALSE(fileExists(dir.file("a_ups.pdf")));
  EXPECT_TRUE(common::input_files.empty());
}

TEST_F(UpsRun, RefusalsLeaveNoOutput) {
  struct Case {
    std::function<void(ups_window&)> setup;
    bool dialog;  // false: refused before the open dialog
    const char* message;
  };
  const std::vector<Case> cases = {
      {[](ups_window& u) { u.prt_ht->setText(""); }, false, "Please specify Sheet size and Print area"},
      {[](ups_window& u) { u.sh_wd->setText("Auto"); }, false, "Please specify Sheet size and Print area"},
      {[](ups_window& u) { u.sh_ht->setText("-475.00"); }, false, "Please specify Sheet size and Print area"},
      {[](ups_window& u) { u.prt_wd->setText("320.01"); }, true, "Improper Print area"},
      {[](ups_window& u) {
         u.columns->setText("2");
         u.rows->setText("-1");
       },
       true, "The number of rows and columns cannot be negative."},
      {[](ups_window& u) { u.fold_v->setText("101"); }, true, "A cell edge can have at most 100 fold marks."},
      {[](ups_window& u) {
         u.sh_wd->setText("50.00");
         u.prt_wd->setText("40.00");
       },
       true, "Sheet size is small."},
  };
  const std::string a = pdf("a.pdf");
  writeFile(dir.file("a_ups.pdf"), "old output");
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    reopen();
    ui.clearRecords();
    cases[i].setup(*w);
    ui.answerOpenFiles({a});
    w->action_button->click();
    EXPECT_EQ(ui.dialogs.size(), cases[i].dialog ? 1u : 0u);
    EXPECT_EQ(ui.messages, std::vector<std::string>{cases[i].message});
    EXPECT_EQ(readFile(dir.file("a_ups.pdf")), "old output");
    EXPECT_EQ(w->action_button->text().toStdString(), "Impose Pages");
    EXPECT_TRUE(w->progress->isHidden());
    ui.openFilesResults.clear();
  }
  // A drop is checked the same way before its files are taken.
  reopen();
  ui.clearRecords();
  w->sh_wd->setText("");
  common::input_files = {dir.file("earlier.pdf")};
  QMimeData drop;
  drop.setUrls({QUrl::fromLocalFile(QString::fromStdString(a))});
  w->action_button_DropObject(&drop);
  EXPECT_EQ(ui.messages, std::vector<std::string>{"Please specify Sheet size and Print area"});
  EXPECT_EQ(common::input_files, std::vector<common::Path>{dir.file("earlier.pdf")});
}

// A refusal that comes once the writer has shown its steps ("Reading page sizes." on the
// button, the bar) still leaves the button and the bar idle, and no output.
TEST_F(UpsRun, RefusalInTheWriterLeavesTheButtonIdle) {
  // Remembers what the button and the bar showed when the refusal came.
  struct Watching : ScriptedPrompter {
    std::function<std::string()> shown;
    std::vector<std::string> states;
    void message(const std::string& text) override {
      states.push_back(shown());
      ScriptedPrompter::message(text);
    }
  } watching;
  std::vector<FixturePage> pages = numberedPages(4, 200, 300);
  pages[3] = makePage(300, 200);
  writePdf(dir.file("mixed.pdf"), pages);
  writeFile(dir.file("mixed_ups.pdf"), "old output");
  open();
  watching.shown = [&] { return w->action_button->text().toStdString() + (w->progress->isHidden() ? "" : " + bar"); };
  for (QCheckBox* side : {w->turn, w->tumble}) {
    SCOPED_TRACE(side->text().toStdString());
    side->setChecked(true);
    watching.clearRecords();
    watching.states.clear();
    watching.answerOpenFiles({dir.file("mixed.pdf")});
    w->action_button->click();
    EXPECT_EQ(watching.messages, std::vector<std::string>{"Pages 3 and 4 are of different sizes."});
    EXPECT_EQ(watching.states, std::vector<std::string>{"Reading page sizes. + bar"});
    EXPECT_EQ(w->action_button->text().toStdString(), "Impose Pages");
    EXPECT_TRUE(w->progress->isHidden());
    EXPECT_EQ(w->progress->value(), 0);
    EXPECT_EQ(readFile(dir.file("mixed_ups.pdf")), "old output");
    side->setChecked(false);
  }
}

// A paused step resumes only with usable sizes, and then without a dialog.
TEST_F(UpsRun, PausedStepChecksTheSizesBeforeResuming) {
  const std::string a = pdf("a.pdf");
  common::input_files = {a};
  common::script_wait = true;
  open_replaying("sh_wd~|rows~1|columns~1|");
  ASSERT_TRUE(pagetest::wait_until([&] { return w->action_button->text() == "RESUME"; }));
  w->action_button->click();
  EXPECT_EQ(ui.messages, std::vector<std::string>{"Please specify Sheet size and Print area"});
  EXPECT_FALSE(w->is_closed());
  EXPECT_TRUE(common::script_wait);
  w->sh_wd->setText("320.00");
  w->action_button->click();
  EXPECT_TRUE(ui.dialogs.empty());
  EXPECT_TRUE(w->is_closed());
  EXPECT_FALSE(common::script_wait);
  EXPECT_EQ(common::input_files, std::vector<common::Path>{dir.file("a_ups.pdf")});
}

// A file that cannot be imposed ends the run outside scripts; a recording goes past it and
// still records its step.
TEST_F(UpsRun, FailedFileInABatch) {
  open();
  const std::string a = pdf("a.pdf"), c = pdf("c.pdf");
  writeFile(dir.file("b.pdf"), "not a pdf");
  common::input_files = {a, dir.file("b.pdf"), c};
  w->do_action();
  ASSERT_EQ(ui.messages.size(), 2u);  // the writer's own, naming the file, then what the batch did
  EXPECT_NE(ui.messages[0].find("b.pdf"), std::string::npos);
  EXPECT_NE(ui.messages[1].find("Not tried, as the batch stopped at b.pdf: c.pdf."), std::string::npos)
      << ui.messages[1];
  EXPECT_TRUE(fileExists(dir.file("a_ups.pdf")));
  EXPECT_FALSE(fileExists(dir.file("b_ups.pdf")));
  EXPECT_FALSE(fileExists(dir.file("c_ups.pdf")));
  EXPECT_EQ(w->pdf_file->text().toStdString(), "b.pdf");
  EXPECT_EQ(w->action_button->text().toStdString(), "Impose Pages");

  ui.clearRecords();
  common::script_mode = "n";
  ASSERT_TRUE(common::script_out.open(dir.file("rec.sts"), false));
  common::input_files = {a, dir.file("b.pdf"), c};
  w->do_action();
  common::script_out.close();
  ASSERT_EQ(ui.messages.size(), 2u);
  EXPECT_EQ(ui.messages[1], "2 files imposed.\n\nNot processed (see the messages before): b.pdf.");
  EXPECT_EQ(common::input_files, (std::vector<common::Path>{dir.file("a_ups.pdf"), dir.file("c_ups.pdf")}));
  EXPECT_EQ(readFile(dir.file("rec.sts")).rfind("ups\nplate_names~0|", 0), 0u);

  // One file written before the failed one: the result tells of that file.
  ui.clearRecords();
  common::script_mode.clear();
  common::input_files = {a};
  w->do_action();
  ASSERT_EQ(ui.messages.size(), 1u);
  const std::string told = ui.messages[0];
  EXPECT_EQ(told.rfind("a_ups.pdf file created with ", 0), 0u) << told;
  ui.clearRecords();
  common::script_mode = "n";
  ASSERT_TRUE(common::script_out.open(dir.file("rec.sts"), false));
  common::input_files = {a, dir.file("b.pdf")};
  w->do_action();
  common::script_out.close();
  ASSERT_EQ(ui.messages.size(), 2u);
  EXPECT_EQ(ui.messages[1], told + "\n\nNot processed (see the messages before): b.pdf.");
}

TEST_F(UpsRun, BatchOfFilesGivesOneMessage) {
  open();
  common::input_files = {pdf("a.pdf"), pdf("b.pdf", 1)};
  w->mixed->setChecked(true);
  w->do_action();
  EXPECT_EQ(ui.messages, std::vector<std::string>{"2 files imposed."});
  EXPECT_EQ(w->action_button->text().toStdString(), "Impose Pages");
  EXPECT_TRUE(w->progress->isHidden());
  EXPECT_TRUE(w->pdf_file->text().isEmpty());
  EXPECT_EQ(pageCount(dir.file("a_ups.pdf")), 2);
  EXPECT_EQ(pageCount(dir.file("b_ups.pdf")), 1);
}

// A step recorded in a run and replayed in the same unit on the same input writes the same
// sheets: the same sizes, copies and marks.
TEST_F(UpsRun, RecordedStepReplayedGivesTheSameOutput) {
  using Setup = std::function<void(ups_window&)>;
  const std::vector<std::pair<const char*, Setup>> setups = {
      {"grid with marks",
       [](ups_window& u) {
         u.rows->setText("2");
         u.columns->setText("3");
         u.xg->setText("4.00");
         u.bleed->setText("3.00");
         u.bleed_length->setText("5.00");
         u.inner->setChecked(true);
         u.fold_h->setText("1");
         u.job_desc->setText("[filename] [page]/[pageof]");
         u.opa->setChecked(true);
         u.cut_color_picker->set_color("Red");
       }},
      {"work and turn without head to head",
       [](ups_window& u) {
         u.turn->setChecked(true);
         u.head->setChecked(false);
         u.fill_blanks->setChecked(false);
       }},
      {"automatic sheet, mixed",
       [](ups_window& u) {
         u.rows->setText("1");
         u.columns->setText("2");
         u.auto_->setChecked(true);
         u.mixed->setChecked(true);
         u.lmark->setChecked(true);
       }},
  };
  for (const auto& [name, setup] : setups) {
    SCOPED_TRACE(name);
    const std::string first = dir.subdir(std::string("rec-") + std::to_string(std::hash<std::string>{}(name)));
    const std::string second = dir.subdir(std::string("run-") + std::to_string(std::hash<std::string>{}(name)));
    writeNumberedPdf(first + "/in.pdf", 4, 200, 300);
    writeNumberedPdf(second + "/in.pdf", 4, 200, 300);

    reopen();
    setup(*w);
    common::script_mode = "n";
    ASSERT_TRUE(common::script_out.open(dir.file("rec.sts"), false));
    common::input_files = {first + "/in.pdf"};
    w->do_action();
    common::script_out.close();
    ASSERT_TRUE(fileExists(first + "/in_ups.pdf"));
    w->close();
    pagetest::flush_deletes();

    ASSERT_TRUE(common::script_in.open(dir.file("rec.sts")));
    ASSERT_EQ(common::script_in.read_line(), "ups");
    common::script_mode = "r";
    common::input_files = {second + "/in.pdf"};
    common::open_modules = {"ups"};
    open();
    ASSERT_TRUE(pagetest::wait_until([&] { return !w || w->is_closed(); }));
    common::script_in.close();
    EXPECT_TRUE(common::script_failures.empty());
    ASSERT_EQ(common::input_files, std::vector<common::Path>{second + "/in_ups.pdf"});
    const std::string recorded = sheets_of(first + "/in_ups.pdf");
    EXPECT_GT(recorded.size(), 20u);
    EXPECT_EQ(sheets_of(second + "/in_ups.pdf"), recorded);
    common::script_mode.clear();
    ui.clearRecords();
  }
}

}  // namespace

// Shop jobs dropped on the window with the counts left to it: business cards with crop boxes
// and a turned page, and a document with labels, bookmarks, links and fields, centred on SRA3
// with cut marks. Both are written with every copy and mark on the sheet.
TEST_F(UpsRun, ShopJobsCentredWithCutMarksStayOnTheSheet) {
  open();
  const double card_w = common::val(common::mm_to_pt_str(91)), card_h = common::val(common::mm_to_pt_str(61));
  writePdf(dir.file("cards.pdf"), bled_pages(2, card_w, card_h));
  writeJobPdf(dir.file("book.pdf"), {"B", 3, JobAll});
  w->sh_wd->setText("320");
  w->prt_wd->setText("320");
  w->sh_ht->setText("450");
  w->prt_ht->setText("450");
  w->cut_marks->setChecked(true);
  w->centre_page->setChecked(true);
  common::input_files = {dir.file("cards.pdf"), dir.file("book.pdf")};
  w->do_action();
  EXPECT_EQ(ui.messages, std::vector<std::string>{"2 files imposed."});
  expect_on_sheets(inspectPdf(dir.file("cards_ups.pdf")), 21);
  // Each page of the document makes sheets of its own count of copies.
  const InspectedPdf book = inspectPdf(dir.file("book_ups.pdf"));
  ASSERT_GE(book.pageCount(), 1);
  for (const InspectedPage& sheet : book.pages) {
    InspectedPdf one;
    one.pages = {sheet};
    expect_on_sheets(one, static_cast<long long>(sheet.leafForms().size()));
  }
}
