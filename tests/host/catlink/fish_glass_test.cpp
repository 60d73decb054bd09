/*
 * Checks the glass record from the page's JSON to the file the cat reads. A report is parsed, its
 * fractions are turned into pixels of the tank, its peck count is folded into a sequence that goes
 * on across page reloads, and the result is written under a temporary name and renamed into place.
 * The early tests call these steps as plain functions; the later ones use a scratch folder and
 * swap the rename and sleep functions to script refusals. The sequence ties the ends together,
 * because it is read back from the same file when nothing is cached.
 */
#include "catlink/fish_glass.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "support/files.hpp"
#include "support/scratch_folder.hpp"

namespace {

namespace fs = std::filesystem;
using base::Json;
using catlink::Fractions;
using catlink::PixelRect;
using catlink::Point;
using test_support::read_bytes;
using test_support::write_bytes;

// Position and size, so the last column is 950 + 665 - 1 = 1614 and the last row 40 + 936 - 1 =
// 975.
constexpr PixelRect kTank{950, 40, 665, 936};
constexpr double kInf = std::numeric_limits<double>::infinity();

// A report with a cat side, a glass point and a distance but no glance; tests change single fields
// of it to see what each one does to the record.
catlink::Report pecking_report(std::uint64_t peck_seq = 3) {
  return catlink::Report{
      .cat_side = catlink::CatSide::right,
      .state = catlink::GlassState::pecking,
      .peck_count = 2,
      .peck_seq = peck_seq,
      .glass = Fractions{1.0, 0.5},
      .glance = std::nullopt,
      .nearest_b = 0.75,
  };
}

TEST(FishGlassRecord, AnAttachedReportIsWrittenWithItsKeysInOrder) {
  // The sequence to write is passed in separately: the record gets 43, not the 3 the page
  // reported. Time and pid stay 0 until the caller fills them in.
  catlink::Glass glass = catlink::report_glass(pecking_report(), kTank, PixelRect{998, 97, 523, 874}, 43);
  glass.ts = 1700000000000;
  glass.pid = 4242;
  EXPECT_EQ(catlink::glass_json(glass),
            R"({"v":1,"ts":1700000000000,"pid":4242,"attached":true,"tank":{"x":950,"y":40,"w":665,"h":936},)"
            R"("glassRect":{"x":998,"y":97,"w":523,"h":874},"catSide":"right","state":"pecking","peckCount":2,)"
            R"("peckSeq":43,"glass":{"x":1614,"y":508},"nearestB":0.75})");
}

TEST(FishGlassRecord, NobodyAtTheGlassWhenDetachedOrWithoutACatSide) {
  catlink::Report sideless = pecking_report();
  sideless.cat_side = std::nullopt;
  // The text ends right after the null glass, so it also proves that glance and nearestB are left
  // out, while catSide and glass stay as nulls.
  const std::string quiet = R"({"v":1,"ts":0,"pid":0,"attached":false,"tank":{"x":950,"y":40,"w":665,"h":936},)"
                            R"("catSide":null,"state":"idle","peckCount":0,"peckSeq":9,"glass":null})";
  // A missing glass rectangle is what makes a record detached; the pecking cat in the report is
  // then dropped.
  EXPECT_EQ(catlink::glass_json(catlink::report_glass(pecking_report(), kTank, std::nullopt, 9)), quiet);
  // With a rectangle the tank stays attached, but a report without a side still loses its state,
  // peck count, points and distance.
  const std::string attached = catlink::glass_json(catlink::report_glass(sideless, kTank, PixelRect{1, 2, 3, 4}, 9));
  EXPECT_NE(attached.find(R"("glassRect":{"x":1,"y":2,"w":3,"h":4},"catSide":null,"state":"idle","peckCount":0,)"
                          R"("peckSeq":9,"glass":null})"),
            std::string::npos)
      << attached;
}

TEST(FishGlassRecord, OnlyAFiniteNonNegativeNearestDistanceIsWritten) {
  struct Case {
    std::optional<double> nearest;
    // 0.0 is a real distance and must not be mistaken for none. Infinity has to go because JSON
    // has no number for it.
    bool written;
  } cases[] = {{0.75, true}, {0.0, true}, {-1.0, false}, {kInf, false}, {std::nullopt, false}};
  for (const Case& c : cases) {
    catlink::Report report = pecking_report();
    report.nearest_b = c.nearest;
    // An empty rectangle is still a rectangle, so the tank counts as attached and the distance is
    // not dropped for that reason.
    const catlink::Glass glass = catlink::report_glass(report, kTank, PixelRect{}, 1);
    EXPECT_EQ(glass.nearest_b.has_value(), c.written) << (c.nearest ? *c.nearest : -99);
  }
}

TEST(FishGlassRecord, TheGlanceIsWrittenWhenThereIsOne) {
  catlink::Report report = pecking_report();
  report.glass = std::nullopt;
  report.glance = Fractions{0.0, 0.0};
  const std::string text = catlink::glass_json(catlink::report_glass(report, kTank, PixelRect{}, 1));
  // The two points differ when absent: glass is written as null, glance gets no key. The fractions
  // 0, 0 give the tank's own corner.
  EXPECT_NE(text.find(R"("glass":null,"glance":{"x":950,"y":40},"nearestB":0.75})"), std::string::npos) << text;
}

// A fraction is multiplied by the full size, rounded, and held to the last pixel. Half of 665 is
// 332.5 and becomes 333; 1.0 gives 665 and is held to 664, so x is 1614. Fractions outside 0 to 1
// end at the nearest edge, but infinity and NaN give no point, since clamping them would invent a
// place.
TEST(GlassPoint, FractionsMapToPixelsOfTheRectangle) {
  struct Case {
    Fractions at;
    std::optional<Point> point;
  } cases[] = {
      {{1.0, 0.5}, Point{1614, 508}},  // the last column, not one past it
      {{0.0, 0.0}, Point{950, 40}},
      {{1.0, 1.0}, Point{1614, 975}},
      {{-3.0, 7.0}, Point{950, 975}},  // clamped to the rectangle
      {{0.5, 0.25}, Point{950 + 333, 40 + 234}},
      {{kInf, 0.5}, std::nullopt},
      {{0.5, std::nan("")}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.at.first) + ", " + std::to_string(c.at.second));
    EXPECT_EQ(catlink::glass_point(kTank, c.at), c.point);
  }
  // A size of 0 has no last pixel, and holding to size - 1 would step one pixel outside the
  // corner.
  EXPECT_EQ(catlink::glass_point(PixelRect{5, 6, 0, 0}, Fractions{1.0, 1.0}), (Point{5, 6}))
      << "an empty rectangle has only its corner";
}

