#include "base/strict_json.hpp"

#include <set>
#include <vector>

#include "base/short_text.hpp"

namespace base {
namespace {

// How much of the token the parser stopped at a reason may quote.
constexpr std::size_t kShownTokenBytes = 48;

// Builds the value through the library's own DOM builder and keeps, beside
// it, the set of keys seen in each open object. The library's parser keeps
// its own stack, so the depth is checked here before any value is nested.
class StrictSax : public nlohmann::detail::json_sax_dom_parser<Json> {
  using Base = nlohmann::detail::json_sax_dom_parser<Json>;

 public:
  explicit StrictSax(Json& root) : Base(root, false) {}

  bool start_object(std::size_t n) {
    if (!enter()) return false;
    keys_.emplace_back();
    return Base::start_object(n);
  }
  bool end_object() {
    keys_.pop_back();
    --depth_;
    return Base::end_object();
  }
  bool start_array(std::size_t n) {
    if (!enter()) return false;
    return Base::start_array(n);
  }
  bool end_array() {
    --depth_;
    return Base::end_array();
  }
  bool key(Json::string_t& k) {
    if (!keys_.back().insert(k).second) {
      refusal_ = "duplicate key " + compact_json(Json(cut_text(k, kShownTokenBytes)));
      return false;
    }
    return Base::key(k);
  }
  bool parse_error(std::size_t, const std::string& token, const nlohmann::detail::exception& ex) {
    // The library quotes the whole token it stopped at: a long one is cut.
    std::string reason = ex.what();
    if (token.size() > kShownTokenBytes) {
      if (auto at = reason.find(token); at != std::string::npos)
        reason.replace(at, token.size(), cut_text(token, kShownTokenBytes));
    }
    refusal_ = std::move(reason);
    return false;
  }

  const std::string& refusal() const { return refusal_; }

 private:
  bool enter() {
    if (++depth_ <= kMaxJsonDepth) return true;
    refusal_ = "nesting deeper than " + std::to_string(kMaxJsonDepth);
    return false;
  }

  std::size_t depth_ = 0;
  std::vector<std::set<std::string>> keys_;
  std::string refusal_;
};

// What the library's parser would not refuse on its own.
std::optional<std::string> refused_bytes(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) return "a byte-order mark at the start";
  if (auto at = text.find('\0'); at != std::string_view::npos) return "a NUL byte at offset " + std::to_string(at);
  return std::nullopt;
}

}  // namespace

std::optional<Json> parse_strict_json(std::string_view text, std::string* error) {
  if (auto refusal = refused_bytes(text)) {
    if (error) *error = *refusal;
    return std::nullopt;
  }
  Json root;
  StrictSax sax(root);
  const bool ok = Json::sax_parse(text.begin(), text.end(), &sax, nlohmann::detail::input_format_t::json, true);
  if (!ok) {
    if (error) *error = sax.refusal();
    return std::nullopt;
  }
  return root;
}

}  // namespace base
