/*
 * Exercises the saved part of a TankState: parsing it from JSON text, applying it to a state, and
 * writing it to and loading it from tank-prefs.json in a folder. The parsing table sends each text
 * through parse and apply and then back to JSON, so one string comparison covers the four saved
 * fields. The file tests work in a scratch folder and between them check the returned status, the
 * bytes left on disk and the text on standard error. Tuning keys and their limits are tested
 * directly, without a preferences text around them.
 */
#include "desktop/tank_prefs.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "desktop/water_tuning.hpp"
#include "platform/files.hpp"
#include "support/file_size_limit.hpp"
#include "support/files.hpp"
#include "support/scratch_folder.hpp"

namespace {

namespace fs = std::filesystem;
using desktop::PowerMode;
using desktop::TankState;

using TempFolder = test_support::ScratchFolder;

// Truncates an existing file. The stream's destructor flushes and closes it, so the caller can
// read or save to the path on its next line.
void write_text(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// Folds the three outcomes of a read into one string, so a failed EXPECT_EQ prints the reason: the
// content, "<missing>" when the read succeeds without a value, or the error text in angle
// brackets. The cap of 1 << 20 bytes is well above the 65537-byte file used further down.
std::string read_text(const fs::path& path) {
  auto r = platform::read_file_limited(path, std::size_t{1} << 20);
  if (!r) return "<" + r.error() + ">";
  return r->has_value() ? **r : "<missing>";
}

// What start-up ends with after applying `text` to a record at its start
// values: the persisted fields, compared as one text.
std::string applied(const std::string& text) {
  // A refused text skips the apply step, so the start values are what gets dumped. That is how a
  // refusal shows up as kDefaults in the table below.
  TankState state;
  if (auto prefs = desktop::parse_tank_prefs(text)) desktop::apply_tank_prefs(prefs.value(), state);
  // The revision is not part of the dumped text, so it needs its own check: applying preferences
  // must not advance it.
  EXPECT_EQ(state.revision, 0u);
  return desktop::tank_prefs_json(desktop::tank_prefs_from_state(state)).dump();
}

// The dump of an untouched TankState. Comparisons are made on text, so the key order and the
// absence of spaces are part of what is expected.
const std::string kDefaults = R"({"power_mode":"auto","light_mode":"day","centered":false,"tuning":{}})";

// Rows that expect a refusal mostly carry other, valid values that differ from the defaults, so a
// half-applied record would be caught. In "centered missing", for instance, neither "off", "night"
// nor wave 1 may come through.
TEST(TankPrefsRead, StartUpReadingByTable) {
  struct Case {
    const char* what;
    std::string file;
    std::string expected;
  };
  // Two degrees of strictness are covered. A missing required field, a wrong type or an unknown
  // power mode refuses the whole text, while an unknown scene or an out-of-range number loses just
  // that value. In the row with four tuning entries, wave 3 exceeds 2.2, foam is no known key and
  // rays -0.1 is below zero, which leaves speed. The array form is positional and needs exactly
  // four elements: power mode, light mode, centered, tuning. Tuning values are held as doubles, so
  // 3 comes back as 3.0.
  const Case cases[] = {
      {"all four fields", R"({"power_mode":"off","light_mode":"sunset","centered":true,"tuning":{"wave":2.2}})",
       R"({"power_mode":"off","light_mode":"sunset","centered":true,"tuning":{"wave":2.2}})"},
      {"power_mode missing is auto", R"({"light_mode":"night","centered":true,"tuning":{"caustic":3}})",
       R"({"power_mode":"auto","light_mode":"night","centered":true,"tuning":{"caustic":3.0}})"},
      {"centered missing", R"({"power_mode":"off","light_mode":"night","tuning":{"wave":1}})", kDefaults},
      {"light_mode missing", R"({"power_mode":"off","centered":true,"tuning":{}})", kDefaults},
      {"tuning missing", R"({"power_mode":"off","light_mode":"night","centered":true})", kDefaults},
      {"numeric light mode", R"({"power_mode":"off","light_mode":1,"centered":true,"tuning":{"wave":1}})", kDefaults},
      {"centered as a number", R"({"light_mode":"night","centered":1,"tuning":{}})", kDefaults},
      {"tuning as an array", R"({"light_mode":"night","centered":true,"tuning":[1]})", kDefaults},
      {"power mode null", R"({"power_mode":null,"light_mode":"night","centered":true,"tuning":{}})", kDefaults},
      {"power mode unknown", R"({"power_mode":"eco","light_mode":"night","centered":true,"tuning":{}})", kDefaults},
      {"power mode in another case", R"({"power_mode":"Off","light_mode":"night","centered":true,"tuning":{}})",
       kDefaults},
      {"unknown scene keeps day, the rest applies",
       R"({"power_mode":"limited","light_mode":"dawn","centered":true,"tuning":{"speed":1}})",
       R"({"power_mode":"limited","light_mode":"day","centered":true,"tuning":{"speed":1.0}})"},
      {"scene names are case-sensitive", R"({"light_mode":"Night","centered":false,"tuning":{}})", kDefaults},
      {"bad tuning entries dropped alone",
       R"({"light_mode":"day","centered":false,"tuning":{"wave":3,"speed":1,"foam":1,"rays":-0.1}})",
       R"({"power_mode":"auto","light_mode":"day","centered":false,"tuning":{"speed":1.0}})"},
      {"a tuning value as a string refuses the file",
       R"({"light_mode":"night","centered":false,"tuning":{"wave":"1","reflection":0}})", kDefaults},
      {"a tuning value as null refuses the file",
       R"({"light_mode":"night","centered":false,"tuning":{"speed":null,"reflection":0}})", kDefaults},
      {"a tuning value as a boolean refuses the file",
       R"({"light_mode":"night","centered":false,"tuning":{"rays":true,"reflection":0}})", kDefaults},
      {"a tuning value as an array refuses the file",
       R"({"light_mode":"night","centered":false,"tuning":{"caustic":[1],"reflection":0}})", kDefaults},
      {"a non-number under an unknown tuning key refuses the file too",
       R"({"light_mode":"night","centered":false,"tuning":{"foam":"1","reflection":0}})", kDefaults},
      {"number beyond a double refuses the file",
       R"({"light_mode":"night","centered":false,"tuning":{"wave":1e400,"speed":2}})", kDefaults},
      {"unknown keys skipped",
       R"({"v":3,"light_mode":"off","extra":{"a":[1,2]},"centered":true,"tuning":{},"tier":"large"})",
       R"({"power_mode":"auto","light_mode":"off","centered":true,"tuning":{}})"},
      {"array form", R"(["limited","night",true,{"rays":2}])",
       R"({"power_mode":"limited","light_mode":"night","centered":true,"tuning":{"rays":2.0}})"},
      {"array form too short", R"(["night",true,{"rays":2}])", kDefaults},
      {"array form too long", R"(["limited","night",true,{"rays":2},1])", kDefaults},
      {"array form with null power mode", R"([null,"night",true,{}])", kDefaults},
      {"duplicate key", R"({"light_mode":"night","light_mode":"off","centered":true,"tuning":{}})", kDefaults},
      {"duplicate tuning key", R"({"light_mode":"night","centered":true,"tuning":{"wave":1,"wave":2}})", kDefaults},
      {"trailing data", R"({"light_mode":"night","centered":true,"tuning":{}} {})", kDefaults},
      {"trailing white space is fine", "{\"light_mode\":\"night\",\"centered\":true,\"tuning\":{}}\n ",
       R"({"power_mode":"auto","light_mode":"night","centered":true,"tuning":{}})"},
      {"not JSON", "light_mode=night", kDefaults},
      {"empty file", "", kDefaults},
      {"a bare string", R"("night")", kDefaults},
  };
  for (const auto& c : cases) EXPECT_EQ(applied(c.file), c.expected) << c.what;
}

// Compares the two parsed records directly, with no TankState in between, so start values cannot
// hide a difference. The ASSERTs come first because value() may be used only on a successful
// parse.
TEST(TankPrefsRead, ArrayFormEqualsTheObjectForm) {
  auto array = desktop::parse_tank_prefs(R"(["limited","night",true,{"rays":2}])");
  auto object =
      desktop::parse_tank_prefs(R"({"power_mode":"limited","light_mode":"night","centered":true,"tuning":{"rays":2}})");
  ASSERT_TRUE(array.ok()) << array.error();
  ASSERT_TRUE(object.ok()) << object.error();
  EXPECT_EQ(desktop::tank_prefs_json(array.value()), desktop::tank_prefs_json(object.value()));
}

// The fields that are not saved get values other than their start values first, so an apply step
// that reset the state would be noticed.
TEST(TankPrefsRead, ApplyingLeavesTheOtherFieldsAlone) {
  TankState state;
  state.tier = desktop::TankTier::large;
  state.revision = 7;
  state.attached = true;
  // This entry must be gone afterwards: the expected map holds speed alone, so applying replaces
  // the tuning map and does not merge into it.
  state.tuning = {{"wave", 1.0}};
  auto prefs = desktop::parse_tank_prefs(R"({"light_mode":"off","centered":true,"tuning":{"speed":0.5}})");
  ASSERT_TRUE(prefs.ok());
  desktop::apply_tank_prefs(prefs.value(), state);
  EXPECT_EQ(state.tier, desktop::TankTier::large);
  EXPECT_EQ(state.revision, 7u);
  EXPECT_TRUE(state.attached);
  EXPECT_EQ(state.light_mode, "off");
  EXPECT_EQ(state.tuning, (std::map<std::string, double>{{"speed", 0.5}}));
}

// Keys match exactly, including case, so "Wave" and "ray" are unknown.
TEST(WaterTuning, KeysAndRanges) {
  struct Case {
    const char* key;
    bool known;
    double maximum;
  };
  const Case keys[] = {{"wave", true, 2.2}, {"speed", true, 2.0}, {"caustic", true, 4.0}, {"reflection", true, 4.0},
                       {"rays", true, 4.0}, {"Wave", false, 0},   {"ray", false, 0},      {"", false, 0}};
  for (const auto& c : keys) {
    auto k = desktop::water_tuning_key(c.key);
    EXPECT_EQ(k.known, c.known) << c.key;
    // The maximum is compared for known keys alone; the zeros in the other rows are just fillers.
    if (c.known) {
      EXPECT_EQ(k.maximum, c.maximum) << c.key;
    }
  }

  // Values at and around the limits. wave 2.2 equals its maximum and stays, while speed 2.0000001
  // is just over 2.0 and goes. Negative zero is not less than zero, so it stays. NaN and the
  // miscased "Speed" are dropped.
  const std::map<std::string, double> entries{
      {"wave", 2.2},        {"speed", 2.0000001},   {"caustic", 0.0},
      {"reflection", -0.0}, {"rays", std::nan("")}, {"Speed", 1.0},
  };
  // Map equality compares doubles with ==, under which -0.0 equals 0.0, so the sign of the zero is
  // not pinned down here.
  EXPECT_EQ(desktop::load_water_tuning(entries),
            (std::map<std::string, double>{{"caustic", 0.0}, {"reflection", -0.0}, {"wave", 2.2}}));
  EXPECT_TRUE(desktop::load_water_tuning({{"rays", INFINITY}, {"wave", -INFINITY}}).empty());
}

// Goes through three states of the path in turn: nothing there, malformed text, and a folder. The
// scene is set to "sunset" beforehand because a reset to the start value "day" would then show.
TEST(TankPrefsFile, MissingOrBrokenFileChangesNothing) {
  TempFolder dir;
  TankState state;
  state.light_mode = "sunset";
  EXPECT_FALSE(desktop::apply_tank_prefs_file(dir.path(), state));
  write_text(dir.path() / "tank-prefs.json", "{not json");
  EXPECT_FALSE(desktop::apply_tank_prefs_file(dir.path(), state));
  // The broken file has to go first, since a folder cannot be created under a name that a file
  // holds.
  fs::remove(dir.path() / "tank-prefs.json");
  fs::create_directory(dir.path() / "tank-prefs.json");
  EXPECT_FALSE(desktop::apply_tank_prefs_file(dir.path(), state));
  EXPECT_EQ(state.light_mode, "sunset");
  // Loading leaves the folder where it is. Moving things aside belongs to saving.
  EXPECT_EQ(fs::directory_entry(dir.path() / "tank-prefs.json").is_directory(), true);
}

TEST(TankPrefsFile, SaveWritesTheCompactRecordAndReadsBack) {
  TempFolder dir;
  // Neither level exists yet, so the save has to create both.
  const fs::path folder = dir.path() / "a" / "b";
  TankState state;
  state.power_mode = PowerMode::limited;
  state.light_mode = "night";
  state.centered = true;
  state.tuning = {{"wave", 1.25}, {"caustic", 4.0}};
  state.tier = desktop::TankTier::wallpaper;  // not persisted
  state.revision = 5;                         // not persisted

  ASSERT_TRUE(desktop::save_tank_prefs(folder, state).ok());
  // The tuning map is ordered by key, so caustic is written before wave although it was listed
  // second.
  EXPECT_EQ(read_text(folder / "tank-prefs.json"),
            R"({"power_mode":"limited","light_mode":"night","centered":true,"tuning":{"caustic":4.0,"wave":1.25}})");
  // A single directory entry means that no temporary file is left beside the record.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);

  // Loading into a fresh state shows what the file does not carry: tier and revision keep their
  // start values, mini and 0, instead of the saved state's wallpaper and 5.
  TankState loaded;
  ASSERT_TRUE(desktop::apply_tank_prefs_file(folder, loaded));
  EXPECT_TRUE(desktop::prefs_equal(loaded, state));
  EXPECT_EQ(loaded.tier, desktop::TankTier::mini);
  EXPECT_EQ(loaded.revision, 0u);

  // A second save replaces the first.
  state.light_mode = "off";
  ASSERT_TRUE(desktop::save_tank_prefs(folder, state).ok());
  EXPECT_EQ(read_text(folder / "tank-prefs.json"),
            R"({"power_mode":"limited","light_mode":"off","centered":true,"tuning":{"caustic":4.0,"wave":1.25}})");
}

// When the folder itself cannot be used, the error is the bare system text. The prefix 无法保存鱼缸设置
// appears for later failures, as in the failed-write test below.
TEST(TankPrefsFile, FolderThatIsAFileGivesTheSystemTextAlone) {
  TempFolder dir;
  write_text(dir.path() / "blocker", "x");
  auto saved = desktop::save_tank_prefs(dir.path() / "blocker", TankState{});
  ASSERT_FALSE(saved.ok());
  EXPECT_EQ(saved.error(), platform::system_error_text(ENOTDIR));

  // One level deeper, the test checks that the prefix is absent and does not fix which system
  // error is given.
  auto nested = desktop::save_tank_prefs(dir.path() / "blocker" / "below", TankState{});
  ASSERT_FALSE(nested.ok());
  EXPECT_EQ(nested.error().find("无法保存鱼缸设置"), std::string::npos) << nested.error();
  EXPECT_EQ(read_text(dir.path() / "blocker"), "x");
}

// The defaults replace a file that cannot be read, and the user's file is
// kept beside it, once; a good file is simply replaced.
TEST(TankPrefsFile, AnUnreadableFileIsMovedAsideBeforeTheFirstSave) {
  struct Case {
    const char* what;
    // A std::function and not a plain function pointer, because the last row's lambda captures
    // `good`.
    std::function<void(const fs::path&)> make;
    bool moved;
  };
  const std::string good = R"({"power_mode":"off","light_mode":"night","centered":true,"tuning":{}})";
  // The folder row puts a file inside, so the move has to bring the contents along. The FIFO has
  // no writer, so a save that opened it for ordinary blocking reading would hang. The size row
  // writes 65537 spaces, one byte more than 64 KiB.
  const Case cases[] = {
      {"not JSON", [](const fs::path& f) { write_text(f, "{not json"); }, true},
      {"a tuning value that is not a number",
       [](const fs::path& f) { write_text(f, R"({"light_mode":"night","centered":true,"tuning":{"wave":"1"}})"); },
       true},
      {"a folder",
       [](const fs::path& f) {
         fs::create_directory(f);
         write_text(f / "inside", "keep");
       },
       true},
      {"a FIFO", [](const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); }, true},
      {"over the size cap", [](const fs::path& f) { write_text(f, std::string(64 * 1024 + 1, ' ')); }, true},
      {"a good file", [&](const fs::path& f) { write_text(f, good); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder dir;
    const fs::path file = dir.path() / "tank-prefs.json";
    c.make(file);
    // Takes the type without opening the path, which matters for the FIFO. It is compared with the
    // type of the kept copy later.
    const auto before = fs::symlink_status(file).type();
    // Content is read for regular files alone; for a folder or a FIFO the string stays empty and
    // is not used.
    const std::string bytes = fs::is_regular_file(file) ? read_text(file) : "";

    ::testing::internal::CaptureStderr();
    // Standard error is captured across both saves, so a message printed twice would break the
    // exact comparison below.
    TankState state;
    state.light_mode = "sunset";
    ASSERT_TRUE(desktop::save_tank_prefs(dir.path(), state).ok());
    // The second save finds the good record written by the first one, so it must neither move
    // anything aside nor report again.
    state.light_mode = "off";
    ASSERT_TRUE(desktop::save_tank_prefs(dir.path(), state).ok());
    const std::string reported = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(read_text(file), R"({"power_mode":"auto","light_mode":"off","centered":false,"tuning":{}})");
    const fs::path aside = dir.path() / "tank-prefs.json.unreadable";
    if (c.moved) {
      // An unchanged type shows that the entry itself was moved: a FIFO is still a FIFO and a
      // folder still a folder.
      EXPECT_EQ(fs::symlink_status(aside).type(), before);
      if (before == fs::file_type::regular) {
        EXPECT_EQ(read_text(aside), bytes);
      }
      if (before == fs::file_type::directory) {
        EXPECT_EQ(read_text(aside / "inside"), "keep");
      }
      EXPECT_EQ(reported, "Marevo: " + file.string() + " could not be read; it was kept as " + aside.string() + "\n");
    } else {
      EXPECT_TRUE(reported.empty()) << reported;
    }
    // Comparing the whole listing also rules out leftover temporary files and a second kept copy.
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path())) names.insert(entry.path().filename().string());
    const std::set<std::string> expected = c.moved
                                               ? std::set<std::string>{"tank-prefs.json", "tank-prefs.json.unreadable"}
                                               : std::set<std::string>{"tank-prefs.json"};
    EXPECT_EQ(names, expected);
  }
}

// With every name for a kept copy taken, nothing is written over the
// unreadable file.
TEST(TankPrefsFile, AnUnreadableFileThatCannotBeKeptIsNotReplaced) {
  TempFolder dir;
  const fs::path file = dir.path() / "tank-prefs.json";
  write_text(file, "{not json");
  write_text(dir.path() / "tank-prefs.json.unreadable", "first");
  // The first kept copy has no number and the following ones run from 2 to 9, so nine names are
  // occupied in total.
  for (int i = 2; i <= 9; ++i) write_text(dir.path() / ("tank-prefs.json.unreadable." + std::to_string(i)), "older");

  auto saved = desktop::save_tank_prefs(dir.path(), TankState{});
  ASSERT_FALSE(saved.ok());
  // Running out of names is reported as EEXIST behind the save prefix, and the checks below
  // confirm that both the broken file and the first kept copy retain their text.
  EXPECT_EQ(saved.error(), "无法保存鱼缸设置：" + platform::system_error_text(EEXIST));
  EXPECT_EQ(read_text(file), "{not json");
  EXPECT_EQ(read_text(dir.path() / "tank-prefs.json.unreadable"), "first");
  EXPECT_TRUE(test_support::temporary_files(dir.path()).empty());
}

TEST(TankPrefsFile, AFailedWriteIsReportedWithThePrefixAndKeepsThePreviousFile) {
  TempFolder dir;
  const std::string previous = R"({"power_mode":"off","light_mode":"night","centered":true,"tuning":{}})";
  write_text(dir.path() / "tank-prefs.json", previous);
  // Declared outside the block so that the result outlives the size limit.
  base::Status saved = base::Status::success();
  {
    // Eight bytes cannot hold the 69-byte default record, so the write fails. The limit ends with
    // the block, before the files are read back for checking.
    test_support::FileSizeLimit limit(8);
    saved = desktop::save_tank_prefs(dir.path(), TankState{});
  }
  ASSERT_FALSE(saved.ok());
  EXPECT_EQ(saved.error(), "无法保存鱼缸设置：" + platform::system_error_text(EFBIG));
  // The old record survives whole, so a failing save must not have begun by truncating it.
  EXPECT_EQ(read_text(dir.path() / "tank-prefs.json"), previous);
  EXPECT_TRUE(test_support::temporary_files(dir.path()).empty());
}

// Start-up never waits on what it finds, reads nothing beyond the cap and
// says on standard error what it could not read.
TEST(TankPrefsFile, StartUpReportsAFileItCannotRead) {
  TempFolder dir;
  const fs::path file = dir.path() / "tank-prefs.json";
  // With no writer on the FIFO, a plain blocking open for reading would never return, so the test
  // finishing at all is part of the check.
  ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
  TankState state;
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(desktop::apply_tank_prefs_file(dir.path(), state));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Marevo: " + file.string() + ": " + platform::kNotRegularFile + "\n");

  // The FIFO must be removed before the next line, where opening it for writing would wait for a
  // reader.
  fs::remove(file);
  { std::ofstream(file, std::ios::binary) << R"({"light_mode":"night","centered":true,"tuning":{}})"; }
  fs::resize_file(file, std::uintmax_t{1} << 30);  // the record, then a sparse gigabyte of zeros
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(desktop::apply_tank_prefs_file(dir.path(), state));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Marevo: " + file.string() + ": " + platform::system_error_text(EFBIG) + "\n");
  // The oversized file begins with a valid record that says "night". Seeing "day" proves that this
  // first part was not applied on its own.
  EXPECT_EQ(state.light_mode, "day");
}

TEST(TankPrefsFile, LightModeThatIsNotUtf8IsASerialisationFailure) {
  TempFolder dir;
  TankState state;
  // The byte 0xff never occurs in valid UTF-8, so the state cannot be turned into JSON text.
  state.light_mode = "\xff";
  auto saved = desktop::save_tank_prefs(dir.path(), state);
  ASSERT_FALSE(saved.ok());
  EXPECT_NE(saved.error().find("UTF-8"), std::string::npos) << saved.error();
  // The failure comes back as a status and leaves neither a record nor a temporary file behind.
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

}  // namespace
