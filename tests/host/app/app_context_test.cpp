/*
 * Checks the context that the shell starts from: the identity, the tank window, the commands and
 * their grants, the content policy, the embedded assets and the icon. Most tests read one shared
 * context built from the run's own settings, while the policy test builds others from settings it
 * writes out. Hashes are recomputed here from the decompressed assets and compared with the stored
 * ones, so a table that no longer matches its contents fails. The policy checks address directives
 * by position, which ties them to the order that the policy test pins.
 */
#include "app/app_context.hpp"

#include <brotli/encode.h>
#include <gtest/gtest.h>
#include <sodium.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "app/asset_table.hpp"
#include "commands/command_table.hpp"
#include "shell/assets.hpp"

namespace {

// Builds the context on the first call and keeps it for the whole run. A failed build is reported
// once, in whichever test called first; later callers then get an empty context and fail on its
// contents. ADD_FAILURE is used because the fatal assertions need a function returning void.
const shell::Context& context() {
  static const shell::Context built = [] {
    base::Result<shell::Context> c = app::generate_app_context();
    if (!c.ok()) ADD_FAILURE() << c.error();
    return c.ok() ? c.value() : shell::Context{};
  }();
  return built;
}

// Gives the digest in the quoted form that a policy lists as a script source. The 32 digest bytes
// become 44 base64 characters, padding included, and the buffer has one more for the terminating
// zero that the string constructor relies on. sodium_init answers 1 when the library is already
// set up, so only a negative answer is a failure and repeated calls are fine.
std::string hash_source(const std::string& text) {
  if (sodium_init() < 0) return "";
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(text.data()), text.size());
  char b64[sodium_base64_ENCODED_LEN(crypto_hash_sha256_BYTES, sodium_base64_VARIANT_ORIGINAL)];
  sodium_bin2base64(b64, sizeof b64, digest, sizeof digest, sodium_base64_VARIANT_ORIGINAL);
  return "'sha256-" + std::string(b64) + "'";
}

// Drops order and duplicates, so the tests that use it compare sizes as well wherever a repeated
// entry would matter.
std::set<std::string> as_set(const std::vector<std::string>& v) { return {v.begin(), v.end()}; }

TEST(AppContext, Identity) {
  const shell::Context& c = context();
  EXPECT_EQ(c.product_name, "Marevo");
  EXPECT_EQ(c.version, MAREVO_VERSION);
  EXPECT_EQ(c.identifier, "app.marevo.aquarium");
  EXPECT_EQ(c.description, "Marevo desktop aquarium");
  EXPECT_EQ(c.package_name, "marevo");
}

TEST(AppContext, TheTankWindowRecord) {
  ASSERT_EQ(context().windows.size(), 1u);
  const shell::WindowRecord& w = context().windows[0];
  EXPECT_EQ(w.label, "main");
  EXPECT_EQ(w.page, "index.html");
  EXPECT_EQ(w.title, "Marevo");
  EXPECT_EQ(w.width, 634);
  EXPECT_EQ(w.height, 1040);
  // The record leaves the position open: both coordinates must be absent, which is not the same as
  // being 0.
  EXPECT_FALSE(w.x.has_value());
  EXPECT_FALSE(w.y.has_value());
  EXPECT_FALSE(w.visible);
  EXPECT_FALSE(w.focus);
  EXPECT_TRUE(w.transparent);
  EXPECT_FALSE(w.decorations);
  EXPECT_FALSE(w.shadow);
  EXPECT_TRUE(w.always_on_top);
  EXPECT_TRUE(w.skip_taskbar);
  EXPECT_FALSE(w.resizable);
  EXPECT_FALSE(w.fullscreen);
  EXPECT_FALSE(w.maximized);
  EXPECT_TRUE(w.file_drop);
  // Its page is in the table as it stands.
  EXPECT_NE(shell::find_exact(context().assets, "/" + w.page), nullptr);
}

TEST(AppContext, ManifestAndPermissionNames) {
  std::vector<std::string> names;
  for (const commands::CommandInfo& c : commands::command_table()) names.emplace_back(c.name);
  // Compared as vectors, so the commands must stand in the order of the table, not just be the
  // same names.
  EXPECT_EQ(context().commands, names);

  const std::vector<std::string> permissions = app::permission_names();
  // Every command yields an allow and a deny permission, with dashes for underscores:
  // get_tank_state gives allow-get-tank-state and deny-get-tank-state. The set comparison after
  // this shows that no two names coincide.
  EXPECT_EQ(permissions.size(), 2 * names.size());
  EXPECT_EQ(as_set(permissions).size(), permissions.size());
  for (const char* p :
       {"allow-get-tank-state", "deny-get-tank-state", "allow-wallet-fish-ink-draw", "deny-toggle-studio-maximize"}) {
    EXPECT_NE(std::find(permissions.begin(), permissions.end(), p), permissions.end()) << p;
  }
  for (const std::string& p : permissions) EXPECT_EQ(p.find('_'), std::string::npos) << p;
}

