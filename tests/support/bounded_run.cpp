#include "bounded_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace testsupport {

namespace {

// Resident memory of a process in megabytes, 0 when it cannot be read.
long residentMegabytes(pid_t pid) {
  std::ifstream statm("/proc/" + std::to_string(pid) + "/statm");
  long pages = 0, resident = 0;
  if (!(statm >> pages >> resident)) return 0;
  return resident * (sysconf(_SC_PAGESIZE) / 1024) / 1024;
}

// A line of /proc/self/status in kilobytes ("VmRSS", "VmHWM"), 0 when it cannot be read.
long statusKilobytes(const std::string& key) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind(key + ":", 0) == 0) return std::atol(line.c_str() + key.size() + 1);
  return 0;
}

// The fields of a /proc stat file after the command name (which is in parentheses and may hold
// spaces), from the state on; "" when it cannot be read.
std::string statFields(const std::filesystem::path& stat) {
  std::ifstream in(stat);
  std::string line;
  if (!std::getline(in, line)) return {};
  const std::size_t close = line.rfind(')');
  if (close == std::string::npos || close + 2 >= line.size()) return {};
  return line.substr(close + 2);
}

// Processor seconds the process has used, its threads together (live and ended); -1 when it
// cannot be read.
double cpuSeconds(pid_t pid) {
  const std::string read = statFields("/proc/" + std::to_string(pid) + "/stat");
  if (read.empty()) return -1;
  std::istringstream fields(read);
  std::string field;
  unsigned long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::stoull(field);
    if (i == 15) stime = std::stoull(field);
  }
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Whether some thread of the process is running or ready to run (or in an uninterruptible
// wait, as for the disk): the process is then on its way, however long the machine keeps it
// waiting. True when its threads cannot be read, so that an unreadable state never kills.
bool onItsWay(pid_t pid) {
  std::error_code ec;
  bool readable = false;
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
    const std::string fields = statFields(task.path() / "stat");
    if (fields.empty()) continue;
    readable = true;
    const char state = fields[0];
    if (state == 'R' || state == 'D') return true;
  }
  return !readable;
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
    // The peak starts again from what the child holds now (what it shares with the parent).
    std::ofstream("/proc/self/clear_refs") << "5";
    const long before = statusKilobytes("VmRSS");
    try {
      std::vector<std::string> lines = work();
      lines.insert(lines.begin(), std::to_string(std::max(0L, statusKilobytes("VmHWM") - before) / 1024));
      data = pack("ok", lines);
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
  auto last = std::chrono::steady_clock::now();
  double stuck = 0;  // seconds with no thread running or ready to run
  bool waitingBefore = false;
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
    rusage used{};
    if (::wait4(pid, &status, WNOHANG, &used) == pid) {
      run.cpuSeconds = static_cast<double>(used.ru_utime.tv_sec + used.ru_stime.tv_sec) +
                       static_cast<double>(used.ru_utime.tv_usec + used.ru_stime.tv_usec) * 1e-6;
      break;
    }
    if (const double cpu = cpuSeconds(pid); cpu >= 0) run.cpuSeconds = cpu;
    // A stretch counts as stuck when the child was found waiting on nothing at both its ends:
    // one look alone may meet it between two steps.
    const auto now = std::chrono::steady_clock::now();
    const bool waiting = !onItsWay(pid);
    if (waiting && waitingBefore) stuck += std::chrono::duration<double>(now - last).count();
    waitingBefore = waiting;
    last = now;
    const long held = residentMegabytes(pid);
    if (run.cpuSeconds > seconds || stuck > seconds || held > megabytes) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      ::close(fds[0]);
      char what[160];
      if (held > megabytes)
        std::snprintf(what, sizeof what, "killed holding %ld MB after %.1f s of processor time", held, run.cpuSeconds);
      else if (stuck > seconds)
        std::snprintf(what, sizeof what, "killed after waiting %g s on nothing it could run", seconds);
      else std::snprintf(what, sizeof what, "killed still running after %g s of processor time", seconds);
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
  run.grewMegabytes = lines.size() > 1 ? std::stol(lines[1]) : 0;
  run.lines.assign(lines.begin() + std::min<std::size_t>(2, lines.size()), lines.end());
  return run;
}

}  // namespace testsupport