TEST(PageReport, ReadsThePagesReport) {
  // The null glass and nearestB read as none, and the whole number 1 is as good a fraction as
  // 0.25.
  auto report = catlink::read_report(Json::parse(
      R"({"catSide":"front-right","state":"approach","peckCount":0,"peckSeq":12,"glass":null,"glance":[0.25,1],"nearestB":null})"));
  ASSERT_TRUE(report.ok()) << report.error();
  EXPECT_EQ(report.value().cat_side, catlink::CatSide::front_right);
  EXPECT_EQ(report.value().state, catlink::GlassState::approach);
  EXPECT_EQ(report.value().peck_seq, 12u);
  EXPECT_FALSE(report.value().glass.has_value());
  EXPECT_EQ(report.value().glance, (Fractions{0.25, 1.0}));
  EXPECT_FALSE(report.value().nearest_b.has_value());

  // Only state, peckCount and peckSeq are required; the side, the points and the distance may be
  // absent altogether.
  auto minimal = catlink::read_report(Json::parse(R"({"state":"idle","peckCount":0,"peckSeq":0})"));
  ASSERT_TRUE(minimal.ok()) << minimal.error();
  EXPECT_FALSE(minimal.value().cat_side.has_value());
}

TEST(PageReport, RefusesWhatIsNotAReport) {
  // Each text breaks one rule: not an object, an unknown side, an unknown state, a negative count,
  // a count of 2 to the 32nd, one more than 32 bits hold, and a missing peckSeq.
  const char* refused[] = {
      R"([1,2])",
      R"({"catSide":"up","state":"idle","peckCount":0,"peckSeq":0})",
      R"({"state":"sleeping","peckCount":0,"peckSeq":0})",
      R"({"state":"idle","peckCount":-1,"peckSeq":0})",
      R"({"state":"idle","peckCount":4294967296,"peckSeq":0})",
      R"({"state":"idle","peckCount":0})",
  };
  for (const char* text : refused) EXPECT_FALSE(catlink::read_report(Json::parse(text)).ok()) << text;
}

