/*
 * Reads and writes the stored credentials record as JSON, and makes and checks the device id in
 * it. Reading passes the id through valid_device_id and the session through valid_session_token,
 * so one bad member refuses the whole record; the positions used for reading follow the key order
 * used for writing.
 */
#include "cloud/credentials.hpp"

#include "base/hex.hpp"
#include "base/json_record.hpp"

namespace cloud {

namespace {

bool lower_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

base::Result<std::string> read_device_id(const base::Json& value) {
  if (!value.is_string() || !valid_device_id(value.get_ref<const std::string&>()))
    return base::Result<std::string>::failure("not a version-4 identifier");
  return value.get<std::string>();
}

base::Result<CloudSession> read_stored_session(const base::Json& value) {
  // A readable session in the wrong form is a refusal here, not an absent session, so the record
  // does not pass for a signed-out one.
  auto session = read_cloud_session(value);
  if (session && !valid_session_token(session.value())) return base::Result<CloudSession>::failure("not a session");
  return session;
}

}  // namespace

bool valid_device_id(std::string_view text) {
  if (text.size() != 36) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? text[i] != '-' : !lower_hex_digit(text[i])) return false;
  }
  // Counting the dashes, index 14 opens the third group and 19 the fourth.
  return text[14] == '4' && (text[19] == '8' || text[19] == '9' || text[19] == 'a' || text[19] == 'b');
}

std::string device_id_from_bytes(std::array<std::uint8_t, 16> bytes) {
  // Byte 6 keeps its low four bits and byte 8 its low six: 0xAB becomes 0x4B and 0xFF becomes
  // 0xBF, which puts the "4" and the "b" where valid_device_id looks for them.
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
  const std::string hex = base::hex_lower_16(bytes);
  return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) + "-" +
         hex.substr(20);
}

base::Result<Credentials> read_credentials(const base::Json& value) {
  using Answer = base::Result<Credentials>;
  auto record = base::JsonRecord::open(value, 4);
  if (!record) return Answer::failure("not a credentials record");
  Credentials out;
  record->required(0, "device_id", read_device_id, out.device_id);
  out.session = record->optional<CloudSession>(1, "session", read_stored_session);
  out.email = record->optional<std::string>(2, "email", base::read_string);
  record->defaulted(3, "reauth_required", base::read_boolean, out.reauth_required);
  if (record->failed()) return Answer::failure("unreadable `" + record->refusal().member + "`");
  return out;
}

std::string credentials_json(const Credentials& credentials) {
  base::Json out = base::Json::object();
  out["device_id"] = credentials.device_id;
  out["session"] = credentials.session ? cloud_session_json(*credentials.session) : base::Json(nullptr);
  out["email"] = credentials.email ? base::Json(*credentials.email) : base::Json(nullptr);
  out["reauth_required"] = credentials.reauth_required;
  return base::compact_json(out);
}

}  // namespace cloud
