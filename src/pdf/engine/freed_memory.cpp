#include "pdf/engine/freed_memory.h"

#ifdef PLIVANE_JEMALLOC
#include <jemalloc/jemalloc.h>

#include <string>

// Pages freed back to jemalloc stay with it for the next allocation. With its default decay a
// rendering's picture buffers, freed after each strip, went back to the system and were
// faulted in afresh for the next: a separation of a 200 in page took eight times as long.
// Nothing is ever given back by decay, then: release() does it once a job has ended.
extern "C" {
const char* malloc_conf = "dirty_decay_ms:-1";
}

void freed_memory::release() {
  // What this thread's cache holds goes back to its arena first, so the purge reaches it.
  mallctl("thread.tcache.flush", nullptr, nullptr, nullptr, 0);
  static const std::string purge_all = "arena." + std::to_string(MALLCTL_ARENAS_ALL) + ".purge";
  mallctl(purge_all.c_str(), nullptr, nullptr, nullptr, 0);
}

#elif defined(__GLIBC__)
#include <malloc.h>

void freed_memory::release() { malloc_trim(0); }

#else
void freed_memory::release() {}
#endif
