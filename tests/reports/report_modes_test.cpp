// The report modes of the real launcher against the loopback server, and the privacy
// suite: canaries planted in logs and notes must not survive any archive the modes build.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>
#include <system_error>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/display_text.h"
#include "install/relocate_fixture.h"
#include "reports/report_world.h"
#include "support/zip_read.h"

namespace orv {
namespace {

using test::put_file;
constexpr std::uint64_t ACCOUNT = 76561198000000123ull;  // account id 39734395

class ReportModes : public test::ReportWorld {
 protected:
  std::vector<test::ZipEntry> open_file(const fs::path& p) {
    auto entries = test::read_zip_file(p);
    EXPECT_TRUE(entries) << path_text(p);
    return entries ? *entries : std::vector<test::ZipEntry>{};
  }
};

TEST_F(ReportModes, LogsZipAndSendLogs) {
  auto [code, out] = run({"--logs-zip", path_text(dir / "logs.zip")});
  EXPECT_EQ(code, 1);
  EXPECT_EQ(out, "there are no logs to send yet\n");
  put_file(mod_logs() / "orvandel-events.log", "hello\n");
  put_file(natives() / "stance-log.jsonl", "{}\n");
  std::tie(code, out) = run({"--logs-zip", path_text(dir / "logs.zip")});
  EXPECT_EQ(code, 0);
  const auto size = fs::file_size(dir / "logs.zip");
  EXPECT_EQ(out, std::to_string(size) + " bytes: [\"orvandel-events.log\", \"stance-log.jsonl\"]\n");
  EXPECT_EQ(test::zip_names(open_file(dir / "logs.zip")),
            (std::vector<std::string>{"orvandel-events.log", "stance-log.jsonl", "info.json"}));
  std::tie(code, out) = run({"--logs-zip", path_text(dir / "missing" / "logs.zip")});
  EXPECT_EQ(code, 1);
  EXPECT_FALSE(out.empty());

  std::tie(code, out) = run({"--send-logs"});
  EXPECT_EQ(code, 0);
  auto got = server->uploads("/orvandel/logs");
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(out, "sent " + std::to_string(got[0].body.size()) + " bytes\n");
  server->queue_answer("/orvandel/logs", 413, "{\"error\":\"too big\"}");
  std::tie(code, out) = run({"--send-logs"});
  EXPECT_EQ(code, 1);
  EXPECT_EQ(out, "the server refused the logs (HTTP 413, too big)\n");
}

TEST_F(ReportModes, ReportZipAndSendReport) {
  put_file(mod_logs() / "orvandel-events.log", "hello\n");
  put_file(install_crash_dir() / "c1" / "report.json", "{\"kind\":\"exception\"}");
  // --with takes the single next argument: "crash," holds crash and an empty item.
  auto [code, out] = run({"--report-zip", path_text(dir / "r.zip"), "--with", "crash,", "save", "--note", "hi"});
  EXPECT_EQ(code, 0);
  EXPECT_EQ(out, path_text(dir / "r.zip") + "\n");
  auto entries = open_file(dir / "r.zip");
  EXPECT_EQ(test::zip_names(entries),
            (std::vector<std::string>{"orvandel-events.log", "crash/report.json", "info.json"}));
  EXPECT_NE(entries.back().data.find("\"note\":\"hi\""), std::string::npos);

  server->queue_answer("/orvandel/report", 200, "{\"id\":\"025514-80be90fe\"}");
  std::tie(code, out) = run({"--send-report", "--with", "crash, save"});
  EXPECT_EQ(code, 0);
  auto got = server->uploads("/orvandel/report");
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(out, "Sent { reference: \"025514-80be90fe\", size: " + std::to_string(got[0].body.size()) + " }\n");
  // --report-zip as the last argument is skipped as a mode, and --send-report sends.
  server->queue_answer("/orvandel/report", 404);
  std::tie(code, out) = run({"--send-report", "--report-zip"});
  EXPECT_EQ(code, 1);
  EXPECT_EQ(
      out, "The server can't take bug reports yet. Save the zip to your Desktop and send it to Brannoc another way.\n");
  server->queue_answer("/orvandel/report", 500, "{\"error\":\"busy\"}");
  std::tie(code, out) = run({"--send-report"});
  EXPECT_EQ(out,
            "The server refused this report (HTTP 500, busy). Save the zip to your Desktop and send it to Brannoc "
            "another way.\n");
  // With --report-zip and a path, --send-report saves.
  std::tie(code, out) = run({"--send-report", "--report-zip", path_text(dir / "s.zip")});
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(fs::exists(dir / "s.zip"));
  EXPECT_EQ(server->uploads("/orvandel/report").size(), 3u);
}

// The answers the report modes print and their exit codes, through the real launcher: a
// refusal without a JSON error, 405, a server that cannot be reached, a report too large.
TEST_F(ReportModes, RefusalsUnreachableServerAndTooLargeReport) {
  put_file(mod_logs() / "orvandel-events.log", "hello\n");
  server->queue_answer("/orvandel/logs", 404, "not here");
  auto [code, out] = run({"--send-logs"});
  EXPECT_EQ(code, 1);
  EXPECT_EQ(out, "the server refused the logs (HTTP 404)\n");
  server->queue_answer("/orvandel/report", 405);
  std::tie(code, out) = run({"--send-report"});
  EXPECT_EQ(code, 1);
  EXPECT_EQ(
      out, "The server can't take bug reports yet. Save the zip to your Desktop and send it to Brannoc another way.\n");

  // A Windows crash dump of random bytes makes an archive over the 64,000,000-byte limit:
  // refused before anything is sent.
  {
    std::string dump(64'000'100, '\0');
    std::mt19937_64 rng(3);
    for (std::size_t i = 0; i + 8 <= dump.size(); i += 8) {
      const std::uint64_t v = rng();
      std::memcpy(dump.data() + i, &v, 8);
    }
    put_file(local() / "CrashDumps" / "nightreign.exe.4242.dmp", dump);
  }
  std::tie(code, out) = run({"--send-report", "--with", "windows"});
  EXPECT_EQ(code, 1);
  EXPECT_TRUE(out.starts_with("This report is ")) << out;
  EXPECT_TRUE(out.ends_with(", and at most " + format_size(64'000'000) +
                            " can be sent. Save the zip to your Desktop and send it to Brannoc another way.\n"))
      << out;
  EXPECT_EQ(server->uploads("/orvandel/report").size(), 1u);  // only the 405 one

  // Nothing listens on port 1 of the loopback address.
  put_file(
      exe.parent_path() / "orvandel-launcher.toml",
      "install_dir = '" + path_text(install()) + "'\nmanifest_url = 'http://127.0.0.1:1/orvandel/manifest.json'\n");
  std::tie(code, out) = run({"--send-logs"});
  EXPECT_EQ(code, 1);
  EXPECT_FALSE(out.empty());
  EXPECT_EQ(out.find("sent"), std::string::npos) << out;
  std::tie(code, out) = run({"--send-report"});
  EXPECT_EQ(code, 1);
  EXPECT_EQ(out,
            "The report couldn't be sent: the server can't be reached, or can't take it yet. Save the zip to your "
            "Desktop and send it to Brannoc another way.\n");
}

// A report that cannot be written prints the file asked for (never its temporary name) with
// the system's reason, and leaves nothing behind.
TEST_F(ReportModes, ReportZipIntoAMissingFolderFails) {
  put_file(mod_logs() / "orvandel-events.log", "hello\n");
  const fs::path target = dir / "missing" / "r.zip";
  auto [code, out] = run({"--report-zip", path_text(target)});
  EXPECT_EQ(code, 1);
  EXPECT_TRUE(out.starts_with(path_text(target) + ": ")) << out;
  EXPECT_TRUE(out.ends_with("\n")) << out;
  EXPECT_FALSE(fs::exists(dir / "missing"));
}

// The archives the modes write where the player points reach nothing through a link: one
// left at the archive's own name, at the ".tmp" name beside it or at the writer's temporary
// name is replaced as a name (or left alone, when the writer does not use that name), and the
// file it leads to keeps its bytes.
TEST_F(ReportModes, ALinkAtTheArchiveOrATemporaryNameReachesNothingOutside) {
  put_file(mod_logs() / "orvandel-events.log", "hello\n");
  struct Case {
    const char* name;
    const char* mode;
    const char* planted;  // what the link's name adds to the archive's
    bool dangling;        // the link leads to a file that does not exist
  };
  const Case cases[] = {
      {"report, link at .tmp", "--report-zip", ".tmp", false},
      {"report, link at the temporary name", "--report-zip", ".orvandel.tmp", false},
      {"report, link at the archive", "--report-zip", "", false},
      {"report, link at the archive to nothing", "--report-zip", "", true},
      {"logs, link at .tmp", "--logs-zip", ".tmp", false},
      {"logs, link at the temporary name", "--logs-zip", ".orvandel.tmp", false},
      {"logs, link at the archive", "--logs-zip", "", false},
      {"logs, link at the archive to nothing", "--logs-zip", "", true},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = dir / fmt::format("out{}", n);
    const fs::path outside = dir / fmt::format("outside{}", n++);
    fs::create_directories(folder);
    if (!c.dangling) put_file(outside, "the player's own file");
    const fs::path out = folder / "a.zip";
    const std::string link = "a.zip" + std::string(c.planted);
    if (!test::plant_link(outside, folder / link)) GTEST_SKIP() << "no links here";
    auto [code, printed] = run({c.mode, path_text(out)});
    EXPECT_EQ(code, 0) << printed;
    if (c.dangling) EXPECT_FALSE(fs::exists(fs::symlink_status(outside)));
    else EXPECT_TRUE(test::get_file(outside) == "the player's own file") << "the link was written through";
    EXPECT_FALSE(test::is_link(out));
    EXPECT_FALSE(open_file(out).empty());
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(folder)) left.push_back(path_text(e.path().filename()));
    std::sort(left.begin(), left.end());
    // A link at ".tmp" is no name of the writer's: it stays as it was.
    std::vector<std::string> want{"a.zip"};
    if (std::string(c.planted) == ".tmp") want.push_back("a.zip.tmp");
    EXPECT_EQ(left, want);
  }
}

// A full disk is told in the system's words: --logs-zip prints them alone, --report-zip
// after the archive's name; neither leaves anything behind.
TEST_F(ReportModes, AFullDiskIsToldInTheSystemsWords) {
  test::MountedTmpfs small(dir / "small", "size=64k");
  if (!small) GTEST_SKIP() << small.why();
  put_file(mod_logs() / "orvandel-events.log", test::noisy_lines(300'000, 7));
  const std::string full = std::error_code(ENOSPC, std::system_category()).message();
  auto [code, out] = run({"--logs-zip", path_text(small.dir() / "logs.zip")});
  EXPECT_EQ(code, 1);
  EXPECT_EQ(out, full + "\n");
  std::tie(code, out) = run({"--report-zip", path_text(small.dir() / "r.zip")});
  EXPECT_EQ(code, 1);
  EXPECT_TRUE(out.starts_with(path_text(small.dir() / "r.zip"))) << out;
  EXPECT_TRUE(out.ends_with(": " + full + "\n")) << out;
  EXPECT_TRUE(fs::is_empty(small.dir()));
}

// ---------------------------------------------------------------- privacy

bool word_char(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }
std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c + 32);
  return s;
}
bool digit_char(char c) { return c >= '0' && c <= '9'; }
bool hex_char(char c) { return digit_char(c) || (c >= 'a' && c <= 'f'); }
// How a canary is bounded: a path anywhere; a name as a whole word (as names are matched);
// an id as a whole run of its digits or hex characters (an 18-digit look-alike holds a
// 17-digit id).
enum class Bound { None, Word, Digits, Hex };
bool contains_canary(const std::string& text, const std::string& canary, Bound bound) {
  const std::string t = lower(text), c = lower(canary);
  auto inside = [&](char ch) {
    switch (bound) {
      case Bound::Word: return word_char(ch);
      case Bound::Digits: return digit_char(ch);
      case Bound::Hex: return hex_char(ch);
      default: return false;
    }
  };
  for (std::size_t at = t.find(c); at != std::string::npos; at = t.find(c, at + 1)) {
    const bool before = at > 0 && inside(t[at - 1]);
    const bool after = at + c.size() < t.size() && inside(t[at + c.size()]);
    if (!before && !after) return true;
  }
  return false;
}

// A log the launcher cannot open (here: unreadable to the ordinary user the launcher runs
// as, as a log locked by the game is on Windows) is left out; the others are still sent.
TEST_F(ReportModes, ALogThatCannotBeOpenedIsLeftOutOfTheLogsArchive) {
  if (test::windows_build()) GTEST_SKIP() << "Linux only: run as an ordinary user";
  put_file(mod_logs() / "orvandel-events.log", "hello\n");
  put_file(mod_logs() / "orvandel-debug.jsonl", "{\"held\":1}\n");
  put_file(natives() / "stance-log.jsonl", "{}\n");
  make_launcher();
  auto chown = platform::run_capture("chown", {"-R", "65534:65534", path_text(dir.path())}, std::chrono::seconds(30));
  if (!chown || chown->exit_code != 0) GTEST_SKIP() << "chown failed";
  fs::permissions(mod_logs() / "orvandel-debug.jsonl", fs::perms::none);
  const fs::path out = dir / "logs.zip";
  auto r = platform::run_capture(
      "setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", path_text(exe), "--logs-zip", path_text(out)},
      std::chrono::seconds(60));
  fs::permissions(mod_logs() / "orvandel-debug.jsonl", fs::perms::owner_all);
  if (!r) GTEST_SKIP() << r.error();
  EXPECT_EQ(r->exit_code, 0) << r->out << r->err;
  EXPECT_EQ(r->out, std::to_string(fs::file_size(out)) + " bytes: [\"orvandel-events.log\", \"stance-log.jsonl\"]\n");
  EXPECT_EQ(test::zip_names(open_file(out)),
            (std::vector<std::string>{"orvandel-events.log", "stance-log.jsonl", "info.json"}));
}

