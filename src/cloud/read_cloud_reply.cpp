/*
 * Turns the cloud's reply into the page's answer and, when the session changes, the credentials to
 * save. The status and the route's row choose between three readers: error data, image bytes or
 * JSON. The JSON path takes up a new session first, then verifies the snapshot against the session
 * in use, and only then shapes the data by the row's reply kind. Nothing is saved here: `store` is
 * handed to the caller, and a refused reply leaves it empty, so the stored credentials stay as
 * they were.
 */
#include "cloud/read_cloud_reply.hpp"

#include "base/strict_json.hpp"
#include "cloud/cloud_error_data.hpp"
#include "cloud/cloud_errors.hpp"
#include "cloud/signed_snapshot.hpp"

namespace cloud {
namespace {

ReadReply refuse(const char* error) { return ReadReply{base::Result<CloudResponse>::failure(error), std::nullopt}; }

// The pointer leads into `value`, so it holds only while that value is neither changed nor moved
// from.
const base::Json* member(const base::Json& value, const char* key) {
  if (!value.is_object()) return nullptr;
  auto it = value.find(key);
  return it == value.end() ? nullptr : &*it;
}

// Keeps the device identifier, drops the session and e-mail, and marks that a new sign-in is owed.
Credentials signed_out(const Credentials& stored) {
  return Credentials{stored.device_id, std::nullopt, std::nullopt, true};
}

// Works on one level only; strip_session_secrets calls it for each level below.
void strip_top_level(base::Json& value) {
  if (!value.is_object()) return;
  value.erase("sessionToken");
  value.erase("sessionSecret");
}

// The snapshot handed back: the reply's own, or the reply itself without
// its session members.
struct FoundSnapshot {
  const base::Json* value = nullptr;
  bool is_reply = false;
};

FoundSnapshot find_snapshot(const base::Json& reply) {
  // A "snapshot" member that is null counts as missing, so a "payload" beside it still makes the
  // reply itself the snapshot.
  if (const base::Json* snapshot = member(reply, "snapshot"); snapshot && !snapshot->is_null())
    return {snapshot, false};
  if (member(reply, "payload")) return {&reply, true};
  return {};
}

base::Json account_data(const std::string& account_id, const std::optional<std::string>& email, base::Json snapshot) {
  base::Json data = base::Json::object();
  data["accountId"] = account_id;
  data["email"] = email ? base::Json(*email) : base::Json(nullptr);
  data["snapshot"] = std::move(snapshot);
  return data;
}

// Outside 2xx: the status and the error data. A 401 or 403 that names a
// session error signs a signed request's session out.
ReadReply error_reply(const PreparedRequest& prepared, const CloudHttpReply& reply) {
  base::Json data = cloud_error_data(reply.status, reply.body);
  std::optional<Credentials> store;
  // Both the status and the code must point to the session: a 403 with any other code, or an error
  // on an unsigned request, leaves the credentials alone.
  if ((reply.status == 401 || reply.status == 403) && prepared.session &&
      session_error_code(data["code"].get<std::string>()))
    store = signed_out(prepared.stored);
  return ReadReply{CloudResponse{reply.status, std::move(data)}, std::move(store)};
}

ReadReply image_reply(const CloudHttpReply& reply) {
  if (reply.body.size() > kMaxWorkBytes) return refuse(kInvalidCloudResponse);
  // Built whole: one element at a time costs several times as much.
  base::Json::array_t bytes(reply.body.size());
  // The cast keeps bytes from 128 up positive: 0x89 becomes 137, where a signed char would give
  // -119.
  for (std::size_t i = 0; i < reply.body.size(); ++i) bytes[i] = static_cast<unsigned char>(reply.body[i]);
  return ReadReply{CloudResponse{reply.status, base::Json(std::move(bytes))}, std::nullopt};
}

// Any other 2xx reply is JSON; its snapshot, when it has one or its row
// needs one, verifies with the session in use.
ReadReply json_reply(const PreparedRequest& prepared, const base::Bytes32& snapshot_key, const CloudHttpReply& reply) {
  const CloudRouteRow& row = route_row(prepared.match.route);
  // An empty reply stays null. A row that needs a snapshot then refuses it, while a plain JSON row
  // answers null.
  base::Json body = nullptr;
  if (!reply.body.empty()) {
    auto parsed = base::parse_strict_json(reply.body);
    if (!parsed) return refuse(kInvalidCloudResponse);
    body = std::move(*parsed);
  }
  std::optional<CloudSession> new_session;
  if (row.reply == RouteReply::signed_in) {
    base::Result<CloudSession> read = read_cloud_session(body);
    if (!read || !valid_session_token(read.value())) return refuse(kInvalidCloudResponse);
    new_session = std::move(read.value());
  }
  // At sign-in the snapshot belongs to the session that came in the same reply, so the new one
  // takes precedence over the request's.
  const std::optional<CloudSession>& in_use = new_session ? new_session : prepared.session;

  const FoundSnapshot found = find_snapshot(body);
  if (!found.value && row.snapshot_required) return refuse(kInvalidCloudResponse);
  base::Json snapshot = nullptr;
  if (found.value) {
    base::Result<SignedSnapshot> read = read_signed_snapshot(*found.value);
    // A snapshot that arrives with no session to check it against is refused, even where the row
    // does not need one.
    if (!read || !in_use) return refuse(kInvalidCloudResponse);
    if (!verify_signed_snapshot(read.value(), *in_use, snapshot_key)) return refuse(kInvalidCloudSnapshot);
    // A copy is taken, since `found.value` may point at `body` itself and stripping must not
    // change it.
    snapshot = *found.value;
    if (found.is_reply) strip_top_level(snapshot);
  }

  const Credentials& stored = prepared.stored;
  base::Json data;
  std::optional<Credentials> store;
  switch (row.reply) {
    case RouteReply::signed_in: {
      const base::Json* email = member(body, "email");
      std::optional<std::string> bound;
      if (email && email->is_string()) bound = email->get<std::string>();
      // `new_session` is set whenever this case runs: the same row kind was tested above, and a
      // session that could not be read was refused there.
      data = account_data(new_session->account_id, bound, std::move(snapshot));
      // An e-mail that is missing or not a string is stored as none and does not fail the sign-in.
      // The new session also clears the mark that one is owed.
      store = Credentials{stored.device_id, *new_session, bound, false};
      break;
    }
    case RouteReply::signed_out:
      store = signed_out(stored);
      data = nullptr;
      break;
    case RouteReply::nothing:
      data = nullptr;
      break;
    case RouteReply::stored_account:
      // The account and e-mail come from the stored credentials, not from the reply.
      data = account_data(stored.session->account_id, stored.email, std::move(snapshot));
      break;
    case RouteReply::json:
    case RouteReply::image_bytes:
      // `found.value` may point into `body`, so it must not be used after this move. Image rows do
      // not come this way, as read_cloud_reply sends them to image_reply.
      data = std::move(body);
      break;
  }
  // What reaches a page never carries a token or a secret, however deep.
  strip_session_secrets(data);
  return ReadReply{CloudResponse{reply.status, std::move(data)}, std::move(store)};
}

}  // namespace

void strip_session_secrets(base::Json& value) {
  // Depth is bounded by the strict reader every reply passes through.
  strip_top_level(value);
  if (value.is_object() || value.is_array()) {
    // Iterating an object visits its member values, so objects within arrays and arrays within
    // objects are both reached; other values end the descent.
    for (base::Json& element : value) strip_session_secrets(element);
  }
}

ReadReply read_cloud_reply(const PreparedRequest& prepared, const base::Bytes32& snapshot_key, CloudHttpReply reply) {
  // The status is tested before the row, so a failed image request gives error data and not bytes.
  if (reply.status < 200 || reply.status > 299) return error_reply(prepared, reply);
  if (route_row(prepared.match.route).reply == RouteReply::image_bytes) return image_reply(reply);
  return json_reply(prepared, snapshot_key, reply);
}

}  // namespace cloud
