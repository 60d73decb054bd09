/*
 * Answers a request path from a table of Brotli-compressed assets. serve_asset runs the whole
 * path: find_asset picks the entry, decompress_asset unpacks it in memory, content_type_for names
 * its type and, for HTML, page_policy builds the policy header. Nothing is cached between calls,
 * so every request decompresses its asset again. The lookups are binary searches and rely on the
 * table being sorted by path.
 */
#include "shell/assets.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <memory>
#include <utility>
#include <vector>

namespace shell {
namespace {

constexpr std::string_view kTankPage = "/index.html";

// The name must end the directive or be followed by a space, so "script-src-elem 'self'" does not
// pass for "script-src". The size check comes before the index, which keeps directive[name.size()]
// in range.
bool starts_with_token(std::string_view directive, std::string_view name) {
  return directive.substr(0, name.size()) == name && (directive.size() == name.size() || directive[name.size()] == ' ');
}

// The views point into the caller's text, which must outlive them. Runs of spaces give no empty
// entries.
std::vector<std::string_view> split_spaces(std::string_view text) {
  std::vector<std::string_view> out;
  while (!text.empty()) {
    const auto start = text.find_first_not_of(' ');
    if (start == std::string_view::npos) break;
    text.remove_prefix(start);
    // After the last word find returns npos; clamping it to the size keeps remove_prefix within
    // the text.
    const auto end = std::min(text.find(' '), text.size());
    out.push_back(text.substr(0, end));
    text.remove_prefix(end);
  }
  return out;
}

std::string lower_extension(std::string_view path) {
  // Only the last path segment counts: "/v1.2/readme" has no extension, rather than "2/readme".
  const auto slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos) return {};
  std::string ext(name.substr(dot + 1));
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return ext;
}

struct DecoderDeleter {
  void operator()(BrotliDecoderState* state) const { BrotliDecoderDestroyInstance(state); }
};

}  // namespace

// Needs table.assets in ascending byte order of path, otherwise entries that exist can be missed.
// The result points into the table and lives no longer than it.
const Asset* find_exact(const AssetTable& table, std::string_view key) {
  const auto it = std::lower_bound(table.assets.begin(), table.assets.end(), key,
                                   [](const Asset& a, std::string_view k) { return std::string_view(a.path) < k; });
  if (it != table.assets.end() && std::string_view(it->path) == key) return &*it;
  return nullptr;
}

const Asset* find_asset(const AssetTable& table, std::string_view path) {
  std::string key;
  if (path.empty() || path.front() != '/') key = "/";
  key += path;
  if (key == "/") return find_exact(table, kTankPage);
  if (const Asset* a = find_exact(table, key)) return a;
  // A directory path with its slash asks for the folder's page directly.
  if (key.back() == '/') {
    // "/docs/" tries "/docs/index.html" and then falls back to the tank page; "/docs/.html" is not
    // tried.
    if (const Asset* a = find_exact(table, key + "index.html")) return a;
    return find_exact(table, kTankPage);
  }
  if (const Asset* a = find_exact(table, key + ".html")) return a;
  if (const Asset* a = find_exact(table, key + "/index.html")) return a;
  return find_exact(table, kTankPage);
}

