/*
 * Checks how packed page files are found, unpacked and served. The tests build small tables of
 * brotli-compressed entries in memory and pass them through the lookup, decompression, content
 * type and policy functions one at a time, then through serve_asset, which combines them into a
 * response. Table entries hold bare pointers into strings owned by the fixture, so a fixture has
 * to outlive its table and any entry taken from it. Broken entries are made by changing the bytes
 * or the recorded size, and must give an error instead of a wrong body.
 */
#include "shell/assets.hpp"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>
#include <utility>
#include <vector>

namespace {

std::string brotli(const std::string& raw) {
  // The output gets the encoder's worst-case size and some room to spare. `size` carries the
  // capacity in and the written length out, and the resize below cuts the string to that length.
  std::string out(BrotliEncoderMaxCompressedSize(raw.size()) + 16, '\0');
  std::size_t size = out.size();
  const bool ok = BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, raw.size(),
                                        reinterpret_cast<const std::uint8_t*>(raw.data()), &size,
                                        reinterpret_cast<std::uint8_t*>(out.data()));
  // ASSERT_TRUE cannot be used here, because it returns without a value and this function returns
  // a string.
  EXPECT_TRUE(ok);
  out.resize(size);
  return out;
}

// A table built the way the generator builds one: sorted by path, each
// file compressed on its own.
struct FixtureTable {
  // Deques, because push_back leaves their existing elements in place. In a growing vector the
  // strings would move, and the pointers already stored in `assets` would dangle. A copied
  // FixtureTable would still point into the original's strings; site() avoids that by constructing
  // its result in place.
  std::deque<std::string> paths, blobs, hashes;
  std::vector<shell::Asset> assets;
  shell::AssetTable table;

  struct File {
    std::string path, raw, inline_hashes;
  };

  explicit FixtureTable(std::vector<File> files) {
    // Sorting here lets the tests list their files in any order.
    std::sort(files.begin(), files.end(), [](const File& a, const File& b) { return a.path < b.path; });
    for (const File& f : files) {
      paths.push_back(f.path);
      blobs.push_back(brotli(f.raw));
      hashes.push_back(f.inline_hashes);
      // The two sizes differ in meaning: first the compressed length of the blob, then the length
      // of the raw content that decompression has to reproduce.
      assets.push_back({paths.back().c_str(), reinterpret_cast<const std::uint8_t*>(blobs.back().data()),
                        blobs.back().size(), f.raw.size(), hashes.back().c_str()});
    }
    // Assigned after the loop, when the entries are complete; a later change to `assets` needs
    // this assignment again, as the corrupt-entry serving test does.
    table.assets = assets;
  }
};

// Covers the shapes the lookup tells apart: a root page, a page reachable without its extension, a
// folder with an index, a folder without one, and an empty file. The tank page alone carries an
// inline script hash, which makes its policy recognisable.
FixtureTable site() {
  return FixtureTable({
      {"/index.html", "<!doctype html><title>tank</title>", "'sha256-TANK'"},
      {"/panel.html", "<!doctype html><title>studio</title>", ""},
      {"/dir/index.html", "<p>dir</p>", ""},
      {"/app.js", "export const app = 1;\n", ""},
      {"/fish-lab/ink-catalog.js", "export const inks = [];\n", ""},
      {"/empty.txt", "", ""},
  });
}

// Turns a missing entry into a printable text, so hits and misses fit the same string comparison.
std::string found_path(const shell::AssetTable& table, std::string_view request) {
  const shell::Asset* a = shell::find_asset(table, request);
  return a ? a->path : "<none>";
}

