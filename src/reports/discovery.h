#pragma once
// Where the mod's and Mod Engine 3's logs, the mod's crash folders and the game's Windows
// crash dumps are, how the newest of each is picked, and the small read-only file helpers
// the archives share: the tail reader, the file-time record of info.json, and copying a
// whole file into an archive entry. Nothing here writes to the disk, and everything is read
// through the platform's gateway from a folder the launcher trusts (a Place): no link is
// followed below it, and a named pipe or a device is never opened.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "base/files.h"
#include "base/result.h"
#include "core/install_state.h"
#include "platform/owned_tree.h"

namespace orv {

namespace fs = std::filesystem;
class ZipWriter;

// A file time: 100-nanosecond steps since 1601-01-01 UTC, as the file system gives it.
using FileTime = std::uint64_t;

// A file or a folder below a folder the launcher trusts as it is named (the install, the
// launcher data folder, a save folder, LOCALAPPDATA for Mod Engine 3's logs and the game's
// crash dumps), reached from it one part at a time, never through a link.
struct Place {
  fs::path root;
  fs::path relative;  // empty: the root itself
  Place() = default;
  Place(fs::path root, fs::path relative) : root(std::move(root)), relative(std::move(relative)) {}
  // A path trusted up to its own folder: the folder is the root, the last part is walked.
  Place(const fs::path& path) : root(path.parent_path()), relative(path.filename()) {}  // NOLINT: implicit
  fs::path path() const { return relative.empty() ? root : root / relative; }
  Place operator/(const fs::path& name) const { return {root, relative / name}; }
  bool operator==(const Place&) const = default;
};

// Where a gathered file is read from: `path` below `root` when it was found under one, else
// `path` in its own folder.
Place place_of(const fs::path& root, const fs::path& path);

// One gathered log file.
struct LogFile {
  fs::path path;
  std::string name;        // its entry name inside an archive
  std::uint64_t size = 0;  // length when gathered; never 0
  fs::path root = {};      // the trusted folder it was found under (place_of)
  Place place() const { return place_of(root, path); }
  bool operator==(const LogFile&) const = default;
};

// A file found with its length (a crash dump, a memory snapshot, a save).
struct FoundFile {
  fs::path path;
  std::uint64_t size = 0;
  fs::path root = {};  // the trusted folder it was found under (place_of)
  Place place() const { return place_of(root, path); }
  bool operator==(const FoundFile&) const = default;
};

inline constexpr const char* CUSTOM_SAVE_PROFILE_STEM = "orvandel-custom-save";

// The mod's own logs and the newest Mod Engine 3 log ("me3.log"), in their fixed order,
// keeping those that are regular, non-empty files (not links).
std::vector<LogFile> collect_mod_logs(const Place& natives, const std::optional<Place>& me3_log_dir,
                                      const InstallState& state);
// %LOCALAPPDATA%\quellbrook\me3\data\logs, below LOCALAPPDATA; none when it is not set.
std::optional<Place> me3_logs_dir();
// The newest regular file whose extension is exactly "log" in the folders (the later of
// equal times wins); none when there is none. A link is passed over.
std::optional<Place> newest_log_file(const std::vector<Place>& folders);
// The newest folder holding a regular report.json, by that file's time; a folder or a
// report.json that is a link is passed over.
std::optional<Place> newest_crash_report(const std::vector<Place>& crash_dirs);
// The newest Windows crash dump of the game in %LOCALAPPDATA%\CrashDumps, with its time.
std::optional<std::pair<Place, FileTime>> newest_game_crash_dump();
// A file name of the game's Windows crash dumps: nightreign.exe.*.dmp in any case.
bool is_game_crash_dump(const fs::path& file_name);
// The file name without its last extension (".x" and ".." kept whole); none without a name.
std::optional<std::string> file_stem_string(const fs::path& path);
// Last modification time of the entry itself; none when it cannot be read.
std::optional<FileTime> file_modified_time(const Place& place);
// The file-time record of info.json: null, or {"age_s":N,"utc":"YYYYMMDD-HHMMSS"}.
nlohmann::json log_file_info(std::optional<FileTime> time);
nlohmann::json log_file_info(std::optional<FileTime> time, FileTime now);
// A regular, non-empty file (not a folder, not a link), else none.
std::optional<LogFile> keep_nonempty_file(const Place& place, const std::string& name);
std::optional<FoundFile> keep_nonempty_file_path(const Place& place);

// The most of one crash-report file that is read (its report.json, unhandled.txt or memory
// snapshot); a larger one is left out as one that cannot be read.
inline constexpr std::uint64_t CRASH_FILE_LIMIT = 64ull << 20;
// True when the place is a regular file itself: a link (to whatever it leads), a FIFO, a
// device or a folder is not.
bool is_regular_file_there(const Place& place);
// A crash-report file whole, when it is a regular file of at most `limit` bytes that can
// be read; else none. Reading stops after the limit, even on a file that grows meanwhile.
std::optional<std::string> read_crash_file(const Place& place, std::uint64_t limit = CRASH_FILE_LIMIT);

struct Tail {
  std::string text;  // valid UTF-8; starts with a whole line when cut
  bool cut = false;  // the file was longer than the limit
};
// The file's last `limit` bytes, read while the game may still write, rotate or delete it.
Result<Tail> read_tail(const Place& place, std::uint64_t limit);
// The same bytes as they are on the disk, and where they begin in the file.
struct TailBytes {
  std::string bytes;
  std::uint64_t offset = 0;  // of the first byte
  bool cut = false;          // the file was longer than the limit
};
Result<TailBytes> read_tail_bytes(const Place& place, std::uint64_t limit);

// Copies the whole file into a new deflate entry `name` (ZIP64 when `size` needs it).
MaybeError zip_add_file(ZipWriter& zip, const std::string& name, const Place& place, std::uint64_t size);

// The file `place` opened for reading through the gateway; the error names it.
Result<platform::TreeFile, FileError> open_place(const Place& place);
// The entries of the folder `place` (links listed as such, never entered); none when it
// cannot be listed.
std::vector<platform::FolderEntry> list_place(const Place& place);

}  // namespace orv
