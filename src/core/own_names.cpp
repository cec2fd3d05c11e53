#include "core/own_names.h"

#include <optional>

namespace orv {

namespace {

std::string in(std::string_view folder, std::string_view name) {
  std::string out(folder);
  out += '/';
  out += name;
  return out;
}

std::string plus(std::string_view name, std::string_view suffix) { return std::string(name) + std::string(suffix); }

std::vector<OwnName> all_names() {
  using namespace own;
  const std::string state_file = in(STATE_FOLDER, INSTALL_STATE_FILE);
  const std::string seeds = in(NATIVES_FOLDER, SEED_SWITCHES_FILE);
  const std::string install_crash = in(in(NATIVES_FOLDER, MOD_LOGS_FOLDER), CRASH_REPORTS_FOLDER);
  const std::string start_over_new = plus(MOD_SAVE, START_OVER_NEW_SUFFIX);
  std::string sent_report = SENT_REPORT_PATTERN;
  sent_report.replace(sent_report.find("{}"), 2, "{pid}");
  return {
      {OwnFolder::Install, STATE_FOLDER,
       "the installer, the install lock and the state make it; the uninstall removes it"},
      {OwnFolder::Install, state_file, "the install state, after every component and choice; the uninstall removes it"},
      {OwnFolder::Install, plus(state_file, TEMPORARY_SUFFIX), "the install state's temporary file"},
      {OwnFolder::Install, in(STATE_FOLDER, INSTALL_LOCK_FILE),
       "the install lock of updates, moves, uninstalls and the save tools"},
      {OwnFolder::Install, in(STATE_FOLDER, STAGING_FOLDER), "the component installer unpacks into it and empties it"},
      {OwnFolder::Install, in(STATE_FOLDER, DOWNLOADS_FOLDER), "the component installer downloads archives into it"},
      {OwnFolder::Install, SAVE_BACKUPS_FOLDER,
       "start over backs the old mod saves up into it; the uninstall can remove it"},
      {OwnFolder::Install, seeds, "the seed switches, written before each launch"},
      {OwnFolder::Install, plus(seeds, TEMPORARY_SUFFIX), "the seed switches' temporary file"},
      {OwnFolder::Install, CUSTOM_SAVE_PROFILE, "the profile naming a chosen save, written at launch"},
      {OwnFolder::Install, in(in(install_crash, "{report}"), CRASH_SENT_MARKER),
       "the crash upload marks a report sent"},
      {OwnFolder::Install, MOVE_STAGING_FOLDER, "a move gathers its copies in it in the new install folder"},

      {OwnFolder::Launcher, SETTINGS_FILE, "the settings, written when the install moves; removed with the launcher"},
      {OwnFolder::Launcher, plus(SETTINGS_FILE, TEMPORARY_SUFFIX), "the settings' temporary file"},
      {OwnFolder::Launcher, LAUNCHER_LOCK_FILE, "the lock of moves and uninstalls"},
      {OwnFolder::Launcher, MOVE_RECORD_FILE, "the record of a move under way; removed once it is settled"},
      {OwnFolder::Launcher, plus(MOVE_RECORD_FILE, TEMPORARY_SUFFIX), "the move record's temporary file"},
      {OwnFolder::Launcher, LAUNCHER_WRITE_PROBE, "an old probe of the launcher folder, removed at start"},
      {OwnFolder::Launcher, plus(LAUNCHER_WRITE_PROBE, ".{pid}"), "a move's probe of the launcher folder"},
      {OwnFolder::Launcher, plus(SELF_UPDATE_WRITE_PROBE, "{pid}"), "a self-update's probe of the launcher folder"},
      {OwnFolder::Launcher, plus("{exe}", OLD_LAUNCHER_SUFFIX), "a self-update moves the running launcher aside to it"},
      {OwnFolder::Launcher, plus("{stem}.", OLD_LAUNCHER_COPY_EXTENSION), "the uninstall removes it with the launcher"},
      {OwnFolder::Launcher, plus("{stem}.", LAUNCHER_DOWNLOAD_EXTENSION),
       "a self-update downloads the new launcher to it"},
      {OwnFolder::Launcher, FONTS_LICENSE_FILE, "the uninstall removes it with the launcher"},
      {OwnFolder::Launcher, WINDOW_MODULE_FILE, "the uninstall removes it with the launcher"},
      {OwnFolder::Launcher, plus(plus("{stem}.", LAUNCHER_DOWNLOAD_EXTENSION), LAUNCHER_DOWNLOAD_DIGEST_SUFFIX),
       "a self-update records its verified download in it; the update or the next start removes it"},

      {OwnFolder::Data, ME3_COPY_FOLDER, "Mod Engine 3's install replaces it with the unpacked release"},
      {OwnFolder::Data, plus(ME3_COPY_FOLDER, ME3_DOWNLOAD_SUFFIX), "Mod Engine 3's download, removed once unpacked"},
      {OwnFolder::Data, plus(ME3_COPY_FOLDER, ME3_UNPACK_SUFFIX), "Mod Engine 3's install unpacks into it"},
      {OwnFolder::Data, ME3_OUTPUT_LOG, "Mod Engine 3's standard error, made new at each launch"},
      {OwnFolder::Data, in(in(CRASH_REPORTS_FOLDER, "{report}"), CRASH_SENT_MARKER),
       "the crash upload marks a report sent"},

      {OwnFolder::Save, MOD_SAVE, "the saves' preparation copies the vanilla save to it; start over replaces it"},
      {OwnFolder::Save, plus(MOD_SAVE, SAVE_COPY_SUFFIX), "a verified copy of a save before it takes its name"},
      {OwnFolder::Save, start_over_new, "start over copies the vanilla save to it"},
      {OwnFolder::Save, plus(start_over_new, SAVE_COPY_SUFFIX), "start over's copy before it takes its name"},
      {OwnFolder::Save, plus(MOD_SAVE, START_OVER_OLD_SUFFIX), "start over moves the old mod save aside to it"},
      {OwnFolder::Save, plus(plus(MOD_SAVE, BACKUP_SUFFIX), START_OVER_OLD_SUFFIX),
       "start over moves the old mod save's backup aside to it"},
      {OwnFolder::Save, SAVE_MIGRATED_MARKER, "start over and the saves' preparation mark the folder with it"},

      {OwnFolder::Temporary, sent_report, "a bug report being sent"},
      {OwnFolder::Temporary, plus(sent_report, TEMPORARY_SUFFIX), "a bug report being sent, before it takes its name"},
  };
}

}  // namespace

std::string launcher_file_name(std::string_view running) {
  const std::string old = own::OLD_LAUNCHER_SUFFIX;
  auto without = [&](const std::string& suffix) -> std::optional<std::string> {
    if (running.size() <= suffix.size() || !running.ends_with(suffix)) return std::nullopt;
    return std::string(running.substr(0, running.size() - suffix.size()));
  };
  if (std::optional<std::string> name = without(old)) return *name;
  for (int n = 2; n <= 9; ++n)
    if (std::optional<std::string> name = without(old + "-" + std::to_string(n))) return *name;
  return std::string(running);
}

const std::vector<OwnName>& own_names() {
  static const std::vector<OwnName> names = all_names();
  return names;
}

std::string_view own_folder_name(OwnFolder folder) {
  switch (folder) {
    case OwnFolder::Install: return "install folder";
    case OwnFolder::Launcher: return "launcher folder";
    case OwnFolder::Data: return "data folder";
    case OwnFolder::Save: return "save folder";
    case OwnFolder::Temporary: return "temporary folder";
  }
  return "folder";
}

}  // namespace orv
