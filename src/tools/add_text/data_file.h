#pragma once
// Stamp data files: plain text, one record per line (the first and empty lines too), columns
// separated by Tab and numbered from 1. An optional page column names each record's page.
#include <cstdint>
#include <string>
#include <vector>

#include "common/common.h"

namespace textstamp {

struct DataFile {
  std::vector<std::string> records;     // one per line, without line ends
  std::vector<std::int64_t> pages;      // with a page column: the page of each record
  std::string page_list;                // with a page column: the pages joined by ","
  int first_columns = 0;                // columns of the first record (0 for an empty line)
};

// The records of `text`: lines end at LF, CR LF or CR; a line end at the very end starts no
// further record.
std::vector<std::string> data_records(const std::string& text);

// Reads `file`. `d_page` is the page column as typed (empty: none). Returns "" and fills `out`
// when the file was read and holds at least one record; otherwise the message to show ("" with
// no records for an empty file, which counts as not read).
std::string read_data_file(const common::Path& file, const std::string& d_page, DataFile& out, bool& empty);

}  // namespace textstamp
