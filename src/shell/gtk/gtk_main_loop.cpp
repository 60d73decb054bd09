/*
 * Pairs each closure in the shared queue with an idle source on GTK's main loop, which takes one
 * closure out and runs it.
 */
#include "shell/gtk/gtk_main_loop.hpp"

#include <gtk/gtk.h>

#include <exception>
#include <string>
#include <utility>

#include "base/fatal.hpp"

namespace shell {

LoopQueue& main_queue() {
  static LoopQueue* queue = new LoopQueue;
  return *queue;
}

bool post_main(std::function<void()> closure) {
  if (!main_queue().push(std::move(closure))) return false;
  // One idle run for each closure, each taking the oldest.
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer) -> gboolean {
        std::function<void()> next = main_queue().take();
        try {
          // The queue may hand back nothing, and calling an empty std::function throws.
          if (next) next();
        } catch (const std::exception& e) {
          base::fatal(std::string("uncaught exception on the UI thread: ") + e.what());
        }
        return G_SOURCE_REMOVE;
      },
      nullptr, nullptr);
  return true;
}

// True only while this thread holds the default context, as it does while gtk_main dispatches.
bool on_main_thread() { return g_main_context_is_owner(g_main_context_default()); }

}  // namespace shell
