#include "reports/bug_report.h"

#include <atomic>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "platform/fs_ops.h"
#include "platform/known_folders.h"
#include "platform/self.h"
#include "reports/report_send.h"
#include "reports/report_world.h"
#include "reports/zip_writer.h"
#include "support/save_writer.h"
#include "support/zip_read.h"

namespace orv {
namespace {

using test::put_file;
constexpr std::uint64_t S = 10'000'000;  // one second in file-time steps
constexpr std::uint64_t ACCOUNT = 76561198000000123ull;

class BugReport : public test::ReportWorld {
 protected:
  std::vector<test::ZipEntry> open_file(const fs::path& p) {
    auto entries = test::read_zip_file(p);
    EXPECT_TRUE(entries) << path_text(p);
    return entries ? *entries : std::vector<test::ZipEntry>{};
  }
  fs::path account_dir() const { return appdata() / "Nightreign" / std::to_string(ACCOUNT); }
  ReportTimings quick() const {
    ReportTimings t;
    t.save_reread = std::chrono::milliseconds(300);
    t.report_timeout = std::chrono::seconds(10);
    return t;
  }
};

TEST(SessionWindow, Rules) {
  const std::uint64_t now = 200'000 * S, start = 100'000 * S, prev = 99'000 * S;
  struct Case {
    std::uint64_t t;
    std::optional<std::uint64_t> s, p;
    bool in;
  };
  const Case cases[] = {
      {start + 1, start, std::nullopt, true},
      {start - 20 * 60 * S, start, std::nullopt, true},
      {start - 1800 * S, start, std::nullopt, true},
      {start - 31 * 60 * S, start, std::nullopt, false},
      {start - 10 * 60 * S, start, start - 5 * 60 * S, false},  // before the previous start
      {start - 10 * 60 * S, start, prev, true},
      {now + 5 * S, std::nullopt, std::nullopt, true},
      {now - 86400 * S, std::nullopt, std::nullopt, true},
      {now - 86401 * S, std::nullopt, std::nullopt, false},
  };
  for (const Case& c : cases) EXPECT_EQ(within_session_window(c.t, c.s, c.p, now), c.in) << c.t;
}

TEST(SessionStarts, FromTheEventsLog) {
  const std::string log =
      "{\"k\":\"start\",\"t\":1000}\n"
      "{\"k\":\"start\",\"t\":3000,\"d\":{\"exe\":\"NightReign.exe\"}}\n"
      "{\"k\":\"start\",\"t\":4000,\"d\":{\"exe\":\"tool.exe\"}}\n"
      "{\"k\": \"start\",\"t\":5000}\n"
      "{\"k\":\"start\",\"t\":-1}\n"
      "{\"k\":\"start\",\"t\":2000,\"d\":{\"exe\":7}}\n"
      "{\"k\":\"start\",\"t\":6000 broken\n";
  EXPECT_EQ(game_starts_in(log), (std::vector<std::uint64_t>{1000, 3000, 2000}));
}

TEST(ReportNote, WhitespaceCollapsedAndCut) {
  const Scrubber none;
  EXPECT_EQ(prepare_note("  boss\n\n\t died \u3000 ", none), "boss died");
  EXPECT_EQ(prepare_note("", none), "");
  std::string long_note;
  for (int i = 0; i < 600; ++i) long_note += "\u00e9";
  EXPECT_EQ(prepare_note(long_note, none).size(), 1000u);  // 500 characters of two bytes
}

// What crosses the 500th character is scrubbed whole before the cut: no piece of it stays.
TEST(ReportNote, ANameAcrossTheCutLeavesNoPiece) {
  ScrubSources sources;
  sources.install_dir = "C:\\Games\\Orvandel";
  sources.user_name = "Kestrel";
  sources.computer_name = "KESTRELS-PC";
  const Scrubber scrubber = make_scrubber(sources);
  struct Case {
    std::string name, placeholder;
  };
  const Case cases[] = {{"Kestrel", "<user>"},
                        {"KESTRELS-PC", "<pc>"},
                        {"C:\\Games\\Orvandel\\mod", "<install>\\mod"},
                        {"76561198000000123", "<steamid>"}};
  for (const Case& c : cases) {
    const std::string pad(497, 'x');  // with the space after it, the name starts at character 498
    const std::string note = prepare_note(pad + "\n" + c.name + " was here", scrubber);
    EXPECT_EQ(note, (pad + " " + c.placeholder + " was here").substr(0, 500)) << c.name;
    EXPECT_EQ(note.find(c.name.substr(0, 2)), std::string::npos) << c.name;
  }
}

TEST_F(BugReport, GatherFindsTheSessionCrashSnapshotDumpAndSave) {
  const std::uint64_t now = platform::system_time_now();
  const std::uint64_t start_ms = (now - 116444736000000000ull) / 10'000 - 600'000;  // ten minutes ago
  put_file(mod_logs() / "orvandel-events.log", "{\"k\":\"start\",\"t\":" + std::to_string(start_ms - 3'600'000) +
                                                   "}\n{\"k\":\"start\",\"t\":" + std::to_string(start_ms) + "}\n");
  put_file(natives() / "hot-reload.log", "reload\n");
  put_file(natives() / "seed-tick-log.jsonl", "");
  const fs::path crash = install_crash_dir() / "c1";
  put_file(crash / "report.json", "{\"kind\":\"hang\"}");
  put_file(crash / "minidump-full.dmp", "MDMP");
  fs::resize_file(crash / "minidump-full.dmp", 48'000'001);
  put_file(crash / "minidump.dmp", "MDMPsmall");
  test::age_file(crash / "report.json", -300, now);
  const fs::path dump = local() / "CrashDumps" / "nightreign.exe.77.dmp";
  put_file(dump, "dump");
  test::age_file(dump, -200, now);  // after the mod's report: kept
  test::write_bytes(account_dir() / "NR0000.orv", test::sound_save(ACCOUNT));

  ReportContents c = gather_report(install(), InstallState{}, now);
  ASSERT_TRUE(c.session_start && c.previous_session_start);
  EXPECT_EQ(*c.session_start, start_ms * 10'000 + 116444736000000000ull);
  ASSERT_TRUE(c.crash);
  EXPECT_EQ(c.crash->kind, "hang");
  EXPECT_TRUE(c.crash->in_session);
  ASSERT_TRUE(c.crash->minidump);
  EXPECT_EQ(c.crash->minidump->path, crash / "minidump.dmp");  // the full one is over 48,000,000 bytes
  ASSERT_TRUE(c.windows_dump);
  EXPECT_EQ(c.windows_dump->path, dump);
  ASSERT_TRUE(c.save);
  EXPECT_EQ(c.save->path, account_dir() / "NR0000.orv");
  ASSERT_EQ(c.logs.size(), 2u);
  EXPECT_EQ(c.logs[1].name, "hot-reload.log");

  fs::resize_file(crash / "minidump-full.dmp", 48'000'000);
  test::age_file(dump, -300, now);  // written with the report: covered by it
  c = gather_report(install(), InstallState{}, now);
  EXPECT_EQ(c.crash->minidump->path, crash / "minidump-full.dmp");
  EXPECT_FALSE(c.windows_dump);
}

TEST_F(BugReport, ArchiveEntriesAndInfo) {
  const fs::path crash = install_crash_dir() / "c1";
  put_file(crash / "report.json", "{\"kind\":\"exception\",\"path\":\"" + path_text(install()) + "\"}");
  put_file(crash / "minidump.dmp", "not a dump");
  put_file(mod_logs() / "orvandel-events.log", "line by ann\n");
  const std::vector<std::uint8_t> save = test::sound_save(ACCOUNT);
  test::write_bytes(account_dir() / "NR0000.orv", save);
  ReportContents c;
  c.logs = {{mod_logs() / "orvandel-events.log", "orvandel-events.log", 12}, {natives() / "gone.log", "gone.log", 5}};
  c.crash = CrashInfo{crash, "exception", std::nullopt, false, FoundFile{crash / "minidump.dmp", 10}};
  c.save = FoundFile{account_dir() / "NR0000.orv", save.size()};
  ReportOptions o;
  o.note = "  it  broke\n\nfor ann ";
  o.include_crash = true;
  o.include_save = true;
  InstallState state;
  state.release = "0.0.51";
  const fs::path target = dir / "report.zip";
  ASSERT_EQ(save_report_zip(target, install(), c, o, state, quick()), std::nullopt);
  EXPECT_FALSE(fs::exists(dir / "report.zip.tmp"));
  auto entries = open_file(target);
  EXPECT_EQ(test::zip_names(entries),
            (std::vector<std::string>{"orvandel-events.log", "crash/report.json", "save/NR0000.orv", "info.json"}));
  EXPECT_EQ(entries[0].data, "line by <user>\n");
  EXPECT_EQ(entries[1].data, "{\"kind\":\"exception\",\"path\":\"<install>\"}");
  EXPECT_EQ(entries[2].method, 0);
  EXPECT_EQ(entries[2].data, std::string(save.begin(), save.end()));
  EXPECT_EQ(entries[3].data,
            "{\"crash\":{\"dir\":\"c1\",\"in_session\":false,\"kind\":\"exception\",\"minidump\":null,\"report\":null},"
            "\"cut_short\":[],\"cut_to_last_bytes\":4194304,\"kind\":\"bug_report\",\"launcher\":\"0.5.10\","
            "\"left_out\":[\"gone.log\"],\"note\":\"it broke for <user>\",\"orvandel\":\"0.0.51\","
            "\"previous_session_start\":null,\"save_check\":\"ok\",\"schema\":1,\"session_start\":null,"
            "\"windows_dump\":null}");
  for (const auto& e : entries) EXPECT_EQ(e.dos_date, test::DOS_EPOCH);

  // The snapshot asked for but no minidump: named in left_out; a crash asked for without
  // a crash folder is null.
  o = ReportOptions{};
  o.include_minidump = true;
  ASSERT_EQ(save_report_zip(target, install(), c, o, state, quick()), std::nullopt);
  entries = open_file(target);
  EXPECT_NE(entries.back().data.find("\"left_out\":[\"gone.log\",\"crash/minidump.dmp\"]"), std::string::npos);
  EXPECT_NE(entries.back().data.find("\"minidump\":{\"age_s\":"), std::string::npos);
  EXPECT_NE(entries.back().data.find(",\"file\":\"minidump.dmp\",\"utc\":\""), std::string::npos);
  c.crash.reset();
  o.include_crash = true;
  ASSERT_EQ(save_report_zip(target, install(), c, o, state, quick()), std::nullopt);
  entries = open_file(target);
  EXPECT_EQ(entries.back().data.substr(0, 13), "{\"crash\":null");
}

TEST_F(BugReport, ASaveBeingWrittenIsReadAgain) {
  std::vector<std::uint8_t> good = test::sound_save(ACCOUNT);
  std::vector<std::uint8_t> bad = good;
  bad[bad.size() - 20] ^= 0xFF;
  const fs::path save = account_dir() / "NR0000.orv";
  test::write_bytes(save, bad);
  ReportContents c;
  c.save = FoundFile{save, bad.size()};
  ReportOptions o;
  o.include_save = true;
  std::thread fixer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    test::write_bytes(save, good);
  });
  const fs::path target = dir / "r.zip";
  auto e = save_report_zip(target, install(), c, o, InstallState{}, quick());
  fixer.join();
  ASSERT_EQ(e, std::nullopt);
  auto entries = open_file(target);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].data, std::string(good.begin(), good.end()));
  EXPECT_NE(entries[1].data.find("\"save_check\":\"ok\""), std::string::npos);

  // Damaged all three times: included as read, the damage named.
  test::write_bytes(save, bad);
  ASSERT_EQ(save_report_zip(target, install(), c, o, InstallState{}, quick()), std::nullopt);
  entries = open_file(target);
  EXPECT_NE(entries[1].data.find("\"save_check\":\"damaged: "), std::string::npos) << entries[1].data;
}