base::Result<std::string> decompress_asset(const Asset& asset) {
  std::unique_ptr<BrotliDecoderState, DecoderDeleter> state(BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
  if (!state) return base::Result<std::string>::failure("out of memory decompressing " + std::string(asset.path));
  // The buffer has exactly the recorded size and the input is complete, so one decoder call
  // settles the outcome, and each result other than success means a bad entry.
  std::string out(asset.raw_size, '\0');
  std::size_t avail_in = asset.size;
  const std::uint8_t* next_in = asset.data;
  std::size_t avail_out = out.size();
  auto* next_out = reinterpret_cast<std::uint8_t*>(out.data());
  const BrotliDecoderResult result =
      BrotliDecoderDecompressStream(state.get(), &avail_in, &next_in, &avail_out, &next_out, nullptr);
  const std::string what = "embedded asset " + std::string(asset.path);
  switch (result) {
    case BROTLI_DECODER_RESULT_SUCCESS:
      // The decoder lowers avail_out as it writes: with 100 bytes recorded and 90 produced, 10 are
      // left and the entry is refused.
      if (avail_out != 0) return base::Result<std::string>::failure(what + " is shorter than recorded");
      if (avail_in != 0) return base::Result<std::string>::failure(what + " has data after its end");
      return out;
    case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
      return base::Result<std::string>::failure(what + " is longer than recorded");
    case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:
      return base::Result<std::string>::failure(what + " is truncated");
    case BROTLI_DECODER_RESULT_ERROR:
      break;
  }
  return base::Result<std::string>::failure(
      what + " is corrupt: " + BrotliDecoderErrorString(BrotliDecoderGetErrorCode(state.get())));
}

std::string content_type_for(std::string_view path) {
  // Keep the array size equal to the number of rows. A spare row would be an empty pair, which
  // matches a path without extension and returns an empty type instead of the fallback.
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 22> kTypes{{
      {"html", "text/html; charset=utf-8"},
      {"htm", "text/html; charset=utf-8"},
      {"js", "text/javascript; charset=utf-8"},
      {"mjs", "text/javascript; charset=utf-8"},
      {"css", "text/css; charset=utf-8"},
      {"txt", "text/plain; charset=utf-8"},
      {"json", "application/json"},
      {"svg", "image/svg+xml"},
      {"png", "image/png"},
      {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},
      {"webp", "image/webp"},
      {"gif", "image/gif"},
      {"ico", "image/x-icon"},
      {"gltf", "model/gltf+json"},
      {"glb", "model/gltf-binary"},
      {"bin", "application/octet-stream"},
      {"wasm", "application/wasm"},
      {"woff2", "font/woff2"},
      {"woff", "font/woff"},
      {"ktx2", "image/ktx2"},
      {"map", "application/json"},
  }};
  const std::string ext = lower_extension(path);
  for (const auto& [e, type] : kTypes)
    if (e == ext) return std::string(type);
  return "application/octet-stream";
}

std::string page_policy(const Context& context, const Asset& page) {
  std::vector<std::string_view> hashes(context.assets.script_hashes.begin(), context.assets.script_hashes.end());
  // A null inline_script_hashes means the page has none.
  for (std::string_view h : split_spaces(page.inline_script_hashes ? page.inline_script_hashes : ""))
    hashes.push_back(h);
  std::string policy;
  for (const std::string& directive : context.csp_directives) {
    if (!policy.empty()) policy += "; ";
    policy += directive;
    // Hashes go only into a script-src directive; the other directives are copied unchanged, and
    // without a script-src no hash is added.
    if (!starts_with_token(directive, "script-src")) continue;
    // Starts with the sources already in the directive and grows with each one added. "script-src
    // 'self'" with hashes A, B, A becomes "script-src 'self' A B".
    std::vector<std::string_view> present = split_spaces(directive);
    for (std::string_view h : hashes) {
      if (std::find(present.begin(), present.end(), h) != present.end()) continue;
      policy += ' ';
      policy += h;
      present.push_back(h);
    }
  }
  return policy;
}

AssetResponse serve_asset(const Context& context, std::string_view path) {
  const Asset* asset = find_asset(context.assets, path);
  if (!asset) return {404, "text/plain; charset=utf-8", "not found", ""};
  base::Result<std::string> body = decompress_asset(*asset);
  if (!body) return {500, "text/plain; charset=utf-8", body.error(), ""};
  // The type follows the entry found, not the requested path: "/help" answered by "/help.html" is
  // HTML, and so is an unknown "/x.png" that fell back to the tank page.
  AssetResponse response{200, content_type_for(asset->path), std::move(body.value()), ""};
  // BrowserApp::on_asset inserts the bridge script only where this policy is not empty, so the
  // field decides more than a header.
  if (response.content_type.starts_with("text/html")) response.content_security_policy = page_policy(context, *asset);
  return response;
}

}  // namespace shell
