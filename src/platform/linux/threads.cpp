/*
 * Names threads, puts them to sleep, and runs work to its end on a thread with a chosen stack
 * size.
 */
#include "platform/threads.hpp"

#include <pthread.h>

#include <thread>

namespace platform {
namespace {

thread_local std::string g_name = "main";

void* run_work(void* work) {
  (*static_cast<const std::function<void()>*>(work))();
  return nullptr;
}

}  // namespace

void set_thread_name(const std::string& name) {
  g_name = name;
  // Linux refuses names over 15 bytes, so the system gets the cut name while `g_name` keeps the
  // whole one.
  pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
}

const std::string& current_thread_name() { return g_name; }

void sleep_for(std::chrono::milliseconds wait) { std::this_thread::sleep_for(wait); }

bool run_with_stack(std::size_t stack_bytes, const std::function<void()>& work) {
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return false;
  const bool sized = pthread_attr_setstacksize(&attr, stack_bytes) == 0;
  pthread_t thread;
  const bool started =
      sized && pthread_create(&thread, &attr, run_work, const_cast<std::function<void()>*>(&work)) == 0;
  pthread_attr_destroy(&attr);
  if (!started) return false;
  // The thread holds only the address of `work`, so the call must not return before it is done.
  pthread_join(thread, nullptr);
  return true;
}

}  // namespace platform
