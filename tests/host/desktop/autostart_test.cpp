/*
 * Checks launching at login from four sides: the desktop entry file, the saved preference, the
 * start-up step that applies one to the other, and the rules that spot a program run from a
 * temporary folder. The Autostart fixture points APPDATA at a scratch folder and overrides the
 * executable path; tests then call sync_autostart_registry and compare the bytes on disk with what
 * the readers report. The AutostartPaths tests need no such folder and work on plain path text, or
 * on the temporary-folder variables plus an overridden path. Because that override outlives a
 * single call, it is held by an object that clears it at scope end.
 */
#include "desktop/autostart.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/setup.hpp"
#include "economy/brush_vault/ink_rules.hpp"
#include "economy/closed_vault/closed_vault.hpp"
#include "platform/executable.hpp"
#include "support/environment_guard.hpp"
#include "support/files.hpp"
#include "support/quiet_updater.hpp"
#include "support/scratch_folder.hpp"
#include "support/sim_desktop.hpp"
#include "support/tank_fixture.hpp"

namespace {

namespace fs = std::filesystem;
using base::Json;
using test_support::read_bytes;
using test_support::write_bytes;

// The program pretends to live at a path of the test's choosing.
class ExecutableAt {
 public:
  explicit ExecutableAt(const fs::path& path) { platform::set_executable_path_for_tests(path); }
  // Clears the override instead of putting back an earlier one, so two of these must not be alive
  // together: when the inner one ended, the outer would have lost its path.
  ~ExecutableAt() { platform::set_executable_path_for_tests(std::nullopt); }
  // Swaps the path while the object lives, which is how a test plays a program that was moved
  // between two syncs.
  void move_to(const fs::path& path) { platform::set_executable_path_for_tests(path); }
};

// The autostart entry under a roaming folder of the test's own, the
// preference file in its local folder.
class Autostart : public test_support::TankFixture {
 protected:
  // The members are built before this body runs, so the scratch folder exists by the time APPDATA
  // names it. Registering the commands is what lets the onboarding test reach them through call().
  Autostart() {
    env.set("APPDATA", roaming.path().c_str());
    desktop::register_autostart_commands(registry);
  }

  // Spelled out here and not asked of the desktop code, so a changed folder or file name there
  // fails the tests instead of moving along with them.
  fs::path entry() const { return roaming / "autostart" / "Marevo.desktop"; }
  fs::path pref_file() const { return data_folder() / "autostart.json"; }
  // Creates the folder first, since a fresh fixture has none until something is saved.
  void write_pref(const std::string& text) {
    fs::create_directories(data_folder());
    write_bytes(pref_file(), text);
  }
  // Tells a rewrite from a file left alone when the bytes are equal, because a file replaced by a
  // new one gets another inode. Returns 0 when there is no entry, so a caller must rule out 0
  // before comparing two results.
  ino_t entry_inode() const {
    struct stat st {};
    return ::stat(entry().c_str(), &st) == 0 ? st.st_ino : 0;
  }

