#include "reports/discovery.h"

#include <algorithm>
#include <array>

#include <nlohmann/json.hpp>

#include "base/unicode.h"
#include "base/utf8.h"
#include "core/display_text.h"
#include "core/own_names.h"
#include "core/paths.h"
#include "platform/env.h"
#include "platform/fs_ops.h"
#include "platform/shared_file.h"
#include "reports/zip_writer.h"

namespace orv {

namespace {

struct LogRow {
  const char* folder;  // "logs": natives/orvandel-logs; "natives": natives itself
  const char* file;
  const char* entry;
};

constexpr std::array<LogRow, 11> kModLogs = {{
    {"logs", "orvandel-events.log", "orvandel-events.log"},
    {"logs", "orvandel-events.log.1", "orvandel-events.log.1"},
    {"logs", "orvandel-debug.jsonl", "orvandel-debug.jsonl"},
    {"logs", "orvandel-debug.jsonl.1", "orvandel-debug.jsonl.1"},
    {"logs", "orvandel-anim.jsonl", "orvandel-anim.jsonl"},
    {"logs", "orvandel-anim.jsonl.1", "orvandel-anim.jsonl.1"},
    {"logs", "orvandel-poise.jsonl", "orvandel-poise.jsonl"},
    {"logs", "orvandel-poise.jsonl.1", "orvandel-poise.jsonl.1"},
    {"natives", "stance-log.jsonl", "stance-log.jsonl"},
    {"natives", "seed-run-log.jsonl", "seed-run-log.jsonl"},
    {"natives", "chains-debug", "chains-debug.log"},
}};

constexpr std::size_t kCopyBuffer = 8192;

// At most `most` bytes from where the file stands; fewer when it ends first.
Result<std::string> read_up_to(platform::SharedReadFile& file, std::uint64_t most) {
  std::string bytes;
  std::array<char, 65536> buffer;
  while (bytes.size() < most) {
    const std::size_t ask = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), most - bytes.size()));
    auto n = file.read(std::span<char>(buffer.data(), ask));
    if (!n) return err(n.error());
    if (*n == 0) break;
    bytes.append(buffer.data(), *n);
  }
  return bytes;
}

}  // namespace

std::optional<fs::path> me3_logs_dir() {
  auto local = platform::get_env("LOCALAPPDATA");
  if (!local) return std::nullopt;
  return u8path(*local) / "quellbrook" / "me3" / "data" / "logs";
}

std::vector<LogFile> collect_mod_logs(const fs::path& natives, const std::optional<fs::path>& me3_log_dir,
                                      const InstallState& state) {
  std::vector<LogFile> out;
  for (const LogRow& row : kModLogs) {
    const fs::path folder = std::string_view(row.folder) == "logs" ? natives / own::MOD_LOGS_FOLDER : natives;
    if (auto log = keep_nonempty_file(folder / row.file, row.entry)) out.push_back(std::move(*log));
  }
  if (me3_log_dir) {
    std::vector<fs::path> folders;
    if (state.profile) {
      // The profile's name comes from the release: its stem must name a folder inside
      // Mod Engine 3's logs (a ".." would reach the folder above).
      if (auto stem = file_stem_string(u8path(*state.profile)); stem && !stem->empty())
        if (auto folder = join_inside(*me3_log_dir, *stem)) folders.push_back(std::move(*folder));
    }
    folders.push_back(*me3_log_dir / CUSTOM_SAVE_PROFILE_STEM);
    if (auto newest = newest_log_file(folders)) {
      if (auto log = keep_nonempty_file(*newest, "me3.log")) out.push_back(std::move(*log));
    }
  }
  return out;
}

std::optional<fs::path> newest_log_file(const std::vector<fs::path>& folders) {
  std::optional<fs::path> best;
  std::uint64_t best_time = 0;
  for (const fs::path& folder : folders) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
      const fs::path& p = it->path();
      // Byte for byte: an upper-case LOG does not count, nor does name.log.1.
      if (p.extension().native() != fs::path(".log").native()) continue;
      const std::uint64_t t = platform::file_write_time(p).value_or(0);
      if (!best || t >= best_time) {
        best = p;
        best_time = t;
      }
    }
  }
  return best;
}

std::optional<fs::path> newest_crash_report(const std::vector<fs::path>& crash_dirs) {
  std::optional<fs::path> best;
  std::optional<FileTime> best_key;
  for (const fs::path& dir : crash_dirs) {
    std::error_code ec;
    fs::directory_iterator it(dir, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
      const fs::path report = it->path() / "report.json";
      std::error_code e2;
      if (!fs::is_regular_file(fs::symlink_status(report, e2)) || e2) continue;
      const std::optional<FileTime> key = file_modified_time(report);
      const bool wins = !best || !best_key || (key && *key >= *best_key);
      if (wins) {
        best = it->path();
        best_key = key;
      }
    }
  }
  return best;
}

