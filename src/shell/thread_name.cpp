/*
 * Keeps each thread's full name in thread-local storage and gives the system a cut copy, because
 * pthread_setname_np rejects longer names.
 */
#include "shell/thread_name.hpp"

#include <pthread.h>

namespace shell {
namespace {
thread_local std::string g_name = "main";
}

void set_thread_name(const std::string& name) {
  g_name = name;
  pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
}

const std::string& current_thread_name() { return g_name; }

}  // namespace shell
