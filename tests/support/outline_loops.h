#pragma once
// Bookmarks whose links lead back into the outline, as damaged files bring them: the one
// maker of such fixtures and the one walk of an outline that ends on a loop, which every
// reader of bookmarks in the tests goes through. Independent of PdfEngine.
#include <qpdf/QPDF.hh>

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
// The same links set in the bookmarks of `in` (a file from another writer), written to `out`;
// with `items`, those are added as its bookmarks first.
void linkOutline(const std::string& in, const std::string& out, const std::vector<OutlineLink>& links,
                 const std::vector<FixtureOutline>& items = {});

// One item of an outline as a walk meets it: depth 0 for the outline's own items. An item met
// a second time comes once more with `again` set and ends the list it is in.
struct OutlineStep {
  QPDFObjectHandle item;
  int depth = 0;
  bool again = false;
};
// The items of `pdf`'s outline in display order (an item, its kids, then its /Next).
std::vector<OutlineStep> walkOutline(QPDF& pdf);

// The bookmarks of `path` in display order, one line per item: two blanks per level, its title,
// " -> " and the page it leads to (from 1; 0 for none, -1 for no page of the file). An item
// met a second time shows as "again: <title>" and ends the list it is in. Empty when the file
// cannot be read.
std::vector<std::string> readOutline(const std::string& path);

}  // namespace testsupport
