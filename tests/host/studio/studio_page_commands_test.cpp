// The studio page's commands: finishing the introduction, with its one
// launch choice, and opening the maker's pages in the browser.
#include "studio/studio_page_commands.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "desktop/autostart.hpp"
#include "economy/closed_vault/vault_state_view.hpp"
#include "platform/executable.hpp"
#include "support/environment_guard.hpp"
#include "support/fake_opener.hpp"
#include "support/files.hpp"
#include "support/scratch_folder.hpp"
#include "support/tray_fixture.hpp"
#include "support/vault_fixture.hpp"

namespace {

namespace fs = std::filesystem;
using base::Json;
using test_support::read_bytes;
using test_support::write_bytes;

// Every file under `folder` with its bytes; empty for a missing folder.
std::map<std::string, std::string> files_under(const fs::path& folder) {
  std::map<std::string, std::string> found;
  std::error_code ec;
  // With the error code passed in, a missing folder gives an empty range instead of an exception.
  // Paths are stored relative to the folder, so two maps compare by file name and content.
  for (const auto& e : fs::recursive_directory_iterator(folder, ec))
    if (e.is_regular_file()) found[fs::relative(e.path(), folder).string()] = read_bytes(e.path());
  return found;
}

// The app holds the vault, and the fixture keeps a reference to that same object. A change made
// through it, such as binding an account, is therefore what the commands see.
class StudioPageCommands : public test_support::TrayFixture {
 protected:
  StudioPageCommands()
      : vault(app->manage(test_support::make_test_vault(data_folder().parent_path(), scratch / "secret"))) {
    // A fixed path makes the Exec line of the autostart entry predictable. The destructor clears
    // it again so that it does not carry over into later tests.
    platform::set_executable_path_for_tests(fs::path("/opt/Marevo/marevo"));
    studio::register_studio_page_commands(registry, {"https://svc.test/"});
    app->open("studio");
    // Opening the studio may leave events behind; they are thrown away so that each test counts
    // just its own.
    take_events();
  }
  ~StudioPageCommands() override { platform::set_executable_path_for_tests(std::nullopt); }

  test_support::ReplyCapture finish(Json args, const std::string& window = "studio") {
    return call("finish_onboarding", std::move(args), window);
  }
  // Empty means that the vault could not be read, which is not the same as an introduction that is
  // still unfinished. Comparing with true or false fails in the first case.
  std::optional<bool> onboarding_done() {
    auto view = closed_vault::read_vault_state(vault);
    if (!view) return std::nullopt;
    return view->onboarding_done;
  }
  fs::path vault_folder() const { return data_folder().parent_path() / "Marevo" / "closed-vault"; }
  fs::path pref_file() const { return data_folder() / "autostart.json"; }
  fs::path entry() const { return desktop::autostart_entry_path().value(); }
  void write_pref(const std::string& text) {
    fs::create_directories(data_folder());
    write_bytes(pref_file(), text);
  }
  // Nothing of the launch choice exists: no preference, no entry, the
  // tray's check off and no new tank state sent.
  void expect_autostart_untouched() {
    EXPECT_FALSE(fs::exists(pref_file()));
    EXPECT_FALSE(fs::exists(entry()));
    EXPECT_FALSE(item("autostart").checked);
    // take_events also empties the list, so a second call checks what happened since this one.
    EXPECT_TRUE(take_events().empty());
  }

