#include "cloud/cloud_session.hpp"

#include "base/json_record.hpp"

namespace cloud {

namespace {

bool token_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~' || c == '+' || c == '/';
}

}  // namespace

bool valid_session_token(const CloudSession& session) {
  if (session.account_id.empty() || session.session_secret.empty()) return false;
  const std::string& token = session.session_token;
  if (token.size() > kMaxSessionTokenBytes) return false;
  std::size_t end = token.size();
  while (end > 0 && token[end - 1] == '=') --end;
  if (end == 0 || token.size() - end > 2) return false;
  for (std::size_t i = 0; i < end; ++i)
    if (!token_character(token[i])) return false;
  return true;
}

base::Result<CloudSession> read_cloud_session(const base::Json& value) {
  using Answer = base::Result<CloudSession>;
  auto record = base::JsonRecord::open(value, 3);
  if (!record) return Answer::failure("not a session");
  CloudSession session;
  record->required(0, "accountId", base::read_string, session.account_id);
  record->required(1, "sessionToken", base::read_string, session.session_token);
  record->required(2, "sessionSecret", base::read_string, session.session_secret);
  // The refusal's own wording would quote the value it refused.
  if (record->failed()) return Answer::failure("unreadable `" + record->refusal().member + "`");
  return session;
}

base::Json cloud_session_json(const CloudSession& session) {
  base::Json out = base::Json::object();
  out["accountId"] = session.account_id;
  out["sessionToken"] = session.session_token;
  out["sessionSecret"] = session.session_secret;
  return out;
}

}  // namespace cloud
