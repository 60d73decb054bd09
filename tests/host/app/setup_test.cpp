/*
 * Runs app::setup_app over test harnesses with a simulated desktop and scratch folders, then
 * checks what it leaves behind: the window, the tank record, the posted events, the tray and the
 * files on disk. A harness needs a vault registered with its app before set-up runs, which is why
 * add_vault comes first wherever one is made. Stored files, environment variables and injected
 * failures also have to be in place before the call. Events wait in a queue, so a test listens,
 * runs the posted work and only then reads what was delivered. Vault and migration trouble is read
 * from stderr instead.
 */
#include "app/setup.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/legacy_migration.hpp"
#include "desktop/desktop_calls.hpp"
#include "desktop/state.hpp"
#include "desktop/wallpaper_mode.hpp"
#include "economy/closed_vault/closed_vault.hpp"
#include "economy/closed_vault/vault_file.hpp"
#include "render_budget/budget_thread.hpp"
#include "support/environment_guard.hpp"
#include "support/tank_fixture.hpp"
#include "support/vault_fixture.hpp"
#include "wallpaper/wallpaper_pref.hpp"

namespace {

namespace fs = std::filesystem;
using base::Json;
using shell::Rect;

// The vault of a harness: under its LOCALAPPDATA, with its own key folder.
closed_vault::ClosedVault& add_vault(test_support::TankHarness& h) {
  // The secret folder is a sibling of the local folder, not inside it, so a listing of the vault
  // folder does not include it. The returned reference leads to the vault the app holds: a test
  // can still alter it before set-up, as the damaged-vault test does with its directory.
  const fs::path local = h.data_folder().parent_path();
  return h.app->manage(test_support::make_test_vault(local, local.parent_path() / "secret"));
}

class SetupSequence : public test_support::TankFixture {
 protected:
  // The TankFixture base is complete by now, so its app can take the vault. Every test of this
  // fixture therefore has one before its body starts.
  SetupSequence() : vault(add_vault(*this)) {}
  closed_vault::ClosedVault& vault;
  test_support::TestWindow* tank_window() { return app->test_window("main"); }
  // What the pages got once they listened: set-up emits before any page
  // could, and the event goes to whoever listens when it is delivered.
  std::vector<Json> first_events(const std::string& event = "tank-state-changed") {
    app->listen("main", event);
    app->run_posted();
    std::vector<Json> found;
    // Other events may have been delivered as well, so only those of the asked name are kept, in
    // delivery order.
    for (const auto& d : app->delivered())
      if (d.event == event) found.push_back(d.payload);
    return found;
  }
};

TEST_F(SetupSequence, StartsTheMiniTankPlacedAndShownAndTellsThePagesRevisionZero) {
  {
    // Whatever the record held before, the tank starts as the mini tank.
    auto tank = desktop::tank_state_guard(state());
    // The guard lives only in this block, so the record is free again before set-up changes it.
    // The tier, coverage and view mode must be reset, while "night" must survive, because no
    // preferences file is there to replace it.
    tank->tier = desktop::TankTier::wallpaper;
    tank->coverage = desktop::Coverage::fullscreen;
    tank->view_mode = desktop::ViewMode::immersive;
    tank->light_mode = "night";
  }
  ASSERT_TRUE(app::setup_app(*app).ok());
  auto* w = tank_window();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->record.page, "index.html");
  // The tank stands against the right edge: 1286 + 634 = 1920. When centred, the same width starts
  // at (1920 - 634) / 2 = 643, the left edge expected in the centred cases of the next test.
  EXPECT_EQ(w->rect, (Rect{1286, 0, 634, 1036}));
  EXPECT_TRUE(w->visible);
  EXPECT_TRUE(w->always_on_top);
  EXPECT_TRUE(w->skip_taskbar);
  EXPECT_EQ(w->background.a, 0);
  // This bound keeps the size() - 2 index below valid. The last two calls must be the placement
  // and then the showing, so the window is not seen anywhere but in its place.
  ASSERT_GE(w->calls.size(), 2u);
  EXPECT_EQ(w->calls.back(), "show");
  EXPECT_EQ(w->calls[w->calls.size() - 2], "set_rect");

