/*
 * Forks a child that asks to be traced and stops itself, then drives it from the parent, one
 * system call boundary at a time, showing each to a callback that can end it there. The child must
 * stop before `work`, so that the options are set before its first call.
 */
#include "support/traced_child.h"

#include <algorithm>
#include <iterator>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

int traced(const std::function<bool()>& prepare, const std::function<bool()>& work,
           const std::function<bool(const Call&)>& at) {
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    if (!prepare()) ::_exit(3);
    if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) ::_exit(77);
    ::raise(SIGSTOP);
    ::_exit(work() ? 0 : 1);
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child) return -1;
  // No stop means the child ended early: exit 77, a refused trace, becomes -1, while exit 3, a
  // failed `prepare`, goes back as its raw status.
  if (!WIFSTOPPED(status)) return WIFEXITED(status) && WEXITSTATUS(status) == 77 ? -1 : status;
  ::ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
  Call call;
  int pass = 0;  // a signal of the child's own, handed on
  for (;;) {
    ::ptrace(PTRACE_SYSCALL, child, nullptr, pass);
    pass = 0;
    if (::waitpid(child, &status, 0) != child) return -1;
    if (WIFEXITED(status) || WIFSIGNALED(status)) return status;
    // PTRACE_O_TRACESYSGOOD adds 0x80 to system call stops, which tells them from a real SIGTRAP.
    if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
      pass = WSTOPSIG(status);
      continue;
    }
    __ptrace_syscall_info info{};
    if (::ptrace(PTRACE_GET_SYSCALL_INFO, child, sizeof info, &info) <= 0) continue;
    if (info.op == PTRACE_SYSCALL_INFO_ENTRY) {
      call.nr = static_cast<long>(info.entry.nr);
      std::copy(std::begin(info.entry.args), std::end(info.entry.args), call.args);
      call.entering = true;
    } else if (info.op == PTRACE_SYSCALL_INFO_EXIT) {
      // An exit record carries the result but no arguments, so those of the entry stay.
      call.entering = false;
    } else {
      continue;
    }
    if (at(call)) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      return status;
    }
  }
}

bool isRename(long nr) { return nr == SYS_rename || nr == SYS_renameat || nr == SYS_renameat2; }

}  // namespace testsupport