// The grants written out: what each window may call, command by command.
TEST(AppContext, GrantsOfEachWindow) {
  // The expected grants come in three parts, so that a shared command is written once. With 3 for
  // the tank alone, 15 for the studio alone and 33 shared, the windows end up with 36 and 48. A
  // new command has to be added to the part that matches its grants, or the comparison below
  // fails.
  const std::set<std::string> main_only = {"get_render_budget", "set_tray_fish_count", "take_update_notice"};
  const std::set<std::string> studio_only = {
      "cloud_available",      "cloud_claim_daily",    "cloud_request",
      "finish_onboarding",    "get_cat_connection",   "highlight_onboarding_tank",
      "onboarding_autostart", "open_external_url",    "set_language",
      "set_power_mode",       "take_rhythm_batch",    "vault_brush_action",
      "vault_claim_daily",    "wallet_fish_ink_draw", "plugin:window|start_dragging"};
  const std::set<std::string> both = {"enter_wallpaper_mode",
                                      "exit_wallpaper_mode",
                                      "get_language",
                                      "get_mini_wallpaper_backing",
                                      "get_tank_state",
                                      "get_wallpaper_mode",
                                      "hide_studio",
                                      "is_studio_maximized",
                                      "minimize_studio",
                                      "publish_fish_glass",
                                      "quit_app",
                                      "raid_cat_profile",
                                      "raid_clear_cat_away",
                                      "raid_set_cat_away",
                                      "set_click_through",
                                      "set_giant_fullscreen",
                                      "set_light_mode",
                                      "set_light_theme",
                                      "set_tank_dock",
                                      "set_tank_tier",
                                      "set_tank_view_mode",
                                      "set_wallpaper_attachment",
                                      "set_wallpaper_backing",
                                      "set_water_tuning",
                                      "studio_sync",
                                      "take_studio_selection",
                                      "toggle_studio",
                                      "toggle_studio_maximize",
                                      "vault_get_state",
                                      "vault_open_pack",
                                      "wallet_get_state",
                                      "plugin:event|listen",
                                      "plugin:event|unlisten"};
  std::set<std::string> main_expected = main_only, studio_expected = studio_only;
  main_expected.insert(both.begin(), both.end());
  studio_expected.insert(both.begin(), both.end());

  const auto& grants = context().grants;
  ASSERT_EQ(grants.size(), 2u);
  ASSERT_TRUE(grants.contains("main"));
  ASSERT_TRUE(grants.contains("studio"));
  // Comparing as sets leaves the order of the grants free; the size checks at the end catch a
  // repeat that the set would swallow.
  EXPECT_EQ(as_set(grants.at("main")), main_expected);
  EXPECT_EQ(as_set(grants.at("studio")), studio_expected);
  EXPECT_EQ(grants.at("main").size(), main_expected.size()) << "no command twice";
  EXPECT_EQ(grants.at("studio").size(), studio_expected.size()) << "no command twice";
}

