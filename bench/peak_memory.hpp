#pragma once
// How far a benchmark's runs raise the process's resident memory above
// what it held when they began. The kernel's high-water mark is reset
// first, so memory an earlier benchmark or the set-up touched and gave
// back does not hide the growth.
#include <cstdio>
#include <cstring>

namespace bench_support {

// A field of /proc/self/status in KiB ("VmRSS", "VmHWM"); -1 when unreadable.
inline long status_kib(const char* field) {
  std::FILE* file = std::fopen("/proc/self/status", "r");
  if (!file) return -1;
  char line[256];
  long value = -1;
  const std::size_t length = std::strlen(field);
  while (std::fgets(line, sizeof line, file)) {
    if (std::strncmp(line, field, length) == 0 && line[length] == ':') {
      std::sscanf(line + length + 1, "%ld", &value);
      break;
    }
  }
  std::fclose(file);
  return value;
}

// Sets the high-water mark to the memory held now and answers that.
inline long reset_peak_rss_kib() {
  if (std::FILE* refs = std::fopen("/proc/self/clear_refs", "w")) {
    std::fputs("5", refs);
    std::fclose(refs);
  }
  return status_kib("VmRSS");
}

inline long peak_rss_kib() { return status_kib("VmHWM"); }

}  // namespace bench_support
