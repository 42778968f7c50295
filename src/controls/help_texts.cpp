/*
 * Turns the help of the tools into plain text: a table holds one entry per module, and a formatter
 * lays an entry out as numbered, word-wrapped blocks. help_content finds an entry in the table
 * that all_help_contents builds on its first call, and format_help takes such an entry. It calls
 * section for each block, and section calls wrap for each point and each lettered option. These
 * helpers share one output string, passed by reference, and only append to it, so the order of the
 * calls is the order of the text; format_help trims its end last.
 */
#include "controls/help_texts.h"

#include <sstream>

namespace {

// Greedy word wrap; the first line starts after `first`, the others after `indent` spaces.
void wrap(std::string& out, const std::string& first, size_t indent, const std::string& text) {
  // Extraction splits at any whitespace, so several spaces, tabs or line breaks in a row count as
  // one gap. A line break written into a help text therefore has no effect on the layout; a new
  // paragraph has to be a point or an option of its own.
  std::istringstream words(text);
  std::string word;
  // The line is built up here and goes to the output once it is full or the words run out. It
  // starts with the lead, so the lead counts towards the width: with a limit of 20, "3. " leaves
  // 17 columns for words.
  std::string line = first;
  // Tells whether the line holds a word yet. line.empty() could not answer that, because the lead
  // or the indent is already in the line before its first word arrives.
  bool empty = true;
  // A failed extraction ends the loop. A text without words never enters it, and its lead then
  // comes out alone on a line.
  while (words >> word) {
    // The 1 is the space that would go before the word. With a limit of 20, a line of 14
    // characters still takes a word of 5, as 14 + 1 + 5 is exactly 20, while a word of 6 makes 21
    // and moves to the next line. A word too long for any line is still placed and runs past the
    // limit; without the test of empty, a line holding nothing but the lead or indent would be
    // written before it. Sizes are counted in bytes, which equals characters for the plain ASCII
    // texts below.
    if (!empty && line.size() + 1 + word.size() > static_cast<size_t>(kHelpLineWidth)) {
      // Writes the full line without the word that did not fit; that word is still in word and
      // opens the next line. No trailing space goes out, because a space is added only just ahead
      // of a word.
      out += line + "\n";
      // Replaces the line instead of adding to it, so the lead appears once. Both calls in section
      // pass the lead's length as the indent, which puts the wrapped words under the first word.
      line = std::string(indent, ' ');
      // The new line holds only its indent and counts as wordless again. Left false, its first
      // word would get a separating space and stand one column too far right.
      empty = true;
    }
    // The first word follows the lead directly, since the leads built in section already end in a
    // space: "1. " with the words Choose and a gives "1. Choose a".
    if (!empty) line += ' ';
    line += word;
    empty = false;
  }
  // Writes the last line, which the loop leaves behind because it writes a line only when a
  // further word does not fit. Every call thus adds at least one line and ends with a line break,
  // which section counts on when it adds its blank lines.
  out += line + "\n";
}

// Appends one block: the heading, a blank line, then the points numbered from 1, each followed by
// a blank line. Options stand below their point as "a. ", "b. " and so on, each with a blank line
// before it. An empty list still gives the heading, so a caller that wants no bare heading has to
// test the list first, as format_help does for the notes.
void section(std::string& out, const char* heading, const std::vector<HelpPoint>& points) {
  out += heading;
  // The first break ends the heading line and the second makes the blank line under it. The
  // heading does not go through wrap, so it has to fit the width by itself.
  out += "\n\n";
  // Local to the call, so each block starts again at 1: the steps are numbered independently of
  // the uses above them.
  int n = 0;
  for (const HelpPoint& p : points) {
    // The counter is raised before it is used, so the first point gets 1. The lead grows with the
    // number: "9. " has 3 characters and "10. " has 4, so from the tenth point on the words start
    // one column further right.
    std::string number = std::to_string(++n) + ". ";
    // Passing the lead's own length gives a hanging indent that suits any number: the wrapped
    // lines of point 12 start with 4 spaces, in line with its first word. A fixed indent would
    // suit either the one-digit or the two-digit numbers, not both.
    wrap(out, number, number.size(), p.text);
    // Starts at a again for every point. The letters end at z, so a point can have at most 26
    // options; the one point in the table that has options, "Choose what to do:" under "page", has
    // nine and ends at i.
    char letter = 'a';
    for (const std::string& option : p.options) {
      // Puts the letter under the first word of the point: after the number "1. " the lead is 3
      // spaces and "a. ", 6 characters in all. The postfix step uses the current letter and then
      // moves on, so it must run exactly once per option.
      std::string lead = std::string(number.size(), ' ') + letter++ + ". ";
      // The line before, be it the point's text or the previous option, has just been ended by
      // wrap, so this break shows as a blank line. Placed after the call instead, it would leave
      // the first option right under the point's text and put two blank lines behind the last one.
      out += "\n";
      // The indent is the whole lead, 6 columns in points 1 to 9, so an option's wrapped lines
      // stand under its words and not under its letter.
      wrap(out, lead, lead.size(), option);
    }
    // Makes the blank line between this point and the next. The last point gets it too, which
    // keeps the next block's heading apart from this one; format_help removes what is left at the
    // very end.
    out += "\n";
  }
}

}  // namespace

