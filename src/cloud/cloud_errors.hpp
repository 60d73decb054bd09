#pragma once
// The cloud's error texts, every one: what a cloud command answers with
// when it has no reply to hand back, and the codes a reply outside 2xx
// falls back to when its body names none of its own.
namespace cloud {

inline constexpr const char* kCloudDisabled = "cloud_disabled";
inline constexpr const char* kCloudRequestFailed = "cloud_request_failed";
inline constexpr const char* kInvalidCloudRequest = "invalid_cloud_request";
inline constexpr const char* kCloudSignedOut = "cloud_signed_out";
inline constexpr const char* kNoSession = "no_session";
inline constexpr const char* kStaleCloudSession = "stale_cloud_session";
inline constexpr const char* kCloudOffline = "cloud_offline";
inline constexpr const char* kCloudTransportFailed = "cloud_transport_failed";
// The credentials file, its seal, its reader or the generator failed.
inline constexpr const char* kCloudStorageUnavailable = "cloud_storage_unavailable";
// A 2xx reply that is not what its route gives, or whose snapshot's
// signature does not verify.
inline constexpr const char* kInvalidCloudResponse = "invalid_cloud_response";
inline constexpr const char* kInvalidCloudSnapshot = "invalid_cloud_snapshot";

// The code of an error reply without a usable one: 401, 426, any other.
inline constexpr const char* kUnauthorizedCode = "unauthorized";
inline constexpr const char* kUpgradeRequiredCode = "upgrade_required";
inline constexpr const char* kCloudHttpErrorCode = "cloud_http_error";

}  // namespace cloud
