#include "base/strict_json.hpp"

#include <set>
#include <vector>

namespace base {
namespace {

// Builds the value through the library's own DOM builder and keeps, beside
// it, the set of keys seen in each open object.
class StrictSax : public nlohmann::detail::json_sax_dom_parser<Json> {
  using Base = nlohmann::detail::json_sax_dom_parser<Json>;

 public:
  explicit StrictSax(Json& root) : Base(root, false) {}

  bool start_object(std::size_t n) {
    keys_.emplace_back();
    return Base::start_object(n);
  }
  bool end_object() {
    keys_.pop_back();
    return Base::end_object();
  }
  bool key(Json::string_t& k) {
    if (!keys_.back().insert(k).second) {
      duplicate_ = k;
      return false;
    }
    return Base::key(k);
  }
  bool parse_error(std::size_t pos, const std::string& token, const nlohmann::detail::exception& ex) {
    reason_ = ex.what();
    (void)pos;
    (void)token;
    return false;
  }

  const std::optional<std::string>& duplicate() const { return duplicate_; }
  const std::string& reason() const { return reason_; }

 private:
  std::vector<std::set<std::string>> keys_;
  std::optional<std::string> duplicate_;
  std::string reason_;
};

}  // namespace

std::optional<Json> parse_strict_json(std::string_view text, std::string* error) {
  Json root;
  StrictSax sax(root);
  const bool ok = Json::sax_parse(text.begin(), text.end(), &sax, nlohmann::detail::input_format_t::json, true);
  if (!ok) {
    if (error) *error = sax.duplicate() ? "duplicate key \"" + *sax.duplicate() + "\"" : sax.reason();
    return std::nullopt;
  }
  return root;
}

}  // namespace base
