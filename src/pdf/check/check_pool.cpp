// Nothing of QPDF reaches the check's threads (the library is not thread-safe; they see only
// stored bytes), and the compiler holds it: a QPDF header that this file's headers brought in
// would fail here.
#pragma GCC poison QPDF QPDFObjectHandle QPDF_DLL
#include "pdf/check/check_pool.h"

#include <sched.h>

#include <algorithm>

namespace pdf_engine_detail {

unsigned CheckPool::threadsForMachine() {
  // The cores this process may run on: a run held to four of a larger machine's has four.
  unsigned n = 0;
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) n = static_cast<unsigned>(CPU_COUNT(&set));
  if (n == 0) n = std::thread::hardware_concurrency();
  // The engine's thread is one of them: it checks too, what no thread has started.
  return n <= 1 ? 0 : std::min(n, kCheckersAtMost) - 1;
}

CheckPool::~CheckPool() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  queued_.notify_all();
  for (auto& t : threads_) t.join();
}

void CheckPool::add(std::shared_ptr<ContentJob> job) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Started with the first job, so a run that never reads ahead starts none.
    if (threads_.empty() && count_ > 0) {
      threads_.reserve(count_);
      try {
        for (unsigned i = 0; i < count_; ++i) threads_.emplace_back([this] { work(); });
      } catch (const std::exception&) {
        // Fewer threads, or none: the engine's thread checks what they leave.
      }
    }
    queue_.push_back(std::move(job));
    // Another thread is woken only for as many more jobs as one takes at a time: waking one
    // costs about what a small page takes to check, and one woken for a job or two soon sleeps
    // again; a run that one thread keeps up with wakes no second.
    const auto awake = static_cast<std::size_t>(threads_.size() - idle_);
    if (idle_ == 0 || queue_.size() < kBatch * (awake + 1)) return;
    --idle_;
    ++woken_;
  }
  queued_.notify_one();
}

void CheckPool::check(ContentJob& job, InflateCheck& with, std::size_t limit) {
  try {
    std::string* out = job.keep ? &job.data : nullptr;
    job.verdict = with.inflate(job.raw.data(), job.raw.size(), out, limit);
    // Larger than the most anyone decodes at once: the library judges it, as for the engine.
    if (job.verdict == InflateCheck::Verdict::Undecided && limit == InflateCheck::kLimit)
      job.verdict = InflateCheck::Verdict::AskLibrary;
    job.kept = job.keep && job.verdict == InflateCheck::Verdict::Decoded;
    if (job.kept && job.data.size() > kKeptAtMost) {
      std::string().swap(job.data);
      job.kept = false;
    }
  } catch (const std::exception&) {
    // Out of memory here decides nothing: the engine's thread checks it again.
    job.verdict = InflateCheck::Verdict::Undecided;
    job.kept = false;
    std::string().swap(job.data);
  }
}

void CheckPool::checkHere(std::unique_lock<std::mutex>& lock, ContentJob& job, InflateCheck& here) {
  job.state = ContentJob::State::Running;
  lock.unlock();
  check(job, here, InflateCheck::kLimit);
  lock.lock();
  job.state = ContentJob::State::Done;
  ++checks_;
}

void CheckPool::wait(ContentJob& job, InflateCheck& here) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (job.state == ContentJob::State::Queued) {
    auto it = std::find_if(queue_.begin(), queue_.end(), [&](const auto& q) { return q.get() == &job; });
    if (it != queue_.end()) queue_.erase(it);
    checkHere(lock, job, here);
    return;
  }
  // Rather than sleep while a thread checks it, the next jobs are checked here: the page after
  // needs them anyway, and a thread wakes the engine's only for the job it waits for.
  while (job.state != ContentJob::State::Done && !queue_.empty()) {
    std::shared_ptr<ContentJob> next = std::move(queue_.front());
    queue_.pop_front();
    checkHere(lock, *next, here);
  }
  if (job.state == ContentJob::State::Done) return;
  job.awaited = true;
  done_.wait(lock, [&] { return job.state == ContentJob::State::Done; });
}

void CheckPool::drop(const std::vector<std::shared_ptr<ContentJob>>& jobs) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& job : jobs) {
    if (job->state != ContentJob::State::Queued) continue;
    auto it = std::find(queue_.begin(), queue_.end(), job);
    if (it != queue_.end()) queue_.erase(it);
    job->state = ContentJob::State::Done;
  }
}

std::size_t CheckPool::queued() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return queue_.size();
}

std::size_t CheckPool::checks() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return checks_;
}

void CheckPool::work() {
  InflateCheck mine;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    if (stopping_) return;
    if (queue_.empty()) {
      // Until add wakes this one for a batch: another job or two is left to the engine's thread.
      ++idle_;
      queued_.wait(lock, [&] { return stopping_ || woken_ > 0; });
      if (woken_ > 0) --woken_;
      continue;
    }
    std::shared_ptr<ContentJob> job = std::move(queue_.front());
    queue_.pop_front();
    job->state = ContentJob::State::Running;
    lock.unlock();
    check(*job, mine, kThreadRoom);
    lock.lock();
    job->state = ContentJob::State::Done;
    ++checks_;
    ++onThreads_;
    if (job->awaited) done_.notify_all();
  }
}

}  // namespace pdf_engine_detail