  const desktop::TankState tank = this->tank();
  EXPECT_EQ(tank.tier, desktop::TankTier::mini);
  EXPECT_EQ(tank.coverage, desktop::Coverage::windowed);
  EXPECT_EQ(tank.view_mode, desktop::ViewMode::orbit3d);
  EXPECT_EQ(tank.light_mode, "night");
  EXPECT_EQ(tank.revision, 0u);
  const auto events = first_events();
  // Exactly one event, and its payload equals the JSON of the record as it stands after set-up.
  // Starting is not counted as a change, hence revision 0.
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["revision"], 0);
  EXPECT_EQ(events[0], desktop::tank_state_json(tank));
}

TEST_F(SetupSequence, ReadsTheStoredPreferences) {
  struct Case {
    const char* what;
    std::optional<std::string> file;  // none: no file
    Json expected;                    // the persisted fields of the record afterwards
    Rect rect;
  };
  const Json defaults = {
      {"power_mode", "auto"}, {"light_mode", "day"}, {"centered", false}, {"tuning", Json::object()}};
  // A file is either accepted, with unusable values left out one by one, or refused as a whole.
  // The refused files with a valid "off" and "night" show that no field of such a file reaches the
  // record: all the defaults hold, the uncentred place included. In the accepted file with bad
  // entries, "rays" 4 and "wave" 1.5 stay, while "Wave", "speed" 2.5 and "caustic" -1 go.
  const Case cases[] = {
      {"no file", std::nullopt, defaults, {1286, 0, 634, 1036}},
      {"every field applied",
       R"({"power_mode":"off","light_mode":"sunset","centered":true,"tuning":{"rays":4,"wave":0}})",
       {{"power_mode", "off"},
        {"light_mode", "sunset"},
        {"centered", true},
        {"tuning", {{"rays", 4.0}, {"wave", 0.0}}}},
       {643, 0, 634, 1036}},
      // An unknown scene keeps "day"; each bad tuning entry is dropped alone.
      {"unknown scene and bad tuning entries",
       R"({"power_mode":"limited","light_mode":"dusk","centered":true,)"
       R"("tuning":{"wave":1.5,"Wave":1,"speed":2.5,"caustic":-1,"rays":4}})",
       {{"power_mode", "limited"},
        {"light_mode", "day"},
        {"centered", true},
        {"tuning", {{"rays", 4.0}, {"wave", 1.5}}}},
       {643, 0, 634, 1036}},
      {"no power mode is auto",
       R"({"light_mode":"night","centered":false,"tuning":{}})",
       {{"power_mode", "auto"}, {"light_mode", "night"}, {"centered", false}, {"tuning", Json::object()}},
       {1286, 0, 634, 1036}},
      {"not JSON", "power_mode=off", defaults, {1286, 0, 634, 1036}},
      {"a tuning value that is not a number refuses the whole file",
       R"({"power_mode":"off","light_mode":"night","centered":true,"tuning":{"wave":"1","rays":4}})",
       defaults,
       {1286, 0, 634, 1036}},
      {"a duplicated key refuses the whole file",
       R"({"power_mode":"off","light_mode":"night","centered":true,"centered":false,"tuning":{}})",
       defaults,
       {1286, 0, 634, 1036}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets a harness of its own, so neither the record nor a file of one case can colour
    // the next.
    test_support::TankHarness h;
    add_vault(h);
    if (c.file) {
      fs::create_directories(h.data_folder());
      // The stream is a temporary: it is flushed and closed at the end of this statement, so
      // set-up finds the complete file.
      std::ofstream(h.data_folder() / "tank-prefs.json", std::ios::binary) << *c.file;
    }
    ASSERT_TRUE(app::setup_app(*h.app).ok());
    const desktop::TankState tank = h.tank();
    Json got = desktop::tank_state_json(tank);
    // The file spells its keys with underscores, the JSON for the pages in camel case, so the
    // fields are compared one by one.
    EXPECT_EQ(got["powerMode"], c.expected["power_mode"]);
    EXPECT_EQ(got["lightMode"], c.expected["light_mode"]);
    EXPECT_EQ(got["centered"], c.expected["centered"]);
    EXPECT_EQ(got["tuning"], c.expected["tuning"]);
    EXPECT_EQ(tank.revision, 0u);
    EXPECT_EQ(h.app->test_window("main")->rect, c.rect);
    // Nothing is reported and nothing written back.
    h.app->listen("main", "wallpaper-error");
    h.app->run_posted();
    for (const auto& d : h.app->delivered()) EXPECT_NE(d.event, "wallpaper-error");
    if (c.file) {
      std::ifstream in(h.data_folder() / "tank-prefs.json", std::ios::binary);
      // Comparing bytes also shows that a file with dropped entries is not rewritten in a tidied
      // form.
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), *c.file);
    } else {
      EXPECT_FALSE(fs::exists(h.data_folder() / "tank-prefs.json"));
    }
  }
}

