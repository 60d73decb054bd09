/*
 * Picks the backend by the kind in the options and moves the handler into it, so a builder is good
 * for one build.
 */
#include "shell/app.hpp"
#include "shell/browser/browser_app.hpp"
#include "shell/gtk/gtk_app.hpp"

namespace shell {

base::Result<std::unique_ptr<App>> Builder::build(Context context, const ShellOptions& options) {
  if (options.kind == ShellKind::Browser)
    return make_browser_app(std::move(context), states_, std::move(handler_), options.args);
  return make_gtk_app(std::move(context), states_, std::move(handler_), options.args);
}

}  // namespace shell
