#pragma once
// The server's signed snapshot of an account, as a reply carries it, and
// the checks it must pass before it reaches a page.
#include <array>
#include <cstdint>
#include <string>

#include "base/json.hpp"
#include "base/result.hpp"
#include "cloud/cloud_errors.hpp"
#include "cloud/cloud_session.hpp"

namespace cloud {

struct SignedSnapshot {
  base::Json payload;
  std::string signature;  // standard base64 of the 64-byte Ed25519 signature
};

// `payload` (any value) and `signature` (a text) by key or as a two-value
// array, or "invalid_cloud_response": a snapshot that cannot be read at
// all is a broken reply, not a failed check.
base::Result<SignedSnapshot> read_signed_snapshot(const base::Json& value);

// In this order: `v` is the integer 2; the signature is 88 characters of
// canonical standard base64 of 64 bytes; the payload has a canonical text
// (whole numbers only); the signature is a strict Ed25519 signature of that
// text by `snapshot_key`; the session has an account and `accountId` is
// it; `revision` is a whole number from 0 to below 2^53; `status` is
// "active", "challenge" or "banned". The first check that fails answers
// "invalid_cloud_snapshot".
base::Status verify_signed_snapshot(const SignedSnapshot& snapshot, const CloudSession& session,
                                    const std::array<std::uint8_t, 32>& snapshot_key);

}  // namespace cloud
