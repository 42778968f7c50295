#pragma once
// A child of the test stopped at each of its system calls, so that a test can kill it, or act
// in its place, at an exact step of what it does.
#include <cstdint>
#include <functional>

namespace testsupport {

// A system call of a traced child, seen on its way in or out.
struct Call {
  long nr = -1;
  bool entering = false;
  std::uint64_t args[6] = {};  // as it went in
};

// Runs `prepare`, then `work` in a child of the test, which stops at each system call of
// `work`; `at` runs here at each stop and says whether the child is to be killed (SIGKILL)
// there. The child's wait status (exit 0 when `work` gave true), or -1 when it cannot be
// traced here.
int traced(const std::function<bool()>& prepare, const std::function<bool()>& work,
           const std::function<bool(const Call&)>& at);

// Whether the call renames an entry.
bool isRename(long nr);

}  // namespace testsupport
