#pragma once
// Small documents shaped like the files shops combine (page labels, bookmarks, named
// destinations, links, form fields, each present or not), and a check that an output made of
// their whole pages kept every one of those parts pointing at the right page.
#include <string>
#include <vector>

namespace testsupport {

// Parts a job document may have.
enum JobPart : unsigned {
  JobLabels = 1,    // page 1 "<L>-cover" (a prefix alone), then "<L>-1", "<L>-2", ...
  JobOutlines = 2,  // "<L>1" -> page 1 (open, the others under it), "<L>2" -> 2, ...
  JobNames = 4,     // named destinations "<L>1" -> page 1, "<L>2" -> 2, ...
  JobLinks = 8,     // page 1 links to the last page, the last page to page 1 (GoTo action)
  JobFields = 16,   // a text field "<L>name" on page 1 and one "ticket" on the last page
  JobAll = 31,
};

struct JobSource {
  std::string letter;  // page i shows "<letter><i>"
  int pages = 2;
  unsigned parts = 0;
};

// Writes the document (in object streams); returns path.
std::string writeJobPdf(const std::string& path, const JobSource& source);

// A job claiming a standard as its writer identifies it, for the claim checks: three pages
// showing "C1".."C3", CMYK under a CMYK printing condition and grey under any other, each with
// a media box and the box `box` names.
struct ClaimedJob {
  std::string version = "1.4";       // the header
  std::string info{};                // entries of the information dictionary, as written
  std::string claim{};               // the XMP's claim properties, written into an rdf:Description
  std::string packet{};              // the whole XMP packet as written, instead of one around `claim`
  std::string intent = "/GTS_PDFX";  // the output intent's kind; "" for none
  // The intent's profile: "cmyk", "rgb" or "grey", "undecodable" (CMYK bytes under a filter no
  // reader decodes), "" for none.
  std::string profile = "cmyk";
  std::string box = "/TrimBox";
  bool tagged = false;  // a structure tree, marked
  bool objectStreams = false;
};

// Writes the job; returns path.
std::string writeClaimedPdf(const std::string& path, const ClaimedJob& job);

// What is wrong in `output`, made of whole pages of `sources` (and pages of its own, which
// show no text): it must pass qpdf's check; every bookmark, named destination and link of a
// source whose page is present must be there and lead to a page showing what it should; a
// labelled output labels every page as its source did, and pages of unlabelled sources or of
// none by their place; every field of a page present is there under a name of its own; no
// annotation serves two pages. Empty when all is well.
std::vector<std::string> jobDocumentFaults(const std::string& output, const std::vector<JobSource>& sources);

}  // namespace testsupport
