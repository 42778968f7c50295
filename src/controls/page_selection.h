#pragma once
// A page selection as typed in a page-list field, expanded for one document. No Qt, so the
// writers' tests and the field share one expansion.
#include <cstdint>
#include <string>

// The page set of `spec` for a document of `page_count` pages: "," followed by every entry and
// a "," after each (",1,3,5,"), in the order the text names them; callers test a page n with
// "," + n + ",". Blanks are ignored; "Odd", "Even" and "All" (any case), the empty text,
// "Right,Left" and "Bottom,Top" are keywords. Otherwise the first "L-1" stands for
// page_count - 1 and the text is a ","-separated list: "a-b" adds a to b (b empty: to the last
// page), anything else passes through as written, so "12" or "x" stay in and select nothing.
// A range never lists a page above page_count, so a typed "1-2000000000" stays small.
std::string expand_page_spec(const std::string& spec, std::int64_t page_count);