// Joins the entry's blocks in the order uses, notes, steps and returns the text without a closing
// line break. Nothing else of the entry is read: the module name and the title, such as "SPLIT -
// Help", are not in the result and have to be taken from the entry itself. The text is built anew
// on each call.
std::string format_help(const HelpContent& c) {
  std::string out;
  // Written without a test, so an entry has to list at least one use, or the heading would stand
  // bare. Each entry of the table does; the same holds for the steps.
  section(out, "USES :", c.uses);
  // Notes are optional, and section would print their heading even for an empty list, hence the
  // test. In the table only "centre_pin" has a note; in the others the steps follow the uses
  // directly, parted by the blank line that closes the uses.
  if (!c.notes.empty()) section(out, "NOTE :", c.notes);
  // As the last block, this leaves two line breaks at the end of the text: one that ends the last
  // line and one for the blank line after it. The loop below strips both. It tests for an empty
  // string first, because back() is undefined on one.
  section(out, "HOW TO", c.steps);
  while (!out.empty() && out.back() == '\n') out.pop_back();
  // The text now ends with the last character of the last step, so a caller that puts something
  // after it has to add its own line break. The blank lines inside the text are untouched, since
  // trimming stops at the first other character from the end.
  return out;
}

// Gives access to the table without copying it. The reference stays valid until the program's
// static objects are destroyed, and the vector is const and cannot grow, so pointers to its
// entries, such as those help_content returns, stay valid just as long. Each module name should
// occur once, because the lookup stops at the first match.
const std::vector<HelpContent>& all_help_contents() {
  // Built once, on the first call; since C++11, threads arriving together wait for that one
  // initialisation. An entry's values are matched by position: module name, title, uses, notes,
  // steps. An entry without notes keeps its empty braces, or its steps would be taken for notes.
  // Neighbouring string literals are joined with nothing between them, so a piece that breaks off
  // between two words has to keep the space at its end. Where the pieces break does not show in
  // the output, because wrap sets the lines anew.
  static const std::vector<HelpContent> contents = {
      {"ups",
       "MULTIPLE COPIES - Help",
       {{"Printing many copies of every page of a PDF on a press sheet (step and repeat)."},
        {"Multiple-copy imposition of a perfect-bound book: each page of the book is repeated across "
         "the sheet."},
        {"Multiple copies of a centre-pinned book: impose the book first with CENTRE PIN & SECTIONS, "
         "then drop the imposed file here."}},
       {},
       {{"Choose a preset in \"Sheet Size\" or type the sheet size and the print size (the area the "
         "press can print) in the launcher's unit, or with a unit after the number (\"mm\", \"cm\" or "
         "\"in\", e.g. 12.5in). \"Switch\" exchanges width and height of both sizes."},
        {"\"Cut Mark\" is the length of the cut marks and \"offset\" their distance from the page; "
         "choose their colour in \"Cut Mark Color\". \"Bleed\" is the bleed around each page of the "
         "file. \"Folds H\" and \"V\" give the number of horizontal and vertical folds for fold marks."},
        {"\"Rows\" and \"Cols\" set the grid of copies; leave them blank to fit as many as the print "
         "size holds."},
        {"\"Scale X\" and \"Y\" scale the pages by a value; tick \"%\" to type percentages."},
        {"\"Margin Left\" and \"Bottom\" place the grid on the sheet (leave blank to centre it); "
         "\"Gutter X\" and \"Y\" are the spaces between the copies."},
        {"\"Center Individual page\" centres each page in its cell for equal margins; \"Equal "
         "Margins\" makes the horizontal and vertical gutters equal. Either one works out the "
         "gutters and margins for you."},
        {"\"Duplex\" places the pages as fronts and backs (page 2 behind page 1); \"Flip Back Side\" "
         "turns the back side over. \"Head-Head\" places the pages head to head. \"Work & Turn\" and "
         "\"Work & Tumble\" put front and back on one side of the sheet; they show \"Fill Blanks\", "
         "which fills the empty cells of the last sheet with the first pages again, and \"Sheet Centre "
         "Mark\", which marks the centre of the sheet (\"Center Individual page\" turns it on too)."},
        {"\"Mixed Layout\" adds turned copies where upright ones leave room."},
        {"\"Auto Rotate\" turns the page when more columns and rows fit that way; clear it to keep "
         "the orientation (with rows or columns typed it reads \"Rotate\")."},
        {"\"Cut Marks\" draws cut marks round the copies automatically; \"Inner\" adds them between "
         "the copies too. \"OPA\" or \"L Marks\" add register marks with their diameter or length and "
         "their side, top and white margins."},
        {"The \"Job\" description is printed on the sheet in the size beside it, with [filename], "
         "[page], [pageof] and [date] filled in; click the green label to edit it in a larger box."},
        {"Drop the PDF files on the \"Impose Pages\" button, or click it to select them."},
        {"Each file is saved beside its input with \"_ups\" added: book.pdf gives book_ups.pdf."}}},

      {"centre_pin",
       "CENTRE PIN & SECTIONS- Help",
       {{"Imposing a saddle-stitched (centre-pinned) book: the pages are paired on the sheet sides so "
         "that the folded and stapled sheets read in order."},
        {"Imposing a section-sewn (perfect-bound) book: the pages are grouped into sections that are "
         "folded, sewn and bound."}},
       {{"All pages of a file must have the same size; a file whose pages differ is refused with a "
         "message. Bring its pages to the largest or the smallest size first with the SCALE or the "
         "RESIZE tool."}},
       {{"Choose \"Hor\" for a book whose two pages lie side by side on a sheet side, or \"Ver\" for "
         "pages one above the other; for a vertical book tick \"Rotate Last Page\" to turn the last "
         "page."},
        {"\"Pages / section\" is the number of pages in each section of a section-sewn book, a "
         "multiple of 4; leave it empty for a saddle-stitched book. \"Custom Sections\" lists the "
         "sections yourself, e.g. 8x16,1x8,1x16 (eight sections of 16 pages, one of 8, one of 16)."},
        {"\"Min. pages in the odd section\" is the least number of pages of the short section; the "
         "field below says how many sections before the last it goes (leave it blank for the middle). "
         "Blank pages needed to complete the book go at the end with \"Blanks at last\", or before the "
         "last page with \"Blanks before last page\"."},
        {"\"Description\" is printed on each imposed page; [filename] and [date] are filled in."},
        {"\"Bleed\" is the bleed the pages carry and \"Extra Space\" the space added on all four "
         "sides. Tick \"Centre\" when the pages also carry bleed on the inner (spine) edge."},
        {"\"Creep Value\" allows for the paper's thickness: the pages of the inner sheets are shifted "
         "towards the spine; tick \"Scale\" to scale them instead."},
        {"\"Cut Marks\" and \"External Cut Marks\" (at the sheet corners) each have their \"Color\"."},
        {"Drop the PDF files on the \"Impose Pages\" button, or click it to select them."},
        {"Each imposed file is saved beside its input with \"_imposed\" added to the name: book.pdf "
         "gives book_imposed.pdf."}}},

      {"single_copy",
       "SINGLE COPY - Help",
       {{"One copy of all or of chosen pages of a file on press sheets, repeating pages to fill a "
         "sheet where needed."},
        {"One copy of a perfect-bound book: impose the book first as sections with CENTRE PIN & "
         "SECTIONS, then drop the imposed file here."},
        {"One copy of a centre-pinned book: impose the book first as saddle stitch with CENTRE PIN & "
         "SECTIONS, then drop the imposed file here."}},
       {},
       {{"Choose a preset in \"Sheet Size\" or type the sheet and print sizes, with units as in the "
         "MULTIPLE COPIES help; \"Switch\" exchanges width and height."},
        {"\"Cut Mark\" length, \"offset\" and \"Cut Mark Color\" set the cut marks; \"Bleed\" is the "
         "bleed of the pages; \"Folds H\" and \"V\" give the folds for fold marks."},
        {"The repeat list: \"Repeat Off\" places every page once (you are asked before blank cells "
         "are added); \"Repeat On\" fills the last sheet by starting the pages over; \"Page Wise\" "
         "repeats each page to fill one sheet; \"Column Wise\" and \"Row Wise\" give each column or "
         "row one page."},
        {"\"Cut & Stack\" is on unless you clear it: the pages are ordered so that the cut piles read "
         "in page order."},
        {"\"Rows\" and \"Cols\" set the grid; leave them blank for as many as fit."},
        {"\"Scale X\" and \"Y\" scale the pages by a value, or in per cent with \"%\" ticked."},
        {"\"Margin Left\" and \"Bottom\" place the grid (blank to centre it); \"Gutter X\" and \"Y\" "
         "are the spaces between the pages. A gutter may list several gaps separated by commas (5,3), "
         "taken in order from the first gap; the last one listed serves for the rest."},
        {"\"Center Individual page\" centres each page in its cell and turns on \"Sheet Centre "
         "Mark\", which marks the centre of the sheet; \"Equal Margins\" makes the gutters equal."},
        {"\"Duplex\" prints the pages back to back; \"Flip Back\" turns the back side over."},
        {"\"Auto Rotate\" turns the pages when more fit that way."},
        {"\"Cut Marks\" draws the cut marks automatically, \"Inner\" also between the pages; while "
         "\"Manual Layout\" holds a note, the inner cut marks stay on. \"OPA\" or \"L Marks\" add "
         "register marks with their diameter or length and their side, top and white margins."},
        {"The \"Job\" description is printed on the sheet in the size beside it, at the place chosen "
         "in the list beside it (\"Right Bottom\" or \"Bottom Right\"), with [filename], [page], "
         "[pageof] and [date] filled in; click the green label to edit it in a larger box."},
        {"Drop the PDF files on the \"Impose Single Copy\" button, or click it to select them."},
        {"Each file is saved beside its input with \"_single\" added to the name: book.pdf gives "
         "book_single.pdf."}}},

      {"split",
       "SPLIT - Help",
       {{"Cutting each page into as many parts as needed, for example a design of facing pages into "
         "two pages for saddle-stitch imposition."}},
       {},
       {{"Choose \"Horizontal\" for parts side by side or \"Vertical\" for parts one above the other."},
        {"Choose the order of the parts: \"L-R\" (left to right) or \"R-L\" (right to left); for "
         "vertical splitting \"B-T\" (bottom to top) or \"T-B\" (top to bottom)."},
        {"Tick \"Begins with Cover\" when the first page is the cover of a centre-pinned book (two "
         "equal parts only): its halves become the first and last pages."},
        {"Choose the kind of values: \"Parts\" (ratios), \"%\" (percentages of the page) or "
         "\"Value\" (lengths in the unit shown)."},
        {"Enter the values in the list: \"+\" adds a part, \"-\" removes the selected one, \"C\" "
         "starts again; click a value to change it. With \"Parts\" you may type the number of parts "
         "in \"Split into\". Examples: 1 and 1 give two equal halves; 1, 1 and 1 three equal parts; "
         "1, 2 and 1 a quarter, a half and a quarter. With \"%\" or \"Value\" a \"?\" means the "
         "remaining part and a negative value is a part left out of the output."},
        {"\"Overlap\" is the width shared by the two parts of a two-part split."},
        {"\"Bottom Margin\" (\"Side Margin\" for vertical splitting) adds a band carrying \"Text\" in "
         "\"Font Size\"; [filename], [page] and [date] are filled in."},
        {"Choose the pages to split: \"All Pages\", \"Odd Pages\", \"Even Pages\" or \"Selected\" with "
         "a page list such as 1,5-10,12. \"Delete other pages\" leaves the pages not chosen out of "
         "the output."},
        {"Drop the PDF files on the \"Split Pages\" button, or click it to select them."},
        {"Each file is saved beside its input with \"_split\" added to the name."}}},

      {"blank_page",
       "BLANK PAGE - Help",
       {{"Inserting blank pages at various places of a file."}},
       {},
       {{"Type how many blank pages to add at the beginning, at the end, and after the pages listed "
         "in the field beside it (e.g. 10,20,25,L-1, where L-1 is the page before the last). You may "
         "fill any of these three rows together."},
        {"Or use the last row alone: add so many blank pages after every so many pages. Typing a "
         "number there empties the other rows, and the other way round."},
        {"Drop the PDF files on the \"Add Blank Pages\" button, or click it to select them."},
        {"Each file is saved beside its input with \"_blank\" added to the name."}}},

      {"resize",
       "RESIZE - Help",
       {{"Cropping a page, or enlarging it with white or coloured margins."},
        {"Adding bleed to pages."},
        {"Bringing pages of different sizes to one size."}},
       {},
       {{"\"Extend as Bleed\" adds the margins as bleed made by mirroring the page's edges."},
        {"\"Set Size\" gives every chosen page one final size: type the \"Width\" and \"Height\", or "
         "tick \"Maximum\" or \"Minimum\" for the largest or smallest page size of the file."},
        {"With \"Set Size\", the anchor chooses where the page sits on its new size (a corner, an "
         "edge or the centre)."},
        {"Without \"Set Size\", type how much to add to or cut from the \"Top\", \"Left\", \"Right\" "
         "and \"Bottom\": positive values add white space, negative values crop the page. The added "
         "space is painted in \"Fill Colour\"; \"Cut Mark Length\" draws cut marks at the page "
         "corners; \"Text\" in \"Font Size\" is printed in the margin ([filename], [page] and [date] "
         "are filled in)."},
        {"Choose \"All Pages\", \"Odd Pages\", \"Even Pages\" or \"Selected\" with a page list. Typing "
         "\"Right,Left\" or \"Bottom,Top\" as the list treats every page and applies the margins "
         "alternately: on even pages the left and right (or top and bottom) margins change places."},
        {"Drop the PDF files on the \"Resize Pages\" button, or click it to select them."},
        {"Each file is saved beside its input with \"_resized\" added to the name (\"_bleed\" with "
         "\"Extend as Bleed\")."}}},

      {"page",
       "PAGES - Help",
       {{"Extracting pages, or putting them in another order."},
        {"Replacing, deleting or inserting pages."},
        {"Splitting a file into two or more files."},
        {"Calendar duplex order. With one month a sheet, 8 pages are ordered 1,8,2,7,3,6,4,5; with "
         "two months a sheet (Sections 2) they are ordered 1,2,7,8,3,4,5,6."}},
       {},
       {{"Choose what to do:",
         {"\"Even Pages\": the even pages only.", "\"Odd Pages\": the odd pages only.",
          "\"Reverse Pages\": all pages in reverse order, e.g. for books read right to left.",
          "\"Interleave\": with \"Last Page\" ticked, the last page after every page; otherwise the "
          "pages are divided into the number of \"Sections\" and merged page by page.",
          "\"Select Pages\": the pages of a list such as 1,5-7,10, in the order of the list, so a list "
          "also reorders pages; \"Include Back\" brings the other side of each leaf too.",
          "\"Delete Pages\": the listed pages are removed.",
          "\"Split into N Files\": a page count per file (30), page ranges (1-20,35-60,70-80 for "
          "three files), \"S\" with a number (S2) to undo an interleave of that many files, or PL for "
          "portrait and landscape pages. The files go into a folder \"Pages from\" and the name.",
          "\"Calendar Order\": the calendar duplex order, \"Sections\" 1 or 2 months a sheet.",
          "\"Separate B&W and Color Pages\": two files, the black pages and the colour pages; "
          "\"Include Back\" keeps the two sides of a leaf together."}},
        {"Drop the PDF files on the \"Extract PDF\" button, or click it to select them."},
        {"Each file is saved beside its input with the operation added to the name: \"_Selected\", "
         "\"_Deleted\", \"_Even\", \"_Odd\", \"_Reverse\", \"_Interleave\", \"_Calendar\", or "
         "\"_Black\" and \"_Color\"."}}},

      {"combine",
       "COMBINE - Help",
       {{"Combining files into one."},
        {"Interleaving files page by page."},
        {"The last file as background of every file's pages; with a two-page last file, page 1 goes "
         "behind the front sides and page 2 behind the back sides."},
        {"The last file as foreground, by the same two-page rule."},
        {"Joining the files' pages side by side or one above the other."},
        {"Joining the last file's page on the left, right, top or bottom of every file's pages."},
        {"Combining each file with the last file."},
        {"One file combined several times, for that many copies."},
        {"Inserting the second file after a given page of the first."},
        {"Replacing chosen pages of the first file by the second."}},
       {},
       {{"Add the PDFs to \"Files to combine\" by dropping them on the list or with \"Select files to "
         "combine\"; \"Sort by File name\" sorts them as they are added."},
        {"Select a file and use \"^\" and \"v\" to move it, \"-\" to remove it; \"C\" empties the "
         "list."},
        {"While recording a script, tick \"Constant Files\": clicking a name then marks it as a "
         "constant file and shows it in bold, a second click unmarks it. When the script is replayed "
         "the constant files are put in their places automatically and the other places take the "
         "files being processed."},
        {"Tick the way of combining: \"Interleave Files\", \"Combine each PDF with last PDF\", "
         "\"Insert Second PDF after page\" (with the page number), \"Replace pages\" (e.g. 5 or "
         "10-15) \"with Second PDF\", \"Merge Last PDF as Background\" or \"as Foreground\", \"Join "
         "Last PDF on\" a side, or \"Join PDFs Hor.\" or \"Ver.\"."},
        {"With nothing ticked all listed files are combined into one; \"Add a blank to PDFs with "
         "odd number of pages\" then starts every file on a front side."},
        {"Press \"Combine PDF\". The result is saved beside the first listed file with \"_Combined\" "
         "added to its name (one file for each listed file with \"Combine each PDF with last PDF\")."}}},

      {"join",
       "JOIN - Help",
       {{"Joining every two or more pages into one page: ten pages joined by twos give five."},
        {"Joining given pages into one or more pages, each group with the same number of pages."},
        {"Joining pairs of pages as facing pages."}},
       {},
       {{"\"Join pages\" says how many pages to join; leave it empty to join all pages into one."},
        {"Type one of five forms: empty for all pages; a number (3 joins every 3 pages); a list (1,3,4 "
         "joins pages 1, 3 and 4); groups separated by \";\" (1,2,3;4,5,6); or tick \"Facing Pages\". "
         "Add R and an angle to a page to turn it: 3R90 turns page 3 by 90 degrees."},
        {"With \"Facing Pages\", tick \"Cover included\" when the first and last pages are the cover."},
        {"Choose \"Horizontal\" to join the pages side by side or \"Vertical\" to stack them."},
        {"\"Gutter\" is the space between the joined pages."},
        {"\"Bleed\" is the bleed the pages carry."},
        {"A \"Mark Length\" above zero draws cut marks in the chosen \"Color\" round the pages."},
        {"Drop the PDF files on the \"Join Pages\" button, or click it to select them."},
        {"Each file is saved beside its input with \"_joined\" added to the name."}}},

      {"add_text",
       "ADD TEXT - Help",
       {{"Adding page numbers."},
        {"Adding text to one page or to chosen pages."},
        {"Adding text from an external data file (variable data)."}},
       {},
       {{"\"Number Start\" is the first page number; leave it empty for no numbers. \"Only "
         "Selected\" counts only the pages that get the text."},
        {"For variable data, press \"Data File\" and choose a tab-delimited text file; type the "
         "number of its column in \"Field\". When each data line names its page, type the number of "
         "that column in \"Pages\" before choosing the file. \"Clear Data\" forgets the file."},
        {"\"of pages\" adds the page total (\"1 of 8\")."},
        {"\"Min. Digits\" is the number of digits, filled with leading zeros (3 gives 001); R or r "
         "gives Roman numerals."},
        {"\"Prefix Text\" goes before the number and \"Suffix Text\" after it."},
        {"\"Location X\" and \"Y\": empty for the page's centre, negative for a distance from the "
         "right or top edge. \"Alignment\" aligns the text on that point and \"Rotate\" turns it by "
         "an angle."},
        {"\"Leading\" spaces the lines; \"Kern\" spaces the characters and its list aligns the line. "
         "A \"$\" in the text starts a new line."},
        {"\"Text Font\", style, \"Size\" (\"Increase by\" grows it after each character), \"Text "
         "Color\" and its \"Opacity\"; \"Stroke Color\" with its \"Opacity\" and \"Width\" outlines "
         "the characters. \"Random\" gives every character a colour of its own; \"None\" leaves the "
         "text unfilled or unoutlined. A gradient fill comes only from a replayed script step that "
         "carries its stops."},
        {"Choose \"All Pages\", \"Odd Pages\", \"Even Pages\" or \"Selected\" with a page list. With "
         "\"Right,Left\" or \"Bottom,Top\" the text is placed at the position on odd pages and at its "
         "mirror position on even pages. One page number with a \"Qty\" repeats that page so many "
         "times."},
        {"Drop the PDF file on the \"Add Text\" button, or click it to select it."},
        {"Each file is saved beside its input with \"_text\" added to the name."}}},

      {"pdf_info",
       "HELP PDF INFO - Help",
       {{"Information about a file, such as its page count and page sizes."}},
       {},
       {{"Drop the PDF on the \"Analyze PDF\" button, or press \"Select\" to choose it."},
        {"\"View Page\" shows the number of pages, the page size and, when the pages differ, each "
         "page's size and rotation, in the current unit."},
        {"\"Bounding Box\" shows the five page boxes of the page typed beside it, or of every page "
         "when the field is empty."}}},

      {"scale",
       "SCALE - Help",
       {{"Scaling all or chosen pages to another size."},
        {"Bringing all or chosen pages to one size, the largest or the smallest."}},
       {},
       {{"Tick \"Value\" to type lengths in the current unit or \"Percentage\" to type per cent."},
        {"Width alone: the height follows in proportion (with \"Stretch to size\" only the width "
         "changes; \"Stretch Side\" stretches the page along its width; \"Repeat to size\" repeats the "
         "page side by side up to the width)."},
        {"Height alone: likewise, the width follows in proportion."},
        {"Width and height with \"Increase to Exact Size\", \"Crop to Exact Size\" and \"Stretch to "
         "size\" cleared: the page is scaled in proportion to the largest size that fits."},
        {"With \"Increase to Exact Size\": scaled in proportion, then white or the \"Fill Colour\" "
         "is added up to the exact size."},
        {"With \"Crop to Exact Size\": scaled in proportion, then cropped to the exact size."},
        {"With \"Stretch to size\": stretched to the width and the height."},
        {"\"Maximum\" or \"Minimum\": the largest or smallest page size of the file, with or without "
         "exact size."},
        {"Choose \"All Pages\", \"Odd Pages\", \"Even Pages\" or \"Selected\" with a page list."},
        {"Drop the PDF files on the \"Scale Pages\" button, or click it to select them."},
        {"Each file is saved beside its input with \"_scaled\" added to the name."}}},

      {"tile",
       "TILE - Help",
       {{"Cutting pages larger than the print size into tiles, to be printed and pasted together "
         "along the alignment marks."}},
       {},
       {{"Choose a preset in \"Sheet Size\" or type the sheet and print sizes, with units as in the "
         "MULTIPLE COPIES help; \"Switch\" exchanges width and height."},
        {"\"Overlap\" is the width the tiles share for pasting; \"Info Space\" keeps room for each "
         "tile's label."},
        {"\"Duplex\" tiles the pages as fronts and backs."},
        {"\"Auto Rotate\" turns the sheet when fewer tiles are needed that way."},
        {"Drop the PDF file on the \"Tile Pages\" button, or click it to select it."},
        {"Each file is saved beside its input with \"_tile\" added to the name."}}},

      {"defaults",
       "DEFAULTS - Help",
       {{"Defining paper-size presets for the imposition and tiling tools."}},
       {},
       {{"Type the preset's \"Name\", or pick a standard size (A5, A4, A3, 19x26) from \"Add Standard "
         "Sizes\"."},
        {"Choose the \"Units\": mm, cm or in."},
        {"\"Sheet Size\": the paper width and height."},
        {"\"Print Size\": the width and height the press can print."},
        {"\"Bleed\": the default bleed."},
        {"\"Cut Mark Length\": the length of the cut marks."},
        {"\"offset\": the cut marks' distance from the page."},
        {"\"Cut Mark Color\": the colour of the cut marks."},
        {"\"Add/Update Setting\" keeps the preset in the list until the changes are saved."},
        {"Choosing a preset in the \"Paper Size\" list on the left shows its values for editing; "
         "the arrows move it up or down, \"Delete Paper Size\" removes it and \"Clear Defaults\" "
         "empties the list."},
        {"\"Default Font\" and \"Default Style & Size\" set the font the tools start with."},
        {"\"Save Defaults\" stores all changes for good. \"Export Defaults\" writes the presets to a "
         "file and \"Import Defaults\" reads them back."}}},

      {"duplicate",
       "DUPLICATE - Help",
       {{"Repeating a given page a given number of times."}},
       {},
       {{"\"Duplicate pages\": the pages to repeat, such as 1,5-7,10 or Odd or Even; leave it empty "
         "for all pages. With a list, \"Delete other pages\" leaves the pages not listed out of the "
         "output."},
        {"Type how many \"times\" the pages are repeated."},
        {"\"Page Wise\" repeats each page in its place (1,1,2,2,...) instead of the whole file copy "
         "after copy (1,2,1,2,...)."},
        {"Drop the PDF file on the \"Duplicate Pages\" button, or click it to select it."},
        {"Each file is saved beside its input with \"_duplicated\" added to the name."}}},

      {"rotate",
       "ROTATE - Help",
       {{"Rotating chosen pages by an angle."},
        {"Turning all pages to landscape or portrait."},
        {"Flipping chosen pages horizontally or vertically."}},
       {},
       {{"Choose \"Rotate\" and the angle (90, 180 or 270), or \"Landscape\" or \"Portrait\" to turn "
         "only the pages that stand the other way; or choose \"Flip\" and \"Horizontal\" (left to "
         "right) or \"Vertical\" (top to bottom)."},
        {"Choose the pages: \"All Pages\", \"Odd Pages\", \"Even Pages\" or \"Select Pages\" with a "
         "page list such as 1,5-7,10."},
        {"Drop the PDF file on the \"Rotate Pages\" (or \"Flip Pages\") button, or click it to select "
         "it."},
        {"Each file is saved beside its input with \"_rotated\" added to the name, or \"_flipped\" "
         "when flipping."}}},

      {"ss_perfect",
       "EXTRACT - Help",
       {{"Cutting saddle-stitch spreads back into single pages in reading order."},
        {"The same for section-sewn perfect-bound spreads."}},
       {},
       {{"Choose the kind of spreads: \"Saddle Stitch\" or \"Section Sewed Perfect\"."},
        {"For section-sewn spreads type the \"Section Breakup\", e.g. 8x16,1x8+4,1x8: eight sections "
         "of 16 pages, one 4-page section inside an 8-page section, and one section of 8 pages."},
        {"Choose the orientation of the spreads, \"Horizontal\" or \"Vertical\"; for vertical spreads "
         "tick \"Last Page Rotate\" when the last page is turned."},
        {"Drop the PDF file on the action button, or click it to select it."},
        {"Each file is saved beside its input with \"_perfect\" added to the name."}}},

      {"script",
       "DEFAULTS - Help",
       {{"Recording your actions as a script."}, {"Replaying a recorded script whenever needed."}},
       {},
       {{"Type a name for a new script and press \"Add Script\" (or \"Import\" to read a script file "
         "under that name), or choose a recorded script in the list."},
        {"The chosen script's steps are listed under \"Script Sequence\". Click a step to show its "
         "parameters, click it again to hide them; \"X\", \"^\" and \"v\" remove or move the step."},
        {"\"Delete\" removes the chosen script; \"Export Script\" saves a copy of it."},
        {"Recording: \"Record Script\" closes the script window and brings up the launcher. Perform "
         "the steps in the tools; the launcher's \"STOP SCRIPT\" button ends the recording."},
        {"While recording, the launcher's \"WAIT\" button adds a prompt for the operator, \"SAVE\" "
         "remembers an output's name and \"RECALL\" brings back all remembered files."},
        {"Running: drop the PDFs on \"Files to Process\" or use \"Select files to Process\", then "
         "press \"Execute Script\"."}}},

      {"blank_pdf",
       "BLANK PDF - Help",
       {{"Creating a PDF with a given number of blank pages of a given size."}},
       {},
       {{"Type the \"Width\" and \"Height\" of each page, in the launcher's unit or with a unit "
         "after the number (e.g. 210mm)."},
        {"Type the number of \"Pages\"."},
        {"Press \"Create BLANK PDF\", then choose a file name and place in the save dialog."},
        {"The blank PDF is created."}}},
  };
  // Some of the texts above lean on others: "single_copy" and "tile" send the reader to the
  // MULTIPLE COPIES help for the units, which the first step of "ups" explains. A change to that
  // step has to stay true for those two tools as well.
  return contents;
}

// Finds an entry by its module name, such as "split" or "blank_page", and not by its title. The
// comparison is exact, case included, so "Split" finds nothing. The result points into the shared
// table: the caller must not delete it, and has to test it for null before handing the entry to
// format_help, which takes a reference.
const HelpContent* help_content(const std::string& module_name) {
  // The loop variable has to be a reference. With a copy, the address returned from the loop would
  // belong to an object that ends with the pass, instead of to the entry in the table. The first
  // lookup also builds the table; after that a call compares at most its 19 names.
  for (const HelpContent& c : all_help_contents())
    if (c.module == module_name) return &c;
  // Null is the only sign that no entry has this name. No general help takes its place, so what to
  // show then is up to the caller.
  return nullptr;
}
