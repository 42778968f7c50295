#pragma once
// The listing of a set of PDFs: page counts of the listed files and the listing PDF, one
// half-A4 page per 32 rows with each file's serial number, name and pages, and the total.
#include <string>
#include <vector>

#include "common/common.h"
#include "pdf/pdf_engine.h"

class Prompter;

namespace info {

// Pages per side a dropped file sets: "2" for a name ending in "_imposed.pdf" (any case), else "1".
std::string pages_per_side_for(const std::string& file_name);

// The Pages cell: sides x pages per side, a whole product without decimals ("24"), a fraction
// with its fraction ("4.5").
std::string pages_cell(double sides, double per_side);

// The page count of `file`, its job ended (FreePDF: its document waits for TearDownFinished);
// 0 with a plain-words reason when the file cannot be read.
int count_pages(PdfEngine& pdf, const common::Path& file, std::string& reason);

// The save dialog's name: "SET OF " + date + "  (" + count + " PDFs).pdf".
std::string listing_default_name(const std::string& count, const std::string& date);

struct ListingRow {
  std::string serial, name, pages;
};

// Writes the listing PDF to `output` in `font`. Returns false after one message naming the
// output when it cannot be written (nothing is left behind); an empty list writes nothing.
bool write_listing(PdfEngine& pdf, Prompter& ui, const common::Path& output, const std::vector<ListingRow>& rows,
                   const std::string& total_pages, const std::string& font);

}  // namespace info
