#pragma once
// Stamp data files: plain text, one record per line (the first and empty lines too), columns
// separated by Tab and numbered from 1. An optional page column names each record's page.
#include <cstdint>
#include <string>
#include <vector>

#include "common/common.h"

namespace textstamp {

struct DataFile {
  std::vector<std::string> records;  // one per line, without line ends, in UTF-8
  std::vector<std::int64_t> pages;   // with a page column: the page of each record
  std::string page_list;             // with a page column: each record's page, joined by ","
  int first_columns = 0;             // columns of the first record (0 for an empty line)
};

// The text of a data file as shops save them, in UTF-8: UTF-8 with or without its byte-order
// mark, UTF-16 (little or big endian) after its byte-order mark, and anything else that is
// not UTF-8 throughout as Windows-1252.
std::string data_text(const std::string& bytes);

// The records of `text`: lines end at LF, CR LF or CR; a line end at the very end starts no
// further record.
std::vector<std::string> data_records(const std::string& text);

// Reads `file` into `out`; `d_page` is the page column as typed (empty: none). A page cell
// that names no page (0 or below) is listed as 0. False, with `out` empty, when
// the file cannot be read.
bool read_data_file(const common::Path& file, const std::string& d_page, DataFile& out);

}  // namespace textstamp