// The policy and the pages' settings come from the settings record.
TEST(AppContext, PolicyDirectivesAndPageSettingsFromTheRecord) {
  struct Case {
    app::Settings settings;
    const char* connect_src;
  };
  const Case cases[] = {
      {{"0.0.1", "", ""}, "connect-src 'self' blob: ipc: http://ipc.localhost"},
      {{"9.8.7", "https://api.example.com", "http://127.0.0.1:4000"},
       "connect-src 'self' blob: ipc: http://ipc.localhost https://api.example.com http://127.0.0.1:4000"},
      {{"9.8.7", "", "https://site.example.com"},
       "connect-src 'self' blob: ipc: http://ipc.localhost https://site.example.com"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.connect_src);
    const base::Result<shell::Context> built = app::generate_app_context(k.settings);
    ASSERT_TRUE(built.ok()) << built.error();
    const shell::Context& c = built.value();
    std::string script_src = "script-src 'self' 'wasm-unsafe-eval'";
    // The hash depends on the embedded page, so it is taken from the context instead of being
    // written out. Without an import map the directive ends after 'wasm-unsafe-eval', with no
    // trailing blank.
    if (!c.assets.import_map_hash.empty()) script_src += " " + c.assets.import_map_hash;
    const std::vector<std::string> expected = {
        "default-src 'self'",         script_src,    "style-src 'self'", "style-src-attr 'unsafe-inline'",
        "img-src 'self' data: blob:", k.connect_src, "object-src 'none'"};
    // The order counts here: other checks in these tests read script-src as directive 1 and
    // connect-src as directive 5.
    EXPECT_EQ(c.csp_directives, expected);
    EXPECT_EQ(c.version, k.settings.version);
    ASSERT_EQ(c.page_settings.size(), 3u);
    EXPECT_EQ(c.page_settings[0].value, k.settings.version);
    EXPECT_EQ(c.page_settings[1].value, k.settings.service_origin);
    EXPECT_EQ(c.page_settings[2].value, k.settings.site_origin);
  }
  // The run's own context: the run's settings.
  EXPECT_EQ(context().csp_directives[5].find("connect-src 'self' blob: ipc: http://ipc.localhost"), 0u);
  for (const std::string& origin : app::connect_origins(app::program_settings())) {
    // The leading blank makes the origin match from the start of a source, not from the middle of
    // a longer one.
    EXPECT_NE(context().csp_directives[5].find(" " + origin), std::string::npos) << origin;
  }
}

// Follows the import map from the page's text to its hash in the table, the policy and the served
// response. A page without a map is accepted too, but then the table must hold an empty hash.
TEST(AppContext, ImportMapHashIsTheTankPagesMap) {
  const shell::Asset* page = shell::find_exact(context().assets, "/index.html");
  ASSERT_NE(page, nullptr);
  const base::Result<std::string> decoded = shell::decompress_asset(*page);
  ASSERT_TRUE(decoded.ok()) << decoded.error();
  const std::string& html = decoded.value();
  const std::string open = "<script type=\"importmap\">";
  const auto start = html.find(open);
  if (start == std::string::npos) {
    // The search above knows one spelling of the tag. Ruling out the bare word keeps a differently
    // written map from passing as no map at all.
    EXPECT_EQ(html.find("importmap"), std::string::npos) << "a map in another form: check by hand";
    EXPECT_EQ(context().assets.import_map_hash, "");
    return;
  }
  const auto body = start + open.size();
  // Takes exactly what stands between the tags, blanks and line breaks included, since a single
  // differing byte gives another hash.
  const std::string map = html.substr(body, html.find("</script>", body) - body);
  const std::string hash = hash_source(map);
  EXPECT_EQ(context().assets.import_map_hash, hash);
  EXPECT_NE(context().csp_directives[1].find(hash), std::string::npos);
  // The page's own inline hashes list it too; the header names it once.
  EXPECT_NE(std::string(page->inline_script_hashes).find(hash), std::string::npos);
  const std::string policy = shell::page_policy(context(), *page);
  // The first and last positions are equal when the hash does not occur a second time.
  EXPECT_EQ(policy.find(hash), policy.rfind(hash)) << policy;
  // The root path must serve the tank page: the same bytes as the decompressed asset, under the
  // same policy.
  const shell::AssetResponse served = shell::serve_asset(context(), "/");
  EXPECT_EQ(served.status, 200);
  EXPECT_EQ(served.body, html);
  EXPECT_EQ(served.content_security_policy, policy);
}

TEST(AppContext, GeneratedTableIsSortedWholeAndHashed) {
  const shell::AssetTable& table = context().assets;
  ASSERT_FALSE(table.assets.empty());
  std::set<std::string> script_hashes;
  for (std::size_t i = 0; i < table.assets.size(); ++i) {
    const shell::Asset& a = table.assets[i];
    ASSERT_EQ(a.path[0], '/') << a.path;
    if (i > 0) {
      // Strictly less rules out a path listed twice as well as a wrong order. The string views
      // make this a comparison of characters; the bare pointers would compare addresses.
      EXPECT_LT(std::string_view(table.assets[i - 1].path), std::string_view(a.path));
    }
    const base::Result<std::string> raw = shell::decompress_asset(a);
    ASSERT_TRUE(raw.ok()) << raw.error();
    const std::string_view p(a.path);
    // The digest is taken over the decompressed script, not over the packed bytes in the table.
    // Two scripts with the same content give one digest, hence a set.
    if (p.ends_with(".js") || p.ends_with(".mjs")) script_hashes.insert(hash_source(raw.value()));
    // Inline hashes belong to pages, so an asset of another kind must carry the empty string.
    if (!p.ends_with(".html")) {
      EXPECT_STREQ(a.inline_script_hashes, "") << p;
    }
  }
  EXPECT_EQ(as_set(table.script_hashes), script_hashes);
  EXPECT_EQ(table.script_hashes.size(), script_hashes.size()) << "each digest once";
}

