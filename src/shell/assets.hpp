#pragma once
// Serving the embedded assets: the lookup rules, decompression, content
// types and the page policy. Both shell backends answer every request
// through serve_asset.
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "shell/context.hpp"

namespace shell {

// The entry a request path selects. `path` is the URL path with its leading
// "/" and without query or fragment. Tried in turn: the path itself ("" and
// "/" mean "/index.html"), path + ".html", path + "/index.html", and last
// the tank page "/index.html". Only ever a table entry; nullptr only when
// the table has no "/index.html" either.
const Asset* find_asset(const AssetTable& table, std::string_view path);

// The exact entry for `key`, or nullptr.
const Asset* find_exact(const AssetTable& table, std::string_view key);

// The asset's bytes; fails on a corrupt entry or one whose size differs
// from the recorded raw size.
base::Result<std::string> decompress_asset(const Asset& asset);

// MIME type by extension (case-insensitive); text types carry
// "; charset=utf-8"; unknown is "application/octet-stream".
std::string content_type_for(std::string_view path);

// The Content-Security-Policy of an HTML page: the configured directives
// joined by "; ", with the table's script hashes and the page's inline
// hashes added to script-src (each source once).
std::string page_policy(const Context& context, const Asset& page);

struct AssetResponse {
  int status = 200;
  std::string content_type;
  std::string body;
  std::string content_security_policy;  // HTML pages only, else empty
};

AssetResponse serve_asset(const Context& context, std::string_view path);

}  // namespace shell