// The crash's files are read only when they are regular files: an unhandled.txt that links
// to a device is left out, and a memory snapshot that links to a FIFO is never opened.
TEST_F(BugReport, CrashFilesThatAreNoRegularFilesAreNotRead) {
  if (test::windows_build()) GTEST_SKIP() << "FIFOs and device files are Linux's";
  const fs::path crash = install_crash_dir() / "c1";
  put_file(crash / "report.json", "{\"kind\":\"hang\"}");
  fs::create_symlink("/dev/null", crash / "unhandled.txt");
  const fs::path fifo = dir / "fifo";
  ASSERT_TRUE(test::make_fifo(fifo));
  fs::create_symlink(fifo, crash / "minidump-full.dmp");
  auto gathering = std::async(std::launch::async, [&] { return gather_report(install(), InstallState{}); });
  if (gathering.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
    ADD_FAILURE() << "gathering waits on the FIFO";
    std::ofstream release(fifo);  // lets a reader stuck on it go on
  }
  ReportContents c = gathering.get();
  ASSERT_TRUE(c.crash);
  EXPECT_EQ(c.crash->kind, "hang");
  EXPECT_FALSE(c.crash->minidump);
  ReportOptions o;
  o.include_crash = true;
  ASSERT_EQ(save_report_zip(dir / "r.zip", install(), c, o, InstallState{}, quick()), std::nullopt);
  EXPECT_EQ(test::zip_names(open_file(dir / "r.zip")), (std::vector<std::string>{"crash/report.json", "info.json"}));
}

