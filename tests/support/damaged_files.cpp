#include "damaged_files.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>

#include "pdf_inspector.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

namespace testsupport {

namespace {

// Twelve pages of a line of text and a filled square: enough that the second half of the
// cairo file lacks most page objects its page tree lists.
constexpr const char* kJob = R"(%!PS
/NimbusSans-Regular findfont 24 scalefont setfont
1 1 12 { /n exch def
  72 720 moveto (Page ) show n 3 string cvs show
  0.2 0.4 0.8 setrgbcolor 100 200 300 300 rectfill 0 setgray
  showpage
} for
)";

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
  const std::string ps = folder + "/job.ps", job = folder + "/gs_job.pdf", cairo = folder + "/cairo_job.pdf";
  put(ps, kJob);
  if (runProgram({"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite", "-o", job, ps}, &said) != 0 ||
      fileSize(job) <= 0) {
    if (why) *why = "Ghostscript could not write the job (is gs installed?): " + said;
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

  put(add("junk_300.pdf", job), junk(300) + original);
  put(add("junk_2000.pdf", job), junk(2000) + original);
  return files;
}

std::vector<std::string> outlineTitles(const std::string& path, bool* loop) {
  if (loop) *loop = false;
  std::vector<std::string> titles;
  QPDF q;
  q.setSuppressWarnings(true);
  try {
    q.processFile(path.c_str());
    QPDFObjectHandle outlines = q.getRoot().getKey("/Outlines");
    if (!outlines.isDictionary()) return titles;
    // Items still to show, the next on top: an item's kids come before its /Next.
    std::vector<QPDFObjectHandle> todo{outlines.getKey("/First")};
    std::set<QPDFObjGen> seen;
    while (!todo.empty()) {
      QPDFObjectHandle item = todo.back();
      todo.pop_back();
      if (!item.isDictionary()) continue;
      if (item.isIndirect() && !seen.insert(item.getObjGen()).second) {
        if (loop) *loop = true;
        continue;
      }
      titles.push_back(item.getKey("/Title").isString() ? item.getKey("/Title").getUTF8Value() : "");
      todo.push_back(item.getKey("/Next"));
      todo.push_back(item.getKey("/First"));
    }
  } catch (const std::exception&) {
    titles.clear();
  }
  return titles;
}

namespace {

// Resident memory of a process in megabytes, 0 when it cannot be read.
long residentMegabytes(pid_t pid) {
  std::ifstream statm("/proc/" + std::to_string(pid) + "/statm");
  long pages = 0, resident = 0;
  if (!(statm >> pages >> resident)) return 0;
  return resident * (sysconf(_SC_PAGESIZE) / 1024) / 1024;
}

void writeAll(int fd, const std::string& data) {
  for (std::size_t done = 0; done < data.size();) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n <= 0) return;
    done += std::size_t(n);
  }
}

// Lines as "<length>\n<bytes>", after a first line "ok" or "threw: <what>".
std::string pack(const std::string& status, const std::vector<std::string>& lines) {
  std::string s = std::to_string(status.size()) + "\n" + status;
  for (const auto& line : lines) s += std::to_string(line.size()) + "\n" + line;
  return s;
}

std::vector<std::string> unpack(const std::string& data) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < data.size();) {
    const std::size_t eol = data.find('\n', at);
    if (eol == std::string::npos) break;
    const std::size_t n = std::stoul(data.substr(at, eol - at));
    lines.push_back(data.substr(eol + 1, n));
    at = eol + 1 + n;
  }
  return lines;
}

}  // namespace

BoundedRun runBounded(const std::function<std::vector<std::string>()>& work, double seconds, long megabytes) {
  BoundedRun run;
  int fds[2];
  if (::pipe(fds) != 0) {
    run.why = "no pipe";
    return run;
  }
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    run.why = "no fork";
    return run;
  }
  if (pid == 0) {
    ::close(fds[0]);
    std::string data;
    try {
      data = pack("ok", work());
    } catch (const std::exception& e) {
      data = pack(std::string("threw: ") + e.what(), {});
    } catch (...) {
      data = pack("threw", {});
    }
    writeAll(fds[1], data);
    ::_exit(0);
  }
  ::close(fds[1]);
  ::fcntl(fds[0], F_SETFL, O_NONBLOCK);
  const auto start = std::chrono::steady_clock::now();
  std::string data;
  bool open = true;
  int status = 0;
  for (;;) {
    if (open) {
      pollfd p{fds[0], POLLIN, 0};
      if (::poll(&p, 1, 20) > 0) {
        char buf[65536];
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n > 0) data.append(buf, std::size_t(n));
        if (n == 0) open = false;  // the child closed its end
      }
    } else {
      ::usleep(20000);
    }
    if (::waitpid(pid, &status, WNOHANG) == pid) break;
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const long held = residentMegabytes(pid);
    if (elapsed > seconds || held > megabytes) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      ::close(fds[0]);
      char what[160];
      if (held > megabytes) std::snprintf(what, sizeof what, "killed holding %ld MB after %.1f s", held, elapsed);
      else std::snprintf(what, sizeof what, "killed still running after %.0f s", seconds);
      run.why = what;
      return run;
    }
  }
  char buf[65536];
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) data.append(buf, std::size_t(n));
  ::close(fds[0]);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    run.why = WIFSIGNALED(status) ? "died of signal " + std::to_string(WTERMSIG(status))
                                  : "exited with " + std::to_string(WEXITSTATUS(status));
    return run;
  }
  std::vector<std::string> lines = unpack(data);
  if (lines.empty() || lines.front() != "ok") {
    run.why = lines.empty() ? "handed nothing back" : lines.front();
    return run;
  }
  run.finished = true;
  run.lines.assign(lines.begin() + 1, lines.end());
  return run;
}

}  // namespace testsupport
