#pragma once
// The GTK main loop's queue: closures posted from any thread run on the UI
// thread in the order posted.
#include <functional>

#include "shell/loop_queue.hpp"

namespace shell {

// What waits for the main loop. GTK never runs nor frees the idle
// sources left when its loop ends, so the closures wait here instead, where
// the loop's end can drop them. There is one main loop in a process; the
// queue is never destroyed, as threads may still post while the process ends.
LoopQueue& main_queue();

// Runs `closure` on the main loop, in the order posted. False once the loop
// is stopping: the closure is then dropped unrun.
bool post_main(std::function<void()> closure);

bool on_main_thread();

}  // namespace shell
