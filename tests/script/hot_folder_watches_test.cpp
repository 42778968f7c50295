// Two watches over one set of hot folders, in two processes as two program instances are: each
// job runs once, by one of them; neither takes the other's job for a stopped watch's, removes
// what the other's job made or tells what did not happen; a watch that stops mid-job has its job
// run again by the next look of the other.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "pdf/io/atomic_file.h"
#include "script/hot_folder.h"
#include "support/fixtures.h"
#include "support/other_writers.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using testsupport::namesIn;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

// A watch as the window's tick drives it, one step at a time; what each step did, a line each.
class Driven {
 public:
  explicit Driven(const hot_folder::Folders& folders)
      : folders_(folders), watch_(std::make_unique<hot_folder::Watch>()) {}

  std::vector<std::string> step(const std::string& what) {
    log_.clear();
    if (what == "start") look();
    else if (what == "take") take();
    else if (what == "finish" && job_) finish();
    else if (what == "fail" && job_) fail();
    else if (what == "looks")
      for (int i = 0; i <= hot_folder::kSettledLooks; ++i) look();
    else if (what == "close") watch_ = std::make_unique<hot_folder::Watch>();
    else log_.push_back("no step " + what);
    return log_;
  }

 private:
  void tell(const std::string& text) {
    if (!text.empty()) log_.push_back("told: " + text);
  }
  void look() {
    const std::optional<common::Path> ready = watch_->look(folders_);
    for (const std::string& text : watch_->to_tell()) tell(text);
    if (ready) offered_ = ready;
  }
  // Looks until a job is offered, as the ticks do, then takes it.
  void take() {
    for (int i = 0; i <= hot_folder::kSettledLooks + 1 && !offered_; ++i) look();
    if (!offered_) return log_.push_back("nothing ready");
    const hot_folder::Taken taken = watch_->take(folders_, *offered_);
    const std::string name = offered_->filename().string();
    offered_.reset();
    tell(taken.tell);
    if (taken.job) job_ = taken.job;
    log_.push_back(taken.job                             ? "took " + name
                   : taken.how == hot_folder::Took::gone ? "found " + name + " gone"
                                                         : "refused " + name);
  }
  // Its run writes a copy of the job beside it as its result.
  void finish() {
    const common::Path result = job_->file.parent_path() / (job_->file.stem().string() + "_done.pdf");
    fs::copy_file(job_->file, result);
    const hot_folder::Finish finished = watch_->finish(folders_, *job_, {result});
    tell(finished.tell);
    log_.push_back((finished.how == hot_folder::Finished::out ? "put out " : "kept ") + job_->arrived_as);
  }
  void fail() {
    tell(watch_->fail(folders_, *job_, "").tell);
    log_.push_back("left " + job_->arrived_as);
  }

  hot_folder::Folders folders_;
  std::unique_ptr<hot_folder::Watch> watch_;
  std::optional<common::Path> offered_;
  std::optional<hot_folder::Job> job_;
  std::vector<std::string> log_;
};

// Strings over a socket: a count, then each string's length and bytes. An end that is gone
// takes nothing, and raises no signal.
void send(int fd, const std::vector<std::string>& strings) {
  std::string bytes = std::to_string(strings.size()) + "\n";
  for (const std::string& s : strings) bytes += std::to_string(s.size()) + "\n" + s;
  for (std::size_t at = 0; at < bytes.size();) {
    const ssize_t n = ::send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
    if (n <= 0) return;
    at += static_cast<std::size_t>(n);
  }
}

// Reads what send wrote; nothing when the other end closed, or said nothing for `wait_ms` (-1:
// however long).
std::optional<std::vector<std::string>> receive(int fd, int wait_ms) {
  auto byte = [&]() -> int {
    pollfd p{fd, POLLIN, 0};
    char c = 0;
    if (::poll(&p, 1, wait_ms) != 1 || ::read(fd, &c, 1) != 1) return -1;
    return static_cast<unsigned char>(c);
  };
  auto number = [&]() -> long {
    long n = 0;
    for (int c = byte();; c = byte()) {
      if (c < 0) return -1;
      if (c == '\n') return n;
      n = n * 10 + (c - '0');
    }
  };
  const long count = number();
  if (count < 0) return std::nullopt;
  std::vector<std::string> strings;
  for (long i = 0; i < count; ++i) {
    const long size = number();
    if (size < 0) return std::nullopt;
    std::string s;
    for (long j = 0; j < size; ++j) {
      const int c = byte();
      if (c < 0) return std::nullopt;
      s.push_back(static_cast<char>(c));
    }
    strings.push_back(s);
  }
  return strings;
}