// A projection that failed on the page (NaN comes through JSON as null)
// must not cost the whole report: only that point is dropped.
TEST(PageReport, PointsThatAreNotTwoFiniteNumbersReadAsNone) {
  const char* extras[] = {
      R"("glass":[null,0.5],"glance":[0.5,null])",
      R"("glass":[0.5],"glance":[0.5,0.5,0.5])",
      R"("glass":[0.5,"top"],"glance":{"x":1})",
      R"("glass":true,"glance":"0.5,0.5")",
      R"("nearestB":-0.25)",
      R"("nearestB":"near")",
      R"("nearestB":null,"glass":null)",
  };
  for (const char* extra : extras) {
    SCOPED_TRACE(extra);
    // The part before the extra is a valid report, so a refusal could only come from the extra.
    // Fields an extra does not name are absent and read as none too, which is why all three checks
    // hold for each of them.
    const auto text = std::string(R"({"catSide":"right","state":"pecking","peckCount":1,"peckSeq":4,)") + extra + "}";
    auto report = catlink::read_report(Json::parse(text));
    ASSERT_TRUE(report.ok()) << report.error();
    EXPECT_FALSE(report.value().glass.has_value());
    EXPECT_FALSE(report.value().glance.has_value());
    EXPECT_FALSE(report.value().nearest_b.has_value());
    EXPECT_EQ(report.value().peck_seq, 4u);
  }
  // The ends of the range, 0 and 1, are kept, and so is a distance of 0: a test for truth instead
  // of presence would lose them.
  auto kept = catlink::read_report(
      Json::parse(R"({"state":"pecking","peckCount":1,"peckSeq":4,"glass":[0,1],"glance":[1,0],"nearestB":0})"));
  ASSERT_TRUE(kept.ok()) << kept.error();
  EXPECT_EQ(kept.value().glass, (Fractions{0.0, 1.0}));
  EXPECT_EQ(kept.value().glance, (Fractions{1.0, 0.0}));
  EXPECT_EQ(kept.value().nearest_b, 0.0);
}

TEST(PeckSequence, GoesOnFromTheFileAndAcrossAPageReload) {
  std::optional<catlink::CatGlassCache> cache;
  int file_reads = 0;
  // Passed as a function so that the file is read only on demand; the counter shows how often that
  // happens.
  auto file = [&] {
    ++file_reads;
    return std::uint64_t{40};
  };
  std::vector<std::uint64_t> written;
  // With nothing cached, 3 is added to the file's 40. Next, 5 is two more than 3, so 45. Then 1 is
  // less than 5, so the page has started again and its whole count is added: 46.
  for (std::uint64_t seq : {3u, 5u, 1u}) written.push_back(catlink::next_peck_sequence(cache, seq, file));
  EXPECT_EQ(written, (std::vector<std::uint64_t>{43, 45, 46}));
  EXPECT_EQ(file_reads, 1) << "the file is read only while nothing is cached";
  ASSERT_TRUE(cache.has_value());
  // The cache keeps both numbers: the page's last count to take the next difference from, and the
  // written sequence to add it to.
  EXPECT_EQ(cache->last_report, 1u);
  EXPECT_EQ(cache->last_written, 46u);

  // Five more pecks on a sequence one below the maximum would wrap round to a small number, and
  // the sequence would run backwards.
  std::optional<catlink::CatGlassCache> full = catlink::CatGlassCache{0, std::numeric_limits<std::uint64_t>::max() - 1};
  EXPECT_EQ(catlink::next_peck_sequence(full, 5, file), std::numeric_limits<std::uint64_t>::max())
      << "the sequence stops at the top";
}

// Gives each test a sync folder path inside a scratch folder. The folder does not exist at first:
// put() or the write under test makes it, which lets a test begin with no folder at all.
class FishGlassFile : public ::testing::Test {
 protected:
  fs::path folder() const { return scratch_ / "Brambel" / "sync"; }
  fs::path file() const { return folder() / catlink::kFishGlassFile; }
  void put(const std::string& text) {
    fs::create_directories(folder());
    write_bytes(file(), text);
  }
  // Lists whatever lies beside the record, so an empty list means no temporary file was left. The
  // folder has to exist, or the iterator throws.
  std::vector<std::string> leftovers() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder()))
      if (entry.path().filename() != catlink::kFishGlassFile) names.push_back(entry.path().filename().string());
    return names;
  }
  // The record is a detached one; the tests of the file care only about its sequence.
  catlink::Glass glass(std::uint64_t seq) { return catlink::report_glass(pecking_report(), kTank, std::nullopt, seq); }

  test_support::ScratchFolder scratch_{"marevo-fish-glass"};
};

