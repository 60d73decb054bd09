#pragma once
// The error strings a cloud command answers with.
namespace cloud {

inline constexpr const char* kCloudDisabled = "cloud_disabled";
inline constexpr const char* kCloudRequestFailed = "cloud_request_failed";
inline constexpr const char* kInvalidCloudRequest = "invalid_cloud_request";
inline constexpr const char* kCloudSignedOut = "cloud_signed_out";
inline constexpr const char* kNoSession = "no_session";
inline constexpr const char* kStaleCloudSession = "stale_cloud_session";
inline constexpr const char* kCloudOffline = "cloud_offline";
inline constexpr const char* kCloudTransportFailed = "cloud_transport_failed";
// "cloud_storage_unavailable", "invalid_cloud_response" and
// "invalid_cloud_snapshot" are kept with the credentials file and the
// snapshot checks that give them.

}  // namespace cloud