std::optional<std::pair<fs::path, FileTime>> newest_game_crash_dump() {
  auto local = platform::get_env("LOCALAPPDATA");
  if (!local) return std::nullopt;
  std::optional<fs::path> best;
  std::optional<FileTime> best_key;
  std::error_code ec;
  fs::directory_iterator it(u8path(*local) / "CrashDumps", ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    if (!is_game_crash_dump(it->path().filename())) continue;
    const std::optional<FileTime> key = file_modified_time(it->path());
    if (!best || !best_key || (key && *key >= *best_key)) {
      best = it->path();
      best_key = key;
    }
  }
  if (!best || !best_key) return std::nullopt;
  return std::pair{*best, *best_key};
}

bool is_game_crash_dump(const fs::path& file_name) {
  const std::string name = unicode_lower(path_text_lossy(file_name));
  return name.size() >= 15 && name.starts_with("nightreign.exe.") && name.ends_with(".dmp");
}

std::optional<std::string> file_stem_string(const fs::path& path) {
  if (!path.has_filename()) return std::nullopt;
  return path_text_lossy(path.stem());
}

std::optional<FileTime> file_modified_time(const fs::path& path) { return platform::file_write_time(path); }

nlohmann::json log_file_info(std::optional<FileTime> time) {
  return log_file_info(time, platform::system_time_precise());
}

nlohmann::json log_file_info(std::optional<FileTime> time, FileTime now) {
  if (!time) return nullptr;
  nlohmann::json info = nlohmann::json::object();
  info["age_s"] = now > *time ? (now - *time) / 10'000'000u : 0u;
  info["utc"] = file_time_stamp(*time);
  return info;
}

std::optional<FoundFile> keep_nonempty_file_path(const fs::path& path) {
  std::error_code ec;
  const fs::file_status st = fs::symlink_status(path, ec);
  if (ec || !fs::is_regular_file(st)) return std::nullopt;
  const std::uintmax_t size = fs::file_size(path, ec);
  if (ec || size == 0) return std::nullopt;
  return FoundFile{path, static_cast<std::uint64_t>(size)};
}

std::optional<LogFile> keep_nonempty_file(const fs::path& path, const std::string& name) {
  auto found = keep_nonempty_file_path(path);
  if (!found) return std::nullopt;
  return LogFile{found->path, name, found->size};
}

bool is_regular_file_target(const fs::path& path) {
  std::error_code ec;
  return fs::is_regular_file(fs::status(path, ec)) && !ec;
}

std::optional<std::string> read_crash_file(const fs::path& path, std::uint64_t limit) {
  if (!is_regular_file_target(path)) return std::nullopt;
  std::error_code ec;
  if (const std::uintmax_t size = fs::file_size(path, ec); !ec && size > limit) return std::nullopt;
  auto file = platform::SharedReadFile::open(path);
  if (!file) return std::nullopt;
  Result<std::string> bytes = read_up_to(*file, limit + 1);  // one byte more tells a file that grew past it
  if (!bytes || bytes->size() > limit) return std::nullopt;
  return std::move(bytes.value());
}

Result<Tail> read_tail(const fs::path& path, std::uint64_t limit) {
  Result<TailBytes> tail = read_tail_bytes(path, limit);
  if (!tail) return err(tail.error());
  std::string text = valid_utf8(tail->bytes);
  if (tail->cut) {
    if (auto lf = text.find('\n'); lf != std::string::npos) text.erase(0, lf + 1);
  }
  return Tail{std::move(text), tail->cut};
}

Result<TailBytes> read_tail_bytes(const fs::path& path, std::uint64_t limit) {
  auto file = platform::SharedReadFile::open(path);
  if (!file) return err(path_text(path) + ": " + file.error());
  auto length = file->size();
  if (!length) return err(length.error());
  const bool cut = limit < *length;
  if (cut) {
    if (auto e = file->seek(*length - limit)) return err(*e);
  }
  // A log still being written grows while it is read: only the bytes it held when its
  // length was taken are read, never more than the limit.
  Result<std::string> bytes = read_up_to(*file, cut ? limit : *length);
  if (!bytes) return err(bytes.error());
  return TailBytes{std::move(*bytes), cut ? *length - limit : 0, cut};
}

MaybeError zip_add_file(ZipWriter& zip, const std::string& name, const fs::path& path, std::uint64_t size) {
  auto file = platform::SharedReadFile::open(path);
  if (!file) return path_text(path) + ": " + file.error();
  if (auto e = zip.begin_entry(name, ZipMethod::Deflate, size > 4'294'967'294ull)) return path_text(path) + ": " + *e;
  std::array<char, kCopyBuffer> buffer;
  for (;;) {
    auto n = file->read(buffer);  // interrupted reads are retried inside
    if (!n) return path_text(path) + ": " + n.error();
    if (*n == 0) return std::nullopt;
    if (auto e = zip.write(std::string_view(buffer.data(), *n))) return path_text(path) + ": " + *e;
  }
}

}  // namespace orv