TEST_F(FishGlassFile, ReadsThePeckSequenceOrNothing) {
  EXPECT_EQ(catlink::read_fish_glass(folder()), 0u) << "no folder";
  struct Case {
    std::string text;
    std::uint64_t seq;
  } cases[] = {
      {R"({"v":1,"peckSeq":40})", 40},
      {R"([1,0,0,false,[0,0,1,1],null,null,"idle",0,18446744073709551615])", 18446744073709551615u},
      {R"({"v":1,"ts":1,"peckSeq":4)", 0},  // torn by a crash
      {R"({"peckSeq":-4})", 0},
      {R"({"peckSeq":"40"})", 0},
      {"", 0},
      {R"({"peckSeq":40,"pad":")" + std::string(8192, 'x') + "\"}", 0},  // too long
  };
  for (const Case& c : cases) {
    put(c.text);
    EXPECT_EQ(catlink::read_fish_glass(folder()), c.seq) << c.text.substr(0, 80);
  }
}

TEST_F(FishGlassFile, OnlyARegularFileIsRead) {
  fs::create_directories(folder());
  write_bytes(scratch_ / "elsewhere.json", R"({"peckSeq":40})");
  fs::create_symlink(scratch_ / "elsewhere.json", file());
  EXPECT_EQ(catlink::read_fish_glass(folder()), 40u) << "a link to a regular file is followed, as for every record";
  // mkfifo fails on a name that exists, so the link has to go first; its target is left alone.
  fs::remove(file());
  // Nobody writes to this FIFO, so a plain open for reading would wait for ever.
  ASSERT_EQ(::mkfifo(file().c_str(), 0600), 0);
  EXPECT_EQ(catlink::read_fish_glass(folder()), 0u) << "a FIFO is refused without blocking";
}

TEST_F(FishGlassFile, WritesTheRecordAndMakesTheFolder) {
  ASSERT_TRUE(catlink::write_fish_glass(folder(), glass(7)).ok());
  // glass(7) is built anew with the same values, so the bytes on disk can be compared with the
  // text of the record.
  EXPECT_EQ(read_bytes(file()), catlink::glass_json(glass(7)));
  EXPECT_EQ(catlink::read_fish_glass(folder()), 7u);
  struct stat st {};
  ASSERT_EQ(::stat(file().c_str(), &st), 0);
  // Only the owner may read or write the record, whatever the file mode mask would have allowed.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_TRUE(leftovers().empty());
}