// A second program instance's watch: a child process of the test's, driven over a socket. Made
// before the test's own watch holds anything, so that it inherits no lock.
class OtherInstance {
 public:
  explicit OtherInstance(const hot_folder::Folders& folders) {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ends[0]);
      // Nothing of the test program's runs here after the steps, not even on a throw.
      try {
        Driven driven(folders);
        while (const auto step = receive(ends[1], -1))
          send(ends[1], step->empty() ? std::vector<std::string>{} : driven.step(step->front()));
      } catch (...) {
        ::_exit(1);
      }
      ::_exit(0);
    }
    ::close(ends[1]);
    end_ = ends[0];
  }
  ~OtherInstance() {
    if (end_ >= 0) ::close(end_);
    kill();
  }
  bool running() const { return pid_ > 0 && end_ >= 0; }
  std::vector<std::string> step(const std::string& what) {
    send(end_, {what});
    // A step takes milliseconds: two minutes is a hang.
    const auto done = receive(end_, 120000);
    return done ? *done : std::vector<std::string>{"no answer to " + what};
  }
  // Ends it as a kill does: nothing of it runs after.
  void kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int end_ = -1;
};

class HotFolderWatchesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folders = hot_folder::Folders::on_desktop(tmp.path());
    // Jobs as other writers make them: Ghostscript's and cairo's rewrites of one file.
    const std::string source = testsupport::writeStructuredPdf(tmp.file("table.pdf"));
    for (const char* writer : {"Ghostscript", "cairo"}) {
      const std::string made = tmp.file(std::string(writer) + ".pdf");
      ASSERT_TRUE(testsupport::rewriteWith(testsupport::otherWriter(writer), source, made)) << writer << " is needed";
      jobs.push_back(readFile(made));
    }
  }
  // The folders afresh, the jobs sent: job1.pdf before job2.pdf.
  void send_jobs() {
    fs::remove_all(fs::path(folders.input).parent_path());
    for (const auto& f : {folders.input, folders.ok, folders.temp, folders.output}) fs::create_directories(f);
    writeFile((folders.temp / "keep.txt").string(), "keep");
    for (std::size_t i = 0; i < jobs.size(); ++i) {
      const fs::path job = folders.input / name(i);
      writeFile(job.string(), jobs[i]);
      fs::last_write_time(job, fs::file_time_type::clock::now() - std::chrono::seconds(100 - 10 * int(i)));
    }
  }
  static std::string name(std::size_t i) { return "job" + std::to_string(i + 1) + ".pdf"; }
  // Every job is out once, its copy kept once, and nothing of it is left anywhere else.
  void expect_every_job_out_once() {
    EXPECT_TRUE(namesIn(folders.input.string()).empty());
    EXPECT_EQ(namesIn(folders.temp.string()), std::vector<std::string>{"keep.txt"});
    EXPECT_EQ(namesIn(folders.ok.string()), (std::vector<std::string>{"job1.pdf", "job2.pdf"}));
    EXPECT_EQ(namesIn(folders.output.string()), (std::vector<std::string>{"job1_done.pdf", "job2_done.pdf"}));
    for (std::size_t i = 0; i < jobs.size(); ++i) {
      EXPECT_TRUE(readFile((folders.ok / name(i)).string()) == jobs[i]) << name(i);
      EXPECT_TRUE(readFile((folders.output / ("job" + std::to_string(i + 1) + "_done.pdf")).string()) == jobs[i])
          << name(i);
    }
  }
  testsupport::TempDir tmp;
  hot_folder::Folders folders;
  std::vector<std::string> jobs;
};