TEST(AppContext, VendoredLibrariesAreEmbedded) {
  for (const char* path :
       {"/vendor/three/three.module.js", "/vendor/three/three.core.js", "/vendor/three/LICENSE",
        "/vendor/three/examples/jsm/controls/OrbitControls.js", "/vendor/three/examples/jsm/loaders/GLTFLoader.js",
        "/vendor/three/examples/jsm/utils/SkeletonUtils.js",
        "/vendor/three/examples/jsm/postprocessing/EffectComposer.js",
        "/vendor/three/examples/jsm/postprocessing/Pass.js", "/vendor/three/examples/jsm/shaders/CopyShader.js",
        "/vendor/three/examples/jsm/libs/meshopt_decoder.module.js", "/vendor/three-quarks/three.quarks.esm.js",
        "/vendor/three-quarks/quarks.core.esm.js", "/vendor/three-quarks/LICENSE"}) {
    // The exact lookup matters: find_asset answers an unknown path with the index page, so a
    // missing library would go unnoticed.
    EXPECT_NE(shell::find_exact(context().assets, path), nullptr) << path;
  }
}

TEST(AppContext, DefaultIconIsDecodedAndNotServed) {
  const shell::Icon& icon = context().default_icon;
  ASSERT_EQ(icon.width, 128);
  ASSERT_EQ(icon.height, 128);
  // Four bytes a pixel, in the order red, green, blue, alpha, which makes 65536 bytes for the
  // whole icon.
  ASSERT_EQ(icon.rgba.size(), 128u * 128u * 4u);
  // Byte 3 is the alpha of the top left pixel.
  EXPECT_EQ(icon.rgba[3], 0) << "transparent ground";
  // The pixel at column 64 of row 64 is number 8256, so its red is byte 33024, its blue 33026 and
  // its alpha 33027.
  const std::size_t centre = (64 * 128 + 64) * 4;
  EXPECT_EQ(icon.rgba[centre + 3], 255) << "opaque fish";
  EXPECT_GT(icon.rgba[centre], icon.rgba[centre + 2]) << "a warm colour";

  const std::string icon_path = app::generated_default_icon().path;
  // The icon's path has no leading slash while the table's paths do, so both spellings are tried.
  // The fallback lookup then has to land on the index page.
  EXPECT_EQ(shell::find_exact(context().assets, icon_path), nullptr);
  EXPECT_EQ(shell::find_exact(context().assets, "/" + icon_path), nullptr);
  EXPECT_STREQ(shell::find_asset(context().assets, "/" + icon_path)->path, "/index.html");
}

// Covers two ways to fail: sound Brotli data that holds text instead of a picture, and bytes that
// do not unpack. Either must come back as an error naming the default window icon.
TEST(AppContext, IconThatCannotBeDecodedIsAnError) {
  const std::string text = "hello, not a picture";
  std::string packed(BrotliEncoderMaxCompressedSize(text.size()) + 16, '\0');
  // Goes in as the room available in the buffer and comes out as the number of bytes written,
  // which is the length the asset needs.
  std::size_t size = packed.size();
  ASSERT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, text.size(),
                                    reinterpret_cast<const std::uint8_t*>(text.data()), &size,
                                    reinterpret_cast<std::uint8_t*>(packed.data())));
  const std::uint8_t junk[] = {0xff, 0xff, 0xff, 0xff};
  // The asset points into packed without owning it, so packed must neither go away nor be resized
  // before the loop is done.
  const shell::Asset not_png{"icons/x.png", reinterpret_cast<const std::uint8_t*>(packed.data()), size, text.size(),
                             ""};
  const shell::Asset not_brotli{"icons/y.png", junk, sizeof junk, 5, ""};
  for (const shell::Asset* a : {&not_png, &not_brotli}) {
    const base::Result<shell::Icon> icon = app::decode_icon(*a);
    EXPECT_FALSE(icon.ok()) << a->path;
    // Keeps error() from being read on a result that unexpectedly succeeded.
    if (!icon.ok()) {
      EXPECT_NE(icon.error().find("default window icon"), std::string::npos) << icon.error();
    }
  }
}

}  // namespace
