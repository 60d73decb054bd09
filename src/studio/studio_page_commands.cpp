/*
 * Binds two page commands to their bodies: each reads its one argument, runs the body and answers
 * null or the failure. The introduction's command also passes on the calling window's name.
 */
#include "studio/studio_page_commands.hpp"

#include <optional>
#include <utility>

#include "studio/external_url.hpp"
#include "studio/onboarding.hpp"

namespace studio {

// The prefixes move into the URL command's closure, so the list is fixed at registration.
void register_studio_page_commands(commands::CommandRegistry& registry, std::vector<std::string> url_prefixes) {
  registry.add(
      "finish_onboarding",
      commands::read_then_run([](commands::ArgReader& a) { return a.optional_boolean("autostart"); },
                              [](commands::CommandCall& call, const std::optional<bool>& autostart) {
                                return commands::reply_null(finish_onboarding(call.app, call.window, autostart));
                              }));
  // Which window may open pages is the command table's grant alone.
  registry.add("open_external_url",
               commands::read_then_run(
                   [](commands::ArgReader& a) { return a.string("url"); },
                   [prefixes = std::move(url_prefixes)](commands::CommandCall&, const std::optional<std::string>& url) {
                     // The dereference relies on this body running only after `url` was read
                     // successfully.
                     return commands::reply_null(open_external_url(*url, prefixes));
                   }));
}

}  // namespace studio