// "A" is the test's watch, "B" the other instance's. A step "B start" is that watch's first look;
// "take" looks until a job is offered and takes it; "finish" puts out a result the job's run
// wrote beside it; "fail" leaves the job as a failed run does; "close" ends the watch as closing
// the program does (a fresh one starts at the next step), "kill" kills the other instance.
TEST_F(HotFolderWatchesTest, EveryJobRunsOnceInEitherOrderOfTakeAndFinish) {
  const std::string in = folders.input.string();
  const std::string put_back =
      " told: The hot-folder watch had not finished these jobs when it stopped, and put them back into " + in +
      " to be run again: ";
  struct Case {
    const char* name;
    std::vector<std::string> steps;
    std::vector<std::string> happened;
  };
  const std::vector<Case> cases = {
      {"B starts while A runs; the first taken finishes first",
       {"A take", "B start", "B take", "A finish", "B finish"},
       {"A took job1.pdf", "B took job2.pdf", "A put out job1.pdf", "B put out job2.pdf"}},
      {"B starts while A runs; the second taken finishes first",
       {"A take", "B start", "B take", "B finish", "A finish"},
       {"A took job1.pdf", "B took job2.pdf", "B put out job2.pdf", "A put out job1.pdf"}},
      {"A starts while B runs; the first taken finishes first",
       {"B take", "A start", "A take", "B finish", "A finish"},
       {"B took job1.pdf", "A took job2.pdf", "B put out job1.pdf", "A put out job2.pdf"}},
      {"A starts while B runs; the second taken finishes first",
       {"B take", "A start", "A take", "A finish", "B finish"},
       {"B took job1.pdf", "A took job2.pdf", "A put out job2.pdf", "B put out job1.pdf"}},
      {"both offered the same job",
       {"A start", "B start", "A looks", "B looks", "A take", "B take", "B take", "B finish", "A finish"},
       {"A took job1.pdf", "B found job1.pdf gone", "B took job2.pdf", "B put out job2.pdf", "A put out job1.pdf"}},
      {"B killed mid-job: A's next look puts its job back",
       {"A take", "B take", "A finish", "B kill", "A take", "A finish"},
       {"A took job1.pdf", "B took job2.pdf", "A put out job1.pdf", "A" + put_back + "job2.pdf.", "A took job2.pdf",
        "A put out job2.pdf"}},
      {"A closed with a failed job: B's next look puts it back",
       {"A take", "A fail", "B start", "B take", "B finish", "B looks", "A close", "B take", "B finish"},
       {"A took job1.pdf",
        "A told: The hot-folder job job1.pdf was not processed. It is left at " +
            (folders.temp / "job1" / "job1.pdf").string() + " and its copy is " + (folders.ok / "job1.pdf").string() +
            ".",
        "A left job1.pdf", "B took job2.pdf", "B put out job2.pdf", "B" + put_back + "job1.pdf.", "B took job1.pdf",
        "B put out job1.pdf"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    send_jobs();
    OtherInstance b(folders);
    ASSERT_TRUE(b.running());
    Driven a(folders);
    std::vector<std::string> happened;
    bool killed = false;
    for (const std::string& step : c.steps) {
      const char who = step[0];
      const std::string what = step.substr(2);
      if (what == "kill") {
        b.kill();
        killed = true;
        continue;
      }
      for (const std::string& line : who == 'A' ? a.step(what) : b.step(what))
        happened.push_back(std::string(1, who) + " " + line);
    }
    // Later looks of either find nothing to do or tell.
    for (const std::string& line : a.step("looks")) happened.push_back("A then " + line);
    if (!killed)
      for (const std::string& line : b.step("looks")) happened.push_back("B then " + line);
    EXPECT_EQ(happened, c.happened);
    expect_every_job_out_once();
  }
}

// Two watches offered one job take it at once: the one that comes second finds it held (here
// by the test, as the other's take holds it) and leaves it, with no copy of its own in "hot1_ok"
// and nothing told.
TEST_F(HotFolderWatchesTest, AJobAnotherWatchIsTakingIsLeftToIt) {
  send_jobs();
  const fs::path job = folders.input / "job1.pdf";
  const int held = ::open(job.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  hot_folder::Watch watch;
  const hot_folder::Taken taken = watch.take(folders, job);
  ::close(held);
  EXPECT_FALSE(taken.job);
  EXPECT_EQ(taken.how, hot_folder::Took::gone);
  EXPECT_EQ(taken.tell, "");
  EXPECT_TRUE(namesIn(folders.ok.string()).empty());
  EXPECT_EQ(namesIn(folders.temp.string()), std::vector<std::string>{"keep.txt"});
  EXPECT_TRUE(readFile(job.string()) == jobs[0]);
}

// A second instance starting while the first copies a job into "hot1_ok" clears what killed
// copies left there, not the copy going on: every take goes through, its copy whole.
TEST_F(HotFolderWatchesTest, AWatchStartingDuringATakeLeavesItsCopy) {
  send_jobs();
  for (const auto& f : {folders.input, folders.ok}) {
    fs::remove_all(f);
    fs::create_directories(f);
  }
  // Large enough for its copy to take a while.
  const std::string big = jobs[0] + std::string(16 << 20, ' ');
  std::atomic<bool> taking{true};
  std::atomic<int> seen{0};
  std::thread starting([&] {
    while (taking) {
      bool staged = false;
      for (const std::string& n : namesIn(folders.ok.string())) staged = staged || atomic_file::is_temporary(n);
      hot_folder::Watch fresh;
      fresh.look(folders);
      if (staged) ++seen;
    }
  });
  hot_folder::Watch watch;
  std::vector<std::string> refusals;
  // Until a start has met a copy going on a few times.
  for (int round = 0; round < 30 && seen < 3; ++round) {
    const fs::path job = folders.input / "big.pdf";
    writeFile(job.string(), big);
    const hot_folder::Taken taken = watch.take(folders, job);
    if (!taken.job) {
      refusals.push_back(taken.tell);
      continue;
    }
    EXPECT_EQ(fs::file_size(taken.job->copy), big.size());
    EXPECT_TRUE(readFile(taken.job->copy.string()) == big);
    fs::remove(taken.job->copy);
    const std::string result = (taken.job->file.parent_path() / "big_done.pdf").string();
    writeFile(result, "done");
    EXPECT_EQ(watch.finish(folders, *taken.job, {result}).how, hot_folder::Finished::out);
    fs::remove(folders.output / "big_done.pdf");
  }
  taking = false;
  starting.join();
  EXPECT_EQ(refusals, std::vector<std::string>{});
  EXPECT_EQ(namesIn(folders.temp.string()), std::vector<std::string>{"keep.txt"});
  EXPECT_TRUE(namesIn(folders.ok.string()).empty());
}

}  // namespace
