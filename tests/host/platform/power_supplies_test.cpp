/*
 * Checks the two steps that lead to the AC line status: reading a folder tree of power supplies
 * into records, and judging the status from those records. The first test feeds records straight
 * to the judgement; the second builds a tree in a scratch folder, reads it and passes the result
 * on.
 */
#include "platform/linux/power_supplies.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "platform/session_state.hpp"
#include "support/scratch_folder.hpp"

namespace platform::linux_x11 {
namespace {

void write(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path) << text;
}

TEST(PowerSupplies, MainsOnlineElseADischargingBatteryElseUnknown) {
  // A supply's fields are type, online, status and scope, in that order. Mains that are off do not
  // prove battery power: with a full battery the answer stays unknown, since offline needs a
  // discharging battery that is not a device's own.
  struct Case {
    const char* what;
    std::vector<PowerSupply> supplies;
    std::uint8_t expected;
  } cases[] = {
      {"no supplies (a desktop)", {}, kAcUnknown},
      {"mains on", {{"Mains", "1", "", ""}, {"Battery", "", "Discharging", "System"}}, kAcOnline},
      {"USB-C on", {{"USB", "1", "", ""}, {"Battery", "", "Charging", ""}}, kAcOnline},
      {"unplugged", {{"Mains", "0", "", ""}, {"Battery", "", "Discharging", ""}}, kAcOffline},
      {"only a battery, discharging", {{"Battery", "", "Discharging", ""}}, kAcOffline},
      {"mains off, battery full", {{"Mains", "0", "", ""}, {"Battery", "", "Full", ""}}, kAcUnknown},
      {"a wireless mouse's battery", {{"Battery", "", "Discharging", "Device"}}, kAcUnknown},
  };
  for (const Case& c : cases) EXPECT_EQ(ac_line_status_of(c.supplies), c.expected) << c.what;
}

TEST(PowerSupplies, ReadsEachSuppliesFirstLinesAndOnlyRegularFiles) {
  test_support::ScratchFolder folder;
  write(folder / "AC" / "type", "Mains\n");
  write(folder / "AC" / "online", "0\n");
  write(folder / "BAT0" / "type", "Battery\n");
  write(folder / "BAT0" / "status", "Discharging\nextra\n");
  write(folder / "BAT0" / "scope", "System\n");
  // A FIFO is neither read nor waited on; a link to another file is refused.
  write(folder / "BAT1" / "type", "Battery\n");
  ASSERT_EQ(::mkfifo((folder / "BAT1" / "status").c_str(), 0600), 0);
  write(folder / "elsewhere", "1\n");
  write(folder / "USB" / "type", "USB\n");
  std::filesystem::create_symlink(folder / "elsewhere", folder / "USB" / "online");
  write(folder / "huge" / "type", std::string(5000, 'M'));

  auto supplies = read_power_supplies(folder.path());
  // Folder order is unspecified. The two batteries still compare equal here, so the lookups below
  // go by type and status.
  std::sort(supplies.begin(), supplies.end(),
            [](const PowerSupply& a, const PowerSupply& b) { return a.type < b.type; });
  ASSERT_EQ(supplies.size(), 5u);  // the stray file is no supply
  auto find = [&](const std::string& type, const std::string& status) {
    for (const PowerSupply& s : supplies)
      if (s.type == type && s.status == status) return s;
    ADD_FAILURE() << type << " " << status;
    return PowerSupply{};
  };
  EXPECT_EQ(find("Mains", "").online, "0");
  EXPECT_EQ(find("Battery", "Discharging").scope, "System");
  // Called for its check alone: BAT1 must be listed, with an empty status because of the FIFO.
  find("Battery", "");
  EXPECT_EQ(find("USB", "").online, "");
  // Following the USB link would have read "1" and made this online.
  EXPECT_EQ(ac_line_status_of(supplies), kAcOffline);
  EXPECT_TRUE(read_power_supplies(folder / "missing").empty());
}

}  // namespace
}  // namespace platform::linux_x11
