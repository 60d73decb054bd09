/*
 * Reads a signed snapshot out of a reply and checks that it may be used with a given session.
 * read_signed_snapshot only parts the payload from the signature; its result proves nothing until
 * verify_signed_snapshot accepts it. That call checks the version and the Ed25519 signature first,
 * and only then looks at the account, revision and status. A badly formed record and a failed
 * check give different errors.
 */
#include "cloud/signed_snapshot.hpp"

#include <algorithm>
#include <optional>
#include <string_view>

#include "base/base64.hpp"
#include "base/crypto_bytes.hpp"
#include "base/ed25519.hpp"
#include "base/json_record.hpp"
#include "cloud/canonical_json.hpp"

namespace cloud {

namespace {

// Base64 writes 3 bytes as 4 characters, so the 64 signature bytes take 22 groups, or 88
// characters with padding.
constexpr std::size_t kSignatureChars = 88;
// Below this limit every whole number is held exactly by a double, the number type of JavaScript.
constexpr std::uint64_t kRevisionLimit = 9007199254740992;  // 2^53

// Passes the payload on as it is; its members are not judged until the snapshot is verified.
base::Result<base::Json> read_any(const base::Json& value) { return value; }

const base::Json* member(const base::Json& payload, const char* name) {
  if (!payload.is_object()) return nullptr;
  auto it = payload.find(name);
  return it == payload.end() ? nullptr : &*it;
}

// A JSON integer (never a fraction, not even 2.0) that is not negative.
std::optional<std::uint64_t> whole_number(const base::Json* value) {
  if (!value) return std::nullopt;
  if (value->is_number_unsigned()) return value->get<std::uint64_t>();
  if (value->is_number_integer() && value->get<std::int64_t>() >= 0)
    return static_cast<std::uint64_t>(value->get<std::int64_t>());
  return std::nullopt;
}

std::optional<base::Bytes64> decode_signature(std::string_view text) {
  if (text.size() != kSignatureChars) return std::nullopt;
  const std::optional<std::string> bytes = base::base64_decode(text);
  base::Bytes64 out{};
  // The text length alone does not settle the size: 88 characters can decode to 64, 65 or 66
  // bytes, depending on the padding.
  if (!bytes || bytes->size() != out.size()) return std::nullopt;
  std::copy(bytes->begin(), bytes->end(), out.begin());
  return out;
}

bool known_status(const base::Json* status) {
  if (!status || !status->is_string()) return false;
  const std::string& text = status->get_ref<const std::string&>();
  return text == "active" || text == "challenge" || text == "banned";
}

}  // namespace

base::Result<SignedSnapshot> read_signed_snapshot(const base::Json& value) {
  using Answer = base::Result<SignedSnapshot>;
  auto record = base::JsonRecord::open(value, 2);
  if (!record) return Answer::failure(kInvalidCloudResponse);
  SignedSnapshot out;
  record->required(0, "payload", read_any, out.payload);
  record->required(1, "signature", base::read_string, out.signature);
  // One test covers both members, so `out` must not be used before it.
  if (record->failed()) return Answer::failure(kInvalidCloudResponse);
  return out;
}

base::Status verify_signed_snapshot(const SignedSnapshot& snapshot, const CloudSession& session,
                                    const std::array<std::uint8_t, 32>& snapshot_key) {
  const auto refused = [] { return base::Status::failure(kInvalidCloudSnapshot); };
  const base::Json& payload = snapshot.payload;

  // A missing "v" gives no number, which does not equal 2 and is refused like any other version.
  if (whole_number(member(payload, "v")) != std::optional<std::uint64_t>(2)) return refused();
  const std::optional<base::Bytes64> signature = decode_signature(snapshot.signature);
  if (!signature) return refused();
  // The signature is checked over the payload's canonical text and not over the bytes as received,
  // so a change to that writer changes which snapshots verify.
  const std::optional<std::string> text = canonical_json(payload, CanonicalNumbers::safe_integers);
  if (!text) return refused();
  if (!base::ed25519_verify(snapshot_key, *signature, base::as_bytes(*text))) return refused();

  const base::Json* account = member(payload, "accountId");
  // A valid signature is not enough, as a snapshot signed for another account would pass it. An
  // empty session account is refused outright, so that it cannot match an empty "accountId".
  if (session.account_id.empty() || !account || !account->is_string() ||
      account->get_ref<const std::string&>() != session.account_id)
    return refused();
  const std::optional<std::uint64_t> revision = whole_number(member(payload, "revision"));
  // 9007199254740991 is the highest revision accepted.
  if (!revision || *revision >= kRevisionLimit) return refused();
  if (!known_status(member(payload, "status"))) return refused();
  return base::Status::success();
}

}  // namespace cloud
