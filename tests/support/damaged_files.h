#pragma once
// Damaged and odd files as a shop gets them from broken uploads, mail gateways and old tools,
// made at test time from a small Ghostscript job (and poppler's cairo output of it).
#include <qpdf/QPDFObjGen.hh>

#include <string>
#include <vector>

namespace testsupport {

struct DamagedFile {
  std::string name;  // the file name, e.g. "cairo_tail.pdf"
  std::string path;
  // The undamaged file it was made from (its pages are all there), empty when it has none.
  std::string source;
  // A file of the same name whose outputs this one's must show as (page by page, rendered
  // alike), empty when there is none.
  std::string shows_as;
};

// Every damaged file, written into `folder`, each in a folder of its own (so what a tool
// leaves beside it is its own), beside the undamaged Ghostscript job "gs_job.pdf" they are made
// from. Empty when Ghostscript, pdftocairo, mutool or groff is missing or fails; `why` then says which.
//   cairo_tail.pdf        the second half of the job through pdftocairo -pdf: its page tree
//                         lists pages whose objects were in the half that is gone
//   null_contents.pdf     page 1's /Contents is [<its stream> null]
//   outline_kids_loop.pdf bookmarks Before, A (kids A1, A2; A2's /Next is A1), After
//   outline_self_loop.pdf bookmarks Start, Self (its own only kid), End, whose /Next is Start
//   rotate_1e300.pdf      /Rotate 1e300 (a 1, 300 zeros, then .5) on page 1, its negative on 2
//   predictor_row.pdf     page 11's content under a PNG predictor with rows of 2^31 × 32 × 2 bytes
//   wrong_startxref.pdf   startxref points into the middle of an object
//   junk_300.pdf          300 bytes of mail-gateway text before %PDF-
//   junk_2000.pdf         2,000 of them: beyond where a reader looks for the header
//   field_chain_20000.pdf a text field on page 1 at the end of a chain of fields 20,000 levels
//                         deep (addFieldChain)
//   field_loop.pdf        a field tree 4 levels deep that leads back to its top, down and up
//   shallow_form.pdf      a form as designers make them (addShallowForm): names three levels
//                         deep, a radio group, a field with widgets on two pages
//   junk_65529.pdf, junk_65531.pdf, junk_65533.pdf  so many: the header near, at the end of
//                         and across the end of a 64 KiB read piece
//   gateway_2000.pdf      2,000 bytes of "Received: by gateway 12 0 objects follow" before it
//   last_page_missing.pdf the page tree's last entry names an object the file does not hold
//   lost_content_gs.pdf, lost_content_mupdf.pdf  page 5's content stream cut out of the bytes
//   lost_font_cairo.pdf   a font of page 3 cut out
//   lost_third_qpdf.pdf, lost_third_locked_qpdf.pdf  the job written by QPDF (the second with
//                         an owner password), a third of it cut out after its page objects
//   null_stream_null.pdf  page 1's /Contents is [null <its stream> null]
//   update_whole_gs.pdf   an update appended, adding a 13th page (40 KB of content)
//   update_cut_60_gs.pdf, update_cut_half_gs.pdf  that update cut 60 bytes in, and at half
//   update_cut_xref_cairo.pdf, update_cut_startxref_mupdf.pdf  a small update cut in its
//                         cross-reference, and before its offset
//   linearized_cut_qpdf.pdf  linearized by QPDF, cut after its first-page section
//   junk_after_500_qpdf.pdf, junk_after_70k_gs.pdf, zeros_after_128k_cairo.pdf,
//   boundary_after_mupdf.pdf  junk, zero padding and a mail boundary after whole files
//   words_after_gs.pdf, words_after_cairo.pdf  words after whole files, "xref", "N G obj",
//                         "trailer", "startxref" and "%%EOF" among them
//   update_mark_comment_gs.pdf, update_mark_string_cairo.pdf, update_mark_stream_mupdf.pdf,
//   update_mark_embedded_end_objstm_qpdf.pdf  an update adding a 13th page, with a "%%EOF" of
//                         its own in a comment, a string, the page's content, or an embedded
//                         file's end in that content; each also cut at that mark (…_cut_at.pdf)
//                         and 100 bytes after it (…_cut_after.pdf)
//   update_mark_previous_end_string_gs_cut_at.pdf, update_mark_previous_end_stream_cairo_cut_at.pdf
//                         an update cut right after the end of the file it is appended to (its
//                         offset leading to that file's cross-reference), held in its title or
//                         in its new page's content
//   objstm_*_qpdf.pdf, hybrid_*_qpdf.pdf  the job with object streams (QPDF's), and as a hybrid
//                         file: 2 KB of spaces or 2 MB of junk after it (spaces_after_2k,
//                         junk_after_2m), 1,024 or 1,100 bytes of junk before it
//                         (junk_before_1024, junk_before_1100)
//   overwritten_<kind>_<where>_<writer>.pdf  an object overwritten with zeros where it stands,
//                         its cross-reference entry as it was: <kind> content, font, image,
//                         form3 (a form drawn three deep) or appearance (a comment's), on the
//                         <where> first, middle (7th), last or unselected (2nd, which no other
//                         page refers to) page of the job with such objects on every page, as
//                         <writer> qpdf, mupdf or gs writes it (or the job as cairo does)
//   overwritten_content_unselected_ahead_qpdf.pdf  page 2's content so large it is read ahead
//                         on the check's threads (the job through QPDF), overwritten so
//   overwritten_content_<where>_groff.pdf, overwritten_font_first_groff.pdf  the same of a
//                         12-page manual groff typesets (writeTypesetManual): a page's content,
//                         and the font all its pages share
//   overwritten_bookmark_gs.pdf  the second of three bookmarks overwritten so
//   object_2000000000.pdf a page's content numbered 2,000,000,000, the cross-reference to be
//                         rebuilt; shows as the same file numbered 4
//   content_cut_half_gs.pdf  page 7's content stream cut to its first half
//   lzw_columns_gs.pdf    page 5 draws an LZW image under a predictor of 536,870,911 columns
//   lost_first_of_array_qpdf.pdf  page 5's content [<lost> <whole>]: the first stream cut out
//   predictor_wide_rows_gs.pdf  page 9's content under a predictor whose rows are longer than
//                         the stored stream and shorter than what it decodes to
//   forms_chain_N_gs.pdf, patterns_chain_N_gs.pdf, glyphs_chain_N_gs.pdf  page 1 draws a
//                         green square at the end of a chain of N levels, N
//                         kMaxDrawingLevels, one more, and 100,000 (withChain); each also as
//                         ..._chain_N_rebuilt_gs.pdf, its cross-reference to be rebuilt
//   shared_forms_chain_N_gs.pdf, listed_forms_chain_N_gs.pdf  page 1 draws forms drawing each
//                         other N deep, N kMaxDrawingLevels, one more (and 100,000, shared),
//                         all listed by the page's resources (withSharedChain)
//   page_tree_N_gs.pdf    the job's pages N levels deep in the page tree, N kMaxPageTreeLevels,
//                         one more, and 100,000
//   reference_chain_N_form_gs.pdf, reference_chain_N_gs.pdf  page 1's resources lead to a
//                         chain of N plain dictionaries, N half of kMaxCopyLevels, one more than
//                         it, and 100,000, in a file with a form; one more, in one without
//   lost_resources_gs.pdf, lost_inherited_resources_gs.pdf  page 1's resource dictionary a
//                         reference to nothing: its own, or (without its own) its page tree's
//   shared_resources_gs.pdf  page 1 draws 150 forms whose resources are the page's, which
//                         list them all
//   null_resources_gs.pdf page 1's /Resources an explicit null
//   lost_fonts_rebuilt_gs.pdf  page 1's font dictionary a reference to nothing, in a file whose
//                         cross-reference the library rebuilds
std::vector<DamagedFile> makeDamagedFiles(const std::string& folder, std::string* why);

// makeDamagedFiles' cairo_tail.pdf alone, written to `pdf`, the files it is made from in
// `folder`; false, `why` saying why, when Ghostscript or pdftocairo fails.
bool writeCairoTail(const std::string& pdf, const std::string& folder, std::string* why);

// The most levels readers draw a page's forms in forms (poppler: 100); the engine refuses a
// page nested deeper.
constexpr int kMaxDrawingLevels = 100;

enum class DrawingChain { Forms, Patterns, Glyphs };

// `pdf` (a whole PDF) with an update in which page `page` (from 0) draws, over its own content,
// a green square at the end of a chain `levels` deep of `kind`: forms each drawing the next; a
// form filling with tiling patterns each filling with the next; or a form showing a glyph of
// Type 3 fonts each showing a glyph of the next. The form the page draws is level 1.
std::string withChain(const std::string& pdf, DrawingChain kind, int levels, int page = 0);

// `pdf` with an update in which page 1 draws a chain `levels` deep of forms, each drawing the
// next by name and the last a green square, all of them listed by the page's resources. Their
// own resources are the page's (`ownResources` false) or list only the next form.
std::string withSharedChain(const std::string& pdf, int levels, bool ownResources);

// The most levels of page tree nodes the engine reads above a page, and the most levels of
// objects the library's copy of a page may go through.
constexpr int kMaxPageTreeLevels = 1000;
constexpr int kMaxCopyLevels = 10000;

// `pdf` with its page tree below `levels` - 1 nodes of one kid each: its pages `levels` deep.
std::string withDeepPageTree(const std::string& pdf, int levels);

// `pdf` with page 1's resources leading to a chain of `links` dictionaries, each holding the
// next; with `form`, the catalog holds an (empty) form. With `inFormResources`, the chain hangs
// from that form's resources (/DR) instead, and page 1 holds the form's one field.
std::string withReferenceChain(const std::string& pdf, int links, bool form, bool inFormResources = false);

// A manual of `pages` pages typeset by groff (-ms, its PDF device): a title, then a section
// of text on each page; false when groff is missing or fails.
bool writeTypesetManual(const std::string& pdf, int pages);

// `pdf` with the bytes of object `og`, from its header to its "endobj", overwritten with zeros
// where they stand: its cross-reference entry still points at them, as after damage in storage.
std::string overwritten(const std::string& pdf, QPDFObjGen og);

// A job of `pages` pages from Ghostscript's pdfwrite, each with a line of text ("Page n") and
// a filled square; false when Ghostscript is missing or fails.
bool writeGhostscriptJob(const std::string& pdf, int pages);

// The bookmark titles of the file in display order (an item, its kids, then its /Next),
// walked with a record of the items seen: an item met again ends the list it is in, and sets
// `loop`. Empty when the file has none or cannot be read.
std::vector<std::string> outlineTitles(const std::string& path, bool* loop = nullptr);

// makeDamagedFiles' files, made once for every run of this build of the test program and kept
// for the others (the tables run each case in a process of its own), under $PLIVANE_TEST_TMP
// (else the system's temporary folder); `folder` is where, with gs_job.pdf and cairo_job.pdf.
// The files are only read: a test copies a file before it runs a tool on it. Empty as
// makeDamagedFiles is, `why` saying why.
std::vector<DamagedFile> sharedDamagedFiles(std::string* folder, std::string* why);

}  // namespace testsupport