// The cat application holding the file open refuses renames for a moment.
TEST_F(FishGlassFile, RenamesAreTriedAgainWhileRefused) {
  struct Case {
    // EACCES, EBUSY and EPERM are worth another try, up to five in all; ENOSPC will not pass by
    // waiting and ends the write at once. The -1 stands for a failure without an error number,
    // which is not tried again and has a text of its own.
    std::vector<int> results;  // of the renames in turn; past the end: success
    bool ok;
    int attempts;
    std::string error;
  } cases[] = {
      {{EACCES, EBUSY}, true, 3, ""},
      {{EPERM, EACCES, EBUSY, EACCES}, true, 5, ""},
      {{EACCES, EACCES, EACCES, EACCES, EACCES}, false, 5, "Permission denied"},
      {{ENOSPC}, false, 1, "No space left on device"},
      {{EBUSY, -1}, false, 2, "rename failed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    // Clears the previous case's file, or the check that a failed write leaves no record would
    // find the old one.
    fs::remove_all(folder());
    std::vector<std::chrono::milliseconds> waits;
    std::vector<std::string> temporaries;
    int attempts = 0;
    // A rename answers 0 or an error number. The sleep only notes its length, so the test does not
    // really wait.
    catlink::SyncRenameOps ops{
        .rename = [&](const fs::path& from, const fs::path& to) -> int {
          temporaries.push_back(from.filename().string());
          // Takes the index of this attempt and counts it in one step, so the first call uses
          // result 0.
          const std::size_t i = static_cast<std::size_t>(attempts++);
          if (i < c.results.size()) return c.results[i];
          // Past the scripted results the file is really renamed, which is what lets the later
          // checks look for it.
          return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
        },
        .sleep = [&](std::chrono::milliseconds wait) { waits.push_back(wait); },
    };
    const base::Status written = catlink::write_fish_glass(folder(), glass(5), ops);
    EXPECT_EQ(written.ok(), c.ok);
    if (!c.ok) {
      EXPECT_EQ(written.error(), c.error);
    }
    EXPECT_EQ(attempts, c.attempts);
    const std::vector<std::chrono::milliseconds> all = {std::chrono::milliseconds(2), std::chrono::milliseconds(5),
                                                        std::chrono::milliseconds(10), std::chrono::milliseconds(15)};
    // There is a wait between two attempts but none after the last: three attempts wait 2 and 5
    // ms, five wait 2, 5, 10 and 15 ms, 32 ms in all.
    EXPECT_EQ(waits, std::vector<std::chrono::milliseconds>(all.begin(), all.begin() + (c.attempts - 1)));
    EXPECT_EQ(fs::exists(file()), c.ok);
    EXPECT_TRUE(leftovers().empty()) << "the temporary file is gone";
    ASSERT_FALSE(temporaries.empty());
    // The name begins with a dot and carries the process id, so two processes writing at once do
    // not take the same one.
    const std::string prefix = ".fish-glass." + std::to_string(::getpid()) + ".";
    EXPECT_EQ(temporaries.front().rfind(prefix, 0), 0u) << temporaries.front();
    EXPECT_TRUE(temporaries.front().ends_with(".tmp"));
  }
}

TEST_F(FishGlassFile, EachWriteHasATemporaryNameOfItsOwn) {
  std::vector<std::string> names;
  // Starts from the real functions and replaces only the rename, which still does its work after
  // noting the name.
  catlink::SyncRenameOps ops = catlink::system_sync_rename_ops();
  ops.rename = [&names](const fs::path& from, const fs::path& to) {
    names.push_back(from.filename().string());
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
  };
  ASSERT_TRUE(catlink::write_fish_glass(folder(), glass(1), ops).ok());
  ASSERT_TRUE(catlink::write_fish_glass(folder(), glass(2), ops).ok());
  ASSERT_EQ(names.size(), 2u);
  EXPECT_NE(names[0], names[1]);
  // pid, time, counter, then a random part nobody can guess ahead.
  for (const std::string& name : names) {
    // One dot leads the name, one follows each of fish-glass, pid, time, counter and random part,
    // and that last one stands before tmp: six.
    const auto dots = std::count(name.begin(), name.end(), '.');
    EXPECT_EQ(dots, 6) << name;
  }
}

TEST_F(FishGlassFile, TheDetachedRecordCarriesTheLastWrittenSequence) {
  catlink::GlassSource source{
      .now_ms = [] { return std::uint64_t{1700000000000}; }, .pid = 4242, .write = catlink::system_sync_rename_ops()};
  const std::string empty_cache =
      R"({"v":1,"ts":1700000000000,"pid":4242,"attached":false,"tank":{"x":950,"y":40,"w":665,"h":936},)"
      R"("catSide":null,"state":"idle","peckCount":0,"peckSeq":40,"glass":null})";
  put(R"({"v":1,"peckSeq":40})");
  catlink::CatGlass cat_glass{"cat glass"};
  // The tank has left and nobody has pecked, so the sequence is repeated as it is: 40, with
  // nothing added.
  ASSERT_TRUE(catlink::write_detached_glass(folder(), cat_glass, kTank, source).ok());
  EXPECT_EQ(read_bytes(file()), empty_cache) << "an empty cache takes the file's sequence";

  *cat_glass.lock() = catlink::CatGlassCache{3, 43};
  ASSERT_TRUE(catlink::write_detached_glass(folder(), cat_glass, kTank, source).ok());
  // The file still said 40 from the write before, so 43 can only have come from the cache: once it
  // is filled, the file is not asked.
  EXPECT_EQ(catlink::read_fish_glass(folder()), 43u);
}

}  // namespace