  // Declared before the vault reference because the vault's initializer already uses this folder
  // for its secret.
  test_support::ScratchFolder scratch{"marevo-studio-page"};
  closed_vault::ClosedVault& vault;
};

TEST_F(StudioPageCommands, FinishingFromTheTankWindowIsRefused) {
  EXPECT_EQ(finish({{"autostart", true}}, "main").error(), "studio_only");
  // The caller is checked before the vault is touched: not even its folder has been created.
  EXPECT_FALSE(fs::exists(vault_folder()));
  expect_autostart_untouched();
}

TEST_F(StudioPageCommands, ACloudBoundVaultRefusesAndNothingIsWritten) {
  vault.account = closed_vault::AccountBinding{"acct", {}};
  EXPECT_EQ(finish({{"autostart", true}}).error(), "onboarding_unavailable_for_cloud");
  EXPECT_FALSE(fs::exists(vault_folder()));
  expect_autostart_untouched();
}

TEST_F(StudioPageCommands, AVaultThatCannotBeLoadedIsTheAnswerAndTheChoiceWaits) {
  fs::create_directories(vault_folder());
  write_bytes(vault_folder() / "offline.vault", std::string(200, 'x'));
  write_bytes(vault_folder() / "key", "not a key");
  // Taken after the damaged files are in place. The later comparison shows that a failed load
  // neither repairs, replaces nor adds a file.
  const auto before = files_under(vault_folder());
  EXPECT_EQ(finish({{"autostart", true}}).error(), "Tampered");
  EXPECT_EQ(files_under(vault_folder()), before);
  expect_autostart_untouched();
}

TEST_F(StudioPageCommands, WithoutAChoiceOnlyTheVaultIsMarked) {
  // Null and a missing key both mean that no choice was made. The second round also runs on a
  // vault that is already marked, and finishing again still succeeds.
  for (const Json& args : {Json{{"autostart", nullptr}}, Json::object()}) {
    SCOPED_TRACE(args.dump());
    const auto reply = finish(args);
    ASSERT_TRUE(reply.ok()) << reply.error();
    EXPECT_EQ(reply.value(), nullptr);
    EXPECT_EQ(onboarding_done(), true);
    expect_autostart_untouched();
  }
  // A value of the wrong type is an error; it is not treated as no choice.
  EXPECT_TRUE(finish({{"autostart", "yes"}}).error().starts_with("invalid argument `autostart`"));
}

TEST_F(StudioPageCommands, AFirstChoiceIsStoredOnceAndAnnounced) {
  // Reads the unmarked state first, so that the true below is known to come from this call.
  ASSERT_EQ(onboarding_done(), false);
  const auto reply = finish({{"autostart", true}});
  ASSERT_TRUE(reply.ok()) << reply.error();
  EXPECT_EQ(onboarding_done(), true);
  EXPECT_EQ(read_bytes(pref_file()), R"({"enabled":true})");
  // The program path is put in quotes in the entry.
  EXPECT_EQ(read_bytes(entry()), "[Desktop Entry]\nType=Application\nName=Marevo\nExec=\"/opt/Marevo/marevo\"\n");
  EXPECT_TRUE(item("autostart").checked);
  EXPECT_EQ(take_events().size(), 1u);

  // The introduction replayed and finished with the box cleared: the
  // choice was made, and stays.
  const auto vault_before = files_under(vault_folder());
  ASSERT_TRUE(finish({{"autostart", false}}).ok());
  EXPECT_EQ(read_bytes(pref_file()), R"({"enabled":true})");
  EXPECT_TRUE(fs::exists(entry()));
  EXPECT_TRUE(take_events().empty());
  // Finishing again leaves the vault's files byte for byte as they were.
  EXPECT_EQ(files_under(vault_folder()), vault_before);
}

TEST_F(StudioPageCommands, AChoiceMadeEarlierIsKept) {
  // What counts is that a preference exists, not its value. With false stored, finishing with true
  // does not turn autostart on; with true stored, finishing with false does not turn it off. No
  // entry appears in either round, because the preference was written by hand and the command does
  // not act on it.
  for (const bool earlier : {false, true}) {
    SCOPED_TRACE(earlier);
    const std::string stored = desktop::autostart_pref_text({earlier});
    write_pref(stored);
    ASSERT_TRUE(finish({{"autostart", !earlier}}).ok());
    EXPECT_EQ(onboarding_done(), true);
    EXPECT_EQ(read_bytes(pref_file()), stored);
    EXPECT_FALSE(fs::exists(entry()));
    EXPECT_TRUE(take_events().empty());
  }
}

TEST_F(StudioPageCommands, AnAllowedPageGoesToTheOpenerAndNoOtherDoes) {
  test_support::FakeOpener opener;
  // The refused address goes first. The single run found below must then belong to the second
  // call, so the refusal started nothing.
  EXPECT_EQ(call("open_external_url", {{"url", "http://svc.test/pool/"}}, "studio").error(), "disallowed_url");
  const auto opened = call("open_external_url", {{"url", "https://svc.test/pool/"}}, "studio");
  ASSERT_TRUE(opened.ok()) << opened.error();
  EXPECT_EQ(opened.value(), nullptr);
  const auto runs = opener.wait_for_runs();
  ASSERT_EQ(runs.size(), 1u);
  // The address reaches the opener as one whole argument.
  EXPECT_EQ(runs[0].args, std::vector<std::string>{"https://svc.test/pool/"});
}

TEST_F(StudioPageCommands, NoOpenerOnThePathIsTheSpawnError) {
  test_support::ScratchFolder empty("marevo-empty-path");
  test_support::EnvironmentGuard path;
  // PATH is narrowed to one empty folder, so no opener can be found. The address itself is
  // allowed, which leaves starting the program as the step that fails.
  path.set("PATH", empty.path().c_str());
  EXPECT_EQ(call("open_external_url", {{"url", "https://svc.test/pool/"}}, "studio").error(), "shell_execute_failed:2");
}

}  // namespace
