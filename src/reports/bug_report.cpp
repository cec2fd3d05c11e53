#include "reports/bug_report.h"

#include <algorithm>
#include <array>
#include <thread>

#include <nlohmann/json.hpp>

#include "base/ascii.h"
#include "base/unicode.h"
#include "base/utf8.h"
#include "build_config.h"
#include "core/display_text.h"
#include "core/own_names.h"
#include "core/paths.h"
#include "game/profile.h"
#include "game/save_folders.h"
#include "game/save_format.h"
#include "platform/fs_ops.h"
#include "platform/owned_tree.h"
#include "reports/crash_upload.h"
#include "reports/scrubbed_entry.h"
#include "reports/zip_writer.h"

namespace orv {

namespace {

using json = nlohmann::json;

constexpr std::uint64_t kSecond = 10'000'000;  // file-time steps
constexpr std::uint64_t kUnixEpoch = 116444736000000000ull;
constexpr std::uint64_t kSessionScanTail = 1'048'576;

constexpr std::array<const char*, 13> kExtraLogs = {
    "seed-selection-log.jsonl",
    "seed-filter-pool-log.jsonl",
    "seed-orchestrator-log.jsonl",
    "seed-boss-log.jsonl",
    "seed-tick-log.jsonl",
    "seed-apply-log.jsonl",
    "don-depth-log.jsonl",
    "don-ui-log.jsonl",
    "session-diag-log.jsonl",
    "flag-events.log",
    "ai-debug.log",
    "sound-debug.log",
    "hot-reload.log",
};

std::string dump(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

// The first four bytes of a memory snapshot.
bool starts_with_mdmp(const Place& place) {
  auto file = open_place(place);  // a link, a FIFO or a device is never opened
  if (!file) return false;
  std::array<char, 4> head{};
  std::size_t got = 0;
  while (got < head.size()) {
    auto n = file->read(head.data() + got, head.size() - got);
    if (!n || *n == 0) return false;
    got += *n;
  }
  return std::string_view(head.data(), 4) == "MDMP";
}

// A crash report's text file, as text; none when read_crash_file leaves it out.
std::optional<std::string> read_crash_text(const Place& place) {
  auto bytes = read_crash_file(place);
  if (!bytes) return std::nullopt;
  return valid_utf8(*bytes);
}

std::optional<CrashInfo> gather_crash(const fs::path& install_dir, std::optional<FileTime> session_start,
                                      std::optional<FileTime> previous_start, FileTime now) {
  auto folder = newest_crash_report(crash_report_places(install_dir));
  if (!folder) return std::nullopt;
  CrashInfo crash;
  crash.folder = folder->path();
  crash.root = folder->root;
  crash.time = file_modified_time(*folder / "report.json");
  if (auto text = read_crash_text(*folder / "report.json")) {
    json doc = json::parse(*text, nullptr, false);
    if (!doc.is_discarded() && doc.is_object()) {
      auto it = doc.find("kind");
      if (it != doc.end() && it->is_string()) crash.kind = it->get<std::string>();
    }
  }
  crash.in_session = crash.time && within_session_window(*crash.time, session_start, previous_start, now);
  const Place full = *folder / "minidump-full.dmp";
  std::optional<FoundFile> snapshot;
  if (starts_with_mdmp(full)) {
    if (auto f = keep_nonempty_file_path(full); f && f->size <= MINIDUMP_FULL_LIMIT) snapshot = f;
  }
  if (!snapshot) snapshot = keep_nonempty_file_path(*folder / "minidump.dmp");
  crash.minidump = snapshot;
  return crash;
}

std::optional<FoundFile> gather_save(const fs::path& install_dir, const InstallState& state) {
  std::optional<std::string> savefile;
  if (state.profile) {
    if (auto profile = join_inside(install_dir, *state.profile))
      savefile = read_profile_savefile(install_dir, *profile);
  }
  const std::string name = savefile.value_or(DEFAULT_MOD_SAVE);
  auto folder = saves_dir_for_current_account();
  if (!folder) return std::nullopt;
  return keep_nonempty_file_path(Place(*folder, u8path(safe_save_name(*folder, name))));
}

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

json file_time_json(const std::optional<FileTime>& t, FileTime now) { return log_file_info(t, now); }

// The save whole, read through its folder (the system's words on a failure).
Result<std::vector<std::uint8_t>> read_save_bytes(const Place& place) {
  Result<platform::OwnedTree, FileError> folder = platform::OwnedTree::open(place.root);
  if (!folder) return err(folder.error().reason);
  Result<std::string, FileError> bytes = folder->read_file(place.relative, SAVE_FILE_BOUND);
  if (!bytes) return err(bytes.error().reason);
  return std::vector<std::uint8_t>(bytes->begin(), bytes->end());
}

}  // namespace

std::vector<std::uint64_t> game_starts_in(std::string_view text) {
  std::vector<std::uint64_t> starts;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    if (line.find("\"k\":\"start\"") == std::string_view::npos) continue;
    json doc = json::parse(line, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) continue;
    auto t = doc.find("t");
    if (t == doc.end() || !t->is_number_integer()) continue;
    if (t->is_number_unsigned() == false && t->get<std::int64_t>() < 0) continue;
    auto d = doc.find("d");
    if (d != doc.end() && d->is_object()) {
      auto exe = d->find("exe");
      if (exe != d->end() && exe->is_string() && !ascii_iequals(exe->get<std::string>(), "nightreign.exe")) continue;
    }
    starts.push_back(t->get<std::uint64_t>());
  }
  return starts;
}

bool within_session_window(FileTime t, std::optional<FileTime> session_start, std::optional<FileTime> previous_start,
                           FileTime now) {
  if (session_start) {
    if (t >= *session_start) return true;
    if (previous_start && t < *previous_start) return false;
    return *session_start - t <= 1800 * kSecond;
  }
  if (t > now) return true;
  return now - t <= 86400 * kSecond;
}

ReportContents gather_report(const fs::path& install_dir, const InstallState& state) {
  return gather_report(install_dir, state, platform::system_time_precise());
}

ReportContents gather_report(const fs::path& install_dir, const InstallState& state, FileTime now) {
  ReportContents c;
  const Place natives(install_dir, own::NATIVES_FOLDER);
  // The last two game starts of the events log (the older generation first).
  std::vector<std::uint64_t> starts;
  for (const char* name : {"orvandel-events.log.1", "orvandel-events.log"}) {
    auto tail = read_tail(natives / own::MOD_LOGS_FOLDER / name, kSessionScanTail);
    if (!tail) continue;
    for (std::uint64_t ms : game_starts_in(tail->text)) starts.push_back(ms);
  }
  std::sort(starts.begin(), starts.end());
  auto to_file_time = [](std::uint64_t ms) {
    const std::uint64_t cap = (UINT64_MAX - kUnixEpoch) / 10'000;
    return std::min(ms, cap) * 10'000 + kUnixEpoch;
  };
  if (!starts.empty()) c.session_start = to_file_time(starts.back());
  if (starts.size() >= 2) c.previous_session_start = to_file_time(starts[starts.size() - 2]);
  // The newest crash of the mod.
  c.crash = gather_crash(install_dir, c.session_start, c.previous_session_start, now);
  // Windows' own dump of the game, unless the mod's crash of this session covers it.
  if (auto dump = newest_game_crash_dump()) {
    const auto& [path, time] = *dump;
    bool keep = within_session_window(time, c.session_start, c.previous_session_start, now);
    if (keep && c.crash && c.crash->in_session && c.crash->time && *c.crash->time >= time) keep = false;
    if (keep) c.windows_dump = keep_nonempty_file_path(path);
  }
  // The player's mod save.
  c.save = gather_save(install_dir, state);
  // The logs.
  c.logs = collect_mod_logs(natives, me3_logs_dir(), state);
  for (const char* name : kExtraLogs) {
    if (auto log = keep_nonempty_file(natives / name, name)) c.logs.push_back(std::move(*log));
  }
  return c;
}

std::string prepare_note(std::string_view note, const Scrubber& scrubber) {
  std::string collapsed;
  bool gap = false;
  for_each_code_point(note, [&](char32_t cp) {
    if (is_white_space(cp)) {
      gap = !collapsed.empty();
      return;
    }
    if (gap) collapsed += ' ';
    gap = false;
    append_utf8(collapsed, cp);
  });
  // Scrubbed whole, then cut: a name that crossed the cut would leave its first part behind.
  const std::string scrubbed = scrub(scrubber, collapsed);
  std::string out;
  std::size_t kept = 0;
  for_each_code_point(scrubbed, [&](char32_t cp) {
    if (kept++ < 500) append_utf8(out, cp);
  });
  return out;
}

MaybeError zip_add_scrubbed_text(ZipWriter& zip, const Scrubber& scrubber, const std::string& name,
                                 const TailBytes& text) {
  return zip.add(scrub(scrubber, name), scrubbed_log_entry(scrubber, text));
}

MaybeError write_bug_report_zip(ZipWriter& zip, const ReportContents& c, const ReportOptions& o,
                                const Scrubber& scrubber, const InstallState& state, const ReportTimings& timings) {
  const FileTime now = platform::system_time_precise();
  std::vector<std::string> cut_short, left_out;
  // Every entry's name is scrubbed as its text is (a save's name comes from the player's
  // profile), and so are the texts of info.json. The logs' last 4 MiB, scrubbed:
  for (const LogFile& log : c.logs) {
    auto tail = read_tail_bytes(log.place(), REPORT_LOG_TAIL);
    if (!tail) {
      left_out.push_back(log.name);
      continue;
    }
    if (tail->cut) cut_short.push_back(log.name);
    if (auto e = zip_add_scrubbed_text(zip, scrubber, log.name, *tail)) return e;
  }
  // The crash's own texts, scrubbed; an unreadable one is simply missing.
  if (c.crash && o.include_crash) {
    for (const char* name : {"report.json", "unhandled.txt"}) {
      auto bytes = read_crash_file(c.crash->place() / name);
      if (!bytes) continue;
      const TailBytes whole{std::move(*bytes), 0, false};
      if (auto e = zip_add_scrubbed_text(zip, scrubber, std::string("crash/") + name, whole)) return e;
    }
  }
  // The crash object and the dump's time.
  json crash = nullptr;
  if (c.crash && (o.include_crash || o.include_minidump)) {
    crash = json::object();
    crash["dir"] = c.crash->folder.has_filename() ? json(path_text_lossy(c.crash->folder.filename())) : json(nullptr);
    crash["in_session"] = c.crash->in_session;
    crash["kind"] = valid_utf8(c.crash->kind);
    json minidump = nullptr;
    if (o.include_minidump && c.crash->minidump) {
      minidump = file_time_json(file_modified_time(c.crash->minidump->place()), now);
      if (minidump.is_null()) minidump = json::object();
      minidump["file"] = path_text_lossy(c.crash->minidump->path.filename());
    }
    crash["minidump"] = minidump;
    crash["report"] = file_time_json(c.crash->time, now);
  }
  const bool with_dump = c.windows_dump && o.include_windows_dump;
  json windows_dump = with_dump ? file_time_json(file_modified_time(c.windows_dump->place()), now) : json(nullptr);
  // The save, read until it checks out (the game may be writing it), stored as read.
  json save_check = nullptr;
  if (c.save && o.include_save) {
    std::vector<std::uint8_t> bytes;
    for (int attempt = 1; attempt <= 3; ++attempt) {
      auto read = read_save_bytes(c.save->place());
      if (!read) return "Your save can't be read, so close the game and try again (" + read.error() + ").";
      bytes = std::move(read.value());
      auto info = parse_save(bytes);
      if (info && info->damaged.empty()) {
        save_check = "ok";
        break;
      }
      if (info) {
        std::string names;
        for (const std::string& d : info->damaged) names += (names.empty() ? "" : ", ") + d;
        save_check = "damaged: " + names;
      } else {
        save_check = info.error();
      }
      if (attempt < 3) std::this_thread::sleep_for(timings.save_reread);
    }
    const std::string name = scrub(scrubber, "save/" + path_text_lossy(c.save->path.filename()));
    if (auto e = zip.add(name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                         ZipMethod::Stored))
      return e;
  }
  // The memory snapshot, only when it is one.
  if (o.include_minidump && c.crash && c.crash->minidump) {
    const FoundFile& snap = *c.crash->minidump;
    if (starts_with_mdmp(snap.place())) {
      if (auto e = zip_add_file(zip, "crash/minidump.dmp", snap.place(), snap.size)) return e;
    } else {
      left_out.push_back("crash/minidump.dmp");
    }
  }
  // Windows' dump.
  if (with_dump) {
    if (auto e = zip_add_file(zip, "crash/windows-crash.dmp", c.windows_dump->place(), c.windows_dump->size)) return e;
  }
  // The summary, last.
  json info = json::object();
  info["crash"] = crash;
  info["cut_short"] = cut_short;
  info["cut_to_last_bytes"] = REPORT_LOG_TAIL;
  info["kind"] = "bug_report";
  info["launcher"] = ORVANDEL_VERSION;
  info["left_out"] = left_out;
  info["orvandel"] = state.release ? json(valid_utf8(*state.release)) : json(nullptr);
  info["previous_session_start"] = file_time_json(c.previous_session_start, now);
  info["save_check"] = save_check;
  info["schema"] = 1;
  info["session_start"] = file_time_json(c.session_start, now);
  info["windows_dump"] = windows_dump;
  scrub_json_texts(scrubber, info);
  info["note"] = prepare_note(o.note, scrubber);  // scrubbed before it is cut
  if (auto e = zip.add("info.json", dump(info))) return e;
  return zip.finish();
}

}  // namespace orv
