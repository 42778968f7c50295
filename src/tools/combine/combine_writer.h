#pragma once
// The combine window's writers: the listed PDFs appended, interleaved, each followed by the
// last one, the second put into or over pages of the first, the last merged under or over the
// others' pages, joined at a side of them, or all attached side by side or stacked.
#include <functional>
#include <string>
#include <vector>

#include "common/common.h"

class PdfEngine;
class Prompter;
class Progress;

namespace combining {

// In the order the run tests the operation boxes; the value is the window's `choice`.
enum class Operation {
  Combine = 0,
  Interleave = 1,
  EachWithLast = 2,
  Insert = 3,
  Replace = 4,
  Merge = 5,
  SideJoin = 6,
  Attach = 7,
};

struct CombineSettings {
  std::vector<common::Path> files;  // the list's rows, in order
  bool add_blank = false;           // combine: a blank page after a file with an odd page count
  bool back_ground = false;         // merge: base page over the template
  bool fore_ground = false;         // merge: template over the base page
  bool left_side = false, right_side = false, top_side = false, bottom_side = false;
  bool join_hor = false;     // attach side by side, else stacked
  std::string after;         // insert: the page after which the second file goes
  std::string replace_page;  // replace: "5", "10-15", "10-", "-5"
  // Called when a row's file has been taken up (the window marks it).
  std::function<void(int row)> taken;
};

struct CombineResult {
  common::Path output;  // the output written last
  int written = 0;      // outputs written
  // The settings did not fit the files (a position outside the first file, a joined file of
  // several pages): nothing was tried, and the operator may mend them.
  bool refused = false;
  // Said to the operator once the outputs are written: pages copied unchanged for want of a size.
  std::vector<std::string> notes;
};

// The files an operation writes, in writing order.
std::vector<common::Path> output_paths(Operation op, const CombineSettings& s);

// The refusal for a list and settings no output can be written from; "" when usable.
// Page positions are checked against the first file once it is open, still before output.
std::string settings_error(Operation op, const CombineSettings& s);

// Insert and replace positions against a first file of `pages` pages: the head pages copied
// before the second file and the first page copied after it. False when the text is no
// position inside the file.
struct Span {
  int head = 0;  // pages 1..head come first
  int tail = 1;  // pages tail..N follow the second file
};
bool insert_span(const std::string& after, int pages, Span& span);
bool replace_span(const std::string& replace_page, int pages, Span& span);
// Whether the text could be a position at all (checked before any file is opened).
bool is_insert_position(const std::string& after);
bool is_replace_range(const std::string& replace_page);

// Runs the operation's writer. False when nothing was written (every failure is reported
// through `ui`, except an interleave the operator declined) and no partial output is left.
bool write(Operation op, const CombineSettings& s, PdfEngine& pdf, Prompter& ui, Progress& progress,
           CombineResult& result);

}  // namespace combining
