#pragma once
// The settings file beside the executable and the resolved configuration.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "base/files.h"
#include "base/result.h"
#include "core/own_names.h"

namespace orv {

namespace fs = std::filesystem;

inline constexpr const char* SETTINGS_FILE_NAME = own::SETTINGS_FILE;
// The most the settings file is read to: four short keys, with room for comments.
inline constexpr std::uint64_t SETTINGS_FILE_BOUND = 1024 * 1024;

struct LauncherSettings {
  std::optional<std::string> install_dir;
  std::optional<std::string> manifest_url;
  std::optional<std::string> server_url;
  std::optional<bool> close_on_launch;
};

struct LauncherConfig {
  fs::path install_dir;
  fs::path launcher_dir;
  std::string manifest_url;
  std::string server_url;
  bool close_on_launch = true;
};

std::string default_server_url();
std::string default_manifest_url();

// `Orvandel` under LOCALAPPDATA; none when LOCALAPPDATA is not set.
std::optional<fs::path> launcher_data_dir();
fs::path default_install_dir(const fs::path& local_app_data);
fs::path debug_settings_path(const fs::path& install_dir);
fs::path connection_log_path(const fs::path& install_dir);

// The text of orvandel-launcher.toml, read through the launcher folder (never through a link,
// never a pipe or a device, at most SETTINGS_FILE_BOUND bytes).
Result<std::string, FileError> read_settings_text(const fs::path& launcher_dir);
// Reads orvandel-launcher.toml in the launcher folder; every problem gives all keys absent.
LauncherSettings read_settings(const fs::path& launcher_dir);
// The settings as the launcher runs with them: the install folder (the setting, resolved
// against the launcher's folder; else the launcher's folder when LOCALAPPDATA is unset or an
// install lies beside the launcher; else the default under LOCALAPPDATA), the two URLs and
// close on launch, each falling back to its default.
LauncherConfig resolve_config(const fs::path& launcher_dir, const LauncherSettings& settings);

MaybeError save_install_location(const fs::path& launcher_dir, const fs::path& new_install_dir);

}  // namespace orv
