#include "reports/crash_upload.h"

#include <future>

#include <gtest/gtest.h>

#include "reports/discovery.h"
#include "reports/report_world.h"
#include "support/zip_read.h"

namespace orv {
namespace {

using test::get_file;
using test::put_file;

class CrashUpload : public test::ReportWorld {
 protected:
  fs::path report(const fs::path& folder, const std::string& name, const std::string& snapshot = "") {
    put_file(folder / name / "report.json", "{\"kind\":\"exception\",\"who\":\"" + name + "\"}");
    put_file(folder / name / "unhandled.txt", "unhandled " + name);
    if (!snapshot.empty()) put_file(folder / name / "minidump.dmp", snapshot);
    return folder / name;
  }
  std::string marker(const fs::path& r) { return fs::exists(r / ".sent") ? get_file(r / ".sent") : "(none)"; }
  Result<std::uint32_t> upload(bool snapshot) {
    ReportTimings t;
    t.upload_timeout = std::chrono::seconds(10);
    return upload_crash_reports(install(), manifest_url(), snapshot, t);
  }
  std::vector<test::RecordedUpload> posts() { return server->uploads("/orvandel/crash"); }
  std::vector<std::string> entry_names(const std::string& zip) {
    auto entries = test::read_zip_bytes(zip, dir / "read.zip");
    EXPECT_TRUE(entries);
    return entries ? test::zip_names(*entries) : std::vector<std::string>{};
  }
};

TEST_F(CrashUpload, PendingReportsInterleavedByNameAndMarkerRules) {
  report(install_crash_dir(), "b");
  report(launcher_crash_dir(), "a");
  report(install_crash_dir(), "same");
  report(launcher_crash_dir(), "same");
  struct Case {
    const char* name;
    const char* content;
    bool pending;
  };
  const Case cases[] = {{"m-rejected", "rejected", true},
                        {"m-empty", "", false},
                        {"m-refused", "rejected: HTTP 413, too big", false},
                        {"m-other", "sent at noon", false}};
  for (const Case& c : cases) put_file(report(install_crash_dir(), c.name) / ".sent", c.content);
  fs::create_directories(install_crash_dir() / "no-report");
  std::vector<fs::path> expected{launcher_crash_dir() / "a", install_crash_dir() / "b",
                                 install_crash_dir() / "m-rejected", install_crash_dir() / "same",
                                 launcher_crash_dir() / "same"};
  EXPECT_EQ(list_crash_reports(install()), expected);
  env.set("LOCALAPPDATA", std::nullopt);
  EXPECT_EQ(crash_report_dirs(install()), (std::vector<fs::path>{install_crash_dir()}));
}

TEST_F(CrashUpload, SentReportsAreMarkedAndArrivedWhole) {
  fs::path a = report(install_crash_dir(), "a", "MDMP snapshot");
  fs::path b = report(launcher_crash_dir(), "b", "NOTADUMP");
  auto sent = upload(true);
  ASSERT_TRUE(sent) << sent.error();
  EXPECT_EQ(*sent, 2u);
  EXPECT_EQ(marker(a), "");
  EXPECT_EQ(marker(b), "");
  auto got = posts();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].header("Content-Type"), "application/zip");
  EXPECT_EQ(got[0].header("X-Orvandel-Launcher"), "0.5.10");
  EXPECT_EQ(got[0].header("User-Agent"), "orvandel-launcher/0.5.10");
  auto entries = test::read_zip_bytes(got[0].body, dir / "a.zip");
  ASSERT_TRUE(entries);
  EXPECT_EQ(test::zip_names(*entries), (std::vector<std::string>{"report.json", "unhandled.txt", "minidump.dmp"}));
  EXPECT_EQ((*entries)[2].data, "MDMP snapshot");
  for (const auto& e : *entries) {
    EXPECT_EQ(e.method, 8);
    EXPECT_EQ(e.dos_date, test::DOS_EPOCH);
  }
  // A snapshot that is no minidump is never sent.
  EXPECT_EQ(entry_names(got[1].body), (std::vector<std::string>{"report.json", "unhandled.txt"}));
  // Nothing pending: nothing sent.
  auto again = upload(true);
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, 0u);
  EXPECT_EQ(posts().size(), 2u);
}

// A crash file that is a FIFO, a device or a link (to whatever it leads) is never read, and a
// report whose report.json is one is no report: it is neither sent nor marked sent. A file
// over the read limit is left out.
TEST_F(CrashUpload, OnlyRegularFilesWithinTheLimitAreRead) {
  if (test::windows_build()) GTEST_SKIP() << "FIFOs and device files are Linux's";
  const fs::path fifo = dir / "fifo";
  ASSERT_TRUE(test::make_fifo(fifo));
  fs::create_directories(install_crash_dir() / "fifo");
  fs::create_symlink(fifo, install_crash_dir() / "fifo" / "report.json");
  fs::path a = report(install_crash_dir(), "a");
  fs::remove(a / "unhandled.txt");
  fs::create_symlink("/dev/null", a / "unhandled.txt");
  put_file(a / "minidump.dmp", "MDMP");
  fs::resize_file(a / "minidump.dmp", CRASH_FILE_LIMIT + 1);  // sparse: costs no disk
  fs::path b = report(install_crash_dir(), "b");
  put_file(dir / "b.json", "{\"kind\":\"linked\"}");
  fs::remove(b / "report.json");
  fs::create_symlink(dir / "b.json", b / "report.json");
  fs::path c = report(install_crash_dir(), "c");
  fs::remove(c / "unhandled.txt");
  ASSERT_TRUE(test::make_fifo(c / "unhandled.txt"));
  ASSERT_EQ(list_crash_reports(install()), (std::vector<fs::path>{a, c}));

  auto pass = std::async(std::launch::async, [&] { return upload(true); });
  if (pass.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
    ADD_FAILURE() << "the upload waits on a FIFO";
    std::ofstream release(fifo);  // lets a reader stuck on it go on
    std::ofstream release_c(c / "unhandled.txt");
  }
  auto sent = pass.get();
  ASSERT_TRUE(sent) << sent.error();
  EXPECT_EQ(*sent, 2u);
  auto got = posts();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(entry_names(got[0].body), (std::vector<std::string>{"report.json"}));
  EXPECT_EQ(entry_names(got[1].body), (std::vector<std::string>{"report.json"}));
  EXPECT_FALSE(fs::exists(fs::symlink_status(b / ".sent")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(install_crash_dir() / "fifo" / ".sent")));
}