TEST_F(SetupSequence, FailsWhenTheTankCannotBePlaced) {
  // The failure has to be planted before set-up asks for the monitor. The expected error is then a
  // prefix, this message and the code in the "(os error 1461)" form.
  monitors->fail("GetMonitorInfoW", 1461, "Invalid monitor handle.");
  auto s = app::setup_app(*app);
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error(), "读取主显示器失败: Invalid monitor handle. (os error 1461)");
  // The window has already been created when placing it fails, but it is not shown last and no
  // state event goes out.
  EXPECT_NE(tank_window()->calls.back(), "show");
  EXPECT_TRUE(first_events().empty());
}

TEST_F(SetupSequence, InstallsTheExitHotkeyAndGoesOnWhenAnotherProgramOwnsIt) {
  ASSERT_TRUE(app::setup_app(*app).ok());
  const platform::WindowHandle tank = tank_window()->native_handle().value();
  EXPECT_TRUE(sim_desktop().hooks_installed(tank));
  // 0x4005 combines the Win32 modifiers no-repeat (0x4000), Shift (4) and Alt (1); 0x45 is the key
  // E.
  EXPECT_EQ(sim_desktop().hotkey_owner(0x4005, 0x45), tank);

  test_support::TankHarness h;
  (void)add_vault(h);
  // Claimed before set-up, so the registration meets an owner. That is no failure of set-up: the
  // user is told through one "wallpaper-error" event, and the hooks and the visible window are
  // there all the same.
  h.sim_desktop().claim_hotkey(0x4005, 0x45);
  ASSERT_TRUE(app::setup_app(*h.app).ok());
  h.app->listen("main", "wallpaper-error");
  h.app->run_posted();
  std::vector<std::string> reports;
  for (const auto& d : h.app->delivered())
    if (d.event == "wallpaper-error") reports.push_back(d.payload.get<std::string>());
  EXPECT_EQ(reports,
            std::vector<std::string>{
                "Alt+Shift+E 注册失败，请使用托盘或工作台退出: Hot key is already registered. (os error 1409)"});
  EXPECT_TRUE(h.sim_desktop().hooks_installed(h.app->window("main")->native_handle().value()));
  EXPECT_TRUE(h.app->window("main")->is_visible());
}

TEST_F(SetupSequence, AStoredAttachStartsTheReattachAndNothingElseDoes) {
  ASSERT_TRUE(app::setup_app(*app).ok());
  EXPECT_FALSE(state().wallpaper_reattach.lock()->running()) << "no choice stored";

  test_support::TankHarness h;
  (void)add_vault(h);
  // Set-up reads the stored choice, so it has to be saved first. The fixture's own app, with none
  // stored, is the counterpart.
  wallpaper::save_wallpaper_pref(*h.app, desktop::wallpaper_pref_format(), true);
  ASSERT_TRUE(app::setup_app(*h.app).ok());
  EXPECT_TRUE(h.state().wallpaper_reattach.lock()->running());
  // Ends the reattach and then runs whatever is still posted, while the harness it works on is
  // alive.
  desktop::stop_wallpaper_reattach(h.state());
  h.app->run_posted();
}