TEST(AssetsLookup, FollowsTheFallbackRules) {
  const FixtureTable fixture = site();
  // A request can match exactly, with ".html" added, or as a folder holding index.html; otherwise
  // it gets the tank page. So "/dir/index" finds "/dir/index.html" by its extension, while
  // "/panel/" does not find "/panel.html", because the slash makes it a folder. A missing script
  // such as "/nothing.js" also gets the tank page.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/panel", "/panel.html"},
      {"/panel.html", "/panel.html"},
      {"/app.js", "/app.js"},
      {"/fish-lab/ink-catalog.js", "/fish-lab/ink-catalog.js"},
      {"/", "/index.html"},
      {"", "/index.html"},
      {"/dir", "/dir/index.html"},
      {"/dir/", "/dir/index.html"},
      {"/nothing", "/index.html"},
      {"/nothing.js", "/index.html"},
      // The folder has files but no page of its own.
      {"/fish-lab", "/index.html"},
      {"/fish-lab/", "/index.html"},
      // Lookups are exact: no case folding, no stripping.
      {"/PANEL", "/index.html"},
      {"/Panel.html", "/index.html"},
      {"/panel/", "/index.html"},
      {"/panel.html/", "/index.html"},
      {"/app", "/index.html"},
      {"/app.js?x=1", "/index.html"},
      {"/app.js ", "/index.html"},
      // Paths that climb or double up select nothing outside the table.
      {"/../panel.html", "/index.html"},
      {"/dir/../panel.html", "/index.html"},
      {"/../../etc/passwd", "/index.html"},
      {"//panel.html", "/index.html"},
      {"/./panel.html", "/index.html"},
      {"/dir/index", "/dir/index.html"},
      // The window record names its page without the slash.
      {"index.html", "/index.html"},
      {"panel", "/panel.html"},
  };
  for (const auto& [request, expected] : cases) {
    EXPECT_EQ(found_path(fixture.table, request), expected) << "request \"" << request << "\"";
  }
  // A NUL inside the path is part of it, never an end.
  EXPECT_EQ(found_path(fixture.table, std::string_view("/panel.html\0.js", 15)), "/index.html");
}

TEST(AssetsLookup, WithoutATankPageUnknownPathsFindNothing) {
  // Without "/index.html" the last fallback has nothing to return, but adding the extension still
  // works.
  const FixtureTable fixture({{"/panel.html", "studio", ""}, {"/a.js", "1", ""}});
  EXPECT_EQ(found_path(fixture.table, "/panel"), "/panel.html");
  EXPECT_EQ(found_path(fixture.table, "/"), "<none>");
  EXPECT_EQ(found_path(fixture.table, "/missing"), "<none>");

  const FixtureTable empty({});
  EXPECT_EQ(found_path(empty.table, "/index.html"), "<none>");
}

TEST(AssetsDecompress, RoundTripsEveryEntry) {
  const FixtureTable fixture = site();
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"/app.js", "export const app = 1;\n"},
      {"/panel.html", "<!doctype html><title>studio</title>"},
      {"/empty.txt", ""},
  };
  for (const auto& [path, raw] : expected) {
    const shell::Asset* a = shell::find_exact(fixture.table, path);
    ASSERT_NE(a, nullptr) << path;
    const base::Result<std::string> body = shell::decompress_asset(*a);
    ASSERT_TRUE(body.ok()) << body.error();
    EXPECT_EQ(body.value(), raw);
  }
  // Binary content with NULs and high bytes survives.
  std::string binary;
  // 131 is odd, so any 256 consecutive steps run through all 256 byte values, starting with NUL at
  // i = 0.
  for (int i = 0; i < 70000; ++i) binary.push_back(static_cast<char>((i * 131) % 256));
  const FixtureTable bin({{"/m.bin", binary, ""}});
  const base::Result<std::string> body = shell::decompress_asset(bin.assets[0]);
  ASSERT_TRUE(body.ok()) << body.error();
  EXPECT_EQ(body.value(), binary);
}

