#pragma once
// Protection of small secrets for the current user on this machine, the
// Linux stand-in for DPAPI in user scope: a per-user random key kept in a
// private folder seals the bytes, bound to 32 bytes of entropy.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace platform {

inline constexpr const char* kProtectionFailed = "os_key_protection_failed";
inline constexpr const char* kUnprotectFailed = "Tampered";
// The per-user key inside the secret folder.
inline constexpr const char* kUserKeyFileName = "user.key";

enum class SecretDirection { protect, unprotect };

// Protect: the sealed form of `bytes` (the user key is created on first use),
// or "os_key_protection_failed". Unprotect: the original bytes, or "Tampered"
// for a wrong entropy, another user's key, damaged input or a missing key;
// a key file that cannot be read (no permission, not a regular file, a
// link) answers the system's error text.
base::Result<std::string> protect_local_secret(const std::filesystem::path& secret_folder, std::string_view bytes,
                                               std::span<const std::uint8_t, 32> entropy, SecretDirection direction);

// The roaming application-data root joined with "Marevo/local-secret":
// outside the vault folder, so copying that folder carries no key along.
base::Result<std::filesystem::path> default_local_secret_folder();

}  // namespace platform
