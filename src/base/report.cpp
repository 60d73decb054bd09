/*
 * Prints prefixed diagnostics on standard error, flushed at once.
 */
#include "base/report.hpp"

#include <cstdio>

namespace base {
namespace {

void write_line(const char* prefix, std::string_view message) {
  // The precision bounds the print, because a string_view need not end in a null character.
  std::fprintf(stderr, "%s%.*s\n", prefix, static_cast<int>(message.size()), message.data());
  std::fflush(stderr);
}

}  // namespace

void report_error(std::string_view message) { write_line("Marevo: ", message); }

void report_startup_failure(std::string_view reason) { write_line("Marevo startup: ", reason); }

}  // namespace base