TEST_F(BugReport, AFailedWriteLeavesNoFileAndKeepsTheOldArchive) {
  ReportContents c;
  c.save = FoundFile{account_dir() / "NR0000.orv", 100};  // vanished since it was gathered
  ReportOptions o;
  o.include_save = true;
  const fs::path target = dir / "r.zip";
  put_file(target, "an older archive");
  auto e = save_report_zip(target, install(), c, o, InstallState{}, quick());
  ASSERT_TRUE(e);
  EXPECT_TRUE(e->starts_with("Your save can't be read, so close the game and try again (")) << *e;
  EXPECT_TRUE(e->ends_with(").")) << *e;
  EXPECT_EQ(test::get_file(target), "an older archive");
  EXPECT_FALSE(fs::exists(dir / "r.zip.orvandel.tmp"));
  // A folder that does not exist: neither the target nor the temporary name appear, and the
  // error names the file the player asked for.
  auto missing = save_report_zip(dir / "no" / "r.zip", install(), ReportContents{}, ReportOptions{}, InstallState{});
  ASSERT_TRUE(missing);
  EXPECT_TRUE(missing->starts_with(path_text(dir / "no" / "r.zip") + ": ")) << *missing;
  EXPECT_EQ(missing->find(".orvandel.tmp"), std::string::npos) << *missing;
  EXPECT_FALSE(fs::exists(dir / "no"));
}

