#pragma once
// Root reads and writes whatever the permissions say; while one of these lives, the thread
// reads and writes only where they let it (its power to override them is set aside, then taken
// up again).
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace testsupport {

class ObeyPermissions {
 public:
  ObeyPermissions() {
    header_.version = _LINUX_CAPABILITY_VERSION_3;
    if (::geteuid() != 0 || ::syscall(SYS_capget, &header_, saved_) != 0) return;
    __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
    lowered[0].effective &= ~(1u << CAP_DAC_OVERRIDE);
    lowered[0].effective &= ~(1u << CAP_DAC_READ_SEARCH);
    set_aside_ = ::syscall(SYS_capset, &header_, lowered) == 0;
  }
  ~ObeyPermissions() {
    if (set_aside_) ::syscall(SYS_capset, &header_, saved_);
  }
  ObeyPermissions(const ObeyPermissions&) = delete;
  ObeyPermissions& operator=(const ObeyPermissions&) = delete;

 private:
  __user_cap_header_struct header_{};
  __user_cap_data_struct saved_[2]{};
  bool set_aside_ = false;
};

}  // namespace testsupport
