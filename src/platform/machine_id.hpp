#pragma once
// The machine's stable identity text, the Linux stand-in for the Windows
// machine GUID.
#include <filesystem>
#include <span>
#include <string>

#include "base/result.hpp"

namespace platform {

// The first of the files that can be read, without its trailing line feed:
// /etc/machine-id, else /var/lib/dbus/machine-id.
base::Result<std::string> read_machine_id();

// The same from the given files in order, so tests can point elsewhere.
base::Result<std::string> read_machine_id_from(std::span<const std::filesystem::path> candidates);

}  // namespace platform