TEST_F(SetupSequence, StartsTheRenderBudgetForTheTankWindow) {
  ASSERT_TRUE(app::setup_app(*app).ok());
  EXPECT_TRUE(state().render_budget_thread.lock()->running());
  // Asked to end at exit; until then it only ends with the tank window.
  render_budget::stop_render_budget(state());
  // Checked straight after the request, so the stop must already count when the call returns.
  EXPECT_FALSE(state().render_budget_thread.lock()->running());
}

// Without the variables the folders come from the account's home, as the
// known folders do on Windows: set-up still shows the tank.
TEST_F(SetupSequence, WithoutTheFolderVariablesTheAccountHomeServes) {
  // Declared outside the block so that the result outlives the guard: the assertions run with the
  // environment restored. The initial success is only a placeholder.
  base::Status s = base::Status::success();
  {
    test_support::EnvironmentGuard unset({"LOCALAPPDATA", "XDG_DATA_HOME", "HOME"});
    s = app::setup_app(*app);
  }
  ASSERT_TRUE(s.ok()) << s.error();
  EXPECT_NE(app->window("main"), nullptr);
}

// Every file under the folder with its bytes.
std::map<std::string, std::string> files_under(const fs::path& folder) {
  // Keys are paths relative to the folder, such as "key", so two listings are equal exactly when
  // the same files hold the same bytes. Empty subfolders do not show.
  std::map<std::string, std::string> files;
  // A folder that does not exist counts as empty; the iterator below would throw on it.
  if (!fs::exists(folder)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    files[fs::relative(entry.path(), folder).string()] = std::string(std::istreambuf_iterator<char>(in), {});
  }
  return files;
}

TEST_F(SetupSequence, AFirstStartSavesTheStarterGrantOnceAndTheNextStartWritesNothing) {
  const fs::path local = data_folder().parent_path();
  const fs::path folder = local / "Marevo" / "closed-vault";
  EXPECT_FALSE(fs::exists(folder));
  ASSERT_TRUE(app::setup_app(*app).ok());
  const auto written = files_under(folder);
  // The count also rules out a temporary file left behind by the save.
  EXPECT_EQ(written.size(), 2u);
  EXPECT_EQ(written.count("key"), 1u);
  EXPECT_EQ(written.count("offline.vault"), 1u);

  auto catalog = closed_vault::check_catalog_seal(vault.catalog);
  ASSERT_TRUE(catalog.ok());
  {
    // Loading needs the locked session. The block releases it before the second start.
    auto session = vault.session.lock();
    auto cache = closed_vault::load_closed_vault(vault, *session, folder / "offline.vault", catalog.value());
    ASSERT_TRUE(cache.ok()) << cache.error();
    ASSERT_TRUE(cache->offline.has_value());
    // The stored flag marks the grant as made, and revision 1 fits a single save.
    EXPECT_TRUE(cache->offline->starter_granted);
    EXPECT_EQ(cache->offline->starter_step, 0);
    EXPECT_EQ(cache->offline->brush_packs, 0u);
    EXPECT_EQ(cache->offline->revision, 1u);
  }

  // The next start: a new process over the same folders.
  test_support::TankHarness next;
  // A fresh app, but its vault uses the first harness's local and secret folders, so it meets the
  // files and the key of the first start.
  next.app->manage(test_support::make_test_vault(local, local.parent_path() / "secret"));
  ASSERT_TRUE(app::setup_app(*next.app).ok());
  // The listing was taken before the vault was loaded above, so this covers that load as well as
  // the second start.
  EXPECT_EQ(files_under(folder), written);
}

