#pragma once
// Threads the host starts: their names, their sleeps, and work that needs a
// large stack.
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

namespace platform {

// Names the calling thread. Linux keeps 15 characters; the full name stays
// available to diagnostics through current_thread_name().
void set_thread_name(const std::string& name);
const std::string& current_thread_name();

// Sleeps the calling thread; a wait that must end early on a stop is
// StopFlag::wait_for.
void sleep_for(std::chrono::milliseconds wait);

// Runs `work` on a new thread with a stack of `stack_bytes` and waits for it
// to end; false, with nothing run, when no such thread can be started.
bool run_with_stack(std::size_t stack_bytes, const std::function<void()>& work);

}  // namespace platform
