// Tool-window benchmark: a file dropped on a shown tool window against the same tool's writer
// called alone on the same input.
//   bench_window pair rotate|2up <in.pdf> window|writer   one run of each, in one process
//   bench_window solo rotate|2up <in.pdf>                 the writer in a process of its own
// rotate turns every page by 90 degrees (the window's defaults); 2up imposes each page twice
// on an A3 sheet, fit to two columns, with cut marks. Each mode first runs what it times once,
// untimed, to warm up.
// `pair` shows the window and times the two runs in the order given (a drop timed until the
// last paint it caused has been handed over; the writer with no progress shown), and prints
//   <writer CPU s> <writer wall s> <window CPU s> <window wall s> <display CPU s>
// CPU is the process's, every thread; display CPU is that of the processes named in
// PLIVANE_BENCH_DISPLAY_PIDS (the X server and window manager) during the window run.
// `solo` prints "<CPU s> <wall s>" of the writer in a process that never paints and so starts
// no thread, as the command-line programs: once a window has painted, Qt's raster painting has
// started its thread pool (under X its event reader too), and from then on the C++ library
// counts every shared pointer's references with atomic instructions. That is a cost of every
// GUI process, not of a window's run, so `pair` leaves it out and `solo` shows it.
// The platform of `pair` is Qt's: QT_QPA_PLATFORM, or DISPLAY for an X server.
#include <QApplication>
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <sys/stat.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "bench_support.h"
#include "common/common.h"
#include "common/progress.h"
#include "controls/measure.h"
#include "imposition/ups/gui/ups_window.h"
#include "imposition/ups/ups_writer.h"
#include "tools/pagetools/gui/rotate_window.h"
#include "tools/pagetools/rotate_writer.h"
#include "bench_settings.h"

namespace {

// Keeps what is said instead of showing a box: nobody is there to click OK.
class QuietPrompter : public bench::ConsolePrompter {
 public:
  QuietPrompter() : bench::ConsolePrompter(false) {}
  std::vector<std::string> said;

 protected:
  void say(const std::string& text) override { said.push_back(text); }
};

double cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// CPU seconds the display processes have used so far: the scheduler's nanoseconds of each of
// their threads (the tick counts of /proc/PID/stat are too coarse for a run).
double display_seconds(const std::vector<int>& pids) {
  double total = 0;
  for (int pid : pids) {
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    std::error_code ec;
    for (const auto& task : std::filesystem::directory_iterator(tasks, ec)) {
      std::ifstream in(task.path() / "schedstat");
      unsigned long long ns = 0;
      if (in >> ns) total += static_cast<double>(ns) * 1e-9;
    }
  }
  return total;
}

// Runs the event loop for `ms`, so that neither run inherits the other's paints.
void settle(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

ino_t inode(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

struct Sample {
  double cpu, wall, display;
};

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "", tool = argc > 2 ? argv[2] : "";
  const std::string first = argc > 4 ? argv[4] : "";
  const bool pair = mode == "pair" && argc == 5 && (first == "window" || first == "writer");
  if (!(pair || (mode == "solo" && argc == 4)) || (tool != "rotate" && tool != "2up")) {
    std::fprintf(stderr, "usage: %s pair rotate|2up <in.pdf> window|writer\n       %s solo rotate|2up <in.pdf>\n",
                 argv[0], argv[0]);
    return 2;
  }
  const std::string input = argv[3];
  std::vector<int> display_pids;
  if (const char* pids = std::getenv("PLIVANE_BENCH_DISPLAY_PIDS")) {
    std::istringstream in(pids);
    for (int pid; in >> pid;) display_pids.push_back(pid);
  }

  if (!pair) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QuietPrompter ui;
  installPrompter(&ui);
  common::unit = "mm";
  common::tolerance = 1;
  common::view_imposed = false;
  ModuleWindow::viewer() = [](const common::Path&) {};

  ModuleWindow* window = nullptr;
  // The writer alone: the output it wrote, empty after a failure.
  std::function<std::string()> writer_alone;
  if (tool == "rotate") {
    window = rotate_instance();
    writer_alone = [input] {
      common::Path out;
      return pagetools::write_rotated(bench::rotate_settings(input), common::engine(), prompter(), Progress::none(),
                                      out)
                 ? out.string()
                 : std::string();
    };
  } else {
    ups_window* w = ups_instance();
    window = w;
    w->show();  // the form's defaults are set as it opens
    w->sh_wd->setText("420.00");
    w->sh_ht->setText("297.00");
    w->prt_wd->setText("420.00");
    w->prt_ht->setText("297.00");
    w->columns->setText("2");
    w->rows->setText("1");
    w->fit_page->setChecked(true);
    w->cut_marks->setChecked(true);
    // The job the window lays out, taken from its controls as its own run takes it.
    const ups::UpsJob controls = w->job_from_controls();
    writer_alone = [controls, input] {
      ups::UpsJob job = controls;
      job.pdf_in = input;
      return ups::write_file(job, common::engine(), prompter(), Progress::none()) ? job.pdf_out.string()
                                                                                  : std::string();
    };
  }

  std::string output;
  // Runs `run` and checks that it wrote a new output and said `said` messages.
  auto timed = [&](const std::function<std::string()>& run, std::size_t said) {
    ui.said.clear();
    const ino_t before = inode(output);
    const double d0 = display_seconds(display_pids), c0 = cpu_seconds();
    const auto w0 = bench::Clock::now();
    const std::string wrote = run();
    const Sample s{cpu_seconds() - c0, bench::seconds_since(w0), display_seconds(display_pids) - d0};
    const bool same = output.empty() || wrote == output;
    if (output.empty()) output = wrote;
    if (wrote.empty() || !same || inode(output) == before || inode(output) == 0 || ui.said.size() != said) {
      for (const std::string& m : ui.said) std::fprintf(stderr, "%s\n", m.c_str());
      std::exit(bench::refused(ui, "the run of " + input));
    }
    return s;
  };

  if (!pair) {
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    timed(writer_alone, 0);
    const Sample alone = timed(writer_alone, 0);
    std::printf("%.4f %.4f\n", alone.cpu, alone.wall);
    return 0;
  }

  window->show();
  QElapsedTimer shown;
  shown.start();
  while (!(window->windowHandle() && window->windowHandle()->isExposed()) && shown.elapsed() < 5000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  if (!window->windowHandle() || !window->windowHandle()->isExposed()) {
    std::fprintf(stderr, "the window was never shown\n");
    return 1;
  }
  settle(300);

  ActionButton* button = window->action_button;
  QMimeData dropped;
  dropped.setUrls({QUrl::fromLocalFile(QString::fromStdString(input))});
  const QPoint at = button->rect().center();
  auto through_window = [&] {
    // What an operator's drop delivers to the button.
    QDragEnterEvent enter(at, Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(button, &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(button, &drop);
    // What the run's end left to paint.
    QCoreApplication::processEvents();
    return window->pdf_out.string();
  };
  // Between runs the event loop runs a while, so that neither run inherits the other's paints.
  auto in_window = [&] {
    const Sample s = timed(through_window, 1);  // the window's result message
    settle(100);
    return s;
  };
  auto alone = [&] {
    const Sample s = timed(writer_alone, 0);
    settle(100);
    return s;
  };

  in_window();
  alone();
  Sample a{}, w{};
  if (first == "window") {
    w = in_window();
    a = alone();
  } else {
    a = alone();
    w = in_window();
  }
  std::printf("%.4f %.4f %.4f %.4f %.4f\n", a.cpu, a.wall, w.cpu, w.wall, w.display);
  window->close();
  installPrompter(nullptr);
  return 0;
}