TEST(AssetsDecompress, RefusesCorruptEntries) {
  const std::string raw(5000, 'x');
  // Unpacks to 5000 + 4 = 5004 bytes, the figure the recorded sizes below are measured against.
  const std::string good = brotli(raw + "tail");
  const auto bytes = [](const std::string& s) { return reinterpret_cast<const std::uint8_t*>(s.data()); };
  const std::string garbage = "this is not brotli at all, not even close";
  const std::string truncated = good.substr(0, good.size() / 2);
  const std::string trailing = good + "junk";
  struct Case {
    const char* name;
    const std::string* data;
    std::size_t raw_size;
  };
  // Truncated and trailing data record the correct 5004 bytes, so the damaged stream itself must
  // be noticed. The two size cases use an intact stream and record 5000 and 5005, one too small
  // and one too large.
  const std::vector<Case> cases = {
      {"garbage", &garbage, raw.size()},
      {"truncated", &truncated, raw.size() + 4},
      {"longer than recorded", &good, raw.size()},
      {"shorter than recorded", &good, raw.size() + 5},
      {"data after the end", &trailing, raw.size() + 4},
  };
  for (const Case& c : cases) {
    const shell::Asset asset{"/broken.js", bytes(*c.data), c.data->size(), c.raw_size, ""};
    const base::Result<std::string> body = shell::decompress_asset(asset);
    EXPECT_FALSE(body.ok()) << c.name;
    if (!body.ok()) {
      // The message has to name the entry, so that a failure can be traced to its file.
      EXPECT_NE(body.error().find("/broken.js"), std::string::npos) << body.error();
    }
  }
  // No data at all is an error even with a raw size of 0. The empty file in site() differs: its
  // blob is a valid compressed stream that unpacks to nothing.
  const shell::Asset nothing{"/none", nullptr, 0, 0, ""};
  EXPECT_FALSE(shell::decompress_asset(nothing).ok());
}

TEST(AssetsContentType, FollowsTheExtension) {
  // What counts is the text after the last dot of the last path segment, in any letter case.
  // "/archive.tar.gz" is therefore judged by "gz", and the dot in "/dir.js/readme" belongs to a
  // folder. Unknown, empty or missing extensions give the general binary type.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/index.html", "text/html; charset=utf-8"},
      {"/app.js", "text/javascript; charset=utf-8"},
      {"/m.mjs", "text/javascript; charset=utf-8"},
      {"/style.css", "text/css; charset=utf-8"},
      {"/notes.txt", "text/plain; charset=utf-8"},
      {"/data.json", "application/json"},
      {"/logo.svg", "image/svg+xml"},
      {"/fish.png", "image/png"},
      {"/a.jpg", "image/jpeg"},
      {"/a.jpeg", "image/jpeg"},
      {"/assets/models/rock/textures/rock.webp", "image/webp"},
      {"/a.gif", "image/gif"},
      {"/favicon.ico", "image/x-icon"},
      {"/assets/models/rock/rock.gltf", "model/gltf+json"},
      {"/assets/models/bottles/t6_soulflame.glb", "model/gltf-binary"},
      {"/assets/models/rock/rock.bin", "application/octet-stream"},
      {"/decoder.wasm", "application/wasm"},
      {"/font.woff2", "font/woff2"},
      {"/tex.ktx2", "image/ktx2"},
      {"/PAGE.HTML", "text/html; charset=utf-8"},
      {"/vendor/three/LICENSE", "application/octet-stream"},
      {"/archive.tar.gz", "application/octet-stream"},
      {"/dir.js/readme", "application/octet-stream"},
      {"/trailing.", "application/octet-stream"},
      {"", "application/octet-stream"},
  };
  for (const auto& [path, type] : cases) EXPECT_EQ(shell::content_type_for(path), type) << path;
}

shell::Context policy_context(const shell::AssetTable& table) {
  shell::Context context;
  context.assets = table;
  // These hashes apply to the whole table and are set on the context's own table, so the fixture
  // stays unchanged.
  context.assets.script_hashes = {"'sha256-A'", "'sha256-B'"};
  // script-src already holds one hash, to test for duplicates, and script-src-elem begins with the
  // same letters, to catch a match on the prefix alone.
  context.csp_directives = {
      "default-src 'self'", "script-src 'self' 'wasm-unsafe-eval' 'sha256-MAP'",
      "style-src 'self'",   "script-src-elem 'self'",
      "object-src 'none'",
  };
  return context;
}

