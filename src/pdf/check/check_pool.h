#pragma once
// Threads that inflate content streams for the engine's check while the engine copies pages.
// Only stored bytes reach them: reading a stream is the library's, on the engine's thread (QPDF
// is not thread-safe), and so is every verdict that the library gives.
#include "pdf/check/inflate_check.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace pdf_engine_detail {

// One content stream to check.
struct ContentJob {
  std::vector<unsigned char> raw;  // its stored bytes
  bool keep = false;               // what it decodes to is wanted (a page of several streams)
  // Filled in by whoever checks it; read once CheckPool::wait returned.
  // AskLibrary: it did not decode, or needs more than InflateCheck::kLimit; Undecided: more than
  // a thread holds.
  InflateCheck::Verdict verdict = InflateCheck::Verdict::Undecided;
  bool kept = false;  // `data` holds what it decodes to
  std::string data;

 private:
  friend class CheckPool;
  enum class State { Queued, Running, Done } state = State::Queued;
  bool awaited = false;  // the engine's thread sleeps until it is done
};

class CheckPool {
 public:
  // The most a thread decodes one stream to: a larger one is left to the engine's thread, so
  // the pool never holds more than this per thread.
  static constexpr std::size_t kThreadRoom = std::size_t{1} << 23;
  // Decoded data kept for a join only up to this; a larger page is decoded again by its join.
  static constexpr std::size_t kKeptAtMost = std::size_t{1} << 20;
  // Stored bytes below which a stream is not worth a thread: handing pages of text or light
  // vector art to other cores cost more than inflating them where they are (on 500 such pages
  // the threads took a third more CPU time and more wall-clock time than none).
  static constexpr std::size_t kWorthAThread = std::size_t{16} << 10;
  // Jobs queued for each thread awake before another is woken.
  static constexpr std::size_t kBatch = 4;
  // Threads that check at most, the engine's own among them.
  static constexpr unsigned kCheckersAtMost = 8;
  // What the engine reads ahead for the threads: a few pages for each thread that checks (the
  // engine's among them), and never much in memory.
  static constexpr int kPagesAheadPerChecker = 4;
  static constexpr std::size_t kStreamsQueuedPerChecker = 8;
  static constexpr std::size_t kBytesQueuedAtMost = std::size_t{16} << 20;

  // The threads to start beside the engine's own: one fewer than the machine gives this process
  // (its hardware threads, or those it is held to), at most kCheckersAtMost in all; 0 when there is one.
  static unsigned threadsForMachine();

  explicit CheckPool(unsigned threads) : count_(threads) {}
  unsigned threads() const { return count_; }
  ~CheckPool();
  CheckPool(const CheckPool&) = delete;
  CheckPool& operator=(const CheckPool&) = delete;

  // Queues `job`; the threads start on the first, and a sleeping one wakes when the queue
  // outgrows those awake.
  void add(std::shared_ptr<ContentJob> job);
  // Returns once `job` is checked. One that no thread has started yet is checked here, with
  // `here` and no limit below InflateCheck::kLimit; while a thread checks it, the jobs queued
  // next are checked here too.
  void wait(ContentJob& job, InflateCheck& here);
  // Takes back the jobs of `jobs` that no thread has started (their file is closed).
  void drop(const std::vector<std::shared_ptr<ContentJob>>& jobs);

  // What the tests see of the pool: the jobs on its queue, the checks it made (a job is
  // checked once), and the checks every pool's threads made in this process.
  std::size_t queued() const;
  std::size_t checks() const;
  static std::size_t checkedOnThreads() { return onThreads_.load(); }

 private:
  void work();
  static void check(ContentJob& job, InflateCheck& with, std::size_t limit);
  // Checks `job`, taken from the queue, on the engine's thread; called and returns locked.
  void checkHere(std::unique_lock<std::mutex>& lock, ContentJob& job, InflateCheck& here);

  unsigned count_;
  mutable std::mutex mutex_;
  std::condition_variable queued_, done_;
  std::deque<std::shared_ptr<ContentJob>> queue_;
  std::vector<std::thread> threads_;
  unsigned idle_ = 0;   // threads waiting for work, not yet woken
  unsigned woken_ = 0;  // threads woken by add that have not yet run
  bool stopping_ = false;
  std::size_t checks_ = 0;
  static inline std::atomic<std::size_t> onThreads_{0};
};

}  // namespace pdf_engine_detail
