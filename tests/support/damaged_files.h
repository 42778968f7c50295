#pragma once
// Damaged and odd files as a shop gets them from broken uploads, mail gateways and old tools,
// made at test time from a small Ghostscript job (and poppler's cairo output of it).
#include <string>
#include <vector>

namespace testsupport {

struct DamagedFile {
  std::string name;  // the file name, e.g. "cairo_tail.pdf"
  std::string path;
  // The undamaged file it was made from (its pages are all there), empty when it has none.
  std::string source;
};

// Every damaged file, written into `folder`, each in a folder of its own (so what a tool
// leaves beside it is its own), beside the undamaged Ghostscript job "gs_job.pdf" they are made
// from. Empty when Ghostscript or pdftocairo is missing or fails; `why` then says which.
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
std::vector<DamagedFile> makeDamagedFiles(const std::string& folder, std::string* why);

// A job of `pages` pages from Ghostscript's pdfwrite, each with a line of text ("Page n") and
// a filled square; false when Ghostscript is missing or fails.
bool writeGhostscriptJob(const std::string& pdf, int pages);

// The bookmark titles of the file in display order (an item, its kids, then its /Next),
// walked with a record of the items seen: an item met again ends the list it is in, and sets
// `loop`. Empty when the file has none or cannot be read.
std::vector<std::string> outlineTitles(const std::string& path, bool* loop = nullptr);

}  // namespace testsupport
