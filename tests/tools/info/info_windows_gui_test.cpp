// The PDF information and listing windows: drops, the select dialogs, refusals of unreadable
// files, the list editing with its totals, and the listing run.
#include <gtest/gtest.h>

#include <functional>

#include <QApplication>
#include <QDropEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QTextEdit>
#include <QTreeWidget>
#include <QUrl>

#include "common/common.h"
#include "support/fixtures.h"
#include "support/gui/scripted_prompter.h"
#include "support/pdf_inspector.h"
#include "support/temp_dir.h"
#include "tools/info/gui/list_pdf_window.h"
#include "tools/info/gui/pdf_info_window.h"
#include "ui/module_window.h"

using namespace testsupport;

namespace {

// Turns each path into a local-file URL in the order given. That order matters to the callers,
// since one window reads the first file of a drop and the other takes its rule from the last. The
// caller owns the result and must keep it alive as long as an event points to it.
std::unique_ptr<QMimeData> files_mime(const std::vector<std::string>& files) {
  auto m = std::make_unique<QMimeData>();
  QList<QUrl> urls;
  for (const auto& f : files) urls << QUrl::fromLocalFile(QString::fromStdString(f));
  m->setUrls(urls);
  return m;
}

// A real drop event with file URLs delivered to `target`.
bool drop_on(QWidget* target, const std::vector<std::string>& files) {
  auto mime = files_mime(files);
  const QPoint at = target->rect().center();
  // Both events hold only a raw pointer to the mime data, so `mime` has to live until the drop has
  // been handled. sendEvent delivers at once, without an event loop, so the window has already
  // reacted when this function returns.
  QDragEnterEvent enter(at, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
  // A widget that refuses the drag would not be sent a drop by a real desktop either, so the
  // helper stops here and reports false.
  if (!enter.isAccepted()) return false;
  QDropEvent drop(QPointF(at), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &drop);
  return drop.isAccepted();
}

// Shared by both windows: W is the window class and Accessor the function that hands out its
// instance. The accessor is a template argument, so each derived fixture is bound to its own
// window at compile time.
template <class W, W* (*Accessor)()>
class InfoWindowTest : public ::testing::Test {
 protected:
  // The globals are set before Accessor() runs, so a window built there already sees points as the
  // unit and a usable font.
  void SetUp() override {
    common::unit = "pt";
    common::default_font = "Helvetica";  // the launcher chooses it at start-up
    common::open_modules.clear();
    w = Accessor();
    w->show();
  }
  // Closes the window and returns the unit to millimetres, because the globals outlive the test
  // and would carry over into the next one.
  void TearDown() override {
    if (w) w->close();
    // No event loop runs between tests, so deletions requested with deleteLater are delivered by
    // hand. Without this a closed window could live on into the next test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    common::unit = "mm";
  }
  TempDir dir;
  ScriptedPrompter ui;
  // A QPointer turns null when the window is destroyed, which lets TearDown tell a window that is
  // already gone from one it still has to close.
  QPointer<W> w;
};

// ---------------------------------------------------------------------------------------------
class PdfInfoWindow : public InfoWindowTest<pdf_info, pdf_info_instance> {};

// Follows one window through its two displays, the text report (`content`) and the box table
// (`property_list`). Just one of them is visible at a time.
TEST_F(PdfInfoWindow, DropAnalysesTheFirstFileAndTheButtonsSwitchDisplays) {
  EXPECT_EQ(w->windowTitle(), "PDF Information");
  const std::string a = writeNumberedPdf(dir.file("a.pdf"), 3, 612, 792);
  // The second file differs in both size and page count, so a report taken from the wrong file
  // would show.
  const std::string b = writeNumberedPdf(dir.file("b.pdf"), 1, 100, 100);
  // Before any analysis the buttons do nothing.
  w->view_bbox->click();
  EXPECT_TRUE(w->content->isVisibleTo(w));
  EXPECT_FALSE(w->property_list->isVisibleTo(w));
  w->view_page->click();
  EXPECT_TRUE(w->content->toPlainText().isEmpty());

  ASSERT_TRUE(drop_on(w->action_button, {a, b}));
  EXPECT_EQ(w->pdf_file->text(), "a.pdf");
  EXPECT_EQ(w->content->toPlainText(), "Page Size : 612.000 x 792.000 pt     Rotation : 0\n\nPage Count : 3");

  // An empty page number asks for every page: three pages with a media row, a crop row and a
  // separator each make the 6 + 3 = 9 candidates only if both boxes were stored, while the
  // expected count follows from one box row less.
  w->page_no->setText("");
  w->view_bbox->click();
  EXPECT_TRUE(w->property_list->isVisibleTo(w));
  EXPECT_FALSE(w->content->isVisibleTo(w));
  EXPECT_EQ(w->property_list->topLevelItemCount(), 6);  // media and crop box, then a separator, per page
  // The file has three pages, so page 7 gives an empty table rather than a message or the rows of
  // the previous request.
  w->page_no->setText("7");
  w->view_bbox->click();
  EXPECT_EQ(w->property_list->topLevelItemCount(), 0);

  w->view_page->click();
  EXPECT_TRUE(w->content->isVisibleTo(w));
  EXPECT_FALSE(w->property_list->isVisibleTo(w));
  EXPECT_NE(w->content->toPlainText().indexOf("Page Count : 3"), -1);

  // A drop while the table shows brings the report to the front.
  w->page_no->setText("1");
  w->view_bbox->click();
  ASSERT_TRUE(drop_on(w->action_button, {b}));
  EXPECT_TRUE(w->content->isVisibleTo(w));
  EXPECT_FALSE(w->property_list->isVisibleTo(w));
  EXPECT_NE(w->content->toPlainText().indexOf("Page Count : 1"), -1);
  EXPECT_TRUE(ui.messages.empty());
}

// Whichever way the next file comes while the box table shows, its report is what shows, not
// the last file's table; a cancelled Select leaves the table as it was.
TEST_F(PdfInfoWindow, ANewFileShowsItsReportOverTheLastFilesTable) {
  const std::string a = writeNumberedPdf(dir.file("a.pdf"), 3, 612, 792);
  const std::string b = writeNumberedPdf(dir.file("b.pdf"), 1, 100, 100);
  // The lambdas capture by reference and return void, which ASSERT_TRUE needs. A failed assertion
  // inside one leaves only that lambda, so the checks after take_b() still run.
  const std::vector<std::pair<const char*, std::function<void()>>> ways = {
      {"drop", [&] { ASSERT_TRUE(drop_on(w->action_button, {b})); }},
      {"Select",
       [&] {
         ui.answerOpenFile(b);
         w->PushButton16->click();
       }},
  };
  for (const auto& [way, take_b] : ways) {
    SCOPED_TRACE(way);
    // Each round starts by dropping a.pdf again, so the second way does not depend on what the
    // first left behind.
    ASSERT_TRUE(drop_on(w->action_button, {a}));
    w->page_no->setText("1");
    w->view_bbox->click();
    ASSERT_TRUE(w->property_list->isVisibleTo(w));
    // Cancelled: nothing read, the table stays.
    w->PushButton16->click();
    EXPECT_TRUE(w->property_list->isVisibleTo(w));
    EXPECT_FALSE(w->content->isVisibleTo(w));
    take_b();
    EXPECT_EQ(w->pdf_file->text(), "b.pdf");
    EXPECT_TRUE(w->content->isVisibleTo(w));
    EXPECT_FALSE(w->property_list->isVisibleTo(w));
    EXPECT_EQ(w->content->toPlainText(), "Page Size : 100.000 x 100.000 pt     Rotation : 0\n\nPage Count : 1");
    // The table, asked for again, is the new file's.
    w->view_bbox->click();
    // topLevelItem(0) gives null when the table is empty, so the test has to stop here before it
    // reads the row.
    ASSERT_GE(w->property_list->topLevelItemCount(), 1);
    // Columns 4 and 5 hold the width and height of the box, after its name, page, left and bottom.
    // The page field still says 1, so the first row is the media box of the new file's page.
    EXPECT_EQ(w->property_list->topLevelItem(0)->text(4).toStdString() + " x " +
                  w->property_list->topLevelItem(0)->text(5).toStdString(),
              "100.00 x 100.00");
  }
  EXPECT_TRUE(ui.messages.empty());
}

// The five box columns share what the 100-pixel first column leaves: every value shows whole
// and nothing scrolls sideways, also once the rows need the vertical scroll bar.
TEST_F(PdfInfoWindow, TheBoxTableFitsItsColumnsWithoutScrollingSideways) {
  // Overrides the points chosen in SetUp, so that the table shows converted values. TearDown sets
  // the unit again whatever happens here.
  common::unit = "mm";
  std::vector<FixturePage> pages;
  // Twelve pages with five boxes and a separator each give 72 rows, enough to bring up the
  // vertical scroll bar that narrows the room for the columns.
  for (int i = 0; i < 12; ++i) {
    FixturePage p = makePage(3500, 2500);  // a poster: the widest numbers in millimetres
    p.media = Box{-1000.5, -1000.5, 3500, 2500};
    p.crop = Box{-20, -20, 3480, 2480};
    p.trim = Box{0, 0, 3400, 2400};
    p.bleed = Box{-8.5, -8.5, 3408.5, 2408.5};
    p.art = Box{10, 10, 3390, 2390};
    pages.push_back(p);
  }
  const std::string poster = dir.file("poster.pdf");
  writePdf(poster, pages);
  ASSERT_TRUE(drop_on(w->action_button, {poster}));
  w->page_no->setText("");
  w->view_bbox->click();
  QTreeWidget* table = w->property_list;
  // The view lays itself out in posted events.
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  ASSERT_EQ(table->topLevelItemCount(), 12 * 6);
  EXPECT_TRUE(table->verticalScrollBar()->isVisible());
  EXPECT_FALSE(table->horizontalScrollBar()->isVisible());
  EXPECT_EQ(table->horizontalScrollBar()->maximum(), 0);
  EXPECT_EQ(table->columnWidth(0), 100);
  int sum = 0;
  for (int c = 0; c < 6; ++c) sum += table->columnWidth(c);
  // The viewport is what remains inside the frame and beside the vertical scroll bar, so comparing
  // with the width of the whole table would miss an overlap.
  EXPECT_LE(sum, table->viewport()->width());
  const QFontMetrics fm(table->font());
  // Starts at column 1 because column 0 keeps its fixed 100 pixels. The extra 8 pixels leave room
  // around the text, which would otherwise be cut with an ellipsis although its bare width fits.
  for (int c = 1; c < 6; ++c) {
    EXPECT_LE(fm.horizontalAdvance(table->headerItem()->text(c)) + 8, table->columnWidth(c)) << c;
    for (int r = 0; r < table->topLevelItemCount(); ++r)
      EXPECT_LE(fm.horizontalAdvance(table->topLevelItem(r)->text(c)) + 8, table->columnWidth(c))
          << table->topLevelItem(r)->text(c).toStdString();
  }
  // Column 2 is the left edge of the media box: -1000.5 pt * 25.4 / 72 = -352.95 mm. This confirms
  // that the widths above were measured on the long negative numbers.
  EXPECT_EQ(table->topLevelItem(0)->text(2).toStdString().substr(0, 5), "-352.");
}

// Goes from a good file to a bad one and back, to check that a failure leaves neither old results
// nor a blocked window behind.
TEST_F(PdfInfoWindow, AnUnreadableFileIsNamedAndClearsTheResults) {
  const std::string good = writeNumberedPdf(dir.file("good.pdf"), 2);
  makeNotPdf(dir.file("bad.pdf"));
  ui.answerOpenFile(good);
  w->PushButton16->click();
  EXPECT_EQ(w->pdf_file->text(), "good.pdf");
  EXPECT_EQ(w->results.pc, 2);

  // The drop itself is accepted even though the file cannot be read. The refusal arrives as a
  // message, not through the event.
  ASSERT_TRUE(drop_on(w->action_button, {dir.file("bad.pdf")}));
  EXPECT_EQ(ui.messages, (std::vector<std::string>{"Unable to read bad.pdf : the file is not a PDF or is damaged."}));
  // The page count goes back to zero along with the text, so nothing of good.pdf can be shown
  // under the name of the bad file.
  EXPECT_EQ(w->results.pc, 0);
  EXPECT_TRUE(w->content->toPlainText().isEmpty());
  // The window stays usable.
  ASSERT_TRUE(drop_on(w->action_button, {good}));
  EXPECT_NE(w->content->toPlainText().indexOf("Page Count : 2"), -1);

  // A cancelled Select empties the name and keeps the report.
  w->PushButton16->click();
  EXPECT_TRUE(w->pdf_file->text().isEmpty());
  EXPECT_NE(w->content->toPlainText().indexOf("Page Count : 2"), -1);
}

// ---------------------------------------------------------------------------------------------
class ListPdfWindow : public InfoWindowTest<list_pdf, list_pdf_instance> {
 protected:
  // Reads one column from top to bottom as text, so a single comparison checks the values, their
  // order and the number of rows.
  std::vector<std::string> column(int c) {
    std::vector<std::string> v;
    for (int i = 0; i < w->rows(); ++i) v.push_back(w->cell(i, c));
    return v;
  }
  // The order is files, sides, pages. They are compared as shown text, because an empty list
  // leaves the fields blank rather than at zero.
  std::vector<std::string> totals() {
    return {w->total_pdfs->text().toStdString(), w->total_sides->text().toStdString(),
            w->total_pages->text().toStdString()};
  }
};

// Two drops with different suffixes show that the rule belongs to the whole list and not to the
// row it came with.
TEST_F(ListPdfWindow, DropsListReadableFilesAndTheLastNameSetsTheRule) {
  const std::string imposed = writeNumberedPdf(dir.file("book_imposed.pdf"), 8);
  const std::string plain = writeNumberedPdf(dir.file("plain.pdf"), 3);
  makeNotPdf(dir.file("bad.pdf"));

  // Drops go to the viewport, since a Qt scroll area receives its drag and drop events there and
  // not on the outer widget.
  ASSERT_TRUE(drop_on(w->file_list->viewport(), {imposed}));
  EXPECT_EQ(w->pages_per_side->text(), "2");
  // The name ends in _imposed.pdf, so the rule is 2 pages per side and 8 sides count as 8 * 2 = 16
  // pages.
  EXPECT_EQ(column(list_pdf::Pages), (std::vector<std::string>{"16"}));
  EXPECT_EQ(totals(), (std::vector<std::string>{"1", "8", "16"}));

  // The unreadable file comes first, to show that it is reported and skipped while the file after
  // it is still added.
  ASSERT_TRUE(drop_on(w->file_list->viewport(), {dir.file("bad.pdf"), plain}));
  EXPECT_EQ(ui.messages, (std::vector<std::string>{"Unable to list bad.pdf : the file is not a PDF or is damaged."}));
  EXPECT_EQ(column(list_pdf::Filename), (std::vector<std::string>{"book_imposed.pdf", "plain.pdf"}));
  EXPECT_EQ(column(list_pdf::Serial), (std::vector<std::string>{"1", "2"}));
  // The plain file's rule applies to the whole list, and the total is the rows' sum.
  EXPECT_EQ(w->pages_per_side->text(), "1");
  EXPECT_EQ(column(list_pdf::Pages), (std::vector<std::string>{"8", "3"}));
  EXPECT_EQ(totals(), (std::vector<std::string>{"2", "11", "11"}));
  // The current row counts from zero and moves to the last file of the drop.
  EXPECT_EQ(w->crow, 1);

  // Changing the text is enough to recount every row: 8 * 1.5 = 12 and 3 * 1.5 = 4.5. The sum is
  // 16.5, and the total field shows it as the whole number 16.
  w->pages_per_side->setText("1.5");
  EXPECT_EQ(column(list_pdf::Pages), (std::vector<std::string>{"12", "4.5"}));
  EXPECT_EQ(w->total_pages->text(), "16");

  // The select button keeps the field as it is.
  ui.answerOpenFiles({plain});
  w->PushButton4->click();
  EXPECT_EQ(w->pages_per_side->text(), "1.5");
  EXPECT_EQ(column(list_pdf::Pages).back(), "4.5");
  EXPECT_EQ(w->crow, 1);
}

// Moves, removes and clears rows, checking after the steps that serials stay 1, 2, 3 by position
// and do not travel with the file.
TEST_F(ListPdfWindow, RowEditingKeepsSerialsAndTotals) {
  std::vector<std::string> files;
  // File i has i pages, so the sides add up to 1 + 2 + 3 + 4 = 10 and a wrong removal would change
  // the sum visibly.
  for (int i = 1; i <= 4; ++i) files.push_back(writeNumberedPdf(dir.file("f" + std::to_string(i) + ".pdf"), i));
  ASSERT_TRUE(drop_on(w->file_list->viewport(), files));
  EXPECT_EQ(totals(), (std::vector<std::string>{"4", "10", "10"}));

  // Rows count from zero, so this selects f3.pdf.
  w->file_list_CellClick(2);
  w->PushButton2->click();  // "^"
  EXPECT_EQ(column(list_pdf::Filename), (std::vector<std::string>{"f1.pdf", "f3.pdf", "f2.pdf", "f4.pdf"}));
  EXPECT_EQ(column(list_pdf::Serial), (std::vector<std::string>{"1", "2", "3", "4"}));
  // The current row follows the file that moved, so pressing the button again keeps moving the
  // same file.
  EXPECT_EQ(w->crow, 1);
  w->PushButton2->click();
  w->PushButton2->click();  // already at the top: nothing moves
  EXPECT_EQ(column(list_pdf::Filename), (std::vector<std::string>{"f3.pdf", "f1.pdf", "f2.pdf", "f4.pdf"}));

  w->file_list_CellClick(3);
  w->PushButton3->click();  // "v" on the last row
  EXPECT_EQ(column(list_pdf::Filename).back(), "f4.pdf");

  // By now row 1 holds f1.pdf. Removing it leaves 3 + 2 + 4 = 9 sides.
  w->file_list_CellClick(1);
  w->PushButton1->click();  // "-"
  EXPECT_EQ(column(list_pdf::Filename), (std::vector<std::string>{"f3.pdf", "f2.pdf", "f4.pdf"}));
  EXPECT_EQ(column(list_pdf::Serial), (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_EQ(totals(), (std::vector<std::string>{"3", "9", "9"}));

  w->PushButton5->click();  // "C"
  EXPECT_EQ(w->rows(), 0);
  EXPECT_EQ(totals(), (std::vector<std::string>{"", "", ""}));
  // crow names no row now: the row buttons do nothing.
  w->PushButton1->click();
  w->PushButton2->click();
  w->PushButton3->click();
  EXPECT_EQ(w->rows(), 0);

  w->help_button->click();
  EXPECT_EQ(ui.lastMessage(), "No Help available");
}

// Runs the listing four times: with an empty list, with a cancelled dialog, with a good path and
// with a path that cannot be written.
TEST_F(ListPdfWindow, ListingRunWritesThePdfWhereTheOperatorSaysOnly) {
  // An empty list asks nothing and writes nothing.
  w->action_button->click();
  EXPECT_TRUE(ui.dialogs.empty());

  ASSERT_TRUE(drop_on(w->file_list->viewport(),
                      {writeNumberedPdf(dir.file("a.pdf"), 2), writeNumberedPdf(dir.file("b.pdf"), 5)}));
  ui.saveFileResults.push_back("");  // cancelled
  w->action_button->click();
  // Must stop the test on failure, because the next line reads the first dialog.
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_EQ(ui.dialogs[0].suggestedName, "SET OF " + common::today_dmy() + "  (2 PDFs).pdf");
  EXPECT_TRUE(ui.messages.empty());

  // The name is given without an extension, and the file is then looked for with .pdf added.
  ui.answerSaveFile(dir.file("my list"));
  w->action_button->click();
  EXPECT_EQ(ui.lastMessage(), "List completed.");
  EXPECT_EQ(pageCount(dir.file("my list.pdf")), 1);
  const std::string text = extractText(dir.file("my list.pdf"));
  EXPECT_NE(text.find("TOTAL PAGES"), std::string::npos);
  EXPECT_NE(text.find("b.pdf"), std::string::npos);

  // Clears the messages of the successful run, so that the count of one below belongs to the
  // failing run alone.
  ui.clearRecords();
  // The folder does not exist, so the file cannot be created. One message naming the file is
  // expected, and no report of success.
  ui.answerSaveFile(dir.file("missing folder/x.pdf"));
  w->action_button->click();
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_NE(ui.messages[0].find("x.pdf"), std::string::npos);
  EXPECT_EQ(ui.messages[0].find("List completed."), std::string::npos);
}

}  // namespace
