#include "damaged_files.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>
#include <qpdf/Buffer.hh>

#include <map>

#include <cmath>
#include <filesystem>
#include <functional>
#include <stdexcept>

#include "field_trees.h"
#include "other_writers.h"
#include "outline_loops.h"
#include "pdf_inspector.h"
#include "pdf_update.h"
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

// A mail gateway's headers, repeated to exactly `bytes` bytes, with no "%PDF" in them.
std::string junk(std::size_t bytes) {
  const std::string line = "Received: from relay.example.net by mx.example.org; X-Scanned: clean\r\n";
  std::string s;
  while (s.size() < bytes) s += line;
  return s.substr(0, bytes);
}

// Mail-gateway text that looks like the start of objects ("12 0 obj" but for the "ects"),
// repeated to exactly `bytes` bytes.
std::string gatewayText(std::size_t bytes) {
  std::string s;
  while (s.size() < bytes) s += "Received: by gateway 12 0 objects follow\r\n";
  return s.substr(0, bytes);
}

// Where each object stored outside an object stream begins in `pdf`.
std::map<QPDFObjGen, std::size_t> offsets(const std::string& pdf) {
  QPDF q;
  q.setSuppressWarnings(true);
  q.processMemoryFile("offsets", pdf.data(), pdf.size());
  std::map<QPDFObjGen, std::size_t> at;
  for (const auto& [og, entry] : q.getXRefTable())
    if (entry.getType() == 1) at.emplace(og, static_cast<std::size_t>(entry.getOffset()));
  return at;
}

// `pdf` without the bytes of the object `og` (from its header to its "endobj"), as a file
// damaged in transfer lacks a piece of itself.
std::string withoutObject(const std::string& pdf, QPDFObjGen og) {
  const auto at = offsets(pdf);
  auto found = at.find(og);
  if (found == at.end()) throw std::runtime_error("object " + og.unparse(' ') + " is not stored on its own");
  const std::size_t end = pdf.find("endobj", found->second);
  if (end == std::string::npos) throw std::runtime_error("no endobj after " + og.unparse(' '));
  return pdf.substr(0, found->second) + pdf.substr(end + 6);
}

// The object a key of page `index` (from 0) of `pdf` refers to: `path` leads from the page
// dictionary, one key after another, through dictionaries, to it.
QPDFObjGen pageObject(const std::string& pdf, std::size_t index, const std::vector<std::string>& path) {
  QPDF q;
  q.processMemoryFile("page", pdf.data(), pdf.size());
  QPDFObjectHandle at = q.getAllPages().at(index);
  for (const std::string& key : path) {
    if (key == "*") at = at.getDictAsMap().begin()->second;
    else at = at.getKey(key);
  }
  if (!at.isIndirect()) throw std::runtime_error("a direct object at the end of the path");
  return at.getObjGen();
}

