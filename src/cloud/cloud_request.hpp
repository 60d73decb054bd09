#pragma once
// A page's cloud request as it arrives, and the reply it gets back.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/json.hpp"
#include "base/result.hpp"

namespace cloud {

enum class SessionRequirement { none, required };

// What an uploaded work is: "fish" or "plant", its name, and its
// metadata object (checked by the route table).
struct WorkMetadata {
  std::string kind;
  std::string name;
  base::Json meta;
};

struct CloudRequest {
  std::string method;
  std::string path;  // query included
  SessionRequirement session = SessionRequirement::none;
  std::optional<std::string> expected_account_id;
  std::optional<base::Json> body;  // absent or null: none
  std::optional<std::string> content_type;
  std::optional<WorkMetadata> work_metadata;
  std::optional<std::string> if_match;
};

// By key (any other key refused), or as an array of the values in the
// order of the members above. Only the kinds are checked here; the route
// table checks the rest.
base::Result<CloudRequest> read_cloud_request(const base::Json& value);

struct CloudResponse {
  unsigned status = 0;
  base::Json data;
};

// {"status", "data"}.
base::Json cloud_response_json(const CloudResponse& response);
// The same as compact text.
std::string serialize_cloud_response(const CloudResponse& response);

// 1 to 128 ASCII letters, digits, "-" and "_": a work or request id.
bool valid_identifier(std::string_view text);

// Letters, digits and -_.!~*'() kept; every other byte as "%" and two
// upper-case hexadecimal digits.
std::string escape_uri_component(std::string_view text);

}  // namespace cloud
