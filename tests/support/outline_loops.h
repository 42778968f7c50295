#pragma once
// Bookmarks whose links lead back into the outline, as damaged files bring them: a fixture
// maker and a reader that walks them without following a loop. Independent of PdfEngine.
#include <string>
#include <vector>

#include "fixtures.h"

namespace testsupport {

// A link of the outline set after it is written: `key` ("/Next", "/First", ...) of the item
// titled `from` names the item titled `to`, or the outline itself when `to` is empty.
struct OutlineLink {
  std::string from, key, to;
};

// Numbered pages with `items` as bookmarks (fixtures.h), then `links` set as given.
void writeLinkedOutline(const std::string& path, int pages, const std::vector<FixtureOutline>& items,
                        const std::vector<OutlineLink>& links, bool objectStreams = false);
// The same links set in the bookmarks of `in` (a file from another writer), written to `out`.
void linkOutline(const std::string& in, const std::string& out, const std::vector<OutlineLink>& links);

// The bookmarks of `path` in display order, one line per item: two blanks per level, its title,
// " -> " and the page it leads to (from 1; 0 for none, -1 for no page of the file). An item
// met a second time shows as "again: <title>" and ends the list it is in. Empty when the file
// cannot be read.
std::vector<std::string> readOutline(const std::string& path);

}  // namespace testsupport
