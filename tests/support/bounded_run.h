#pragma once
// A way to run a step on a damaged file that a hang or a runaway cannot take the whole test
// program down with.
#include <functional>
#include <string>
#include <vector>

namespace testsupport {

// How a run in a child process ended.
struct BoundedRun {
  bool finished = false;  // ended on its own, and `lines` is what it returned
  std::string why;        // otherwise: killed at the deadline or beyond the memory, or died
  std::vector<std::string> lines;
  // How far the child's resident memory rose above what it held when `work` began, at its
  // highest (0 when the system does not say).
  long grewMegabytes = 0;
  // The processor time the child used, its threads together.
  double cpuSeconds = 0;
};

// Runs `work` in a forked child that the parent kills once it has used `seconds` of processor
// time, or has waited `seconds` with none of its threads running or ready to run (a child stuck
// on a lock), or once it holds more than `megabytes` of memory (a walk round a loop fills memory
// before any deadline). Time a busy machine keeps the child waiting for a processor counts for
// neither, so the bound is the same on a quiet machine and a loaded one. The child only hands its
// lines back: nothing it changes in memory reaches the parent. For code that needs no Qt (a forked
// child has no event loop or threads of the parent's).
BoundedRun runBounded(const std::function<std::vector<std::string>()>& work, double seconds = 60,
                      long megabytes = 1500);

}  // namespace testsupport