TEST(ReportReply, ReferenceRule) {
  struct Case {
    const char* body;
    const char* id;
  };
  const Case cases[] = {
      {"{\"id\":\"025514-80be90fe\"}", "025514-80be90fe"},
      {"{\"id\":\"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\"}", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"},
      {"{\"id\":\"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\"}", ""},
      {"{\"id\":\"a b\"}", ""},
      {"{\"id\":\"a_b\"}", ""},
      {"{\"id\":12}", ""},
      {"not json", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(report_id_from_reply(c.body), c.id) << c.body;
  EXPECT_EQ(report_http_error_text(405, ""),
            "The server can't take bug reports yet. Save the zip to your Desktop and send it to Brannoc another way.");
  EXPECT_EQ(report_http_error_text(500, "{\"error\":\"busy\"}"),
            "The server refused this report (HTTP 500, busy). Save the zip to your Desktop and send it to Brannoc "
            "another way.");
  EXPECT_EQ(debug_sent(ReportSent{"025514-80be90fe", 34000000}),
            "Sent { reference: \"025514-80be90fe\", size: 34000000 }");
}

TEST_F(BugReport, SendAndTheSizeLimit) {
  put_file(mod_logs() / "orvandel-events.log", "hello\n");
  ReportContents c = gather_report(install(), InstallState{});
  ReportTimings t = quick();
  server->queue_answer("/orvandel/report", 200, "{\"id\":\"025514-80be90fe\"}");
  auto sent = send_bug_report(install(), manifest_url(), c, ReportOptions{}, InstallState{}, t);
  ASSERT_TRUE(sent) << sent.error();
  EXPECT_EQ(sent->reference, "025514-80be90fe");
  auto got = server->uploads("/orvandel/report");
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(sent->size, got[0].body.size());
  EXPECT_EQ(got[0].header("Content-Type"), "application/zip");
  EXPECT_EQ(got[0].header("X-Orvandel-Launcher"), "0.5.10");
  auto entries = test::read_zip_bytes(got[0].body, dir / "got.zip");
  ASSERT_TRUE(entries);
  EXPECT_EQ(test::zip_names(*entries), (std::vector<std::string>{"orvandel-events.log", "info.json"}));
  EXPECT_FALSE(fs::exists(fs::temp_directory_path() /
                          ("orvandel-bug-report-" + std::to_string(platform::current_pid()) + ".zip")));
  // Exactly at the limit it goes (the server's default answer has no id); one byte over, not.
  t.report_send_limit = sent->size;
  auto at_limit = send_bug_report(install(), manifest_url(), c, ReportOptions{}, InstallState{}, t);
  ASSERT_TRUE(at_limit) << at_limit.error();
  EXPECT_EQ(at_limit->reference, "");
  t.report_send_limit = sent->size - 1;
  auto over = send_bug_report(install(), manifest_url(), c, ReportOptions{}, InstallState{}, t);
  ASSERT_FALSE(over);
  EXPECT_TRUE(over.error().starts_with("This report is ")) << over.error();
  EXPECT_TRUE(over.error().ends_with(" can be sent. Save the zip to your Desktop and send it to Brannoc another way."));
  EXPECT_EQ(server->uploads("/orvandel/report").size(), 2u);
  t = quick();
  server->queue_answer("/orvandel/report", 405);
  auto refused = send_bug_report(install(), manifest_url(), c, ReportOptions{}, InstallState{}, t);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), report_http_error_text(405, ""));
  auto unreachable =
      send_bug_report(install(), "http://127.0.0.1:1/orvandel/manifest.json", c, ReportOptions{}, InstallState{}, t);
  ASSERT_FALSE(unreachable);
  EXPECT_EQ(unreachable.error(),
            "The report couldn't be sent: the server can't be reached, or can't take it yet. Save the zip to your "
            "Desktop and send it to Brannoc another way.");
}

// While a report is sent, its archive in the shared temporary folder (it may hold the save and
// the memory dumps) is readable by the player alone.
TEST_F(BugReport, TheArchiveBeingSentIsThePlayersAlone) {
  if (test::windows_build()) GTEST_SKIP() << "Windows keeps the per-user temporary folder private itself";
  put_file(mod_logs() / "orvandel-events.log", "hello\n");
  const fs::path tmp = dir / "shared-tmp";
  fs::create_directories(tmp);
  for (const char* name : {"TMPDIR", "TMP", "TEMP"}) env.set(name, path_text(tmp));
  const fs::path archive = tmp / ("orvandel-bug-report-" + std::to_string(platform::current_pid()) + ".zip");
  server->queue_answer("/orvandel/report", 200, "{}", 0.3);  // answered a moment after it arrived
  std::optional<fs::perms> while_sent;
  std::thread watch([&] {
    while (server->uploads("/orvandel/report").empty()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::error_code ec;
    const fs::file_status st = fs::status(archive, ec);
    if (!ec) while_sent = st.permissions();
  });
  auto sent = send_bug_report(install(), manifest_url(), gather_report(install(), InstallState{}), ReportOptions{},
                              InstallState{}, quick());
  watch.join();
  ASSERT_TRUE(sent) << sent.error();
  ASSERT_TRUE(while_sent) << "no archive in the temporary folder while it was sent";
  EXPECT_EQ(*while_sent, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_FALSE(fs::exists(archive));
}

// The temporary archive goes to the system's temporary folder; when that folder is missing
// the failure names the file it could not create there, and nothing is sent.
TEST_F(BugReport, AMissingTemporaryFolderIsNamedWithTheArchive) {
  put_file(mod_logs() / "orvandel-events.log", "hello\n");
  const fs::path missing = dir / "no-temp";
  for (const char* name : {"TMPDIR", "TMP", "TEMP"}) env.set(name, path_text(missing));
  auto sent = send_bug_report(install(), manifest_url(), gather_report(install(), InstallState{}), ReportOptions{},
                              InstallState{}, quick());
  ASSERT_FALSE(sent);
  const std::string tmp =
      path_text(missing / ("orvandel-bug-report-" + std::to_string(platform::current_pid()) + ".zip.tmp"));
  EXPECT_TRUE(sent.error().starts_with(tmp + ": ")) << sent.error();
  EXPECT_GT(sent.error().size(), tmp.size() + 2) << sent.error();
  EXPECT_FALSE(fs::exists(missing));
  EXPECT_TRUE(server->uploads("/orvandel/report").empty());
}

// Send writes its archive in the temporary folder under a name made from the process id: a
// link left at that name or at the temporary name beside it is replaced as a name, never
// written through, and neither name is left after the send.
TEST_F(BugReport, SendWritesNothingThroughALinkAtItsNames) {
  put_file(mod_logs() / "orvandel-events.log", "hello\n");
  const fs::path tmp = dir / "tmp";
  fs::create_directories(tmp);
  for (const char* name : {"TMPDIR", "TMP", "TEMP"}) env.set(name, path_text(tmp));
  const std::string archive = "orvandel-bug-report-" + std::to_string(platform::current_pid()) + ".zip";
  const ReportContents c = gather_report(install(), InstallState{});
  for (const char* planted : {".tmp", ""}) {
    SCOPED_TRACE(std::string("a link at ") + archive + planted);
    const fs::path outside = dir / "outside";
    put_file(outside, "the player's own file");
    if (!test::plant_link(outside, tmp / (archive + planted))) GTEST_SKIP() << "no links here";
    auto sent = send_bug_report(install(), manifest_url(), c, ReportOptions{}, InstallState{}, quick());
    ASSERT_TRUE(sent) << sent.error();
    EXPECT_TRUE(test::get_file(outside) == "the player's own file") << "the link was written through";
    auto got = server->uploads("/orvandel/report");
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back().body.size(), sent->size);
    EXPECT_TRUE(test::read_zip_bytes(got.back().body, dir / "got.zip"));
    EXPECT_TRUE(fs::is_empty(tmp));
  }
}

TEST_F(BugReport, ThreadFillsTheSlotAndAsksForARepaint) {
  put_file(mod_logs() / "orvandel-events.log", "hello\n");
  BugReportSlot slot;
  slot.set(BugReportOutcome{ReportFailed{"older"}});
  std::atomic<int> repaints{0};
  BugReportJob job;
  job.install_dir = install();
  job.manifest_url = manifest_url();
  job.contents = gather_report(install(), InstallState{});
  job.slot = slot;
  job.request_repaint = [&] { ++repaints; };
  job.send = true;
  job.timings = quick();
  server->queue_answer("/orvandel/report", 201, "{\"id\":\"R-1\"}");
  bug_report_thread(job);
  auto outcome = slot.take();
  ASSERT_TRUE(outcome);
  ASSERT_TRUE(std::holds_alternative<ReportSent>(*outcome));
  EXPECT_EQ(std::get<ReportSent>(*outcome).reference, "R-1");
  EXPECT_EQ(repaints.load(), 1);
  // Saving goes to the Desktop: the XDG user folders' one on Linux (here a translated name),
  // the known folder on Windows, and without the known-folder query the profile's Desktop.
  std::optional<fs::path> desktop;
  if (!test::windows_build()) {
    env.set("HOME", path_text(profile()));
    env.set("XDG_CONFIG_HOME", path_text(dir / "config"));
    put_file(dir / "config" / "user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n");
    desktop = profile() / "Schreibtisch";
  } else if (!platform::desktop_folder()) {
    desktop = profile() / "Desktop";
  }
  if (desktop) {
    fs::create_directories(*desktop);
    EXPECT_EQ(report_desktop_dir(), *desktop);
    job.send = false;
    bug_report_thread(job);
    outcome = slot.take();
    ASSERT_TRUE(outcome && std::holds_alternative<ReportSaved>(*outcome));
    const fs::path saved = std::get<ReportSaved>(*outcome).path;
    EXPECT_EQ(saved.parent_path(), *desktop);
    EXPECT_TRUE(path_text(saved.filename()).starts_with("orvandel-bug-report-"));
    EXPECT_TRUE(fs::exists(saved));
  }
}

}  // namespace
}  // namespace orv