// A marker left as a link (symbolic or hard) to a file elsewhere is replaced by a file of
// its own: what it led to keeps its bytes.
TEST_F(CrashUpload, AMarkerLeftAsALinkIsReplacedNotWrittenThrough) {
  fs::path a = report(install_crash_dir(), "a");
  fs::path b = report(install_crash_dir(), "b");
  put_file(dir / "hard.txt", "rejected");
  fs::create_hard_link(dir / "hard.txt", a / ".sent");
  const bool symlinks = !test::windows_build();
  if (symlinks) {
    put_file(dir / "soft.txt", "rejected");
    fs::create_symlink(dir / "soft.txt", b / ".sent");
  }
  auto sent = upload(true);
  ASSERT_TRUE(sent) << sent.error();
  EXPECT_EQ(*sent, 2u);
  EXPECT_EQ(get_file(dir / "hard.txt"), "rejected");
  EXPECT_EQ(marker(a), "");
  EXPECT_EQ(fs::hard_link_count(a / ".sent"), 1u);
  if (symlinks) {
    EXPECT_EQ(get_file(dir / "soft.txt"), "rejected");
    EXPECT_FALSE(fs::is_symlink(b / ".sent"));
    EXPECT_EQ(marker(b), "");
  }
}

TEST_F(CrashUpload, OversizedSnapshotIsLeftOut) {
  fs::path a = report(install_crash_dir(), "a", "MDMP" + test::noisy_lines(6'000'000, 9));
  auto sent = upload(true);
  ASSERT_TRUE(sent) << sent.error();
  auto got = posts();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(entry_names(got[0].body), (std::vector<std::string>{"report.json", "unhandled.txt"}));
}

TEST_F(CrashUpload, RefusalsRetryWithoutTheSnapshotAndMarkForGood) {
  fs::path a = report(install_crash_dir(), "a", "MDMP" + std::string(1000, 'x'));
  fs::path b = report(install_crash_dir(), "b");
  fs::path c = report(install_crash_dir(), "c");
  server->queue_answer("/orvandel/crash", 413);                             // a, with its snapshot
  server->queue_answer("/orvandel/crash", 413, "{\"error\":\"too big\"}");  // a, again without
  server->queue_answer("/orvandel/crash", 400, "not json");                 // b: no second try
  server->queue_answer("/orvandel/crash", 201);                             // c
  auto sent = upload(true);
  ASSERT_TRUE(sent) << sent.error();
  EXPECT_EQ(*sent, 1u);
  EXPECT_EQ(marker(a), "rejected: HTTP 413, too big");
  EXPECT_EQ(marker(b), "rejected: HTTP 400");
  EXPECT_EQ(marker(c), "");
  auto got = posts();
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(entry_names(got[0].body).size(), 3u);
  EXPECT_EQ(entry_names(got[1].body).size(), 2u);
  EXPECT_TRUE(list_crash_reports(install()).empty());
}

TEST_F(CrashUpload, ServerErrorStopsThePassAndLeavesTheRestPending) {
  fs::path a = report(install_crash_dir(), "a");
  fs::path b = report(install_crash_dir(), "b");
  fs::path c = report(install_crash_dir(), "c");
  server->queue_answer("/orvandel/crash", 200);
  server->queue_answer("/orvandel/crash", 500, "{\"error\":\"down\"}");
  auto sent = upload(false);
  ASSERT_FALSE(sent);
  EXPECT_EQ(sent.error(), "crash upload: HTTP 500");
  EXPECT_EQ(marker(a), "");
  EXPECT_EQ(marker(b), "(none)");
  EXPECT_EQ(marker(c), "(none)");
  EXPECT_EQ(list_crash_reports(install()), (std::vector<fs::path>{b, c}));
}

TEST_F(CrashUpload, UnreachableServerLeavesEverythingPending) {
  fs::path a = report(install_crash_dir(), "a");
  ReportTimings t;
  t.upload_timeout = std::chrono::seconds(5);
  auto sent = upload_crash_reports(install(), "http://127.0.0.1:1/orvandel/manifest.json", false, t);
  ASSERT_FALSE(sent);
  EXPECT_EQ(marker(a), "(none)");
}

TEST(CrashUploadText, ServerErrorText) {
  EXPECT_EQ(server_error_text("{\"error\":\"too big\"}"), ", too big");
  EXPECT_EQ(server_error_text("{\"error\":5}"), "");
  EXPECT_EQ(server_error_text("[\"error\"]"), "");
  EXPECT_EQ(server_error_text(""), "");
  EXPECT_EQ(server_error_text("<html>"), "");
}

}  // namespace
}  // namespace orv
