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
#include "platform/owned_tree.h"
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
Result<std::string, FileError> read_up_to(platform::TreeFile& file, std::uint64_t most) {
  std::string bytes;
  std::array<char, 65536> buffer;
  while (bytes.size() < most) {
    const std::size_t ask = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), most - bytes.size()));
    Result<std::size_t, FileError> n = file.read(buffer.data(), ask);
    if (!n) return n.error();
    if (*n == 0) break;
    bytes.append(buffer.data(), *n);
  }
  return bytes;
}

// The entry at `place` itself, never what a link there leads to.
std::optional<platform::EntryInfo> entry_of(const Place& place) {
  Result<platform::OwnedTree, FileError> tree = platform::OwnedTree::open(place.root);
  if (!tree) return std::nullopt;
  Result<std::optional<platform::EntryInfo>, FileError> info = tree->entry(place.relative);
  if (!info) return std::nullopt;
  return *info;
}

}  // namespace

Place place_of(const fs::path& root, const fs::path& path) {
  if (!root.empty()) {
    fs::path relative = path.lexically_relative(root);
    if (platform::is_tree_relative(relative)) return Place(root, std::move(relative));
  }
  return Place(path);
}

Result<platform::TreeFile, FileError> open_place(const Place& place) {
  Result<platform::OwnedTree, FileError> tree = platform::OwnedTree::open(place.root);
  if (!tree) return tree.error();
  return tree->open_read(place.relative);
}

std::vector<platform::FolderEntry> list_place(const Place& place) {
  Result<platform::OwnedTree, FileError> tree = platform::OwnedTree::open(place.root);
  if (!tree) return {};
  Result<std::vector<platform::FolderEntry>, FileError> listed = tree->list(place.relative);
  if (!listed) return {};
  return std::move(listed.value());
}

std::optional<Place> me3_logs_dir() {
  auto local = platform::get_env("LOCALAPPDATA");
  if (!local) return std::nullopt;
  return Place(u8path(*local), fs::path("quellbrook") / "me3" / "data" / "logs");
}

std::vector<LogFile> collect_mod_logs(const Place& natives, const std::optional<Place>& me3_log_dir,
                                      const InstallState& state) {
  std::vector<LogFile> out;
  for (const LogRow& row : kModLogs) {
    const Place folder = std::string_view(row.folder) == "logs" ? natives / own::MOD_LOGS_FOLDER : natives;
    if (auto log = keep_nonempty_file(folder / row.file, row.entry)) out.push_back(std::move(*log));
  }
  if (me3_log_dir) {
    std::vector<Place> folders;
    if (state.profile) {
      // The profile's name comes from the release: its stem must name a folder inside
      // Mod Engine 3's logs (a ".." would reach the folder above), reached from there.
      const fs::path logs = me3_log_dir->path();
      if (auto stem = file_stem_string(u8path(*state.profile)); stem && !stem->empty())
        if (auto folder = join_inside(logs, *stem)) folders.push_back(*me3_log_dir / folder->lexically_relative(logs));
    }
    folders.push_back(*me3_log_dir / CUSTOM_SAVE_PROFILE_STEM);
    if (auto newest = newest_log_file(folders)) {
      if (auto log = keep_nonempty_file(*newest, "me3.log")) out.push_back(std::move(*log));
    }
  }
  return out;
}

std::optional<Place> newest_log_file(const std::vector<Place>& folders) {
  std::optional<Place> best;
  std::uint64_t best_time = 0;
  for (const Place& folder : folders) {
    for (const platform::FolderEntry& e : list_place(folder)) {
      // Byte for byte: an upper-case LOG does not count, nor does name.log.1.
      if (e.kind != platform::EntryKind::File || e.name.extension().native() != fs::path(".log").native()) continue;
      const Place p = folder / e.name;
      const std::uint64_t t = file_modified_time(p).value_or(0);
      if (!best || t >= best_time) {
        best = p;
        best_time = t;
      }
    }
  }
  return best;
}

std::optional<Place> newest_crash_report(const std::vector<Place>& crash_dirs) {
  std::optional<Place> best;
  std::optional<FileTime> best_key;
  for (const Place& dir : crash_dirs) {
    for (const platform::FolderEntry& e : list_place(dir)) {
      if (e.kind != platform::EntryKind::Folder) continue;  // a link to a folder is no report of ours
      const Place report = dir / e.name / "report.json";
      std::optional<platform::EntryInfo> info = entry_of(report);
      if (!info || info->kind != platform::EntryKind::File) continue;
      const std::optional<FileTime> key = info->write_time;
      const bool wins = !best || !best_key || *key >= *best_key;
      if (wins) {
        best = dir / e.name;
        best_key = key;
      }
    }
  }
  return best;
}

