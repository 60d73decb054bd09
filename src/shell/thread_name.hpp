#pragma once
#include <string>

namespace shell {

// Names the calling thread. Linux keeps 15 characters; the full name stays
// available to diagnostics through current_thread_name().
void set_thread_name(const std::string& name);
const std::string& current_thread_name();

}  // namespace shell
