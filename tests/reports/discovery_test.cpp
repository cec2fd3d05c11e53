#include "reports/discovery.h"

#include <atomic>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/utf8.h"
#include "platform/fs_ops.h"
#include "reports/report_files.h"
#include "reports/zip_writer.h"
#include "support/env_guard.h"
#include "support/temp_dir.h"
#include "support/zip_read.h"

namespace orv {
namespace {

using test::put_file;

TEST(Discovery, ModLogsInTableOrderKeepingNonEmptyFiles) {
  test::TempDir dir;
  const fs::path natives = dir / "natives";
  const fs::path logs = natives / "orvandel-logs";
  put_file(logs / "orvandel-poise.jsonl", "p");
  put_file(logs / "orvandel-events.log", "e");
  put_file(logs / "orvandel-events.log.1", "");           // empty: missing
  fs::create_directories(logs / "orvandel-debug.jsonl");  // a folder named like a log
  put_file(natives / "seed-run-log.jsonl", "s");
  put_file(natives / "chains-debug", "c");
  const fs::path me3 = dir / "me3logs";
  put_file(me3 / "orvandel" / "a.log", "1");
  put_file(me3 / "orvandel-custom-save" / "b.log", "22");
  const std::uint64_t now = platform::system_time_now();
  test::age_file(me3 / "orvandel" / "a.log", -100, now);
  test::age_file(me3 / "orvandel-custom-save" / "b.log", -100, now);  // a tie: the later folder wins
  InstallState state;
  state.profile = "orvandel.me3";
  std::vector<std::string> names;
  for (const LogFile& f : collect_mod_logs(natives, me3, state)) names.push_back(f.name);
  EXPECT_EQ(names, (std::vector<std::string>{"orvandel-events.log", "orvandel-poise.jsonl", "seed-run-log.jsonl",
                                             "chains-debug.log", "me3.log"}));
  auto all = collect_mod_logs(natives, me3, state);
  EXPECT_EQ(all.back().path, me3 / "orvandel-custom-save" / "b.log");
  EXPECT_EQ(all.back().size, 2u);

  // A profile whose stem is no folder name leaves its me3.log to the custom-save folder.
  put_file(me3 / "newest.log", "outside");
  for (const char* profile : {"..", "sub/..", "sub\\.."}) {
    state.profile = profile;
    EXPECT_EQ(collect_mod_logs(natives, me3 / "orvandel", state).size(), 4u) << profile;  // not me3/newest.log
  }
  state.profile = "orvandel.me3";

  // A folder named chains-debug is no log; without Mod Engine 3's folder there is no me3.log.
  fs::remove(natives / "chains-debug");
  fs::create_directories(natives / "chains-debug");
  names.clear();
  for (const LogFile& f : collect_mod_logs(natives, std::nullopt, state)) names.push_back(f.name);
  EXPECT_EQ(names, (std::vector<std::string>{"orvandel-events.log", "orvandel-poise.jsonl", "seed-run-log.jsonl"}));
}

// Where a found place is, as a path.
std::optional<fs::path> path_of(const std::optional<Place>& place) {
  if (!place) return std::nullopt;
  return place->path();
}

TEST(Discovery, NewestLogRules) {
  test::TempDir dir;
  const std::uint64_t now = platform::system_time_now();
  put_file(dir / "a" / "old.log", "x");
  put_file(dir / "a" / "NEW.LOG", "x");
  put_file(dir / "a" / "newer.log.1", "x");
  put_file(dir / "b" / "empty.log", "");
  test::age_file(dir / "a" / "old.log", -50, now);
  test::age_file(dir / "a" / "NEW.LOG", -1, now);
  test::age_file(dir / "a" / "newer.log.1", -1, now);
  test::age_file(dir / "b" / "empty.log", -10, now);
  EXPECT_EQ(path_of(newest_log_file({dir / "a", dir / "missing"})), dir / "a" / "old.log");
  // The newest is empty: no fall-back to an older one.
  EXPECT_EQ(path_of(newest_log_file({dir / "a", dir / "b"})), dir / "b" / "empty.log");
  EXPECT_EQ(keep_nonempty_file(dir / "b" / "empty.log", "me3.log"), std::nullopt);
  EXPECT_EQ(newest_log_file({dir / "missing"}), std::nullopt);
}

TEST(Discovery, NewestCrashReport) {
  test::TempDir dir;
  const std::uint64_t now = platform::system_time_now();
  put_file(dir / "one" / "r1" / "report.json", "{}");
  put_file(dir / "two" / "r2" / "report.json", "{}");
  put_file(dir / "two" / "r3" / "unhandled.txt", "no report.json");
  fs::create_directories(dir / "one" / "r4" / "report.json");  // a folder, not a report
  test::age_file(dir / "one" / "r1" / "report.json", -5, now);
  test::age_file(dir / "two" / "r2" / "report.json", -5, now);
  EXPECT_EQ(path_of(newest_crash_report({dir / "one", dir / "two"})), dir / "two" / "r2");
  test::age_file(dir / "one" / "r1" / "report.json", -1, now);
  EXPECT_EQ(path_of(newest_crash_report({dir / "one", dir / "two"})), dir / "one" / "r1");
  EXPECT_EQ(newest_crash_report({dir / "none"}), std::nullopt);
}

TEST(Discovery, GameCrashDumpNamesAndStems) {
  EXPECT_TRUE(is_game_crash_dump("nightreign.exe.1234.dmp"));
  EXPECT_TRUE(is_game_crash_dump("NightReign.EXE.9.DMP"));
  EXPECT_TRUE(is_game_crash_dump("nightreign.exe.dmp"));
  EXPECT_FALSE(is_game_crash_dump("nightreign.exe"));
  EXPECT_FALSE(is_game_crash_dump("other.exe.1.dmp"));
  EXPECT_FALSE(is_game_crash_dump("nightreign.exe.1.txt"));
  EXPECT_EQ(file_stem_string("dir/orvandel.me3"), "orvandel");
  EXPECT_EQ(file_stem_string("a.b.c"), "a.b");
  EXPECT_EQ(file_stem_string(".hidden"), ".hidden");
  EXPECT_EQ(file_stem_string(".."), "..");
  EXPECT_EQ(file_stem_string("dir/"), std::nullopt);
}

TEST(Discovery, NoLocalAppDataMeansNoMe3LogsAndNoDump) {
  test::EnvGuard env;
  env.set("LOCALAPPDATA", std::nullopt);
  EXPECT_EQ(me3_logs_dir(), std::nullopt);
  EXPECT_EQ(newest_game_crash_dump(), std::nullopt);
  env.set("LOCALAPPDATA", "/x");
  EXPECT_EQ(path_of(me3_logs_dir()), u8path("/x") / "quellbrook" / "me3" / "data" / "logs");
  EXPECT_EQ(me3_logs_dir()->root, u8path("/x"));
}

TEST(Discovery, FileInfoRecord) {
  const std::uint64_t t = 133500000000000000ull;  // 2024-01-17 21:20:00 UTC
  EXPECT_EQ(log_file_info(std::nullopt, t).dump(), "null");
  EXPECT_EQ(log_file_info(t, t + 37 * 10'000'000ull + 9'999'999).dump(), "{\"age_s\":37,\"utc\":\"20240117-212000\"}");
  EXPECT_EQ(log_file_info(t + 5 * 10'000'000ull, t).dump(), "{\"age_s\":0,\"utc\":\"20240117-212005\"}");
}

TEST(Discovery, ReadTail) {
  test::TempDir dir;
  put_file(dir / "a.log", "one\ntwo\nthree\n");  // 14 bytes
  struct Case {
    std::uint64_t limit;
    std::string text;
    bool cut;
  };
  const Case cases[] = {
      {14, "one\ntwo\nthree\n", false},
      {100, "one\ntwo\nthree\n", false},
      {13, "two\nthree\n", true},  // "ne\n..." loses its partial first line
      {10, "three\n", true},       // "two\nthree\n" starts on a line but is cut: its first line goes
      {5, "", true},               // only the end of a line: nothing whole is left
      {3, "", true},
  };
  for (const Case& c : cases) {
    auto tail = read_tail(dir / "a.log", c.limit);
    ASSERT_TRUE(tail) << tail.error();
    EXPECT_EQ(tail->text, c.text) << c.limit;
    EXPECT_EQ(tail->cut, c.cut) << c.limit;
  }
  // A cut tail without a line feed is kept whole, a split character replaced.
  put_file(dir / "b.log", "x\xC3\xA9z");
  auto split = read_tail(dir / "b.log", 2);
  ASSERT_TRUE(split);
  EXPECT_EQ(split->text, "\xEF\xBF\xBDz");
  EXPECT_TRUE(split->cut);
  auto missing = read_tail(dir / "none.log", 10);
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().starts_with(path_text(dir / "none.log") + ": ")) << missing.error();
}

// A log that the game keeps writing while it is read: the tail never holds more than the
// limit, whatever was written after its length was taken.
TEST(Discovery, ReadTailOfAGrowingLogReadsNoMoreThanTheLimit) {
  test::TempDir dir;
  const fs::path log = dir / "growing.log";
  std::string chunk;
  for (int i = 0; i < 1024; ++i) chunk += std::string(63, 'a') + "\n";  // 64 KiB of lines
  put_file(log, chunk);
  std::atomic<bool> stop{false};
  std::atomic<std::uint64_t> written{0};
  std::thread writer([&] {
    std::ofstream out(log, std::ios::binary | std::ios::app);
    while (!stop.load() && written.load() < (std::uint64_t{64} << 20)) {
      out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
      out.flush();
      written += chunk.size();
    }
  });
  while (written.load() < (std::uint64_t{1} << 20)) std::this_thread::yield();  // under way
  constexpr std::uint64_t limit = 128 * 1024;
  for (int i = 0; i < 5; ++i) {
    auto tail = read_tail(log, limit);
    EXPECT_TRUE(tail && tail->cut);
    if (tail) {
      EXPECT_LE(tail->text.size(), limit);
    }
  }
  stop = true;
  writer.join();
}

TEST(Discovery, ZipAddFileCopiesTheWholeFile) {
  test::TempDir dir;
  std::string big = test::noisy_lines(100'000, 3);
  put_file(dir / "dump.dmp", big);
  ZipWriter zip = ZipWriter::in_memory();
  EXPECT_EQ(zip_add_file(zip, "crash/x.dmp", dir / "dump.dmp", big.size()), std::nullopt);
  auto missing = zip_add_file(zip, "y", dir / "nope.dmp", 1);
  ASSERT_TRUE(missing);
  EXPECT_TRUE(missing->starts_with(path_text(dir / "nope.dmp") + ": "));
  ASSERT_EQ(zip.finish(), std::nullopt);
  auto entries = test::read_zip_bytes(zip.bytes(), dir / "out.zip");
  ASSERT_TRUE(entries);
  ASSERT_EQ(entries->size(), 1u);
  EXPECT_EQ((*entries)[0].name, "crash/x.dmp");
  EXPECT_EQ((*entries)[0].data, big);
  EXPECT_EQ((*entries)[0].method, 8);
  EXPECT_EQ((*entries)[0].dos_date, test::DOS_EPOCH);
}

}  // namespace
}  // namespace orv
