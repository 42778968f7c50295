#pragma once
// Whether a PDF has finished arriving: a copy that pauses in the middle looks settled for a
// while, but only the end of a whole file has its cross-reference and end mark.
#include <string>

namespace whole_file {

// True when `file` ends as a revision does (file_ending::Ending::Revision: a "startxref" line,
// its offset and "%%EOF" near its end, ending a revision, then nothing but white space), and
// the library reads its cross-reference as it stands from the header on, without rebuilding it. A file that needs a
// password counts when its cross-reference was read. False for a file cut short (in the middle of an update appended
// after an earlier revision's end too), one with junk after its end, one whose start is missing, one that is no PDF and
// one that cannot be read.
bool is_whole(const std::string& file);

}  // namespace whole_file
