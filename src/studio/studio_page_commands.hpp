#pragma once
// The studio page's own commands: the end of its introduction and the
// maker's pages it opens in the browser.
#include <string>
#include <vector>

#include "commands/dispatcher.hpp"

namespace studio {

// `url_prefixes`: the pages `open_external_url` may open (external_url_prefixes).
void register_studio_page_commands(commands::CommandRegistry& registry, std::vector<std::string> url_prefixes);

}  // namespace studio
