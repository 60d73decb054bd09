#pragma once
// The process's peak resident memory, which a benchmark reads before and
// after its runs to report how far it grew.
#include <sys/resource.h>

namespace bench_support {

inline long peak_rss_kib() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

}  // namespace bench_support
