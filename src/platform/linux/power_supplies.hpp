#pragma once
// Whether the machine runs on mains, from the kernel's power supply class
// (/sys/class/power_supply): one folder per supply with its "type",
// "online", "status" and "scope" as small text files.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace platform::linux_x11 {

struct PowerSupply {
  std::string type;    // "Mains", "USB", "Battery", …
  std::string online;  // "1" when a mains or USB supply delivers power
  std::string status;  // "Charging", "Discharging", "Full", … of a battery
  std::string scope;   // "Device" for a mouse's or keyboard's own battery
};

// The supplies (folders) under `folder`, at most 64; a supply whose files cannot be
// read keeps them empty. None when the folder is missing.
std::vector<PowerSupply> read_power_supplies(const std::filesystem::path& folder);

// GetSystemPowerStatus's AC line status: online when a mains or USB supply
// is, else offline when a battery of the machine discharges, else unknown.
std::uint8_t ac_line_status_of(const std::vector<PowerSupply>& supplies);

}  // namespace platform::linux_x11
