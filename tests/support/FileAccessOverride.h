#pragma once

// Lets a test running as root meet the file permissions a user meets: root passes every permission check
// by its file access capabilities, so a folder without write permission would still take new files.
// Lowering them from the calling thread's effective set (they stay permitted, so they can be raised
// again) makes the checks apply. Nothing changes for a process that never had them.

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace FileAccessOverride {

constexpr unsigned Overrides =
    (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER) | (1u << CAP_LINUX_IMMUTABLE);

inline bool SetEffective(bool on) {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2]{};
  if (syscall(SYS_capget, &header, data) != 0) return false;
  data[0].effective = on ? (data[0].effective | (data[0].permitted & Overrides)) : (data[0].effective & ~Overrides);
  return syscall(SYS_capset, &header, data) == 0;
}

// Lowered for as long as it lives, on the thread that made it.
class Lowered {
 public:
  Lowered() { SetEffective(false); }
  ~Lowered() { SetEffective(true); }
  Lowered(const Lowered&) = delete;
  Lowered& operator=(const Lowered&) = delete;
};

}  // namespace FileAccessOverride