std::optional<std::pair<Place, FileTime>> newest_game_crash_dump() {
  auto local = platform::get_env("LOCALAPPDATA");
  if (!local) return std::nullopt;
  const Place dumps(u8path(*local), "CrashDumps");
  std::optional<Place> best;
  std::optional<FileTime> best_key;
  for (const platform::FolderEntry& e : list_place(dumps)) {
    if (e.kind != platform::EntryKind::File || !is_game_crash_dump(e.name)) continue;
    const Place p = dumps / e.name;
    const std::optional<FileTime> key = file_modified_time(p);
    if (!best || !best_key || (key && *key >= *best_key)) {
      best = p;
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

std::optional<FileTime> file_modified_time(const Place& place) {
  std::optional<platform::EntryInfo> info = entry_of(place);
  if (!info) return std::nullopt;
  return info->write_time;
}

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

std::optional<FoundFile> keep_nonempty_file_path(const Place& place) {
  std::optional<platform::EntryInfo> info = entry_of(place);
  if (!info || info->kind != platform::EntryKind::File || info->size == 0) return std::nullopt;
  return FoundFile{place.path(), info->size, place.root};
}

std::optional<LogFile> keep_nonempty_file(const Place& place, const std::string& name) {
  auto found = keep_nonempty_file_path(place);
  if (!found) return std::nullopt;
  return LogFile{found->path, name, found->size, found->root};
}

bool is_regular_file_there(const Place& place) {
  std::optional<platform::EntryInfo> info = entry_of(place);
  return info && info->kind == platform::EntryKind::File;
}

std::optional<std::string> read_crash_file(const Place& place, std::uint64_t limit) {
  Result<platform::OwnedTree, FileError> tree = platform::OwnedTree::open(place.root);
  if (!tree) return std::nullopt;
  Result<std::string, FileError> bytes = tree->read_file(place.relative, limit);
  if (!bytes) return std::nullopt;
  return std::move(bytes.value());
}

Result<Tail> read_tail(const Place& place, std::uint64_t limit) {
  Result<TailBytes> tail = read_tail_bytes(place, limit);
  if (!tail) return err(tail.error());
  std::string text = valid_utf8(tail->bytes);
  if (tail->cut) {
    if (auto lf = text.find('\n'); lf != std::string::npos) text.erase(0, lf + 1);
  }
  return Tail{std::move(text), tail->cut};
}

Result<TailBytes> read_tail_bytes(const Place& place, std::uint64_t limit) {
  Result<platform::TreeFile, FileError> file = open_place(place);
  if (!file) return err(file.error().text());
  auto length = file->size();
  if (!length) return err(length.error().text());
  const bool cut = limit < *length;
  if (cut) {
    if (MaybeFileError e = file->seek(static_cast<std::int64_t>(*length - limit), 0)) return err(e->text());
  }
  // A log still being written grows while it is read: only the bytes it held when its
  // length was taken are read, never more than the limit.
  Result<std::string, FileError> bytes = read_up_to(*file, cut ? limit : *length);
  if (!bytes) return err(bytes.error().text());
  return TailBytes{std::move(*bytes), cut ? *length - limit : 0, cut};
}

MaybeError zip_add_file(ZipWriter& zip, const std::string& name, const Place& place, std::uint64_t size) {
  Result<platform::TreeFile, FileError> file = open_place(place);
  if (!file) return file.error().text();
  const fs::path path = place.path();
  if (auto e = zip.begin_entry(name, ZipMethod::Deflate, size > 4'294'967'294ull)) return path_text(path) + ": " + *e;
  std::array<char, kCopyBuffer> buffer;
  for (;;) {
    Result<std::size_t, FileError> n =
        file->read(buffer.data(), buffer.size());  // interrupted reads are retried inside
    if (!n) return n.error().text();
    if (*n == 0) return std::nullopt;
    if (auto e = zip.write(std::string_view(buffer.data(), *n))) return path_text(path) + ": " + *e;
  }
}

}  // namespace orv