TEST_F(ReportModes, PrivacyNoCanarySurvivesAnyArchive) {
  // The Steam account owns a saves folder, so the scrubber knows its id.
  fs::create_directories(appdata() / "Nightreign" / std::to_string(ACCOUNT));
  auto forms = [](const fs::path& p) {
    std::string s = path_text(p), back = s, fwd = s, dbl;
    std::replace(back.begin(), back.end(), '/', '\\');
    std::replace(fwd.begin(), fwd.end(), '\\', '/');
    for (char c : back) {
      dbl += c;
      if (c == '\\') dbl += c;
    }
    std::string mixed = fwd;
    for (std::size_t i = 0; i < mixed.size(); i += 2) mixed[i] = static_cast<char>(std::toupper(mixed[i]));
    return std::vector<std::string>{back, fwd, dbl, mixed};
  };
  const std::uint64_t account = ACCOUNT - 76561197960265728ull;
  std::vector<std::pair<std::string, Bound>> canaries;
  for (const auto& f : forms(install())) canaries.emplace_back(f, Bound::None);
  for (const auto& f : forms(profile())) canaries.emplace_back(f, Bound::None);
  for (std::string id : {std::to_string(ACCOUNT), std::to_string(account)}) canaries.emplace_back(id, Bound::Digits);
  for (std::string id : {fmt::format("{:x}", account), fmt::format("{:016x}", ACCOUNT), fmt::format("{:x}", ACCOUNT)})
    canaries.emplace_back(id, Bound::Hex);
  const std::size_t planted_count = canaries.size();
  for (const char* name : {"ann", "ANNS-RIG", "Bob Smith"}) canaries.emplace_back(name, Bound::Word);
  const std::vector<std::string> lookalikes = {"Anna", "myusers\\x", "\\users.txt", "765611980000001234"};

  std::string planted = "look-alikes:";
  for (const auto& l : lookalikes) planted += " " + l + ";";
  planted += "\nother account C:\\Users\\Bob Smith\\Documents\\x.txt and /home/users/Bob Smith/y\n";
  for (std::size_t i = 0; i < planted_count; ++i) {
    const std::string& c = canaries[i].first;
    planted += "canary [" + c + "] {\"p\":\"" + c + "\"} ix" + c + "\n";
  }
  planted += "USER=ann on ANNS-RIG, anns-rig, ANN\n";
  put_file(mod_logs() / "orvandel-events.log", planted);
  put_file(mod_logs() / "orvandel-debug.jsonl", planted);
  put_file(natives() / "flag-events.log", planted);
  put_file(local() / "quellbrook" / "me3" / "data" / "logs" / "orvandel-custom-save" / "me3.log", planted);
  put_file(install_crash_dir() / "c1" / "report.json", planted);
  put_file(install_crash_dir() / "c1" / "unhandled.txt", planted);
  std::string note = "my install " + path_text(install()) + " as ann on ANNS-RIG id " + std::to_string(ACCOUNT);

  auto [c1, o1] = run({"--logs-zip", path_text(dir / "logs.zip")});
  ASSERT_EQ(c1, 0) << o1;
  auto [c2, o2] = run({"--report-zip", path_text(dir / "report.zip"), "--with", "crash", "--note", note});
  ASSERT_EQ(c2, 0) << o2;
  auto [c3, o3] = run({"--send-report", "--with", "crash", "--note", note});
  ASSERT_EQ(c3, 0) << o3;
  auto sent = server->uploads("/orvandel/report");
  ASSERT_EQ(sent.size(), 1u);
  put_file(dir / "sent.zip", sent[0].body);

  for (const char* archive : {"logs.zip", "report.zip", "sent.zip"}) {
    auto entries = open_file(dir / archive);
    ASSERT_GE(entries.size(), 4u) << archive;
    bool saw_note = false;
    for (const auto& e : entries) {
      for (const auto& [c, word] : canaries)
        EXPECT_FALSE(contains_canary(e.data, c, word)) << archive << "/" << e.name << " holds " << c << ":\n" << e.data;
      if (e.name != "info.json") {
        for (const auto& l : lookalikes)
          EXPECT_NE(e.data.find(l), std::string::npos) << archive << "/" << e.name << " lost " << l;
      } else if (std::string(archive) != "logs.zip") {
        saw_note = true;
        EXPECT_NE(e.data.find("\"note\":\"my install <install> as <user> on <pc> id <steamid>\""), std::string::npos)
            << e.data;
      }
    }
    EXPECT_EQ(saw_note, std::string(archive) != "logs.zip");
  }
}

// A note whose install path crosses its 500th character: the path is scrubbed whole before
// the note is cut, so no piece of it is kept.
TEST_F(ReportModes, PrivacyANoteAcrossTheCutKeepsNoPieceOfThePath) {
  put_file(mod_logs() / "orvandel-events.log", "hello\n");
  const std::string path = path_text(install());
  const std::string pad(499 - path.size() / 2, 'x');  // the cut falls in the middle of the path
  auto [code, out] = run({"--report-zip", path_text(dir / "r.zip"), "--note", pad + " " + path + " is where it lives"});
  ASSERT_EQ(code, 0) << out;
  std::optional<std::string> note;
  for (const auto& e : open_file(dir / "r.zip"))
    if (e.name == "info.json") note = nlohmann::json::parse(e.data).at("note").get<std::string>();
  ASSERT_TRUE(note);
  EXPECT_EQ(*note, (pad + " <install> is where it lives").substr(0, 500));
  EXPECT_EQ(note->find(path.substr(0, 6)), std::string::npos) << *note;
}

}  // namespace
}  // namespace orv
