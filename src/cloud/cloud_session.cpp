/*
 * Checks the form of a session by peeling the trailing "=" off its token and then testing what is
 * left character by character.
 */
#include "cloud/cloud_session.hpp"

#include <string_view>

namespace cloud {
namespace {

constexpr std::size_t kMaxTokenBytes = 512;
constexpr std::size_t kMaxTokenPadding = 2;

bool token_character(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~' || c == '+' || c == '/';
}

}  // namespace

bool valid_session_token(const CloudSession& session) {
  if (session.account_id.empty() || session.session_secret.empty()) return false;
  std::string_view token = session.session_token;
  if (token.size() > kMaxTokenBytes) return false;
  std::size_t padding = 0;
  while (!token.empty() && token.back() == '=') {
    token.remove_suffix(1);
    ++padding;
  }
  // So "ab==" passes, "ab===" has one too many, "==" leaves nothing, and "a=b" fails below, as "="
  // counts only at the end.
  if (token.empty() || padding > kMaxTokenPadding) return false;
  for (char c : token) {
    if (!token_character(c)) return false;
  }
  return true;
}

}  // namespace cloud
