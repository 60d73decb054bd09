#pragma once
// The pages' commands over the sync folder: the cat connection, the wallet,
// the draws paid from it and the raid records.
#include "commands/dispatcher.hpp"

namespace catlink {

void register_catlink_commands(commands::CommandRegistry& registry);

}  // namespace catlink