// `source` rewritten by QPDF with `setup` applied to its writer.
std::string writtenByQpdf(const std::string& source, const std::function<void(QPDFWriter&)>& setup) {
  QPDF q;
  q.processFile(source.c_str());
  QPDFWriter w(q);
  w.setOutputMemory();
  w.setStaticID(true);
  setup(w);
  w.write();
  auto buffer = w.getBufferSharedPointer();
  return std::string(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
}

// `pdf` without a third of its bytes, from the end of its last page dictionary on: what is
// left lists every page, and the contents after them are gone.
std::string withoutAThirdAfterItsPages(const std::string& pdf) {
  QPDF q;
  q.processMemoryFile("pages", pdf.data(), pdf.size());
  const auto at = offsets(pdf);
  std::size_t from = 0;
  for (const auto& page : q.getAllPages()) {
    auto found = at.find(page.getObjGen());
    if (found != at.end()) from = std::max(from, pdf.find("endobj", found->second) + 6);
  }
  if (from == 0) throw std::runtime_error("no page dictionary stored on its own");
  const std::size_t cut = std::min(pdf.size() / 3, pdf.rfind("xref") - from);
  return pdf.substr(0, from) + pdf.substr(from + cut);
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
    files.push_back({name, path, source, ""});
    return path;
  };

  // As `tail -c +$((size / 2))` keeps it: from byte size/2, counted from 1.
  const std::string whole = readFile(cairo);
  put(add("cairo_tail.pdf", ""), whole.substr(whole.size() / 2 - 1));

  rewrite(job, add("null_contents.pdf", job), [](QPDF& q) {
    QPDFObjectHandle page = q.getAllPages().at(0);
    page.replaceKey("/Contents", QPDFObjectHandle::newArray({page.getKey("/Contents"), QPDFObjectHandle::newNull()}));
  });

  linkOutline(
      job, add("outline_kids_loop.pdf", job), {{"A2", "/Next", "A1"}},
      {{"Before", 1, {}, true}, {"A", 1, {{"A1", 1, {}, true}, {"A2", 1, {}, true}}, true}, {"After", 1, {}, true}});
  linkOutline(job, add("outline_self_loop.pdf", job),
              {{"Self", "/First", "Self"}, {"Self", "/Last", "Self"}, {"End", "/Next", "Start"}},
              {{"Start", 1, {}, true}, {"Self", 1, {}, true}, {"End", 1, {}, true}});

  rewrite(job, add("rotate_1e300.pdf", job), [](QPDF& q) {
    const std::string huge = "1" + std::string(300, '0') + ".5";
    std::vector<QPDFObjectHandle> pages = q.getAllPages();
    pages.at(0).replaceKey("/Rotate", QPDFObjectHandle::parse(huge));
    pages.at(1).replaceKey("/Rotate", QPDFObjectHandle::parse("-" + huge));
  });
  {
    // What a viewer shows: whole turns off (the double nearest 1e300 is a whole number of them).
    const int shown = int(std::lround(std::fmod(1e300, 360.0)) % 360);
    const std::string shownAs = folder + "/rotate_shown/rotate_1e300.pdf";
    fs::create_directories(fs::path(shownAs).parent_path());
    rewrite(job, shownAs, [shown](QPDF& q) {
      std::vector<QPDFObjectHandle> pages = q.getAllPages();
      pages.at(0).replaceKey("/Rotate", QPDFObjectHandle::newInteger(shown));
      pages.at(1).replaceKey("/Rotate", QPDFObjectHandle::newInteger((360 - shown) % 360));
    });
    files.back().shows_as = shownAs;
  }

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
    const std::string path = add("predictor_row.pdf", "");
    QPDFWriter w(q, path.c_str());
    w.setDecodeLevel(qpdf_dl_none);
    w.setStaticID(true);
    w.write();
  }

  put(add("junk_300.pdf", job), junk(300) + original);
  put(add("junk_2000.pdf", job), junk(2000) + original);

  for (int levels : {40, 5000, 20000})
    rewrite(job, add("field_chain_" + std::to_string(levels) + ".pdf", job),
            [levels](QPDF& q) { addFieldChain(q, levels); });
  rewrite(job, add("field_loop.pdf", job), [](QPDF& q) { addFieldChain(q, 4, true); });
  rewrite(job, add("shallow_form.pdf", job), addShallowForm);
  // The header ends a 64 KiB read piece's last bytes, or is split across two of them.
  put(add("junk_65529.pdf", job), junk(65529) + original);
  put(add("junk_65531.pdf", job), junk(65531) + original);
  put(add("junk_65533.pdf", job), junk(65533) + original);
  put(add("gateway_2000.pdf", job), gatewayText(2000) + original);

  // The other writers' files, and QPDF's, for what follows.
  const std::string mupdf = folder + "/mupdf_job.pdf";
  if (!rewriteWith(otherWriter("MuPDF"), job, mupdf)) {
    if (why) *why = "mutool could not rewrite the job (is mupdf-tools installed?)";
    return {};
  }
  const std::string cairoBytes = readFile(cairo), mupdfBytes = readFile(mupdf);
  const std::string qpdfBytes = writtenByQpdf(job, [](QPDFWriter&) {});

  // Pages whose content, fonts or pages the file no longer holds.
  {
    std::string text = original;
    const std::size_t kids = text.find("/Kids");
    const std::size_t close = text.find(']', kids);
    const std::size_t count = text.find("/Count 12", kids);
    if (kids == std::string::npos || close == std::string::npos || count == std::string::npos)
      throw std::runtime_error("no flat page tree in " + job);
    text.replace(count, 9, "/Count 13");
    text.insert(close, " 9999 0 R");
    put(add("last_page_missing.pdf", ""), text);
  }
  put(add("lost_content_gs.pdf", ""), withoutObject(original, pageObject(original, 4, {"/Contents"})));
  put(add("lost_content_mupdf.pdf", ""), withoutObject(mupdfBytes, pageObject(mupdfBytes, 4, {"/Contents"})));
  put(add("lost_font_cairo.pdf", ""),
      withoutObject(cairoBytes, pageObject(cairoBytes, 2, {"/Resources", "/Font", "*"})));
  put(add("lost_third_qpdf.pdf", ""), withoutAThirdAfterItsPages(qpdfBytes));
  put(add("lost_third_locked_qpdf.pdf", ""), withoutAThirdAfterItsPages(writtenByQpdf(job, [](QPDFWriter& w) {
        w.setR6EncryptionParameters("", "owner", true, true, true, true, true, true, qpdf_r3p_full, false);
      })));
  rewrite(job, add("null_stream_null.pdf", job), [](QPDF& q) {
    QPDFObjectHandle page = q.getAllPages().at(0);
    page.replaceKey("/Contents", QPDFObjectHandle::newArray({QPDFObjectHandle::newNull(), page.getKey("/Contents"),
                                                             QPDFObjectHandle::newNull()}));
  });

  // Updates appended, whole and cut on their way: a page with 40 KB of content, or only new
  // document information.
  const Updated paged = withUpdate(original, 40000);
  put(add("update_whole_gs.pdf", ""), paged.bytes);
  put(add("update_cut_60_gs.pdf", ""), paged.bytes.substr(0, paged.update_at + 60));
  put(add("update_cut_half_gs.pdf", ""), paged.bytes.substr(0, (paged.update_at + paged.bytes.size()) / 2));
  const Updated small = withUpdate(cairoBytes);
  put(add("update_cut_xref_cairo.pdf", ""), small.bytes.substr(0, small.bytes.find("xref\n", small.update_at) + 8));
  const Updated smallMupdf = withUpdate(mupdfBytes);
  put(add("update_cut_startxref_mupdf.pdf", ""), smallMupdf.bytes.substr(0, smallMupdf.bytes.rfind("startxref") + 10));
  {
    // Linearized, cut where its first page ends (/E): the first-page section's end mark is
    // the file's last.
    put(add("linearized_cut_qpdf.pdf", ""), linearized(job).first_page);
  }

  // Junk, padding and a mail boundary after whole files.
  put(add("junk_after_500_qpdf.pdf", job), qpdfBytes + junk(500));
  put(add("junk_after_70k_gs.pdf", job), original + gatewayText(70000));
  put(add("zeros_after_128k_cairo.pdf", job), cairoBytes + std::string(128 * 1024, '\0'));
  put(add("boundary_after_mupdf.pdf", job), mupdfBytes + "\r\n--=_part_1_boundary--\r\n");

  // Words after whole files' ends, keywords among them where no reader takes them as syntax.
  auto shownAs = [&](const std::string& shown) { files.back().shows_as = shown; };
  put(add("words_after_gs.pdf", job), original + "\r\nsee xref 12 for details\r\n12 0 obj was sent twice\r\n");
  shownAs(job);
  put(add("words_after_cairo.pdf", job), cairoBytes +
                                             "\r\nxref 12 for details, the film and its trailer\r\n"
                                             "trailer of the film\r\nsee startxref 12\r\n%%EOF\r\n");

  // A "%%EOF" inside the last update, on a line of its own: whole (the update adds a 13th page),
  // and cut at and just after that mark (before the update's own end).
  const std::string objectStreams = writtenByQpdf(job, [](QPDFWriter& w) { w.setObjectStreamMode(qpdf_o_generate); });
  const struct {
    const char* name;
    MarkIn in;
    const std::string& bytes;
  } marks[] = {{"comment_gs", MarkIn::Comment, original},
               {"string_cairo", MarkIn::String, cairoBytes},
               {"stream_mupdf", MarkIn::Stream, mupdfBytes},
               {"embedded_end_objstm_qpdf", MarkIn::EmbeddedEnd, objectStreams}};
  for (const auto& mark : marks) {
    // One of them is rendered against what QPDF writes of it; the others add their page.
    const Updated u = withUpdate(mark.bytes, 40000, mark.in);
    const std::string stem = std::string("update_mark_") + mark.name;
    const std::string updated = add(stem + ".pdf", "");
    put(updated, u.bytes);
    if (mark.in == MarkIn::Stream) {
      const std::string shown = folder + "/" + stem + "_shown/" + stem + ".pdf";
      fs::create_directories(fs::path(shown).parent_path());
      rewrite(updated, shown, [](QPDF&) {});
      shownAs(shown);
    }
    put(add(stem + "_cut_at.pdf", ""), u.bytes.substr(0, u.mark_at + 5));
    put(add(stem + "_cut_after.pdf", ""), u.bytes.substr(0, u.mark_at + 105));
  }

  // Junk before and after files whose objects are in object streams, with a cross-reference
  // stream or a hybrid one: the library alone rebuilds neither.
  const std::string objstm = folder + "/objstm_job.pdf", hybrid = folder + "/hybrid_job.pdf";
  put(objstm, objectStreams);
  put(hybrid, hybridOf(objectStreams));
  for (const auto& [kind, path] : {std::pair{"objstm", objstm}, std::pair{"hybrid", hybrid}}) {
    const std::string bytes = readFile(path);
    put(add(std::string(kind) + "_spaces_after_2k_qpdf.pdf", job), bytes + std::string(2048, ' '));
    put(add(std::string(kind) + "_junk_after_2m_qpdf.pdf", job), bytes + junk(2 << 20));
    put(add(std::string(kind) + "_junk_before_1024_qpdf.pdf", job), junk(1024) + bytes);
    put(add(std::string(kind) + "_junk_before_1100_qpdf.pdf", job), junk(1100) + bytes);
    // Rendered against the file without junk where offsets move (rendering costs the most).
    if (std::string(kind) == "hybrid") shownAs(path);
  }
  return files;
}

bool writeGhostscriptJob(const std::string& pdf, int pages) {
  const std::string ps = pdf + ".ps";
  const std::string program = "%!PS\n/Helvetica findfont 24 scalefont setfont\n1 1 " + std::to_string(pages) +
                              " { /n exch def 72 700 moveto (Page ) show n 10 string cvs show\n"
                              "0.2 0.4 0.8 setrgbcolor 72 400 200 200 rectfill 0 setgray showpage } for\n";
  if (!writeFile(ps, program)) return false;
  return rewriteWith(otherWriter("Ghostscript"), ps, pdf);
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