TEST(SetupVault, AVaultThatCannotBeUsedIsReportedAndTheTankStillStarts) {
  struct Case {
    const char* what;
    bool no_folder;
    std::string error;
  };
  const Case cases[] = {{"a damaged vault file", false, "Tampered"},
                        {"no vault folder", true, "vault_directory_unavailable"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test_support::TankHarness h;
    closed_vault::ClosedVault& v = add_vault(h);
    const fs::path f = h.data_folder().parent_path() / "Marevo" / "closed-vault";
    if (c.no_folder) {
      // Replaced through the reference after the vault was handed over, which works because set-up
      // has not looked at it yet.
      v.directory = base::Result<fs::path>::failure(closed_vault::kVaultDirectoryUnavailable);
    } else {
      fs::create_directories(f);
      std::ofstream(f / "offline.vault", std::ios::binary) << std::string(200, 'x');
      std::ofstream(f / "key", std::ios::binary) << "not a key";
    }
    // Empty when there is no vault folder. In the damaged case it holds both planted files, which
    // must not be replaced by a new vault.
    const auto before = files_under(f);
    ::testing::internal::CaptureStderr();
    const base::Status s = app::setup_app(*h.app);
    const std::string reported = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(s.ok()) << s.error();
    // Searches for the line instead of comparing the whole output, so other messages on stderr do
    // not matter.
    EXPECT_NE(reported.find("Marevo: " + c.error + "\n"), std::string::npos) << reported;
    EXPECT_TRUE(h.app->test_window("main")->visible);
    EXPECT_EQ(files_under(f), before);
  }
}

// The English menu, its checks as the tank starts, and the tooltip that
// step 17 replaces.
TEST_F(SetupSequence, BuildsTheTrayInTheSystemLanguageAndShowsTheTier) {
  test_support::EnvironmentGuard english({"LANGUAGE", "LC_MESSAGES", "LANG"});
  english.set("LC_ALL", "en_GB.UTF-8");
  test_support::ScratchFolder roaming("marevo-setup-tray");
  // Both folders point into the scratch folder, so nothing in the account's own settings can alter
  // the expected checks, such as "Launch at login" being off.
  english.set("APPDATA", roaming.path().c_str());
  english.set("XDG_CONFIG_HOME", (roaming / "config").c_str());
  ASSERT_TRUE(app::setup_app(*app).ok());
  const test_support::TestTray* tray = app->test_tray("marevo");
  ASSERT_NE(tray, nullptr);
  // The record keeps what the tray was created with; tray->tooltip below holds the text after
  // set-up replaced it.
  EXPECT_EQ(tray->record.tooltip, "Marevo · 0 fish");
  EXPECT_FALSE(tray->record.menu_on_left_click);
  EXPECT_EQ(tray->tooltip, "Marevo · Mini tank");
  // Without a third argument the "checked" key is left out altogether, which differs from false: a
  // plain entry has no check, an unticked one has false.
  auto entry = [](const char* id, const char* text, std::optional<bool> checked = std::nullopt) {
    Json e{{"text", text}, {"enabled", true}, {"id", id}};
    if (checked) e["checked"] = *checked;
    return e;
  };
  auto submenu = [](const char* text, Json items) { return Json{{"text", text}, {"enabled", true}, {"items", items}}; };
  const Json menu = Json::array({
      entry("studio", "Open Aquarium Studio"),
      entry("workerw", "Set as desktop wallpaper"),
      entry("click", "Allow clicks through the tank", false),
      submenu("Lighting", Json::array({entry("day", "Daylight", true), entry("sunset", "Golden sunset", false),
                                       entry("night", "Deep sea", false), entry("off", "Lights off", false)})),
      submenu("Tank size", Json::array({entry("mini", "Mini tank", true), entry("large", "Large tank", false),
                                        entry("wallpaper", "Giant tank", false)})),
      entry("autostart", "Launch at login", false),
      submenu("Help", Json::array({entry("onboarding", "Replay the introduction"),
                                   entry("check-update", "Check for updates")})),
      entry("quit", "Quit Marevo"),
  });
  // The whole tree is compared, so the order, an extra entry or a missing check would each fail
  // the test.
  EXPECT_EQ(tray->to_json()["menu"], menu);
  EXPECT_EQ(tray->to_json()["id"], "marevo");
  ASSERT_TRUE(state().tray.snapshot().has_value());
  EXPECT_EQ(state().tray.snapshot()->workerw_text_key, "attach");
}

// The tray comes before the window in set-up, so this failure leaves neither a window nor a tray
// snapshot, and its text is passed on unchanged.
TEST_F(SetupSequence, FailsWithoutATrayIconBeforeTheTankWindowExists) {
  app->fail_tray_creation = "no notification area";
  auto s = app::setup_app(*app);
  EXPECT_EQ(s.error(), "no notification area");
  EXPECT_EQ(app->window("main"), nullptr);
  EXPECT_FALSE(state().tray.snapshot().has_value());
}

// The earlier identity's folders beside ours, the roaming one in a scratch
// folder of its own.
class SetupMigration : public SetupSequence {
 protected:
  // The body runs after the members are built, so the scratch folder exists by now. The guard is
  // declared after that folder and so is destroyed first, restoring the variable before the folder
  // goes.
  SetupMigration() { environment.set("APPDATA", roaming_root.path().c_str()); }
  test_support::ScratchFolder roaming_root{"marevo-roaming"};
  test_support::EnvironmentGuard environment;
  // The paths below are built from this one and from roaming_root, so the declaration order
  // matters.
  const fs::path local_root = data_folder().parent_path();
  const fs::path earlier_local = local_root / std::string(app::kLegacyIdentifier);
  const fs::path earlier_roaming = roaming_root / std::string(app::kLegacyIdentifier);
  const fs::path roaming = roaming_root / "test.marevo";

  std::string run_setup() {
    ::testing::internal::CaptureStderr();
    const base::Status s = app::setup_app(*app);
    const std::string reported = ::testing::internal::GetCapturedStderr();
    // EXPECT, because ASSERT returns without a value and cannot be used in a function that returns
    // a string.
    EXPECT_TRUE(s.ok()) << s.error();
    return reported;
  }
};

TEST_F(SetupMigration, TheEarlierFoldersAreCopiedBeforeAnythingReadsOurs) {
  fs::create_directories(earlier_local);
  std::ofstream(earlier_local / "tank-prefs.json") << R"({"light_mode":"night","centered":false,"tuning":{}})";
  fs::create_directories(earlier_roaming);
  std::ofstream(earlier_roaming / "settings.json") << "{}";

  EXPECT_EQ(run_setup(), "");
  // "night" stands only in the earlier folder's file, so it reaches the record only if the copy
  // was made before the preferences were read.
  EXPECT_EQ(tank().light_mode, "night");
  EXPECT_TRUE(fs::exists(data_folder() / app::kMigrationMarkerName));
  EXPECT_TRUE(fs::exists(roaming / "settings.json"));
  EXPECT_TRUE(fs::exists(roaming / app::kMigrationMarkerName));
}

TEST_F(SetupMigration, TheRoamingFolderIsStillMigratedAfterTheLocalOneFailed) {
  fs::create_directories(local_root);
  // A regular file at the folder's path makes the local migration fail with "Not a directory".
  std::ofstream(earlier_local) << "a file where the folder should be";
  fs::create_directories(earlier_roaming);
  std::ofstream(earlier_roaming / "settings.json") << "{}";

  EXPECT_EQ(run_setup(),
            "marevo: legacy identity migration skipped for " + data_folder().string() + ": Not a directory\n");
  // The failed folder gets no marker, while the roaming copy and the start itself go on.
  EXPECT_FALSE(fs::exists(data_folder() / app::kMigrationMarkerName));
  EXPECT_TRUE(fs::exists(roaming / "settings.json"));
  EXPECT_TRUE(app->test_window("main")->visible);
}

}  // namespace
