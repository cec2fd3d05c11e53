#pragma once
// The fixed names under which the launcher writes, renames or removes files and folders, by
// the folder they live in, and the one list of them all. A writer takes its name from here, so
// that the list is the whole of what the launcher may touch under a folder it trusts.
#include <string>
#include <string_view>
#include <vector>

namespace orv {

namespace own {

// The install folder.
inline constexpr const char* STATE_FOLDER = ".orvandel";
inline constexpr const char* INSTALL_STATE_FILE = "state.json";  // in STATE_FOLDER
inline constexpr const char* INSTALL_LOCK_FILE = "lock";         // in STATE_FOLDER
inline constexpr const char* STAGING_FOLDER = "staging";         // in STATE_FOLDER
inline constexpr const char* DOWNLOADS_FOLDER = "downloads";     // in STATE_FOLDER
inline constexpr const char* SAVE_BACKUPS_FOLDER = "save-backups";
inline constexpr const char* NATIVES_FOLDER = "natives";
inline constexpr const char* SEED_SWITCHES_FILE = "debug-nightreign.seeds.toml";  // in NATIVES_FOLDER
inline constexpr const char* CUSTOM_SAVE_PROFILE = "orvandel-custom-save.me3";    // beside the profile
inline constexpr const char* MOD_LOGS_FOLDER = "orvandel-logs";                   // in NATIVES_FOLDER
inline constexpr const char* CRASH_REPORTS_FOLDER = "crash-reports";  // in MOD_LOGS_FOLDER, and in the data folder
inline constexpr const char* CRASH_SENT_MARKER = ".sent";             // in each crash report
// Where a move gathers the entries it copies, in the new install folder.
inline constexpr const char* MOVE_STAGING_FOLDER = ".orvandel-moving";
// A copied file whose name leaves no room for the copy's temporary suffix is written under
// this name in its folder in MOVE_STAGING_FOLDER, then renamed to its own.
inline constexpr const char* MOVE_SHORT_COPY_NAME = ".orvandel-long-name";
// A text file a move rewrites to name the new install folder is written under its name
// followed by this, then renamed over it.
inline constexpr const char* REWRITE_TEMPORARY_SUFFIX = ".orvandel-tmp";

// The launcher folder.
inline constexpr const char* SETTINGS_FILE = "orvandel-launcher.toml";
inline constexpr const char* LAUNCHER_LOCK_FILE = "orvandel-launcher.lock";
inline constexpr const char* MOVE_RECORD_FILE = "orvandel-launcher.move";
// A move's probe of the launcher folder, followed by a dot and the process id; the bare name
// is what older launchers left.
inline constexpr const char* LAUNCHER_WRITE_PROBE = ".orvandel-launcher-write-test";
// A self-update's probe of the launcher folder, followed by the process id.
inline constexpr const char* SELF_UPDATE_WRITE_PROBE = ".orvandel-write-test-";
// A self-update's old name: the executable's name followed by this (then "-2" to "-9").
inline constexpr const char* OLD_LAUNCHER_SUFFIX = ".old";
// The old copy the uninstall removes with the launcher: the executable's name with its extension
// replaced by this.
inline constexpr const char* OLD_LAUNCHER_COPY_EXTENSION = "exe.old";
// A self-update's download: the executable's name with its extension replaced by this.
inline constexpr const char* LAUNCHER_DOWNLOAD_EXTENSION = "exe.download";
// Beside the executable from the start: the license of the window's fonts, and the Linux
// build's window; the uninstall removes them with the launcher.
inline constexpr const char* FONTS_LICENSE_FILE = "fonts-license.txt";
inline constexpr const char* WINDOW_MODULE_FILE = "orvandel-window.so";
// A self-update's record of its verified download: the download's name followed by this, and
// in it the download's SHA-256.
inline constexpr const char* LAUNCHER_DOWNLOAD_DIGEST_SUFFIX = ".sha256";

// The launcher data folder.
inline constexpr const char* ME3_COPY_FOLDER = "me3-0.13.0";  // the pinned release's own copy
inline constexpr const char* ME3_DOWNLOAD_SUFFIX = ".zip.download";
inline constexpr const char* ME3_UNPACK_SUFFIX = ".staging";
inline constexpr const char* ME3_OUTPUT_LOG = "me3-output.log";

// A save folder (one Steam account's).
inline constexpr const char* MOD_SAVE = "NR0000.orv";
inline constexpr const char* SAVE_COPY_SUFFIX = ".tmp";  // a verified copy before it takes its name
inline constexpr const char* BACKUP_SUFFIX = ".bak";     // a save's backup beside it
inline constexpr const char* START_OVER_NEW_SUFFIX = ".startover-new";
inline constexpr const char* START_OVER_OLD_SUFFIX = ".startover-old";
inline constexpr const char* SAVE_MIGRATED_MARKER = "orvandel-save-migrated";

// The temporary folder: a bug report being sent, "{}" the process id.
inline constexpr const char* SENT_REPORT_PATTERN = "orvandel-bug-report-{}.zip";

// The temporary name of a file written whole and renamed into place.
inline constexpr const char* TEMPORARY_SUFFIX = ".tmp";

}  // namespace own

// The folders the names live in, each one the launcher trusts as it is found.
enum class OwnFolder { Install, Launcher, Data, Save, Temporary };

// A name the launcher writes or removes. `path` is relative to its folder, its parts joined by
// '/'; "{exe}" stands for the launcher's file name, "{stem}" for that name without its
// extension, "{pid}" for the process id and "{report}" for any crash report's folder.
struct OwnName {
  OwnFolder folder;
  std::string path;
  std::string_view writer;  // what writes, renames or removes it
};

// Every fixed name the launcher writes or removes, by folder.
const std::vector<OwnName>& own_names();

// The launcher's own file name, "{exe}", for a copy of it running under `running`: `running`
// itself, or, for one of the old names a self-update moves the launcher aside to ("{exe}.old",
// "{exe}.old-2" to "{exe}.old-9"), the name it stood under.
std::string launcher_file_name(std::string_view running);

std::string_view own_folder_name(OwnFolder folder);

}  // namespace orv
