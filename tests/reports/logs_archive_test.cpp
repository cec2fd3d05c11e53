#include "reports/logs_archive.h"

#include <gtest/gtest.h>

#include "reports/report_world.h"
#include "support/zip_read.h"

namespace orv {
namespace {

using test::put_file;

class LogsArchive : public test::ReportWorld {
 protected:
  std::vector<test::ZipEntry> open(const std::string& bytes) {
    auto entries = test::read_zip_bytes(bytes, dir / "read.zip");
    EXPECT_TRUE(entries);
    return entries ? *entries : std::vector<test::ZipEntry>{};
  }
};

TEST_F(LogsArchive, EntriesInOrderScrubbedWithInfoLast) {
  put_file(mod_logs() / "orvandel-events.log", "start in " + path_text(install()) + "\\mod\n");
  put_file(natives() / "chains-debug", "chains by ann\n");
  put_file(local() / "quellbrook" / "me3" / "data" / "logs" / "orvandel" / "run.log", "me3 on ANNS-RIG\n");
  InstallState state;
  state.profile = "orvandel.me3";
  state.release = "0.0.51";
  auto zip = build_logs_zip(install(), state);
  ASSERT_TRUE(zip) << zip.error();
  EXPECT_EQ(zip->names, (std::vector<std::string>{"orvandel-events.log", "chains-debug.log", "me3.log"}));
  auto entries = open(zip->bytes);
  EXPECT_EQ(test::zip_names(entries),
            (std::vector<std::string>{"orvandel-events.log", "chains-debug.log", "me3.log", "info.json"}));
  EXPECT_EQ(entries[0].data, "start in <install>\\mod\n");
  EXPECT_EQ(entries[1].data, "chains by <user>\n");
  EXPECT_EQ(entries[2].data, "me3 on <pc>\n");
  EXPECT_EQ(
      entries[3].data,
      "{\"cut_short\":[],\"cut_to_last_bytes\":4194304,\"launcher\":\"0.5.10\",\"orvandel\":\"0.0.51\",\"schema\":1}");
  for (const auto& e : entries) {
    EXPECT_EQ(e.method, 8);
    EXPECT_EQ(e.dos_date, test::DOS_EPOCH);
  }
}

TEST_F(LogsArchive, ALongCompressibleLogFitsAtTheFirstTail) {
  std::string big;
  while (big.size() < 10'000'000) big += "tick 12345 all quiet on the front\n";
  put_file(mod_logs() / "orvandel-debug.jsonl", big);
  put_file(natives() / "stance-log.jsonl", "short\n");
  auto zip = build_logs_zip(install(), InstallState{});
  ASSERT_TRUE(zip) << zip.error();
  auto entries = open(zip->bytes);
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_LE(entries[0].data.size(), 4'194'304u);
  EXPECT_EQ(entries[0].data.substr(0, 5), "tick ");
  EXPECT_EQ(entries[1].data, "short\n");
  EXPECT_EQ(entries[2].data,
            "{\"cut_short\":[\"orvandel-debug.jsonl\"],\"cut_to_last_bytes\":4194304,\"launcher\":\"0.5.10\","
            "\"orvandel\":null,\"schema\":1}");
}

TEST_F(LogsArchive, PoorlyCompressingLogsAreCutUntilTheArchiveFits) {
  const char* names[] = {"orvandel-events.log",  "orvandel-debug.jsonl",  "orvandel-anim.jsonl",
                         "orvandel-poise.jsonl", "orvandel-events.log.1", "orvandel-debug.jsonl.1"};
  unsigned seed = 1;
  for (const char* n : names) put_file(mod_logs() / n, test::noisy_lines(1'500'000, seed++));
  auto zip = build_logs_zip(install(), InstallState{});
  ASSERT_TRUE(zip) << zip.error();
  EXPECT_LE(zip->bytes.size(), 2'000'000u);
  auto entries = open(zip->bytes);
  ASSERT_EQ(entries.size(), 7u);
  // 6 x 256 KiB of noise is about 1.3 MB packed; 6 x 512 KiB would not fit.
  EXPECT_NE(entries[6].data.find("\"cut_to_last_bytes\":262144"), std::string::npos) << entries[6].data;
  EXPECT_LE(entries[0].data.size(), 262'144u);
}

TEST_F(LogsArchive, NothingToSend) {
  put_file(mod_logs() / "orvandel-events.log", "");
  auto none = build_logs_zip(install(), InstallState{});
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error(), "there are no logs to send yet");
  // Twelve logs cut to 128 KiB cannot pass 2,000,000 bytes packed, so "the logs are too
  // large to send" only guards the loop's end.
}

TEST_F(LogsArchive, SendAnswers) {
  put_file(mod_logs() / "orvandel-events.log", "hello\n");
  ReportTimings t;
  t.upload_timeout = std::chrono::seconds(10);
  server->queue_answer("/orvandel/logs", 201);
  server->queue_answer("/orvandel/logs", 413, "{\"error\":\"too big\"}");
  server->queue_answer("/orvandel/logs", 404, "nope");
  auto ok = send_logs(install(), manifest_url(), InstallState{}, t);
  ASSERT_TRUE(ok) << ok.error();
  auto got = server->uploads("/orvandel/logs");
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(*ok, got[0].body.size());
  EXPECT_EQ(got[0].header("Content-Type"), "application/zip");
  EXPECT_EQ(got[0].header("X-Orvandel-Launcher"), "0.5.10");
  EXPECT_EQ(test::zip_names(open(got[0].body)), (std::vector<std::string>{"orvandel-events.log", "info.json"}));
  auto refused = send_logs(install(), manifest_url(), InstallState{}, t);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "the server refused the logs (HTTP 413, too big)");
  auto missing = send_logs(install(), manifest_url(), InstallState{}, t);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "the server refused the logs (HTTP 404)");
  // A server that does not answer in time.
  server->queue_answer("/orvandel/logs", 200, "{}", 3);
  t.upload_timeout = std::chrono::seconds(1);
  auto slow = send_logs(install(), manifest_url(), InstallState{}, t);
  ASSERT_FALSE(slow);
  EXPECT_EQ(slow.error(), "timeout: global");
}

}  // namespace
}  // namespace orv