TEST(AssetsPolicy, AppendsHashesToScriptSrcOnlyInOrder) {
  const FixtureTable fixture = site();
  const shell::Context context = policy_context(fixture.table);
  // MAP is already in the directive and A comes from the table, so neither is added again. C and D
  // are new and follow in page order, giving MAP, A, B, C, D. The double space must not produce an
  // empty entry.
  const shell::Asset page{"/p.html", nullptr, 0, 0, "'sha256-MAP' 'sha256-C'  'sha256-A' 'sha256-D'"};
  EXPECT_EQ(shell::page_policy(context, page),
            "default-src 'self'; "
            "script-src 'self' 'wasm-unsafe-eval' 'sha256-MAP' 'sha256-A' 'sha256-B' 'sha256-C' 'sha256-D'; "
            "style-src 'self'; script-src-elem 'self'; object-src 'none'");

  // A page without inline hashes still gets those of the table.
  const shell::Asset plain{"/q.html", nullptr, 0, 0, ""};
  EXPECT_EQ(shell::page_policy(context, plain),
            "default-src 'self'; script-src 'self' 'wasm-unsafe-eval' 'sha256-MAP' 'sha256-A' 'sha256-B'; "
            "style-src 'self'; script-src-elem 'self'; object-src 'none'");
}

TEST(AssetsServe, AnswersWithTypeBodyAndPolicy) {
  const FixtureTable fixture = site();
  const shell::Context context = policy_context(fixture.table);

  const shell::AssetResponse studio = shell::serve_asset(context, "/panel");
  EXPECT_EQ(studio.status, 200);
  EXPECT_EQ(studio.content_type, "text/html; charset=utf-8");
  EXPECT_EQ(studio.body, "<!doctype html><title>studio</title>");
  EXPECT_EQ(studio.content_security_policy,
            shell::page_policy(context, *shell::find_exact(fixture.table, "/panel.html")));

  // An unknown path is answered with status 200 and the tank page, under that page's own policy:
  // its hash follows the table's.
  const shell::AssetResponse tank = shell::serve_asset(context, "/no/such/page");
  EXPECT_EQ(tank.status, 200);
  EXPECT_EQ(tank.body, "<!doctype html><title>tank</title>");
  EXPECT_NE(tank.content_security_policy.find("'sha256-B' 'sha256-TANK'"), std::string::npos)
      << tank.content_security_policy;

  const shell::AssetResponse script = shell::serve_asset(context, "/app.js");
  EXPECT_EQ(script.status, 200);
  EXPECT_EQ(script.content_type, "text/javascript; charset=utf-8");
  EXPECT_EQ(script.body, "export const app = 1;\n");
  // Scripts carry no policy, unlike the two pages above.
  EXPECT_EQ(script.content_security_policy, "");
}

TEST(AssetsServe, ReportsMissingTankPageAndCorruptEntries) {
  const FixtureTable no_tank({{"/a.js", "1", ""}});
  // A 404 needs a table without a tank page; with one, the same request would fall back to it.
  EXPECT_EQ(shell::serve_asset(policy_context(no_tank.table), "/b.js").status, 404);

  FixtureTable broken = site();
  // Records 23 bytes for a script of 22, so the lookup succeeds and unpacking fails, which must
  // give a 500.
  for (shell::Asset& a : broken.assets)
    if (std::string_view(a.path) == "/app.js") a.raw_size += 1;
  broken.table.assets = broken.assets;
  const shell::AssetResponse response = shell::serve_asset(policy_context(broken.table), "/app.js");
  EXPECT_EQ(response.status, 500);
  EXPECT_EQ(response.content_security_policy, "");
}

}  // namespace
