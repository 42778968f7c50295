#include "damaged_files.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>

#include <filesystem>
#include <stdexcept>

#include "other_writers.h"
#include "outline_loops.h"
#include "pdf_inspector.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

namespace testsupport {

namespace {

void put(const std::string& path, const std::string& data) {
  if (!writeFile(path, data)) throw std::runtime_error("cannot write " + path);
}

// `source` changed by `edit` and written again by QPDF, with the objects it had.
void rewrite(const std::string& source, const std::string& out, const std::function<void(QPDF&)>& edit) {
  QPDF q;
  q.processFile(source.c_str());
  edit(q);
  QPDFWriter w(q, out.c_str());
  w.setStaticID(true);
  w.write();
}

QPDFObjectHandle outlineItem(QPDF& q, const std::string& title, QPDFObjectHandle parent) {
  QPDFObjectHandle page = q.getAllPages().at(0);
  QPDFObjectHandle dest =
      QPDFObjectHandle::newArray({page, QPDFObjectHandle::newName("/XYZ"), QPDFObjectHandle::newNull(),
                                  QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull()});
  QPDFObjectHandle item = q.makeIndirectObject(QPDFObjectHandle::newDictionary());
  item.replaceKey("/Title", QPDFObjectHandle::newUnicodeString(title));
  item.replaceKey("/Parent", parent);
  item.replaceKey("/Dest", dest);
  return item;
}

// Links `items` as the kids of `parent` (/First, /Last, /Next, /Prev, /Count).
void kids(QPDFObjectHandle parent, std::vector<QPDFObjectHandle> items) {
  parent.replaceKey("/First", items.front());
  parent.replaceKey("/Last", items.back());
  parent.replaceKey("/Count", QPDFObjectHandle::newInteger(int(items.size())));
  for (std::size_t i = 0; i + 1 < items.size(); ++i) {
    items[i].replaceKey("/Next", items[i + 1]);
    items[i + 1].replaceKey("/Prev", items[i]);
  }
}

QPDFObjectHandle outlineRoot(QPDF& q) {
  QPDFObjectHandle root = q.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Outlines >>"));
  q.getRoot().replaceKey("/Outlines", root);
  return root;
}

// A mail gateway's headers, repeated to exactly `bytes` bytes, with no "%PDF" in them.
std::string junk(std::size_t bytes) {
  const std::string line = "Received: from relay.example.net by mx.example.org; X-Scanned: clean\r\n";
  std::string s;
  while (s.size() < bytes) s += line;
  return s.substr(0, bytes);
}

}  // namespace

std::vector<DamagedFile> makeDamagedFiles(const std::string& folder, std::string* why) {
  std::string said;
  const std::string job = folder + "/gs_job.pdf", cairo = folder + "/cairo_job.pdf";
  // Twelve pages: enough that the second half of the cairo file lacks most page objects its
  // page tree lists.
  if (!writeGhostscriptJob(job, 12) || fileSize(job) <= 0) {
    if (why) *why = "Ghostscript could not write the job (is gs installed?)";
    return {};
  }
  if (runProgram({"pdftocairo", "-pdf", job, cairo}, &said) != 0 || fileSize(cairo) <= 0) {
    if (why) *why = "pdftocairo could not rewrite the job (is poppler-utils installed?): " + said;
    return {};
  }

  std::vector<DamagedFile> files;
  auto add = [&](const std::string& name, const std::string& source) -> std::string {
    const std::string path = folder + "/" + fs::path(name).stem().string() + "/" + name;
    fs::create_directories(fs::path(path).parent_path());
    files.push_back({name, path, source});
    return path;
  };

  // As `tail -c +$((size / 2))` keeps it: from byte size/2, counted from 1.
  const std::string whole = readFile(cairo);
  put(add("cairo_tail.pdf", ""), whole.substr(whole.size() / 2 - 1));

  rewrite(job, add("null_contents.pdf", job), [](QPDF& q) {
    QPDFObjectHandle page = q.getAllPages().at(0);
    page.replaceKey("/Contents", QPDFObjectHandle::newArray({page.getKey("/Contents"), QPDFObjectHandle::newNull()}));
  });

  rewrite(job, add("outline_kids_loop.pdf", job), [](QPDF& q) {
    QPDFObjectHandle root = outlineRoot(q);
    QPDFObjectHandle before = outlineItem(q, "Before", root), a = outlineItem(q, "A", root),
                     after = outlineItem(q, "After", root);
    kids(root, {before, a, after});
    QPDFObjectHandle a1 = outlineItem(q, "A1", a), a2 = outlineItem(q, "A2", a);
    kids(a, {a1, a2});
    a2.replaceKey("/Next", a1);
  });

  rewrite(job, add("outline_self_loop.pdf", job), [](QPDF& q) {
    QPDFObjectHandle root = outlineRoot(q);
    QPDFObjectHandle start = outlineItem(q, "Start", root), self = outlineItem(q, "Self", root),
                     end = outlineItem(q, "End", root);
    kids(root, {start, self, end});
    end.replaceKey("/Next", start);
    self.replaceKey("/First", self);
    self.replaceKey("/Last", self);
    self.replaceKey("/Count", QPDFObjectHandle::newInteger(1));
  });

  rewrite(job, add("rotate_1e300.pdf", job), [](QPDF& q) {
    const std::string huge = "1" + std::string(300, '0') + ".5";
    std::vector<QPDFObjectHandle> pages = q.getAllPages();
    pages.at(0).replaceKey("/Rotate", QPDFObjectHandle::parse(huge));
    pages.at(1).replaceKey("/Rotate", QPDFObjectHandle::parse("-" + huge));
  });

  // The offset of the last cross-reference section, halved: it points into some object.
  const std::string original = readFile(job);
  const std::size_t at = original.rfind("startxref");
  if (at == std::string::npos) throw std::runtime_error("no startxref in " + job);
  std::size_t digits = original.find_first_of("0123456789", at);
  std::size_t digitsEnd = original.find_first_not_of("0123456789", digits);
  const long offset = std::stol(original.substr(digits, digitsEnd - digits));
  put(add("wrong_startxref.pdf", job),
      original.substr(0, digits) + std::to_string(offset / 2) + original.substr(digitsEnd));

  {
    // Page 11 (the last odd one) asks its content's reader for rows of 2^31 × 32 × 2 bytes.
    QPDF q;
    q.processFile(job.c_str());
    QPDFObjectHandle page = q.getAllPages().at(10);
    QPDFObjectHandle contents = page.getKey("/Contents");
    if (contents.isArray()) contents = contents.getArrayItem(0);
    contents.getDict().replaceKey(
        "/DecodeParms",
        QPDFObjectHandle::parse("<< /Predictor 12 /Columns 2147483647 /Colors 32 /BitsPerComponent 16 >>"));
    QPDFWriter w(q, add("predictor_row.pdf", "").c_str());
    w.setDecodeLevel(qpdf_dl_none);
    w.setStaticID(true);
    w.write();
  }

  put(add("junk_300.pdf", job), junk(300) + original);
  put(add("junk_2000.pdf", job), junk(2000) + original);
  return files;
}

bool writeGhostscriptJob(const std::string& pdf, int pages) {
  const std::string ps = pdf + ".ps";
  const std::string program = "%!PS\n/Helvetica findfont 24 scalefont setfont\n1 1 " + std::to_string(pages) +
                              " { /n exch def 72 700 moveto (Page ) show n 10 string cvs show\n"
                              "0.2 0.4 0.8 setrgbcolor 72 400 200 200 rectfill 0 setgray showpage } for\n";
  if (!writeFile(ps, program)) return false;
  return rewriteWith(otherWriters()[0], ps, pdf);
}

std::vector<std::string> outlineTitles(const std::string& path, bool* loop) {
  if (loop) *loop = false;
  std::vector<std::string> titles;
  for (std::string line : readOutline(path)) {
    line.erase(0, line.find_first_not_of(' '));
    if (line.rfind("again: ", 0) == 0) {
      if (loop) *loop = true;
      continue;
    }
    titles.push_back(line.substr(0, line.rfind(" -> ")));
  }
  return titles;
}

}  // namespace testsupport
