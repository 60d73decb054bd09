#include "platform/linux/power_supplies.hpp"

#include <system_error>

#include "platform/files.hpp"
#include "platform/session_state.hpp"

namespace platform::linux_x11 {
namespace {

constexpr std::size_t kMaxSupplies = 64;
// A sysfs attribute never holds more than a page.
constexpr std::size_t kAttributeLimit = 4096;

// The file's first line; empty when it is missing, too long or not a
// regular file.
std::string attribute(const std::filesystem::path& supply, const char* name) {
  ReadOptions options;
  options.follow_links = false;
  auto text = read_file_limited(supply / name, kAttributeLimit, options);
  if (!text || !text.value()) return {};
  std::string value = std::move(*text.value());
  if (auto end = value.find('\n'); end != std::string::npos) value.resize(end);
  return value;
}

}  // namespace

std::vector<PowerSupply> read_power_supplies(const std::filesystem::path& folder) {
  std::vector<PowerSupply> supplies;
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec);
  for (const std::filesystem::directory_iterator end; !ec && it != end && supplies.size() < kMaxSupplies;
       it.increment(ec)) {
    const std::filesystem::path supply = it->path();
    std::error_code kind;
    if (supply.filename().string().starts_with('.') || !it->is_directory(kind)) continue;
    supplies.push_back({attribute(supply, "type"), attribute(supply, "online"), attribute(supply, "status"),
                        attribute(supply, "scope")});
  }
  return supplies;
}

std::uint8_t ac_line_status_of(const std::vector<PowerSupply>& supplies) {
  bool discharging = false;
  for (const PowerSupply& s : supplies) {
    if ((s.type == "Mains" || s.type == "USB") && s.online == "1") return kAcOnline;
    // A wireless mouse's battery says nothing of the machine's power.
    if (s.type == "Battery" && s.scope != "Device" && s.status == "Discharging") discharging = true;
  }
  return discharging ? kAcOffline : kAcUnknown;
}

}  // namespace platform::linux_x11
