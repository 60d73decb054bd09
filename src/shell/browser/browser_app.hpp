#pragma once
// The browser shell: the same application served over loopback HTTP, each
// window a record here and a page in any browser. A window's secret token,
// carried in its URL, alone decides which window a call comes from.
#include <memory>

#include "shell/app.hpp"

namespace shell {

base::Result<std::unique_ptr<App>> make_browser_app(Context context, std::shared_ptr<ManagedStates> states,
                                                    CommandHandler handler, std::vector<std::string> args);

}  // namespace shell