  // Declared first and therefore destroyed last, after the environment guard and the executable
  // override.
  test_support::ScratchFolder roaming{"marevo-roaming"};
  test_support::EnvironmentGuard env{"TEMP", "TMP", "TMPDIR"};
  // The blank in the folder name makes even the default entry depend on quoting.
  ExecutableAt program{"/opt/Marevo Tank/marevo"};
};

// Gives the whole expected file, key order and final newline included, as tests compare it byte
// for byte. The exec text goes in untouched, so the caller passes it already quoted and escaped.
std::string entry_for(const std::string& exec) {
  return "[Desktop Entry]\nType=Application\nName=Marevo\nExec=" + exec + "\n";
}

struct EntryCase {
  const char* path;
  const char* exec;  // as the file holds it
};

// The command line's quoting first, then the key file's backslash.
const EntryCase kEntryCases[] = {
    {"/opt/Marevo Tank/marevo", R"("/opt/Marevo Tank/marevo")"},
    {R"(/opt/say "hi" $HOME/marevo)", R"("/opt/say \\"hi\\" \\$HOME/marevo")"},
    {R"(/opt/100%/back\slash/`tick`/marevo)", R"("/opt/100%%/back\\\\slash/\\`tick\\`/marevo")"},
    {"/opt/水槽/marevo", R"("/opt/水槽/marevo")"},
};

TEST_F(Autostart, TheEntryStartsTheProgramByItsQuotedPath) {
  for (const EntryCase& c : kEntryCases) {
    SCOPED_TRACE(c.path);
    program.move_to(c.path);
    desktop::sync_autostart_registry(true);
    EXPECT_EQ(read_bytes(entry()), entry_for(c.exec));
    // Reading undoes both layers: \\$HOME in the file comes back as $HOME and %% as %, leaving the
    // plain path between quotes.
    EXPECT_EQ(desktop::read_autostart_value(), "\"" + std::string(c.path) + "\"");
    EXPECT_TRUE(desktop::autostart_registered());
  }
}

TEST_F(Autostart, TheSessionsValidatorAcceptsTheEntry) {
  // The shell returns non-zero when it can't find the tool, and the test is then skipped, so a
  // machine without it doesn't report a failure.
  if (std::system("command -v desktop-file-validate >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "desktop-file-validate (Debian package desktop-file-utils) is not installed";
  for (const EntryCase& c : kEntryCases) {
    SCOPED_TRACE(c.path);
    program.move_to(c.path);
    desktop::sync_autostart_registry(true);
    // Sends the error stream into the pipe as well, so a failure message can show what the
    // validator printed.
    const std::string command = "desktop-file-validate '" + entry().string() + "' 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[512];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    // The pipe is read to its end before it is closed. The status is 0 only if the validator ran
    // and exited with 0.
    EXPECT_EQ(::pclose(pipe), 0) << output;
    // Looks for the word itself, so a hint or warning printed without it doesn't fail the test.
    EXPECT_EQ(output.find("error"), std::string::npos) << output;
  }
}

TEST_F(Autostart, APathTheEntryCannotHoldWritesNothing) {
  // Three control characters, then two kinds of broken UTF-8: the byte ff never occurs in it, and
  // e6 b0 are the first two bytes of a three-byte character whose last byte is cut off.
  const char* paths[] = {"/opt/two\nlines/marevo", "/opt/cr\r/marevo", "/opt/tab\t/marevo", "/opt/bad\xff/marevo",
                         "/opt/cut\xe6\xb0/marevo"};
  for (const char* path : paths) {
    SCOPED_TRACE(path);
    program.move_to(path);
    EXPECT_EQ(desktop::autostart_entry_text(path), std::nullopt);
    desktop::sync_autostart_registry(true);
    // Holds on each pass because the scratch folder starts empty and no path in the list may
    // create the file.
    EXPECT_FALSE(fs::exists(entry()));
  }
  // An entry already there is kept as it is rather than replaced by a broken one.
  program.move_to("/opt/marevo");
  desktop::sync_autostart_registry(true);
  program.move_to("/opt/two\nlines/marevo");
  desktop::sync_autostart_registry(true);
  EXPECT_EQ(desktop::read_autostart_value(), "\"/opt/marevo\"");
}

TEST_F(Autostart, SwitchingOnWritesOnlyWhatDiffers) {
  desktop::sync_autostart_registry(true);
  const ino_t first = entry_inode();
  // Without this, two missing entries would both give 0 and the next comparison would pass for
  // nothing.
  ASSERT_NE(first, 0u);
  desktop::sync_autostart_registry(true);
  EXPECT_EQ(entry_inode(), first) << "the same entry was written again";

  // After a move the entry follows the program.
  program.move_to("/opt/elsewhere/marevo");
  desktop::sync_autostart_registry(true);
  EXPECT_NE(entry_inode(), first);
  EXPECT_EQ(desktop::read_autostart_value(), "\"/opt/elsewhere/marevo\"");
  // Replacing the entry must not leave a half-way file beside it in the roaming folder.
  EXPECT_TRUE(test_support::temporary_files(roaming.path()).empty());

  desktop::sync_autostart_registry(false);
  EXPECT_FALSE(fs::exists(entry()));
  EXPECT_FALSE(desktop::autostart_registered());
  desktop::sync_autostart_registry(false);  // nothing there to delete
  EXPECT_FALSE(fs::exists(entry()));
}

TEST_F(Autostart, AHiddenOrUnreadableEntryIsNoEntry) {
  // No sync has run yet in this test, so the folder has to be made by hand.
  fs::create_directories(entry().parent_path());
  struct Case {
    const char* name;
    std::string text;
    std::optional<std::string> value;
  };
  // The command is returned whoever wrote it, with blanks around the equals sign dropped. The
  // oversized text begins with a valid entry and goes past the limit only through its padding
  // comment, so size alone is what makes it unreadable.
  const Case cases[] = {
      {"ours", entry_for(R"("/opt/m")"), "\"/opt/m\""},
      {"hidden", entry_for(R"("/opt/m")") + "Hidden=true\n", std::nullopt},
      {"hidden false", entry_for(R"("/opt/m")") + "Hidden=false\n", "\"/opt/m\""},
      {"no command", "[Desktop Entry]\nType=Application\nName=Marevo\n", std::nullopt},
      {"command in another group", "[Desktop Action x]\nExec=/opt/m\n", std::nullopt},
      {"another program's command", "[Desktop Entry]\nExec = other --flag\n", "other --flag"},
      {"too large", entry_for(R"("/opt/m")") + "# " + std::string(desktop::kMaxAutostartFileBytes, 'x') + "\n",
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_bytes(entry(), c.text);
    EXPECT_EQ(desktop::read_autostart_value(), c.value);
  }

  // A hidden entry is switched off already; switching on replaces it.
  write_bytes(entry(), entry_for(R"("/opt/Marevo Tank/marevo")") + "Hidden=true\n");
  desktop::sync_autostart_registry(false);
  EXPECT_TRUE(fs::exists(entry()));
  // The Exec line already matches here, so comparing commands alone would leave the file as it is.
  // Switching on has to notice the Hidden line and write the entry afresh.
  desktop::sync_autostart_registry(true);
  EXPECT_EQ(read_bytes(entry()), entry_for(R"("/opt/Marevo Tank/marevo")"));

  // Something at the name that is not a file never holds the program up.
  fs::remove(entry());
  // Opening a FIFO for reading normally blocks until a writer appears, so a reader that opened it
  // that way would hang the test here. The sync below then has to put a regular file at the name.
  ASSERT_EQ(::mkfifo(entry().c_str(), 0600), 0);
  EXPECT_FALSE(desktop::autostart_registered());
  desktop::sync_autostart_registry(true);
  EXPECT_EQ(desktop::read_autostart_value(), "\"/opt/Marevo Tank/marevo\"");
}

// One rule for the tray and for switching off: what is at our entry's
// name is read as the session reads it at login, through a link, whatever
// its size. What would start at login shows checked and switching off
// removes it, a link as a link, never what it leads to; anything else
// shows unchecked and stays.
TEST_F(Autostart, SwitchingOffRemovesWhatWouldStartAtLoginAndNothingElse) {
  const std::string ours = entry_for(R"("/opt/Marevo Tank/marevo")");
  // Lies outside the roaming folder, so a link's target can be checked apart from the entry
  // itself.
  test_support::ScratchFolder elsewhere{"marevo-elsewhere"};
  const fs::path target = elsewhere / "Marevo.desktop";
  struct Case {
    const char* what;
    std::function<void(const fs::path& entry)> make;
    bool starts;  // at login, so the tray shows it checked and switching off removes it
  };
  // Builds a step that writes the target and links the entry to it. The text is captured by copy
  // because the parameter is gone when the step runs; the target path belongs to the test body and
  // outlives it.
  const auto link_to = [&](std::string text) {
    return [&, text](const fs::path& e) {
      write_bytes(target, text);
      fs::create_symlink(target, e);
    };
  };
  // The two oversized rows count as starting although read_autostart_value gives nothing for a
  // file that large, so the registered flag can't rest on that reader. In the second of them the
  // whole entry follows a comment longer than the limit, so reading only the first part would miss
  // it.
  const Case cases[] = {
      {"ours", [&](const fs::path& e) { write_bytes(e, ours); }, true},
      {"ours, over the reading limit",
       [&](const fs::path& e) {
         write_bytes(e, ours + "# " + std::string(desktop::kMaxAutostartFileBytes, 'x') + "\n");
       },
       true},
      {"ours, its command past the reading limit",
       [&](const fs::path& e) {
         write_bytes(e, "# " + std::string(desktop::kMaxAutostartFileBytes, 'x') + "\n" + ours);
       },
       true},
      {"hidden", [&](const fs::path& e) { write_bytes(e, ours + "Hidden=true\n"); }, false},
      {"a link to our entry", link_to(ours), true},
      {"a link to a link to our entry",
       [&](const fs::path& e) {
         write_bytes(target, ours);
         fs::create_symlink(target, elsewhere / "second");
         fs::create_symlink(elsewhere / "second", e);
       },
       true},
      {"a link to a hidden entry", link_to(ours + "Hidden=true\n"), false},
      {"a link to a file with no command", link_to("[Desktop Entry]\nName=Marevo\n"), false},
      {"a link to nothing", [&](const fs::path& e) { fs::create_symlink(elsewhere / "missing", e); }, false},
      {"a link to a folder",
       [&](const fs::path& e) {
         fs::create_directories(elsewhere / "folder");
         fs::create_symlink(elsewhere / "folder", e);
       },
       false},
      {"a FIFO", [](const fs::path& e) { ASSERT_EQ(::mkfifo(e.c_str(), 0600), 0); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from nothing. Clearing the other folder matters as much as removing the
    // entry, since a target left by the previous case would be picked up as this one's.
    fs::remove(entry());
    fs::remove_all(elsewhere.path());
    fs::create_directories(elsewhere.path());
    fs::create_directories(entry().parent_path());
    c.make(entry());
    // Looks at the name itself without following a link, so a link that was replaced by a copy of
    // its target would show as a change.
    const auto kind = fs::symlink_status(entry()).type();
    // Stays empty for the cases that write no target, and the last check is then skipped.
    const std::string target_bytes = fs::is_regular_file(target) ? read_bytes(target) : "";
    EXPECT_EQ(desktop::autostart_registered(), c.starts) << "the tray shows what happens at login";
    desktop::sync_autostart_registry(false);
    if (c.starts) {
      // Asking about the path directly would follow a link and report a dangling one as absent,
      // hiding a link that was left behind.
      EXPECT_FALSE(fs::exists(fs::symlink_status(entry())));
    } else {
      EXPECT_EQ(fs::symlink_status(entry()).type(), kind);
    }
    EXPECT_FALSE(desktop::autostart_registered());
    if (!target_bytes.empty()) {
      EXPECT_EQ(read_bytes(target), target_bytes) << "what a link leads to is never touched";
    }
  }
}

TEST_F(Autostart, ThePreferenceFileReadsAsAChoiceOrNone) {
  // The result is 1 for on, 0 for off and 2 for no recorded choice. A one-element array is read
  // like the object form, while a repeated key, a second element or text after the value makes the
  // whole file count as no choice.
  const std::pair<const char*, std::uint8_t> cases[] = {
      {R"({"enabled":true})", 1},
      {R"({"enabled":false})", 0},
      {R"( { "other": [1, 2], "enabled": true } )", 1},
      {"[true]", 1},
      {"[false]", 0},
      {R"({"enabled":"yes"})", 2},
      {R"({"enabled":1})", 2},
      {R"({"enabled":null})", 2},
      {R"(["yes"])", 2},
      {"{}", 2},
      {"[]", 2},
      {"[true, false]", 2},
      {R"({"enabled":true,"enabled":false})", 2},
      {R"({"enabled":true} x)", 2},
      {R"({"enabled":true}{})", 2},
      {"true", 2},
      {"null", 2},
      {"", 2},
  };
  for (const auto& [text, choice] : cases) {
    SCOPED_TRACE(text);
    write_pref(text);
    EXPECT_EQ(desktop::load_autostart_pref(*app), choice);
  }
  fs::remove(pref_file());
  EXPECT_EQ(desktop::load_autostart_pref(*app), 2);
  // Blanks after a JSON value are allowed, so only the size limit can turn this text down.
  write_pref(R"({"enabled":true})" + std::string(desktop::kMaxAutostartFileBytes, ' '));
  EXPECT_EQ(desktop::load_autostart_pref(*app), 2);
  fs::remove(pref_file());
  ASSERT_EQ(::mkfifo(pref_file().c_str(), 0600), 0);
  EXPECT_EQ(desktop::load_autostart_pref(*app), 2);
}

TEST_F(Autostart, SavingWritesTheCompactRecord) {
  EXPECT_EQ(desktop::autostart_file_path(*app).value(), pref_file());
  desktop::save_autostart_pref(*app, true);  // the folder does not exist yet
  EXPECT_EQ(read_bytes(pref_file()), R"({"enabled":true})");
  desktop::save_autostart_pref(*app, false);
  EXPECT_EQ(read_bytes(pref_file()), R"({"enabled":false})");
  EXPECT_EQ(desktop::load_autostart_pref(*app), 0);
  // Checked after two saves, the first into a new folder and the second over an existing file.
  EXPECT_TRUE(test_support::temporary_files(data_folder()).empty());
}

TEST_F(Autostart, OnboardingAsksUntilAChoiceIsRecorded) {
  EXPECT_EQ(call("onboarding_autostart", Json::object(), "main").error(), "studio_only");
  // The first element says whether to ask, the second whether the program sits in a temporary
  // location.
  EXPECT_EQ(call("onboarding_autostart", Json::object(), "studio").value(), Json::array({true, false}));

  desktop::sync_autostart_registry(true);  // the entry alone records no choice
  EXPECT_EQ(call("onboarding_autostart", Json::object(), "studio").value(), Json::array({true, false}));
  desktop::save_autostart_pref(*app, false);
  // A recorded "off" ends the asking just as "on" would; only a missing choice keeps it going.
  EXPECT_EQ(call("onboarding_autostart", Json::object(), "studio").value(), Json::array({false, false}));

  program.move_to("/home/a/Downloads/marevo");
  EXPECT_EQ(call("onboarding_autostart", Json::object(), "studio").value(), Json::array({false, true}));
}

TEST_F(Autostart, EachStartAssertsTheRecordedChoice) {
  // A start of its own each time; set-up reaches the vault too, and one
  // without a folder is enough here.
  auto start = [] {
    // The app and its states go out of scope with each call and only the set-up result is
    // returned, so one case can't lean on what an earlier start held in memory.
    auto states = std::make_shared<shell::ManagedStates>();
    states->manage(std::make_unique<desktop::State>());
    states->manage<platform::Monitors>(platform::sim::make_default_monitors());
    states->manage(closed_vault::make_closed_vault(std::nullopt, brush_vault::catalog_ink_id));
    test_support::manage_silent_key_counting(*states);
    test_support::manage_quiet_updater(*states);
    test_support::manage_sim_desktop(*states);
    test_support::TestApp started(shell::CommandHandler{}, test_support::test_context(), states);
    test_support::bind_sim_desktop(started);
    return app::setup_app(started);
  };
  const std::string ours = entry_for(R"("/opt/Marevo Tank/marevo")");
  const std::string moved = entry_for(R"("/old/place/marevo")");
  // An absent value means no such file, before the start or after it.
  struct Case {
    const char* name;
    std::optional<std::string> pref;
    std::optional<std::string> entry_before;
    std::optional<std::string> entry_after;
  };
  // Only a readable choice touches the entry. With none, an entry that names the old place stays
  // byte for byte, even though the program now lives elsewhere.
  const Case cases[] = {
      {"on, no entry", R"({"enabled":true})", std::nullopt, ours},
      {"on, the program moved", R"({"enabled":true})", moved, ours},
      {"off", R"({"enabled":false})", ours, std::nullopt},
      {"no choice", std::nullopt, moved, moved},
      {"no readable choice", R"({"enabled":"yes"})", moved, moved},
      {"no choice, no entry", std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(pref_file());
    fs::remove(entry());
    if (c.pref) write_pref(*c.pref);
    if (c.entry_before) {
      fs::create_directories(entry().parent_path());
      write_bytes(entry(), *c.entry_before);
    }
    ASSERT_TRUE(start().ok());
    if (c.entry_after)
      EXPECT_EQ(read_bytes(entry()), *c.entry_after);
    else
      EXPECT_FALSE(fs::exists(entry()));
  }
}

TEST(AutostartPaths, NormalizedTextComparesFolders) {
  const std::pair<const char*, const char*> cases[] = {
      {"/Home/A/Temp/", "/home/a/temp"},
      {"/tmp///", "/tmp"},
      {"/", ""},
      {"", ""},
      {"/opt/水槽", "/opt/水槽"},
      {R"(\\?\C:\Users\A\Downloads\\)", R"(c:\users\a\downloads)"},
      {R"(C:\Temp\/)", R"(c:\temp)"},
      {R"(\\?\)", ""},
      {R"(\\server\share\)", R"(\\server\share)"},
  };
  for (const auto& [path, text] : cases) EXPECT_EQ(desktop::normalize_path_text(path), text) << path;
}

// The rules on text alone, for paths written with either separator.
TEST(AutostartPaths, TemporaryLocationsOfEitherSeparator) {
  struct Case {
    const char* program;
    std::vector<std::string> folders;
    bool temporary;
  };
  // With no folders given, names alone decide: Downloads counts and Download doesn't. A given
  // folder covers a path only up to a separator, so C:\Scratch takes in C:\Scratch\tank.exe but
  // not C:\Scratchpad\tank.exe, and both sides are normalized before they are compared.
  const Case cases[] = {
      {R"(C:\x\rar$EXa1.234\tank.exe)", {}, true},
      {R"(C:\x\wzunzip12\tank.exe)", {}, true},
      {R"(C:\x\下載\tank.exe)", {}, true},
      {R"(C:\x\7zFolder\tank.exe)", {}, false},
      {R"(C:\Users\a\Downloads\Tank\tank.exe)", {}, true},
      {R"(D:\Tools\Download\tank.exe)", {}, false},
      {R"(\\?\C:\Users\a\Downloads\tank.exe)", {}, true},
      {R"(C:\Users\a\AppData\Local\Temp\7zO1A2B.tmp\tank.exe)", {R"(C:\Users\a\AppData\Local\Temp\)"}, true},
      {R"(C:\Users\a\AppData\Local\Temporary Apps\tank.exe)", {R"(C:\Users\a\AppData\Local\Temp\)"}, false},
      {R"(\\?\C:\Scratch\Tank\tank.exe)", {R"(c:\scratch)"}, true},
      {R"(C:\Scratch\tank.exe)", {R"(\\?\C:\SCRATCH\)"}, true},
      {R"(C:\Scratchpad\tank.exe)", {R"(C:\Scratch)"}, false},
      {"/var/scratch/marevo", {"/var/scratch/"}, true},
      {"/var/scratchpad/marevo", {"/var/scratch"}, false},
      {"/opt/Marevo/marevo", {"/"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    EXPECT_EQ(desktop::is_temporary_location(c.program, c.folders), c.temporary);
  }
}

TEST(AutostartPaths, TemporaryLocations) {
  test_support::EnvironmentGuard env{"TEMP", "TMP", "TMPDIR"};
  // A null stands for a variable that is absent in that row.
  struct Case {
    const char* temp;
    const char* tmp;
    const char* tmpdir;
    const char* program;
    bool temporary;
  };
  // The row for /tmp/tfoo tests two rules at once: /tmp/t must not match half a name, and /tmp
  // itself must not be consulted while TEMP is set, or the path would count after all.
  const Case cases[] = {
      {nullptr, nullptr, nullptr, "/home/a/Downloads/Tank/marevo", true},
      {nullptr, nullptr, nullptr, "/home/a/Downloads/x/marevo", true},
      {nullptr, nullptr, nullptr, "/home/a/DOWNLOADS/marevo", true},
      {nullptr, nullptr, nullptr, "/data/Tools/Download/marevo", false},
      {nullptr, nullptr, nullptr, "/opt/Download/marevo", false},
      {nullptr, nullptr, nullptr, "/opt/Downloads.old/marevo", false},
      {nullptr, nullptr, nullptr, "/home/a/下载/marevo", true},
      {nullptr, nullptr, nullptr, "/home/a/下載/marevo", true},
      {nullptr, nullptr, nullptr, "/opt/Rar$EXa1.234/marevo", true},
      {nullptr, nullptr, nullptr, "/opt/wzunzip9/marevo", true},
      {nullptr, nullptr, nullptr, "/opt/7zip/marevo", false},
      {nullptr, nullptr, nullptr, "/opt/x/7z.tmp", true},
      {nullptr, nullptr, nullptr, "/opt/Marevo/marevo", false},
      // Trailing separators on the folder; the prefix must end at one.
      {"/home/a/.cache/Temp/", nullptr, nullptr, "/home/a/.cache/Temp/7zO1A2B.tmp/marevo", true},
      {"/home/a/.cache/Temp/", nullptr, nullptr, "/home/a/.cache/Temporary Apps/marevo", false},
      {"/tmp/t/", nullptr, nullptr, "/tmp/t/7zO1A2B.tmp/marevo", true},
      {"/tmp/t/", nullptr, nullptr, "/tmp/tfoo/marevo", false},
      {"/tmp/t/", nullptr, nullptr, "/tmp/t", true},
      {"/tmp/T", nullptr, nullptr, "/tmp/t/marevo", true},
      // TEMP and TMP both count; TMPDIR and /tmp only without them.
      {nullptr, "/var/scratch", nullptr, "/var/scratch/marevo", true},
      {"/a", "/var/scratch", nullptr, "/var/scratch/marevo", true},
      {"/a", nullptr, "/var/scratch", "/var/scratch/marevo", false},
      {nullptr, nullptr, "/var/scratch/", "/var/scratch/marevo", true},
      {nullptr, nullptr, nullptr, "/tmp/marevo", true},
      {"/a", nullptr, nullptr, "/tmp/marevo", false},
      {nullptr, nullptr, "/var/scratch", "/tmp/marevo", false},
      // A folder that normalizes to nothing is not every folder.
      {"/", nullptr, nullptr, "/opt/marevo", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " TEMP=" + (c.temp ? c.temp : "-") + " TMP=" + (c.tmp ? c.tmp : "-") +
                 " TMPDIR=" + (c.tmpdir ? c.tmpdir : "-"));
    // All three are set on every pass, nulls too, so no value carries over from the row before.
    env.set("TEMP", c.temp);
    env.set("TMP", c.tmp);
    env.set("TMPDIR", c.tmpdir);
    ExecutableAt program(c.program);
    // Without arguments the check takes the program from the override above and the folders from
    // the environment.
    EXPECT_EQ(desktop::is_temporary_location(), c.temporary);
  }
}

TEST(AutostartPaths, TheRealExecutableIsThisTest) {
  // Needs the override to be cleared, which is why ExecutableAt resets it in its destructor.
  auto path = platform::executable_path();
  ASSERT_TRUE(path.ok()) << path.error();
  EXPECT_TRUE(path->is_absolute());
  // Compares the files and not the spelling of their paths; /proc/self/exe is the kernel's link to
  // the running binary.
  EXPECT_TRUE(fs::equivalent(path.value(), "/proc/self/exe"));
}

}  // namespace
